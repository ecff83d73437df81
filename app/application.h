// The application object: its title, and an exception escaping an event handler is shown in a
// box instead of ending the program.
#pragma once
#include <QApplication>

class Application : public QApplication {
    Q_OBJECT
  public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
