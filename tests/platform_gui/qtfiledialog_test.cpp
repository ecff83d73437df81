/*
 * Drives the real Qt file dialog behind RunFileDialog and checks how a request is shown and what
 * comes back. RunFileDialog blocks while the dialog is open, so a Driver is created first and its
 * timer runs the test's action on each dialog from inside the event loop. The fixture installs the
 * Qt handler and gives each test its own temporary folder. Where a message box is expected, a
 * MessageBoxRecorder answers it, so that only the file dialog is a real window.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "gui/filedialog.h"
#include "gui/messageboxrecorder.h"

namespace {

constexpr int kPollMs = 5;
constexpr int kGiveUpMs = 5000;  // a dialog that never closes fails the test

// Returns the first visible dialog, or null when there is none, which also lets tests check that
// nothing was left on screen.
QFileDialog* shownDialog() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) return d;
    }
    return nullptr;
}

// Runs `act` once on each QFileDialog that shows, from inside its event loop.
class Driver {
  public:
    // Has to exist before RunFileDialog is called, since that call blocks and only a timer already
    // running can act on the dialog.
    explicit Driver(std::function<void(QFileDialog*)> act) : act_(std::move(act)) {
        clock_.start();
        QObject::connect(&poll_, &QTimer::timeout, [this] { tick(); });
        poll_.start(kPollMs);
    }
    int shown() const { return shown_; }

  private:
    void tick() {
        QFileDialog* dialog = shownDialog();
        if (dialog && !dialog->property("driven").toBool()) {
            // The mark is kept on the dialog, not in the driver, so a second dialog in the same
            // run is driven as well. It is set before the action, which may wait in the event loop
            // and let the timer fire again on the same dialog.
            dialog->setProperty("driven", true);
            ++shown_;
            act_(dialog);
        } else if (clock_.hasExpired(kGiveUpMs)) {
            // Past the limit a dialog that is still open is reported and rejected, so that the
            // blocked RunFileDialog can return.
            poll_.stop();
            if (dialog) {
                ADD_FAILURE() << "dialog left open";
                dialog->reject();
            }
        }
    }

    std::function<void(QFileDialog*)> act_;
    QTimer poll_;
    QElapsedTimer clock_;
    int shown_ = 0;
};

// Enters a name and confirms it as the accept button would, so the dialog's own checks and its
// default suffix apply: "essai" with the suffix "seq" ends up as "essai.seq".
void accept(QFileDialog* dialog, const QString& name) {
    dialog->selectFile(name);
    static_cast<QDialog*>(dialog)->accept();  // public there, and QFileDialog's own runs
}

class QtFileDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A failure here skips the test body, so no test runs without its folder.
        ASSERT_TRUE(dir_.isValid());
        previous_ = InstallQtFileDialogHandler();
    }
    void TearDown() override { SetFileDialogHandler(previous_); }

    std::string path(const char* name) const { return dir_.filePath(name).toStdString(); }
    std::string create(const char* name) const {
        // The temporary stream is closed at the end of this statement, so the file is on disk
        // before the path is returned.
        std::ofstream(path(name)) << "x";
        return path(name);
    }

    QTemporaryDir dir_;
    FileDialogHandler previous_ = nullptr;
};

TEST_F(QtFileDialogTest, ShowsTheRequestAndReturnsTheChosenPath) {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.title = "Enregistrer séquence";
    request.filter = "Fichiers séquence.(*.seq)|*.seq|Tous les fichiers (*.*)|*.*";
    request.defaultExt = "seq";
    request.initialDir = dir_.path().toStdString();
    request.options = FileDialogRequest::OverwritePrompt | FileDialogRequest::NoDereferenceLinks;

    Driver driver([&](QFileDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral(u"Enregistrer séquence"));
        // The request's filter is a list of label and pattern pairs separated by bars. Each pair
        // becomes one Qt filter, and the pattern *.* has to turn into *.
        EXPECT_EQ(d->nameFilters(), (QStringList{QStringLiteral(u"Fichiers séquence.(*.seq)"),
                                                 QStringLiteral("Tous les fichiers (*)")}));
        EXPECT_EQ(d->selectedNameFilter(), QStringLiteral(u"Fichiers séquence.(*.seq)"));
        EXPECT_EQ(d->defaultSuffix(), QStringLiteral("seq"));
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(d->fileMode(), QFileDialog::AnyFile);
        // Qt's own dialog is needed, as a native one would offer no child widgets for these tests
        // to reach.
        EXPECT_TRUE(d->testOption(QFileDialog::DontUseNativeDialog));
        // Set even though the request asks for an overwrite prompt: that question is put through
        // MessageBoxA, and Qt would otherwise ask a second time.
        EXPECT_TRUE(d->testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_TRUE(d->testOption(QFileDialog::DontResolveSymlinks));
        EXPECT_EQ(d->directory().absolutePath(), dir_.path());
        EXPECT_EQ(d->labelText(QFileDialog::Accept), QStringLiteral("Enregistrer"));
        EXPECT_EQ(d->labelText(QFileDialog::Reject), QStringLiteral("Annuler"));
        EXPECT_EQ(d->labelText(QFileDialog::FileName), QStringLiteral("Nom du fichier :"));
        EXPECT_TRUE(d->isModal());
        accept(d, QStringLiteral("essai"));
    });
    std::string chosen;
    ASSERT_TRUE(RunFileDialog(request, chosen));
    EXPECT_EQ(driver.shown(), 1);
    EXPECT_EQ(chosen, path("essai.seq"));
}

TEST_F(QtFileDialogTest, TheTypeShownFirstIsTheRequestsAndTheOnePickedComesBack) {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    // The first two types share the pattern *.csv, so neither the pattern nor the extension of the
    // chosen file can tell them apart. Only the type that was picked can give the right number.
    request.filter = "Tableur (*.csv)|*.csv|Point (*.csv)|*.csv|Tout (*.*)|*.*";
    request.defaultExt = "csv";
    request.initialDir = dir_.path().toStdString();
    // Shown as asked, then left, then another picked in the type list.
    const struct {
        int shown;
        const char* picked;
        int chosen;
    } cases[] = {{2, nullptr, 2}, {1, "Point (*.csv)", 2}, {3, "Tableur (*.csv)", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        request.filterIndex = c.shown;
        Driver driver([&](QFileDialog* d) {
            // Types are numbered from 1 in the request and from 0 in Qt's list, so 3 is found at
            // position 2.
            EXPECT_EQ(d->selectedNameFilter(), d->nameFilters().at(c.shown - 1));
            if (c.picked) d->selectNameFilter(QString::fromUtf8(c.picked));
            accept(d, QStringLiteral("essai"));
        });
        std::string chosen;
        int type = 0;
        ASSERT_TRUE(RunFileDialog(request, chosen, type));
        EXPECT_EQ(type, c.chosen);
    }
}

TEST_F(QtFileDialogTest, ModesOptionsAndDefaultTitle) {
    using R = FileDialogRequest;
    // FileMustExist restricts the dialog to existing files only when opening; a save must still
    // accept a new name. No title is given in these rows, so the default one for the kind is
    // expected.
    struct Case {
        const char* name;
        R::Kind kind;
        unsigned options;
        QFileDialog::AcceptMode accept;
        QFileDialog::FileMode mode;
        bool dontResolve;
        QString title;
        QString acceptLabel;
    } const cases[] = {
        {"open, file must exist", R::Kind::Open, R::FileMustExist | R::HideReadOnly,
         QFileDialog::AcceptOpen, QFileDialog::ExistingFile, false, "Ouvrir", "Ouvrir"},
        {"open", R::Kind::Open, R::PathMustExist, QFileDialog::AcceptOpen, QFileDialog::AnyFile,
         false, "Ouvrir", "Ouvrir"},
        {"save, file must exist", R::Kind::Save, R::FileMustExist | R::NoDereferenceLinks,
         QFileDialog::AcceptSave, QFileDialog::AnyFile, true, "Enregistrer sous", "Enregistrer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileDialogRequest request;
        request.kind = c.kind;
        request.options = c.options;
        Driver driver([&](QFileDialog* d) {
            EXPECT_EQ(d->acceptMode(), c.accept);
            EXPECT_EQ(d->fileMode(), c.mode);
            EXPECT_EQ(d->testOption(QFileDialog::DontResolveSymlinks), c.dontResolve);
            EXPECT_TRUE(d->testOption(QFileDialog::DontConfirmOverwrite));
            EXPECT_EQ(d->windowTitle(), c.title);
            EXPECT_EQ(d->labelText(QFileDialog::Accept), c.acceptLabel);
            d->reject();
        });
        // A starting value that no dialog would give, to show that a cancel leaves the caller's
        // path untouched.
        std::string chosen = "avant";
        EXPECT_FALSE(RunFileDialog(request, chosen));
        EXPECT_EQ(driver.shown(), 1);
        EXPECT_EQ(chosen, "avant");
    }
}

TEST_F(QtFileDialogTest, InitialFileIsSelectedAndTheFilterHidesOtherFiles) {
    const std::string config = create("panneau.kpx");
    // A file the filter must hide. It is never chosen, only looked for in the list.
    create("notes.txt");
    FileDialogRequest request;
    request.filter = "Fichiers config.(*.kpx)|*.kpx";
    request.initialDir = dir_.path().toStdString();
    request.fileName = "panneau.kpx";
    request.options = FileDialogRequest::FileMustExist;
    QStringList listed;
    Driver driver([&](QFileDialog* d) {
        // The view is found by the object name it has inside Qt's dialog, so this depends on Qt's
        // internals.
        auto* view = d->findChild<QAbstractItemView*>(QStringLiteral("listView"));
        // A failed assertion leaves only this lambda. The dialog then stays open until the Driver
        // gives up and rejects it.
        ASSERT_NE(view, nullptr);
        // The folder is read in the background.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) > 0; }, 3000));
        // The first row may show up before the whole folder has been read. Without this pause a
        // wrongly listed notes.txt could arrive too late to be noticed.
        QTest::qWait(50);
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row) {
            listed << view->model()->index(row, 0, root).data().toString();
        }
        // The accept helper is not used here, because it selects a file by name and would hide a
        // missing initial selection.
        static_cast<QDialog*>(d)->accept();  // with the initial selection
    });
    std::string chosen;
    ASSERT_TRUE(RunFileDialog(request, chosen));
    EXPECT_EQ(chosen, config);
    EXPECT_EQ(listed, QStringList{"panneau.kpx"});
}

TEST_F(QtFileDialogTest, OverwriteQuestionComesFromTheCommonCodeAndNoShowsTheDialogAgain) {
    const std::string existing = create("config.kpx");
    MessageBoxRecorder boxes;
    // No to the first question must bring the dialog back, and Yes to the second must let the same
    // path through. This is why two dialogs and two boxes are expected below.
    boxes.answerNext(IDNO);
    boxes.answerNext(IDYES);
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.title = "Enregistrer configuration";
    request.defaultExt = "kpx";
    request.initialDir = dir_.path().toStdString();
    request.options = FileDialogRequest::OverwritePrompt;
    // Gives the same name each time. With the suffix added it becomes config.kpx, which exists, so
    // the question comes up on both rounds.
    Driver driver([&](QFileDialog* d) { accept(d, QStringLiteral("config")); });
    std::string chosen;
    ASSERT_TRUE(RunFileDialog(request, chosen));
    EXPECT_EQ(chosen, existing);
    EXPECT_EQ(driver.shown(), 2);
    ASSERT_EQ(boxes.count(), 2u);
    // The question shows the bare file name without its folder, under the title of the request.
    EXPECT_EQ(boxes.last().text, "config.kpx existe déjà.\nVoulez-vous le remplacer ?");
    EXPECT_EQ(boxes.last().caption, "Enregistrer configuration");
}

TEST_F(QtFileDialogTest, ATypedNameWithQuotesIsRefusedWithABoxAndNoOtherFileIsChosen) {
    MessageBoxRecorder boxes;
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.title = "Exporter CSV...";
    request.defaultExt = "csv";
    request.initialDir = dir_.path().toStdString();
    // QFileDialog takes double quotes in the name field as marks around separate file names, so
    // this text could end up as some other file. Only the double quote is refused; the message
    // does not object to the apostrophes or the semicolon.
    const QString typed = QStringLiteral("a \"b\" 'c' d;e.csv");
    bool stayedOpen = false;
    Driver driver([&](QFileDialog* d) {
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->clear();
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);
        // Can be read at once: the key press is handled before keyClick returns, and the recorder
        // answers the box without showing a window.
        stayedOpen = d->isVisible();
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("simple"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    std::string chosen;
    ASSERT_TRUE(RunFileDialog(request, chosen));
    EXPECT_TRUE(stayedOpen);
    // The refusal happens inside the dialog, which stays open for another try. A refused
    // overwrite, in contrast, shows a second dialog.
    EXPECT_EQ(driver.shown(), 1);
    EXPECT_EQ(chosen, path("simple.csv"));
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text,
              "« a \"b\" 'c' d;e.csv »\nUn nom de fichier ne peut pas contenir "
              "de guillemet (\").\nChoisissez un autre nom.");
    EXPECT_EQ(boxes.last().caption, "Exporter CSV...");
}

TEST_F(QtFileDialogTest, OwnerDestroyedWhileOpenCancels) {
    auto* owner = new QWidget;
    owner->show();
    FileDialogRequest request;
    request.owner = owner;
    Driver driver([&](QFileDialog* d) {
        EXPECT_EQ(d->parentWidget(), owner);
        // Destroys the dialog too, as it is a child of the owner, while RunFileDialog is still in
        // its event loop. The call must then return as cancelled, and the action must not use the
        // dialog after this line.
        delete owner;
    });
    std::string chosen;
    EXPECT_FALSE(RunFileDialog(request, chosen));
    EXPECT_EQ(driver.shown(), 1);
    EXPECT_EQ(shownDialog(), nullptr);
}

TEST_F(QtFileDialogTest, OffTheGuiThreadCancelsWithoutADialog) {
    // Starts as true, so the false checked below can only come from the worker.
    std::atomic<bool> chosen{true};
    std::string err;
    std::thread worker([&] {
        ::testing::internal::CaptureStderr();
        std::string path;
        chosen = RunFileDialog(FileDialogRequest{}, path);
        err = ::testing::internal::GetCapturedStderr();
    });
    // The GUI thread runs no events while it waits here, so the handler must return without its
    // help. Joining also makes err readable without a lock.
    worker.join();
    EXPECT_FALSE(chosen.load());
    EXPECT_EQ(shownDialog(), nullptr);
    // An empty request is an open dialog without a title, so the printed message is expected to
    // carry the default title.
    EXPECT_NE(err.find("Ouvrir"), std::string::npos) << err;
}

}  // namespace
