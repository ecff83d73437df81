// "Saisie au clavier": one event typed by the user, inserted at the sequence table's current row
// ("Ajouter") or written over that row's slot ("Modifier"). Each showing starts from the current
// row; a zero duration is refused and the sequence window shows the dialog again.
#pragma once
#include <QDialog>
#include <cstdint>

#include "sequence/evenement.h"
#include "system/messagebox.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QShowEvent;

class TForm11 : public QDialog {
    Q_OBJECT
  public:
    // The result of "Modifier", beside Accepted for "Ajouter" and "&Fermer".
    static constexpr int kResultatModifier = IDRETRY;

    explicit TForm11(QWidget* parent = nullptr);
    int HelpContext = 15;
    // 1 when the dialog refused a zero duration and wants showing again, else 0.
    int Tag = 0;

    QRadioButton* RadioA;
    QRadioButton* RadioB;
    QRadioButton* RadioC;
    QLabel* LabelHeure;  // "Durée:" in relative mode, "Heure:" in absolute mode
    QLineEdit* EditHeure;
    QLineEdit* EditMinute;
    QLineEdit* EditSeconde;
    QLineEdit* EditDixieme;
    QLineEdit* EditValeur;
    // The last voltage a typed form gave, tenths of a volt, signed.
    int32_t EditValeurTag = 0;
    QPushButton* BitBtn1;  // "Ajouter": closes with Accepted
    QPushButton* BitBtn3;  // "Modifier": closes with kResultatModifier
    QPushButton* BitBtn2;  // "&Fermer": closes with Accepted

    void FormActivate();
    void EditValeurChange();
    void BitBtn1Click();
    void BitBtn3Click();
    void BitBtn2Click();

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // Writes the typed time, output, sign and value into `cible` (NoLigne and Mode stay); false,
    // with the refusal shown and nothing written, for a zero duration.
    bool LitSaisie(EVENEMENT& cible);
    void LimiteEditValeur(int longueur);
};
