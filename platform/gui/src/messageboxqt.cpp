/*
 * Shows a Win32 style message box as a modal QMessageBox and returns the ID of the chosen button.
 * QtMessageBox decodes the flags field by field into buttons, icon, default button and modality,
 * runs the box, then maps the pressed Qt button back through the same Bouton list. Without a
 * QApplication, or off its thread, the text goes to standard error and the default result is
 * returned. The Help hook is looked up at the click, so a change also reaches a box already open.
 */
#include "gui/messageboxqt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QWidget>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

std::function<void()>& helpHook() {
    static std::function<void()> hook;
    return hook;
}

// Ties a Qt button to the Win32 result it yields and to the label shown on it.
struct Bouton {
    QMessageBox::StandardButton button;
    int id;
    const char* label;
};

constexpr Bouton kOk{QMessageBox::Ok, IDOK, "OK"};
constexpr Bouton kCancel{QMessageBox::Cancel, IDCANCEL, "Annuler"};
constexpr Bouton kAbort{QMessageBox::Abort, IDABORT, "&Abandonner"};
constexpr Bouton kRetry{QMessageBox::Retry, IDRETRY, "&Réessayer"};
constexpr Bouton kIgnore{QMessageBox::Ignore, IDIGNORE, "&Ignorer"};
constexpr Bouton kYes{QMessageBox::Yes, IDYES, "&Oui"};
constexpr Bouton kNo{QMessageBox::No, IDNO, "&Non"};
constexpr const char* kHelpLabel = "Aide";

// The buttons of each MB_TYPEMASK value, in their order of MB_DEFBUTTONn.
std::vector<Bouton> buttonsFor(UINT flags) {
    switch (flags & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {kOk, kCancel};
        case MB_ABORTRETRYIGNORE:
            return {kAbort, kRetry, kIgnore};
        case MB_YESNOCANCEL:
            return {kYes, kNo, kCancel};
        case MB_YESNO:
            return {kYes, kNo};
        case MB_RETRYCANCEL:
            return {kRetry, kCancel};
        default:
            return {kOk};
    }
}

// The icon field is a number, not a set of bits: MB_ICONWARNING (0x30) contains the bits of
// MB_ICONERROR (0x10) and MB_ICONQUESTION (0x20), so the masked value is compared whole.
QMessageBox::Icon iconFor(UINT flags) {
    switch (flags & MB_ICONMASK) {
        case MB_ICONERROR:
            return QMessageBox::Critical;
        case MB_ICONWARNING:
            return QMessageBox::Warning;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

int stderrBox(const char* text, const char* caption, UINT flags) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : MB_DEFAULT_CAPTION, text ? text : "");
    return MessageBoxDefaultResult(flags);
}

// A Help button must not close the box: cut it off from the box's own click handling and let it
// call the hook instead.
QAbstractButton* makeHelpButton(QMessageBox& box) {
    QAbstractButton* help = box.addButton(QMessageBox::Help);
    help->setText(QString::fromUtf8(kHelpLabel));
    QObject::disconnect(help, &QAbstractButton::clicked, nullptr, nullptr);
    QObject::connect(help, &QAbstractButton::clicked, [] {
        const std::function<void()> hook = helpHook();  // a copy: the hook may replace itself
        if (hook) hook();
    });
    return help;
}

// Escape and the close box answer Cancel where there is one, else the default button.
int escapeResult(const std::vector<Bouton>& boutons, UINT flags) {
    const int def = MessageBoxDefaultResult(flags);
    // Starts from the first button in case the default is not in the list. For MB_YESNO with
    // MB_DEFBUTTON2 there is no Cancel, the default is IDNO, and so Escape answers 7.
    int result = boutons.front().id;
    for (const Bouton& bouton : boutons) {
        if (bouton.id == IDCANCEL) return IDCANCEL;
        if (bouton.id == def) result = def;
    }
    return result;
}

}  // namespace

void SetMessageBoxHelpHook(std::function<void()> hook) { helpHook() = std::move(hook); }

MessageBoxHandler InstallQtMessageBoxHandler() { return SetMessageBoxHandler(&QtMessageBox); }

int QtMessageBox(HWND owner, const char* text, const char* caption, UINT flags) {
    // Widgets live on the GUI thread of a QApplication only.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) ||
        QThread::currentThread() != QCoreApplication::instance()->thread()) {
        return stderrBox(text, caption, flags);
    }

    QWidget* parent = static_cast<QWidget*>(owner);
    // On the heap and watched: an owner destroyed while the box is open takes the box with it.
    QPointer<QMessageBox> box = new QMessageBox(parent);
    box->setWindowTitle(QString::fromUtf8(caption ? caption : MB_DEFAULT_CAPTION));
    box->setText(QString::fromUtf8(text ? text : ""));
    // Qt would otherwise guess the format and could render text that looks like HTML as markup.
    box->setTextFormat(Qt::PlainText);
    box->setIcon(iconFor(flags));

    const std::vector<Bouton> boutons = buttonsFor(flags);
    std::vector<QAbstractButton*> order;  // the MB_DEFBUTTONn order, Help last
    for (const Bouton& bouton : boutons) {
        QAbstractButton* b = box->addButton(bouton.button);
        // Replaces the label Qt gives the standard button; the button keeps its StandardButton
        // value, which the lookups below rely on.
        b->setText(QString::fromUtf8(bouton.label));
        order.push_back(b);
    }
    if (flags & MB_HELP) order.push_back(makeHelpButton(*box));

    // MB_DEFBUTTON2 is 0x100, so the shift gives index 1, which is No in a MB_YESNO box.
    // MB_DEFBUTTON3 gives 2, which is Help if MB_HELP is set; without it the index is past the end
    // and the first button is used.
    const std::size_t defIndex = (flags & MB_DEFMASK) >> 8;
    QAbstractButton* def = defIndex < order.size() ? order[defIndex] : order.front();
    if (auto* push = qobject_cast<QPushButton*>(def)) box->setDefaultButton(push);

    const int escapeId = escapeResult(boutons, flags);
    for (const Bouton& bouton : boutons) {
        if (bouton.id == escapeId) box->setEscapeButton(box->button(bouton.button));
    }

    const bool taskModal = (flags & MB_MODEMASK) != MB_APPLMODAL;
    // Only an application-modal box with an owner blocks just that owner's window; system-modal
    // and task-modal flags, or a missing owner, block the whole application.
    box->setWindowModality(taskModal || !parent ? Qt::ApplicationModal : Qt::WindowModal);

    box->exec();
    // The owner went away during exec() and took the box along, so there is nothing left to query
    // or delete.
    if (!box) return escapeId;

    // Read before the delete, since the clicked button belongs to the box.
    const QMessageBox::StandardButton pressed = box->standardButton(box->clickedButton());
    delete box;
    for (const Bouton& bouton : boutons) {
        if (bouton.button == pressed) return bouton.id;
    }
    return escapeId;
}
