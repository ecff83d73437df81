#include "application.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QHelpEvent>
#include <QLibraryInfo>
#include <QProxyStyle>
#include <QSocketNotifier>
#include <QToolTip>
#include <QTranslator>
#include <QWidget>
#include <cerrno>
#include <exception>

#include "system/messagebox.h"

namespace {

// The self-pipe: written by the signal handler, read by the event loop.
int g_tubeSignaux[2] = {-1, -1};

constexpr int kSignauxFin[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void NoteSignalFin(int signal) {
    const int erreur = errno;
    const char octet = static_cast<char>(signal);
    // Full pipe: a signal is already waiting to be read, which is all that matters.
    [[maybe_unused]] const ssize_t n = write(g_tubeSignaux[1], &octet, 1);
    errno = erreur;
}

// The platform's style, with the tooltips' delays. While a tooltip is up, the next one comes at
// once.
class StyleOndral : public QProxyStyle {
  public:
    int styleHint(StyleHint indice, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* retour) const override {
        if (indice == SH_ToolTip_WakeUpDelay) return Application::kDelaiBulleMs;
        if (indice == SH_ToolTip_FallAsleepDelay) return Application::kDureeBulleMs;
        return QProxyStyle::styleHint(indice, option, widget, retour);
    }
};

// Shows a control's own tooltip as QWidget does, for the program's display time unless the
// control set one. Tooltips that a widget draws from its items (views, menus) are left to it:
// those reach a widget without a tooltip of its own.
class DureeBulles : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* objet, QEvent* event) override {
        if (event->type() != QEvent::ToolTip || !objet->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(objet);
        if (widget->toolTip().isEmpty()) return false;
        const int duree =
            widget->toolTipDuration() > 0 ? widget->toolTipDuration() : Application::kDureeBulleMs;
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), widget->toolTip(), widget,
                           QRect(), duree);
        return true;
    }
};

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Ondral"));
    // Qt's own texts (file dialogs, standard buttons) in French; English when the translation
    // is not installed.
    auto* traduction = new QTranslator(this);
    if (traduction->load(QStringLiteral("qtbase_fr"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(traduction);
    setStyle(new StyleOndral);
    installEventFilter(new DureeBulles(this));
}

Application::~Application() {
    // The handlers stay: a signal after this point only fills the pipe, never ends anything
    // half-way through the destruction.
    delete signaux_;
    signaux_ = nullptr;
}

bool Application::InstalleSignauxFin() {
    if (g_tubeSignaux[0] < 0 && pipe2(g_tubeSignaux, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction action {};
    action.sa_handler = NoteSignalFin;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (signaux_ == nullptr) {
        signaux_ = new QSocketNotifier(g_tubeSignaux[0], QSocketNotifier::Read, this);
        connect(signaux_, &QSocketNotifier::activated, this, &Application::LitSignaux);
    }
    for (int s : kSignauxFin) sigaction(s, &action, nullptr);
    return true;
}

void Application::LitSignaux() {
    char octets[16];
    int dernier = 0;
    ssize_t n;
    while ((n = read(g_tubeSignaux[0], octets, sizeof octets)) > 0) dernier = octets[n - 1];
    if (dernier != 0) emit FinDemandee(dernier);
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        MessageBoxA(nullptr, e.what(), "Ondral", MB_ICONERROR | MB_OK | MB_TASKMODAL);
    } catch (...) {
        MessageBoxA(nullptr, "Erreur inattendue", "Ondral", MB_ICONERROR | MB_OK | MB_TASKMODAL);
    }
    return false;
}
