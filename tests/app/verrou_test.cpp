/*
 * Exercises the keypad lock button against a simulated supply, checking the commands sent, the
 * button's down state, its glyph number and the warning box. Most tests connect first, which
 * leaves the keypad locked and the button down, then forget the commands sent so far so that
 * comparisons cover only the click or close under test. Closing is tried with the keypad locked,
 * freed and never connected.
 */
#include <QAction>
#include <QTest>
#include <QToolButton>

#include "fenetres.h"
#include "form1.h"
#include "programme.h"

using Cmds = std::vector<std::string>;

TEST_F(LiaisonVerrou, UnlockingFromTheButtonWarnsThatVoltagesMayBeWrong) {
    Connecte();
    OublieCommandes();
    Form1->ButtonVerrou->click();
    EXPECT_EQ(Commandes(), Cmds{"v"});
    EXPECT_FALSE(Form1->ButtonVerrou->isChecked());
    EXPECT_EQ(Form1->ButtonVerrouNumGlyphs, 2);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().caption, "Verrouillage clavier");
    EXPECT_EQ(boxes.last().text,
              "Le panneau de contrôle de l'alimentation est déverrouillée. Les tensions "
              "indiquées par le logiciel peuvent être erronnées!");
    Form1->ButtonVerrou->click();
    EXPECT_TRUE(Form1->ButtonVerrou->isChecked());
    EXPECT_EQ(Form1->ButtonVerrouNumGlyphs, 4);
    // The count is cumulative, so staying at 1 shows that locking again raises no second warning.
    EXPECT_EQ(boxes.count(), 1u);
}

TEST_F(LiaisonVerrou, ClosingTheWindowReleasesALockedKeypad) {
    Connecte();
    OublieCommandes();
    Form1->close();
    // With the button down, closing queries the lock before releasing it; with the button up, as
    // in the next test, not even the query goes out.
    EXPECT_EQ(Commandes(), (Cmds{"v?", "v"}));
    EXPECT_FALSE(supply.with([](alimsim::Engine& e) { return e.state().keypadLocked; }));
}

TEST_F(LiaisonVerrou, ClosingTheWindowLeavesAFreeKeypadAlone) {
    Connecte();
    Form1->ButtonVerrou->click();  // frees it
    OublieCommandes();
    Form1->close();
    EXPECT_TRUE(Commandes().empty());
    EXPECT_FALSE(supply.with([](alimsim::Engine& e) { return e.state().keypadLocked; }));
}

TEST_F(LiaisonVerrou, ClosingTheWindowUnconnectedSendsNothing) {
    Demarre();
    Form1->close();
    EXPECT_TRUE(Commandes().empty());
}

TEST_F(LiaisonVerrou, LostLockReadAtConnectLeavesTheButtonDownUnderTheLockedPicture) {
    supply.with([](alimsim::Engine& e) {
        e.setAnswer("v?", "#?>");
        return 0;
    });
    EcritConfCom("Com1:");
    Demarre();
    Form1->MenuCommOuvrir->trigger();
    // The bad lock answer ends the connection, yet the disabled button keeps the same down state
    // and glyph 4 as a locked keypad.
    EXPECT_EQ(Form1->Connecte, 0);
    EXPECT_FALSE(Form1->ButtonVerrou->isEnabled());
    EXPECT_TRUE(Form1->ButtonVerrou->isChecked());
    EXPECT_EQ(Form1->ButtonVerrouNumGlyphs, 4);
}

TEST_F(LiaisonVerrou, OnlyTheUsersClickTogglesTheButtonBeforeTheHandler) {
    // A silent supply: the handler changes nothing and reports the lost link, so the state
    // left is the one the click itself gave.
    struct Cas {
        const char* nom;
        bool utilisateur;
        bool enfonce;
    } cas[] = {{"program", false, true}, {"user", true, false}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        if (Form1) DetruitFenetres();
        // The supply outlives each pass, so the silence set for the "program" case must be lifted
        // or the "user" case could not connect.
        supply.with([](alimsim::Engine& e) { return e.faults().silent = false; });
        Connecte();
        ASSERT_TRUE(Form1->ButtonVerrou->isChecked());
        supply.with([](alimsim::Engine& e) { return e.faults().silent = true; });
        if (c.utilisateur)
            QTest::mouseClick(Form1->ButtonVerrou, Qt::LeftButton);
        else
            Form1->ButtonVerrou->click();
        EXPECT_EQ(Form1->Connecte, 0);
        // Both cases start down: the program's click leaves true, the mouse click flips it to
        // false.
        EXPECT_EQ(Form1->ButtonVerrou->isChecked(), c.enfonce);
    }
}

TEST_F(LiaisonVerrou, ClosingLeavesTheDownStateToTheHandler) {
    Connecte();
    OublieCommandes();
    Form1->close();
    EXPECT_EQ(Commandes(), (Cmds{"v?", "v"}));
    EXPECT_TRUE(Form1->ButtonVerrou->isChecked());
}
