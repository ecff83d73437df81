/*
 * Starts the program and runs it to its exit code. Help and version requests are answered first
 * and end it there; otherwise the command line is parsed, the windows are built and shown, and the
 * remote-control server and the port are opened as the options ask. The event loop then runs until
 * the end.
 */
#include <QHostAddress>
#include <QIcon>
#include <QTimer>
#include <cstdio>

#include "application.h"
#include "fenetres.h"
#include "form1.h"
#include "gui/filedialog.h"
#include "gui/messageboxqt.h"
#include "panel/aide.h"
#include "remote/ciblefenetre.h"
#include "remote/optionsdistance.h"
#include "remote/serveur.h"

int main(int argc, char** argv) {
    // Decided before the Application exists, so help and version need no display.
    switch (DemandeAvantApplication(argc, argv)) {
        case DEMANDELIGNE::Aide:
            std::fputs(TexteAideOndral(), stdout);
            return 0;
        case DEMANDELIGNE::Version:
            std::puts(TexteVersionOndral().toUtf8().constData());
            return 0;
        case DEMANDELIGNE::Lancer:
            break;
    }
    Application app(argc, argv);
    // From the start: a signal during the first connect waits for it instead of killing it.
    app.InstalleSignauxFin();
    OPTIONSDISTANCE options;
    QString erreur;
    if (!LitLigneCommande(app.arguments(), options, erreur)) {
        std::fprintf(stderr, "ondral : %s\n", erreur.toUtf8().constData());
        return 1;
    }
    QIcon icone;
    for (const char* taille : {"48", "128", "256"})
        icone.addFile(QStringLiteral(":/icone/ondral-%1.png").arg(QLatin1String(taille)));
    app.setWindowIcon(icone);
    InstallQtMessageBoxHandler();
    InstallQtFileDialogHandler();
    InstalleAide();
    CreeFenetres();
    QObject::connect(&app, &Application::FinDemandee, Form1, &TForm1::FinDemandee);
    Form1->show();
    // The port it got, for whoever started it (with port 0, any free one).
    if (DemarreServeurScpi(options)) {
        const QByteArray adresse = Serveur->Adresse().toUtf8();
        std::printf("SCPI %s:%u\n", adresse.constData(), Serveur->Port());
        // Into a pipe stdout is fully buffered: unflushed, the line would not reach a waiting
        // reader while the loop runs.
        std::fflush(stdout);
        if (!QHostAddress(Serveur->Adresse()).isLoopback())
            std::fprintf(stderr,
                         "ondral : attention : la commande à distance écoute sur %s:%u, ouverte "
                         "au réseau : quiconque joint cette adresse commande l'alimentation, "
                         "sans authentification\n",
                         adresse.constData(), Serveur->Port());
    }
    if (options.ouvrePort && Form1->OuverturePortOfferte()) Form1->MenuCommOuvrir->trigger();
    // A zero delay fires only from a running event loop, so this call comes after exec() starts.
    QTimer::singleShot(0, Form1, &TForm1::BouclePrincipaleLancee);
    const int code = app.exec();
    // Widgets must go while the application object still lives; app is destroyed on return.
    DetruitFenetres();
    return code;
}
