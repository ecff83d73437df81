// "Tracé à main levée": the user draws one output's curve with the mouse, from left to right;
// the drawn values go straight into the event slots and "Valider" turns them into 0.1 s events.
// The curve, the state and the output stay from one opening to the next.
#pragma once
#include <QDialog>

#include "generators/mainlevee.h"

class QCPGraph;
class QComboBox;
class QCustomPlot;
class QKeyEvent;
class QLabel;
class QPushButton;
class QShowEvent;

class TForm9 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm9(QWidget* parent = nullptr);
    int HelpContext = 0;

    QCustomPlot* Chart1;  // bottom axis: point index (slot), left axis: tenths of a volt
    QCPGraph* Series1;    // the drawn curve, as stairs
    QLabel* Edit1;        // time under the pointer, seconds
    QLabel* Edit2;        // voltage under the pointer, volts
    QComboBox* ComboIdAlim;
    QPushButton* Button1;  // "Effacer"
    QPushButton* Valider;  // closes with Accepted

    MAINLEVEE Etat;  // DernierIndex, MaxAxeDebutTrace, SortiePrecedente, TraceEnCours, ...

    void Chart1MouseDown(Qt::MouseButton bouton, const QPoint& position);
    void Chart1MouseMove(const QPoint& position);
    void Chart1MouseUp();
    void Button1Click();
    void ComboIdAlimChange();
    void ValiderClick();

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void Pointeur(const QPoint& position, bool appuiGauche);
    // Both axes as the state and the selected output say, then a repaint.
    void AppliqueAxes();
};
