// What the dialogs share: a length limit that never cuts the text, their labels and buttons,
// and their place on the screen.
#pragma once
#include <QStyle>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// Sets an edit's maximum length without Qt's habits: the text is never cut (the limit stays at
// its length until it is shortened) and the cursor and selection stay where typing left them.
void LimiteSansCouper(QLineEdit* edit, int longueur);

QLabel* Etiquette(QWidget* parent, const char* texte, int x, int y, int l, int h = 17);
// A 25-pixel-high push button with a tooltip (none when null) that Enter does not press.
QPushButton* BoutonCommande(QWidget* parent, const char* texte, const char* bulle, int x, int y,
                            int l);
// A 25-pixel-high push button with the style's picture.
QPushButton* BoutonDialogue(QWidget* parent, const char* texte, QStyle::StandardPixmap icone, int x,
                            int y, int l = 75);

// Moves a window so that its frame is centred on the available area of its screen.
void CentreSurEcran(QWidget* fenetre);
