// Sequence line entry window.
#pragma once
#include <QDialog>

class QLabel;

class TForm11 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm11(QWidget* parent = nullptr);
    int HelpContext = 0;
    int Tag = 0;
    QLabel* LabelHeure;  // "Heure:" or "Durée:" by the time mode  // 1 when the dialog refused a
                         // zero duration and wants showing again
};
