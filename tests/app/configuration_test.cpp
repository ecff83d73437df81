// Configuration files against the simulated supply: the saved image, what an open sends, the
// files that are refused, lost links and cancelled dialogs.
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QToolButton>
#include <cerrno>
#include <cstring>
#include <functional>

#include "../fifo_release.h"
#include "dossierfichiers.h"
#include "fenetres.h"
#include "form1.h"
#include "gui/filedialogrecorder.h"

using Cmds = std::vector<std::string>;

namespace {

// Box text expected when an exchange gets no usable answer. It differs from the texts about the
// file, so a test comparing it also proves which of the two failures was reported.
const char* const kPerdue = "L'alimentation n'est pas connectée ! Vérifier les connections";
const char* const kTitre = "Fichier de configuration";

// Builds the number from four bytes stored lowest first, starting with the highest. Bytes 7D 00 00
// 00 give 0x7D, so 125. The cast to uint8_t is needed where char is signed: a byte such as 0x97
// would otherwise extend its sign over the upper bits. The caller must make sure that position + 3
// lies inside the array.
uint32_t Entier(const QByteArray& octets, int position) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(octets[position + i]);
    return v;
}

// A +7.0, B +3.3, C -12.5, B selected: what the saved file holds in most tests.
void EtatEnregistre(alimsim::PtyServer& supply) {
    // Values count tenths of a volt, so 125 with '-' is -12.5 V. The short-circuit mask is not
    // touched here, so a test that wants an output shorted sets it separately, before or after the
    // connect depending on whether that output must have been read.
    supply.with([](alimsim::Engine& e) {
        e.state().out[0] = {'+', 70};
        e.state().out[1] = {'+', 33};
        e.state().out[2] = {'-', 125};
        return e.state().selection = 'B';
    });
}

// The power-on state, A selected.
void EtatInitial(alimsim::PtyServer& supply) {
    // Replaces the whole state, short-circuit mask included, while Form1 keeps its own record. A
    // file opened afterwards therefore has to bring the saved setpoints back to the supply by
    // itself.
    supply.with([](alimsim::Engine& e) {
        e.state() = alimsim::State{};
        return 0;
    });
}

// What opening the file of EtatEnregistre sends.
const Cmds kEnvoiEnregistre = {"sB", "s?", "A+46", "A?", "B+21", "B?", "C-7d", "C?"};

}  // namespace

// Drives saving and opening through the window's own buttons, with the file dialog answered in
// advance. Tests connect first, then queue an answer, click, and compare the commands, the boxes
// and the files left in the folder.
class PanneauConfiguration : public ProgrammeFichiers {
  protected:
    // Looks at the top folder only and matches the extension, so a file inside a subfolder such as
    // "partage" is not listed.
    QStringList FichiersKpx() const {
        return QDir(dossier.path()).entryList({QStringLiteral("*.kpx")}, QDir::Files);
    }
    // The answer must be queued before the click, because the dialog is asked for while the click
    // is being handled.
    void Enregistre(const char* nom) {
        dialogues.answerNext(Chemin(nom));
        Form1->ButtonEnregisterFichTBar->click();
    }
    // Same order as for a save: the path first, then the click. Commands and boxes of earlier
    // steps have to be cleared by the caller before this, or they mix with those of the open.
    void Ouvre(const char* nom) {
        dialogues.answerNext(Chemin(nom));
        Form1->ButtonOuvrirFichTBar->click();
    }
    // Connects in the EtatEnregistre state and returns the image saved right then.
    QByteArray ImageEnregistree() {
        // The supply gets its state before the connect, since the connect is what reads it into
        // Form1. The save then finds known outputs and writes them to base.kpx, which stays in the
        // folder for the test to open.
        EtatEnregistre(supply);
        Connecte();
        Enregistre("base.kpx");
        return Lit("base.kpx");
    }

    // Stands in for the user: it hands out the queued path or cancel, and keeps what each dialog
    // was asked with.
    FileDialogRecorder dialogues;
};

TEST_F(PanneauConfiguration, SaveRightAfterConnectWritesTheStateReadAsItsImage) {
    EtatEnregistre(supply);
    Connecte();
    Ecrit("essai.kpx", QByteArray(200, 'x'));  // replaced whole, without a question
    // The name is given without an extension while the result is read from essai.kpx, so this also
    // checks that the default extension is added to the name.
    dialogues.answerNext(Chemin("essai"));
    Form1->MenuFichierEnregistrersous->trigger();

    // Must stop the test on failure, since the reference taken next needs a recorded request.
    ASSERT_EQ(dialogues.count(), 1u);
    const FileDialogRequest& d = dialogues.last();
    EXPECT_EQ(d.kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(d.title, "Enregistrer sous...");
    EXPECT_EQ(d.filter, "Fichiers config.(*.kpx)|*.kpx");
    EXPECT_EQ(d.defaultExt, "kpx");
    EXPECT_EQ(d.options, 0u);
    EXPECT_EQ(boxes.count(), 0u);

    const QByteArray image = Lit("essai.kpx");
    // 84 bytes are four records of 20, for A, B, C and the selected output, followed by 4 bytes
    // that begin with the selection letter at 80.
    ASSERT_EQ(image.size(), 84);
    const char lettres[3] = {'A', 'B', 'C'};
    const char signes[3] = {'+', '+', '-'};
    const uint32_t valeurs[3] = {70, 33, 125};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(lettres[i]);
        // Within a record the name is at 0 with its terminator at 1, the sign at 3, an 'i' at 4,
        // the value at 8 to 11 and the short-circuit flag at 16. For C, i is 2, so the record
        // starts at 40, its sign is at 43 and its value at 48.
        EXPECT_EQ(image[20 * i], lettres[i]);
        EXPECT_EQ(image[20 * i + 1], '\0');
        EXPECT_EQ(image[20 * i + 3], signes[i]);
        EXPECT_EQ(image[20 * i + 4], 'i');
        EXPECT_EQ(Entier(image, 20 * i + 8), valeurs[i]);
        EXPECT_EQ(image[20 * i + 16], '\0');
    }
    EXPECT_EQ(image[60], 'B');  // the copy of the selected output
    EXPECT_EQ(image[80], 'B');
    EXPECT_EQ(image[81], 's');
    // The file is the record's memory as it stands, so a change to the layout of EtatAlim changes
    // the format and breaks files already saved. This also covers the bytes not checked one by one
    // above.
    EXPECT_EQ(std::memcmp(image.constData(), &Form1->EtatAlim, 84), 0);
}

TEST_F(PanneauConfiguration, OpenSendsSelectionQueryAndSetpointsAThenBThenC) {
    const QByteArray image = ImageEnregistree();
    ASSERT_EQ(image.size(), 84);
    // Gives a file of 184 bytes that must act exactly like the 84-byte one: extra length is
    // accepted, whereas a short file is refused in another test.
    Ecrit("long.kpx", image + QByteArray(100, '\r'));  // only its first 84 bytes count
    for (const char* nom : {"base.kpx", "long.kpx"}) {
        SCOPED_TRACE(nom);
        // Puts the supply and the selection back to a different starting point on each pass.
        // Without it the second file would find everything already set by the first, and the
        // checks would pass even if nothing were applied.
        EtatInitial(supply);
        Form1->EtatAlim.Selection = 'A';
        Form1->RedessinePanneau();
        ASSERT_EQ(Lecture(*Form1->moduleSelect), "+-0 7.0");
        // Drops the commands of the connect or of the previous pass, so the comparison below sees
        // only what the open sends.
        OublieCommandes();
        dialogues.clear();
        Ouvre(nom);

        ASSERT_EQ(dialogues.count(), 1u);
        EXPECT_EQ(dialogues.last().kind, FileDialogRequest::Kind::Open);
        EXPECT_EQ(dialogues.last().title, "Ouvrir...");
        EXPECT_EQ(dialogues.last().filter, "Fichiers config.(*.kpx)|*.kpx");
        EXPECT_EQ(dialogues.last().defaultExt, "kpx");
        EXPECT_EQ(dialogues.last().options, 0u);
        // Setpoints carry tenths of a volt as two hexadecimal digits: 70 is 46, 33 is 21 and 125
        // is 7d. The selection is sent and read back first, then each setpoint is followed by its
        // own read-back.
        EXPECT_EQ(Commandes(), kEnvoiEnregistre);
        EXPECT_EQ(boxes.count(), 0u);
        supply.with([](alimsim::Engine& e) {
            EXPECT_EQ(e.state().selection, 'B');
            EXPECT_EQ(e.state().out[0].value, 70u);
            EXPECT_EQ(e.state().out[1].value, 33u);
            EXPECT_EQ(e.state().out[2].sign, '-');
            EXPECT_EQ(e.state().out[2].value, 125u);
            return 0;
        });
        EXPECT_EQ(Form1->EtatAlim.Selection, 'B');
        // The current output is the last one handled, C, and does not follow the selection, which
        // is B.
        EXPECT_EQ(Form1->SortieCourante, &Form1->EtatAlim.SortieC);
        EXPECT_EQ(Lecture(*Form1->moduleSelect), "+0 3.3");  // redrawn
    }
}

TEST_F(PanneauConfiguration, FilesThatAreNotConfigurationsChangeAndSendNothing) {
    const QByteArray image = ImageEnregistree();
    ASSERT_EQ(image.size(), 84);
    // Spoils one byte in a copy, leaving the base image intact for the other cases. Position 20 is
    // B's name, 23 is B's sign and 80 is the selection, so each file has the right length and a
    // single wrong field.
    auto avec = [&](int position, char octet) {
        QByteArray o = image;
        o[position] = octet;
        return o;
    };
    struct Cas {
        const char* nom;
        QByteArray octets;  // null: no file
        const char* texte;
    } cas[] = {
        {"vide.kpx", QByteArray(""),
         "Le fichier « vide.kpx » est trop court pour être un fichier "
         "de configuration. La configuration en cours est conservée."},
        {"court.kpx", image.left(50),
         "Le fichier « court.kpx » est trop court pour être un "
         "fichier de configuration. La configuration en cours est "
         "conservée."},
        {"absent.kpx", QByteArray(),
         "Impossible d'ouvrir le fichier « absent.kpx ». La "
         "configuration en cours est conservée."},
        {"lettre.kpx", avec(20, 'X'),
         "Le fichier « lettre.kpx » n'est pas un fichier de "
         "configuration. La configuration en cours est conservée."},
        {"signe.kpx", avec(23, '\r'),
         "Le fichier « signe.kpx » n'est pas un fichier de "
         "configuration. La configuration en cours est conservée."},
        {"selection.kpx", avec(80, 'D'),
         "Le fichier « selection.kpx » n'est pas un fichier de "
         "configuration. La configuration en cours est "
         "conservée."},
    };
    // Taken after the connect and the save, so it holds the real readings. Every refused file is
    // compared with this one copy, which means that a change made by one case would also show up
    // in the cases after it.
    const ETATALIM avant = Form1->EtatAlim;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // An empty array is not a null one: vide.kpx is written with zero bytes and is refused as
        // too short, while absent.kpx is not written at all and is refused as impossible to open.
        if (!c.octets.isNull()) Ecrit(c.nom, c.octets);
        OublieCommandes();
        boxes.clear();
        Ouvre(c.nom);
        // Comparing the whole list checks the text and also that there was exactly one box, which
        // makes last() below valid.
        EXPECT_EQ(Textes(boxes), Cmds{c.texte});
        EXPECT_EQ(boxes.last().caption, kTitre);
        EXPECT_EQ(boxes.last().icon(), UINT(MB_ICONERROR));
        EXPECT_TRUE(Commandes().empty());
        EXPECT_EQ(std::memcmp(&avant, &Form1->EtatAlim, sizeof avant), 0);
        // A refused file says nothing about the link, so the program has to stay connected.
        EXPECT_EQ(Form1->Connecte, 1);
    }
}

TEST_F(PanneauConfiguration, ASaveThatCannotBeMadeLeavesTheFilesAsTheyWere) {
    Connecte();
    Ecrit("ancien.kpx", "ancien");
    // 251 letters and the 4 of ".kpx" make a name of 255. The box is expected to show 23 letters,
    // the ellipsis, 20 letters and ".kpx", so 48 characters in place of 255.
    const std::string long251 = std::string(251, 'x') + ".kpx";
    struct Cas {
        std::string nom;
        std::string texte;
        char signeA;
    } cas[] = {
        {"absent/x.kpx",
         "Impossible d'enregistrer le fichier « x.kpx ». Aucun fichier n'a été modifié.", '+'},
        // The longest name a folder takes, cut in the middle so that the box stays narrow.
        {"absent/" + long251,
         "Impossible d'enregistrer le fichier « " + std::string(23, 'x') + "…" +
             std::string(20, 'x') + ".kpx ». Aucun fichier n'a été modifié.",
         '+'},
        // Junk read as a sign: the file would not open again.
        {"ancien.kpx",
         "L'état lu sur l'alimentation n'est pas une configuration valide : le fichier « "
         "ancien.kpx » n'a pas été enregistré.",
         '#'},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Set on each pass, so the first two cases fail on the missing folder with a valid sign,
        // and only the last one fails on the record itself.
        Form1->EtatAlim.SortieA.Signe = c.signeA;
        boxes.clear();
        Enregistre(c.nom.c_str());
        EXPECT_EQ(Textes(boxes), Cmds{c.texte});
        EXPECT_EQ(boxes.last().caption, kTitre);
        // The failed save must leave no new .kpx file behind, and the existing one must still hold
        // its old content.
        EXPECT_EQ(FichiersKpx(), QStringList{QStringLiteral("ancien.kpx")});
        EXPECT_EQ(Lit("ancien.kpx"), QByteArray("ancien"));
        // A missing folder is reported and not created on the way.
        EXPECT_FALSE(QDir(dossier.path() + "/absent").exists());
    }
}

TEST_F(PanneauConfiguration, AShortCircuitSavedComesBackAndShowsItsPattern) {
    // C is made the selected output before the connect so that moduleSelect, the display read
    // below, shows it.
    supply.with([](alimsim::Engine& e) { return e.state().selection = 'C'; });
    Connecte();
    // C, read at the connect, short-circuits afterwards: the watch records it.
    supply.with([](alimsim::Engine& e) { return e.state().shortMask = 4; });
    // Runs one pass of the watch directly, so the test does not depend on the timer being enabled
    // or on its interval.
    Form1->TimerIccTimer();
    ASSERT_EQ(Lecture(*Form1->moduleSelect), "+-1 cc");
    Enregistre("court-circuit.kpx");
    const QByteArray image = Lit("court-circuit.kpx");
    ASSERT_EQ(image.size(), 84);
    // C's record starts at 40 and the flag is 16 further on, hence 56. The sign at 43 is 3 into
    // the same record.
    EXPECT_EQ(image[56], 1);    // C's flag
    EXPECT_EQ(image[43], '+');  // C's sign as read

    // The short circuit ends and the watch clears the flag.
    supply.with([](alimsim::Engine& e) { return e.state().shortMask = 0; });
    Form1->TimerIccTimer();
    ASSERT_EQ(Form1->EtatAlim.SortieC.CourtCircuit, 0);
    // Gives the display a plain reading before the open. The pattern seen at the end can then only
    // come from the file, not from an old drawing.
    Form1->EtatAlim.SortieC.Signe = '+';
    Form1->RedessinePanneau();
    ASSERT_EQ(Lecture(*Form1->moduleSelect), "+0 0.0");

    OublieCommandes();
    boxes.clear();
    Ouvre("court-circuit.kpx");
    // The flag in the file does not hold back C's setpoint, which is sent as +00 like the others.
    // B's 14 is hexadecimal for 20, so 2.0 V.
    EXPECT_EQ(Commandes(), (Cmds{"sC", "s?", "A+00", "A?", "B+14", "B?", "C+00", "C?"}));
    EXPECT_EQ(boxes.count(), 0u);
    // The supply no longer has a short circuit and the commands above contain no "I?", so the flag
    // comes from the file alone.
    EXPECT_EQ(Form1->EtatAlim.SortieC.CourtCircuit, 1);
    EXPECT_EQ(Lecture(*Form1->moduleSelect), "+-1 cc");
}

TEST_F(PanneauConfiguration, ARefusedSetpointIsReportedAndTheOthersStillGo) {
    const QByteArray image = ImageEnregistree();
    ASSERT_EQ(image.size(), 84);
    QByteArray horsPlage = image;
    // Byte 8 is the lowest byte of A's value. The upper three are already zero, so changing it
    // alone gives 151.
    horsPlage[8] = static_cast<char>(151);  // A at 15.1 V
    Ecrit("hors-plage.kpx", horsPlage);
    struct Cas {
        const char* nom;
        // One bit per output: 1 for A, 2 for B and 4 for C.
        uint8_t courtCircuit;  // the supply's mask while the file opens
        Cmds envoye;
        const char* boite;
    } cas[] = {
        {"hors-plage.kpx",
         0,
         {"sB", "s?", "A?", "B+21", "B?", "C-7d", "C?"},
         "Hors caractéristiques !"},
        {"base.kpx",
         1,
         {"sB", "s?", "A+46", "B+21", "B?", "C-7d", "C?"},
         "Vérifier les sorties de l'alimentation."},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Set after the connect, so A is already known to Form1 and the short circuit is met only
        // when its setpoint goes out.
        supply.with([&](alimsim::Engine& e) { return e.state().shortMask = c.courtCircuit; });
        OublieCommandes();
        boxes.clear();
        Ouvre(c.nom);
        // In the first case A's setpoint is held back but A is still read. In the second the
        // setpoint goes out, meets the short circuit and is not followed by a read-back. In both,
        // B and C are then sent as usual.
        EXPECT_EQ(Commandes(), c.envoye);
        EXPECT_EQ(Textes(boxes), Cmds{c.boite});
        EXPECT_EQ(Form1->Connecte, 1);
    }
}

TEST_F(PanneauConfiguration, ALostLinkGivesOneBoxAndEndsTheExchanges) {
    struct Cas {
        const char* nom;
        // The command named here must be one that the open sends, otherwise the supply would
        // answer everything and no link would be lost.
        const char* muette;  // the command left unanswered; null: the supply falls silent
        Cmds envoye;
    } cas[] = {
        {"silent from the selection", nullptr, {"sB"}},
        {"selection refused", "sB", {"sB"}},
        {"A's read-back unanswered", "A?", {"sB", "s?", "A+46", "A?"}},
        {"B's setpoint unanswered", "B+21", {"sB", "s?", "A+46", "A?", "B+21"}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // The previous pass ended disconnected, so each case starts again from new windows.
        if (Form1) DetruitFenetres();
        // The canned answers and the silence of the last case must go before the next connect,
        // which would otherwise fail before base.kpx could be saved.
        supply.with([](alimsim::Engine& e) {
            e.clearAnswers();
            return e.faults().silent = false;
        });
        ImageEnregistree();
        supply.with([&](alimsim::Engine& e) {
            // The null test comes first because strcmp needs a string. The length 7 keeps the NUL
            // inside the answer, as a string built from the literal alone would stop after the 6
            // letters. An empty answer counts as no answer.
            if (!c.muette)
                e.faults().silent = true;
            else if (std::strcmp(c.muette, "sB") == 0)
                e.setAnswer(c.muette, std::string("Erreur\0", 7));
            else
                e.setAnswer(c.muette, "");
            return 0;
        });
        OublieCommandes();
        boxes.clear();
        Ouvre("base.kpx");
        EXPECT_EQ(Textes(boxes), Cmds{kPerdue});
        // The list ends with the command that failed. When B's setpoint is lost, for example, A
        // has already been set and neither "B?" nor anything for C follows.
        EXPECT_EQ(Commandes(), c.envoye);
        EXPECT_EQ(Form1->Connecte, 0);
    }
}

TEST_F(PanneauConfiguration, ACancelledDialogWritesAndSendsNothingButRedraws) {
    Connecte();
    struct Cas {
        // A pointer to member picks the menu command, so the same steps check both the open and
        // the save.
        QAction* TForm1::*commande;
        uint32_t valeur;  // put in A's record, shown by the redraw
        const char* lu;
    } cas[] = {
        {&TForm1::MenuFichierOuvrir, 42, "+-0 4.2"},
        {&TForm1::MenuFichierEnregistrersous, 57, "+-0 5.7"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.lu);
        // Changes the record without drawing it. The display can show 4.2 or 5.7 only if the
        // cancelled command redraws the panel.
        Form1->EtatAlim.SortieA.Valeur = c.valeur;
        OublieCommandes();
        dialogues.clear();
        dialogues.cancelNext();
        (Form1->*c.commande)->trigger();
        EXPECT_EQ(dialogues.count(), 1u);
        EXPECT_TRUE(Commandes().empty());
        EXPECT_TRUE(FichiersKpx().isEmpty());
        EXPECT_EQ(boxes.count(), 0u);
        EXPECT_EQ(Form1->EtatAlim.SortieA.Valeur, c.valeur);
        EXPECT_EQ(Lecture(*Form1->moduleSelect), c.lu);
    }
}

TEST_F(PanneauConfiguration, AFifoIsRefusedAsUnreadableWithoutWaitingOnIt) {
    Connecte();
    // A plain open of a FIFO for reading waits until something opens it for writing, and nobody
    // does here. An implementation that opened it that way would hang the test instead of failing
    // it.
    ASSERT_EQ(mkfifo(Chemin("tube.kpx").c_str(), 0644), 0);
    FifoRelease liberation(Chemin("tube.kpx"));
    const ETATALIM avant = Form1->EtatAlim;
    OublieCommandes();
    Ouvre("tube.kpx");
    EXPECT_EQ(Textes(boxes), Cmds{"Impossible d'ouvrir le fichier « tube.kpx ». La configuration "
                                  "en cours est conservée."});
    EXPECT_EQ(boxes.last().caption, kTitre);
    EXPECT_TRUE(Commandes().empty());
    EXPECT_EQ(std::memcmp(&avant, &Form1->EtatAlim, sizeof avant), 0);
}

// A save replaces the file through a new one and a rename, which the folder's right alone
// allows: the file's own mode and owner, and the owner of a link, must allow it too.
TEST_F(PanneauConfiguration, ASaveOntoAFileOrLinkWeMayNotWriteIsRefused) {
    constexpr uid_t kAutre = 54321;
    Connecte();
    ASSERT_TRUE(QDir(dossier.path()).mkdir(QStringLiteral("partage")));
    // Gives the folder the same mode as a shared temporary folder: everyone may create files in
    // it, and the sticky bit limits who may rename or remove them.
    ASSERT_EQ(chmod(Chemin("partage").c_str(), 01777), 0);
    Ecrit("dehors.kpx", "dehors");
    // The target is relative to the folder of the link, so it leads back up to dehors.kpx beside
    // "partage".
    ASSERT_EQ(symlink("../dehors.kpx", Chemin("partage/lien.kpx").c_str()), 0);
    // lchown changes the owner of the link itself, where chown would follow it and change
    // dehors.kpx. Giving a file away needs a privilege, so an ordinary user skips the test here,
    // before the other files are made.
    if (lchown(Chemin("partage/lien.kpx").c_str(), kAutre, kAutre) != 0)
        GTEST_SKIP() << "cannot give a link or file to another user (needs root): " << errno;
    Ecrit("lecture.kpx", "lecture");
    // Root can write to a file of mode 0444, so under root the refusal has to come from looking at
    // the mode and not from an open that fails.
    ASSERT_EQ(chmod(Chemin("lecture.kpx").c_str(), 0444), 0);
    Ecrit("autrui.kpx", "autrui");
    ASSERT_EQ(chown(Chemin("autrui.kpx").c_str(), kAutre, kAutre), 0);
    ASSERT_EQ(chmod(Chemin("autrui.kpx").c_str(), 0644), 0);
    const struct {
        const char* nom;
        // The file whose content is compared afterwards. For the link it is the target, since a
        // save that followed the link would change dehors.kpx.
        const char* cible;
        QByteArray contenu;
    } cas[] = {
        {"lecture.kpx", "lecture.kpx", "lecture"},
        {"autrui.kpx", "autrui.kpx", "autrui"},
        {"partage/lien.kpx", "dehors.kpx", "dehors"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        boxes.clear();
        Enregistre(c.nom);
        // The box names the file without its folder: "partage/lien.kpx" is shown as "lien.kpx".
        const std::string court = QFileInfo(QString::fromUtf8(c.nom)).fileName().toStdString();
        EXPECT_EQ(Textes(boxes), Cmds{"Impossible d'enregistrer le fichier « " + court +
                                      " ». Aucun fichier n'a été modifié."});
        EXPECT_EQ(boxes.last().caption, kTitre);
        EXPECT_EQ(Lit(c.cible), c.contenu);
    }
    // A rename over the link would have put a regular file in its place while leaving dehors.kpx
    // intact, which the content check alone would not notice.
    EXPECT_TRUE(QFileInfo(QString::fromStdString(Chemin("partage/lien.kpx"))).isSymLink());
}

// An output short-circuited at the connect was never read: saving its 0 would set 0 V when the
// file is opened. The save reads it again and writes only once it is known.
TEST_F(PanneauConfiguration, ASaveReadsAgainAnOutputNeverReadAndWritesOnlyWhenKnown) {
    EtatEnregistre(supply);
    // Must come before the connect, so that the reading of A fails and A remains unread while B
    // and C are known.
    supply.with([](alimsim::Engine& e) { return e.state().shortMask = 1; });  // A
    Connecte();
    // Never read, yet with a sign a later setpoint can be formed from.
    ASSERT_FALSE(Form1->SortieLue(Form1->EtatAlim.SortieA));
    ASSERT_EQ(Form1->EtatAlim.SortieA.Signe, '+');
    const std::string pasLue =
        "La sortie A n'a pas pu être lue sur l'alimentation : le fichier « a.kpx » n'a pas été "
        "enregistré.";
    struct Cas {
        const char* nom;
        // Prepares the supply for the case. The first one leaves the short circuit of the connect
        // in place.
        std::function<void(alimsim::Engine&)> alim;
        Cmds envoye;
        Cmds textes;
    } cas[] = {
        {"still short-circuited", [](alimsim::Engine&) {}, {"A?", "I?"}, {pasLue}},
        {"refused",
         [](alimsim::Engine& e) {
             e.state().shortMask = 0;
             e.setAnswer("A?", "Erreur>");
         },
         {"A?"},
         {pasLue}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        supply.with([&](alimsim::Engine& e) {
            c.alim(e);
            return 0;
        });
        OublieCommandes();
        boxes.clear();
        Enregistre("a.kpx");
        // "I?" follows only when the read meets a short circuit. A plain refusal ends after "A?",
        // and in both cases no file is written and the link is kept.
        EXPECT_EQ(Commandes(), c.envoye);
        EXPECT_EQ(Textes(boxes), c.textes);
        EXPECT_EQ(boxes.last().caption, kTitre);
        EXPECT_TRUE(FichiersKpx().isEmpty());
        EXPECT_EQ(Form1->Connecte, 1);
    }

    // Once A answers, its value goes into the file, and opening the file sets it again.
    supply.with([](alimsim::Engine& e) {
        e.clearAnswers();
        return e.state().shortMask = 0;
    });
    OublieCommandes();
    boxes.clear();
    Enregistre("a.kpx");
    // B and C were read at the connect, so the save asks for A alone.
    EXPECT_EQ(Commandes(), Cmds{"A?"});
    EXPECT_EQ(boxes.count(), 0u);
    const QByteArray image = Lit("a.kpx");
    ASSERT_EQ(image.size(), 84);
    EXPECT_EQ(image[3], '+');
    EXPECT_EQ(Entier(image, 8), 70u);
    // Outputs already known are not read again.
    OublieCommandes();
    // The save just made has stored A's reading, so a second one finds all three outputs known and
    // sends nothing.
    Enregistre("b.kpx");
    EXPECT_TRUE(Commandes().empty());
    // Clears the setpoints in the supply, so that the open has real values to restore.
    EtatInitial(supply);
    OublieCommandes();
    Ouvre("a.kpx");
    EXPECT_EQ(Commandes(), kEnvoiEnregistre);
}

// A step key on an output short-circuited since the connect is refused: that exchange stores
// no reading, so the save still reads the output first and never writes a value it made up.
TEST_F(PanneauConfiguration, ARefusedStepOnAnOutputNeverReadDoesNotMakeItRead) {
    EtatEnregistre(supply);
    supply.with([](alimsim::Engine& e) { return e.state().shortMask = 1; });  // A
    Connecte();
    // A's own step buttons are hidden in the standard view, so the extended view is opened first.
    // Boxes from that switch are cleared before the step.
    Form1->Etendu1->trigger();
    boxes.clear();
    Form1->ButtonAAdd10->click();
    ASSERT_EQ(boxes.count(), 1u);  // the short circuit, said
    EXPECT_FALSE(Form1->SortieLue(Form1->EtatAlim.SortieA));

    OublieCommandes();
    boxes.clear();
    Enregistre("a.kpx");
    // The same exchange as a save with no step before it, which shows that the refused step left A
    // marked as unread.
    EXPECT_EQ(Commandes(), (Cmds{"A?", "I?"}));
    EXPECT_EQ(Textes(boxes),
              Cmds{"La sortie A n'a pas pu être lue sur l'alimentation : le fichier « a.kpx » "
                   "n'a pas été enregistré."});
    EXPECT_TRUE(FichiersKpx().isEmpty());

    // Once A answers, the file holds what the supply has, not what the refused step asked.
    supply.with([](alimsim::Engine& e) { return e.state().shortMask = 0; });
    boxes.clear();
    Enregistre("a.kpx");
    EXPECT_EQ(boxes.count(), 0u);
    const QByteArray image = Lit("a.kpx");
    ASSERT_EQ(image.size(), 84);
    EXPECT_EQ(image[3], '+');
    EXPECT_EQ(Entier(image, 8), 70u);
}

TEST_F(PanneauConfiguration, ALostLinkWhileReadingAgainGivesOneBoxAndNoFile) {
    // Mask 2 is B, left unread by the connect, so the save has to ask for it again.
    supply.with([](alimsim::Engine& e) { return e.state().shortMask = 2; });  // B
    Connecte();
    // The short circuit is removed so that the missing answer is the only failure met.
    supply.with([](alimsim::Engine& e) {
        e.state().shortMask = 0;
        e.setAnswer("B?", "");
        return 0;
    });
    boxes.clear();
    Enregistre("b.kpx");
    // The lost link takes the place of the box saying that the output could not be read: the user
    // gets one of them, not both.
    EXPECT_EQ(Textes(boxes), Cmds{kPerdue});
    EXPECT_TRUE(FichiersKpx().isEmpty());
    EXPECT_EQ(Form1->Connecte, 0);
}
