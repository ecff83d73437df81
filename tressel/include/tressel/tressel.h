// Serial line library: opens the supply's port and performs one command/answer exchange.
// The library keeps no state; the caller owns the handle and closes it with CloseHandle.
#pragma once
#include "system/comm.h"

#ifdef __cplusplus
extern "C" {
#endif

// The library is built with hidden visibility; only these two functions are exported.
#define TRESSEL_EXPORT __attribute__((visibility("default")))

// The exchange buffer must hold at least this many characters.
#define TRESSEL_BUFFER_SIZE 12
// Longest answer kept (the NUL follows it).
#define TRESSEL_MAX_ANSWER 11

// The answer phase ends at the prompt, or with what has come after TRESSEL_ANSWER_IDLE_MS without
// a byte (a silent line), or after TRESSEL_ANSWER_TOTAL_MS in all (a line that keeps sending
// without the prompt). A real answer, even from a supply that waits just under the silence bound
// before it, is complete long before the total bound.
#define TRESSEL_ANSWER_IDLE_MS 500
#define TRESSEL_ANSWER_TOTAL_MS 1200

// Time-outs of a freshly opened port, in milliseconds: a read of one byte waits at most this
// long, a write as long; multipliers are 0. So a caller that never sets time-outs still gets
// bounded exchanges on a silent line.
#define TRESSEL_OPEN_READ_INTERVAL_MS 50
#define TRESSEL_OPEN_READ_TOTAL_MS 50
#define TRESSEL_OPEN_WRITE_TOTAL_MS 50

// Opens portName ("Com1:" ... "Com4:") at 9600 baud, 8 data bits, no parity, one stop bit,
// with the time-outs above. dcb is a working copy only; its contents on entry are not read.
// On failure shows "Echec à l'ouverture" and returns null.
TRESSEL_EXPORT void* OpenSerialPort(const char* portName, DCB dcb);

// Sends the first `length` characters of `buffer` one by one, each after its echo, then reads
// the answer up to '>' (or a NUL byte) into `buffer` as a NUL-terminated string of at most 11
// characters, CR and LF left out. `reserved` is not used. Returns `buffer`.
TRESSEL_EXPORT char* SendDataComm(char* buffer, int length, int reserved, void* port);

#ifdef __cplusplus
}
#endif
