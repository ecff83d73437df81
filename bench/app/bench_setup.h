// What the program's benchmarks share: figures of a run of timings, the process's CPU time and
// memory from /proc, and the program started offscreen and connected to a simulated supply.
#pragma once
#include <sys/types.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "alimsim/server.h"
#include "figure.h"
#include "gui/messageboxrecorder.h"
#include "sequence/evenement.h"

struct Summary {
    double min, median, max;
};
Summary Summarize(std::vector<double> v);

double MsOf(const QElapsedTimer& t);
// User and system time of the whole process (/proc/self/stat), in seconds.
double ProcessCpuSeconds();
// The same for the given threads of this process (/proc/self/task/<tid>/stat); a thread that
// has ended counts 0.
double ThreadsCpuSeconds(const std::vector<pid_t>& tids);
// The ids of this process's threads now.
std::vector<pid_t> ThreadIds();
// Open descriptors (entries of /proc/self/fd).
int OpenDescriptors();
// Runs the event loop for `ms` without any wake-up of its own in between.
void RunEventsFor(int ms);
// Runs the event loop until `done` holds (checked every `pollMs`) or `timeoutMs` pass; whether
// it holds.
bool RunEventsUntil(const std::function<bool()>& done, int timeoutMs, int pollMs = 20);
// Shows the window and waits until it is exposed.
bool ShowExposed(QWidget* w);

// An event on output C at the given time fields.
EVENEMENT Event(int hour, int minute, int second, int tenth, char sign, int value);
// Puts the events in the list, numbered and in the sequence window's time mode, and shows them.
void SetList(const std::vector<EVENEMENT>& events);
// Events of 0.1 s alternating output C between two values, so that each is a real setpoint.
std::vector<EVENEMENT> TenthEvents(int n);

// A working folder with confcom.dat naming Com1:, the simulated supply on it, boxes answered,
// the windows created. Needs the application object.
class BenchProgram {
  public:
    // Creates the windows, shows the main window and connects; false (with a line on standard
    // error) when the supply does not start or the connect fails.
    bool StartConnected();
    ~BenchProgram();
    // CPU seconds of the program alone: the process less the simulated supply's thread.
    double ProgramCpuSeconds() const;

    alimsim::PtyServer supply;
    MessageBoxRecorder boxes;

  private:
    QTemporaryDir folder_;
    bool windows_ = false;
    std::vector<pid_t> supplyThreads_;
};
