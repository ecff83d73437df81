// Sequence files the window must refuse without touching the list or the disk (FIFOs, files
// without one whole record, files it may not write), and a load during a run whose link does
// not come back.
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../fifo_release.h"
#include "../file_size_limit.h"
#include "dossierfichiers.h"
#include "fenetres.h"
#include "form1.h"
#include "gui/filedialogrecorder.h"
#include "gui/vcltimer.h"
#include "sequence/form7.h"
#include "sequence/liste.h"

using Cmds = std::vector<std::string>;

class SequenceFichiersLimites : public ProgrammeFichiers {
  protected:
    void Charge(const char* nom) {
        dialogues.answerNext(Chemin(nom));
        Form7->MenuTempoFichierOuvrir->trigger();
    }
    void Enregistre(const char* nom) {
        dialogues.answerNext(Chemin(nom));
        Form7->MenuTempoFichierEnregistrersous->trigger();
    }

    FileDialogRecorder dialogues;
};

TEST_F(SequenceFichiersLimites, FilesWithoutOneWholeRecordOrThatAreFifosLeaveTheListAsItWas) {
    Connecte();
    Liste({Ev(0, 0, 1, 0, 'A', '+', 1), Ev(0, 0, 1, 0, 'B', '+', 22)});
    const std::vector<EVENEMENT> avant(Form1->Evenements, Form1->Evenements + kNombreEvenements);
    Ecrit("vide.seq", QByteArray());
    Ecrit("court.seq", QByteArray(31, '\x01'));
    ASSERT_EQ(mkfifo(Chemin("tube.seq").c_str(), 0644), 0);
    FifoRelease liberation(Chemin("tube.seq"));
    const struct {
        const char* nom;
        const char* texte;
    } cas[] = {
        {"vide.seq",
         "Le fichier « vide.seq » ne contient aucun événement entier. La séquence en cours est "
         "conservée."},
        {"court.seq",
         "Le fichier « court.seq » ne contient aucun événement entier. La séquence en cours est "
         "conservée."},
        {"tube.seq",
         "Impossible de lire le fichier « tube.seq ». La séquence en cours est conservée."},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        boxes.clear();
        Charge(c.nom);
        EXPECT_EQ(Textes(boxes), Cmds{c.texte});
        EXPECT_EQ(boxes.last().caption, "Fichier séquence");
        EXPECT_EQ(boxes.last().icon(), UINT(MB_ICONERROR));
        EXPECT_EQ(std::memcmp(avant.data(), Form1->Evenements, sizeof Form1->Evenements), 0);
        EXPECT_EQ(Cellule(2, 3), "+2.2");
        EXPECT_EQ(Form1->Connecte, 1);
    }
}

TEST_F(SequenceFichiersLimites, ASaveOntoAFileWeMayNotWriteIsRefusedAfterTheQuestion) {
    constexpr uid_t kAutre = 54321;
    Connecte();
    Liste({Ev(0, 0, 1, 0, 'C', '+', 10)});
    Ecrit("lecture.seq", "lecture");
    ASSERT_EQ(chmod(Chemin("lecture.seq").c_str(), 0444), 0);
    Ecrit("autrui.seq", "autrui");
    const bool autrui = chown(Chemin("autrui.seq").c_str(), kAutre, kAutre) == 0;
    const struct {
        const char* nom;
        QByteArray contenu;
    } cas[] = {{"lecture.seq", "lecture"}, {"autrui.seq", "autrui"}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        if (std::strcmp(c.nom, "autrui.seq") == 0 && !autrui) continue;  // needs root
        boxes.clear();
        boxes.answerNext(IDYES);  // "... existe déjà. Voulez-vous le remplacer ?"
        Enregistre(c.nom);
        ASSERT_EQ(boxes.count(), 2u);
        EXPECT_EQ(boxes.boxes()[0].buttons(), UINT(MB_YESNO));
        EXPECT_EQ(boxes.last().text, std::string("Impossible d'enregistrer le fichier « ") + c.nom +
                                         " ». Le fichier existant n'a pas été modifié.");
        EXPECT_EQ(boxes.last().caption, "Fichier séquence");
        EXPECT_EQ(Lit(c.nom), c.contenu);
    }
}

// A new file whose writing fails (here a file size limit, which holds for root too) was never
// there: the box says it could not be written, not that an existing one was kept.
TEST_F(SequenceFichiersLimites, ANewFileThatCannotBeWrittenIsSaidSo) {
    Connecte();
    Liste({Ev(0, 0, 1, 0, 'C', '+', 10)});
    boxes.clear();
    {
        FileSizeLimit limite(4096);
        ASSERT_TRUE(limite.ok());
        Enregistre("nouveau.seq");
    }
    EXPECT_EQ(Textes(boxes), Cmds{"Impossible d'enregistrer le fichier « nouveau.seq ». Le "
                                  "fichier n'a pas pu être écrit."});
    EXPECT_EQ(boxes.last().caption, "Fichier séquence");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Chemin("nouveau.seq"))));
}

// A load closes the link and opens it again; a run goes on only if the link came back, and
// otherwise ends as "Arrêt" ends it, every command of the window offered again.
TEST_F(SequenceFichiersLimites, ALoadDuringARunStopsItWhenTheLinkDoesNotComeBack) {
    for (const bool portPresent : {true, false}) {
        SCOPED_TRACE(portPresent);
        if (Form1) DetruitFenetres();
        setenv("ONDRAL_COM1", supply.devicePath().c_str(), 1);
        Connecte();
        Liste({Ev(0, 0, 30, 0, 'C', '+', 10), Ev(0, 0, 30, 0, 'C', '+', 20)});
        Form7->ButtonDepartSequenceBoucle->click();
        // The first tick disables the table.
        ASSERT_TRUE(Attend([] { return !Form7->Table2->isEnabled(); }, 3000));
        if (!portPresent) setenv("ONDRAL_COM1", "/nonexistent/ondral-no-port", 1);
        boxes.clear();
        dialogues.cancelNext();
        Form7->MenuTempoFichierOuvrir->trigger();

        EXPECT_EQ(Form1->Connecte, portPresent ? 1 : 0);
        EXPECT_EQ(Form7->Timer->enabled(), portPresent);
        EXPECT_EQ(Form7->EnBoucle, portPresent ? 1 : 0);
        for (QWidget* w :
             {static_cast<QWidget*>(Form7->ButtonDepartSequence),
              static_cast<QWidget*>(Form7->ButtonPaspPas),
              static_cast<QWidget*>(Form7->ButtonFermer), static_cast<QWidget*>(Form7->BitBtn1),
              static_cast<QWidget*>(Form7->Table2)})
            EXPECT_EQ(w->isEnabled(), !portPresent) << w->objectName().toStdString();
        EXPECT_EQ(Form7->MenuSignaux->menuAction()->isEnabled(), !portPresent);
        if (!portPresent) {
            EXPECT_EQ(Textes(boxes), (Cmds{"Echec à l'ouverture",
                                           "Impossible d'ouvrir le port de communication "
                                           "spécifié"}));
        }
    }
    setenv("ONDRAL_COM1", supply.devicePath().c_str(), 1);
}
