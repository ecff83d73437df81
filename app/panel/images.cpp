/*
 * Takes a panel picture from its identifier to a QImage: the identifier becomes a resource path,
 * the file is read whole, and its bytes are decoded and copied. Each stage can also be entered
 * directly through its own function. Failures end in Illisible, which writes the reason and
 * supplies the null image to return.
 */
#include "panel/images.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <string>

#include "panel/jpeg.h"

// The pictures are compiled into a static library: nothing would pull them into the program
// unless their registration is named. Outside any namespace, as Q_INIT_RESOURCE requires.
static void EnregistreImages() { Q_INIT_RESOURCE(panneau); }

namespace {

void ImagesEnregistrees() {
    // A local static is initialised once, even with several threads, so repeated calls cost
    // nothing; the comma expression only gives it a value to hold.
    static const bool fait = (EnregistreImages(), true);
    static_cast<void>(fait);
}

QImage Illisible(const QString& nom, const QString& raison) {
    std::fprintf(stderr, "Ondral : image du panneau %s illisible (%s) ; fond uni\n",
                 nom.toUtf8().constData(), raison.toUtf8().constData());
    return QImage();
}

}  // namespace

QString CheminImagePanneau(IMAGEPANNEAU quelle) {
    ImagesEnregistrees();
    switch (quelle) {
        case IMAGEPANNEAU::Accueil:
            return QStringLiteral(":/panneau/accueil.jpg");
        case IMAGEPANNEAU::Etendue:
            return QStringLiteral(":/panneau/etendu.jpg");
        // Leaves the switch for the final return, which also serves a value outside the enum.
        case IMAGEPANNEAU::Standard:
            break;
    }
    return QStringLiteral(":/panneau/standard.jpg");
}

QImage ChargeImagePanneau(IMAGEPANNEAU quelle) {
    return ChargeImagePanneau(CheminImagePanneau(quelle));
}

QImage ChargeImagePanneau(const QString& chemin) {
    ImagesEnregistrees();
    const QString nom = QFileInfo(chemin).fileName();
    QFile fichier(chemin);
    // Tested apart from opening, so that an absent file gets its own wording.
    if (!fichier.exists()) return Illisible(nom, QString::fromUtf8("fichier absent"));
    if (!fichier.open(QIODevice::ReadOnly)) return Illisible(nom, fichier.errorString());
    return DecodeImagePanneau(fichier.readAll(), nom);
}

// Decoded by libjpeg, not by Qt's image plugins, then copied row by row into the QImage.
QImage DecodeImagePanneau(const QByteArray& octets, const QString& nom) {
    IMAGERGB rgb;
    std::string erreur;
    if (!DecodeJpeg(reinterpret_cast<const uint8_t*>(octets.constData()),
                    static_cast<std::size_t>(octets.size()), rgb, erreur)) {
        return Illisible(nom, QString::fromStdString(erreur));
    }
    QImage image(rgb.largeur, rgb.hauteur, QImage::Format_RGB888);
    if (image.isNull()) return Illisible(nom, QString::fromUtf8("mémoire insuffisante"));
    // Rows must be copied one at a time: QImage pads each to a multiple of 4 bytes, so a width of
    // 213 has 639 bytes of pixels but 640 per row.
    const std::size_t ligne = static_cast<std::size_t>(rgb.largeur) * 3;
    for (int y = 0; y < rgb.hauteur; ++y) {
        std::memcpy(image.scanLine(y), rgb.pixels.data() + ligne * static_cast<std::size_t>(y),
                    ligne);
    }
    return image;
}
