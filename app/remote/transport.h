// The SCPI server's transport, shared by the window and ondral-run: plain TCP on POSIX sockets,
// no Qt. It listens, keeps up to kClientsScpiMax clients each with its own error queue, and only
// moves bytes: lines are cut by PrendOctets and run by PoursuitLigne on the target, a few per
// client and pass and one exchange with the supply per pass, the clients in turn. A client that
// does not read its answers is held back (its lines wait, its bytes stay in the kernel), never
// dropped; a client that closes its sending side still gets every answer, then is closed; a
// newcomer that finds every slot taken gets one line saying so and a clean close (unless a client
// silent for kSilenceMaxClientMs gives up its slot).
//
// Two ways to drive it: Passe(delaiMs, masque) waits in ppoll itself (ondral-run); or an event
// loop watches Descripteurs() and calls Passe(0) when one is ready, again at once while
// TravailEnAttente(), and at ProchaineEcheanceMs() (the window). A pass may run inside another
// (a target operation that runs a nested event loop): the client whose line runs is left alone
// meanwhile and keeps its slot until that line returns.
#pragma once
#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "remote/scpi.h"

// Received bytes held per client before its lines are run: a client sending faster than its
// lines run is held back by TCP itself.
constexpr size_t kEntreeClientScpi = 4096;
// Answers waiting for a client past which nothing more of it is read or run until it reads: a
// flood stays in the kernel and in the client.
constexpr size_t kReponsesEnAttenteMax = 64 * 1024;

// What one pass did, per client slot (slots keep their number while the client stays).
struct BILANPASSE {
    bool interrompu = false;  // a signal ended the wait
    bool lu[kClientsScpiMax] = {};
    int lignes[kClientsScpiMax] = {};    // lines run to their end (or dropped whole at their LF)
    int echanges[kClientsScpiMax] = {};  // exchanges its commands made
    int refuses = 0;                     // newcomers told the server is full
};

enum class ISSUEECOUTE : int8_t {
    Faite,
    AdresseInvalide,  // not a numeric address
    PortPris,         // EADDRINUSE
    PortInterdit,     // EACCES
    AdresseAbsente,   // EADDRNOTAVAIL: no interface of this machine has it
    Refusee,          // any other error of the system (ErreurEcoute())
};

// True for 127.0.0.0/8 (in any numeric form the server takes, "127.1" too), ::1 and
// IPv4-mapped loopback: the address a server may take unasked.
[[nodiscard]] bool EstAdresseLocale(const std::string& adresse);
// The address the server would listen on for `adresse`, numeric and plain ("127.0.0.1" for
// "127.1" and for "::ffff:127.0.0.1"); false when it is not a numeric address.
[[nodiscard]] bool AdresseEcoutee(const std::string& adresse, std::string& nue);

// A descriptor the transport wants watched, and for what.
struct DESCRIPTEURSCPI {
    int fd;
    bool lecture;
    bool ecriture;
};

class TRANSPORTSCPI {
  public:
    // The listening socket, the clients and the refused newcomers.
    static constexpr int kDescripteursMax = 1 + kClientsScpiMax + kRefusMax;

    explicit TRANSPORTSCPI(CIBLESCPI& cible);
    ~TRANSPORTSCPI();
    TRANSPORTSCPI(const TRANSPORTSCPI&) = delete;
    TRANSPORTSCPI& operator=(const TRANSPORTSCPI&) = delete;

    // Listens on the numeric address `adresse` and `port` (0: any free one), after closing
    // whatever it had. ErreurEcoute() is the system's error code of a failure.
    [[nodiscard]] ISSUEECOUTE Ecoute(const std::string& adresse, uint16_t port);
    [[nodiscard]] int ErreurEcoute() const { return erreurEcoute_; }
    [[nodiscard]] bool Actif() const { return ecoute_ >= 0; }
    // The port listened on, also when 0 was asked, and "address:port" ("[::1]:5025").
    [[nodiscard]] uint16_t Port() const { return port_; }
    [[nodiscard]] std::string Point() const;
    // The address listened on, numeric and without brackets ("127.0.0.1" for "127.1").
    [[nodiscard]] const std::string& Adresse() const { return adresseNue_; }

    // One pass: waits for a client, for at most `delaiMs` (-1: no limit; none when work is
    // pending), with the signal mask `masque` in force during the wait (null: as it is); then
    // reads (closes first, so a slot a client left is free), takes new clients, runs up to
    // kLignesParPasse lines of each client (what needs no exchange for all, what needs the
    // supply for one client in turn, one exchange a pass) and writes the answers.
    BILANPASSE Passe(int64_t delaiMs, const sigset_t* masque = nullptr);
    // Clients connected; a new one takes the lowest free slot.
    [[nodiscard]] int NombreClients() const;
    // Every client closed at once, what they had sent not run; the refused ones and the
    // listening socket too.
    void Ferme();

    // What to watch, into `t` (kDescripteursMax at most): how many.
    int Descripteurs(DESCRIPTEURSCPI* t) const;
    // Lines of a client wait to be run that no descriptor will announce: pass again at once.
    [[nodiscard]] bool TravailEnAttente() const;
    // Milliseconds of the monotonic clock until a refused newcomer's wait ends (a pass then
    // closes it); -1 when none waits.
    [[nodiscard]] int64_t ProchaineEcheanceMs() const;
    // Called with each exposed descriptor just before it is closed, so that whoever watches it
    // stops first (its number may come back at once for a newcomer).
    void RegleAvantFermeture(std::function<void(int)> f) { avantFermeture_ = std::move(f); }
    // Where to tell that a client was closed to give its slot to a newcomer (none by default).
    void RegleJournal(std::function<void(const std::string&)> f) { journal_ = std::move(f); }
    // The clock silences are measured on (MonotonicMs unless a test gives another).
    void RegleHorloge(std::function<int64_t()> horloge) { horloge_ = std::move(horloge); }

    // Since creation: lines run, passes made, newcomers told the server is full; and the most
    // answers waiting now for one client (the kernel took no more).
    [[nodiscard]] uint64_t LignesExecutees() const { return lignes_; }
    [[nodiscard]] uint64_t Passes() const { return passes_; }
    [[nodiscard]] uint64_t Refuses() const { return refuses_; }
    [[nodiscard]] size_t ReponsesEnAttente() const;

  private:
    struct CLIENT;
    struct REFUS {
        int fd = -1;
        int64_t finMs = 0;
    };
    void FermeFd(int& fd);
    void Accepte(BILANPASSE& bilan);
    void Refuse(int fd);
    void Vide(REFUS& r, bool lisible);
    void Lit(int i, BILANPASSE* bilan);
    void Execute(int i, BILANPASSE& bilan, bool sansEchange);
    void Ecrit(int i);
    // Closes the client that has read its last answer after closing its side.
    void Termine(int i);
    void Congedie(int i, const char* raison);

    CIBLESCPI& cible_;
    int ecoute_ = -1;
    int erreurEcoute_ = 0;
    uint16_t port_ = 0;
    std::string adresse_;
    std::string adresseNue_;
    std::unique_ptr<CLIENT[]> clients_;  // kClientsScpiMax slots
    REFUS refus_[kRefusMax];
    int suivant_ = 0;  // the client whose turn it is to exchange
    uint64_t lignes_ = 0;
    uint64_t passes_ = 0;
    uint64_t refuses_ = 0;
    std::function<int64_t()> horloge_;
    std::function<void(int)> avantFermeture_;
    std::function<void(const std::string&)> journal_;
};
