// The SCPI transport both programs drive, in process and pass by pass: clients on plain sockets
// of this process, the target the windowless session over the simulated supply on a
// pseudo-terminal.
#include "remote/transport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../client_tcp.h"
#include "alimsim/server.h"
#include "ciblesession.h"
#include "link/session.h"
#include "system/clock.h"

namespace fs = std::filesystem;

namespace {

constexpr int kGardeMs = ClientTcp::kGardeMs;

// As much of `reste` as the socket takes now, without waiting.
void Pousse(int fd, std::string& reste) {
    while (!reste.empty()) {
        const ssize_t n = send(fd, reste.data(), reste.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0) return;
        reste.erase(0, static_cast<std::size_t>(n));
    }
}

// What the socket holds now, without waiting.
std::string Vide(int fd) {
    std::string recu;
    char octets[4096];
    for (;;) {
        const ssize_t n = recv(fd, octets, sizeof octets, MSG_DONTWAIT);
        if (n <= 0) return recu;
        recu.append(octets, static_cast<std::size_t>(n));
    }
}

// Whether the server closed the client cleanly (end of stream, not a reset) after what it
// received.
bool FermeProprement(int fd, std::string& recu) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, kGardeMs) <= 0) return false;
        char octets[256];
        const ssize_t n = recv(fd, octets, sizeof octets, 0);
        if (n == 0) return true;
        if (n < 0) return false;
        recu.append(octets, static_cast<std::size_t>(n));
    }
}

std::string Repete(const std::string& commande, int n, char entre = ';') {
    std::string l = commande;
    for (int i = 1; i < n; ++i) l += entre + commande;
    return l;
}

// A target whose measure runs `pendant` once, after its exchange: as the window's target may
// run a box's event loop, and the server's passes inside it.
class CibleImbriquee : public CIBLESESSION {
  public:
    using CIBLESESSION::CIBLESESSION;
    std::function<void()> pendant;
    ISSUESCPI Mesure(char lettre, int32_t& dixiemes) override {
        const ISSUESCPI issue = CIBLESESSION::Mesure(lettre, dixiemes);
        if (pendant) {
            const std::function<void()> f = std::move(pendant);
            pendant = nullptr;
            f();
        }
        return issue;
    }
};

class Transport : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(supply.start());
        setenv("ONDRAL_COM1", supply.devicePath().c_str(), 1);
        ASSERT_EQ(OuvreSession(session, "Com1:"), kFait);
        ASSERT_EQ(serveur.Ecoute("127.0.0.1", 0), ISSUEECOUTE::Faite);
        supply.clearLog();
    }
    void TearDown() override {
        serveur.Ferme();
        FermeSession(session);
        supply.stop();
    }
    // Passes until `n` clients are in, within a bound of passes.
    bool AttendClients(int n) {
        for (int i = 0; i < 1000 && serveur.NombreClients() != n; ++i)
            static_cast<void>(serveur.Passe(kGardeMs));
        return serveur.NombreClients() == n;
    }
    // Passes until the client has a line (or the end) to read, then reads it.
    std::string Reponse(ClientTcp& c) {
        for (int i = 0; i < 2000 && !c.Pret(); ++i) static_cast<void>(serveur.Passe(10));
        return c.Ligne(0);
    }
    std::string Requete(ClientTcp& c, const std::string& ligne) {
        if (!c.Envoie(ligne + "\n")) return "<envoi impossible>";
        return Reponse(c);
    }
    int Erreur(ClientTcp& c) { return std::atoi(Requete(c, "SYST:ERR?").c_str()); }
    std::vector<std::string> Consignes() {
        std::vector<std::string> c;
        for (const std::string& x : supply.commands())
            if (x.size() == 4 && x[0] >= 'A' && x[0] <= 'C') c.push_back(x);
        return c;
    }
    static bool Identite(const std::string& ligne) {
        return ligne.rfind("Kalvor,Ondral,KALVOR 3,", 0) == 0;
    }

    alimsim::PtyServer supply;
    SESSION session;
    CibleImbriquee cible{session, nullptr};
    TRANSPORTSCPI serveur{cible};
};

class TransportEcoute : public Transport {};
class TransportClients : public Transport {};
class TransportFinEnvoi : public Transport {};
class TransportFlot : public Transport {};
class TransportPasse : public Transport {};

TEST(TransportAdresse, LocalIsJudgedOnWhatTheAddressMeans) {
    const struct {
        const char* adresse;
        bool locale;
        const char* ecoutee;  // null: not a numeric address
    } cas[] = {
        {"127.0.0.1", true, "127.0.0.1"},
        {"127.1", true, "127.0.0.1"},
        {"127.255.0.3", true, "127.255.0.3"},
        {"::1", true, "::1"},
        {"0:0::1", true, "::1"},
        {"::ffff:127.0.0.1", true, "127.0.0.1"},
        {"0.0.0.0", false, "0.0.0.0"},
        {"::", false, "::"},
        {"128.0.0.1", false, "128.0.0.1"},
        {"::ffff:10.0.0.1", false, "10.0.0.1"},
        {"10.0.0.1", false, "10.0.0.1"},
        {"localhost", false, nullptr},
        {"", false, nullptr},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.adresse);
        EXPECT_EQ(EstAdresseLocale(k.adresse), k.locale);
        std::string nue;
        EXPECT_EQ(AdresseEcoutee(k.adresse, nue), k.ecoutee != nullptr);
        if (k.ecoutee != nullptr) {
            EXPECT_EQ(nue, k.ecoutee);
        }
    }
}

// Another form of a loopback address listens on what it means, and is served there; what it
// cannot listen on says why; listening again drops the clients and closes the old port.
TEST_F(TransportEcoute, ListensOnWhatTheAddressMeansOrSaysWhyNot) {
    for (const char* adresse : {"127.1", "::ffff:127.0.0.1", "127.0.0.1"}) {
        SCOPED_TRACE(adresse);
        ASSERT_EQ(serveur.Ecoute(adresse, 0), ISSUEECOUTE::Faite);
        EXPECT_EQ(serveur.Adresse(), "127.0.0.1");
        EXPECT_EQ(serveur.Point(), "127.0.0.1:" + std::to_string(serveur.Port()));
        ClientTcp c(serveur.Port());
        EXPECT_TRUE(Identite(Requete(c, "*IDN?")));
    }
    const uint16_t ancien = serveur.Port();
    ClientTcp reste(ancien);
    ASSERT_TRUE(AttendClients(1));
    TRANSPORTSCPI occupant(cible);
    EXPECT_EQ(occupant.Ecoute("127.0.0.1", ancien), ISSUEECOUTE::PortPris);
    EXPECT_EQ(occupant.ErreurEcoute(), EADDRINUSE);
    EXPECT_FALSE(occupant.Actif());
    EXPECT_EQ(occupant.Ecoute("192.0.2.1", 0), ISSUEECOUTE::AdresseAbsente);
    EXPECT_EQ(occupant.Ecoute("rig.local", 0), ISSUEECOUTE::AdresseInvalide);
    EXPECT_EQ(occupant.Ecoute("127.0.0.1", 0), ISSUEECOUTE::Faite);
    // Listening again: the client dropped at once, nothing left on the old port.
    ASSERT_EQ(serveur.Ecoute("127.0.0.1", 0), ISSUEECOUTE::Faite);
    EXPECT_NE(serveur.Port(), ancien);
    EXPECT_EQ(serveur.NombreClients(), 0);
    EXPECT_EQ(reste.Ligne(), "<fermé>");
    ClientTcp tard(ancien);
    EXPECT_FALSE(tard.Connecte());
    // IPv6 where the machine has it: the address within brackets before the port.
    if (serveur.Ecoute("::1", 0) == ISSUEECOUTE::Faite) {
        EXPECT_EQ(serveur.Adresse(), "::1");
        EXPECT_EQ(serveur.Point(), "[::1]:" + std::to_string(serveur.Port()));
    }
    serveur.Ferme();
    EXPECT_FALSE(serveur.Actif());
    EXPECT_EQ(serveur.Port(), 0);
}

TEST_F(TransportClients, EachClientHasItsOwnErrorQueue) {
    ClientTcp un(serveur.Port()), deux(serveur.Port());
    ASSERT_TRUE(un.Envoie("APPL A,-1.0\n"));
    ASSERT_TRUE(deux.Envoie("FOO:BAR\n"));
    EXPECT_EQ(Erreur(deux), -113);
    EXPECT_EQ(Erreur(deux), 0);
    EXPECT_EQ(Erreur(un), -222);
    EXPECT_EQ(Erreur(un), 0);
}

// A client with Nagle on (PyVISA's default) sends a line with no answer, then its query: the query
// leaves only once the first line is acknowledged. The server's end of each client answers
// without coalescing, and after each read acknowledges at once, also once query and answer have
// put the connection in the kernel's interactive mode, where the ACK would otherwise wait for
// the delayed-ACK timer.
TEST_F(TransportClients, EveryReadIsAcknowledgedAtOnceAndAnswersAreNotCoalesced) {
    ClientTcp c(serveur.Port());
    ASSERT_TRUE(AttendClients(1));
    DESCRIPTEURSCPI d[TRANSPORTSCPI::kDescripteursMax];
    ASSERT_EQ(serveur.Descripteurs(d), 2);
    const int fd = d[1].fd;
    const auto option = [fd](int nom) {
        int v = -1;
        socklen_t n = sizeof v;
        return getsockopt(fd, IPPROTO_TCP, nom, &v, &n) == 0 ? v : -1;
    };
    EXPECT_EQ(option(TCP_NODELAY), 1);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Identite(Requete(c, "*IDN?")));
    for (const char* ligne : {"*CLS", "*ESE 0"}) {
        const uint64_t avant = serveur.LignesExecutees();
        ASSERT_TRUE(c.Envoie(std::string(ligne) + "\n"));
        for (int i = 0; i < 1000 && serveur.LignesExecutees() == avant; ++i)
            static_cast<void>(serveur.Passe(kGardeMs));
        ASSERT_GT(serveur.LignesExecutees(), avant);
        EXPECT_EQ(option(TCP_QUICKACK), 1) << ligne;
    }
    EXPECT_EQ(option(TCP_NODELAY), 1);
}

// As a lab tool opens and asks at once: its query's read gets the reason, then a clean end; the
// four go on; a slot freed is taken again at once (the close is read before the newcomer is
// judged).
TEST_F(TransportClients, AFifthIsToldTheServerIsFullAndTheFourGoOn) {
    std::vector<std::unique_ptr<ClientTcp>> clients;
    for (int i = 0; i < kClientsScpiMax; ++i) {
        clients.push_back(std::make_unique<ClientTcp>(serveur.Port()));
        EXPECT_TRUE(Identite(Requete(*clients.back(), "*IDN?"))) << i;
    }
    ClientTcp cinquieme(serveur.Port());
    ASSERT_TRUE(cinquieme.Envoie("*IDN?\n"));
    EXPECT_EQ(Reponse(cinquieme) + "\n", LigneServeurPlein());
    std::string reste;
    EXPECT_TRUE(FermeProprement(cinquieme.Fd(), reste));
    EXPECT_EQ(reste, "");
    cinquieme.Ferme();
    EXPECT_EQ(serveur.Refuses(), 1u);
    EXPECT_EQ(serveur.NombreClients(), kClientsScpiMax);
    for (auto& c : clients) EXPECT_TRUE(Identite(Requete(*c, "*IDN?")));
    // One that leaves before even reading the line.
    {
        ClientTcp part(serveur.Port());
        for (int i = 0; i < 100 && serveur.Refuses() < 2; ++i)
            static_cast<void>(serveur.Passe(kGardeMs));
    }
    EXPECT_EQ(serveur.Refuses(), 2u);
    clients.pop_back();
    ClientTcp suivant(serveur.Port());
    EXPECT_TRUE(Identite(Requete(suivant, "*IDN?")));
    EXPECT_EQ(serveur.Refuses(), 2u);
    // The refused ones' descriptors were closed and none is left to wait for.
    for (int i = 0; i < 10; ++i) static_cast<void>(serveur.Passe(0));
    EXPECT_EQ(serveur.ProchaineEcheanceMs(), -1);
}

TEST_F(TransportClients, ACloseAndANewcomerInOnePassGiveTheSlotToTheNewcomer) {
    std::vector<std::unique_ptr<ClientTcp>> clients;
    for (int i = 0; i < kClientsScpiMax; ++i) {
        clients.push_back(std::make_unique<ClientTcp>(serveur.Port()));
        ASSERT_TRUE(AttendClients(i + 1));
    }
    // Both are waiting when the pass looks: the leaver's close and the newcomer's connection.
    clients[1].reset();
    ClientTcp nouveau(serveur.Port());
    ASSERT_TRUE(nouveau.Envoie("*IDN?\n"));
    const BILANPASSE b = serveur.Passe(kGardeMs);
    EXPECT_EQ(b.refuses, 0);
    EXPECT_EQ(serveur.NombreClients(), kClientsScpiMax);
    EXPECT_TRUE(Identite(Reponse(nouveau)));
}

// A script that asks, reads, leaves and comes back at once, thirty times, beside three clients
// that hold their slots: its slot is free each time it comes back.
TEST_F(TransportClients, ThirtyReconnectionsStraightAfterALeaveAreAccepted) {
    std::vector<std::unique_ptr<ClientTcp>> autres;
    for (int i = 0; i + 1 < kClientsScpiMax; ++i) {
        autres.push_back(std::make_unique<ClientTcp>(serveur.Port()));
        ASSERT_TRUE(AttendClients(i + 1));
    }
    int acceptes = 0;
    for (int tour = 0; tour < 30; ++tour) {
        ClientTcp c(serveur.Port());
        ASSERT_TRUE(c.Connecte());
        acceptes += Identite(Requete(c, "*IDN?"));
    }
    EXPECT_EQ(acceptes, 30);
    EXPECT_EQ(serveur.Refuses(), 0u);
}

TEST_F(TransportClients, TheFifthGetsOneLineAndACleanCloseUnlessAClientIsSilentLongEnough) {
    int64_t maintenant = 1000000;
    serveur.RegleHorloge([&] { return maintenant; });
    std::vector<std::string> journal;
    serveur.RegleJournal([&](const std::string& t) { journal.push_back(t); });
    std::vector<std::unique_ptr<ClientTcp>> clients;
    for (int i = 0; i < kClientsScpiMax; ++i) {
        clients.push_back(std::make_unique<ClientTcp>(serveur.Port()));
        ASSERT_TRUE(AttendClients(i + 1));
        maintenant += 1000;  // connected 1 s apart
    }
    // Client 0 speaks later, so client 1 is the one silent longest.
    ASSERT_EQ(Requete(*clients[0], "*OPC?"), "1");
    maintenant = 1000000 + 1000 + kSilenceMaxClientMs - 1;

    // A fifth that sends at once, one millisecond short of client 1's bound: the line, then an
    // end of stream (its query read and dropped, never a reset).
    {
        ClientTcp cinquieme(serveur.Port());
        ASSERT_TRUE(cinquieme.Envoie("*IDN?\n"));
        int refuses = 0;
        for (int i = 0; i < 10 && refuses == 0; ++i) refuses = serveur.Passe(kGardeMs).refuses;
        EXPECT_EQ(refuses, 1);
        std::string recu;
        EXPECT_TRUE(FermeProprement(cinquieme.Fd(), recu));
        EXPECT_EQ(recu, LigneServeurPlein());
        EXPECT_EQ(serveur.NombreClients(), kClientsScpiMax);
    }
    EXPECT_TRUE(journal.empty());
    // At the bound, client 1 gives up its slot and the newcomer is served there.
    maintenant += 1;
    ClientTcp sixieme(serveur.Port());
    ASSERT_TRUE(sixieme.Envoie("*IDN?\n"));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(serveur.Passe(i == 0 ? kGardeMs : 0).refuses, 0);
    EXPECT_TRUE(Identite(sixieme.Ligne()));
    EXPECT_EQ(clients[1]->Ligne(), "<fermé>");
    EXPECT_EQ(serveur.NombreClients(), kClientsScpiMax);
    EXPECT_EQ(serveur.Refuses(), 1u);
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].rfind("client 2 congédié : rien reçu depuis 60 s", 0), 0u) << journal[0];
    // The other three keep theirs.
    for (int i : {0, 2, 3}) ASSERT_TRUE(clients[i]->Envoie("*OPC?\n"));
    for (int i = 0; i < 10; ++i) static_cast<void>(serveur.Passe(i == 0 ? kGardeMs : 0));
    for (int i : {0, 2, 3}) EXPECT_EQ(clients[i]->Ligne(), "1") << i;
}

// `printf '...' | nc -N`, socat, a Python send and shutdown, in turns, taken in before it sends
// or sending before the server has even seen it: every answer, each time, then the server's own
// clean close.
TEST_F(TransportFinEnvoi, ClientsThatSendAndCloseAtOnceGetEveryAnswer) {
    for (int tour = 0; tour < 20; ++tour) {
        SCOPED_TRACE(tour);
        ClientTcp c(serveur.Port());
        ASSERT_TRUE(c.Connecte());
        if (tour % 2 == 0) {
            ASSERT_TRUE(AttendClients(1));
        }
        ASSERT_TRUE(c.Envoie("*IDN?\nAPPL? B\nMEAS? B\nAPPL C,1\n"));
        c.FinEnvoi();
        EXPECT_TRUE(Identite(Reponse(c)));
        EXPECT_EQ(Reponse(c), "+2.0");
        EXPECT_EQ(Reponse(c), "+2.0");
        // A clean end of stream, not a reset.
        for (int i = 0; i < 2000 && !c.Pret(); ++i) static_cast<void>(serveur.Passe(10));
        std::string reste;
        EXPECT_TRUE(FermeProprement(c.Fd(), reste));
        EXPECT_EQ(reste, "");
        ASSERT_TRUE(AttendClients(0));
    }
    EXPECT_EQ(Consignes(), std::vector<std::string>(20, "C+0a"));
}

// More than the server holds at once, then the end of sending, the client reading nothing until
// it is all sent: every answer, then the close.
TEST_F(TransportFinEnvoi, ALongBurstThenTheEndOfSendingIsAnsweredWhole) {
    constexpr int kLignes = 2000;  // 12 kB, three times what is read at a time
    ClientTcp c(serveur.Port());
    ASSERT_TRUE(AttendClients(1));
    std::string flot = Repete("*OPC?", kLignes, '\n') + "\n";
    for (int i = 0; i < 100000 && !flot.empty(); ++i) {
        Pousse(c.Fd(), flot);
        static_cast<void>(serveur.Passe(0));
    }
    ASSERT_TRUE(flot.empty());
    c.FinEnvoi();
    std::string recu;
    for (int i = 0; i < 100000 && serveur.NombreClients() > 0; ++i) {
        static_cast<void>(serveur.Passe(10));
        recu += Vide(c.Fd());
    }
    std::string reste;
    EXPECT_TRUE(FermeProprement(c.Fd(), reste));
    EXPECT_EQ(recu + reste, Repete("1", kLignes, '\n') + "\n");
}

TEST_F(TransportFinEnvoi, ClosedSendingSideStillRunsWholeLinesOnly) {
    ClientTcp c(serveur.Port());
    // The lines, then the end of what it sends; an unended last line may be a cut one and is
    // not run.
    ASSERT_TRUE(c.Envoie("APPL B,4.0\nMEAS? B\nAPPL C,5.0"));
    c.FinEnvoi();
    EXPECT_EQ(Reponse(c), "+4.0");
    EXPECT_EQ(Reponse(c), "<fermé>");
    EXPECT_EQ(Consignes(), (std::vector<std::string>{"B+28"}));
}

// A client that sends setpoints and closes its socket at once, reading nothing: they still run.
TEST_F(TransportFinEnvoi, LinesSentJustBeforeLeavingStillRun) {
    auto c = std::make_unique<ClientTcp>(serveur.Port());
    ASSERT_TRUE(AttendClients(1));
    ASSERT_TRUE(c->Envoie("APPL B,3.3\nAPPL C,-1\n"));
    c.reset();
    ASSERT_TRUE(AttendClients(0));
    EXPECT_EQ(Consignes(), (std::vector<std::string>{"B+21", "C-0a"}));
}

TEST_F(TransportFlot, AFloodingClientDoesNotStarveAnother) {
    constexpr int kLignes = 10000;
    ClientTcp inonde(serveur.Port());
    ASSERT_TRUE(AttendClients(1));
    ClientTcp autre(serveur.Port());
    ASSERT_TRUE(AttendClients(2));  // slots 0 and 1, in that order
    std::string flot;
    for (int i = 0; i < kLignes; ++i) flot += "GARBAGE:NONSENSE " + std::to_string(i) + "\n";
    int lignesInonde = 0, plusLongues = 0;
    bool demande = false, servi = false;
    for (int passe = 0; passe < 100000 && lignesInonde < kLignes; ++passe) {
        Pousse(inonde.Fd(), flot);
        if (!demande && lignesInonde >= 100) demande = autre.Envoie("*IDN?\n");
        const BILANPASSE b = serveur.Passe(demande && !servi ? kGardeMs : 0);
        if (b.lignes[0] > kLignesParPasse) ++plusLongues;
        lignesInonde += b.lignes[0];
        if (b.lignes[1] > 0) {
            ASSERT_FALSE(servi);
            servi = true;
            // Run in the very pass that read it, while the flood still waits its turns.
            EXPECT_TRUE(b.lu[1]);
            EXPECT_LT(lignesInonde, kLignes - 100);
        }
    }
    EXPECT_TRUE(servi);
    EXPECT_EQ(plusLongues, 0);  // the flooder's own turns are bounded too
    EXPECT_EQ(lignesInonde, kLignes);
    EXPECT_TRUE(Identite(autre.Ligne()));
    // The flood's errors are its own, its queue full; the flooder is still served; nothing of
    // it reached the supply.
    EXPECT_EQ(Requete(inonde, "SYST:ERR:COUN?"), std::to_string(kTailleFileErreurs));
    EXPECT_TRUE(Identite(Requete(inonde, "*IDN?")));
    EXPECT_EQ(Erreur(autre), 0);
    EXPECT_TRUE(supply.commands().empty());
}

// A client that sends queries without reading the answers: once more than the bound waits for
// it, nothing more of it is read or run (it is not watched for reading, and no pass is owed to
// it), it is never dropped, the other client is served meanwhile, and reading lets it go on to
// its last line.
TEST_F(TransportFlot, AClientThatNeverReadsIsHeldBackNeverDropped) {
    ClientTcp sourd(serveur.Port(), 4096);
    ASSERT_TRUE(AttendClients(1));
    ClientTcp autre(serveur.Port());
    ASSERT_TRUE(AttendClients(2));
    // About 5 kB of answers per line of 170 queries.
    const std::string ligne = Repete("*IDN?", 170) + "\n";
    std::string flot;
    int envoyees = 0;
    size_t attente = 0;  // the most held for it
    const auto retenu = [&] {
        attente = std::max(attente, serveur.ReponsesEnAttente());
        return serveur.ReponsesEnAttente() > kReponsesEnAttenteMax;
    };
    for (int i = 0; i < 100000 && !retenu(); ++i) {
        if (flot.size() < 4096) {
            flot += ligne;
            ++envoyees;
        }
        Pousse(sourd.Fd(), flot);
        static_cast<void>(serveur.Passe(0));
    }
    ASSERT_TRUE(retenu()) << envoyees << " lines sent, never held back";
    // Whatever can still move moves, the client still sending (a server that reads as fast as
    // it sends may have run every line so far); then it stays held, its lines waiting.
    for (int i = 0; i < 100; ++i) {
        if (flot.size() < 4096) {
            flot += ligne;
            ++envoyees;
        }
        Pousse(sourd.Fd(), flot);
        static_cast<void>(serveur.Passe(i % 10 == 0 ? 10 : 0));
        retenu();
    }
    const uint64_t lignes = serveur.LignesExecutees();
    for (int i = 0; i < 50; ++i) static_cast<void>(serveur.Passe(0));
    EXPECT_EQ(serveur.LignesExecutees(), lignes);
    EXPECT_LT(lignes, static_cast<uint64_t>(envoyees));
    EXPECT_TRUE(retenu());
    EXPECT_LE(attente, kReponsesEnAttenteMax + 8 * 1024);  // one line's answers at most past it
    EXPECT_FALSE(serveur.TravailEnAttente());
    DESCRIPTEURSCPI d[TRANSPORTSCPI::kDescripteursMax];
    // The listening socket first, then the slots in order.
    ASSERT_EQ(serveur.Descripteurs(d), 3);
    EXPECT_FALSE(d[1].lecture);
    EXPECT_TRUE(d[1].ecriture);
    EXPECT_TRUE(d[2].lecture);
    // The other is served while it is held.
    EXPECT_TRUE(Identite(Requete(autre, "*IDN?")));
    EXPECT_EQ(serveur.NombreClients(), 2);

    // Reading lets it go on, to its last line.
    int recues = 0;
    std::string recu;
    for (int i = 0; i < 200000 && recues < 170 * envoyees; ++i) {
        Pousse(sourd.Fd(), flot);
        static_cast<void>(serveur.Passe(1));
        recu += Vide(sourd.Fd());
        for (std::size_t p = recu.find('\n'); p != std::string::npos; p = recu.find('\n')) {
            recues += 170;
            recu.erase(0, p + 1);
        }
    }
    EXPECT_EQ(recues, 170 * envoyees);
    EXPECT_EQ(serveur.NombreClients(), 2);
}

// One line of 128 measures is 128 passes of one exchange each, shared in turn with another
// client's measures: one remote exchange per pass in all. A query that needs none, from a third
// client, is answered in the first pass that reads it.
TEST_F(TransportFlot, OneRemoteExchangePerPassInTurn) {
    ClientTcp mesures(serveur.Port());
    ASSERT_TRUE(AttendClients(1));
    ClientTcp autre(serveur.Port());
    ASSERT_TRUE(AttendClients(2));
    ClientTcp seize(serveur.Port());
    ASSERT_TRUE(AttendClients(3));
    ASSERT_TRUE(mesures.Envoie(Repete("MEAS? A", 128) + "\n" + Repete("MEAS? A", 128) + "\n"));
    ASSERT_TRUE(seize.Envoie(Repete("MEAS? A", 16) + "\n"));
    int echanges = 0, passes = 0, fin16 = -1;
    bool demande = false, servi = false;
    while (echanges < 256 + 16 && passes < 1000) {
        if (passes == 10) demande = autre.Envoie("*IDN?\n");
        const BILANPASSE b = serveur.Passe(demande && !servi ? kGardeMs : 0);
        ++passes;
        EXPECT_LE(b.echanges[0] + b.echanges[1] + b.echanges[2], 1) << passes;
        echanges += b.echanges[0] + b.echanges[2];
        if (b.lignes[2] > 0) fin16 = passes;
        if (b.lignes[1] > 0) {
            servi = true;
            EXPECT_LT(echanges, 20);
        }
    }
    EXPECT_TRUE(servi);
    EXPECT_EQ(echanges, 256 + 16);
    EXPECT_EQ(supply.commands().size(), 256u + 16u);
    // In turn: the short line is done in about twice its own length of passes.
    EXPECT_GT(fin16, 0);
    EXPECT_LE(fin16, 2 * 16 + 2);
    EXPECT_TRUE(Identite(autre.Ligne()));
    // The answers of each line come joined as one, once it is done.
    EXPECT_EQ(seize.Ligne(), Repete("+0.0", 16));
    EXPECT_EQ(mesures.Ligne(), Repete("+0.0", 128));
    EXPECT_EQ(mesures.Ligne(), Repete("+0.0", 128));
}

// While the target's own step is due, a pass gives no client an exchange (the loop applies the
// step after it), and the one after gives it.
TEST(TransportProgramme, ADueStepGoesBeforeARemoteExchange) {
    alimsim::PtyServer supply;
    ASSERT_TRUE(supply.start());
    setenv("ONDRAL_COM1", supply.devicePath().c_str(), 1);
    SESSION session;
    ASSERT_EQ(OuvreSession(session, "Com1:"), kFait);
    char modele[] = "/tmp/ondral-transport-test.XXXXXX";
    ASSERT_NE(mkdtemp(modele), nullptr);
    const fs::path fichier = fs::path(modele) / "s.csv";
    std::ofstream(fichier) << "temps;sortie;valeur\n0.1;B;3.0\n0.1;B;4.0\n";
    SEQUENCERUN sequence;
    std::string erreur;
    ASSERT_TRUE(ChargeSequenceRun(fichier.string(), 1, false, sequence, erreur)) << erreur;
    fs::remove_all(modele);
    CIBLESESSION cible(session, &sequence);
    CLIENTSCPI client;
    InitialiseClient(client);
    EXPECT_EQ(ExecuteLigne(client, "PROG:STAT RUN", cible), "");
    TRANSPORTSCPI serveur(cible);
    ASSERT_EQ(serveur.Ecoute("127.0.0.1", 0), ISSUEECOUTE::Faite);
    while (MonotonicMs() < cible.Echeance())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(cible.EchangePropreDu());
    supply.clearLog();
    ClientTcp distant(serveur.Port());
    ASSERT_TRUE(distant.Envoie("*OPC?;MEAS? C\n"));
    for (int i = 0; i < 10; ++i) {
        const BILANPASSE b = serveur.Passe(i == 0 ? kGardeMs : 0);
        EXPECT_EQ(b.echanges[0], 0);
    }
    EXPECT_TRUE(supply.commands().empty());
    cible.AvanceProgramme();
    EXPECT_EQ(serveur.Passe(0).echanges[0], 1);
    EXPECT_EQ(distant.Ligne(), "1;+0.0");
    EXPECT_EQ(supply.commands(), (std::vector<std::string>{"B+1e", "B?", "C?"}));
    serveur.Ferme();
    FermeSession(session);
    supply.stop();
}

// What a driver watches: the listening socket for reading, a client for reading, for writing
// while answers wait; lines waiting beyond a pass's share are said, so the driver passes again.
TEST_F(TransportPasse, ExposesWhatItWaitsForAndSaysWhenLinesWait) {
    DESCRIPTEURSCPI d[TRANSPORTSCPI::kDescripteursMax];
    ASSERT_EQ(serveur.Descripteurs(d), 1);
    EXPECT_TRUE(d[0].lecture);
    EXPECT_FALSE(d[0].ecriture);
    ClientTcp c(serveur.Port());
    ASSERT_TRUE(AttendClients(1));
    ASSERT_EQ(serveur.Descripteurs(d), 2);
    EXPECT_TRUE(d[1].lecture);
    EXPECT_FALSE(d[1].ecriture);
    EXPECT_FALSE(serveur.TravailEnAttente());
    constexpr int kLignes = 3 * kLignesParPasse + 1;
    ASSERT_TRUE(c.Envoie(Repete("*OPC?", kLignes, '\n') + "\n"));
    const BILANPASSE b = serveur.Passe(kGardeMs);
    EXPECT_TRUE(b.lu[0]);
    EXPECT_EQ(b.lignes[0], kLignesParPasse);
    EXPECT_TRUE(serveur.TravailEnAttente());
    int passes = 1;
    while (serveur.TravailEnAttente() && passes < 100) {
        // Nothing more comes: the pass does not wait when lines are there.
        const auto debut = std::chrono::steady_clock::now();
        static_cast<void>(serveur.Passe(kGardeMs));
        EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::milliseconds(kGardeMs));
        ++passes;
    }
    EXPECT_EQ(passes, 4);
    for (int i = 0; i < kLignes; ++i) EXPECT_EQ(c.Ligne(), "1");
    // Each descriptor is told before it is closed, while its number still names it.
    std::vector<int> fermes;
    serveur.RegleAvantFermeture([&](int fd) {
        EXPECT_EQ(fcntl(fd, F_GETFD), FD_CLOEXEC);
        fermes.push_back(fd);
    });
    ASSERT_EQ(serveur.Descripteurs(d), 2);
    serveur.Ferme();
    EXPECT_EQ(fermes, (std::vector<int>{d[1].fd, d[0].fd}));
    EXPECT_EQ(serveur.Descripteurs(d), 0);
}

// A pass inside a line's operation (a box's event loop in the window): the other clients are
// served, the client whose line runs is left alone; closed and listening again from inside, its
// slot is not given to a newcomer before the line returns, and nothing of that line reaches
// anyone.
TEST_F(TransportPasse, APassNestedInALineLeavesThatClientAlone) {
    ClientTcp mesure(serveur.Port());
    ASSERT_TRUE(AttendClients(1));
    ClientTcp autre(serveur.Port());
    ASSERT_TRUE(AttendClients(2));
    std::string identite;
    bool surPlace = false;
    cible.pendant = [&] {
        // Its next line is there: it waits for the line under way.
        ASSERT_TRUE(mesure.Envoie("*OPC?\n"));
        ASSERT_TRUE(autre.Envoie("*IDN?\n"));
        for (int i = 0; i < 2000 && !autre.Pret(); ++i) static_cast<void>(serveur.Passe(10));
        identite = autre.Ligne(0);
        surPlace = serveur.NombreClients() == 2 && !mesure.Pret();
    };
    ASSERT_TRUE(mesure.Envoie("MEAS? B;*OPC?\n"));
    EXPECT_EQ(Reponse(mesure), "+2.0;1");
    EXPECT_TRUE(Identite(identite));
    EXPECT_TRUE(surPlace);
    EXPECT_EQ(Reponse(mesure), "1");

    std::unique_ptr<ClientTcp> nouveau;
    int slotsPris = 0;
    cible.pendant = [&] {
        ASSERT_EQ(serveur.Ecoute("127.0.0.1", 0), ISSUEECOUTE::Faite);
        nouveau = std::make_unique<ClientTcp>(serveur.Port());
        for (int i = 0; i < 100 && serveur.NombreClients() == 0; ++i)
            static_cast<void>(serveur.Passe(10));
        slotsPris = serveur.NombreClients();
    };
    ASSERT_TRUE(mesure.Envoie("MEAS? B;*IDN?\n"));
    for (int i = 0; i < 100 && !nouveau; ++i) static_cast<void>(serveur.Passe(10));
    ASSERT_TRUE(nouveau);
    EXPECT_EQ(slotsPris, 1);
    EXPECT_EQ(mesure.Ligne(), "<fermé>");
    EXPECT_EQ(autre.Ligne(), "<fermé>");
    // The newcomer took the next slot, the one of the line under way being still taken.
    ASSERT_TRUE(nouveau->Envoie("*OPC?\n"));
    BILANPASSE b;
    for (int i = 0; i < 100 && b.lignes[1] == 0; ++i) {
        b = serveur.Passe(10);
        EXPECT_EQ(b.lignes[0], 0);
    }
    EXPECT_EQ(nouveau->Ligne(), "1");
    EXPECT_FALSE(nouveau->Pret());
}

}  // namespace
