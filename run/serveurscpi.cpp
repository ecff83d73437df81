#include "serveurscpi.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "system/clock.h"

struct SERVEURSCPI::CLIENT {
    int fd = -1;
    bool finLecture = false;  // the peer sent its last byte: its lines run, then it goes
    uint32_t debut = 0;       // unread part of `entree`
    uint32_t fin = 0;
    int64_t derniereMs = 0;  // when it last sent bytes or had a line done
    CLIENTSCPI scpi{};
    std::string reponse;  // the answers of a line run in part
    std::string sortie;
    char entree[kEntreeClientScpi];

    // Nothing left to run nor to send.
    [[nodiscard]] bool Inactif() const { return debut == fin && !scpi.enCours && sortie.empty(); }
};

namespace {

void Signale(const std::string& texte) {
    std::fprintf(stderr, "ondral-run: serveur SCPI : %s\n", texte.c_str());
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

// As it is written before ":port" ("[::1]" for IPv6).
std::string TexteAdresse(const sockaddr_storage& a) {
    return a.ss_family == AF_INET6 ? "[" + AdresseNue(a) + "]" : AdresseNue(a);
}

}  // namespace

bool EstAdresseLocale(const std::string& adresse) {
    // Read as Ecoute reads it, so that a short form ("127.1") is judged as what it means.
    addrinfo indices{};
    indices.ai_family = AF_UNSPEC;
    indices.ai_socktype = SOCK_STREAM;
    indices.ai_flags = AI_NUMERICHOST;
    addrinfo* liste = nullptr;
    if (getaddrinfo(adresse.c_str(), nullptr, &indices, &liste) != 0 || liste == nullptr)
        return false;
    bool locale = false;
    if (liste->ai_family == AF_INET) {
        const in_addr& v4 = reinterpret_cast<const sockaddr_in*>(liste->ai_addr)->sin_addr;
        locale = (ntohl(v4.s_addr) >> 24) == 127;
    } else if (liste->ai_family == AF_INET6) {
        const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(liste->ai_addr)->sin6_addr;
        locale = IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
    }
    freeaddrinfo(liste);
    return locale;
}

SERVEURSCPI::SERVEURSCPI(CIBLESCPI& cible)
    : cible_(cible), clients_(new CLIENT[kClientsScpiMax]), horloge_(MonotonicMs) {}

SERVEURSCPI::~SERVEURSCPI() { Ferme(); }

void SERVEURSCPI::Ferme() {
    for (int i = 0; i < kClientsScpiMax; ++i)
        if (clients_[i].fd >= 0) Congedie(i, nullptr);
    for (REFUS& r : refus_)
        if (r.fd >= 0) {
            close(r.fd);
            r.fd = -1;
        }
    if (ecoute_ >= 0) close(ecoute_);
    ecoute_ = -1;
}

bool SERVEURSCPI::Ecoute(const std::string& adresse, uint16_t port, std::string& erreur) {
    addrinfo indices{};
    indices.ai_family = AF_UNSPEC;
    indices.ai_socktype = SOCK_STREAM;
    indices.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* liste = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(adresse.c_str(), service.c_str(), &indices, &liste) != 0 || liste == nullptr) {
        erreur = "« " + adresse + " » n'est pas une adresse IP (127.0.0.1, ::1, 0.0.0.0...)";
        return false;
    }
    sockaddr_storage point{};
    std::memcpy(&point, liste->ai_addr, liste->ai_addrlen);
    socklen_t taille = liste->ai_addrlen;
    freeaddrinfo(liste);
    // An IPv4-mapped IPv6 address names an IPv4 one: an IPv6-only socket cannot take it.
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
    const int fd = socket(point.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int oui = 1;
    bool fait = fd >= 0;
    if (fait) {
        // A restart does not wait for the previous run's connections to time out.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui);
        if (point.ss_family == AF_INET6)
            setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &oui, sizeof oui);
        fait =
            bind(fd, reinterpret_cast<const sockaddr*>(&point), taille) == 0 && listen(fd, 8) == 0;
    }
    const int e = errno;
    if (!fait) {
        if (fd >= 0) close(fd);
        const std::string lieu = adresse + ", port " + service;
        if (e == EADDRINUSE)
            erreur = lieu + " : déjà pris par un autre programme";
        else if (e == EACCES)
            erreur = lieu + " : refusé (un port sous 1024 demande les droits d'administrateur)";
        else if (e == EADDRNOTAVAIL)
            erreur = lieu + " : cette adresse n'est pas celle d'une interface de cette machine";
        else  // the system's own text would not be in French
            erreur = lieu + " : le système refuse d'y écouter (erreur " + std::to_string(e) + ")";
        return false;
    }
    sockaddr_storage a{};
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(a).sin6_port
                                          : reinterpret_cast<sockaddr_in&>(a).sin_port);
    adresse_ = TexteAdresse(a);
    adresseNue_ = AdresseNue(a);
    ecoute_ = fd;
    return true;
}

std::string SERVEURSCPI::Point() const { return adresse_ + ":" + std::to_string(port_); }

int SERVEURSCPI::NombreClients() const {
    int n = 0;
    for (int i = 0; i < kClientsScpiMax; ++i) n += clients_[i].fd >= 0;
    return n;
}

void SERVEURSCPI::Congedie(int i, const char* raison) {
    CLIENT& c = clients_[i];
    if (raison != nullptr) Signale(std::string("client ") + std::to_string(i + 1) + " " + raison);
    close(c.fd);
    c.fd = -1;
    c.sortie.clear();
    c.sortie.shrink_to_fit();
    c.reponse.clear();
    c.reponse.shrink_to_fit();
}

void SERVEURSCPI::Termine(int i) {
    const CLIENT& c = clients_[i];
    if (c.fd >= 0 && c.finLecture && c.Inactif()) Congedie(i, nullptr);
}

void SERVEURSCPI::Accepte(BILANPASSE& bilan) {
    for (;;) {
        const int fd = accept4(ecoute_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;  // none left (EAGAIN), or one gone before it was taken
        const auto libre = [this] {
            int i = 0;
            while (i < kClientsScpiMax && clients_[i].fd >= 0) ++i;
            return i;
        };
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
                activite[k] = {c.derniereMs, !c.Inactif()};
            }
            i = ClientQuiCede(activite, kClientsScpiMax, horloge_());
            if (i >= 0) {
                const std::string raison = "congédié : rien reçu depuis " +
                                           std::to_string(kSilenceMaxClientMs / 1000) +
                                           " s, sa place est donnée à un nouveau client";
                Congedie(i, raison.c_str());
            } else {
                i = kClientsScpiMax;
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

void SERVEURSCPI::Refuse(int fd) {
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
    close(fd);
}

void SERVEURSCPI::Vide(REFUS& r, bool lisible) {
    bool fini = MonotonicMs() >= r.finMs;
    while (lisible && !fini) {
        char poubelle[512];
        const ssize_t n = recv(r.fd, poubelle, sizeof poubelle, MSG_DONTWAIT);
        if (n > 0) continue;
        fini = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
        break;
    }
    if (!fini) return;
    close(r.fd);
    r.fd = -1;
}

void SERVEURSCPI::Lit(int i, BILANPASSE* bilan) {
    CLIENT& c = clients_[i];
    if (c.fd < 0) return;
    if (c.debut > 0) {
        std::memmove(c.entree, c.entree + c.debut, c.fin - c.debut);
        c.fin -= c.debut;
        c.debut = 0;
    }
    if (c.finLecture || c.fin == sizeof c.entree) return;
    const ssize_t n = recv(c.fd, c.entree + c.fin, sizeof c.entree - c.fin, MSG_DONTWAIT);
    if (n > 0) {
        c.fin += static_cast<uint32_t>(n);
        c.derniereMs = horloge_();
        if (bilan != nullptr) bilan->lu[i] = true;
    } else if (n == 0) {
        c.finLecture = true;
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        Congedie(i, nullptr);  // reset by the peer
    }
}

void SERVEURSCPI::Execute(int i, BILANPASSE& bilan, bool sansEchange) {
    CLIENT& c = clients_[i];
    const uint64_t avant = cible_.echanges;
    // Its lines until one made an exchange (or, `sansEchange`, until one would): the rest of
    // that line, and the lines after it, wait.
    while (bilan.lignes[i] < kLignesParPasse && cible_.echanges == avant) {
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
                continue;
            }
        }
        if (!PoursuitLigne(c.scpi, cible_, c.reponse, sansEchange)) break;
        ++bilan.lignes[i];
        c.sortie += c.reponse;
        c.reponse.clear();
        c.derniereMs = horloge_();
    }
    bilan.echanges[i] += static_cast<int>(cible_.echanges - avant);
}

void SERVEURSCPI::Ecrit(int i) {
    CLIENT& c = clients_[i];
    while (!c.sortie.empty()) {
        const ssize_t n = send(c.fd, c.sortie.data(), c.sortie.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            c.sortie.erase(0, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        Congedie(i, nullptr);  // the peer is gone
        return;
    }
}

BILANPASSE SERVEURSCPI::Passe(int64_t delaiMs, const sigset_t* masque) {
    BILANPASSE bilan;
    pollfd fds[1 + kClientsScpiMax + kRefusMax];
    int n = 0;
    fds[n++] = {ecoute_, POLLIN, 0};
    int place[kClientsScpiMax];
    bool enAttente = false;
    for (int i = 0; i < kClientsScpiMax; ++i) {
        place[i] = -1;
        const CLIENT& c = clients_[i];
        if (c.fd < 0) continue;
        enAttente = enAttente || c.debut < c.fin || c.scpi.enCours;
        short evenements = 0;
        if (!c.finLecture && c.fin - c.debut < sizeof c.entree) evenements |= POLLIN;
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
    timespec ts{};
    const timespec* delai = nullptr;
    if (enAttente) delaiMs = 0;
    if (delaiMs >= 0) {
        ts.tv_sec = static_cast<time_t>(delaiMs / 1000);
        ts.tv_nsec = static_cast<long>(delaiMs % 1000) * 1000000;
        delai = &ts;
    }
    const int pret = ppoll(fds, static_cast<nfds_t>(n), delai, masque);
    if (pret < 0) {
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
        Termine(i);
    }
    if (fds[0].revents & POLLIN) Accepte(bilan);
    for (int k = 0; k < kRefusMax; ++k)
        if (placeRefus[k] >= 0 && refus_[k].fd >= 0)
            Vide(refus_[k], (fds[placeRefus[k]].revents & (POLLIN | POLLHUP | POLLERR)) != 0);
    // What needs no exchange, for every client; one client's exchange, in turn; then again what
    // came meanwhile and needs none: the supply has one remote exchange per pass, and a query
    // that needs none waits for one exchange at most.
    // Each client's answers leave as soon as they are made, not after another's exchange.
    const auto sansEchange = [&](int i) {
        if (clients_[i].fd >= 0) Execute(i, bilan, true);
        if (clients_[i].fd >= 0) Ecrit(i);
    };
    for (int i = 0; i < kClientsScpiMax; ++i) sansEchange(i);
    const uint64_t avant = cible_.echanges;
    for (int k = 0; k < kClientsScpiMax && !cible_.EchangePropreDu(); ++k) {
        const int i = (suivant_ + k) % kClientsScpiMax;
        const CLIENT& c = clients_[i];
        if (c.fd < 0 || (c.debut == c.fin && !c.scpi.enCours)) continue;
        suivant_ = (i + 1) % kClientsScpiMax;
        Execute(i, bilan, false);
        if (clients_[i].fd >= 0) Ecrit(i);
        break;
    }
    if (cible_.echanges != avant)
        for (int i = 0; i < kClientsScpiMax; ++i) {
            Lit(i, &bilan);
            sansEchange(i);
        }
    for (int i = 0; i < kClientsScpiMax; ++i) {
        if (clients_[i].fd < 0) continue;
        const CLIENT& c = clients_[i];
        if (c.fd < 0) continue;
        if (c.sortie.size() > kSortieMaxClientScpi)
            Congedie(i, "congédié : il ne lit pas ses réponses");
        else
            Termine(i);
    }
    return bilan;
}
