// The alimsim program, run as a child process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// Handed to posix_spawn as it stands, so the child runs with the test process's own environment.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
// Bounds one wait, not a whole test. line() and rest() start it afresh at each poll, so output
// that trickles in can take longer in total; waitExit() uses it as one deadline.
constexpr int kHangMs = 1500;

// Owns the process and the test's ends of its pipes. The output methods share buffered_, so bytes
// read past one line are kept for the next call to line() or rest().
class Child {
  public:
    // stdinPipe false: standard input from /dev/null, as when started in the background.
    Child(std::vector<std::string> args, bool stdinPipe) {
        int out[2], in[2] = {-1, -1};
        // Close-on-exec keeps the test's pipe ends out of the child. Without it the child would
        // hold a writing end of its own stdin and never see that input end. A return here leaves
        // pid_ at -1, which running() reports.
        if (pipe2(out, O_CLOEXEC) != 0) return;
        if (stdinPipe && pipe2(in, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (stdinPipe) {
            // The copy made by dup2 does not carry close-on-exec, so descriptor 0 survives the
            // exec while in[0] itself is closed by it.
            posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        } else {
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        }
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        args.insert(args.begin(), ALIMSIM_PROGRAM);
        std::vector<char*> argv;
        // The pointers lead into the strings of args, so the program name has to be inserted first
        // and args left alone until the spawn is done.
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // posix_spawn returns an error number and may leave pid_ with any value on failure, hence
        // the reset to -1.
        if (posix_spawn(&pid_, ALIMSIM_PROGRAM, &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        // While the test kept this writing end open, reading out[0] would never report the end of
        // output, even after the child had exited.
        close(out[1]);
        out_ = out[0];
        if (stdinPipe) {
            close(in[0]);
            in_ = in[1];
        }
    }

    ~Child() {
        // A child already collected by waitExit() has pid_ at -1 and is skipped. Otherwise the
        // kill is followed by a blocking wait, so no zombie stays behind.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (in_ >= 0) close(in_);
        if (out_ >= 0) close(out_);
    }

    bool running() const { return pid_ > 0; }

    // Needs a Child built with stdinPipe true, and text that brings its own newline. A failed
    // ASSERT leaves only this method; the calling test goes on.
    void type(const std::string& text) {
        ASSERT_EQ(write(in_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // The next line of standard output, without its newline; empty on time-out or end.
    std::string line() {
        for (;;) {
            // The buffer is searched before any read. If one read brings "a\nb\n", the first call
            // returns "a" and the second returns "b" without polling. A blank line also comes back
            // as "", just like a time-out.
            const size_t end = buffered_.find('\n');
            if (end != std::string::npos) {
                std::string first = buffered_.substr(0, end);
                buffered_.erase(0, end + 1);
                return first;
            }
            pollfd p = {out_, POLLIN, 0};
            char chunk[256];
            if (poll(&p, 1, kHangMs) <= 0) return "";
            const ssize_t n = read(out_, chunk, sizeof chunk);
            // A last piece without a newline stays in buffered_, where rest() can still return it.
            if (n <= 0) return "";
            buffered_.append(chunk, static_cast<size_t>(n));
        }
    }

    // Everything up to the end of standard output.
    std::string rest() {
        for (;;) {
            pollfd p = {out_, POLLIN, 0};
            char chunk[256];
            if (poll(&p, 1, kHangMs) <= 0) break;
            const ssize_t n = read(out_, chunk, sizeof chunk);
            if (n <= 0) break;
            buffered_.append(chunk, static_cast<size_t>(n));
        }
        // A plain return would copy the member, so it is moved. Its content is not to be relied on
        // afterwards.
        return std::move(buffered_);
    }

    // Exit status once the child has ended, -1 when it is still running after the bound.
    int waitExit() {
        const auto deadline = Clock::now() + std::chrono::milliseconds(kHangMs);
        while (Clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                // Once reaped, the number may be given to another process, so the destructor must
                // not signal it.
                pid_ = -1;
                // Death by signal is kept apart from a normal exit: SIGKILL, number 9, gives 137,
                // so a killed child cannot pass for exit status 0.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // pid_ is kept, so the destructor still kills and reaps the child.
        return -1;
    }

    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffered_;
};

// Sends the command with its CR, then reads until the echo and answerSize bytes are in. For "sB"
// and 2 it waits for 5 bytes, "sB\rB>", and returns "B>". Extra bytes from the last read are
// returned too, so a longer answer can show as a mismatch.
std::string exchange(int fd, const std::string& command, size_t answerSize) {
    const std::string bytes = command + "\r";
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    std::string got;
    const size_t want = bytes.size() + answerSize;
    while (got.size() < want) {
        pollfd p = {fd, POLLIN, 0};
        char chunk[64];
        if (poll(&p, 1, kHangMs) <= 0) break;
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) break;
        got.append(chunk, static_cast<size_t>(n));
    }
    // A missing or altered echo gives a text starting with "echo: ", which shows in the failure
    // message what did arrive.
    return got.substr(0, bytes.size()) == bytes ? got.substr(bytes.size()) : "echo: " + got;
}

TEST(AlimsimProgram, KeepsServingAfterStdinEndsAndExitsCleanlyOnSigterm) {
    // The process id keeps test processes running side by side from sharing a file. Any leftover
    // is removed, so a matching content can only come from this run.
    const std::string pathFile = testing::TempDir() + "alimsim_path_" + std::to_string(getpid());
    std::remove(pathFile.c_str());
    Child child({"--path-file", pathFile}, false);
    ASSERT_TRUE(child.running());
    const std::string path = child.line();
    ASSERT_EQ(path.rfind("/dev/", 0), 0u) << path;

    // Read as soon as the path has been printed, so the program must have written the file by
    // then.
    std::ifstream written(pathFile);
    std::string fromFile;
    std::getline(written, fromFile);
    EXPECT_EQ(fromFile, path);
    std::remove(pathFile.c_str());

    // O_NOCTTY keeps the opened terminal from becoming the test's controlling terminal.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(exchange(fd, "sB", 2), "B>");
    EXPECT_EQ(exchange(fd, "s?", 2), "B>");
    close(fd);

    kill(child.pid(), SIGTERM);
    EXPECT_EQ(child.waitExit(), 0);
}

TEST(AlimsimProgram, FaultCommandsOnStdinReachTheLine) {
    Child child({}, true);
    ASSERT_TRUE(child.running());
    const std::string path = child.line();
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;

    // Commands run in order, so once "state" has printed, the faults before it are in force.
    child.type("short ac\nrefusestore on\nbogus\nstate\n");
    std::string text, line;
    // Stops at the "commandes" line that ends the state report, rather than waiting out a time-out
    // for a line that will not come.
    while (!(line = child.line()).empty()) {
        text += line + "\n";
        if (line.rfind("commandes", 0) == 0) break;
    }
    EXPECT_NE(text.find("inconnue : bogus"), std::string::npos) << text;
    EXPECT_NE(text.find("cc : AC"), std::string::npos) << text;
    EXPECT_EQ(exchange(fd, "I?", 3), "AC>");
    // The refused store answers seven bytes, the last a NUL. The explicit length keeps that NUL,
    // where a plain literal would end before it.
    EXPECT_EQ(exchange(fd, "mB", 7), std::string("Erreur\0", 7));

    child.type("hangup\n");
    // poll reports POLLHUP without its being asked for, so POLLIN is enough here.
    pollfd p = {fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, kHangMs), 1);
    EXPECT_TRUE(p.revents & POLLHUP);
    close(fd);

    child.type("quit\n");
    EXPECT_EQ(child.waitExit(), 0);
}

std::string ReadPathFile(const std::string& file) {
    std::ifstream in(file);
    std::string path;
    // getline drops the newline, so the result compares directly with Child::line(). A file that
    // cannot be opened gives "".
    std::getline(in, path);
    return path;
}

// The next line that names a fresh line, and that line's path ("" when none comes).
std::string FreshLine(Child& child) {
    const std::string marker = " ; nouvelle ligne : ";
    for (std::string line; !(line = child.line()).empty();) {
        const size_t at = line.find(marker);
        if (at != std::string::npos) return line.substr(at + marker.size());
    }
    return "";
}

// The line hung up is gone for whoever holds it; the supply, its state and its faults, is served
// at once on a fresh line it names, again after a second hang-up, and the console still acts.
TEST(AlimsimProgram, HangupTakesTheLineDownAndServesAFreshOneItNames) {
    const std::string pathFile = testing::TempDir() + "alimsim_hangup_" + std::to_string(getpid());
    Child child({"--path-file", pathFile}, true);
    ASSERT_TRUE(child.running());
    std::string path = child.line();
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(exchange(fd, "sB", 2), "B>");

    // The second round hangs up a line that was itself a replacement, which one round would not
    // cover.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        child.type("hangup\n");
        const std::string fresh = FreshLine(child);
        ASSERT_EQ(fresh.rfind("/dev/", 0), 0u) << fresh;
        EXPECT_NE(fresh, path);
        EXPECT_EQ(ReadPathFile(pathFile), fresh);
        // The old line: its next exchange fails, and its path leads nowhere.
        const char byte = 's';
        // This has to run on the old descriptor before it is closed, and errno has to be read
        // before another call can change it.
        EXPECT_EQ(write(fd, &byte, 1), -1);
        EXPECT_EQ(errno, EIO);
        close(fd);
        const int again = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_LT(again, 0);
        if (again >= 0) close(again);

        path = fresh;
        fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << path;
        EXPECT_EQ(exchange(fd, "s?", 2), "B>");  // the same supply
    }

    // Sent after both hang-ups, to show that the console still changes the supply and that the
    // report names the newest line.
    child.type("pace on\ndelay 5\nstate\n");
    std::string text;
    for (std::string line; !(line = child.line()).empty();) {
        text += line + "\n";
        if (line.rfind("commandes", 0) == 0) break;
    }
    EXPECT_NE(text.find("delay 5 ms"), std::string::npos) << text;
    EXPECT_NE(text.find("pace 1"), std::string::npos) << text;
    EXPECT_NE(text.find("ligne : " + path + " (en service)"), std::string::npos) << text;
    EXPECT_EQ(exchange(fd, "s?", 2), "B>");
    close(fd);

    child.type("quit\n");
    EXPECT_EQ(child.waitExit(), 0);
    std::remove(pathFile.c_str());
}

TEST(AlimsimProgram, HelpListsTheCommands) {
    Child child({"--help"}, false);
    ASSERT_TRUE(child.running());
    // The program has to end by itself here: nothing is typed and no signal is sent. rest()
    // returns at the end of output, then waitExit() checks the status.
    const std::string text = child.rest();
    for (const char* command : {"silent", "noecho", "delay", "garbage", "overlong", "short",
                                "refusestore", "pace", "babble", "hangup", "state", "quit"}) {
        EXPECT_NE(text.find(command), std::string::npos) << command;
    }
    // What follows a hang-up.
    EXPECT_NE(text.find("nouvelle ligne"), std::string::npos) << text;
    EXPECT_EQ(child.waitExit(), 0);
}

}  // namespace
