#include "system/messagebox.h"

#include <stdio.h>

#include <atomic>

namespace {

// Set from the GUI thread at start and by tests; read by whoever shows a box.
std::atomic<MessageBoxHandler> g_handler{nullptr};
std::atomic<int> g_open{0};

// Counts one box from its showing to its answer.
struct OpenBox {
    OpenBox() { ++g_open; }
    ~OpenBox() { --g_open; }
    OpenBox(const OpenBox&) = delete;
    OpenBox& operator=(const OpenBox&) = delete;
};

}  // namespace

extern "C" MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    return g_handler.exchange(handler);
}

extern "C" int MessageBoxOpenCount(void) { return g_open.load(); }

extern "C" int MessageBoxDefaultResult(UINT uType) {
    static const int kOk[] = {IDOK};
    static const int kOkCancel[] = {IDOK, IDCANCEL};
    static const int kAbortRetryIgnore[] = {IDABORT, IDRETRY, IDIGNORE};
    static const int kYesNoCancel[] = {IDYES, IDNO, IDCANCEL};
    static const int kYesNo[] = {IDYES, IDNO};
    static const int kRetryCancel[] = {IDRETRY, IDCANCEL};
    struct Buttons {
        const int* ids;
        unsigned count;
    };
    static const Buttons kByType[] = {
        {kOk, 1},          {kOkCancel, 2}, {kAbortRetryIgnore, 3},
        {kYesNoCancel, 3}, {kYesNo, 2},    {kRetryCancel, 2},
    };
    const UINT type = uType & MB_TYPEMASK;
    if (type >= sizeof kByType / sizeof kByType[0]) return IDOK;
    const Buttons& buttons = kByType[type];
    const unsigned index = (uType & MB_DEFMASK) >> 8;
    // A default past the last button falls back to the first one, as Win32 does.
    return buttons.ids[index < buttons.count ? index : 0];
}

extern "C" int MessageBoxA(HWND hWnd, const char* lpText, const char* lpCaption, UINT uType) {
    if (MessageBoxHandler handler = g_handler.load()) {
        const OpenBox open;
        return handler(hWnd, lpText, lpCaption, uType);
    }
    fprintf(stderr, "%s: %s\n", lpCaption ? lpCaption : MB_DEFAULT_CAPTION, lpText ? lpText : "");
    return MessageBoxDefaultResult(uType);
}
