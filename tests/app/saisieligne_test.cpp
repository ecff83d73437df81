// The manual entry dialog, opened from the sequence table as the user opens it.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "fenetres.h"
#include "form1.h"
#include "generators/form11.h"
#include "programme.h"
#include "sequence/form7.h"
#include "sequence/liste.h"

namespace {

// Goes through std::string so that a failed comparison prints readable text.
std::string Texte(const QLineEdit* edit) { return edit->text().toStdString(); }

// Replaces the text as the user does: select everything, then type.
void Tape(QLineEdit* edit, const char* texte) {
    // Typing with everything selected replaces the old text, and real key events keep the field's
    // length limit in force, which setText under another limit would not show.
    edit->selectAll();
    // Sending no keys would leave the selected text in place, so an empty string becomes a
    // Backspace that deletes the selection.
    if (*texte == '\0')
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, QString::fromUtf8(texte));
}

// Takes hours, minutes, seconds and tenths as text, not numbers, so that tests can also type signs
// and letters. The tenths field holds one character, so anything longer is cut there.
void Duree(const char* h, const char* m, const char* s, const char* d) {
    Tape(Form11->EditHeure, h);
    Tape(Form11->EditMinute, m);
    Tape(Form11->EditSeconde, s);
    Tape(Form11->EditDixieme, d);
}

// Compares the fields one by one, with the line number given apart from the expected event: a
// listed event carries its 1-based row, an unlisted slot carries 0. Valeur is a magnitude in
// tenths of a volt with the sign held in Signe, so "-7.5" is expected as '-' and 75. Mode is not
// compared here.
void AttendEvenement(const EVENEMENT& e, const EVENEMENT& attendu, int noLigne) {
    EXPECT_EQ(e.NoLigne, noLigne);
    EXPECT_EQ(e.Heure, attendu.Heure);
    EXPECT_EQ(e.Minute, attendu.Minute);
    EXPECT_EQ(e.Seconde, attendu.Seconde);
    EXPECT_EQ(e.Dixieme, attendu.Dixieme);
    EXPECT_EQ(e.Sortie, attendu.Sortie);
    EXPECT_EQ(e.Signe, attendu.Signe);
    EXPECT_EQ(e.Valeur, attendu.Valeur);
}

}  // namespace

class GenerateurSaisieLigne : public Programme {
  protected:
    // Opens the dialog through the table's double-click handler with `action` run once it
    // shows; returns when the sequence window stops showing it.
    void Ouvre(int rangee, std::function<void()> action) {
        // The row has to be set first, since the dialog fills its fields from the current row.
        Form7->FixeRangeeCourante(rangee);
        // Has to be armed before the handler below, which returns only once the dialog is done.
        // The action must therefore close the dialog itself, or arm a further action for the next
        // showing.
        PendantDialogue(Form11, std::move(action));
        Form7->Table2DblClick();
    }
};

TEST_F(GenerateurSaisieLigne, FirstOpeningOnAnEmptyRowAddsZeroVoltsOnA) {
    Connecte();
    // These checks run after connecting but before the first opening, so they cover the form as it
    // is built, not as a row fills it.
    EXPECT_EQ(Form11->windowTitle().toStdString(), "Saisie au clavier");
    EXPECT_EQ(Form11->size(), QSize(263, 149));
    // Equal minimum and maximum sizes keep the user from resizing the dialog.
    EXPECT_EQ(Form11->minimumSize(), Form11->maximumSize());
    EXPECT_FALSE(Form11->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint));
    EXPECT_EQ(Form11->HelpContext, 15);
    EXPECT_EQ(Form11->Tag, 0);
    EXPECT_EQ(Form11->LabelHeure->text().toStdString(), "Durée:");
    EXPECT_EQ(Form11->BitBtn1->text().toStdString(), "Ajouter");
    EXPECT_TRUE(Form11->BitBtn1->isDefault());
    EXPECT_EQ(Form11->BitBtn3->text().toStdString(), "Modifier");
    EXPECT_EQ(Form11->BitBtn2->text().toStdString(), "&Fermer");
    EXPECT_EQ(Form11->EditHeure->maxLength(), 2);
    EXPECT_EQ(Form11->EditMinute->maxLength(), 2);
    EXPECT_EQ(Form11->EditSeconde->maxLength(), 2);
    EXPECT_EQ(Form11->EditDixieme->maxLength(), 1);
    // With a fixed size, a child outside the rectangle could not be reached by enlarging the
    // window. The class name tells which one failed.
    for (QWidget* w : Form11->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(Form11->rect().contains(w->geometry())) << w->metaObject()->className();

    Ouvre(1, [] {
        // An empty row offers output A and 00:00:00.1, the shortest duration above zero, so
        // "Ajouter" works without typing a time.
        EXPECT_TRUE(Form11->RadioA->isChecked());
        EXPECT_EQ(Texte(Form11->EditHeure), "00");
        EXPECT_EQ(Texte(Form11->EditMinute), "00");
        EXPECT_EQ(Texte(Form11->EditSeconde), "00");
        EXPECT_EQ(Texte(Form11->EditDixieme), "1");
        EXPECT_EQ(Texte(Form11->EditValeur), "");
        // Enabled from creation: the voltage text has not changed yet.
        EXPECT_TRUE(Form11->BitBtn1->isEnabled());
        EXPECT_TRUE(Form11->BitBtn3->isEnabled());
        Form11->BitBtn1->click();
    });
    EXPECT_EQ(Form11->result(), QDialog::Accepted);
    EXPECT_EQ(Form11->Tag, 0);
    ASSERT_EQ(NombreEvenements(Form1->Evenements), 1);
    // The voltage was left empty, and the event added holds 0 with a plus sign, shown as "+0.0" in
    // the table.
    AttendEvenement(Form1->Evenements[0], Ev(0, 0, 0, 1, 'A', '+', 0), 1);
    EXPECT_EQ(Cellule(1, 1), " 0: 0: 0: 1");
    EXPECT_EQ(Cellule(1, 3), "+0.0");
}

TEST_F(GenerateurSaisieLigne, AjouterInsertsAtTheCurrentRowOrAppendsPastTheList) {
    Connecte();
    // The five values differ, so the order after the insertion shows which events moved.
    Liste({Ev(0, 0, 1, 0, 'B', '+', 21), Ev(0, 0, 1, 0, 'B', '+', 22), Ev(0, 0, 1, 0, 'B', '+', 23),
           Ev(0, 0, 1, 0, 'B', '+', 24), Ev(0, 0, 1, 0, 'B', '+', 25)});
    Form7->show();
    // The mouse event below is aimed at a cell's on-screen rectangle, so the window must be up and
    // laid out first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form7));

    // A real double click on row 3.
    bool vu = false;
    // Without this flag, a double click that opened nothing would skip every check inside the
    // action unnoticed.
    PendantDialogue(Form11, [&] {
        vu = true;
        EXPECT_TRUE(Form11->RadioB->isChecked());
        EXPECT_EQ(Texte(Form11->EditValeur), "+2.3");
        Form11->RadioC->click();
        Duree("0", "1", "2", "3");
        Tape(Form11->EditValeur, "-7.5");
        Form11->BitBtn1->click();
    });
    QWidget* grille = Form7->Table2->viewport();
    // The model counts rows from 0, so index 2 is row 3, while Cellule and FixeRangeeCourante
    // count from 1.
    QTest::mouseDClick(grille, Qt::LeftButton, Qt::NoModifier,
                       Form7->Table2->visualRect(Form7->Table2->model()->index(2, 1)).center());
    ASSERT_TRUE(vu);
    ASSERT_EQ(NombreEvenements(Form1->Evenements), 6);
    AttendEvenement(Form1->Evenements[2], Ev(0, 1, 2, 3, 'C', '-', 75), 3);
    EXPECT_EQ(Cellule(3, 3), "-7.5");
    // 75 takes row 3 and pushes 23, 24 and 25 down one place; the line numbers must be renumbered
    // to 1 to 6 as well.
    const int32_t valeurs[] = {21, 22, 75, 23, 24, 25};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Form1->Evenements[k].Valeur, valeurs[k]);
        EXPECT_EQ(Form1->Evenements[k].NoLigne, k + 1);
    }

    // Below the list: appended as event 7.
    Ouvre(10, [] {
        // The current row is 10 but the list holds six events, so the new one goes to index 6, not
        // 9, and leaves no gap. The duration is not typed and keeps the empty row's 0.1 s.
        Form11->RadioB->click();
        Tape(Form11->EditValeur, "+3.0");
        Form11->BitBtn1->click();
    });
    ASSERT_EQ(NombreEvenements(Form1->Evenements), 7);
    AttendEvenement(Form1->Evenements[6], Ev(0, 0, 0, 1, 'B', '+', 30), 7);
    EXPECT_EQ(Cellule(7, 3), "+3.0");
    Form7->hide();
}

TEST_F(GenerateurSaisieLigne, ModifierOverwritesTheRowsSlotAndLeavesAnEmptyRowUnlisted) {
    Connecte();
    Liste({Ev(0, 0, 1, 0, 'B', '+', 21), Ev(0, 0, 1, 0, 'C', '-', 22)});

    Ouvre(2, [] {
        EXPECT_TRUE(Form11->RadioC->isChecked());
        EXPECT_EQ(Texte(Form11->EditValeur), "-2.2");
        Form11->RadioA->click();
        Duree("1", "2", "3", "4");
        Tape(Form11->EditValeur, "-5.0");
        Form11->BitBtn3->click();
    });
    // "Modifier" closes with its own result code, which keeps it distinct from "Ajouter", whose
    // result is Accepted.
    EXPECT_EQ(Form11->result(), TForm11::kResultatModifier);
    EXPECT_NE(Form11->result(), QDialog::Accepted);
    EXPECT_EQ(Form11->Tag, 0);
    ASSERT_EQ(NombreEvenements(Form1->Evenements), 2);
    // Output A forces '+'; the slot keeps its number and mode.
    AttendEvenement(Form1->Evenements[1], Ev(1, 2, 3, 4, 'A', '+', 50), 2);
    EXPECT_EQ(Form1->Evenements[1].Mode, kModeRelatif);
    EXPECT_EQ(Cellule(2, 3), "+5.0");
    // The neighbouring event must be untouched by the overwrite.
    EXPECT_EQ(Form1->Evenements[0].Valeur, 21);

    // Row 5 holds no event: the slot is written and stays unlisted.
    Ouvre(5, [] {
        Form11->RadioC->click();
        Duree("00", "00", "03", "0");
        Tape(Form11->EditValeur, "-1.2");
        Form11->BitBtn3->click();
    });
    // The list still ends at row 2. The write lands in index 4 with line number 0, and neither row
    // 5 nor row 3, the next free one, shows anything.
    EXPECT_EQ(NombreEvenements(Form1->Evenements), 2);
    AttendEvenement(Form1->Evenements[4], Ev(0, 0, 3, 0, 'C', '-', 12), 0);
    EXPECT_EQ(Cellule(5, 3), "");
    EXPECT_EQ(Cellule(3, 3), "");
}

TEST_F(GenerateurSaisieLigne, OutputAForcesThePlusSignAndNoOutputRangeApplies) {
    Connecte();
    // The same "-5.0" is tried on each output: A stores '+' and 50, while B and C keep '-' and 50.
    struct Cas {
        char sortie;
        const char* tension;
        char signe;
        int32_t valeur;
    } cas[] = {
        {'A', "-5.0", '+', 50},
        {'B', "-5.0", '-', 50},
        {'C', "-5.0", '-', 50},
        {'B', "+1.0", '+', 10},  // under B's 2.0 V, still accepted here
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string{c.sortie} + c.tension);
        // Emptying the list for each case makes the add always land in index 0 with a count of 1.
        Liste({});
        Ouvre(1, [&] {
            QRadioButton* bouton = c.sortie == 'A'   ? Form11->RadioA
                                   : c.sortie == 'B' ? Form11->RadioB
                                                     : Form11->RadioC;
            bouton->click();
            Tape(Form11->EditValeur, c.tension);
            EXPECT_TRUE(Form11->BitBtn1->isEnabled());
            Form11->BitBtn1->click();
        });
        ASSERT_EQ(NombreEvenements(Form1->Evenements), 1);
        AttendEvenement(Form1->Evenements[0], Ev(0, 0, 0, 1, c.sortie, c.signe, c.valeur), 1);
    }
}

TEST_F(GenerateurSaisieLigne, ZeroDurationIsRefusedAndTheDialogComesBackFromTheRow) {
    Connecte();
    Liste({Ev(0, 0, 2, 0, 'B', '+', 33)});
    // A byte copy, compared later to prove that refusals leave the existing event alone.
    const EVENEMENT avant = Form1->Evenements[0];
    // Takes the running total of boxes, as they are not cleared between refusals. The assertion on
    // the count comes first because last() needs a box to read.
    auto attendRefus = [&](std::size_t n) {
        ASSERT_EQ(boxes.count(), n);
        EXPECT_EQ(boxes.last().text, "La durée doit être supérieure à 0 !");
        EXPECT_EQ(boxes.last().caption, "DUREE ERRONEE");
        EXPECT_EQ(boxes.last().icon(), UINT(MB_ICONERROR));
        EXPECT_TRUE(boxes.last().hasHelp());
        EXPECT_EQ(boxes.last().flags & MB_MODEMASK, UINT(MB_TASKMODAL));
        // Tag is 1 while the dialog is shown again after a refusal, and is back to 0 once the
        // showings end.
        EXPECT_EQ(Form11->Tag, 1);
    };

    // "Ajouter" refused, then "Modifier" refused, then an accepted "Ajouter": three showings,
    // each starting from the current row (the empty row 2), so nothing typed is kept.
    int montre = 0;
    Ouvre(2, [&] {
        ++montre;
        Form11->RadioC->click();
        Duree("00", "00", "00", "0");
        Tape(Form11->EditValeur, "+5.0");
        // The action for the next showing is armed before the click that gets refused, since that
        // click is what brings the dialog back. Each refusal therefore nests one level deeper.
        PendantDialogue(Form11, [&] {
            ++montre;
            attendRefus(1);
            EXPECT_TRUE(Form11->RadioA->isChecked());
            EXPECT_EQ(Texte(Form11->EditDixieme), "1");
            EXPECT_EQ(Texte(Form11->EditValeur), "");
            // A valid voltage with tenths at 0 leaves the duration as the only reason for the
            // second refusal.
            Tape(Form11->EditValeur, "+2.0");
            Tape(Form11->EditDixieme, "0");
            PendantDialogue(Form11, [&] {
                ++montre;
                attendRefus(2);
                EXPECT_EQ(Texte(Form11->EditDixieme), "1");
                Tape(Form11->EditValeur, "+2.0");
                Form11->BitBtn1->click();
            });
            Form11->BitBtn3->click();
        });
        Form11->BitBtn1->click();
    });
    EXPECT_EQ(montre, 3);
    EXPECT_EQ(boxes.count(), 2u);
    EXPECT_EQ(Form11->Tag, 0);
    ASSERT_EQ(NombreEvenements(Form1->Evenements), 2);
    EXPECT_EQ(std::memcmp(&Form1->Evenements[0], &avant, sizeof avant), 0);
    // The stored event comes from the third showing alone: A, 0.1 s and 2.0 V, not the C and 5.0 V
    // typed in the first.
    AttendEvenement(Form1->Evenements[1], Ev(0, 0, 0, 1, 'A', '+', 20), 2);

    // "&Fermer" after a refusal ends the showings with nothing written.
    montre = 0;
    Ouvre(1, [&] {
        ++montre;
        Duree("0", "0", "0", "0");
        PendantDialogue(Form11, [&] {
            ++montre;
            Form11->BitBtn2->click();
        });
        Form11->BitBtn3->click();
    });
    EXPECT_EQ(montre, 2);
    // "&Fermer" also ends with Accepted, so the result cannot tell closing from adding; the
    // comparisons below show that nothing was written.
    EXPECT_EQ(Form11->result(), QDialog::Accepted);
    EXPECT_EQ(Form11->Tag, 0);
    EXPECT_EQ(std::memcmp(&Form1->Evenements[0], &avant, sizeof avant), 0);
    EXPECT_EQ(NombreEvenements(Form1->Evenements), 2);
}

// A negative or non-numeric time field is refused as a zero duration is: the box, and the
// dialog back from the row, nothing written.
TEST_F(GenerateurSaisieLigne, NegativeOrNonNumericTimeFieldsAreRefused) {
    Connecte();
    Liste({Ev(0, 0, 2, 0, 'B', '+', 33)});
    const EVENEMENT avant = Form1->Evenements[0];
    // Each row has one bad field. In the third, reading "ab" as 0 would still leave 0.1 s, so a
    // test for zero alone would not refuse it. In the last, the one-character tenths field keeps
    // only "-", beside a valid hour.
    const char* const champs[][4] = {{"-5", "00", "10", "0"},
                                     {"00", "-1", "00", "5"},
                                     {"00", "00", "ab", "1"},
                                     {"1", "00", "00", "-2"}};
    for (const auto& c : champs) {
        SCOPED_TRACE(std::string(c[0]) + ":" + c[1] + ":" + c[2] + "." + c[3]);
        // Cleared for each case so that the count of 1 below belongs to this case alone.
        boxes.clear();
        int montre = 0;
        Ouvre(1, [&] {
            ++montre;
            Duree(c[0], c[1], c[2], c[3]);
            PendantDialogue(Form11, [&] {
                ++montre;
                Form11->BitBtn2->click();
            });
            Form11->BitBtn3->click();
        });
        // Two showings: the refused one and the one that came back, closed by "&Fermer".
        EXPECT_EQ(montre, 2);
        ASSERT_EQ(boxes.count(), 1u);
        EXPECT_EQ(boxes.last().caption, "DUREE ERRONEE");
        EXPECT_EQ(std::memcmp(&Form1->Evenements[0], &avant, sizeof avant), 0);
        EXPECT_EQ(NombreEvenements(Form1->Evenements), 1);
    }
}

TEST_F(GenerateurSaisieLigne, ActivationShowsTheRowAndTheButtonsFollowTheVoltage) {
    Connecte();
    Liste({Ev(0, 5, 3, 4, 'C', '+', 125)});
    // Copies the whole array, unlisted slots included, because "Modifier" can write a slot without
    // changing the count.
    const std::vector<EVENEMENT> avant(Form1->Evenements, Form1->Evenements + kNombreEvenements);

    // "5.5" leaves the edit limited to three characters.
    Ouvre(2, [] {
        Tape(Form11->EditValeur, "5.5");
        // If this limit outlived the showing, the next row's "+12.5" would be cut to "+12".
        EXPECT_EQ(Form11->EditValeur->maxLength(), 3);
        EXPECT_EQ(Form11->EditValeurTag, 55);
        Form11->BitBtn2->click();
    });

    Ouvre(1, [] {
        EXPECT_TRUE(Form11->RadioC->isChecked());
        EXPECT_FALSE(Form11->RadioA->isChecked());
        // Plain decimal: 5 minutes read 5.
        EXPECT_EQ(Texte(Form11->EditHeure), "0");
        EXPECT_EQ(Texte(Form11->EditMinute), "5");
        EXPECT_EQ(Texte(Form11->EditSeconde), "3");
        EXPECT_EQ(Texte(Form11->EditDixieme), "4");
        EXPECT_EQ(Texte(Form11->EditValeur), "+12.5");
        EXPECT_EQ(Form11->EditValeurTag, 125);
        EXPECT_TRUE(Form11->BitBtn1->isEnabled());
        EXPECT_TRUE(Form11->BitBtn3->isEnabled());

        Tape(Form11->EditValeur, "");
        EXPECT_FALSE(Form11->BitBtn1->isEnabled());
        EXPECT_FALSE(Form11->BitBtn3->isEnabled());
        // An empty text disables both buttons but leaves the last valid value, 125, in the tag.
        EXPECT_EQ(Form11->EditValeurTag, 125);
        // Just past the 15.0 V limit; "-15.0" below lies exactly on it and is accepted.
        Tape(Form11->EditValeur, "+15.1");
        EXPECT_FALSE(Form11->BitBtn1->isEnabled());
        Tape(Form11->EditValeur, "-15.0");
        EXPECT_TRUE(Form11->BitBtn1->isEnabled());
        EXPECT_TRUE(Form11->BitBtn3->isEnabled());
        // No cancel button: Escape leaves the dialog open.
        QTest::keyClick(Form11, Qt::Key_Escape);
        EXPECT_TRUE(Form11->isVisible());
        Form11->BitBtn2->click();
    });
    EXPECT_EQ(Form11->result(), QDialog::Accepted);
    EXPECT_EQ(Form11->Tag, 0);
    EXPECT_EQ(std::memcmp(avant.data(), Form1->Evenements, sizeof Form1->Evenements), 0);
}
