// A lab tool's connection on a plain socket of the test's process: lines out, answer lines back,
// and whether the server's close was a clean end of stream.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

class ClientTcp {
  public:
    // Guards against a hang only: every wait ends as soon as what it waits for is there.
    static constexpr int kGardeMs = 20000;

    // `tampon`: its receive buffer, small for a client that does not read.
    explicit ClientTcp(uint16_t port, int tampon = 0) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (tampon > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &tampon, sizeof tampon);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connecte_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~ClientTcp() { Ferme(); }
    ClientTcp(const ClientTcp&) = delete;
    ClientTcp& operator=(const ClientTcp&) = delete;

    bool Connecte() const { return connecte_; }
    int Fd() const { return fd_; }
    bool Envoie(const std::string& texte) {
        return send(fd_, texte.data(), texte.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(texte.size());
    }
    // The next answer line without its LF; "<fermé>" when the server closed, "<rien>" when
    // nothing came within the guard.
    std::string Ligne(int gardeMs = kGardeMs) {
        const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(gardeMs);
        for (;;) {
            const std::size_t lf = recu_.find('\n');
            if (lf != std::string::npos) {
                std::string ligne = recu_.substr(0, lf);
                recu_.erase(0, lf + 1);
                return ligne;
            }
            const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(
                fin - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLIN, 0};
            if (reste.count() < 0 || poll(&p, 1, static_cast<int>(reste.count())) <= 0)
                return "<rien>";
            char octets[4096];
            const ssize_t n = recv(fd_, octets, sizeof octets, 0);
            if (n <= 0) return "<fermé>";
            recu_.append(octets, static_cast<std::size_t>(n));
        }
    }
    // A line, or the end, is there to be read now.
    bool Pret() {
        if (recu_.find('\n') != std::string::npos) return true;
        pollfd p{fd_, POLLIN, 0};
        return poll(&p, 1, 0) > 0;
    }
    std::string Requete(const std::string& ligne) {
        if (!Envoie(ligne + "\n")) return "<envoi impossible>";
        return Ligne();
    }
    // The first number of SYSTem:ERRor?'s answer.
    int Erreur() { return std::atoi(Requete("SYST:ERR?").c_str()); }
    void FinEnvoi() { shutdown(fd_, SHUT_WR); }
    void Ferme() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
    bool connecte_ = false;
    std::string recu_;
};
