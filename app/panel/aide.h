// The program's help: one viewer window for every help request, F1 over any window, the boxes'
// Help button. Pages are the resources :/aide/<context>.html and :/aide/<keyword>.html.
#pragma once
#include <QRect>

// Installs the viewer as the help handler, the F1 key on every window and the boxes' Help
// button; a second call changes nothing more. Needs the QApplication.
void InstalleAide();

// A window's frame `cadre` moved, and shrunk where it is larger, so as to lie inside `zone`, the
// available area of its screen.
QRect PlaceDansEcran(QRect cadre, const QRect& zone);
