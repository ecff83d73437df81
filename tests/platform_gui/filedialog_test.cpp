/*
 * Checks RunFileDialog from the request to the returned path, with recorders that supply the
 * user's answers to dialogs and message boxes. A chosen name is first made absolute and given its
 * default extension, then tested against the request's options. A refusal or a No to overwriting
 * brings the dialog back, so one call may use several queued answers. The recorders are not passed
 * to RunFileDialog, so they must exist and have their answers queued before the call. The last
 * test covers the conversion of name filters to the form Qt expects.
 */
#include "gui/filedialog.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "gui/filedialogrecorder.h"
#include "gui/messageboxrecorder.h"

// Readable failures for the name filter table.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// MB_DEFBUTTON2 makes No the default button, so a hasty Enter does not replace a file.
constexpr UINT kOverwriteFlags = MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2 | MB_TASKMODAL;

// A temporary folder with a few files in it.
class Folder {
  public:
    std::string dir() const { return dir_.path().toStdString(); }
    std::string name() const { return std::filesystem::path(dir()).filename().string(); }
    std::string path(const std::string& name) const { return dir() + '/' + name; }
    // The stream is a temporary, so it is flushed and closed at the end of its statement and the
    // file is on disk before the path is returned.
    std::string create(const std::string& name) const {
        const std::string p = path(name);
        std::ofstream(p) << "x";
        return p;
    }

  private:
    // Deletes the folder and its contents when the Folder goes out of scope, so it must outlive
    // the dialog calls that use its paths.
    QTemporaryDir dir_;
};

// Has a title, so boxes raised for it carry that caption, and a default extension that completes
// bare names. Tests change the kind or extension on the returned copy.
FileDialogRequest saveRequest(unsigned options) {
    FileDialogRequest r;
    r.kind = FileDialogRequest::Kind::Save;
    r.title = "Enregistrer configuration";
    r.filter = "Fichiers config.(*.kpx)|*.kpx";
    r.defaultExt = "kpx";
    r.options = options;
    return r;
}

// The extension is added only when the last path component holds no dot: "a.b/config" gets one,
// while "config." and ".kpx" do not. An existing folder is left without extension and loses its
// trailing slash. Relative names are resolved against the current folder, and "x/../config"
// collapses even though x does not exist.
TEST(FileDialog, ChosenNameIsAbsoluteWithTheDefaultExtension) {
    const Folder folder;
    const std::string base = folder.dir() + '/';
    const std::string cwd = std::filesystem::current_path().string();
    struct Case {
        const char* name;
        std::string answer;
        std::string ext;
        std::string expected;
    } const cases[] = {
        {"no extension gets one", base + "config", "kpx", base + "config.kpx"},
        {"own extension kept", base + "config.kpx", "kpx", base + "config.kpx"},
        {"another extension kept", base + "archive.seq", "kpx", base + "archive.seq"},
        {"a dot in the folder only", base + "a.b/config", "kpx", base + "a.b/config.kpx"},
        {"trailing dot counts as one", base + "config.", "kpx", base + "config."},
        {"hidden name has a dot", base + ".kpx", "kpx", base + ".kpx"},
        {"leading dot of the extension dropped", base + "config", ".kpx", base + "config.kpx"},
        {"no default extension", base + "config", "", base + "config"},
        {"existing folder untouched", base, "kpx", folder.dir()},
        {"relative to the current folder", "sous/config", "kpx", cwd + "/sous/config.kpx"},
        {"dot segments resolved", base + "x/../config", "kpx", base + "config.kpx"},
        {"UTF-8 kept", base + "séquence", "seq", base + "séquence.seq"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileDialogRecorder rec;
        rec.answerNext(c.answer);
        FileDialogRequest request = saveRequest(0);
        request.defaultExt = c.ext;
        std::string path;
        ASSERT_TRUE(RunFileDialog(request, path));
        EXPECT_EQ(path, c.expected);
    }
}

// A cancel, an accepted empty name and a dialog with no queued answer all return false. The path
// argument is written only on success, so its earlier content survives.
TEST(FileDialog, CancelLeavesThePathAlone) {
    FileDialogRecorder rec;
    rec.cancelNext();
    rec.answerNext("");  // accepted with no name: nothing chosen
    std::string path = "avant";
    EXPECT_FALSE(RunFileDialog(saveRequest(0), path));
    EXPECT_FALSE(RunFileDialog(saveRequest(0), path));
    EXPECT_FALSE(RunFileDialog(saveRequest(0), path));  // nothing queued
    EXPECT_EQ(path, "avant");
    EXPECT_EQ(rec.count(), 3u);
}

// The checks run on the completed name, which is why the answer "absent" is reported as
// "absent.kpx". A missing file is shown by its name alone, a missing folder by the full path.
// After the box the dialog opens again and takes the second queued answer, hence two dialogs and
// one box.
TEST(FileDialog, MissingFileOrFolderIsRefusedAndTheDialogComesBack) {
    const Folder folder;
    const std::string existing = folder.create("present.kpx");
    struct Case {
        const char* name;
        FileDialogRequest::Kind kind;
        unsigned options;
        std::string refused;
        std::string boxText;
    } const cases[] = {
        {"save, file must exist", FileDialogRequest::Kind::Save, FileDialogRequest::FileMustExist,
         folder.path("absent"),
         "absent.kpx\nFichier introuvable.\nVérifiez le nom de fichier et réessayez."},
        {"open, file must exist", FileDialogRequest::Kind::Open, FileDialogRequest::FileMustExist,
         folder.path("absent.kpx"),
         "absent.kpx\nFichier introuvable.\nVérifiez le nom de fichier et réessayez."},
        {"a folder is not a file", FileDialogRequest::Kind::Open, FileDialogRequest::FileMustExist,
         folder.dir(),
         folder.name() + "\nFichier introuvable.\nVérifiez le nom de fichier et réessayez."},
        {"path must exist", FileDialogRequest::Kind::Save, FileDialogRequest::PathMustExist,
         folder.path("nulle/part.kpx"),
         folder.path("nulle/part.kpx") +
             "\nLe chemin n'existe pas.\nVérifiez le chemin et réessayez."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBoxRecorder boxes;
        FileDialogRecorder rec;
        rec.answerNext(c.refused);
        rec.answerNext(existing);
        FileDialogRequest request = saveRequest(c.options);
        request.kind = c.kind;
        std::string path;
        ASSERT_TRUE(RunFileDialog(request, path));
        EXPECT_EQ(path, existing);
        EXPECT_EQ(rec.count(), 2u);
        ASSERT_EQ(boxes.count(), 1u);
        EXPECT_EQ(boxes.last().text, c.boxText);
        EXPECT_EQ(boxes.last().caption, "Enregistrer configuration");
        EXPECT_EQ(boxes.last().flags, MB_ICONWARNING | MB_OK | MB_TASKMODAL);

        // Refused, then cancelled: nothing is chosen.
        rec.answerNext(c.refused);
        // Only the refused name is queued now, so the dialog that comes back finds no answer and
        // cancels.
        path = "avant";
        EXPECT_FALSE(RunFileDialog(request, path));
        EXPECT_EQ(path, "avant");
    }
}

// PathMustExist looks at the parent folder only; the file itself may be new, so no box appears.
TEST(FileDialog, PathMustExistAcceptsANewFileInAnExistingFolder) {
    const Folder folder;
    MessageBoxRecorder boxes;
    FileDialogRecorder rec;
    rec.answerNext(folder.path("nouveau"));
    std::string path;
    ASSERT_TRUE(RunFileDialog(saveRequest(FileDialogRequest::PathMustExist), path));
    EXPECT_EQ(path, folder.path("nouveau.kpx"));
    EXPECT_EQ(boxes.count(), 0u);
}

TEST(FileDialog, OverwritePromptAsksInFrenchAndNoBringsTheDialogBack) {
    const Folder folder;
    const std::string existing = folder.create("config.kpx");
    int owner = 0;
    MessageBoxRecorder boxes;
    FileDialogRecorder rec;
    // The default extension makes "config" the existing file.
    rec.answerNext(folder.path("config"));
    // Answers are used in order: the first name meets No and reopens the dialog, the second meets
    // Yes and is returned.
    rec.answerNext(existing);
    boxes.answerNext(IDNO);
    boxes.answerNext(IDYES);
    FileDialogRequest request = saveRequest(FileDialogRequest::OverwritePrompt);
    // The address of an int gives an owner that is easy to recognise in the recorded boxes. It may
    // only be compared, since no QWidget lies behind it and using it as one would be undefined.
    request.owner = reinterpret_cast<QWidget*>(&owner);
    std::string path;
    ASSERT_TRUE(RunFileDialog(request, path));
    EXPECT_EQ(path, existing);
    EXPECT_EQ(rec.count(), 2u);
    ASSERT_EQ(boxes.count(), 2u);
    for (const MessageBoxRecorder::Box& box : boxes.boxes()) {
        EXPECT_EQ(box.text, "config.kpx existe déjà.\nVoulez-vous le remplacer ?");
        EXPECT_EQ(box.caption, "Enregistrer configuration");
        EXPECT_EQ(box.flags, kOverwriteFlags);
        EXPECT_EQ(box.owner, static_cast<HWND>(&owner));
    }

    // Unanswered, the box says No (its default) and the dialog, unanswered too, cancels.
    boxes.clear();
    rec.answerNext(existing);
    path = "avant";
    EXPECT_FALSE(RunFileDialog(request, path));
    EXPECT_EQ(boxes.count(), 1u);
    EXPECT_EQ(path, "avant");
}

// The question needs three things together: a save, the option, and a target that is an existing
// regular file. Dropping one of them accepts the name at once, without a box.
TEST(FileDialog, OverwritePromptOnlyForASaveOntoAnExistingFile) {
    const Folder folder;
    const std::string existing = folder.create("config.kpx");
    struct Case {
        const char* name;
        FileDialogRequest::Kind kind;
        unsigned options;
        std::string answer;
        std::size_t boxes;
    } const cases[] = {
        {"save onto an existing file", FileDialogRequest::Kind::Save,
         FileDialogRequest::OverwritePrompt, existing, 1},
        {"save to a new file", FileDialogRequest::Kind::Save, FileDialogRequest::OverwritePrompt,
         folder.path("neuf.kpx"), 0},
        {"save onto a folder", FileDialogRequest::Kind::Save, FileDialogRequest::OverwritePrompt,
         folder.dir(), 0},
        {"save without the option", FileDialogRequest::Kind::Save, 0, existing, 0},
        {"open ignores the option", FileDialogRequest::Kind::Open,
         FileDialogRequest::OverwritePrompt | FileDialogRequest::FileMustExist, existing, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBoxRecorder boxes;
        // Queued for every case, so an unexpected box would be answered Yes and show up in the box
        // count rather than in a second dialog.
        boxes.answerNext(IDYES);
        FileDialogRecorder rec;
        rec.answerNext(c.answer);
        FileDialogRequest request = saveRequest(c.options);
        request.kind = c.kind;
        std::string path;
        EXPECT_TRUE(RunFileDialog(request, path));
        EXPECT_EQ(boxes.count(), c.boxes);
        EXPECT_EQ(rec.count(), 1u);
    }
}

// An empty title falls back to one chosen by the kind of dialog, and the message boxes use the
// same fallback for their caption.
TEST(FileDialog, UntitledDialogsAndTheirBoxesShowTheDefaultTitle) {
    FileDialogRequest request;
    EXPECT_EQ(FileDialogTitle(request), "Ouvrir");
    request.kind = FileDialogRequest::Kind::Save;
    EXPECT_EQ(FileDialogTitle(request), "Enregistrer sous");
    request.title = "Enregistrer séquence";
    EXPECT_EQ(FileDialogTitle(request), "Enregistrer séquence");

    const Folder folder;
    MessageBoxRecorder boxes;
    FileDialogRecorder rec;
    rec.answerNext(folder.create("x.seq"));
    request.title.clear();
    request.options = FileDialogRequest::OverwritePrompt;
    std::string path;
    // The result is ignored: the unanswered box means No, and the dialog that follows has no
    // answer and cancels. Only the caption matters here.
    RunFileDialog(request, path);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().caption, "Enregistrer sous");
}

TEST(FileDialog, WithoutAHandlerCancelsWithALineOnStandardError) {
    const FileDialogHandler before = SetFileDialogHandler(nullptr);
    std::string path = "avant";
    ::testing::internal::CaptureStderr();
    const bool chosen = RunFileDialog(saveRequest(0), path);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Restored before the checks, because a failing ASSERT leaves the test at once and would
    // otherwise leave later tests without the earlier handler.
    SetFileDialogHandler(before);
    EXPECT_FALSE(chosen);
    EXPECT_EQ(path, "avant");
    EXPECT_NE(err.find("Enregistrer configuration"), std::string::npos) << err;
    // Must stop the test when it fails, since back() on an empty string is undefined.
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.back(), '\n');
    // Together with the final newline checked above, a count of one proves that the message is a
    // single line.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

// The input alternates labels and pattern lists separated by '|'. Patterns are split at ';' and
// trimmed; empty ones and those with parentheses are dropped, and "*.*" becomes "*" so that names
// without a dot match too. A list in the label is replaced only if it names the same patterns, in
// whatever order: "(*.log, *.txt)" is, but "(*.txt)" beside "*.txt;*.log" stays and gets the full
// list after it. A pair with no usable pattern yields nothing, and an empty label yields the bare
// patterns.
TEST(FileDialog, NameFiltersFromTheToolkitForm) {
    struct Case {
        const char* filter;
        QStringList expected;
    } const cases[] = {
        {"Fichiers config.(*.kpx)|*.kpx", {"Fichiers config.(*.kpx)"}},
        {"Fichiers séquence.(*.seq)|*.seq", {QStringLiteral(u"Fichiers séquence.(*.seq)")}},
        {"Textes|*.txt;*.log", {"Textes (*.txt *.log)"}},
        {"Textes (*.txt;*.log)|*.txt;*.log", {"Textes (*.txt *.log)"}},
        {"Textes (*.log, *.txt)|*.txt;*.log", {"Textes (*.txt *.log)"}},
        {"Textes (*.txt)|*.txt;*.log", {"Textes (*.txt) (*.txt *.log)"}},
        {"Config (ancienne)|*.cfg", {"Config (ancienne) (*.cfg)"}},
        {"Tous les fichiers (*.*)|*.*", {"Tous les fichiers (*)"}},
        {"Config|*.kpx|Tous|*.*", {"Config (*.kpx)", "Tous (*)"}},
        {"  Textes  | *.txt ; ;*.log ", {"Textes (*.txt *.log)"}},
        {"|*.kpx", {"*.kpx"}},
        {"Vide||Config|*.kpx", {"Config (*.kpx)"}},
        {"Config|*.kpx|Orpheline", {"Config (*.kpx)"}},
        {"Orpheline", {}},
        {"", {}},
        {"|", {}},
        {"||", {}},
        {"(|)", {}},
        {"Bizarre|*.a;(*.b)", {"Bizarre (*.a)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(QtNameFilters(c.filter), c.expected);
    }
}

}  // namespace
