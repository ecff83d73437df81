/*
 * Checks the Win32-style calls of the platform layer against what the host itself reports: flag
 * arithmetic for message boxes, then version, local time and library loading compared with uname,
 * localtime_r and dlsym. The message box handler is shared by the whole process, so a test that
 * installs one keeps the handler it replaced and puts it back before it ends. The handlers here
 * are plain functions and leave what they saw in globals, which the tests reset before use.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/utsname.h>
#include <time.h>

#include <string>
#include <vector>

#include "system/messagebox.h"
#include "system/module.h"
#include "system/sysinfo.h"

namespace {

// Icon and modality bits leave the result alone. A default button beyond the last one falls back
// to the first: with three buttons, MB_DEFBUTTON4 gives IDABORT.
TEST(MessageBox, DefaultResultFollowsButtonsAndDefaultButton) {
    const struct {
        UINT type;
        int expected;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_ICONERROR | MB_TASKMODAL, IDOK},
        {MB_OK | MB_DEFBUTTON2, IDOK},  // no second button: the first
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_ABORTRETRYIGNORE, IDABORT},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON4, IDABORT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(MessageBoxDefaultResult(c.type), c.expected);
    }
}

// Strings are copied, so they can be checked after the call returns. A null caption is stored as
// empty text, and captionNull tells the two apart.
struct Recorded {
    int calls = 0;
    HWND owner = nullptr;
    std::string text, caption;
    bool captionNull = false;
    UINT type = 0;
};
Recorded g_recorded;

// An MB_OK box has no Retry button, so IDRETRY coming back can only be this handler's answer.
int recordingHandler(HWND owner, const char* text, const char* caption, UINT type) {
    ++g_recorded.calls;
    g_recorded.owner = owner;
    g_recorded.text = text ? text : "";
    g_recorded.captionNull = caption == nullptr;
    g_recorded.caption = caption ? caption : "";
    g_recorded.type = type;
    return IDRETRY;
}

TEST(MessageBox, InstalledHandlerGetsEveryArgumentAndItsAnswerIsReturned) {
    g_recorded = {};
    MessageBoxHandler previous = SetMessageBoxHandler(recordingHandler);
    int owner = 0;
    EXPECT_EQ(MessageBoxA(&owner, "Hors caractéristiques !", "Dépassement",
                          MB_OK | MB_ICONWARNING | MB_TASKMODAL),
              IDRETRY);
    EXPECT_EQ(MessageBoxA(nullptr, "Echec à l'ouverture", nullptr, MB_OK), IDRETRY);
    // Setting a handler returns the one it replaces, so this both restores the previous handler
    // and proves ours was still installed.
    EXPECT_EQ(SetMessageBoxHandler(previous), recordingHandler);
    EXPECT_EQ(g_recorded.calls, 2);
    // Each call overwrites the record, so these values are the second call's.
    EXPECT_EQ(g_recorded.owner, nullptr);
    EXPECT_EQ(g_recorded.text, "Echec à l'ouverture");
    EXPECT_TRUE(g_recorded.captionNull);
    EXPECT_EQ(g_recorded.type, MB_OK);
}

TEST(MessageBox, WithoutHandlerWritesToStandardErrorAndReturnsTheDefault) {
    MessageBoxHandler previous = SetMessageBoxHandler(nullptr);
    ::testing::internal::CaptureStderr();
    const int result =
        MessageBoxA(nullptr, "Voulez-vous continuer ?", "Question", MB_YESNO | MB_DEFBUTTON2);
    const std::string err = ::testing::internal::GetCapturedStderr();
    SetMessageBoxHandler(previous);
    EXPECT_EQ(result, IDNO);
    EXPECT_EQ(err, "Question: Voulez-vous continuer ?\n");
}

std::vector<int> g_ouvertes;
// The count is read before the inner box opens, giving 1 then 2. The inner text differs, which
// stops the recursion there.
int countingHandler(HWND, const char* text, const char*, UINT) {
    g_ouvertes.push_back(MessageBoxOpenCount());
    // A box opened from the first one's loop.
    if (std::string(text) == "dehors") MessageBoxA(nullptr, "dedans", nullptr, MB_OK);
    return IDOK;
}

TEST(MessageBox, OpenCountHoldsEveryBoxFromItsShowingToItsAnswer) {
    g_ouvertes.clear();
    EXPECT_EQ(MessageBoxOpenCount(), 0);
    MessageBoxHandler previous = SetMessageBoxHandler(countingHandler);
    MessageBoxA(nullptr, "dehors", nullptr, MB_OK);
    SetMessageBoxHandler(previous);
    EXPECT_EQ(g_ouvertes, (std::vector<int>{1, 2}));
    EXPECT_EQ(MessageBoxOpenCount(), 0);
}

TEST(Version, AlwaysTheNtFamilyWithTheKernelsNumbers) {
    OSVERSIONINFOA info = {};
    // One byte short of the structure, so the size check must refuse it.
    info.dwOSVersionInfoSize = sizeof info - 1;
    EXPECT_FALSE(GetVersionExA(&info));
    EXPECT_FALSE(GetVersionExA(nullptr));

    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    struct utsname names;
    ASSERT_EQ(uname(&names), 0);
    unsigned major = 0, minor = 0;
    // A release such as "6.8.0-generic" yields 6 and 8; the rest is ignored.
    ASSERT_EQ(sscanf(names.release, "%u.%u", &major, &minor), 2);
    EXPECT_EQ(info.dwMajorVersion, major);
    EXPECT_EQ(info.dwMinorVersion, minor);
}

TEST(LocalTime, MatchesTheCalendarWithSundayAsDayZero) {
    SYSTEMTIME st;
    const time_t before = time(nullptr);
    GetLocalTime(&st);
    struct tm local;
    localtime_r(&before, &local);
    // A date change between the two reads is the only way these can differ.
    if (local.tm_hour == 23 && local.tm_min == 59) GTEST_SKIP() << "too close to midnight";
    // struct tm counts years from 1900 and months from 0, so 124 and 0 mean January 2024.
    EXPECT_EQ(st.wYear, local.tm_year + 1900);
    EXPECT_EQ(st.wMonth, local.tm_mon + 1);
    EXPECT_EQ(st.wDay, local.tm_mday);
    EXPECT_EQ(st.wDayOfWeek, local.tm_wday);
    EXPECT_EQ(st.wHour, local.tm_hour);
    EXPECT_LT(st.wMilliseconds, 1000);
    EXPECT_LE(st.wSecond, 59);
}

TEST(Module, LoadsByNameAndFailsForAMissingLibrary) {
    HMODULE m = LoadLibraryA("libm.so.6");
    ASSERT_NE(m, nullptr);
    // The handle goes straight to dlsym, so an HMODULE must stay a genuine dlopen handle.
    EXPECT_NE(dlsym(m, "cos"), nullptr);
    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_EQ(LoadLibraryA("libnot-there-at-all.so"), nullptr);
    // dlopen accepts null and returns the main program, so null has to be refused before reaching
    // it.
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    EXPECT_FALSE(FreeLibrary(nullptr));
}

}  // namespace
