// ondral-run end to end: the real program on a simulated supply over a pseudo-terminal, each
// test in a working folder of its own.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../evenement_test.h"
#include "../file_size_limit.h"
#include "alimsim/server.h"
#include "fichiers_test.h"
#include "link/etatalim.h"
#include "sequence/evenement.h"
#include "sequence/fichierseq.h"
#include "system/sysinfo.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Champs(const std::string& ligne, char sep) {
    std::vector<std::string> c;
    std::stringstream s(ligne);
    std::string champ;
    while (std::getline(s, champ, sep)) c.push_back(champ);
    if (!ligne.empty() && ligne.back() == sep) c.push_back("");
    return c;
}

constexpr const char* kEntete =
    "ligne,sortie,valeur,prevu_ms,envoye_ms,heure,retard_ms,resultat,relu,retenu_ms";

// The report's rows, header left out, each split into its ten fields (eleven with a loop's
// cycle); ',' and a decimal point unless --csv said otherwise.
std::vector<std::vector<std::string>> Rangees(const std::string& csv, bool boucle = false,
                                              char sep = ',') {
    std::vector<std::vector<std::string>> r;
    std::stringstream s(csv);
    std::string ligne;
    std::getline(s, ligne);
    std::string entete = std::string(kEntete) + (boucle ? ",cycle" : "");
    for (char& c : entete)
        if (c == ',') c = sep;
    EXPECT_EQ(ligne, entete);
    while (std::getline(s, ligne)) r.push_back(Champs(ligne, sep));
    return r;
}

bool Attend(const std::function<bool()>& condition, int ms = 10000) {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > fin) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The shared builder's event of `s` seconds and `d` tenths, numbered, in `mode`.
EVENEMENT EvNumerote(int numero, int s, int d, char sortie, char signe, int valeur, uint8_t mode) {
    EVENEMENT e = Ev(0, 0, s, d, sortie, signe, valeur);
    e.NoLigne = numero;
    e.Mode = mode;
    return e;
}

void EcritSeq(const fs::path& p, const std::vector<EVENEMENT>& evenements) {
    std::vector<EVENEMENT> image(kNombreEvenements);
    for (std::size_t i = 0; i < evenements.size(); ++i) image[i] = evenements[i];
    Ecrit(p, std::string(reinterpret_cast<const char*>(image.data()), kTailleFichierSequence));
}

// A CSV of `n` events of `duree` ("0.1"), outputs A, B, C in turn at +1.0, +3.0, -2.5.
std::string Csv(int n, const char* duree) {
    static const char* const kValeurs[3] = {"A;+1.0", "B;3.0", "C;-2.5"};
    std::string t = "temps;sortie;valeur\n";
    for (int i = 0; i < n; ++i) t += std::string(duree) + ";" + kValeurs[i % 3] + "\n";
    return t;
}

class Run : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(supply.start());
        char modele[] = "/tmp/ondral-run-test.XXXXXX";
        ASSERT_NE(mkdtemp(modele), nullptr);
        dossier = modele;
    }
    void TearDown() override {
        supply.stop();
        fs::remove_all(dossier);
    }

    // Starts the program in the test's folder with ONDRAL_COM1 at the supply; its standard
    // output and error go to files.
    // `sortieFd`: a descriptor (a terminal, a pipe) to use as standard output instead.
    pid_t Lance(const std::vector<std::string>& args, const std::string& nom = "run",
                int sortieFd = -1) {
        const std::string sortie = (dossier / (nom + ".out")).string();
        const std::string erreur = (dossier / (nom + ".err")).string();
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dossier.c_str()) != 0) _exit(97);
            signal(SIGPIPE, SIG_DFL);  // as a shell starts it, whatever the test runner ignores
            // A disk that fills up: the limit and its ignored signal live on through exec.
            std::optional<FileSizeLimit> limite;
            if (limiteFichiers > 0) limite.emplace(limiteFichiers);
            setenv("ONDRAL_COM1", supply.devicePath().c_str(), 1);
            const int o = open(sortie.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = open(erreur.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(sortieFd >= 0 ? sortieFd : o, 1);
            dup2(e, 2);
            std::vector<char*> argv{const_cast<char*>(ONDRAL_RUN)};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(ONDRAL_RUN, argv.data());
            _exit(98);
        }
        return pid;
    }
    static int Fin(pid_t pid) {
        int statut = 0;
        if (waitpid(pid, &statut, 0) != pid) return -1;
        return WIFEXITED(statut) ? WEXITSTATUS(statut) : 200 + WTERMSIG(statut);
    }
    int Execute(const std::vector<std::string>& args) { return Fin(Lance(args)); }
    std::string Sortie(const std::string& nom = "run") { return Lit(dossier / (nom + ".out")); }
    std::string Erreur(const std::string& nom = "run") { return Lit(dossier / (nom + ".err")); }
    std::string Rapport() { return Lit(dossier / "rapport.csv"); }
    std::vector<std::string> Consignes() {
        std::vector<std::string> c;
        for (const std::string& x : supply.commands())
            if (x.size() == 4 && x[0] >= 'A' && x[0] <= 'C') c.push_back(x);
        return c;
    }

    // The setpoint command each row stands for, as the supply must have received it.
    static std::vector<std::string> CommandesDesRangees(
        const std::vector<std::vector<std::string>>& r) {
        std::vector<std::string> c;
        for (const auto& rangee : r) {
            const long dixiemes = std::lround(std::stod(rangee.at(2)) * 10);
            char t[48];
            std::snprintf(t, sizeof t, "%s%c%02lx", rangee.at(1).c_str(), dixiemes < 0 ? '-' : '+',
                          static_cast<unsigned long>(std::labs(dixiemes)));
            c.push_back(t);
        }
        return c;
    }

    alimsim::PtyServer supply;
    fs::path dossier;
    rlim_t limiteFichiers = 0;  // non-zero: every file the program writes stops at that size
};

class Deroulement : public Run {};
class Statuts : public Run {};
class Interruption : public Run {};
class Verifie : public Run {};
class PortTenu : public Run {};

TEST_F(Deroulement, ReportRowsMatchWhatTheSupplyReceived) {
    Ecrit(dossier / "s.csv", Csv(3, "0.1"));
    ASSERT_EQ(Execute({"--port", supply.devicePath(), "--rapport", "rapport.csv", "s.csv"}), 0)
        << Erreur();
    const std::vector<std::string> attendu = {"r?", "A?",   "B?", "C?",   "s?", "v?", "v", "A+0a",
                                              "A?", "B+1e", "B?", "C-19", "C?", "v?", "v"};
    EXPECT_EQ(supply.commands(), attendu);
    EXPECT_FALSE(supply.with([](alimsim::Engine& e) { return e.state().keypadLocked; }));
    // Standard output is no terminal here: the report's own CSV, line by line.
    EXPECT_EQ(Sortie(), Rapport());
    const auto rangees = Rangees(Rapport());
    ASSERT_EQ(rangees.size(), 3u);
    const char* const sorties[3] = {"A", "B", "C"};
    const char* const valeurs[3] = {"1.0", "3.0", "-2.5"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& r = rangees[i];
        ASSERT_EQ(r.size(), 10u);
        EXPECT_EQ(r[0], std::to_string(i + 1));
        EXPECT_EQ(r[1], sorties[i]);
        EXPECT_EQ(r[2], valeurs[i]);
        EXPECT_EQ(r[3], std::to_string(100 * i));  // planned from the start, not accumulated
        EXPECT_GE(std::stoll(r[4]), 100 * i);      // never sent before its moment
        EXPECT_EQ(std::stoll(r[6]), std::stoll(r[4]) - std::stoll(r[3]));
        EXPECT_EQ(r[7], "accepte");
        EXPECT_EQ(r[8], valeurs[i]);  // read back from the supply
    }
    EXPECT_NE(Erreur().find("3 événements"), std::string::npos);
}

TEST_F(Deroulement, CsvVirguleWritesTheReportForASpreadsheet) {
    Ecrit(dossier / "s.csv", Csv(3, "0.1"));
    ASSERT_EQ(Execute({"--port", supply.devicePath(), "--rapport", "rapport.csv", "--csv",
                       "virgule", "s.csv"}),
              0)
        << Erreur();
    EXPECT_EQ(Sortie(), Rapport());
    const auto rangees = Rangees(Rapport(), false, ';');
    ASSERT_EQ(rangees.size(), 3u);
    const char* const valeurs[3] = {"1,0", "3,0", "-2,5"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& r = rangees[i];
        ASSERT_EQ(r.size(), 10u);
        EXPECT_EQ(r[2], valeurs[i]);
        EXPECT_EQ(r[5].size(), 12u);  // hh:mm:ss,mmm
        EXPECT_EQ(r[5][8], ',');
        EXPECT_EQ(r[7], "accepte");
        EXPECT_EQ(r[8], valeurs[i]);
    }
}

TEST_F(Deroulement, OnATerminalOneProgressLineRewrittenThenTheSummary) {
    Ecrit(dossier / "s.csv", Csv(3, "0.1"));
    int maitre = -1, esclave = -1;
    ASSERT_EQ(openpty(&maitre, &esclave, nullptr, nullptr, nullptr), 0);
    const pid_t pid = Lance({"--port", supply.devicePath(), "s.csv"}, "run", esclave);
    close(esclave);
    std::string ecran;
    char octets[256];
    // The terminal side reads until the program has closed its end (EIO).
    for (ssize_t n; (n = read(maitre, octets, sizeof octets)) > 0;) ecran.append(octets, n);
    close(maitre);
    EXPECT_EQ(Fin(pid), 0) << Erreur();
    EXPECT_EQ(ecran.find("ligne,sortie"), std::string::npos) << ecran;
    const std::size_t dernier = ecran.find("\r\033[Kévénement 3/3, cycle 1/1, écoulé ");
    ASSERT_NE(dernier, std::string::npos) << ecran;
    EXPECT_NE(ecran.find("\r\033[Kévénement 1/3"), std::string::npos) << ecran;
    // One line rewritten in place: no line end before the last rewrite.
    EXPECT_EQ(ecran.substr(0, dernier).find('\n'), std::string::npos) << ecran;
    EXPECT_NE(ecran.find("3 événements, retard max", dernier), std::string::npos) << ecran;
}

TEST_F(Deroulement, LoopPlaysTheListForEachCycleOnOneClock) {
    Ecrit(dossier / "s.csv", Csv(2, "0.1"));
    ASSERT_EQ(Execute({"--boucle", "3", "--rapport", "rapport.csv", "--port", supply.devicePath(),
                       "s.csv"}),
              0)
        << Erreur();
    EXPECT_EQ(Consignes(),
              (std::vector<std::string>{"A+0a", "B+1e", "A+0a", "B+1e", "A+0a", "B+1e"}));
    // Each row says its cycle, in a last column that only a loop run's report has.
    const auto rangees = Rangees(Rapport(), true);
    ASSERT_EQ(rangees.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(rangees[i].size(), 11u);
        EXPECT_EQ(rangees[i][3], std::to_string(100 * i));
        EXPECT_EQ(rangees[i][10], std::to_string(i / 2 + 1));
    }
    EXPECT_EQ(Sortie(), Rapport());
}

TEST_F(Deroulement, PortFromConfcomAndFinalStateInTheOrderABC) {
    CONFCOM conf{};
    std::memcpy(conf.Port, "Com1:", 5);
    Ecrit(dossier / "confcom.dat", std::string(reinterpret_cast<const char*>(&conf), sizeof conf));
    Ecrit(dossier / "s.csv", Csv(1, "0.1"));
    ASSERT_EQ(Execute({"--etat-final", "C=-1.0,a=2", "s.csv"}), 0) << Erreur();
    const std::vector<std::string> c = supply.commands();
    const std::vector<std::string> fin = {"A+0a", "A?", "v?", "v", "A+14", "A?", "C-0a", "C?"};
    ASSERT_GE(c.size(), fin.size());
    EXPECT_EQ(std::vector<std::string>(c.end() - static_cast<long>(fin.size()), c.end()), fin);
    const auto etat = supply.with([](alimsim::Engine& e) { return e.state(); });
    EXPECT_EQ(etat.out[0].value, 20u);
    EXPECT_EQ(etat.out[2].sign, '-');
    EXPECT_EQ(etat.out[2].value, 10u);
}

TEST_F(Deroulement, AbsoluteModeSendsWhenTheClockShowsEachTime) {
    SYSTEMTIME h;
    GetLocalTime(&h);
    if (h.wHour == 23 && h.wMinute == 59) GTEST_SKIP() << "too close to midnight";
    // Two tenths about a second and a half ahead.
    const int64_t jour =
        ((int64_t{h.wHour} * 60 + h.wMinute) * 60 + h.wSecond) * 1000 + h.wMilliseconds;
    std::string csv = "# mode: absolu\ntemps;sortie;valeur\n";
    int64_t prevus[2];
    for (int i = 0; i < 2; ++i) {
        const int64_t t = (jour + 1500 + 300 * i) / 100 * 100;
        prevus[i] = t;
        char ligne[64];
        std::snprintf(ligne, sizeof ligne, "%lld:%02lld:%02lld.%lld;B;+%d.0\n",
                      static_cast<long long>(t / 3600000), static_cast<long long>(t / 60000 % 60),
                      static_cast<long long>(t / 1000 % 60), static_cast<long long>(t / 100 % 10),
                      3 + i);
        csv += ligne;
    }
    Ecrit(dossier / "a.csv", csv);
    ASSERT_EQ(Execute({"--port", supply.devicePath(), "--rapport", "rapport.csv", "a.csv"}), 0)
        << Erreur();
    EXPECT_EQ(Consignes(), (std::vector<std::string>{"B+1e", "B+28"}));
    const auto rangees = Rangees(Rapport());
    ASSERT_EQ(rangees.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        // The local time each was sent at, as the program read it, is within its tenth or
        // after it, never before.
        const std::string& heure = rangees[i][5];
        int hh = 0, mm = 0, ss = 0, ms = 0;
        ASSERT_EQ(std::sscanf(heure.c_str(), "%d:%d:%d.%d", &hh, &mm, &ss, &ms), 4) << heure;
        EXPECT_GE(((int64_t{hh} * 60 + mm) * 60 + ss) * 1000 + ms, prevus[i]) << heure;
    }
}

// Usage and file errors: status 1, a message naming the fault, and not one byte on the line.
TEST_F(Statuts, UsageAndFileErrorsSendNothing) {
    Ecrit(dossier / "s.csv", Csv(3, "0.1"));
    Ecrit(dossier / "faux.csv", "temps;sortie;valeur\n0.1;A;1.0\n0.1;D;1.0\n");
    Ecrit(dossier / "nul.csv", "temps;sortie;valeur\n");
    EcritSeq(dossier / "abs.seq", {EvNumerote(1, 1, 0, 'A', '+', 10, kModeAbsolu)});
    EVENEMENT heure25 = EvNumerote(2, 0, 0, 'B', '+', 30, kModeAbsolu);
    heure25.Heure = 25;
    EcritSeq(dossier / "h25.seq", {EvNumerote(1, 1, 0, 'A', '+', 10, kModeAbsolu), heure25});
    EcritSeq(dossier / "d12.seq", {EvNumerote(1, 1, 12, 'A', '+', 10, kModeAbsolu)});
    EcritSeq(dossier / "nul.seq", {EvNumerote(1, 0, 0, 'A', '+', 10, kModeRelatif),
                                   EvNumerote(2, 1, 0, 'B', '+', 30, kModeRelatif)});
    // Images the window loads but the supply cannot play, the fault on the second event.
    struct Image {
        const char* nom;
        EVENEMENT evenement;
    };
    EVENEMENT heures100 = EvNumerote(2, 0, 1, 'A', '+', 10, kModeRelatif);
    heures100.Heure = 100;
    const Image images[] = {
        {"v200.seq", EvNumerote(2, 1, 0, 'A', '+', 2000, kModeRelatif)},
        {"signe.seq", EvNumerote(2, 1, 0, 'C', 'x', 50, kModeRelatif)},
        {"sortie.seq", EvNumerote(2, 1, 0, 'D', '+', 10, kModeRelatif)},
        {"negatif.seq", EvNumerote(2, 1, 0, 'C', '+', -5, kModeRelatif)},
        {"b0.seq", EvNumerote(2, 1, 0, 'B', '+', 0, kModeRelatif)},
        {"longue.seq", heures100},
    };
    for (const Image& i : images)
        EcritSeq(dossier / i.nom, {EvNumerote(1, 1, 0, 'A', '+', 10, kModeRelatif), i.evenement,
                                   EvNumerote(3, 1, 0, 'B', '+', 30, kModeRelatif)});
    // 10 MB of 0x01: 1001 events of output 0x01.
    Ecrit(dossier / "x01.seq", std::string(10 * 1024 * 1024, '\x01'));
    const std::string p = supply.devicePath();
    struct Cas {
        std::vector<std::string> args;
        std::string message;
    };
    const Cas cas[] = {
        {{}, "aucun fichier de séquence"},
        {{"--vite", "s.csv"}, "option inconnue"},
        {{"--port", p, "absent.csv"}, "absent.csv : fichier illisible"},
        {{"--port", p, "faux.csv"}, "faux.csv, ligne 3 :"},
        {{"--port", p, "nul.csv"}, "nul.csv : aucun événement"},
        {{"--port", p, "s.txt"}, "extension inconnue"},
        {{"--port", p, "--boucle", "2", "abs.seq"}, "mode relatif"},
        {{"--port", p, "--boucle", "-1", "s.csv"}, "--boucle"},
        {{"--port", p, "nul.seq"}, "nul.seq, ligne 1 : durée nulle"},
        {{"--port", p, "h25.seq"}, "h25.seq, ligne 2 : heure du jour invalide"},
        {{"--port", p, "d12.seq"}, "d12.seq, ligne 1 : dixième jamais atteint"},
        {{"--port", p, "v200.seq"}, "v200.seq, ligne 2 : valeur « +200.0 » hors de la plage"},
        {{"--verifie", "signe.seq"}, "signe.seq, ligne 2 : signe « x » inconnu"},
        {{"--verifie", "sortie.seq"}, "sortie.seq, ligne 2 : sortie « D » inconnue"},
        {{"--verifie", "negatif.seq"}, "negatif.seq, ligne 2 : valeur « +-0.5 »"},
        {{"--verifie", "b0.seq"}, "b0.seq, ligne 2 : valeur « +0.0 » hors de la plage"},
        {{"--verifie", "longue.seq"}, "longue.seq, ligne 2 :"},
        {{"--verifie", "x01.seq"}, "x01.seq, ligne 1 : sortie"},
        {{"--verifie", "--boucle", "9223372036854775807", "s.csv"},
         "--boucle 9223372036854775807 : 9223372036854775807 cycles de 0:00:00.3 durent plus"},
        {{"--port", "Com5:", "s.csv"}, "« Com5: » n'est pas un nom de port (Com1: à Com4:)"},
        {{"--port", "com9:", "s.csv"}, "« com9: » n'est pas un nom de port"},
        {{"--port", p, "--etat-final", "A=20", "s.csv"}, "--etat-final"},
        {{"--port", p, "--etat-final", "B=3,B=4", "s.csv"}, "deux fois"},
        // Neither --port nor confcom.dat: the file looked for, in the working folder.
        {{"s.csv"}, "aucun port : ni --port ni " + (dossier / "confcom.dat").string()},
        {{"--scpi=0", "--continue-sur-court-circuit"}, "ne va pas avec --scpi"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(Execute(c.args), 1);
        EXPECT_NE(Erreur().find(c.message), std::string::npos) << Erreur();
    }
    EXPECT_EQ(supply.rawReceived(), "");
}

TEST_F(Statuts, RefusedSetpointsEndTheRunWithStatus3) {
    // B refused by the supply, C accepted. (A value outside its output's range never gets this
    // far: the load refuses the file.)
    EcritSeq(dossier / "r.seq", {EvNumerote(1, 0, 1, 'B', '+', 30, kModeRelatif),
                                 EvNumerote(2, 0, 1, 'C', '-', 25, kModeRelatif)});
    supply.with([](alimsim::Engine& e) { e.setAnswer("B+1e", "Dep>"); });
    EXPECT_EQ(Execute({"--port", supply.devicePath(), "--rapport", "rapport.csv", "r.seq"}), 3)
        << Erreur();
    EXPECT_EQ(Consignes(), (std::vector<std::string>{"B+1e", "C-19"}));
    const auto rangees = Rangees(Rapport());
    ASSERT_EQ(rangees.size(), 2u);
    EXPECT_EQ(rangees[0][7], "refuse");
    EXPECT_EQ(rangees[0][8], "2.0");  // the supply's own value, read back after the refusal
    EXPECT_EQ(rangees[1][7], "accepte");
    EXPECT_NE(Erreur().find("1 refusés"), std::string::npos) << Erreur();
}

TEST_F(Statuts, ShortCircuitAtConnectIsRecordedAndItsSetpointsRefused) {
    Ecrit(dossier / "s.csv", Csv(3, "0.1"));
    supply.with([](alimsim::Engine& e) { e.state().shortMask = 4; });  // C
    EXPECT_EQ(Execute({"--port", supply.devicePath(), "--rapport", "rapport.csv", "s.csv"}), 3)
        << Erreur();
    const std::vector<std::string> c = supply.commands();
    ASSERT_GE(c.size(), 6u);
    // The read-back of C meets the short circuit and asks which outputs are shorted.
    EXPECT_EQ(std::vector<std::string>(c.begin(), c.begin() + 6),
              (std::vector<std::string>{"r?", "A?", "B?", "C?", "I?", "s?"}));
    const auto rangees = Rangees(Rapport());
    ASSERT_EQ(rangees.size(), 3u);
    EXPECT_EQ(rangees[0][7], "accepte");
    EXPECT_EQ(rangees[1][7], "accepte");
    EXPECT_EQ(rangees[2][7], "court-circuit");
    EXPECT_EQ(c.back(), "v");  // the run ended: the keypad is freed
}

TEST_F(Statuts, LostLinkEndsTheRunWithStatus2WhereItHappened) {
    Ecrit(dossier / "s.csv", Csv(3, "0.1"));
    // Each fault lands once event 1 is read back, so it meets event 2's setpoint.
    struct Panne {
        const char* nom;
        std::function<void(alimsim::PtyServer&)> applique;
    };
    const Panne pannes[] = {
        {"supply fallen silent",
         [](alimsim::PtyServer& p) {
             p.with([](alimsim::Engine& e) { e.faults().silent = true; });
         }},
        {"line hung up between the echo of its CR and the answer",
         [](alimsim::PtyServer& p) { p.hangUpAfter(5); }},
        {"babbling line",
         [](alimsim::PtyServer& p) {
             p.with([](alimsim::Engine& e) { e.faults().babble = true; });
         }},
    };
    for (const Panne& panne : pannes) {
        SCOPED_TRACE(panne.nom);
        supply.stop();
        supply.with([](alimsim::Engine& e) {
            e.faults() = {};
            e.state() = {};
            e.clearLog();
        });
        ASSERT_TRUE(supply.start());
        bool faite = false;
        supply.setOnCommand([&] {
            const std::vector<std::string> c = supply.commands();
            if (faite || c.size() < 2 || c[c.size() - 2] != "A+0a" || c.back() != "A?") return;
            faite = true;
            panne.applique(supply);
        });
        EXPECT_EQ(Execute({"--port", supply.devicePath(), "--rapport", "rapport.csv", "s.csv"}), 2);
        supply.setOnCommand(nullptr);
        const std::string erreur = Erreur();
        EXPECT_NE(erreur.find("n'est pas connectée"), std::string::npos) << erreur;
        EXPECT_NE(erreur.find("ligne 2"), std::string::npos) << erreur;
        const auto rangees = Rangees(Rapport());
        ASSERT_EQ(rangees.size(), 2u);
        EXPECT_EQ(rangees[0][7], "accepte");
        EXPECT_EQ(rangees[1][7], "liaison-perdue");
        // Nothing after the lost answer: no C, no keypad release.
        EXPECT_EQ(Consignes(), (std::vector<std::string>{"A+0a", "B+1e"}));
        EXPECT_EQ(supply.commands().back(), "B+1e");
    }
}

TEST_F(Statuts, SilentSupplyAtConnectIsStatus2) {
    Ecrit(dossier / "s.csv", Csv(3, "0.1"));
    supply.with([](alimsim::Engine& e) { e.faults().silent = true; });
    EXPECT_EQ(Execute({"--port", supply.devicePath(), "--rapport", "rapport.csv", "s.csv"}), 2);
    EXPECT_NE(Erreur().find("à la connexion"), std::string::npos) << Erreur();
    EXPECT_EQ(Rangees(Rapport()).size(), 0u);  // written all the same, with no row
    EXPECT_EQ(supply.commands(), (std::vector<std::string>{"r?"}));
}

TEST_F(Interruption, SignalMidRunStopsReleasesTheKeypadAndWritesTheReport) {
    Ecrit(dossier / "s.csv", Csv(30, "0.5"));
    // A closed terminal or a dropped ssh session (SIGHUP) and the quit key (SIGQUIT) too.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(signal);
        supply.clearLog();
        const pid_t pid = Lance({"--port", supply.devicePath(), "--rapport", "rapport.csv",
                                 "--etat-final", "C=0", "s.csv"});
        ASSERT_TRUE(Attend([&] { return Consignes().size() >= 2; }));
        kill(pid, signal);
        EXPECT_EQ(Fin(pid), 130) << Erreur();
        // The keypad freed, then the final state (a safe one, typically) sent all the same.
        const std::vector<std::string> c = supply.commands();
        ASSERT_GE(c.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(c.end() - 4, c.end()),
                  (std::vector<std::string>{"v?", "v", "C+00", "C?"}));
        EXPECT_FALSE(supply.with([](alimsim::Engine& e) { return e.state().keypadLocked; }));
        const auto rangees = Rangees(Rapport());
        EXPECT_EQ(rangees.size(), Consignes().size() - 1);
        EXPECT_LT(rangees.size(), 30u);
        EXPECT_NE(Erreur().find("interrompu"), std::string::npos);
    }
}

TEST_F(Interruption, OutputPipeClosedByItsReaderDoesNotStopTheRun) {
    // What `ondral-run f.csv | tee run.csv` meets when the terminal's interrupt ends tee first.
    Ecrit(dossier / "s.csv", Csv(3, "0.1"));
    int tube[2];
    ASSERT_EQ(pipe(tube), 0);
    close(tube[0]);
    const pid_t pid =
        Lance({"--port", supply.devicePath(), "--rapport", "rapport.csv", "s.csv"}, "run", tube[1]);
    close(tube[1]);
    EXPECT_EQ(Fin(pid), 0) << Erreur();
    EXPECT_EQ(supply.commands().back(), "v");
    EXPECT_EQ(Rangees(Rapport()).size(), 3u);
}

TEST_F(Verifie, PrintsTheEventsAndOpensNoPort) {
    Ecrit(dossier / "s.csv", Csv(3, "0:01.5"));
    // A port that cannot be opened: any attempt would end in status 2.
    EXPECT_EQ(Execute({"--verifie", "--port", "/nonexistent/port", "--boucle", "2", "s.csv"}), 0)
        << Erreur();
    const std::string sortie = Sortie();
    EXPECT_NE(sortie.find("3 événements, mode relatif"), std::string::npos) << sortie;
    EXPECT_NE(sortie.find("   3  0:00:01.5  C  -2.5 V"), std::string::npos) << sortie;
    // Two cycles of 4.5 s, the run ending at the last event's start.
    EXPECT_NE(sortie.find("Durée totale : 0:00:07.5"), std::string::npos) << sortie;
    EXPECT_EQ(Execute({"--verifie", "--port", supply.devicePath(), "s.csv"}), 0);
    EXPECT_EQ(supply.rawReceived(), "");
}

// The time of day "h:mm:ss.d" in ms.
int64_t Ms(const std::string& texte) {
    int h = 0, m = 0, sec = 0, d = 0;
    if (std::sscanf(texte.c_str(), "%d:%d:%d.%d", &h, &m, &sec, &d) != 4) return -1;
    return ((int64_t{h} * 60 + m) * 60 + sec) * 1000 + d * 100;
}

TEST_F(Verifie, AbsoluteTimesNotAfterTheOneBeforeSayTheRealWaitAndTheTotalCountsIt) {
    Ecrit(dossier / "a.csv",
          "# mode: absolu\ntemps;sortie;valeur\n10:00:00.0;A;1\n9:00:00.0;B;3\n9:00:00.0;B;4\n");
    ASSERT_EQ(Execute({"--verifie", "a.csv"}), 0) << Erreur();
    const std::string sortie = Sortie();
    EXPECT_NE(sortie.find("événement 2 : 9:00:00.0 n'est pas après l'événement 1 (10:00:00.0) ; "
                          "le déroulement l'attend le lendemain, 23:00:00.0 après l'événement 1"),
              std::string::npos)
        << sortie;
    EXPECT_NE(sortie.find("événement 3 : 9:00:00.0, la même heure que l'événement 2"),
              std::string::npos)
        << sortie;
    // The total is the wait for the first time from now, then 23 h to the second and none to
    // the third; whatever the time now, the two figures printed differ by 23 h.
    const std::string cle = "Durée totale : ";
    const std::size_t i = sortie.find(cle);
    ASSERT_NE(i, std::string::npos) << sortie;
    const std::size_t dont = sortie.find(", dont ", i);
    ASSERT_NE(dont, std::string::npos) << sortie;
    const int64_t total = Ms(sortie.substr(i + cle.size(), dont - i - cle.size()));
    const int64_t attente = Ms(sortie.substr(dont + 7));
    ASSERT_GE(attente, 0) << sortie;
    EXPECT_LT(attente, 86400000) << sortie;
    EXPECT_EQ(total - attente, 23 * 3600000LL) << sortie;
}

// A port that cannot be opened is named as it was given; "ComN:" is taken in any case.
TEST_F(Statuts, PortsAreNamedAsGivenAndComNamesTakenInAnyCase) {
    Ecrit(dossier / "s.csv", Csv(1, "0.1"));
    struct Cas {
        const char* port;
        const char* message;
    };
    const Cas cas[] = {
        {"/nonexistent", "impossible d'ouvrir le port /nonexistent : il n'existe pas"},
        {"/dev/null",
         "impossible d'ouvrir le port /dev/null : il est tenu par un autre "
         "programme, ou ce n'est pas un port série"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.port);
        EXPECT_EQ(Execute({"--port", c.port, "s.csv"}), 2);
        EXPECT_NE(Erreur().find(c.message), std::string::npos) << Erreur();
        EXPECT_EQ(Erreur().find("Com1:"), std::string::npos) << Erreur();
    }
    // ONDRAL_COM1 is the supply: "com1:" is that port, not a path in the working folder.
    EXPECT_EQ(Execute({"--port", "com1:", "s.csv"}), 0) << Erreur();
    EXPECT_EQ(Consignes(), (std::vector<std::string>{"A+0a"}));
}

TEST_F(PortTenu, SecondRunnerGetsStatus2AndTheFirstGoesOn) {
    Ecrit(dossier / "s.csv", Csv(6, "0.2"));
    const pid_t premier =
        Lance({"--port", supply.devicePath(), "--rapport", "rapport.csv", "s.csv"}, "premier");
    ASSERT_TRUE(Attend([&] { return !Consignes().empty(); }));
    EXPECT_EQ(Fin(Lance({"--port", supply.devicePath(), "s.csv"}, "second")), 2);
    EXPECT_NE(Erreur("second").find("tenu par un autre programme"), std::string::npos)
        << Erreur("second");
    EXPECT_EQ(Fin(premier), 0) << Erreur("premier");
    const auto rangees = Rangees(Rapport());
    ASSERT_EQ(rangees.size(), 6u);
    for (const auto& r : rangees) EXPECT_EQ(r[7], "accepte");
    EXPECT_EQ(Consignes().size(), 6u);
}

class RapportRun : public Run {};
class CourtCircuit : public Run {};
class Retenue : public Run {};
class Connexion : public Run {};
class ScpiArret : public Run {};

// A report that cannot be written is known before the port opens: status 1, the reason named,
// not one byte on the line, and whatever was at that path left as it was.
TEST_F(RapportRun, UnwritableTargetIsStatus1BeforeAnythingIsSent) {
    Ecrit(dossier / "s.csv", Csv(3, "0.1"));
    Ecrit(dossier / "lecture-seule.csv", "garder\n");
    chmod((dossier / "lecture-seule.csv").c_str(), 0444);
    fs::create_directory(dossier / "dossier");
    Ecrit(dossier / "cible.csv", "garder\n");
    // Another user's link, as one left in a shared folder such as /tmp.
    fs::create_symlink(dossier / "cible.csv", dossier / "lien.csv");
    const bool racine = geteuid() == 0;
    if (racine) {
        ASSERT_EQ(lchown((dossier / "lien.csv").c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(mkfifo((dossier / "tube").c_str(), 0644), 0);
    struct Cas {
        const char* rapport;
        const char* message;
    };
    std::vector<Cas> cas = {
        {"absent/r.csv", "No such file or directory"},
        {"dossier", "c'est un dossier"},
        {"lecture-seule.csv", "lecture seule"},
        {"s.csv", "fichier de séquence lui-même"},
        {"./s.csv", "fichier de séquence lui-même"},
        {"tube", "pas un fichier ordinaire"},  // and no wait for a reader
    };
    if (racine) cas.push_back({"lien.csv", "lien symbolique d'un autre utilisateur"});
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.rapport);
        EXPECT_EQ(Execute({"--port", supply.devicePath(), "--rapport", c.rapport, "s.csv"}), 1);
        EXPECT_NE(Erreur().find(std::string("--rapport ") + c.rapport + " : "), std::string::npos)
            << Erreur();
        EXPECT_NE(Erreur().find(c.message), std::string::npos) << Erreur();
    }
    EXPECT_EQ(supply.rawReceived(), "");
    EXPECT_EQ(Lit(dossier / "s.csv"), Csv(3, "0.1"));
    EXPECT_EQ(Lit(dossier / "lecture-seule.csv"), "garder\n");
    EXPECT_EQ(Lit(dossier / "cible.csv"), "garder\n");
    EXPECT_FALSE(fs::exists(dossier / "absent"));
}

// Killed mid-run, the program leaves a report that parses: the header, then whole rows, each
// one a setpoint the supply received, in order (the one in flight may lack its row).
TEST_F(RapportRun, KilledMidRunLeavesAValidCsvOfEveryRowSoFar) {
    Ecrit(dossier / "s.csv", Csv(30, "0.1"));
    const pid_t pid = Lance({"--port", supply.devicePath(), "--rapport", "rapport.csv", "s.csv"});
    ASSERT_TRUE(Attend([&] { return Consignes().size() >= 5; }));
    kill(pid, SIGKILL);
    EXPECT_EQ(Fin(pid), 200 + SIGKILL);
    const std::string csv = Rapport();
    ASSERT_FALSE(csv.empty());
    EXPECT_EQ(csv.back(), '\n');
    const auto rangees = Rangees(csv);
    const std::vector<std::string> recues = Consignes();
    ASSERT_GE(rangees.size() + 1, recues.size());
    ASSERT_LE(rangees.size(), recues.size());
    for (const auto& r : rangees) EXPECT_EQ(r.size(), 10u);
    EXPECT_EQ(CommandesDesRangees(rangees),
              std::vector<std::string>(recues.begin(), recues.begin() + rangees.size()));
}

// The disk fills up mid-run: one message naming the file and the reason, the run goes on to
// its end, the file keeps its whole rows so far, and the status is none of a clean run's.
TEST_F(RapportRun, DiskFullMidRunSaysItOnceGoesOnAndEndsWithStatus4) {
    Ecrit(dossier / "s.csv", Csv(8, "0.1"));
    limiteFichiers = 400;  // the header and a few rows
    EXPECT_EQ(Execute({"--port", supply.devicePath(), "--rapport", "rapport.csv", "s.csv"}), 4);
    limiteFichiers = 0;
    const std::string erreur = Erreur();
    const std::string message =
        "rapport.csv : écriture du rapport impossible (" + std::string(std::strerror(EFBIG)) + ")";
    const std::size_t premier = erreur.find(message);
    ASSERT_NE(premier, std::string::npos) << erreur;
    EXPECT_EQ(erreur.find(message, premier + 1), std::string::npos) << erreur;
    EXPECT_EQ(Consignes().size(), 8u);
    EXPECT_EQ(supply.commands().back(), "v");
    const std::string csv = Rapport();
    ASSERT_FALSE(csv.empty());
    EXPECT_EQ(csv.back(), '\n');
    const auto rangees = Rangees(csv);
    ASSERT_GT(rangees.size(), 0u);
    ASSERT_LT(rangees.size(), 8u);
    const std::vector<std::string> recues = Consignes();
    EXPECT_EQ(CommandesDesRangees(rangees),
              std::vector<std::string>(recues.begin(), recues.begin() + rangees.size()));
    EXPECT_NE(erreur.find("il s'arrête à " + std::to_string(rangees.size()) + " lignes"),
              std::string::npos)
        << erreur;
}

// B shorted once A's first setpoint is in, in a run of two cycles of A, B, C.
TEST_F(CourtCircuit, MidRunStopsTheRunUnlessAskedToGoOn) {
    Ecrit(dossier / "s.csv", Csv(3, "0.1"));
    struct Cas {
        bool continuer;
        std::vector<std::string> consignes;
        std::vector<std::string> issues;
    };
    const Cas cas[] = {
        // Stopped at the short: the keypad freed, then the final state.
        {false, {"B+1e", "A+00"}, {"accepte", "court-circuit"}},
        {true,
         {"B+1e", "C-19", "A+0a", "B+1e", "C-19", "A+00"},
         {"accepte", "court-circuit", "accepte", "accepte", "court-circuit", "accepte"}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.continuer);
        supply.stop();
        supply.with([](alimsim::Engine& e) {
            e.state() = {};
            e.clearLog();
        });
        ASSERT_TRUE(supply.start());
        supply.setOnCommand([&] {
            if (supply.commands().back() == "A+0a")
                supply.with([](alimsim::Engine& e) { e.state().shortMask = 2; });
        });
        std::vector<std::string> args = {"--port",    supply.devicePath(), "--boucle",     "2",
                                         "--rapport", "rapport.csv",       "--etat-final", "A=0",
                                         "s.csv"};
        if (c.continuer) args.insert(args.begin(), "--continue-sur-court-circuit");
        EXPECT_EQ(Execute(args), 3) << Erreur();
        supply.setOnCommand(nullptr);
        std::vector<std::string> consignes = {"A+0a"};
        consignes.insert(consignes.end(), c.consignes.begin(), c.consignes.end());
        EXPECT_EQ(Consignes(), consignes);
        const auto rangees = Rangees(Rapport(), true);
        std::vector<std::string> issues;
        for (const auto& r : rangees) issues.push_back(r.at(7));
        EXPECT_EQ(issues, c.issues);
        EXPECT_FALSE(supply.with([](alimsim::Engine& e) { return e.state().keypadLocked; }));
        EXPECT_EQ(Erreur().find("court-circuit sur la sortie B, ligne 2") != std::string::npos,
                  !c.continuer)
            << Erreur();
    }
}

// Held up mid-run, six steps' worth, by a stopped process or by a supply slow to answer for a
// while: the run goes on with the next event and each later one a full step after the one
// before. What the program decided, read from its own report.
TEST_F(Retenue, StallMovesTheTimeBaseInsteadOfBursting) {
    constexpr int64_t kPasMs = 200;
    constexpr int kTenueMs = 1200;
    Ecrit(dossier / "s.csv", Csv(16, "0.2"));
    struct Cas {
        const char* nom;
        bool arretProcessus;  // else six exchanges of 300 ms once three setpoints are in
        int64_t retenuMin;    // of the hold, what the run must have absorbed at least
    };
    const Cas cas[] = {
        {"SIGSTOP then SIGCONT", true, kTenueMs - kPasMs},
        // 1.8 s of exchanges over four steps, less what fell short of a step and was caught up.
        {"slow supply", false, 3 * kPasMs},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        supply.stop();
        supply.with([](alimsim::Engine& e) {
            e.state() = {};
            e.clearLog();
        });
        ASSERT_TRUE(supply.start());
        int lentes = -1;  // answers still to delay, once started
        if (!c.arretProcessus)
            supply.setOnCommand([&] {
                // Called once each answer is out: the delay applies from the next command on.
                if (lentes < 0 && Consignes().size() == 3) lentes = 6;
                if (lentes >= 0)
                    supply.with([&](alimsim::Engine& e) {
                        e.faults().answerDelayMs = lentes-- > 0 ? 300 : 0;
                    });
            });
        const pid_t pid =
            Lance({"--port", supply.devicePath(), "--rapport", "rapport.csv", "s.csv"});
        if (c.arretProcessus) {
            ASSERT_TRUE(Attend([&] { return Consignes().size() >= 3; }));
            kill(pid, SIGSTOP);
            std::this_thread::sleep_for(std::chrono::milliseconds(kTenueMs));
            kill(pid, SIGCONT);
        }
        ASSERT_EQ(Fin(pid), 0) << Erreur();
        supply.setOnCommand(nullptr);
        const auto rangees = Rangees(Rapport());
        ASSERT_EQ(rangees.size(), 16u);
        struct Rangee {
            int64_t prevu, envoye, retenu;
        };
        std::vector<Rangee> r;
        for (const auto& l : rangees) {
            EXPECT_EQ(l.at(7), "accepte");
            r.push_back({std::stoll(l.at(3)), std::stoll(l.at(4)), std::stoll(l.at(9))});
        }
        for (std::size_t i = 0; i < r.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(r[i].prevu, kPasMs * static_cast<int64_t>(i));  // the plan stays the file's
            // Never before its moment on the moved time base, and never a whole step after it:
            // lateness of a step or more moves the base instead of being caught up.
            const int64_t retard = r[i].envoye - (r[i].prevu + r[i].retenu);
            EXPECT_GE(retard, 0);
            EXPECT_LT(retard, kPasMs);
            if (i + 1 < r.size()) {
                EXPECT_GE(r[i + 1].retenu, r[i].retenu);
                EXPECT_GE(r[i + 1].envoye - r[i].envoye, kPasMs - retard);
            }
        }
        EXPECT_GE(r.back().retenu, c.retenuMin);
        EXPECT_NE(Erreur().find(", retenu " + std::to_string(r.back().retenu) + " ms"),
                  std::string::npos)
            << Erreur();
    }
}

// The program held (SIGSTOP) while its setpoint's answer is on its way: once it runs again the
// whole answer lies waiting, and the stall is no time the line took. The answer phase cut it
// after its first byte, at its 1.2 s bound, and judged that junk a lost link.
TEST_F(Retenue, AStallWhileAnAnswerComesIsNoLostLink) {
    Ecrit(dossier / "s.csv", Csv(1, "0.1"));
    supply.with([](alimsim::Engine& e) { return e.faults().answerDelayMs = 150; });
    const pid_t pid = Lance({"--port", supply.devicePath(), "s.csv"});
    // Held once the setpoint's CR is in, while its answer is still delayed at the supply.
    ASSERT_TRUE(Attend([&] { return supply.rawReceived().find("A+0a\r") != std::string::npos; }));
    kill(pid, SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    kill(pid, SIGCONT);
    EXPECT_EQ(Fin(pid), 0) << Erreur();
    EXPECT_NE(Sortie().find(",accepte,1.0"), std::string::npos) << Sortie();
}

// SIGINT while a slow supply (300 ms an answer) is connected to: the exchange in progress ends,
// then nothing more is sent but the release of a keypad the program itself locked.
TEST_F(Connexion, SignalDuringTheConnectStopsAfterTheExchangeInProgress) {
    Ecrit(dossier / "s.csv", Csv(3, "0.1"));
    // The supply restarts for each case, maybe on another device: --port is added then.
    struct Cas {
        std::vector<std::string> args;
        const char* pendant;  // the exchange the signal lands in
        std::vector<std::string> envoyees;
    };
    const Cas cas[] = {
        {{"--rapport", "rapport.csv", "s.csv"}, "r?", {"r?"}},
        {{"s.csv"}, "B?", {"r?", "A?", "B?"}},
        // The lock answered and made: freed again.
        {{"s.csv"}, "v?", {"r?", "A?", "B?", "C?", "s?", "v?", "v", "v?", "v"}},
        {{"--scpi=0"}, "A?", {"r?", "A?"}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.pendant);
        supply.stop();
        supply.with([](alimsim::Engine& e) {
            e.state() = {};
            e.clearLog();
            e.faults().answerDelayMs = 300;
        });
        ASSERT_TRUE(supply.start());
        std::vector<std::string> args = {"--port", supply.devicePath()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const pid_t pid = Lance(args);
        ASSERT_TRUE(Attend(
            [&] {
                const std::vector<std::string> r = supply.commands();
                return !r.empty() && r.back() == c.pendant;
            },
            20000))
            << ::testing::PrintToString(supply.commands()) << Erreur() << Sortie();
        kill(pid, SIGINT);
        EXPECT_EQ(Fin(pid), 130) << Erreur();
        EXPECT_EQ(supply.commands(), c.envoyees);
        EXPECT_FALSE(supply.with([](alimsim::Engine& e) { return e.state().keypadLocked; }));
        EXPECT_NE(Erreur().find("interrompu"), std::string::npos) << Erreur();
    }
    EXPECT_EQ(Rangees(Rapport()).size(), 0u);
}

// Clients that keep locking the keypad and setting B while a signal ends the server: they are
// closed before the keypad is freed, so the release is the last thing the supply receives.
TEST_F(ScpiArret, SignalClosesTheClientsBeforeTheKeypadIsFreed) {
    for (int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(signal);
        supply.stop();
        supply.with([](alimsim::Engine& e) {
            e.state() = {};
            e.clearLog();
        });
        ASSERT_TRUE(supply.start());
        int tube[2];
        ASSERT_EQ(pipe2(tube, O_CLOEXEC), 0);
        const pid_t pid = Lance({"--scpi=0", "--port", supply.devicePath()}, "run", tube[1]);
        close(tube[1]);
        std::string ligne;
        for (char o = 0; read(tube[0], &o, 1) == 1 && o != '\n';) ligne += o;
        close(tube[0]);
        ASSERT_EQ(ligne.rfind("SCPI 127.0.0.1:", 0), 0u) << ligne << Erreur();
        const uint16_t port = static_cast<uint16_t>(std::atoi(ligne.c_str() + 15));
        std::atomic<int> fermes{0};
        std::atomic<bool> fin{false};
        std::vector<std::thread> clients;
        for (int i = 0; i < 3; ++i)
            clients.emplace_back([&] {
                const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_port = htons(port);
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
                    const std::string l = "SYST:KLOC ON;APPL B,4.1\n";
                    while (!fin && send(fd, l.data(), l.size(), MSG_NOSIGNAL) > 0) {
                        // Answers are read as they come, so no client is a slow reader.
                        pollfd p{fd, POLLIN, 0};
                        char octets[512];
                        if (poll(&p, 1, 5) > 0 && recv(fd, octets, sizeof octets, 0) <= 0) {
                            ++fermes;
                            break;
                        }
                    }
                }
                close(fd);
            });
        const auto consignesB = [&] {
            std::size_t n = 0;
            for (const std::string& x : supply.commands()) n += x == "B+29";
            return n;
        };
        const bool envoient = Attend([&] { return consignesB() >= 6; });
        kill(pid, signal);
        const int statut = Fin(pid);
        fin = true;
        for (std::thread& t : clients) t.join();
        ASSERT_TRUE(envoient);
        EXPECT_EQ(statut, 0) << Erreur();
        EXPECT_EQ(fermes, 3);
        // What the program wrote before it ended may still be on its way through the line.
        EXPECT_TRUE(Attend(
            [&] {
                const std::vector<std::string> c = supply.commands();
                return c.size() >= 2 && c.back() == "v" && c[c.size() - 2] == "v?" &&
                       !supply.with([](alimsim::Engine& e) { return e.state().keypadLocked; });
            },
            3000))
            << supply.commands().back();
    }
}

}  // namespace
