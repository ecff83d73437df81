// The windowless SCPI server: plain TCP on POSIX sockets, one poll per pass, up to
// kClientsScpiMax clients each with its own error queue. It only moves bytes: lines are cut by
// PrendOctets and run by PoursuitLigne on the target, a few per client and pass and one remote
// exchange with the supply per pass, the clients in turn, so a client that floods waits its turn
// and one
// that never reads its answers is dropped instead of blocking. A client that closes its sending
// side still gets every answer, then is closed; a newcomer that finds every slot taken gets one
// line saying so (unless a client silent for kSilenceMaxClientMs gives up its slot).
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
// Answers held for a client that does not read them; past this it is dropped.
constexpr size_t kSortieMaxClientScpi = 65536;

// What one pass did, per client slot (slots keep their number while the client stays).
struct BILANPASSE {
    bool interrompu = false;  // a signal ended the wait
    bool lu[kClientsScpiMax] = {};
    int lignes[kClientsScpiMax] = {};    // lines run to their end
    int echanges[kClientsScpiMax] = {};  // exchanges its commands made
    int refuses = 0;                     // newcomers told the server is full
};

// True for 127.0.0.0/8 (in any numeric form the server takes, "127.1" too), ::1 and
// IPv4-mapped loopback: the address a server may take unasked.
[[nodiscard]] bool EstAdresseLocale(const std::string& adresse);

class SERVEURSCPI {
  public:
    explicit SERVEURSCPI(CIBLESCPI& cible);
    ~SERVEURSCPI();
    SERVEURSCPI(const SERVEURSCPI&) = delete;
    SERVEURSCPI& operator=(const SERVEURSCPI&) = delete;

    // Listens on the numeric address `adresse` and `port` (0: any free one). False with a French
    // message in `erreur`.
    [[nodiscard]] bool Ecoute(const std::string& adresse, uint16_t port, std::string& erreur);
    // The port listened on, also when 0 was asked, and "address:port" ("[::1]:5025").
    [[nodiscard]] uint16_t Port() const { return port_; }
    [[nodiscard]] std::string Point() const;
    // The address listened on, numeric and without brackets ("127.0.0.1" for "127.1").
    [[nodiscard]] const std::string& Adresse() const { return adresseNue_; }

    // One pass: waits for a client, for at most `delaiMs` (-1: no limit; none when a client's
    // lines are waiting), with the signal mask `masque` in force during the wait (null: as it
    // is); then reads, takes new clients, runs up to kLignesParPasse lines of each client (what
    // needs the supply one client at a time, one exchange a pass) and writes the answers.
    BILANPASSE Passe(int64_t delaiMs, const sigset_t* masque = nullptr);
    // Clients connected; a new one takes the lowest free slot.
    [[nodiscard]] int NombreClients() const;
    // Every client closed at once, and the listening socket.
    void Ferme();
    // The clock silences are measured on (MonotonicMs unless a test gives another).
    void RegleHorloge(std::function<int64_t()> horloge) { horloge_ = std::move(horloge); }

  private:
    struct CLIENT;
    struct REFUS {
        int fd = -1;
        int64_t finMs = 0;
    };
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
    uint16_t port_ = 0;
    std::string adresse_;
    std::string adresseNue_;
    std::unique_ptr<CLIENT[]> clients_;  // kClientsScpiMax slots
    REFUS refus_[kRefusMax];
    int suivant_ = 0;  // the client whose turn it is to exchange
    std::function<int64_t()> horloge_;
};
