// What the program's benchmarks share: figures of a run of timings, the GUI thread's CPU time,
// and the program started offscreen and connected to a simulated supply.
#pragma once
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <vector>

#include "alimsim/server.h"
#include "gui/messageboxrecorder.h"

struct Summary {
    double min, median, max;
};
Summary Summarize(std::vector<double> v);

double MsOf(const QElapsedTimer& t);
// User and system time of the calling thread, in seconds.
double ThreadCpuSeconds();

// A working folder with confcom.dat naming Com1:, the simulated supply on it, boxes answered,
// the windows created. Needs the application object.
class BenchProgram {
  public:
    // Creates the windows, shows the main window and connects; false (with a line on standard
    // error) when the supply does not start or the connect fails.
    bool StartConnected();
    ~BenchProgram();

    alimsim::PtyServer supply;
    MessageBoxRecorder boxes;

  private:
    QTemporaryDir folder_;
    bool windows_ = false;
};
