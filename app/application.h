// The application object: its title, Qt's own texts in French, the tooltips' timing, and an
// exception escaping an event handler is shown in a box instead of ending the program.
#pragma once
#include <QApplication>

class Application : public QApplication {
    Q_OBJECT
  public:
    // A tooltip comes this long after the mouse stops over a control, and stays this long.
    static constexpr int kDelaiBulleMs = 50;
    static constexpr int kDureeBulleMs = 3000;

    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
