/*
 * Shows a run's report as a summary, a two-pane chart and a table, and exports it as CSV, PNG or
 * PDF. The constructor builds the widgets once; Affiche then fills them from a report and keeps
 * its pointer for the exports. Two pieces of shared state tie the views together: premiere_, the
 * report line shown in the table's first row, and lignesGraphes_, the report line behind each
 * plotted point. A click on a point goes through both to select its row.
 */
#include "sequence/fenetrerapport.h"

#include <qcustomplot.h>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QList>
#include <QPageSize>
#include <QPdfWriter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "saisies.h"
#include "sequence/dialoguesfichier.h"
#include "sequence/rapport.h"
#include "system/messagebox.h"

namespace {

// Affiche puts field c of LigneCsvRapport's text in column c, so this count and the two arrays
// below must follow that line's field order. Fields past the ninth would not be shown.
constexpr int kColonnes = 9;
// More rows than this are summed up but not shown: a loop run may keep 100000.
constexpr int kLignesAffichees = 5000;
// The default size shows at least this many rows below the chart.
constexpr int kLignesVisibles = 25;
// In pixels: the chart's minimum height, also counted in the window's default height.
constexpr int kHauteurGraphique = 360;
constexpr const char* kTitre = "Rapport du dernier cycle";
constexpr const char* kFiltreImage = "Image PNG (*.png)|*.png|Document PDF (*.pdf)|*.pdf";

const char* const kTitresColonnes[kColonnes] = {
    "Ligne", "Sortie",      "Valeur (V)", "Prévu (ms)", "Envoyé (ms)",
    "Heure", "Retard (ms)", "Résultat",   "Relu (V)",
};
// Numbers aligned right so their digits line up, the output letter centred, words left.
constexpr Qt::AlignmentFlag kAlignements[kColonnes] = {
    Qt::AlignRight, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignRight, Qt::AlignRight,
    Qt::AlignRight, Qt::AlignRight,   Qt::AlignLeft,  Qt::AlignRight,
};

// The outputs' colours, as the oscilloscope draws them, darkened for a white background.
const QColor kCouleursSorties[kSortiesRapport] = {QColor(60, 60, 220), QColor(210, 0, 110),
                                                  QColor(0, 150, 0)};

// A row's tint by outcome; an accepted row keeps the table's own colours.
QColor TeinteIssue(ISSUEEVENEMENT issue) {
    // An invalid colour, from the default QColor, means no tint; both callers test isValid() for
    // it. The return after the switch gives the same for a value outside the enumeration.
    switch (issue) {
        case ISSUEEVENEMENT::Accepte:
            return {};
        case ISSUEEVENEMENT::Refuse:
            return {255, 205, 140};
        case ISSUEEVENEMENT::CourtCircuit:
            return {255, 160, 160};
        case ISSUEEVENEMENT::HorsLimites:
            return {255, 240, 140};
        case ISSUEEVENEMENT::Saute:
            return {215, 215, 215};
        case ISSUEEVENEMENT::LiaisonPerdue:
            return {220, 170, 255};
    }
    return {};
}

// The lateness points' colour: the row's tint made darker, grey for accepted rows.
QColor CouleurRetard(ISSUEEVENEMENT issue) {
    // A factor of 170 divides the brightness by 1.7: the tint of Refuse, whose brightest component
    // is 255, comes out with that component at 150, dark enough for a thin line on white.
    const QColor t = TeinteIssue(issue);
    return t.isValid() ? t.darker(170) : QColor(70, 70, 70);
}

// Replaces the graph's data. MontreCourbes must have emptied the legend first, as an entry is
// added back here only for a series with points.
void DonneSerie(QCPGraph* g, const SERIERAPPORT& s) {
    // X order already: the adapter keeps it, so each index stays the row's.
    g->setData(QVector<double>(s.x.begin(), s.x.end()), QVector<double>(s.y.begin(), s.y.end()),
               true);
    if (!s.x.empty()) g->addToLegend();  // the legend names only what is drawn
}

}  // namespace

FenetreRapport::FenetreRapport(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8(kTitre));
    auto* disposition = new QVBoxLayout(this);
    Resume = new QLabel(this);
    Resume->setTextInteractionFlags(Qt::TextSelectableByMouse);
    disposition->addWidget(Resume);
    ConstruitGraphique();
    // The chart gets no stretch and the table below gets 1, so height added to the window goes to
    // the table.
    disposition->addWidget(Graphique, 0);
    Table = new QTableWidget(0, kColonnes, this);
    QStringList titres;
    for (const char* t : kTitresColonnes) titres << QString::fromUtf8(t);
    Table->setHorizontalHeaderLabels(titres);
    // The header items exist only once setHorizontalHeaderLabels has created them, so the
    // alignment comes after it.
    for (int c = 0; c < kColonnes; ++c)
        Table->horizontalHeaderItem(c)->setTextAlignment(kAlignements[c] | Qt::AlignVCenter);
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::SingleSelection);
    Table->verticalHeader()->hide();
    Table->verticalHeader()->setDefaultSectionSize(Table->fontMetrics().height() + 6);
    // The columns share the width, so a column of numbers is never far from its neighbours.
    Table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    disposition->addWidget(Table, 1);
    auto* boutons = new QHBoxLayout;
    ButtonExporter = new QPushButton(QString::fromUtf8("Exporter CSV..."), this);
    ButtonImage = new QPushButton(QString::fromUtf8("Exporter l'image..."), this);
    ButtonFermer = new QPushButton(QString::fromUtf8("Fermer"), this);
    boutons->addWidget(ButtonExporter);
    boutons->addWidget(ButtonImage);
    boutons->addStretch();
    boutons->addWidget(ButtonFermer);
    disposition->addLayout(boutons);
    // The result is dropped because the user has already been told: a cancel needs no word and a
    // failed write has had its box.
    connect(ButtonExporter, &QPushButton::clicked, this,
            [this] { static_cast<void>(ExporteCsv()); });
    connect(ButtonImage, &QPushButton::clicked, this,
            [this] { static_cast<void>(ExporteImage()); });
    connect(ButtonFermer, &QPushButton::clicked, this, &QDialog::accept);

    // Tall enough for the summary's two lines, the chart and kLignesVisibles rows with the
    // header and a horizontal scroll bar.
    const int hauteurTable = Table->horizontalHeader()->sizeHint().height() +
                             kLignesVisibles * Table->verticalHeader()->defaultSectionSize() +
                             Table->horizontalScrollBar()->sizeHint().height() +
                             2 * Table->frameWidth();
    const QMargins m = disposition->contentsMargins();
    // Four items are stacked (summary, chart, table, buttons), hence three spacings between them.
    const int hauteur = m.top() + m.bottom() + 3 * disposition->spacing() +
                        2 * Resume->fontMetrics().lineSpacing() + kHauteurGraphique + hauteurTable +
                        ButtonFermer->sizeHint().height();
    tailleParDefaut_ = QSize(900, hauteur);
    resize(tailleParDefaut_);
}

// Graphs are numbered in the order they are added: the planned curve of each output, then the
// read-back points of each output, then the lateness of each outcome. MontreCourbes fills them by
// index from kGraphePrevu, kGrapheRelu and kGrapheRetard, so reordering these loops would put data
// on the wrong curves.
void FenetreRapport::ConstruitGraphique() {
    Graphique = new QCustomPlot(this);
    Graphique->setMinimumHeight(kHauteurGraphique);
    QCPAxisRect* haut = Graphique->axisRect();
    auto* bas = new QCPAxisRect(Graphique);
    Graphique->plotLayout()->addElement(1, 0, bas);
    // One margin group for both panes gives them equal left and right margins, so a given time
    // falls at the same horizontal place in each even when their value labels differ in width.
    auto* marges = new QCPMarginGroup(Graphique);
    for (QCPAxisRect* r : {haut, bas}) {
        r->setMarginGroup(QCP::msLeft | QCP::msRight, marges);
        // The mouse moves and zooms time only; the vertical ranges stay as MontreCourbes set them.
        r->setRangeDrag(Qt::Horizontal);
        r->setRangeZoom(Qt::Horizontal);
    }
    haut->axis(QCPAxis::atLeft)->setLabel(QString::fromUtf8("Tension (V)"));
    bas->axis(QCPAxis::atLeft)->setLabel(QString::fromUtf8("Retard (ms)"));
    bas->axis(QCPAxis::atLeft)->ticker()->setTickCount(4);
    bas->axis(QCPAxis::atBottom)->setLabel(QString::fromUtf8("Temps depuis le départ (s)"));
    // Both panes share one time axis.
    QCPAxis* tempsHaut = haut->axis(QCPAxis::atBottom);
    QCPAxis* tempsBas = bas->axis(QCPAxis::atBottom);
    // The two connections do not call each other for ever: setRange returns without a signal when
    // the range is already the one asked for.
    connect(tempsHaut, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), tempsBas,
            qOverload<const QCPRange&>(&QCPAxis::setRange));
    connect(tempsBas, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), tempsHaut,
            qOverload<const QCPRange&>(&QCPAxis::setRange));

    for (int s = 0; s < kSortiesRapport; ++s) {
        QCPGraph* g = Graphique->addGraph(tempsHaut, haut->axis(QCPAxis::atLeft));
        g->setName(QString::fromUtf8("%1 prévu").arg(QChar(u'A' + s)));
        g->setPen(QPen(kCouleursSorties[s], 2));
        // A planned voltage holds until the next point, so the line stays level from each point
        // and steps at the following one.
        g->setLineStyle(QCPGraph::lsStepLeft);
    }
    for (int s = 0; s < kSortiesRapport; ++s) {
        QCPGraph* g = Graphique->addGraph(tempsHaut, haut->axis(QCPAxis::atLeft));
        g->setName(QString::fromUtf8("%1 relu").arg(QChar(u'A' + s)));
        g->setLineStyle(QCPGraph::lsNone);
        g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle,
                                           kCouleursSorties[s].darker(150), Qt::white, 7));
    }
    // The loop index is cast to the outcome, so the enumeration's values must run from 0 without a
    // gap.
    for (int k = 0; k < kNombreIssues; ++k) {
        const auto issue = static_cast<ISSUEEVENEMENT>(k);
        QCPGraph* g = Graphique->addGraph(tempsBas, bas->axis(QCPAxis::atLeft));
        g->setName(QString::fromUtf8("retard ") + QString::fromLatin1(MotIssue(issue)));
        g->setPen(QPen(CouleurRetard(issue), 1));
        // Each lateness is a vertical line from zero to its point.
        g->setLineStyle(QCPGraph::lsImpulse);
        g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, CouleurRetard(issue), 5));
    }
    // One point at a time can be selected, to match the table's single selected row.
    for (int i = 0; i < Graphique->graphCount(); ++i)
        Graphique->graph(i)->setSelectable(QCP::stSingleData);

    // The legend in a row of its own above both panes, four entries a line, so it never hides a
    // point and leaves the panes the whole width.
    haut->insetLayout()->take(Graphique->legend);
    Graphique->plotLayout()->insertRow(0);
    Graphique->plotLayout()->addElement(0, 0, Graphique->legend);
    // One factor per row, legend first. The factor must be above zero, and this tiny one leaves
    // the legend little more than the height it needs.
    Graphique->plotLayout()->setRowStretchFactors({0.001, 1.0, 1.0});
    // Entries go left to right and wrap to a new line after the fourth.
    Graphique->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    Graphique->legend->setWrap(4);
    Graphique->legend->setBorderPen(Qt::NoPen);
    Graphique->legend->setVisible(true);
    Graphique->legend->setFont(QFont(font().family(), 8));
    Graphique->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom | QCP::iSelectPlottables);
    connect(Graphique, &QCustomPlot::plottableClick, this,
            [this](QCPAbstractPlottable* courbe, int indice, QMouseEvent*) {
                ChoisitPoint(courbe, indice);
            });
}

void FenetreRapport::showEvent(QShowEvent* event) {
    // A screen too short for the default size gets a window that fits, title bar and buttons
    // in view; a size the user chose later is left alone.
    const QScreen* ecran = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!dejaMontree_ && ecran != nullptr) {
        constexpr int kCadreEstime = 40;  // title bar and borders, unknown before the first show
        const int disponible = ecran->availableGeometry().height() - kCadreEstime;
        const bool tropHaute = height() > disponible;
        // With 768 pixels available, 728 remain after the frame and a taller window is cut to
        // that, but never below what the layout needs. The width is kept.
        if (tropHaute) resize(width(), std::max(disponible, minimumSizeHint().height()));
    }
    dejaMontree_ = true;
    CentreSurEcran(this);  // at every showing, whatever its owner
    QDialog::showEvent(event);
}

// Fills every view from the report, or empties them when it is null. Only the pointer is kept and
// the exports read through it later, so the report must live until another call replaces it.
void FenetreRapport::Affiche(const RAPPORTCYCLE* rapport) {
    rapport_ = rapport;
    Table->clearSelection();
    Graphique->deselectAll();
    if (rapport == nullptr) {
        Resume->clear();
        Table->setRowCount(0);
        premiere_ = 0;
        MontreCourbes(COURBESRAPPORT{});
        ButtonExporter->setEnabled(false);
        ButtonImage->setEnabled(false);
        return;
    }
    const std::size_t n = rapport->Nombre();
    const RESUMERAPPORT chiffres = ResumeRapport(*rapport);
    QString resume = QString::fromStdString(TexteResume(chiffres));
    if (rapport->Perdues() > 0)
        resume += QString::fromUtf8(" (%1 premières lignes non gardées)").arg(rapport->Perdues());
    const int montrees = static_cast<int>(std::min<std::size_t>(n, kLignesAffichees));
    if (static_cast<std::size_t>(montrees) < n)
        resume += QString::fromUtf8(" ; les %1 dernières lignes sont montrées").arg(montrees);
    if (n > 0) resume += QLatin1Char('\n') + QString::fromStdString(TexteDeroulement(chiffres));
    Resume->setText(resume);
    premiere_ = n - static_cast<std::size_t>(montrees);
    Table->setRowCount(montrees);
    for (int r = 0; r < montrees; ++r) {
        const LIGNERAPPORT& l = rapport->Ligne(premiere_ + static_cast<std::size_t>(r));
        // The row's cells are cut from its CSV line, so the table shows the text that
        // LigneCsvRapport formats. A line with fewer fields leaves its last cells empty.
        const QStringList champs =
            QString::fromStdString(LigneCsvRapport(l)).split(QLatin1Char(';'));
        const QColor teinte = TeinteIssue(l.issue);
        for (int c = 0; c < kColonnes && c < champs.size(); ++c) {
            auto* cellule = new QTableWidgetItem(champs[c]);
            cellule->setTextAlignment(kAlignements[c] | Qt::AlignVCenter);
            if (teinte.isValid()) {
                cellule->setBackground(teinte);
                cellule->setForeground(QColor(Qt::black));  // readable on the tint in any theme
            }
            Table->setItem(r, c, cellule);
        }
    }
    // The curves are asked for from the first line shown, so premiere_ must be set before this
    // call.
    MontreCourbes(CourbesRapport(*rapport, premiere_));
    ButtonExporter->setEnabled(n > 0);
    ButtonImage->setEnabled(n > 0);
}

// Gives every graph its series and sets the ranges. The three groups must fill all kNombreGraphes
// slots of the array, since it starts uninitialised and the loop below reads each one.
void FenetreRapport::MontreCourbes(const COURBESRAPPORT& c) {
    const SERIERAPPORT* series[kNombreGraphes];
    for (int s = 0; s < kSortiesRapport; ++s) {
        series[kGraphePrevu + s] = &c.prevu[s];
        series[kGrapheRelu + s] = &c.relu[s];
    }
    for (int k = 0; k < kNombreIssues; ++k) series[kGrapheRetard + k] = &c.retard[k];
    Graphique->legend->clearItems();
    for (int i = 0; i < kNombreGraphes; ++i) {
        DonneSerie(Graphique->graph(i), *series[i]);
        // Kept beside the data in the same order, so that a point's index in the graph finds its
        // report line in ChoisitPoint.
        lignesGraphes_[i] = series[i]->lignes;
    }
    Graphique->rescaleAxes();
    // Room around the points, the zero line in both panes and the start of the run in view.
    QCPAxisRect* haut = Graphique->axisRect(0);  // the upper pane, then the lower
    QCPAxisRect* bas = Graphique->axisRect(1);
    for (QCPAxis* a : {haut->axis(QCPAxis::atLeft), bas->axis(QCPAxis::atLeft)}) {
        QCPRange r = a->range();
        // Zero is brought into the range before the margin is worked out. Values from 5 to 15 give
        // 0 to 15, a margin of 1.2 and an axis from -1.2 to 16.2. The floor of 0.5 keeps an axis
        // of only zeros from having no height.
        r.expand(0.0);
        const double marge = std::max(r.size() * 0.08, 0.5);
        a->setRange(r.lower - marge, r.upper + marge);
    }
    // At least a tenth of a second, so a run whose points are all at time 0 still has a width. An
    // end at 60 s shows -1.2 to 61.2; the lower pane follows through the connected axes.
    const double fin = std::max(c.finS, 0.1);
    haut->axis(QCPAxis::atBottom)->setRange(-fin * 0.02, fin * 1.02);
    Graphique->replot();
}

// Finds which graph was clicked, then the report line behind its point, then that line's row. A
// curve that is none of the graphs selects nothing.
void FenetreRapport::ChoisitPoint(QCPAbstractPlottable* courbe, int indice) {
    for (int i = 0; i < kNombreGraphes; ++i) {
        if (Graphique->graph(i) != courbe) continue;
        const std::vector<std::size_t>& lignes = lignesGraphes_[i];
        if (indice < 0 || static_cast<std::size_t>(indice) >= lignes.size()) return;
        const int r = static_cast<int>(lignes[static_cast<std::size_t>(indice)] - premiere_);
        if (r < 0 || r >= Table->rowCount()) return;
        Table->selectRow(r);
        Table->scrollToItem(Table->item(r, 0), QAbstractItemView::PositionAtCenter);
        return;
    }
}

bool FenetreRapport::ExporteCsv() {
    // The whole report is passed on, not just the rows the table shows.
    return rapport_ != nullptr && EnregistreCsv(this, CsvRapport(*rapport_), kTitre);
}

// Draws the chart into memory first and writes the file only once the picture is complete, so a
// failed drawing leaves an existing file as it was.
bool FenetreRapport::ExporteImage() {
    if (rapport_ == nullptr) return false;
    FileDialogRequest d = DemandeFichier(FileDialogRequest::Kind::Save, "Exporter l'image...",
                                         kOptionsEnregistrement, kFiltreImage, "png");
    d.owner = this;
    std::string chemin;
    if (!RunFileDialog(d, chemin)) return false;
    // The format follows the name's ending, not the type picked in the dialog: ".pdf" in any case
    // gives a PDF, any other name a PNG.
    const bool pdf =
        QString::fromStdString(chemin).endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);

    // The picture stands on its own: the summary heads it, for the export only.
    auto* titre = new QCPTextElement(Graphique, Resume->text(), QFont(font().family(), 10));
    // The summary takes a new top row, which moves the legend and the panes down by one until the
    // row is removed below.
    Graphique->plotLayout()->insertRow(0);
    Graphique->plotLayout()->addElement(0, 0, titre);
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    bool fait = false;
    if (pdf) {
        QPdfWriter document(&tampon);
        document.setCreator(QString::fromUtf8("Ondral"));
        document.setTitle(QString::fromUtf8(kTitre));
        // At 96 dots per inch a pixel is 0.75 point, so the page measures exactly the picture: a
        // width of 800 pixels would make 600 points, which is 800 dots again.
        document.setResolution(96);
        document.setPageMargins(QMarginsF(0, 0, 0, 0));
        document.setPageSize(
            QPageSize(QSizeF(kLargeurImage * 0.75, kHauteurImage * 0.75), QPageSize::Point));
        QCPPainter peintre(&document);
        // Inactive when painting on the document could not begin; `fait` then stays false and the
        // failure is told below.
        if (peintre.isActive()) {
            Graphique->toPainter(&peintre, kLargeurImage, kHauteurImage);
            // Ending the painter completes the PDF in the buffer, so it must come before the bytes
            // are used.
            fait = peintre.end();
        }
    } else {
        fait = Graphique->toPixmap(kLargeurImage, kHauteurImage).save(&tampon, "PNG");
    }
    // Done before the result is tested, so the window gets its layout back on failure too.
    // remove() deletes the title but leaves its row empty; simplify() drops that row, otherwise
    // each export would add one.
    Graphique->plotLayout()->remove(titre);
    Graphique->plotLayout()->simplify();
    Graphique->replot();
    if (!fait) {
        SignaleFichier("L'image du rapport n'a pas pu être faite.", MB_ICONERROR, kTitre);
        return false;
    }
    return EnregistreFichier(chemin, octets.constData(), static_cast<std::size_t>(octets.size()),
                             kTitre);
}
