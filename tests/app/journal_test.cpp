#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "fenetres.h"
#include "form1.h"
#include "gui/vcltimer.h"
#include "link/form5.h"
#include "link/form6.h"
#include "programme.h"

TEST_F(LiaisonJournal, LogShowsCommandsAndAnswersOfTheConnect) {
    supply.with([](alimsim::Engine& e) {
        e.state().keypadLocked = true;
        e.state().selection = 'A';
        return 0;
    });
    Connecte();
    const QStringList lignes = Form6->Lignes();
    ASSERT_GE(lignes.size(), 4);
    EXPECT_EQ(lignes[0].toStdString(), "r?");
    EXPECT_FALSE(lignes[1].isEmpty());  // the identify answer, logged because not empty
    EXPECT_EQ(lignes[2].toStdString(), "A?");
    EXPECT_EQ(lignes.last().toStdString(), "FF>");
    EXPECT_FALSE(Form6->isVisible());
}

TEST_F(LiaisonJournal, LogKeepsExactlyTheLast25Lines) {
    Connecte();
    for (int i = 0; i < 8; ++i) Form1->ButtonVerrou->click();  // two lines a toggle
    const QStringList lignes = Form6->Lignes();
    ASSERT_EQ(lignes.size(), TForm6::kLignesGardees);
    // The newest at the bottom: the eighth toggle locks the keypad again.
    EXPECT_EQ(lignes.last().toStdString(), "FF>");
    EXPECT_EQ(lignes[lignes.size() - 2].toStdString(), "v");
    // Oldest at the top: the connect wrote 16 lines and the toggles 16, so the 7 oldest are
    // gone and the selection query is second.
    EXPECT_EQ(lignes[1].toStdString(), "s?");
    for (int i = 9; i < lignes.size(); i += 2) EXPECT_EQ(lignes[i].toStdString(), "v") << i;
    // Nothing else is kept of the lines gone: the log stays the same size however long it runs.
    EXPECT_EQ(Form6->RichEdit1->document()->availableUndoSteps(), 0);
}

TEST_F(LiaisonJournal, LogWindowFollowsThePreferenceOnOk) {
    Connecte();
    PendantModal([] {
        Form5->OptionsDialogue->click();
        Form5->ButtonOk->click();
    });
    Form1->ButtonOptions->click();
    EXPECT_TRUE(Form6->isVisible());
    EXPECT_EQ(Form6->windowTitle().toStdString(), "Dialogue");
    PendantModal([] {
        Form5->OptionsDialogue->click();
        Form5->ButtonOk->click();
    });
    Form1->MenuOptionsDefinir->trigger();
    EXPECT_FALSE(Form6->isVisible());
}

TEST_F(LiaisonPreferences, PreferencesStartWithWarningsOnlyAndNeedALink) {
    Demarre();
    EXPECT_TRUE(Form5->OptionsAffDep->isChecked());
    EXPECT_FALSE(Form5->OptionsMemo->isChecked());
    EXPECT_FALSE(Form5->OptionsDialogue->isChecked());
    EXPECT_FALSE(Form5->OptionsIcc->isChecked());
    bool ouvert = false;
    PendantModal([&] {
        ouvert = Form5->isVisible();
        Form5->reject();
    });
    Form1->MenuOptionsDefinirClick();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ouvert);
}

TEST_F(LiaisonPreferences, TickingTheShortCircuitTestStartsTheQueriesAtOnce) {
    Connecte();
    PendantModal([&] {
        Form5->OptionsIcc->click();
        EXPECT_TRUE(Form1->TimerIcc->enabled());  // before OK
        OublieCommandes();
        // Still inside the dialog: the first query comes a second later (5 s only bounds a
        // hang on a busy machine).
        EXPECT_TRUE(Attend([&] { return !Commandes().empty(); }, 5000));
        Form5->ButtonOk->click();
    });
    Form1->MenuOptionsDefinir->trigger();
    EXPECT_EQ(Commandes().front(), "I?");
    Form5->OptionsIcc->click();
    EXPECT_FALSE(Form1->TimerIcc->enabled());
}

TEST_F(LiaisonJournal, EscapeLeavesTheShownLogShown) {
    Connecte();
    PendantModal([] {
        Form5->OptionsDialogue->click();
        Form5->ButtonOk->click();
    });
    Form1->MenuOptionsDefinir->trigger();
    ASSERT_TRUE(Form6->isVisible());
    // To the memo, which has the focus, and to the window itself.
    for (QWidget* cible : {static_cast<QWidget*>(Form6->RichEdit1), static_cast<QWidget*>(Form6)}) {
        QTest::keyClick(cible, Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_TRUE(Form6->isVisible());
    }
}

TEST_F(LiaisonPreferences, EscapeActsAsOkAndTheLogFollowsTheBox) {
    Connecte();
    EXPECT_EQ(Form5->windowTitle().toStdString(), "Préférences...");
    bool ferme = false;
    PendantModal([&] {
        Form5->OptionsDialogue->click();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                    : static_cast<QWidget*>(Form5),
                        Qt::Key_Escape);
        ferme = !Form5->isVisible();
        if (!ferme) Form5->ButtonOk->click();  // do not leave the test stuck in the dialog
    });
    Form1->MenuOptionsDefinir->trigger();
    EXPECT_TRUE(ferme);
    EXPECT_EQ(Form5->result(), QDialog::Accepted);
    EXPECT_TRUE(Form6->isVisible());
}
