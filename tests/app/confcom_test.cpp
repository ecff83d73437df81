/*
 * Drives the choice of serial port through the main window and its dialog, and checks what ends up
 * in confcom.dat. Each test first puts the file in the state it needs, since Demarre reads it,
 * then queues its presses with PendantModal before opening Form2, whose loop blocks until closed.
 * The choice lives in two places, Form1->ConfCom for this run and the file for the next, and the
 * tests check them apart because they may differ.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QToolButton>
#include <cerrno>
#include <cstring>

#include "../fifo_release.h"
#include "fenetres.h"
#include "form1.h"
#include "link/form2.h"
#include "programme.h"

TEST_F(LiaisonConfCom, FirstStartConfigureCom2WritesTheFileThenConnects) {
    // Makes the simulated supply's device answer as Com2:, so choosing that port in the dialog
    // really connects.
    setenv("ONDRAL_COM2", supply.devicePath().c_str(), 1);
    Demarre();
    EXPECT_FALSE(Form1->MenuCommOuvrir->isEnabled());
    EXPECT_FALSE(Form1->ButtonCommOuvrirTBar->isEnabled());

    // Noted inside the dialog's loop, before anything is selected, and checked once it has closed.
    bool rienChoisi = false;
    PendantModal([&] {
        rienChoisi = Form2->ComboChoixCom->currentIndex() == -1 && !Form2->ButtonOk->isEnabled() &&
                     !Form2->ButtonSauve->isEnabled();
        Form2->ComboChoixCom->setCurrentIndex(1);
        Form2->ButtonOk->click();
    });
    Form1->ButtonCommConfigTBar->click();

    EXPECT_TRUE(rienChoisi);
    const QByteArray fichier = LitConfCom();
    // The size is settled first because the checks below read at fixed places: the port name at
    // the start, and a 28-byte DCB from byte 8 to byte 35.
    ASSERT_EQ(fichier.size(), 40);
    EXPECT_EQ(std::memcmp(fichier.constData(), "Com2:\0", 6), 0);
    // The line settings are still all zero, although the connection succeeds: the file is written
    // before the line is opened.
    EXPECT_EQ(fichier.mid(8, 28), QByteArray(28, '\0'));
    EXPECT_EQ(Form1->Connecte, 1);
    EXPECT_EQ(Form1->StatusBar->panneau(1).toStdString(), "Connectée sur Com2:");
}

TEST_F(LiaisonConfCom, LaterStartReadsTheFileAndSelectsItsPort) {
    EcritConfCom("Com2:");
    Demarre();
    EXPECT_TRUE(Form1->MenuCommOuvrir->isEnabled());
    EXPECT_TRUE(Form1->ButtonCommOuvrirTBar->isEnabled());
    // Neither an index nor the -1 of an empty selection, so a lambda that never ran cannot pass
    // for a result.
    int choix = -2;
    PendantModal([&] {
        choix = Form2->ComboChoixCom->currentIndex();
        Form2->ButtonAnnuler->click();
    });
    Form1->MenuCommConfig->trigger();
    EXPECT_EQ(choix, 1);
}

TEST_F(LiaisonConfCom, CancelChangesNeitherThePortNorTheFile) {
    EcritConfCom("Com1:");
    const QByteArray avant = LitConfCom();
    Demarre();
    PendantModal([&] {
        Form2->ComboChoixCom->setCurrentIndex(3);
        Form2->ButtonAnnuler->click();
    });
    Form1->MenuCommConfig->trigger();
    EXPECT_STREQ(Form1->ConfCom.Port, "Com1:");
    EXPECT_EQ(LitConfCom(), avant);
    EXPECT_EQ(Form1->Connecte, 0);
    // Nothing was sent to the supply either.
    EXPECT_TRUE(Commandes().empty());
}

TEST_F(LiaisonConfCom, OpenWithAnExistingFileDoesNotRewriteIt) {
    setenv("ONDRAL_COM2", supply.devicePath().c_str(), 1);
    EcritConfCom("Com1:");
    Demarre();
    PendantModal([&] {
        Form2->ComboChoixCom->setCurrentIndex(1);
        Form2->ButtonOk->click();
    });
    Form1->MenuCommConfig->trigger();
    EXPECT_EQ(Form1->Connecte, 1);
    // The line is open on Com2: while the file still names Com1:, as opening replaces only a
    // missing file.
    EXPECT_EQ(LitConfCom().left(6), QByteArray("Com1:\0", 6));
}

TEST_F(LiaisonConfCom, SaveAfterAConnectStoresThatConnectsLineSettings) {
    Connecte();
    // The line is closed before the dialog is used, so the settings saved must have been kept from
    // the connection.
    Form1->MenuCommFermer->trigger();
    PendantModal([&] {
        Form2->ButtonSauve->click();
        EXPECT_TRUE(Form2->isVisible());  // stays open
        Form2->ButtonAnnuler->click();
    });
    Form1->MenuCommConfig->trigger();
    const QByteArray fichier = LitConfCom();
    ASSERT_EQ(fichier.size(), 40);
    // Copied out, because byte 8 of the array need not be aligned for a DCB.
    DCB dcb;
    std::memcpy(&dcb, fichier.constData() + 8, sizeof dcb);
    EXPECT_EQ(dcb.DCBlength, 28u);
    EXPECT_EQ(dcb.BaudRate, 9600u);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.Parity, NOPARITY);
    EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
}

// A FIFO would hold the read at start for ever, and no window would appear: it counts as no
// settings file.
TEST_F(LiaisonConfCom, AFifoAtStartIsNoSettingsFile) {
    ASSERT_EQ(mkfifo("confcom.dat", 0644), 0);
    FifoRelease liberation((dossier.path() + QStringLiteral("/confcom.dat")).toStdString());
    Demarre();
    EXPECT_FALSE(Form1->MenuCommOuvrir->isEnabled());
    EXPECT_FALSE(Form1->ButtonCommOuvrirTBar->isEnabled());
    EXPECT_EQ(Form1->ConfCom.Port[0], '\0');
    EXPECT_EQ(boxes.count(), 0u);
}

// In a folder everyone may write, a confcom.dat link planted by another user must not make
// "Enregistrer" overwrite the file it points to.
TEST_F(LiaisonConfCom, SaveDoesNotWriteThroughAnotherUsersLink) {
    constexpr uid_t kAutre = 54321;
    ASSERT_TRUE(QDir(dossier.path()).mkdir(QStringLiteral("prive")));
    QFile cible(dossier.path() + QStringLiteral("/prive/cible.dat"));
    ASSERT_TRUE(cible.open(QIODevice::WriteOnly));
    const QByteArray contenu("ne pas toucher");
    cible.write(contenu);
    cible.close();
    // Writable by everyone with the sticky bit, as a shared temporary folder is.
    ASSERT_EQ(chmod(dossier.path().toUtf8().constData(), 01777), 0);
    ASSERT_EQ(symlink("prive/cible.dat", "confcom.dat"), 0);
    // lchown changes the owner of the link itself, where chown would follow it to the target.
    if (lchown("confcom.dat", kAutre, kAutre) != 0)
        GTEST_SKIP() << "cannot give a link to another user (needs root): errno " << errno;
    Demarre();
    PendantModal([&] {
        Form2->ComboChoixCom->setCurrentIndex(1);
        Form2->ButtonSauve->click();
        Form2->ButtonAnnuler->click();
    });
    Form1->MenuCommConfig->trigger();
    ASSERT_TRUE(cible.open(QIODevice::ReadOnly));
    EXPECT_EQ(cible.readAll(), contenu);
    EXPECT_TRUE(QFileInfo(QStringLiteral("confcom.dat")).isSymLink());
    EXPECT_STREQ(Form1->ConfCom.Port, "Com2:");  // the choice holds for this run
    // As for any file that cannot be written.
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().caption, "Configuration du port série");
}

// The end shared by both messages about a failed save: the port stays chosen for this run even
// though it was not stored.
constexpr const char* kPortGarde = " Le port Com2: reste choisi jusqu'à la fin du programme.";

// Refused for root too: a read-only file is the user's own "keep this".
TEST_F(LiaisonConfCom, SaveOntoAReadOnlyFileIsSaidAndTheChoiceHolds) {
    EcritConfCom("Com1:");
    ASSERT_EQ(chmod("confcom.dat", 0444), 0);
    const QByteArray avant = LitConfCom();
    Demarre();
    PendantModal([&] {
        Form2->ComboChoixCom->setCurrentIndex(1);
        Form2->ButtonSauve->click();
        Form2->ButtonAnnuler->click();
    });
    Form1->MenuCommConfig->trigger();
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text, std::string("Impossible d'enregistrer le fichier « confcom.dat ». "
                                             "Le fichier existant n'a pas été modifié.") +
                                     kPortGarde);
    EXPECT_EQ(boxes.last().caption, "Configuration du port série");
    EXPECT_EQ(boxes.last().icon(), static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(LitConfCom(), avant);
    EXPECT_STREQ(Form1->ConfCom.Port, "Com2:");
}

// "Ouvrir" at a first start stores the choice: a file that cannot be created is said, and the
// line opens on the chosen port all the same, which the dialog shows next time.
TEST_F(LiaisonConfCom, OpenWithoutAFileThatCannotBeCreatedIsSaidAndTheChoiceHolds) {
    setenv("ONDRAL_COM2", supply.devicePath().c_str(), 1);
    // The link leads into a folder that does not exist, so creating the file fails even for root,
    // whom permissions alone would not stop.
    ASSERT_EQ(symlink("absent/confcom.dat", "confcom.dat"), 0);
    Demarre();
    PendantModal([&] {
        Form2->ComboChoixCom->setCurrentIndex(1);
        Form2->ButtonOk->click();
    });
    Form1->ButtonCommConfigTBar->click();
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text, std::string("Impossible d'enregistrer le fichier « confcom.dat ». "
                                             "Le fichier n'a pas pu être écrit.") +
                                     kPortGarde);
    EXPECT_EQ(Form1->Connecte, 1);
    Form1->MenuCommFermer->trigger();
    // The dialog is opened a second time to show that the choice outlived both the failed save and
    // the closing of the line.
    int choix = -2;
    PendantModal([&] {
        choix = Form2->ComboChoixCom->currentIndex();
        Form2->ButtonAnnuler->click();
    });
    Form1->MenuCommConfig->trigger();
    EXPECT_EQ(choix, 1);
}
