// The free-hand editor driven with the mouse on its chart, opened from the sequence window's
// menu item as the user opens it.
#include <qcustomplot.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "fenetres.h"
#include "form1.h"
#include "generators/form9.h"
#include "programme.h"
#include "sequence/form7.h"
#include "sequence/liste.h"

namespace {

// The keys come in ascending order, as QCustomPlot keeps graph data sorted by key, so the result
// can be compared directly with Suite.
std::vector<double> Cles() {
    std::vector<double> v;
    for (auto it = Form9->Series1->data()->constBegin(); it != Form9->Series1->data()->constEnd();
         ++it)
        v.push_back(it->key);
    return v;
}

// Same order as Cles: on a curve that starts at point 0 without gaps, element i is the value of
// point i, in tenths of a volt.
std::vector<double> Valeurs() {
    std::vector<double> v;
    for (auto it = Form9->Series1->data()->constBegin(); it != Form9->Series1->data()->constEnd();
         ++it)
        v.push_back(it->value);
    return v;
}

// Both ends are included, so Suite(0, 50) has 51 elements.
std::vector<double> Suite(int de, int a) {
    std::vector<double> v;
    for (int i = de; i <= a; ++i) v.push_back(i);
    return v;
}

// A pixel of the axis whose value lies in [min, max] and truncates to `cible`, found next to
// the axis's own position of that value.
int Pixel(const QCPAxis* axe, int cible, double min, double max) {
    const int centre = static_cast<int>(std::lround(axe->coordToPixel(cible)));
    // Searches outwards from the rounded position, so the nearest fitting pixel wins. Truncation
    // goes towards zero: 5 accepts values from 5 up to just below 6, and -5 accepts those from -5
    // down to just above -6.
    for (int d = 0; d <= 20; ++d) {
        for (int p : {centre - d, centre + d}) {
            const double v = axe->pixelToCoord(p);
            if (v >= min && v <= max && static_cast<int>(std::trunc(v)) == cible) return p;
        }
    }
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded and the unadjusted position goes back to the caller.
    ADD_FAILURE() << "no pixel for " << cible;
    return centre;
}

// Where the pointer stands for point `index` and `valeur` tenths of a volt on the output chosen.
QPoint Point(int index, int valeur) {
    // Pixels depend on the ranges the axes have at the time of the call, so a point must be
    // computed again once an axis has grown or the output has changed.
    const QCPRange y = Form9->Chart1->yAxis->range();
    return {Pixel(Form9->Chart1->xAxis, index, 1, 1000),
            Pixel(Form9->Chart1->yAxis, valeur, y.lower, y.upper)};
}

// The first pixel at or past point `index` (with 1000 points on 624 pixels not every point has
// one), at `valeur`.
QPoint PointDes(int index, int valeur) {
    const QCPAxis* x = Form9->Chart1->xAxis;
    // Starts two pixels early to absorb rounding, then walks right. At 1 to 1000 a pixel spans
    // about 1.6 points, so the pixel found may already stand for the point after the one asked
    // for.
    int p = static_cast<int>(std::floor(x->coordToPixel(index))) - 2;
    while (x->pixelToCoord(p) < index) ++p;
    const QCPRange y = Form9->Chart1->yAxis->range();
    return {p, Pixel(Form9->Chart1->yAxis, valeur, y.lower, y.upper)};
}

// The events go to the chart itself, in the widget pixels that coordToPixel also gives, so results
// of Point can be passed on unchanged.
void Appuie(QPoint p) { QTest::mousePress(Form9->Chart1, Qt::LeftButton, Qt::NoModifier, p); }
void Deplace(QPoint p) { QTest::mouseMove(Form9->Chart1, p); }
void Relache(QPoint p) { QTest::mouseRelease(Form9->Chart1, Qt::LeftButton, Qt::NoModifier, p); }

std::string Texte(const QLabel* label) { return label->text().toStdString(); }

}  // namespace

// Each test connects first, then opens the editor through Ouvre with a lambda that does the
// drawing and the checks inside. Every such lambda finishes by clicking Valider to close the
// editor, and the resulting list is checked after Ouvre returns.
class GenerateurMainLevee : public Programme {
  protected:
    // Runs the sequence window's free-hand command with `action` once the editor shows.
    void Ouvre(std::function<void()> action) {
        // Without this flag, an editor that never opened would skip all the checks in the action
        // and the test would still pass.
        bool vu = false;
        PendantDialogue(Form9, [&vu, action = std::move(action)] {
            vu = true;
            action();
        });
        Form7->MenuMainLevee->trigger();
        EXPECT_TRUE(vu);
    }
    // Starts in absolute mode so that the switch to relative shows.
    void ModeAbsolu() {
        Form7->MenuTempoTempsAbsolu->trigger();
        ASSERT_TRUE(Form7->MenuTempoTempsAbsolu->isChecked());
    }
    // Three listed events, so that emptying the list shows.
    void TroisEvenements() {
        for (int k = 0; k < 3; ++k) {
            EVENEMENT e{};
            // Lines are numbered from 1. Entries past the end of the list carry 0 here, whatever
            // their other fields hold.
            e.NoLigne = k + 1;
            e.Heure = 1;
            // Output B and a one-hour delay differ from what the editor writes for a stroke on A.
            e.Sortie = 'B';
            e.Signe = '+';
            e.Valeur = 30;
            Form1->Evenements[k] = e;
        }
        Form7->AfficheTable();
    }
};

// One press on an empty curve fills every point from 0 to the pointer. Point 50 gives 51 curve
// points but 50 events, since the number of events equals the last index reached.
TEST_F(GenerateurMainLevee, PressAtFiftyThenValiderGivesFiftyTenthSecondEvents) {
    Connecte();
    ModeAbsolu();
    // Chosen so that a change made by the editor would show: the setting must still be 20 at the
    // end.
    Form7->N201->trigger();
    Ouvre([] {
        EXPECT_EQ(Form9->windowTitle().toStdString(), "Tracé à main levée");
        EXPECT_EQ(Form9->size(), QSize(640, 365));
        EXPECT_EQ(Form9->Chart1->size(), QSize(628, 299));
        for (QWidget* w : Form9->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            EXPECT_TRUE(Form9->rect().contains(w->geometry())) << w->metaObject()->className();
        EXPECT_EQ(Form9->Chart1->xAxis->range(), QCPRange(1, 100));
        EXPECT_EQ(Form9->Chart1->yAxis->range(), QCPRange(0, 150));
        EXPECT_EQ(Form9->Series1->lineStyle(), QCPGraph::lsStepLeft);
        EXPECT_EQ(Form9->ComboIdAlim->currentText().toStdString(), "A");
        EXPECT_EQ(Texte(Form9->Edit1), "0.0");
        EXPECT_EQ(Texte(Form9->Edit2), "0.0");

        // Both coordinates count in tenths: index 50 reads as 5.0 in the time field, and value 50
        // as 5.0 volts.
        Appuie(Point(50, 50));
        EXPECT_EQ(Texte(Form9->Edit1), "5.0");
        EXPECT_EQ(Texte(Form9->Edit2), "5.0");
        EXPECT_EQ(Form9->Etat.TraceEnCours, 1);
        Relache(Point(50, 50));
        EXPECT_EQ(Form9->Etat.TraceEnCours, 0);
        EXPECT_EQ(Cles(), Suite(0, 50));
        EXPECT_EQ(Valeurs(), std::vector<double>(51, 50));
        // Escape does not leave the editor.
        QTest::keyClick(Form9, Qt::Key_Escape);
        EXPECT_TRUE(Form9->isVisible());
        Form9->Valider->click();
    });
    EXPECT_EQ(Form9->result(), QDialog::Accepted);
    ASSERT_EQ(NombreEvenements(Form1->Evenements), 50);
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        const EVENEMENT& e = Form1->Evenements[i];
        ASSERT_EQ(e.NoLigne, i + 1);
        ASSERT_EQ(e.Mode, kModeRelatif);
        ASSERT_EQ(e.Heure + e.Minute + e.Seconde, 0);
        // Each event waits one tenth of a second, so fifty of them add up to the 5.0 shown at the
        // press.
        ASSERT_EQ(e.Dixieme, 1);
        ASSERT_EQ(e.Sortie, 'A');
        ASSERT_EQ(e.Signe, '+');
        ASSERT_EQ(e.Valeur, 50);
    }
    EXPECT_TRUE(Form7->MenuTempoTempsRelatif->isChecked());
    EXPECT_FALSE(Form7->MenuTempoTempsAbsolu->isChecked());
    // The table's row number equals the event's NoLigne, so row 51 is the first one past the list.
    EXPECT_EQ(Cellule(50, 3), "+5.0");
    EXPECT_EQ(Cellule(51, 3), "");
    // The oscilloscope keeps the points-per-screen choice.
    EXPECT_TRUE(Form7->N201->isChecked());
    EXPECT_FALSE(Form7->N1001->isChecked());
    EXPECT_EQ(Form7->PointsParEcran, 20);
}

TEST_F(GenerateurMainLevee, StrokeEndsAtOneHundredAndTheNextPressGoesOnAfterReopening) {
    Connecte();
    // A marker that no pointer position can produce, as the axis stops at 150. While it stays,
    // drawing has not reached entry 100.
    Form1->Evenements[100].Valeur = 999;
    Ouvre([] {
        // Fills 0 to 90 with 30. The move that follows starts again at 90, so that point ends up
        // at 40 and only 0 to 89 keep 30.
        Appuie(Point(90, 30));
        Deplace(Point(100, 40));
        // 90 to 99 take the value under the pointer; 100 needs the next hundred: the axis
        // grows and the stroke ends there.
        EXPECT_EQ(Form9->Chart1->xAxis->range(), QCPRange(1, 200));
        EXPECT_EQ(Form9->Etat.TraceEnCours, 0);
        EXPECT_EQ(Form9->Etat.DernierIndex, 100);
        // Drawing writes values straight into the event array, before Valider is clicked.
        EXPECT_EQ(Form1->Evenements[99].Valeur, 40);
        EXPECT_EQ(Form1->Evenements[100].Valeur, 999);
        // Still held: shown, not drawn.
        Deplace(Point(150, 60));
        EXPECT_EQ(Texte(Form9->Edit1), "15.0");
        EXPECT_EQ(Form1->Evenements[100].Valeur, 999);
        Relache(Point(150, 60));
        EXPECT_EQ(Form9->Etat.MaxAxeDebutTrace, 200);
        EXPECT_EQ(Cles(), Suite(0, 99));
        Form9->Valider->click();
    });
    // The curve stops at point 99, but the last index is 100, and that is what sets the number of
    // events.
    EXPECT_EQ(NombreEvenements(Form1->Evenements), 100);

    // Curve, axis and state are still there at the next opening.
    Ouvre([] {
        EXPECT_EQ(Form9->Chart1->xAxis->range(), QCPRange(1, 200));
        EXPECT_EQ(Cles(), Suite(0, 99));
        // The fill resumes at the last index, 100, and not at the pointer, so no gap is left and
        // the 999 is overwritten.
        Appuie(Point(120, 70));
        EXPECT_EQ(Form9->Etat.DernierIndex, 120);
        for (int i = 100; i <= 120; ++i) ASSERT_EQ(Form1->Evenements[i].Valeur, 70) << i;
        // Moving left draws nothing.
        Deplace(Point(110, 20));
        Relache(Point(110, 20));
        EXPECT_EQ(Cles(), Suite(0, 120));
        std::vector<double> attendu(121, 30);
        for (int i = 90; i < 100; ++i) attendu[i] = 40;
        for (int i = 100; i <= 120; ++i) attendu[i] = 70;
        EXPECT_EQ(Valeurs(), attendu);
        Form9->Valider->click();
    });
    EXPECT_EQ(NombreEvenements(Form1->Evenements), 120);

    // "Effacer" empties the list at once and starts again on 1 to 100.
    Ouvre([] {
        Form9->Button1->click();
        EXPECT_EQ(NombreEvenements(Form1->Evenements), 0);
        EXPECT_TRUE(Cles().empty());
        EXPECT_EQ(Form9->Chart1->xAxis->range(), QCPRange(1, 100));
        EXPECT_EQ(Form9->Etat.MaxAxeDebutTrace, 100);
        Appuie(Point(5, 10));
        Relache(Point(5, 10));
        EXPECT_EQ(Cles(), Suite(0, 5));
        Form9->Valider->click();
    });
    EXPECT_EQ(NombreEvenements(Form1->Evenements), 5);
}

// The sign and the size of a value are stored apart: -5 tenths becomes '-' and 5, and the table
// puts them together again as -0.5.
TEST_F(GenerateurMainLevee, MinusHalfAVoltOnC) {
    Connecte();
    Ouvre([] {
        // Changes the output by keyboard, as a user would, so the combo's own change handling
        // runs. The points below are computed afterwards, on the new range that reaches down to
        // -150.
        QTest::keyClick(Form9->ComboIdAlim, Qt::Key_End);
        EXPECT_EQ(Form9->ComboIdAlim->currentText().toStdString(), "C");
        EXPECT_EQ(Form9->Chart1->yAxis->range(), QCPRange(-150, 150));
        Appuie(Point(20, -5));
        EXPECT_EQ(Texte(Form9->Edit1), "2.0");
        EXPECT_EQ(Texte(Form9->Edit2), "-0.5");
        Relache(Point(20, -5));
        Form9->Valider->click();
    });
    EXPECT_EQ(boxes.count(), 0u);  // nothing drawn yet: no question
    ASSERT_EQ(NombreEvenements(Form1->Evenements), 20);
    EXPECT_EQ(Form1->Evenements[0].Sortie, 'C');
    EXPECT_EQ(Form1->Evenements[19].Signe, '-');
    EXPECT_EQ(Form1->Evenements[19].Valeur, 5);
    EXPECT_EQ(Cellule(1, 3), "-0.5");
}

TEST_F(GenerateurMainLevee, OutputChangeWithACurveAsksFirst) {
    Connecte();
    TroisEvenements();
    Ouvre([this] {
        // Reaching 100 makes the axis grow to 200, which lets the test tell a kept axis from one
        // set back to 100.
        Appuie(Point(95, 50));
        Deplace(Point(100, 50));
        Relache(Point(100, 50));
        ASSERT_EQ(Form9->Chart1->xAxis->range(), QCPRange(1, 200));

        // No: output, axes and curve stay.
        boxes.answerNext(IDNO);
        // The key has already moved the combo to B when the question comes, so a No has to put it
        // back on A.
        QTest::keyClick(Form9->ComboIdAlim, Qt::Key_Down);
        ASSERT_EQ(boxes.count(), 1u);
        EXPECT_EQ(boxes.last().text, "La courbe actuelle sera effacée !");
        EXPECT_EQ(boxes.last().caption, "SUPPRESSION");
        EXPECT_EQ(boxes.last().flags,
                  UINT(MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2 | MB_TASKMODAL));
        EXPECT_EQ(Form9->ComboIdAlim->currentText().toStdString(), "A");
        EXPECT_EQ(Form9->Etat.SortiePrecedente, 0);
        EXPECT_EQ(Form9->Chart1->xAxis->range(), QCPRange(1, 200));
        EXPECT_EQ(Form9->Chart1->yAxis->range(), QCPRange(0, 150));
        EXPECT_EQ(Cles(), Suite(0, 99));
        EXPECT_EQ(Form9->Etat.DernierIndex, 100);
        // The stroke has written values into these same entries, yet the count stays at three:
        // lines are not renumbered before Valider.
        EXPECT_EQ(NombreEvenements(Form1->Evenements), 3);

        // Yes: cleared, the list emptied at once, the new output's range.
        boxes.answerNext(IDYES);
        QTest::keyClick(Form9->ComboIdAlim, Qt::Key_End);
        EXPECT_EQ(boxes.count(), 2u);
        EXPECT_EQ(Form9->ComboIdAlim->currentText().toStdString(), "C");
        EXPECT_EQ(Form9->Etat.SortiePrecedente, 2);
        EXPECT_TRUE(Cles().empty());
        EXPECT_EQ(Form9->Etat.DernierIndex, 0);
        EXPECT_EQ(Form9->Chart1->xAxis->range(), QCPRange(1, 100));
        EXPECT_EQ(Form9->Chart1->yAxis->range(), QCPRange(-150, 150));
        // Checked before Valider is clicked: the Yes alone has emptied the three events.
        EXPECT_EQ(NombreEvenements(Form1->Evenements), 0);
        Form9->Valider->click();
    });
}

TEST_F(GenerateurMainLevee, FullDrawingToOneThousand) {
    Connecte();
    Ouvre([] {
        // Each stroke from just past the last point to the axis's end; the axis then grows.
        for (int trait = 0; trait < 10; ++trait) {
            SCOPED_TRACE(trait);
            // Taken before the stroke, because reaching the end raises MaxAxe by the next hundred,
            // except at 1000.
            const int fin = Form9->Etat.MaxAxe;
            Appuie(PointDes(Form9->Etat.DernierIndex + 1, 100));
            Deplace(Point(fin, 100));
            // Computed again after the move: the axis may have grown, so this is another pixel
            // than the one moved to.
            Relache(Point(fin, 100));
            ASSERT_EQ(Form9->Etat.DernierIndex, fin);
        }
        EXPECT_EQ(Form9->Chart1->xAxis->range(), QCPRange(1, 1000));
        // At 1000 the axis cannot grow any further, so the last point is drawn too. Earlier
        // strokes stopped one short, at 99 for the first hundred.
        EXPECT_EQ(Cles(), Suite(0, 1000));
        Form9->Valider->click();
    });
    ASSERT_EQ(NombreEvenements(Form1->Evenements), 1000);
    EXPECT_EQ(Form1->Evenements[999].NoLigne, 1000);
    EXPECT_EQ(Form1->Evenements[999].Valeur, 100);
    // Point 1000 has its value in entry 1000, but the entry has no line number and so stays
    // outside the list. The array therefore needs room for 1001 entries.
    EXPECT_EQ(Form1->Evenements[1000].NoLigne, 0);
    EXPECT_EQ(Form1->Evenements[1000].Valeur, 100);
    EXPECT_EQ(Cellule(1000, 3), "+10.0");
    EXPECT_EQ(Cellule(1001, 3), "");
}

// An empty drawing is still a valid answer: it replaces the three events with nothing and switches
// the menu from absolute to relative.
TEST_F(GenerateurMainLevee, ValiderWithNothingDrawnEmptiesTheListInRelativeMode) {
    Connecte();
    TroisEvenements();
    ModeAbsolu();
    Ouvre([] { Form9->Valider->click(); });
    EXPECT_EQ(NombreEvenements(Form1->Evenements), 0);
    EXPECT_EQ(Cellule(1, 3), "");
    EXPECT_TRUE(Form7->MenuTempoTempsRelatif->isChecked());
    // The mode is written even to the first entry of an empty list.
    EXPECT_EQ(Form1->Evenements[0].Mode, kModeRelatif);
}
