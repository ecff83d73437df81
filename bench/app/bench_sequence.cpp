// The sequence window's timing against the simulated supply: when a relative run's setpoints
// reach the supply, whether an absolute run keeps every tenth, the GUI thread's CPU with the
// oscilloscope sampling, and the cost of refreshing a full table.
#include <sys/resource.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "alimsim/server.h"
#include "application.h"
#include "bench_setup.h"
#include "fenetres.h"
#include "form1.h"
#include "gui/messageboxrecorder.h"
#include "gui/vcltimer.h"
#include "sequence/form7.h"
#include "sequence/liste.h"
#include "system/sysinfo.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRelativeEvents = 100;
constexpr double kStepMs = 100.0;
constexpr int kRelativeRuns = 3;
constexpr double kSpanTolerance = 0.005;
constexpr double kStepTargetMs = 5.0;
constexpr double kDriftTargetMs = 5.0;
constexpr int kEdgeEvents = 10;  // events averaged at each end for the drift
constexpr int kAbsoluteEvents = 30;
constexpr int kAbsoluteRuns = 3;
constexpr int kAbsoluteLeadTenths = 4;
constexpr int kCpuSeconds = 10;
constexpr double kCpuClosedTarget = 0.005;
constexpr double kCpuShownTarget = 0.05;
constexpr int kLoopEvents = 10;
constexpr int kTableRuns = 50;
constexpr double kTableTargetMs = 20.0;
constexpr long kDayMs = 24L * 3600 * 1000;

double MsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

long MsOfDay(const SYSTEMTIME& t) {
    return ((t.wHour * 60L + t.wMinute) * 60L + t.wSecond) * 1000L + t.wMilliseconds;
}

// One setpoint as the supply received it, on the steady clock and as a local time of day.
struct Arrival {
    std::string command;
    Clock::time_point at;
    long localMs;
};

// Records, from the supply's thread, each setpoint (letter, sign, two digits) it receives.
class Arrivals {
  public:
    explicit Arrivals(alimsim::PtyServer& supply) : supply_(supply) {
        supply_.clearLog();
        supply_.setOnCommand([this] {
            const Clock::time_point at = Clock::now();
            SYSTEMTIME local;
            GetLocalTime(&local);
            // Only the last command is copied: the callback holds up the supply's answers.
            std::string c = supply_.with([](alimsim::Engine& e) {
                return e.commands().empty() ? std::string() : e.commands().back();
            });
            if (c.size() != 4 || (c[1] != '+' && c[1] != '-')) return;
            std::lock_guard<std::mutex> lock(mutex_);
            log_.push_back({std::move(c), at, MsOfDay(local)});
        });
    }
    ~Arrivals() { supply_.setOnCommand(nullptr); }
    Arrivals(const Arrivals&) = delete;
    Arrivals& operator=(const Arrivals&) = delete;

    std::vector<Arrival> get() {
        std::lock_guard<std::mutex> lock(mutex_);
        return log_;
    }

  private:
    alimsim::PtyServer& supply_;
    std::mutex mutex_;
    std::vector<Arrival> log_;
};

// Runs the event loop for `ms` without any wake-up of its own in between.
void RunEventsFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` holds (checked every 20 ms) or `timeoutMs` pass.
bool RunEventsUntil(const std::function<bool()>& done, int timeoutMs) {
    if (done()) return true;
    QEventLoop loop;
    QElapsedTimer elapsed;
    elapsed.start();
    bool met = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        met = done();
        if (met || elapsed.elapsed() > timeoutMs) loop.quit();
    });
    poll.start();
    loop.exec();
    return met;
}

bool ShowExposed(QWidget* w) {
    w->show();
    return RunEventsUntil([w] { return w->windowHandle() && w->windowHandle()->isExposed(); },
                          3000);
}

EVENEMENT Event(int hour, int minute, int second, int tenth, char sign, int value) {
    EVENEMENT e{};
    e.Heure = hour;
    e.Minute = minute;
    e.Seconde = second;
    e.Dixieme = tenth;
    e.Sortie = 'C';
    e.Signe = sign;
    e.Valeur = value;
    return e;
}

// Puts the events in the list, numbered and in the window's time mode, and shows them.
void SetList(const std::vector<EVENEMENT>& events) {
    EffaceListe(Form1->Evenements);
    const uint8_t mode = Form7->MenuTempoTempsRelatif->isChecked() ? kModeRelatif : kModeAbsolu;
    for (std::size_t k = 0; k < events.size(); ++k) {
        Form1->Evenements[k] = events[k];
        Form1->Evenements[k].NoLigne = static_cast<int32_t>(k) + 1;
        Form1->Evenements[k].Mode = mode;
    }
    Form7->AfficheTable();
}

// Events of 0.1 s alternating output C between two values, so that each is a real setpoint.
std::vector<EVENEMENT> TenthEvents(int n) {
    std::vector<EVENEMENT> events;
    for (int k = 0; k < n; ++k) events.push_back(Event(0, 0, 0, 1, '+', k % 2 == 0 ? 10 : 20));
    return events;
}

// Times the runner's own ticks as its timer delivers them, to tell them from the line's time.
class TickTimes : public QObject {
  public:
    explicit TickTimes(QObject* timer) : timer_(timer) {
        if (timer_) timer_->installEventFilter(this);
    }
    ~TickTimes() override {
        if (timer_) timer_->removeEventFilter(this);
    }
    std::vector<Clock::time_point> times;

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Timer) times.push_back(Clock::now());
        return false;
    }

  private:
    QObject* timer_;
};

double WorstStepMs(const std::vector<Clock::time_point>& t, std::size_t from) {
    double worst = 0;
    for (std::size_t k = from + 1; k < t.size(); ++k)
        worst = std::max(worst, std::abs(MsBetween(t[k - 1], t[k]) - kStepMs));
    return worst;
}

struct RelativeRun {
    std::size_t received = 0;
    double spanMs = 0;            // event 1 to the last
    double worstStepMs = 0;       // largest |step - 100 ms|
    double firstStepMs = 0;       // event 1 to event 2
    double worstLaterMs = 0;      // largest |step - 100 ms| from event 2 on
    double driftMs = 0;           // mean of (t_k - k * 100) over the last events minus the first
    double tickWorstStepMs = -1;  // the same as worstStepMs for the runner's ticks; -1 unknown
};

RelativeRun RunRelative(alimsim::PtyServer& supply) {
    SetList(TenthEvents(kRelativeEvents));
    Arrivals arrivals(supply);
    TickTimes ticks(Form7->Timer->findChild<QTimer*>());
    Form7->ButtonDepartSequence->click();
    if (!RunEventsUntil([] { return !Form7->Timer->enabled(); }, 3 * kRelativeEvents * 100))
        Form7->ButtonFinSequence->click();
    const std::vector<Arrival> got = arrivals.get();
    RelativeRun r;
    r.received = got.size();
    if (got.size() != kRelativeEvents) return r;
    std::vector<Clock::time_point> at;
    for (const Arrival& a : got) at.push_back(a.at);
    r.worstStepMs = WorstStepMs(at, 0);
    r.worstLaterMs = WorstStepMs(at, 1);
    r.firstStepMs = MsBetween(at[0], at[1]);
    // The last ticks applied the events; a tick before them may have applied none.
    if (ticks.times.size() >= kRelativeEvents)
        r.tickWorstStepMs = WorstStepMs(ticks.times, ticks.times.size() - kRelativeEvents);
    std::vector<double> offset;  // t_k - k * 100 ms, event 1 at 0
    for (int k = 0; k < kRelativeEvents; ++k)
        offset.push_back(MsBetween(at[0], at[k]) - k * kStepMs);
    r.spanMs = MsBetween(at.front(), at.back());
    double first = 0, last = 0;
    for (int k = 0; k < kEdgeEvents; ++k) {
        first += offset[k] / kEdgeEvents;
        last += offset[kRelativeEvents - 1 - k] / kEdgeEvents;
    }
    r.driftMs = last - first;
    return r;
}

struct AbsoluteRun {
    std::size_t received = 0;
    std::vector<double> lateMs;  // each received event against the start of its tenth
};

AbsoluteRun RunAbsolute(alimsim::PtyServer& supply) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    const long startMs = (MsOfDay(now) / 100 + kAbsoluteLeadTenths) * 100;
    std::vector<long> targets;
    std::vector<EVENEMENT> events;
    for (int k = 0; k < kAbsoluteEvents; ++k) {
        const long t = (startMs + k * 100L) % kDayMs;
        targets.push_back(t);
        events.push_back(Event(static_cast<int>(t / 3600000), static_cast<int>(t / 60000 % 60),
                               static_cast<int>(t / 1000 % 60), static_cast<int>(t / 100 % 10), '+',
                               k % 2 == 0 ? 10 : 20));
    }
    SetList(events);
    Arrivals arrivals(supply);
    Form7->ButtonDepartSequence->click();
    // An event that misses its tenth holds the run until that time comes again: stop it.
    const int waitMs = (kAbsoluteLeadTenths + kAbsoluteEvents) * 100 + 1000;
    if (!RunEventsUntil([] { return !Form7->Timer->enabled(); }, waitMs))
        Form7->ButtonFinSequence->click();
    const std::vector<Arrival> got = arrivals.get();
    AbsoluteRun r;
    r.received = got.size();
    for (std::size_t k = 0; k < got.size() && k < targets.size(); ++k) {
        long late = (got[k].localMs - targets[k] + kDayMs) % kDayMs;
        if (late > kDayMs / 2) late -= kDayMs;  // early
        r.lateMs.push_back(static_cast<double>(late));
    }
    return r;
}

double CpuOver(int seconds) {
    const double before = ThreadCpuSeconds();
    RunEventsFor(seconds * 1000);
    return (ThreadCpuSeconds() - before) / seconds;
}

// 1001 events; `variant` changes every cell's text so that each refresh rewrites the table.
std::vector<EVENEMENT> FullList(int variant) {
    std::vector<EVENEMENT> events;
    for (int k = 0; k < kNombreEvenements; ++k)
        events.push_back(Event(variant, k / 600 % 60, k / 10 % 60, k % 10,
                               (k + variant) % 2 == 0 ? '+' : '-', (k + variant) % 151));
    return events;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application app(argc, argv);
    BenchProgram program;
    if (!program.StartConnected()) return 1;
    alimsim::PtyServer& supply = program.supply;
    MessageBoxRecorder& boxes = program.boxes;
    if (!Form7->MenuTempoOptionsGraphique->isChecked()) {
        std::fprintf(stderr, "the oscilloscope is off\n");
        return 1;
    }
    bool missed = false;

    // GUI thread CPU, connected, oscilloscope sampling: window closed, then shown.
    if (!ShowExposed(Form1)) return 1;
    const double cpuClosed = CpuOver(kCpuSeconds);
    std::printf(
        "GUI thread CPU, connected, oscilloscope on, sequence window closed, %d s: %.3f %% of "
        "one core (target < %.1f %%)\n",
        kCpuSeconds, cpuClosed * 100, kCpuClosedTarget * 100);
    missed |= cpuClosed >= kCpuClosedTarget;
    if (!ShowExposed(Form7)) {
        std::fprintf(stderr, "sequence window not exposed\n");
        return 1;
    }
    const double cpuShown = CpuOver(kCpuSeconds);
    std::printf(
        "GUI thread CPU, connected, oscilloscope on, sequence window shown, %d s: %.3f %% of "
        "one core (target < %.1f %%)\n",
        kCpuSeconds, cpuShown * 100, kCpuShownTarget * 100);
    missed |= cpuShown >= kCpuShownTarget;

    // AfficheTable of a full list, each refresh rewriting every cell; then with the repaint.
    const std::vector<EVENEMENT> lists[2] = {FullList(0), FullList(1)};
    for (const bool withRepaint : {false, true}) {
        std::vector<double> ms;
        for (int i = 0; i < kTableRuns; ++i) {
            std::copy(lists[i % 2].begin(), lists[i % 2].end(), Form1->Evenements);
            for (int k = 0; k < kNombreEvenements; ++k) {
                Form1->Evenements[k].NoLigne = k + 1;
                Form1->Evenements[k].Mode = kModeRelatif;
            }
            QElapsedTimer t;
            t.start();
            Form7->AfficheTable();
            if (withRepaint) QCoreApplication::processEvents();
            ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        }
        const Summary s = Summarize(ms);
        std::printf(
            "AfficheTable, 1001 events, window shown%s, %d runs: median %.2f ms (%.2f .. %.2f)"
            " (target < %.0f ms)\n",
            withRepaint ? ", with one processEvents (the repaint)" : "", kTableRuns, s.median,
            s.min, s.max, kTableTargetMs);
        missed |= s.median >= kTableTargetMs;
    }

    // Relative runs of 100 events of 0.1 s, window shown.
    std::vector<double> spans, steps, drifts, tickSteps;
    for (int i = 0; i < kRelativeRuns; ++i) {
        const RelativeRun r = RunRelative(supply);
        if (r.received != kRelativeEvents) {
            std::printf("relative run %d: the supply received %zu setpoints of %d\n", i + 1,
                        r.received, kRelativeEvents);
            missed = true;
            continue;
        }
        spans.push_back(r.spanMs);
        steps.push_back(r.worstStepMs);
        drifts.push_back(r.driftMs);
        if (r.tickWorstStepMs >= 0) tickSteps.push_back(r.tickWorstStepMs);
    }
    const double idealSpan = (kRelativeEvents - 1) * kStepMs;
    if (!spans.empty()) {
        const Summary span = Summarize(spans);
        const Summary step = Summarize(steps);
        const Summary drift = Summarize(drifts);
        const double off = (span.median - idealSpan) / idealSpan;
        std::printf(
            "relative run, %d events of 0.1 s, %zu runs: event 1 to %d median %.1f ms "
            "(%.1f .. %.1f), %+.3f %% off the ideal %.0f ms (target within %.1f %%)\n",
            kRelativeEvents, spans.size(), kRelativeEvents, span.median, span.min, span.max,
            off * 100, idealSpan, kSpanTolerance * 100);
        std::printf(
            "relative run: worst step off 100 ms, median %.2f ms (%.2f .. %.2f) (target <= "
            "%.0f ms)",
            step.median, step.min, step.max, kStepTargetMs);
        if (tickSteps.size() == spans.size())
            std::printf("; the runner's own ticks, median %.2f ms", Summarize(tickSteps).median);
        std::printf("\n");
        std::printf(
            "relative run: drift, mean of t_k - k*100 ms over the last %d events minus the first "
            "%d, median %+.2f ms (%+.2f .. %+.2f) (target under %.0f ms)\n",
            kEdgeEvents, kEdgeEvents, drift.median, drift.min, drift.max, kDriftTargetMs);
        missed |= std::abs(off) > kSpanTolerance || step.median > kStepTargetMs ||
                  std::abs(drift.median) >= kDriftTargetMs;
    }
    supply.with([](alimsim::Engine& e) { return e.faults().pace9600 = true; });
    const RelativeRun paced = RunRelative(supply);
    supply.with([](alimsim::Engine& e) { return e.faults().pace9600 = false; });
    if (paced.received == kRelativeEvents)
        std::printf(
            "relative run paced at 9600 baud, once (for information): event 1 to %d %.1f ms "
            "(%+.3f %%), worst step off 100 ms %.2f ms, drift %+.2f ms; first step %.2f ms, "
            "worst of the later steps off 100 ms %.2f ms\n",
            kRelativeEvents, paced.spanMs, (paced.spanMs - idealSpan) / idealSpan * 100,
            paced.worstStepMs, paced.driftMs, paced.firstStepMs, paced.worstLaterMs);
    else
        std::printf("relative run paced at 9600 baud: the supply received %zu setpoints of %d\n",
                    paced.received, kRelativeEvents);

    // Absolute runs of events one tenth apart, on the real local clock.
    Form7->MenuTempoTempsAbsolu->trigger();
    if (!Form7->MenuTempoTempsAbsolu->isChecked()) {
        std::fprintf(stderr, "absolute mode refused\n");
        return 1;
    }
    std::vector<double> late;
    std::size_t receivedAll = 0;
    std::vector<std::size_t> received;
    for (int i = 0; i < kAbsoluteRuns; ++i) {
        const AbsoluteRun r = RunAbsolute(supply);
        received.push_back(r.received);
        receivedAll += r.received;
        late.insert(late.end(), r.lateMs.begin(), r.lateMs.end());
    }
    std::printf("absolute run, %d events one tenth apart, %d runs: received", kAbsoluteEvents,
                kAbsoluteRuns);
    for (const std::size_t n : received) std::printf(" %zu", n);
    std::printf(" of %d (target all)", kAbsoluteEvents);
    if (!late.empty()) {
        const Summary s = Summarize(late);
        std::printf(
            "; late against the start of its tenth median %.0f ms, max %.0f ms, min %.0f ms",
            s.median, s.max, s.min);
    }
    std::printf("\n");
    missed |= receivedAll != static_cast<std::size_t>(kAbsoluteEvents * kAbsoluteRuns);
    Form7->MenuTempoTempsRelatif->trigger();

    // A loop run of 0.1 s events with the window shown.
    SetList(TenthEvents(kLoopEvents));
    Form7->ButtonDepartSequenceBoucle->click();
    const double cpuLoop = CpuOver(kCpuSeconds);
    Form7->ButtonFinSequence->click();
    std::printf(
        "GUI thread CPU, loop run of 0.1 s events, sequence window shown, %d s: %.3f %% of one "
        "core (for information)\n",
        kCpuSeconds, cpuLoop * 100);

    if (boxes.count() != 0) {
        std::printf("unexpected message boxes: %zu, the last \"%s\"\n", boxes.count(),
                    boxes.last().text.c_str());
        missed = true;
    }
    return missed ? 2 : 0;
}
