/*
 * Connects the main window to a simulated supply, loses the link at different points, closes the
 * port, and compares the result with what the user sees. A test first prepares the supply and the
 * settings file, then builds the windows and triggers a menu or button. The supply records the
 * commands it receives and the recorder keeps the message boxes, so the checks cover the order of
 * the exchange, the number of boxes and the state of the controls. Two tests look at the window as
 * built, with no link.
 */
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <cstring>

#include "fenetres.h"
#include "form1.h"
#include "gui/vcltimer.h"
#include "link/form5.h"
#include "programme.h"
#include "vitrine/vitrine.h"

using Cmds = std::vector<std::string>;

namespace {
const char* const kPerdue = "L'alimentation n'est pas connectée ! Vérifier les connections";
}

TEST_F(LiaisonConnexion, ConnectReadsTheSupplyAndLocksAFreeKeypad) {
    supply.with([](alimsim::Engine& e) {
        // Values other than the power-on ones, so the readings checked below must have come
        // through the link.
        e.state().out[2] = {'-', 125, '+', 0};
        e.state().selection = 'C';
        // A free keypad is what makes the connect send the "v" that locks it.
        e.state().keypadLocked = false;
        return 0;
    });
    EcritConfCom("Com1:");
    Demarre();
    EXPECT_TRUE(Form1->MenuCommOuvrir->isEnabled());
    EXPECT_EQ(Form1->windowTitle().toStdString(), "Kalvor non connectée");

    Form1->ButtonCommOuvrirTBar->click();

    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(Form1->Connecte, 1);
    EXPECT_EQ(Form1->StatusBar->panneau(1).toStdString(), "Connectée sur Com1:");
    // Standard view requested: its command is spent and the selected output read back.
    EXPECT_FALSE(Form1->Standard1->isEnabled());
    EXPECT_EQ(Form1->windowTitle().toStdString(), "Kalvor - Affichage standard");
    // The three outputs are read, then the selection. The second "C?" comes from the standard
    // view, which reads the selected output once more. "v?" finds the keypad free and "v" locks
    // it.
    EXPECT_EQ(Commandes(), (Cmds{"r?", "A?", "B?", "C?", "s?", "C?", "v?", "v"}));
    EXPECT_EQ(Form1->EtatAlim.SortieC.Signe, '-');
    EXPECT_EQ(Form1->EtatAlim.SortieC.Valeur, 125u);
    EXPECT_EQ(Form1->EtatAlim.Selection, 'C');
    EXPECT_EQ(Form1->EtatAlim.SortieSelect.Nom[0], 'C');
    EXPECT_TRUE(Form1->ButtonVerrou->isChecked());
    EXPECT_TRUE(supply.with([](alimsim::Engine& e) { return e.state().keypadLocked; }));
    // Goes back to 0 when the port is closed, and is still 0 when the connect fails while reading
    // the lock.
    EXPECT_EQ(Form1->ButtonVerrouTag, 1);
    EXPECT_FALSE(Form1->MenuCommConfig->isEnabled());
    EXPECT_TRUE(Form1->MenuCommFermer->isEnabled());
    EXPECT_TRUE(Form1->MenuFichier->menuAction()->isEnabled());
    EXPECT_TRUE(Form1->MenuOptionsDefinir->isEnabled());
    EXPECT_FALSE(Form1->TimerIcc->enabled());
}

TEST_F(LiaisonConnexion, ConnectToALockedKeypadSendsNoToggle) {
    supply.with([](alimsim::Engine& e) { return e.state().keypadLocked = true; });
    Connecte();
    const Cmds c = Commandes();
    // "v" switches the lock over, so sending it to a keypad already locked would free it. The
    // exchange therefore has to stop at the query.
    EXPECT_EQ(c.back(), "v?");
    EXPECT_TRUE(Form1->ButtonVerrou->isChecked());
}

TEST_F(LiaisonConnexion, SilentSupplyGivesOneLostLinkBoxAndTheUnconnectedLook) {
    // Silent before the port is opened: the port itself opens, and the failure appears at the
    // first exchange.
    supply.with([](alimsim::Engine& e) { return e.faults().silent = true; });
    EcritConfCom("Com1:");
    Demarre();
    Form1->MenuCommOuvrir->trigger();

    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text, kPerdue);
    EXPECT_EQ(boxes.last().caption, "Erreur de communication");
    // The exact flags matter: an error icon, a single OK button, and a box that blocks the other
    // windows of the program until it is closed.
    EXPECT_EQ(boxes.last().flags, UINT(MB_ICONERROR | MB_TASKMODAL | MB_OK));
    EXPECT_EQ(Form1->Connecte, 0);
    EXPECT_EQ(Form1->windowTitle().toStdString(), "Kalvor non connectée");
    EXPECT_EQ(Form1->StatusBar->panneau(1).toStdString(), "Non connectée");
    EXPECT_TRUE(Form1->MenuCommOuvrir->isEnabled());
    EXPECT_TRUE(Form1->MenuCommConfig->isEnabled());
    // The port was released: the supply can be reached again at once.
    supply.with([](alimsim::Engine& e) { return e.faults().silent = false; });
    Form1->MenuCommOuvrir->trigger();
    EXPECT_EQ(Form1->Connecte, 1);
}

TEST_F(LiaisonConnexion, MissingPortShowsTheLibraryBoxThenTheProgramBox) {
    EcritConfCom("Com3:");
    Demarre();
    Form1->MenuCommOuvrir->trigger();
    // Here the port never opens, so the boxes are about the opening and the lost-link text does
    // not appear. Their order is part of the check.
    EXPECT_EQ(Textes(boxes), (Cmds{"Echec à l'ouverture",
                                   "Impossible d'ouvrir le port de communication spécifié"}));
    EXPECT_EQ(boxes.boxes()[1].caption, "Erreur de communication");
    EXPECT_EQ(Form1->Connecte, 0);
    EXPECT_EQ(Form1->StatusBar->panneau(1).toStdString(), "Non connectée");
}

TEST_F(LiaisonConnexion, AFailedReadBackStopsTheConnectBeforeTheSelection) {
    for (const char* muette : {"A?", "B?", "C?"}) {
        SCOPED_TRACE(muette);
        // Removes the previous pass's empty answer before setting the new one, so exactly one
        // output fails. Otherwise the pass for "B?" would already stop at "A?".
        supply.with([&](alimsim::Engine& e) {
            e.clearAnswers();
            e.setAnswer(muette, "");
            return 0;
        });
        OublieCommandes();
        boxes.clear();
        // The windows are built on the first pass only. Later passes open the port again from the
        // window left by a failed connect, so they also check that it can still be used.
        if (!Form1) {
            EcritConfCom("Com1:");
            Demarre();
        }
        Form1->MenuCommOuvrir->trigger();
        const Cmds c = Commandes();
        // Being last proves that the connect stops there: with "B?" unanswered, neither "C?" nor
        // "s?" is sent.
        EXPECT_EQ(c.back(), muette);
        EXPECT_EQ(boxes.count(), 1u);
        EXPECT_EQ(Form1->Connecte, 0);
    }
}

TEST_F(LiaisonConnexion, ReadBackOfErreurKeepsValueAndGoesOn) {
    supply.with([](alimsim::Engine& e) {
        // "Erreur>" is a refusal that did arrive, so the link is alive. An empty answer would end
        // the connect instead.
        e.setAnswer("B?", "Erreur>");
        return 0;
    });
    EcritConfCom("Com1:");
    Demarre();
    // Set after the windows exist and before the connect. It differs from the supply's power-on
    // 2.0 V, so finding 42 afterwards proves that the refused read stored nothing.
    Form1->EtatAlim.SortieB.Valeur = 42;
    Form1->MenuCommOuvrir->trigger();
    EXPECT_EQ(Form1->Connecte, 1);
    EXPECT_EQ(Form1->EtatAlim.SortieB.Valeur, 42u);
}

TEST_F(LiaisonConnexion, ShortCircuitMetWhileConnectingIsRecordedNotALostLink) {
    // Output A alone shorted answers code 1, the value of a lost link: it must not disconnect.
    supply.with([](alimsim::Engine& e) { return e.state().shortMask = 1; });
    Connecte();
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(Form1->EtatAlim.SortieA.CourtCircuit, 1);
    EXPECT_EQ(Form1->EtatAlim.SortieB.CourtCircuit, 0);
    const Cmds c = Commandes();
    // Guards the two indices below. The command at 0 is "r?", so A's read is at 1 and the
    // short-circuit query it leads to is at 2.
    ASSERT_GE(c.size(), 3u);
    EXPECT_EQ(c[1], "A?");
    EXPECT_EQ(c[2], "I?");
}

TEST_F(LiaisonConnexion, ShortCircuitQueryWithoutAnswerIsALostLink) {
    supply.with([](alimsim::Engine& e) {
        // Mask 2 shorts B, so its read leads to the "I?" that stays unanswered. A short circuit
        // alone does not end the connect, but not learning which output has it does.
        e.state().shortMask = 2;
        e.setAnswer("I?", "");
        return 0;
    });
    EcritConfCom("Com1:");
    Demarre();
    Form1->MenuCommOuvrir->trigger();
    EXPECT_EQ(Textes(boxes), Cmds{kPerdue});
    EXPECT_EQ(Form1->Connecte, 0);
}

// A read-back that meets a short circuit, then a query that gets no answer: the read-back
// itself reports the lost link, for the callers that do not look at its result (here the
// switch to the extended view, which reads every output back).
TEST_F(LiaisonConnexion, ShortCircuitThenSilenceInAReadBackIsReportedByTheReadBack) {
    Connecte();
    // Set after a good connect, so the failure happens during the change of view. The read itself
    // is answered, and it is the query after it that goes unanswered.
    supply.with([](alimsim::Engine& e) {
        e.setAnswer("B?", "Icc>");
        e.setAnswer("I?", "");
        return 0;
    });
    boxes.clear();
    Form1->Etendu1->trigger();
    // One box only: the read-back reports the loss, and the change of view adds no second report.
    EXPECT_EQ(Textes(boxes), Cmds{kPerdue});
    EXPECT_EQ(Form1->Connecte, 0);
    EXPECT_EQ(Form1->StatusBar->panneau(1).toStdString(), "Non connectée");
}

TEST_F(LiaisonConnexion, LinesGoneMidwayDisconnectsWithOneBox) {
    Connecte();
    // Cuts the line itself, unlike the silent fault, where the supply stays reachable and just
    // does not answer. The user sees the same box in both cases.
    supply.hangUp();
    Form1->ButtonVerrou->click();
    EXPECT_EQ(Textes(boxes), Cmds{kPerdue});
    EXPECT_EQ(Form1->Connecte, 0);
    EXPECT_FALSE(Form1->ButtonVerrou->isEnabled());
}

TEST_F(LiaisonConnexion, ClosingThePortReleasesTheLockAndReconnectLocksAgain) {
    Connecte();
    OublieCommandes();
    Form1->MenuCommFermer->trigger();
    // Closing asks for the state of the lock before switching it, because "v" on a keypad already
    // free would lock it.
    EXPECT_EQ(Commandes(), (Cmds{"v?", "v"}));
    EXPECT_FALSE(supply.with([](alimsim::Engine& e) { return e.state().keypadLocked; }));
    EXPECT_EQ(Form1->Connecte, 0);
    EXPECT_EQ(Form1->ButtonVerrouTag, 0);
    EXPECT_EQ(Form1->windowTitle().toStdString(), "Kalvor non connectée");
    EXPECT_TRUE(Form1->Standard1->isEnabled());

    OublieCommandes();
    Form1->MenuCommOuvrir->trigger();
    EXPECT_EQ(Form1->Connecte, 1);
    const Cmds c = Commandes();
    ASSERT_GE(c.size(), 2u);
    // The connect ends with the lock exchange, so the last two commands are enough. The size check
    // above is needed for end() - 2 to be valid.
    EXPECT_EQ(Cmds(c.end() - 2, c.end()), (Cmds{"v?", "v"}));
    EXPECT_TRUE(supply.with([](alimsim::Engine& e) { return e.state().keypadLocked; }));
}

// Once the supply confirms the release, the lock button shows the free look; when it does not
// answer, the button stays as it was.
TEST_F(LiaisonConnexion, ClosingThePortShowsTheLockButtonFreeOnceReleased) {
    Connecte();
    ASSERT_TRUE(Form1->ButtonVerrou->isChecked());
    Form1->MenuCommFermer->trigger();
    EXPECT_FALSE(Form1->ButtonVerrou->isChecked());
    EXPECT_EQ(Form1->ButtonVerrouNumGlyphs, 2);

    Form1->MenuCommOuvrir->trigger();
    ASSERT_TRUE(Form1->ButtonVerrou->isChecked());
    // "v?" still answers, so closing finds the keypad locked and tries to free it. Only the
    // confirmation is missing, and the button must then keep its locked look.
    supply.with([](alimsim::Engine& e) {
        e.setAnswer("v", "");
        return 0;
    });
    Form1->MenuCommFermer->trigger();
    EXPECT_TRUE(Form1->ButtonVerrou->isChecked());
    EXPECT_EQ(Form1->ButtonVerrouNumGlyphs, 4);
}

TEST_F(LiaisonConnexion, ClosingThePortAfterALostLinkSendsNothing) {
    Connecte();
    // The silence starts after the connect, so the click on the lock button is the first exchange
    // to fail.
    supply.with([](alimsim::Engine& e) { return e.faults().silent = true; });
    OublieCommandes();
    Form1->ButtonVerrou->click();  // no answer: lost link, disconnect
    // A single "v" shows that the disconnect does not try to release the lock over a link just
    // found dead: no "v?" and no second "v" follow.
    EXPECT_EQ(Commandes(), Cmds{"v"});
    EXPECT_EQ(Form1->Connecte, 0);
}

TEST_F(LiaisonConnexion, LostLinkWhileReadingTheLockLeavesTheWatchOff) {
    supply.with([](alimsim::Engine& e) {
        // An answer arrives but says neither locked nor free. It is handled as a lost link, and no
        // "v" is sent on a guess.
        e.setAnswer("v?", "#?>");
        return 0;
    });
    EcritConfCom("Com1:");
    Demarre();
    // The watch is asked for on purpose. Otherwise the timer being off at the end would prove
    // nothing about the failed connect.
    Form5->OptionsIcc->setChecked(true);
    Form1->MenuCommOuvrir->trigger();
    EXPECT_EQ(Textes(boxes), Cmds{kPerdue});
    EXPECT_EQ(Form1->Connecte, 0);
    EXPECT_FALSE(Form1->TimerIcc->enabled());
    EXPECT_EQ(Form1->ButtonVerrouTag, 0);
    EXPECT_EQ(Form1->StatusBar->panneau(1).toStdString(), "Non connectée");
}

TEST_F(LiaisonConnexion, DamagedSettingsFileFailsToOpenWithTheTwoBoxes) {
    // A port name followed by other letters, a name cut short, a port that cannot be opened and a
    // device path all have to end in the same two boxes.
    for (const char* contenu : {"Com1:XYZ", "Com", "Com9:", "/dev/tty"}) {
        SCOPED_TRACE(contenu);
        QFile f(QStringLiteral("confcom.dat"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenu, static_cast<qint64>(std::strlen(contenu)));
        f.close();
        boxes.clear();
        // The windows are built again once the file is written, so each pass starts with its own
        // content.
        DetruitFenetres();
        Demarre();
        // The damage is not reported at start: the command to open the port stays available and
        // the failure comes when it is used.
        EXPECT_TRUE(Form1->MenuCommOuvrir->isEnabled());
        Form1->MenuCommOuvrir->trigger();
        EXPECT_EQ(Textes(boxes), (Cmds{"Echec à l'ouverture",
                                       "Impossible d'ouvrir le port de communication spécifié"}));
        EXPECT_EQ(Form1->Connecte, 0);
    }
}

TEST_F(Panneau, MainWindowBuildsItsFourModulesWithTheFirstPointLit) {
    Demarre();
    struct Cas {
        const MODULE3AFFICHEURS* m;
        int32_t x, y;
    } cas[] = {{Form1->moduleA, 81, 118},
               {Form1->moduleB, 267, 118},
               {Form1->moduleC, 455, 118},
               {Form1->moduleSelect, 385, 116}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.x);
        ASSERT_NE(c.m, nullptr);
        EXPECT_EQ(c.m->signe.x, c.x);
        EXPECT_EQ(c.m->signe.y, c.y);
        // Digits are placed from the sign: the first is 37 to the right and the second 28 further.
        // For module A, 81 gives 118 and 146.
        EXPECT_EQ(c.m->chiffres[0].x, c.x + 37);
        EXPECT_EQ(c.m->chiffres[1].x, c.x + 37 + 28);
        EXPECT_EQ(c.m->chiffres[0].diametrePoint, 8);
        // The point is lit after the first digit alone, while the segment of the sign that is
        // checked starts dark.
        EXPECT_TRUE(c.m->chiffres[0].pointAllume);
        EXPECT_FALSE(c.m->chiffres[1].pointAllume);
        EXPECT_FALSE(c.m->signe.segments[0].allume);
    }
}

TEST_F(Panneau, MainWindowDesignAsAtStart) {
    Demarre();
    EXPECT_EQ(Form1->Client->size(), QSize(TForm1::kLargeurClient, TForm1::kHauteurClient));
    EXPECT_FALSE(Form1->MenuFichier->menuAction()->isEnabled());
    EXPECT_FALSE(Form1->MenuAffichage->menuAction()->isEnabled());
    EXPECT_TRUE(Form1->MenuCommConfig->isEnabled());
    EXPECT_FALSE(Form1->MenuCommFermer->isEnabled());
    EXPECT_FALSE(Form1->Squenceautomatise1->isEnabled());
    EXPECT_TRUE(Form1->ButtonCommConfigTBar->isEnabled());
    for (QToolButton* b :
         {Form1->ButtonCommOuvrirTBar, Form1->ButtonCommFermerTBar, Form1->ButtonOuvrirFichTBar,
          Form1->ButtonEnregisterFichTBar, Form1->ButtonAffStandardTBar, Form1->ButtonAffEtenduTBar,
          Form1->ButtonTempoLit, Form1->ButtonOptions})
        EXPECT_FALSE(b->isEnabled()) << b->toolTip().toStdString();
    // Locked look but not clickable: the button shows the state it will have after a connect, and
    // it can be used only once there is a link.
    EXPECT_FALSE(Form1->ButtonVerrou->isEnabled());
    EXPECT_TRUE(Form1->ButtonVerrou->isChecked());
    EXPECT_EQ(Form1->ButtonVerrouNumGlyphs, 4);
    EXPECT_FALSE(Form1->TimerIcc->enabled());
    EXPECT_EQ(Form1->TimerIcc->interval(), 1000);
    const int largeurs[] = {90, 130, 250, 250};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Form1->StatusBar->largeurPanneau(i), largeurs[i]);
    EXPECT_EQ(Form1->StatusBar->panneau(1).toStdString(), "Non connectée");
    // isHidden tells whether the control itself was hidden. isVisible would also be false whenever
    // a parent is not shown, and would prove less.
    EXPECT_TRUE(Form1->ButtonAAdd10->isHidden());
    EXPECT_TRUE(Form1->BevelAffSelect->isHidden());
    EXPECT_TRUE(Form1->LedAlimA->isHidden());
}

TEST_F(LiaisonConnexion, LostLinkInTheStandardViewsReadBackLeavesTheUnconnectedLook) {
    // The selected output is read once more by the standard view; here that read goes
    // unanswered: the supply falls silent once the connect has read the selection.
    supply.setOnCommand([this] {
        // The selection query marks the point where the three outputs have been read. Falling
        // silent any earlier would fail one of the first reads, which another test covers.
        if (supply.commands().back() != "s?") return;
        supply.with([](alimsim::Engine& e) { return e.faults().silent = true; });
    });
    EcritConfCom("Com1:");
    Demarre();
    Form1->MenuCommOuvrir->trigger();
    // The hook refers to this test object, so it is removed as soon as the connect is over.
    supply.setOnCommand(nullptr);
    EXPECT_EQ(Textes(boxes), Cmds{kPerdue});
    // A is the selected output at power-on. This is its second read, the one made by the standard
    // view, as the first came before "s?".
    EXPECT_EQ(Commandes().back(), "A?");
    EXPECT_EQ(Form1->Connecte, 0);
    EXPECT_EQ(Form1->StatusBar->panneau(1).toStdString(), "Non connectée");
    // The standard view is entered before its read-back fails, so what it enabled has to be undone
    // again.
    EXPECT_FALSE(Form1->MenuAffichage->menuAction()->isEnabled());
    EXPECT_EQ(Form1->ButtonVerrouTag, 0);
}

TEST_F(LiaisonConnexion, ConnectAndDisconnectSwitchEveryLinkControl) {
    Connecte();
    struct Actif {
        const char* nom;
        // A plain function pointer is enough because the lambdas capture nothing: Form1 is looked
        // up when the check runs.
        bool (*etat)();
        bool connecte, deconnecte;
    };
    // Each control as the user finds it right after a connect (standard view) and right after
    // "Fermer le port".
#define ACTION(x) #x, [] { return Form1->x->isEnabled(); }
// Expands to the first two members of a row, the name for the failure message and the test. A menu
// is checked through its action, which is what greys its title in the menu bar.
#define MENU(x) #x, [] { return Form1->x->menuAction()->isEnabled(); }
    // Some rows are the same in both states. ButtonAAdd10 stays enabled even though the next table
    // has it hidden, and ButtonAffStandardTBar stays disabled, because its view is already shown
    // while connected.
    const Actif actifs[] = {
        {MENU(MenuFichier), true, false},
        {ACTION(MenuFichierOuvrir), true, false},
        {ACTION(MenuFichierEnregistrersous), true, false},
        {MENU(MenuAffichage), true, false},
        {ACTION(MenuCommConfig), false, true},
        {ACTION(MenuCommOuvrir), false, true},
        {ACTION(MenuCommFermer), true, false},
        {ACTION(Standard1), false, true},
        {ACTION(Etendu1), true, true},
        {ACTION(Squenceautomatise1), true, false},
        {ACTION(MenuOptionsDefinir), true, false},
        {ACTION(ButtonOuvrirFichTBar), true, false},
        {ACTION(ButtonEnregisterFichTBar), true, false},
        {ACTION(ButtonCommConfigTBar), false, true},
        {ACTION(ButtonCommOuvrirTBar), false, true},
        {ACTION(ButtonCommFermerTBar), true, false},
        {ACTION(ButtonAffStandardTBar), false, false},
        {ACTION(ButtonAffEtenduTBar), true, false},
        {ACTION(ButtonTempoLit), true, false},
        {ACTION(ButtonOptions), true, false},
        {ACTION(ButtonVerrou), true, false},
        {ACTION(ButtonAAdd10), true, true},
        {ACTION(ButtonCSub1), true, true},
    };
#undef ACTION
#undef MENU
    struct Visible {
        const char* nom;
        QWidget* (*controle)();
        bool connecte, deconnecte;
    };
// The return type is written out because the controls have different classes. A lambda returning a
// QToolButton*, for instance, would not convert to the pointer type of the table.
#define W(x) #x, []() -> QWidget* { return Form1->x; }
    const Visible visibles[] = {
        {W(Image1), false, true},        {W(Image2), false, false},
        {W(Image3), true, false},        {W(BevelAffAlimA), true, false},
        {W(BevelAffAlimC), true, false}, {W(BevelAffSelect), true, false},
        {W(ButtonAdd10), true, false},   {W(ButtonSelect), true, false},
        {W(ButtonAAdd10), false, false}, {W(ButtonSelectB), false, false},
    };
#undef W
    // Runs both tables against one state. The expectations do not stop at a failure, so one run
    // lists every control that is wrong, with its name and the state.
    auto verifie = [&](bool connecte) {
        for (const auto& a : actifs)
            EXPECT_EQ(a.etat(), connecte ? a.connecte : a.deconnecte)
                << a.nom << (connecte ? " connected" : " disconnected");
        for (const auto& v : visibles)
            EXPECT_EQ(!v.controle()->isHidden(), connecte ? v.connecte : v.deconnecte)
                << v.nom << (connecte ? " connected" : " disconnected");
    };
    verifie(true);
    Form1->MenuCommFermer->trigger();
    // Closing the port has to bring back the whole unconnected look, not only the title and the
    // status bar.
    verifie(false);
    EXPECT_EQ(Form1->windowTitle().toStdString(), "Kalvor non connectée");
    EXPECT_EQ(Form1->StatusBar->panneau(1).toStdString(), "Non connectée");
}
