#include <QAction>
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
    EXPECT_EQ(boxes.count(), 1u);
}

TEST_F(LiaisonVerrou, ClosingTheWindowReleasesALockedKeypad) {
    Connecte();
    OublieCommandes();
    Form1->close();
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
