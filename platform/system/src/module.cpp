/*
 * Maps library loading onto dlopen and dlclose; null is refused, since dlopen(nullptr) would
 * return the main program.
 */
#include "system/module.h"

#include <dlfcn.h>

extern "C" HMODULE LoadLibraryA(const char* lpLibFileName) {
    if (lpLibFileName == nullptr || *lpLibFileName == '\0') return nullptr;
    return dlopen(lpLibFileName, RTLD_NOW);
}

extern "C" BOOL FreeLibrary(HMODULE hLibModule) {
    if (hLibModule == nullptr) return FALSE;
    return dlclose(hLibModule) == 0 ? TRUE : FALSE;
}
