// What every benchmark program prints for bench/run.sh, one line per figure and run:
//   FIGURE <tab> id <tab> label <tab> unit <tab> target <tab> value <tab> judged on
// The target is an operator and a number ("<300", "<=1.05", ">=1", "=0", "±0.5" for a magnitude
// bound) or "-" for a figure given for information; "judged on" is "median" (times, ratios) or
// "worst" (counts that must hold on every run). Also the options run.sh passes. No Qt here:
// bench_tressel uses it too.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <cstring>

struct BenchOptions {
    int runs = -1;        // repetitions of the main measure; -1 the program's default
    int cpuSeconds = -1;  // length of one CPU window
    int cpuRuns = -1;     // CPU windows per figure
    double minutes = -1;  // the soak's length
    bool child = false;   // internal: this process is a child the benchmark started
    int Runs(int fallback) const { return runs > 0 ? runs : fallback; }
    int CpuSeconds(int fallback) const { return cpuSeconds > 0 ? cpuSeconds : fallback; }
    int CpuRuns(int fallback) const { return cpuRuns > 0 ? cpuRuns : fallback; }
    double Minutes(double fallback) const { return minutes > 0 ? minutes : fallback; }
};

// Reads --runs N, --cpu-seconds N, --cpu-runs N, --minutes X and --child; other arguments are
// left for Qt.
inline BenchOptions ParseBenchOptions(int argc, char** argv) {
    BenchOptions o;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--child") == 0)
            o.child = true;
        else if (hasValue && std::strcmp(argv[i], "--runs") == 0)
            o.runs = std::atoi(argv[++i]);
        else if (hasValue && std::strcmp(argv[i], "--cpu-seconds") == 0)
            o.cpuSeconds = std::atoi(argv[++i]);
        else if (hasValue && std::strcmp(argv[i], "--cpu-runs") == 0)
            o.cpuRuns = std::atoi(argv[++i]);
        else if (hasValue && std::strcmp(argv[i], "--minutes") == 0)
            o.minutes = std::atof(argv[++i]);
    }
    return o;
}

// One figure of one run. `target` as above; `judgedOn` "median" or "worst".
inline void Figure(const char* id, const char* label, const char* unit, const char* target,
                   double value, const char* judgedOn = "median") {
    std::printf("FIGURE\t%s\t%s\t%s\t%s\t%.6g\t%s\n", id, label, unit, target, value, judgedOn);
    std::fflush(stdout);
}

// Resident memory (VmRSS of /proc/self/status), in MB; 0 when it cannot be read.
inline double ResidentMb() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f) != nullptr)
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
    std::fclose(f);
    return static_cast<double>(kb) / 1024.0;
}
