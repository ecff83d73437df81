#include "remote/transport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "system/clock.h"

struct TRANSPORTSCPI::CLIENT {
    int fd = -1;
    bool finLecture = false;  // the peer sent its last byte: its lines run, then it goes
    // One of its lines runs: a pass nested in it leaves this client alone, and the slot stays
    // taken until the line returns, even once the client is closed.
    bool occupe = false;
    uint32_t debut = 0;  // unread part of `entree`
    uint32_t fin = 0;
    int64_t derniereMs = 0;  // when it last sent bytes or had a line done
    CLIENTSCPI scpi{};
    std::string reponse;  // the answers of a line run in part
    std::string sortie;   // answers the kernel has not taken yet
    char entree[kEntreeClientScpi];

    [[nodiscard]] bool Retenu() const { return sortie.size() > kReponsesEnAttenteMax; }
    // Nothing left to run nor to send.
    [[nodiscard]] bool Inactif() const { return debut == fin && !scpi.enCours && sortie.empty(); }
    [[nodiscard]] bool VeutLire() const {
        return fd >= 0 && !occupe && !finLecture && !Retenu() && fin - debut < sizeof entree;
    }
    // Lines of it could run now.
    [[nodiscard]] bool APasser() const {
        return fd >= 0 && !occupe && !Retenu() && (debut < fin || scpi.enCours);
    }
};

namespace {

bool Reessayer() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

// Reads `adresse` as a numeric host, an IPv4-mapped IPv6 address as its IPv4 one (an IPv6-only
// socket cannot take it): false when it is not numeric.
bool LitAdresse(const std::string& adresse, uint16_t port, sockaddr_storage& point,
                socklen_t& taille) {
    addrinfo indices{};
    indices.ai_family = AF_UNSPEC;
    indices.ai_socktype = SOCK_STREAM;
    indices.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* liste = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(adresse.c_str(), service.c_str(), &indices, &liste) != 0 || liste == nullptr)
        return false;
    point = sockaddr_storage{};
    std::memcpy(&point, liste->ai_addr, liste->ai_addrlen);
    taille = liste->ai_addrlen;
    freeaddrinfo(liste);
    if (point.ss_family == AF_INET6) {
        const sockaddr_in6 v6 = reinterpret_cast<const sockaddr_in6&>(point);
        if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr)) {
            sockaddr_in v4{};
            v4.sin_family = AF_INET;
            v4.sin_port = v6.sin6_port;
            std::memcpy(&v4.sin_addr, &v6.sin6_addr.s6_addr[12], sizeof v4.sin_addr);
            point = sockaddr_storage{};
            std::memcpy(&point, &v4, sizeof v4);
            taille = sizeof v4;
        }
    }
    return true;
}

// The address alone, numeric ("127.0.0.1", "::1").
std::string AdresseNue(const sockaddr_storage& a) {
    char texte[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(a).sin6_addr, texte,
                  sizeof texte);
    else
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(a).sin_addr, texte, sizeof texte);
    return texte;
}

}  // namespace

bool EstAdresseLocale(const std::string& adresse) {
    sockaddr_storage a{};
    socklen_t taille = 0;
    // Read as Ecoute reads it, so that a short form ("127.1") is judged as what it means.
    if (!LitAdresse(adresse, 0, a, taille)) return false;
    if (a.ss_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in&>(a).sin_addr.s_addr) >> 24) == 127;
    const in6_addr& v6 = reinterpret_cast<const sockaddr_in6&>(a).sin6_addr;
    return a.ss_family == AF_INET6 && IN6_IS_ADDR_LOOPBACK(&v6);
}

bool AdresseEcoutee(const std::string& adresse, std::string& nue) {
    sockaddr_storage a{};
    socklen_t taille = 0;
    if (!LitAdresse(adresse, 0, a, taille)) return false;
    nue = AdresseNue(a);
    return true;
}

TRANSPORTSCPI::TRANSPORTSCPI(CIBLESCPI& cible)
    : cible_(cible), clients_(new CLIENT[kClientsScpiMax]), horloge_(MonotonicMs) {}

TRANSPORTSCPI::~TRANSPORTSCPI() { Ferme(); }

void TRANSPORTSCPI::FermeFd(int& fd) {
    if (fd < 0) return;
    if (avantFermeture_) avantFermeture_(fd);
    close(fd);
    fd = -1;
}

void TRANSPORTSCPI::Ferme() {
    for (int i = 0; i < kClientsScpiMax; ++i)
        if (clients_[i].fd >= 0) Congedie(i, nullptr);
    for (REFUS& r : refus_) FermeFd(r.fd);
    FermeFd(ecoute_);
    port_ = 0;
    adresse_.clear();
    adresseNue_.clear();
}

ISSUEECOUTE TRANSPORTSCPI::Ecoute(const std::string& adresse, uint16_t port) {
    Ferme();
    erreurEcoute_ = 0;
    sockaddr_storage point{};
    socklen_t taille = 0;
    if (!LitAdresse(adresse, port, point, taille)) return ISSUEECOUTE::AdresseInvalide;
    const int fd = socket(point.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int oui = 1;
    bool fait = fd >= 0;
    if (fait) {
        // A restart does not wait for the previous run's connections to time out.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui);
        if (point.ss_family == AF_INET6)
            setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &oui, sizeof oui);
        // Room for a burst of newcomers, each then told at once whether a slot is free.
        fait =
            bind(fd, reinterpret_cast<const sockaddr*>(&point), taille) == 0 && listen(fd, 64) == 0;
    }
    if (!fait) {
        erreurEcoute_ = errno;
        if (fd >= 0) close(fd);
        switch (erreurEcoute_) {
            case EADDRINUSE:
                return ISSUEECOUTE::PortPris;
            case EACCES:
                return ISSUEECOUTE::PortInterdit;
            case EADDRNOTAVAIL:
                return ISSUEECOUTE::AdresseAbsente;
            default:
                return ISSUEECOUTE::Refusee;
        }
    }
    sockaddr_storage a{};
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(a).sin6_port
                                          : reinterpret_cast<sockaddr_in&>(a).sin_port);
    adresseNue_ = AdresseNue(a);
    adresse_ = a.ss_family == AF_INET6 ? "[" + adresseNue_ + "]" : adresseNue_;
    ecoute_ = fd;
    return ISSUEECOUTE::Faite;
}

std::string TRANSPORTSCPI::Point() const { return adresse_ + ":" + std::to_string(port_); }

int TRANSPORTSCPI::NombreClients() const {
    int n = 0;
    for (int i = 0; i < kClientsScpiMax; ++i) n += clients_[i].fd >= 0;
    return n;
}

size_t TRANSPORTSCPI::ReponsesEnAttente() const {
    size_t n = 0;
    for (int i = 0; i < kClientsScpiMax; ++i) n = std::max(n, clients_[i].sortie.size());
    return n;
}

int TRANSPORTSCPI::Descripteurs(DESCRIPTEURSCPI* t) const {
    int n = 0;
    if (ecoute_ >= 0) t[n++] = {ecoute_, true, false};
    for (int i = 0; i < kClientsScpiMax; ++i) {
        const CLIENT& c = clients_[i];
        if (c.fd >= 0) t[n++] = {c.fd, c.VeutLire(), !c.occupe && !c.sortie.empty()};
    }
    for (const REFUS& r : refus_)
        if (r.fd >= 0) t[n++] = {r.fd, true, false};
    return n;
}

bool TRANSPORTSCPI::TravailEnAttente() const {
    for (int i = 0; i < kClientsScpiMax; ++i)
        if (clients_[i].APasser()) return true;
    return false;
}

int64_t TRANSPORTSCPI::ProchaineEcheanceMs() const {
    int64_t proche = -1;
    const int64_t maintenant = MonotonicMs();
    for (const REFUS& r : refus_) {
        if (r.fd < 0) continue;
        const int64_t reste = r.finMs > maintenant ? r.finMs - maintenant : 0;
        if (proche < 0 || reste < proche) proche = reste;
    }
    return proche;
}

void TRANSPORTSCPI::Congedie(int i, const char* raison) {
    CLIENT& c = clients_[i];
    if (raison != nullptr && journal_) journal_("client " + std::to_string(i + 1) + " " + raison);
    FermeFd(c.fd);
    c.sortie.clear();
    c.sortie.shrink_to_fit();
    c.reponse.clear();
}

void TRANSPORTSCPI::Termine(int i) {
    const CLIENT& c = clients_[i];
    if (c.fd >= 0 && !c.occupe && c.finLecture && c.Inactif()) Congedie(i, nullptr);
}

void TRANSPORTSCPI::Accepte(BILANPASSE& bilan) {
    const auto libre = [this] {
        int i = 0;
        while (i < kClientsScpiMax && (clients_[i].fd >= 0 || clients_[i].occupe)) ++i;
        return i;
    };
    while (ecoute_ >= 0) {
        const int fd = accept4(ecoute_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;  // none left (EAGAIN), or one gone before it was taken
        int i = libre();
        if (i == kClientsScpiMax) {
            // A client that has just left, and whose close is waiting to be read, leaves now.
            for (int k = 0; k < kClientsScpiMax; ++k) {
                Lit(k, nullptr);
                Termine(k);
            }
            i = libre();
        }
        if (i == kClientsScpiMax) {
            ACTIVITECLIENT activite[kClientsScpiMax];
            for (int k = 0; k < kClientsScpiMax; ++k) {
                const CLIENT& c = clients_[k];
                activite[k] = {c.derniereMs, c.fd < 0 || c.occupe || !c.Inactif()};
            }
            const int cede = ClientQuiCede(activite, kClientsScpiMax, horloge_());
            if (cede >= 0) {
                const std::string raison = "congédié : rien reçu depuis " +
                                           std::to_string(kSilenceMaxClientMs / 1000) +
                                           " s, sa place est donnée à un nouveau client";
                Congedie(cede, raison.c_str());
                i = cede;
            }
        }
        if (i == kClientsScpiMax) {
            Refuse(fd);
            ++bilan.refuses;
            continue;
        }
        // Answers are small and each waits for its query: no coalescing delay.
        int oui = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &oui, sizeof oui);
        CLIENT& c = clients_[i];
        c.fd = fd;
        c.finLecture = false;
        c.debut = c.fin = 0;
        c.derniereMs = horloge_();
        c.sortie.clear();
        c.reponse.clear();
        InitialiseClient(c.scpi);
    }
}

void TRANSPORTSCPI::Refuse(int fd) {
    ++refuses_;
    const std::string ligne = LigneServeurPlein();
    const bool dit = send(fd, ligne.data(), ligne.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
                     static_cast<ssize_t>(ligne.size());
    // Our side ends after the line; its own bytes are read until it closes, so that closing
    // does not reset the connection and lose the line.
    if (dit && shutdown(fd, SHUT_WR) == 0)
        for (REFUS& r : refus_)
            if (r.fd < 0) {
                r.fd = fd;
                r.finMs = MonotonicMs() + kAttenteRefusMs;
                return;
            }
    close(fd);  // never exposed
}

void TRANSPORTSCPI::Vide(REFUS& r, bool lisible) {
    bool fini = MonotonicMs() >= r.finMs;
    while (lisible && !fini) {
        char poubelle[512];
        const ssize_t n = recv(r.fd, poubelle, sizeof poubelle, MSG_DONTWAIT);
        if (n > 0) continue;
        fini = n == 0 || !Reessayer();
        break;
    }
    if (fini) FermeFd(r.fd);
}

void TRANSPORTSCPI::Lit(int i, BILANPASSE* bilan) {
    CLIENT& c = clients_[i];
    if (c.fd < 0 || c.occupe) return;
    if (c.debut > 0) {
        std::memmove(c.entree, c.entree + c.debut, c.fin - c.debut);
        c.fin -= c.debut;
        c.debut = 0;
    }
    if (!c.VeutLire()) return;
    const ssize_t n = recv(c.fd, c.entree + c.fin, sizeof c.entree - c.fin, MSG_DONTWAIT);
    if (n > 0) {
        // The ACK goes now, not after the delayed-ACK timer: a client with Nagle on (PyVISA's
        // default) holds its next line until its last one is acknowledged, and a line with no
        // answer carries none. The kernel leaves quick mode by itself, so once per read.
        int oui = 1;
        setsockopt(c.fd, IPPROTO_TCP, TCP_QUICKACK, &oui, sizeof oui);
        c.fin += static_cast<uint32_t>(n);
        c.derniereMs = horloge_();
        if (bilan != nullptr) bilan->lu[i] = true;
    } else if (n == 0) {
        c.finLecture = true;  // its lines still run and are answered
    } else if (!Reessayer()) {
        Congedie(i, nullptr);  // reset by the peer
    }
}

void TRANSPORTSCPI::Execute(int i, BILANPASSE& bilan, bool sansEchange) {
    CLIENT& c = clients_[i];
    if (!c.APasser()) return;
    c.occupe = true;
    const uint64_t avant = cible_.echanges;
    // Its lines until one made an exchange (or, `sansEchange`, until one would): the rest of
    // that line, and the lines after it, wait.
    while (c.fd >= 0 && bilan.lignes[i] < kLignesParPasse && cible_.echanges == avant &&
           !c.Retenu()) {
        if (!c.scpi.enCours) {
            if (c.debut >= c.fin) break;
            bool complete = false;
            const size_t pris = PrendOctets(c.scpi, c.entree + c.debut, c.fin - c.debut, complete);
            if (pris == 0) {
                c.debut = c.fin;  // never met; dropped rather than looped on
                break;
            }
            c.debut += static_cast<uint32_t>(pris);
            // An overlong line ends at its LF too, and counts as a turn.
            if (c.entree[c.debut - 1] != '\n') continue;
            if (!complete) {
                ++bilan.lignes[i];
                ++lignes_;
                continue;
            }
        }
        // May run a nested event loop (a box of the window): other clients are served
        // meanwhile, this one is not, and the server may close it before this returns.
        const bool fini = PoursuitLigne(c.scpi, cible_, c.reponse, sansEchange);
        if (c.fd < 0 || !fini) break;
        ++bilan.lignes[i];
        ++lignes_;
        c.sortie += c.reponse;
        c.reponse.clear();
        c.derniereMs = horloge_();
    }
    bilan.echanges[i] += static_cast<int>(cible_.echanges - avant);
    c.occupe = false;
    if (c.fd < 0) {
        c.reponse.clear();
        c.sortie.clear();
    }
}

void TRANSPORTSCPI::Ecrit(int i) {
    CLIENT& c = clients_[i];
    while (c.fd >= 0 && !c.occupe && !c.sortie.empty()) {
        const ssize_t n = send(c.fd, c.sortie.data(), c.sortie.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            c.sortie.erase(0, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && Reessayer()) return;
        Congedie(i, nullptr);  // the peer is gone
    }
}

BILANPASSE TRANSPORTSCPI::Passe(int64_t delaiMs, const sigset_t* masque) {
    BILANPASSE bilan;
    ++passes_;
    pollfd fds[kDescripteursMax];
    int n = 0;
    int placeEcoute = -1;
    if (ecoute_ >= 0) {
        placeEcoute = n;
        fds[n++] = {ecoute_, POLLIN, 0};
    }
    int place[kClientsScpiMax];
    for (int i = 0; i < kClientsScpiMax; ++i) {
        place[i] = -1;
        const CLIENT& c = clients_[i];
        if (c.fd < 0 || c.occupe) continue;
        short evenements = 0;
        if (c.VeutLire()) evenements |= POLLIN;
        if (!c.sortie.empty()) evenements |= POLLOUT;
        place[i] = n;
        fds[n++] = {c.fd, evenements, 0};
    }
    int placeRefus[kRefusMax];
    // The refused clients' bound is on the clock the wait runs on.
    const int64_t maintenant = MonotonicMs();
    for (int k = 0; k < kRefusMax; ++k) {
        placeRefus[k] = -1;
        if (refus_[k].fd < 0) continue;
        const int64_t reste = refus_[k].finMs > maintenant ? refus_[k].finMs - maintenant : 0;
        if (delaiMs < 0 || reste < delaiMs) delaiMs = reste;
        placeRefus[k] = n;
        fds[n++] = {refus_[k].fd, POLLIN, 0};
    }
    if (TravailEnAttente()) delaiMs = 0;
    timespec ts{};
    const timespec* delai = nullptr;
    if (delaiMs >= 0) {
        ts.tv_sec = static_cast<time_t>(delaiMs / 1000);
        ts.tv_nsec = static_cast<long>(delaiMs % 1000) * 1000000;
        delai = &ts;
    }
    if (ppoll(fds, static_cast<nfds_t>(n), delai, masque) < 0) {
        bilan.interrompu = errno == EINTR;
        return bilan;
    }
    // Reading first: a client whose close comes in the same pass as a newcomer frees its slot.
    for (int i = 0; i < kClientsScpiMax; ++i) {
        if (place[i] < 0 || clients_[i].fd < 0) continue;
        const short r = fds[place[i]].revents;
        if (r & POLLNVAL) {
            Congedie(i, nullptr);
            continue;
        }
        if (r & (POLLIN | POLLHUP | POLLERR)) Lit(i, &bilan);
        if (r & (POLLOUT | POLLHUP | POLLERR)) Ecrit(i);
        Termine(i);
    }
    if (placeEcoute >= 0 && (fds[placeEcoute].revents & POLLIN)) Accepte(bilan);
    for (int k = 0; k < kRefusMax; ++k)
        if (placeRefus[k] >= 0 && refus_[k].fd >= 0)
            Vide(refus_[k], (fds[placeRefus[k]].revents & (POLLIN | POLLHUP | POLLERR)) != 0);
    // What needs no exchange, for every client; one client's exchange, in turn; then again what
    // came meanwhile and needs none: the supply has one remote exchange per pass, and a query
    // that needs none waits for one exchange at most. Each client's answers leave as soon as
    // they are made, not after another's exchange.
    const auto sansEchange = [&](int i) {
        Execute(i, bilan, true);
        Ecrit(i);
    };
    for (int i = 0; i < kClientsScpiMax; ++i) sansEchange(i);
    const uint64_t avant = cible_.echanges;
    for (int k = 0; k < kClientsScpiMax && !cible_.EchangePropreDu(); ++k) {
        const int i = (suivant_ + k) % kClientsScpiMax;
        if (!clients_[i].APasser()) continue;
        suivant_ = (i + 1) % kClientsScpiMax;
        Execute(i, bilan, false);
        Ecrit(i);
        break;
    }
    if (cible_.echanges != avant)
        for (int i = 0; i < kClientsScpiMax; ++i) {
            Lit(i, &bilan);
            sansEchange(i);
        }
    for (int i = 0; i < kClientsScpiMax; ++i) Termine(i);
    return bilan;
}
