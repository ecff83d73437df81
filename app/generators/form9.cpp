/*
 * Shows the free-hand curve and turns mouse events into calls on the functions of mainlevee.h.
 * Pointer pixels become axis values, PointeurMainLevee updates Etat and writes the event slots of
 * Form1, and the graph then repeats the points it reports as changed. The curve therefore lives in
 * two places, the slots and Series1, and whatever clears one must clear the other. AppliqueAxes
 * has to follow each change of Etat.MaxAxe or of the output, because the pixel conversion depends
 * on the ranges it sets.
 */
#include "generators/form9.h"

#include <qcustomplot.h>

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPen>
#include <QPushButton>
#include <QSharedPointer>
#include <QShowEvent>
#include <QString>
#include <QStyle>

#include "fenetres.h"
#include "form1.h"
#include "saisies.h"
#include "sequence/form7.h"
#include "system/messagebox.h"

namespace {

// The window's background is kArgent and the chart's is kSarcelle.
const QColor kArgent(192, 192, 192);
const QColor kSarcelle(0, 128, 128);
constexpr int kBiseau = 2;  // the lowered bevel drawn over the chart's edge

QLabel* Texte(QWidget* parent, const char* texte, int x, int y, int l,
              Qt::Alignment alignement = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = new QLabel(QString::fromUtf8(texte), parent);
    label->setGeometry(x, y, l, 25);
    label->setAlignment(alignement);
    return label;
}

}  // namespace

TForm9::TForm9(QWidget* parent) : QDialog(parent), Etat(NouvelleMainLevee()) {
    setWindowTitle(QString::fromUtf8("Tracé à main levée"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(640, 365);
    QPalette fond = palette();
    fond.setColor(QPalette::Window, kArgent);
    setPalette(fond);
    setAutoFillBackground(true);

    Chart1 = new QCustomPlot(this);
    Chart1->setGeometry(6, 6, 628, 299);
    Chart1->setBackground(kSarcelle);
    // Moves without a pressed button must arrive too: they refresh the time and voltage readouts.
    Chart1->setMouseTracking(true);
    // No dragging or zooming by the plot itself, so the ranges stay those set by AppliqueAxes.
    Chart1->setInteractions(QCP::Interactions());
    Chart1->legend->setVisible(false);
    // Automatic margins would override the fixed ones below, which keep the curve just inside the
    // bevel.
    Chart1->axisRect()->setAutoMargins(QCP::msNone);
    Chart1->axisRect()->setMargins(QMargins(kBiseau, kBiseau, kBiseau, kBiseau));
    auto* biseau = new QFrame(Chart1);
    biseau->setGeometry(Chart1->rect());
    biseau->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    biseau->setLineWidth(kBiseau);
    // The frame covers the whole chart; without this attribute it would take the presses and moves
    // meant for the plot.
    biseau->setAttribute(Qt::WA_TransparentForMouseEvents);

    Chart1->xAxis->setVisible(false);
    QSharedPointer<QCPAxisTickerFixed> pas(new QCPAxisTickerFixed);
    pas->setTickStep(10);
    // Keeps the step at exactly 10 tenths, one tick per volt, whatever the range; the other
    // strategies may change it.
    pas->setScaleStrategy(QCPAxisTickerFixed::ssNone);
    QCPAxis* gauche = Chart1->yAxis;
    gauche->setTicker(pas);
    gauche->setTickLabels(false);
    gauche->setSubTicks(false);
    gauche->grid()->setVisible(false);
    gauche->setBasePen(QPen(Qt::white));
    gauche->setTickPen(QPen(Qt::white));

    Series1 = Chart1->addGraph(Chart1->xAxis, Chart1->yAxis);
    Series1->setPen(QPen(Qt::white));
    // Each value holds until the next point, as an output does during a 0.1 s event.
    Series1->setLineStyle(QCPGraph::lsStepLeft);
    Series1->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));

    constexpr int y = 322;
    Texte(this, "Temps :", 6, y, 50);
    Edit1 = Texte(this, "0.0", 56, y, 44, Qt::AlignRight | Qt::AlignVCenter);
    Texte(this, "s", 104, y, 12);
    Texte(this, "Tension :", 132, y, 60);
    Edit2 = Texte(this, "0.0", 192, y, 44, Qt::AlignRight | Qt::AlignVCenter);
    Texte(this, "V", 240, y, 12);
    Texte(this, "Sortie :", 280, y, 50);
    ComboIdAlim = new QComboBox(this);
    ComboIdAlim->setGeometry(330, y, 56, 25);
    // The order matters: the item index is the output number that PlageSortie and LettreSortie
    // take (0 A, 1 B, 2 C).
    ComboIdAlim->addItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    ComboIdAlim->setCurrentIndex(0);

    Button1 = new QPushButton(QString::fromUtf8("Effacer"), this);
    Button1->setGeometry(448, y, 90, 25);
    Valider = new QPushButton(QString::fromUtf8("Valider"), this);
    Valider->setGeometry(544, y, 90, 25);
    Valider->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));

    connect(Chart1, &QCustomPlot::mousePress, this,
            [this](QMouseEvent* e) { Chart1MouseDown(e->button(), e->pos()); });
    // The second press of a double click is a press too.
    connect(Chart1, &QCustomPlot::mouseDoubleClick, this,
            [this](QMouseEvent* e) { Chart1MouseDown(e->button(), e->pos()); });
    connect(Chart1, &QCustomPlot::mouseMove, this,
            [this](QMouseEvent* e) { Chart1MouseMove(e->pos()); });
    connect(Chart1, &QCustomPlot::mouseRelease, this, [this](QMouseEvent*) { Chart1MouseUp(); });
    connect(Button1, &QPushButton::clicked, this, &TForm9::Button1Click);
    // Only the user's choice: a program's setCurrentIndex is no change of output.
    connect(ComboIdAlim, &QComboBox::activated, this, &TForm9::ComboIdAlimChange);
    connect(Valider, &QPushButton::clicked, this, &TForm9::ValiderClick);

    AppliqueAxes();
}

void TForm9::AppliqueAxes() {
    const PLAGESORTIE plage = PlageSortie(ComboIdAlim->currentIndex());
    Chart1->yAxis->setRange(plage.min, plage.max);
    // The axis starts at 1, so point 0 is stored and drawn but lies just off the left edge.
    Chart1->xAxis->setRange(1, Etat.MaxAxe);
    // A queued replot merges the repaints asked for by a quick run of mouse moves into fewer
    // drawings.
    Chart1->replot(QCustomPlot::rpQueuedReplot);
}

void TForm9::showEvent(QShowEvent* event) {
    CentreSurEcran(this);  // at every showing, whatever its owner
    QDialog::showEvent(event);
    // The pointer conversion needs the plot's layout at the chart's real size.
    Chart1->replot();
}

// No cancel button: only "Valider" leaves the editor.
void TForm9::keyPressEvent(QKeyEvent* event) {
    // QDialog's own handling of Escape would reject the dialog and close it, so the key stops
    // here.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm9::Chart1MouseDown(Qt::MouseButton bouton, const QPoint& position) {
    Pointeur(position, bouton == Qt::LeftButton);
}

void TForm9::Chart1MouseMove(const QPoint& position) { Pointeur(position, false); }

void TForm9::Pointeur(const QPoint& position, bool appuiGauche) {
    const double x = Series1->keyAxis()->pixelToCoord(position.x());
    const double y = Series1->valueAxis()->pixelToCoord(position.y());
    // Taken before the call, which may move MaxAxe.
    const int32_t axeAvant = Etat.MaxAxe;
    const POINTEUR p =
        PointeurMainLevee(Etat, Form1->Evenements, ComboIdAlim->currentIndex(), x, y, appuiGauche);
    // Outside the drawable area no slot was written, and the readouts keep their last values.
    if (!p.affiche) return;
    Edit1->setText(QString::fromLatin1(p.temps.texte));
    Edit2->setText(QString::fromLatin1(p.tension.texte));
    // The point under the last one drawn is drawn again: its value is replaced, not doubled.
    for (int32_t i = p.premier; i <= p.dernier; ++i) {
        Series1->data()->remove(i);
        Series1->addData(i, Etat.ValeurCourante);
    }
    // A plain hover changes only the labels and needs no repaint. The axis is tested separately
    // because it can grow without a point being drawn: a stroke resuming at point 100 on the 1 to
    // 100 axis ends at once with MaxAxe at 200.
    if (p.premier <= p.dernier || Etat.MaxAxe != axeAvant) AppliqueAxes();
}

void TForm9::Chart1MouseUp() { RelacheMainLevee(Etat); }

void TForm9::Button1Click() {
    Series1->data()->clear();
    EffaceMainLevee(Etat, Form1->Evenements);
    AppliqueAxes();
}

void TForm9::ComboIdAlimChange() {
    bool effacer = false;
    // activated also fires when the same output is picked again, so the question comes then too.
    // "No" is the default button.
    if (Etat.DernierIndex != 0)
        effacer = MessageBoxA(nullptr, "La courbe actuelle sera effacée !", "SUPPRESSION",
                              MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2 | MB_TASKMODAL) == IDYES;
    if (effacer) Series1->data()->clear();
    // The combo box already shows the new choice here; after a refusal ChoisitSortie returns the
    // previous output and this puts it back. setCurrentIndex does not emit activated, so the
    // handler is not entered again.
    ComboIdAlim->setCurrentIndex(
        ChoisitSortie(Etat, Form1->Evenements, ComboIdAlim->currentIndex(), effacer));
    AppliqueAxes();
}

void TForm9::ValiderClick() {
    ValideMainLevee(Etat, Form1->Evenements, ComboIdAlim->currentIndex());
    // The events just written are relative ones, so the sequence window's relative-time command is
    // run to match.
    Form7->MenuTempoTempsRelatif->trigger();
    accept();
}
