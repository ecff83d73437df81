// "Sécurité et commande à distance...": the remote-control switch and its port, the automatic
// reconnection, and the safe state applied when a run or the program ends. The dialog edits the
// settings record in force that it is given (TForm1::ReglagesDistance): its fields come from
// the record, and OK writes distance.dat and the record; the program reads the record itself.
#pragma once
#include <QDialog>
#include <cstdint>

#include "remote/reglages.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

class FenetreDistance : public QDialog {
    Q_OBJECT
  public:
    // `reglages` outlives the dialog.
    explicit FenetreDistance(REGLAGESDISTANCE& reglages, QWidget* parent = nullptr);
    int HelpContext = 17;

    QCheckBox* CaseCommandeDistante;  // "Commande à distance (SCPI)"
    QLabel* LabelPort;
    QLineEdit* EditPort;
    QCheckBox* CaseReconnexion;   // "Reconnexion automatique"
    QCheckBox* CaseEtatSecurite;  // "État de sécurité"
    QLabel* LabelSecurite[kNombreSortiesSecurite];
    QLineEdit* EditSecurite[kNombreSortiesSecurite];  // A, B, C
    QPushButton* ButtonOk;
    QPushButton* ButtonAnnuler;
    QPushButton* ButtonAide;

    void ButtonOkClick();
    void ButtonAideClick();
    // Every change of a check box or a field: the fields' look and OK's state.
    void SaisieChange();

  signals:
    // OK changed the remote-control switch or its port from what the dialog showed.
    void CommandeDistanteChangee(bool active, uint16_t port);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // The fields from the record.
    void Remplit();
    // Whether every field that counts holds a value; marks the others as wrong.
    bool SaisiesValides();
    REGLAGESDISTANCE& reglages_;
    // The switch and port the fields were filled with.
    uint8_t montreCommande_ = 0;
    uint16_t montrePort_ = 0;
};
