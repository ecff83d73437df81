// MessageBoxA with the Win32 meaning of its flags. The box itself is drawn by a handler that the
// program installs (a Qt dialog) or that a test installs to record and answer each box. Without
// a handler the text goes to standard error and the default button is returned.
#pragma once
#include "system/types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Buttons (low nibble of uType).
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_TYPEMASK 0x0000000Fu
// Icons.
#define MB_ICONERROR 0x00000010u
#define MB_ICONHAND MB_ICONERROR
#define MB_ICONSTOP MB_ICONERROR
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONWARNING 0x00000030u
#define MB_ICONEXCLAMATION MB_ICONWARNING
#define MB_ICONINFORMATION 0x00000040u
#define MB_ICONASTERISK MB_ICONINFORMATION
#define MB_ICONMASK 0x000000F0u
// Default button.
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_DEFBUTTON4 0x00000300u
#define MB_DEFMASK 0x00000F00u
// Modality and extras.
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_MODEMASK 0x00003000u
#define MB_HELP 0x00004000u

// Results.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// Title of a box shown without a caption, by every handler.
#define MB_DEFAULT_CAPTION "Erreur"

typedef int (*MessageBoxHandler)(HWND hWnd, const char* lpText, const char* lpCaption, UINT uType);

int MessageBoxA(HWND hWnd, const char* lpText, const char* lpCaption, UINT uType);

// Boxes being shown now, waiting for their answer (a box opened while another is up counts
// too): what is reached from a box's own event loop can tell that the user is being asked.
int MessageBoxOpenCount(void);

// Installs the handler for every later MessageBoxA (null restores standard error); returns the
// previous one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// The button that the flags make the default one (IDOK for MB_OK, IDNO for MB_YESNO with
// MB_DEFBUTTON2, ...).
int MessageBoxDefaultResult(UINT uType);

#ifdef __cplusplus
}
#endif
