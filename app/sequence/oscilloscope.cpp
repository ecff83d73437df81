// The oscilloscope: sampling fills Traces every 10 ms whether or not the window is shown;
// MontreTraces is the one place that hands them to the chart, and only while it can be seen.
// While the window is closed the samples come in bursts, ten at a time, which spares the
// idle program a hundred wake-ups a second; showing the window takes the ones due at once.
// Shown, the chart holds every sample at once but draws at most fifty frames a second.
#include <qcustomplot.h>

#include <QAction>
#include <QColor>
#include <QLabel>
#include <QList>
#include <QPalette>
#include <QPen>
#include <QPushButton>
#include <QSharedPointer>
#include <QString>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "fenetres.h"
#include "form1.h"
#include "gui/speedbutton.h"
#include "gui/vcltimer.h"
#include "sequence/form7.h"

namespace {

constexpr int kContexteAideChart = 87;
constexpr double kEchelleMax = 150;  // tenths of a volt, both signs

struct STYLETRACE {
    const char* nom;
    QColor couleur;
    int epaisseur;
};

const STYLETRACE kStylesTraces[kNombreTraces] = {
    {"ChartAlimA", QColor(128, 128, 255), 2},
    {"ChartAlimB", QColor(255, 0, 128), 2},
    {"ChartAlimC", QColor(0, 255, 0), 2},
    {"Axe", QColor(255, 255, 255), 1},
};

QToolButton* BoutonVoie(QWidget* parent, const char* lettre, const QColor& couleur, int x) {
    auto* b = new SpeedButton(parent);
    b->setText(QString::fromUtf8(lettre));
    b->setToolTip(QString::fromUtf8("Visualisation de la voie ") + QString::fromUtf8(lettre));
    b->setGeometry(x, 222, 28, 24);
    QPalette p = b->palette();
    p.setColor(QPalette::ButtonText, couleur);
    b->setPalette(p);
    b->setChecked(false);
    b->hide();
    return b;
}

}  // namespace

void TForm7::ConstruitOscilloscope() {
    Chart1 = new QCustomPlot(this);
    Chart1->setGeometry(8, 220, 323, 116);
    Chart1->setProperty("contexteAide", kContexteAideChart);
    Chart1->installEventFilter(this);
    Chart1->setBackground(QColor(21, 26, 106));
    Chart1->legend->setVisible(false);
    // With every axis hidden the plot may use nearly all of the widget; a small margin keeps
    // a trace at full scale from being cut by the edge.
    Chart1->axisRect()->setAutoMargins(QCP::msNone);
    Chart1->axisRect()->setMargins(QMargins(2, 2, 2, 2));
    Chart1->setInteractions(QCP::iRangeDrag);
    Chart1->axisRect()->setRangeDrag(Qt::Horizontal);
    Chart1->axisRect()->setRangeZoom(Qt::Orientations());

    QSharedPointer<QCPAxisTickerFixed> pas(new QCPAxisTickerFixed);
    pas->setTickStep(10);
    pas->setScaleStrategy(QCPAxisTickerFixed::ssNone);
    Chart1->yAxis->setTicker(pas);
    Chart1->yAxis->setRange(-kEchelleMax, kEchelleMax);
    Chart1->yAxis->setVisible(false);
    Chart1->xAxis->setTickLabels(false);
    Chart1->xAxis->setVisible(false);

    for (const STYLETRACE& s : kStylesTraces) {
        QCPGraph* g = Chart1->addGraph();
        g->setName(QString::fromLatin1(s.nom));
        g->setPen(QPen(s.couleur, s.epaisseur));
        g->setLineStyle(QCPGraph::lsStepLeft);
        g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
        g->setVisible(false);
    }
    Chart1->hide();

    ButtonVoieA = BoutonVoie(this, "A", QColor(0, 0, 255), 392);
    ButtonVoieB = BoutonVoie(this, "B", QColor(255, 0, 0), 424);
    ButtonVoieC = BoutonVoie(this, "C", QColor(0, 255, 0), 456);

    Labelsortie = new QLabel(QString::fromUtf8("Sortie :"), this);
    Labelsortie->setGeometry(340, 224, 50, 20);
    Labelsortie->hide();

    ButtonRafraichir = new QPushButton(QString::fromUtf8("Rafraichir l'écran"), this);
    ButtonRafraichir->setToolTip(QString::fromUtf8("Rafraichit l'écran de l'oscilloscope"));
    ButtonRafraichir->setGeometry(340, 252, 140, 25);
    ButtonRafraichir->setAutoDefault(false);
    ButtonRafraichir->hide();

    Timer1 = new VclTimer(this);
    Timer1->setInterval(10);
    Timer1->setEnabled(false);
    Timer1->setBurst(kRafaleFenetreFermee);  // the window starts closed

    connect(ButtonVoieA, &QToolButton::clicked, this, &TForm7::ButtonVoieAClick);
    connect(ButtonVoieB, &QToolButton::clicked, this, &TForm7::ButtonVoieBClick);
    connect(ButtonVoieC, &QToolButton::clicked, this, &TForm7::ButtonVoieCClick);
    connect(ButtonRafraichir, &QPushButton::clicked, this, &TForm7::ButtonRafraichirClick);
    connect(Timer1, &VclTimer::timer, this, &TForm7::Timer1Timer);

    ImageDifferee = new QTimer(this);
    ImageDifferee->setSingleShot(true);
    ImageDifferee->setTimerType(Qt::PreciseTimer);
    connect(ImageDifferee, &QTimer::timeout, this, &TForm7::DessineImage);
}

void TForm7::MenuTempoOptionsGraphiqueClick() {
    // The check mark and the chart switch together, so the chart's state before the switch is
    // the check mark's before the click: a checkable QAction has already toggled its own by the
    // time triggered() arrives, and a direct call has not.
    const bool actif = !Chart1->isHidden();
    ButtonOscillo->setChecked(!actif);
    N1001->trigger();
    Chart1->setVisible(!actif);
    ButtonRafraichir->setVisible(ButtonRafraichir->isHidden());
    if (actif) {
        Timer1->setEnabled(false);
        VideTraces(Traces);
        for (int i = 0; i < kNombreTraces; ++i) Chart1->graph(i)->data()->clear();
    } else {
        Timer1->setEnabled(true);
        Chart1->graph(kTraceAxe)->setVisible(true);
    }
    MenuTempoOptionsGraphique->setChecked(!actif);
    const bool montre = !Chart1->isHidden();
    for (QWidget* w : {static_cast<QWidget*>(ButtonVoieA), static_cast<QWidget*>(ButtonVoieB),
                       static_cast<QWidget*>(ButtonVoieC), static_cast<QWidget*>(Labelsortie)})
        w->setVisible(montre);
    MontreTraces();
}

void TForm7::ButtonOscilloClick() { MenuTempoOptionsGraphique->trigger(); }

void TForm7::N751Click() { ChoisitPointsParEcran(N751, 5); }
void TForm7::N1001Click() { ChoisitPointsParEcran(N1001, 10); }
void TForm7::N201Click() { ChoisitPointsParEcran(N201, 20); }
void TForm7::N301Click() { ChoisitPointsParEcran(N301, 30); }
void TForm7::N401Click() { ChoisitPointsParEcran(N401, 40); }
void TForm7::N501Click() { ChoisitPointsParEcran(N501, 50); }

void TForm7::ChoisitPointsParEcran(QAction* choix, int n) {
    // Set explicitly: a click on the item already checked has just unchecked it.
    for (QAction* a : {N751, N1001, N201, N301, N401, N501}) a->setChecked(a == choix);
    PointsParEcran = n;
    ButtonRafraichirClick();
}

void TForm7::ButtonRafraichirClick() {
    RafraichitTraces(Traces, PointsParEcran, Form1->EtatAlim);
    MontreTraces();
}

void TForm7::Timer1Timer() {
    EchantillonneTraces(Traces, PointsParEcran, Form1->EtatAlim);
    MontreTraces();
}

void TForm7::ButtonVoieAClick() {
    Chart1->graph(0)->setVisible(ButtonVoieA->isChecked());
    MontreTraces();
}

void TForm7::ButtonVoieBClick() {
    Chart1->graph(1)->setVisible(ButtonVoieB->isChecked());
    MontreTraces();
}

void TForm7::ButtonVoieCClick() {
    Chart1->graph(2)->setVisible(ButtonVoieC->isChecked());
    MontreTraces();
}

void TForm7::MontreTraces() {
    if (!Chart1->isVisible()) return;
    bool vide = true;
    double premier = 0;
    double dernier = 0;
    for (int i = 0; i < kNombreTraces; ++i) {
        const TRACE& t = Traces.serie[i];
        const QList<double> x(t.x.begin(), t.x.end());
        const QList<double> y(t.y.begin(), t.y.end());
        Chart1->graph(i)->setData(x, y, true);
        if (t.x.empty()) continue;
        premier = vide ? t.x.front() : std::min(premier, t.x.front());
        dernier = vide ? t.x.back() : std::max(dernier, t.x.back());
        vide = false;
    }
    if (!vide) Chart1->xAxis->setRange(premier, dernier);
    if (!DerniereImage.isValid() || DerniereImage.elapsed() >= kIntervalleImageMs) {
        DessineImage();
    } else if (!ImageDifferee->isActive()) {
        ImageDifferee->start(static_cast<int>(kIntervalleImageMs - DerniereImage.elapsed()));
    }
}

void TForm7::DessineImage() {
    ImageDifferee->stop();
    DerniereImage.start();
    Chart1->replot(QCustomPlot::rpQueuedReplot);
}
