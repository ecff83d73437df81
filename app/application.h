// The application object: its title, Qt's own texts in French, the tooltips' timing, and an
// exception escaping an event handler is shown in a box instead of ending the program. It also
// turns the signals that end a program into a Qt signal of the event loop.
#pragma once
#include <QApplication>

class QSocketNotifier;

class Application : public QApplication {
    Q_OBJECT
  public:
    // A tooltip comes this long after the mouse stops over a control, and stays this long.
    static constexpr int kDelaiBulleMs = 50;
    static constexpr int kDureeBulleMs = 3000;

    Application(int& argc, char** argv);
    ~Application() override;
    bool notify(QObject* receiver, QEvent* event) override;

    // From now on SIGTERM, SIGINT and SIGHUP no longer end the process: the handler only writes
    // the signal's number to a pipe, and whichever event loop runs next (a box's too) emits
    // FinDemandee for it. False when the pipe cannot be made (the signals then keep their
    // default action).
    bool InstalleSignauxFin();

  signals:
    void FinDemandee(int signal);

  private:
    void LitSignaux();
    QSocketNotifier* signaux_ = nullptr;
};
