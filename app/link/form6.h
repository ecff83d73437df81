// "Dialogue": the last lines of the conversation with the supply, commands and answers alike.
// Lines are collected whether the window is shown or not.
#pragma once
#include <QDialog>

class QKeyEvent;
class QPlainTextEdit;

class TForm6 : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kLignesGardees = 25;

    explicit TForm6(QWidget* parent = nullptr);

    QPlainTextEdit* RichEdit1;

    void AjouteLigne(const QString& ligne);
    QStringList Lignes() const;
    void RichEdit1Change();

  protected:
    // The log stays as the preferences' last OK left it: Escape must not hide it.
    void keyPressEvent(QKeyEvent* event) override;
};

// Adds a line to the exchange log; the text is the line's bytes (commands without their CR).
void Journalise(const char* texte);
