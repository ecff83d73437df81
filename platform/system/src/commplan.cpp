/*
 * Turns Win32 serial settings into terms that poll and termios can carry out, and back. PlanRead
 * reduces COMMTIMEOUTS and a byte count to the limits ReadFile waits by. DcbToTermios checks the
 * DCB first, then resets the termios through MakeRaw and sets the requested bits; TermiosToDcb
 * reads such bits back into a DCB. Both directions share one speed table.
 */
#include "commplan.h"

#include <string.h>

namespace commplan {

namespace {

struct Speed {
    DWORD baud;
    speed_t code;
};
constexpr Speed kSpeeds[] = {
    {110, B110},     {300, B300},     {600, B600},       {1200, B1200},
    {2400, B2400},   {4800, B4800},   {9600, B9600},     {19200, B19200},
    {38400, B38400}, {57600, B57600}, {115200, B115200},
};

bool speedCode(DWORD baud, speed_t* code) {
    for (const Speed& s : kSpeeds) {
        if (s.baud == baud) {
            *code = s.code;
            return true;
        }
    }
    return false;
}

DWORD baudOf(speed_t code) {
    for (const Speed& s : kSpeeds) {
        if (s.code == code) return s.baud;
    }
    // 0 is not in the table either, so DcbToTermios refuses a DCB that carries it back.
    return 0;
}

// DcbToTermios has already limited bits to 5..8, so the default stands for 8.
tcflag_t sizeFlag(BYTE bits) {
    switch (bits) {
        case 5:
            return CS5;
        case 6:
            return CS6;
        case 7:
            return CS7;
        default:
            return CS8;
    }
}

BYTE sizeOf(tcflag_t cflag) {
    switch (cflag & CSIZE) {
        case CS5:
            return 5;
        case CS6:
            return 6;
        case CS7:
            return 7;
        default:
            return 8;
    }
}

}  // namespace

ReadPlan PlanRead(const COMMTIMEOUTS& t, DWORD wanted) {
    ReadPlan plan;
    const bool intervalMax = t.ReadIntervalTimeout == MAXDWORD;
    plan.returnAtOnce =
        intervalMax && t.ReadTotalTimeoutMultiplier == 0 && t.ReadTotalTimeoutConstant == 0;
    // Here the MAXDWORD multiplier is a marker, not a factor: a constant of 500 gives 500 ms
    // whatever the byte count. Otherwise multiplier 2, constant 50 and 10 bytes give 70 ms.
    plan.firstByteOnly = intervalMax && t.ReadTotalTimeoutMultiplier == MAXDWORD &&
                         t.ReadTotalTimeoutConstant > 0 && t.ReadTotalTimeoutConstant < MAXDWORD;
    // Two DWORD factors and a DWORD sum never overflow 64 bits.
    plan.totalMs = plan.firstByteOnly
                       ? t.ReadTotalTimeoutConstant
                       : static_cast<uint64_t>(t.ReadTotalTimeoutMultiplier) * wanted +
                             t.ReadTotalTimeoutConstant;
    // A total of 0 means no limit, except with returnAtOnce: there it makes a deadline that is due
    // from the start, so ReadFile polls without waiting.
    plan.hasDeadline = plan.returnAtOnce || plan.totalMs != 0;
    plan.intervalMs = intervalMax ? 0 : t.ReadIntervalTimeout;
    return plan;
}

void MakeRaw(struct termios* tio) {
    cfmakeraw(tio);
    // CLOCAL ignores the modem control lines, so a missing carrier does not count as a hang-up;
    // CREAD enables the receiver.
    tio->c_cflag |= CLOCAL | CREAD;
    tio->c_cc[VMIN] = 0;
    tio->c_cc[VTIME] = 0;
}

bool DcbToTermios(const DCB& dcb, struct termios* tio) {
    speed_t speed;
    if (!speedCode(dcb.BaudRate, &speed) || dcb.ByteSize < 5 || dcb.ByteSize > 8 ||
        dcb.Parity > EVENPARITY || dcb.StopBits > TWOSTOPBITS) {
        return false;
    }
    MakeRaw(tio);
    cfsetispeed(tio, speed);
    cfsetospeed(tio, speed);
    tio->c_cflag = (tio->c_cflag & ~CSIZE) | sizeFlag(dcb.ByteSize);
    // The lines below only set bits, so leftovers must go first: a change from odd to even parity
    // would otherwise keep PARODD and stay odd.
    tio->c_cflag &= ~(PARENB | PARODD | CSTOPB | CRTSCTS);
    // Raw mode clears IXON but not these: a flag the DCB turns off must go.
    tio->c_iflag &= ~(INPCK | IXOFF);
    if (dcb.Parity == ODDPARITY) tio->c_cflag |= PARENB | PARODD;
    if (dcb.Parity == EVENPARITY) tio->c_cflag |= PARENB;
    // termios has no one and a half stop bits; two is the nearer framing a receiver accepts.
    if (dcb.StopBits != ONESTOPBIT) tio->c_cflag |= CSTOPB;
    if (dcb.fOutxCtsFlow) tio->c_cflag |= CRTSCTS;
    if (dcb.fParity) tio->c_iflag |= INPCK;
    if (dcb.fOutX) tio->c_iflag |= IXON;
    if (dcb.fInX) tio->c_iflag |= IXOFF;
    // A zero character keeps the one already in *tio.
    if (dcb.XonChar != 0) tio->c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
    if (dcb.XoffChar != 0) tio->c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
    return true;
}

void TermiosToDcb(const struct termios& tio, DCB* dcb) {
    memset(dcb, 0, sizeof *dcb);
    dcb->DCBlength = static_cast<DWORD>(sizeof(DCB));
    dcb->BaudRate = baudOf(cfgetospeed(&tio));
    dcb->fBinary = 1;
    dcb->fParity = (tio.c_iflag & INPCK) ? 1 : 0;
    dcb->fOutxCtsFlow = (tio.c_cflag & CRTSCTS) ? 1 : 0;
    dcb->fDtrControl = 1;                                // enabled
    dcb->fRtsControl = (tio.c_cflag & CRTSCTS) ? 2 : 1;  // handshake or enabled
    dcb->fOutX = (tio.c_iflag & IXON) ? 1 : 0;
    dcb->fInX = (tio.c_iflag & IXOFF) ? 1 : 0;
    dcb->ByteSize = sizeOf(tio.c_cflag);
    if (tio.c_cflag & PARENB) {
        dcb->Parity = (tio.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
    } else {
        dcb->Parity = NOPARITY;
    }
    // One and a half stop bits, once applied, read back as TWOSTOPBITS.
    dcb->StopBits = (tio.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
    dcb->XonChar = static_cast<char>(tio.c_cc[VSTART]);
    dcb->XoffChar = static_cast<char>(tio.c_cc[VSTOP]);
}

}  // namespace commplan
