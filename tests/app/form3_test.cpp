// The value entry dialog alone, shown modally as the main window shows it.
#include "panel/form3.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>

namespace {

// The dialog is a member, so one test can show it several times; what it keeps between showings,
// BitBtn1Tag above all, is visible from one Montre() to the next and after exec() has returned.
class PanneauForm3 : public ::testing::Test {
  protected:
    // Shows the dialog with exec(), runs `action` once its loop runs, then cancels it if
    // `action` left it shown; returns exec()'s result.
    int Montre(const std::function<void()>& action) {
        // Posted before exec() and run by exec()'s own loop, since exec() blocks. A failed ASSERT
        // inside `action` leaves only `action`, so the reject() below still ends the dialog and
        // the test cannot hang.
        QTimer::singleShot(0, &form, [&] {
            action();
            if (form.isVisible()) form.reject();
        });
        return form.exec();
    }
    // Keys go straight to Edit1 whatever has the focus, one character at a time, so the dialog
    // sees every intermediate text.
    void Tape(const char* texte) { QTest::keyClicks(form.Edit1, QString::fromUtf8(texte)); }
    void Touche(Qt::Key touche) { QTest::keyClick(form.Edit1, touche); }

    TForm3 form;
};

TEST_F(PanneauForm3, DesignAsListed) {
    EXPECT_EQ(form.size(), QSize(212, 121));
    // Equal minimum and maximum sizes are what makes the dialog impossible to resize.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    const Qt::WindowFlags f = form.windowFlags();
    EXPECT_FALSE(f & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint |
                      Qt::WindowContextHelpButtonHint | Qt::WindowSystemMenuHint));
    EXPECT_EQ(form.HelpContext, 51);

    EXPECT_EQ(form.Label1->geometry(), QRect(51, 2, 160, 20));
    EXPECT_EQ(form.Label1->text(), QString::fromUtf8("Entrer la valeur "));
    EXPECT_EQ(form.Label1->font().pixelSize(), 16);

    EXPECT_EQ(form.Edit1->geometry(), QRect(78, 27, 53, 21));
    EXPECT_EQ(form.Edit1->toolTip(),
              QString::fromUtf8("Syntaxe : <Signe><ValeurEntière>.<Valeur décimale>"));
    // The edit is hidden until the dialog is shown; the showing at the end of this test checks
    // that it then appears, enabled and focused.
    EXPECT_TRUE(form.Edit1->isHidden());

    EXPECT_EQ(form.BitBtn1->geometry(), QRect(20, 64, 75, 25));
    EXPECT_EQ(form.BitBtn1->text(), QString::fromUtf8("OK"));
    EXPECT_TRUE(form.BitBtn1->isDefault());
    EXPECT_FALSE(form.BitBtn1->icon().isNull());
    EXPECT_FALSE(form.BitBtn1->isEnabled());
    EXPECT_EQ(form.BitBtn2->geometry(), QRect(114, 64, 75, 25));
    EXPECT_EQ(form.BitBtn2->text(), QString::fromUtf8("Annuler"));
    EXPECT_FALSE(form.BitBtn2->isDefault());
    EXPECT_FALSE(form.BitBtn2->icon().isNull());

    Montre([&] {
        EXPECT_TRUE(form.Edit1->isVisible());
        EXPECT_TRUE(form.Edit1->isEnabled());
        EXPECT_EQ(form.focusWidget(), form.Edit1);
        // Five characters hold the longest form, a sign, two digits, the point and one decimal, as
        // in "-12.5".
        EXPECT_EQ(form.Edit1->maxLength(), 5);
        EXPECT_FALSE(form.BitBtn1->isEnabled());
    });
}

// Qt would centre a dialog with an owner on that owner.
TEST(PanneauForm3Centrage, CentredOnTheScreenEvenWithAnOwnerInACorner) {
    QWidget coin;
    coin.setGeometry(0, 0, 120, 90);
    coin.show();
    TForm3 form(&coin);
    // Starts off-centre, so that the first showing has to move the dialog itself.
    form.move(3, 3);
    for (int fois = 0; fois < 2; ++fois) {
        QTimer::singleShot(0, &form, [&] {
            const QPoint centre = form.screen()->availableGeometry().center();
            // frameGeometry() counts the window frame as well. The two pixels allowed absorb the
            // rounding of centres to whole pixels.
            const QPoint ecart = form.frameGeometry().center() - centre;
            EXPECT_LE(std::abs(ecart.x()), 2) << fois;
            EXPECT_LE(std::abs(ecart.y()), 2) << fois;
            form.move(5, 5);  // as if dragged away: the next showing centres again
            form.reject();
        });
        form.exec();
    }
}

// The tag is in tenths of a volt, so "-12.5" gives -125, and OK needs a value within 15.0 V either
// way. Tag and OK are separate: "+15.1" stores 151 with OK disabled, so the tag means something
// only once the dialog was accepted. A text without a valid form leaves the tag of the text before
// it: "016" passes through "01", which gives 10, and the 6 changes nothing.
TEST_F(PanneauForm3, TypedTextsSetOkAndTag) {
    // The tag keeps the last value a form gave while typing; 999 marks "never set".
    struct Cas {
        const char* tape;
        const char* texte;  // what the edit holds afterwards
        bool ok;
        int32_t tag;
    } cas[] = {
        {"+5", "+5", true, 50},         {"12", "12", true, 120},
        {"-12.5", "-12.5", true, -125}, {"7.3", "7.3", true, 73},
        {"15", "15", true, 150},        {"+15.0", "+15.0", true, 150},
        {"-15.0", "-15.0", true, -150}, {"-0", "-0", true, 0},
        {"+15.1", "+15.1", false, 151}, {"15.1", "15.1", false, 151},
        {"-99", "-99", false, -990},    {"016", "016", false, 10},
        {"5.", "5.", false, 50},        {"+12.", "+12.", false, 120},
        {"1,5", "1,5", false, 10},      {".", ".", false, 999},
        {"+.", "+.", false, 999},       {"a5", "a5", false, 999},
        {"+5.55", "+5.5", true, 55},  // the fifth character is refused
        {"12.34", "12.3", true, 123},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.tape);
        // The same dialog serves all the cases; without this reset a text that sets nothing, such
        // as ".", would show the previous case's value.
        form.BitBtn1Tag = 999;
        Montre([&] {
            Tape(c.tape);
            EXPECT_EQ(form.Edit1->text(), QString::fromUtf8(c.texte));
            EXPECT_EQ(form.BitBtn1->isEnabled(), c.ok);
            EXPECT_EQ(form.BitBtn1Tag, c.tag);
        });
    }
}

// Once the point is typed, the limit leaves room for one decimal: 3 for "5.5", 4 for "-1.2". Two
// digits without a sign already bring it to 4, enough for "55.5".
TEST_F(PanneauForm3, LimitFollowsTheFormAndKeepsTheCursor) {
    Montre([&] {
        Tape("5.5");
        EXPECT_EQ(form.Edit1->maxLength(), 3);
        Tape("1");
        EXPECT_EQ(form.Edit1->text(), QString::fromUtf8("5.5"));

        // Typing the point between two digits shrinks the limit without moving the cursor.
        form.Edit1->clear();
        Tape("55");
        EXPECT_EQ(form.Edit1->maxLength(), 4);
        // From "55" with the cursor between the digits, the point gives "5.5" and the cursor
        // belongs at 2, just after it; at 3 it would have jumped to the end.
        Touche(Qt::Key_Left);
        Tape(".");
        EXPECT_EQ(form.Edit1->text(), QString::fromUtf8("5.5"));
        EXPECT_EQ(form.Edit1->cursorPosition(), 2);
        EXPECT_EQ(form.BitBtn1Tag, 55);
        EXPECT_TRUE(form.BitBtn1->isEnabled());

        form.Edit1->clear();
        EXPECT_EQ(form.Edit1->maxLength(), 5);
        EXPECT_FALSE(form.BitBtn1->isEnabled());
        Tape("-1.2");
        EXPECT_EQ(form.Edit1->maxLength(), 4);
        Tape("3");
        EXPECT_EQ(form.Edit1->text(), QString::fromUtf8("-1.2"));
    });
}

// Text that arrives whole skips the intermediate limits: "+5.55" fits the five characters of an
// empty edit, though typing would have stopped at "+5.5". It is kept and judged as it stands.
TEST_F(PanneauForm3, PastedTooLongTextStaysAsItIs) {
    struct Cas {
        const char* colle;
        bool ok;
    } cas[] = {{"+5.55", false}, {"5.55", false}, {"12.34", true}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.colle);
        // Both ways in are tried because setText() emits textChanged but not textEdited. insert()
        // adds to what is there, so the comparison also relies on each showing starting empty.
        for (const bool parSetText : {false, true}) {
            Montre([&] {
                if (parSetText)
                    form.Edit1->setText(QString::fromUtf8(c.colle));
                else
                    form.Edit1->insert(QString::fromUtf8(c.colle));  // what a paste does
                EXPECT_EQ(form.Edit1->text(), QString::fromUtf8(c.colle)) << parSetText;
                EXPECT_EQ(form.BitBtn1->isEnabled(), c.ok) << parSetText;
            });
        }
    }
    // Holds because "12.34" is the last case of the table; adding a case after it changes the
    // expected tag.
    EXPECT_EQ(form.BitBtn1Tag, 123);  // "12.34": the fifth character is not read

    // Once shortened, the text takes the limit of its form and refuses more.
    Montre([&] {
        form.Edit1->insert(QString::fromUtf8("+5.55"));
        Touche(Qt::Key_Backspace);
        EXPECT_EQ(form.Edit1->text(), QString::fromUtf8("+5.5"));
        EXPECT_TRUE(form.BitBtn1->isEnabled());
        EXPECT_EQ(form.BitBtn1Tag, 55);
        EXPECT_EQ(form.Edit1->maxLength(), 4);
        Tape("5");
        EXPECT_EQ(form.Edit1->text(), QString::fromUtf8("+5.5"));
    });
}

TEST_F(PanneauForm3, EveryShowingStartsEmptyUnderTheCallersCaption) {
    form.setWindowTitle(QString::fromUtf8("Alimentation A"));
    // Return presses OK, the default button, so the dialog is already hidden when Montre() checks
    // it and exec() returns Accepted rather than the result of reject().
    EXPECT_EQ(Montre([&] {
                  Tape("5.5");
                  Touche(Qt::Key_Return);
              }),
              QDialog::Accepted);
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Alimentation A"));
    EXPECT_EQ(form.BitBtn1Tag, 55);

    form.setWindowTitle(QString::fromUtf8("Alimentation C"));
    Montre([&] {
        EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Alimentation C"));
        EXPECT_TRUE(form.Edit1->text().isEmpty());
        EXPECT_EQ(form.Edit1->maxLength(), 5);
        EXPECT_FALSE(form.BitBtn1->isEnabled());
        EXPECT_EQ(form.focusWidget(), form.Edit1);
        Tape("-7");  // left there by a cancel
    });
    // The "-7" abandoned by the previous showing must not come back, nor leave OK enabled.
    Montre([&] {
        EXPECT_TRUE(form.Edit1->text().isEmpty());
        EXPECT_FALSE(form.BitBtn1->isEnabled());
    });
}

TEST_F(PanneauForm3, EnterAcceptsOnlyAValidValueAndEscapeCancels) {
    EXPECT_EQ(Montre([&] {
                  Tape("16");
                  Touche(Qt::Key_Return);
                  EXPECT_TRUE(form.isVisible());  // OK disabled: nothing happens
                  // "16" is above 15.0 V; removing the 6 leaves "1", which enables OK again and
                  // sets the tag to 10. Key_Enter is the keypad's key, Key_Return the main one,
                  // and both have to accept.
                  Touche(Qt::Key_Backspace);
                  Touche(Qt::Key_Enter);
              }),
              QDialog::Accepted);
    EXPECT_EQ(form.BitBtn1Tag, 10);

    EXPECT_EQ(Montre([&] {
                  Tape("12");
                  Touche(Qt::Key_Escape);
              }),
              QDialog::Rejected);
    EXPECT_FALSE(form.isVisible());

    EXPECT_EQ(Montre([&] {
                  Tape("-3.5");
                  QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
              }),
              QDialog::Accepted);
    EXPECT_EQ(form.BitBtn1Tag, -35);

    EXPECT_EQ(Montre([&] {
                  Tape("3");
                  QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
              }),
              QDialog::Rejected);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(PanneauForm3, SelectionStaysWhenTheFocusLeavesTheEdit) {
    Montre([&] {
        form.activateWindow();
        // hasFocus() is true only in the active window, unlike focusWidget(), which the other
        // tests use; hence the wait before anything here looks at the focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        ASSERT_TRUE(form.Edit1->hasFocus());
        Tape("12.5");
        // A negative length selects backwards: from position 3 to position 1 of "12.5".
        form.Edit1->setSelection(3, -2);  // "2." selected, the cursor before it
        // The reason matters: a plain QLineEdit drops its selection when it loses the focus by
        // Tab, but keeps it when the window is merely deactivated.
        form.BitBtn2->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(form.BitBtn2->hasFocus());
        EXPECT_EQ(form.Edit1->selectedText(), QString::fromUtf8("2."));
        EXPECT_EQ(form.Edit1->cursorPosition(), 1);
    });
}

}  // namespace
