/*
 * Builds the main window in code: menus, toolbar, panel pictures with transparent keys over them,
 * a drawing layer for the displays and a status bar. User actions then reach the TForm1 handlers
 * through signals, and mouse moves and clicks on the pictures through an event filter. The
 * building order matters, since the toolbar borrows icons, help contexts and click targets from
 * the menu actions. Closing ends in closeEvent, whether asked by the user or by FinDemandee, which
 * first gets the open boxes out of the way. Small widgets at the end paint the pictures, the layer
 * and the lamps.
 */
#include "form1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QShowEvent>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVariant>
#include <utility>

#include "fenetres.h"
#include "gui/speedbutton.h"
#include "gui/vcltimer.h"
#include "link/confcom.h"
#include "panel/canvasqt.h"
#include "panel/disposition.h"
#include "panel/icones.h"
#include "panel/images.h"
#include "panel/modules.h"
#include "remote/serveur.h"
#include "saisies.h"
#include "system/module.h"

namespace {

constexpr int kHauteurBarreEtat = 19;

// The property holding a menu's or a control's help context, where the help looks for it.
constexpr const char* kContexteAide = "contexteAide";

// The keys are pictured; the buttons over them are transparent and only darken while pressed.
constexpr const char* kStyleTouche =
    "QToolButton { background: transparent; border: none; }"
    "QToolButton:pressed { background: rgba(0, 0, 0, 70); border-radius: 4px; }";

// Every control sits at fixed coordinates of the client area, as on the supply's panel picture.
QToolButton* BoutonPanneau(QWidget* parent, RECTPANNEAU place, const char* bulle) {
    auto* b = new QToolButton(parent);
    b->setGeometry(place.x, place.y, place.l, place.h);
    b->setToolTip(QString::fromUtf8(bulle));
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QString::fromLatin1(kStyleTouche));
    // Hidden explicitly: a child made before its parent is shown would otherwise appear along with
    // it.
    b->hide();
    return b;
}

// A display's area. The picture draws its window; the frame itself is not seen.
QFrame* Cadre(QWidget* parent, RECTPANNEAU place) {
    auto* f = new QFrame(parent);
    f->setGeometry(place.x, place.y, place.l, place.h);
    f->setFrameStyle(QFrame::NoFrame);
    // The frame lies over the pictures, so the mouse has to pass through it to reach the label
    // whose events eventFilter watches.
    f->setAttribute(Qt::WA_TransparentForMouseEvents);
    f->hide();
    return f;
}

// The main window's help context follows the mouse into the controls that carry one.
class SuiviAide : public QObject {
  public:
    // The window is also the Qt parent, so the filter is deleted with it.
    explicit SuiviAide(TForm1* fenetre) : QObject(fenetre), fenetre_(fenetre) {}

  protected:
    bool eventFilter(QObject* objet, QEvent* event) override {
        if (event->type() == QEvent::Enter) {
            const QVariant contexte = objet->property(kContexteAide);
            // An object without the property gives an invalid QVariant, and the context of the
            // last control entered then stays in force.
            if (contexte.isValid()) fenetre_->HelpContext = contexte.toInt();
        }
        // Only listens: the button still needs its Enter event to draw itself raised under the
        // mouse.
        return false;
    }

  private:
    TForm1* fenetre_;
};

// Makes a picture label at its place on the panel. An image that cannot be loaded leaves the label
// without a pixmap, and ImagePanneau::paintEvent then draws nothing.
QLabel* Image(QWidget* parent, RECTPANNEAU place, IMAGEPANNEAU quelle) {
    auto* i = new ImagePanneau(parent);
    i->setGeometry(place.x, place.y, place.l, place.h);
    i->setAlignment(Qt::AlignCenter);
    // A disabled widget ignores the mouse itself, but event filters run before it, so
    // TForm1::eventFilter still hears moves and clicks on it.
    i->setEnabled(false);
    const QImage image = ChargeImagePanneau(quelle);
    if (!image.isNull()) i->setPixmap(QPixmap::fromImage(image));
    return i;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QString::fromUtf8("Kalvor non connectée"));
    // CustomizeWindowHint drops the default set of title bar hints, so only those listed are asked
    // for: no minimise or maximise button, in keeping with the fixed size.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Without this, Qt shows tooltips only while the window is active.
    setAttribute(Qt::WA_AlwaysShowToolTips);

    Client = new QWidget(this);
    Client->setFixedSize(kLargeurClient, kHauteurClient);
    setCentralWidget(Client);

    ConstruitMenus();
    ConstruitBarreOutils();
    ConstruitPanneau();

    StatusBar = new BarreEtat(Client);
    StatusBar->setGeometry(0, kHauteurClient - kHauteurBarreEtat, kLargeurClient,
                           kHauteurBarreEtat);

    TimerIcc = new VclTimer(this);
    TimerIcc->setInterval(1000);
    TimerIcc->setEnabled(false);
    connect(TimerIcc, &VclTimer::timer, this, &TForm1::TimerIccTimer);
    TimerReconnexion = new VclTimer(this);
    TimerReconnexion->setInterval(1000);
    TimerReconnexion->setEnabled(false);
    connect(TimerReconnexion, &VclTimer::timer, this, &TForm1::TimerReconnexionTimer);

    // Both libraries are bound at load time; naming them again only takes a reference.
    LoadLibraryA("libtressel.so");
    LoadLibraryA("libvitrine.so");
    InitEtatAlim(EtatAlim);
    BrancheLien();
    moduleA = CreeModule(kPositionModuleA);
    moduleB = CreeModule(kPositionModuleB);
    moduleC = CreeModule(kPositionModuleC);
    moduleSelect = CreeModule(kPositionModuleSelect);
    Connecte = 0;
    // Needs both the menus and the toolbar, since it enables or disables a command in each.
    LitConfCom();
    StatusBar->setPanneau(1, QString::fromUtf8("Non connectée"));

    Image1->show();
    Image2->hide();
    Image3->hide();
    HelpContext = 10;
    // The menu bar takes its height outside the central widget, so it is added to the client's;
    // otherwise the bottom of the panel would be cut. Its size hint counts only once the menus
    // exist.
    setFixedSize(kLargeurClient, kHauteurClient + menuBar()->sizeHint().height());

    // The application coming back to the front redraws the displays, as activation does.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState e) {
        if (e == Qt::ApplicationActive && Connecte == 1) RedessinePanneau();
    });
}

// Centred on the screen the first time it is shown.
void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A show event comes again whenever the window is shown after being hidden; the flag keeps it
    // where the user has moved it since.
    if (centre_) return;
    centre_ = true;
    CentreSurEcran(this);
}

void TForm1::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // ActivationChange comes on losing the activation as well as on gaining it; isActiveWindow
    // keeps only the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && Connecte == 1)
        RedessinePanneau();
}

// Hears the events of Image2 and Image3, on which ConstruitPanneau installs it, and turns them
// into moves and clicks of the matching view. Positions are relative to the picture, not to the
// window. It returns false for both pictures, so their events go on as usual.
bool TForm1::eventFilter(QObject* objet, QEvent* event) {
    const bool etendue = objet == Image2;
    if (objet != Image2 && objet != Image3) return QMainWindow::eventFilter(objet, event);
    auto* image = static_cast<QLabel*>(objet);
    if (event->type() == QEvent::MouseMove) {
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        etendue ? Image2MouseMove(p.x(), p.y()) : Image3MouseMove(p.x(), p.y());
    } else if (event->type() == QEvent::MouseButtonRelease) {
        // The widget pressed keeps the mouse until the release, which may therefore come from
        // outside the picture. Testing the rectangle lets the user cancel a click by dragging away
        // before letting go.
        const auto* souris = static_cast<QMouseEvent*>(event);
        if (souris->button() == Qt::LeftButton &&
            image->rect().contains(souris->position().toPoint()))
            etendue ? Image2Click() : Image3Click();
    }
    return false;
}

TForm1::~TForm1() {
    // The process's end closes it too; a window made again (tests) must find the port free.
    AbandonneSonde();
    CloseHandle(PortComm);
    // The canvas and the modules are given no Qt parent, so they are deleted by hand; the child
    // widgets go with their parent afterwards.
    delete Canvas;
    delete moduleA;
    delete moduleB;
    delete moduleC;
    delete moduleSelect;
}

void TForm1::ConstruitMenus() {
    // The context is stored on the menu as a property, from which ConstruitBarreOutils copies it
    // to the buttons of the same group.
    auto menu = [this](const char* titre, int contexte) {
        QMenu* m = menuBar()->addMenu(QString::fromUtf8(titre));
        m->setProperty(kContexteAide, contexte);
        return m;
    };
    auto commande = [](QMenu* m, ICONE icone, const char* titre) {
        return m->addAction(Icone(icone), QString::fromUtf8(titre));
    };
    MenuFichier = menu("Fichier", 31);
    MenuFichierOuvrir = commande(MenuFichier, ICONE::OuvrirFichier, "Ouvrir...");
    MenuFichierEnregistrersous =
        commande(MenuFichier, ICONE::EnregistrerFichier, "Enregistrer sous...");
    N1 = MenuFichier->addSeparator();
    MenuFichierQuitter = commande(MenuFichier, ICONE::Quitter, "Quitter");

    MenuComm = menu("Communication", 32);
    MenuCommConfig = commande(MenuComm, ICONE::ConfigurerPort, "Configurer");
    N2 = MenuComm->addSeparator();
    MenuCommOuvrir = commande(MenuComm, ICONE::OuvrirPort, "Ouvrir le port");
    MenuCommFermer = commande(MenuComm, ICONE::FermerPort, "Fermer le port");

    MenuAffichage = menu("Affichage", 33);
    Standard1 = commande(MenuAffichage, ICONE::VueStandard, "Standard");
    N3 = MenuAffichage->addSeparator();
    Etendu1 = commande(MenuAffichage, ICONE::VueEtendue, "Etendu");

    MenuOptions = menu("Options", 34);
    Squenceautomatise1 = commande(MenuOptions, ICONE::Sequence, "Séquence automatisée...");
    N5 = MenuOptions->addSeparator();
    MenuOptionsDefinir = commande(MenuOptions, ICONE::Preferences, "Préférences...");
    // Settings that hold connected or not: always offered.
    MenuOptionsDistance =
        commande(MenuOptions, ICONE::SecuriteDistance, "Sécurité et commande à distance...");

    Aide1 = menuBar()->addMenu(QString::fromUtf8("Aide"));
    Rubriquedaide1 = Aide1->addAction(QString::fromUtf8("Rubriques d'aide..."));
    N4 = Aide1->addSeparator();
    Apropos1 = Aide1->addAction(QString::fromUtf8("A propos..."));

    // Disabling a menu's own action greys its title in the bar, so the menu cannot be opened; the
    // items inside keep their own enabled state.
    MenuFichier->menuAction()->setEnabled(false);
    MenuAffichage->menuAction()->setEnabled(false);
    // The file commands exist only while connected; their buttons click them.
    MenuFichierOuvrir->setEnabled(false);
    MenuFichierEnregistrersous->setEnabled(false);
    MenuCommOuvrir->setEnabled(false);
    MenuCommFermer->setEnabled(false);
    Squenceautomatise1->setEnabled(false);
    MenuOptionsDefinir->setEnabled(false);

    connect(MenuCommConfig, &QAction::triggered, this, &TForm1::MenuCommConfigClick);
    connect(MenuCommOuvrir, &QAction::triggered, this, &TForm1::MenuCommOuvrirClick);
    connect(MenuCommFermer, &QAction::triggered, this, &TForm1::MenuCommFermerClick);
    connect(MenuFichierQuitter, &QAction::triggered, this, &TForm1::MenuFichierQuitterClick);
    connect(MenuOptionsDefinir, &QAction::triggered, this, &TForm1::MenuOptionsDefinirClick);
    connect(MenuOptionsDistance, &QAction::triggered, this, &TForm1::MenuOptionsDistanceClick);
    connect(Squenceautomatise1, &QAction::triggered, this, &TForm1::Squenceautomatise1Click);
    connect(Apropos1, &QAction::triggered, this, &TForm1::Apropos1Click);
    connect(MenuFichierOuvrir, &QAction::triggered, this, &TForm1::MenuFichierOuvrirClick);
    connect(MenuFichierEnregistrersous, &QAction::triggered, this,
            &TForm1::MenuFichierEnregistrersousClick);
    connect(Rubriquedaide1, &QAction::triggered, this, &TForm1::Rubriquedaide1Click);
    connect(Standard1, &QAction::triggered, this, &TForm1::Standard1Click);
    connect(Etendu1, &QAction::triggered, this, &TForm1::Etendu1Click);
}

void TForm1::ConstruitBarreOutils() {
    BarreOutils = new QFrame(Client);
    BarreOutils->setGeometry(0, 0, 633, 31);
    BarreOutils->setFrameStyle(QFrame::Panel | QFrame::Raised);

    // Lays out a button that already exists, so that it serves both the plain tool buttons made by
    // the next lambda and the lock button, which is of another class.
    auto place = [](QToolButton* b, int x, const char* bulle, QAction* icone) {
        b->setGeometry(x, 4, 23, 23);
        b->setToolTip(QString::fromUtf8(bulle));
        b->setAutoRaise(true);
        b->setIconSize(QSize(16, 16));
        // The icon comes from the menu action, which must therefore exist already. The lock button
        // passes null and gets its icon from AspectVerrouille.
        if (icone) b->setIcon(icone->icon());
        b->setEnabled(false);
        return b;
    };
    auto bouton = [&](int x, const char* bulle, QAction* icone) {
        return place(new QToolButton(BarreOutils), x, bulle, icone);
    };
    ButtonOuvrirFichTBar =
        bouton(3, "Ouvrir une configuration depuis un fichier", MenuFichierOuvrir);
    ButtonEnregisterFichTBar =
        bouton(28, "Enregistrer une configuration sur fichier", MenuFichierEnregistrersous);
    ButtonCommConfigTBar = bouton(72, "Configurer le port de communication", MenuCommConfig);
    ButtonCommOuvrirTBar = bouton(95, "Ouvrir le port de communication", MenuCommOuvrir);
    ButtonCommFermerTBar = bouton(119, "Fermer le port de communication", MenuCommFermer);
    ButtonAffStandardTBar = bouton(156, "Afficher le panneau de contôle standard", Standard1);
    ButtonAffEtenduTBar = bouton(180, "Afficher le panneau de contôle étendu", Etendu1);
    ButtonTempoLit = bouton(218, "Séquence automatisée", Squenceautomatise1);
    ButtonOptions = bouton(256, "Préférences", MenuOptionsDefinir);
    ButtonVerrou = new SpeedButton(BarreOutils);
    place(ButtonVerrou, 301, "Verrouillage / déverrouillage du clavier de l'alimentation", nullptr);
    // The one button enabled here, as place disables each of them. The button that opens the port
    // follows later, if LitConfCom can read its file.
    ButtonCommConfigTBar->setEnabled(true);

    // The buttons' help: their menu's context, or one of their own.
    auto* suivi = new SuiviAide(this);
    // A QVariant holds a menu's property and a plain number alike, so SuiviAide reads both the
    // same way. Entering ButtonCommOuvrirTBar sets HelpContext to 32, the context of MenuComm;
    // entering ButtonTempoLit sets it to 15.
    const std::pair<QWidget*, QVariant> contextes[] = {
        {ButtonOuvrirFichTBar, MenuFichier->property(kContexteAide)},
        {ButtonEnregisterFichTBar, MenuFichier->property(kContexteAide)},
        {ButtonCommConfigTBar, MenuComm->property(kContexteAide)},
        {ButtonCommOuvrirTBar, MenuComm->property(kContexteAide)},
        {ButtonCommFermerTBar, MenuComm->property(kContexteAide)},
        {ButtonAffStandardTBar, MenuAffichage->property(kContexteAide)},
        {ButtonAffEtenduTBar, MenuAffichage->property(kContexteAide)},
        {ButtonTempoLit, 15},
        {ButtonOptions, 13},
        {ButtonVerrou, 99},
    };
    for (const auto& [bouton, contexte] : contextes) {
        bouton->setProperty(kContexteAide, contexte);
        bouton->installEventFilter(suivi);
    }

    // A user's click toggles the lock button before its handler (a group that may be all up);
    // the program's clicks leave that to the handler. Down at start.
    ButtonVerrou->setChecked(true);
    AspectVerrouille();

    // Toolbar buttons act by clicking their menu item, which does nothing while disabled.
    connect(ButtonOuvrirFichTBar, &QToolButton::clicked, MenuFichierOuvrir, &QAction::trigger);
    connect(ButtonEnregisterFichTBar, &QToolButton::clicked, MenuFichierEnregistrersous,
            &QAction::trigger);
    connect(ButtonCommConfigTBar, &QToolButton::clicked, MenuCommConfig, &QAction::trigger);
    connect(ButtonCommOuvrirTBar, &QToolButton::clicked, MenuCommOuvrir, &QAction::trigger);
    connect(ButtonCommFermerTBar, &QToolButton::clicked, MenuCommFermer, &QAction::trigger);
    connect(ButtonAffStandardTBar, &QToolButton::clicked, Standard1, &QAction::trigger);
    connect(ButtonAffEtenduTBar, &QToolButton::clicked, Etendu1, &QAction::trigger);
    connect(ButtonTempoLit, &QToolButton::clicked, Squenceautomatise1, &QAction::trigger);
    // Goes straight to the handler, not through MenuOptionsDefinir: disabling the menu item alone
    // does not hold this button back, only its own enabled state does.
    connect(ButtonOptions, &QToolButton::clicked, this, &TForm1::MenuOptionsDefinirClick);
    connect(ButtonVerrou, &QToolButton::clicked, this, &TForm1::ButtonVerrouClick);
}

void TForm1::ConstruitPanneau() {
    // Sibling widgets stack in order of creation, the latest on top: pictures, frames, drawing
    // layer, lamps, then keys. Moving a block changes what covers what; lamps made before the
    // layer would be painted over wherever Overlay is not transparent.
    Image1 = Image(Client, kPlaceImage1, IMAGEPANNEAU::Accueil);
    Image2 = Image(Client, kPlaceImage2, IMAGEPANNEAU::Etendue);
    Image3 = Image(Client, kPlaceImage3, IMAGEPANNEAU::Standard);
    // The pictures report the mouse over their displays and the clicks on them.
    for (QLabel* image : {Image2, Image3}) {
        // Without tracking, a widget receives moves only while a button is held, and
        // Image2MouseMove and Image3MouseMove would miss the plain hovering.
        image->setMouseTracking(true);
        image->installEventFilter(this);
    }

    BevelAffAlimA = Cadre(Client, kCadreAlimA);
    BevelAffAlimB = Cadre(Client, kCadreAlimB);
    BevelAffAlimC = Cadre(Client, kCadreAlimC);
    BevelAffSelect = Cadre(Client, kCadreSelect);

    // Above the pictures, under the lamps and keys.
    Overlay = QImage(kLargeurClient, kHauteurClient, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; left unfilled, they would show over the pictures.
    Overlay.fill(Qt::transparent);
    // The canvas and the layer share the address of Overlay: what is drawn through the one is
    // copied to the screen by the other at its next paint event.
    Canvas = new CanvasQt(&Overlay);
    CalqueAffichage = new Calque(Client, &Overlay);
    CalqueAffichage->setGeometry(0, 0, kLargeurClient, kHauteurClient);

    LedAlimA = new Voyant(Client);
    LedAlimA->setGeometry(kVoyantA.x, kVoyantA.y, kVoyantA.l, kVoyantA.h);
    LedAlimB = new Voyant(Client);
    LedAlimB->setGeometry(kVoyantB.x, kVoyantB.y, kVoyantB.l, kVoyantB.h);
    LedAlimC = new Voyant(Client);
    LedAlimC->setGeometry(kVoyantC.x, kVoyantC.y, kVoyantC.l, kVoyantC.h);
    for (Voyant* v : {LedAlimA, LedAlimB, LedAlimC}) v->hide();

    // The tables below share this order, so one index k picks a key's member, place and tooltip
    // together. For sortie 1 and k 2 the loop fills ButtonBSub10, placed at kTouchesB[2], with the
    // tooltip "-1Volt". They hold the addresses of the members because the buttons do not exist
    // yet.
    const char* const bulles[4] = {"+1Volt", "+0.1Volt", "-1Volt", "-0.1Volt"};
    QToolButton** const touches[3][4] = {
        {&ButtonAAdd10, &ButtonAAdd1, &ButtonASub10, &ButtonASub1},
        {&ButtonBAdd10, &ButtonBAdd1, &ButtonBSub10, &ButtonBSub1},
        {&ButtonCAdd10, &ButtonCAdd1, &ButtonCSub10, &ButtonCSub1}};
    const RECTPANNEAU* const places[3] = {kTouchesA, kTouchesB, kTouchesC};
    for (int sortie = 0; sortie < 3; ++sortie)
        for (int k = 0; k < 4; ++k)
            *touches[sortie][k] = BoutonPanneau(Client, places[sortie][k], bulles[k]);
    ButtonSelectA = BoutonPanneau(Client, kSelectionA, "Sélection de l'alimentation A");
    ButtonSelectB = BoutonPanneau(Client, kSelectionB, "Sélection de l'alimentation B");
    ButtonSelectC = BoutonPanneau(Client, kSelectionC, "Sélection de l'alimentation C");
    QToolButton** const communes[4] = {&ButtonAdd10, &ButtonAdd1, &ButtonSub10, &ButtonSub1};
    for (int k = 0; k < 4; ++k)
        *communes[k] = BoutonPanneau(Client, kTouchesStandard[k], bulles[k]);
    ButtonSelect = BoutonPanneau(Client, kToucheSelection, "Sélection de l'alimentation");
    // Only after the loop above has filled the members, since BoutonsPasSorties copies their
    // values. The four common keys and the selection keys are hidden but stay enabled.
    for (QToolButton* b : BoutonsPasSorties()) b->setEnabled(false);

    // Holds the button pointers themselves, not their addresses, so it has to come after the last
    // button is created.
    const std::pair<QToolButton*, void (TForm1::*)()> gestionnaires[] = {
        {ButtonAAdd10, &TForm1::ButtonAAdd10Click},   {ButtonAAdd1, &TForm1::ButtonAAdd1Click},
        {ButtonASub10, &TForm1::ButtonASub10Click},   {ButtonASub1, &TForm1::ButtonASub1Click},
        {ButtonBAdd10, &TForm1::ButtonBAdd10Click},   {ButtonBAdd1, &TForm1::ButtonBAdd1Click},
        {ButtonBSub10, &TForm1::ButtonBSub10Click},   {ButtonBSub1, &TForm1::ButtonBSub1Click},
        {ButtonCAdd10, &TForm1::ButtonCAdd10Click},   {ButtonCAdd1, &TForm1::ButtonCAdd1Click},
        {ButtonCSub10, &TForm1::ButtonCSub10Click},   {ButtonCSub1, &TForm1::ButtonCSub1Click},
        {ButtonSelectA, &TForm1::ButtonSelectAClick}, {ButtonSelectB, &TForm1::ButtonSelectBClick},
        {ButtonSelectC, &TForm1::ButtonSelectCClick}, {ButtonAdd10, &TForm1::ButtonAdd10Click},
        {ButtonAdd1, &TForm1::ButtonAdd1Click},       {ButtonSub10, &TForm1::ButtonSub10Click},
        {ButtonSub1, &TForm1::ButtonSub1Click},       {ButtonSelect, &TForm1::ButtonSelectClick},
    };
    for (const auto& [bouton, gestionnaire] : gestionnaires)
        connect(bouton, &QToolButton::clicked, this, gestionnaire);
}

// The step keys of the outputs A, B and C, four each in the order of the tooltips: key k of output
// s is at 4 * s + k, so ButtonBSub10 is at 4 * 1 + 2 = 6. The array is a copy; the buttons remain
// the window's.
std::array<QToolButton*, 12> TForm1::BoutonsPasSorties() const {
    return {ButtonAAdd10, ButtonAAdd1, ButtonASub10, ButtonASub1, ButtonBAdd10, ButtonBAdd1,
            ButtonBSub10, ButtonBSub1, ButtonCAdd10, ButtonCAdd1, ButtonCSub10, ButtonCSub1};
}

// Reads the port's settings into ConfCom and offers the opening of the port only if that
// succeeded. Menu item and button change together, because the button works by triggering the
// item, which does nothing while disabled.
void TForm1::LitConfCom() {
    confcomLu = LitFichierConfCom(ConfCom);
    MenuCommOuvrir->setEnabled(confcomLu);
    ButtonCommOuvrirTBar->setEnabled(confcomLu);
}

// Changes the look only: setChecked emits no clicked signal, so ButtonVerrouClick does not run
// from here.
void TForm1::AspectVerrouille() {
    ButtonVerrou->setChecked(true);
    ButtonVerrouNumGlyphs = 4;
    ButtonVerrou->setIcon(Icone(ICONE::Verrouille));
}

// The counterpart of AspectVerrouille. The checked state means locked, and closeEvent relies on it
// to decide whether the keypad is to be released.
void TForm1::AspectLibre() {
    ButtonVerrou->setChecked(false);
    ButtonVerrouNumGlyphs = 2;
    ButtonVerrou->setIcon(Icone(ICONE::Deverrouille));
}

// Goes through close so that leaving by the menu runs the same closeEvent as the title bar's
// button.
void TForm1::MenuFichierQuitterClick() { close(); }

// Closing puts the outputs in the safe state while the supply still listens, then releases a
// locked keypad; a free one is left alone. The remote clients are dropped first: no line of
// theirs may run after the safe state and the release.
void TForm1::closeEvent(QCloseEvent* event) {
    if (Serveur != nullptr) Serveur->Arrete();
    ArreteReconnexion();
    // CreeFenetres connects this to the sequence window. Within one thread the slot runs during
    // the emit, so that window has been told to stop before the safe state is applied.
    emit ArretPourFinDemande();
    AppliqueEtatSecurite();
    if (ButtonVerrou->isChecked()) {
        // Set before the click, which runs the handler before returning; set afterwards, the tag
        // would come too late for it.
        ButtonVerrouTag = 2;
        ButtonVerrou->click();
    }
    event->accept();
}

void TForm1::FinDemandee() {
    // A second request changes nothing: FermeQuandLibre is already under way and calls itself
    // again as long as needed.
    if (finDemandee_) return;
    finDemandee_ = true;
    // Done at once rather than left to closeEvent, which may come much later if boxes are open.
    // closeEvent goes through these steps again.
    if (Serveur != nullptr) Serveur->Arrete();
    ArreteReconnexion();
    emit ArretPourFinDemande();
    FermeQuandLibre();
}

// Notes how deep the event loops are nested when only the main one runs. It has to be called from
// inside that loop: before it starts the level is 0, which FermeQuandLibre takes for not running
// yet, and it would keep waiting.
void TForm1::BouclePrincipaleLancee() {
    niveauBouclePrincipale_ = QThread::currentThread()->loopLevel();
}

// Closes at most one popup and one modal window per pass, then tries again later until no box is
// left and only the main loop runs. With a main level of 1 and two nested boxes that close at
// once, the first pass runs at level 3, the second at 2, and the third, at 1, closes the window.
void TForm1::FermeQuandLibre() {
    // A menu open with its own loop (a context menu) is closed too.
    if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
    if (QWidget* modale = QApplication::activeModalWidget()) {
        // A box closes on its escape button; a dialog that refuses its close is rejected.
        modale->close();
        auto* dialogue = qobject_cast<QDialog*>(modale);
        if (modale->isVisible() && dialogue != nullptr) dialogue->reject();
    }
    // A box's code goes on once its loop has returned: the close waits for main's loop.
    if (QApplication::activeModalWidget() != nullptr || niveauBouclePrincipale_ == 0 ||
        QThread::currentThread()->loopLevel() > niveauBouclePrincipale_) {
        // Waits by returning, since a loop here would keep the boxes' own loops from ending. With
        // this object as context, the call is dropped if the window is destroyed first.
        QTimer::singleShot(kAttenteFinMs, this, &TForm1::FermeQuandLibre);
        return;
    }
    // closeEvent runs inside this call, so the outputs are dealt with before the program is told
    // to quit.
    close();
    // Another window left open (the log) must not keep the program.
    QCoreApplication::quit();
}

BarreEtat::BarreEtat(QWidget* parent) : QWidget(parent) {
    static constexpr int kLargeurs[kNombrePanneaux] = {90, 130, 250, 250};
    static constexpr int kEcart = 2;
    // Side by side at their own widths. They add up to more than the window: the bar cuts the
    // last one, which is never written, at its edge (a layout would make them overlap instead).
    int x = 0;
    // With these widths and gaps the panels start at 0, 92, 224 and 476, and the last would end at
    // 726.
    for (int i = 0; i < kNombrePanneaux; ++i) {
        panneaux_[i] = new QLabel(this);
        panneaux_[i]->setGeometry(x, 0, kLargeurs[i], kHauteurBarreEtat);
        panneaux_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        QFont f = panneaux_[i]->font();
        f.setPixelSize(11);  // "Connectée sur Com1:" fits the 130-pixel panel
        panneaux_[i]->setFont(f);
        x += kLargeurs[i] + kEcart;
    }
}

// Writes a panel's text, ignoring an index outside the bar.
void BarreEtat::setPanneau(int index, const QString& texte) {
    if (index < 0 || index >= kNombrePanneaux) return;
    QLabel* p = panneaux_[index];
    p->setText(texte);
    // Compares the text with the room inside the frame. A text that is cut can be read whole in
    // the tooltip; one that fits sets an empty tooltip, which clears what a longer text left
    // there.
    const bool coupe = p->fontMetrics().horizontalAdvance(texte) > p->contentsRect().width();
    p->setToolTip(coupe ? texte : QString());
}

// An index outside the bar gives an empty string, the same as a panel with no text.
QString BarreEtat::panneau(int index) const {
    return index >= 0 && index < kNombrePanneaux ? panneaux_[index]->text() : QString();
}

// The width given at construction, frame included, even for the last panel, which the window cuts;
// 0 for an index outside the bar.
int BarreEtat::largeurPanneau(int index) const {
    return index >= 0 && index < kNombrePanneaux ? panneaux_[index]->width() : 0;
}

// Replaces QLabel's painting, which would grey the pixmap because the label is disabled. The
// picture is centred at its own size, never scaled: one 20 pixels wider than the label is drawn
// from -10 and loses 10 on each side.
void ImagePanneau::paintEvent(QPaintEvent*) {
    const QPixmap image = pixmap();
    if (image.isNull()) return;
    QPainter p(this);
    p.drawPixmap((width() - image.width()) / 2, (height() - image.height()) / 2, image);
}

// Keeps the pointer without owning the image, which must stay in place as long as the layer can be
// painted.
Calque::Calque(QWidget* parent, const QImage* image) : QWidget(parent), image_(image) {
    // The layer covers the whole client area; without this it would take the moves and clicks
    // meant for the pictures below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // No background is filled in, so the pictures show through wherever the image is transparent.
    setAttribute(Qt::WA_NoSystemBackground);
}

void Calque::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // Copies only the part to be repainted. Source and target are the same rectangle because the
    // layer and Overlay have the same size and origin.
    p.drawImage(event->rect(), *image_, event->rect());
}

// Draws the lit lamp only, an ellipse filling the widget without an outline; a lamp that is out
// has to be hidden.
void Voyant::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::red);
    p.drawEllipse(rect());
}
