// The serial stand-in on a raw pseudo-terminal pair: the test holds the master side as the peer
// and keeps its own descriptor on the terminal side open, as the simulated supply does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "system/comm.h"

namespace {

using Clock = std::chrono::steady_clock;

// Cuts down to whole milliseconds, so 99.9 ms reads as 99; the lower bounds in the tests leave a
// few milliseconds of slack.
long msSince(Clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Hands back INVALID_HANDLE_VALUE on failure instead of asserting, because many tests expect the
// open to be refused.
HANDLE openPort(const char* name) {
    return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

// Gives each test its own terminal pair, with the port already open on it as Com1: through the
// environment override. Keeping slave_ open lets the pair outlive a test that closes port_, and
// lets tests look at the terminal's settings and flags without going through the port.
class PtyPort : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[128];
        ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        path_ = name;
        setenv("ONDRAL_COM1", path_.c_str(), 1);
        port_ = openPort("Com1:");
        ASSERT_NE(port_, INVALID_HANDLE_VALUE);
    }
    void TearDown() override {
        // A test that closes port_ for good must set it to INVALID_HANDLE_VALUE, or it would be
        // closed twice here. The same goes for master_ and -1.
        if (port_ != INVALID_HANDLE_VALUE) CloseHandle(port_);
        if (master_ >= 0) close(master_);
        close(slave_);
        unsetenv("ONDRAL_COM1");
    }
    // The total time allowed for a read is multiplier times the bytes asked for, plus constant;
    // interval limits the gap between bytes. Writes get a constant 50 ms.
    void setTimeouts(DWORD interval, DWORD multiplier, DWORD constant) {
        COMMTIMEOUTS t = {interval, multiplier, constant, 0, 50};
        ASSERT_TRUE(SetCommTimeouts(port_, &t));
    }
    void peerWrite(const std::string& bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), (ssize_t)bytes.size());
    }
    // Until the bytes have reached the terminal's input queue.
    void waitForInput() {
        // A write to the master can return before the bytes are readable on the other side, so a
        // test that needs them in place calls this after peerWrite().
        struct pollfd pfd = {slave_, POLLIN, 0};
        ASSERT_EQ(poll(&pfd, 1, 1000), 1);
    }
    std::string peerRead() {
        std::string got;
        char buf[256];
        struct pollfd pfd = {master_, POLLIN, 0};
        // Collects until the line has been quiet for 100 ms, so it returns an empty string when
        // nothing was sent, and each call costs at least that wait unless the read fails.
        while (poll(&pfd, 1, 100) == 1) {
            const ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, n);
        }
        return got;
    }
    void hangUp() {
        // The fixture holds the only descriptor on the master side, so closing it hangs up the
        // terminal.
        close(master_);
        master_ = -1;
    }

    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    HANDLE port_ = INVALID_HANDLE_VALUE;
};

TEST(PortNames, OnlyCom1ToCom4ResolveWithEnvironmentOverride) {
    setenv("ONDRAL_COM2", "/tmp/elsewhere", 1);
    setenv("ONDRAL_COM3", "", 1);  // empty counts as unset
    unsetenv("ONDRAL_COM1");
    unsetenv("ONDRAL_COM4");
    // A name must match exactly: case, one colon and a digit from 1 to 4. Without an override the
    // device number is one lower, so Com3: gives /dev/ttyS2. Whatever does not match, null
    // included, gives an empty string and not a null pointer.
    const struct {
        const char* name;
        const char* path;
    } cases[] = {
        {"Com1:", "/dev/ttyS0"},
        {"Com2:", "/tmp/elsewhere"},
        {"Com3:", "/dev/ttyS2"},
        {"Com4:", "/dev/ttyS3"},
        {"COM1:", ""},
        {"com1:", ""},
        {"Com5:", ""},
        {"Com0:", ""},
        {"Com1", ""},
        {"Com1::", ""},
        {"", ""},
        {"/dev/tty", ""},
        {nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_STREQ(ResolveCommPortName(c.name), c.path);
    }
    // The environment belongs to the whole process, so an override left behind would reach the
    // tests that run later.
    unsetenv("ONDRAL_COM2");
    unsetenv("ONDRAL_COM3");
}

TEST_F(PtyPort, NamesThatAreNotPortsNeverOpenEvenWhenTheDeviceExists) {
    setenv("ONDRAL_COM2", path_.c_str(), 1);
    for (const char* name : {"COM1:", "Com5:", "", "/dev/tty", path_.c_str()}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(openPort(name), INVALID_HANDLE_VALUE);
    }
    EXPECT_EQ(openPort(nullptr), INVALID_HANDLE_VALUE);
    unsetenv("ONDRAL_COM2");
}

TEST_F(PtyPort, MissingDeviceAndNonTerminalFailToOpen) {
    setenv("ONDRAL_COM2", "/nonexistent/tty", 1);
    // /dev/null exists and can be opened, but it has no terminal settings, which is what has to
    // make this open fail.
    setenv("ONDRAL_COM3", "/dev/null", 1);
    EXPECT_EQ(openPort("Com2:"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(openPort("Com3:"), INVALID_HANDLE_VALUE);
    unsetenv("ONDRAL_COM2");
    unsetenv("ONDRAL_COM3");
}

TEST_F(PtyPort, OpenIsExclusiveUntilClosed) {
    // Also under another name for the same device.
    setenv("ONDRAL_COM4", path_.c_str(), 1);
    EXPECT_EQ(openPort("Com1:"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(openPort("Com4:"), INVALID_HANDLE_VALUE);
    // The refused open must not have spoilt the first one.
    peerWrite("x");
    setTimeouts(0, 0, 500);
    char c = 0;
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(port_, &c, 1, &got, nullptr));
    EXPECT_EQ(got, 1u);
    EXPECT_EQ(c, 'x');

    // Closing gives up the claim on the device and not just on the name: the terminal was held as
    // Com1: and is now opened as Com4:.
    ASSERT_TRUE(CloseHandle(port_));
    port_ = openPort("Com4:");
    EXPECT_NE(port_, INVALID_HANDLE_VALUE);
    unsetenv("ONDRAL_COM4");
}

TEST_F(PtyPort, CloseReleasesTheTerminalsExclusiveFlag) {
    ASSERT_TRUE(CloseHandle(port_));
    port_ = INVALID_HANDLE_VALUE;
    // TIOCEXCL would make a non-root open fail with EBUSY; root is let through, so check the
    // flag itself.
    int exclusive = -1;
    // The exclusive flag belongs to the terminal and not to one descriptor, so slave_ sees what
    // the port left behind.
    ASSERT_EQ(ioctl(slave_, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
}

TEST_F(PtyPort, OpenSetsRawModeAndDropsOldInput) {
    ASSERT_TRUE(CloseHandle(port_));
    // Written while the port is closed, so that the next open finds old input. The line end makes
    // it readable even if the terminal is in canonical mode, where an unfinished line would not
    // wake the poll.
    peerWrite("stale\r\n");
    waitForInput();
    port_ = openPort("Com1:");
    ASSERT_NE(port_, INVALID_HANDLE_VALUE);
    struct termios tio;
    ASSERT_EQ(tcgetattr(slave_, &tio), 0);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_iflag & (ICRNL | IXON), 0u);
    // With both at zero a read on the terminal returns at once even when empty, so no wait can
    // come from the terminal's own settings.
    EXPECT_EQ(tio.c_cc[VMIN], 0);
    EXPECT_EQ(tio.c_cc[VTIME], 0);

    // These timeouts return whatever is there without waiting, so stale input would show up in
    // got. The 99 below proves that the call writes the zero.
    setTimeouts(MAXDWORD, 0, 0);
    char buf[8];
    DWORD got = 99;
    EXPECT_TRUE(ReadFile(port_, buf, sizeof buf, &got, nullptr));
    EXPECT_EQ(got, 0u);
}

// One setting to apply, with stopBack as the stop bits expected on reading it back. It differs
// from stop for one and a half stop bits, because termios can express only one or two.
struct Framing {
    DWORD baud;
    BYTE size, parity, stop, stopBack;
};
const Framing kFramings[] = {
    {9600, 8, NOPARITY, ONESTOPBIT, ONESTOPBIT},
    {110, 5, ODDPARITY, TWOSTOPBITS, TWOSTOPBITS},
    {115200, 7, EVENPARITY, ONESTOPBIT, ONESTOPBIT},
    {19200, 6, NOPARITY, ONE5STOPBITS, TWOSTOPBITS},  // nearest termios framing
};

// Sets each framing and reads it back. A pseudo-terminal always reports 8 bits without
// parity, so those two are compared only on a real port.
void checkFramingRoundTrip(HANDLE port, int fd, bool realPort) {
    for (const Framing& f : kFramings) {
        SCOPED_TRACE(f.baud);
        DCB dcb;
        // Starts from the port's current state, so the fields not set below go back as they were.
        ASSERT_TRUE(GetCommState(port, &dcb));
        dcb.BaudRate = f.baud;
        dcb.ByteSize = f.size;
        dcb.Parity = f.parity;
        dcb.StopBits = f.stop;
        ASSERT_TRUE(SetCommState(port, &dcb));
        DCB back;
        // Filled with ones so that a length or baud rate the call failed to write cannot pass for
        // a fresh one.
        memset(&back, 0xff, sizeof back);
        ASSERT_TRUE(GetCommState(port, &back));
        EXPECT_EQ(back.DCBlength, 28u);
        EXPECT_EQ(back.BaudRate, f.baud);
        EXPECT_EQ(back.StopBits, f.stopBack);
        if (realPort) {
            EXPECT_EQ(back.ByteSize, f.size);
            EXPECT_EQ(back.Parity, f.parity);
        }
        EXPECT_EQ(back.fBinary, 1u);
        // fBinary is bit 0 of the flag word at offset 8, as stored in confcom.dat.
        DWORD flags;
        memcpy(&flags, reinterpret_cast<const char*>(&back) + 8, sizeof flags);
        EXPECT_EQ(flags & 1u, 1u);
        struct termios tio;
        // Terminal settings are shared by all descriptors on the device, so fd shows what
        // SetCommState() really applied.
        ASSERT_EQ(tcgetattr(fd, &tio), 0);
        EXPECT_EQ(back.XonChar, static_cast<char>(tio.c_cc[VSTART]));
        EXPECT_EQ(back.XoffChar, static_cast<char>(tio.c_cc[VSTOP]));
        EXPECT_EQ(tio.c_cc[VMIN], 0);  // still raw
        EXPECT_EQ(tio.c_lflag & ICANON, 0u);
    }
}

TEST_F(PtyPort, CommStateRoundTripsAcceptedSettings) {
    checkFramingRoundTrip(port_, slave_, false);
}

// Needs a real serial port: ONDRAL_TEST_SERIAL names its device.
TEST(RealPort, CommStateRoundTripsEveryFraming) {
    const char* device = getenv("ONDRAL_TEST_SERIAL");
    if (device == nullptr || *device == '\0') GTEST_SKIP() << "ONDRAL_TEST_SERIAL not set";
    // Opened before the port, which then makes the device exclusive.
    const int fd = open(device, O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    setenv("ONDRAL_COM4", device, 1);
    HANDLE port = openPort("Com4:");
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    checkFramingRoundTrip(port, fd, true);
    close(fd);
    CloseHandle(port);
    unsetenv("ONDRAL_COM4");
}

TEST_F(PtyPort, CommStateRefusesUnsupportedSettingsAndKeepsTheOldOnes) {
    DCB good;
    ASSERT_TRUE(GetCommState(port_, &good));
    good.BaudRate = 9600;
    good.ByteSize = 8;
    good.Parity = NOPARITY;
    good.StopBits = ONESTOPBIT;
    ASSERT_TRUE(SetCommState(port_, &good));
    const struct {
        const char* what;
        DWORD baud;
        BYTE size, parity, stop;
    } cases[] = {
        {"baud 0", 0, 8, NOPARITY, ONESTOPBIT},
        {"baud 14400", 14400, 8, NOPARITY, ONESTOPBIT},
        {"baud 9601", 9601, 8, NOPARITY, ONESTOPBIT},
        {"4 bits", 9600, 4, NOPARITY, ONESTOPBIT},
        {"9 bits", 9600, 9, NOPARITY, ONESTOPBIT},
        {"mark", 9600, 8, MARKPARITY, ONESTOPBIT},
        {"space", 9600, 8, SPACEPARITY, ONESTOPBIT},
        {"stop 3", 9600, 8, NOPARITY, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Copied afresh from good, so each case is wrong in one field only. Baud 9601 must be
        // refused, not rounded to 9600.
        DCB dcb = good;
        dcb.BaudRate = c.baud;
        dcb.ByteSize = c.size;
        dcb.Parity = c.parity;
        dcb.StopBits = c.stop;
        EXPECT_FALSE(SetCommState(port_, &dcb));
        DCB back;
        ASSERT_TRUE(GetCommState(port_, &back));
        EXPECT_EQ(back.BaudRate, 9600u);
        EXPECT_EQ(back.ByteSize, 8);
        EXPECT_EQ(back.Parity, NOPARITY);
        EXPECT_EQ(back.StopBits, ONESTOPBIT);
    }
    EXPECT_FALSE(SetCommState(port_, nullptr));
    EXPECT_FALSE(GetCommState(port_, nullptr));
}

TEST_F(PtyPort, TimeoutsStartAtZeroAndAreKeptPerHandle) {
    COMMTIMEOUTS t;
    memset(&t, 0xff, sizeof t);
    ASSERT_TRUE(GetCommTimeouts(port_, &t));
    EXPECT_EQ(t.ReadIntervalTimeout, 0u);
    EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(t.ReadTotalTimeoutConstant, 0u);
    EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(t.WriteTotalTimeoutConstant, 0u);
    // Five different values, so two swapped fields would show. The structure is five DWORDs
    // without padding, which lets memcmp compare it whole.
    COMMTIMEOUTS set = {1, 2, 3, 4, 5};
    ASSERT_TRUE(SetCommTimeouts(port_, &set));
    ASSERT_TRUE(GetCommTimeouts(port_, &t));
    EXPECT_EQ(memcmp(&t, &set, sizeof t), 0);
}

TEST_F(PtyPort, ReadReturnsAtOnceWhenTheByteIsThere) {
    setTimeouts(50, 0, 5000);
    peerWrite("k");
    waitForInput();
    char c = 0;
    DWORD got = 0;
    const auto start = Clock::now();
    ASSERT_TRUE(ReadFile(port_, &c, 1, &got, nullptr));
    EXPECT_LT(msSince(start), 1000);  // far below the total, with room for a loaded machine
    EXPECT_EQ(got, 1u);
    EXPECT_EQ(c, 'k');
}

TEST_F(PtyPort, ReadReturnsWhenALateByteArrivesNotAtTheTimeout) {
    setTimeouts(0, 0, 5000);
    std::thread peer([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        peerWrite("L");
    });
    char c = 0;
    DWORD got = 0;
    const auto start = Clock::now();
    ASSERT_TRUE(ReadFile(port_, &c, 1, &got, nullptr));
    // Taken before the join, so the thread's own ending does not count. The limit of 2500 is half
    // the 5000 ms total, which tells an arrival from a timeout.
    const long elapsed = msSince(start);
    peer.join();
    EXPECT_EQ(got, 1u);
    EXPECT_EQ(c, 'L');
    EXPECT_LT(elapsed, 2500);
}

TEST_F(PtyPort, ReadTimesOutWithZeroBytesAfterTheTotalTimeout) {
    // Each row comes to 100 ms: 0 * 1 + 100, then 20 * 5 + 0, then 10 * 5 + 50. The interval of 50
    // in the first row must not end the read early, because it counts only from a received byte
    // and none comes.
    const struct {
        const char* what;
        DWORD interval, multiplier, constant, bytes;
        long expectMs;
    } cases[] = {
        {"constant", 50, 0, 100, 1, 100},
        {"multiplier per byte", 0, 20, 0, 5, 100},
        {"both", 0, 10, 50, 5, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setTimeouts(c.interval, c.multiplier, c.constant);
        char buf[8];
        DWORD got = 99;
        const auto start = Clock::now();
        EXPECT_TRUE(ReadFile(port_, buf, c.bytes, &got, nullptr));
        const long elapsed = msSince(start);
        EXPECT_EQ(got, 0u);
        EXPECT_GE(elapsed, c.expectMs - 5);
        EXPECT_LT(elapsed, c.expectMs + 1000);
    }
}

TEST_F(PtyPort, MaxIntervalWithoutTotalReturnsWhatIsThereAtOnce) {
    // In the Win32 rules a maximum interval with both totals at zero means no waiting at all, not
    // a very long gap.
    setTimeouts(MAXDWORD, 0, 0);
    char buf[8];
    DWORD got = 99;
    auto start = Clock::now();
    EXPECT_TRUE(ReadFile(port_, buf, sizeof buf, &got, nullptr));
    EXPECT_EQ(got, 0u);
    EXPECT_LT(msSince(start), 200);

    peerWrite("ab");
    waitForInput();
    start = Clock::now();
    EXPECT_TRUE(ReadFile(port_, buf, sizeof buf, &got, nullptr));
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(std::string(buf, got), "ab");
    EXPECT_LT(msSince(start), 200);
}

TEST_F(PtyPort, IntervalTimeoutEndsAReadAfterTheLastByte) {
    setTimeouts(50, 0, 0);  // no total: only the gap after a byte ends the read
    peerWrite("xyz");
    // Larger than the three bytes sent, so the read cannot end by filling the buffer.
    char buf[10];
    DWORD got = 0;
    const auto start = Clock::now();
    EXPECT_TRUE(ReadFile(port_, buf, sizeof buf, &got, nullptr));
    const long elapsed = msSince(start);
    EXPECT_EQ(std::string(buf, got), "xyz");
    EXPECT_GE(elapsed, 45);  // the gap after the last byte was waited out
    EXPECT_LT(elapsed, 1000);
}

TEST_F(PtyPort, AllZeroTimeoutsWaitForEveryByte) {
    // Zero switches a timeout off, so the 80 ms pause below must not end the read; only the third
    // byte, which fills the buffer, does.
    setTimeouts(0, 0, 0);
    std::thread peer([this] {
        peerWrite("1");
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        peerWrite("23");
    });
    char buf[3];
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(port_, buf, sizeof buf, &got, nullptr));
    peer.join();
    EXPECT_EQ(std::string(buf, got), "123");
}

TEST_F(PtyPort, TransmittedCharactersReachThePeerUnchanged) {
    setTimeouts(0, 0, 50);
    // The length of 5 keeps the zero byte and the one after it in the string. The line end would
    // come out changed if the terminal still processed its output.
    for (char c : std::string("v\r\n\x00\xff", 5)) EXPECT_TRUE(TransmitCommChar(port_, c));
    EXPECT_EQ(peerRead(), std::string("v\r\n\x00\xff", 5));
}

TEST_F(PtyPort, PurgeDropsReceivedInput) {
    peerWrite("stale");
    waitForInput();
    EXPECT_TRUE(PurgeComm(port_, PURGE_TXCLEAR | PURGE_RXCLEAR));
    setTimeouts(0, 0, 50);
    char buf[8];
    DWORD got = 99;
    EXPECT_TRUE(ReadFile(port_, buf, sizeof buf, &got, nullptr));
    EXPECT_EQ(got, 0u);
    EXPECT_TRUE(PurgeComm(port_, PURGE_TXABORT | PURGE_RXABORT));
    // A bit outside the four PURGE flags makes the call fail.
    EXPECT_FALSE(PurgeComm(port_, 0x100));
}

TEST_F(PtyPort, TransmitFailsAfterTheWriteTimeoutWhenOutputStaysFull) {
    COMMTIMEOUTS t = {0, 0, 0, 0, 20};
    ASSERT_TRUE(SetCommTimeouts(port_, &t));
    // The peer never reads: the terminal's output fills up.
    long lastCallMs = 0;
    bool failed = false;
    // The bound of about four million single bytes only keeps the loop finite if sending never
    // fails.
    for (int i = 0; i < 1 << 22 && !failed; ++i) {
        const auto start = Clock::now();
        failed = !TransmitCommChar(port_, 'f');
        // Overwritten on each pass, so after the loop it holds the time of the failed call, which
        // should have waited out the 20 ms.
        lastCallMs = msSince(start);
    }
    ASSERT_TRUE(failed);
    EXPECT_GE(lastCallMs, 15);
    EXPECT_LT(lastCallMs, 1000);
    // A full output is not a hang-up: once the peer reads, sending works again.
    peerRead();
    EXPECT_TRUE(TransmitCommChar(port_, 'g'));
}

TEST_F(PtyPort, HangUpFailsThePendingReadAndEveryLaterCall) {
    setTimeouts(0, 0, 0);  // would wait for ever without the hang-up
    std::thread peer([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        hangUp();
    });
    char c;
    DWORD got = 99;
    const auto start = Clock::now();
    EXPECT_FALSE(ReadFile(port_, &c, 1, &got, nullptr));
    EXPECT_LT(msSince(start), 1500);
    peer.join();
    // The count is set to zero on failure too, so a caller that looks only at got sees no data.
    EXPECT_EQ(got, 0u);

    // The timeouts still say to wait for ever, yet all these calls together must fail within 200
    // ms: after the hang-up none may wait.
    const auto later = Clock::now();
    EXPECT_FALSE(ReadFile(port_, &c, 1, &got, nullptr));
    EXPECT_FALSE(TransmitCommChar(port_, 'x'));
    EXPECT_FALSE(PurgeComm(port_, PURGE_RXCLEAR));
    DCB dcb;
    EXPECT_FALSE(GetCommState(port_, &dcb));
    EXPECT_FALSE(SetCommState(port_, &dcb));
    COMMTIMEOUTS t;
    EXPECT_FALSE(GetCommTimeouts(port_, &t));
    EXPECT_LT(msSince(later), 200);
    // A port that was hung up still has to be closed, and closing it succeeds.
    EXPECT_TRUE(CloseHandle(port_));
    port_ = INVALID_HANDLE_VALUE;
}

TEST_F(PtyPort, HangUpIsSeenByAReadAfterIt) {
    hangUp();
    // Setting timeouts is expected to work here, after the hang-up but before a read has met it.
    // The test above expects GetCommTimeouts() to fail once one has.
    setTimeouts(0, 0, 0);
    char c;
    DWORD got;
    const auto start = Clock::now();
    EXPECT_FALSE(ReadFile(port_, &c, 1, &got, nullptr));
    EXPECT_FALSE(TransmitCommChar(port_, 'x'));
    EXPECT_LT(msSince(start), 1000);
}

TEST_F(PtyPort, StaleAndForeignHandlesFailQuietly) {
    // Kept past its close to check that the port opened next does not get the same handle value
    // and answer to it.
    HANDLE stale = port_;
    ASSERT_TRUE(CloseHandle(port_));
    port_ = openPort("Com1:");  // a new port must not answer to the old handle
    ASSERT_NE(port_, INVALID_HANDLE_VALUE);
    // Its address is a plausible pointer that no open ever returned, so a handle has to be
    // recognised before it is used.
    int local = 0;
    for (HANDLE h :
         {stale, INVALID_HANDLE_VALUE, static_cast<HANDLE>(nullptr), static_cast<HANDLE>(&local)}) {
        char c;
        DWORD got = 99;
        DCB dcb;
        COMMTIMEOUTS t = {};
        EXPECT_FALSE(ReadFile(h, &c, 1, &got, nullptr));
        EXPECT_EQ(got, 0u);
        EXPECT_FALSE(TransmitCommChar(h, 'x'));
        EXPECT_FALSE(PurgeComm(h, PURGE_RXCLEAR));
        EXPECT_FALSE(GetCommState(h, &dcb));
        EXPECT_FALSE(SetCommState(h, &dcb));
        EXPECT_FALSE(GetCommTimeouts(h, &t));
        EXPECT_FALSE(SetCommTimeouts(h, &t));
        EXPECT_FALSE(CloseHandle(h));
    }
    EXPECT_EQ(peerRead(), "");  // nothing went to the line through a bad handle
}

TEST_F(PtyPort, OverlappedReadIsRefused) {
    char c;
    DWORD got;
    int overlapped = 0;
    // A non-null last argument asks for overlapped reading. No timeouts were set, so a read that
    // ignored the argument would wait for ever instead of failing.
    EXPECT_FALSE(ReadFile(port_, &c, 1, &got, &overlapped));
}

}  // namespace
