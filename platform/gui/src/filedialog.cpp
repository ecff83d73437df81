#include "gui/filedialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "system/messagebox.h"

namespace fs = std::filesystem;

namespace {

// Set from the GUI thread at start and by tests.
std::atomic<FileDialogHandler> g_handler{nullptr};
std::atomic<int> g_open{0};

constexpr UINT kRefusalFlags = MB_ICONWARNING | MB_OK | MB_TASKMODAL;
constexpr UINT kOverwriteFlags = MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2 | MB_TASKMODAL;

// As QFileDialog gives it: absolute, no "." or ".." segment, no trailing separator.
std::string absoluteClean(const std::string& path) {
    std::string clean = fs::absolute(fs::path(path)).lexically_normal().string();
    while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
    return clean;
}

// Qt's own rule, so that both handlers agree: a file name without any dot gets the extension.
std::string withDefaultExtension(const std::string& path, std::string ext) {
    if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
    if (ext.empty()) return path;
    const fs::path p(path);
    std::error_code ec;
    if (fs::is_directory(p, ec)) return path;
    if (p.filename().string().find('.') != std::string::npos) return path;
    return path + '.' + ext;
}

// Whether the chosen name ends the dialog; a refused one (after its box) brings the dialog back.
bool acceptable(const FileDialogRequest& request, const std::string& path) {
    const fs::path p(path);
    const std::string name = p.filename().string();
    const std::string title = FileDialogTitle(request);
    std::error_code ec;
    const fs::file_status status = fs::status(p, ec);
    const bool isFile = fs::exists(status) && !fs::is_directory(status);

    if (request.has(FileDialogRequest::PathMustExist) && !fs::is_directory(p.parent_path(), ec)) {
        const std::string text =
            path + "\nLe chemin n'existe pas.\nVérifiez le chemin et réessayez.";
        MessageBoxA(request.owner, text.c_str(), title.c_str(), kRefusalFlags);
        return false;
    }
    if (request.has(FileDialogRequest::FileMustExist) && !isFile) {
        const std::string text =
            name + "\nFichier introuvable.\nVérifiez le nom de fichier et réessayez.";
        MessageBoxA(request.owner, text.c_str(), title.c_str(), kRefusalFlags);
        return false;
    }
    // Only a save can overwrite; the toolkit ignores the option on an open dialog.
    if (request.kind == FileDialogRequest::Kind::Save &&
        request.has(FileDialogRequest::OverwritePrompt) && isFile) {
        const std::string text = name + " existe déjà.\nVoulez-vous le remplacer ?";
        return MessageBoxA(request.owner, text.c_str(), title.c_str(), kOverwriteFlags) == IDYES;
    }
    return true;
}

// The toolkit separates patterns with ';' (spaces tolerated); a description may show them with
// commas too. A parenthesis would end the list Qt reads out of the filter: such a pattern is
// dropped.
QStringList splitPatterns(const QString& text, bool commas) {
    static const QRegularExpression kSeparators(QStringLiteral("[;\\s]+"));
    static const QRegularExpression kShownSeparators(QStringLiteral("[;,\\s]+"));
    QStringList patterns = text.split(commas ? kShownSeparators : kSeparators, Qt::SkipEmptyParts);
    patterns.removeIf([](const QString& p) { return p.contains(u'(') || p.contains(u')'); });
    return patterns;
}

QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

// The widget dialog reads a typed text holding '"' as a list of quoted names and would save
// under one of them, a file the user never named. A save takes one name: such a text is
// refused with a box naming it, and the dialog stays open with it.
class DialogueFichier : public QFileDialog {
  public:
    using QFileDialog::QFileDialog;

    void accept() override {
        const QLineEdit* saisie = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (acceptMode() == QFileDialog::AcceptSave && saisie != nullptr &&
            saisie->text().contains(u'"')) {
            const std::string texte = "« " + saisie->text().toStdString() +
                                      " »\nUn nom de fichier ne peut pas contenir de guillemet "
                                      "(\").\nChoisissez un autre nom.";
            MessageBoxA(this, texte.c_str(), windowTitle().toStdString().c_str(), kRefusalFlags);
            return;
        }
        QFileDialog::accept();
    }
};

bool onGuiThread() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

}  // namespace

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler) {
    return g_handler.exchange(handler);
}

std::string FileDialogTitle(const FileDialogRequest& request) {
    if (!request.title.empty()) return request.title;
    return request.kind == FileDialogRequest::Kind::Save ? "Enregistrer sous" : "Ouvrir";
}

int FileDialogOpenCount() { return g_open.load(); }

bool RunFileDialog(const FileDialogRequest& request, std::string& path) {
    int type = 0;
    return RunFileDialog(request, path, type);
}

bool RunFileDialog(const FileDialogRequest& request, std::string& path, int& filterIndex) {
    struct Showing {
        Showing() { ++g_open; }
        ~Showing() { --g_open; }
    } const showing;
    for (;;) {
        const FileDialogHandler handler = g_handler.load();
        if (!handler) {
            std::fprintf(stderr, "%s: aucun dialogue de fichier, annulé\n",
                         FileDialogTitle(request).c_str());
            return false;
        }
        std::string chosen;
        int type = request.filterIndex;
        if (!handler(request, chosen, type) || chosen.empty()) return false;
        chosen = withDefaultExtension(absoluteClean(chosen), request.defaultExt);
        if (acceptable(request, chosen)) {
            path = chosen;
            filterIndex = type;
            return true;
        }
    }
}

QStringList QtNameFilters(const std::string& filter) {
    QStringList result;
    const QStringList fields = QString::fromUtf8(filter).split(u'|');
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        const QString description = fields[i].trimmed();
        const QStringList patterns = splitPatterns(fields[i + 1], false);
        if (patterns.isEmpty()) continue;

        // "*.*" matches names without a dot too in the toolkit; in Qt only "*" does.
        QStringList qtPatterns = patterns;
        std::replace(qtPatterns.begin(), qtPatterns.end(), QStringLiteral("*.*"),
                     QStringLiteral("*"));
        const QString joined = qtPatterns.join(u' ');

        if (description.isEmpty()) {
            result << joined;  // Qt shows and matches a bare pattern list
            continue;
        }
        // A description that already ends with its patterns keeps its text; only the separators
        // inside the parentheses become the spaces Qt reads.
        const qsizetype open = description.lastIndexOf(u'(');
        if (description.endsWith(u')') && open >= 0) {
            const QString shown = description.mid(open + 1, description.size() - open - 2);
            if (sorted(splitPatterns(shown, true)) == sorted(patterns)) {
                result << description.left(open + 1) + joined + u')';
                continue;
            }
        }
        result << description + QStringLiteral(" (") + joined + u')';
    }
    return result;
}

FileDialogHandler InstallQtFileDialogHandler() { return SetFileDialogHandler(&QtFileDialog); }

bool QtFileDialog(const FileDialogRequest& request, std::string& path, int& filterIndex) {
    const std::string title = FileDialogTitle(request);
    // Widgets live on the GUI thread of a QApplication only.
    if (!onGuiThread()) {
        std::fprintf(stderr, "%s: pas de dialogue de fichier hors de l'application, annulé\n",
                     title.c_str());
        return false;
    }

    const bool save = request.kind == FileDialogRequest::Kind::Save;
    // On the heap and watched: an owner destroyed while the dialog is open takes it along.
    QPointer<QFileDialog> dialog = new DialogueFichier(request.owner);
    // The same widget dialog on every desktop, which tests can drive.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // RunFileDialog asks, in French, whatever the handler.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setOption(QFileDialog::DontResolveSymlinks,
                      request.has(FileDialogRequest::NoDereferenceLinks));
    dialog->setWindowTitle(QString::fromStdString(title));
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(!save && request.has(FileDialogRequest::FileMustExist)
                            ? QFileDialog::ExistingFile
                            : QFileDialog::AnyFile);
    dialog->setLabelText(QFileDialog::LookIn, QStringLiteral("Regarder dans :"));
    dialog->setLabelText(QFileDialog::FileName, QStringLiteral("Nom du fichier :"));
    dialog->setLabelText(QFileDialog::FileType, QStringLiteral("Type :"));
    dialog->setLabelText(QFileDialog::Accept,
                         save ? QStringLiteral("Enregistrer") : QStringLiteral("Ouvrir"));
    dialog->setLabelText(QFileDialog::Reject, QStringLiteral("Annuler"));

    const QStringList filters = QtNameFilters(request.filter);
    if (!filters.isEmpty()) {
        dialog->setNameFilters(filters);
        if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
            dialog->selectNameFilter(filters[request.filterIndex - 1]);
    }
    dialog->setDefaultSuffix(QString::fromStdString(request.defaultExt));
    if (!request.initialDir.empty()) {
        dialog->setDirectory(QString::fromStdString(request.initialDir));
    }
    if (!request.fileName.empty()) dialog->selectFile(QString::fromStdString(request.fileName));

    dialog->exec();
    if (!dialog) return false;
    const bool accepted = dialog->result() == QDialog::Accepted;
    const QStringList files = dialog->selectedFiles();
    const qsizetype type = filters.indexOf(dialog->selectedNameFilter());
    delete dialog;
    if (!accepted || files.isEmpty()) return false;
    path = files.front().toStdString();
    if (type >= 0) filterIndex = static_cast<int>(type) + 1;
    return true;
}
