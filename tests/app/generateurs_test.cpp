// The periodic signal and ramp dialogs, driven through the sequence window's menu as a user
// would: typed texts, the output list, OK, then the list and its table.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fenetres.h"
#include "form1.h"
#include "generators/form10.h"
#include "generators/form8.h"
#include "link/form5.h"
#include "programme.h"
#include "sequence/form7.h"
#include "sequence/liste.h"

namespace {

// Replaces the whole text by typing, as a user selecting it first would.
void Tape(QLineEdit* edit, const char* texte) {
    // With everything selected the first key replaces the old text, so the dialog goes from the
    // old text to the first character without an empty text in between.
    edit->selectAll();
    // keyClicks() with an empty string sends no key and would leave the old text in place.
    if (*texte == '\0')
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, QString::fromUtf8(texte));
}

// Moves the output list by the keyboard, one item at a time, to `sortie`.
void Choisit(QComboBox* liste, char sortie) {
    // Going from A to C passes through B, so the dialog also reacts to B on the way. Two moves are
    // enough for any target; the bound of three makes a list that does not respond fail below
    // instead of looping forever.
    const int cible = sortie - 'A';
    for (int fois = 0; fois < 3 && liste->currentIndex() != cible; ++fois)
        QTest::keyClick(liste, liste->currentIndex() < cible ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(liste->currentIndex(), cible);
}

// Both ends are included. Rows count from 1: the event at index k of the list is on row k + 1.
std::vector<std::string> Colonne(int colonne, int premiere, int derniere) {
    std::vector<std::string> v;
    for (int r = premiere; r <= derniere; ++r) v.push_back(Cellule(r, colonne));
    return v;
}

// Thirty events of +1.0 V on B in the list and the table.
void ListeDeDepart() {
    // Thirty events are more than the ten or twenty most tests generate, so a generator that
    // failed to clear the old list would leave "+1.0" on the rows after its own.
    EffaceListe(Form1->Evenements);
    for (int k = 0; k < 30; ++k) {
        EVENEMENT& e = Form1->Evenements[k];
        e = {};
        e.NoLigne = k + 1;
        e.Mode = kModeRelatif;
        e.Seconde = 2;
        e.Sortie = 'B';
        e.Signe = '+';
        e.Valeur = 10;
    }
    // Writing to the array does not touch the table, which has to be filled again by hand.
    Form7->AfficheTable();
}

// Copies the whole array, not only the events in use: Identique() compares that full size and
// would read past a shorter copy.
std::vector<EVENEMENT> Copie() {
    return {Form1->Evenements, Form1->Evenements + kNombreEvenements};
}

// A byte comparison of the whole array, so a change in an unused entry counts too.
bool Identique(const std::vector<EVENEMENT>& avant) {
    return std::memcmp(avant.data(), Form1->Evenements, sizeof Form1->Evenements) == 0;
}

}  // namespace

// Each test starts the program, opens the dialog by the menu and reads the result from
// Form1->Evenements and from the table. The action passed to Periodiques() has to close the
// dialog, by OK or Annuler, for the test to go on.
class GenerateurPeriodique : public Programme {
  protected:
    void SetUp() override {
        Programme::SetUp();
        Demarre();
    }
    // The command of the sequence window's menu, with `action` run once the dialog is up.
    static void Periodiques(std::function<void()> action) {
        // Armed before the trigger, because the trigger does not return until the dialog is
        // closed. That is also why actions may capture the test's locals by reference.
        PendantDialogue(Form8, std::move(action));
        Form7->MenuPeriodiq->trigger();
    }
};

// Same arrangement as for the periodic signals, with Form10 and the ramp command; Periode() fills
// in the duration.
class GenerateurRampe : public Programme {
  protected:
    void SetUp() override {
        Programme::SetUp();
        Demarre();
    }
    static void Rampe(std::function<void()> action) {
        PendantDialogue(Form10, std::move(action));
        Form7->MenuRampe->trigger();
    }
    // An empty string empties its field, which then counts as zero: "", "", "1" is one second.
    static void Periode(const char* h, const char* m, const char* s) {
        Tape(Form10->EditHeure, h);
        Tape(Form10->EditMinute, m);
        Tape(Form10->EditSeconde, s);
    }
};

TEST_F(GenerateurPeriodique, AtCreationOnlyAFrequencyIsMissing) {
    TForm8* f = Form8;
    EXPECT_EQ(f->size(), QSize(236, 180));
    EXPECT_EQ(f->minimumSize(), f->maximumSize());
    EXPECT_EQ(f->windowTitle(), QString::fromUtf8("Signaux périodiques"));
    EXPECT_FALSE(f->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint |
                                     Qt::WindowContextHelpButtonHint));
    EXPECT_TRUE(f->RadioButtonSinus->isChecked());
    EXPECT_EQ(f->RadioButtonCarre->text(), QString::fromUtf8("Carré"));
    EXPECT_EQ(f->ComboIdAlim->count(), 3);
    EXPECT_EQ(f->ComboIdAlim->currentText(), QStringLiteral("A"));
    EXPECT_EQ(f->EditFreq->toolTip(), QString::fromUtf8("Mini : 0.01Hz ; Maxi : 1Hz"));
    EXPECT_EQ(f->EditFreq->maxLength(), 3);
    EXPECT_EQ(f->EditAmplitude->maxLength(), 4);
    EXPECT_EQ(f->EditValeur->text(), QStringLiteral("+7.5"));
    EXPECT_TRUE(f->EditAmplitude->text().isEmpty());
    EXPECT_EQ(f->EditFreqTag, 0);
    // This 0 is what lets OK through with the amplitude never touched. Once the field has been
    // typed in and emptied, the tag becomes 301 and OK is refused.
    EXPECT_EQ(f->EditAmplitudeTag, 0);
    EXPECT_EQ(f->EditValeurTag, 75);
    EXPECT_FALSE(f->ButtonOk->isEnabled());
    EXPECT_TRUE(f->ButtonOk->isDefault());
    EXPECT_EQ(f->BitBtn1->text(), QString::fromUtf8("Annuler"));
    EXPECT_FALSE(f->ButtonOk->icon().isNull());
    EXPECT_FALSE(f->BitBtn1->icon().isNull());

    // The very first use: with only a frequency the amplitude counts 0, a constant signal.
    ListeDeDepart();
    Periodiques([f] {
        Tape(f->EditFreq, "0.5");
        EXPECT_EQ(f->EditFreq->maxLength(), 4);
        ASSERT_TRUE(f->ButtonOk->isEnabled());
        f->ButtonOk->click();
    });
    // One period is generated, one event per tenth of a second: 0.5 Hz lasts 2 s, hence 20 events.
    // Rows 21 to 30 of the starting list must be gone.
    EXPECT_EQ(NombreEvenements(Form1->Evenements), 20);
    EXPECT_EQ(Colonne(3, 1, 20), std::vector<std::string>(20, "+7.5"));
    EXPECT_EQ(Colonne(2, 1, 20), std::vector<std::string>(20, "A"));
    EXPECT_EQ(Cellule(1, 1), " 0: 0: 0: 1");
    EXPECT_EQ(Cellule(21, 3), "");
    EXPECT_EQ(Form1->Evenements[19].Mode, kModeRelatif);
}

// The tag is in hundredths of a hertz, 0.05 giving 5, and 301 marks a text that is not a
// frequency. "0.00" does parse, but is below the minimum. The focus moves on when no further
// character is expected: "0.05" is complete and "1" is completed to "1.0", while "0.5" stays
// because a second decimal may follow. Moving on does not mean valid, as "+0.5" shows.
TEST_F(GenerateurPeriodique, FrequencyTextsSetTheTagTheTextAndTheFocus) {
    struct Cas {
        const char* tape;
        int32_t tag;
        const char* texte;
        bool ok;
        bool versAmplitude;
    } cas[] = {
        {"0.5", 50, "0.5", true, false},    {"0.05", 5, "0.05", true, true},
        {"0.01", 1, "0.01", true, true},    {"1", 100, "1.0", true, true},
        {"01", 100, "1.0", true, true},     {"0.00", 0, "0.00", false, true},
        {"0.", 301, "0.", false, false},    {"2", 301, "2", false, false},
        {"+0.5", 301, "+0.5", false, true}, {"", 301, "", false, false},
    };
    TForm8* f = Form8;
    Periodiques([&] {
        for (const auto& c : cas) {
            SCOPED_TRACE(c.tape);
            // The previous case may have left the focus on the amplitude, which would make the
            // check below pass or fail for the wrong reason.
            f->EditFreq->setFocus();
            Tape(f->EditFreq, c.tape);
            EXPECT_EQ(f->EditFreqTag, c.tag);
            EXPECT_EQ(f->EditFreq->text().toStdString(), c.texte);
            EXPECT_EQ(f->ButtonOk->isEnabled(), c.ok);
            EXPECT_EQ(f->focusWidget(), c.versAmplitude ? f->EditAmplitude : f->EditFreq);
        }
        f->BitBtn1->click();
    });
}

// Offsets are in tenths of a volt, and the length limit follows the form typed: "1.23" stops at
// "1.2" while "12.5" fits. An empty offset counts as 0, unlike an empty amplitude or frequency,
// which give 301.
TEST_F(GenerateurPeriodique, OffsetAndAmplitudeTexts) {
    struct Cas {
        const char* tape;
        const char* texte;  // what the maximum length lets through
        int32_t tag;
    } decalages[] = {
        {"+7.5", "+7.5", 75},  {"7.5", "7.5", 75},    {"+12", "+12", 120}, {"-3", "-3", -30},
        {"12.5", "12.5", 125}, {"+7.5x", "+7.5", 75}, {"1.23", "1.2", 12}, {"", "", 0},
    };
    TForm8* f = Form8;
    Periodiques([&] {
        // OK also needs a frequency; with it set, the button's state in the rest of this test
        // depends on the amplitude alone.
        Tape(f->EditFreq, "0.5");
        for (const auto& c : decalages) {
            SCOPED_TRACE(c.tape);
            Tape(f->EditValeur, c.tape);
            EXPECT_EQ(f->EditValeur->text().toStdString(), c.texte);
            EXPECT_EQ(f->EditValeurTag, c.tag);
        }
        // An empty amplitude does not parse; a negative one is refused.
        Tape(f->EditValeur, "+0.0");
        Choisit(f->ComboIdAlim, 'C');
        Tape(f->EditAmplitude, "2.0");
        EXPECT_TRUE(f->ButtonOk->isEnabled());
        Tape(f->EditAmplitude, "");
        EXPECT_EQ(f->EditAmplitudeTag, 301);
        EXPECT_FALSE(f->ButtonOk->isEnabled());
        Tape(f->EditAmplitude, "-2.0");
        EXPECT_EQ(f->EditAmplitudeTag, -20);
        EXPECT_FALSE(f->ButtonOk->isEnabled());
        f->BitBtn1->click();
    });
}

TEST_F(GenerateurPeriodique, EachOutputSetsItsOffsetAndChecksTheAmplitude) {
    TForm8* f = Form8;
    Periodiques([f] {
        Tape(f->EditFreq, "0.5");
        // The amplitude is peak to peak, so 3.0 V swings 1.5 V around each offset: 6.0 to 9.0 V on
        // A, 2.2 to 5.2 V on B, -1.5 to +1.5 V on C.
        Tape(f->EditAmplitude, "3.0");
        EXPECT_TRUE(f->ButtonOk->isEnabled());
        const std::pair<char, const char*> sorties[] = {
            {'B', "+3.7"}, {'C', "+0.0"}, {'A', "+7.5"}};
        // A comes last because it is selected at the start: every entry is then a real change of
        // output that has to rewrite the offset.
        for (const auto& [sortie, texte] : sorties) {
            SCOPED_TRACE(sortie);
            Choisit(f->ComboIdAlim, sortie);
            EXPECT_EQ(f->EditValeur->text().toStdString(), texte);
            EXPECT_TRUE(f->ButtonOk->isEnabled());
        }
        // 15 V peak to peak suits A and C, not B (3.4 V at most).
        Tape(f->EditAmplitude, "15.0");
        EXPECT_TRUE(f->ButtonOk->isEnabled());
        Choisit(f->ComboIdAlim, 'B');
        EXPECT_EQ(f->EditValeurTag, 37);
        EXPECT_FALSE(f->ButtonOk->isEnabled());
        Choisit(f->ComboIdAlim, 'C');
        EXPECT_EQ(f->EditValeurTag, 0);
        EXPECT_TRUE(f->ButtonOk->isEnabled());
        // From the shortest offset text to a longer one: not cut by the limit.
        Tape(f->EditValeur, "7.5");
        // A limit still at 3 when the text for B is set would cut "+3.7" to "+3.", so the limit
        // has to grow first.
        EXPECT_EQ(f->EditValeur->maxLength(), 3);
        Choisit(f->ComboIdAlim, 'B');
        EXPECT_EQ(f->EditValeur->text().toStdString(), "+3.7");
        EXPECT_EQ(f->EditValeur->maxLength(), 4);
        f->BitBtn1->click();
    });
}

TEST_F(GenerateurPeriodique, SquareOnCReplacesTheList) {
    ListeDeDepart();
    TForm8* f = Form8;
    Periodiques([f] {
        f->RadioButtonCarre->click();
        Choisit(f->ComboIdAlim, 'C');
        Tape(f->EditFreq, "0.5");
        Tape(f->EditAmplitude, "1.5");
        ASSERT_TRUE(f->ButtonOk->isEnabled());
        f->ButtonOk->click();
    });
    // 1.5 V peak to peak is 0.75 V each side of 0, rounded to 0.8 in both directions. The 20
    // events of a 2 s period split into ten high, then ten low.
    std::vector<std::string> attendu(10, "+0.8");
    attendu.insert(attendu.end(), 10, "-0.8");
    EXPECT_EQ(Colonne(3, 1, 20), attendu);
    EXPECT_EQ(Cellule(20, 2), "C");
    EXPECT_EQ(Cellule(21, 3), "");
    EXPECT_EQ(NombreEvenements(Form1->Evenements), 20);
}

TEST_F(GenerateurPeriodique, SineOnAStaysWithinTheOutput) {
    TForm8* f = Form8;
    Periodiques([f] {
        Tape(f->EditFreq, "0.1");
        Tape(f->EditAmplitude, "15.0");
        EXPECT_EQ(f->EditValeur->text(), QStringLiteral("+7.5"));
        ASSERT_TRUE(f->ButtonOk->isEnabled());
        f->ButtonOk->click();
    });
    // 0.1 Hz is a period of 10 s, hence 100 events.
    ASSERT_EQ(NombreEvenements(Form1->Evenements), 100);
    EXPECT_EQ(Cellule(1, 3), "+7.5");
    // Each starts at the opposite end of the range, so only a real event can bring them to the
    // values expected.
    int bas = 150, haut = 0;
    for (int k = 0; k < 100; ++k) {
        const EVENEMENT& e = Form1->Evenements[k];
        // Valeur is a magnitude and the sign is held apart: without this check, an event of -0.1 V
        // would pass for +0.1 V in the minimum.
        EXPECT_EQ(e.Signe, '+') << k;
        bas = std::min(bas, e.Valeur);
        haut = std::max(haut, e.Valeur);
    }
    EXPECT_EQ(bas, 0);
    EXPECT_EQ(haut, 150);
}

TEST_F(GenerateurPeriodique, SampleBelowZeroOnAEndsTheList) {
    // Offset 0.5 V, 1.1 V peak to peak: OK accepts it (half of 11 truncates to 5), but the
    // square's second level, -0.05 V, rounds to -0.1 V, and the sine dips below 0 V.
    struct Cas {
        // A pointer to member, so the table can name the button to click on Form8.
        QRadioButton* TForm8::*forme;
        // With the warning on, a box appears and the list stops before the sample below zero; with
        // it off, there is no box and that sample is kept as the last event.
        bool avertit;
        const char* message;
        int evenements;
        const char* dernier;
    } cas[] = {
        {&TForm8::RadioButtonCarre, true, "Hors caractéristiques !", 10, "+1.1"},
        {&TForm8::RadioButtonCarre, false, nullptr, 11, "-0.1"},
        {&TForm8::RadioButtonSinus, true, "Hors caractéristiques!", 14, "+0.1"},
        {&TForm8::RadioButtonSinus, false, nullptr, 15, "-0.0"},
    };
    TForm8* f = Form8;
    for (const auto& c : cas) {
        SCOPED_TRACE(std::to_string(c.evenements));
        boxes.clear();
        // This option of Form5 outlasts each showing of the generator, so every case sets it
        // explicitly.
        Form5->OptionsAffDep->setChecked(c.avertit);
        Periodiques([&] {
            (f->*c.forme)->click();
            Tape(f->EditFreq, "0.5");
            Tape(f->EditValeur, "0.5");
            Tape(f->EditAmplitude, "1.1");
            ASSERT_TRUE(f->ButtonOk->isEnabled());
            f->ButtonOk->click();
        });
        if (c.message) {
            ASSERT_EQ(boxes.count(), 1u);
            EXPECT_EQ(boxes.last().text, c.message);
            EXPECT_EQ(boxes.last().caption, "DEPASSEMENT");
            EXPECT_EQ(boxes.last().icon(), MB_ICONERROR);
            EXPECT_EQ(boxes.last().flags & MB_MODEMASK, MB_TASKMODAL);
        } else {
            EXPECT_EQ(boxes.count(), 0u);
        }
        EXPECT_EQ(NombreEvenements(Form1->Evenements), c.evenements);
        EXPECT_EQ(Cellule(c.evenements, 3), c.dernier);
        EXPECT_EQ(Cellule(c.evenements + 1, 3), "");
    }
}

TEST_F(GenerateurPeriodique, CancelLeavesTheList) {
    ListeDeDepart();
    const std::vector<EVENEMENT> avant = Copie();
    TForm8* f = Form8;
    Periodiques([f] {
        Tape(f->EditFreq, "1");
        // OK is ready and would have replaced the list by ten events, so only the choice of
        // Annuler keeps it.
        ASSERT_TRUE(f->ButtonOk->isEnabled());
        f->BitBtn1->click();
    });
    EXPECT_TRUE(Identique(avant));
    // The table is checked apart from the array, since it is a copy that could have been refreshed
    // on its own.
    EXPECT_EQ(Cellule(30, 3), "+1.0");
}

TEST_F(GenerateurRampe, AtCreation) {
    TForm10* f = Form10;
    EXPECT_EQ(f->size(), QSize(249, 190));
    EXPECT_EQ(f->minimumSize(), f->maximumSize());
    EXPECT_EQ(f->windowTitle(), QString::fromUtf8("Générateur de rampe"));
    EXPECT_FALSE(f->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint |
                                     Qt::WindowContextHelpButtonHint));
    EXPECT_TRUE(f->RadioButton1->isChecked());
    EXPECT_EQ(f->RadioButton1->text(), QString::fromUtf8("Linéaire"));
    EXPECT_EQ(f->RadioButton2->text(), QString::fromUtf8("Log."));
    EXPECT_EQ(f->ComboIdAlim->currentText(), QStringLiteral("A"));
    EXPECT_EQ(f->EditValeur->maxLength(), 4);
    EXPECT_EQ(f->EditValeur2->maxLength(), 5);
    for (QLineEdit* e : {f->EditHeure, f->EditMinute, f->EditSeconde}) EXPECT_EQ(e->maxLength(), 2);
    EXPECT_EQ(f->EditValeurTag, 0);
    EXPECT_EQ(f->EditValeur2Tag, 0);
    EXPECT_FALSE(f->BitBtn1->isEnabled());
    EXPECT_TRUE(f->BitBtn1->isDefault());
    EXPECT_EQ(f->BitBtn1->text(), QStringLiteral("OK"));
    EXPECT_EQ(f->BitBtn2->text(), QString::fromUtf8("Annuler"));
}

TEST_F(GenerateurRampe, LinearRampWithTheFocusMovingAlong) {
    ListeDeDepart();
    TForm10* f = Form10;
    Rampe([f] {
        f->EditValeur->setFocus();
        Tape(f->EditValeur, "+0.0");
        EXPECT_EQ(f->EditValeurTag, 0);
        // The end voltage still counts 0 from creation, so a ramp from 0 to 0 is accepted; the tag
        // was 0 before typing too, and only the button shows that the text was taken.
        EXPECT_TRUE(f->BitBtn1->isEnabled());
        f->EditValeur2->setFocus();
        // The fifth character fills the field and sends the focus on to the hours; each duration
        // field then passes it on at its second digit.
        Tape(f->EditValeur2, "+15.0");
        EXPECT_EQ(f->EditValeur2Tag, 150);
        EXPECT_EQ(f->focusWidget(), f->EditHeure);
        QTest::keyClicks(f->EditHeure, QStringLiteral("00"));
        EXPECT_EQ(f->focusWidget(), f->EditMinute);
        QTest::keyClicks(f->EditMinute, QStringLiteral("00"));
        EXPECT_EQ(f->focusWidget(), f->EditSeconde);
        QTest::keyClicks(f->EditSeconde, QStringLiteral("10"));
        EXPECT_EQ(f->focusWidget(), f->BitBtn1);
        f->BitBtn1->click();
    });
    EXPECT_EQ(NombreEvenements(Form1->Evenements), 100);
    // Ten seconds make 100 events, so 99 steps of about 0.1515 V. The values are cut to the tenth,
    // not rounded to the nearest: 0.1515 gives +0.1 and 0.303 gives +0.3. The last event lands
    // exactly on the end voltage.
    EXPECT_EQ(Colonne(3, 1, 3), (std::vector<std::string>{"+0.0", "+0.1", "+0.3"}));
    EXPECT_EQ(Cellule(100, 3), "+15.0");
    EXPECT_EQ(Cellule(100, 1), " 0: 0: 0: 1");
    EXPECT_EQ(Cellule(101, 3), "");
}

TEST_F(GenerateurRampe, NegativeStartSuitsOnlyC) {
    TForm10* f = Form10;
    Rampe([f] {
        Tape(f->EditValeur, "-5.0");
        Tape(f->EditValeur2, "+5.0");
        EXPECT_EQ(f->EditValeurTag, -50);
        // The same two voltages are refused or accepted according to the output alone, so the
        // button has to follow the output list without any new typing.
        EXPECT_FALSE(f->BitBtn1->isEnabled());
        Choisit(f->ComboIdAlim, 'C');
        EXPECT_TRUE(f->BitBtn1->isEnabled());
        // Another output checks the voltages again.
        Choisit(f->ComboIdAlim, 'B');
        EXPECT_FALSE(f->BitBtn1->isEnabled());
        Choisit(f->ComboIdAlim, 'C');
        EXPECT_TRUE(f->BitBtn1->isEnabled());
        Periode("00", "00", "01");
        f->BitBtn1->click();
    });
    // One second makes ten events and nine steps of 1.11 V. Values go down to the tenth below, on
    // both sides of zero: -3.89 becomes -3.9, while +0.56 becomes +0.5.
    EXPECT_EQ(Colonne(3, 1, 10),
              (std::vector<std::string>{"-5.0", "-3.9", "-2.8", "-1.7", "-0.6", "+0.5", "+1.6",
                                        "+2.7", "+3.8", "+5.0"}));
    EXPECT_EQ(Cellule(1, 2), "C");
}

TEST_F(GenerateurRampe, LogarithmicFallOnB) {
    TForm10* f = Form10;
    Rampe([f] {
        f->RadioButton2->click();
        Choisit(f->ComboIdAlim, 'B');
        Tape(f->EditValeur, "+5.5");
        Tape(f->EditValeur2, "+2.0");
        Periode("", "", "1");
        ASSERT_TRUE(f->BitBtn1->isEnabled());
        f->BitBtn1->click();
    });
    // The expected values follow 5.5 - 3.5 log10(n) for event n from 1 to 10, taken down to the
    // tenth: event 2 is 4.45, shown +4.4, and event 4 is 3.39, shown +3.3. The fall is steep first
    // and flattens towards 2.0. Row 11 is empty since one second holds ten events.
    EXPECT_EQ(Colonne(3, 1, 11),
              (std::vector<std::string>{"+5.5", "+4.4", "+3.8", "+3.3", "+3.0", "+2.7", "+2.5",
                                        "+2.3", "+2.1", "+2.0", ""}));
    EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(GenerateurRampe, ZeroPeriodBringsTheDialogBackAsItWas) {
    struct Cas {
        const char *h, *m, *s;
    } cas[] = {{"", "", ""}, {"00", "00", "00"}, {"-1", "60", ""}};
    ListeDeDepart();
    const std::vector<EVENEMENT> avant = Copie();
    TForm10* f = Form10;
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.h) + ":" + c.m + ":" + c.s);
        boxes.clear();
        // Counts the showings: two means that the refusal brought the dialog back once and that
        // Annuler then ended it for good.
        int montres = 0;
        Rampe([&] {
            ++montres;
            Tape(f->EditValeur, "+1.0");
            Tape(f->EditValeur2, "+2.0");
            Periode(c.h, c.m, c.s);
            // The voltages are valid, so OK is available; the period is checked only after the
            // click.
            ASSERT_TRUE(f->BitBtn1->isEnabled());
            // The dialog comes back with the same texts; then Cancel.
            PendantDialogue(f, [&] {
                ++montres;
                // The message has been shown and dismissed before the dialog is up again.
                EXPECT_EQ(boxes.count(), 1u);
                EXPECT_EQ(f->EditValeur->text().toStdString(), "+1.0");
                EXPECT_EQ(f->EditValeur2->text().toStdString(), "+2.0");
                EXPECT_EQ(f->EditSeconde->text().toStdString(), c.s);
                EXPECT_TRUE(f->BitBtn1->isEnabled());
                f->BitBtn2->click();
            });
            // The second action has to be armed before this click: the click leads to the dialog's
            // return, and nothing else would close it then.
            f->BitBtn1->click();
        });
        EXPECT_EQ(montres, 2);
        ASSERT_EQ(boxes.count(), 1u);
        EXPECT_EQ(boxes.last().text, "La période minimale de la rampe est de 1 seconde !");
        EXPECT_EQ(boxes.last().caption, "PERIODE DE LA RAMPE");
        EXPECT_EQ(boxes.last().icon(), MB_ICONWARNING);
        EXPECT_EQ(boxes.last().flags & MB_MODEMASK, MB_TASKMODAL);
        EXPECT_FALSE(f->isVisible());
        EXPECT_TRUE(Identique(avant));
    }
}
