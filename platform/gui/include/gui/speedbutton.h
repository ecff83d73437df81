// A checkable tool button with the toolkit's "down" semantics: the user's click (mouse, Space,
// shortcut or mnemonic) toggles the checked state before clicked() is emitted, as Qt does, but
// click() and animateClick() called by the program emit clicked() and leave the state to its
// handler.
#pragma once
#include <QToolButton>

class SpeedButton : public QToolButton {
    Q_OBJECT

  public:
    explicit SpeedButton(QWidget* parent = nullptr);

  protected:
    bool event(QEvent* event) override;
    void nextCheckState() override;

  private:
    // Whether the user's input put the button down; the click that ends this press is theirs.
    bool userDown_ = false;
    // Set while an event that may end the user's press is handled; the first state change
    // takes it, so a click() made by the clicked() handler does not toggle.
    bool userClick_ = false;
};
