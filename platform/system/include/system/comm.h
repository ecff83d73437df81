// Serial port calls with their Win32 meaning, implemented over POSIX termios.
//
// "Com1:" to "Com4:" open the device named by ONDRAL_COM1 ... ONDRAL_COM4 when set, else
// /dev/ttyS0 ... /dev/ttyS3; any other name fails. Handles are checked against a table of open
// ports, so a stale or foreign handle makes a call fail instead of touching freed memory.
#pragma once
#include <stddef.h>

#include "system/types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Device control block, 28 bytes, field layout of Win32 (stored raw in confcom.dat).
typedef struct DCB {
    DWORD DCBlength;    // 0
    DWORD BaudRate;     // 4
    DWORD fBinary : 1;  // 8: flag word
    DWORD fParity : 1;
    DWORD fOutxCtsFlow : 1;
    DWORD fOutxDsrFlow : 1;
    DWORD fDtrControl : 2;
    DWORD fDsrSensitivity : 1;
    DWORD fTXContinueOnXoff : 1;
    DWORD fOutX : 1;
    DWORD fInX : 1;
    DWORD fErrorChar : 1;
    DWORD fNull : 1;
    DWORD fRtsControl : 2;
    DWORD fAbortOnError : 1;
    DWORD fDummy2 : 17;
    WORD wReserved;   // 12
    WORD XonLim;      // 14
    WORD XoffLim;     // 16
    BYTE ByteSize;    // 18
    BYTE Parity;      // 19
    BYTE StopBits;    // 20
    char XonChar;     // 21
    char XoffChar;    // 22
    char ErrorChar;   // 23
    char EofChar;     // 24
    char EvtChar;     // 25
    WORD wReserved1;  // 26
} DCB;

// Time-outs in milliseconds, 20 bytes, Win32 meaning.
typedef struct COMMTIMEOUTS {
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
} COMMTIMEOUTS;

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define OPEN_EXISTING 3u

#define NOPARITY 0
#define ODDPARITY 1
#define EVENPARITY 2
#define MARKPARITY 3
#define SPACEPARITY 4

#define ONESTOPBIT 0
#define ONE5STOPBITS 1
#define TWOSTOPBITS 2

#define PURGE_TXABORT 0x0001u
#define PURGE_RXABORT 0x0002u
#define PURGE_TXCLEAR 0x0004u
#define PURGE_RXCLEAR 0x0008u

#define MAXDWORD 0xffffffffu

// lpSecurityAttributes and hTemplateFile are accepted for the Win32 signature and must be null.
HANDLE CreateFileA(const char* lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   void* lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
BOOL GetCommState(HANDLE hFile, DCB* lpDCB);
BOOL SetCommState(HANDLE hFile, DCB* lpDCB);
BOOL GetCommTimeouts(HANDLE hFile, COMMTIMEOUTS* lpCommTimeouts);
BOOL SetCommTimeouts(HANDLE hFile, COMMTIMEOUTS* lpCommTimeouts);
BOOL PurgeComm(HANDLE hFile, DWORD dwFlags);
BOOL TransmitCommChar(HANDLE hFile, char cChar);
// Overlapped I/O is not supported: lpOverlapped must be null.
BOOL ReadFile(HANDLE hFile, void* lpBuffer, DWORD nNumberOfBytesToRead, DWORD* lpNumberOfBytesRead,
              void* lpOverlapped);
BOOL CloseHandle(HANDLE hObject);

// Device path that a port name resolves to ("" for a name that is not a port); for messages
// and tests.
const char* ResolveCommPortName(const char* lpFileName);

#ifdef __cplusplus
}
#endif
