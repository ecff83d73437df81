// The program's own pictures: the commands' icons and the about box's supply. They are drawn
// with paths at the size asked, so they stay sharp at every size and pixel ratio.
#pragma once
#include <QIcon>

class QPainter;
class QRectF;

enum class ICONE {
    OuvrirFichier,
    EnregistrerFichier,
    Quitter,
    ConfigurerPort,
    OuvrirPort,
    FermerPort,
    VueStandard,
    VueEtendue,
    Sequence,
    Preferences,
    SecuriteDistance,
    Verrouille,
    Deverrouille,
};

// Dark slate lines with one orange accent; the Disabled mode is a pale grey of the same drawing.
QIcon Icone(ICONE quelle);

// The three-output supply seen from the front, fitted and centred in `cadre`.
void DessineAlimentation(QPainter& p, const QRectF& cadre);
