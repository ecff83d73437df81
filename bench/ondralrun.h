// Starts the windowless runner as a program on a file, its report to `rapport` and its standard
// output to `sortie`, for the benchmarks that time it against the simulated supply. No Qt here.
#pragma once
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>

// The child's pid, or -1 when it could not be made; the child exits 98 when it cannot run.
inline pid_t LanceOndralRun(const char* programme, const std::string& port,
                            const std::string& rapport, const std::string& sequence,
                            const std::string& sortie) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(sortie.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        execl(programme, programme, "--port", port.c_str(), "--rapport", rapport.c_str(),
              sequence.c_str(), static_cast<char*>(nullptr));
        _exit(98);
    }
    return pid;
}
