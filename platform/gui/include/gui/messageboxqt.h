// The program's MessageBoxA handler: each box is a QMessageBox run with exec(), so timers and
// other events keep being dispatched while it is open.
#pragma once
#include <functional>

#include "system/messagebox.h"

// Installs QtMessageBox as the MessageBoxA handler; returns the previous one. Needs a
// QApplication; without one the handler writes the text to standard error and answers with the
// default button.
MessageBoxHandler InstallQtMessageBoxHandler();

// Called each time the Help button of a box carrying MB_HELP is pressed; the box stays open.
// An empty hook (the default) does nothing.
void SetMessageBoxHelpHook(std::function<void()> hook);

// The handler itself: text and caption are UTF-8, a null caption shows "Erreur", a non-null
// owner is the QWidget* the box is modal on. Returns the ID* of the button pressed; Escape or
// closing the box answers IDCANCEL when there is a Cancel button, else the default button.
int QtMessageBox(HWND owner, const char* text, const char* caption, UINT flags);
