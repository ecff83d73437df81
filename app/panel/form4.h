// About box: the supply's picture, the program's name and version, and OK.
#pragma once
#include <QDialog>

class QLabel;
class QPushButton;
class QShowEvent;

class TForm4 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm4(QWidget* parent = nullptr);
    int HelpContext = 2;

    QWidget* Image1;
    QLabel* Label1;        // the name
    QLabel* Label2;        // "Version ..."
    QLabel* Label3;        // what the program is
    QPushButton* BitBtn1;  // OK

  protected:
    void showEvent(QShowEvent* event) override;
};
