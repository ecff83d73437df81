// The report of the last run: one summary line, a chart of the plan against what was sent and
// read back, its rows in a table, and its export as CSV or as a picture of the chart.
#pragma once
#include <QDialog>
#include <QSize>
#include <cstddef>
#include <vector>

class QCPAbstractPlottable;
class QCustomPlot;
class QLabel;
class QShowEvent;
class QPushButton;
class QTableWidget;
#include "sequence/rapport.h"

class FenetreRapport : public QDialog {
    Q_OBJECT

  public:
    // The chart's graphs: per output A, B, C the planned steps, then per output the values read
    // back, in the upper pane; per outcome (ISSUEEVENEMENT's order) the lateness, in the lower.
    static constexpr int kGraphePrevu = 0;
    static constexpr int kGrapheRelu = kGraphePrevu + kSortiesRapport;
    static constexpr int kGrapheRetard = kGrapheRelu + kSortiesRapport;
    static constexpr int kNombreGraphes = kGrapheRetard + kNombreIssues;
    // The picture an export writes, in pixels (a PDF page of that size at 96 dpi).
    static constexpr int kLargeurImage = 1400;
    static constexpr int kHauteurImage = 800;

    explicit FenetreRapport(QWidget* parent = nullptr);

    // The size that shows the summary, the chart and 25 rows of the table. The window takes it
    // at first, less what a shorter screen lacks.
    QSize TailleParDefaut() const { return tailleParDefaut_; }

    // Shows `rapport` as it is now; the window keeps no copy of it.
    void Affiche(const RAPPORTCYCLE* rapport);
    // Writes the report as CSV to a file chosen in the save dialog; false when cancelled or not
    // written (the user has been told).
    bool ExporteCsv();
    // Writes the chart, headed by the summary, as PNG, or PDF when the name chosen ends in
    // ".pdf"; false when cancelled or not written (the user has been told).
    bool ExporteImage();

    QLabel* Resume;
    QCustomPlot* Graphique;
    QTableWidget* Table;
    QPushButton* ButtonExporter;
    QPushButton* ButtonImage;
    QPushButton* ButtonFermer;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void ConstruitGraphique();
    void MontreCourbes(const COURBESRAPPORT& courbes);
    void ChoisitPoint(QCPAbstractPlottable* courbe, int indice);

    QSize tailleParDefaut_;
    bool dejaMontree_ = false;
    const RAPPORTCYCLE* rapport_ = nullptr;
    std::size_t premiere_ = 0;                                // the report's row shown first
    std::vector<std::size_t> lignesGraphes_[kNombreGraphes];  // each point's row in the report
};
