#include "remote/serveur.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTimer>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "remote/scpi.h"
#include "system/clock.h"
#include "system/messagebox.h"

ServeurScpi* Serveur = nullptr;

namespace {

// Bytes taken from a socket at a time, and at most in one pass (a flood without LF has no line
// to count); what is not taken stays in the kernel.
constexpr qint64 kMorceau = 4096;
constexpr qint64 kOctetsParPasse = 16 * 1024;

// Listens as Qt does, and hands each connection's descriptor over untouched: a QTcpSocket would
// close the whole connection at the client's end of sending, answers not yet written included.
class EcouteScpi : public QTcpServer {
  public:
    using QTcpServer::QTcpServer;
    std::function<void(int)> arrivee;

  protected:
    void incomingConnection(qintptr descripteur) override {
        arrivee(static_cast<int>(descripteur));
    }
};

}  // namespace

struct ServeurScpi::Client {
    int fd = -1;
    QSocketNotifier* lecture = nullptr;
    QSocketNotifier* ecriture = nullptr;
    CLIENTSCPI etat{};
    QByteArray recu;  // read from the socket; from `lu` on, not taken yet
    qsizetype lu = 0;
    std::string reponse;      // the answers of a line run in part
    std::string sortie;       // answers the kernel has not taken yet
    int64_t derniereMs = 0;   // when it last sent bytes or had a line done
    int lignesPasse = 0;      // lines of it this pass ran
    bool lisible = false;     // the socket has bytes, or its end, not read yet
    bool finLecture = false;  // it sent its last byte: its lines run and are answered
    bool occupe = false;      // one of its lines runs: a box's event loop may come back here
    bool parti = false;       // closed: nothing more is read, run or written

    bool AEnAttente() const { return lu < recu.size(); }
    // Nothing of it to run, to read or to send.
    bool Inactif() const { return !AEnAttente() && !etat.enCours && !lisible && sortie.empty(); }
    // Whether a pass would run some of it now.
    bool ATraiter() const {
        if (parti || occupe) return false;
        if (static_cast<qint64>(sortie.size()) > ServeurScpi::kReponsesEnAttenteMax) return false;
        return etat.enCours || AEnAttente() || (lisible && !finLecture);
    }
};

// A newcomer told the server is full: read and dropped until it closes, or for
// kAttenteRefusMs.
struct ServeurScpi::Refus {
    int fd = -1;
    QSocketNotifier* lecture = nullptr;
    QTimer* fin = nullptr;
};

struct ServeurScpi::Prive {
    explicit Prive(CIBLESCPI& c) : cible(c) {}
    CIBLESCPI& cible;
    EcouteScpi* ecoute = nullptr;
    QString adresse;
    uint16_t port = 0;
    // Stable addresses: a line's nested event loop may accept a client meanwhile.
    std::vector<std::unique_ptr<Client>> clients;
    std::vector<std::unique_ptr<Refus>> refus;
    size_t suivant = 0;  // the client the next pass serves first
    QTimer* passe = nullptr;
    int profondeur = 0;  // passes under way (a box's loop nests them)
    uint64_t lignes = 0;
    uint64_t passes = 0;
    uint64_t refuses = 0;
    std::function<int64_t()> horloge = MonotonicMs;
};

ServeurScpi::ServeurScpi(CIBLESCPI& cible, QObject* parent)
    : QObject(parent), d_(new Prive(cible)) {
    d_->passe = new QTimer(this);
    d_->passe->setSingleShot(true);
    d_->passe->setInterval(0);
    connect(d_->passe, &QTimer::timeout, this, [this] { Passe(); });
}

ServeurScpi::~ServeurScpi() {
    Arrete();
    delete d_;
}

namespace {

bool EstIpv4Mappee(const QHostAddress& hote) {
    if (hote.protocol() != QAbstractSocket::IPv6Protocol) return false;
    const Q_IPV6ADDR a = hote.toIPv6Address();
    for (int i = 0; i < 10; ++i)
        if (a[i] != 0) return false;
    return a[10] == 0xff && a[11] == 0xff;
}

QString RaisonRefus(QAbstractSocket::SocketError erreur, const QString& adresse, uint16_t port) {
    QString cause;
    switch (erreur) {
        case QAbstractSocket::AddressInUseError:
            cause = QString::fromUtf8("Le port %1 est déjà utilisé").arg(port);
            break;
        case QAbstractSocket::SocketAccessError:
            cause = QString::fromUtf8("Le port %1 n'est pas permis à ce programme").arg(port);
            break;
        case QAbstractSocket::SocketAddressNotAvailableError:
            cause = QString::fromUtf8("L'adresse %1 n'est pas une adresse de cette machine")
                        .arg(adresse);
            break;
        default:
            cause = QString::fromUtf8("Le port %1 de l'adresse %2 ne peut pas être écouté")
                        .arg(port)
                        .arg(adresse);
            break;
    }
    return cause + QString::fromUtf8(" : la commande à distance n'est pas démarrée.");
}

}  // namespace

bool ServeurScpi::Demarre(const QString& adresse, uint16_t port) {
    QHostAddress hote;
    const bool lue = hote.setAddress(adresse);
    // An IPv4-mapped IPv6 address names an IPv4 one, the only form a socket listens on.
    if (lue && EstIpv4Mappee(hote)) hote.setAddress(hote.toIPv4Address());
    // Asked again as it runs: the clients stay.
    if (Actif() && port != 0 && port == d_->port && lue && hote == QHostAddress(d_->adresse))
        return true;
    Arrete();
    auto* ecoute = new EcouteScpi(this);
    QAbstractSocket::SocketError erreur = QAbstractSocket::UnknownSocketError;
    if (!lue)
        erreur = QAbstractSocket::SocketAddressNotAvailableError;
    else if (!ecoute->listen(hote, port))
        erreur = ecoute->serverError();
    if (!ecoute->isListening()) {
        delete ecoute;
        const QByteArray texte = RaisonRefus(erreur, adresse, port).toUtf8();
        MessageBoxA(nullptr, texte.constData(), "Commande à distance",
                    MB_ICONERROR | MB_TASKMODAL | MB_OK);
        return false;
    }
    ecoute->arrivee = [this](int fd) { Accepte(fd); };
    d_->ecoute = ecoute;
    // What it listens on, in its plain form, is what the status bar shows and judges.
    d_->adresse = ecoute->serverAddress().toString();
    d_->port = ecoute->serverPort();
    emit EtatChange();
    return true;
}

void ServeurScpi::Arrete() {
    const bool change = d_->ecoute != nullptr || NombreClients() > 0;
    if (d_->ecoute) {
        d_->ecoute->arrivee = [](int fd) { ::close(fd); };
        d_->ecoute->close();
        d_->ecoute->deleteLater();
        d_->ecoute = nullptr;
    }
    // Every client is closed at once; what it had sent is not run.
    for (const std::unique_ptr<Client>& c : d_->clients) Ferme(*c);
    for (const std::unique_ptr<Refus>& r : d_->refus) {
        delete r->lecture;
        delete r->fin;
        ::close(r->fd);
    }
    d_->refus.clear();
    d_->adresse.clear();
    d_->port = 0;
    Nettoie();
    if (change) emit EtatChange();
}

bool ServeurScpi::Actif() const { return d_->ecoute != nullptr && d_->ecoute->isListening(); }
QString ServeurScpi::Adresse() const { return d_->adresse; }
uint16_t ServeurScpi::Port() const { return d_->port; }
uint64_t ServeurScpi::LignesExecutees() const { return d_->lignes; }
uint64_t ServeurScpi::Passes() const { return d_->passes; }
uint64_t ServeurScpi::Refuses() const { return d_->refuses; }
void ServeurScpi::RegleHorloge(std::function<int64_t()> horloge) {
    d_->horloge = std::move(horloge);
}

qint64 ServeurScpi::ReponsesEnAttente() const {
    qint64 n = 0;
    for (const std::unique_ptr<Client>& c : d_->clients)
        n = std::max(n, static_cast<qint64>(c->sortie.size()));
    return n;
}

int ServeurScpi::NombreClients() const {
    int n = 0;
    for (const std::unique_ptr<Client>& c : d_->clients) n += c->parti ? 0 : 1;
    return n;
}

void ServeurScpi::Accepte(int fd) {
    Nettoie();
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::vector<Client*> places;
    const auto enPlace = [&] {
        places.clear();
        for (const std::unique_ptr<Client>& c : d_->clients)
            if (!c->parti) places.push_back(c.get());
        return places.size();
    };
    if (enPlace() >= static_cast<size_t>(kClientsScpiMax)) {
        // A client that has just left, and whose close is waiting to be read, leaves now.
        for (Client* c : places)
            if (!c->occupe && !c->AEnAttente() && !c->etat.enCours && !c->finLecture) {
                c->lisible = true;
                static_cast<void>(Lit(*c));
                Termine(*c);
            }
        Nettoie();
        PrevoitPasse();  // for what those reads brought
    }
    if (enPlace() >= static_cast<size_t>(kClientsScpiMax)) {
        ACTIVITECLIENT activite[kClientsScpiMax];
        for (int k = 0; k < kClientsScpiMax; ++k)
            activite[k] = {places[k]->derniereMs, places[k]->occupe || !places[k]->Inactif()};
        const int cede = ClientQuiCede(activite, kClientsScpiMax, d_->horloge());
        if (cede < 0) {
            Refuse(fd);
            return;
        }
        Ferme(*places[cede]);
        Nettoie();
    }
    // Answers are small and each waits for its query: no coalescing delay.
    int oui = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &oui, sizeof oui);
    auto client = std::make_unique<Client>();
    Client* c = client.get();
    InitialiseClient(c->etat);
    c->fd = fd;
    c->derniereMs = d_->horloge();
    c->lecture = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    c->ecriture = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    c->ecriture->setEnabled(false);
    // Level-triggered: off while its bytes wait to be read, on again once all are.
    connect(c->lecture, &QSocketNotifier::activated, this, [this, c] {
        c->lecture->setEnabled(false);
        c->lisible = true;
        PrevoitPasse();
    });
    connect(c->ecriture, &QSocketNotifier::activated, this, [this, c] {
        c->ecriture->setEnabled(false);
        Ecrit(*c);
        if (!c->parti && !c->occupe) Termine(*c);
        PrevoitPasse();
    });
    d_->clients.push_back(std::move(client));
    emit EtatChange();
}

void ServeurScpi::Refuse(int fd) {
    ++d_->refuses;
    const std::string ligne = LigneServeurPlein();
    const bool dit = send(fd, ligne.data(), ligne.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
                     static_cast<ssize_t>(ligne.size());
    // Our side ends after the line; its own bytes are read until it closes, so that closing
    // does not reset the connection and lose the line.
    if (!dit || shutdown(fd, SHUT_WR) != 0 || d_->refus.size() >= static_cast<size_t>(kRefusMax)) {
        ::close(fd);
        return;
    }
    auto refus = std::make_unique<Refus>();
    Refus* r = refus.get();
    r->fd = fd;
    r->lecture = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    r->fin = new QTimer(this);
    r->fin->setSingleShot(true);
    const auto termine = [this, r] {
        r->lecture->setEnabled(false);
        r->lecture->deleteLater();
        r->fin->stop();
        r->fin->deleteLater();
        ::close(r->fd);
        for (auto it = d_->refus.begin(); it != d_->refus.end(); ++it)
            if (it->get() == r) {
                d_->refus.erase(it);
                break;
            }
    };
    connect(r->lecture, &QSocketNotifier::activated, this, [r, termine] {
        char poubelle[512];
        for (;;) {
            const ssize_t n = recv(r->fd, poubelle, sizeof poubelle, MSG_DONTWAIT);
            if (n > 0) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
            break;
        }
        termine();
    });
    connect(r->fin, &QTimer::timeout, this, termine);
    r->fin->start(static_cast<int>(kAttenteRefusMs));
    d_->refus.push_back(std::move(refus));
}

bool ServeurScpi::Lit(Client& c) {
    if (c.parti || c.finLecture || !c.lisible) return false;
    c.recu.resize(kMorceau);
    const ssize_t n = recv(c.fd, c.recu.data(), static_cast<size_t>(kMorceau), MSG_DONTWAIT);
    c.recu.resize(n > 0 ? n : 0);
    c.lu = 0;
    if (n > 0) {
        c.derniereMs = d_->horloge();
        return true;
    }
    c.lisible = false;
    if (n == 0) {
        c.lecture->setEnabled(false);
        c.finLecture = true;  // its lines still run and are answered
    } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        c.lecture->setEnabled(true);
    } else {
        Ferme(c);  // reset by the peer
    }
    return false;
}

void ServeurScpi::Ecrit(Client& c) {
    while (!c.parti && !c.sortie.empty()) {
        const ssize_t n = send(c.fd, c.sortie.data(), c.sortie.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            c.sortie.erase(0, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            c.ecriture->setEnabled(true);
            return;
        }
        Ferme(c);  // the peer is gone
    }
}

void ServeurScpi::Ferme(Client& c) {
    if (c.parti) return;
    c.parti = true;
    // Off before the descriptor goes; deleted once no signal of theirs runs.
    c.lecture->setEnabled(false);
    c.ecriture->setEnabled(false);
    c.lecture->deleteLater();
    c.ecriture->deleteLater();
    ::close(c.fd);
    c.fd = -1;
    c.recu.clear();
    c.lu = 0;
    c.sortie.clear();
    c.reponse.clear();
    // Forgotten by the next Nettoie: callers may be walking the list.
    emit EtatChange();
}

void ServeurScpi::Termine(Client& c) {
    if (!c.parti && c.finLecture && c.Inactif()) Ferme(c);
}

void ServeurScpi::PrevoitPasse() {
    if (!d_->passe->isActive()) d_->passe->start();
}

// A few lines of every client: what needs no exchange for all, what needs the supply for one
// client in turn (one exchange), then again what came meanwhile and needs none; then the loop
// goes back to the panel. So the panel, the program and a query that needs no exchange wait for
// one remote exchange at most.
void ServeurScpi::Passe() {
    ++d_->passes;
    ++d_->profondeur;
    const size_t n = d_->clients.size();
    // By index: a line's nested event loop may accept a client meanwhile. Each socket is asked
    // whether bytes came, its notifier's turn in the loop not awaited: a query that came during
    // an exchange is answered in the pass that follows it.
    const auto chacun = [&] {
        for (size_t k = 0; k < n && k < d_->clients.size(); ++k) {
            Client& c = *d_->clients[k];
            if (!c.parti && !c.finLecture && !c.AEnAttente()) c.lisible = true;
            if (c.ATraiter()) TraiteClient(c, true);
        }
    };
    for (size_t k = 0; k < n; ++k) d_->clients[k]->lignesPasse = 0;
    chacun();
    const uint64_t avant = d_->cible.echanges;
    for (size_t k = 0; k < n && n <= d_->clients.size() && !d_->cible.EchangePropreDu(); ++k) {
        const size_t i = (d_->suivant + k) % n;
        Client& c = *d_->clients[i];
        if (!c.ATraiter()) continue;
        d_->suivant = i + 1;
        TraiteClient(c, false);
        break;
    }
    if (d_->cible.echanges != avant) chacun();
    --d_->profondeur;
    Nettoie();
    for (const std::unique_ptr<Client>& c : d_->clients)
        if (c->ATraiter()) {
            PrevoitPasse();
            break;
        }
}

void ServeurScpi::TraiteClient(Client& c, bool sansEchange) {
    c.occupe = true;
    qint64 pris = 0;
    const uint64_t avant = d_->cible.echanges;
    while (!c.parti && c.lignesPasse < kLignesParPasse && pris < kOctetsParPasse &&
           d_->cible.echanges == avant) {
        if (static_cast<qint64>(c.sortie.size()) > kReponsesEnAttenteMax) break;
        if (!c.etat.enCours) {
            if (!c.AEnAttente() && !Lit(c)) break;
            bool complete = false;
            const size_t n = PrendOctets(c.etat, c.recu.constData() + c.lu,
                                         static_cast<size_t>(c.recu.size() - c.lu), complete);
            if (n == 0) break;
            c.lu += static_cast<qsizetype>(n);
            pris += static_cast<qint64>(n);
            if (!complete) continue;
        }
        // May run a box's event loop (a lost link): other clients are served meanwhile, this one
        // is not, and the server may stop before this returns.
        const bool fini = PoursuitLigne(c.etat, d_->cible, c.reponse, sansEchange);
        if (c.parti || !fini) break;
        ++c.lignesPasse;
        ++d_->lignes;
        c.sortie += c.reponse;
        c.reponse.clear();
        c.derniereMs = d_->horloge();
    }
    Ecrit(c);
    c.occupe = false;
    Termine(c);
}

// Forgets the clients that are closed, once no pass is under way.
void ServeurScpi::Nettoie() {
    if (d_->profondeur > 0) return;
    std::vector<std::unique_ptr<Client>>& clients = d_->clients;
    for (size_t i = 0; i < clients.size();) {
        if (clients[i]->parti && !clients[i]->occupe) {
            clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i));
            if (d_->suivant > i) --d_->suivant;
        } else {
            ++i;
        }
    }
}
