/*
 * Helpers for hand-placed dialogs: labels and buttons at fixed pixel positions owned by their
 * parent, a length limit that spares text already entered, and window centring.
 */
#include "saisies.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <algorithm>

void LimiteSansCouper(QLineEdit* edit, int longueur) {
    // Never below the present text, which setMaxLength would cut: 12 characters with a limit of 8
    // give 12.
    const int limite = std::max(longueur, static_cast<int>(edit->text().size()));
    if (limite == edit->maxLength()) return;
    // Read first, because setMaxLength can move the cursor and drop the selection.
    const int curseur = edit->cursorPosition();
    const int debut = edit->selectionStart();
    const int fin = edit->selectionEnd();
    edit->setMaxLength(limite);
    // No selection gives -1. One made backwards, 5 to 2, is restored as setSelection(5, -3),
    // leaving the cursor at 2.
    if (debut < 0)
        edit->setCursorPosition(curseur);
    else if (curseur == debut)
        edit->setSelection(fin, debut - fin);
    else
        edit->setSelection(debut, fin - debut);
}

QLabel* Etiquette(QWidget* parent, const char* texte, int x, int y, int l, int h) {
    auto* label = new QLabel(QString::fromUtf8(texte), parent);
    label->setGeometry(x, y, l, h);
    return label;
}

QPushButton* BoutonDialogue(QWidget* parent, const char* texte, QStyle::StandardPixmap icone, int x,
                            int y, int l) {
    auto* bouton = new QPushButton(QString::fromUtf8(texte), parent);
    bouton->setGeometry(x, y, l, 25);
    // The style comes from `parent`, which must not be null here.
    bouton->setIcon(parent->style()->standardIcon(icone));
    return bouton;
}

QPushButton* BoutonCommande(QWidget* parent, const char* texte, const char* bulle, int x, int y,
                            int l) {
    auto* b = new QPushButton(QString::fromUtf8(texte), parent);
    b->setGeometry(x, y, l, 25);
    if (bulle) b->setToolTip(QString::fromUtf8(bulle));
    // Otherwise Enter in a QDialog could press this button.
    b->setAutoDefault(false);
    return b;
}

void CentreSurEcran(QWidget* fenetre) {
    const QScreen* ecran = fenetre->screen() ? fenetre->screen() : QGuiApplication::primaryScreen();
    if (ecran == nullptr) return;
    // The frame is centred, since move() places the frame's corner too.
    QRect cadre = fenetre->frameGeometry();
    cadre.moveCenter(ecran->availableGeometry().center());
    fenetre->move(cadre.topLeft());
}
