/*
 * Checks who changes the state of a checkable speed button on a click: a user's click toggles it
 * before the clicked handler runs, while a program's click leaves it to the handler. The fixture
 * shows one button in an active window, and its clicked connection logs the state and the signal's
 * argument, then runs an optional hook set by the test. Two tables of named actions let the same
 * loops run over each way of clicking. Some of these release the button from a timer, so the loops
 * call settle() before they read the log.
 */
#include "gui/speedbutton.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <functional>
#include <vector>

namespace {

constexpr int kHangMs = 1500;  // only catches a release that never comes

// A shown, active window holding one speed button with a mnemonic (Alt+M).
class SpeedButtonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window_.resize(200, 100);
        // The window is the parent and deletes the button, so the fixture holds a plain pointer
        // and never frees it.
        button_ = new SpeedButton(&window_);
        button_->setText(QStringLiteral("&Marche"));
        button_->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button_->setGeometry(10, 10, 80, 30);
        QObject::connect(button_, &SpeedButton::clicked, [this](bool checked) {
            // Logged before the hook runs, so a hook that changes the state or clicks again cannot
            // alter this entry, and a nested click's entry comes after it.
            seenInHandler_.push_back(button_->isChecked());
            argument_.push_back(checked);
            if (onClick_) onClick_();
        });
        window_.show();
        window_.activateWindow();
        // Qt matches shortcuts against the active window, so the mnemonic action would do nothing
        // without this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    }

    // Waits out an animated click (a shortcut's or animateClick()'s): its release comes from a
    // timer, however late a busy machine runs it; a button that never went down is settled.
    void settle() {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !button_->isDown(); }, kHangMs));
        QCoreApplication::processEvents();
    }

    QWidget window_;
    SpeedButton* button_ = nullptr;
    std::vector<bool> seenInHandler_;
    std::vector<bool> argument_;
    std::function<void()> onClick_;
};

struct Action {
    const char* name;
    std::function<void(SpeedButton*)> act;
};

const Action kUserActions[] = {
    {"mouse", [](SpeedButton* b) { QTest::mouseClick(b, Qt::LeftButton); }},
    {"space",
     [](SpeedButton* b) {
         b->setFocus();
         QTest::keyClick(b, Qt::Key_Space);
     }},
    {"mnemonic", [](SpeedButton* b) { QTest::keyClick(b->window(), Qt::Key_M, Qt::AltModifier); }},
};

const Action kProgramActions[] = {
    {"click", [](SpeedButton* b) { b->click(); }},
    {"animateClick", [](SpeedButton* b) { b->animateClick(); }},
};

TEST_F(SpeedButtonTest, StartsCheckableAndUp) {
    EXPECT_TRUE(button_->isCheckable());
    EXPECT_FALSE(button_->isChecked());
}

TEST_F(SpeedButtonTest, UserClickTogglesBeforeTheHandler) {
    for (const Action& a : kUserActions) {
        SCOPED_TRACE(a.name);
        QSignalSpy toggled(button_, &SpeedButton::toggled);
        for (const bool before : {false, true}) {
            seenInHandler_.clear();
            argument_.clear();
            button_->setChecked(before);
            // setChecked() emits toggled itself when it changes the state, so the spy is emptied
            // after it and counts the click alone.
            toggled.clear();
            a.act(button_);
            settle();
            ASSERT_EQ(seenInHandler_.size(), 1u);
            EXPECT_EQ(seenInHandler_[0], !before);
            EXPECT_EQ(argument_[0], !before);
            EXPECT_EQ(button_->isChecked(), !before);
            EXPECT_EQ(toggled.count(), 1);
        }
    }
}

TEST_F(SpeedButtonTest, ProgramClickLeavesTheStateToTheHandler) {
    for (const Action& a : kProgramActions) {
        SCOPED_TRACE(a.name);
        for (const bool before : {false, true}) {
            seenInHandler_.clear();
            button_->setChecked(before);
            // Created after setChecked(): the second pass goes from false to true there, and that
            // signal must not count against the click.
            QSignalSpy toggled(button_, &SpeedButton::toggled);
            a.act(button_);
            settle();
            ASSERT_EQ(seenInHandler_.size(), 1u);
            EXPECT_EQ(seenInHandler_[0], before);
            EXPECT_EQ(button_->isChecked(), before);
            EXPECT_EQ(toggled.count(), 0);
        }
    }
}

TEST_F(SpeedButtonTest, HandlerSetsTheStateAndItSticks) {
    // The handler of a program click puts the button down.
    onClick_ = [this] { button_->setChecked(true); };
    button_->click();
    EXPECT_TRUE(button_->isChecked());

    // The handler of a user click puts it back up after the toggle.
    button_->setChecked(false);
    onClick_ = [this] { button_->setChecked(false); };
    QTest::mouseClick(button_, Qt::LeftButton);
    // Entry 0 is the program click above and entry 1 the mouse click. True in entry 1 shows that
    // the toggle came before the hook put the button up.
    ASSERT_EQ(seenInHandler_.size(), 2u);
    EXPECT_TRUE(seenInHandler_[1]);
    EXPECT_FALSE(button_->isChecked());
}

TEST_F(SpeedButtonTest, ProgramClickFromTheUsersHandlerDoesNotToggleAgain) {
    int depth = 0;
    onClick_ = [&] {
        // The nested click runs this hook again, and depth stops it from recursing without end.
        if (depth++ == 0) button_->click();
    };
    QTest::mouseClick(button_, Qt::LeftButton);
    // The mouse toggles false to true and logs true, then the nested click logs the state it
    // finds. A second toggle would give true, false.
    EXPECT_EQ(seenInHandler_, (std::vector<bool>{true, true}));
    EXPECT_TRUE(button_->isChecked());
}

TEST_F(SpeedButtonTest, DisabledDoesNothing) {
    button_->setEnabled(false);
    std::vector<const Action*> all;
    for (const Action& a : kUserActions) all.push_back(&a);
    for (const Action& a : kProgramActions) all.push_back(&a);
    for (const Action* a : all) {
        SCOPED_TRACE(a->name);
        a->act(button_);
        settle();
        // The log is not cleared between actions, since it has to stay empty through all of them.
        EXPECT_TRUE(seenInHandler_.empty());
        EXPECT_FALSE(button_->isChecked());
    }
}

TEST_F(SpeedButtonTest, PressReleasedOffTheButtonIsNoClickButDraggingBackIs) {
    const QPoint inside = button_->rect().center();
    // Relative to the button, which is 80 wide, so x is 100: past its right edge but still within
    // the window.
    const QPoint outside(button_->width() + 20, inside.y());
    QTest::mousePress(button_, Qt::LeftButton, {}, inside);
    QTest::mouseMove(button_, outside);
    QTest::mouseRelease(button_, Qt::LeftButton, {}, outside);
    EXPECT_TRUE(seenInHandler_.empty());
    EXPECT_FALSE(button_->isChecked());

    QTest::mousePress(button_, Qt::LeftButton, {}, inside);
    QTest::mouseMove(button_, outside);
    QTest::mouseMove(button_, inside);
    QTest::mouseRelease(button_, Qt::LeftButton, {}, inside);
    EXPECT_EQ(seenInHandler_, std::vector<bool>{true});
    EXPECT_TRUE(button_->isChecked());
}

TEST_F(SpeedButtonTest, ProgramAnimateClickAfterAUserClickStaysTheProgramsOwn) {
    QTest::mouseClick(button_, Qt::LeftButton);
    ASSERT_TRUE(button_->isChecked());
    button_->animateClick();
    settle();
    EXPECT_EQ(seenInHandler_, (std::vector<bool>{true, true}));
    EXPECT_TRUE(button_->isChecked());
}

}  // namespace
