// The help viewer and what leads to it: F1 over a window, the boxes' Help button and the
// "Rubriques d'aide..." item. Every request goes through the help seam, so tests can record it.
#include "panel/aide.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cctype>
#include <vector>

#include "form1.h"
#include "gui/help.h"
#include "gui/messageboxqt.h"

// The pages are compiled into a static library: nothing would pull them into the program unless
// their registration is named. Outside any namespace, as Q_INIT_RESOURCE requires.
static void EnregistrePages() { Q_INIT_RESOURCE(aide); }

namespace {

constexpr const char* kStylePages =
    "body { font-family: sans-serif; font-size: 10pt; } h1 { font-size: 14pt; color: #1f3a68; } h2 "
    "{ font-size: 11pt; color: #1f3a68; margin-top: 14px; } pre, code { font-family: monospace; } "
    "pre { background-color: #f0f0f0; white-space: pre-wrap; } p.retour { margin-top: 16px; }";

constexpr const char* kFichierPrincipal = "help\\aide.hlp";
constexpr const char* kFichierFenetres = "AIDE.HLP";
constexpr const char* kNomAide = "aide.hlp";
constexpr const char* kRubriqueAccueil = "IDH_BIENVENUE";
// The property of a menu or control that carries its own context.
constexpr const char* kProprieteContexte = "contexteAide";
// The preferences and the exchange log they show have no context of their own.
constexpr int kContextePreferences = 13;

QString CheminPage(const QString& nom) { return QStringLiteral(":/aide/%1.html").arg(nom); }

class FenetreAide : public QWidget {
  public:
    FenetreAide() : QWidget(nullptr, Qt::Window) {
        setObjectName(QStringLiteral("FenetreAide"));
        setWindowTitle(QString::fromUtf8("Aide d'Ondral"));
        resize(560, 460);

        auto* sommaire = new QPushButton(QString::fromUtf8("Sommaire"), this);
        precedent_ = new QPushButton(QString::fromUtf8("Précédent"), this);
        suivant_ = new QPushButton(QString::fromUtf8("Suivant"), this);
        auto* fermer = new QPushButton(QString::fromUtf8("Fermer"), this);
        sommaire->setObjectName(QStringLiteral("BoutonSommaire"));
        precedent_->setEnabled(false);
        suivant_->setEnabled(false);

        page_ = new QTextBrowser(this);
        page_->setObjectName(QStringLiteral("PageAide"));
        // One look for every page, so the pages carry only their text.
        page_->document()->setDefaultStyleSheet(QString::fromLatin1(kStylePages));
        page_->setOpenExternalLinks(false);

        auto* boutons = new QHBoxLayout;
        for (QPushButton* b : {sommaire, precedent_, suivant_}) {
            b->setAutoDefault(false);
            boutons->addWidget(b);
        }
        boutons->addStretch();
        fermer->setAutoDefault(false);
        boutons->addWidget(fermer);
        auto* colonne = new QVBoxLayout(this);
        colonne->addLayout(boutons);
        colonne->addWidget(page_);

        connect(sommaire, &QPushButton::clicked, this,
                [this] { Charge(QString::fromLatin1(kRubriqueAccueil)); });
        connect(precedent_, &QPushButton::clicked, page_, &QTextBrowser::backward);
        connect(suivant_, &QPushButton::clicked, page_, &QTextBrowser::forward);
        connect(fermer, &QPushButton::clicked, this, &QWidget::hide);
        connect(page_, &QTextBrowser::backwardAvailable, precedent_, &QWidget::setEnabled);
        connect(page_, &QTextBrowser::forwardAvailable, suivant_, &QWidget::setEnabled);
    }

    // Shows the page named `nom` (a context number or a keyword); false when there is none.
    bool Charge(const QString& nom) {
        if (!QFile::exists(CheminPage(nom))) return false;
        page_->setSource(QUrl(QStringLiteral("qrc") + CheminPage(nom)));
        Montre();
        return true;
    }

    // A line in place of a page, with the way back to the contents.
    void Signale(const QString& ligne) {
        page_->setHtml(
            QString::fromUtf8("<html><head><title>Aide introuvable</title></head><body>"
                              "<p>%1</p><p><a href=\"qrc%2\">Sommaire de l'aide</a>"
                              "</p></body></html>")
                .arg(ligne.toHtmlEscaped(), CheminPage(QString::fromLatin1(kRubriqueAccueil))));
        Montre();
    }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            hide();
            return;
        }
        QWidget::keyPressEvent(event);
    }

  private:
    // Shown over the window that asked. A modal dialog or box blocks every window but its own,
    // so the viewer becomes one of the modal window's while it is open, to be read and followed.
    void Montre() {
        QWidget* modale = QApplication::activeModalWidget();
        winId();
        if (QWindow* fenetre = windowHandle()) {
            fenetre->setTransientParent(modale && modale != this ? modale->windowHandle()
                                                                 : nullptr);
        }
        Place(modale && modale != this ? modale : QApplication::activeWindow());
        show();
        raise();
        activateWindow();
    }

    // The first time centred over the window that asked, later where it was left; in both
    // cases whole on its screen, whose bottom may be near (768-pixel screens).
    void Place(QWidget* demandeur) {
        if (demandeur == this) demandeur = nullptr;
        const QScreen* ecran = (demandeur ? demandeur : this)->screen();
        if (ecran == nullptr) return;
        const QRect zone = ecran->availableGeometry();
        QRect cadre = frameGeometry();
        // The frame's own margins; none known before the first showing.
        const QSize bords = cadre.size() - size();
        if (!place_) {
            cadre.moveCenter(demandeur ? demandeur->frameGeometry().center() : zone.center());
            place_ = true;
        }
        cadre = PlaceDansEcran(cadre, zone);
        resize(cadre.size() - bords);
        move(cadre.topLeft());
    }

    QTextBrowser* page_;
    QPushButton* precedent_;
    QPushButton* suivant_;
    bool place_ = false;
};

QPointer<FenetreAide>& Visionneuse() {
    static QPointer<FenetreAide> fenetre;
    return fenetre;
}

// Deleted while the application still stands, before its widgets are torn down.
void DetruitVisionneuse() { delete Visionneuse().data(); }

FenetreAide* VisionneuseCreee() {
    if (!Visionneuse()) {
        Visionneuse() = new FenetreAide;
        static const bool detruite = [] {
            qAddPostRoutine(DetruitVisionneuse);
            return true;
        }();
        static_cast<void>(detruite);
    }
    return Visionneuse();
}

// Both names the program gives its help file, "help\aide.hlp" and "AIDE.HLP", name this help.
bool NommeCetteAide(const std::string& fichier) {
    const QString nom = QString::fromStdString(fichier);
    const qsizetype debut = std::max(nom.lastIndexOf(QLatin1Char('\\')), nom.lastIndexOf('/')) + 1;
    return nom.mid(debut).compare(QLatin1String(kNomAide), Qt::CaseInsensitive) == 0;
}

// A keyword names a page only when it cannot reach outside the help's folder.
bool MotCleValide(const QString& mot) {
    return !mot.isEmpty() && std::all_of(mot.begin(), mot.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x80 && (std::isalnum(u) || u == u'_');
    });
}

bool AfficheAide(const HelpRequest& demande) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    if (demande.command == HelpRequest::Command::Quit) {
        if (Visionneuse()) Visionneuse()->hide();
        return true;
    }
    FenetreAide* fenetre = VisionneuseCreee();
    if (!NommeCetteAide(demande.file)) {
        fenetre->Signale(QString::fromUtf8("Le fichier d'aide « %1 » n'existe pas.")
                             .arg(QString::fromStdString(demande.file)));
        return false;
    }
    switch (demande.command) {
        case HelpRequest::Command::Context:
            if (fenetre->Charge(QString::number(demande.context))) return true;
            fenetre->Signale(
                QString::fromUtf8("Aucune rubrique d'aide n'existe pour le contexte %1.")
                    .arg(demande.context));
            return false;
        case HelpRequest::Command::Keyword: {
            const QString mot = QString::fromStdString(demande.keyword);
            if (MotCleValide(mot) && fenetre->Charge(mot)) return true;
            fenetre->Signale(
                QString::fromUtf8("Aucune rubrique d'aide n'existe pour le mot clé « %1 ».")
                    .arg(mot));
            return false;
        }
        default:
            return fenetre->Charge(QString::fromLatin1(kRubriqueAccueil));
    }
}

// The topic of a window: its help file and context, 0 for the contents.
struct RUBRIQUE {
    const char* fichier;
    int contexte;
};

struct FENETREAIDE {
    QPointer<QWidget> fenetre;
    const int* contexte;  // null: kContextePreferences
};

std::vector<FENETREAIDE>& FenetresInscrites() {
    static std::vector<FENETREAIDE> fenetres;
    return fenetres;
}

// False, `r` untouched, for a window that is none of the program's.
bool RubriqueDe(QWidget* w, RUBRIQUE& r) {
    const char* fichier = kFichierFenetres;
    int contexte = kContextePreferences;
    if (auto* principale = dynamic_cast<TForm1*>(w)) {
        fichier = kFichierPrincipal;
        contexte = principale->HelpContext;
    } else {
        const auto& inscrites = FenetresInscrites();
        const auto f = std::find_if(inscrites.begin(), inscrites.end(),
                                    [w](const FENETREAIDE& i) { return w && i.fenetre == w; });
        if (f == inscrites.end()) return false;
        if (f->contexte != nullptr) contexte = *f->contexte;
    }
    r = {fichier, contexte};
    return true;
}

// The program's windows in the order they were last shown or made active: a box or a file
// dialog stands over the latest one still visible.
std::vector<QPointer<QWidget>>& FenetresRecentes() {
    static std::vector<QPointer<QWidget>> fenetres;
    return fenetres;
}

void NoteFenetre(QWidget* fenetre) {
    auto& recentes = FenetresRecentes();
    std::erase_if(recentes, [fenetre](const QPointer<QWidget>& w) { return !w || w == fenetre; });
    recentes.push_back(fenetre);
}

QWidget* FenetreDessous() {
    const auto& recentes = FenetresRecentes();
    for (auto w = recentes.rbegin(); w != recentes.rend(); ++w)
        if (*w && (*w)->isVisible()) return *w;
    return nullptr;
}

void Ouvre(const RUBRIQUE& r) {
    if (r.contexte == 0)
        static_cast<void>(OpenHelpContents(r.fichier));
    else
        static_cast<void>(OpenHelpContext(r.fichier, r.contexte));
}

// Opens the topic of `fenetre`. A window of another kind (a box, a file dialog) stands for the
// program's window under it; the viewer itself and a window with context 0 open the contents.
void OuvreRubriqueDe(QWidget* fenetre) {
    RUBRIQUE r{kFichierPrincipal, 0};
    if (fenetre != Visionneuse() && !RubriqueDe(fenetre, r))
        static_cast<void>(RubriqueDe(FenetreDessous(), r));
    Ouvre(r);
}

// An open menu: the context it carries, or the one of a menu it hangs from, in its window's help
// file; without one, its window's topic. False for a popup of no window of the program.
bool RubriqueDuMenu(QWidget* menu, RUBRIQUE& r) {
    QVariant contexte;
    QWidget* w = menu;
    for (; w && !RubriqueDe(w, r); w = w->parentWidget())
        if (!contexte.isValid()) contexte = w->property(kProprieteContexte);
    if (!w) return false;
    if (contexte.isValid()) r.contexte = contexte.toInt();
    return true;
}

QWidget* FenetreActive() {
    if (QWidget* modale = QApplication::activeModalWidget()) return modale;
    return QApplication::activeWindow();
}

class FiltreAide : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* objet, QEvent* event) override {
        // A key travels up from the focus widget; only widgets count, not their native window.
        if (!objet->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(objet);
        RUBRIQUE r{kFichierPrincipal, 0};
        const bool montree =
            event->type() == QEvent::Show || event->type() == QEvent::WindowActivate;
        if (montree && widget->isWindow() && RubriqueDe(widget, r)) {
            NoteFenetre(widget);
        } else if (event->type() == QEvent::KeyPress) {
            const auto* touche = static_cast<QKeyEvent*>(event);
            if (touche->key() != Qt::Key_F1 || touche->modifiers() != Qt::NoModifier) return false;
            if (touche->isAutoRepeat()) return true;
            QWidget* menu = QApplication::activePopupWidget();
            if (menu && RubriqueDuMenu(menu, r)) {
                Ouvre(r);
            } else {
                QWidget* fenetre = FenetreActive();
                OuvreRubriqueDe(fenetre ? fenetre : widget->window());
            }
            return true;
        }
        return false;
    }
};

}  // namespace

QRect PlaceDansEcran(QRect cadre, const QRect& zone) {
    cadre.setSize(cadre.size().boundedTo(zone.size()));
    cadre.moveLeft(std::clamp(cadre.left(), zone.left(), zone.right() - cadre.width() + 1));
    cadre.moveTop(std::clamp(cadre.top(), zone.top(), zone.bottom() - cadre.height() + 1));
    return cadre;
}

void InstalleAide() {
    static const bool enregistrees = (EnregistrePages(), true);
    static_cast<void>(enregistrees);
    SetHelpHandler(&AfficheAide);
    SetMessageBoxHelpHook([] { OuvreRubriqueDe(FenetreActive()); });
    static QPointer<FiltreAide> filtre;
    if (!filtre && qApp) {
        filtre = new FiltreAide(qApp);
        qApp->installEventFilter(filtre);
    }
}

void InscritFenetreAide(QWidget* fenetre, const int* contexte) {
    auto& inscrites = FenetresInscrites();
    std::erase_if(inscrites,
                  [fenetre](const FENETREAIDE& i) { return !i.fenetre || i.fenetre == fenetre; });
    if (fenetre != nullptr) inscrites.push_back({fenetre, contexte});
}

void TForm1::Rubriquedaide1Click() {
    static_cast<void>(OpenHelpKeyword(kFichierPrincipal, kRubriqueAccueil));
}
