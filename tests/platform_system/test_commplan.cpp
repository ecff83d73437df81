// The serial stand-in's decisions that need no port: the wait plan of a read and the DCB <->
// termios mapping, checked case by case without a clock.
#include <gtest/gtest.h>
#include <string.h>
#include <termios.h>

#include <string>

#include "commplan.h"
#include "system/comm.h"

namespace {

using commplan::ReadPlan;

// The first three numbers of a row go into the read members of COMMTIMEOUTS, the fourth is the
// byte count asked for, and the rest is the plan they must give. Total time is multiplier times
// bytes plus constant: 10 x 5 + 50 gives 100 ms. An interval of MAXDWORD selects the special rows
// instead, and which one applies depends on the multiplier and constant beside it.
TEST(ReadPlan, FollowsTheTimeoutsAndTheByteCount) {
    const struct {
        const char* what;
        DWORD interval, multiplier, constant, wanted;
        // A plan that returns at once still has a deadline, with a total of 0. No deadline means
        // the total does not limit the wait at all, so a total of 0 has two meanings and must be
        // read together with this flag.
        bool atOnce, firstByteOnly, hasDeadline;
        // Needs 64 bits: 0x10000 ms for each of 0x10000 bytes is already 2^32. The largest inputs
        // give MAXDWORD x MAXDWORD + MAXDWORD = 0xffffffff00000000, which still fits, so the sum
        // cannot overflow.
        uint64_t totalMs;
        // The interval is passed through, except that MAXDWORD becomes 0: it is a marker there and
        // no length of time. MAXDWORD - 1 is therefore the largest value that comes out unchanged.
        DWORD intervalMs;
    } cases[] = {
        {"all zero: waits for every byte", 0, 0, 0, 8, false, false, false, 0, 0},
        {"MAXDWORD/0/0: at once", MAXDWORD, 0, 0, 1, true, false, true, 0, 0},
        {"MAXDWORD/0/0 for many bytes: still at once", MAXDWORD, 0, 0, 500, true, false, true, 0,
         0},
        {"MAXDWORD/MAXDWORD/c: first byte only", MAXDWORD, MAXDWORD, 200, 10, false, true, true,
         200, 0},
        {"first byte only needs a constant", MAXDWORD, MAXDWORD, 0, 2, false, false, true,
         2ull * MAXDWORD, 0},
        {"MAXDWORD constant is no first-byte wait", MAXDWORD, MAXDWORD, MAXDWORD, 1, false, false,
         true, 2ull * MAXDWORD, 0},
        {"MAXDWORD interval with a total: total only", MAXDWORD, 10, 100, 5, false, false, true,
         150, 0},
        {"MAXDWORD interval and a constant: not at once", MAXDWORD, 0, 100, 1, false, false, true,
         100, 0},
        {"constant", 50, 0, 100, 1, false, false, true, 100, 50},
        {"multiplier per byte", 0, 20, 0, 5, false, false, true, 100, 0},
        {"multiplier per byte plus constant", 0, 10, 50, 5, false, false, true, 100, 0},
        {"interval only: no total", 50, 0, 0, 10, false, false, false, 0, 50},
        {"largest interval that is used", MAXDWORD - 1, 0, 0, 1, false, false, false, 0,
         MAXDWORD - 1},
        {"multiplier x bytes past 32 bits", 0, 0x10000, 0, 0x10000, false, false, true,
         0x100000000ull, 0},
        {"largest total of all", 0, MAXDWORD, MAXDWORD, MAXDWORD, false, false, true,
         0xffffffff00000000ull, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // 7 and 9 are the write timeouts. They must not reach a read plan; being nonzero, they
        // would change the expected numbers if they did.
        const COMMTIMEOUTS t = {c.interval, c.multiplier, c.constant, 7, 9};
        const ReadPlan plan = commplan::PlanRead(t, c.wanted);
        EXPECT_EQ(plan.returnAtOnce, c.atOnce);
        EXPECT_EQ(plan.firstByteOnly, c.firstByteOnly);
        EXPECT_EQ(plan.hasDeadline, c.hasDeadline);
        EXPECT_EQ(plan.totalMs, c.totalMs);
        EXPECT_EQ(plan.intervalMs, c.intervalMs);
    }
}

// Builds a DCB with only speed and framing filled in. Everything else is zero, so flow control and
// the parity check are off and both XON and XOFF characters count as not given; callers switch
// these on afterwards.
DCB lineSettings(DWORD baud, BYTE size, BYTE parity, BYTE stop) {
    DCB dcb;
    memset(&dcb, 0, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    dcb.BaudRate = baud;
    dcb.ByteSize = size;
    dcb.Parity = parity;
    dcb.StopBits = stop;
    return dcb;
}

// Starting points for the mapping: every flag and control character set, and none.
struct termios allSet() {
    struct termios tio;
    memset(&tio, 0xff, sizeof tio);
    return tio;
}
struct termios noneSet() {
    struct termios tio;
    memset(&tio, 0, sizeof tio);
    return tio;
}

TEST(DcbToTermios, SetsSpeedFramingAndFlowOverAnyStartInRawMode) {
    // One bit per option, so that a row can combine them, as the last row does with all four.
    enum Flow { kNone = 0, kCts = 1, kCheck = 2, kOutX = 4, kInX = 8 };
    const struct {
        const char* what;
        DWORD baud;
        BYTE size, parity, stop;
        int flow;
        // Zero stands for a character that is not given, in which case the one already in the
        // termios has to stay.
        char xon, xoff;
        speed_t speed;
        tcflag_t csize, cflags, iflags;  // cflags among PARENB PARODD CSTOPB CRTSCTS
    } cases[] = {
        {"9600 8N1", 9600, 8, NOPARITY, ONESTOPBIT, kNone, 0, 0, B9600, CS8, 0, 0},
        {"110 5O2", 110, 5, ODDPARITY, TWOSTOPBITS, kNone, 0, 0, B110, CS5,
         PARENB | PARODD | CSTOPB, 0},
        {"115200 7E1", 115200, 7, EVENPARITY, ONESTOPBIT, kNone, 0, 0, B115200, CS7, PARENB, 0},
        {"one and a half stop bits become two", 19200, 6, NOPARITY, ONE5STOPBITS, kNone, 0, 0,
         B19200, CS6, CSTOPB, 0},
        {"RTS/CTS", 57600, 8, NOPARITY, ONESTOPBIT, kCts, 0, 0, B57600, CS8, CRTSCTS, 0},
        {"parity check", 2400, 7, EVENPARITY, ONESTOPBIT, kCheck, 0, 0, B2400, CS7, PARENB, INPCK},
        {"XON/XOFF out", 4800, 8, NOPARITY, ONESTOPBIT, kOutX, 0, 0, B4800, CS8, 0, IXON},
        {"XON/XOFF in with own characters", 1200, 8, NOPARITY, ONESTOPBIT, kInX, 'q', 's', B1200,
         CS8, 0, IXOFF},
        {"everything at once", 38400, 8, ODDPARITY, TWOSTOPBITS, kCts | kCheck | kOutX | kInX, 0x11,
         0x13, B38400, CS8, PARENB | PARODD | CSTOPB | CRTSCTS, INPCK | IXON | IXOFF},
    };
    for (const auto& c : cases) {
        // Each row runs over both extremes. Starting from all ones shows a bit that the mapping
        // forgot to clear, starting from zeros one that it forgot to set. With 7E1, for example,
        // PARODD has to go from the first start and PARENB has to appear in the second.
        for (const struct termios& start : {allSet(), noneSet()}) {
            // The input flags are enough to tell the two starts apart: nonzero only when
            // everything was set.
            SCOPED_TRACE(std::string(c.what) + (start.c_iflag != 0 ? ", all set" : ", none set"));
            DCB dcb = lineSettings(c.baud, c.size, c.parity, c.stop);
            dcb.fOutxCtsFlow = (c.flow & kCts) != 0;
            dcb.fParity = (c.flow & kCheck) != 0;
            // The comparison matters: these DCB flags are one bit wide, and storing the masked
            // value 4 directly would keep only its lowest bit, which is 0.
            dcb.fOutX = (c.flow & kOutX) != 0;
            dcb.fInX = (c.flow & kInX) != 0;
            dcb.XonChar = c.xon;
            dcb.XoffChar = c.xoff;
            struct termios tio = start;
            // Stops the test on a refusal, since the checks below would then only look at the
            // untouched start value.
            ASSERT_TRUE(commplan::DcbToTermios(dcb, &tio));

            // A DCB has a single BaudRate but termios keeps an input and an output speed, so both
            // have to follow it.
            EXPECT_EQ(cfgetispeed(&tio), c.speed);
            EXPECT_EQ(cfgetospeed(&tio), c.speed);
            EXPECT_EQ(tio.c_cflag & CSIZE, c.csize);
            // Compares the four flags as a group, so a flag that should be off fails the row just
            // as a missing one does.
            EXPECT_EQ(tio.c_cflag & (PARENB | PARODD | CSTOPB | CRTSCTS), c.cflags);
            EXPECT_EQ(tio.c_iflag & (INPCK | IXON | IXOFF), c.iflags);
            // Zero characters keep the terminal's own.
            EXPECT_EQ(tio.c_cc[VSTART], c.xon ? static_cast<cc_t>(c.xon) : start.c_cc[VSTART]);
            // The kept value is 0xff or 0 depending on the start, so a fixed default written by
            // the mapping would be noticed in at least one of the two runs.
            EXPECT_EQ(tio.c_cc[VSTOP], c.xoff ? static_cast<cc_t>(c.xoff) : start.c_cc[VSTOP]);

            // Raw: no line editing, translation, signals or stripping; reads never wait in the
            // driver; the modem lines do not gate reception.
            EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
            EXPECT_EQ(tio.c_oflag & OPOST, 0u);
            EXPECT_EQ(tio.c_iflag & (IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL),
                      0u);
            // Compared with both bits together, because a mere nonzero test would pass with only
            // one of them set.
            EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
            EXPECT_EQ(tio.c_cc[VMIN], 0);
            EXPECT_EQ(tio.c_cc[VTIME], 0);
        }
    }
}

// Walks the accepted rates with plain 8N1 framing. Rates that must be refused, including ones just
// beside these, are in the next test.
TEST(DcbToTermios, EveryTableSpeedAndNoOther) {
    const struct {
        DWORD baud;
        speed_t code;
    } speeds[] = {
        {110, B110},     {300, B300},     {600, B600},       {1200, B1200},
        {2400, B2400},   {4800, B4800},   {9600, B9600},     {19200, B19200},
        {38400, B38400}, {57600, B57600}, {115200, B115200},
    };
    for (const auto& s : speeds) {
        SCOPED_TRACE(s.baud);
        struct termios tio = noneSet();
        ASSERT_TRUE(commplan::DcbToTermios(lineSettings(s.baud, 8, NOPARITY, ONESTOPBIT), &tio));
        EXPECT_EQ(cfgetospeed(&tio), s.code);
        EXPECT_EQ(cfgetispeed(&tio), s.code);
    }
}

// A refusal must return false and leave the caller's termios as it was, so the mapping may not
// store part of a DCB before it has accepted all of it. The row with B9600 passes the speed code
// where a rate belongs: on Linux that code is a small number and not 9600.
TEST(DcbToTermios, RefusesWhatTermiosCannotGiveAndLeavesTheSettingsAlone) {
    const struct {
        const char* what;
        DWORD baud;
        BYTE size, parity, stop;
    } cases[] = {
        {"baud 0", 0, 8, NOPARITY, ONESTOPBIT},
        {"baud 14400", 14400, 8, NOPARITY, ONESTOPBIT},
        {"baud 9601", 9601, 8, NOPARITY, ONESTOPBIT},
        {"baud 230400", 230400, 8, NOPARITY, ONESTOPBIT},
        {"baud B9600's code", B9600, 8, NOPARITY, ONESTOPBIT},
        {"0 bits", 9600, 0, NOPARITY, ONESTOPBIT},
        {"4 bits", 9600, 4, NOPARITY, ONESTOPBIT},
        {"9 bits", 9600, 9, NOPARITY, ONESTOPBIT},
        {"mark", 9600, 8, MARKPARITY, ONESTOPBIT},
        {"space", 9600, 8, SPACEPARITY, ONESTOPBIT},
        {"parity 255", 9600, 8, 255, ONESTOPBIT},
        {"stop 3", 9600, 8, NOPARITY, 3},
        {"stop 255", 9600, 8, NOPARITY, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Two starts again, because a stray write can match what is already there: clearing flags
        // changes nothing in a zeroed struct, and setting them changes nothing in a full one.
        for (const struct termios& start : {allSet(), noneSet()}) {
            struct termios tio = start;
            EXPECT_FALSE(
                commplan::DcbToTermios(lineSettings(c.baud, c.size, c.parity, c.stop), &tio));
            EXPECT_EQ(memcmp(&tio, &start, sizeof tio), 0);
        }
    }
}

// The opposite direction. A speed that is not in the table, and B0 as well, comes back as BaudRate
// 0. PARODD counts only together with PARENB, so alone it gives NOPARITY.
TEST(TermiosToDcb, ReportsTheWholeDcbAsGetCommStateGivesIt) {
    const struct {
        const char* what;
        speed_t speed;
        tcflag_t cflag, iflag;
        cc_t start, stop;
        DWORD baud;
        BYTE size, parity, stopBits;
        bool check, cts, outX, inX;
    } cases[] = {
        {"9600 8N1", B9600, CS8, 0, 0x11, 0x13, 9600, 8, NOPARITY, ONESTOPBIT, false, false, false,
         false},
        {"110 5O2", B110, CS5 | PARENB | PARODD | CSTOPB, 0, 0x11, 0x13, 110, 5, ODDPARITY,
         TWOSTOPBITS, false, false, false, false},
        {"7E1 with checks and handshakes", B115200, CS7 | PARENB | CRTSCTS, INPCK | IXON | IXOFF,
         'q', 's', 115200, 7, EVENPARITY, ONESTOPBIT, true, true, true, true},
        {"6 bits", B300, CS6, 0, 0, 0, 300, 6, NOPARITY, ONESTOPBIT, false, false, false, false},
        {"odd flag without parity is none", B600, CS8 | PARODD, 0, 0, 0, 600, 8, NOPARITY,
         ONESTOPBIT, false, false, false, false},
        {"speed outside the table", B230400, CS8, 0, 0, 0, 0, 8, NOPARITY, ONESTOPBIT, false, false,
         false, false},
        {"hung-up speed", B0, CS8, 0, 0, 0, 0, 8, NOPARITY, ONESTOPBIT, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        struct termios tio = noneSet();
        // CLOCAL, CREAD, HUPCL and IXANY are added to every row although no expected field depends
        // on them, so the mapping must ignore them.
        tio.c_cflag = c.cflag | CLOCAL | CREAD | HUPCL;
        tio.c_iflag = c.iflag | IXANY;
        tio.c_lflag = ICANON | ECHO;  // nothing of these shows in a DCB
        // Has to follow the assignment to c_cflag: Linux keeps the speed code in bits of that
        // word, and assigning the flags later would wipe it out.
        ASSERT_EQ(cfsetospeed(&tio, c.speed), 0);
        tio.c_cc[VSTART] = c.start;
        tio.c_cc[VSTOP] = c.stop;

        DCB expected;
        // Clears the whole struct first, because the memcmp below also compares the fields and
        // bits not named here.
        memset(&expected, 0, sizeof expected);
        // The size of the Win32 DCB, given as a number so that the check does not depend on sizeof
        // in this build.
        expected.DCBlength = 28;
        expected.BaudRate = c.baud;
        expected.fBinary = 1;
        // Comes from INPCK and not from the framing: the 110 5O2 row has odd parity and still
        // reports no checking.
        expected.fParity = c.check;
        expected.fOutxCtsFlow = c.cts;
        expected.fDtrControl = 1;              // enabled
        expected.fRtsControl = c.cts ? 2 : 1;  // handshake or enabled
        expected.fOutX = c.outX;
        expected.fInX = c.inX;
        expected.ByteSize = c.size;
        expected.Parity = c.parity;
        expected.StopBits = c.stopBits;
        expected.XonChar = static_cast<char>(c.start);
        expected.XoffChar = static_cast<char>(c.stop);

        DCB dcb;
        // Filled with a nonzero pattern so that any field the mapping leaves unwritten differs
        // from the zeros expected.
        memset(&dcb, 0xa5, sizeof dcb);
        commplan::TermiosToDcb(tio, &dcb);
        EXPECT_EQ(memcmp(&dcb, &expected, sizeof dcb), 0);  // every other field zero
        // The memcmp only says that something differs; these repeat the main fields so that a
        // failure also shows which one and its values.
        EXPECT_EQ(dcb.BaudRate, expected.BaudRate);
        EXPECT_EQ(dcb.ByteSize, expected.ByteSize);
        EXPECT_EQ(dcb.Parity, expected.Parity);
        EXPECT_EQ(dcb.StopBits, expected.StopBits);
        EXPECT_EQ(dcb.fRtsControl, expected.fRtsControl);
    }
}

// One termios through every setting in turn, as a port keeps its settings from one call to the
// next: each DCB must come back as it went in, whatever was set before it.
TEST(CommStateMapping, EveryKeptFramingRoundTripsOverTheLastOne) {
    const DWORD bauds[] = {110, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    const BYTE parities[] = {NOPARITY, ODDPARITY, EVENPARITY};
    const BYTE stops[] = {ONESTOPBIT, ONE5STOPBITS, TWOSTOPBITS};
    // Created once outside the loops and never reset. Each of the 11 x 4 x 3 x 3 x 16 = 6336
    // settings is written over the one before it, so a leftover bit shows up as a wrong field in a
    // later round.
    struct termios tio = allSet();
    for (DWORD baud : bauds) {
        for (BYTE size = 5; size <= 8; ++size) {
            for (BYTE parity : parities) {
                for (BYTE stop : stops) {
                    // Counts through all 16 combinations of the four switches, one bit each: 5,
                    // for example, is CTS flow plus XON/XOFF on output.
                    for (int flow = 0; flow < 16; ++flow) {
                        SCOPED_TRACE(std::to_string(baud) + " " + std::to_string(size) + " p" +
                                     std::to_string(parity) + " s" + std::to_string(stop) +
                                     " flow " + std::to_string(flow));
                        DCB in = lineSettings(baud, size, parity, stop);
                        in.fOutxCtsFlow = (flow & 1) != 0;
                        in.fParity = (flow & 2) != 0;
                        in.fOutX = (flow & 4) != 0;
                        in.fInX = (flow & 8) != 0;
                        // Never zero, so the characters are always replaced and not kept. They
                        // also change with every step: flow 5 gives 0x15 and 0x35, and a value
                        // left from flow 4 would be 0x14 or 0x34.
                        in.XonChar = static_cast<char>(0x10 + flow);
                        in.XoffChar = static_cast<char>(0x30 + flow);
                        ASSERT_TRUE(commplan::DcbToTermios(in, &tio));
                        // Needs no clearing, since TermiosToDcb fills in the whole struct, as the
                        // test before this one checks.
                        DCB back;
                        commplan::TermiosToDcb(tio, &back);
                        EXPECT_EQ(back.BaudRate, baud);
                        EXPECT_EQ(back.ByteSize, size);
                        EXPECT_EQ(back.Parity, parity);
                        // The one setting that does not come back unchanged: termios has a single
                        // flag for more than one stop bit, so one and a half is stored, and then
                        // reported, as two.
                        EXPECT_EQ(back.StopBits, stop == ONE5STOPBITS ? TWOSTOPBITS : stop);
                        EXPECT_EQ(back.fOutxCtsFlow, in.fOutxCtsFlow);
                        EXPECT_EQ(back.fParity, in.fParity);
                        EXPECT_EQ(back.fOutX, in.fOutX);
                        EXPECT_EQ(back.fInX, in.fInX);
                        EXPECT_EQ(back.XonChar, in.XonChar);
                        EXPECT_EQ(back.XoffChar, in.XoffChar);
                    }
                }
            }
        }
    }
}

}  // namespace
