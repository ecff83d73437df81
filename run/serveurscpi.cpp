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

struct SERVEURSCPI::CLIENT {
    int fd = -1;
    bool finLecture = false;  // the peer sent its last byte: its lines run, then it goes
    uint32_t debut = 0;       // unread part of `entree`
    uint32_t fin = 0;
    CLIENTSCPI scpi{};
    std::string sortie;
    char entree[kEntreeClientScpi];
};

namespace {

void Signale(const std::string& texte) {
    std::fprintf(stderr, "ondral-run: serveur SCPI : %s\n", texte.c_str());
}

std::string TexteAdresse(const sockaddr_storage& a) {
    char texte[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(a).sin6_addr, texte,
                  sizeof texte);
        return std::string("[") + texte + "]";
    }
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(a).sin_addr, texte, sizeof texte);
    return texte;
}

}  // namespace

bool EstAdresseLocale(const std::string& adresse) {
    in_addr v4{};
    if (inet_pton(AF_INET, adresse.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, adresse.c_str(), &v6) != 1) return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

SERVEURSCPI::SERVEURSCPI(CIBLESCPI& cible) : cible_(cible), clients_(new CLIENT[kClientsScpiMax]) {}

SERVEURSCPI::~SERVEURSCPI() { Ferme(); }

void SERVEURSCPI::Ferme() {
    for (int i = 0; i < kClientsScpiMax; ++i)
        if (clients_[i].fd >= 0) Congedie(i, nullptr);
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
    const int fd = socket(liste->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int oui = 1;
    bool fait = fd >= 0;
    if (fait) {
        // A restart does not wait for the previous run's connections to time out.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui);
        if (liste->ai_family == AF_INET6)
            setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &oui, sizeof oui);
        fait = bind(fd, liste->ai_addr, liste->ai_addrlen) == 0 && listen(fd, 8) == 0;
    }
    const int e = errno;
    freeaddrinfo(liste);
    if (!fait) {
        if (fd >= 0) close(fd);
        const std::string point = adresse + ", port " + service;
        if (e == EADDRINUSE)
            erreur = point + " : déjà pris par un autre programme";
        else if (e == EACCES)
            erreur = point + " : refusé (un port sous 1024 demande les droits d'administrateur)";
        else if (e == EADDRNOTAVAIL)
            erreur = point + " : cette adresse n'est pas celle d'une interface de cette machine";
        else
            erreur = point + " : " + std::strerror(e);
        return false;
    }
    sockaddr_storage a{};
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(a).sin6_port
                                          : reinterpret_cast<sockaddr_in&>(a).sin_port);
    adresse_ = TexteAdresse(a);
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
}

void SERVEURSCPI::Accepte() {
    for (;;) {
        const int fd = accept4(ecoute_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;  // none left (EAGAIN), or one gone before it was taken
        int i = 0;
        while (i < kClientsScpiMax && clients_[i].fd >= 0) ++i;
        if (i == kClientsScpiMax) {
            close(fd);  // full: refused at once, the others keep their turns
            continue;
        }
        // Answers are small and each waits for its query: no coalescing delay.
        int oui = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &oui, sizeof oui);
        CLIENT& c = clients_[i];
        c.fd = fd;
        c.finLecture = false;
        c.debut = c.fin = 0;
        c.sortie.clear();
        InitialiseClient(c.scpi);
    }
}

void SERVEURSCPI::Lit(int i, BILANPASSE& bilan) {
    CLIENT& c = clients_[i];
    if (c.debut > 0) {
        std::memmove(c.entree, c.entree + c.debut, c.fin - c.debut);
        c.fin -= c.debut;
        c.debut = 0;
    }
    if (c.finLecture || c.fin == sizeof c.entree) return;
    const ssize_t n = recv(c.fd, c.entree + c.fin, sizeof c.entree - c.fin, MSG_DONTWAIT);
    if (n > 0) {
        c.fin += static_cast<uint32_t>(n);
        bilan.lu[i] = true;
    } else if (n == 0) {
        c.finLecture = true;
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        Congedie(i, nullptr);  // reset by the peer
    }
}

void SERVEURSCPI::Execute(int i, BILANPASSE& bilan) {
    CLIENT& c = clients_[i];
    while (bilan.lignes[i] < kLignesParPasse && c.debut < c.fin) {
        bool complete = false;
        const size_t pris = PrendOctets(c.scpi, c.entree + c.debut, c.fin - c.debut, complete);
        if (pris == 0) {
            c.debut = c.fin;  // never met; dropped rather than looped on
            break;
        }
        c.debut += static_cast<uint32_t>(pris);
        // An overlong line ends at its LF too, and counts as a turn.
        if (c.entree[c.debut - 1] != '\n') continue;
        ++bilan.lignes[i];
        if (!complete) continue;
        c.sortie += ExecuteLigne(c.scpi, c.scpi.ligne, cible_);
    }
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
    pollfd fds[1 + kClientsScpiMax];
    int n = 0;
    fds[n++] = {ecoute_, POLLIN, 0};
    int place[kClientsScpiMax];
    bool enAttente = false;
    for (int i = 0; i < kClientsScpiMax; ++i) {
        place[i] = -1;
        const CLIENT& c = clients_[i];
        if (c.fd < 0) continue;
        enAttente = enAttente || c.debut < c.fin;
        short evenements = 0;
        if (!c.finLecture && c.fin - c.debut < sizeof c.entree) evenements |= POLLIN;
        if (!c.sortie.empty()) evenements |= POLLOUT;
        place[i] = n;
        fds[n++] = {c.fd, evenements, 0};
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
    if (fds[0].revents & POLLIN) Accepte();
    for (int i = 0; i < kClientsScpiMax; ++i) {
        if (place[i] < 0 || clients_[i].fd < 0) continue;
        const short r = fds[place[i]].revents;
        if (r & POLLNVAL) {
            Congedie(i, nullptr);
            continue;
        }
        if (r & (POLLIN | POLLHUP | POLLERR)) Lit(i, bilan);
    }
    for (int i = 0; i < kClientsScpiMax; ++i) {
        if (clients_[i].fd < 0) continue;
        Execute(i, bilan);
        if (clients_[i].fd < 0) continue;
        Ecrit(i);
        const CLIENT& c = clients_[i];
        if (c.fd < 0) continue;
        if (c.sortie.size() > kSortieMaxClientScpi)
            Congedie(i, "congédié : il ne lit pas ses réponses");
        else if (c.finLecture && c.debut == c.fin && c.sortie.empty())
            Congedie(i, nullptr);
    }
    return bilan;
}
