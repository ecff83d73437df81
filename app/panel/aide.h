// The program's help: one viewer window for every help request, F1 over any window, the boxes'
// Help button. Pages are the resources :/aide/<context>.html and :/aide/<keyword>.html.
#pragma once
#include <QRect>

class QWidget;

// Installs the viewer as the help handler, the F1 key on every window and the boxes' Help
// button; a second call changes nothing more. Needs the QApplication.
void InstalleAide();

// Names `fenetre`, a window of the program other than the main one, with the help context it
// holds (read at each request, so it may change; null for the preferences' own context), in the
// dialogs' help file. A window of no help of its own stands for the one it lies on. Made by the
// windows' creation, which alone knows them all; a window named again replaces its entry, and a
// destroyed one drops out.
void InscritFenetreAide(QWidget* fenetre, const int* contexte);

// A window's frame `cadre` moved, and shrunk where it is larger, so as to lie inside `zone`, the
// available area of its screen.
QRect PlaceDansEcran(QRect cadre, const QRect& zone);
