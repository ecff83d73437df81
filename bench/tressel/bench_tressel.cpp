// Setpoint exchanges through tressel with the simulated supply: (1) paced at 9600 baud, per
// exchange against the line's own time; (2) unpaced, exchanges per second. Each of --runs N
// (default 5) measures both and prints its figures.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <vector>

#include "alimsim/server.h"
#include "figure.h"
#include "system/comm.h"
#include "tressel/tressel.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPacedExchanges = 200;
constexpr double kUnpacedSeconds = 2.0;
constexpr const char* kCommand = "C+96\r";
constexpr int kCommandLength = 5;
constexpr const char* kExpected = "Ok>";
// Five characters out, five echoes, "Ok>": 13 characters of 10 bits at 9600 baud.
constexpr double kCharMs = 10.0 / 9600.0 * 1000.0;
constexpr double kLineMs = 13 * kCharMs;
constexpr double kTargetRatio = 1.05;
// The simulator sleeps to an absolute deadline before each echo and answer character.
constexpr int kPacedSleepsPerExchange = 5 + 3;
constexpr int kSleepSamples = 200;

double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// One exchange; false when the answer is not the expected one.
bool exchange(HANDLE port) {
    char buffer[TRESSEL_BUFFER_SIZE] = {};
    memcpy(buffer, kCommand, kCommandLength);
    SendDataComm(buffer, kCommandLength, 3, port);
    return strcmp(buffer, kExpected) == 0;
}

HANDLE openLine(alimsim::PtyServer& server) {
    if (!server.start()) return nullptr;
    setenv("ONDRAL_COM1", server.devicePath().c_str(), 1);
    HANDLE port = OpenSerialPort("Com1:", DCB{});
    if (port == nullptr) return nullptr;
    COMMTIMEOUTS t;
    GetCommTimeouts(port, &t);
    t.ReadIntervalTimeout = 50;
    t.ReadTotalTimeoutConstant = 50;
    t.WriteTotalTimeoutConstant = 50;
    SetCommTimeouts(port, &t);
    return port;
}

// How late this machine wakes a thread from a 1.04 ms absolute sleep, with the timer slack the
// simulator uses: time the line cannot account for and the library does not spend.
double sleepOvershootUs() {
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    double total = 0;
    for (int i = 0; i < kSleepSamples; ++i) {
        timespec deadline;
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_nsec += static_cast<long>(kCharMs * 1e6);
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_nsec -= 1000000000L;
            ++deadline.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
        timespec woke;
        clock_gettime(CLOCK_MONOTONIC, &woke);
        total += (woke.tv_sec - deadline.tv_sec) * 1e6 + (woke.tv_nsec - deadline.tv_nsec) / 1e3;
    }
    return total / kSleepSamples;
}

int paced(HANDLE port, alimsim::PtyServer& server) {
    server.with([](alimsim::Engine& e) { e.faults().pace9600 = true; });
    std::vector<double> ms;
    ms.reserve(kPacedExchanges);
    int wrong = 0;
    for (int i = 0; i < kPacedExchanges; ++i) {
        const auto start = Clock::now();
        if (!exchange(port)) ++wrong;
        ms.push_back(msBetween(start, Clock::now()));
    }
    const double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / ms.size();
    std::sort(ms.begin(), ms.end());
    const double median = (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2;
    const double ratio = mean / kLineMs;
    printf("paced 9600 baud, %d exchanges of \"C+96\\r\" -> \"Ok>\":\n", kPacedExchanges);
    printf("  mean %.3f ms, median %.3f ms, min %.3f ms, max %.3f ms\n", mean, median, ms.front(),
           ms.back());
    printf("  line time %.2f ms; mean / line time = %.3f (target <= %.2f): %s\n", kLineMs, ratio,
           kTargetRatio, ratio <= kTargetRatio ? "met" : "MISSED");
    const double lateMs = sleepOvershootUs() * kPacedSleepsPerExchange / 1000.0;
    printf("  of which the simulator's late wake-ups: about %.3f ms per exchange (%d sleeps)\n",
           lateMs, kPacedSleepsPerExchange);
    printf("  wrong answers: %d\n", wrong);
    Figure("tressel.paced_ratio", "setpoint exchange paced at 9600 baud / line time", "ratio",
           "<=1.05", ratio);
    Figure("tressel.paced_late_wakeups", "of which the simulator's late wake-ups", "ms", "-",
           lateMs);
    Figure("tressel.paced_wrong", "wrong answers paced", "count", "=0", wrong, "worst");
    return wrong == 0 ? 0 : 1;
}

int unpaced(HANDLE port, alimsim::PtyServer& server) {
    server.with([](alimsim::Engine& e) { e.faults().pace9600 = false; });
    int count = 0;
    int wrong = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    while (elapsed < kUnpacedSeconds * 1000.0) {
        if (!exchange(port)) ++wrong;
        ++count;
        elapsed = msBetween(start, Clock::now());
    }
    printf("unpaced: %d exchanges in %.2f s = %.0f exchanges/s (%.1f us each), wrong answers: %d\n",
           count, elapsed / 1000.0, count / (elapsed / 1000.0), elapsed * 1000.0 / count, wrong);
    Figure("tressel.unpaced_rate", "setpoint exchanges unpaced", "1/s", "-",
           count / (elapsed / 1000.0));
    Figure("tressel.unpaced_wrong", "wrong answers unpaced", "count", "=0", wrong, "worst");
    return wrong == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = ParseBenchOptions(argc, argv).Runs(5);
    alimsim::PtyServer server;
    HANDLE port = openLine(server);
    if (port == nullptr) {
        fprintf(stderr, "bench_tressel: cannot open the simulated supply's line\n");
        return 2;
    }
    // Wrong answers are a fault, not a figure missed: the exit status says so.
    int result = 0;
    for (int i = 0; i < runs; ++i) result |= paced(port, server) | unpaced(port, server);
    CloseHandle(port);
    server.stop();
    return result;
}
