// Version query and local time with their Win32 meaning.
#pragma once
#include "system/types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1  // the 9x family: never reported here
#define VER_PLATFORM_WIN32_NT 2

typedef struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char szCSDVersion[128];
} OSVERSIONINFOA;

typedef struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
} SYSTEMTIME;

// Fails (FALSE) when dwOSVersionInfoSize is not sizeof(OSVERSIONINFOA).
BOOL GetVersionExA(OSVERSIONINFOA* lpVersionInformation);
void GetLocalTime(SYSTEMTIME* lpSystemTime);

#ifdef __cplusplus
}
#endif
