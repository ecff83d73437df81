// The run report: what each applied event became, as the link records it for the report's row.
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "fenetres.h"
#include "form1.h"
#include "gui/filedialogrecorder.h"
#include "gui/vcltimer.h"
#include "link/form5.h"
#include "programme.h"
#include "sequence/csv.h"
#include "sequence/fenetrerapport.h"
#include "sequence/form7.h"

using Cmds = std::vector<std::string>;

class SequenceRapport : public Programme {};

TEST_F(SequenceRapport, EachAppliedEventSaysWhatBecameOfItAndWhatWasReadBack) {
    struct Cas {
        const char* nom;
        bool avertit;  // the out-of-range warnings on
        uint8_t court;
        EVENEMENT e;
        ISSUEEVENEMENT issue;
        bool relu;
        int32_t valeurRelue;
    } cas[] = {
        {"accepted", true, 0, Ev(0, 0, 1, 0, 'C', '-', 75), ISSUEEVENEMENT::Accepte, true, -75},
        {"refused by the supply, read back", true, 0, Ev(0, 0, 1, 0, 'B', '+', 60),
         ISSUEEVENEMENT::Refuse, true, 20},
        {"refused by the supply, warnings off", false, 0, Ev(0, 0, 1, 0, 'B', '+', 60),
         ISSUEEVENEMENT::Refuse, false, 0},
        {"short circuit", true, 4, Ev(0, 0, 1, 0, 'C', '+', 20), ISSUEEVENEMENT::CourtCircuit,
         false, 0},
        {"out of range, its box", true, 0, Ev(0, 0, 1, 0, 'C', '+', 151),
         ISSUEEVENEMENT::HorsLimites, true, -75},
        {"A negative, refused before sending", true, 0, Ev(0, 0, 1, 0, 'A', '-', 5),
         ISSUEEVENEMENT::HorsLimites, true, 0},
        {"out of range, warnings off", false, 0, Ev(0, 0, 1, 0, 'C', '+', 151),
         ISSUEEVENEMENT::Saute, false, 0},
        {"unknown output", true, 0, Ev(0, 0, 1, 0, 'D', '+', 10), ISSUEEVENEMENT::Saute, false, 0},
    };
    Connecte();
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        Form5->OptionsAffDep->setChecked(c.avertit);
        supply.with([&](alimsim::Engine& e) { return e.state().shortMask = c.court; });
        Form1->DerniereApplication.issue = ISSUEEVENEMENT::LiaisonPerdue;
        Form1->AppliqueEvenement(&c.e);
        EXPECT_EQ(Form1->DerniereApplication.issue, c.issue);
        EXPECT_EQ(Form1->DerniereApplication.relu, c.relu);
        if (c.relu) {
            EXPECT_EQ(Form1->DerniereApplication.valeurRelue, c.valeurRelue);
        }
        EXPECT_EQ(Form1->Connecte, 1);
    }

    supply.with([](alimsim::Engine& e) {
        e.state().shortMask = 0;
        return e.faults().silent = true;
    });
    const EVENEMENT e = Ev(0, 0, 1, 0, 'C', '+', 10);
    Form1->AppliqueEvenement(&e);
    EXPECT_EQ(Form1->DerniereApplication.issue, ISSUEEVENEMENT::LiaisonPerdue);
    EXPECT_EQ(Form1->Connecte, 0);
}

// A short run: one row per applied event, in order, with its planned moment, a lateness that is
// never negative, the outcome and the value read back, matching what the supply received.
TEST_F(SequenceRapport, ARunReportsEveryAppliedEventAsTheSupplyGotIt) {
    Connecte();
    Form5->OptionsAffDep->setChecked(false);
    Liste({Ev(0, 0, 0, 3, 'C', '+', 10), Ev(0, 0, 0, 2, 'C', '+', 151),
           Ev(0, 0, 0, 3, 'C', '-', 20)});
    OublieCommandes();
    Form7->ButtonDepartSequence->click();
    ASSERT_TRUE(Attend([] { return !Form7->Timer->enabled(); }, 5000));
    EXPECT_EQ(Commandes(), (Cmds{"C+0a", "C?", "C-14", "C?"}));
    struct Attendu {
        int32_t ligne, valeur;
        int64_t prevu;
        ISSUEEVENEMENT issue;
        bool relu;
        int32_t valeurRelue;
    } attendus[] = {
        {1, 10, 0, ISSUEEVENEMENT::Accepte, true, 10},
        {2, 151, 300, ISSUEEVENEMENT::Saute, false, 0},
        {3, -20, 500, ISSUEEVENEMENT::Accepte, true, -20},
    };
    ASSERT_EQ(RapportSequence.Nombre(), 3u);
    EXPECT_EQ(RapportSequence.Perdues(), 0u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const LIGNERAPPORT& l = RapportSequence.Ligne(i);
        const Attendu& a = attendus[i];
        EXPECT_EQ(l.ligne, a.ligne);
        EXPECT_EQ(l.sortie, 'C');
        EXPECT_EQ(l.valeur, a.valeur);
        EXPECT_EQ(l.prevuMs, a.prevu);
        EXPECT_GE(l.envoyeMs, l.prevuMs);  // the runner's timer never comes early
        EXPECT_EQ(l.issue, a.issue);
        EXPECT_EQ(l.relu, a.relu);
        if (a.relu) {
            EXPECT_EQ(l.valeurRelue, a.valeurRelue);
        }
    }
    // The next start begins a report of its own.
    Liste({Ev(0, 0, 0, 1, 'B', '+', 30)});
    Form7->ButtonDepartSequence->click();
    ASSERT_TRUE(Attend([] { return !Form7->Timer->enabled(); }, 5000));
    ASSERT_EQ(RapportSequence.Nombre(), 1u);
    EXPECT_EQ(RapportSequence.Ligne(0).ligne, 1);
    EXPECT_EQ(RapportSequence.Ligne(0).sortie, 'B');
}

// Fichier, "Rapport du dernier cycle...": the rows in a table, the summary line, and "Exporter
// CSV..." writing them through the save dialog.
TEST_F(SequenceRapport, TheReportWindowShowsTheRowsAndExportsThemAsCsv) {
    Connecte();
    Form5->OptionsAffDep->setChecked(false);
    Liste({Ev(0, 0, 0, 1, 'A', '+', 50), Ev(0, 0, 0, 1, 'C', '+', 151)});
    Form7->ButtonDepartSequence->click();
    ASSERT_TRUE(Attend([] { return !Form7->Timer->enabled(); }, 5000));
    ASSERT_EQ(RapportSequence.Nombre(), 2u);

    FileDialogRecorder dialogues;
    const std::string chemin = dossier.filePath(QStringLiteral("rapport.csv")).toStdString();
    dialogues.answerNext(chemin);
    std::string resume;
    int lignes = 0;
    std::string cellule;
    PendantModal([&] {
        resume = Form7->FormRapport->Resume->text().toStdString();
        lignes = Form7->FormRapport->Table->rowCount();
        cellule = Form7->FormRapport->Table->item(1, 7)->text().toStdString();
        Form7->FormRapport->ButtonExporter->click();
        Form7->FormRapport->ButtonFermer->click();
    });
    Form7->MenuTempoFichierRapport->trigger();
    EXPECT_EQ(resume.substr(0, 14), "2 événements");
    EXPECT_NE(resume.find(", 1 refusés"), std::string::npos) << resume;
    EXPECT_EQ(lignes, 2);
    EXPECT_EQ(cellule, "saute");
    ASSERT_EQ(dialogues.count(), 1u);
    EXPECT_EQ(dialogues.last().defaultExt, "csv");

    QFile f(QString::fromStdString(chemin));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> csv = f.readAll().split('\n');
    ASSERT_EQ(csv.size(), 4);  // header, two rows, the empty piece after the last LF
    // The spreadsheet's type, shown first.
    EXPECT_EQ(csv[0].toStdString(), EnteteCsvRapport());
    EXPECT_EQ(csv[1].toStdString(),
              ConvertitCsv(LigneCsvRapport(RapportSequence.Ligne(0)), FORMATCSV::Tableur));
    EXPECT_EQ(csv[2].toStdString(),
              ConvertitCsv(LigneCsvRapport(RapportSequence.Ligne(1)), FORMATCSV::Tableur));
    EXPECT_EQ(csv[1].left(8).toStdString(), "1;A;5,0;");
    EXPECT_EQ(boxes.count(), 0u);
}
