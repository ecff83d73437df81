/*
 * Answers two Win32 system queries from POSIX calls: the version from the kernel's release string,
 * the local time from the realtime clock. Both fill a structure the caller owns.
 */
#include "system/sysinfo.h"

#include <stdio.h>
#include <string.h>
#include <sys/utsname.h>
#include <time.h>

extern "C" BOOL GetVersionExA(OSVERSIONINFOA* info) {
    if (info == nullptr || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) return FALSE;
    unsigned major = 0, minor = 0, build = 0;
    struct utsname names;
    // The scan stops at the first part that does not match: 6.1.0-13 gives 6, 1 and 0, while a
    // shorter or unavailable release leaves the rest at 0.
    if (uname(&names) == 0) sscanf(names.release, "%u.%u.%u", &major, &minor, &build);
    info->dwMajorVersion = major;
    info->dwMinorVersion = minor;
    info->dwBuildNumber = build;
    // Always the NT family: callers branch on the 9x family for its quirks, which do not apply.
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    return TRUE;
}

extern "C" void GetLocalTime(SYSTEMTIME* out) {
    if (out == nullptr) return;
    struct timespec now;
    // One clock reading feeds both the seconds and the milliseconds, so they belong to the same
    // instant.
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local;
    localtime_r(&now.tv_sec, &local);
    out->wYear = static_cast<WORD>(local.tm_year + 1900);
    out->wMonth = static_cast<WORD>(local.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(local.tm_wday);  // 0 = Sunday, as tm has it
    out->wDay = static_cast<WORD>(local.tm_mday);
    out->wHour = static_cast<WORD>(local.tm_hour);
    out->wMinute = static_cast<WORD>(local.tm_min);
    out->wSecond = static_cast<WORD>(local.tm_sec > 59 ? 59 : local.tm_sec);  // leap second
    out->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}
