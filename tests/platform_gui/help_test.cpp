/*
 * Checks that each help function turns its arguments into one HelpRequest for the current handler,
 * and what happens when no handler is set. One table of calls and expected fields drives two
 * tests: under a recorder the fields must arrive as listed, and with a null handler the same calls
 * must return false and print one line. The other tests cover the recorder, whose answer is a
 * setting that lasts until changed, not a queue, and which restores the earlier handler when
 * destroyed.
 */
#include "gui/help.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "gui/helprecorder.h"

namespace {

using Command = HelpRequest::Command;

int g_customCalls = 0;
bool customHandler(const HelpRequest&) {
    ++g_customCalls;
    return true;
}

// One help call and the request it must produce. The call is stored as a function so that the same
// row can run under a recorder and again without a handler.
struct CallCase {
    const char* name;
    std::function<bool()> call;
    std::string file;
    Command command;
    int context;
    std::string keyword;
};

// Null strings are expected as empty ones, and fields a command has no use for as 0 or empty. A
// negative context such as -3 is passed on, not clamped.
const CallCase kCalls[] = {
    {"context", [] { return OpenHelpContext("help\\aide.hlp", 12); }, "help\\aide.hlp",
     Command::Context, 12, ""},
    {"negative context kept", [] { return OpenHelpContext("AIDE.HLP", -3); }, "AIDE.HLP",
     Command::Context, -3, ""},
    {"keyword", [] { return OpenHelpKeyword("AIDE.HLP", "IDH_BIENVENUE"); }, "AIDE.HLP",
     Command::Keyword, 0, "IDH_BIENVENUE"},
    {"null keyword", [] { return OpenHelpKeyword("AIDE.HLP", nullptr); }, "AIDE.HLP",
     Command::Keyword, 0, ""},
    {"contents", [] { return OpenHelpContents("help\\aide.hlp"); }, "help\\aide.hlp",
     Command::Contents, 0, ""},
    {"quit, null file", [] { return QuitHelp(nullptr); }, "", Command::Quit, 0, ""},
    {"generic",
     [] {
         return ShowHelp({"aide.hlp", Command::Keyword, 0, "Sommaire général"});
     },
     "aide.hlp", Command::Keyword, 0, "Sommaire général"},
};

TEST(Help, EachCallReachesTheHandlerAsGiven) {
    for (const CallCase& c : kCalls) {
        SCOPED_TRACE(c.name);
        // A fresh recorder for each row keeps the count at 1 and last() tied to this row's call.
        HelpRecorder rec;
        EXPECT_TRUE(c.call());
        ASSERT_EQ(rec.count(), 1u);
        EXPECT_EQ(rec.last().file, c.file);
        EXPECT_EQ(rec.last().command, c.command);
        EXPECT_EQ(rec.last().context, c.context);
        EXPECT_EQ(rec.last().keyword, c.keyword);
    }
}

TEST(Help, WithoutAHandlerFailsWithOneLineOnStandardError) {
    const HelpHandler before = SetHelpHandler(nullptr);
    for (const CallCase& c : kCalls) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStderr();
        // Only the call runs between the start and the end of the capture, so err holds just what
        // it printed.
        const bool shown = c.call();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(shown);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        // The row with a null file searches for an empty string, which is found in any text, so
        // only the other rows test the file name here.
        EXPECT_NE(err.find(c.file), std::string::npos) << err;
        if (c.command == Command::Keyword) {
            EXPECT_NE(err.find(c.keyword), std::string::npos) << err;
        }
        if (c.command == Command::Context) {
            EXPECT_NE(err.find(std::to_string(c.context)), std::string::npos) << err;
        }
    }
    SetHelpHandler(before);
}

TEST(HelpRecorder, AnswersAsToldAndRecordsInOrder) {
    HelpRecorder rec;
    EXPECT_EQ(rec.last().file, "");
    EXPECT_TRUE(OpenHelpContext("AIDE.HLP", 1));
    // The answer stays false for both of the following calls, until it is set again.
    rec.setAnswer(false);
    EXPECT_FALSE(OpenHelpContext("AIDE.HLP", 2));
    EXPECT_FALSE(OpenHelpKeyword("AIDE.HLP", "IDH_BIENVENUE"));
    rec.setAnswer(true);
    EXPECT_TRUE(QuitHelp("AIDE.HLP"));
    ASSERT_EQ(rec.count(), 4u);
    EXPECT_EQ(rec.requests()[0].context, 1);
    EXPECT_EQ(rec.requests()[1].context, 2);
    EXPECT_EQ(rec.requests()[2].command, Command::Keyword);
    EXPECT_EQ(rec.requests()[3].command, Command::Quit);
    rec.clear();
    EXPECT_EQ(rec.count(), 0u);
}

TEST(HelpRecorder, DestructorRestoresThePreviousHandler) {
    const HelpHandler before = SetHelpHandler(&customHandler);
    g_customCalls = 0;
    {
        HelpRecorder outer;
        // The outer recorder refuses while the inner one keeps its default of true, so the return
        // values show which of them answered.
        outer.setAnswer(false);
        {
            HelpRecorder inner;
            EXPECT_TRUE(OpenHelpContext("AIDE.HLP", 7));
            EXPECT_EQ(inner.count(), 1u);
        }
        EXPECT_FALSE(OpenHelpContext("AIDE.HLP", 8));
        ASSERT_EQ(outer.count(), 1u);
        EXPECT_EQ(outer.last().context, 8);
    }
    EXPECT_EQ(g_customCalls, 0);
    EXPECT_TRUE(OpenHelpContents("AIDE.HLP"));
    EXPECT_EQ(g_customCalls, 1);
    SetHelpHandler(before);
}

}  // namespace
