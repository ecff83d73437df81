// The remote server of the running program: TCP clients in this process against a server on a
// free port, the windows connected to the simulated supply.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fenetres.h"
#include "form1.h"
#include "generators/form8.h"
#include "gui/filedialogrecorder.h"
#include "gui/vcltimer.h"
#include "link/form5.h"
#include "programme.h"
#include "remote/ciblefenetre.h"
#include "remote/fenetredistance.h"
#include "remote/optionsdistance.h"
#include "remote/reglages.h"
#include "remote/scpi.h"
#include "remote/serveur.h"
#include "sequence/form7.h"

using Cmds = std::vector<std::string>;

namespace {

const char* const kPerdue = "L'alimentation n'est pas connectée ! Vérifier les connections";
// Only a guard against a hang: every wait ends as soon as what it waits for is there.
constexpr int kGardeMs = 10000;

bool Pompe(const std::function<bool()>& condition, int ms = kGardeMs) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// An instrument client on the raw socket: one line out, one line back.
class ClientScpi {
  public:
    bool Connecte(uint16_t port) {
        s.connectToHost(QHostAddress::LocalHost, port);
        return Pompe([&] { return s.state() == QAbstractSocket::ConnectedState; });
    }
    void Envoie(const std::string& ligne) {
        s.write((ligne + "\n").c_str());
        s.flush();
    }
    // The next answer line, without its LF; "<rien>" when none came.
    std::string Ligne() {
        if (!Pompe([&] { return s.canReadLine(); })) return "<rien>";
        std::string l = s.readLine().toStdString();
        if (!l.empty() && l.back() == '\n') l.pop_back();
        return l;
    }
    std::string Demande(const std::string& ligne) {
        Envoie(ligne);
        return Ligne();
    }
    // Sends a command and waits until it has run: the query after it is answered once it has.
    void Execute(const std::string& ligne) {
        Envoie(ligne);
        EXPECT_EQ(Demande("*OPC?"), "1") << ligne;
    }
    // The oldest queued error, as SYSTem:ERRor? gives it.
    std::string Erreur() { return Demande("SYST:ERR?"); }
    int CodeErreur() { return std::stoi(Erreur()); }

    QTcpSocket s;
};

// A lab tool on a plain socket of this process (nc, socat, a Python script): what it sends, what
// came back, and whether the server's close was a clean end of stream.
class ClientBrut {
  public:
    explicit ClientBrut(uint16_t port) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connecte_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~ClientBrut() { Ferme(); }
    ClientBrut(const ClientBrut&) = delete;
    ClientBrut& operator=(const ClientBrut&) = delete;
    bool Connecte() const { return connecte_; }
    int Fd() const { return fd_; }
    void Envoie(const std::string& t) {
        EXPECT_EQ(send(fd_, t.data(), t.size(), MSG_NOSIGNAL), static_cast<ssize_t>(t.size()));
    }
    void FinEnvoi() { shutdown(fd_, SHUT_WR); }
    void Ferme() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // The next line, the event loop running meanwhile; "<fin>" at a clean end of stream,
    // "<reset>" at a reset, "<rien>" when nothing came.
    std::string Ligne() {
        std::string ligne;
        Pompe([&] {
            const std::size_t lf = recu_.find('\n');
            if (lf != std::string::npos) {
                ligne = recu_.substr(0, lf);
                recu_.erase(0, lf + 1);
                return true;
            }
            char octets[4096];
            const ssize_t n = recv(fd_, octets, sizeof octets, MSG_DONTWAIT);
            if (n > 0) recu_.append(octets, static_cast<std::size_t>(n));
            if (n == 0) ligne = "<fin>";
            if (n < 0 && errno != EAGAIN) ligne = "<reset>";
            return !ligne.empty();
        });
        return ligne.empty() ? "<rien>" : ligne;
    }

  private:
    int fd_ = -1;
    bool connecte_ = false;
    std::string recu_;
};

}  // namespace

class Distance : public Programme {
  protected:
    // The windows connected, the server listening on a free port of the loopback.
    void Prepare() {
        ASSERT_NO_FATAL_FAILURE(Connecte());
        ASSERT_TRUE(Serveur->Demarre(QStringLiteral("127.0.0.1"), 0));
        ASSERT_NE(Serveur->Port(), 0);
        OublieCommandes();
    }
    void Relie(ClientScpi& c) {
        const int avant = Serveur->NombreClients();
        ASSERT_TRUE(c.Connecte(Serveur->Port()));
        ASSERT_TRUE(Pompe([&] { return Serveur->NombreClients() == avant + 1; }));
    }
    // Setpoints and selections the supply received.
    bool Recu(const std::string& commande) {
        const Cmds c = Commandes();
        return std::find(c.begin(), c.end(), commande) != c.end();
    }
};

class DistanceConsigne : public Distance {};
class DistanceErreurs : public Distance {};
class DistanceFlot : public Distance {};
class DistanceBoite : public Distance {};
class DistanceLiaison : public Distance {};
class DistanceSequence : public Distance {};
class DistancePanneau : public Distance {};
class DistanceServeur : public Distance {};
class DistanceOptions : public ::testing::Test {};

TEST_F(DistanceConsigne, SetpointsReachTheSupplyAndThePanelShowsThem) {
    Prepare();
    Form1->Etendu1->trigger();
    ClientScpi c;
    Relie(c);
    struct Cas {
        const char* ligne;
        const char* envoye;  // as the supply receives it
        char sortie;
        const char* tenue;  // APPLy? and MEASure?
        const char* lu;     // the output's display
    };
    const Cas cas[] = {
        {"APPL B,3.3", "B+21", 'B', "+3.3", "+0 3.3"},
        {"APPL C,-4.2", "C-2a", 'C', "-4.2", "-0 4.2"},
        {"APPL A,12.5", "A+7d", 'A', "+12.5", "+-1 2.5"},
        {"APPL C,15", "C+96", 'C', "+15.0", "+1 5.0"},
        {"APPL C,0", "C+00", 'C', "+0.0", "+0 0.0"},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.ligne);
        OublieCommandes();
        c.Execute(k.ligne);
        // The setpoint, then the read-back, as for a typed value.
        EXPECT_EQ(Commandes(), (Cmds{k.envoye, std::string(1, k.sortie) + "?"}));
        const std::string q = std::string(" ") + k.sortie;
        EXPECT_EQ(c.Demande("APPL?" + q), k.tenue);
        EXPECT_EQ(c.Demande("MEAS?" + q), k.tenue);
        const MODULE3AFFICHEURS* m = k.sortie == 'A'   ? Form1->moduleA
                                     : k.sortie == 'B' ? Form1->moduleB
                                                       : Form1->moduleC;
        EXPECT_EQ(Lecture(*m), k.lu);
    }
    EXPECT_EQ(c.Erreur(), "0,\"No error\"");
    EXPECT_EQ(boxes.count(), 0u);

    // The standard view shows the selected output: a setpoint on it redraws it.
    Form1->Standard1->trigger();
    c.Execute("INST B");
    c.Execute("VOLT 4.5");
    EXPECT_TRUE(Recu("B+2d"));
    EXPECT_EQ(Lecture(*Form1->moduleSelect), "+0 4.5");
}

TEST_F(DistanceConsigne, AValueTheSupplyChangedIsReadBackByMeasure) {
    Prepare();
    ClientScpi c;
    Relie(c);
    supply.with([](alimsim::Engine& e) { return e.state().out[2] = {'-', 77, '+', 0}; });
    EXPECT_EQ(c.Demande("APPL? C"), "+0.0");  // as held, nothing asked
    EXPECT_TRUE(Commandes().empty());
    EXPECT_EQ(c.Demande("MEAS? C"), "-7.7");
    EXPECT_EQ(Commandes(), Cmds{"C?"});
    EXPECT_EQ(c.Demande("APPL? C"), "-7.7");
}

TEST_F(DistanceErreurs, RefusalsQueueTheirErrorWithoutABox) {
    Prepare();
    ClientScpi c;
    Relie(c);
    struct Cas {
        const char* nom;
        const char* ligne;
        int code;
        Cmds envoyes;
        bool court;        // output B short-circuited
        bool refusMemo;    // stores refused, every change stored
        bool sansAlertes;  // "warn when out of range" unchecked
    };
    const Cas cas[] = {
        {"above 15 V, refused here", "APPL A,20", -222, {"A?"}, false, false, false},
        {"negative on A, refused here", "APPL A,-1", -222, {}, false, false, false},
        {"refused by the supply", "APPL B,1.5", -222, {"B+0f", "B?"}, false, false, false},
        {"refused, warnings off", "APPL B,1.5", -222, {"B+0f"}, false, false, true},
        {"short circuit", "APPL B,3", 301, {"B+1e"}, true, false, false},
        {"store refused", "APPL C,1", 302, {"C+0a", "C?", "mC"}, false, true, false},
        {"store refused alone", "MEM:STOR", 302, {"mA"}, false, true, false},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        supply.with([&](alimsim::Engine& e) {
            e.state().shortMask = k.court ? 2 : 0;
            return e.faults().refuseStore = k.refusMemo;
        });
        Form5->OptionsMemo->setChecked(k.refusMemo);
        Form5->OptionsAffDep->setChecked(!k.sansAlertes);
        const std::string avant = c.Demande("APPL? B");
        OublieCommandes();
        c.Execute(k.ligne);
        EXPECT_EQ(Commandes(), k.envoyes);
        EXPECT_EQ(c.CodeErreur(), k.code);
        EXPECT_EQ(c.CodeErreur(), 0);  // one error for one command
        if (k.code != 302) {
            EXPECT_EQ(c.Demande("APPL? B"), avant);
        }
    }
    EXPECT_EQ(Textes(boxes), Cmds{});
    EXPECT_EQ(Form1->Connecte, 1);
}

TEST_F(DistanceErreurs, ShortCircuitsAreAskedAndReported) {
    Prepare();
    Form1->Etendu1->trigger();
    ClientScpi c;
    Relie(c);
    supply.with([](alimsim::Engine& e) { return e.state().shortMask = 2; });
    OublieCommandes();
    EXPECT_EQ(c.Demande("OUTP:PROT:TRIP? B"), "1");
    EXPECT_EQ(Commandes(), Cmds{"I?"});
    EXPECT_EQ(c.Demande("OUTP:PROT:TRIP? A"), "0");
    // The panel shows it as the watch would.
    EXPECT_EQ(Lecture(*Form1->moduleB), "+-1 cc");
    // A reading of a shorted output is no value: the query answers nothing, its error says why.
    OublieCommandes();
    c.Envoie("MEAS? B");
    EXPECT_EQ(c.Demande("SYST:ERR?"), "301,\"Court-circuit\"");
    EXPECT_EQ(Commandes(), (Cmds{"B?", "I?"}));
    supply.with([](alimsim::Engine& e) { return e.state().shortMask = 0; });
    EXPECT_EQ(c.Demande("OUTP:PROT:TRIP? B"), "0");
    EXPECT_EQ(c.Demande("MEAS? B"), "+2.0");
    EXPECT_EQ(boxes.count(), 0u);
}

// A zero-time timer, and an event posted from another thread as a click comes while an
// exchange is under way, beside 400 setpoints wait one setpoint at most, also while another
// client's queries keep coming: the server goes back to the event loop after each remote
// exchange, whatever woke it.
TEST_F(DistanceFlot, RemoteExchangesTakeTurnsWithThePanel) {
    Prepare();
    ClientScpi mesures;
    Relie(mesures);
    ClientBrut autre(Serveur->Port());
    ASSERT_TRUE(Pompe([] { return Serveur->NombreClients() == 2; }));
    // At the line's own speed a setpoint's exchange is long enough to post into.
    supply.with([](alimsim::Engine& e) { return e.faults().pace9600 = true; });
    OublieCommandes();
    std::string lignes;
    for (int i = 0; i < 400; ++i) lignes += i % 2 ? "APPL B,3.3\n" : "APPL B,3.4\n";
    mesures.s.write(lignes.c_str());
    mesures.s.flush();
    auto consignes = [&] {
        int n = 0;
        for (const std::string& c : Commandes()) n += c.size() == 4 && c[0] == 'B';
        return n;
    };
    ASSERT_TRUE(Pompe([&] { return consignes() > 0; }));
    int pire = 0;
    for (int i = 0; i < 40; ++i) {
        std::atomic<int> avant{consignes()};
        std::atomic<bool> fait{false};
        int pendant = 0;
        const auto mesure = [&] {
            pendant = consignes() - avant;
            fait = true;
        };
        if (i % 2 == 0)
            autre.Envoie("*IDN?\n");
        else if (i % 4 == 1)
            QTimer::singleShot(0, mesure);
        std::thread poste;
        if (i % 4 == 3)
            poste = std::thread([&, i] {
                // At phases spread over a setpoint's exchange.
                std::this_thread::sleep_for(std::chrono::milliseconds(i % 25));
                avant = consignes();
                QMetaObject::invokeMethod(Form1, mesure, Qt::QueuedConnection);
            });
        if (i % 2 == 1) {
            ASSERT_TRUE(Pompe([&] { return fait.load(); }));
            pire = std::max(pire, pendant);
        } else {
            EXPECT_EQ(autre.Ligne().rfind("Kalvor,Ondral,", 0), 0u) << i;
        }
        if (poste.joinable()) poste.join();
    }
    EXPECT_LE(pire, 1);
    EXPECT_LT(consignes(), 400);
    supply.with([](alimsim::Engine& e) { return e.faults().pace9600 = false; });
    EXPECT_EQ(mesures.Demande("SYST:ERR?"), "0,\"No error\"");
}

TEST_F(DistanceBoite, NothingIsExchangedWhileABoxOrDialogWaits) {
    Prepare();
    ClientScpi c;
    Relie(c);
    FileDialogRecorder dialogues;
    // What a client gets while the program asks the user something: queries held, no exchange.
    auto verifie = [&](const char* quoi) {
        SCOPED_TRACE(quoi);
        EXPECT_TRUE(BoiteEnAttente());
        OublieCommandes();
        c.Execute("APPL B,3.3");
        EXPECT_EQ(c.Erreur(), "-200,\"Execution error; boite ouverte\"");
        c.Envoie("MEAS? B");
        EXPECT_EQ(c.Demande("SYST:ERR?"), "-200,\"Execution error; boite ouverte\"");
        EXPECT_EQ(c.Demande("APPL? B"), "+2.0");
        EXPECT_EQ(c.Demande("INST?"), "A");
        EXPECT_EQ(c.Demande("PROG:STAT?"), "STOP");
        EXPECT_EQ(c.Demande("*IDN?").rfind("Kalvor,Ondral,KALVOR 3,", 0), 0u);
        EXPECT_TRUE(Commandes().empty());
    };

    // A message box: freeing the keypad warns.
    boxes.setOnBox([&](const MessageBoxRecorder::Box&) { verifie("message box"); });
    Form1->ButtonVerrou->click();
    boxes.setOnBox(nullptr);
    ASSERT_EQ(boxes.count(), 1u);

    // A file dialog, from the configuration's "Ouvrir...".
    dialogues.setOnDialog([&](const FileDialogRequest&) { verifie("file dialog"); });
    dialogues.cancelNext();
    Form1->MenuFichierOuvrir->trigger();
    ASSERT_EQ(dialogues.count(), 1u);

    // A modal dialog: the preferences.
    PendantDialogue(Form5, [&] {
        verifie("preferences");
        Form5->reject();
    });
    Form1->MenuOptionsDefinir->trigger();

    // The sequence window is the program's second view, not a box; a generator over it is one.
    bool vu = false;
    PendantDialogue(Form7, [&] {
        OublieCommandes();
        c.Execute("APPL B,3.3");
        EXPECT_EQ(c.CodeErreur(), 0);
        EXPECT_TRUE(Recu("B+21"));
        c.Execute("APPL B,2");
        PendantDialogue(Form8, [&] {
            verifie("generator over the sequence window");
            vu = true;
            Form8->reject();
        });
        Form7->MenuPeriodiq->trigger();
        Form7->reject();
    });
    Form1->Squenceautomatise1->trigger();
    EXPECT_TRUE(vu);
}

TEST_F(DistanceLiaison, ALostLinkGivesOneBoxThenNotConnected) {
    struct Cas {
        const char* nom;
        bool raccroche;  // else silent
    };
    for (const Cas k : {Cas{"hung up", true}, Cas{"silent", false}}) {
        SCOPED_TRACE(k.nom);
        if (Form1) DetruitFenetres();
        supply.stop();
        supply.with([](alimsim::Engine& e) {
            e.faults() = alimsim::Faults{};
            return 0;
        });
        ASSERT_TRUE(supply.start());
        setenv("ONDRAL_COM1", supply.devicePath().c_str(), 1);
        boxes.clear();
        Prepare();
        ClientScpi c;
        Relie(c);
        if (k.raccroche)
            supply.hangUp();
        else
            supply.with([](alimsim::Engine& e) { return e.faults().silent = true; });
        std::string barre;
        boxes.setOnBox([&](const MessageBoxRecorder::Box&) {
            barre = Form1->StatusBar->panneau(1).toStdString();
        });

        c.Execute("APPL B,3.3");
        boxes.setOnBox(nullptr);
        EXPECT_EQ(Textes(boxes), Cmds{kPerdue});
        EXPECT_EQ(barre, "Liaison perdue");
        EXPECT_EQ(Form1->StatusBar->panneau(1).toStdString(), "Non connectée");
        EXPECT_EQ(Form1->Connecte, 0);
        EXPECT_EQ(c.Erreur(), "-240,\"Hardware error; liaison perdue\"");
        c.Execute("APPL B,3.3");
        c.Execute("SYST:KLOC ON");
        EXPECT_EQ(c.Erreur(), "-221,\"Settings conflict; non connectee\"");
        EXPECT_EQ(c.CodeErreur(), -221);
        EXPECT_EQ(boxes.count(), 1u);
    }
}

// A remote command that meets a lost link is answered before the box opens, and the box holds no
// client: while it waits for a click, every line gets its answer at once.
TEST_F(DistanceLiaison, ALostLinkHoldsNoClientWhileItsBoxWaits) {
    Prepare();
    ClientScpi c, autre;
    Relie(c);
    Relie(autre);
    std::string erreur, consigne, identite;
    boxes.setOnBox([&](const MessageBoxRecorder::Box&) {
        erreur = c.Erreur();
        autre.Envoie("APPL B,3.3");
        consigne = autre.Erreur();
        identite = c.Demande("*IDN?");
    });
    supply.hangUp();
    c.Envoie("APPL B,3.3");
    ASSERT_TRUE(Pompe([&] { return boxes.count() == 1; }));
    boxes.setOnBox(nullptr);
    EXPECT_EQ(Textes(boxes), Cmds{kPerdue});
    EXPECT_EQ(erreur, "-240,\"Hardware error; liaison perdue\"");
    EXPECT_EQ(consigne, "-200,\"Execution error; boite ouverte\"");
    EXPECT_EQ(identite, std::string("Kalvor,Ondral,0,") + ONDRAL_VERSION);
    c.Execute("APPL B,3.3");
    EXPECT_EQ(c.Erreur(), "-221,\"Settings conflict; non connectee\"");
    EXPECT_EQ(boxes.count(), 1u);
}

// With reconnection on, nobody needs to be at the screen: no box, each line answered at once
// while the link is down, and a script that retries gets through once the supply is back.
TEST_F(DistanceLiaison, WithReconnectionALostLinkWaitsForNobodyAndARetryingScriptRecovers) {
    REGLAGESDISTANCE r = ReglagesDistanceDefaut();
    r.Reconnexion = 1;
    ASSERT_TRUE(EcritReglagesDistance(r));
    // The device behind a stable name, as a serial adapter's link under /dev/serial/by-id.
    const std::string lien = (dossier.path() + QStringLiteral("/ttyKalvor")).toStdString();
    const auto pointe = [&] {
        const std::string provisoire = lien + ".nouveau";
        unlink(provisoire.c_str());
        return symlink(supply.devicePath().c_str(), provisoire.c_str()) == 0 &&
               rename(provisoire.c_str(), lien.c_str()) == 0;
    };
    ASSERT_TRUE(pointe());
    setenv("ONDRAL_COM1", lien.c_str(), 1);
    Prepare();
    ClientScpi c;
    Relie(c);
    supply.hangUp();
    c.Execute("APPL B,3.3");
    EXPECT_EQ(c.Erreur(), "-240,\"Hardware error; liaison perdue\"");
    EXPECT_EQ(Form1->Connecte, 0);
    EXPECT_EQ(Form1->StatusBar->panneau(1).toStdString(), "Reconnexion...");
    c.Execute("MEAS? B");
    EXPECT_EQ(c.Erreur(), "-221,\"Settings conflict; liaison perdue\"");
    EXPECT_EQ(boxes.count(), 0u);

    ASSERT_TRUE(supply.start());
    ASSERT_TRUE(pointe());
    ASSERT_TRUE(Pompe(
        [&] {
            c.Execute("APPL B,3.3");
            return c.CodeErreur() == 0;
        },
        20000));
    EXPECT_EQ(Form1->Connecte, 1);
    EXPECT_TRUE(Recu("B+21"));
    EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(DistanceLiaison, NoPortOpenGivesNotConnectedAndSendsNothing) {
    EcritConfCom("Com1:");
    Demarre();
    ASSERT_TRUE(Serveur->Demarre(QStringLiteral("127.0.0.1"), 0));
    ClientScpi c;
    Relie(c);
    for (const char* ligne : {"APPL B,3", "INST B", "MEM:STOR", "SYST:KLOC OFF"}) {
        SCOPED_TRACE(ligne);
        c.Execute(ligne);
        EXPECT_EQ(c.Erreur(), "-221,\"Settings conflict; non connectee\"");
    }
    // A query that needs the supply answers nothing; its error says why.
    c.Envoie("MEAS? B");
    EXPECT_EQ(c.Demande("SYST:ERR?"), "-221,\"Settings conflict; non connectee\"");
    EXPECT_EQ(c.Demande("*IDN?"), std::string("Kalvor,Ondral,0,") + ONDRAL_VERSION);
    EXPECT_TRUE(Commandes().empty());
    EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(DistanceSequence, ProgramCommandsActInTheSequenceWindow) {
    Prepare();
    ClientScpi c;
    Relie(c);
    // Closed, the window offers no run.
    c.Execute("PROG:STAT RUN");
    EXPECT_EQ(c.Erreur(), "-200,\"Execution error; fenetre de sequence fermee\"");

    Liste({});
    Form7->show();
    c.Execute("PROG:STAT RUN");
    EXPECT_EQ(c.Erreur(), "-221,\"Settings conflict; aucune sequence\"");

    Liste({Ev(0, 0, 5, 0, 'C', '+', 10), Ev(0, 0, 5, 0, 'C', '+', 20)});
    // A start would turn the short-circuit test off and say so in a box: not from afar.
    Form5->OptionsIcc->click();
    ASSERT_TRUE(Form5->TesteCourtCircuit());
    c.Execute("PROG:STAT RUN");
    EXPECT_EQ(c.Erreur(), "-221,\"Settings conflict; test de court-circuit actif\"");
    EXPECT_TRUE(Form5->TesteCourtCircuit());
    EXPECT_FALSE(Form7->Timer->enabled());
    EXPECT_EQ(boxes.count(), 0u);
    Form5->OptionsIcc->click();

    c.Execute("PROG:STAT RUN");
    EXPECT_EQ(c.CodeErreur(), 0);
    EXPECT_TRUE(Form7->Timer->enabled());
    ASSERT_TRUE(Pompe([&] { return Recu("C+0a"); }));
    EXPECT_EQ(c.Demande("PROG:STAT?"), "RUN");
    EXPECT_EQ(c.Demande("PROG:LINE?"), "1");
    // No setpoint nor selection beside the run; queries and the run's own commands go on.
    OublieCommandes();
    for (const char* ligne : {"APPL B,3", "INST B"}) {
        SCOPED_TRACE(ligne);
        c.Execute(ligne);
        EXPECT_EQ(c.Erreur(), "-221,\"Settings conflict; sequence en cours\"");
    }
    c.Execute("PROG:STAT RUN");
    EXPECT_EQ(c.CodeErreur(), -221);
    EXPECT_FALSE(Recu("B+1e"));

    c.Execute("PROG:STAT STOP");
    EXPECT_FALSE(Form7->Timer->enabled());
    EXPECT_TRUE(Form7->ButtonDepartSequence->isEnabled());
    EXPECT_EQ(c.Demande("PROG:STAT?"), "STOP");
    c.Execute("APPL B,3");
    EXPECT_EQ(c.CodeErreur(), 0);
    EXPECT_EQ(boxes.count(), 0u);
    Form7->hide();
}

TEST_F(DistancePanneau, SelectionMovesThePanelAsItsKeysDo) {
    Prepare();
    ClientScpi c;
    Relie(c);
    // Extended view: the key of the output, and its frame.
    Form1->Etendu1->trigger();
    OublieCommandes();
    c.Execute("INST B");
    EXPECT_EQ(Commandes(), (Cmds{"sb", "s?", "B?"}));
    EXPECT_EQ(Form1->EtatAlim.Selection, 'B');
    EXPECT_EQ(supply.with([](alimsim::Engine& e) { return e.state().selection; }), 'B');
    const QRect b = Form1->BevelAffAlimB->geometry();
    EXPECT_EQ(Form1->Overlay.pixelColor(b.x() - 17, b.y() + 60), QColor(192, 192, 192));
    const QRect a = Form1->BevelAffAlimA->geometry();
    EXPECT_EQ(Form1->Overlay.pixelColor(a.x() - 17, a.y() + 60).alpha(), 0);

    // Standard view: straight to the output named, not the next one; its display and lamp.
    supply.with([](alimsim::Engine& e) { return e.state().out[2] = {'-', 125, '+', 0}; });
    Form1->Standard1->trigger();
    OublieCommandes();
    c.Execute("INST:NSEL 3");
    EXPECT_EQ(Commandes(), (Cmds{"sC", "s?", "C?"}));
    EXPECT_EQ(c.Demande("INST?"), "C");
    EXPECT_EQ(Lecture(*Form1->moduleSelect), "-1 2.5");
    EXPECT_FALSE(Form1->LedAlimC->isHidden());
    EXPECT_TRUE(Form1->LedAlimB->isHidden());
    EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(DistancePanneau, KeypadLockFollowsTheLockButton) {
    Prepare();
    ClientScpi c;
    Relie(c);
    auto verrouille = [&] {
        return supply.with([](alimsim::Engine& e) { return e.state().keypadLocked; });
    };
    ASSERT_TRUE(verrouille());
    c.Execute("SYST:KLOC OFF");
    EXPECT_EQ(Commandes(), (Cmds{"v?", "v"}));
    EXPECT_FALSE(verrouille());
    EXPECT_FALSE(Form1->ButtonVerrou->isChecked());
    EXPECT_EQ(Form1->ButtonVerrouNumGlyphs, 2);
    EXPECT_EQ(c.Demande("SYST:KLOC?"), "0");
    // Freed already: nothing toggles it back.
    OublieCommandes();
    c.Execute("SYST:KLOC OFF");
    EXPECT_EQ(Commandes(), Cmds{"v?"});
    EXPECT_FALSE(verrouille());

    OublieCommandes();
    c.Execute("SYST:KLOC ON");
    EXPECT_EQ(Commandes(), (Cmds{"v?", "v"}));
    EXPECT_TRUE(verrouille());
    EXPECT_TRUE(Form1->ButtonVerrou->isChecked());
    EXPECT_EQ(Form1->ButtonVerrouNumGlyphs, 4);
    EXPECT_EQ(c.Demande("SYST:KLOC?"), "1");
    // The button's own click then frees it, as after any lock.
    Form1->ButtonVerrou->click();
    EXPECT_FALSE(verrouille());
    EXPECT_EQ(c.Demande("SYST:KLOC?"), "0");
    EXPECT_EQ(c.CodeErreur(), 0);
    // The button's unlock warns; the remote command did not.
    EXPECT_EQ(boxes.count(), 1u);
}

TEST_F(DistanceServeur, APortInUseGivesOneBoxAndNoServer) {
    Demarre();
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::LocalHost, 0));
    EXPECT_FALSE(Serveur->Demarre(QStringLiteral("127.0.0.1"), occupant.serverPort()));
    EXPECT_FALSE(Serveur->Actif());
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().caption, "Commande à distance");
    EXPECT_EQ(boxes.last().text, "Le port " + std::to_string(occupant.serverPort()) +
                                     " est déjà utilisé : la commande à distance n'est pas "
                                     "démarrée.");
    EXPECT_EQ(Form1->StatusBar->panneau(2).toStdString(), "");
    // An address of no interface of this machine.
    boxes.clear();
    EXPECT_FALSE(Serveur->Demarre(QStringLiteral("192.0.2.1"), 0));
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text,
              "L'adresse 192.0.2.1 n'est pas une adresse de cette machine : "
              "la commande à distance n'est pas démarrée.");
}

TEST_F(DistanceServeur, TheStatusBarFollowsTheServerAndItsClients) {
    Prepare();
    auto barre = [] { return Form1->StatusBar->panneau(2).toStdString(); };
    const std::string debut = "SCPI 127.0.0.1:" + std::to_string(Serveur->Port());
    EXPECT_EQ(barre(), debut + " (0 client)");
    {
        ClientScpi un, deux;
        Relie(un);
        EXPECT_EQ(barre(), debut + " (1 client)");
        Relie(deux);
        EXPECT_EQ(barre(), debut + " (2 clients)");
        un.s.disconnectFromHost();
        ASSERT_TRUE(Pompe([] { return Serveur->NombreClients() == 1; }));
        EXPECT_EQ(barre(), debut + " (1 client)");

        // Started again on another port: the clients are dropped, the old port closed.
        const uint16_t ancien = Serveur->Port();
        QTcpServer libre;
        ASSERT_TRUE(libre.listen(QHostAddress::LocalHost, 0));
        const uint16_t nouveau = libre.serverPort();
        libre.close();
        ASSERT_TRUE(Serveur->Demarre(QStringLiteral("127.0.0.1"), nouveau));
        EXPECT_EQ(Serveur->Port(), nouveau);
        EXPECT_EQ(barre(), "SCPI 127.0.0.1:" + std::to_string(nouveau) + " (0 client)");
        EXPECT_TRUE(Pompe([&] { return deux.s.state() == QAbstractSocket::UnconnectedState; }));
        ClientScpi trois;
        trois.s.connectToHost(QHostAddress::LocalHost, ancien);
        EXPECT_FALSE(trois.s.waitForConnected(2000) &&
                     Pompe([] { return Serveur->NombreClients() > 0; }, 200));
    }
    Serveur->Arrete();
    EXPECT_FALSE(Serveur->Actif());
    EXPECT_EQ(barre(), "");
}

// The settings dialog's switch starts and stops the server; at start, the command line's port
// wins over the settings'.
TEST_F(DistanceServeur, TheSettingsSwitchStartsAndStopsTheServer) {
    Demarre();
    QTcpServer libre;
    ASSERT_TRUE(libre.listen(QHostAddress::LocalHost, 0));
    const uint16_t port = libre.serverPort();
    libre.close();
    auto reglages = [](bool active, uint16_t p) {
        PendantModal([=] {
            if (FormDistance->CaseCommandeDistante->isChecked() != active)
                FormDistance->CaseCommandeDistante->click();
            FormDistance->EditPort->setText(QString::number(p));
            FormDistance->ButtonOk->click();
            if (FormDistance->isVisible()) FormDistance->reject();
        });
        Form1->MenuOptionsDistance->trigger();
    };
    reglages(true, port);
    EXPECT_TRUE(Serveur->Actif());
    EXPECT_EQ(Serveur->Port(), port);
    EXPECT_EQ(Form1->StatusBar->panneau(2).toStdString(),
              "SCPI 127.0.0.1:" + std::to_string(port) + " (0 client)");
    ClientScpi c;
    Relie(c);
    EXPECT_EQ(c.Demande("*OPC?"), "1");
    reglages(false, port);
    EXPECT_FALSE(Serveur->Actif());
    EXPECT_EQ(Form1->StatusBar->panneau(2).toStdString(), "");
    EXPECT_EQ(boxes.count(), 0u);

    // Saved on: the next start listens there, on the address the command line gives.
    reglages(true, port);
    DetruitFenetres();
    Demarre();
    EXPECT_FALSE(Serveur->Actif());
    OPTIONSDISTANCE options;
    options.adresse = QStringLiteral("127.0.0.2");
    ASSERT_TRUE(DemarreServeurScpi(options));
    EXPECT_EQ(Serveur->Port(), port);
    EXPECT_EQ(Serveur->Adresse().toStdString(), "127.0.0.2");
    options.serveur = true;
    options.port = 0;
    ASSERT_TRUE(DemarreServeurScpi(options));
    EXPECT_NE(Serveur->Port(), port);
    // The dialog's switch then starts it on that address too.
    reglages(false, port);
    reglages(true, port);
    EXPECT_EQ(Serveur->Adresse().toStdString(), "127.0.0.2");
    EXPECT_EQ(Serveur->Port(), port);
}

// A server started by --scpi while the settings say off: the dialog shows it running on its
// port, OK as shown keeps it, OK with the switch off stops it.
TEST_F(DistanceServeur, TheDialogShowsAServerTheCommandLineStartedAndOkStopsIt) {
    Demarre();
    OPTIONSDISTANCE options;
    options.serveur = true;
    options.port = 0;
    ASSERT_FALSE(CommandeDistanteActive(Form1->ReglagesDistance));
    ASSERT_TRUE(DemarreServeurScpi(options));
    const uint16_t port = Serveur->Port();
    auto dialogue = [](bool eteint, bool& coche, QString& texte) {
        PendantModal([&, eteint] {
            coche = FormDistance->CaseCommandeDistante->isChecked();
            texte = FormDistance->EditPort->text();
            if (eteint) FormDistance->CaseCommandeDistante->setChecked(false);
            FormDistance->ButtonOk->click();
            if (FormDistance->isVisible()) FormDistance->reject();
        });
        Form1->MenuOptionsDistance->trigger();
    };
    bool coche = false;
    QString texte;
    dialogue(false, coche, texte);
    EXPECT_TRUE(coche);
    EXPECT_EQ(texte, QString::number(port));
    EXPECT_TRUE(Serveur->Actif());
    EXPECT_EQ(Serveur->Port(), port);
    EXPECT_TRUE(CommandeDistanteActive(Form1->ReglagesDistance));

    dialogue(true, coche, texte);
    EXPECT_TRUE(coche);
    EXPECT_FALSE(Serveur->Actif());
    EXPECT_EQ(Form1->StatusBar->panneau(2).toStdString(), "");
    EXPECT_FALSE(CommandeDistanteActive(Form1->ReglagesDistance));
    EXPECT_EQ(LitReglagesDistance().CommandeDistante, 0);
    dialogue(false, coche, texte);
    EXPECT_FALSE(coche);
    EXPECT_FALSE(Serveur->Actif());
    EXPECT_EQ(boxes.count(), 0u);
}

// Another form of a loopback address listens on 127.0.0.1, which the status bar shows, with no
// word of the network.
TEST_F(DistanceServeur, LoopbackInAnyNumericFormListensThereAndTheStatusBarSaysSo) {
    Demarre();
    for (const char* adresse : {"::ffff:127.0.0.1", "127.1"}) {
        SCOPED_TRACE(adresse);
        OPTIONSDISTANCE options;
        QString erreur;
        ASSERT_TRUE(
            LitOptionsDistance({QStringLiteral("ondral"), QStringLiteral("--scpi=0"),
                                QStringLiteral("--scpi-adresse"), QString::fromLatin1(adresse)},
                               options, erreur));
        ASSERT_TRUE(DemarreServeurScpi(options));
        EXPECT_EQ(Serveur->Adresse().toStdString(), "127.0.0.1");
        EXPECT_EQ(Form1->StatusBar->panneau(2).toStdString(),
                  "SCPI 127.0.0.1:" + std::to_string(Serveur->Port()) + " (0 client)");
        ClientScpi c;
        Relie(c);
        EXPECT_EQ(c.Demande("*OPC?"), "1");
        Serveur->Arrete();
    }
    EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(DistanceServeur, StatusTextSaysWhenTheServerIsOpenToTheNetwork) {
    struct Cas {
        bool actif;
        const char* adresse;
        int clients;
        const char* texte;
    };
    const Cas cas[] = {
        {false, "127.0.0.1", 0, ""},
        {true, "127.0.0.1", 0, "SCPI 127.0.0.1:5025 (0 client)"},
        {true, "127.0.0.1", 1, "SCPI 127.0.0.1:5025 (1 client)"},
        {true, "127.0.0.1", 3, "SCPI 127.0.0.1:5025 (3 clients)"},
        {true, "0.0.0.0", 1, "SCPI 0.0.0.0:5025 ouvert au réseau (1 client)"},
        {true, "192.168.1.20", 2, "SCPI 192.168.1.20:5025 ouvert au réseau (2 clients)"},
        {true, "::1", 0, "SCPI [::1]:5025 (0 client)"},
        {true, "::", 0, "SCPI [::]:5025 ouvert au réseau (0 client)"},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.texte);
        EXPECT_EQ(TexteEtatServeur(k.actif, QString::fromLatin1(k.adresse), 5025, k.clients)
                      .toStdString(),
                  k.texte);
    }
    // A text longer than the panel can still be read whole, in its tooltip.
    BarreEtat barre(nullptr);
    const QLabel* panneau = barre.findChildren<QLabel*>().at(2);
    const QString longue = TexteEtatServeur(true, QStringLiteral("192.168.100.200"), 65535, 4);
    barre.setPanneau(2, longue);
    EXPECT_EQ(panneau->text(), longue);
    EXPECT_EQ(panneau->toolTip(), longue);
    barre.setPanneau(2, TexteEtatServeur(true, QStringLiteral("127.0.0.1"), 5025, 1));
    EXPECT_EQ(panneau->toolTip(), QString());
}

namespace {

// The Qt warnings and errors given while it lives, which would reach the user's terminal.
class MessagesQt {
  public:
    MessagesQt() {
        recus_.clear();
        precedent_ = qInstallMessageHandler(&MessagesQt::Note);
    }
    ~MessagesQt() { qInstallMessageHandler(precedent_); }
    static std::vector<std::string> Recus() { return recus_; }

  private:
    static void Note(QtMsgType type, const QMessageLogContext&, const QString& texte) {
        if (type != QtDebugMsg && type != QtInfoMsg) recus_.push_back(texte.toStdString());
    }
    static inline std::vector<std::string> recus_;
    QtMessageHandler precedent_ = nullptr;
};

}  // namespace

// A client that leaves while its line runs (here inside the lost-link box, the line's exchange
// under way), by a clean close or a reset, and a newcomer that takes its descriptor's number
// meanwhile: no Qt warning at all.
TEST_F(DistanceServeur, AClientLeavingWhileItsLineRunsGivesNoQtWarning) {
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "close");
        if (Form1) DetruitFenetres();
        supply.stop();
        ASSERT_TRUE(supply.start());
        setenv("ONDRAL_COM1", supply.devicePath().c_str(), 1);
        boxes.clear();
        Prepare();
        MessagesQt messages;
        auto part = std::make_unique<ClientBrut>(Serveur->Port());
        ASSERT_TRUE(part->Connecte());
        ASSERT_TRUE(Pompe([] { return Serveur->NombreClients() == 1; }));
        std::string suivant;
        boxes.setOnBox([&](const MessageBoxRecorder::Box&) {
            if (reset) {
                const linger sec{1, 0};
                ASSERT_EQ(setsockopt(part->Fd(), SOL_SOCKET, SO_LINGER, &sec, sizeof sec), 0);
            }
            part.reset();
            ClientBrut nouveau(Serveur->Port());
            ASSERT_TRUE(nouveau.Connecte());
            nouveau.Envoie("*IDN?\n");
            suivant = nouveau.Ligne();
        });
        supply.hangUp();
        part->Envoie("APPL B,3.3\nMEAS? B\nAPPL C,1\n*IDN?\n");
        ASSERT_TRUE(Pompe([&] { return boxes.count() == 1; }));
        boxes.setOnBox(nullptr);
        ASSERT_TRUE(Pompe([] { return Serveur->NombreClients() == 0; }));
        EXPECT_EQ(suivant.rfind("Kalvor,Ondral,", 0), 0u) << suivant;
        EXPECT_EQ(messages.Recus(), Cmds{});
    }
}

namespace {

QStringList Arguments(const std::vector<const char*>& args, std::string& trace) {
    QStringList l{QStringLiteral("ondral")};
    for (const char* a : args) {
        l << QString::fromUtf8(a);
        trace += std::string(a) + " ";
    }
    return l;
}

}  // namespace

TEST_F(DistanceOptions, CommandLine) {
    struct Bon {
        std::vector<const char*> args;
        bool serveur;
        uint16_t port;
        const char* adresse;
        bool ouvre;
    };
    const Bon bons[] = {
        {{}, false, kPortScpiDefaut, "127.0.0.1", false},
        {{"--scpi"}, true, 5025, "127.0.0.1", false},
        {{"--scpi=0"}, true, 0, "127.0.0.1", false},
        {{"--scpi=65535", "--ouvrir-port"}, true, 65535, "127.0.0.1", true},
        {{"--scpi", "--scpi-adresse", "0.0.0.0"}, true, 5025, "0.0.0.0", false},
        {{"--scpi-adresse=::1", "--scpi=6000"}, true, 6000, "::1", false},
        // The address alone is for a server the settings start.
        {{"--scpi-adresse", "127.0.0.2"}, false, 5025, "127.0.0.2", false},
        {{"--autre", "fichier"}, false, 5025, "127.0.0.1", false},
    };
    for (const Bon& k : bons) {
        std::string trace;
        const QStringList args = Arguments(k.args, trace);
        SCOPED_TRACE(trace);
        OPTIONSDISTANCE o;
        QString erreur;
        ASSERT_TRUE(LitOptionsDistance(args, o, erreur)) << erreur.toStdString();
        EXPECT_EQ(o.serveur, k.serveur);
        EXPECT_EQ(o.port, k.port);
        EXPECT_EQ(o.adresse.toStdString(), k.adresse);
        EXPECT_EQ(o.ouvrePort, k.ouvre);
    }

    struct Mauvais {
        std::vector<const char*> args;
        const char* erreur;
    };
    const Mauvais mauvais[] = {
        {{"--scpi=65536"}, "--scpi : « 65536 » n'est pas un port (0 à 65535)"},
        {{"--scpi=-1"}, "--scpi : « -1 » n'est pas un port (0 à 65535)"},
        {{"--scpi=5e3"}, "--scpi : « 5e3 » n'est pas un port (0 à 65535)"},
        {{"--scpi="}, "--scpi : «  » n'est pas un port (0 à 65535)"},
        {{"--scpi", "--scpi-adresse"}, "--scpi-adresse : il manque l'adresse"},
        {{"--scpi-adresse", "localhost"},
         "--scpi-adresse : « localhost » n'est pas une adresse IP"},
        {{"--scpi-port=5"}, "option inconnue : --scpi-port=5"},
    };
    for (const Mauvais& k : mauvais) {
        std::string trace;
        const QStringList args = Arguments(k.args, trace);
        SCOPED_TRACE(trace);
        OPTIONSDISTANCE o;
        QString erreur;
        ASSERT_FALSE(LitOptionsDistance(args, o, erreur));
        EXPECT_EQ(erreur.toStdString(), k.erreur);
    }
}

class DistanceNorme : public Distance {
  protected:
    // The setpoints the supply received, in their order.
    std::vector<std::string> Consignes() {
        std::vector<std::string> r;
        for (const std::string& x : Commandes())
            if (x.size() == 4 && x[0] >= 'A' && x[0] <= 'C' && (x[1] == '+' || x[1] == '-'))
                r.push_back(x);
        return r;
    }
};

TEST_F(DistanceNorme, ResetStopsTheRunSendsTheSafeStateInForceAndSelectsA) {
    Prepare();
    ClientScpi c;
    Relie(c);
    // The values of the settings in force, their switch off: *RST sends them all the same.
    Form1->ReglagesDistance.Securite[kSortieSecuriteA] = 50;
    Form1->ReglagesDistance.Securite[kSortieSecuriteB] = 30;
    Form1->ReglagesDistance.Securite[kSortieSecuriteC] = -10;
    c.Execute("INST C");
    Liste({Ev(0, 0, 5, 0, 'C', '+', 10), Ev(0, 0, 5, 0, 'C', '+', 20)});
    Form7->show();
    c.Execute("FOO;PROG:STAT RUN");
    c.Execute("PROG:STAT RUN");
    ASSERT_TRUE(Pompe([&] { return Recu("C+0a"); }));
    ASSERT_TRUE(Form7->Timer->enabled());

    OublieCommandes();
    c.Execute("*RST");
    EXPECT_FALSE(Form7->Timer->enabled());
    EXPECT_EQ(Consignes(), (std::vector<std::string>{"A+32", "B+1e", "C-0a"}));
    const Cmds envoye = Commandes();
    ASSERT_FALSE(envoye.empty());
    EXPECT_EQ(std::count(envoye.begin(), envoye.end(), "sA"), 1);
    EXPECT_EQ(c.Demande("INST?"), "A");
    EXPECT_EQ(c.Demande("APPL? B"), "+3.0");
    // The queue and the registers are the client's still.
    EXPECT_EQ(c.Erreur(), "-113,\"Undefined header\"");
    EXPECT_EQ(c.CodeErreur(), 0);
    // DEFault is that reset value, MINimum and MAXimum the output's range.
    EXPECT_EQ(c.Demande("VOLT? DEF;APPL? C,DEF;APPL? B,MIN;APPL? B,MAX;VOLT? MAX"),
              "+5.0;-1.0;+2.0;+5.5;+15.0");
    OublieCommandes();
    c.Execute("APPL C,MIN;VOLT 3.25;APPL B,3300 mV");
    EXPECT_EQ(Consignes(), (std::vector<std::string>{"C-96", "A+21", "B+21"}));
    EXPECT_EQ(c.CodeErreur(), 0);
    EXPECT_EQ(boxes.count(), 0u);
    Form7->hide();
}

TEST_F(DistanceNorme, SelfTestIsTheIdentifyExchangeAndNeverRunsInsideABox) {
    Prepare();
    ClientScpi c;
    Relie(c);
    EXPECT_EQ(c.Demande("*TST?"), "0");
    EXPECT_EQ(Commandes(), Cmds{"r?"});
    // A box up: refused, nothing exchanged, nothing reset.
    boxes.setOnBox([&](const MessageBoxRecorder::Box&) {
        OublieCommandes();
        c.Envoie("*TST?");
        EXPECT_EQ(c.Erreur(), "-200,\"Execution error; boite ouverte\"");
        c.Execute("*RST");
        EXPECT_EQ(c.Erreur(), "-200,\"Execution error; boite ouverte\"");
        EXPECT_TRUE(Commandes().empty());
    });
    Form1->ButtonVerrou->click();
    boxes.setOnBox(nullptr);
    ASSERT_EQ(boxes.count(), 1u);
    // A silent supply fails the test, and is the lost link it is: its one box follows.
    supply.with([](alimsim::Engine& e) { e.faults().silent = true; });
    EXPECT_EQ(c.Demande("*TST?"), "1");
    EXPECT_EQ(c.CodeErreur(), 0);
    ASSERT_TRUE(Pompe([&] { return boxes.count() == 2u; }));
    EXPECT_EQ(Form1->Connecte, 0);
    // No link: failed at once, without an exchange.
    OublieCommandes();
    EXPECT_EQ(c.Demande("*TST?"), "1");
    EXPECT_TRUE(Commandes().empty());
}

TEST_F(DistanceNorme, ConditionsFollowShortCircuitsAndTheRunAndEventsLatchThem) {
    Prepare();
    ClientScpi c;
    Relie(c);
    EXPECT_EQ(c.Demande("STAT:QUES:COND?;STAT:OPER:COND?;*STB?"), "0;0;16");
    c.Execute("STAT:QUES:ENAB 2;STAT:OPER:ENAB 16384;*SRE 136");
    // A short circuit on B as the query saw it: bits 1 and 10, STB bit 3 and MSS.
    supply.with([](alimsim::Engine& e) { e.state().shortMask = 2; });
    EXPECT_EQ(c.Demande("OUTP:PROT:TRIP? B"), "1");
    EXPECT_EQ(c.Demande("STAT:QUES:COND?"), "1026");
    EXPECT_EQ(c.Demande("*STB?"), "72");
    EXPECT_EQ(c.Demande("STAT:QUES?"), "1026");
    supply.with([](alimsim::Engine& e) { e.state().shortMask = 0; });
    EXPECT_EQ(c.Demande("OUTP:PROT:TRIP? B"), "0");
    EXPECT_EQ(c.Demande("STAT:QUES:COND?;STAT:QUES?;*STB?"), "0;0;16");

    // A run, started at the screen: bit 14 while it runs, latched after.
    Liste({Ev(0, 0, 2, 0, 'C', '+', 10)});
    Form7->show();
    Form7->ButtonDepartSequence->click();
    ASSERT_TRUE(Form7->Timer->enabled());
    EXPECT_EQ(c.Demande("STAT:OPER:COND?"), "16384");
    EXPECT_EQ(c.Demande("*STB?"), "192");
    ASSERT_TRUE(Pompe([&] { return !Form7->Timer->enabled(); }));
    EXPECT_EQ(c.Demande("STAT:OPER:COND?;STAT:OPER?;STAT:OPER?"), "0;16384;0");
    // Started and over at the screen while the client sent nothing: its event still.
    Form7->ButtonDepartSequence->click();
    ASSERT_TRUE(Pompe([&] { return !Form7->Timer->enabled(); }));
    EXPECT_EQ(c.Demande("STAT:OPER:COND?;STAT:OPER?"), "0;16384");
    EXPECT_EQ(c.CodeErreur(), 0);
    Form7->hide();
}

TEST_F(DistanceNorme, ReconnectionIsAnOperationCondition) {
    REGLAGESDISTANCE r = ReglagesDistanceDefaut();
    r.Reconnexion = 1;
    ASSERT_TRUE(EcritReglagesDistance(r));
    Prepare();
    ClientScpi c;
    Relie(c);
    EXPECT_EQ(c.Demande("STAT:OPER:COND?"), "0");
    supply.hangUp();
    c.Execute("APPL B,3.3");
    EXPECT_EQ(c.CodeErreur(), -240);
    ASSERT_TRUE(Form1->EnReconnexion());
    EXPECT_EQ(c.Demande("STAT:OPER:COND?;STAT:OPER?"), "256;256");
    c.Execute("MEAS? B");
    EXPECT_EQ(c.Erreur(), "-221,\"Settings conflict; liaison perdue\"");
}
