#include "remote/serveur.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <vector>

#include "remote/scpi.h"
#include "system/messagebox.h"

ServeurScpi* Serveur = nullptr;

namespace {

// Bytes taken from the socket at a time, and at most in one pass (a flood without LF has no line
// to count).
constexpr qint64 kMorceau = 4096;
constexpr qint64 kOctetsParPasse = 16 * 1024;

}  // namespace

struct ServeurScpi::Client {
    QTcpSocket* socket = nullptr;
    CLIENTSCPI etat{};
    QByteArray recu;  // read from the socket; from `lu` on, not taken yet
    qsizetype lu = 0;
    bool occupe = false;  // one of its lines runs: a box's event loop may come back here
    bool parti = false;   // gone: what it had sent still runs, nothing more is read or written

    bool AEnAttente() const { return lu < recu.size(); }
    // Whether a pass would take one of its lines now.
    bool ATraiter() const {
        if (occupe) return false;
        if (parti) return AEnAttente();
        if (socket->bytesToWrite() > ServeurScpi::kReponsesEnAttenteMax) return false;
        return AEnAttente() || socket->bytesAvailable() > 0;
    }
};

struct ServeurScpi::Prive {
    explicit Prive(CIBLESCPI& c) : cible(c) {}
    CIBLESCPI& cible;
    QTcpServer* ecoute = nullptr;
    QString adresse;
    uint16_t port = 0;
    // Stable addresses: a line's nested event loop may accept a client meanwhile.
    std::vector<std::unique_ptr<Client>> clients;
    size_t suivant = 0;  // the client the next pass serves first
    QTimer* passe = nullptr;
    int profondeur = 0;  // passes under way (a box's loop nests them)
    uint64_t lignes = 0;
    uint64_t passes = 0;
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

QString Refus(QAbstractSocket::SocketError erreur, const QString& adresse, uint16_t port) {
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
    // Asked again as it runs: the clients stay.
    if (Actif() && port != 0 && port == d_->port && adresse == d_->adresse) return true;
    Arrete();
    QHostAddress hote;
    auto* ecoute = new QTcpServer(this);
    QAbstractSocket::SocketError erreur = QAbstractSocket::UnknownSocketError;
    if (!hote.setAddress(adresse))
        erreur = QAbstractSocket::SocketAddressNotAvailableError;
    else if (!ecoute->listen(hote, port))
        erreur = ecoute->serverError();
    if (!ecoute->isListening()) {
        delete ecoute;
        const QByteArray texte = Refus(erreur, adresse, port).toUtf8();
        MessageBoxA(nullptr, texte.constData(), "Commande à distance",
                    MB_ICONERROR | MB_TASKMODAL | MB_OK);
        return false;
    }
    connect(ecoute, &QTcpServer::newConnection, this, [this] { Accepte(); });
    d_->ecoute = ecoute;
    d_->adresse = adresse;
    d_->port = ecoute->serverPort();
    emit EtatChange();
    return true;
}

void ServeurScpi::Arrete() {
    const bool change = d_->ecoute != nullptr || NombreClients() > 0;
    if (d_->ecoute) {
        d_->ecoute->close();
        d_->ecoute->deleteLater();
        d_->ecoute = nullptr;
    }
    // Every client is dropped at once; what it had sent is not run.
    for (const std::unique_ptr<Client>& c : d_->clients) {
        c->recu.clear();
        c->lu = 0;
        if (!c->parti) {
            c->parti = true;
            c->socket->disconnect(this);
            c->socket->abort();
        }
    }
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

int ServeurScpi::NombreClients() const {
    int n = 0;
    for (const std::unique_ptr<Client>& c : d_->clients) n += c->parti ? 0 : 1;
    return n;
}

void ServeurScpi::Accepte() {
    // A place freed by a client gone is free at once.
    Nettoie();
    while (QTcpSocket* socket = d_->ecoute ? d_->ecoute->nextPendingConnection() : nullptr) {
        // Owned here, not by the listening socket, which a restart deletes.
        socket->setParent(this);
        // A client gone but whose lines still run keeps its place until they are done.
        if (d_->clients.size() >= static_cast<size_t>(kClientsScpiMax)) {
            socket->close();
            socket->deleteLater();
            continue;
        }
        socket->setReadBufferSize(ServeurScpi::kTamponLecture);
        // An answer is one short line: it goes at once.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto client = std::make_unique<Client>();
        InitialiseClient(client->etat);
        client->socket = socket;
        Client* c = client.get();
        connect(socket, &QTcpSocket::readyRead, this, [this] { PrevoitPasse(); });
        // A client held back by its unread answers goes on as it reads them.
        connect(socket, &QTcpSocket::bytesWritten, this, [this] { PrevoitPasse(); });
        connect(socket, &QTcpSocket::disconnected, this, [this, c] { Depart(c); });
        d_->clients.push_back(std::move(client));
        emit EtatChange();
        PrevoitPasse();
    }
}

void ServeurScpi::Depart(Client* c) {
    if (c->parti) return;
    // The lines it sent before leaving still run (a script may send and close at once).
    c->recu = c->recu.mid(c->lu) + c->socket->readAll();
    c->lu = 0;
    c->parti = true;
    c->socket->disconnect(this);
    Nettoie();
    emit EtatChange();
    PrevoitPasse();
}

void ServeurScpi::PrevoitPasse() {
    if (!d_->passe->isActive()) d_->passe->start();
}

// Serves one client: at most kLignesParPasse of its lines, then the loop goes back to the panel
// and the next pass serves the next client that has something.
void ServeurScpi::Passe() {
    ++d_->passes;
    ++d_->profondeur;
    const size_t n = d_->clients.size();
    for (size_t k = 0; k < n; ++k) {
        const size_t i = (d_->suivant + k) % n;
        Client& c = *d_->clients[i];
        if (!c.ATraiter()) continue;
        d_->suivant = i + 1;
        TraiteClient(c);
        break;
    }
    --d_->profondeur;
    Nettoie();
    for (const std::unique_ptr<Client>& c : d_->clients)
        if (c->ATraiter()) {
            PrevoitPasse();
            break;
        }
}

void ServeurScpi::TraiteClient(Client& c) {
    c.occupe = true;
    int lignes = 0;
    qint64 pris = 0;
    while (lignes < kLignesParPasse && pris < kOctetsParPasse) {
        if (!c.parti && c.socket->bytesToWrite() > ServeurScpi::kReponsesEnAttenteMax) break;
        if (!c.AEnAttente()) {
            if (c.parti) break;
            c.recu = c.socket->read(kMorceau);
            c.lu = 0;
            if (c.recu.isEmpty()) break;
        }
        bool complete = false;
        const size_t n = PrendOctets(c.etat, c.recu.constData() + c.lu,
                                     static_cast<size_t>(c.recu.size() - c.lu), complete);
        if (n == 0) break;
        c.lu += static_cast<qsizetype>(n);
        pris += static_cast<qint64>(n);
        if (!complete) continue;
        ++lignes;
        ++d_->lignes;
        // May run a box's event loop (a lost link): other clients are served meanwhile, this one
        // is not, and it may leave or the server stop before this returns.
        const std::string reponse = ExecuteLigne(c.etat, c.etat.ligne, d_->cible);
        if (!c.parti && !reponse.empty())
            c.socket->write(reponse.data(), static_cast<qint64>(reponse.size()));
    }
    if (!c.parti) c.socket->flush();
    c.occupe = false;
}

// Forgets the clients that are gone and done, once no pass is under way.
void ServeurScpi::Nettoie() {
    if (d_->profondeur > 0) return;
    std::vector<std::unique_ptr<Client>>& clients = d_->clients;
    for (size_t i = 0; i < clients.size();) {
        Client& c = *clients[i];
        if (c.parti && !c.occupe && !c.AEnAttente()) {
            c.socket->deleteLater();
            clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i));
            if (d_->suivant > i) --d_->suivant;
        } else {
            ++i;
        }
    }
}
