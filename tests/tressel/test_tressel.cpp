// Exchanges through the real library with the simulated supply on a pseudo-terminal.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "alimsim/server.h"
#include "system/comm.h"
#include "system/messagebox.h"
#include "tressel/tressel.h"

namespace {

using Clock = std::chrono::steady_clock;

long msSince(Clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

constexpr char kGuard = '\xa5';
constexpr size_t kGuardBytes = 8;

// The exchange buffer at its smallest size, followed by guard bytes that must stay intact.
struct Buffer {
    char bytes[TRESSEL_BUFFER_SIZE + kGuardBytes];

    explicit Buffer(const std::string& command) {
        memset(bytes, kGuard, sizeof bytes);
        memset(bytes, 0, TRESSEL_BUFFER_SIZE);
        memcpy(bytes, command.data(), command.size());
    }
    bool guardIntact() const {
        for (size_t i = TRESSEL_BUFFER_SIZE; i < sizeof bytes; ++i) {
            if (bytes[i] != kGuard) return false;
        }
        return true;
    }
};

struct Box {
    std::string text;
    bool captionNull;
    UINT type;
};
std::vector<Box> g_boxes;

int recordBox(HWND, const char* text, const char* caption, UINT type) {
    g_boxes.push_back({text ? text : "", caption == nullptr, type});
    return IDOK;
}

class Exchange : public ::testing::Test {
  protected:
    void SetUp() override {
        g_boxes.clear();
        previousHandler_ = SetMessageBoxHandler(recordBox);
        ASSERT_TRUE(server_.start());
        setenv("ONDRAL_COM1", server_.devicePath().c_str(), 1);
        port_ = OpenSerialPort("Com1:", DCB{});
        ASSERT_NE(port_, nullptr);
        // As the connect sequence leaves them (a fresh open gives the same).
        COMMTIMEOUTS t;
        ASSERT_TRUE(GetCommTimeouts(port_, &t));
        t.ReadIntervalTimeout = 50;
        t.ReadTotalTimeoutConstant = 50;
        t.WriteTotalTimeoutConstant = 50;
        ASSERT_TRUE(SetCommTimeouts(port_, &t));
    }
    void TearDown() override {
        if (port_ != nullptr) CloseHandle(port_);
        server_.stop();
        unsetenv("ONDRAL_COM1");
        SetMessageBoxHandler(previousHandler_);
    }
    std::string exchange(const std::string& command, int length) {
        Buffer buffer(command);
        char* result = SendDataComm(buffer.bytes, length, 3, port_);
        EXPECT_EQ(result, buffer.bytes);
        EXPECT_TRUE(buffer.guardIntact());
        return buffer.bytes;
    }
    std::string exchange(const std::string& command) {
        return exchange(command, static_cast<int>(command.size()));
    }
    void script(const std::string& answer) {
        server_.with([&](alimsim::Engine& e) { e.setAnswer("*", answer); });
    }
    alimsim::Faults& faults(alimsim::Engine& e) { return e.faults(); }

    alimsim::PtyServer server_;
    HANDLE port_ = nullptr;
    MessageBoxHandler previousHandler_ = nullptr;
};

TEST_F(Exchange, AnswerLosesItsLineBreaksAndEndsAtThePrompt) {
    const struct {
        const char* what;
        std::string scripted;
        std::string expected;
    } cases[] = {
        {"CR LF first", "\r\nOk>", "Ok>"},
        {"breaks inside", "F\rF\n>", "FF>"},
        {"text after the prompt is not read", "Ok>Dep>", "Ok>"},
        {"NUL ends an answer without prompt", std::string("Erreur\0Ok>", 10), "Erreur"},
        {"NUL before anything", std::string("\0Ok>", 4), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        script(c.scripted);
        EXPECT_EQ(exchange("I?\r"), c.expected);
    }
}

TEST_F(Exchange, SendsExactlyTheGivenLengthEachAfterItsEcho) {
    const struct {
        std::string buffer;
        int length;
        std::string sent;
        std::string answer;
    } cases[] = {
        {"v\r", 2, "v\r", "FF>"},
        {"C+96\r", 5, "C+96\r", "Ok>"},
        {"v?\rXYZ", 3, "v?\r", "FF>"},  // the rest of the buffer stays home
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buffer);
        server_.clearLog();
        // An echo left unread would show at the head of the answer.
        EXPECT_EQ(exchange(c.buffer, c.length), c.answer);
        EXPECT_EQ(server_.rawReceived(), c.sent);
    }
    EXPECT_EQ(server_.with([](alimsim::Engine& e) { return e.state().out[2].value; }), 150u);
}

TEST_F(Exchange, WithoutEchoEveryCharacterStillGoesOut) {
    server_.with([](alimsim::Engine& e) { e.faults().noEcho = true; });
    const auto start = Clock::now();
    EXPECT_EQ(exchange("C-0a\r"), "Ok>");
    // One read time-out per character, not the answer's silence bound per character.
    EXPECT_LT(msSince(start), 1500);
    EXPECT_EQ(server_.rawReceived(), "C-0a\r");
}

TEST_F(Exchange, InputWaitingBeforeTheExchangeIsDropped) {
    server_.inject("Stale>Junk>\r\n");
    // inject() returns once the bytes are written; give them time to reach the port's queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(exchange("I?\r"), "Ok>");
}

TEST_F(Exchange, SlowSupplyIsWaitedForAcrossSilentReads) {
    server_.with([](alimsim::Engine& e) { e.faults().answerDelayMs = 250; });
    EXPECT_EQ(exchange("v?\r"), "00>");
}

TEST_F(Exchange, OverlongAnswerIsCutAndReadToItsEnd) {
    // Paced, most of the answer is still on its way when the first 11 characters are in.
    server_.with([](alimsim::Engine& e) {
        e.faults().pace9600 = true;
        e.setAnswer("*", "ABCDEFGHIJKLMNOPQRSTUVWXYZ>");
    });
    EXPECT_EQ(exchange("I?\r"), "ABCDEFGHIJK");
    server_.with([](alimsim::Engine& e) { e.clearAnswers(); });
    EXPECT_EQ(exchange("v?\r"), "00>");
}

TEST_F(Exchange, SilentSupplyGivesAnEmptyAnswerInBoundedTime) {
    server_.with([](alimsim::Engine& e) { e.faults().silent = true; });
    const auto start = Clock::now();
    EXPECT_EQ(exchange("r?\r"), "");
    // Ended by the silence bound, not by the total one, which would come after three echo waits.
    EXPECT_LT(msSince(start), 3 * 50 + TRESSEL_ANSWER_TOTAL_MS);
    EXPECT_EQ(server_.rawReceived(), "r?\r");
}

// A line that keeps sending without a prompt: the exchange returns the first characters that
// came, and only once the total bound has passed, which is how the program tells it from an
// answer.
TEST_F(Exchange, BabblingLineEndsAtTheTotalBoundWithWhatCame) {
    server_.with([](alimsim::Engine& e) { e.faults().babble = true; });
    const auto start = Clock::now();
    const std::string answer = exchange("r?\r");
    EXPECT_GE(msSince(start), TRESSEL_ANSWER_TOTAL_MS);
    EXPECT_EQ(answer.size(), size_t{TRESSEL_MAX_ANSWER});
    EXPECT_EQ(answer.find('>'), std::string::npos);
}

TEST_F(Exchange, HangUpDuringTheAnswerEndsTheExchangeAtOnce) {
    server_.with([](alimsim::Engine& e) { e.faults().answerDelayMs = 1000; });
    // Hang up as soon as the whole command is in (and echoed), so the exchange is waiting for
    // the answer: the time left below the silence bound is all for noticing the hang-up.
    Clock::time_point hungUp;
    std::thread peer([this, &hungUp] {
        const auto until = Clock::now() + std::chrono::seconds(2);
        while (server_.rawReceived() != "r?\r" && Clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        hungUp = Clock::now();
        server_.hangUp();
    });
    const std::string answer = exchange("r?\r");
    const auto ended = Clock::now();
    peer.join();
    EXPECT_EQ(answer, "");
    // Soon after the hang-up, long before the silence bound (500 ms after the last echo, about
    // 20 ms before the hang-up) would have ended it. Timed from the hang-up, so a busy machine
    // slowing the characters and the peer does not count.
    EXPECT_LT(ended - hungUp, std::chrono::milliseconds(300));
    // The line stays gone: later exchanges return at once.
    const auto later = Clock::now();
    EXPECT_EQ(exchange("v?\r"), "");
    EXPECT_LT(msSince(later), 200);
}

TEST_F(Exchange, NothingToSendOrNoPortGivesAnEmptyAnswerAtOnce) {
    const auto start = Clock::now();
    EXPECT_EQ(exchange("v?\r", 0), "");
    EXPECT_EQ(exchange("v?\r", -3), "");
    EXPECT_LT(msSince(start), 200);
    EXPECT_EQ(server_.rawReceived(), "");

    Buffer buffer("v?\r");
    EXPECT_EQ(SendDataComm(buffer.bytes, 3, 4, nullptr), buffer.bytes);
    EXPECT_STREQ(buffer.bytes, "");
    EXPECT_EQ(SendDataComm(nullptr, 3, 4, port_), nullptr);
    EXPECT_EQ(server_.rawReceived(), "");
}

TEST_F(Exchange, ClosedHandleGivesAnEmptyAnswerAtOnce) {
    ASSERT_TRUE(CloseHandle(port_));
    HANDLE stale = port_;
    port_ = nullptr;
    Buffer buffer("v?\r");
    const auto start = Clock::now();
    SendDataComm(buffer.bytes, 3, 4, stale);
    EXPECT_STREQ(buffer.bytes, "");
    EXPECT_LT(msSince(start), 200);
    EXPECT_EQ(server_.rawReceived(), "");
}

TEST_F(Exchange, OpenGivesTheSupplysLineSettings) {
    DCB dcb;
    ASSERT_TRUE(GetCommState(port_, &dcb));
    dcb.BaudRate = 19200;
    dcb.StopBits = TWOSTOPBITS;
    ASSERT_TRUE(SetCommState(port_, &dcb));
    ASSERT_TRUE(CloseHandle(port_));

    DCB junk;
    memset(&junk, 0x5a, sizeof junk);  // what comes in is not read
    port_ = OpenSerialPort("Com1:", junk);
    ASSERT_NE(port_, nullptr);
    ASSERT_TRUE(GetCommState(port_, &dcb));
    EXPECT_EQ(dcb.BaudRate, 9600u);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.Parity, NOPARITY);
    EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(Exchange, FreshlyOpenedPortHasBoundedTimeOutsAndASilentExchangeEnds) {
    ASSERT_TRUE(CloseHandle(port_));
    port_ = OpenSerialPort("Com1:", DCB{});
    ASSERT_NE(port_, nullptr);
    COMMTIMEOUTS t;
    ASSERT_TRUE(GetCommTimeouts(port_, &t));
    EXPECT_EQ(t.ReadIntervalTimeout, 50u);
    EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(t.ReadTotalTimeoutConstant, 50u);
    EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(t.WriteTotalTimeoutConstant, 50u);

    // Without setting time-outs, a silent supply must not block the exchange for ever; if it
    // does, the hang-up below frees the reader so the test fails instead of hanging.
    server_.with([](alimsim::Engine& e) { e.faults().silent = true; });
    auto answer = std::async(std::launch::async, [this] {
        Buffer buffer("r?\r");
        SendDataComm(buffer.bytes, 3, 0, port_);
        return std::string(buffer.bytes);
    });
    const bool ended = answer.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!ended) server_.hangUp();
    EXPECT_TRUE(ended);
    EXPECT_EQ(answer.get(), "");
}

TEST_F(Exchange, PortThatCannotBeOpenedShowsTheBoxAndGivesNull) {
    setenv("ONDRAL_COM3", "/nonexistent/tty", 1);
    const char* names[] = {"Com3:", "Com1:" /* already open */, "COM1:", "Com9:"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        g_boxes.clear();
        EXPECT_EQ(OpenSerialPort(name, DCB{}), nullptr);
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_EQ(g_boxes[0].text, "Echec à l'ouverture");
        EXPECT_TRUE(g_boxes[0].captionNull);
        EXPECT_EQ(g_boxes[0].type, MB_OK);
    }
    unsetenv("ONDRAL_COM3");
}

}  // namespace
