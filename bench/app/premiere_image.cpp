// Preloaded (LD_PRELOAD) into the real program by bench_demarrage, so that the program is timed
// as it is built, without hooks of its own. When the first top-level window has been painted it
// prints "DEMARRAGE <ms>", the time since BENCH_T0_NS (the benchmark's monotonic clock just
// before it started the process); with BENCH_CONNECTE set it then connects through the
// "Ouvrir le port" command and prints "RESIDENT <MB> <1 if connected>"; then it quits.
#include <time.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "figure.h"

namespace {

double NowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

QAction* Commande(const QString& texte) {
    for (QWidget* w : QApplication::topLevelWidgets())
        for (QAction* a : w->findChildren<QAction*>())
            if (a->text() == texte) return a;
    return nullptr;
}

void Connecte() {
    QAction* ouvrir = Commande(QStringLiteral("Ouvrir le port"));
    if (ouvrir != nullptr) ouvrir->trigger();  // the whole connect runs inside
    // Let the windows settle (the redraws the connect queued) before reading the memory.
    QTimer::singleShot(500, [] {
        const QAction* fermer = Commande(QStringLiteral("Fermer le port"));
        std::printf("RESIDENT %.3f %d\n", ResidentMb(), fermer && fermer->isEnabled() ? 1 : 0);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
}

class PremiereImage : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (!vue_ && e->type() == QEvent::Paint && o->isWidgetType() &&
            static_cast<QWidget*>(o)->isWindow()) {
            vue_ = true;
            // Once this paint, its children's and the flush are done.
            QTimer::singleShot(0, [] {
                const char* t0 = std::getenv("BENCH_T0_NS");
                const double ms = t0 ? NowMs() - std::atof(t0) / 1e6 : -1;
                std::printf("DEMARRAGE %.3f\n", ms);
                std::fflush(stdout);
                if (std::getenv("BENCH_CONNECTE"))
                    Connecte();
                else
                    QCoreApplication::exit(0);
            });
        }
        return false;
    }

  private:
    bool vue_ = false;
};

void Installe() { qApp->installEventFilter(new PremiereImage(qApp)); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Installe)
