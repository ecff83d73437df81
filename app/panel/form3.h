// "Saisie au clavier": typed value entry for one output. The caller sets the caption before each
// showing and, after OK, reads the value in tenths of a volt from BitBtn1Tag.
#pragma once
#include <QDialog>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

class TForm3 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm3(QWidget* parent = nullptr);
    int HelpContext = 51;

    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* BitBtn1;  // OK: closes with Accepted
    QPushButton* BitBtn2;  // Annuler: closes with Rejected
    // The last value a typed form gave, in tenths of a volt; left as it was by a text that
    // matches no form.
    int32_t BitBtn1Tag = 0;

    void FormShow();
    void Edit1Change();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void LimiteEdit1(int longueur);
};
