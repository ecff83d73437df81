// The run report: what each applied event became, as the link records it for the report's row.
#include <qcustomplot.h>

#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>

#include "fenetres.h"
#include "form1.h"
#include "gui/filedialogrecorder.h"
#include "gui/messageboxrecorder.h"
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

namespace {

LIGNERAPPORT Rangee(int32_t no, char sortie, int32_t valeur, int64_t prevu, int64_t envoye,
                    ISSUEEVENEMENT issue, bool relu, int32_t valeurRelue = 0) {
    LIGNERAPPORT l{};
    l.ligne = no;
    l.sortie = sortie;
    l.valeur = valeur;
    l.prevuMs = prevu;
    l.envoyeMs = envoye;
    l.heure.wHour = 9;
    l.issue = issue;
    l.relu = relu;
    l.valeurRelue = valeurRelue;
    l.cycle = 1;
    return l;
}

// The window on its own, over a report made by hand: rows 0 to 3 as below, then accepted rows
// on A up to `n`.
class FenetreRapportSeule : public ::testing::Test {
  protected:
    void Remplit(int n) {
        rapport.Ajoute(Rangee(1, 'A', 50, 0, 3, ISSUEEVENEMENT::Accepte, true, 50));
        rapport.Ajoute(Rangee(2, 'C', -75, 1000, 1004, ISSUEEVENEMENT::Refuse, true, 20));
        rapport.Ajoute(Rangee(3, 'B', 33, 1500, 1502, ISSUEEVENEMENT::Saute, false));
        rapport.Ajoute(Rangee(4, 'D', 10, 2000, 2030, ISSUEEVENEMENT::Saute, false));
        for (int i = 4; i < n; ++i)
            rapport.Ajoute(Rangee(i + 1, 'A', 10 * (i % 5), 500 * i, 500 * i + 2,
                                  ISSUEEVENEMENT::Accepte, true, 10 * (i % 5)));
        fenetre.Affiche(&rapport);
        fenetre.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenetre));
        fenetre.Graphique->replot();
    }
    // Clicks graph g's point i where the chart draws it.
    void CliquePoint(int g, int i) {
        QCPGraph* courbe = fenetre.Graphique->graph(g);
        ASSERT_LT(i, courbe->dataCount());
        const auto point = courbe->data()->at(i);
        const QPoint ou(static_cast<int>(courbe->keyAxis()->coordToPixel(point->key)),
                        static_cast<int>(courbe->valueAxis()->coordToPixel(point->value)));
        QTest::mouseClick(fenetre.Graphique, Qt::LeftButton, {}, ou);
    }
    int LigneChoisie() const {
        const QModelIndexList rangs = fenetre.Table->selectionModel()->selectedRows();
        return rangs.size() == 1 ? rangs[0].row() : -1;
    }

    MessageBoxRecorder boxes;
    QTemporaryDir dossier;
    RAPPORTCYCLE rapport;
    FenetreRapport fenetre;
};

}  // namespace

// French titles, numbers on the right, refused and skipped rows tinted apart from accepted
// ones, and 25 rows in view at the default size under the chart.
TEST_F(FenetreRapportSeule, TableIsTitledAlignedTintedAndShows25Rows) {
    Remplit(40);
    QTableWidget* t = fenetre.Table;
    QStringList titres;
    for (int c = 0; c < t->columnCount(); ++c) titres << t->horizontalHeaderItem(c)->text();
    EXPECT_EQ(titres.join(QLatin1Char('|')).toStdString(),
              "Ligne|Sortie|Valeur (V)|Prévu (ms)|Envoyé (ms)|Heure|Retard (ms)|Résultat|Relu (V)");
    for (const int c : {0, 2, 3, 4, 6, 8}) {
        SCOPED_TRACE(c);
        EXPECT_TRUE(t->item(1, c)->textAlignment() & Qt::AlignRight);
    }
    EXPECT_TRUE(t->item(1, 7)->textAlignment() & Qt::AlignLeft);
    EXPECT_EQ(t->item(1, 2)->text().toStdString(), "-7.5");

    EXPECT_EQ(t->item(0, 0)->background().style(), Qt::NoBrush);  // accepted: plain
    const QColor refuse = t->item(1, 0)->background().color();
    const QColor saute = t->item(2, 0)->background().color();
    EXPECT_EQ(t->item(1, 0)->background().style(), Qt::SolidPattern);
    EXPECT_EQ(t->item(1, 8)->background().color(), refuse);  // the whole row
    EXPECT_EQ(t->item(2, 0)->background().style(), Qt::SolidPattern);
    EXPECT_NE(refuse, saute);
    EXPECT_EQ(t->item(3, 0)->background().color(), saute);

    // At its default size 25 rows show below the chart.
    fenetre.resize(fenetre.TailleParDefaut());
    fenetre.layout()->activate();
    EXPECT_GE(t->viewport()->height(), 25 * t->rowHeight(0));
    EXPECT_GE(fenetre.Graphique->height(), 300);
    // A screen too short for it gets a window that fits, its top in view.
    FenetreRapport haute;
    const QRect ecran = haute.screen()->availableGeometry();
    haute.resize(900, ecran.height() + 300);
    haute.show();
    EXPECT_LE(haute.height(), ecran.height());
    EXPECT_GE(haute.y(), ecran.y());
    const std::string resume = fenetre.Resume->text().toStdString();
    EXPECT_NE(resume.find("\ndébut 08:59:59.997, durée 19.502 s pour 19.500 s prévues"),
              std::string::npos)
        << resume;
    EXPECT_NE(resume.find("; accepte 37, refuse 1, saute 2"), std::string::npos) << resume;
}

// The chart holds the adapter's series: planned steps and read-back points per output above,
// lateness per outcome below, on one time axis.
TEST_F(FenetreRapportSeule, ChartGraphsHoldThePlanTheReadBackAndTheLateness) {
    Remplit(4);
    QCustomPlot* g = fenetre.Graphique;
    ASSERT_EQ(g->graphCount(), FenetreRapport::kNombreGraphes);
    auto points = [&](int i) {
        std::vector<std::pair<double, double>> p;
        for (auto it = g->graph(i)->data()->constBegin(); it != g->graph(i)->data()->constEnd();
             ++it)
            p.emplace_back(it->key, it->value);
        return p;
    };
    using P = std::vector<std::pair<double, double>>;
    EXPECT_EQ(points(FenetreRapport::kGraphePrevu + 2), (P{{1.0, -7.5}, {2.03, -7.5}}));
    EXPECT_EQ(points(FenetreRapport::kGrapheRelu + 2), (P{{1.004, 2.0}}));
    EXPECT_EQ(points(FenetreRapport::kGrapheRelu + 1), P{});
    EXPECT_EQ(points(FenetreRapport::kGrapheRetard + static_cast<int>(ISSUEEVENEMENT::Saute)),
              (P{{1.502, 2}, {2.03, 30}}));
    EXPECT_EQ(g->graph(FenetreRapport::kGraphePrevu)->lineStyle(), QCPGraph::lsStepLeft);
    EXPECT_NE(g->graph(FenetreRapport::kGrapheRetard)->valueAxis(),
              g->graph(FenetreRapport::kGraphePrevu)->valueAxis());
    EXPECT_EQ(g->graph(FenetreRapport::kGrapheRetard)->keyAxis()->range(),
              g->graph(FenetreRapport::kGraphePrevu)->keyAxis()->range());

    // A new report replaces every series, an absent one empties them.
    fenetre.Affiche(nullptr);
    for (int i = 0; i < g->graphCount(); ++i) EXPECT_EQ(g->graph(i)->dataCount(), 0) << i;
    EXPECT_EQ(fenetre.Table->rowCount(), 0);
}

// Clicking a point of either pane selects the row it came from, also when the table shows only
// the last rows of a long run.
TEST_F(FenetreRapportSeule, ClickingAPointSelectsItsRow) {
    Remplit(12);
    struct Cas {
        const char* nom;
        int graphe, point, ligne;
    } cas[] = {
        {"read back on C", FenetreRapport::kGrapheRelu + 2, 0, 1},
        {"lateness of the unknown output", FenetreRapport::kGrapheRetard + 4, 1, 3},
        {"lateness of an accepted row", FenetreRapport::kGrapheRetard + 0, 5, 8},
        {"read back on A", FenetreRapport::kGrapheRelu + 0, 0, 0},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        CliquePoint(c.graphe, c.point);
        EXPECT_EQ(LigneChoisie(), c.ligne);
    }
}

TEST_F(FenetreRapportSeule, APointOfALongRunSelectsItsRowAmongTheLastShown) {
    Remplit(5003);  // the table shows the last 5000: report rows 3 on
    ASSERT_EQ(fenetre.Table->rowCount(), 5000);
    QCPGraph* retard = fenetre.Graphique->graph(FenetreRapport::kGrapheRetard + 0);
    ASSERT_EQ(retard->dataCount(), 4999);  // accepted rows 4 to 5002
    emit fenetre.Graphique->plottableClick(retard, 10, nullptr);
    EXPECT_EQ(LigneChoisie(), 11);  // report row 14
    EXPECT_EQ(fenetre.Table->item(11, 0)->text().toStdString(), "15");
}

// "Exporter l'image...": the dialog offers PNG and PDF, the name's extension chooses, a name
// without one becomes PNG, a cancel writes nothing, and the chart is as before afterwards.
TEST_F(FenetreRapportSeule, ImageExportWritesPngOrPdf) {
    Remplit(6);
    FileDialogRecorder dialogues;
    struct Cas {
        const char* nom;
        const char* choisi;
        const char* ecrit;
        QByteArray debut;
    } cas[] = {
        {"png", "a.png", "a.png", QByteArray("\x89PNG\r\n", 6)},
        {"pdf", "b.PDF", "b.PDF", QByteArray("%PDF-")},
        {"no extension", "c", "c.png", QByteArray("\x89PNG\r\n", 6)},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        dialogues.answerNext(dossier.filePath(QString::fromLatin1(c.choisi)).toStdString());
        fenetre.ButtonImage->click();
        QFile f(dossier.filePath(QString::fromLatin1(c.ecrit)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.read(c.debut.size()) == c.debut);
        EXPECT_GT(f.size(), 2000);
    }
    ASSERT_EQ(dialogues.count(), 3u);
    EXPECT_EQ(dialogues.last().defaultExt, "png");
    EXPECT_NE(dialogues.last().filter.find("*.png"), std::string::npos);
    EXPECT_NE(dialogues.last().filter.find("*.pdf"), std::string::npos);

    dialogues.cancelNext();
    EXPECT_FALSE(fenetre.ExporteImage());
    EXPECT_EQ(QDir(dossier.path()).entryList(QDir::Files).size(), 3);
    // The summary heads the picture only: the window's chart keeps its legend and two panes.
    EXPECT_EQ(fenetre.Graphique->plotLayout()->rowCount(), 3);
    EXPECT_EQ(boxes.count(), 0u);
}
