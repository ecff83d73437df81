#include <QString>

#include "panel/form4.h"

TForm4::TForm4(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8("A propos..."));
    setFixedSize(179, 169);
}
