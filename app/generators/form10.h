// Ramp generator window (linear and logarithmic).
#pragma once
#include <QDialog>

class TForm10 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm10(QWidget* parent = nullptr);
    int HelpContext = 0;
};
