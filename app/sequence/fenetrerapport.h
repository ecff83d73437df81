// The report of the last run: its rows in a table, one summary line, and its export as CSV.
#pragma once
#include <QDialog>

class QLabel;
class QShowEvent;
class QPushButton;
class QTableWidget;
#include "sequence/rapport.h"

class FenetreRapport : public QDialog {
    Q_OBJECT

  public:
    explicit FenetreRapport(QWidget* parent = nullptr);

    // Shows `rapport` as it is now; the window keeps no copy of it.
    void Affiche(const RAPPORTCYCLE* rapport);
    // Writes the report as CSV to a file chosen in the save dialog; false when cancelled or not
    // written (the user has been told).
    bool ExporteCsv();

    QTableWidget* Table;
    QLabel* Resume;
    QPushButton* ButtonExporter;
    QPushButton* ButtonFermer;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    const RAPPORTCYCLE* rapport_ = nullptr;
};
