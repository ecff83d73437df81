// Free-hand curve editor window.
#pragma once
#include <QDialog>

class TForm9 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm9(QWidget* parent = nullptr);
    int HelpContext = 0;
};
