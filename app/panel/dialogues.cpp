/*
 * Builds the about box, a fixed-size dialog whose picture, three texts and OK button are children
 * placed at pixel coordinates and deleted with it.
 */
#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QString>

#include "panel/form4.h"
#include "panel/icones.h"
#include "saisies.h"

namespace {

// Painted at the screen's resolution rather than shown from a fixed-size pixmap.
class ImageAlimentation : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        DessineAlimentation(p, rect());
    }
};

// The 171-pixel width from x = 4 leaves 4 pixels on each side of the 179-pixel dialog.
QLabel* Texte(QWidget* parent, const QString& texte, int y, int h, int taille, bool gras = false) {
    auto* l = new QLabel(texte, parent);
    l->setGeometry(4, y, 171, h);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    l->setWordWrap(true);
    QFont f = l->font();
    // A size in pixels, not points, keeps the text within its fixed-height box whatever the
    // screen's font resolution.
    f.setPixelSize(taille);
    f.setBold(gras);
    l->setFont(f);
    return l;
}

}  // namespace

TForm4::TForm4(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8("A propos..."));
    // Replaces the whole set of flags: CustomizeWindowHint drops the default title-bar hints,
    // leaving the title and close button named here.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(179, 169);

    Image1 = new ImageAlimentation(this);
    Image1->setGeometry(48, 6, 83, 52);
    Label1 = Texte(this, QString::fromUtf8("Ondral"), 60, 18, 15, true);
    Label2 = Texte(this, QString::fromUtf8("Version " ONDRAL_VERSION), 78, 15, 11);
    // Tall enough for the text to wrap onto two lines; it ends at 94 + 32 = 126, above the button
    // at 136.
    Label3 =
        Texte(this, QString::fromUtf8("Panneau de commande de l'alimentation Kalvor"), 94, 32, 11);
    BitBtn1 = BoutonDialogue(this, "OK", QStyle::SP_DialogOkButton, 52, 136);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

void TForm4::showEvent(QShowEvent* event) {
    CentreSurEcran(this);  // at every showing, whatever its owner
    QDialog::showEvent(event);
}
