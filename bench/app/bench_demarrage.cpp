// The program's start, in fresh processes of the real program (build/app/ondral), offscreen:
// from just before the process is started to its main window first painted (target < 300 ms),
// and its resident memory once connected to the simulated supply (target < 80 MB). A small
// library preloaded into the program (premiere_image.cpp) reports both. --runs N processes
// (default 10).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alimsim/server.h"
#include "figure.h"

// main prepares one temporary folder and the environment, then gives each run a new simulated
// supply, lets RunOnce spawn the program and collect its standard output, and picks two marked
// lines out of that text. Settings reach the child through the inherited environment and current
// folder, so they must be in place before the spawn. The first run without a complete report ends
// the bench with status 1.
extern char** environ;

namespace {

constexpr int kTimeoutMs = 20000;

// CLOCK_MONOTONIC has one origin for the whole machine, so another process can subtract a time
// taken here from its own.
long long MonotonicNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// Starts the program in the current folder and returns what it printed; empty on a failure.
std::string RunOnce() {
    int out[2];
    // Close-on-exec keeps both pipe ends out of the program; the copy dup2 makes on its standard
    // output lacks the flag and survives.
    if (pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    char* const args[] = {const_cast<char*>(ONDRAL_PROGRAMME), nullptr};
    setenv("BENCH_T0_NS", std::to_string(MonotonicNs()).c_str(), 1);
    pid_t pid = 0;
    const int err = posix_spawn(&pid, ONDRAL_PROGRAMME, &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this copy of the write end stayed open, read would never report the end of the output.
    close(out[1]);
    if (err != 0) {
        close(out[0]);
        std::fprintf(stderr, "cannot start %s: %s\n", ONDRAL_PROGRAMME, std::strerror(err));
        return {};
    }
    std::string text;
    // Fixed once, so output arriving in pieces cannot prolong the wait.
    const long long deadline = MonotonicNs() + kTimeoutMs * 1000000LL;
    bool ended = false;
    while (!ended) {
        const long long left = (deadline - MonotonicNs()) / 1000000;
        if (left <= 0) break;
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
        char buffer[512];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            ended = true;
        else
            text.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    if (!ended) {
        std::fprintf(stderr, "the program did not end within %d ms\n", kTimeoutMs);
        // Comes before waitpid, which would otherwise block on a program still running.
        kill(pid, SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = ParseBenchOptions(argc, argv).Runs(10);
    QTemporaryDir folder;
    if (!folder.isValid() || !QDir::setCurrent(folder.path())) return 1;
    QFile f(QStringLiteral("confcom.dat"));
    if (!f.open(QIODevice::WriteOnly)) return 1;
    // The explicit 8 keeps the three zero bytes after "Com1:", where a plain C string would stop;
    // with the 32 zeros the file has 40 bytes.
    f.write(QByteArray("Com1:\0\0\0", 8) + QByteArray(32, '\0'));
    f.close();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The loader reads this at process start, so it affects the children and not the bench already
    // running.
    setenv("LD_PRELOAD", PREMIERE_IMAGE, 1);
    setenv("BENCH_CONNECTE", "1", 1);
    for (int i = 0; i < runs; ++i) {
        alimsim::PtyServer supply;
        if (!supply.start()) return 1;
        setenv("ONDRAL_COM1", supply.devicePath().c_str(), 1);
        const std::string text = RunOnce();
        double startMs = -1, residentMb = -1;
        int connected = 0;
        const char* d = std::strstr(text.c_str(), "DEMARRAGE ");
        const char* r = std::strstr(text.c_str(), "RESIDENT ");
        // The null tests must precede the sscanf calls. "RESIDENT 61.5 1" passes with 61.5 MB; a
        // last field of 0 rejects the run.
        if (d == nullptr || r == nullptr || std::sscanf(d, "DEMARRAGE %lf", &startMs) != 1 ||
            std::sscanf(r, "RESIDENT %lf %d", &residentMb, &connected) != 2 || connected != 1 ||
            startMs < 0) {
            std::fprintf(stderr, "run %d: no report from the program (got \"%s\")\n", i + 1,
                         text.c_str());
            return 1;
        }
        std::printf("run %d: main window painted after %.1f ms; resident once connected %.1f MB\n",
                    i + 1, startMs, residentMb);
        Figure("start.main_window", "start: process started to main window painted", "ms", "<300",
               startMs);
        Figure("start.resident_connected", "resident memory after connect (VmRSS)", "MB", "<80",
               residentMb);
    }
    return 0;
}
