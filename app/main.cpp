#include "application.h"
#include "fenetres.h"
#include "form1.h"
#include "gui/filedialog.h"
#include "gui/messageboxqt.h"

int main(int argc, char** argv) {
    Application app(argc, argv);
    InstallQtMessageBoxHandler();
    InstallQtFileDialogHandler();
    CreeFenetres();
    Form1->show();
    const int code = app.exec();
    DetruitFenetres();
    return code;
}
