#include "application.h"

#include <exception>

#include "system/messagebox.h"

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Ondral"));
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
