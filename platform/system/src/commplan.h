// The parts of the serial stand-in that need no port: how a read waits under COMMTIMEOUTS, and
// the DCB <-> termios mapping. Internal to platform_system; visible to its tests only.
#pragma once
#include <termios.h>

#include <cstdint>

#include "system/comm.h"

namespace commplan {

// How ReadFile waits, from the time-outs in force and the number of bytes asked for.
struct ReadPlan {
    // MAXDWORD interval and no total: take what is there without waiting.
    bool returnAtOnce = false;
    // MAXDWORD interval and multiplier, constant strictly between 0 and MAXDWORD: wait up to
    // totalMs for the first byte, then take what is there.
    bool firstByteOnly = false;
    // totalMs bounds the whole read from its start; without it the read may wait for ever.
    bool hasDeadline = false;
    uint64_t totalMs = 0;
    // Longest gap after a byte before the read ends; 0 when gaps do not end it.
    DWORD intervalMs = 0;
};

ReadPlan PlanRead(const COMMTIMEOUTS& t, DWORD wanted);

// Raw mode, with reads that never wait in the driver (poll does the waiting).
void MakeRaw(struct termios* tio);

// Applies the DCB's speed, framing and flow control over *tio, in raw mode; what the DCB does
// not decide stays as it was. Refuses (false, *tio untouched) what termios cannot give: a speed
// outside the table, a byte size outside 5..8, mark or space parity, unknown stop bits.
bool DcbToTermios(const DCB& dcb, struct termios* tio);

// The whole DCB that GetCommState reports for these settings; BaudRate is 0 for a speed
// outside the table.
void TermiosToDcb(const struct termios& tio, DCB* dcb);

}  // namespace commplan
