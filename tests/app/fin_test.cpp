// How the window ends: on a signal, the program as built ends as "Quitter" ends it; with remote
// clients sending, nothing of theirs reaches the supply after the close sequence.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QPushButton>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fenetres.h"
#include "form1.h"
#include "gui/vcltimer.h"
#include "programme.h"
#include "remote/reglages.h"
#include "remote/serveur.h"
#include "sequence/form7.h"

using Cmds = std::vector<std::string>;

namespace {

// The safe state written for these tests, A 5.0 V, B +3.3 V, C -2.5 V, as the supply receives
// it, then the keypad's release.
const Cmds kFermeture = {"A+32", "A?", "B+21", "B?", "C-19", "C?", "v?", "v"};

void EcritSecurite() {
    REGLAGESDISTANCE r = ReglagesDistanceDefaut();
    r.EtatSecurite = 1;
    r.Securite[kSortieSecuriteA] = 50;
    r.Securite[kSortieSecuriteB] = 33;
    r.Securite[kSortieSecuriteC] = -25;
    ASSERT_TRUE(EcritReglagesDistance(r));
}

// Pumps events for `ms`, for what must not happen meanwhile.
void Laisse(int ms) {
    QEventLoop boucle;
    QTimer::singleShot(ms, &boucle, &QEventLoop::quit);
    boucle.exec();
}

}  // namespace

class Fin : public Programme {
  protected:
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        Programme::TearDown();
    }
    // The program as built, in the test's folder, on the test's supply (ONDRAL_COM1), offscreen.
    void Lance(const std::vector<std::string>& arguments) {
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            signal(SIGPIPE, SIG_DFL);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            std::vector<char*> argv{const_cast<char*>(ONDRAL_PROGRAMME)};
            for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(ONDRAL_PROGRAMME, argv.data());
            _exit(98);
        }
    }
    // Its exit status, 200 + the signal when a signal ended it, -1 when it has not ended after
    // `ms`.
    int Fin_(int ms) {
        QElapsedTimer t;
        t.start();
        int statut = 0;
        while (waitpid(pid_, &statut, WNOHANG) == 0) {
            if (t.elapsed() > ms) return -1;
            usleep(2000);
        }
        pid_ = -1;
        return WIFEXITED(statut) ? WEXITSTATUS(statut) : 200 + WTERMSIG(statut);
    }
    bool Verrouille() {
        return supply.with([](alimsim::Engine& e) { return e.state().keypadLocked; });
    }

    pid_t pid_ = -1;
};

// Connected, the safe state on: the signal brings the safe state and the keypad's release, as
// "Quitter" does, and a clean exit.
TEST_F(Fin, EndingSignalsCloseTheWindowAsQuitterDoes) {
    for (int s : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(s));
        ASSERT_NO_FATAL_FAILURE(NouvelleAlimentation());
        setenv("ONDRAL_COM1", supply.devicePath().c_str(), 1);
        ASSERT_NO_FATAL_FAILURE(EcritConfCom("Com1:"));
        ASSERT_NO_FATAL_FAILURE(EcritSecurite());
        ASSERT_NO_FATAL_FAILURE(Lance({"--ouvrir-port"}));
        // The connect's last command locks the keypad.
        ASSERT_TRUE(Attend([&] { return Verrouille(); }, 20000));
        OublieCommandes();
        ASSERT_EQ(kill(pid_, s), 0);
        EXPECT_EQ(Fin_(20000), 0);
        EXPECT_EQ(Commandes(), kFermeture);
        EXPECT_FALSE(Verrouille());
        const auto etat = supply.with([](alimsim::Engine& e) { return e.state(); });
        EXPECT_EQ(etat.out[1].value, 33u);
    }
}

// A box is up (the first connect met a silent supply) and nobody is there to answer it: the
// signal closes it and the program ends; nothing but the connect's identify was sent.
TEST_F(Fin, SignalUnderABoxClosesItAndEnds) {
    supply.with([](alimsim::Engine& e) { return e.faults().silent = true; });
    ASSERT_NO_FATAL_FAILURE(EcritConfCom("Com1:"));
    ASSERT_NO_FATAL_FAILURE(EcritSecurite());
    ASSERT_NO_FATAL_FAILURE(Lance({"--ouvrir-port"}));
    ASSERT_TRUE(Attend([&] { return !Commandes().empty(); }, 20000));
    ASSERT_EQ(kill(pid_, SIGTERM), 0);
    EXPECT_EQ(Fin_(20000), 0);
    EXPECT_EQ(Commandes(), Cmds{"r?"});
}

// Three clients lock the keypad and set B every 5 ms while the window is closed: the server
// drops them before the safe state, and nothing of theirs comes after the release.
TEST_F(Fin, ClosingWhileClientsSendLetsNothingThroughAfterTheRelease) {
    ASSERT_NO_FATAL_FAILURE(EcritSecurite());
    ASSERT_NO_FATAL_FAILURE(Connecte());
    ASSERT_TRUE(Serveur->Demarre(QStringLiteral("127.0.0.1"), 0));
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<QTcpSocket>());
        clients.back()->connectToHost(QHostAddress::LocalHost, Serveur->Port());
    }
    ASSERT_TRUE(Attend(
        [&] {
            return std::all_of(clients.begin(), clients.end(), [](const auto& c) {
                return c->state() == QAbstractSocket::ConnectedState;
            });
        },
        10000));
    QTimer envoi;
    envoi.setInterval(5);
    QObject::connect(&envoi, &QTimer::timeout, [&] {
        for (const auto& c : clients)
            if (c->state() == QAbstractSocket::ConnectedState)
                c->write("SYST:KLOC ON;APPL B,4.1\n");
    });
    envoi.start();
    const auto recu = [&](const char* c) {
        const Cmds r = Commandes();
        return std::count(r.begin(), r.end(), c);
    };
    ASSERT_TRUE(Attend([&] { return recu("B+29") >= 3; }, 10000));

    // Lines run on this thread: none is half-way through here.
    OublieCommandes();
    Form1->MenuFichierQuitter->trigger();
    // The clients go on sending meanwhile.
    Laisse(300);
    envoi.stop();
    EXPECT_EQ(Commandes(), kFermeture);
    EXPECT_FALSE(Verrouille());
    EXPECT_EQ(supply.with([](alimsim::Engine& e) { return e.state().out[1].value; }), 33u);
    EXPECT_EQ(Serveur->NombreClients(), 0);
    for (const auto& c : clients) EXPECT_NE(c->state(), QAbstractSocket::ConnectedState);
}

// A signal during a run (the main loop running): the run stops without a safe state of its own,
// the close sends it once, then releases the keypad; the run sends nothing more.
TEST_F(Fin, SignalDuringARunSendsTheSafeStateOnceAndNothingAfter) {
    ASSERT_NO_FATAL_FAILURE(EcritSecurite());
    ASSERT_NO_FATAL_FAILURE(Connecte());
    Form1->show();
    Liste({Ev(0, 0, 0, 1, 'C', '+', 10), Ev(0, 0, 0, 1, 'C', '+', 20)});
    Form7->ButtonDepartSequenceBoucle->click();
    ASSERT_TRUE(Attend([&] { return !Commandes().empty(); }, 10000));
    OublieCommandes();
    QTimer::singleShot(0, [] {
        // As main does once its loop runs, then as the signal's notifier does.
        Form1->BouclePrincipaleLancee();
        Form1->FinDemandee();
    });
    Laisse(500);
    EXPECT_FALSE(Form7->Timer->enabled());
    EXPECT_FALSE(Form1->isVisible());
    const Cmds r = Commandes();
    // A tick under way when the signal came may still have finished its event.
    const auto debut = std::find(r.begin(), r.end(), "A+32");
    ASSERT_NE(debut, r.end());
    EXPECT_EQ(Cmds(debut, r.end()), kFermeture);
}
