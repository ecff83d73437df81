// "Sécurité et commande à distance...": the dialog and its file, the safe state applied at the
// end of a run, at "Arrêt" and at close, and the automatic reconnection after a lost link.
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../file_size_limit.h"
#include "fenetres.h"
#include "form1.h"
#include "gui/helprecorder.h"
#include "gui/vcltimer.h"
#include "link/form2.h"
#include "link/form5.h"
#include "panel/form3.h"
#include "programme.h"
#include "remote/fenetredistance.h"
#include "remote/serveur.h"
#include "sequence/form7.h"
#include "sequence/liste.h"

using Cmds = std::vector<std::string>;

namespace {

const char* const kPerdue = "L'alimentation n'est pas connectée ! Vérifier les connections";
const char* const kTitre = "Sécurité et commande à distance";

// A loopback port that no program listens on now (0 when none could be had).
uint16_t PortLibre() {
    QTcpServer essai;
    if (!essai.listen(QHostAddress::LocalHost, 0)) return 0;
    return essai.serverPort();
}

// The safe state of these tests, A 5.0 V, B +3.3 V, C -2.5 V, as the supply receives it.
const Cmds kSecurite = {"A+32", "A?", "B+21", "B?", "C-19", "C?"};

void EcritReglages(bool reconnexion, bool securite) {
    REGLAGESDISTANCE r = ReglagesDistanceDefaut();
    r.Reconnexion = reconnexion ? 1 : 0;
    r.EtatSecurite = securite ? 1 : 0;
    r.Securite[kSortieSecuriteA] = 50;
    r.Securite[kSortieSecuriteB] = 33;
    r.Securite[kSortieSecuriteC] = -25;
    ASSERT_TRUE(EcritReglagesDistance(r));
}

// Setpoint commands: a letter, a sign, two digits.
Cmds Consignes(const Cmds& commandes) {
    Cmds c;
    for (const std::string& s : commandes)
        if (s.size() == 4 && (s[1] == '+' || s[1] == '-')) c.push_back(s);
    return c;
}

bool Contient(const Cmds& c, const std::string& s) {
    return std::find(c.begin(), c.end(), s) != c.end();
}

QByteArray Fichier() {
    QFile f(QString::fromLatin1(kFichierDistance));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Pumps events for `ms`, for what must not happen meanwhile.
void Laisse(int ms) {
    QEventLoop boucle;
    QTimer::singleShot(ms, &boucle, &QEventLoop::quit);
    boucle.exec();
}

}  // namespace

class SecuriteDialogue : public Programme {
  protected:
    // Opens the dialog from the menu; `action` runs once it is up and must close it.
    static void Ouvre(const std::function<void()>& action) {
        PendantModal([action] {
            EXPECT_EQ(QApplication::activeModalWidget(), FormDistance);
            action();
            if (FormDistance->isVisible()) {
                ADD_FAILURE() << "dialog left open";
                FormDistance->reject();
            }
        });
        Form1->MenuOptionsDistance->trigger();
    }
    static void Remplace(QLineEdit* e, const char* texte) {
        e->clear();
        QTest::keyClicks(e, QString::fromUtf8(texte));
    }
};

TEST_F(SecuriteDialogue, ItemFollowsThePreferencesAndOpensConnectedOrNot) {
    Demarre();
    const QList<QAction*> items = Form1->MenuOptions->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[2], Form1->MenuOptionsDefinir);
    EXPECT_EQ(Form1->MenuOptionsDefinir->text().toStdString(), "Préférences...");
    EXPECT_EQ(items[3], Form1->MenuOptionsDistance);
    EXPECT_EQ(items[3]->text().toStdString(), "Sécurité et commande à distance...");

    for (bool connecte : {false, true}) {
        SCOPED_TRACE(connecte);
        if (connecte) {
            DetruitFenetres();
            Connecte();
        }
        bool vu = false;
        Ouvre([&] {
            vu = true;
            EXPECT_EQ(FormDistance->windowTitle().toStdString(), kTitre);
            FormDistance->ButtonAnnuler->click();
        });
        EXPECT_TRUE(vu);
    }

    // Its help: the Aide button and F1 both open its own topic.
    HelpRecorder aide;
    Ouvre([] {
        FormDistance->ButtonAide->click();
        FormDistance->ButtonAnnuler->click();
    });
    ASSERT_EQ(aide.count(), 1u);
    EXPECT_EQ(aide.last().command, HelpRequest::Command::Context);
    EXPECT_EQ(aide.last().context, FormDistance->HelpContext);
    EXPECT_EQ(aide.last().file, "AIDE.HLP");
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/aide/%1.html").arg(FormDistance->HelpContext)));
}

TEST_F(SecuriteDialogue, EverythingIsOffAtFirstAndCancelWritesNothing) {
    Demarre();
    EXPECT_FALSE(CommandeDistanteActive(Form1->ReglagesDistance));
    EXPECT_FALSE(ReconnexionAutomatique(Form1->ReglagesDistance));
    EXPECT_FALSE(EtatSecuriteActif(Form1->ReglagesDistance));
    EXPECT_EQ(Form1->ReglagesDistance.Port, 5025);
    Ouvre([] {
        EXPECT_EQ(FormDistance->CaseCommandeDistante->text().toStdString(),
                  "Commande à distance (SCPI)");
        EXPECT_EQ(FormDistance->CaseReconnexion->text().toStdString(), "Reconnexion automatique");
        EXPECT_EQ(FormDistance->CaseEtatSecurite->text().toStdString(), "État de sécurité");
        for (QCheckBox* c : {FormDistance->CaseCommandeDistante, FormDistance->CaseReconnexion,
                             FormDistance->CaseEtatSecurite})
            EXPECT_FALSE(c->isChecked());
        EXPECT_EQ(FormDistance->EditPort->text().toStdString(), "5025");
        EXPECT_FALSE(FormDistance->EditPort->isEnabled());
        const char* const valeurs[] = {"0.0", "+2.0", "+0.0"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(FormDistance->EditSecurite[i]->text().toStdString(), valeurs[i]);
            EXPECT_FALSE(FormDistance->EditSecurite[i]->isEnabled());
        }
        EXPECT_TRUE(FormDistance->ButtonOk->isEnabled());
        EXPECT_EQ(FormDistance->minimumSize(), FormDistance->maximumSize());
        FormDistance->ButtonAnnuler->click();
    });
    EXPECT_FALSE(QFile::exists(QString::fromLatin1(kFichierDistance)));
}

// The same text typed here and in the value entry: the same text stays, the same verdict, and
// the value kept is the one the entry would send.
TEST_F(SecuriteDialogue, SafeStateFieldsTakeWhatTheValueEntryTakes) {
    Demarre();
    const struct {
        const char* tape;
        bool bon;
        int16_t valeur;  // for C, in tenths
    } cas[] = {
        {"", false, 0},     {"+", false, 0},     {".", false, 0},      {"+.", false, 0},
        {"5.", false, 0},   {"5", true, 50},     {"12", true, 120},    {"-12.5", true, -125},
        {"7.3", true, 73},  {"15", true, 150},   {"+15.0", true, 150}, {"-15.0", true, -150},
        {"15.1", false, 0}, {"+15.1", false, 0}, {"016", false, 0},    {"5,5", false, 0},
        {"-0", true, 0},    {"5.55", true, 55},  {"+5.55", true, 55},  {"abc", false, 0},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.tape);
        QString texteEntree;
        bool okEntree = false;
        PendantModal([&] {
            QTest::keyClicks(Form3->Edit1, QString::fromUtf8(c.tape));
            texteEntree = Form3->Edit1->text();
            okEntree = Form3->BitBtn1->isEnabled();
            Form3->reject();
        });
        Form3->exec();
        ASSERT_EQ(okEntree, c.bon);

        Ouvre([&] {
            FormDistance->CaseEtatSecurite->setChecked(true);
            QLineEdit* e = FormDistance->EditSecurite[kSortieSecuriteC];
            ASSERT_TRUE(e->isEnabled());
            Remplace(e, c.tape);
            EXPECT_EQ(e->text(), texteEntree);
            EXPECT_EQ(FormDistance->ButtonOk->isEnabled(), okEntree);
            EXPECT_EQ(e->property("erreur").toBool(), !okEntree);
            // A refused OK, by the button or by Enter, leaves the dialog up.
            FormDistance->ButtonOk->click();
            QTest::keyClick(e, Qt::Key_Return);
            if (FormDistance->isVisible()) FormDistance->ButtonAnnuler->click();
        });
        if (c.bon) {
            EXPECT_TRUE(EtatSecuriteActif(Form1->ReglagesDistance));
            EXPECT_EQ(Form1->ReglagesDistance.Securite[kSortieSecuriteC], c.valeur);
        }
    }

    // A takes the magnitude, C the typed sign.
    Ouvre([&] {
        for (QLineEdit* e : FormDistance->EditSecurite) Remplace(e, "-5.5");
        Remplace(FormDistance->EditSecurite[kSortieSecuriteB], "5.5");
        FormDistance->ButtonOk->click();
    });
    EXPECT_EQ(Form1->ReglagesDistance.Securite[kSortieSecuriteA], 55);
    EXPECT_EQ(Form1->ReglagesDistance.Securite[kSortieSecuriteB], 55);
    EXPECT_EQ(Form1->ReglagesDistance.Securite[kSortieSecuriteC], -55);
}

// A value the entry takes but its output cannot (B is +2.0 to +5.5 V): OK gives the box a
// refused setpoint gives and the dialog stays up; with the switch off the last good value stays.
TEST_F(SecuriteDialogue, SafeStateValueOutOfItsOutputsRangeIsRefusedWithTheSetpointBox) {
    Demarre();
    for (const char* tape : {"0.0", "-15.0", "1.9", "5.6", "-2.0"}) {
        SCOPED_TRACE(tape);
        boxes.clear();
        bool ouvert = false;
        Ouvre([&] {
            FormDistance->CaseEtatSecurite->setChecked(true);
            QLineEdit* e = FormDistance->EditSecurite[kSortieSecuriteB];
            Remplace(e, tape);
            ASSERT_TRUE(FormDistance->ButtonOk->isEnabled());
            FormDistance->ButtonOk->click();
            ouvert = FormDistance->isVisible();
            EXPECT_EQ(FormDistance->focusWidget(), e);
            if (ouvert) FormDistance->ButtonAnnuler->click();
        });
        EXPECT_TRUE(ouvert);
        ASSERT_EQ(boxes.count(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, "Hors caractéristiques !");
        EXPECT_EQ(boxes.boxes()[0].caption, "Dépassement");
        EXPECT_EQ(boxes.boxes()[0].icon(), static_cast<UINT>(MB_ICONERROR));
        EXPECT_EQ(Form1->ReglagesDistance.Securite[kSortieSecuriteB], 20);
        EXPECT_EQ(Fichier(), QByteArray());
    }
    for (const char* tape : {"2.0", "5.5"}) {
        SCOPED_TRACE(tape);
        boxes.clear();
        Ouvre([&] {
            FormDistance->CaseEtatSecurite->setChecked(true);
            Remplace(FormDistance->EditSecurite[kSortieSecuriteB], tape);
            FormDistance->ButtonOk->click();
        });
        EXPECT_EQ(boxes.count(), 0u);
    }
    EXPECT_EQ(Form1->ReglagesDistance.Securite[kSortieSecuriteB], 55);

    Ouvre([&] {
        FormDistance->CaseEtatSecurite->setChecked(false);
        Remplace(FormDistance->EditSecurite[kSortieSecuriteB], "0.0");
        FormDistance->ButtonOk->click();
    });
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_FALSE(EtatSecuriteActif(Form1->ReglagesDistance));
    EXPECT_EQ(Form1->ReglagesDistance.Securite[kSortieSecuriteB], 55);
}

TEST_F(SecuriteDialogue, WrongFieldsRefuseOkOnlyWhileTheirSwitchIsOn) {
    Demarre();
    Ouvre([&] {
        FormDistance->CaseCommandeDistante->click();
        for (const char* port : {"0", "65536", "", "8o"}) {
            SCOPED_TRACE(port);
            Remplace(FormDistance->EditPort, port);
            EXPECT_FALSE(FormDistance->ButtonOk->isEnabled());
            EXPECT_TRUE(FormDistance->EditPort->property("erreur").toBool());
        }
        Remplace(FormDistance->EditPort, "65535");
        EXPECT_TRUE(FormDistance->ButtonOk->isEnabled());
        Remplace(FormDistance->EditPort, "0");
        FormDistance->CaseCommandeDistante->click();  // off: the port does not count
        EXPECT_TRUE(FormDistance->ButtonOk->isEnabled());
        EXPECT_FALSE(FormDistance->EditPort->property("erreur").toBool());

        FormDistance->CaseEtatSecurite->click();
        Remplace(FormDistance->EditSecurite[kSortieSecuriteB], "abc");
        EXPECT_FALSE(FormDistance->ButtonOk->isEnabled());
        FormDistance->CaseEtatSecurite->click();
        EXPECT_TRUE(FormDistance->ButtonOk->isEnabled());
        FormDistance->ButtonOk->click();
    });
    // What a switch that is off held is not taken: the last good values stay.
    EXPECT_FALSE(CommandeDistanteActive(Form1->ReglagesDistance));
    EXPECT_EQ(Form1->ReglagesDistance.Port, 5025);
    EXPECT_FALSE(EtatSecuriteActif(Form1->ReglagesDistance));
    EXPECT_EQ(Form1->ReglagesDistance.Securite[kSortieSecuriteB], 20);
}

TEST_F(SecuriteDialogue, OkSavesAndSignalsCancelKeepsTheNextStartReadsThem) {
    // The switch really starts the server: a port no other program holds now.
    const uint16_t port = PortLibre();
    ASSERT_NE(port, 0);
    const QString textePort = QString::number(port);
    Demarre();
    QSignalSpy distance(FormDistance, &FenetreDistance::CommandeDistanteChangee);
    Ouvre([&] {
        FormDistance->CaseCommandeDistante->click();
        FormDistance->CaseReconnexion->click();
        FormDistance->CaseEtatSecurite->click();
        Remplace(FormDistance->EditPort, textePort.toUtf8().constData());
        Remplace(FormDistance->EditSecurite[0], "5");
        Remplace(FormDistance->EditSecurite[1], "+3.3");
        Remplace(FormDistance->EditSecurite[2], "-2.5");
        FormDistance->ButtonOk->click();
    });
    EXPECT_TRUE(CommandeDistanteActive(Form1->ReglagesDistance));
    EXPECT_TRUE(ReconnexionAutomatique(Form1->ReglagesDistance));
    EXPECT_TRUE(EtatSecuriteActif(Form1->ReglagesDistance));
    EXPECT_EQ(Form1->ReglagesDistance.Port, port);
    ASSERT_EQ(distance.count(), 1);
    EXPECT_EQ(distance[0][0].toBool(), true);
    EXPECT_EQ(distance[0][1].toUInt(), port);
    const QByteArray enregistre = Fichier();
    ASSERT_EQ(enregistre.size(), 24);
    REGLAGESDISTANCE lu{};
    ASSERT_EQ(VerifieReglagesDistance(enregistre.constData(), 24, lu), ETATREGLAGES::Bons);
    EXPECT_EQ(std::memcmp(&lu, &Form1->ReglagesDistance, sizeof lu), 0);

    // Annuler: nothing taken, nothing written, nothing said.
    Ouvre([&] {
        FormDistance->CaseCommandeDistante->click();
        FormDistance->CaseEtatSecurite->click();
        Remplace(FormDistance->EditSecurite[0], "9");
        FormDistance->ButtonAnnuler->click();
    });
    EXPECT_TRUE(CommandeDistanteActive(Form1->ReglagesDistance));
    EXPECT_TRUE(EtatSecuriteActif(Form1->ReglagesDistance));
    EXPECT_EQ(Fichier(), enregistre);
    EXPECT_EQ(distance.count(), 1);

    // An OK that leaves the remote switch and port alone says nothing of them.
    Ouvre([&] {
        EXPECT_EQ(FormDistance->EditSecurite[0]->text().toStdString(), "5.0");  // not "9"
        FormDistance->CaseReconnexion->click();
        FormDistance->ButtonOk->click();
    });
    EXPECT_FALSE(ReconnexionAutomatique(Form1->ReglagesDistance));
    EXPECT_EQ(distance.count(), 1);

    DetruitFenetres();
    Demarre();
    EXPECT_TRUE(CommandeDistanteActive(Form1->ReglagesDistance));
    EXPECT_FALSE(ReconnexionAutomatique(Form1->ReglagesDistance));
    EXPECT_EQ(Form1->ReglagesDistance.Port, port);
    Ouvre([&] {
        EXPECT_TRUE(FormDistance->CaseCommandeDistante->isChecked());
        EXPECT_FALSE(FormDistance->CaseReconnexion->isChecked());
        EXPECT_TRUE(FormDistance->CaseEtatSecurite->isChecked());
        EXPECT_EQ(FormDistance->EditPort->text(), textePort);
        EXPECT_EQ(FormDistance->EditSecurite[0]->text().toStdString(), "5.0");
        EXPECT_EQ(FormDistance->EditSecurite[1]->text().toStdString(), "+3.3");
        EXPECT_EQ(FormDistance->EditSecurite[2]->text().toStdString(), "-2.5");
        FormDistance->ButtonAnnuler->click();
    });
    // The preferences still start from their design values.
    EXPECT_TRUE(Form5->OptionsAffDep->isChecked());
    EXPECT_FALSE(Form5->OptionsMemo->isChecked());
    EXPECT_FALSE(Form5->OptionsDialogue->isChecked());
    EXPECT_FALSE(Form5->OptionsIcc->isChecked());
}

// A file that cannot be written: one box, the old file as it was, the settings held for this
// run.
TEST_F(SecuriteDialogue, FailedWriteGivesOneBoxAndKeepsTheOldFile) {
    Demarre();
    Ouvre([] {
        FormDistance->CaseReconnexion->click();
        FormDistance->ButtonOk->click();
    });
    const QByteArray avant = Fichier();
    ASSERT_EQ(avant.size(), 24);
    boxes.clear();
    Ouvre([] {
        FormDistance->CaseEtatSecurite->click();
        FileSizeLimit limite(0);
        ASSERT_TRUE(limite.ok());
        FormDistance->ButtonOk->click();
    });
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().caption, kTitre);
    EXPECT_EQ(boxes.last().icon(), UINT(MB_ICONERROR));
    EXPECT_EQ(Fichier(), avant);
    EXPECT_TRUE(EtatSecuriteActif(Form1->ReglagesDistance));
    EXPECT_FALSE(FormDistance->isVisible());
}

// The settings in force are the main window's record, however it was set: the dialog shows
// what it holds, and OK writes the file and that record.
TEST_F(SecuriteDialogue, TheDialogShowsAndEditsTheMainWindowsRecord) {
    Demarre();
    REGLAGESDISTANCE& enVigueur = Form1->ReglagesDistance;
    enVigueur.Reconnexion = 1;
    enVigueur.EtatSecurite = 1;
    enVigueur.Securite[kSortieSecuriteB] = 33;
    Ouvre([] {
        EXPECT_FALSE(FormDistance->CaseCommandeDistante->isChecked());
        EXPECT_TRUE(FormDistance->CaseReconnexion->isChecked());
        EXPECT_TRUE(FormDistance->CaseEtatSecurite->isChecked());
        EXPECT_EQ(FormDistance->EditSecurite[kSortieSecuriteB]->text().toStdString(), "+3.3");
        FormDistance->CaseReconnexion->click();
        FormDistance->ButtonOk->click();
    });
    EXPECT_FALSE(ReconnexionAutomatique(enVigueur));
    EXPECT_TRUE(EtatSecuriteActif(enVigueur));
    EXPECT_EQ(enVigueur.Securite[kSortieSecuriteB], 33);
    const QByteArray enregistre = Fichier();
    REGLAGESDISTANCE lu{};
    ASSERT_EQ(VerifieReglagesDistance(enregistre.constData(),
                                      static_cast<std::size_t>(enregistre.size()), lu),
              ETATREGLAGES::Bons);
    EXPECT_EQ(std::memcmp(&lu, &enVigueur, sizeof lu), 0);
}

// A damaged file at start: the defaults, and the program starts as usual.
TEST_F(SecuriteDialogue, DamagedFileAtStartGivesTheDefaults) {
    QFile f(QString::fromLatin1(kFichierDistance));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(24, '\x01'));
    f.close();
    testing::internal::CaptureStderr();
    Demarre();
    const std::string erreurs = testing::internal::GetCapturedStderr();
    EXPECT_EQ(erreurs, "Ondral : distance.dat ignoré (signature inconnue) ; réglages par défaut\n");
    const REGLAGESDISTANCE defaut = ReglagesDistanceDefaut();
    EXPECT_EQ(std::memcmp(&Form1->ReglagesDistance, &defaut, sizeof defaut), 0);
    EXPECT_EQ(boxes.count(), 0u);
}

class SecuriteEtat : public Programme {
  protected:
    void TearDown() override {
        IndexEvenement = 0;
        RepriseBoucle = 0;
        Programme::TearDown();
    }
    // A fresh supply and program, the safe state on or off, connected.
    void Recommence(bool securite) {
        if (Form1) DetruitFenetres();
        IndexEvenement = 0;
        RepriseBoucle = 0;
        supply.with([](alimsim::Engine& e) {
            e.state() = alimsim::State{};
            e.faults() = alimsim::Faults{};
            e.clearAnswers();
            return 0;
        });
        ASSERT_NO_FATAL_FAILURE(EcritReglages(false, securite));
        ASSERT_NO_FATAL_FAILURE(Connecte());
        boxes.clear();
    }
    // A loop run on C, until its first setpoint has gone.
    void LanceBoucle() {
        Liste({Ev(0, 0, 0, 2, 'C', '+', 10), Ev(0, 0, 0, 2, 'C', '+', 20)});
        Form7->ButtonDepartSequenceBoucle->click();
        ASSERT_TRUE(Attend([&] { return !Consignes(Commandes()).empty(); }, 10000));
    }
};

TEST_F(SecuriteEtat, ArretOfARunningSequenceSendsASafeStateInOrder) {
    Recommence(true);
    ASSERT_NO_FATAL_FAILURE(LanceBoucle());
    // No tick comes in between: the runner's ticks run on this thread.
    OublieCommandes();
    Form7->ButtonFinSequence->click();
    EXPECT_EQ(Commandes(), kSecurite);
    EXPECT_EQ(boxes.count(), 0u);
    const ETATALIM& e = Form1->EtatAlim;
    EXPECT_EQ(std::pair(e.SortieA.Signe, e.SortieA.Valeur), std::pair('+', 50u));
    EXPECT_EQ(std::pair(e.SortieB.Signe, e.SortieB.Valeur), std::pair('+', 33u));
    EXPECT_EQ(std::pair(e.SortieC.Signe, e.SortieC.Valeur), std::pair('-', 25u));
    EXPECT_EQ(Lecture(*Form1->moduleSelect), "+-0 5.0");  // A is selected, redrawn

    // "Arrêt" with nothing running sends nothing.
    OublieCommandes();
    Form7->ButtonFinSequence->click();
    EXPECT_TRUE(Commandes().empty());
}

TEST_F(SecuriteEtat, RunEndingByItselfEndsInTheSafeState) {
    Recommence(true);
    Liste({Ev(0, 0, 0, 1, 'C', '+', 10), Ev(0, 0, 0, 1, 'C', '+', 20)});
    OublieCommandes();
    Form7->ButtonDepartSequence->click();
    ASSERT_TRUE(Attend([] { return !Form7->Timer->enabled(); }, 10000));
    Cmds attendu = {"C+0a", "C?", "C+14", "C?"};
    attendu.insert(attendu.end(), kSecurite.begin(), kSecurite.end());
    EXPECT_EQ(Commandes(), attendu);
    EXPECT_TRUE(Form7->ButtonDepartSequence->isEnabled());
}

TEST_F(SecuriteEtat, ClosingWhileConnectedSendsItBeforeReleasingTheKeypad) {
    Recommence(true);
    Form1->show();
    OublieCommandes();
    Form1->MenuFichierQuitter->trigger();
    Cmds attendu = kSecurite;
    attendu.insert(attendu.end(), {"v?", "v"});
    EXPECT_EQ(Commandes(), attendu);
    EXPECT_FALSE(supply.with([](alimsim::Engine& e) { return e.state().keypadLocked; }));
}

// A run that a fault stops has the fault's box, then the safe state, while the supply still
// answers; the safe state's own short circuit or refusal is not told a second time.
TEST_F(SecuriteEtat, StopsMadeByAFaultSendItAfterTheirBox) {
    const struct {
        const char* nom;
        EVENEMENT evenement;
        void (*panne)(alimsim::Engine&);
        const char* boite;
        const char* titre;
    } cas[] = {
        {"refused by the supply", Ev(0, 0, 0, 1, 'B', '+', 90), [](alimsim::Engine&) {},
         "Hors caractéristiques !", "Dépassement"},
        {"out of range before sending", Ev(0, 0, 0, 1, 'C', '+', 151), [](alimsim::Engine&) {},
         "Hors caractéristiques !", "DEPASSEMENT"},
        // C stays short-circuited: its safe setpoint meets the short circuit again.
        {"short circuit", Ev(0, 0, 0, 1, 'C', '+', 10),
         [](alimsim::Engine& e) { e.state().shortMask = 4; },
         "Vérifier les sorties de l'alimentation.", "COURT-CIRCUIT"},
        {"failed store", Ev(0, 0, 0, 1, 'C', '+', 10),
         [](alimsim::Engine& e) { e.faults().refuseStore = true; }, "La mémorisation a echouée!",
         "MEMORISATION"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        ASSERT_NO_FATAL_FAILURE(Recommence(true));
        Form5->OptionsMemo->setChecked(true);
        supply.with([&](alimsim::Engine& e) {
            c.panne(e);
            return 0;
        });
        // The faulty event is not the last: the stop is the fault's, not the run's end.
        Liste({c.evenement, Ev(0, 0, 0, 1, 'A', '+', 20)});
        OublieCommandes();
        std::size_t avantBoite = 0;
        boxes.setOnBox([&](const MessageBoxRecorder::Box&) { avantBoite = Commandes().size(); });
        Form7->ButtonDepartSequenceBoucle->click();
        ASSERT_TRUE(Attend([] { return !Form7->Timer->enabled(); }, 10000));
        boxes.setOnBox(nullptr);
        ASSERT_EQ(Textes(boxes), Cmds{c.boite});
        EXPECT_EQ(boxes.last().caption, c.titre);
        const Cmds envoyees = Commandes();
        const Cmds apres(envoyees.begin() + static_cast<std::ptrdiff_t>(avantBoite),
                         envoyees.end());
        const Cmds securite = {"A+32", "B+21", "C-19"};
        EXPECT_EQ(Consignes(apres), securite);
        EXPECT_EQ(Consignes(Cmds(envoyees.begin(),
                                 envoyees.begin() + static_cast<std::ptrdiff_t>(avantBoite)))
                      .size(),
                  c.evenement.Valeur > 150 ? 0u : 1u);
        EXPECT_EQ(Form1->Connecte, 1);
        EXPECT_FALSE(Contient(envoyees, "A+14"));  // the run went no further
    }
}

// A remote store refused while a run goes stops the run without a box; the safe state follows
// once that command is done, from the event loop.
TEST_F(SecuriteEtat, RunStoppedByARemoteCommandSendsItOnceTheCommandIsDone) {
    Recommence(true);
    ASSERT_TRUE(Serveur->Demarre(QStringLiteral("127.0.0.1"), 0));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, Serveur->Port());
    ASSERT_TRUE(Attend([&] { return client.state() == QAbstractSocket::ConnectedState; }, 10000));
    ASSERT_NO_FATAL_FAILURE(LanceBoucle());
    supply.with([](alimsim::Engine& e) { return e.faults().refuseStore = true; });
    OublieCommandes();
    client.write("MEM:STOR\n");
    ASSERT_TRUE(Attend([] { return !Form7->Timer->enabled(); }, 10000));
    ASSERT_TRUE(Attend([&] { return Consignes(Commandes()).size() >= 3; }, 10000));
    const Cmds envoyees = Commandes();
    EXPECT_EQ(Cmds(envoyees.end() - 6, envoyees.end()), kSecurite);
    EXPECT_EQ(boxes.count(), 0u);
    Laisse(200);
    EXPECT_EQ(Commandes(), envoyees);  // once
}

// What the link applies is the record in force when it applies it, not the file read at start.
TEST_F(SecuriteEtat, ClosingSendsWhatTheRecordInForceHolds) {
    Recommence(false);
    REGLAGESDISTANCE& enVigueur = Form1->ReglagesDistance;
    enVigueur.EtatSecurite = 1;
    enVigueur.Securite[kSortieSecuriteA] = 50;
    enVigueur.Securite[kSortieSecuriteB] = 33;
    enVigueur.Securite[kSortieSecuriteC] = -25;
    OublieCommandes();
    Form1->close();
    Cmds attendu = kSecurite;
    attendu.insert(attendu.end(), {"v?", "v"});
    EXPECT_EQ(Commandes(), attendu);
}

TEST_F(SecuriteEtat, OffSendsNothingOfIt) {
    Recommence(false);
    ASSERT_NO_FATAL_FAILURE(LanceBoucle());
    OublieCommandes();
    Form7->ButtonFinSequence->click();
    EXPECT_TRUE(Commandes().empty());

    Liste({Ev(0, 0, 0, 1, 'C', '+', 10)});
    Form7->ButtonDepartSequence->click();
    ASSERT_TRUE(Attend([] { return !Form7->Timer->enabled(); }, 10000));
    EXPECT_EQ(Commandes(), (Cmds{"C+0a", "C?"}));

    OublieCommandes();
    Form1->close();
    EXPECT_EQ(Commandes(), (Cmds{"v?", "v"}));
}

// The supply goes away after the first setpoint's echo: one box, and B and C are not tried.
TEST_F(SecuriteEtat, LostLinkWhileApplyingStopsTheRestWithOneBox) {
    Recommence(true);
    ASSERT_NO_FATAL_FAILURE(LanceBoucle());
    OublieCommandes();
    supply.hangUpAfter(5);  // "A+32" and its CR
    // While the box waits, the status bar tells the loss, not the connection that is gone.
    std::string barre;
    boxes.setOnBox([&](const MessageBoxRecorder::Box&) {
        barre = Form1->StatusBar->panneau(1).toStdString();
    });
    Form7->ButtonFinSequence->click();
    boxes.setOnBox(nullptr);
    EXPECT_EQ(Commandes(), Cmds{"A+32"});
    EXPECT_EQ(Textes(boxes), Cmds{kPerdue});
    EXPECT_EQ(barre, "Liaison perdue");
    EXPECT_EQ(Form1->Connecte, 0);
    EXPECT_EQ(Form1->StatusBar->panneau(1).toStdString(), "Non connectée");
}

class Reconnexion : public Programme {
  protected:
    void TearDown() override {
        IndexEvenement = 0;
        RepriseBoucle = 0;
        Programme::TearDown();
    }
    // The device behind a stable name, as a serial adapter's link under /dev/serial/by-id.
    void Pointe(const std::string& device) {
        const std::string provisoire = lien_ + ".nouveau";
        unlink(provisoire.c_str());
        ASSERT_EQ(symlink(device.c_str(), provisoire.c_str()), 0);
        ASSERT_EQ(rename(provisoire.c_str(), lien_.c_str()), 0);
    }
    // A fresh supply and program, Com1: behind the stable name, the settings as given.
    void Recommence(bool reconnexion, bool securite = false) {
        ASSERT_NO_FATAL_FAILURE(NouvelleAlimentation());
        lien_ = (dossier.path() + QStringLiteral("/ttyKalvor")).toStdString();
        ASSERT_NO_FATAL_FAILURE(Pointe(supply.devicePath()));
        setenv("ONDRAL_COM1", lien_.c_str(), 1);
        ASSERT_NO_FATAL_FAILURE(EcritReglages(reconnexion, securite));
        reconnexion_ = reconnexion;
        boxes.clear();
        ASSERT_NO_FATAL_FAILURE(Connecte());
    }
    // The line hangs up and the next exchange finds it gone: the one box, or with reconnection
    // on none (nobody needs to be at the screen for the attempts), its status bar saying so.
    void Perd() {
        supply.hangUp();
        Form1->ButtonVerrou->click();
        ASSERT_EQ(Textes(boxes), reconnexion_ ? Cmds{} : Cmds{kPerdue});
        ASSERT_EQ(Form1->Connecte, 0);
    }
    // Plugged in again: a new line behind the same name, silent or answering, its log empty.
    void Revient(bool silencieuse) {
        supply.with([&](alimsim::Engine& e) {
            e.faults().silent = silencieuse;
            e.clearLog();
            return 0;
        });
        ASSERT_TRUE(supply.start());
        ASSERT_NO_FATAL_FAILURE(Pointe(supply.devicePath()));
    }
    static bool Essaie() { return Form1->TimerReconnexion->enabled(); }

    std::string lien_;
    bool reconnexion_ = false;
};

TEST_F(Reconnexion, LostLinkIsToldByTheStatusBarThenThePortIsTriedQuietlyUntilTheSupplyAnswers) {
    ASSERT_NO_FATAL_FAILURE(Recommence(true));
    const std::string ancien = supply.devicePath();
    ASSERT_NO_FATAL_FAILURE(Perd());
    EXPECT_TRUE(Essaie());
    EXPECT_EQ(Form1->TimerReconnexion->interval(), 1000);
    EXPECT_EQ(Form1->StatusBar->panneau(1).toStdString(), "Reconnexion...");
    EXPECT_TRUE(Form1->MenuCommFermer->isEnabled());
    EXPECT_EQ(DescripteursSur(ancien), 0);

    // Unplugged: the name is gone and each attempt fails to open, quietly and cheaply.
    ASSERT_EQ(unlink(lien_.c_str()), 0);
    ASSERT_TRUE(Attend([] { return Form1->TentativesReconnexion >= 2; }, 20000));
    EXPECT_LT(PartCpuAuRepos(1500), 0.25);
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(Form1->StatusBar->panneau(1).toStdString(), "Reconnexion...");

    // Plugged in but silent: each attempt asks and leaves the port closed.
    ASSERT_NO_FATAL_FAILURE(Revient(true));
    ASSERT_TRUE(Attend([&] { return Commandes().size() >= 2; }, 20000));
    for (const std::string& c : Commandes()) EXPECT_EQ(c, "r?");
    // Between two attempts, the port is closed again.
    ASSERT_TRUE(Attend([] { return !Form1->SondeEnCours(); }, 5000));
    EXPECT_EQ(DescripteursSur(supply.devicePath()), 1);  // the supply's own side only
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(Form1->Connecte, 0);
    EXPECT_EQ(Form1->StatusBar->panneau(1).toStdString(), "Reconnexion...");

    // Answering the identify only: the connect that follows fails as quietly.
    supply.with([](alimsim::Engine& e) {
        e.faults().silent = false;
        e.setAnswer("A?", "");
        e.clearLog();
        return 0;
    });
    ASSERT_TRUE(Attend([&] { return Commandes().size() >= 5; }, 20000));
    const Cmds tentees = Commandes();
    EXPECT_EQ(Cmds(tentees.begin(), tentees.begin() + 3), (Cmds{"r?", "r?", "A?"}));
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(Form1->Connecte, 0);
    EXPECT_TRUE(Essaie());

    // Answering: the whole connect, on the same port name.
    supply.with([](alimsim::Engine& e) {
        e.clearAnswers();
        e.clearLog();
        return 0;
    });
    ASSERT_TRUE(Attend([] { return Form1->Connecte == 1; }, 20000));
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(Commandes(), (Cmds{"r?", "r?", "A?", "B?", "C?", "s?", "A?", "v?"}));
    EXPECT_EQ(Form1->StatusBar->panneau(1).toStdString(), "Connectée sur Com1:");
    EXPECT_FALSE(Essaie());
    EXPECT_TRUE(Form1->MenuCommFermer->isEnabled());
    EXPECT_FALSE(Form1->MenuCommOuvrir->isEnabled());
    EXPECT_EQ(DescripteursSur(supply.devicePath()), 2);
}

// Behind the supply's port name, a device that is not the supply: each attempt asks it to
// identify itself and sends it nothing more.
TEST_F(Reconnexion, ADeviceThatIsNotTheSupplyIsNeverConnected) {
    const struct {
        const char* nom;
        void (*panne)(alimsim::Engine&);
        const char* identite;  // the name the probe read
    } cas[] = {
        {"junk ending in the prompt to every command",
         [](alimsim::Engine& e) { e.faults().garbage = true; }, "#?x%"},
        {"another instrument's name", [](alimsim::Engine& e) { e.setAnswer("r?", "XXXXXXXXXX>"); },
         "XXXXXXXXXX"},
        {"junk without end, never a prompt", [](alimsim::Engine& e) { e.faults().babble = true; },
         ""},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        ASSERT_NO_FATAL_FAILURE(Recommence(true));
        ASSERT_STREQ(Form1->IdentiteAlim, "KALVOR 3");
        ASSERT_NO_FATAL_FAILURE(Perd());
        supply.with([&](alimsim::Engine& e) {
            c.panne(e);
            e.clearLog();
            return 0;
        });
        ASSERT_TRUE(supply.start());
        ASSERT_NO_FATAL_FAILURE(Pointe(supply.devicePath()));
        const int avant = Form1->TentativesReconnexion;
        ASSERT_TRUE(Attend(
            [&] { return Form1->TentativesReconnexion >= avant + 2 && !Form1->SondeEnCours(); },
            20000));
        EXPECT_EQ(Form1->Connecte, 0);
        EXPECT_STREQ(Form1->IdentiteSondee, c.identite);
        const Cmds recues = Commandes();
        EXPECT_GE(recues.size(), 2u);
        for (const std::string& r : recues) EXPECT_EQ(r, "r?");
        EXPECT_EQ(Textes(boxes), Cmds{});
        EXPECT_TRUE(Essaie());
        EXPECT_EQ(Form1->StatusBar->panneau(1).toStdString(), "Reconnexion...");
    }
}

// An attempt on a silent device waits for its echoes and answer in steps: the window's timers
// and events run while it is under way, and the port is free again after it.
TEST_F(Reconnexion, AnAttemptProbesInStepsFromTheEventLoop) {
    ASSERT_NO_FATAL_FAILURE(Recommence(true));
    ASSERT_NO_FATAL_FAILURE(Perd());
    ASSERT_NO_FATAL_FAILURE(Revient(true));
    ASSERT_TRUE(Attend([] { return Form1->SondeEnCours(); }, 5000));
    const int pas = Form1->PasSondes;
    int ticsPendantSonde = 0;
    QTimer tic;
    tic.setInterval(10);
    QObject::connect(&tic, &QTimer::timeout, [&] {
        if (Form1->SondeEnCours()) ++ticsPendantSonde;
    });
    tic.start();
    ASSERT_TRUE(Attend([] { return !Form1->SondeEnCours(); }, 5000));
    tic.stop();
    // The silence bound alone is half a second of steps.
    EXPECT_GT(Form1->PasSondes - pas, 10);
    EXPECT_GT(ticsPendantSonde, 0);
    EXPECT_EQ(Form1->Connecte, 0);
    EXPECT_EQ(DescripteursSur(supply.devicePath()), 1);
    EXPECT_TRUE(Essaie());
    for (const std::string& c : Commandes()) EXPECT_EQ(c, "r?");
}

TEST_F(Reconnexion, ClosingConfiguringOpeningOrQuittingEndsTheAttempts) {
    const struct {
        const char* nom;
        void (*action)();
        Cmds boites;  // what the action itself shows
    } cas[] = {
        {"Fermer le port", [] { Form1->MenuCommFermer->trigger(); }, {}},
        {"Configurer",
         [] {
             PendantModal([] { Form2->reject(); });
             Form1->MenuCommConfig->trigger();
         },
         {}},
        // The user's own connect, on a port that is gone, says so as ever.
        {"Ouvrir le port",
         [] { Form1->MenuCommOuvrir->trigger(); },
         {"Echec à l'ouverture", "Impossible d'ouvrir le port de communication spécifié"}},
        {"Quitter", [] { Form1->MenuFichierQuitter->trigger(); }, {}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        ASSERT_NO_FATAL_FAILURE(Recommence(true));
        ASSERT_NO_FATAL_FAILURE(Perd());
        ASSERT_TRUE(Essaie());
        ASSERT_EQ(unlink(lien_.c_str()), 0);
        c.action();
        EXPECT_FALSE(Essaie());
        Cmds attendues;
        attendues.insert(attendues.end(), c.boites.begin(), c.boites.end());
        EXPECT_EQ(Textes(boxes), attendues);
        EXPECT_EQ(Form1->StatusBar->panneau(1).toStdString(), "Non connectée");
        EXPECT_FALSE(Form1->MenuCommFermer->isEnabled());

        const int tentatives = Form1->TentativesReconnexion;
        ASSERT_NO_FATAL_FAILURE(Revient(false));
        Laisse(1500);
        EXPECT_EQ(Form1->Connecte, 0);
        EXPECT_EQ(Form1->TentativesReconnexion, tentatives);
        EXPECT_TRUE(Commandes().empty());
    }
}

// Today's behaviour: with the switch off, and after a first connect that failed (the link was
// never up), the loss is told and nothing is tried.
TEST_F(Reconnexion, NothingIsTriedWithTheSwitchOffOrWhenTheLinkWasNeverUp) {
    ASSERT_NO_FATAL_FAILURE(Recommence(false));
    ASSERT_NO_FATAL_FAILURE(Perd());
    EXPECT_FALSE(Essaie());
    EXPECT_EQ(Form1->StatusBar->panneau(1).toStdString(), "Non connectée");

    DetruitFenetres();
    ASSERT_NO_FATAL_FAILURE(Revient(true));
    ASSERT_NO_FATAL_FAILURE(EcritReglages(true, false));
    Demarre();
    boxes.clear();
    Form1->MenuCommOuvrir->trigger();
    EXPECT_EQ(Textes(boxes), Cmds{kPerdue});
    EXPECT_FALSE(Essaie());
    EXPECT_EQ(Form1->StatusBar->panneau(1).toStdString(), "Non connectée");
}

// A run the loss stopped stays stopped once the link is back, and the safe state is not sent.
TEST_F(Reconnexion, RunStoppedByTheLossStaysStoppedAfterReconnecting) {
    ASSERT_NO_FATAL_FAILURE(Recommence(true, true));
    Liste({Ev(0, 0, 0, 2, 'C', '+', 10), Ev(0, 0, 0, 2, 'C', '+', 20)});
    Form7->ButtonDepartSequenceBoucle->click();
    ASSERT_TRUE(Attend([&] { return !Consignes(Commandes()).empty(); }, 10000));
    supply.hangUp();
    ASSERT_TRUE(Attend([] { return Form1->Connecte == 0; }, 20000));
    EXPECT_EQ(Textes(boxes), Cmds{});
    EXPECT_FALSE(Form7->Timer->enabled());

    ASSERT_NO_FATAL_FAILURE(Revient(false));
    ASSERT_TRUE(Attend([] { return Form1->Connecte == 1; }, 20000));
    Laisse(500);
    EXPECT_FALSE(Form7->Timer->enabled());
    EXPECT_TRUE(Form7->ButtonDepartSequence->isEnabled());
    EXPECT_TRUE(Consignes(Commandes()).empty());
    EXPECT_EQ(boxes.count(), 0u);
}
