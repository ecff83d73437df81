// Automatic reconnection: after a lost link, the same port is tried again every second, quietly,
// until the supply answers and the whole connect runs.
#include <QAction>
#include <QApplication>
#include <QToolButton>
#include <cstring>

#include "fenetres.h"
#include "form1.h"
#include "gui/vcltimer.h"
#include "link/confcom.h"
#include "link/form2.h"
#include "link/session.h"
#include "remote/fenetredistance.h"

bool TForm1::EnReconnexion() const { return TimerReconnexion->enabled(); }

bool TForm1::ReconnexionVoulue() const {
    return FormDistance != nullptr && FormDistance->ReconnexionAutomatique() &&
           (Connecte == 1 || tentativeEnCours_);
}

void TForm1::DemarreReconnexion() {
    if (!EnReconnexion()) TentativesReconnexion = 0;
    // Re-armed: a whole second from now, however long the last attempt took.
    TimerReconnexion->setEnabled(false);
    TimerReconnexion->setEnabled(true);
    StatusBar->setPanneau(1, QString::fromUtf8("Reconnexion..."));
    // "Fermer le port" ends the attempts, so it stays offered meanwhile.
    MenuCommFermer->setEnabled(true);
    ButtonCommFermerTBar->setEnabled(true);
}

void TForm1::ArreteReconnexion() {
    if (!EnReconnexion()) return;
    TimerReconnexion->setEnabled(false);
    if (Connecte == 1) return;
    StatusBar->setPanneau(1, QString::fromUtf8("Non connectée"));
    MenuCommFermer->setEnabled(false);
    ButtonCommFermerTBar->setEnabled(false);
}

bool TForm1::SondeAlimentation() {
    char port[kLongueurNomPort + 1] = {};
    std::memcpy(port, ConfCom.Port, kLongueurNomPort);
    // Not through the line library, whose failed open shows a box.
    HANDLE h =
        CreateFileA(port, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
    DCB dcb{};
    COMMTIMEOUTS delais{};
    RegleLigne(h, Form2->ReglagesLigne(), dcb, delais);

    PortComm = h;
    TAMPONECHANGE t;
    FormeIdentifie(t);
    Echange(t, kCmdIdentifie, false);
    // The connect opens the port again, with the line library, as a user's connect does.
    CloseHandle(PortComm);
    return !EstVide(t);
}

void TForm1::TimerReconnexionTimer() {
    if (Connecte == 1 || FormDistance == nullptr || !FormDistance->ReconnexionAutomatique()) {
        ArreteReconnexion();
        return;
    }
    // A dialog or a box is up: the attempt waits for it rather than connect under it.
    if (QApplication::activeModalWidget() != nullptr) return;
    ++TentativesReconnexion;
    tentativeEnCours_ = true;
    if (SondeAlimentation()) OuvreCommunication();
    tentativeEnCours_ = false;
    if (Connecte == 1) {
        ArreteReconnexion();
        return;
    }
    // A connect that failed quietly has closed the link again and shows "Non connectée".
    if (EnReconnexion()) DemarreReconnexion();
}
