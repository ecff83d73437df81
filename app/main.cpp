#include <QIcon>

#include "application.h"
#include "fenetres.h"
#include "form1.h"
#include "gui/filedialog.h"
#include "gui/messageboxqt.h"
#include "panel/aide.h"

int main(int argc, char** argv) {
    Application app(argc, argv);
    QIcon icone;
    for (const char* taille : {"48", "128", "256"})
        icone.addFile(QStringLiteral(":/icone/ondral-%1.png").arg(QLatin1String(taille)));
    app.setWindowIcon(icone);
    InstallQtMessageBoxHandler();
    InstallQtFileDialogHandler();
    InstalleAide();
    CreeFenetres();
    Form1->show();
    const int code = app.exec();
    DetruitFenetres();
    return code;
}
