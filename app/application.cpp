#include "application.h"

#include <QHelpEvent>
#include <QLibraryInfo>
#include <QProxyStyle>
#include <QToolTip>
#include <QTranslator>
#include <QWidget>
#include <exception>

#include "system/messagebox.h"

namespace {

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
