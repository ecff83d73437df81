// LoadLibraryA / FreeLibrary over dlopen: a name is looked up as the dynamic loader does.
#pragma once
#include "system/types.h"

#ifdef __cplusplus
extern "C" {
#endif

HMODULE LoadLibraryA(const char* lpLibFileName);
BOOL FreeLibrary(HMODULE hLibModule);

#ifdef __cplusplus
}
#endif
