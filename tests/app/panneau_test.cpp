// The front panel against the simulated supply: displays, step keys, selection keys, the value
// entry from a display, setpoints and their refusals, the short-circuit watch.
#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <cstring>

#include "fenetres.h"
#include "form1.h"
#include "gui/vcltimer.h"
#include "link/form5.h"
#include "panel/form3.h"
#include "programme.h"
#include "sequence/form7.h"

using Cmds = std::vector<std::string>;

namespace {

// Comparing the list of boxes with Cmds{kPerdue} checks two things at once: that this text was
// shown, and that no other box came with it.
const char* const kPerdue = "L'alimentation n'est pas connectée ! Vérifier les connections";

// The overlay at the centre of each segment of a module: lit ones in the segments' fill,
// unlit ones clear.
void VerifiePixels(const QImage& calque, const MODULE3AFFICHEURS& m) {
    // The corner sums are divided by 6, so the sampled pixel is the mean of six corners, inside
    // the segment. A segment shape with another number of corners would need another divisor.
    auto verifie = [&](const SEGMENTAFF& s) {
        int x = 0, y = 0;
        for (const TPoint& p : s.sommets) x += p.x, y += p.y;
        const QColor pixel = calque.pixelColor(x / 6, y / 6);
        if (s.allume)
            EXPECT_EQ(pixel, QColor(255, 63, 63)) << x / 6 << "," << y / 6;
        else
            EXPECT_EQ(pixel.alpha(), 0) << x / 6 << "," << y / 6;
    };
    for (const SEGMENTAFF& s : m.signe.segments) verifie(s);
    for (const AFF7SEG& c : m.chiffres)
        for (const SEGMENTAFF& s : c.segments) verifie(s);
}

// Writes into the simulated supply, not into the program's record: i is 0 for A, 1 for B and 2 for
// C, and valeur is in tenths of a volt. The program sees it only when it next reads the output, so
// the tests call this before Connecte().
void Sortie(alimsim::PtyServer& supply, int i, char signe, uint32_t valeur) {
    supply.with([&](alimsim::Engine& e) {
        e.state().out[i].sign = signe;
        e.state().out[i].value = valeur;
        return 0;
    });
}

void Selection(alimsim::PtyServer& supply, char lettre) {
    supply.with([&](alimsim::Engine& e) { return e.state().selection = lettre; });
}

}  // namespace

// These empty classes only give each group of tests its own suite name over the same fixture, so a
// group can be run alone with a filter.
class PanneauAffichage : public Programme {};
class PanneauTouches : public Programme {};
class PanneauClicAffichage : public Programme {};
class LiaisonConsigne : public Programme {};
class LiaisonSurveillance : public Programme {};

TEST_F(PanneauAffichage, StandardViewShowsTheSelectedOutputAndItsLamp) {
    // A reading is the sign, the tens digit, a space, then units and tenths. A value of 99 gives
    // "0 9.9" and 150 gives "1 5.0", each behind the sign, which is "+-" for A whatever the supply
    // holds.
    struct Cas {
        char selection;
        char signe;
        uint32_t valeur;
        const char* lu;
    } cas[] = {
        {'A', '+', 0, "+-0 0.0"},   {'A', '+', 99, "+-0 9.9"}, {'A', '+', 100, "+-1 0.0"},
        {'A', '+', 150, "+-1 5.0"}, {'C', '-', 125, "-1 2.5"}, {'C', '-', 0, "-0 0.0"},
        {'B', '-', 33, "-0 3.3"},  // B shows its sign in the standard view
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.lu);
        // Each case needs a program that has read nothing yet; windows kept from the previous case
        // would still hold its values. The first pass may have none to destroy.
        if (Form1) DetruitFenetres();
        Sortie(supply, c.selection - 'A', c.signe, c.valeur);
        Selection(supply, c.selection);
        Connecte();
        EXPECT_EQ(Lecture(*Form1->moduleSelect), c.lu);
        VerifiePixels(Form1->Overlay, *Form1->moduleSelect);
        Voyant* voyants[3] = {Form1->LedAlimA, Form1->LedAlimB, Form1->LedAlimC};
        // Exactly one lamp may be lit: the one whose index is the selection's letter minus 'A'.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(!voyants[i]->isHidden(), i == c.selection - 'A');
    }
}

TEST_F(PanneauAffichage, ExtendedViewShowsThreeOutputsBAlwaysPlusAndFramesTheSelection) {
    Sortie(supply, 0, '+', 70);
    // B is given a minus on purpose: the extended view must still show it with a plus, unlike the
    // standard view.
    Sortie(supply, 1, '-', 33);
    Sortie(supply, 2, '-', 125);
    Selection(supply, 'B');
    Connecte();
    Form1->Etendu1->trigger();
    EXPECT_EQ(Form1->windowTitle().toStdString(), "Kalvor - Affichage étendu");
    EXPECT_EQ(Lecture(*Form1->moduleA), "+-0 7.0");
    EXPECT_EQ(Lecture(*Form1->moduleB), "+0 3.3");
    EXPECT_EQ(Lecture(*Form1->moduleC), "-1 2.5");
    for (const MODULE3AFFICHEURS* m : {Form1->moduleA, Form1->moduleB, Form1->moduleC})
        VerifiePixels(Form1->Overlay, *m);
    // The silver frame around B's block, not around A's.
    const QRect b = Form1->BevelAffAlimB->geometry();
    // The point is 17 pixels left of the block and 60 below its top, where the frame's left side
    // passes. The same offset from A's block must stay transparent, which shows that only one
    // frame is drawn.
    EXPECT_EQ(Form1->Overlay.pixelColor(b.x() - 17, b.y() + 60), QColor(192, 192, 192));
    const QRect a = Form1->BevelAffAlimA->geometry();
    EXPECT_EQ(Form1->Overlay.pixelColor(a.x() - 17, a.y() + 60).alpha(), 0);
    EXPECT_EQ(Form1->EtatAlim.SortieSelect.Nom[0], 'B');
    EXPECT_TRUE(Form1->LedAlimB->isHidden());
}

// The boxes of a refused step redraw the selected output as the standard view does; its lamp
// must not come up over the extended picture.
TEST_F(PanneauAffichage, ExtendedViewShowsNoLampAfterAShortOrAFailedStoreBox) {
    // The key pressed is A's +1 V from 0.0, so the setpoint is 10 tenths, sent as "A+0a". The
    // second case selects C while A is driven, so the lamp at risk is not always that of the
    // output being stepped.
    struct Cas {
        const char* nom;
        const char* commande;
        const char* reponse;
        bool memorise;
        char selection;
    } cas[] = {
        {"short circuit, A selected", "A+0a", "Icc>", false, 'A'},
        {"short circuit, C selected", "A+0a", "Icc>", false, 'C'},
        {"store refused", "mA", "Erreur", true, 'A'},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        if (Form1) DetruitFenetres();
        supply.with([&](alimsim::Engine& e) {
            // The supply outlives the windows, so a canned answer stays from case to case. Without
            // this, "A+0a" would still be met by "Icc>" in the last case and the store would never
            // be tried.
            e.clearAnswers();
            e.setAnswer(c.commande, c.reponse);
            return 0;
        });
        Selection(supply, c.selection);
        Connecte();
        Form5->OptionsMemo->setChecked(c.memorise);
        Form1->Etendu1->trigger();
        boxes.clear();
        Form1->ButtonAAdd10->click();
        ASSERT_EQ(boxes.count(), 1u);
        for (Voyant* v : {Form1->LedAlimA, Form1->LedAlimB, Form1->LedAlimC})
            EXPECT_TRUE(v->isHidden());
        // Back in the standard view the selected output's lamp is lit again.
        Form1->Standard1->trigger();
        // The table selects only A or C, so two branches are enough here; a case with B would need
        // a third.
        EXPECT_FALSE((c.selection == 'A' ? Form1->LedAlimA : Form1->LedAlimC)->isHidden());
    }
}

TEST_F(PanneauAffichage, ShortCircuitShowsPlusMinusOneCcWithoutPointInEitherView) {
    // One bit for each output, starting with A at bit 0: 4 is binary 100, so C alone is shorted.
    supply.with([](alimsim::Engine& e) { return e.state().shortMask = 4; });  // C
    Selection(supply, 'C');
    Connecte();
    EXPECT_EQ(Lecture(*Form1->moduleSelect), "+-1 cc");
    Form1->Etendu1->trigger();
    EXPECT_EQ(Lecture(*Form1->moduleC), "+-1 cc");
    EXPECT_EQ(Lecture(*Form1->moduleA), "+-0 0.0");
    // Once cleared, the point comes back with the next drawing.
    Form1->EtatAlim.SortieC.CourtCircuit = 0;
    Form1->EtatAlim.SortieC.Signe = '+';  // never read while shorted
    // The supply still has its short here; only the program's record was cleared. The normal
    // reading that follows therefore shows that the redraw works from the record and does not ask
    // the supply again.
    Form1->RedessinePanneau();
    EXPECT_EQ(Lecture(*Form1->moduleC), "+0 0.0");
}

TEST_F(PanneauAffichage, DisconnectClearsTheDisplaysAndAViewSwitchLosingTheLinkShowsNothing) {
    Connecte();
    Form1->MenuCommFermer->trigger();
    // Sampling one pixel in seven each way keeps the scan short, and ASSERT stops at the first lit
    // pixel instead of reporting hundreds.
    for (int y = 0; y < Form1->Overlay.height(); y += 7)
        for (int x = 0; x < Form1->Overlay.width(); x += 7)
            ASSERT_EQ(Form1->Overlay.pixelColor(x, y).alpha(), 0) << x << "," << y;

    // A silent supply: the extended view's first read-back loses the link, one box only.
    boxes.clear();
    // The link must be up before the supply goes silent, so that the loss is met by the view
    // switch and not by the connect.
    Form1->MenuCommOuvrir->trigger();
    ASSERT_EQ(Form1->Connecte, 1);
    supply.with([](alimsim::Engine& e) { return e.faults().silent = true; });
    Form1->Etendu1->trigger();
    EXPECT_EQ(Textes(boxes), Cmds{kPerdue});
    EXPECT_EQ(Form1->windowTitle().toStdString(), "Kalvor non connectée");
    EXPECT_TRUE(Form1->ButtonAAdd10->isHidden());
    EXPECT_FALSE(Form1->Image1->isHidden());
}

TEST_F(PanneauAffichage, MouseAreasGiveTheHandHintAndLetter) {
    Connecte();
    Form1->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
    // The cases stand on both sides of the edges: x from 366 to 463 is inside while 365 and 464
    // are outside, and y is inside from 75 on.
    struct Cas {
        int x, y;
        bool main;
    } cas[] = {{365, 90, false}, {366, 90, true},  {463, 119, true},
               {464, 90, false}, {400, 74, false}, {400, 75, true}};
    for (const auto& c : cas) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // Cleared before each move, so a 'D' found afterwards was set by this move and not left by
        // the case before.
        Form1->zoneSurvolee = 0;
        QTest::mouseMove(Form1->Image3, QPoint(c.x, c.y));
        QCoreApplication::processEvents();
        EXPECT_EQ(Form1->Image3->cursor().shape() == Qt::PointingHandCursor, c.main);
        EXPECT_EQ(Form1->zoneSurvolee, c.main ? 'D' : 0);
        EXPECT_EQ(Form1->Image3->toolTip().isEmpty(), !c.main);
        EXPECT_EQ(Form1->HelpContext, 12);
    }
}

TEST_F(PanneauTouches, StepKeysSendWhatTheRulesGive) {
    // A 1 V step that would pass a limit becomes a 0.1 V step. A at 14.0 goes to 15.0 (150, hex
    // 96), but from 14.1 only to 14.2 (142, hex 8e). B does the same at 5.5 and 2.0: 4.6 gives 4.7
    // and 2.9 gives 2.8. C has a signed zero: +0.0 goes down to -0.0 before -0.1, and -0.3 plus 1
    // V gives -0.2 rather than crossing zero. When even 0.1 V does not fit, the step is refused.
    struct Cas {
        const char* nom;
        bool etendue;
        char sortie;
        char signe;
        uint32_t valeur;
        // A pointer to member, not to a button: the windows are destroyed and made again for each
        // case, so a button's address taken in the table would not stay valid.
        QToolButton* TForm1::*touche;
        const char* envoye;  // null: refused without a setpoint exchange, then read back
        char signeApres;
        uint32_t valeurApres;
    } cas[] = {
        {"A 14.0 +1V", true, 'A', '+', 140, &TForm1::ButtonAAdd10, "A+96", '+', 150},
        {"A 14.1 +1V", true, 'A', '+', 141, &TForm1::ButtonAAdd10, "A+8e", '+', 142},
        {"A 0.5 -1V", true, 'A', '+', 5, &TForm1::ButtonASub10, "A+04", '+', 4},
        {"A 0.0 -0.1V", true, 'A', '+', 0, &TForm1::ButtonASub1, nullptr, '+', 0},
        {"B 4.5 +1V", true, 'B', '+', 45, &TForm1::ButtonBAdd10, "B+37", '+', 55},
        {"B 4.6 +1V", true, 'B', '+', 46, &TForm1::ButtonBAdd10, "B+2f", '+', 47},
        {"B 3.0 -1V", true, 'B', '+', 30, &TForm1::ButtonBSub10, "B+14", '+', 20},
        {"B 2.9 -1V", true, 'B', '+', 29, &TForm1::ButtonBSub10, "B+1c", '+', 28},
        {"C +0.0 -0.1V", true, 'C', '+', 0, &TForm1::ButtonCSub1, "C-00", '-', 0},
        {"C -0.0 -0.1V", true, 'C', '-', 0, &TForm1::ButtonCSub1, "C-01", '-', 1},
        {"C -0.3 +1V", true, 'C', '-', 3, &TForm1::ButtonCAdd10, "C-02", '-', 2},
        {"C -15.0 -1V", true, 'C', '-', 150, &TForm1::ButtonCSub10, nullptr, '-', 150},
        {"std C -0.0 +0.1V", false, 'C', '-', 0, &TForm1::ButtonAdd1, "C+00", '+', 0},
        {"std C +2.0 +1V", false, 'C', '+', 20, &TForm1::ButtonAdd10, "C+1e", '+', 30},
        {"std A 14.1 +1V", false, 'A', '+', 141, &TForm1::ButtonAdd10, "A+8e", '+', 142},
        {"std B 2.9 -1V", false, 'B', '+', 29, &TForm1::ButtonSub10, "B+1c", '+', 28},
        {"std A 0.0 -1V", false, 'A', '+', 0, &TForm1::ButtonSub10, nullptr, '+', 0},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        if (Form1) DetruitFenetres();
        const int i = c.sortie - 'A';
        Sortie(supply, i, c.signe, c.valeur);
        Selection(supply, c.sortie);
        Connecte();
        if (c.etendue) Form1->Etendu1->trigger();
        // The connect and the switch to the extended view both talk to the supply. Their commands
        // are dropped here so that the first one logged is the key's own.
        OublieCommandes();
        boxes.clear();
        (Form1->*c.touche)->click();
        const Cmds recu = Commandes();
        if (c.envoye) {
            ASSERT_FALSE(recu.empty());
            EXPECT_EQ(recu.front(), c.envoye);
            EXPECT_EQ(boxes.count(), 0u);
        } else {
            // With braces the string is made of two characters, such as "A?". With parentheses the
            // letter's code would be taken as a repeat count of question marks.
            EXPECT_EQ(recu, (Cmds{std::string{c.sortie, '?'}}));
            EXPECT_EQ(Textes(boxes), Cmds{"Hors caractéristiques !"});
        }
        const SORTIEALIM* s = Sorties(Form1->EtatAlim)[i];
        EXPECT_EQ(s->Signe, c.signeApres);
        EXPECT_EQ(s->Valeur, c.valeurApres);
        const MODULE3AFFICHEURS* m = c.etendue ? (i == 0   ? Form1->moduleA
                                                  : i == 1 ? Form1->moduleB
                                                           : Form1->moduleC)
                                               : Form1->moduleSelect;
        // Only the part after the space is compared, so the sign and the tens digit are left out:
        // 142 gives 42 after the remainder, hence "4.2", which matches the end of "+-1 4.2".
        const uint32_t v = c.valeurApres;
        const std::string attendu{char('0' + (v % 100) / 10), '.', char('0' + v % 10)};
        EXPECT_EQ(Lecture(*m).substr(Lecture(*m).find(' ') + 1), attendu);
    }
}

TEST_F(PanneauTouches, SelectionKeysSendTheirLetterThenFollowTheSupply) {
    // Starting from C makes the single key of the standard view wrap round to A.
    Selection(supply, 'C');
    Connecte();
    OublieCommandes();
    Form1->ButtonSelect->click();  // standard view: C -> A
    // The letter is sent, then the supply is asked what it really selected, and only then is that
    // output read. The record follows the supply's answer, not the key.
    EXPECT_EQ(Commandes(), (Cmds{"sA", "s?", "A?"}));
    EXPECT_EQ(Form1->EtatAlim.Selection, 'A');
    EXPECT_TRUE(!Form1->LedAlimA->isHidden());

    Form1->Etendu1->trigger();
    Form5->OptionsMemo->setChecked(true);
    OublieCommandes();
    Form1->ButtonSelectB->click();
    // With storing switched on, "ms" goes between the check of the selection and the reading of
    // the output. This key sends a small letter, yet the selection comes back as a capital 'B'.
    EXPECT_EQ(Commandes(), (Cmds{"sb", "s?", "ms", "B?"}));
    EXPECT_EQ(Form1->EtatAlim.Selection, 'B');
    EXPECT_EQ(Form1->EtatAlim.SortieSelect.Nom[0], 'B');
    const QRect b = Form1->BevelAffAlimB->geometry();
    EXPECT_EQ(Form1->Overlay.pixelColor(b.x() - 17, b.y() + 60), QColor(192, 192, 192));
}

TEST_F(PanneauClicAffichage, ClickOnADisplayOpensTheEntryAndSendsTheTypedValue) {
    // The typed volts become tenths in hexadecimal: 5.5 is 55, sent as 37; 12 is 120, sent as 78;
    // -12.5 on C is 125 with its minus, sent as "C-7d".
    struct Cas {
        bool etendue;
        QPoint point;  // in the picture
        const char* titre;
        const char* tape;
        const char* envoye;
    } cas[] = {
        {false, {400, 90}, "Alimentation A", "-5.5", "A+37"},  // A is always '+'
        {true, {100, 90}, "Alimentation A", "12", "A+78"},
        {true, {300, 90}, "Alimentation B", "3.3", "B+21"},
        {true, {480, 90}, "Alimentation C", "-12.5", "C-7d"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.envoye);
        if (Form1) DetruitFenetres();
        Connecte();
        Form1->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
        if (c.etendue) Form1->Etendu1->trigger();
        QLabel* image = c.etendue ? Form1->Image2 : Form1->Image3;
        // The pointer moves first because the hovered area is set by a move, as the mouse area
        // test shows; a click alone would not reproduce what a user does.
        QTest::mouseMove(image, c.point);
        QCoreApplication::processEvents();
        std::string titre;
        // Registered before the click, since the click opens the dialog and does not return until
        // it is closed. The title is copied while the dialog is up and checked afterwards.
        PendantDialogue(Form3, [&] {
            titre = Form3->windowTitle().toStdString();
            QTest::keyClicks(Form3->Edit1, QString::fromLatin1(c.tape));
            Form3->BitBtn1->click();
        });
        OublieCommandes();
        QTest::mouseClick(image, Qt::LeftButton, Qt::NoModifier, c.point);
        EXPECT_EQ(titre, c.titre);
        const Cmds recu = Commandes();
        ASSERT_FALSE(recu.empty());
        EXPECT_EQ(recu.front(), c.envoye);
    }
}

TEST_F(PanneauClicAffichage, CancelSendsNothingButRedrawsAndAClickOffTheDisplayOpensNothing) {
    Sortie(supply, 0, '+', 42);
    Connecte();
    Form1->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
    // The supply holds 4.2 V while the record is forced to 0. A reading of 0.0 after the cancel
    // shows that the display was redrawn, and from the record alone.
    Form1->EtatAlim.SortieA.Valeur = 0;  // shown again by the redraw
    // Without this flag the test would also pass if the click opened nothing, since no command is
    // expected either way.
    bool ouvert = false;
    PendantDialogue(Form3, [&] {
        ouvert = Form3->isVisible();
        Form3->BitBtn2->click();
    });
    QTest::mouseMove(Form1->Image3, QPoint(400, 90));
    OublieCommandes();
    QTest::mouseClick(Form1->Image3, Qt::LeftButton, Qt::NoModifier, QPoint(400, 90));
    EXPECT_TRUE(ouvert);
    EXPECT_TRUE(Commandes().empty());
    EXPECT_EQ(Lecture(*Form1->moduleSelect), "+-0 0.0");

    QTest::mouseMove(Form1->Image3, QPoint(200, 200));
    QTest::mouseClick(Form1->Image3, Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
    EXPECT_FALSE(Form3->isVisible());
    EXPECT_TRUE(Commandes().empty());
}

TEST_F(LiaisonConsigne, EveryAnswerOfTheSetpointAndTheStore) {
    // The read-back "A?" follows an accepted value, and also "Dep>" when warnings are on; with
    // warnings off, "Dep>" gives neither box nor read-back. "Icc>" gives a box and no read-back,
    // and "Erreur>" loses the link. The store "mA" comes last, after the read-back, and its
    // refusal costs neither the value nor the link.
    struct Cas {
        const char* nom;
        const char* reponse;   // the supply's answer to "A+0a"; null: as the supply does it
        const char* reponseM;  // to "mA", when the store is asked for
        bool depassements;     // "Afficher les avertissements..."
        bool memorise;         // "Mémoriser les modifications..."
        Cmds boites;
        Cmds commandes;
        int connecte;
        // What the program's record of A must hold at the end: 10 tenths once the setpoint is
        // taken, otherwise the 0 it had before.
        uint32_t valeur;
    } cas[] = {
        {"accepted", nullptr, nullptr, true, false, {}, {"A+0a", "A?"}, 1, 10},
        {"accepted and stored", nullptr, nullptr, true, true, {}, {"A+0a", "A?", "mA"}, 1, 10},
        {"store refused",
         nullptr,
         "Erreur",
         true,
         true,
         {"La mémorisation a echouée!"},
         {"A+0a", "A?", "mA"},
         1,
         10},
        {"store refused, no warnings",
         nullptr,
         "Erreur",
         false,
         true,
         {},
         {"A+0a", "A?", "mA"},
         1,
         10},
        {"store unanswered", nullptr, "", true, true, {}, {"A+0a", "A?", "mA"}, 1, 10},
        {"out of range",
         "Dep>",
         nullptr,
         true,
         false,
         {"Hors caractéristiques !"},
         {"A+0a", "A?"},
         1,
         0},
        {"out of range, no warnings", "Dep>", nullptr, false, false, {}, {"A+0a"}, 1, 0},
        {"short circuit",
         "Icc>",
         nullptr,
         true,
         false,
         {"Vérifier les sorties de l'alimentation."},
         {"A+0a"},
         1,
         0},
        {"error", "Erreur>", nullptr, true, false, {kPerdue}, {"A+0a"}, 0, 0},
        {"no answer", "", nullptr, true, false, {kPerdue}, {"A+0a"}, 0, 0},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        if (Form1) DetruitFenetres();
        supply.with([&](alimsim::Engine& e) {
            e.clearAnswers();
            if (c.reponse) e.setAnswer("A+0a", c.reponse);
            if (c.reponseM) e.setAnswer("mA", c.reponseM);
            return 0;
        });
        // An accepted case leaves 1.0 V in the supply. Without this reset the next step would send
        // "A+14" for 20 tenths and miss the answer prepared for "A+0a".
        Sortie(supply, 0, '+', 0);
        Selection(supply, 'A');
        Connecte();
        Form5->OptionsAffDep->setChecked(c.depassements);
        Form5->OptionsMemo->setChecked(c.memorise);
        OublieCommandes();
        boxes.clear();
        Form1->ButtonAdd10->click();
        EXPECT_EQ(Textes(boxes), c.boites);
        EXPECT_EQ(Commandes(), c.commandes);
        EXPECT_EQ(Form1->Connecte, c.connecte);
        EXPECT_EQ(Form1->EtatAlim.SortieA.Valeur, c.valeur);
    }
}

TEST_F(LiaisonConsigne, BoxesCarryTheirCaptionsIconsAndHelp) {
    // The flags are compared whole, so a help button that is missing or added fails the test: the
    // range box has none, the short-circuit box has one.
    struct Cas {
        const char* reponse;
        const char* titre;
        UINT drapeaux;
    } cas[] = {
        {"Dep>", "Dépassement", MB_ICONERROR | MB_TASKMODAL | MB_OK},
        {"Icc>", "COURT-CIRCUIT", MB_ICONERROR | MB_TASKMODAL | MB_OK | MB_HELP},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.reponse);
        if (Form1) DetruitFenetres();
        supply.with([&](alimsim::Engine& e) {
            e.setAnswer("A+0a", c.reponse);
            return 0;
        });
        Connecte();
        boxes.clear();
        Form1->ButtonAdd10->click();
        ASSERT_EQ(boxes.count(), 1u);
        EXPECT_EQ(boxes.last().caption, c.titre);
        EXPECT_EQ(boxes.last().flags, c.drapeaux);
    }
    supply.with([&](alimsim::Engine& e) {
        // Drops the "Icc>" left by the last case, so that the setpoint is accepted and the program
        // goes on to the store.
        e.clearAnswers();
        e.setAnswer("mA", "Erreur");
        return 0;
    });
    if (Form1) DetruitFenetres();
    Connecte();
    Form5->OptionsMemo->setChecked(true);
    boxes.clear();
    Form1->ButtonAdd10->click();
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().caption, "MEMORISATION");
    EXPECT_EQ(boxes.last().flags, UINT(MB_ICONERROR | MB_TASKMODAL | MB_OK | MB_HELP));
}

TEST_F(LiaisonConsigne, NoStoreWhileTheSequenceWindowIsShown) {
    Connecte();
    // Storing is switched on, so the lack of "mA" after the read-back can only come from the
    // sequence window being shown.
    Form5->OptionsMemo->setChecked(true);
    Form7->show();
    OublieCommandes();
    Form1->ButtonAdd10->click();
    Form7->hide();
    EXPECT_EQ(Commandes(), (Cmds{"A+0a", "A?"}));
}

TEST_F(LiaisonSurveillance, AnswersSetFlagsBlinkLampsAndRedrawOnlyOnAChange) {
    supply.with([](alimsim::Engine& e) { return e.state().shortMask = 5; });  // A and C: "AC>"
    Selection(supply, 'B');
    Connecte();
    // The connect reads the outputs while they are shorted and may already have set flags and
    // lamps. Clearing them makes sure that what is checked next comes from the watch.
    Form1->EtatAlim.SortieA.CourtCircuit = 0;
    Form1->EtatAlim.SortieC.CourtCircuit = 0;
    Form1->LedAlimA->hide();
    Form1->LedAlimC->hide();
    // The handler is called directly instead of waiting for the timer, so each call is one tick
    // and the number of lamp changes is exact.
    Form1->TimerIccTimer();
    EXPECT_EQ(Form1->DernierCodeIcc, 6);
    EXPECT_EQ(Form1->EtatAlim.SortieA.CourtCircuit, 1);
    EXPECT_EQ(Form1->EtatAlim.SortieB.CourtCircuit, 0);
    EXPECT_EQ(Form1->EtatAlim.SortieC.CourtCircuit, 1);
    // From then on the shorted outputs' lamps change at every tick; the selected one stays.
    bool allume = !Form1->LedAlimA->isHidden();
    for (int tic = 0; tic < 3; ++tic) {
        Form1->TimerIccTimer();
        allume = !allume;
        EXPECT_EQ(!Form1->LedAlimA->isHidden(), allume) << tic;
        EXPECT_EQ(!Form1->LedAlimC->isHidden(), allume) << tic;
        EXPECT_FALSE(Form1->LedAlimB->isHidden()) << tic;
    }

    // Two "Ok>" in a row: one redraw for the change, none for the repeat.
    supply.with([](alimsim::Engine& e) { return e.state().shortMask = 0; });
    Form1->TimerIccTimer();
    EXPECT_EQ(Form1->DernierCodeIcc, 0);
    // The record now differs from what is displayed: a redraw would show 7.7, so the 2.0 still
    // read below shows that the repeated "Ok>" drew nothing.
    Form1->EtatAlim.SortieB.Valeur = 77;  // would show if a redraw happened
    OublieCommandes();
    Form1->TimerIccTimer();
    EXPECT_EQ(Commandes(), Cmds{"I?"});
    EXPECT_EQ(Lecture(*Form1->moduleSelect), "+0 2.0");

    Form1->Etendu1->trigger();
    // A tick in the extended view must leave every lamp hidden, the selected output's included.
    Form1->TimerIccTimer();
    for (Voyant* v : {Form1->LedAlimA, Form1->LedAlimB, Form1->LedAlimC})
        EXPECT_TRUE(v->isHidden());
}

TEST_F(LiaisonSurveillance, UnknownAnswerKeepsTheFlagsAndGivesTheDifferenceCode) {
    supply.with([](alimsim::Engine& e) {
        e.state().shortMask = 2;
        return 0;
    });
    Connecte();
    Form1->TimerIccTimer();
    // The flag must be set first, otherwise its being kept after the unknown answer would prove
    // nothing.
    ASSERT_EQ(Form1->EtatAlim.SortieB.CourtCircuit, 1);
    supply.with([](alimsim::Engine& e) {
        e.setAnswer("I?", "Erreur>");
        return 0;
    });
    Form1->TimerIccTimer();
    // The code is the distance of the answer's first letter from 'A', here 4 for "Erreur>". Unlike
    // the same answer to a setpoint, it neither ends the link nor shows a box.
    EXPECT_EQ(Form1->DernierCodeIcc, 'E' - 'A');
    EXPECT_EQ(Form1->EtatAlim.SortieB.CourtCircuit, 1);
    EXPECT_EQ(Form1->Connecte, 1);
    EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(LiaisonSurveillance, HangUpWhileIdleGivesOneLostLinkBoxWithinTwoTicks) {
    Connecte();
    // Prepared before the menu is triggered, because the options dialog holds the program until Ok
    // is pressed. Going through the dialog arms the watch the way a user does.
    PendantModal([] {
        Form5->OptionsIcc->click();
        Form5->ButtonOk->click();
    });
    Form1->MenuOptionsDefinir->trigger();
    ASSERT_TRUE(Form1->TimerIcc->enabled());
    int tics = 0;
    // Form1 is given as context so that the connection ends with the window; the lambda holds a
    // reference to a local counter.
    QObject::connect(Form1->TimerIcc, &VclTimer::timer, Form1, [&] { ++tics; });
    supply.hangUp();
    // Counted in the watch's own ticks, not in time, which a busy machine stretches.
    ASSERT_TRUE(Attend([&] { return Form1->Connecte == 0; }, 10000));
    EXPECT_LE(tics, 2);
    EXPECT_EQ(Textes(boxes), Cmds{kPerdue});
    EXPECT_EQ(Form1->StatusBar->panneau(1).toStdString(), "Non connectée");
    // The watch must be stopped by the loss, or each later tick would meet the dead line again.
    EXPECT_FALSE(Form1->TimerIcc->enabled());
}

TEST_F(LiaisonSurveillance, WatchTickingUnderAnotherLostLinkBoxAddsNoBox) {
    Connecte();
    Form5->OptionsIcc->setChecked(true);
    Form1->TimerIcc->setEnabled(true);
    supply.with([](alimsim::Engine& e) { return e.faults().silent = true; });
    // While the first box is up, the watch gets its chance to tick: a watch still armed is
    // waited for until it has ticked, however late a busy machine runs it.
    int tics = 0;
    QObject::connect(Form1->TimerIcc, &VclTimer::timer, Form1, [&] { ++tics; });
    // Runs while the box is up and keeps events flowing, so the timer can fire. It waits at least
    // 1.3 s; beyond that it goes on only while the watch is armed and has not ticked, up to 10 s.
    boxes.setOnBox([&](const MessageBoxRecorder::Box&) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 1300 ||
               (Form1->TimerIcc->isArmed() && tics == 0 && t.elapsed() < 10000))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    });
    Form1->ButtonAdd1->click();
    // Removed before the test ends, because the callback refers to the local tick counter.
    boxes.setOnBox(nullptr);
    // The step key's exchange gives the one box expected; a second would mean that the watch had
    // also reported the loss.
    EXPECT_EQ(Textes(boxes), Cmds{kPerdue});
    EXPECT_EQ(Form1->Connecte, 0);
}
