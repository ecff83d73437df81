#include "gui/speedbutton.h"

#include <QEvent>
#include <QPointer>

SpeedButton::SpeedButton(QWidget* parent) : QToolButton(parent) { setCheckable(true); }

// In Qt 6.4 a button's click ends in nextCheckState() from: a mouse release on the button, a
// Space or Select key release, a timer event (the end of animateClick(), which a shortcut or
// mnemonic starts, or an auto-repeat tick), or click(). The first three belong to the user when
// the user's own press, key or shortcut put the button down.
bool SpeedButton::event(QEvent* event) {
    const QEvent::Type type = event->type();
    const bool wasDown = isDown();
    const bool outerClick = userClick_;
    userClick_ = userDown_ && (type == QEvent::MouseButtonRelease || type == QEvent::KeyRelease ||
                               type == QEvent::Timer);

    QPointer<SpeedButton> guard(this);  // a clicked() handler may delete the button
    const bool result = QToolButton::event(event);
    if (!guard) return result;

    userClick_ = outerClick;
    // A drag back onto the button while still pressed puts it down again.
    const bool userPress = type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                           type == QEvent::KeyPress || type == QEvent::Shortcut;
    if (userPress && !wasDown && isDown()) userDown_ = true;
    if (!isDown()) userDown_ = false;
    return result;
}

void SpeedButton::nextCheckState() {
    // A default action keeps QToolButton's meaning: the click triggers it.
    if (defaultAction()) {
        QToolButton::nextCheckState();
        return;
    }
    if (!userClick_) return;
    userClick_ = false;
    setChecked(!isChecked());
}
