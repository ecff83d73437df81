// "Signaux périodiques": waveform, output, frequency, peak-to-peak amplitude and offset of one
// period that the sequence window writes into the list after OK.
#pragma once
#include <QDialog>
#include <cstdint>

class QComboBox;
class QEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QShowEvent;

class TForm8 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm8(QWidget* parent = nullptr);
    int HelpContext = 0;

    QRadioButton* RadioButtonSinus;
    QRadioButton* RadioButtonTriangle;
    QRadioButton* RadioButtonCarre;
    QLabel* Label1;  // "Sortie :"
    QComboBox* ComboIdAlim;
    QLabel* Label2;  // "Fréquence"
    QLineEdit* EditFreq;
    QLabel* Label3;  // "Amplitude"
    QLineEdit* EditAmplitude;
    QLabel* Label4;  // "Décalage"
    QLineEdit* EditValeur;
    QPushButton* ButtonOk;  // closes with Accepted
    QPushButton* BitBtn1;   // "Annuler": closes with Rejected

    // The parsed texts (301 for a text that does not parse): hundredths of a hertz, and tenths
    // of a volt, signed.
    int32_t EditFreqTag = 0;
    int32_t EditAmplitudeTag = 0;
    int32_t EditValeurTag = 0;

    // The checked waveform (1 sine, 2 triangle, 3 square) and the chosen output letter.
    int Forme() const;
    char Sortie() const;

    void ValideSaisie();
    void EditFreqChange();
    void EditAmplitudeChange();
    void EditValeurChange();
    void ComboIdAlimChange();
    void EditFreqEnter();
    void EditFreqExit();
    void EditAmplitudeEnter();
    void EditValeurEnter();
    void EditValeurExit();
    void ButtonOkClick();
    void FormShow();

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* objet, QEvent* event) override;
};
