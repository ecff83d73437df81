// Periodic signal generator window (sine, triangle, square).
#pragma once
#include <QDialog>

class TForm8 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm8(QWidget* parent = nullptr);
    int HelpContext = 0;
};
