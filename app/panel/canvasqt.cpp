#include "panel/canvasqt.h"

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QVarLengthArray>

namespace {

// Polygons are hexagons; anything longer still draws, just off the stack's fast path.
constexpr int kSommetsCourants = 8;

}  // namespace

CanvasQt::CanvasQt(QImage* image)
    : image_(image),
      pen_(QColor(0, 0, 0), 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin),
      brush_(QColor(255, 255, 255), Qt::SolidPattern),
      vitrine_{this, &CanvasQt::polygone, &CanvasQt::ellipse} {}

void CanvasQt::setPen(const QColor& couleur, int largeur) {
    pen_.setColor(couleur);
    pen_.setWidth(largeur);
}

void CanvasQt::setBrush(const QColor& couleur) { brush_ = QBrush(couleur, Qt::SolidPattern); }

void CanvasQt::polygone(void* contexte, const TPoint* sommets, int32_t nombre) {
    auto* canvas = static_cast<CanvasQt*>(contexte);
    if (canvas == nullptr || canvas->image_ == nullptr || sommets == nullptr || nombre <= 0) {
        return;
    }
    QVarLengthArray<QPoint, kSommetsCourants> points;
    points.reserve(nombre);
    for (int32_t i = 0; i < nombre; ++i) points.append(QPoint(sommets[i].x, sommets[i].y));

    // One painter per shape: the main window paints the same image between two shapes.
    QPainter painter(canvas->image_);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(canvas->pen_);
    painter.setBrush(canvas->brush_);
    painter.drawPolygon(points.constData(), static_cast<int>(points.size()));
}

void CanvasQt::ellipse(void* contexte, int32_t gauche, int32_t haut, int32_t droite, int32_t bas) {
    auto* canvas = static_cast<CanvasQt*>(contexte);
    if (canvas == nullptr || canvas->image_ == nullptr) return;

    // The box's right and bottom edges are excluded. An outlined Qt ellipse covers one pixel
    // more than its rectangle's size, a fill alone exactly its size.
    const int retrait = canvas->pen_.style() == Qt::NoPen ? 0 : 1;
    const QRect boite(gauche, haut, droite - gauche - retrait, bas - haut - retrait);

    QPainter painter(canvas->image_);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(canvas->pen_);
    painter.setBrush(canvas->brush_);
    painter.drawEllipse(boite);
}
