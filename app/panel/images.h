// The front panel's pictures, decoded with libjpeg when the main window is built.
#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

enum class IMAGEPANNEAU { Accueil, Etendue, Standard };

// The picture from the program's resources; a missing or corrupt one writes a clear line on
// the error output and gives a null image (the window then shows its plain background).
QImage ChargeImagePanneau(IMAGEPANNEAU quelle);

// Where that picture lies in the resources, ":/panneau/etendu.jpg" for instance.
QString CheminImagePanneau(IMAGEPANNEAU quelle);

// The same from any file, a resource or one on disk.
QImage ChargeImagePanneau(const QString& chemin);

// The same from the file's bytes already read; `nom` names the picture in the message.
QImage DecodeImagePanneau(const QByteArray& octets, const QString& nom);
