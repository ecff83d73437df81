#include "alimsim/server.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <string>
#include <thread>

namespace alimsim {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kHangMs = 1500;  // generous bound that only catches a hang

int openLine(const std::string& path) { return open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC); }

// Reads until `count` bytes came or `ms` passed.
std::string readBytes(int fd, size_t count, int ms = kHangMs) {
    std::string got;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (got.size() < count) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
        char buffer[64];
        const ssize_t n = read(fd, buffer, std::min(sizeof buffer, count - got.size()));
        if (n <= 0) break;
        got.append(buffer, static_cast<size_t>(n));
    }
    return got;
}

std::string readAnswer(int fd) {
    std::string got;
    while (got.empty() || got.back() != '>') {
        const std::string byte = readBytes(fd, 1);
        if (byte.empty()) break;
        got += byte;
    }
    return got;
}

void send(int fd, const std::string& bytes) {
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Sends a command the way the program does: each byte after the echo of the previous one.
std::string exchange(int fd, const std::string& command) {
    for (char c : command + "\r") {
        send(fd, std::string(1, c));
        EXPECT_EQ(readBytes(fd, 1), std::string(1, c));
    }
    return readAnswer(fd);
}

class SimServer : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.start());
        fd = openLine(server.devicePath());
        ASSERT_GE(fd, 0) << server.devicePath();
    }
    void TearDown() override {
        if (fd >= 0) close(fd);
    }

    PtyServer server;
    int fd = -1;
};

TEST_F(SimServer, EchoesAtOnceAndAnswersAfterCr) {
    send(fd, "A");
    EXPECT_EQ(readBytes(fd, 1), "A");
    send(fd, "?");
    EXPECT_EQ(readBytes(fd, 2, 50), "?");  // nothing more before the CR
    send(fd, "\r");
    EXPECT_EQ(readBytes(fd, 1), "\r");
    EXPECT_EQ(readAnswer(fd), "+00>");
    EXPECT_EQ(server.commands(), std::vector<std::string>{"A?"});
    EXPECT_EQ(server.rawReceived(), "A?\r");
}

TEST_F(SimServer, BytesWrittenTogetherAreEchoedAndAnsweredInOrder) {
    send(fd, "A+32\rB?\r");
    const std::string expected = "A+32\rOk>B?\r+14>";
    EXPECT_EQ(readBytes(fd, expected.size()), expected);
    EXPECT_EQ(server.with([](Engine& e) { return e.state().out[0].value; }), 50u);
}

TEST_F(SimServer, LineOutlivesTheProgramClosingAndReopeningIt) {
    EXPECT_EQ(exchange(fd, "v"), "FF>");
    close(fd);
    fd = openLine(server.devicePath());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(exchange(fd, "v?"), "FF>");
}

TEST_F(SimServer, HangUpFailsEveryLaterUseOfTheLine) {
    EXPECT_EQ(exchange(fd, "r?").back(), '>');
    server.hangUp();
    EXPECT_FALSE(server.serving());

    pollfd p = {fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, kHangMs), 1);
    EXPECT_TRUE(p.revents & POLLHUP);
    char byte;
    EXPECT_LE(read(fd, &byte, 1), 0);
    EXPECT_LT(write(fd, "A", 1), 0);
    EXPECT_LT(openLine(server.devicePath()), 0);
    EXPECT_EQ(server.commands(), std::vector<std::string>{"r?"});
    server.hangUp();  // a second one is harmless
}

TEST_F(SimServer, HangUpAfterCutsTheExchangeAtTheChosenByte) {
    struct Case {
        const char* name;
        int bytes;
        const char* echoed;
        std::vector<std::string> logged;
    } cases[] = {
        {"inside the command", 2, "v?", {}},
        {"between echo and answer", 3, "v?\r", {"v?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.stop();
        close(fd);
        ASSERT_TRUE(server.start());
        fd = openLine(server.devicePath());
        ASSERT_GE(fd, 0);
        EXPECT_EQ(exchange(fd, "r?").back(), '>');  // counting starts with the next byte
        server.clearLog();
        server.hangUpAfter(c.bytes);
        send(fd, "v?\r");
        // Echoes up to the hang-up (the line may take the last ones with it, as a cable pulled
        // mid-byte would), then the end of the line: no answer, nothing more.
        const std::string got = readBytes(fd, 16);
        EXPECT_EQ(std::string(c.echoed).substr(0, got.size()), got);
        pollfd p = {fd, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, kHangMs), 1);
        EXPECT_TRUE(p.revents & POLLHUP);
        EXPECT_EQ(server.commands(), c.logged);
    }
}

TEST_F(SimServer, BabbleSendsJunkWithoutPromptUntilSwitchedOff) {
    server.with([](Engine& e) { return e.faults().babble = true; });
    // Unasked, and a command sent into it gets neither echo nor answer out of it.
    const std::string before = readBytes(fd, 50);
    send(fd, "v\r");
    const std::string after = readBytes(fd, 150);
    ASSERT_EQ(before.size(), 50u);
    ASSERT_EQ(after.size(), 150u);
    EXPECT_EQ((before + after).find_first_not_of('#'), std::string::npos) << before + after;
    EXPECT_EQ(server.commands(), std::vector<std::string>{"v"});

    server.with([](Engine& e) { return e.faults().babble = false; });
    // At most a byte already on its way comes after that.
    while (!readBytes(fd, 1, 100).empty()) {
    }
    EXPECT_EQ(exchange(fd, "v?"), "00>");  // the "v" sent into the babble did nothing
}

TEST_F(SimServer, InjectedBytesArriveBeforeInjectReturns) {
    server.inject("\r\nxyz>");
    EXPECT_EQ(readBytes(fd, 6), "\r\nxyz>");

    // Stale input that the program purges is gone entirely: none of it leaks into the answer.
    server.inject("stale>");
    ASSERT_EQ(tcflush(fd, TCIFLUSH), 0);
    EXPECT_EQ(exchange(fd, "I?"), "Ok>");
}

TEST_F(SimServer, DelayHoldsTheAnswerButNotTheEcho) {
    constexpr int kDelayMs = 120;
    server.with([](Engine& e) { e.faults().answerDelayMs = kDelayMs; });
    send(fd, "v?");
    EXPECT_EQ(readBytes(fd, 2), "v?");
    const auto sent = Clock::now();
    send(fd, "\r");
    EXPECT_EQ(readBytes(fd, 1), "\r");
    EXPECT_EQ(readAnswer(fd), "00>");
    EXPECT_GE(Clock::now() - sent, std::chrono::milliseconds(kDelayMs));
}

// A slow link: each echo comes late, the answer after it, and the line keeps taking bytes
// meanwhile (the program sends its next character once its read has timed out).
TEST_F(SimServer, EchoDelayHoldsEachEchoAndTheAnswerInOrder) {
    constexpr int kDelayMs = 60;
    server.with([](Engine& e) { e.faults().echoDelayMs = kDelayMs; });
    const auto sent = Clock::now();
    send(fd, "v");
    pollfd p = {fd, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, kDelayMs / 2), 0);  // nothing yet, however busy the machine
    send(fd, "?\r");
    EXPECT_EQ(readBytes(fd, 3), "v?\r");
    EXPECT_GE(Clock::now() - sent, std::chrono::milliseconds(kDelayMs));
    EXPECT_EQ(readAnswer(fd), "00>");
    server.with([](Engine& e) { e.faults().echoDelayMs = 0; });
    EXPECT_EQ(exchange(fd, "I?"), "Ok>");
}

TEST_F(SimServer, StopDoesNotWaitOutALongDelay) {
    server.with([](Engine& e) { e.faults().answerDelayMs = 20000; });
    send(fd, "v\r");
    EXPECT_EQ(readBytes(fd, 2), "v\r");
    const auto before = Clock::now();
    server.stop();
    EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(kHangMs));
    EXPECT_FALSE(server.serving());
}

TEST_F(SimServer, StopIsIdempotentAndStartOpensAFreshLine) {
    server.stop();
    server.stop();
    close(fd);
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(server.start());  // already serving
    fd = openLine(server.devicePath());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(exchange(fd, "B?"), "+14>");
}

TEST_F(SimServer, ReplacingTheCallbackWaitsForACallInProgress) {
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    server.setOnCommand([&] {
        started = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        finished = true;
    });
    send(fd, "A?\r");
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!started && Clock::now() < deadline) std::this_thread::yield();
    ASSERT_TRUE(started);
    server.setOnCommand(nullptr);
    // What the old callback used may now go away.
    EXPECT_TRUE(finished);
}

TEST_F(SimServer, OnCommandRunsOncePerCommandOutsideTheLock) {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<size_t> logged;  // log length seen by each call
    server.setOnCommand([&] {
        const size_t size = server.commands().size();  // would deadlock under the lock
        std::lock_guard<std::mutex> lock(mutex);
        logged.push_back(size);
        changed.notify_all();
    });
    send(fd, "A?");  // no call before the CR
    EXPECT_EQ(readBytes(fd, 2), "A?");
    EXPECT_EQ(exchange(fd, ""), "+00>");
    EXPECT_EQ(exchange(fd, "zz"), "Erreur>");

    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::milliseconds(kHangMs),
                                 [&] { return logged.size() >= 2; }));
    EXPECT_EQ(logged, (std::vector<size_t>{1, 2}));
}

TEST_F(SimServer, PacingSpendsOneCharacterTimePerByteEachWay) {
    constexpr auto kChar = std::chrono::nanoseconds(1041667);
    // The server takes the pseudo-terminal's own hand-over, measured at start, out of line
    // time; a hand-over quicker than any it measured brings a byte a few microseconds early.
    constexpr auto kSlack = std::chrono::microseconds(100);
    server.with([](Engine& e) { e.faults().pace9600 = true; });
    const auto start = Clock::now();
    for (char c : std::string("A+32\r")) {
        const auto sent = Clock::now();
        send(fd, std::string(1, c));
        ASSERT_EQ(readBytes(fd, 1), std::string(1, c));
        // Received one character time after it left, echoed one character time later.
        EXPECT_GE(Clock::now() - sent, 2 * kChar - kSlack);
    }
    EXPECT_EQ(readAnswer(fd), "Ok>");
    EXPECT_GE(Clock::now() - start, 13 * kChar - kSlack);
}

}  // namespace
}  // namespace alimsim
