// A fresh program for each test: its own working folder, its own simulated supply on Com1:, a
// recorder answering every message box, and the windows created as at start.
#pragma once
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDialog>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "../evenement_test.h"
#include "alimsim/server.h"
#include "gui/messageboxrecorder.h"
#include "sequence/evenement.h"
#include "vitrine/vitrine.h"

class Programme : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the windows (reads confcom.dat of the working folder).
    void Demarre();
    // Writes confcom.dat naming `port`.
    void EcritConfCom(const char* port);
    QByteArray LitConfCom() const;
    // Connects through "Ouvrir le port" with confcom.dat naming Com1:.
    void Connecte();
    // Ends the program, then starts a fresh supply on a new line: its state, faults, scripted
    // answers and log reset, the runner's position back to the start.
    void NouvelleAlimentation();

    std::vector<std::string> Commandes() { return supply.commands(); }
    void OublieCommandes() { supply.clearLog(); }
    // Runs `action` as soon as the next modal dialog's event loop is running.
    static void PendantModal(std::function<void()> action);
    // Runs `action` once `dialogue` is shown (modal or not); rejects it after 5 s of waiting for
    // an action that never closes it, so a test fails instead of hanging.
    static void PendantDialogue(QDialog* dialogue, std::function<void()> action);
    // Pumps events until `condition` holds or `ms` pass.
    static bool Attend(const std::function<bool()>& condition, int ms);

    alimsim::PtyServer supply;
    MessageBoxRecorder boxes;
    QTemporaryDir dossier;
    QByteArray dossierPrecedent;
};

std::vector<std::string> Textes(const MessageBoxRecorder& boxes);

// Puts the events in the sequence list (numbered, in the mode in force) and shows them.
void Liste(std::initializer_list<EVENEMENT> evenements);
// The text of a cell of the sequence table: rows 1 to 1001, columns 1 to 3.
std::string Cellule(int rangee, int colonne);

// Descriptors of this process open on `chemin`; a pseudo-terminal gone with its line shows as
// deleted.
int DescripteursSur(const std::string& chemin);
// Share of one processor the process spends while its event loop runs for `ms` with nothing to
// do: near 0, unless something spins.
double PartCpuAuRepos(int ms);

// What a module reads, from its lit segments: sign text, left digit, point, right digit, as
// "+-1 5.0" or "-0 0.0"; "?" for a pattern no text gives.
std::string Lecture(const MODULE3AFFICHEURS& m);

// One fixture name per room and subject, so that `ctest -R` picks one of them.
class LiaisonConnexion : public Programme {};
class LiaisonConfCom : public Programme {};
class LiaisonJournal : public Programme {};
class LiaisonPreferences : public Programme {};
class LiaisonVerrou : public Programme {};
class Panneau : public Programme {};
