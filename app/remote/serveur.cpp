#include "remote/serveur.h"

#include <QSocketNotifier>
#include <QTimer>
#include <string>
#include <vector>

#include "remote/scpi.h"
#include "remote/transport.h"
#include "system/messagebox.h"

ServeurScpi* Serveur = nullptr;

static_assert(ServeurScpi::kReponsesEnAttenteMax == static_cast<qint64>(::kReponsesEnAttenteMax));

namespace {

QString RaisonRefus(ISSUEECOUTE issue, const QString& adresse, uint16_t port) {
    QString cause;
    switch (issue) {
        case ISSUEECOUTE::PortPris:
            cause = QString::fromUtf8("Le port %1 est déjà utilisé").arg(port);
            break;
        case ISSUEECOUTE::PortInterdit:
            cause = QString::fromUtf8("Le port %1 n'est pas permis à ce programme").arg(port);
            break;
        case ISSUEECOUTE::AdresseInvalide:
        case ISSUEECOUTE::AdresseAbsente:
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

struct ServeurScpi::Prive {
    explicit Prive(CIBLESCPI& c) : transport(c) {}
    TRANSPORTSCPI transport;
    // One pair per descriptor the transport exposes, made without being enabled.
    struct Veille {
        int fd;
        QSocketNotifier* lecture;
        QSocketNotifier* ecriture;
    };
    std::vector<Veille> veilles;
    QTimer* passe = nullptr;     // zero-time: lines wait
    QTimer* echeance = nullptr;  // a refused newcomer's wait ends
    // What the status bar was last told.
    bool actif = false;
    int clients = 0;
};

ServeurScpi::ServeurScpi(CIBLESCPI& cible, QObject* parent)
    : QObject(parent), d_(new Prive(cible)) {
    d_->passe = new QTimer(this);
    d_->passe->setSingleShot(true);
    d_->passe->setInterval(0);
    connect(d_->passe, &QTimer::timeout, this, [this] { Passe(); });
    d_->echeance = new QTimer(this);
    d_->echeance->setSingleShot(true);
    connect(d_->echeance, &QTimer::timeout, this, [this] { PrevoitPasse(); });
    // Off before the descriptor goes: its number may be a newcomer's at once.
    d_->transport.RegleAvantFermeture([this](int fd) { Oublie(fd); });
}

ServeurScpi::~ServeurScpi() {
    Arrete();
    d_->transport.RegleAvantFermeture(nullptr);
    delete d_;
}

bool ServeurScpi::Demarre(const QString& adresse, uint16_t port) {
    const std::string texte = adresse.toStdString();
    std::string nue;
    const bool lue = AdresseEcoutee(texte, nue);
    // Asked again as it runs: the clients stay.
    if (Actif() && port != 0 && port == Port() && lue && nue == d_->transport.Adresse())
        return true;
    Arrete();
    const ISSUEECOUTE issue =
        lue ? d_->transport.Ecoute(texte, port) : ISSUEECOUTE::AdresseInvalide;
    if (issue != ISSUEECOUTE::Faite) {
        const QByteArray raison = RaisonRefus(issue, adresse, port).toUtf8();
        MessageBoxA(nullptr, raison.constData(), "Commande à distance",
                    MB_ICONERROR | MB_TASKMODAL | MB_OK);
        return false;
    }
    Suit();
    return true;
}

void ServeurScpi::Arrete() {
    d_->transport.Ferme();
    d_->passe->stop();
    d_->echeance->stop();
    Suit();
}

bool ServeurScpi::Actif() const { return d_->transport.Actif(); }
// What it listens on, in its plain form, is what the status bar shows and judges.
QString ServeurScpi::Adresse() const { return QString::fromStdString(d_->transport.Adresse()); }
uint16_t ServeurScpi::Port() const { return d_->transport.Port(); }
int ServeurScpi::NombreClients() const { return d_->transport.NombreClients(); }
uint64_t ServeurScpi::LignesExecutees() const { return d_->transport.LignesExecutees(); }
uint64_t ServeurScpi::Passes() const { return d_->transport.Passes(); }
uint64_t ServeurScpi::Refuses() const { return d_->transport.Refuses(); }
qint64 ServeurScpi::ReponsesEnAttente() const {
    return static_cast<qint64>(d_->transport.ReponsesEnAttente());
}
void ServeurScpi::RegleHorloge(std::function<int64_t()> horloge) {
    d_->transport.RegleHorloge(std::move(horloge));
}

// A pass that does not wait: a target operation may run a box's event loop, so passes may
// nest.
void ServeurScpi::Passe() {
    static_cast<void>(d_->transport.Passe(0));
    Suit();
}

// The notifiers as the transport wants them now, the timers, and the status bar.
void ServeurScpi::Suit() {
    DESCRIPTEURSCPI d[TRANSPORTSCPI::kDescripteursMax];
    const int n = d_->transport.Descripteurs(d);
    for (int k = 0; k < n; ++k) {
        Prive::Veille* v = nullptr;
        for (Prive::Veille& w : d_->veilles)
            if (w.fd == d[k].fd) v = &w;
        if (v == nullptr) {
            auto* lecture = new QSocketNotifier(QSocketNotifier::Read, this);
            auto* ecriture = new QSocketNotifier(QSocketNotifier::Write, this);
            lecture->setSocket(d[k].fd);
            ecriture->setSocket(d[k].fd);
            // The pass itself waits for the zero-time timer: one pass, so one remote exchange,
            // per round of the loop, whatever woke it, and what was posted meanwhile (a click)
            // runs in between. Off until that pass says again what it wants.
            connect(lecture, &QSocketNotifier::activated, this, [this, lecture] {
                lecture->setEnabled(false);
                PrevoitPasse();
            });
            connect(ecriture, &QSocketNotifier::activated, this, [this, ecriture] {
                ecriture->setEnabled(false);
                PrevoitPasse();
            });
            d_->veilles.push_back({d[k].fd, lecture, ecriture});
            v = &d_->veilles.back();
        }
        // Level-triggered: on only while the transport would act on it.
        v->lecture->setEnabled(d[k].lecture);
        v->ecriture->setEnabled(d[k].ecriture);
    }
    if (d_->transport.TravailEnAttente()) PrevoitPasse();
    const int64_t echeance = d_->transport.ProchaineEcheanceMs();
    if (echeance >= 0)
        d_->echeance->start(static_cast<int>(echeance));
    else
        d_->echeance->stop();
    const bool actif = Actif();
    const int clients = NombreClients();
    if (actif != d_->actif || clients != d_->clients) {
        d_->actif = actif;
        d_->clients = clients;
        emit EtatChange();
    }
}

void ServeurScpi::PrevoitPasse() {
    if (!d_->passe->isActive()) d_->passe->start();
}

void ServeurScpi::Oublie(int fd) {
    for (auto it = d_->veilles.begin(); it != d_->veilles.end(); ++it) {
        if (it->fd != fd) continue;
        // Deleted once no signal of theirs runs.
        it->lecture->setEnabled(false);
        it->ecriture->setEnabled(false);
        it->lecture->deleteLater();
        it->ecriture->deleteLater();
        d_->veilles.erase(it);
        return;
    }
}
