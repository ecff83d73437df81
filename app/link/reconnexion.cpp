// Automatic reconnection: after a lost link, the same port is tried again every second, quietly,
// until the supply answers and the whole connect runs. Each attempt first probes the port in
// short steps from the event loop, so that a silent or babbling device never holds the window.
#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QToolButton>
#include <cstring>

#include "fenetres.h"
#include "form1.h"
#include "gui/vcltimer.h"
#include "link/confcom.h"
#include "link/form6.h"
#include "link/session.h"
#include "remote/reglages.h"
#include "system/clock.h"

namespace {

// A step every few milliseconds: a supply's answer is seen soon after it comes, and a step only
// reads what is already there.
constexpr int kPasSondeMs = 5;
// What one step reads at most: a line that pours junk is read in bounded pieces.
constexpr DWORD kOctetsParPas = 64;

// The line library's bounds, so that the probe judges the line as an exchange would: each
// echo waited for as long as a read, the answer ended by silence or by its total length.
constexpr int64_t kAttenteEchoMs = kTimeOutEchangeMs;
constexpr int64_t kSilenceReponseMs = TRESSEL_ANSWER_IDLE_MS;
constexpr int64_t kDureeReponseMs = TRESSEL_ANSWER_TOTAL_MS;

}  // namespace

bool TForm1::EnReconnexion() const { return TimerReconnexion->enabled(); }

bool TForm1::SondeEnCours() const { return sonde_.port != nullptr; }

bool TForm1::ReconnexionVoulue() const {
    return ReconnexionAutomatique(ReglagesDistance) && (Connecte == 1 || tentativeEnCours_);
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
    AbandonneSonde();
    if (!EnReconnexion()) return;
    TimerReconnexion->setEnabled(false);
    if (Connecte == 1) return;
    StatusBar->setPanneau(1, QString::fromUtf8("Non connectée"));
    MenuCommFermer->setEnabled(false);
    ButtonCommFermerTBar->setEnabled(false);
}

void TForm1::TimerReconnexionTimer() {
    if (Connecte == 1 || !ReconnexionAutomatique(ReglagesDistance)) {
        ArreteReconnexion();
        return;
    }
    if (SondeEnCours()) return;
    // A dialog or a box is up: the attempt waits for it rather than connect under it.
    if (QApplication::activeModalWidget() != nullptr) return;
    ++TentativesReconnexion;
    // A port that does not open is tried again in a second.
    if (!CommenceSonde()) DemarreReconnexion();
}

bool TForm1::CommenceSonde() {
    char port[kLongueurNomPort + 1] = {};
    std::memcpy(port, ConfCom.Port, kLongueurNomPort);
    // Not through the line library, whose failed open shows a box.
    HANDLE h =
        CreateFileA(port, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
    DCB dcb{};
    COMMTIMEOUTS delais{};
    RegleLigne(h, LigneChoisie, dcb, delais);
    // A read takes what has come and returns at once; a character's write waits little.
    COMMTIMEOUTS pas{};
    pas.ReadIntervalTimeout = MAXDWORD;
    pas.WriteTotalTimeoutConstant = kTimeOutEchangeMs;
    SetCommTimeouts(h, &pas);

    sonde_ = SONDE{};
    sonde_.port = h;
    IdentiteSondee[0] = 0;
    FormeIdentifie(sonde_.commande);
    sonde_.longueur = kCmdIdentifie.nbCaracteres;
    Journalise(sonde_.commande.texte);
    EnvoieCaractereSonde(MonotonicMs());
    if (TimerSonde == nullptr) {
        TimerSonde = new QTimer(this);
        TimerSonde->setTimerType(Qt::PreciseTimer);
        TimerSonde->setInterval(kPasSondeMs);
        connect(TimerSonde, &QTimer::timeout, this, &TForm1::PasSonde);
    }
    TimerSonde->start();
    return true;
}

void TForm1::EnvoieCaractereSonde(int64_t maintenant) {
    // A failed send shows as silence, as in an exchange.
    TransmitCommChar(sonde_.port, sonde_.commande.texte[sonde_.envoyes]);
    ++sonde_.envoyes;
    sonde_.depuisMs = maintenant;
}

// As the line library takes an answer: CR and LF left out, at most its length kept, complete
// at the prompt or a NUL.
bool TForm1::PrendOctetSonde(char c) {
    if (c == '\0') return true;
    if (c != '\r' && c != '\n' && sonde_.lus < TRESSEL_MAX_ANSWER) sonde_.reponse[sonde_.lus++] = c;
    return c == '>';
}

void TForm1::PasSonde() {
    if (!SondeEnCours()) return;
    ++PasSondes;
    char octets[kOctetsParPas];
    DWORD lus = 0;
    if (!ReadFile(sonde_.port, octets, sizeof octets, &lus, nullptr)) {
        FinSonde(false);  // the line hung up
        return;
    }
    const int64_t maintenant = MonotonicMs();
    // The next character, or once all are out the answer phase.
    const auto avance = [&] {
        if (sonde_.envoyes < sonde_.longueur) {
            EnvoieCaractereSonde(maintenant);
        } else {
            sonde_.enReponse = true;
            sonde_.depuisMs = sonde_.dernierOctetMs = maintenant;
        }
    };
    for (DWORD i = 0; i < lus; ++i) {
        const char c = octets[i];
        if (sonde_.enReponse) {
            sonde_.dernierOctetMs = maintenant;
            if (PrendOctetSonde(c)) sonde_.complete = true;
            if (sonde_.complete) break;
            continue;
        }
        // The echo of the character last sent; after the last one, a byte that is not its echo
        // is the answer's first (a supply that does not echo).
        const int dernier = sonde_.envoyes - 1;
        const bool reponse =
            sonde_.envoyes == sonde_.longueur && c != sonde_.commande.texte[dernier];
        avance();
        if (reponse && PrendOctetSonde(c)) {
            sonde_.complete = true;
            break;
        }
    }
    // No echo in time: the next character goes all the same, or the answer is waited for.
    if (!sonde_.complete && !sonde_.enReponse && maintenant - sonde_.depuisMs >= kAttenteEchoMs)
        avance();
    if (sonde_.complete) {
        FinSonde(true);
        return;
    }
    // A silent line, or one that keeps sending without the prompt: not the supply.
    if (sonde_.enReponse && (maintenant - sonde_.dernierOctetMs >= kSilenceReponseMs ||
                             maintenant - sonde_.depuisMs >= kDureeReponseMs))
        FinSonde(false);
}

void TForm1::FinSonde(bool complete) {
    TAMPONECHANGE t{};
    std::memcpy(t.texte, sonde_.reponse, sizeof sonde_.reponse);
    if (!EstVide(t)) Journalise(t.texte);
    // Judged as an exchange's answer is: a late echo in front of the name is not part of it.
    RetireEchoTardif(t, sonde_.commande.texte, sonde_.longueur);
    AbandonneSonde();
    if (complete) IdentiteDe(t, IdentiteSondee);
    // Only the supply last connected to: another device behind the same name gets no command
    // beyond the identify.
    const bool reconnue =
        complete && IdentiteAlim[0] != 0 && std::strcmp(IdentiteSondee, IdentiteAlim) == 0;
    if (reconnue && QApplication::activeModalWidget() == nullptr) {
        // The connect opens the port again, with the line library, as a user's connect does.
        tentativeEnCours_ = true;
        OuvreCommunication();
        tentativeEnCours_ = false;
        if (Connecte == 1) {
            ArreteReconnexion();
            return;
        }
    }
    // A connect that failed quietly has closed the link again and shows "Non connectée".
    if (EnReconnexion()) DemarreReconnexion();
}

void TForm1::AbandonneSonde() {
    if (TimerSonde != nullptr) TimerSonde->stop();
    if (sonde_.port == nullptr) return;
    CloseHandle(sonde_.port);
    sonde_.port = nullptr;
}
