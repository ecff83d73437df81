// The sequence window's CSV commands against the simulated supply: an import replaces the list
// and the mode without touching the link, a faulty file changes nothing, an export imports back.
#include <sys/stat.h>

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <cstring>
#include <vector>

#include "../fifo_release.h"
#include "dossierfichiers.h"
#include "fenetres.h"
#include "form1.h"
#include "gui/filedialogrecorder.h"
#include "sequence/form7.h"
#include "sequence/liste.h"

using Cmds = std::vector<std::string>;

// Drives the sequence window's CSV import and export through its menu actions, with a recorder
// supplying the file names a user would pick. The tests load a list, trigger the action, then
// compare the event array, the table cells, the mode items and the message boxes with what is
// expected. The helpers queue the dialog's answer before triggering, because the name is asked for
// while the action runs. Boxes are cleared after the setup, so that what is recorded afterwards
// belongs to the action under test.
class SequenceCsv : public ProgrammeFichiers {
  protected:
    void Importe(const char* nom) {
        dialogues.answerNext(Chemin(nom));
        Form7->MenuTempoFichierImporterCsv->trigger();
    }
    // The type picked in the dialog: 1 the spreadsheet's, 2 ',' and a decimal point.
    void Exporte(const char* nom, int type = 0) {
        // Type 0, the default, leaves the dialog on the type it proposes.
        dialogues.answerNext(Chemin(nom), type);
        Form7->MenuTempoFichierExporterCsv->trigger();
    }
    // Copies all kNombreEvenements slots, used or not, so a later memcmp also catches a change
    // beyond the end of the list.
    static std::vector<EVENEMENT> Tableau() {
        return {Form1->Evenements, Form1->Evenements + kNombreEvenements};
    }
    static std::string Entete() {
        return Form7->Table2->horizontalHeaderItem(0)->text().toStdString();
    }

    FileDialogRecorder dialogues;
};

TEST_F(SequenceCsv, AGoodFileReplacesListAndModeAndLeavesTheLinkAlone) {
    Connecte();
    Liste({Ev(0, 0, 1, 0, 'A', '+', 1), Ev(0, 0, 1, 0, 'A', '+', 2), Ev(0, 0, 1, 0, 'A', '+', 3),
           Ev(0, 0, 1, 0, 'A', '+', 4)});
    // Starts away from row 1, so that finding row 1 current after the import shows that the import
    // moved it.
    Form7->FixeRangeeCourante(3);
    // Mixes what a reader has to accept: a UTF-8 byte order mark, CRLF ends, a comment between two
    // events, and both decimal signs beside the ';' separator.
    Ecrit("bon.csv",
          "\xEF\xBB\xBF# mode: absolu\r\n"
          "temps;sortie;valeur\r\n"
          "12:05:00.0;C;-7,5\r\n"
          "# midi et quart\r\n"
          "12:15:00.5;B;+2.5\r\n");
    OublieCommandes();
    boxes.clear();
    Importe("bon.csv");

    ASSERT_EQ(dialogues.count(), 1u);
    EXPECT_EQ(dialogues.last().title, "Importer CSV...");
    EXPECT_EQ(dialogues.last().filter, "Fichiers CSV (*.csv)|*.csv");
    EXPECT_EQ(dialogues.last().defaultExt, "csv");
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(NombreEvenements(Form1->Evenements), 2);
    EXPECT_EQ(Cellule(1, 1), "12: 5: 0: 0");
    EXPECT_EQ(Cellule(1, 3), "-7.5");
    EXPECT_EQ(Cellule(2, 1), "12:15: 0: 5");
    EXPECT_EQ(Cellule(2, 2), "B");
    // Row 3 held an event of the old four-event list; a shorter import must blank it in the table
    // too.
    EXPECT_EQ(Cellule(3, 3), "");
    EXPECT_EQ(Form7->RangeeCourante(), 1);
    EXPECT_TRUE(Form7->MenuTempoTempsAbsolu->isChecked());
    EXPECT_FALSE(Form7->MenuTempoTempsRelatif->isChecked());
    EXPECT_EQ(Entete(), "HEURE");
    // The mode is stored in each slot, so the unused ones must carry it as well as the two just
    // read.
    for (int k = 0; k < kNombreEvenements; ++k) ASSERT_EQ(Form1->Evenements[k].Mode, kModeAbsolu);
    // The port stayed open and nothing went to the supply: a reconnection would have asked "r?".
    EXPECT_EQ(Form1->Connecte, 1);
    EXPECT_EQ(Commandes(), Cmds{});
}

TEST_F(SequenceCsv, AFaultyFileShowsOneBoxNamingTheLineAndChangesNothing) {
    Connecte();
    Liste({Ev(0, 0, 1, 0, 'A', '+', 1), Ev(0, 0, 1, 0, 'B', '+', 22)});
    const std::vector<EVENEMENT> avant = Tableau();
    std::string plein = "temps;sortie;valeur\n";
    for (int k = 0; k <= kNombreEvenements; ++k) plein += "0.1;C;1\n";
    Ecrit("sortie.csv", "# mode: absolu\ntemps;sortie;valeur\n1:00:00.0;A;1\n2:00:00.0;D;1\n");
    Ecrit("plein.csv", QByteArray::fromStdString(plein));
    // A FIFO has a name like any file, but a plain open for reading would block until a writer
    // came; the import must report it as unreadable instead.
    ASSERT_EQ(mkfifo(Chemin("tube.csv").c_str(), 0644), 0);
    FifoRelease liberation(Chemin("tube.csv"));
    const struct {
        const char* nom;
        const char* texte;
    } cas[] = {
        {"sortie.csv",
         "Ligne 4 du fichier « sortie.csv » : sortie « D » inconnue (A, B ou C). La séquence en "
         "cours est conservée."},
        {"plein.csv",
         "Ligne 1003 du fichier « plein.csv » : plus de 1001 événements. La séquence en cours est "
         "conservée."},
        {"tube.csv",
         "Impossible de lire le fichier « tube.csv ». La séquence en cours est conservée."},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        boxes.clear();
        OublieCommandes();
        Importe(c.nom);
        EXPECT_EQ(Textes(boxes), Cmds{c.texte});
        EXPECT_EQ(boxes.last().caption, "Fichier CSV");
        EXPECT_EQ(boxes.last().icon(), UINT(MB_ICONERROR));
        EXPECT_EQ(std::memcmp(avant.data(), Form1->Evenements, sizeof Form1->Evenements), 0);
        // The array being intact does not prove the display is, so the cell is checked too: 22
        // tenths show as +2.2.
        EXPECT_EQ(Cellule(2, 3), "+2.2");
        EXPECT_TRUE(Form7->MenuTempoTempsRelatif->isChecked());
        EXPECT_EQ(Form1->Connecte, 1);
        EXPECT_EQ(Commandes(), Cmds{});
    }
}

// An absolute sequence typed in the spreadsheet, its mode in cell A1, and a sheet with a titled
// note column, as the spreadsheet saved them.
TEST_F(SequenceCsv, ASpreadsheetsOwnFileImportsOrSaysWhichLineAndColumn) {
    Connecte();
    Liste({Ev(0, 0, 1, 0, 'A', '+', 1)});
    for (const char* nom : {"lo_saisie_absolu.csv", "lo_refus_colonne.csv"}) {
        QFile f(QStringLiteral(ONDRAL_TABLEUR "/") + QString::fromLatin1(nom));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << nom;
        // Copied under the same name because Importe looks for its files through Chemin.
        Ecrit(nom, f.readAll());
    }
    boxes.clear();
    Importe("lo_saisie_absolu.csv");
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_EQ(boxes.count(), 0u) << Textes(boxes).front();
    EXPECT_TRUE(Form7->MenuTempoTempsAbsolu->isChecked());
    EXPECT_EQ(NombreEvenements(Form1->Evenements), 3);
    EXPECT_EQ(Cellule(3, 1), " 8:31: 0: 2");
    EXPECT_EQ(Cellule(2, 3), "-7.5");

    // Taken after the first import: the refusal must keep the sequence just imported, not the one
    // the test began with.
    const std::vector<EVENEMENT> avant = Tableau();
    Importe("lo_refus_colonne.csv");
    EXPECT_EQ(Textes(boxes),
              Cmds{"Ligne 1 du fichier « lo_refus_colonne.csv » : colonne E « commentaire » "
                   "inconnue : l'en-tête attendu est « temps;sortie;valeur » (une colonne sans "
                   "titre est ignorée). La séquence en cours est conservée."});
    EXPECT_EQ(std::memcmp(avant.data(), Form1->Evenements, sizeof Form1->Evenements), 0);
}

TEST_F(SequenceCsv, AnExportImportsBackToTheSameArray) {
    Connecte();
    // Covers each output, both signs and times from zero to 23 hours. The last event is a negative
    // zero, whose sign must survive the text form for the arrays to match byte for byte.
    Liste({Ev(1, 2, 3, 4, 'A', '+', 10), Ev(0, 0, 59, 9, 'B', '+', 55),
           Ev(23, 0, 0, 0, 'C', '-', 75), Ev(0, 0, 0, 0, 'C', '-', 0)});
    Form7->MenuTempoTempsAbsolu->trigger();  // the Mode byte of every slot
    // Must follow the switch to absolute, which rewrites the Mode bytes that memcmp compares.
    const std::vector<EVENEMENT> avant = Tableau();
    boxes.clear();
    // The type shown first, left as it is, then the other one picked.
    Exporte("tableur.csv");
    Exporte("point.csv", 2);
    ASSERT_EQ(dialogues.count(), 2u);
    EXPECT_EQ(dialogues.last().title, "Exporter CSV...");
    EXPECT_EQ(dialogues.last().filter,
              "CSV tableur (; et virgule décimale) (*.csv)|*.csv|"
              "CSV (, et point décimal) (*.csv)|*.csv");
    // This is the type the dialog opened on, not the one picked: it is still 1 although the answer
    // chose 2.
    EXPECT_EQ(dialogues.last().filterIndex, 1);
    EXPECT_EQ(dialogues.last().defaultExt, "csv");
    EXPECT_TRUE(dialogues.last().has(FileDialogRequest::OverwritePrompt));
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(Lit("tableur.csv"),
              "# mode: absolu\ntemps;sortie;valeur\n1:02:03,4;A;+1,0\n0:00:59,9;B;+5,5\n"
              "23:00:00,0;C;-7,5\n0:00:00,0;C;-0,0\n");
    EXPECT_EQ(Lit("point.csv"),
              "# mode: absolu\ntemps,sortie,valeur\n1:02:03.4,A,+1.0\n0:00:59.9,B,+5.5\n"
              "23:00:00.0,C,-7.5\n0:00:00.0,C,-0.0\n");

    for (const char* nom : {"tableur.csv", "point.csv"}) {
        SCOPED_TRACE(nom);
        // Leaves absolute mode first, so that only the file's mode line can bring it back.
        Form7->MenuTempoTempsRelatif->trigger();
        Form7->BitBtn1->click();
        Importe(nom);
        EXPECT_EQ(boxes.count(), 0u);
        EXPECT_TRUE(Form7->MenuTempoTempsAbsolu->isChecked());
        EXPECT_EQ(std::memcmp(avant.data(), Form1->Evenements, sizeof Form1->Evenements), 0);
    }
}

TEST_F(SequenceCsv, AListTheFormatCannotHoldIsNotExported) {
    Connecte();
    // Tenths above 9 from an old file: a time of day that can never come.
    Liste({Ev(1, 0, 0, 0, 'A', '+', 10), Ev(0, 0, 1, 15, 'A', '+', 10)});
    Form7->MenuTempoTempsAbsolu->trigger();
    boxes.clear();
    Exporte("refus.csv");
    // No name was asked for: the answer queued is still there.
    EXPECT_EQ(dialogues.count(), 0u);
    EXPECT_EQ(dialogues.pendingAnswers(), 1u);
    // The event is named by its rank from 1, and its 15 tenths are printed as they stand after the
    // seconds, hence 01.15.
    EXPECT_EQ(Textes(boxes),
              Cmds{"L'événement n°2 ne peut pas s'écrire en CSV : temps « 0:00:01.15 » : pas un "
                   "multiple de 0,1 s. Aucun fichier n'a été écrit."});
    EXPECT_EQ(boxes.last().caption, "Fichier CSV");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Chemin("refus.csv"))));

    // As a duration it is 1 s and 15 tenths, written 2.5 s.
    Form7->MenuTempoTempsRelatif->trigger();
    boxes.clear();
    // Triggered directly, not through Exporte: the answer queued for the refused export is still
    // waiting and names refus.csv. A second one would be left over.
    Form7->MenuTempoFichierExporterCsv->trigger();
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(Lit("refus.csv"),
              "# mode: relatif\ntemps;sortie;valeur\n1:00:00,0;A;+1,0\n0:00:02,5;A;+1,0\n");
}
