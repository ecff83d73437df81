/*
 * Reads sequences of events from CSV text, writes them back, and checks the faults reported on
 * both ways. LitSequenceCsv fills a SEQUENCECSV with the mode, the count and the events, or else a
 * DEFAUTCSV with a line, a fault and a French text. EcritSequenceCsv does the reverse from a list
 * of kNombreEvenements slots that a NoLigne of 0 ends early. Export followed by import must give
 * the same bytes, and files saved by a spreadsheet must read like typed ones.
 */
#include "sequence/csv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../evenement_test.h"
#include "sequence/fichierseq.h"
#include "sequence/liste.h"

namespace {

class SequenceCsv : public ::testing::Test {
  protected:
    // The size goes with the pointer, so NUL bytes inside the text reach the reader. Results stay
    // in the fixture until the next call replaces them.
    bool Lit(const std::string& texte) {
        return LitSequenceCsv(texte.data(), texte.size(), *sequence_, defaut_);
    }

    std::unique_ptr<SEQUENCECSV> sequence_ = std::make_unique<SEQUENCECSV>();
    DEFAUTCSV defaut_;
};

std::string Fichier(const char* mode, const std::string& ligne) {
    // A comment and a blank line before the event, so its line number is 5.
    return std::string("# mode: ") + mode + "\ntemps;sortie;valeur\n# essai\n\n" + ligne + "\n";
}

}  // namespace

TEST_F(SequenceCsv, EventLinesGiveTheirFields) {
    // One time part is seconds, two are minutes and seconds, three start with hours. The first
    // part may pass 59 and is carried over: 90 gives 1 min 30 s and 75:00 gives 1 h 15 min. Values
    // are tenths with the sign kept apart, so -7,5 becomes - and 75, and -0 on C keeps its minus.
    const struct {
        const char* mode;
        const char* ligne;
        EVENEMENT attendu;
    } cas[] = {
        {"relatif", "0:00:01.5;A;+12.5", Ev(0, 0, 1, 5, 'A', '+', 125)},
        {"relatif", "1:02:03.4;B;2", Ev(1, 2, 3, 4, 'B', '+', 20)},
        {"relatif", "02:03.4;C;-7.5", Ev(0, 2, 3, 4, 'C', '-', 75)},
        {"relatif", "1.5;C;-7,5", Ev(0, 0, 1, 5, 'C', '-', 75)},
        {"relatif", "1,5;c;3", Ev(0, 0, 1, 5, 'C', '+', 30)},
        {"relatif", "90;A;0", Ev(0, 1, 30, 0, 'A', '+', 0)},
        {"relatif", "75:00;B;5.5", Ev(1, 15, 0, 0, 'B', '+', 55)},
        {"relatif", "99:59:59.9;C;-0", Ev(99, 59, 59, 9, 'C', '-', 0)},
        {"relatif", "0:0:0.1;a;15.0", Ev(0, 0, 0, 1, 'A', '+', 150)},
        {"relatif", " 0:00:01.0 ; B ; +02.0 ", Ev(0, 0, 1, 0, 'B', '+', 20)},
        {"relatif", "\"0:00:01.0\";\"C\";\"-15\"", Ev(0, 0, 1, 0, 'C', '-', 150)},
        {"absolu", "0:00:00.0;A;1", Ev(0, 0, 0, 0, 'A', '+', 10)},
        {"absolu", "23:59:59.9;C;+15", Ev(23, 59, 59, 9, 'C', '+', 150)},
        {"absolu", "86399.9;B;2.0", Ev(23, 59, 59, 9, 'B', '+', 20)},
        {"ABSOLU", "12:05:00;A;1", Ev(12, 5, 0, 0, 'A', '+', 10)},
        // As a spreadsheet shows its cells: more decimals than a tenth, all zeros after it,
        // durations and times of day, trailing empty fields.
        {"relatif", "00:00,10;A;1,50", Ev(0, 0, 0, 1, 'A', '+', 15)},
        {"relatif", "00:00:01,5;B;3.300", Ev(0, 0, 1, 5, 'B', '+', 33)},
        {"relatif", "00:00:02.30;C;-7,50;;", Ev(0, 0, 2, 3, 'C', '-', 75)},
        {"relatif", "00:01:05;C;+0,000;; ;", Ev(0, 1, 5, 0, 'C', '+', 0)},
        {"absolu", "08:30:00;A;12,5", Ev(8, 30, 0, 0, 'A', '+', 125)},
        {"absolu", "23:59:59,900;B;2,00", Ev(23, 59, 59, 9, 'B', '+', 20)},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.ligne);
        ASSERT_TRUE(Lit(Fichier(c.mode, c.ligne))) << defaut_.texte;
        ASSERT_EQ(sequence_->nombre, 1);
        const uint8_t mode = c.mode[0] == 'r' ? kModeRelatif : kModeAbsolu;
        EXPECT_EQ(sequence_->mode, mode);
        EVENEMENT attendu = c.attendu;
        attendu.Mode = mode;
        // The reader stamps the mode on each event and numbers events from 1. The comparison
        // covers the whole record, so these two fields must be set on the expected one as well.
        attendu.NoLigne = 1;
        EXPECT_EQ(std::memcmp(&sequence_->evenements[0], &attendu, sizeof attendu), 0);
    }
}

TEST_F(SequenceCsv, FileShapesThatRead) {
    // The limit of 1024 leaves out the line end: # and 1023 x make exactly 1024. A header without
    // events is a good, empty sequence. When commas separate the fields, a decimal comma has to be
    // quoted.
    const struct {
        const char* nom;
        std::string texte;
        uint8_t mode;
        int nombre;
    } cas[] = {
        {"no mode line is relative", "temps;sortie;valeur\n1.0;A;1\n", kModeRelatif, 1},
        {"BOM, CRLF, any case", "\xEF\xBB\xBF#MODE :  Absolu\r\nTEMPS;Sortie;VALEUR\r\n1.0;A;1\r\n",
         kModeAbsolu, 1},
        {"comma separator, quoted comma decimal", "temps,sortie,valeur\n1.0,C,\"-7,5\"\n2,B,3\n",
         kModeRelatif, 2},
        {"header alone", "# mode: absolu\ntemps;sortie;valeur\n", kModeAbsolu, 0},
        {"no final line end", "temps;sortie;valeur\n1.0;A;1", kModeRelatif, 1},
        {"comments and blanks between events", "temps;sortie;valeur\n  # x\n\t\n1;A;1\n\n2;A;1\n",
         kModeRelatif, 2},
        {"a line of exactly 1024 bytes",
         "temps;sortie;valeur\n#" + std::string(1023, 'x') + "\n1;A;1\n", kModeRelatif, 1},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        ASSERT_TRUE(Lit(c.texte)) << defaut_.ligne << ": " << defaut_.texte;
        EXPECT_EQ(sequence_->mode, c.mode);
        EXPECT_EQ(sequence_->nombre, c.nombre);
    }
    // Columns in another order.
    ASSERT_TRUE(Lit("Sortie;Valeur;Temps\nC;-7.5;0:00:02.0\n"));
    EXPECT_EQ(sequence_->evenements[0].Seconde, 2);
    EXPECT_EQ(sequence_->evenements[0].Valeur, 75);
}

TEST_F(SequenceCsv, FaultyLinesNameTheirLineAndFault) {
    // Temps means the time cannot be read; the other time faults mean it was read but does not
    // fit. 1:60:00.0 is unreadable because only the first part may pass 59, while 360000 s is
    // exactly 100 h, just past the longest duration of 99:59:59.9. Twenty digits also give
    // DureeLongue, so a huge number must not wrap into a valid one.
    const struct {
        const char* mode;
        // A std::string because the last row contains NUL bytes, at which a C string would end.
        std::string ligne;
        // An empty field with text after it is judged as its own column, so 1;;1 is a fault of the
        // output. Empty fields at the end count as absent, which makes 1;C; a Champs fault and not
        // a Valeur one.
        FAUTECSV faute;
    } cas[] = {
        {"relatif", "abc;A;1", FAUTECSV::Temps},
        {"relatif", "1:60:00.0;A;1", FAUTECSV::Temps},
        {"relatif", "1:00:60;A;1", FAUTECSV::Temps},
        {"relatif", "1:000:00;A;1", FAUTECSV::Temps},
        {"relatif", "1.25;A;1", FAUTECSV::Temps},
        {"relatif", "00:00,15;A;1", FAUTECSV::Temps},
        {"absolu", "08:31:00,25;A;1", FAUTECSV::Temps},
        {"relatif", "1.;A;1", FAUTECSV::Temps},
        {"relatif", "1:2:3:4;A;1", FAUTECSV::Temps},
        {"relatif", "-1.0;A;1", FAUTECSV::Temps},
        {"relatif", ";A;1", FAUTECSV::Temps},
        {"relatif", "0:00:00.0;A;1", FAUTECSV::DureeNulle},
        {"relatif", "0;A;1", FAUTECSV::DureeNulle},
        {"relatif", "100:00:00.0;A;1", FAUTECSV::DureeLongue},
        {"relatif", "360000;A;1", FAUTECSV::DureeLongue},
        {"relatif", "99999999999999999999;A;1", FAUTECSV::DureeLongue},
        {"absolu", "24:00:00.0;A;1", FAUTECSV::HeureDuJour},
        {"absolu", "86400;A;1", FAUTECSV::HeureDuJour},
        {"relatif", "1;D;1", FAUTECSV::Sortie},
        {"relatif", "1;AB;1", FAUTECSV::Sortie},
        {"relatif", "1;;1", FAUTECSV::Sortie},
        {"relatif", "1;C;12.55", FAUTECSV::Decimales},
        {"relatif", "1;C;3.51", FAUTECSV::Decimales},
        {"relatif", "1;C;1,55", FAUTECSV::Decimales},
        {"relatif", "1;C;abc", FAUTECSV::Valeur},
        {"relatif", "1;C;1.", FAUTECSV::Valeur},
        {"relatif", "1;C;.5", FAUTECSV::Valeur},
        {"relatif", "1;C;", FAUTECSV::Champs},
        {"relatif", "1;C;1 V", FAUTECSV::Valeur},
        {"relatif", "1;A;15.1", FAUTECSV::Plage},
        {"relatif", "1;A;-0", FAUTECSV::Plage},
        {"relatif", "1;B;1.9", FAUTECSV::Plage},
        {"relatif", "1;B;5.6", FAUTECSV::Plage},
        {"relatif", "1;B;-3", FAUTECSV::Plage},
        {"relatif", "1;C;-15.1", FAUTECSV::Plage},
        {"relatif", "1;C;99999999999", FAUTECSV::Plage},
        {"relatif", "1;C", FAUTECSV::Champs},
        {"relatif", "1;C;1;x", FAUTECSV::Champs},
        {"relatif", "1;;;", FAUTECSV::Champs},
        {"relatif", "\"1;C;1", FAUTECSV::Guillemet},
        {"relatif", "\"1\"x;C;1", FAUTECSV::Guillemet},
        {"relatif", "1;C\";1", FAUTECSV::Guillemet},
        {"relatif", "# mode: absolu", FAUTECSV::Mode},
        {"relatif", std::string("\0;\0;\0", 5), FAUTECSV::Temps},  // NUL is no separator
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.ligne);
        EXPECT_FALSE(Lit(Fichier(c.mode, c.ligne)));
        EXPECT_EQ(defaut_.ligne, 5);
        EXPECT_EQ(defaut_.faute, c.faute) << defaut_.texte;
        EXPECT_NE(defaut_.texte[0], '\0');
    }
    // The texts are compared whole, and they quote the field as it was typed, with its own decimal
    // mark.
    ASSERT_FALSE(Lit(Fichier("relatif", "1;D;1")));
    EXPECT_STREQ(defaut_.texte, "sortie « D » inconnue (A, B ou C)");
    // In tenths, A takes 0 to 150, B takes 20 to 55, and C takes up to 150 with either sign. A
    // minus on A is out of range even before 0, though C accepts -0.
    ASSERT_FALSE(Lit(Fichier("relatif", "1;A;15.1")));
    EXPECT_STREQ(defaut_.texte, "valeur « 15.1 » hors de la plage de la sortie A (0 à 15,0 V)");
    ASSERT_FALSE(Lit(Fichier("relatif", "1;C;1,55")));
    EXPECT_STREQ(defaut_.texte, "1,55 V n'est pas un multiple de 0,1 V");
    ASSERT_FALSE(Lit(Fichier("absolu", "08:31:00,25;A;1")));
    EXPECT_STREQ(defaut_.texte, "temps « 08:31:00,25 » : pas un multiple de 0,1 s");
    ASSERT_FALSE(Lit(Fichier("relatif", "1;A")));
    EXPECT_STREQ(defaut_.texte, "champ « valeur » absent (colonne C vide)");
}

TEST_F(SequenceCsv, WhatASpreadsheetAddsToTheLinesIsTaken) {
    // Rows padded with separators, quoted text cells and rows of separators alone must change
    // nothing. A column with an empty title is skipped whatever its cells hold, but it has to
    // exist in the header: 1;à froid;A;1;;vu has six fields under six titles, whereas 1;C;1;x
    // under three titles is refused.
    const struct {
        const char* nom;
        std::string texte;
        uint8_t mode;
        int nombre;
    } cas[] = {
        {"mode line padded to the widest row", "# mode: absolu;;\ntemps;sortie;valeur\n8:00;A;1\n",
         kModeAbsolu, 1},
        {"mode line padded with ','", "# mode: absolu,,\r\ntemps,sortie,valeur,\r\n8:00,A,1,\r\n",
         kModeAbsolu, 1},
        {"every text cell quoted",
         "\"# mode: absolu\";;\n\"temps\";\"sortie\";\"valeur\"\n\"8:00:00,0\";\"A\";1,5\n",
         kModeAbsolu, 1},
        {"a quoted comment", "temps;sortie;valeur\n\"# note\";;\n1;A;1\n", kModeRelatif, 1},
        {"blank rows of separators and blanks",
         "temps;sortie;valeur\n;;\n1;A;1\n ; ;\t\n;;;;;;;;;;;;\n2;A;1\n", kModeRelatif, 2},
        {"a blank row before the header", ";;\ntemps;sortie;valeur\n1;A;1\n", kModeRelatif, 1},
        {"notes under empty titles, beside and between the columns",
         "temps;;sortie;valeur;;\n1;à froid;A;1;;vu\n2;;B;3;x;\n", kModeRelatif, 2},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        ASSERT_TRUE(Lit(c.texte)) << defaut_.ligne << ": " << defaut_.texte;
        EXPECT_EQ(sequence_->mode, c.mode);
        EXPECT_EQ(sequence_->nombre, c.nombre);
    }
    // The columns are found past an ignored one.
    ASSERT_TRUE(Lit("temps;;sortie;valeur\n1;note;C;-2,5\n"));
    EXPECT_EQ(sequence_->evenements[0].Sortie, 'C');
    EXPECT_EQ(sequence_->evenements[0].Valeur, 25);
}

TEST_F(SequenceCsv, AHeaderFaultNamesTheColumnByItsLetterAndShowsItsTitle) {
    // Columns are named as a spreadsheet names them. In the second row 23 separators follow
    // valeur, the third column, so note is column 26, or Z; one separator more makes it column 27,
    // or AA. A tab inside a title is shown as \t so that it can be seen.
    const struct {
        std::string entete;
        const char* texte;
    } cas[] = {
        {"temps;sortie;valeur;;commentaire",
         "colonne E « commentaire » inconnue : l'en-tête attendu est « temps;sortie;valeur » "
         "(une colonne sans titre est ignorée)"},
        {"temps;sortie;valeur" + std::string(22, ';') + ";note",
         "colonne Z « note » inconnue : l'en-tête attendu est « temps;sortie;valeur » (une "
         "colonne sans titre est ignorée)"},
        {"temps;sortie;valeur" + std::string(23, ';') + ";note",
         "colonne AA « note » inconnue : l'en-tête attendu est « temps;sortie;valeur » (une "
         "colonne sans titre est ignorée)"},
        {"temps;sor\ttie;valeur",
         "colonne B « sor\\ttie » inconnue : l'en-tête attendu est « temps;sortie;valeur » (une "
         "colonne sans titre est ignorée)"},
        {"durée;sortie;valeur",
         "colonne A « durée » inconnue : l'en-tête attendu est « temps;sortie;valeur » (une "
         "colonne sans titre est ignorée)"},
        {"temps;sortie;\"temps\";valeur", "colonnes A et C : « temps » en double"},
        {"# mode: relatif;x", "la ligne « # mode: » ne contient rien d'autre que le mode"},
        {"\"# mode: relatif\";x", "la ligne « # mode: » ne contient rien d'autre que le mode"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.entete);
        ASSERT_FALSE(Lit(c.entete + "\n1;A;1\n"));
        EXPECT_EQ(defaut_.ligne, 1);
        EXPECT_STREQ(defaut_.texte, c.texte);
    }
}

TEST_F(SequenceCsv, FaultyFilesNameTheirLineAndFault) {
    std::string plein = "temps;sortie;valeur\n";
    for (int k = 0; k < kNombreEvenements; ++k) plein += "0.1;B;3\n";
    const struct {
        const char* nom;
        std::string texte;
        int ligne;
        FAUTECSV faute;
    } cas[] = {
        {"empty", "", 1, FAUTECSV::Entete},
        {"comments only", "# a\n\n# b\n", 4, FAUTECSV::Entete},
        {"no header", "1.0;A;1\n", 1, FAUTECSV::Colonne},
        {"unknown column", "# mode: absolu\ntemps;sortie;volts\n", 2, FAUTECSV::Colonne},
        {"missing column", "temps;sortie\n", 1, FAUTECSV::Colonne},
        {"repeated column", "temps;valeur;TEMPS\n", 1, FAUTECSV::Colonne},
        {"fourth column", "temps;sortie;valeur;note\n", 1, FAUTECSV::Colonne},
        {"unknown mode", "# mode: relative\ntemps;sortie;valeur\n", 1, FAUTECSV::Mode},
        {"mode after a blank line", "\n# mode: absolu\ntemps;sortie;valeur\n", 2, FAUTECSV::Mode},
        {"unquoted comma decimal with ','", "temps,sortie,valeur\n1.0,C,-7,5\n", 2,
         FAUTECSV::Champs},
        {"1002 events", plein + "0.1;B;3\n", 1003, FAUTECSV::TropDEvenements},
        {"a line of 1025 bytes", "temps;sortie;valeur\n#" + std::string(1024, 'x') + "\n", 2,
         FAUTECSV::LigneLongue},
        {"1025 bytes with CRLF", "temps;sortie;valeur\r\n1;A;1" + std::string(1020, ' ') + "\r\n",
         2, FAUTECSV::LigneLongue},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_FALSE(Lit(c.texte));
        EXPECT_EQ(defaut_.ligne, c.ligne);
        EXPECT_EQ(defaut_.faute, c.faute) << defaut_.texte;
    }
    // The two-field hint says how to write a comma decimal with ','.
    ASSERT_FALSE(Lit("temps,sortie,valeur\n1.0,C,-7,5\n"));
    EXPECT_NE(std::string(defaut_.texte).find("\"-7,5\""), std::string::npos) << defaut_.texte;
    // 1001 events are the most.
    ASSERT_TRUE(Lit(plein));
    EXPECT_EQ(sequence_->nombre, kNombreEvenements);
    // NoLigne counts from 1 and the array from 0, so the last slot carries the number 1001.
    EXPECT_EQ(sequence_->evenements[kDernierEvenement].NoLigne, kNombreEvenements);
}

TEST_F(SequenceCsv, AFileOverTheSizeLimitIsRefusedAtTheLineTheLimitCuts) {
    // Comment lines of 1000 bytes and their LF: the limit falls inside line 2097.
    const std::string commentaire = "#" + std::string(999, 'x') + "\n";
    std::string texte = "temps;sortie;valeur\n";
    while (texte.size() <= kTailleMaxCsv) texte += commentaire;
    EXPECT_FALSE(Lit(texte));
    EXPECT_EQ(defaut_.faute, FAUTECSV::FichierLong);
    // The header takes 20 bytes and each comment 1001. The division gives the whole comments below
    // the limit, 2095; the header and the line that is cut add one each, which makes 2097.
    EXPECT_EQ(defaut_.ligne, 1 + static_cast<int>((kTailleMaxCsv - 20) / 1001) + 1);
    // At the limit exactly it reads.
    texte.resize(kTailleMaxCsv);
    // The cut leaves a shorter comment with no line end and no event at all, and that still reads:
    // the limit itself is allowed.
    EXPECT_TRUE(Lit(texte)) << defaut_.texte;
}

TEST_F(SequenceCsv, ExportWritesTheModeTheHeaderAndOneLinePerEvent) {
    std::vector<EVENEMENT> liste(kNombreEvenements);
    liste[0] = Ev(0, 0, 1, 5, 'A', '+', 125);
    liste[1] = Ev(1, 2, 3, 0, 'C', '-', 75);
    liste[2] = Ev(0, 0, 2, 0, 'C', '-', 0);
    // The slots that get no number keep NoLigne at 0, which ends the list after three events.
    for (int k = 0; k < 3; ++k) liste[k].NoLigne = k + 1;
    std::string texte;
    DEFAUTCSV defaut;
    ASSERT_TRUE(EcritSequenceCsv(liste.data(), kModeRelatif, texte, defaut));
    // The sign is written even when it is a plus, and one decimal even when it is zero: 125 gives
    // +12.5. Hours are not padded, minutes and seconds are.
    EXPECT_EQ(texte,
              "# mode: relatif\ntemps;sortie;valeur\n0:00:01.5;A;+12.5\n1:02:03.0;C;-7.5\n"
              "0:00:02.0;C;-0.0\n");
    // The same list is written under the other mode, so the mode line follows the argument.
    ASSERT_TRUE(EcritSequenceCsv(liste.data(), kModeAbsolu, texte, defaut));
    EXPECT_EQ(texte.substr(0, 15), "# mode: absolu\n");
    // A 0 in the first slot empties the list, although the next two slots still hold numbered
    // events.
    liste[0].NoLigne = 0;
    ASSERT_TRUE(EcritSequenceCsv(liste.data(), kModeAbsolu, texte, defaut));
    EXPECT_EQ(texte, "# mode: absolu\ntemps;sortie;valeur\n");
}

TEST_F(SequenceCsv, ExportThenImportGivesBackTheSameImage) {
    for (const uint8_t mode : {kModeRelatif, kModeAbsolu}) {
        // The cast is needed because a uint8_t would be printed as a character.
        SCOPED_TRACE(static_cast<int>(mode));
        // A full list of every output's bounds and varied times, and then a short one whose
        // unlisted slots hold stale events.
        const EVENEMENT modeles[] = {
            Ev(0, 0, 0, 1, 'A', '+', 0),   Ev(23, 59, 59, 9, 'A', '+', 150),
            Ev(12, 5, 0, 0, 'B', '+', 20), Ev(0, 0, 59, 0, 'B', '+', 55),
            Ev(1, 0, 0, 0, 'C', '-', 150), Ev(0, 30, 0, 3, 'C', '+', 150),
            Ev(9, 9, 9, 9, 'C', '-', 0),   Ev(0, 1, 0, 0, 'C', '+', 0),
        };
        // 1001 fills the list and leaves no slot for an end marker; 0 puts the marker in the first
        // slot. The eight models have a time above zero and below 24 h, so the same list is valid
        // in both modes.
        for (const int n : {kNombreEvenements, 5, 0}) {
            SCOPED_TRACE(n);
            std::vector<EVENEMENT> liste(kNombreEvenements);
            for (int k = 0; k < kNombreEvenements; ++k) {
                liste[k] = modeles[k % 8];
                liste[k].NoLigne = k < n ? k + 1 : 0;
            }
            FixeMode(liste.data(), mode);
            std::string texte;
            DEFAUTCSV defaut;
            ASSERT_TRUE(EcritSequenceCsv(liste.data(), mode, texte, defaut)) << defaut.texte;
            ASSERT_TRUE(Lit(texte)) << defaut_.ligne << ": " << defaut_.texte;
            EXPECT_EQ(sequence_->mode, mode);
            // Applied as the window applies it: the records, the end marker, the mode.
            std::vector<EVENEMENT> relue = liste;
            // Only the records that were read are passed, which is no bytes at all when n is 0.
            // relue starts as a copy of liste, so the stale events after the end marker can match
            // in the comparison of the full file size.
            ChargeImageSequence(reinterpret_cast<const uint8_t*>(sequence_->evenements),
                                sequence_->nombre * sizeof(EVENEMENT), relue.data());
            FixeMode(relue.data(), mode);
            EXPECT_EQ(std::memcmp(relue.data(), liste.data(), kTailleFichierSequence), 0);
        }
    }
}

TEST_F(SequenceCsv, ExportCarriesDurationsAndRefusesWhatTheFormatCannotHold) {
    std::vector<EVENEMENT> liste(kNombreEvenements);
    // A duration is written from its total: 1 s and 15 tenths make 2.5 s, and 75 s become
    // 0:01:15.0. A time of day is not carried over in this way, so the same two times are refused
    // in absolute mode further down.
    liste[0] = Ev(0, 0, 1, 15, 'A', '+', 10);  // an old file's tenths
    liste[1] = Ev(0, 0, 75, 0, 'A', '+', 10);
    liste[0].NoLigne = 1;
    liste[1].NoLigne = 2;
    std::string texte;
    DEFAUTCSV defaut;
    ASSERT_TRUE(EcritSequenceCsv(liste.data(), kModeRelatif, texte, defaut));
    EXPECT_EQ(texte, "# mode: relatif\ntemps;sortie;valeur\n0:00:02.5;A;+1.0\n0:01:15.0;A;+1.0\n");

    // Event 1 is good in both modes; event 2 is the one refused.
    liste[0] = Ev(0, 0, 1, 0, 'A', '+', 10);
    liste[0].NoLigne = 1;

    // The writer is stricter than the reader about the output: a is refused, although the reader
    // turns it into A. The sign is checked as a character, since 1 written before 0.0 would come
    // back as 10.0.
    const struct {
        const char* nom;
        uint8_t mode;
        EVENEMENT e;
        FAUTECSV faute;
    } cas[] = {
        {"time of day with tenths 15", kModeAbsolu, Ev(0, 0, 1, 15, 'A', '+', 10), FAUTECSV::Temps},
        {"time of day 24 h", kModeAbsolu, Ev(24, 0, 0, 0, 'A', '+', 10), FAUTECSV::HeureDuJour},
        {"time of day 75 s", kModeAbsolu, Ev(0, 0, 75, 0, 'A', '+', 10), FAUTECSV::Temps},
        {"negative minute", kModeAbsolu, Ev(0, -1, 0, 0, 'A', '+', 10), FAUTECSV::Temps},
        {"zero duration", kModeRelatif, Ev(0, 0, 0, 0, 'A', '+', 10), FAUTECSV::DureeNulle},
        {"negative duration", kModeRelatif, Ev(0, 0, -5, 0, 'A', '+', 10), FAUTECSV::DureeNulle},
        {"100 h", kModeRelatif, Ev(100, 0, 0, 0, 'A', '+', 10), FAUTECSV::DureeLongue},
        {"output D", kModeRelatif, Ev(0, 0, 1, 0, 'D', '+', 10), FAUTECSV::Sortie},
        {"output ;", kModeRelatif, Ev(0, 0, 1, 0, ';', '+', 10), FAUTECSV::Sortie},
        {"output a", kModeRelatif, Ev(0, 0, 1, 0, 'a', '+', 10), FAUTECSV::Sortie},
        {"output NUL", kModeRelatif, Ev(0, 0, 1, 0, '\0', '+', 10), FAUTECSV::Sortie},
        {"16 V on C", kModeRelatif, Ev(0, 0, 1, 0, 'C', '-', 160), FAUTECSV::Plage},
        {"minus on A", kModeRelatif, Ev(0, 0, 1, 0, 'A', '-', 10), FAUTECSV::Plage},
        {"sign *", kModeRelatif, Ev(0, 0, 1, 0, 'C', '*', 10), FAUTECSV::Valeur},
        {"sign 1, which would read +10.0", kModeRelatif, Ev(0, 0, 1, 0, 'A', '1', 0),
         FAUTECSV::Valeur},
        {"negative magnitude", kModeRelatif, Ev(0, 0, 1, 0, 'C', '+', -5), FAUTECSV::Valeur},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        liste[1] = c.e;
        liste[1].NoLigne = 2;
        // Event 1 is good and comes first, so a writer that filled the caller's string as it went
        // would be caught: a refusal must leave the string as it was.
        texte = "inchangé";
        EXPECT_FALSE(EcritSequenceCsv(liste.data(), c.mode, texte, defaut));
        EXPECT_EQ(defaut.ligne, 2);
        EXPECT_EQ(defaut.faute, c.faute) << defaut.texte;
        EXPECT_EQ(texte, "inchangé");
    }
}

// Files the spreadsheet wrote itself (tests/tableur/refait.sh), each read as the window and
// ondral-run read them: this program's exports opened and saved back, and sheets typed by hand.
TEST_F(SequenceCsv, TheSpreadsheetsOwnExportsRead) {
    // EXPECT_ is used because ASSERT_ cannot return from a lambda that gives a string. A file that
    // does not open yields empty text, which Lit then refuses. Binary mode keeps the line ends as
    // they were saved.
    const auto contenu = [](const std::string& nom) {
        std::ifstream f(std::string(ONDRAL_TABLEUR) + "/" + nom, std::ios::binary);
        EXPECT_TRUE(f) << nom;
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    const EVENEMENT ancienne[] = {Ev(0, 0, 1, 5, 'A', '+', 125), Ev(0, 0, 0, 1, 'B', '+', 20),
                                  Ev(0, 1, 2, 3, 'C', '-', 75)};
    const struct {
        const char* fichier;
        uint8_t mode;
        std::vector<EVENEMENT> attendus;
    } cas[] = {
        {"lo_fenetre_ancienne.csv", kModeRelatif, {std::begin(ancienne), std::end(ancienne)}},
        {"lo_fenetre_guillemets.csv", kModeRelatif, {std::begin(ancienne), std::end(ancienne)}},
        // Read as numbers, saved with the sheet's own formats; the sign of -0,0 is lost there.
        {"lo_export_tableur.csv",
         kModeRelatif,
         {Ev(0, 0, 1, 5, 'A', '+', 125), Ev(0, 0, 0, 1, 'B', '+', 20), Ev(1, 2, 3, 4, 'C', '-', 75),
          Ev(0, 0, 2, 0, 'C', '+', 0)}},
        {"lo_export_point.csv",
         kModeAbsolu,
         {Ev(8, 30, 0, 0, 'A', '+', 125), Ev(8, 30, 1, 5, 'C', '-', 75),
          Ev(23, 59, 59, 9, 'B', '+', 55)}},
        {"lo_saisie_relatif.csv",
         kModeRelatif,
         {Ev(0, 0, 0, 1, 'A', '+', 15), Ev(0, 0, 1, 5, 'B', '+', 33), Ev(0, 0, 2, 3, 'C', '-', 75),
          Ev(0, 0, 5, 0, 'A', '+', 0)}},
        {"lo_saisie_absolu.csv",
         kModeAbsolu,
         {Ev(8, 30, 0, 0, 'A', '+', 125), Ev(8, 30, 1, 5, 'C', '-', 75),
          Ev(8, 31, 0, 2, 'B', '+', 20)}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.fichier);
        ASSERT_TRUE(Lit(contenu(c.fichier))) << defaut_.ligne << ": " << defaut_.texte;
        EXPECT_EQ(sequence_->mode, c.mode);
        // Must hold before the loop, which indexes attendus by the count that was read.
        ASSERT_EQ(sequence_->nombre, static_cast<int>(c.attendus.size()));
        for (int k = 0; k < sequence_->nombre; ++k) {
            SCOPED_TRACE(k);
            EVENEMENT attendu = c.attendus[k];
            attendu.Mode = c.mode;
            attendu.NoLigne = k + 1;
            EXPECT_EQ(std::memcmp(&sequence_->evenements[k], &attendu, sizeof attendu), 0);
        }
    }
    // The texts are those expected above for the same faults in typed lines, so a file from the
    // spreadsheet gets the same messages.
    const struct {
        const char* fichier;
        int ligne;
        const char* texte;
    } refus[] = {
        {"lo_refus_155.csv", 3, "1,55 V n'est pas un multiple de 0,1 V"},
        {"lo_refus_centiemes.csv", 4, "temps « 08:31:00,25 » : pas un multiple de 0,1 s"},
        {"lo_refus_colonne.csv", 1,
         "colonne E « commentaire » inconnue : l'en-tête attendu est « temps;sortie;valeur » "
         "(une colonne sans titre est ignorée)"},
    };
    for (const auto& c : refus) {
        SCOPED_TRACE(c.fichier);
        EXPECT_FALSE(Lit(contenu(c.fichier)));
        EXPECT_EQ(defaut_.ligne, c.ligne);
        EXPECT_STREQ(defaut_.texte, c.texte);
    }
}
