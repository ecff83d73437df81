/*
 * Checks the main window's menus, toolbar and status bar, and how the dialogs show, by driving the
 * real widgets of the global forms. A test starts the program with Demarre or Connecte, triggers
 * actions or clicks buttons, then compares widget state, the recorded commands and message boxes,
 * or the simulated supply with what is expected. Modal dialogs block their caller, so the code
 * that answers one is queued before the action that opens it. Icons are compared as images, pixel
 * by pixel. Tests that need a second start call DetruitFenetres first, which makes widget pointers
 * taken earlier unusable.
 */
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEnterEvent>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <utility>

#include "fenetres.h"
#include "form1.h"
#include "generators/form10.h"
#include "generators/form11.h"
#include "generators/form8.h"
#include "generators/form9.h"
#include "gui/filedialogrecorder.h"
#include "link/form2.h"
#include "link/form5.h"
#include "panel/form3.h"
#include "panel/form4.h"
#include "panel/icones.h"
#include "programme.h"
#include "remote/fenetredistance.h"
#include "sequence/form7.h"

using Cmds = std::vector<std::string>;

// Adds to Programme a probe for clicks that may or may not open a dialog; PendantModal serves
// where one is expected.
class PanneauMenus : public Programme {
  protected:
    // Runs `clic` and tells whether it opened a modal dialog (closed again at once).
    static bool OuvreUnModal(const std::function<void()>& clic) {
        // Two flags, because a click that opens nothing must be told apart from a timer that has
        // not run yet.
        bool ouvert = false, vu = false;
        // Queued before the click: if a dialog opens, its own event loop runs this timer, and the
        // rejection lets clic() return. Queued afterwards, it would come too late, with the click
        // blocked inside the dialog.
        QTimer::singleShot(0, [&] {
            vu = true;
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ouvert = true;
                d->reject();
            }
        });
        clic();
        // When no dialog opened, no nested loop ran and the timer is still pending. Waiting for it
        // here makes it fire while the locals it captured by reference still exist, and not during
        // a later check.
        Attend([&] { return vu; }, 1000);
        return ouvert;
    }
};

namespace {

// Renders the icon at 16 logical pixels, so echelle 1 gives 16x16 and echelle 2 gives 32x32 device
// pixels. The fixed ARGB32 format keeps alpha apart from colour for the comparisons below.
QImage Image(const QIcon& icone, qreal echelle, QIcon::Mode mode = QIcon::Normal) {
    return icone.pixmap(QSize(16, 16), echelle, mode)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

// Pixels whose colour or opacity differ by more than `seuil` on one channel.
int PixelsDifferents(const QImage& a, const QImage& b, int seuil = 48) {
    // The loops take their bounds from `a` alone, so `b` has to be at least as large.
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // The comparison is strict: with the default, a gap of 48 is ignored and one of 49
            // counts. A threshold of 0 counts the slightest difference, which is how the tests ask
            // for identical pictures. A pixel counts once however many channels differ.
            if (std::abs(qRed(p) - qRed(q)) > seuil || std::abs(qGreen(p) - qGreen(q)) > seuil ||
                std::abs(qBlue(p) - qBlue(q)) > seuil || std::abs(qAlpha(p) - qAlpha(q)) > seuil)
                ++n;
        }
    return n;
}

// Sums alpha as a measure of how much ink a picture has: a fully opaque 16x16 image gives 256 *
// 255 = 65280, a fully transparent one 0.
long Opacite(const QImage& image) {
    long somme = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) somme += qAlpha(image.pixel(x, y));
    return somme;
}

// The user's look of every command: enabled or not at start without and with confcom.dat,
// connected (standard view), then disconnected.
struct ETATCOMMANDE {
    const char* nom;
    // A function rather than a stored widget, so that it reads the current Form1 even after the
    // windows were destroyed and built again.
    bool (*actif)();
    // The initialisers in the table follow this order.
    bool sansFichier, avecFichier, connecte, deconnecte;
};

// Expands to the first two initialisers of a row, the name as text and the reader. It serves
// actions and tool buttons alike, since both have isEnabled().
#define ACTION(x) #x, [] { return Form1->x->isEnabled(); }
// Reads a menu's state through the action that stands for it in the menu bar.
#define MENU(x) #x, [] { return Form1->x->menuAction()->isEnabled(); }
// For example, MenuCommOuvrir reads false, true, false, true: unavailable without confcom.dat,
// available with it, unavailable while connected, available again after closing.
// ButtonAffStandardTBar is false throughout, because a connection begins in the standard view,
// which that button would select.
const ETATCOMMANDE kCommandes[] = {
    {MENU(MenuFichier), false, false, true, false},
    {ACTION(MenuFichierOuvrir), false, false, true, false},
    {ACTION(MenuFichierEnregistrersous), false, false, true, false},
    {ACTION(MenuFichierQuitter), true, true, true, true},
    {MENU(MenuComm), true, true, true, true},
    {ACTION(MenuCommConfig), true, true, false, true},
    {ACTION(MenuCommOuvrir), false, true, false, true},
    {ACTION(MenuCommFermer), false, false, true, false},
    {MENU(MenuAffichage), false, false, true, false},
    {MENU(MenuOptions), true, true, true, true},
    {ACTION(Squenceautomatise1), false, false, true, false},
    {ACTION(MenuOptionsDefinir), false, false, true, false},
    {ACTION(MenuOptionsDistance), true, true, true, true},
    {MENU(Aide1), true, true, true, true},
    {ACTION(Rubriquedaide1), true, true, true, true},
    {ACTION(Apropos1), true, true, true, true},
    {ACTION(ButtonOuvrirFichTBar), false, false, true, false},
    {ACTION(ButtonEnregisterFichTBar), false, false, true, false},
    {ACTION(ButtonCommConfigTBar), true, true, false, true},
    {ACTION(ButtonCommOuvrirTBar), false, true, false, true},
    {ACTION(ButtonCommFermerTBar), false, false, true, false},
    {ACTION(ButtonAffStandardTBar), false, false, false, false},
    {ACTION(ButtonAffEtenduTBar), false, false, true, false},
    {ACTION(ButtonTempoLit), false, false, true, false},
    {ACTION(ButtonOptions), false, false, true, false},
    {ACTION(ButtonVerrou), false, false, true, false},
};
#undef ACTION
#undef MENU

// The pointer to member picks the column to compare. EXPECT rather than ASSERT lets one run report
// every wrong row.
void VerifieCommandes(bool ETATCOMMANDE::*colonne, const char* moment) {
    for (const ETATCOMMANDE& c : kCommandes)
        EXPECT_EQ(c.actif(), c.*colonne) << c.nom << " " << moment;
}

// Gathers the commands that must carry a picture. Aide1 is left out on purpose: its entries are
// checked to have none.
QList<QAction*> CommandesDesMenus() {
    QList<QAction*> commandes;
    for (QMenu* m : {Form1->MenuFichier, Form1->MenuComm, Form1->MenuAffichage, Form1->MenuOptions})
        for (QAction* a : m->actions())
            if (!a->isSeparator()) commandes.push_back(a);
    return commandes;
}

}  // namespace

TEST_F(PanneauMenus, EnablingAtStartConnectedAndDisconnected) {
    Demarre();
    VerifieCommandes(&ETATCOMMANDE::sansFichier, "at start without confcom.dat");

    // The first connect goes through "Configurer", which writes the file.
    PendantModal([] {
        // The answer is prepared before the click below, which does not return until the dialog
        // closes.
        Form2->ComboChoixCom->setCurrentIndex(0);
        Form2->ButtonOk->click();
    });
    Form1->ButtonCommConfigTBar->click();
    ASSERT_EQ(Form1->Connecte, 1);
    VerifieCommandes(&ETATCOMMANDE::connecte, "connected");

    Form1->ButtonCommFermerTBar->click();
    ASSERT_EQ(Form1->Connecte, 0);
    // "Ouvrir le port" is offered again although no file was there at start.
    VerifieCommandes(&ETATCOMMANDE::deconnecte, "disconnected");

    // Building the windows anew makes the next start read the confcom.dat that the connection
    // above wrote.
    DetruitFenetres();
    ASSERT_EQ(LitConfCom().size(), 40);
    Demarre();
    VerifieCommandes(&ETATCOMMANDE::avecFichier, "at start with confcom.dat");
    EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(PanneauMenus, ViewButtonsFollowTheViewInForce) {
    Connecte();
    EXPECT_FALSE(Form1->ButtonAffStandardTBar->isEnabled());
    EXPECT_TRUE(Form1->ButtonAffEtenduTBar->isEnabled());
    Form1->ButtonAffEtenduTBar->click();
    EXPECT_FALSE(Form1->Etendu1->isEnabled());
    EXPECT_FALSE(Form1->ButtonAffEtenduTBar->isEnabled());
    EXPECT_TRUE(Form1->ButtonAffStandardTBar->isEnabled());
    EXPECT_EQ(Form1->windowTitle().toStdString(), "Kalvor - Affichage étendu");
    Form1->ButtonAffStandardTBar->click();
    EXPECT_EQ(Form1->windowTitle().toStdString(), "Kalvor - Affichage standard");
    EXPECT_TRUE(Form1->ButtonAffEtenduTBar->isEnabled());
}

// The buttons click their menu items: a button somehow enabled while its item is not does
// nothing.
TEST_F(PanneauMenus, AButtonWhoseItemIsDisabledDoesNothing) {
    struct Cas {
        const char* nom;
        // Fetched through a function because the windows are rebuilt for each case; a pointer kept
        // in the table would dangle after the first.
        QToolButton* (*bouton)();
        bool connecte;
    };
#define B(x) #x, []() -> QToolButton* { return Form1->x; }
    const Cas cas[] = {
        {B(ButtonCommOuvrirTBar), false},     {B(ButtonOptions), false},
        {B(ButtonTempoLit), false},           {B(ButtonOuvrirFichTBar), false},
        {B(ButtonEnregisterFichTBar), false}, {B(ButtonCommConfigTBar), true},
        {B(ButtonCommOuvrirTBar), true},      {B(ButtonAffStandardTBar), true},
    };
#undef B
    FileDialogRecorder dialogues;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        DetruitFenetres();
        if (c.connecte) {
            Connecte();
        } else {
            // With the file present, ButtonCommOuvrirTBar would be enabled at start and the
            // ASSERT_FALSE below would fail for it.
            QFile::remove(QStringLiteral("confcom.dat"));
            Demarre();
        }
        // Drops what starting or connecting recorded, so that the checks below see only the effect
        // of the click.
        OublieCommandes();
        boxes.clear();
        QToolButton* b = c.bouton();
        ASSERT_FALSE(b->isEnabled());
        // QAbstractButton::click() ignores a disabled button, so it is enabled by force to reach
        // the handler, while its menu item stays disabled.
        b->setEnabled(true);
        EXPECT_FALSE(OuvreUnModal([b] { b->click(); }));
        EXPECT_TRUE(Commandes().empty());
        EXPECT_EQ(boxes.count(), 0u);
        EXPECT_EQ(dialogues.count(), 0u);
        EXPECT_EQ(Form1->Connecte, c.connecte ? 1 : 0);
    }

    // The extended view already shown: its button again sends nothing.
    Form1->ButtonAffEtenduTBar->click();
    // Forgets what the first switch to the extended view sent; only the repeated click is judged.
    OublieCommandes();
    Form1->ButtonAffEtenduTBar->setEnabled(true);
    Form1->ButtonAffEtenduTBar->click();
    EXPECT_TRUE(Commandes().empty());
}

TEST_F(PanneauMenus, PreferencesOnlyWhileConnected) {
    Demarre();
    // Calls the handler directly, as the disabled button would swallow a click.
    EXPECT_FALSE(OuvreUnModal([] { Form1->MenuOptionsDefinirClick(); }));
    DetruitFenetres();
    Connecte();
    EXPECT_TRUE(OuvreUnModal([] { Form1->ButtonOptions->click(); }));
}

TEST_F(PanneauMenus, EveryCommandHasItsOwnSharpPictureWithAPaleDisabledLook) {
    Demarre();
    const QList<QAction*> commandes = CommandesDesMenus();
    // Adding a command to one of the four menus, or removing one, changes this count.
    ASSERT_EQ(commandes.size(), 11);
    for (QAction* a : commandes) {
        SCOPED_TRACE(a->text().toStdString());
        ASSERT_FALSE(a->icon().isNull());
        const QImage n16 = Image(a->icon(), 1), n32 = Image(a->icon(), 2);
        ASSERT_EQ(n16.size(), QSize(16, 16));
        ASSERT_EQ(n32.size(), QSize(32, 32));
        // Guards against a nearly empty picture: the ink must exceed that of 40 opaque pixels,
        // 10200 out of 65280.
        EXPECT_GT(Opacite(n16), 40 * 255);
        // Drawn again at 2x, not the 16-pixel one blown up.
        for (Qt::TransformationMode agrandi : {Qt::FastTransformation, Qt::SmoothTransformation})
            EXPECT_GT(PixelsDifferents(n32, n16.scaled(32, 32, Qt::IgnoreAspectRatio, agrandi)),
                      32);
        // Disabled: clearly paler at both ratios.
        EXPECT_LT(Opacite(Image(a->icon(), 1, QIcon::Disabled)), Opacite(n16) * 6 / 10);
        // Evaluated from left to right in integers: a normal sum of 20000 allows a disabled sum
        // below 12000.
        EXPECT_LT(Opacite(Image(a->icon(), 2, QIcon::Disabled)), Opacite(n32) * 6 / 10);
    }
    // No two commands share a picture.
    for (int i = 0; i < commandes.size(); ++i)
        for (int j = i + 1; j < commandes.size(); ++j)
            EXPECT_GT(
                PixelsDifferents(Image(commandes[i]->icon(), 1), Image(commandes[j]->icon(), 1)),
                10)
                << commandes[i]->text().toStdString() << " / "
                << commandes[j]->text().toStdString();
    for (QAction* a : Form1->Aide1->actions()) EXPECT_TRUE(a->icon().isNull());
    for (QAction* s : {Form1->N1, Form1->N2, Form1->N3, Form1->N5}) EXPECT_TRUE(s->icon().isNull());
}

TEST_F(PanneauMenus, ToolbarButtonsShowTheirItemsPicturesAndTheLockItsState) {
    Connecte();
    const std::pair<QToolButton*, QAction*> paires[] = {
        {Form1->ButtonOuvrirFichTBar, Form1->MenuFichierOuvrir},
        {Form1->ButtonEnregisterFichTBar, Form1->MenuFichierEnregistrersous},
        {Form1->ButtonCommConfigTBar, Form1->MenuCommConfig},
        {Form1->ButtonCommOuvrirTBar, Form1->MenuCommOuvrir},
        {Form1->ButtonCommFermerTBar, Form1->MenuCommFermer},
        {Form1->ButtonAffStandardTBar, Form1->Standard1},
        {Form1->ButtonAffEtenduTBar, Form1->Etendu1},
        {Form1->ButtonTempoLit, Form1->Squenceautomatise1},
        {Form1->ButtonOptions, Form1->MenuOptionsDefinir},
    };
    for (const auto& [bouton, action] : paires) {
        EXPECT_EQ(bouton->geometry().size(), QSize(23, 23)) << bouton->toolTip().toStdString();
        // Threshold 0 at double ratio: button and menu item must show exactly the same picture.
        EXPECT_EQ(PixelsDifferents(Image(bouton->icon(), 2), Image(action->icon(), 2), 0), 0)
            << bouton->toolTip().toStdString();
    }

    // The two reference pictures must differ visibly first, or the comparisons with the button
    // would prove nothing about its state.
    const QImage ferme = Image(Icone(ICONE::Verrouille), 1);
    const QImage ouvert = Image(Icone(ICONE::Deverrouille), 1);
    EXPECT_GT(PixelsDifferents(ferme, ouvert), 10);
    EXPECT_EQ(PixelsDifferents(Image(Form1->ButtonVerrou->icon(), 1), ferme, 0), 0);
    Form1->ButtonVerrou->click();  // frees the keypad
    ASSERT_FALSE(Form1->ButtonVerrou->isChecked());
    EXPECT_EQ(PixelsDifferents(Image(Form1->ButtonVerrou->icon(), 1), ouvert, 0), 0);
    Form1->ButtonVerrou->click();
    EXPECT_EQ(PixelsDifferents(Image(Form1->ButtonVerrou->icon(), 1), ferme, 0), 0);
}

TEST_F(PanneauMenus, TheMouseEnteringAButtonSetsTheWindowsHelpContext) {
    Demarre();
    EXPECT_EQ(Form1->HelpContext, 10);
    const std::pair<QMenu*, int> menus[] = {
        {Form1->MenuFichier, 31},
        {Form1->MenuComm, 32},
        {Form1->MenuAffichage, 33},
        {Form1->MenuOptions, 34},
    };
    for (const auto& [menu, contexte] : menus)
        EXPECT_EQ(menu->property("contexteAide").toInt(), contexte) << menu->title().toStdString();

    const std::pair<QToolButton*, int> boutons[] = {
        {Form1->ButtonOuvrirFichTBar, 31}, {Form1->ButtonEnregisterFichTBar, 31},
        {Form1->ButtonCommConfigTBar, 32}, {Form1->ButtonCommOuvrirTBar, 32},
        {Form1->ButtonCommFermerTBar, 32}, {Form1->ButtonAffStandardTBar, 33},
        {Form1->ButtonAffEtenduTBar, 33},  {Form1->ButtonTempoLit, 15},
        {Form1->ButtonOptions, 13},        {Form1->ButtonVerrou, 99},
    };
    for (const auto& [bouton, contexte] : boutons) {
        // Reset to a value no button sets, since neighbours share contexts: the second button's 31
        // could otherwise be left over from the first.
        Form1->HelpContext = -1;
        QEnterEvent entree(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(bouton, &entree);
        EXPECT_EQ(Form1->HelpContext, contexte) << bouton->toolTip().toStdString();
    }
    // Only entering changes it.
    QEvent sortie(QEvent::Leave);
    // Relies on ButtonVerrou being last in the table, so that its 99 is still in force.
    QCoreApplication::sendEvent(Form1->ButtonVerrou, &sortie);
    EXPECT_EQ(Form1->HelpContext, 99);
}

TEST_F(PanneauMenus, AboutBox) {
    Demarre();
    EXPECT_EQ(Form4->windowTitle().toStdString(), "A propos...");
    // Equal minimum and maximum sizes mean that the box cannot be resized.
    EXPECT_EQ(Form4->minimumSize(), QSize(179, 169));
    EXPECT_EQ(Form4->maximumSize(), QSize(179, 169));
    EXPECT_EQ(Form4->HelpContext, 2);
    EXPECT_EQ(Form4->Label1->text().toStdString(), "Ondral");
    // At least one dotted part is required: "Version 2.1" matches, "Version 2" does not.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Version \\d+(\\.\\d+)+$"))
                    .match(Form4->Label2->text())
                    .hasMatch())
        << Form4->Label2->text().toStdString();
    EXPECT_EQ(Form4->Label3->text().toStdString(), "Panneau de commande de l'alimentation Kalvor");
    for (QWidget* w :
         {Form4->Image1, static_cast<QWidget*>(Form4->Label1), static_cast<QWidget*>(Form4->Label2),
          static_cast<QWidget*>(Form4->Label3), static_cast<QWidget*>(Form4->BitBtn1)})
        EXPECT_TRUE(QRect(0, 0, 179, 169).contains(w->geometry())) << w->metaObject()->className();

    // Shown modally by "A propos...", closed by OK.
    bool accepte = false;
    PendantModal([&] {
        // Read before the click on OK hides the box.
        accepte = Form4->isVisible();
        Form4->BitBtn1->click();
    });
    Form1->Apropos1->trigger();
    EXPECT_TRUE(accepte);
    EXPECT_EQ(Form4->result(), QDialog::Accepted);
    EXPECT_FALSE(Form4->isVisible());
}

// Wherever a dialog was left (a window manager shifts some by their title bar at each showing),
// it comes back centred on its screen, the first showing included.
TEST_F(PanneauMenus, DialogsAreCentredOnTheirScreenAtEveryShowing) {
    Demarre();
    for (QDialog* d : std::initializer_list<QDialog*>{Form2, Form3, Form4, Form5, Form7, Form8,
                                                      Form9, Form10, Form11, FormDistance}) {
        SCOPED_TRACE(d->windowTitle().toStdString());
        for (int fois = 0; fois < 3; ++fois) {
            // A different starting place at each pass, (3, 5), (23, 25), then (43, 45), so a
            // dialog that merely kept its position would be caught.
            d->move(3 + 20 * fois, 5 + 20 * fois);
            QPoint centre;
            PendantModal([&] {
                // Measured while the dialog is on screen, frame included; rejecting it then lets
                // exec() return.
                centre = d->frameGeometry().center();
                d->reject();
            });
            d->exec();
            const QPoint milieu = d->screen()->availableGeometry().center();
            EXPECT_EQ(std::pair(centre.x(), centre.y()), std::pair(milieu.x(), milieu.y())) << fois;
        }
    }
}

// The four panels sit side by side in their order; the bar, narrower than their sum, cuts the last
// one at its edge instead of laying one over another.
TEST_F(PanneauMenus, StatusBarPanelsSitSideBySideWithoutOverlapping) {
    Demarre();
    Form1->show();
    // The geometry is read only once the window is exposed, when its layout has been applied.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
    const QList<QLabel*> panneaux =
        Form1->StatusBar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(panneaux.size(), 4);
    const QRect barre = Form1->StatusBar->rect();
    // Together 720 pixels, more than the bar offers.
    const int largeurs[] = {90, 130, 250, 250};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QRect p = panneaux[i]->geometry();
        EXPECT_EQ(p.width(), largeurs[i]);
        EXPECT_EQ(p.top(), 0);
        EXPECT_EQ(p.height(), barre.height());
        EXPECT_LT(p.left(), barre.right());  // at least partly seen
        // The last panel is exempt, as it may run past the bar's edge.
        if (i < 3) {
            EXPECT_TRUE(barre.contains(p));
        }
        if (i > 0) {
            // QRect::right() is left + width - 1, so touching panels pass: one at 0 with width 90
            // ends at 89, and the next may start at 90.
            EXPECT_GT(p.left(), panneaux[i - 1]->geometry().right());
        }
    }
}

TEST_F(PanneauMenus, QuitterClosesTheWindowAndReleasesALockedKeypad) {
    Connecte();
    Form1->show();
    // The keypad must be locked beforehand, or finding it unlocked at the end would show nothing.
    ASSERT_TRUE(supply.with([](alimsim::Engine& e) { return e.state().keypadLocked; }));
    OublieCommandes();
    Form1->MenuFichierQuitter->trigger();
    EXPECT_FALSE(Form1->isVisible());
    // The whole list is compared, so an extra command or another order fails too.
    EXPECT_EQ(Commandes(), (Cmds{"v?", "v"}));
    EXPECT_FALSE(supply.with([](alimsim::Engine& e) { return e.state().keypadLocked; }));
}
