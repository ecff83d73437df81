#include <QString>

#include "panel/form3.h"
#include "panel/form4.h"

TForm3::TForm3(QWidget* parent) : QDialog(parent) {
    setFixedSize(212, 121);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

TForm4::TForm4(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8("A propos..."));
    setFixedSize(179, 169);
}
