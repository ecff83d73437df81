/*
 * Measures time, CPU, threads and descriptors for the benchmarks, and brings the program up
 * against a simulated supply. CPU times come from one parser of /proc stat lines, used for the
 * process and for single threads. The supply's thread is told apart by comparing thread ids before
 * and after its start, so its CPU time can be taken off the process's. The waits run a nested
 * event loop, so windows and timers go on working meanwhile. SetList uses Form1 and Form7, so the
 * windows must have been created first.
 */
#include "bench_setup.h"

#include <dirent.h>
#include <unistd.h>

#include <QAction>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fenetres.h"
#include "form1.h"
#include "sequence/form7.h"
#include "sequence/liste.h"

// The vector is taken by value, so the sort leaves the caller's order alone. It must hold at least
// one value. With an even count the median is the upper of the two middle values: 1, 2, 3, 4 gives
// 3.
Summary Summarize(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

// Works from nanoseconds to keep the fraction of a millisecond: 1,500,000 ns gives 1.5.
double MsOf(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

namespace {

// utime + stime of a stat file, in seconds; 0 when it cannot be read.
double StatCpuSeconds(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) return 0;
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!read) return 0;
    // The command name is in parentheses and may hold spaces: count fields after the last ')'.
    const char* p = std::strrchr(line, ')');
    if (p == nullptr) return 0;
    unsigned long utime = 0, stime = 0;
    // Fields 3 to 15 follow; utime is the 14th, stime the 15th.
    if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) !=
        2)
        return 0;
    // The kernel counts in clock ticks: at 100 ticks per second, 250 ticks give 2.5 s.
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

double ProcessCpuSeconds() { return StatCpuSeconds("/proc/self/stat"); }

double ThreadsCpuSeconds(const std::vector<pid_t>& tids) {
    double total = 0;
    for (const pid_t t : tids)
        total += StatCpuSeconds("/proc/self/task/" + std::to_string(t) + "/stat");
    return total;
}

std::vector<pid_t> ThreadIds() {
    std::vector<pid_t> ids;
    if (DIR* d = opendir("/proc/self/task")) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.') ids.push_back(static_cast<pid_t>(std::atoi(e->d_name)));
        closedir(d);
    }
    // StartConnected searches this list with binary_search, which needs it sorted.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// With descriptors 0, 1 and 2 open the listing shows four entries, and the result is 3. It is -1
// when the folder cannot be opened.
int OpenDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n - 1;  // the directory's own descriptor
}

void RunEventsFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The timeout is looked at only when the poll timer fires, so the wait can overrun it by about one
// `pollMs`.
bool RunEventsUntil(const std::function<bool()>& done, int timeoutMs, int pollMs) {
    if (done()) return true;
    QEventLoop loop;
    QElapsedTimer elapsed;
    elapsed.start();
    bool met = false;
    QTimer poll;
    poll.setInterval(pollMs);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Asked before the clock is read, so a condition that becomes true at the last poll still
        // counts as met.
        met = done();
        if (met || elapsed.elapsed() > timeoutMs) loop.quit();
    });
    poll.start();
    loop.exec();
    return met;
}

bool ShowExposed(QWidget* w) {
    w->show();
    // windowHandle() is null until the native window exists, hence the test before isExposed().
    return RunEventsUntil([w] { return w->windowHandle() && w->windowHandle()->isExposed(); },
                          3000);
}

EVENEMENT Event(int hour, int minute, int second, int tenth, char sign, int value) {
    EVENEMENT e{};
    e.Heure = hour;
    e.Minute = minute;
    e.Seconde = second;
    e.Dixieme = tenth;
    e.Sortie = 'C';
    e.Signe = sign;
    e.Valeur = value;
    return e;
}

void SetList(const std::vector<EVENEMENT>& events) {
    EffaceListe(Form1->Evenements);
    const uint8_t mode = Form7->MenuTempoTempsRelatif->isChecked() ? kModeRelatif : kModeAbsolu;
    for (std::size_t k = 0; k < events.size(); ++k) {
        Form1->Evenements[k] = events[k];
        Form1->Evenements[k].NoLigne = static_cast<int32_t>(k) + 1;
        Form1->Evenements[k].Mode = mode;
    }
    Form7->AfficheTable();
}

std::vector<EVENEMENT> TenthEvents(int n) {
    std::vector<EVENEMENT> events;
    for (int k = 0; k < n; ++k) events.push_back(Event(0, 0, 0, 1, '+', k % 2 == 0 ? 10 : 20));
    return events;
}

bool BenchProgram::StartConnected() {
    // The relative name below, and the program's own relative paths, then resolve in the temporary
    // folder.
    QDir::setCurrent(folder_.path());
    QFile f(QStringLiteral("confcom.dat"));
    if (!f.open(QIODevice::WriteOnly)) return false;
    // The length 8 is given because the literal holds null bytes, at which a plain conversion
    // would stop: 5 characters and 3 nulls, then 32 more bytes, 40 in all.
    f.write(QByteArray("Com1:\0\0\0", 8) + QByteArray(32, '\0'));
    f.close();
    const std::vector<pid_t> before = ThreadIds();
    if (!supply.start()) {
        std::fprintf(stderr, "the simulated supply did not start\n");
        return false;
    }
    // The server's thread is the one that start() added.
    for (const pid_t t : ThreadIds())
        if (!std::binary_search(before.begin(), before.end(), t)) supplyThreads_.push_back(t);
    setenv("ONDRAL_COM1", supply.devicePath().c_str(), 1);
    CreeFenetres();
    // Set before the connection is tried, so the destructor also takes the windows down when
    // connecting fails.
    windows_ = true;
    Form1->show();
    Form1->MenuCommOuvrir->trigger();
    if (Form1->Connecte != 1) {
        std::fprintf(stderr, "no connection\n");
        return false;
    }
    return true;
}

double BenchProgram::ProgramCpuSeconds() const {
    return ProcessCpuSeconds() - ThreadsCpuSeconds(supplyThreads_);
}

// The body runs before the members are destroyed, so the windows go while the supply and the
// temporary folder still exist.
BenchProgram::~BenchProgram() {
    if (windows_) DetruitFenetres();
}
