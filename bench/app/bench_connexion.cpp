// A supply that stops answering, or a line that babbles junk without a prompt: how long until the
// user sees the lost-link box, measured from the moment the fault starts. At connect (each round
// starts the program afresh on its own faulty supply), while connected and idle with the
// short-circuit watch on (the fault starts at phases spread over the watch's second), and in the
// middle of a relative run of 0.1 s events. --runs N rounds of each (default 10).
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
#include <string>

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

// One fault of the line, and the names and targets of its figures.
struct Fault {
    const char* name;  // in the progress lines
    bool alimsim::Faults::*flag;
    const char* key;     // figure keys: link.<key>_at_connect, ...
    const char* label;   // figure labels: "lost link: <label> at connect to the box", ...
    const char* target;  // the same for the three cases
};
const Fault kSilent = {"silent", &alimsim::Faults::silent, "lost", "silent", "<1000"};
const Fault kBabble = {"babbling", &alimsim::Faults::babble, "babble", "babbling", "<2500"};

void SetFault(alimsim::PtyServer& supply, const Fault& fault, bool on) {
    supply.with([&](alimsim::Engine& e) { return e.faults().*fault.flag = on; });
}

void FaultFigure(const Fault& fault, const char* suffix, const char* what, double ms) {
    const std::string key = std::string("link.") + fault.key + "_" + suffix;
    const std::string label = std::string("lost link: ") + fault.label + " " + what + " to the box";
    Figure(key.c_str(), label.c_str(), "ms", fault.target, ms);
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

bool AtConnect(const Fault& fault, int rounds) {
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    QFile f(QStringLiteral("confcom.dat"));
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(QByteArray("Com1:\0\0\0", 8) + QByteArray(32, '\0'));
    f.close();
    for (int i = 0; i < rounds; ++i) {
        alimsim::PtyServer supply;
        if (!supply.start()) return false;
        SetFault(supply, fault, true);
        setenv("ONDRAL_COM1", supply.devicePath().c_str(), 1);
        MessageBoxRecorder boxes;
        BoxClock clock(boxes);
        CreeFenetres();
        clock.start();
        Form1->MenuCommOuvrir->trigger();
        const bool one = clock.oneLostLink();
        DetruitFenetres();
        if (!one) {
            std::fprintf(stderr, "%s at connect, round %d: expected one lost-link box, got %zu\n",
                         fault.name, i, boxes.count());
            return false;
        }
        std::printf("%s at connect, round %d: %.1f ms\n", fault.name, i + 1, clock.ms());
        FaultFigure(fault, "at_connect", "at connect", clock.ms());
    }
    return true;
}

bool Reconnect(BenchProgram& program) {
    for (const Fault* fault : {&kSilent, &kBabble}) SetFault(program.supply, *fault, false);
    if (Form1->Connecte != 1) Form1->MenuCommOuvrir->trigger();
    program.boxes.clear();
    return Form1->Connecte == 1;
}

// Connected, the watch on, nothing else going on; the supply falls silent at phases spread over
// the watch's period, counted from the connect (which starts the watch).
bool WhileIdle(BenchProgram& program, const Fault& fault, int rounds) {
    if (!Form5->OptionsIcc->isChecked()) Form5->OptionsIcc->click();
    if (!Form5->OptionsIcc->isChecked()) return false;
    BoxClock clock(program.boxes);
    LastTick tick(Form1->TimerIcc->findChild<QTimer*>());
    for (int i = 0; i < rounds; ++i) {
        if (!Reconnect(program) || !Form1->TimerIcc->enabled()) return false;
        RunEventsFor(1000 + (i * 1000 / rounds + 37) % 1000);
        clock.start();
        tick.start();
        SetFault(program.supply, fault, true);
        RunEventsUntil([&] { return clock.ms() >= 0 && Form1->Connecte == 0; }, kBoxTimeoutMs, 5);
        if (!clock.oneLostLink()) {
            std::fprintf(stderr, "%s idle, round %d: expected one lost-link box, got %zu\n",
                         fault.name, i, program.boxes.count());
            return false;
        }
        std::printf("%s idle with the watch, round %d: %.1f ms, of which %.1f ms from its tick\n",
                    fault.name, i + 1, clock.ms(), clock.ms() - tick.ms());
        FaultFigure(fault, "idle", "while idle, watch on,", clock.ms());
        if (tick.ms() >= 0)
            Figure((std::string("link.") + fault.key + "_idle_from_tick").c_str(),
                   "of which from the watch's tick (its exchange)", "ms", "-",
                   clock.ms() - tick.ms());
    }
    return true;
}

// A relative run of 0.1 s events going (the watch off, as a run wants it); the supply falls
// silent at phases spread over a step.
bool MidSequence(BenchProgram& program, const Fault& fault, int rounds) {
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
        SetFault(program.supply, fault, true);
        RunEventsUntil([&] { return clock.ms() >= 0 && Form1->Connecte == 0; }, kBoxTimeoutMs, 5);
        if (!clock.oneLostLink() || Form7->Timer->enabled()) {
            std::fprintf(stderr, "%s mid-sequence, round %d: expected one lost-link box, got %zu\n",
                         fault.name, i, program.boxes.count());
            return false;
        }
        std::printf("%s mid-sequence, round %d: %.1f ms\n", fault.name, i + 1, clock.ms());
        FaultFigure(fault, "mid_sequence", "mid-run (0.1 s events)", clock.ms());
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = ParseBenchOptions(argc, argv).Runs(10);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application app(argc, argv);
    for (const Fault* fault : {&kSilent, &kBabble})
        if (!AtConnect(*fault, rounds)) return 1;
    BenchProgram program;
    if (!program.StartConnected()) return 1;
    for (const Fault* fault : {&kSilent, &kBabble}) {
        if (!WhileIdle(program, *fault, rounds) || !MidSequence(program, *fault, rounds)) {
            std::fprintf(stderr, "a round did not go as planned\n");
            return 1;
        }
    }
    return 0;
}
