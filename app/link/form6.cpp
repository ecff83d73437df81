#include "link/form6.h"

#include <QFont>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <cstring>

#include "fenetres.h"

TForm6::TForm6(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8("Dialogue"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);
    setFixedSize(109, 347);
    setBackgroundRole(QPalette::Base);
    RichEdit1 = new QPlainTextEdit(this);
    RichEdit1->setGeometry(3, 1, 104, 343);
    RichEdit1->setReadOnly(true);
    RichEdit1->setFrameShape(QFrame::NoFrame);
    RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Every exchange adds lines for as long as the program runs; an undo history of them
    // would grow without end while the memo itself keeps 25 lines.
    RichEdit1->setUndoRedoEnabled(false);
    QFont f(QStringLiteral("Helv"));
    f.setPixelSize(13);
    RichEdit1->setFont(f);
    RichEdit1->clear();
    connect(RichEdit1, &QPlainTextEdit::textChanged, this, &TForm6::RichEdit1Change);
}

void TForm6::AjouteLigne(const QString& ligne) { RichEdit1->appendPlainText(ligne); }

QStringList TForm6::Lignes() const {
    QStringList lignes;
    for (QTextBlock b = RichEdit1->document()->begin(); b.isValid(); b = b.next())
        lignes << b.text();
    return lignes;
}

void TForm6::RichEdit1Change() {
    QTextDocument* doc = RichEdit1->document();
    if (doc->blockCount() <= kLignesGardees) return;
    QTextCursor c(doc->begin());
    c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    c.removeSelectedText();
}

void TForm6::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Journalise(const char* texte) {
    std::size_t n = std::strlen(texte);
    while (n > 0 && (texte[n - 1] == '\r' || texte[n - 1] == '\n')) --n;
    // Line bytes may be anything a faulty supply sends; Latin-1 shows every byte as one char.
    Form6->AjouteLigne(QString::fromLatin1(texte, static_cast<qsizetype>(n)));
}
