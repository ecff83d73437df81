// "Générateur de rampe": a linear or logarithmic ramp on one output, from a start to an end
// voltage over a period in hours, minutes and seconds; OK writes it into the list.
#pragma once
#include <QDialog>
#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QShowEvent;

class TForm10 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm10(QWidget* parent = nullptr);
    int HelpContext = 0;

    // The result of a refused period: the sequence window shows the dialog again.
    static constexpr int ResultatNon = 7;

    QRadioButton* RadioButton1;  // "Linéaire"
    QRadioButton* RadioButton2;  // "Log."
    QLabel* Label1;              // "Sortie :"
    QComboBox* ComboIdAlim;
    QLabel* Label2;  // "Tension de départ : "
    QLineEdit* EditValeur;
    QLabel* Label3;  // "Tension d'arrivée :"
    QLineEdit* EditValeur2;
    QLabel* Label4;  // "Période de la rampe : "
    QLineEdit* EditHeure;
    QLabel* Label5;  // "Hre."
    QLineEdit* EditMinute;
    QLabel* Label6;  // "Min."
    QLineEdit* EditSeconde;
    QLabel* Label7;        // "Sec."
    QPushButton* BitBtn1;  // OK: generates, closes with Accepted (ResultatNon for period 0)
    QPushButton* BitBtn2;  // "Annuler": closes with Rejected

    // The parsed voltages in tenths of a volt, signed; 301 for a text that does not parse.
    int32_t EditValeurTag = 0;
    int32_t EditValeur2Tag = 0;

    char Sortie() const;

    void ValideSaisie();
    void GenereRampe();
    void EditValeurChange();
    void EditValeur2Change();
    void EditHeureChange();
    void EditMinuteChange();
    void EditSecondeChange();
    void ComboIdAlimChange();
    void BitBtn1Click();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    int64_t Periode() const;  // tenths of a second
};
