// The main window's drawing surface for the display library: paints on the overlay image with
// QPainter, antialiasing off, so a drawing is pixel-exact and repeatable.
#pragma once

#include <QBrush>
#include <QColor>
#include <QPen>

#include "vitrine/vitrine.h"

class QImage;

class CanvasQt {
  public:
    // The image stays owned by the caller and must outlive the canvas.
    explicit CanvasQt(QImage* image);
    CanvasQt(const CanvasQt&) = delete;
    CanvasQt& operator=(const CanvasQt&) = delete;

    // Outline of the shapes drawn from now on.
    void setPen(const QColor& couleur, int largeur);
    // Fill of the shapes drawn from now on.
    void setBrush(const QColor& couleur);

    // The interface handed to DessineModuleAfficheurs; valid for the canvas's life.
    VITRINECANVAS* vitrine() { return &vitrine_; }

  private:
    static void polygone(void* contexte, const TPoint* sommets, int32_t nombre);
    static void ellipse(void* contexte, int32_t gauche, int32_t haut, int32_t droite, int32_t bas);

    QImage* image_;
    QPen pen_;
    QBrush brush_;
    VITRINECANVAS vitrine_;
};
