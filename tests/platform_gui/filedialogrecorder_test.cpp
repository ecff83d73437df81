/*
 * Exercises a recorder that takes over from the current file dialog handler: while one is alive,
 * RunFileDialog reaches it without opening a window, and it stores the request and answers from a
 * queue. The tests script answers with answerNext or cancelNext, call RunFileDialog, then compare
 * the return value, the path and the stored requests. An empty queue means cancel. Destroying a
 * recorder puts back the handler it replaced, so recorders have to be nested and released like a
 * stack.
 */
#include "gui/filedialogrecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

int g_customCalls = 0;
// Answers a fixed path whatever the request, so "/custom" together with the counter proves that
// this handler ran.
bool customHandler(const FileDialogRequest&, std::string& path, int&) {
    ++g_customCalls;
    path = "/custom";
    return true;
}

FileDialogRequest request(const std::string& title) {
    FileDialogRequest r;
    r.title = title;
    return r;
}

TEST(FileDialogRecorder, RecordsEveryRequestInFull) {
    FileDialogRecorder rec;
    EXPECT_EQ(rec.last().title, "");

    int owner = 0;
    FileDialogRequest open;
    open.kind = FileDialogRequest::Kind::Open;
    // The address of a local int gives a recognisable non-null owner without building a widget. It
    // is no real QWidget and must not be dereferenced.
    open.owner = reinterpret_cast<QWidget*>(&owner);
    open.title = "Ouvrir séquence";
    open.filter = "Fichiers séquence.(*.seq)|*.seq";
    open.defaultExt = "seq";
    open.fileName = "essai.seq";
    open.initialDir = "/tmp";
    open.options = FileDialogRequest::FileMustExist | FileDialogRequest::HideReadOnly;
    std::string path;
    RunFileDialog(open, path);
    RunFileDialog(request("second"), path);

    ASSERT_EQ(rec.count(), 2u);
    const FileDialogRequest& r = rec.requests()[0];
    EXPECT_EQ(r.kind, FileDialogRequest::Kind::Open);
    EXPECT_EQ(r.owner, open.owner);
    EXPECT_EQ(r.title, "Ouvrir séquence");
    EXPECT_EQ(r.filter, "Fichiers séquence.(*.seq)|*.seq");
    EXPECT_EQ(r.defaultExt, "seq");
    EXPECT_EQ(r.fileName, "essai.seq");
    EXPECT_EQ(r.initialDir, "/tmp");
    EXPECT_TRUE(r.has(FileDialogRequest::FileMustExist));
    EXPECT_TRUE(r.has(FileDialogRequest::HideReadOnly));
    EXPECT_FALSE(r.has(FileDialogRequest::OverwritePrompt));
    // Compares addresses, not contents: last() has to refer to the stored element itself.
    EXPECT_EQ(&rec.last(), &rec.requests()[1]);

    rec.answerNext("/tmp/a");
    rec.clear();  // keeps the queue
    EXPECT_EQ(rec.count(), 0u);
    EXPECT_EQ(rec.pendingAnswers(), 1u);
}

TEST(FileDialogRecorder, QueuedAnswersInOrderThenCancel) {
    FileDialogRecorder rec;
    rec.answerNext("/tmp/un.kpx");
    rec.cancelNext();
    rec.answerNext("/tmp/deux.kpx");
    std::string path;
    EXPECT_TRUE(RunFileDialog(request("a"), path));
    EXPECT_EQ(path, "/tmp/un.kpx");
    EXPECT_FALSE(RunFileDialog(request("b"), path));
    // A cancel leaves the caller's path alone, so the first answer is still in it.
    EXPECT_EQ(path, "/tmp/un.kpx");
    EXPECT_TRUE(RunFileDialog(request("c"), path));
    EXPECT_EQ(path, "/tmp/deux.kpx");
    EXPECT_EQ(rec.pendingAnswers(), 0u);
    // The fourth request finds the queue empty and is cancelled, yet it is still counted.
    EXPECT_FALSE(RunFileDialog(request("d"), path));
    EXPECT_EQ(rec.count(), 4u);
}

TEST(FileDialogRecorder, OnDialogRunsWhileTheDialogIsOpen) {
    FileDialogRecorder rec;
    std::vector<std::string> seen;
    std::vector<int> ouverts;
    rec.setOnDialog([&](const FileDialogRequest& r) {
        seen.push_back(r.title);
        ouverts.push_back(FileDialogOpenCount());
        EXPECT_EQ(rec.count(), seen.size());  // recorded before the callback
        if (r.title == "dehors") {
            std::string inner;
            // This re-enters the same callback with another title, which skips the branch and ends
            // the recursion at depth two.
            EXPECT_FALSE(RunFileDialog(request("dedans"), inner));  // nested, unanswered
            // Queued only after the nested run has returned, otherwise that run would have taken
            // it. The outer dialog looks for its answer once the callback is done.
            rec.answerNext("/tmp/choisi");
        }
    });
    std::string path;
    EXPECT_TRUE(RunFileDialog(request("dehors"), path));
    EXPECT_EQ(path, "/tmp/choisi");
    EXPECT_EQ(seen, (std::vector<std::string>{"dehors", "dedans"}));
    // Each dialog counts as open while it waits, the nested one too.
    EXPECT_EQ(ouverts, (std::vector<int>{1, 2}));
    EXPECT_EQ(FileDialogOpenCount(), 0);
}

TEST(FileDialogRecorder, AnswersTheTypePickedOrKeepsTheOneShownFirst) {
    FileDialogRecorder recorder;
    FileDialogRequest r = request("types");
    // The first answer names no type, so the request's 2 comes back. The second names type 1 and
    // that wins.
    r.filterIndex = 2;
    recorder.answerNext("/tmp/a");
    recorder.answerNext("/tmp/b", 1);
    std::string path;
    int type = 0;
    ASSERT_TRUE(RunFileDialog(r, path, type));
    EXPECT_EQ(type, 2);
    ASSERT_TRUE(RunFileDialog(r, path, type));
    EXPECT_EQ(type, 1);
    EXPECT_EQ(recorder.last().filterIndex, 2);
}

TEST(FileDialogRecorder, DestructorRestoresThePreviousHandler) {
    // Installed before the recorders, so it is the handler the outer one must put back.
    const FileDialogHandler before = SetFileDialogHandler(&customHandler);
    g_customCalls = 0;
    std::string path;
    {
        FileDialogRecorder outer;
        {
            FileDialogRecorder inner;
            inner.answerNext("/tmp/dedans");
            EXPECT_TRUE(RunFileDialog(request("vers inner"), path));
            EXPECT_EQ(inner.count(), 1u);
        }
        EXPECT_FALSE(RunFileDialog(request("vers outer"), path));
        ASSERT_EQ(outer.count(), 1u);
        EXPECT_EQ(outer.last().title, "vers outer");
    }
    EXPECT_EQ(g_customCalls, 0);
    EXPECT_TRUE(RunFileDialog(request("vers custom"), path));
    EXPECT_EQ(path, "/custom");
    EXPECT_EQ(g_customCalls, 1);
    SetFileDialogHandler(before);
}

}  // namespace
