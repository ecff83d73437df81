// DCB and COMMTIMEOUTS are stored raw (confcom.dat), so their layouts must be the Win32 ones.
#include <stddef.h>

#include "system/comm.h"

static_assert(sizeof(DCB) == 28);
static_assert(offsetof(DCB, DCBlength) == 0);
static_assert(offsetof(DCB, BaudRate) == 4);
// offsetof cannot name a bit-field, so the flags are pinned by their neighbours: BaudRate ends at
// 4 + 4 = 8 and wReserved starts at 12, which leaves exactly 4 bytes for them.
static_assert(offsetof(DCB, wReserved) == 12);
static_assert(offsetof(DCB, XonLim) == 14);
static_assert(offsetof(DCB, XoffLim) == 16);
static_assert(offsetof(DCB, ByteSize) == 18);
static_assert(offsetof(DCB, Parity) == 19);
static_assert(offsetof(DCB, StopBits) == 20);
static_assert(offsetof(DCB, XonChar) == 21);
static_assert(offsetof(DCB, XoffChar) == 22);
static_assert(offsetof(DCB, ErrorChar) == 23);
static_assert(offsetof(DCB, EofChar) == 24);
static_assert(offsetof(DCB, EvtChar) == 25);
// With 2 bytes at 26 the structure ends at 28, the size asserted above, so no padding follows.
static_assert(offsetof(DCB, wReserved1) == 26);

// Five 4-byte fields make 20, with no padding.
static_assert(sizeof(COMMTIMEOUTS) == 20);
static_assert(offsetof(COMMTIMEOUTS, ReadIntervalTimeout) == 0);
static_assert(offsetof(COMMTIMEOUTS, ReadTotalTimeoutMultiplier) == 4);
static_assert(offsetof(COMMTIMEOUTS, ReadTotalTimeoutConstant) == 8);
static_assert(offsetof(COMMTIMEOUTS, WriteTotalTimeoutMultiplier) == 12);
static_assert(offsetof(COMMTIMEOUTS, WriteTotalTimeoutConstant) == 16);
