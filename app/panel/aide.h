// The program's help: one viewer window for every help request, F1 over any window, the boxes'
// Help button. Pages are the resources :/aide/<context>.html and :/aide/<keyword>.html.
#pragma once

// Installs the viewer as the help handler, the F1 key on every window and the boxes' Help
// button; a second call changes nothing more. Needs the QApplication.
void InstalleAide();
