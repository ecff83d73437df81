// The remote commands' target in the running program: the main window's and the sequence
// window's own operations, reached through their fields, accessors and clicks.
#pragma once
#include <QString>
#include <cstdint>
#include <string>

#include "remote/ciblelien.h"
#include "remote/scpi.h"

class ServeurScpi;
struct OPTIONSDISTANCE;

// The shared mapping (remote/ciblelien.h) on the window's session, each operation taking the
// panel's own path: the log, the redraws, the lock button, the lost-link box.
class CibleFenetre : public CIBLELIEN {
  public:
    using CIBLELIEN::CIBLELIEN;
    std::string Version() override;
    ISSUESCPI Programme(bool marche) override;
    ISSUESCPI EtatProgramme(bool& marche, int32_t& ligne) override;
    // A lost link a command meets is then told after its answer, not inside it.
    void DebutCommande() override;
    void FinCommande() override;

  protected:
    ISSUESCPI Prealable(bool consigne) override;
    [[nodiscard]] bool Connectee() const override;
    // The operation has reported it: the box, or the reconnection.
    ISSUESCPI Perte() override { return ISSUESCPI::LiaisonPerdue; }
    [[nodiscard]] bool MemorisationRefusee() const override;
    int OperationSelectionne(char lettre) override;
    int OperationConsigne(SORTIEALIM& sortie, char signe, uint32_t grandeur) override;
    int OperationMesure(SORTIEALIM& sortie) override;
    int OperationCourtCircuit() override;
    int OperationVerrouille(bool oui) override;
    int OperationVerrou(bool& oui) override;
    int OperationMemorise(char lettre) override;
    // Silence is reported as the watch reports it: the box, or the reconnection.
    int OperationIdentifie() override;
    // The values of "Etat de securite" in force, whether its switch is on or not.
    [[nodiscard]] int32_t ValeurSecurite(int sortie) const override;
    [[nodiscard]] bool ProgrammeEnCours() const override;
    [[nodiscard]] bool EnReconnexion() const override;
};

// A box or dialog of the program waits for the user: a message box, a file dialog, or any modal
// dialog but the sequence window itself (the program's second main view, where the program
// commands act). Nothing is exchanged with the supply then: the line would run inside that
// dialog's event loop, between the steps of whatever opened it.
bool BoiteEnAttente();

// The status bar's text for the server: empty when it is off.
QString TexteEtatServeur(bool actif, const QString& adresse, uint16_t port, int clients);

// The server and its target, made after the windows with the status bar's third panel following
// the server and the settings dialog's switch starting and stopping it, and destroyed before
// them.
void CreeServeurScpi();
void DetruitServeurScpi();

// At start: the server on the command line's port when it asks for one (--scpi), else on the
// settings' port when their switch is on; on the command line's address (127.0.0.1 unless
// --scpi-adresse), which the settings dialog's switch then uses too. Whether it listens.
bool DemarreServeurScpi(const OPTIONSDISTANCE& options);
