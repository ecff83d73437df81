// "Configuration du port série": the port choice, stored in confcom.dat. The line settings lists
// stay hidden with their initial entries (9600 baud, 8 bits, no parity, one stop bit).
#pragma once
#include <QDialog>
#include <functional>

#include "link/confcom.h"

class QComboBox;
class QLabel;
class QPushButton;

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

    // The line settings the hidden lists hold, as the connect applies them.
    REGLAGESLIGNE ReglagesLigne() const;
    // The records the dialog edits: the port choice in `conf`, and the lists' settings, copied
    // into `ligne` now and at each change. `ouverturePortOfferte`: whether "Ouvrir le port" is
    // offered already (a settings file was read); when not, OK stores the choice too.
    void Relie(CONFCOM& conf, REGLAGESLIGNE& ligne, std::function<bool()> ouverturePortOfferte);

    void FormActivate();
    void ButtonOkClick();
    void ButtonSauveClick();
    void ButtonAnnulerClick();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void CopiePortChoisi();
    void ActualiseBoutons();
    CONFCOM* conf_ = nullptr;
    REGLAGESLIGNE* ligne_ = nullptr;
    std::function<bool()> ouverturePortOfferte_;
};
