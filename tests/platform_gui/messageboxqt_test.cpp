/*
 * Drives the real Qt message box behind MessageBoxA and checks what it shows and which button id
 * comes back. MessageBoxA blocks in its own event loop, so a test that expects a box first creates
 * an Answerer, whose timer finds the visible box from inside that loop and runs the test's action
 * on it. What the action copies out is compared after MessageBoxA has returned. The fixture
 * installs the Qt handler before each test and afterwards restores the previous one and clears the
 * help hook.
 */
#include "gui/messageboxqt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "gui/vcltimer.h"

namespace {

constexpr int kPollMs = 5;
constexpr int kGiveUpMs = 3000;  // a box that never shows or never closes fails the test

// Boxes with an owner are found too, since a dialog stays a window, and so a top-level widget,
// even when it has a parent. Returns null when no box is visible.
QMessageBox* shownBox() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    }
    return nullptr;
}

// Runs `act` once on the next QMessageBox that shows, from inside its event loop.
class Answerer {
  public:
    // Must be built before the MessageBoxA call and on the same thread: the call blocks, so only a
    // timer that is already running can reach the box. The lambda holds this, and the timer is a
    // member, so the ticks end with the object.
    explicit Answerer(std::function<void(QMessageBox*)> act) : act_(std::move(act)) {
        clock_.start();
        QObject::connect(&poll_, &QTimer::timeout, [this] { tick(); });
        poll_.start(kPollMs);
    }
    bool acted() const { return acted_; }

  private:
    void tick() {
        QMessageBox* box = shownBox();
        if (box && !acted_) {
            // Set before the action runs, because an action may wait in the event loop and let the
            // timer fire again. With the opposite order such a nested tick would run the action a
            // second time on the same box.
            acted_ = true;
            act_(box);
        } else if (clock_.hasExpired(kGiveUpMs)) {
            // After the time limit a box that is still visible is reported and closed, so that the
            // blocked call can return and the test run does not hang. If no box ever came up,
            // polling just stops and acted() stays false.
            poll_.stop();
            if (box) {
                ADD_FAILURE() << "box left open";
                box->done(0);
            }
        }
    }

    std::function<void(QMessageBox*)> act_;
    QTimer poll_;
    QElapsedTimer clock_;
    bool acted_ = false;
};

class QtMessageBoxTest : public ::testing::Test {
  protected:
    void SetUp() override { previous_ = InstallQtMessageBoxHandler(); }
    void TearDown() override {
        SetMessageBoxHandler(previous_);
        // The hook is global and a test's hook captures its locals by reference, so it must not
        // outlive the test.
        SetMessageBoxHelpHook({});
    }
    MessageBoxHandler previous_ = nullptr;
};

// The flags of one box, what Qt must show for them, and the button to press with the id it must
// give. Where click differs from def, the result cannot have come from the default button.
struct ButtonCase {
    const char* name;
    UINT flags;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton def;
    QMessageBox::StandardButton click;
    int expected;
};

TEST_F(QtMessageBoxTest, IconButtonsDefaultAndResult) {
    using B = QMessageBox;
    // MB_DEFBUTTON2 and 3 select the second and third button of the set, so MB_YESNO with 2 makes
    // No the default. MB_DEFBUTTON4 on a box with two buttons points past the end and falls back
    // to the first, Yes.
    const ButtonCase cases[] = {
        {"ok error", MB_OK | MB_ICONERROR, B::Critical, B::Ok, B::Ok, B::Ok, IDOK},
        {"okcancel warning def2", MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2, B::Warning,
         B::Ok | B::Cancel, B::Cancel, B::Ok, IDOK},
        {"yesno question def2", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, B::Question,
         B::Yes | B::No, B::No, B::Yes, IDYES},
        {"yesnocancel info def3", MB_YESNOCANCEL | MB_ICONINFORMATION | MB_DEFBUTTON3,
         B::Information, B::Yes | B::No | B::Cancel, B::Cancel, B::No, IDNO},
        {"retrycancel no icon", MB_RETRYCANCEL, B::NoIcon, B::Retry | B::Cancel, B::Retry,
         B::Cancel, IDCANCEL},
        {"abortretryignore def2", MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_DEFBUTTON2, B::Critical,
         B::Abort | B::Retry | B::Ignore, B::Retry, B::Ignore, IDIGNORE},
        {"abort", MB_ABORTRETRYIGNORE, B::NoIcon, B::Abort | B::Retry | B::Ignore, B::Abort,
         B::Abort, IDABORT},
        {"retry", MB_RETRYCANCEL | MB_DEFBUTTON2, B::NoIcon, B::Retry | B::Cancel, B::Cancel,
         B::Retry, IDRETRY},
        {"default past the last button", MB_YESNO | MB_DEFBUTTON4, B::NoIcon, B::Yes | B::No,
         B::Yes, B::No, IDNO},
        {"help is an extra button", MB_YESNO | MB_HELP | MB_TASKMODAL, B::NoIcon,
         B::Yes | B::No | B::Help, B::Yes, B::Yes, IDYES},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        QMessageBox::Icon icon{};
        QMessageBox::StandardButtons buttons{};
        QMessageBox::StandardButton def{};
        Answerer answer([&](QMessageBox* box) {
            // The state is copied before the click, which closes the box and lets MessageBoxA
            // return.
            icon = box->icon();
            buttons = box->standardButtons();
            def = box->standardButton(box->defaultButton());
            box->button(c.click)->click();
        });
        EXPECT_EQ(MessageBoxA(nullptr, "t", "c", c.flags), c.expected);
        // Stops here when no box was seen, since the copied values would then still be their
        // initial ones.
        ASSERT_TRUE(answer.acted());
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(buttons, c.buttons);
        EXPECT_EQ(def, c.def);
    }
}

// A way to dismiss a box without clicking a button, and the id that must result.
struct EscapeCase {
    const char* name;
    UINT flags;
    std::function<void(QMessageBox*)> dismiss;
    int expected;
};

TEST_F(QtMessageBoxTest, EscapeCloseAndEnter) {
    const auto escape = [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); };
    const auto close = [](QMessageBox* box) { box->close(); };
    const auto enter = [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); };
    // A box with a Cancel button answers IDCANCEL to Escape. Without one the default answers, so
    // MB_YESNO with MB_DEFBUTTON2 gives IDNO. With only OK and Help the answer is IDOK even when
    // Help is the default, because Help is not an answer.
    const EscapeCase cases[] = {
        {"escape ok", MB_OK | MB_ICONERROR, escape, IDOK},
        {"escape okcancel", MB_OKCANCEL, escape, IDCANCEL},
        {"escape yesnocancel", MB_YESNOCANCEL, escape, IDCANCEL},
        {"escape retrycancel", MB_RETRYCANCEL, escape, IDCANCEL},
        {"escape yesno answers the default", MB_YESNO | MB_DEFBUTTON2, escape, IDNO},
        {"escape abortretryignore", MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, escape, IDRETRY},
        {"escape ok with help default", MB_OK | MB_HELP | MB_DEFBUTTON2, escape, IDOK},
        {"close yesno", MB_YESNO | MB_DEFBUTTON2, close, IDNO},
        {"close okcancel", MB_OKCANCEL, close, IDCANCEL},
        {"enter presses the default", MB_YESNO | MB_DEFBUTTON2, enter, IDNO},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Answerer answer(c.dismiss);
        EXPECT_EQ(MessageBoxA(nullptr, "t", "c", c.flags), c.expected);
        EXPECT_TRUE(answer.acted());
    }
}

TEST_F(QtMessageBoxTest, TextAndCaptionAreUtf8AndPlain) {
    QString text, title;
    Qt::TextFormat format{};
    Answerer answer([&](QMessageBox* box) {
        text = box->text();
        title = box->windowTitle();
        format = box->textFormat();
        box->button(QMessageBox::Ok)->click();
    });
    MessageBoxA(nullptr, "Le panneau de contrôle est déverrouillé <b>!</b>", "Dépassement",
                MB_OK | MB_ICONERROR | MB_TASKMODAL);
    ASSERT_TRUE(answer.acted());
    EXPECT_EQ(text, QStringLiteral(u"Le panneau de contrôle est déverrouillé <b>!</b>"));
    EXPECT_EQ(title, QStringLiteral(u"Dépassement"));
    // Qt's default format guesses from the content and could render the tags as bold, so plain
    // text has to be set for them to show as typed.
    EXPECT_EQ(format, Qt::PlainText);

    // The first Answerer is still ticking, but it has already acted and leaves this box to the
    // second.
    Answerer second([&](QMessageBox* box) {
        text = box->text();
        title = box->windowTitle();
        box->button(QMessageBox::Ok)->click();
    });
    MessageBoxA(nullptr, nullptr, nullptr, MB_OK);
    ASSERT_TRUE(second.acted());
    EXPECT_EQ(text, QString());
    // A null caption is replaced by a default title, whereas a null text just stays empty.
    EXPECT_EQ(title, QStringLiteral("Erreur"));
}

TEST_F(QtMessageBoxTest, HelpCallsTheHookAndKeepsTheBoxOpen) {
    int helpCalls = 0;
    SetMessageBoxHelpHook([&] { ++helpCalls; });
    bool openAfterHelp = false;
    Answerer answer([&](QMessageBox* box) {
        box->button(QMessageBox::Help)->click();
        box->button(QMessageBox::Help)->click();
        // Lets the event loop run, so that a close set off by the Help clicks would have taken
        // effect before visibility is read. Two clicks are made to show that the hook is called
        // each time.
        QTest::qWait(20);
        openAfterHelp = box->isVisible();
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(MessageBoxA(nullptr, "t", "COURT-CIRCUIT", MB_YESNO | MB_HELP | MB_ICONERROR), IDNO);
    ASSERT_TRUE(answer.acted());
    EXPECT_TRUE(openAfterHelp);
    EXPECT_EQ(helpCalls, 2);

    // Without a hook Help does nothing at all.
    SetMessageBoxHelpHook({});
    Answerer noHook([&](QMessageBox* box) {
        box->button(QMessageBox::Help)->click();
        QTest::qWait(20);
        openAfterHelp = box->isVisible();
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_OK | MB_HELP), IDOK);
    EXPECT_TRUE(openAfterHelp);
}

TEST_F(QtMessageBoxTest, OwnerAndModality) {
    QWidget owner;
    owner.show();
    // Only an owner without MB_TASKMODAL gives a box that blocks just its owner's window. The
    // other three rows block the whole application, with or without an owner.
    struct Case {
        const char* name;
        HWND owner;
        UINT flags;
        Qt::WindowModality modality;
    } const cases[] = {
        {"owner, application-modal flag", &owner, MB_OK, Qt::WindowModal},
        {"owner, task-modal", &owner, MB_OK | MB_TASKMODAL, Qt::ApplicationModal},
        {"no owner, task-modal", nullptr, MB_OK | MB_TASKMODAL, Qt::ApplicationModal},
        {"no owner", nullptr, MB_OK, Qt::ApplicationModal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* parent = nullptr;
        Qt::WindowModality modality{};
        Answerer answer([&](QMessageBox* box) {
            parent = box->parentWidget();
            modality = box->windowModality();
            box->button(QMessageBox::Ok)->click();
        });
        EXPECT_EQ(MessageBoxA(c.owner, "t", "c", c.flags), IDOK);
        ASSERT_TRUE(answer.acted());
        EXPECT_EQ(parent, static_cast<QWidget*>(c.owner));
        EXPECT_EQ(modality, c.modality);
    }
}

TEST_F(QtMessageBoxTest, OwnerDestroyedWhileOpenAnswersLikeEscape) {
    // Allocated with new because the action deletes it while MessageBoxA is still running.
    auto* owner = new QWidget;
    owner->show();
    // Deleting the owner also destroys the box, its child, in the middle of the box's own event
    // loop. The handler must notice this and answer as Escape would, here IDCANCEL. The action
    // must not touch the box afterwards.
    Answerer answer([&](QMessageBox*) { delete owner; });
    EXPECT_EQ(MessageBoxA(owner, "t", "c", MB_YESNOCANCEL), IDCANCEL);
    EXPECT_TRUE(answer.acted());
}

TEST_F(QtMessageBoxTest, TimersKeepTickingWhileABoxIsOpen) {
    VclTimer timer;
    int ticks = 0;
    QObject::connect(&timer, &VclTimer::timer, [&] { ++ticks; });
    timer.setInterval(5);
    timer.setEnabled(true);
    Answerer answer([&](QMessageBox* box) {
        // Read while the box is already open, so only ticks that arrive during the box count
        // towards the three.
        const int before = ticks;
        // The limit of 1500 ms is below the Answerer's 3000 ms, so this wait fails by itself
        // before the box is closed by force.
        EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= before + 3; }, 1500));
        box->button(QMessageBox::Ok)->click();
    });
    MessageBoxA(nullptr, "t", "c", MB_OK | MB_TASKMODAL);
    EXPECT_TRUE(answer.acted());
}

TEST_F(QtMessageBoxTest, OffTheGuiThreadAnswersTheDefaultWithoutABox) {
    std::atomic<int> result{0};
    std::thread worker([&] { result = MessageBoxA(nullptr, "t", "c", MB_YESNO | MB_DEFBUTTON2); });
    // The GUI thread is blocked here and runs no event loop, so a handler that waited for it would
    // never return. The worker has to get its answer by itself: the second button, No.
    worker.join();
    EXPECT_EQ(result.load(), IDNO);
    EXPECT_EQ(shownBox(), nullptr);
}

}  // namespace
