#include "form1.h"

#include <QAction>
#include <QCloseEvent>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

#include "gui/speedbutton.h"
#include "gui/vcltimer.h"
#include "link/form2.h"
#include "panel/modules.h"
#include "system/module.h"

namespace {

// Every control sits at fixed coordinates of the client area, as on the supply's panel picture.
QToolButton* BoutonPanneau(QWidget* parent, int x, int y, int l, int h, const char* bulle,
                           bool plat) {
    auto* b = new QToolButton(parent);
    b->setGeometry(x, y, l, h);
    b->setToolTip(QString::fromUtf8(bulle));
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoRaise(plat);
    b->hide();
    return b;
}

QFrame* Cadre(QWidget* parent, int x, int y) {
    auto* f = new QFrame(parent);
    f->setGeometry(x, y, 112, 58);
    f->setFrameStyle(QFrame::Panel | QFrame::Raised);
    f->hide();
    return f;
}

// Some theme icons have no disabled look of their own; a disabled command must look disabled.
QIcon IconeGrisable(const QIcon& source) {
    const QPixmap normal = source.pixmap(16, 16);
    QPixmap pale(normal.size());
    pale.fill(Qt::transparent);
    QPainter p(&pale);
    p.setOpacity(0.3);
    p.drawPixmap(0, 0, normal);
    p.end();
    QIcon icone;
    icone.addPixmap(normal, QIcon::Normal);
    icone.addPixmap(pale, QIcon::Disabled);
    return icone;
}

QLabel* Image(QWidget* parent, int x, int y, int l, int h) {
    auto* i = new QLabel(parent);
    i->setGeometry(x, y, l, h);
    i->setAlignment(Qt::AlignCenter);
    i->setEnabled(false);
    return i;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QString::fromUtf8("Kalvor non connectée"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_AlwaysShowToolTips);

    Client = new QWidget(this);
    Client->setFixedSize(kLargeurClient, kHauteurClient);
    setCentralWidget(Client);

    ConstruitMenus();
    ConstruitBarreOutils();
    ConstruitPanneau();

    StatusBar = new BarreEtat(Client);
    StatusBar->setGeometry(0, kHauteurClient - 19, kLargeurClient, 19);

    TimerIcc = new VclTimer(this);
    TimerIcc->setInterval(1000);
    TimerIcc->setEnabled(false);
    connect(TimerIcc, &VclTimer::timer, this, &TForm1::TimerIccTimer);

    // Both libraries are bound at load time; naming them again only takes a reference.
    LoadLibraryA("libtressel.so");
    LoadLibraryA("libvitrine.so");
    InitEtatAlim(EtatAlim);
    moduleA = CreeModule(kPositionModuleA);
    moduleB = CreeModule(kPositionModuleB);
    moduleC = CreeModule(kPositionModuleC);
    moduleSelect = CreeModule(kPositionModuleSelect);
    Connecte = 0;
    LitConfCom();
    StatusBar->setPanneau(1, QString::fromUtf8("Non connectée"));

    Image1->show();
    Image2->hide();
    Image3->hide();
    HelpContext = 10;
    setFixedSize(kLargeurClient, kHauteurClient + menuBar()->sizeHint().height());
}

TForm1::~TForm1() {
    delete moduleA;
    delete moduleB;
    delete moduleC;
    delete moduleSelect;
}

void TForm1::ConstruitMenus() {
    QStyle* s = style();
    MenuFichier = menuBar()->addMenu(QString::fromUtf8("Fichier"));
    MenuFichierOuvrir = MenuFichier->addAction(s->standardIcon(QStyle::SP_DialogOpenButton),
                                               QString::fromUtf8("Ouvrir..."));
    MenuFichierEnregistrersous = MenuFichier->addAction(
        s->standardIcon(QStyle::SP_DialogSaveButton), QString::fromUtf8("Enregistrer sous..."));
    N1 = MenuFichier->addSeparator();
    MenuFichierQuitter = MenuFichier->addAction(s->standardIcon(QStyle::SP_DialogCloseButton),
                                                QString::fromUtf8("Quitter"));

    MenuComm = menuBar()->addMenu(QString::fromUtf8("Communication"));
    MenuCommConfig = MenuComm->addAction(s->standardIcon(QStyle::SP_ComputerIcon),
                                         QString::fromUtf8("Configurer"));
    N2 = MenuComm->addSeparator();
    MenuCommOuvrir = MenuComm->addAction(s->standardIcon(QStyle::SP_MediaPlay),
                                         QString::fromUtf8("Ouvrir le port"));
    MenuCommFermer = MenuComm->addAction(s->standardIcon(QStyle::SP_MediaStop),
                                         QString::fromUtf8("Fermer le port"));

    MenuAffichage = menuBar()->addMenu(QString::fromUtf8("Affichage"));
    Standard1 = MenuAffichage->addAction(s->standardIcon(QStyle::SP_FileDialogListView),
                                         QString::fromUtf8("Standard"));
    N3 = MenuAffichage->addSeparator();
    Etendu1 = MenuAffichage->addAction(s->standardIcon(QStyle::SP_FileDialogDetailedView),
                                       QString::fromUtf8("Etendu"));

    MenuOptions = menuBar()->addMenu(QString::fromUtf8("Options"));
    Squenceautomatise1 = MenuOptions->addAction(s->standardIcon(QStyle::SP_BrowserReload),
                                                QString::fromUtf8("Séquence automatisée..."));
    N5 = MenuOptions->addSeparator();
    MenuOptionsDefinir = MenuOptions->addAction(s->standardIcon(QStyle::SP_FileDialogContentsView),
                                                QString::fromUtf8("Préférences..."));

    Aide1 = menuBar()->addMenu(QString::fromUtf8("Aide"));
    Rubriquedaide1 = Aide1->addAction(QString::fromUtf8("Rubriques d'aide..."));
    N4 = Aide1->addSeparator();
    Apropos1 = Aide1->addAction(QString::fromUtf8("A propos..."));

    for (QMenu* menu : {MenuFichier, MenuComm, MenuAffichage, MenuOptions})
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) a->setIcon(IconeGrisable(a->icon()));

    MenuFichier->menuAction()->setEnabled(false);
    MenuAffichage->menuAction()->setEnabled(false);
    MenuCommOuvrir->setEnabled(false);
    MenuCommFermer->setEnabled(false);
    Squenceautomatise1->setEnabled(false);
    MenuOptionsDefinir->setEnabled(false);

    connect(MenuCommConfig, &QAction::triggered, this, &TForm1::MenuCommConfigClick);
    connect(MenuCommOuvrir, &QAction::triggered, this, &TForm1::MenuCommOuvrirClick);
    connect(MenuCommFermer, &QAction::triggered, this, &TForm1::MenuCommFermerClick);
    connect(MenuFichierQuitter, &QAction::triggered, this, &TForm1::MenuFichierQuitterClick);
    connect(MenuOptionsDefinir, &QAction::triggered, this, &TForm1::MenuOptionsDefinirClick);
    connect(Squenceautomatise1, &QAction::triggered, this, &TForm1::Squenceautomatise1Click);
    connect(Apropos1, &QAction::triggered, this, &TForm1::Apropos1Click);
    connect(Standard1, &QAction::triggered, this, &TForm1::Standard1Click);
    connect(Etendu1, &QAction::triggered, this, &TForm1::Etendu1Click);
}

void TForm1::ConstruitBarreOutils() {
    BarreOutils = new QFrame(Client);
    BarreOutils->setGeometry(0, 0, 633, 31);
    BarreOutils->setFrameStyle(QFrame::Panel | QFrame::Raised);

    auto place = [this](QToolButton* b, int x, const char* bulle, QAction* icone) {
        b->setGeometry(x, 4, 23, 23);
        b->setToolTip(QString::fromUtf8(bulle));
        b->setAutoRaise(true);
        b->setIconSize(QSize(16, 16));
        if (icone) b->setIcon(icone->icon());  // already with its disabled look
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
    ButtonCommConfigTBar->setEnabled(true);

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
    connect(ButtonOptions, &QToolButton::clicked, this, &TForm1::MenuOptionsDefinirClick);
    connect(ButtonVerrou, &QToolButton::clicked, this, &TForm1::ButtonVerrouClick);
}

void TForm1::ConstruitPanneau() {
    Image1 = Image(Client, 15, 39, 600, 255);
    Image2 = Image(Client, 15, 39, 601, 255);
    Image3 = Image(Client, 16, 38, 601, 255);

    BevelAffAlimA = Cadre(Client, 71, 107);
    BevelAffAlimB = Cadre(Client, 258, 107);
    BevelAffAlimC = Cadre(Client, 445, 107);
    BevelAffSelect = Cadre(Client, 375, 108);

    LedAlimA = new Voyant(Client);
    LedAlimA->setGeometry(196, 199, 10, 15);
    LedAlimB = new Voyant(Client);
    LedAlimB->setGeometry(423, 201, 10, 10);
    LedAlimC = new Voyant(Client);
    LedAlimC->setGeometry(508, 201, 10, 10);
    for (Voyant* v : {LedAlimA, LedAlimB, LedAlimC}) v->hide();

    ButtonAAdd10 = BoutonPanneau(Client, 99, 168, 25, 25, "+1Volt", false);
    ButtonAAdd1 = BoutonPanneau(Client, 135, 168, 25, 25, "+0.1Volt", false);
    ButtonASub10 = BoutonPanneau(Client, 99, 202, 25, 25, "-1Volt", false);
    ButtonASub1 = BoutonPanneau(Client, 135, 202, 25, 25, "-0.1Volt", false);
    ButtonBAdd10 = BoutonPanneau(Client, 284, 168, 25, 25, "+1Volt", false);
    ButtonBAdd1 = BoutonPanneau(Client, 321, 168, 25, 25, "+0.1Volt", false);
    ButtonBSub10 = BoutonPanneau(Client, 284, 202, 25, 25, "-1Volt", false);
    ButtonBSub1 = BoutonPanneau(Client, 321, 202, 25, 25, "-0.1Volt", false);
    ButtonCAdd10 = BoutonPanneau(Client, 473, 168, 25, 25, "+1Volt", false);
    ButtonCAdd1 = BoutonPanneau(Client, 509, 168, 25, 25, "+0.1Volt", false);
    ButtonCSub10 = BoutonPanneau(Client, 473, 202, 25, 25, "-1Volt", false);
    ButtonCSub1 = BoutonPanneau(Client, 509, 202, 25, 25, "-0.1Volt", false);
    ButtonSelectA = BoutonPanneau(Client, 73, 232, 112, 40, "Sélection de l'alimentation A", true);
    ButtonSelectB = BoutonPanneau(Client, 296, 235, 39, 37, "Sélection de l'alimentation B", true);
    ButtonSelectC = BoutonPanneau(Client, 483, 230, 43, 41, "Sélection de l'alimentation C", true);
    ButtonAdd10 = BoutonPanneau(Client, 267, 105, 25, 25, "+1Volt", false);
    ButtonAdd1 = BoutonPanneau(Client, 307, 105, 25, 25, "+0.1Volt", false);
    ButtonSub10 = BoutonPanneau(Client, 267, 142, 25, 25, "-1Volt", false);
    ButtonSub1 = BoutonPanneau(Client, 307, 142, 25, 25, "-0.1Volt", false);
    ButtonSelect = BoutonPanneau(Client, 528, 122, 25, 25, "Sélection de l'alimentation", false);
    for (QToolButton* b : BoutonsPasSorties()) b->setEnabled(false);
}

std::array<QToolButton*, 12> TForm1::BoutonsPasSorties() const {
    return {ButtonAAdd10, ButtonAAdd1, ButtonASub10, ButtonASub1, ButtonBAdd10, ButtonBAdd1,
            ButtonBSub10, ButtonBSub1, ButtonCAdd10, ButtonCAdd1, ButtonCSub10, ButtonCSub1};
}

void TForm1::LitConfCom() {
    confcomLu = LitFichierConfCom(ConfCom);
    MenuCommOuvrir->setEnabled(confcomLu);
    ButtonCommOuvrirTBar->setEnabled(confcomLu);
}

void TForm1::AspectVerrouille() {
    ButtonVerrou->setChecked(true);
    ButtonVerrouNumGlyphs = 4;
    ButtonVerrou->setIcon(IconeGrisable(style()->standardIcon(QStyle::SP_MessageBoxCritical)));
}

void TForm1::AspectLibre() {
    ButtonVerrou->setChecked(false);
    ButtonVerrouNumGlyphs = 2;
    ButtonVerrou->setIcon(IconeGrisable(style()->standardIcon(QStyle::SP_DialogApplyButton)));
}

void TForm1::MenuFichierQuitterClick() { close(); }

// Closing releases a locked keypad; a free one is left alone.
void TForm1::closeEvent(QCloseEvent* event) {
    if (ButtonVerrou->isChecked()) {
        ButtonVerrouTag = 2;
        ButtonVerrou->click();
    }
    event->accept();
}

BarreEtat::BarreEtat(QWidget* parent) : QWidget(parent) {
    static constexpr int kLargeurs[kNombrePanneaux] = {90, 130, 250, 250};
    auto* rangee = new QHBoxLayout(this);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(2);
    for (int i = 0; i < kNombrePanneaux; ++i) {
        panneaux_[i] = new QLabel(this);
        panneaux_[i]->setFixedWidth(kLargeurs[i]);
        panneaux_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        QFont f = panneaux_[i]->font();
        f.setPixelSize(11);  // "Connectée sur Com1:" fits the 130-pixel panel
        panneaux_[i]->setFont(f);
        rangee->addWidget(panneaux_[i]);
    }
    rangee->addStretch();
}

void BarreEtat::setPanneau(int index, const QString& texte) {
    if (index >= 0 && index < kNombrePanneaux) panneaux_[index]->setText(texte);
}

QString BarreEtat::panneau(int index) const {
    return index >= 0 && index < kNombrePanneaux ? panneaux_[index]->text() : QString();
}

int BarreEtat::largeurPanneau(int index) const {
    return index >= 0 && index < kNombrePanneaux ? panneaux_[index]->width() : 0;
}

void Voyant::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::red);
    p.drawEllipse(rect());
}
