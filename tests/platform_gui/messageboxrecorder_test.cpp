/*
 * Exercises a recorder that takes over from the message box handler: MessageBoxA calls are stored
 * instead of shown, and answered from a queue or, once that is empty, with the default button
 * given by the flags. The tests queue answers or set a callback, call MessageBoxA and then compare
 * the returned ids with the stored boxes. As recorders restore the previous handler when
 * destroyed, they must be released in reverse order of creation.
 */
#include "gui/messageboxrecorder.h"

#include <gtest/gtest.h>

namespace {

int g_customCalls = 0;
// IDRETRY can't come from a plain OK box, so getting it back proves that this handler answered.
int customHandler(HWND, const char*, const char*, UINT) {
    ++g_customCalls;
    return IDRETRY;
}

// Makes distinct non-null handles, 0x1001 for 1 and 0x1002 for 2. They serve for comparison only
// and must not be dereferenced.
HWND fakeOwner(int n) { return reinterpret_cast<HWND>(static_cast<intptr_t>(0x1000 + n)); }

TEST(MessageBoxRecorder, RecordsEveryBoxInOrder) {
    MessageBoxRecorder rec;
    EXPECT_TRUE(rec.last().text.empty());

    MessageBoxA(nullptr, "Hors caractéristiques !", "DEPASSEMENT",
                MB_ICONERROR | MB_HELP | MB_TASKMODAL);
    MessageBoxA(fakeOwner(1), "Quitter ?", "Question", MB_YESNO | MB_DEFBUTTON2);
    // Null text and caption are stored as empty strings.
    MessageBoxA(fakeOwner(2), nullptr, nullptr, MB_OK);

    ASSERT_EQ(rec.count(), 3u);
    const auto& b = rec.boxes();
    EXPECT_EQ(b[0].owner, nullptr);
    EXPECT_EQ(b[0].text, "Hors caractéristiques !");
    EXPECT_EQ(b[0].caption, "DEPASSEMENT");
    EXPECT_EQ(b[0].icon(), MB_ICONERROR);
    EXPECT_TRUE(b[0].hasHelp());
    EXPECT_EQ(b[0].flags & MB_MODEMASK, MB_TASKMODAL);
    EXPECT_EQ(b[1].owner, fakeOwner(1));
    EXPECT_EQ(b[1].buttons(), MB_YESNO);
    EXPECT_FALSE(b[1].hasHelp());
    EXPECT_EQ(b[2].text, "");
    EXPECT_EQ(b[2].caption, "");
    EXPECT_EQ(&rec.last(), &b[2]);

    rec.clear();
    EXPECT_EQ(rec.count(), 0u);
}

TEST(MessageBoxRecorder, QueuedAnswersThenDefaultButtons) {
    MessageBoxRecorder rec;
    rec.answerNext(IDYES);
    rec.answerNext(IDCANCEL);
    rec.clear();  // keeps the queue
    EXPECT_EQ(rec.pendingAnswers(), 2u);

    EXPECT_EQ(MessageBoxA(nullptr, "a", "c", MB_YESNO | MB_DEFBUTTON2), IDYES);
    EXPECT_EQ(MessageBoxA(nullptr, "b", "c", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(rec.pendingAnswers(), 0u);
    // From here the queue is empty and the flags decide: the second of Yes and No is IDNO, the
    // third of Abort, Retry and Ignore is IDIGNORE, and without a default flag the first button
    // answers.
    EXPECT_EQ(MessageBoxA(nullptr, "c", "c", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "d", "c", MB_ABORTRETRYIGNORE | MB_DEFBUTTON3), IDIGNORE);
    EXPECT_EQ(MessageBoxA(nullptr, "e", "c", MB_OK | MB_ICONWARNING), IDOK);
    EXPECT_EQ(rec.count(), 5u);
}

TEST(MessageBoxRecorder, OnBoxRunsWhileTheBoxIsOpen) {
    MessageBoxRecorder rec;
    std::vector<std::string> seen;
    rec.setOnBox([&](const MessageBoxRecorder::Box& box) {
        seen.push_back(box.text);
        if (box.text == "outer") {
            // Still open: it is recorded, its answer not yet taken.
            EXPECT_EQ(rec.count(), 1u);
            // Runs this callback again for the inner box, which skips the branch. Nothing is
            // queued yet, so it gets its default, OK.
            EXPECT_EQ(MessageBoxA(nullptr, "inner", "c", MB_OK), IDOK);
            // Queued after the inner box is done, so the outer one takes it. Its default would
            // have been Yes, so IDNO shows that the answer was read after the callback.
            rec.answerNext(IDNO);
        }
    });

    EXPECT_EQ(MessageBoxA(nullptr, "outer", "c", MB_YESNO), IDNO);
    EXPECT_EQ(seen, (std::vector<std::string>{"outer", "inner"}));
    ASSERT_EQ(rec.count(), 2u);
    EXPECT_EQ(rec.boxes()[0].text, "outer");
    EXPECT_EQ(rec.boxes()[1].text, "inner");
}

TEST(MessageBoxRecorder, DestructorRestoresThePreviousHandler) {
    const MessageBoxHandler before = SetMessageBoxHandler(&customHandler);
    g_customCalls = 0;
    {
        MessageBoxRecorder outer;
        {
            MessageBoxRecorder inner;
            MessageBoxA(nullptr, "to inner", "c", MB_OK);
            EXPECT_EQ(inner.count(), 1u);
        }
        MessageBoxA(nullptr, "to outer", "c", MB_OK);
        ASSERT_EQ(outer.count(), 1u);
        EXPECT_EQ(outer.last().text, "to outer");
    }
    // Both boxes so far went to a recorder, so the custom handler must not have been called yet.
    EXPECT_EQ(g_customCalls, 0);
    EXPECT_EQ(MessageBoxA(nullptr, "to custom", "c", MB_OK), IDRETRY);
    EXPECT_EQ(g_customCalls, 1);
    SetMessageBoxHandler(before);
}

}  // namespace
