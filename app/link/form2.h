// "Configuration du port série": the port choice, stored in confcom.dat. The line settings lists
// stay hidden with their initial entries (9600 baud, 8 bits, no parity, one stop bit).
#pragma once
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

// Settings file in the current directory: the CONFCOM record, raw.
inline constexpr const char* kFichierConfCom = "confcom.dat";

class TForm2 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm2(QWidget* parent = nullptr);
    int HelpContext = 16;

    QLabel* Label1;
    QComboBox* ComboChoixCom;
    QLabel* Label2;
    QComboBox* ComboChoixBauds;
    QLabel* Label3;
    QComboBox* ComboChoixParite;
    QLabel* Label4;
    QComboBox* ComboChoixStopBits;
    QLabel* Label5;
    QComboBox* ComboChoixNbBits;
    QPushButton* ButtonOk;
    QPushButton* ButtonSauve;
    QPushButton* ButtonAnnuler;

    void FormActivate();
    void ButtonOkClick();
    void ButtonSauveClick();
    void ButtonAnnulerClick();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void CopiePortChoisi();
    void ActualiseBoutons();
};

// Number read from a port name from its fourth character on ("Com3:" gives 3); 0 when there is
// none. The name need not be NUL-terminated within its field.
int NumeroPort(const char (&port)[8]);
// Writes the record to confcom.dat; false when the file cannot be written.
bool EcritConfCom(const struct CONFCOM& conf);
// Reads up to 40 bytes of confcom.dat into the start of `conf`; false when it cannot be opened.
bool LitFichierConfCom(struct CONFCOM& conf);
