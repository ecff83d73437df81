// A supply that stops answering: how long until the user sees the lost-link box, measured from
// the moment the supply goes silent. At connect (each round starts the program afresh on its own
// silent supply), while connected and idle with the short-circuit watch on (the supply falls
// silent at phases spread over the watch's second), and in the middle of a relative run of 0.1 s
// events. --runs N rounds of each (default 10).
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "alimsim/server.h"
#include "application.h"
#include "bench_setup.h"
#include "fenetres.h"
#include "form1.h"
#include "gui/messageboxrecorder.h"
#include "gui/vcltimer.h"
#include "link/form5.h"
#include "sequence/form7.h"

namespace {

constexpr const char* kLostLink = "L'alimentation n'est pas connectée ! Vérifier les connections";
constexpr int kBoxTimeoutMs = 5000;

void Silence(alimsim::PtyServer& supply, bool silent) {
    supply.with([silent](alimsim::Engine& e) { return e.faults().silent = silent; });
}

// Times the first lost-link box from the moment start() is called; -1 until it comes.
class BoxClock {
  public:
    explicit BoxClock(MessageBoxRecorder& boxes) : boxes_(boxes) {
        boxes_.setOnBox([this](const MessageBoxRecorder::Box& b) {
            if (b.text == kLostLink && ms_ < 0 && t_.isValid()) ms_ = MsOf(t_);
        });
    }
    ~BoxClock() { boxes_.setOnBox(nullptr); }
    void start() {
        boxes_.clear();
        ms_ = -1;
        t_.start();
    }
    double ms() const { return ms_; }
    // One box, the lost-link one, and the window back to its unconnected look.
    bool oneLostLink() const { return boxes_.count() == 1 && ms_ >= 0 && Form1->Connecte == 0; }

  private:
    MessageBoxRecorder& boxes_;
    QElapsedTimer t_;
    double ms_ = -1;
};

// When a timer last delivered a tick, on the clock of a BoxClock's start.
class LastTick : public QObject {
  public:
    explicit LastTick(QObject* timer) : timer_(timer) {
        if (timer_) timer_->installEventFilter(this);
    }
    ~LastTick() override {
        if (timer_) timer_->removeEventFilter(this);
    }
    void start() {
        t_.start();
        ms_ = -1;
    }
    double ms() const { return ms_; }

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Timer && t_.isValid()) ms_ = MsOf(t_);
        return false;
    }

  private:
    QObject* timer_;
    QElapsedTimer t_;
    double ms_ = -1;
};

bool AtConnect(int rounds) {
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    QFile f(QStringLiteral("confcom.dat"));
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(QByteArray("Com1:\0\0\0", 8) + QByteArray(32, '\0'));
    f.close();
    for (int i = 0; i < rounds; ++i) {
        alimsim::PtyServer supply;
        if (!supply.start()) return false;
        Silence(supply, true);
        setenv("ONDRAL_COM1", supply.devicePath().c_str(), 1);
        MessageBoxRecorder boxes;
        BoxClock clock(boxes);
        CreeFenetres();
        clock.start();
        Form1->MenuCommOuvrir->trigger();
        const bool one = clock.oneLostLink();
        DetruitFenetres();
        if (!one) {
            std::fprintf(stderr, "at connect, round %d: expected one lost-link box, got %zu\n", i,
                         boxes.count());
            return false;
        }
        std::printf("at connect, round %d: %.1f ms\n", i + 1, clock.ms());
        Figure("link.lost_at_connect", "lost link: silent supply at connect to the box", "ms",
               "<1000", clock.ms());
    }
    return true;
}

bool Reconnect(BenchProgram& program) {
    Silence(program.supply, false);
    if (Form1->Connecte != 1) Form1->MenuCommOuvrir->trigger();
    program.boxes.clear();
    return Form1->Connecte == 1;
}

// Connected, the watch on, nothing else going on; the supply falls silent at phases spread over
// the watch's period, counted from the connect (which starts the watch).
bool WhileIdle(BenchProgram& program, int rounds) {
    if (!Form5->OptionsIcc->isChecked()) Form5->OptionsIcc->click();
    if (!Form5->OptionsIcc->isChecked()) return false;
    BoxClock clock(program.boxes);
    LastTick tick(Form1->TimerIcc->findChild<QTimer*>());
    for (int i = 0; i < rounds; ++i) {
        if (!Reconnect(program) || !Form1->TimerIcc->enabled()) return false;
        RunEventsFor(1000 + (i * 1000 / rounds + 37) % 1000);
        clock.start();
        tick.start();
        Silence(program.supply, true);
        RunEventsUntil([&] { return clock.ms() >= 0 && Form1->Connecte == 0; }, kBoxTimeoutMs, 5);
        if (!clock.oneLostLink()) {
            std::fprintf(stderr, "idle, round %d: expected one lost-link box, got %zu\n", i,
                         program.boxes.count());
            return false;
        }
        std::printf("idle with the watch, round %d: %.1f ms, of which %.1f ms from its tick\n",
                    i + 1, clock.ms(), clock.ms() - tick.ms());
        Figure("link.lost_idle", "lost link: silent while idle, watch on, to the box", "ms",
               "<1000", clock.ms());
        if (tick.ms() >= 0)
            Figure("link.lost_idle_from_tick", "of which from the watch's tick (its exchange)",
                   "ms", "-", clock.ms() - tick.ms());
    }
    return true;
}

// A relative run of 0.1 s events going (the watch off, as a run wants it); the supply falls
// silent at phases spread over a step.
bool MidSequence(BenchProgram& program, int rounds) {
    if (Form5->OptionsIcc->isChecked()) Form5->OptionsIcc->click();
    BoxClock clock(program.boxes);
    for (int i = 0; i < rounds; ++i) {
        if (!Reconnect(program)) return false;
        if (!ShowExposed(Form7)) return false;
        SetList(TenthEvents(kNombreEvenements));
        Form7->ButtonDepartSequence->click();
        RunEventsFor(500 + (i * 100 / rounds + 13) % 100);
        if (!Form7->Timer->enabled()) return false;
        clock.start();
        Silence(program.supply, true);
        RunEventsUntil([&] { return clock.ms() >= 0 && Form1->Connecte == 0; }, kBoxTimeoutMs, 5);
        if (!clock.oneLostLink() || Form7->Timer->enabled()) {
            std::fprintf(stderr, "mid-sequence, round %d: expected one lost-link box, got %zu\n", i,
                         program.boxes.count());
            return false;
        }
        std::printf("mid-sequence, round %d: %.1f ms\n", i + 1, clock.ms());
        Figure("link.lost_mid_sequence", "lost link: silent mid-run (0.1 s events) to the box",
               "ms", "<1000", clock.ms());
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = ParseBenchOptions(argc, argv).Runs(10);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application app(argc, argv);
    if (!AtConnect(rounds)) return 1;
    BenchProgram program;
    if (!program.StartConnected()) return 1;
    if (!WhileIdle(program, rounds) || !MidSequence(program, rounds)) {
        std::fprintf(stderr, "a round did not go as planned\n");
        return 1;
    }
    return 0;
}
