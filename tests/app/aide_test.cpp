// The help viewer and the ways to it: the pages and their links, the requests the viewer answers,
// F1 over the live windows, the boxes' Help button and "Rubriques d'aide...".
#include "panel/aide.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QWindow>
#include <set>
#include <string>

#include "alimsim/commands.h"
#include "fenetres.h"
#include "form1.h"
#include "generators/form10.h"
#include "generators/form11.h"
#include "generators/form8.h"
#include "generators/form9.h"
#include "gui/help.h"
#include "gui/helprecorder.h"
#include "gui/messageboxqt.h"
#include "link/form2.h"
#include "link/form5.h"
#include "link/form6.h"
#include "panel/form3.h"
#include "panel/form4.h"
#include "programme.h"
#include "remote/fenetredistance.h"
#include "sequence/form7.h"

namespace {

using Commande = HelpRequest::Command;

// Every context number the program gives its windows and the areas under the mouse.
const std::set<int> kContextesProgramme = {2,  10, 11, 12, 13, 15, 16, 17, 31, 32, 33, 34,
                                           36, 37, 38, 39, 40, 51, 81, 82, 83, 87, 99};
// The sweep over the windows compares the keywords their help items ask for with this set, both
// ways: a keyword added to or dropped from the program has to be changed here too, and each one
// needs a page of that name.
const std::set<QString> kMotsClesProgramme = {QStringLiteral("IDH_BIENVENUE"),
                                              QStringLiteral("IDH_DESCRI_WIN_SEQUENCE_AUTO")};
// The main window's requests name the help file this way and the dialogs' requests use kFenetres.
// The F1 tests compare the exact spelling, while the viewer has to open the same pages for both.
constexpr const char* kPrincipal = "help\\aide.hlp";
constexpr const char* kFenetres = "AIDE.HLP";

// Finds the viewer by object name, null until one has been made. A hidden viewer is found as well,
// so the tests check isVisible() apart.
QWidget* Visionneuse() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("FenetreAide")) return w;
    return nullptr;
}

QTextBrowser* Page() {
    QWidget* v = Visionneuse();
    return v ? v->findChild<QTextBrowser*>(QStringLiteral("PageAide")) : nullptr;
}

// Empty as long as there is no viewer. A missing page's TitreFichier is empty too and the two
// would compare equal, so titles are also checked for being non-empty.
QString Titre() { return Page() ? Page()->documentTitle() : QString(); }

// Reads a page from the program's resources, not from the disk. A page that does not exist gives
// an empty string, so its title and anchors are simply not found.
QString Source(const QString& nom) {
    QFile f(QStringLiteral(":/aide/%1.html").arg(nom));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

// The title a page's file gives itself.
QString TitreFichier(const QString& nom) {
    // The dot does not match a line break, so a page has to keep its title on one line; otherwise
    // nothing is captured and the title reads as empty.
    static const QRegularExpression titre(QStringLiteral("<title>(.*)</title>"));
    return titre.match(Source(nom)).captured(1);
}

// The viewer as the help handler for one test; the handler and hook in force before come back.
class AideInstallee {
  public:
    // The initialiser runs before the body: the handler in force is taken out and kept first, and
    // only then does the viewer put itself in its place.
    AideInstallee() : precedent_(SetHelpHandler(nullptr)) { InstalleAide(); }
    ~AideInstallee() {
        // Done while the viewer is still the handler, so that no viewer stays on screen for the
        // next test.
        QuitHelp(kFenetres);
        SetHelpHandler(precedent_);
        SetMessageBoxHelpHook({});
    }

  private:
    HelpHandler precedent_;
};

class Aide : public ::testing::Test {
  protected:
    // Googletest builds a new fixture for each test, so the viewer is installed before the body
    // runs and taken out after it, even when an ASSERT ends the body early.
    AideInstallee aide;
};

// Inside a box's loop: presses its Help button, then closes it with OK.
void AppuieAideEtFerme(const std::function<void()>& pendant = {}) {
    QWidget* modale = QApplication::activeModalWidget();
    auto* boite = qobject_cast<QMessageBox*>(modale);
    // If some other dialog is up, rejecting it ends its loop. Without that, exec() would never
    // return and the run would hang instead of reporting the failure.
    if (!boite) {
        ADD_FAILURE() << "no box open";
        if (auto* dialogue = qobject_cast<QDialog*>(modale)) dialogue->reject();
        return;
    }
    // Help has to leave the box open: `pendant` looks at the program while the box is still up,
    // and OK is then pressed on the same box to end its loop.
    boite->button(QMessageBox::Help)->click();
    if (pendant) pendant();
    boite->button(QMessageBox::Ok)->click();
}

class PanneauAide : public Programme {
  protected:
    // A box with a Help button, as the program shows one; `pendant` runs after the press.
    static void BoiteAvecAide(const std::function<void()>& pendant = {}) {
        // Queued before the box opens, since QtMessageBox returns only once the box is closed. The
        // lambda takes `pendant` by value and so does not lean on the parameter's lifetime.
        PendantModal([pendant] { AppuieAideEtFerme(pendant); });
        QtMessageBox(nullptr, "Vérifier les sorties de l'alimentation.", "COURT-CIRCUIT",
                     MB_ICONERROR | MB_TASKMODAL | MB_OK | MB_HELP);
    }

    // Connects and shows the main window in front, as the user finds it.
    void ConnecteEtMontre() {
        Connecte();
        Form1->show();
        Form1->activateWindow();
        // F1 and the boxes' Help button go by the window in front, so the wait is part of the
        // setup. A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    }

    // A member of the derived class is built after the Programme base and destroyed before it, so
    // the viewer and its handler are gone by the time the base cleans up.
    AideInstallee aide;
};

// Checks pages against the program in one direction: each file must be a topic the program can ask
// for. The other direction, a page for each topic, is covered by the sweep over the windows
// further down.
TEST_F(Aide, EachPageReadsAndLinksOnlyToPagesThatExist) {
    const QStringList fichiers = QDir(QStringLiteral(":/aide")).entryList(QDir::Files);
    // With an empty folder the loops below would check nothing and pass.
    ASSERT_FALSE(fichiers.isEmpty());
    std::set<QString> noms;
    // Drops the five characters of ".html": "12.html" gives "12", the form in which contexts and
    // keywords are compared.
    for (const QString& f : fichiers) noms.insert(f.chopped(5));

    static const QRegularExpression lien(QStringLiteral("href=\"([^\"]*)\""));
    std::set<QString> lieesDuSommaire;
    for (const QString& nom : noms) {
        SCOPED_TRACE(nom.toStdString());
        // toInt clears this for a name such as "IDH_BIENVENUE", which is then looked up among the
        // keywords; "12" is looked up among the contexts.
        bool numero = false;
        const int contexte = nom.toInt(&numero);
        // No page that the program cannot ask for.
        EXPECT_TRUE(numero ? kContextesProgramme.count(contexte) > 0
                           : kMotsClesProgramme.count(nom) > 0);
        const QString texte = Source(nom);
        // fromUtf8 puts the replacement character in place of bytes it cannot decode, so finding
        // one means that the file was saved in another encoding.
        EXPECT_FALSE(texte.contains(QChar::ReplacementCharacter)) << "not UTF-8";
        EXPECT_FALSE(TitreFichier(nom).isEmpty());
        EXPECT_TRUE(texte.contains(QStringLiteral("<h1>") + TitreFichier(nom) + "</h1>"));

        bool versSommaire = false;
        for (const QRegularExpressionMatch& m : lien.globalMatch(texte)) {
            const QString cible = m.captured(1);
            SCOPED_TRACE(cible.toStdString());
            // "51.html#x" splits into the page "51.html" and the anchor "x". A bare "#x" leaves
            // the page empty, which means an anchor in the page being read.
            const QString page = cible.section('#', 0, 0);
            const QString ancre = cible.section('#', 1);
            // Also rejects links that leave the help pages. It is an ASSERT because cutting five
            // characters from anything else would give a meaningless name.
            ASSERT_TRUE(page.endsWith(QLatin1String(".html")) || page.isEmpty());
            const QString nomCible = page.isEmpty() ? nom : page.chopped(5);
            EXPECT_TRUE(noms.count(nomCible)) << "no such page";
            if (!ancre.isEmpty()) {
                EXPECT_TRUE(Source(nomCible).contains("name=\"" + ancre + "\""))
                    << "no such anchor";
            }
            versSommaire = versSommaire || nomCible == QLatin1String("IDH_BIENVENUE");
            // Gathers what the welcome page links to, for the check after the loop. That page may
            // link to itself, which does no harm as it is left out there.
            if (nom == QLatin1String("IDH_BIENVENUE")) lieesDuSommaire.insert(nomCible);
        }
        if (nom != QLatin1String("IDH_BIENVENUE")) {
            EXPECT_TRUE(versSommaire) << "no way back";
        }
    }
    // The contents reach every page.
    for (const QString& nom : noms) {
        if (nom != QLatin1String("IDH_BIENVENUE")) {
            EXPECT_TRUE(lieesDuSommaire.count(nom)) << nom.toStdString();
        }
    }
}

TEST_F(Aide, ViewerShowsTheTopicAskedOrSaysThereIsNone) {
    // `page` chooses the check: when set, the title shown is compared with that page's own; when
    // null, the text shown must contain `ligne`.
    struct Cas {
        const char* fichier;
        Commande commande;
        int contexte;
        const char* motCle;
        bool montre;
        const char* page;   // the page shown, by name
        const char* ligne;  // or the line shown in its place
    } const cas[] = {
        {kPrincipal, Commande::Context, 12, "", true, "12", nullptr},
        {kFenetres, Commande::Context, 83, "", true, "83", nullptr},
        {"aide.hlp", Commande::Context, 51, "", true, "51", nullptr},
        {kFenetres, Commande::Keyword, 0, "IDH_DESCRI_WIN_SEQUENCE_AUTO", true,
         "IDH_DESCRI_WIN_SEQUENCE_AUTO", nullptr},
        {kPrincipal, Commande::Contents, 0, "", true, "IDH_BIENVENUE", nullptr},
        {kFenetres, Commande::Context, 77, "", false, nullptr,
         "Aucune rubrique d'aide n'existe pour le contexte 77."},
        {kFenetres, Commande::Context, -1, "", false, nullptr,
         "Aucune rubrique d'aide n'existe pour le contexte -1."},
        {kFenetres, Commande::Keyword, 0, "IDH_INCONNU", false, nullptr,
         "Aucune rubrique d'aide n'existe pour le mot clé « IDH_INCONNU »."},
        // A keyword is a page's name, never a path to another file.
        {kFenetres, Commande::Keyword, 0, "../aide/12", false, nullptr,
         "Aucune rubrique d'aide n'existe pour le mot clé « ../aide/12 »."},
        {kFenetres, Commande::Keyword, 0, "", false, nullptr,
         "Aucune rubrique d'aide n'existe pour le mot clé « »."},
        {"autre.hlp", Commande::Context, 12, "", false, nullptr,
         "Le fichier d'aide « autre.hlp » n'existe pas."},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.fichier) + " " + std::to_string(c.contexte) + " " + c.motCle);
        // Hidden in between: each request must show the viewer again.
        ASSERT_TRUE(QuitHelp(kFenetres));
        // No viewer need exist on the first pass, and QuitHelp has to succeed even so. On later
        // passes the one left by the previous case must be hidden.
        if (Visionneuse()) {
            EXPECT_FALSE(Visionneuse()->isVisible());
        }
        // Built by hand rather than through OpenHelpContext or OpenHelpKeyword, so that each case
        // chooses its file, command, number and keyword freely.
        HelpRequest demande;
        demande.file = c.fichier;
        demande.command = c.commande;
        demande.context = c.contexte;
        demande.keyword = c.motCle;
        // False means that no such topic or file exists, not that nothing happened: the viewer
        // must come up in both cases, as the checks below require.
        EXPECT_EQ(ShowHelp(demande), c.montre);
        ASSERT_NE(Page(), nullptr);
        EXPECT_TRUE(Visionneuse()->isVisible());
        EXPECT_EQ(Visionneuse()->windowTitle(), QString::fromUtf8("Aide d'Ondral"));
        if (c.page) {
            EXPECT_EQ(Titre(), TitreFichier(QString::fromLatin1(c.page)));
        } else {
            EXPECT_TRUE(Page()->toPlainText().contains(QString::fromUtf8(c.ligne)))
                << Page()->toPlainText().toStdString();
        }
    }
    // One window, reused.
    int visionneuses = 0;
    // Each comparison adds 0 or 1, so a second viewer made by a later request would give 2.
    for (QWidget* w : QApplication::topLevelWidgets())
        visionneuses += w->objectName() == QLatin1String("FenetreAide");
    EXPECT_EQ(visionneuses, 1);
}

// Every page reads at the viewer's first size without a sideways scroll bar; the viewer never
// reaches past the bottom of its screen, wherever it was left.
TEST_F(Aide, PagesFitTheViewerWidthAndTheViewerFitsItsScreen) {
    const QStringList fichiers = QDir(QStringLiteral(":/aide")).entryList(QDir::Files);
    ASSERT_FALSE(fichiers.isEmpty());
    for (const QString& f : fichiers) {
        SCOPED_TRACE(f.toStdString());
        // Either request may find the page: the keyword is tried first, and the context only if
        // that fails, with toInt giving 0 for a name that is not a number. The title check below
        // makes sure that the right page came up.
        ASSERT_TRUE(OpenHelpKeyword(kFenetres, f.chopped(5).toUtf8().constData()) ||
                    OpenHelpContext(kFenetres, f.chopped(5).toInt()));
        // The window must be on screen before the scroll bar's range means anything, as the page
        // is laid out to the viewer's real width.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Visionneuse()));
        EXPECT_EQ(Titre(), TitreFichier(f.chopped(5)));
        // A maximum of 0 leaves nothing to scroll sideways.
        EXPECT_EQ(Page()->horizontalScrollBar()->maximum(), 0);
    }
    const QRect zone = Visionneuse()->screen()->availableGeometry();
    EXPECT_TRUE(zone.contains(Visionneuse()->frameGeometry()));
    // The first point leaves the viewer hanging below the screen, the second one past its right
    // edge and above its top. The request for a page has to bring it back whole from both.
    for (const QPoint& laisse : {QPoint(10, zone.bottom() - 40), QPoint(zone.right() - 30, -200)}) {
        SCOPED_TRACE(laisse.y());
        Visionneuse()->move(laisse);
        ASSERT_TRUE(OpenHelpContext(kFenetres, 12));
        EXPECT_TRUE(zone.contains(Visionneuse()->frameGeometry()));
    }
}

TEST(AidePlace, AWindowIsMovedAndIfNeededShrunkIntoItsScreen) {
    const QRect ecran768(0, 0, 1366, 728);  // a 768-pixel screen less its panel
    // This area starts at x = 1366, so a placement that measured from 0 instead of from the area's
    // own corner would fail here.
    const QRect second(1366, 0, 1280, 1024);
    // The frame keeps its size where it fits and moves no further than needed. Top 500 with height
    // 490 would end at 990, so it goes up to 728 - 490 = 238; past the right, 1366 - 560 = 806. On
    // the second screen the limits are 1366 + 1280 - 560 = 2086 and 1024 - 490 = 534. A height of
    // 900 is cut to 728 with the top at 0.
    const struct {
        QRect cadre, zone, place;
    } cas[] = {
        {{100, 100, 560, 490}, ecran768, {100, 100, 560, 490}},   // inside: left alone
        {{100, 500, 560, 490}, ecran768, {100, 238, 560, 490}},   // past the bottom
        {{-50, -20, 560, 490}, ecran768, {0, 0, 560, 490}},       // past the top left
        {{1000, 100, 560, 490}, ecran768, {806, 100, 560, 490}},  // past the right
        {{100, 100, 560, 900}, ecran768, {100, 0, 560, 728}},     // taller than the screen
        {{100, 100, 560, 490}, second, {1366, 100, 560, 490}},    // another screen's area
        {{3000, 2000, 560, 490}, second, {2086, 534, 560, 490}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cadre.y());
        EXPECT_EQ(PlaceDansEcran(c.cadre, c.zone), c.place);
    }
}

// The welcome page lists the simulated supply's console commands, and only commands it takes.
TEST(AideAccueil, ListsEveryCommandOfTheSimulatedSupply) {
    const QString page = Source(QStringLiteral("IDH_BIENVENUE"));
    // One engine serves both loops, so commands are still run on it after "hangup" and "quit".
    // Only whether a command is recognised counts here, not what it does.
    alimsim::Engine moteur;
    for (const char* ligne :
         {"silent on", "noecho on", "delay 5", "garbage on", "overlong on", "babble on", "short AB",
          "refusestore on", "pace on", "hangup", "state", "quit"}) {
        SCOPED_TRACE(ligne);
        EXPECT_NE(alimsim::runCommand(ligne, moteur), alimsim::CommandResult::Unknown);
        // "delay 5" gives "delay". The search text has no closing tag, because an argument may
        // follow the verb inside the same code element.
        const QString verbe = QString::fromLatin1(ligne).section(' ', 0, 0);
        EXPECT_TRUE(page.contains(QStringLiteral("<code>") + verbe)) << "not listed";
    }
    // The scan for listed commands begins at this anchor, so code elements earlier in the page are
    // not taken for commands. indexOf gives -1 when the anchor is gone, which is no place to start
    // from.
    const int debut = page.indexOf(QStringLiteral("name=\"simulee\""));
    ASSERT_GE(debut, 0);
    // Each listed command, with the first form of its argument, as one would type it.
    static const QRegularExpression commande(
        QStringLiteral("<code>([a-z]+)( ([^<|]+)[^<]*)?</code>&nbsp;:"));
    // Group 1 is the verb and group 3 its argument up to the first "|": a text "silent on|off"
    // would give "silent" and "on". The count guards against a page whose layout no longer matches
    // the pattern, where the loop would check nothing.
    int vues = 0;
    for (const QRegularExpressionMatch& m : commande.globalMatch(page, debut)) {
        SCOPED_TRACE(m.captured(0).toStdString());
        // "MS" stands for a number, so 5 is typed in its place. A command without argument leaves
        // group 3 empty and is sent with a trailing space, which the engine has to accept.
        const QString argument = m.captured(3) == QLatin1String("MS") ? "5" : m.captured(3);
        EXPECT_NE(alimsim::runCommand((m.captured(1) + ' ' + argument).toStdString(), moteur),
                  alimsim::CommandResult::Unknown);
        ++vues;
    }
    // Twelve is the number of commands in the first loop.
    EXPECT_GE(vues, 12);
}

TEST_F(Aide, LinksAndContentsButtonMoveBetweenPages) {
    ASSERT_TRUE(OpenHelpContext(kFenetres, 12));
    // A link as a page writes it, relative to the page shown.
    Page()->setSource(QUrl(QStringLiteral("51.html")));
    EXPECT_EQ(Titre(), TitreFichier(QStringLiteral("51")));
    // Going back works only if the link entered the page history, as a reader's click would.
    Page()->backward();
    EXPECT_EQ(Titre(), TitreFichier(QStringLiteral("12")));

    // From the line that stands for a missing topic, back to a page.
    EXPECT_FALSE(OpenHelpContext(kFenetres, 77));
    auto* sommaire = Visionneuse()->findChild<QPushButton*>(QStringLiteral("BoutonSommaire"));
    ASSERT_NE(sommaire, nullptr);
    // The text for a missing topic is not a page, so the button must work whatever is shown.
    sommaire->click();
    EXPECT_EQ(Titre(), TitreFichier(QStringLiteral("IDH_BIENVENUE")));
}

// Walks through the live windows and collects the contexts they really take, then asks the viewer
// for each known one. HelpContext changes with the view and the mouse, so it is read again after
// each step.
TEST_F(PanneauAide, EveryContextAndKeywordTheWindowsUseHasAPage) {
    std::set<int> vus;
    // Fails at once on a context missing from the known set, naming where it came from, and
    // records it for the coverage check further down.
    auto note = [&](int contexte, const std::string& ou) {
        EXPECT_TRUE(kContextesProgramme.count(contexte)) << ou << ": " << contexte;
        vus.insert(contexte);
    };

    // The settings file has to be there before Demarre, which reads it: without a port in it the
    // item that opens the line stays disabled.
    EcritConfCom("Com1:");
    Demarre();
    note(Form1->HelpContext, "main window, not connected");
    const std::pair<const char*, int> dialogues[] = {
        {"Form2", Form2->HelpContext},
        {"Form3", Form3->HelpContext},
        {"Form4", Form4->HelpContext},
        {"Form7", Form7->HelpContext},
        {"Form8", Form8->HelpContext},
        {"Form9", Form9->HelpContext},
        {"Form10", Form10->HelpContext},
        {"Form11", Form11->HelpContext},
        {"FormDistance", FormDistance->HelpContext},
    };
    // Context 0 stands for the contents.
    for (const auto& [nom, contexte] : dialogues)
        if (contexte != 0) note(contexte, nom);

    Form1->MenuCommOuvrir->trigger();
    ASSERT_EQ(Form1->Connecte, 1);
    Form1->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
    note(Form1->HelpContext, "standard view");
    // The mouse over every control of the toolbar and over each view's picture.
    for (QWidget* w : Form1->BarreOutils->findChildren<QWidget*>()) {
        // The move is addressed to the main window, so the control's centre is first turned into
        // that window's coordinates.
        QTest::mouseMove(Form1, w->mapTo(Form1, w->rect().center()));
        note(Form1->HelpContext, "toolbar " + w->toolTip().toStdString());
    }
    QTest::mouseMove(Form1->Image3, QPoint(10, 10));
    note(Form1->HelpContext, "standard picture");
    Form1->Etendu1->trigger();
    note(Form1->HelpContext, "extended view");
    QTest::mouseMove(Form1->Image2, QPoint(10, 10));
    note(Form1->HelpContext, "extended picture");
    Form1->Standard1->trigger();
    note(Form1->HelpContext, "standard view again");

    // The sequence window's areas take their context as the mouse enters them.
    Form7->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form7));
    // The window itself comes first, then each child widget that carries a context in its
    // "contexteAide" property.
    std::vector<QObject*> zones{Form7};
    for (QWidget* w : Form7->findChildren<QWidget*>())
        if (w->property("contexteAide").isValid()) zones.push_back(w);
    for (QObject* zone : zones) {
        // The event is sent straight to the area, so the result does not depend on where the real
        // pointer is or on what covers the area.
        QEvent entree(QEvent::Enter);
        QApplication::sendEvent(zone, &entree);
        note(Form7->HelpContext, "sequence area " + zone->objectName().toStdString() + " " +
                                     zone->metaObject()->className());
    }
    Form7->hide();
    // The menus that carry a context of their own.
    for (QWidget* fenetre : {static_cast<QWidget*>(Form1), static_cast<QWidget*>(Form7)}) {
        for (QMenu* menu : fenetre->findChildren<QMenu*>()) {
            const QVariant contexte = menu->property("contexteAide");
            if (contexte.isValid()) note(contexte.toInt(), "menu " + menu->title().toStdString());
        }
    }
    // The sweep has reached the windows, areas and menus, not only the creation values.
    for (int attendu :
         {10, 11, 12, 13, 15, 17, 31, 32, 33, 34, 36, 37, 38, 39, 40, 81, 82, 83, 87, 99})
        EXPECT_TRUE(vus.count(attendu)) << attendu;

    // The keywords the help items ask for.
    std::set<QString> motsCles;
    {
        // While it exists the recorder receives the requests in the viewer's place. The braces end
        // it before the viewer is asked for real pages below.
        HelpRecorder enregistreur;
        Form1->Rubriquedaide1->trigger();
        Form7->Rubriquesdaide1->trigger();
        for (const HelpRequest& r : enregistreur.requests()) {
            EXPECT_EQ(r.command, Commande::Keyword);
            motsCles.insert(QString::fromStdString(r.keyword));
        }
    }
    // Equality, not inclusion: a keyword in the list that no item asks for fails as well.
    EXPECT_EQ(motsCles, kMotsClesProgramme);

    // Runs over the whole known set rather than `vus`, so contexts that the coverage list leaves
    // out, such as 2, 16 and 51, are tried too.
    for (int contexte : kContextesProgramme) {
        SCOPED_TRACE(contexte);
        EXPECT_TRUE(OpenHelpContext(kFenetres, contexte));
        // Without this the next check could pass on two empty titles.
        EXPECT_FALSE(TitreFichier(QString::number(contexte)).isEmpty());
        EXPECT_EQ(Titre(), TitreFichier(QString::number(contexte)));
    }
    for (const QString& mot : motsCles) {
        SCOPED_TRACE(mot.toStdString());
        EXPECT_TRUE(OpenHelpKeyword(kPrincipal, mot.toUtf8().constData()));
        EXPECT_EQ(Titre(), TitreFichier(mot));
    }
}

TEST_F(PanneauAide, F1OpensTheTopicOfTheActiveWindow) {
    ConnecteEtMontre();
    ASSERT_EQ(Form1->HelpContext, 12);
    {
        HelpRecorder enregistreur;
        QTest::keyClick(Form1, Qt::Key_F1);
        // An ASSERT, because last() has nothing to give when no request was recorded.
        ASSERT_EQ(enregistreur.count(), 1u);
        EXPECT_EQ(enregistreur.last().command, Commande::Context);
        EXPECT_EQ(enregistreur.last().context, 12);
        EXPECT_EQ(enregistreur.last().file, kPrincipal);
        // Shift+F1 is another key.
        QTest::keyClick(Form1, Qt::Key_F1, Qt::ShiftModifier);
        EXPECT_EQ(enregistreur.count(), 1u);
    }
    // The recorder is gone, so the same key now reaches the real viewer.
    QTest::keyClick(Form1, Qt::Key_F1);
    ASSERT_NE(Visionneuse(), nullptr);
    EXPECT_TRUE(Visionneuse()->isVisible());
    EXPECT_EQ(Titre(), TitreFichier(QStringLiteral("12")));

    // An open menu: its own context, else its window's.
    Form7->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form7));
    // The help file follows the window that owns the menu: kPrincipal for Form1, kFenetres for
    // Form7. The two Help menus expect their window's own context, and the submenu expects 36,
    // that of the menu it hangs from.
    const struct {
        QMenu* menu;
        int contexte;
        const char* fichier;
    } menus[] = {
        {Form1->MenuFichier, 31, kPrincipal},
        {Form1->MenuOptions, 34, kPrincipal},
        {Form1->Aide1, 12, kPrincipal},
        {Form7->MenuTempoFichier, 38, kFenetres},
        {Form7->MenuTempoTemps, 40, kFenetres},
        {Form7->MenuTempoOscillo, 36, kFenetres},
        {Form7->MenuPointsParEcran, 36, kFenetres},  // hangs from "Oscilloscope"
        {Form7->MenuSignaux, 37, kFenetres},
        {Form7->MenuOptions, 39, kFenetres},
        {Form7->MenuAide, Form7->HelpContext, kFenetres},
    };
    for (const auto& m : menus) {
        SCOPED_TRACE(m.menu->title().toStdString());
        HelpRecorder enregistreur;
        // popup returns at once, whereas exec would block, so the key can be sent from here. The
        // menu is hidden again before the checks, so that a failed one does not leave it open.
        m.menu->popup(QPoint(0, 0));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m.menu));
        QTest::keyClick(m.menu, Qt::Key_F1);
        m.menu->hide();
        ASSERT_EQ(enregistreur.count(), 1u);
        EXPECT_EQ(enregistreur.last().command, Commande::Context);
        EXPECT_EQ(enregistreur.last().context, m.contexte);
        EXPECT_EQ(enregistreur.last().file, m.fichier);
    }
    Form7->hide();

    // A dialog shown over the main window: its own context, 0 giving the contents.
    struct Cas {
        QDialog* dialogue;
        Commande commande;
        int contexte;
    } const cas[] = {
        {Form2, Commande::Context, 16},
        {Form5, Commande::Context, 13},
        {FormDistance, Commande::Context, 17},
        {Form8, Commande::Contents, 0},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.dialogue->windowTitle().toStdString());
        HelpRecorder enregistreur;
        // Queued before exec, which returns only when the dialog closes; the reject at the end of
        // the lambda is what closes it.
        PendantModal([&] {
            QTest::keyClick(c.dialogue, Qt::Key_F1);
            c.dialogue->reject();
        });
        c.dialogue->exec();
        ASSERT_EQ(enregistreur.count(), 1u);
        EXPECT_EQ(enregistreur.last().command, c.commande);
        EXPECT_EQ(enregistreur.last().context, c.contexte);
        EXPECT_EQ(enregistreur.last().file, kFenetres);
    }
}

// Every dialog of the program, F1 over it: its own topic in the dialogs' help file (the
// preferences and the exchange log share one), also once the windows are made afresh.
TEST_F(PanneauAide, F1OverEachDialogOpensItsOwnTopic) {
    Demarre();
    for (bool refaites : {false, true}) {
        SCOPED_TRACE(refaites);
        if (refaites) {
            DetruitFenetres();
            Demarre();
        }
        // Built inside the loop, because the second round has new windows: pointers and contexts
        // taken in the first one would belong to destroyed dialogs.
        const std::pair<QDialog*, int> cas[] = {
            {Form2, Form2->HelpContext},
            {Form3, Form3->HelpContext},
            {Form4, Form4->HelpContext},
            {Form5, 13},
            {Form6, 13},
            {Form7, Form7->HelpContext},
            {Form8, Form8->HelpContext},
            {Form9, Form9->HelpContext},
            {Form10, Form10->HelpContext},
            {Form11, Form11->HelpContext},
            {FormDistance, FormDistance->HelpContext},
        };
        for (const auto& [dialogue, contexte] : cas) {
            SCOPED_TRACE(dialogue->metaObject()->className());
            HelpRecorder enregistreur;
            // The init capture makes an ordinary copy, since C++17 does not let a lambda capture a
            // structured binding by its name.
            PendantModal([d = dialogue] {
                QTest::keyClick(d, Qt::Key_F1);
                d->reject();
            });
            dialogue->exec();
            ASSERT_EQ(enregistreur.count(), 1u);
            EXPECT_EQ(enregistreur.last().command,
                      contexte == 0 ? Commande::Contents : Commande::Context);
            if (contexte != 0) {
                EXPECT_EQ(enregistreur.last().context, contexte);
            }
            EXPECT_EQ(enregistreur.last().file, kFenetres);
        }
    }
}

TEST_F(PanneauAide, ViewerOpenedFromAModalDialogCanBeUsed) {
    ConnecteEtMontre();
    bool suivi = false;
    PendantModal([&] {
        QTest::keyClick(Form2, Qt::Key_F1);
        EXPECT_EQ(Titre(), TitreFichier(QStringLiteral("16")));
        // A click through the window system, which drops it on a window a modal one blocks.
        auto* sommaire = Visionneuse()->findChild<QPushButton*>(QStringLiteral("BoutonSommaire"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Visionneuse()));
        QTest::mouseClick(Visionneuse()->windowHandle(), Qt::LeftButton, {},
                          sommaire->mapTo(Visionneuse(), sommaire->rect().center()));
        // Stays false unless the click really turned the page, so the check after exec also fails
        // if the queued steps never ran.
        suivi = Titre() == TitreFichier(QStringLiteral("IDH_BIENVENUE"));
        Form2->reject();
    });
    Form2->exec();
    EXPECT_TRUE(suivi);
}

TEST_F(PanneauAide, BoxHelpButtonOpensTheTopicOfTheWindowUnderIt) {
    // No window of the program shown yet: the contents.
    Demarre();
    {
        HelpRecorder enregistreur;
        BoiteAvecAide();
        ASSERT_EQ(enregistreur.count(), 1u);
        EXPECT_EQ(enregistreur.last().command, Commande::Contents);
    }
    // The second part needs the windows shown and connected, so the ones from the first part are
    // dropped and ConnecteEtMontre starts over.
    DetruitFenetres();

    // The window's context as the Help button is pressed: the mouse may change it afterwards.
    ConnecteEtMontre();
    int contexte = 0;
    {
        HelpRecorder enregistreur;
        BoiteAvecAide([&] { contexte = Form1->HelpContext; });
        ASSERT_EQ(enregistreur.count(), 1u);
        EXPECT_EQ(enregistreur.last().command, Commande::Context);
        EXPECT_EQ(enregistreur.last().context, contexte);
        EXPECT_EQ(enregistreur.last().file, kPrincipal);
    }
    {
        HelpRecorder enregistreur;
        // Two loops are nested: the outer action runs inside Form7's exec and opens the box, which
        // queues its own presses. Form7 is rejected only once the box has closed, and that ends
        // the outer loop.
        PendantModal([&] {
            BoiteAvecAide([&] { contexte = Form7->HelpContext; });
            Form7->reject();
        });
        Form7->exec();
        ASSERT_EQ(enregistreur.count(), 1u);
        EXPECT_EQ(enregistreur.last().command, Commande::Context);
        EXPECT_EQ(enregistreur.last().context, contexte);
        EXPECT_EQ(enregistreur.last().file, kFenetres);
    }
    // The real viewer, while the box is still up.
    QString titre;
    // Title and context are both taken while the box is up, because the context may have moved on
    // by the time it has closed.
    BoiteAvecAide([&] {
        titre = Titre();
        contexte = Form1->HelpContext;
    });
    EXPECT_EQ(titre, TitreFichier(QString::number(contexte)));
}

TEST_F(PanneauAide, HelpTopicsItemOpensTheWelcomePage) {
    Demarre();
    {
        HelpRecorder enregistreur;
        Form1->Rubriquedaide1->trigger();
        ASSERT_EQ(enregistreur.count(), 1u);
        EXPECT_EQ(enregistreur.last().command, Commande::Keyword);
        EXPECT_EQ(enregistreur.last().keyword, "IDH_BIENVENUE");
        EXPECT_EQ(enregistreur.last().file, kPrincipal);
    }
    // The same item again without the recorder, to see the page itself and not just the request.
    Form1->Rubriquedaide1->trigger();
    ASSERT_NE(Visionneuse(), nullptr);
    EXPECT_TRUE(Visionneuse()->isVisible());
    EXPECT_EQ(Titre(), TitreFichier(QStringLiteral("IDH_BIENVENUE")));
}

}  // namespace
