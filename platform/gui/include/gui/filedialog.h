// Open and save dialogs with the meaning of the system's window toolkit. RunFileDialog asks the
// installed handler (a QFileDialog for the program, a recorder for tests) for a name, then applies
// what every handler shares: the default extension, the existence checks and the overwrite
// question, asked in French through MessageBoxA. A refused name brings the dialog back.
#pragma once
#include <QStringList>
#include <string>

class QWidget;

struct FileDialogRequest {
    enum class Kind { Open, Save };

    // The toolkit's dialog options; combine with |.
    enum Option : unsigned {
        OverwritePrompt = 1u << 0,     // a save onto an existing file asks first
        HideReadOnly = 1u << 1,        // no "read only" box (our dialog never shows one)
        PathMustExist = 1u << 2,       // the chosen name's folder must exist
        FileMustExist = 1u << 3,       // the chosen file must exist
        NoDereferenceLinks = 1u << 4,  // a link is returned as itself, not as its target
    };

    Kind kind = Kind::Open;
    QWidget* owner = nullptr;  // the window the dialog is modal on; null for none
    std::string title;         // UTF-8; empty shows "Ouvrir" or "Enregistrer sous"
    // "Description|*.a;*.b|Description 2|*.c": pairs of a text shown and its patterns.
    std::string filter;
    std::string defaultExt;  // without the dot: "kpx"; empty for none
    // The type shown at first, counted from 1 over the filter's pairs, as the toolkit counts.
    int filterIndex = 1;
    std::string fileName;    // name selected at first; may be empty
    std::string initialDir;  // folder shown at first; empty for the current one
    unsigned options = 0;

    bool has(Option option) const { return (options & option) != 0; }
};

// Answers one showing of the dialog: false when cancelled, else true with the name chosen
// (UTF-8). A true answer with an empty name counts as cancelled. `filterIndex` comes in as the
// request's and goes out as the type chosen (counted from 1).
using FileDialogHandler = bool (*)(const FileDialogRequest& request, std::string& path,
                                   int& filterIndex);

// Installs the handler of every later RunFileDialog (null: none, every dialog is cancelled with
// a line on standard error); returns the previous one.
FileDialogHandler SetFileDialogHandler(FileDialogHandler handler);

// Shows the dialog until a name is accepted or the dialog is cancelled. Returns false when
// cancelled (path untouched), else true with the absolute UTF-8 path, its default extension
// appended when the file name has no dot.
bool RunFileDialog(const FileDialogRequest& request, std::string& path);
// The same, and on true the type the user had chosen (counted from 1): the one shown at first
// unless another was picked.
bool RunFileDialog(const FileDialogRequest& request, std::string& path, int& filterIndex);

// RunFileDialog calls not yet returned: a dialog, or one of its boxes, waits for the user.
int FileDialogOpenCount();

// The title the dialog and its boxes show.
std::string FileDialogTitle(const FileDialogRequest& request);

// The toolkit's filter as QFileDialog name filters: "Fichiers config.(*.kpx)|*.kpx" gives
// "Fichiers config.(*.kpx)", "Textes|*.txt;*.log" gives "Textes (*.txt *.log)", and "*.*" matches
// every file. A description without patterns (odd count of fields) is dropped.
QStringList QtNameFilters(const std::string& filter);

// Installs QtFileDialog as the handler; returns the previous one.
FileDialogHandler InstallQtFileDialogHandler();

// The handler itself: a modal, non-native QFileDialog. Off the GUI thread of a QApplication it
// writes a line to standard error and answers "cancelled".
bool QtFileDialog(const FileDialogRequest& request, std::string& path, int& filterIndex);
