// ondral-run --scpi end to end: the real program on a simulated supply over a pseudo-terminal,
// lab tools' side played by plain TCP clients; and its target in process. The server's own
// behaviour is the transport's, tested in tests/remote.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../client_tcp.h"
#include "alimsim/server.h"
#include "ciblesession.h"
#include "fichiers_test.h"
#include "link/session.h"
#include "system/clock.h"

namespace fs = std::filesystem;

namespace {

// Guards against a hang only: every wait below ends as soon as what it waits for is there.
constexpr int kGardeMs = 20000;

// The condition is tested before the clock, so it runs at least once and a condition already true
// succeeds whatever `ms` is. Since it is polled every 5 ms and may itself query the server, the
// wait can overrun `ms` by the length of one such call.
bool Attend(const std::function<bool()>& condition, int ms = kGardeMs) {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > fin) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The search resumes one character after each match, so overlapping matches count: "aa" is found
// twice in "aaa".
std::size_t Occurrences(const std::string& texte, const std::string& motif) {
    std::size_t n = 0;
    for (std::size_t p = texte.find(motif); p != std::string::npos; p = texte.find(motif, p + 1))
        ++n;
    return n;
}

// Shared fixture: a simulated supply, a temporary folder that serves as the program's working
// directory, and the list of processes started. Tests drive the program through its command line
// and TCP port, then check it from the other side, in the simulator's log and state.
class RunScpi : public ::testing::Test {
  protected:
    // The supply starts first because its device path goes into the program's arguments. mkdtemp
    // writes the folder's name over the X's, hence a writable array and not a literal.
    void SetUp() override {
        ASSERT_TRUE(supply.start());
        char modele[] = "/tmp/ondral-scpi-test.XXXXXX";
        ASSERT_NE(mkdtemp(modele), nullptr);
        dossier = modele;
    }
    // Kills only what a test left running, since Fin takes the processes it has reaped off the
    // list. They go before the supply and the folder, both of which they may still be using.
    void TearDown() override {
        for (auto& [pid, fd] : lances) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            close(fd);
        }
        supply.stop();
        fs::remove_all(dossier);
    }

    // Starts the program in the test's folder, its standard output on a pipe read by
    // PortEcoute, its standard error in `nom`.err.
    pid_t Lance(const std::vector<std::string>& args, const std::string& nom = "run") {
        int tube[2];
        // Close-on-exec drops both original ends when the program starts; the copy dup2 makes on
        // descriptor 1 doesn't inherit the flag and stays open. Servers started later don't
        // inherit the read ends of earlier ones either.
        if (pipe2(tube, O_CLOEXEC) != 0) return -1;
        // An absolute path, as the folder is under /tmp, so it still holds after the child's
        // chdir.
        const std::string erreur = (dossier / (nom + ".err")).string();
        const pid_t pid = fork();
        if (pid == 0) {
            // 97 here and 98 below come back through Fin, which tells a failed launch from the
            // statuses 0, 1 and 2 the tests expect of the program. _exit leaves without running
            // the exit handlers or flushing the buffers copied from the test process.
            if (chdir(dossier.c_str()) != 0) _exit(97);
            // Ignored signals and the signal mask both survive execv. Resetting them keeps the
            // test process's own settings from changing how the program meets SIGPIPE, SIGTERM or
            // SIGINT.
            signal(SIGPIPE, SIG_DFL);
            sigset_t vide;
            sigemptyset(&vide);
            sigprocmask(SIG_SETMASK, &vide, nullptr);
            // Truncated at each launch: with the same `nom`, Erreur shows only the latest
            // process's messages, which the tests that launch several in turn rely on.
            const int e = open(erreur.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(tube[1], 1);
            dup2(e, 2);
            std::vector<char*> argv{const_cast<char*>(ONDRAL_RUN)};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            // execv finds the end of the arguments by this null pointer.
            argv.push_back(nullptr);
            execv(ONDRAL_RUN, argv.data());
            _exit(98);
        }
        // While the parent kept this end open, the pipe would never report end of file, and
        // LigneEcoute would sit out its whole guard on a program that ended without a line.
        close(tube[1]);
        // The read end now belongs to the list; Fin or TearDown closes it.
        lances.push_back({pid, tube[0]});
        return pid;
    }
    // The program's first line of standard output, once it has written it ("" when it ended
    // first).
    std::string LigneEcoute(pid_t pid) {
        // Stays -1 for a pid not on the list, for instance one Fin has already reaped. poll
        // ignores a negative descriptor, so the result is then "" after the full guard time.
        int fd = -1;
        for (auto& [p, f] : lances)
            if (p == pid) fd = f;
        std::string ligne;
        char c = 0;
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            // Read one byte at a time so that nothing past the newline is taken from the pipe.
            // Timeout, end of file and error also return, with whatever part of the line had come;
            // the guard runs anew for each byte.
            if (poll(&p, 1, kGardeMs) <= 0 || read(fd, &c, 1) != 1 || c == '\n') return ligne;
            ligne += c;
        }
    }
    // The port of the "SCPI 127.0.0.1:PORT" line, 0 when there was none.
    uint16_t PortEcoute(pid_t pid) {
        const std::string ligne = LigneEcoute(pid);
        const std::size_t deux = ligne.rfind(':');
        if (ligne.rfind("SCPI ", 0) != 0 || deux == std::string::npos) return 0;
        return static_cast<uint16_t>(std::atoi(ligne.c_str() + deux + 1));
    }
    // Blocks until the process ends, with no guard of its own, and gives its exit status. Death by
    // signal is 200 plus the signal number, so SIGKILL (9) reads 209 and can't pass for an
    // ordinary status; -1 means the wait failed.
    int Fin(pid_t pid) {
        int statut = 0;
        if (waitpid(pid, &statut, 0) != pid) return -1;
        for (auto it = lances.begin(); it != lances.end(); ++it)
            if (it->first == pid) {
                close(it->second);
                // Once reaped, the pid may be given to another process, so it must leave the list
                // before TearDown sends its SIGKILLs.
                lances.erase(it);
                break;
            }
        return WIFEXITED(statut) ? WEXITSTATUS(statut) : 200 + WTERMSIG(statut);
    }
    // Started as a server on any free port, connected: its port.
    uint16_t LanceServeur(std::vector<std::string> args = {}) {
        args.insert(args.begin(), {"--scpi=0", "--port", supply.devicePath()});
        // Sets the fixture's `pid`, so a second call replaces the first server's. A test that
        // needs both must keep the earlier one itself.
        pid = Lance(args);
        return PortEcoute(pid);
    }
    std::string Erreur(const std::string& nom = "run") { return Lit(dossier / (nom + ".err")); }
    // Picks the setpoints out of the log, in order, by their shape: four characters starting with
    // A, B or C. "B+21" is kept; the readback "B?" and the selection "sC" are not.
    std::vector<std::string> Consignes() {
        std::vector<std::string> c;
        for (const std::string& x : supply.commands())
            if (x.size() == 4 && x[0] >= 'A' && x[0] <= 'C') c.push_back(x);
        return c;
    }
    // Reads the simulator's own state, which checks the lock independently of what the server
    // answers.
    bool Verrouille() {
        return supply.with([](alimsim::Engine& e) { return e.state().keypadLocked; });
    }

    alimsim::PtyServer supply;
    fs::path dossier;
    pid_t pid = -1;
    // Each process started and not yet reaped, with the read end of its standard output.
    std::vector<std::pair<pid_t, int>> lances;
};

// These empty classes only give each group of tests its own suite name; fixture and behaviour are
// those of RunScpi.
class RunScpiConsignes : public RunScpi {};
class RunScpiProgramme : public RunScpi {};
class RunScpiArret : public RunScpi {};
class RunScpiPerte : public RunScpi {};
class RunScpiOptions : public RunScpi {};

TEST_F(RunScpi, ConnectsLockedAndAnswersIdentitySetpointAndMeasure) {
    const uint16_t port = LanceServeur();
    ASSERT_NE(port, 0) << Erreur();
    // The listening line has been read by now, so the opening exchanges are over and can be
    // compared in full. The closing pair reads the keypad lock, then toggles it, as it was found
    // free.
    EXPECT_EQ(supply.commands(),
              (std::vector<std::string>{"r?", "A?", "B?", "C?", "s?", "v?", "v"}));
    EXPECT_TRUE(Verrouille());
    ClientTcp c(port);
    ASSERT_TRUE(c.Connecte());
    const std::string idn = c.Requete("*IDN?");
    EXPECT_NE(idn.find("KALVOR 3"), std::string::npos) << idn;
    EXPECT_EQ(idn.find('>'), std::string::npos) << idn;
    supply.clearLog();
    // A command without a reply gives no sign that it is done. The query that follows on the same
    // connection does, so the log is read only after that answer.
    ASSERT_TRUE(c.Envoie("APPL B,3.3\n"));
    EXPECT_EQ(c.Requete("MEAS? B"), "+3.3");
    EXPECT_EQ(c.Requete("APPL? B"), "+3.3");  // as held: no exchange
    // The setpoint and its readback, then the measure. 3.3 V is 33 tenths, 21 in hexadecimal.
    EXPECT_EQ(supply.commands(), (std::vector<std::string>{"B+21", "B?", "B?"}));
    EXPECT_EQ(supply.with([](alimsim::Engine& e) { return e.state().out[1].value; }), 33u);
    EXPECT_EQ(c.Erreur(), 0);
    // The selection goes through the supply and reads back.
    supply.clearLog();
    ASSERT_TRUE(c.Envoie("INST C\n"));
    EXPECT_EQ(c.Requete("INST?"), "C");
    EXPECT_EQ(supply.with([](alimsim::Engine& e) { return e.state().selection; }), 'C');
    EXPECT_EQ(supply.commands(), (std::vector<std::string>{"sC", "s?", "C?"}));
}

TEST_F(RunScpiConsignes, RefusalsAndShortCircuitsQueueTheirErrors) {
    const uint16_t port = LanceServeur();
    ASSERT_NE(port, 0) << Erreur();
    ClientTcp c(port);
    struct Cas {
        const char* ligne;
        int erreur;
        std::vector<std::string> envoye;  // setpoints that reached the supply
    };
    // Setpoints travel as output, sign and tenths of a volt in two hexadecimal digits: 1.0 is 10,
    // so 0a; 3.0 is 30, so 1e; 15.0 is 150, so 96. An empty list means the refusal came before
    // anything was sent.
    const Cas cas[] = {
        {"APPL A,-1.0", -222, {}},        // A takes no minus: refused here
        {"APPL C,16", -222, {}},          // beyond 15.0 V
        {"APPL B,1.0", -222, {"B+0a"}},   // the supply's own range: "Dep>"
        {"APPL B,-3.0", -222, {"B-1e"}},  // B takes the value's sign, the supply refuses
        {"APPL C,-15.0", 0, {"C-96"}},   {"APPL A,0", 0, {"A+00"}},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.ligne);
        supply.clearLog();
        ASSERT_TRUE(c.Envoie(std::string(k.ligne) + "\n"));
        // Waiting for this answer also ensures the setpoint has been dealt with before the log is
        // looked at.
        EXPECT_EQ(c.Erreur(), k.erreur);
        EXPECT_EQ(Consignes(), k.envoye);
    }
    // A short-circuited output: "Icc>" is +301, and the trip flag is the supply's.
    supply.with([](alimsim::Engine& e) { e.state().shortMask = 2; });
    ASSERT_TRUE(c.Envoie("APPL B,3.0\n"));
    EXPECT_EQ(c.Erreur(), 301);
    // Bit 0 of the mask is A, bit 1 B and bit 2 C, so the value 2 shorts B alone.
    EXPECT_EQ(c.Requete("OUTP:PROT:TRIP? B"), "1");
    EXPECT_EQ(c.Requete("OUTP:PROT:TRIP? A"), "0");
    EXPECT_EQ(c.Erreur(), 0);
    // A refused store is +302.
    supply.with([](alimsim::Engine& e) { e.faults().refuseStore = true; });
    ASSERT_TRUE(c.Envoie("MEM:STOR\n"));
    EXPECT_EQ(c.Erreur(), 302);
    // The store command did go out; the refusal is the supply's.
    EXPECT_EQ(supply.commands().back(), "mA");
}

// The supply's "v" toggles the lock rather than setting it, so the server has to read the state
// before each change. Sent blindly, a second OFF would lock the keypad again.
TEST_F(RunScpiConsignes, KeypadLockFollowsTheCommands) {
    const uint16_t port = LanceServeur();
    ASSERT_NE(port, 0) << Erreur();
    ClientTcp c(port);
    EXPECT_EQ(c.Requete("SYST:KLOC?"), "1");
    ASSERT_TRUE(c.Envoie("SYST:KLOC OFF\n"));
    EXPECT_EQ(c.Requete("SYST:KLOC?"), "0");
    EXPECT_FALSE(Verrouille());
    ASSERT_TRUE(c.Envoie("SYST:KLOC OFF\n"));  // already free: read, not toggled back
    EXPECT_FALSE(Verrouille());
    ASSERT_TRUE(c.Envoie("SYST:KLOC ON\n"));
    EXPECT_EQ(c.Requete("SYST:KLOC?"), "1");
    EXPECT_TRUE(Verrouille());
    EXPECT_EQ(c.Erreur(), 0);
}

// A sequence of three events 0.2 s apart, A, B, C.
const char kTroisEvenements[] = "temps;sortie;valeur\n0.2;A;+1.0\n0.2;B;3.0\n0.2;C;-2.5\n";

TEST_F(RunScpiProgramme, RunPlaysTheFileOnceAndHoldsOffSetpoints) {
    Ecrit(dossier / "s.csv", kTroisEvenements);
    const uint16_t port = LanceServeur({"--fichier", "s.csv"});
    ASSERT_NE(port, 0) << Erreur();
    ClientTcp c(port);
    EXPECT_EQ(c.Requete("PROG:LINE?"), "0");
    supply.clearLog();
    // One message: the run has begun when the setpoint and the selection are asked for.
    ASSERT_TRUE(c.Envoie("PROG:STAT RUN\nAPPL B,5.0\nINST B\n"));
    // One error for the setpoint, one for the selection; each read takes one off the queue.
    EXPECT_EQ(c.Erreur(), -221);
    EXPECT_EQ(c.Erreur(), -221);
    ASSERT_TRUE(Attend([&] { return c.Requete("PROG:STAT?") == "STOP"; }));
    EXPECT_EQ(c.Requete("PROG:LINE?"), "3");
    // The file's values in tenths: 10 is 0a, 30 is 1e, 25 is 19. The 5.0 asked for during the run
    // would have shown as "B+32".
    EXPECT_EQ(Consignes(), (std::vector<std::string>{"A+0a", "B+1e", "C-19"}));
    EXPECT_EQ(supply.commands().size(), 6u);  // each read back; nothing of the refused two
    // Over, setpoints go again.
    ASSERT_TRUE(c.Envoie("APPL B,5.0\n"));
    EXPECT_EQ(c.Erreur(), 0);
}

TEST_F(RunScpiProgramme, StopEndsTheRunWhereItIs) {
    std::string csv = "temps;sortie;valeur\n";
    // Six events one second apart, going 2, 3, 4 and round again. Stopping after the first
    // setpoint leaves several seconds before the file would end by itself.
    for (int i = 0; i < 6; ++i) csv += "1.0;B;" + std::to_string(2 + i % 3) + ".0\n";
    Ecrit(dossier / "s.csv", csv);
    const uint16_t port = LanceServeur({"--fichier", "s.csv"});
    ASSERT_NE(port, 0) << Erreur();
    ClientTcp c(port);
    supply.clearLog();
    ASSERT_TRUE(c.Envoie("PROG:STAT RUN\n"));
    EXPECT_EQ(c.Requete("PROG:STAT?"), "RUN");
    ASSERT_TRUE(Attend([&] { return !Consignes().empty(); }));
    ASSERT_TRUE(c.Envoie("PROG:STAT STOP\n"));
    // The answer shows that the stop has been handled, so the count taken next is final.
    EXPECT_EQ(c.Requete("PROG:STAT?"), "STOP");
    const std::size_t envoyes = Consignes().size();
    EXPECT_LT(envoyes, 6u);
    EXPECT_EQ(c.Requete("PROG:LINE?"), std::to_string(envoyes));
    // Past the next event's moment, nothing more came.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(Consignes().size(), envoyes);
    EXPECT_EQ(c.Erreur(), 0);
}

TEST_F(RunScpiProgramme, WithoutAFileRunIsASettingsConflict) {
    const uint16_t port = LanceServeur();
    ASSERT_NE(port, 0) << Erreur();
    ClientTcp c(port);
    supply.clearLog();
    ASSERT_TRUE(c.Envoie("PROG:STAT RUN\n"));
    EXPECT_EQ(c.Erreur(), -221);
    EXPECT_EQ(c.Requete("PROG:STAT?"), "STOP");
    // The refusal is decided without asking the supply anything.
    EXPECT_TRUE(supply.commands().empty());
}

TEST_F(RunScpiArret, SignalStopsTheRunReleasesTheKeypadAndExits0) {
    std::string csv = "temps;sortie;valeur\n";
    // Twenty events at half a second make a ten-second run, still going when the signal comes
    // after two setpoints.
    for (int i = 0; i < 20; ++i) csv += "0.5;C;" + std::to_string(i % 5) + ".0\n";
    Ecrit(dossier / "s.csv", csv);
    for (const int sig : {SIGTERM, SIGINT}) {
        for (const bool enCours : {false, true}) {
            SCOPED_TRACE(std::to_string(sig) + (enCours ? " mid-run" : " idle"));
            // Every round starts a new server on the same supply, which works only because the
            // previous one left the keypad free.
            const uint16_t port = LanceServeur({"--fichier", "s.csv"});
            ASSERT_NE(port, 0) << Erreur();
            ClientTcp c(port);
            EXPECT_NE(c.Requete("*IDN?").find("KALVOR"), std::string::npos);
            if (enCours) {
                ASSERT_TRUE(c.Envoie("PROG:STAT RUN\n"));
                ASSERT_TRUE(Attend([&] { return Consignes().size() >= 2; }));
            }
            EXPECT_TRUE(Verrouille());
            kill(pid, sig);
            EXPECT_EQ(Fin(pid), 0) << Erreur();
            const std::vector<std::string> cmds = supply.commands();
            // Guards the iterator arithmetic just below, which needs two entries.
            ASSERT_GE(cmds.size(), 2u);
            // The lock is read before it is toggled, and nothing follows: even in mid-run, no
            // setpoint goes out once the keypad is released.
            EXPECT_EQ(std::vector<std::string>(cmds.end() - 2, cmds.end()),
                      (std::vector<std::string>{"v?", "v"}));
            EXPECT_FALSE(Verrouille());
            EXPECT_EQ(c.Ligne(), "<fermé>");
            // Otherwise setpoints of an earlier round would satisfy the next one's wait for two.
            supply.clearLog();
        }
    }
}

// The command that meets the loss gets -240, later ones needing the supply get -221, and the
// program stays up until its last client has gone, then ends with status 2.
TEST_F(RunScpiPerte, LostLinkIs240ThenNonConnectedAndTheLastClientsLeaveEndsIt) {
    struct Panne {
        const char* nom;
        std::function<void(alimsim::PtyServer&)> applique;
    };
    const Panne pannes[] = {
        {"supply fallen silent",
         [](alimsim::PtyServer& p) {
             p.with([](alimsim::Engine& e) { e.faults().silent = true; });
         }},
        {"line hung up", [](alimsim::PtyServer& p) { p.hangUp(); }},
    };
    for (const Panne& panne : pannes) {
        SCOPED_TRACE(panne.nom);
        // SetUp has already started the supply and the previous fault may have broken it, so each
        // fault begins from a restarted simulator with default state and no faults.
        supply.stop();
        supply.with([](alimsim::Engine& e) {
            e.faults() = {};
            e.state() = {};
            e.clearLog();
        });
        ASSERT_TRUE(supply.start());
        const uint16_t port = LanceServeur();
        ASSERT_NE(port, 0) << Erreur();
        ClientTcp c(port), autre(port);
        // A successful exchange first, so that the fault strikes a link known to work.
        EXPECT_EQ(c.Requete("MEAS? B"), "+2.0");
        panne.applique(supply);
        supply.clearLog();
        ASSERT_TRUE(c.Envoie("APPL B,3.0\n"));
        EXPECT_EQ(c.Erreur(), -240);
        ASSERT_TRUE(c.Envoie("APPL B,3.0\nMEAS? B\n"));
        EXPECT_EQ(c.Erreur(), -221);
        EXPECT_EQ(c.Erreur(), -221);
        // Errors are queued per client: the other one sees none of those just raised, then gets
        // its own for its own command.
        EXPECT_EQ(autre.Erreur(), 0);
        ASSERT_TRUE(autre.Envoie("SYST:KLOC OFF\n"));
        EXPECT_EQ(autre.Erreur(), -221);
        // What needs no supply is still answered; the identity, as the window gives it, is "0"
        // once there is no supply to name.
        EXPECT_EQ(c.Requete("*IDN?").rfind("Kalvor,Ondral,0,", 0), 0u);
        // Nothing was sent after the setpoint that met the loss.
        const std::vector<std::string> envoye = supply.commands();
        // A silent supply may still have logged the setpoint, while a hung-up line may not have
        // carried it, hence zero or one.
        EXPECT_LE(envoye.size(), 1u);
        if (!envoye.empty()) {
            EXPECT_EQ(envoye[0], "B+1e");
        }
        // Several commands have failed by now, yet the loss is reported on standard error once.
        EXPECT_EQ(Occurrences(Erreur(), "n'est pas connectée"), 1u) << Erreur();
        // The first client ends its sending side and is closed; the program ends only after the
        // second does the same.
        c.FinEnvoi();
        EXPECT_EQ(c.Ligne(), "<fermé>");
        autre.FinEnvoi();
        EXPECT_EQ(Fin(pid), 2) << Erreur();
        EXPECT_NE(Erreur().find("plus aucun client"), std::string::npos) << Erreur();
    }
}

TEST_F(RunScpiOptions, UsageErrorsAreStatus1AndSendNothing) {
    // The file exists, so the cases naming s.csv are refused for their options and not for an
    // unreadable file.
    Ecrit(dossier / "s.csv", kTroisEvenements);
    const std::string p = supply.devicePath();
    struct Cas {
        std::vector<std::string> args;
        const char* message;
    };
    const Cas cas[] = {
        {{"--scpi", "--port", p, "s.csv"}, "par --fichier"},
        {{"--fichier", "s.csv", "--port", p}, "ne va qu'avec --scpi"},
        {{"--scpi-adresse", "0.0.0.0", "s.csv"}, "ne va qu'avec --scpi"},
        {{"--scpi=x", "--port", p}, "port TCP invalide"},
        {{"--scpi=70000", "--port", p}, "port TCP invalide"},
        {{"--scpi=", "--port", p}, "port TCP invalide"},
        {{"--scpi", "--boucle", "2", "--port", p}, "--boucle ne va pas avec --scpi"},
        {{"--scpi", "--etat-final", "C=0", "--port", p}, "--etat-final ne va pas"},
        {{"--scpi=0", "--fichier", "absent.csv", "--port", p}, "absent.csv : fichier illisible"},
        {{"--scpi=0", "--scpi-adresse", "rig.local", "--port", p}, "n'est pas une adresse IP"},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.message);
        // Fin returns after the program has ended, so its standard error is complete when
        // searched.
        EXPECT_EQ(Fin(Lance(k.args)), 1);
        EXPECT_NE(Erreur().find(k.message), std::string::npos) << Erreur();
    }
    // Checked once after the loop: over all the cases, not one byte reached the supply.
    EXPECT_EQ(supply.rawReceived(), "");
}

TEST_F(RunScpiOptions, PortInUseIsStatus1AndTheFirstServerGoesOn) {
    const uint16_t port = LanceServeur();
    ASSERT_NE(port, 0) << Erreur();
    const pid_t premier = pid;
    supply.clearLog();
    const pid_t second =
        Lance({"--scpi=" + std::to_string(port), "--port", supply.devicePath()}, "second");
    EXPECT_EQ(Fin(second), 1);
    const std::string e = Erreur("second");
    EXPECT_NE(e.find("port " + std::to_string(port) + " : déjà pris"), std::string::npos) << e;
    // A single newline: the message is one line, with nothing after it.
    EXPECT_EQ(Occurrences(e, "\n"), 1u) << e;
    EXPECT_EQ(supply.rawReceived(), "");  // the serial port was not even tried
    ClientTcp c(port);
    EXPECT_NE(c.Requete("*IDN?").find("KALVOR"), std::string::npos);
    kill(premier, SIGTERM);
    EXPECT_EQ(Fin(premier), 0);
}

TEST_F(RunScpiOptions, OnlyAnAddressAskedForOpensTheNetworkAndSaysSo) {
    const uint16_t local = LanceServeur();
    ASSERT_NE(local, 0) << Erreur();
    EXPECT_EQ(Erreur().find("réseau"), std::string::npos) << Erreur();
    kill(pid, SIGTERM);
    ASSERT_EQ(Fin(pid), 0);

    pid = Lance({"--scpi=0", "--scpi-adresse", "0.0.0.0", "--port", supply.devicePath()});
    const std::string ligne = LigneEcoute(pid);
    ASSERT_EQ(ligne.rfind("SCPI 0.0.0.0:", 0), 0u) << ligne << Erreur();
    EXPECT_NE(Erreur().find("ouvert au réseau"), std::string::npos) << Erreur();
    ClientTcp c(static_cast<uint16_t>(std::atoi(ligne.c_str() + 13)));
    EXPECT_NE(c.Requete("*IDN?").find("KALVOR"), std::string::npos);
    kill(pid, SIGTERM);
    EXPECT_EQ(Fin(pid), 0);
}

// A loopback address in another form ("127.1", IPv4-mapped) listens on 127.0.0.1: judged by
// what it listens on, it is not open to the network, and every word of it is French.
TEST_F(RunScpiOptions, LoopbackInAnyNumericFormIsListenedOnAndJudgedAsSuch) {
    for (const char* adresse : {"127.1", "::ffff:127.0.0.1", "127.0.0.1"}) {
        SCOPED_TRACE(adresse);
        pid = Lance({"--scpi=0", "--scpi-adresse", adresse, "--port", supply.devicePath()});
        const std::string ligne = LigneEcoute(pid);
        ASSERT_EQ(ligne.rfind("SCPI 127.0.0.1:", 0), 0u) << ligne << Erreur();
        EXPECT_EQ(Erreur().find("réseau"), std::string::npos) << Erreur();
        ClientTcp c(static_cast<uint16_t>(std::atoi(ligne.c_str() + 15)));
        EXPECT_NE(c.Requete("*IDN?").find("KALVOR"), std::string::npos);
        kill(pid, SIGTERM);
        EXPECT_EQ(Fin(pid), 0);
    }
}

}  // namespace

// A program's step that is due goes out before a remote command's exchange.
TEST(RunScpiProgrammeServeur, ADueStepGoesBeforeARemoteExchange) {
    alimsim::PtyServer supply;
    ASSERT_TRUE(supply.start());
    // Must be set before the session opens: it makes "Com1:" lead to the simulated supply.
    setenv("ONDRAL_COM1", supply.devicePath().c_str(), 1);
    SESSION session;
    ASSERT_EQ(OuvreSession(session, "Com1:"), kFait);
    char modele[] = "/tmp/ondral-scpi-test.XXXXXX";
    ASSERT_NE(mkdtemp(modele), nullptr);
    const fs::path fichier = fs::path(modele) / "s.csv";
    Ecrit(fichier, "temps;sortie;valeur\n0.1;B;3.0\n0.1;B;4.0\n");
    SEQUENCERUN sequence;
    std::string erreur;
    ASSERT_TRUE(ChargeSequenceRun(fichier.string(), 1, false, sequence, erreur)) << erreur;
    // The sequence is in memory once loaded, and the run below no longer needs the file.
    fs::remove_all(modele);
    // Declared after the session and the sequence it refers to, so it is destroyed before them.
    CIBLESESSION cible(session, &sequence);
    CLIENTSCPI client;
    InitialiseClient(client);
    EXPECT_EQ(ExecuteLigne(client, "PROG:STAT RUN;PROG:STAT?", cible), "RUN\n");
    supply.clearLog();
    // The loop would apply it on its own after this pass; the pass's exchange does it first.
    while (MonotonicMs() < cible.Echeance())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const uint64_t avant = cible.echanges;
    EXPECT_EQ(ExecuteLigne(client, "MEAS? C", cible), "+0.0\n");
    EXPECT_GT(cible.echanges, avant);
    const std::vector<std::string> c = supply.commands();
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c.back(), "C?");
    // First in the log is the due step, 3.0 V on B, and last the measure asked for. The counter
    // then stands at 1: the second event, 0.1 s later, has not been played.
    EXPECT_EQ(c.front(), "B+1e");
    EXPECT_EQ(ExecuteLigne(client, "PROG:LINE?", cible), "1\n");

    FermeSession(session);
    supply.stop();
}

class RunScpiNorme : public RunScpi {};

TEST_F(RunScpiNorme, ResetStopsTheRunSendsTheDefaultsAThenBThenCAndSelectsA) {
    std::string csv = "temps;sortie;valeur\n";
    for (int i = 0; i < 6; ++i) csv += "1.0;B;" + std::to_string(3 + i % 2) + ".0\n";
    Ecrit(dossier / "s.csv", csv);
    const uint16_t port = LanceServeur({"--fichier", "s.csv"});
    ASSERT_NE(port, 0) << Erreur();
    ClientTcp c(port);
    // Sets up what the reset has to undo, a setpoint and a selection on C, and what it must leave,
    // the -113 queued by the unknown FOO.
    ASSERT_TRUE(c.Envoie("APPL C,5;INST C;FOO\nPROG:STAT RUN\n"));
    // APPL C,5 has already put a setpoint in the log, so the wait is for one on B, which only the
    // run sends. The emptiness test protects back().
    ASSERT_TRUE(Attend([&] { return !Consignes().empty() && Consignes().back()[0] == 'B'; }));
    supply.clearLog();
    EXPECT_EQ(c.Requete("*RST;PROG:STAT?;INST?"), "STOP;A");
    // B's default is 2.0 V: 20 tenths, 14 in hexadecimal.
    EXPECT_EQ(Consignes(), (std::vector<std::string>{"A+00", "B+14", "C+00"}));
    const std::vector<std::string> envoye = supply.commands();
    EXPECT_EQ(std::count(envoye.begin(), envoye.end(), "sA"), 1);
    EXPECT_EQ(supply.with([](alimsim::Engine& e) { return e.state().selection; }), 'A');
    // The registers and the queue are left alone.
    EXPECT_EQ(c.Erreur(), -113);
    EXPECT_EQ(c.Erreur(), 0);
    // Past the next event's moment, the stopped run sent nothing more.
    supply.clearLog();
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_TRUE(Consignes().empty());
    // VOLT? names no output and so answers for the selected one, A since the reset.
    EXPECT_EQ(c.Requete("VOLT? DEF;APPL? B,DEF;APPL? A,MAX;APPL? C,MIN"), "+0.0;+2.0;+15.0;-15.0");
}

TEST_F(RunScpiNorme, NumbersAsDriversWriteThemReachTheSupplyRounded) {
    const uint16_t port = LanceServeur();
    ASSERT_NE(port, 0) << Erreur();
    ClientTcp c(port);
    // Values are rounded to the nearest tenth, halves away from zero: 3.25 becomes 33 tenths (21),
    // 3.24 becomes 32 (20), -7.45 becomes -75 (4b). 15.04 rounds to 15.0 and so still fits A's
    // range.
    const struct {
        const char* ligne;
        const char* envoye;
    } cas[] = {
        {"APPL B,3.25", "B+21"},   {"APPL B,3.24", "B+20"},  {"APPL C,-7.45", "C-4b"},
        {"APPL C,+3.3E0", "C+21"}, {"APPL C,33E-1", "C+21"}, {"APPL A,.5E1", "A+32"},
        {"APPL B,3300MV", "B+21"}, {"APPL B,3.3 v", "B+21"}, {"APPL A,0.01kV", "A+64"},
        {"APPL B,MAX", "B+37"},    {"APPL C,MIN", "C-96"},   {"APPL A,DEF", "A+00"},
        {"APPL A,15.04", "A+96"},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.ligne);
        supply.clearLog();
        ASSERT_TRUE(c.Envoie(std::string(k.ligne) + "\n"));
        EXPECT_EQ(c.Erreur(), 0);
        EXPECT_EQ(Consignes(), std::vector<std::string>{k.envoye});
    }
    // Rounded first, then judged: 15.05 is 15.1 V, past A's range; -0.05 is a minus on A.
    for (const char* ligne : {"APPL A,15.05", "APPL A,-0.05"}) {
        SCOPED_TRACE(ligne);
        supply.clearLog();
        ASSERT_TRUE(c.Envoie(std::string(ligne) + "\n"));
        EXPECT_EQ(c.Erreur(), -222);
        EXPECT_TRUE(Consignes().empty());
    }
}

TEST_F(RunScpiNorme, SelfTestAndStatusFollowTheSupplyAndTheProgram) {
    Ecrit(dossier / "s.csv", kTroisEvenements);
    const uint16_t port = LanceServeur({"--fichier", "s.csv"});
    ASSERT_NE(port, 0) << Erreur();
    ClientTcp c(port);
    supply.clearLog();
    EXPECT_EQ(c.Requete("*TST?;SYST:VERS?;*OPT?"), "0;1999.0;0");
    // Only the self-test talks to the supply; the version and options are answered without it.
    EXPECT_EQ(supply.commands(), std::vector<std::string>{"r?"});
    // A short circuit as the query saw it: QUEStionable bits 1 and 11 (C), STB bit 3 once
    // enabled.
    supply.with([](alimsim::Engine& e) { e.state().shortMask = 4; });
    EXPECT_EQ(c.Requete("OUTP:PROT:TRIP? C"), "1");
    // 2050 is 2048 + 2, bits 11 and 1. Enabling bit 1 alone is enough to raise the summary, bit 3
    // of the status byte, worth 8.
    EXPECT_EQ(c.Requete("STAT:QUES:ENAB 2;*STB?;STAT:QUES:COND?"), "8;2050");
    // Reading the event register clears it, so the second read gives 0 and the summary drops. The
    // 16 is bit 4, message available: the line's two earlier answers are already waiting. Above,
    // *STB? came first and saw no such bit.
    EXPECT_EQ(c.Requete("STAT:QUES?;STAT:QUES?;*STB?"), "2050;0;16");
    supply.with([](alimsim::Engine& e) { e.state().shortMask = 0; });
    EXPECT_EQ(c.Requete("OUTP:PROT:TRIP? C;STAT:QUES:COND?"), "0;0");

    // A run that starts and ends between two looks is an OPERation event still.
    EXPECT_EQ(c.Requete("STAT:OPER?;STAT:OPER:COND?"), "0;0");
    ASSERT_TRUE(c.Envoie("PROG:STAT RUN\n"));
    ASSERT_TRUE(Attend([&] { return Consignes().size() == 3; }));
    ASSERT_TRUE(Attend([&] { return c.Requete("PROG:STAT?") == "STOP"; }));
    // The condition is back to 0, but the event register kept bit 14 (16384) until read; the
    // second read finds it cleared.
    EXPECT_EQ(c.Requete("STAT:OPER:COND?;STAT:OPER?;STAT:OPER?"), "0;16384;0");

    // A supply gone silent fails the test, and the link is lost from then on.
    supply.with([](alimsim::Engine& e) { e.faults().silent = true; });
    EXPECT_EQ(c.Requete("*TST?"), "1");
    // The failed self-test is told by its answer alone and queues no error. It has already met the
    // loss, so the setpoint below gets -221 and not -240.
    EXPECT_EQ(c.Erreur(), 0);
    ASSERT_TRUE(c.Envoie("APPL B,3\n"));
    EXPECT_EQ(c.Requete("SYST:ERR?"), "-221,\"Settings conflict; liaison perdue\"");
    EXPECT_NE(Erreur().find("commande"), std::string::npos) << Erreur();
}
