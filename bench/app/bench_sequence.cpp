// The sequence window's timing against the simulated supply: when a relative run's setpoints
// reach the supply, the window against ondral-run on the same files paced at 9600 baud, whether
// an absolute run keeps every tenth, the program's CPU with the oscilloscope sampling, and the
// cost of refreshing a full table. --runs N relative runs of 1001 events (about 100 s each),
// rounds of the comparison (about 50 s each) and absolute runs of 100 (default 3 each);
// --cpu-runs N windows of --cpu-seconds S per CPU figure (default 3 of 30 s).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "alimsim/server.h"
#include "application.h"
#include "bench_setup.h"
#include "fenetres.h"
#include "form1.h"
#include "gui/messageboxrecorder.h"
#include "gui/vcltimer.h"
#include "ondralrun.h"
#include "sequence/csv.h"
#include "sequence/form7.h"
#include "sequence/liste.h"
#include "sequence/rapport.h"
#include "sequence/temps.h"
#include "system/sysinfo.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRelativeEvents = kNombreEvenements;
constexpr int kPacedEvents = 100;
constexpr double kStepMs = 100.0;
constexpr double kStepTargetMs = 5.0;
constexpr int kEdgeEvents = 10;  // events averaged at each end for the drift
constexpr int kAbsoluteEvents = 100;
constexpr int kAbsoluteLeadTenths = 4;
constexpr int kLoopEvents = 10;
constexpr int kTableBatches = 5;  // one figure each
constexpr int kTableRuns = 10;    // refreshes in a batch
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

// A 100 ms timer that does nothing, in an event loop on a thread of its own, ticking beside a
// run: how late this machine delivers any event loop's timer at the same moments, so that the
// runner's own lateness can be told from the host's.
class BareTimer {
  public:
    BareTimer()
        : thread_([this] {
              QEventLoop loop;
              QTimer timer;
              timer.setTimerType(Qt::PreciseTimer);
              timer.setInterval(static_cast<int>(kStepMs));
              QObject::connect(&timer, &QTimer::timeout, [&] {
                  times_.push_back(Clock::now());
                  if (stop_) loop.quit();
              });
              timer.start();
              loop.exec();
          }) {}
    // Waits for the tick that sees the request; the times are then the thread's no more.
    std::vector<Clock::time_point> Stop() {
        stop_ = true;
        thread_.join();
        return times_;
    }

  private:
    std::atomic<bool> stop_{false};
    std::vector<Clock::time_point> times_;
    std::thread thread_;
};

struct RelativeRun {
    std::size_t received = 0;
    double spanMs = 0;            // event 1 to the last
    double worstStepMs = 0;       // largest |step - 100 ms|
    double firstStepMs = 0;       // event 1 to event 2
    double worstLaterMs = 0;      // largest |step - 100 ms| from event 2 on
    double driftMs = 0;           // mean of (t_k - k * 100) over the last events minus the first
    double tickWorstStepMs = -1;  // the same as worstStepMs for the runner's ticks; -1 unknown
    int stepsOver = 0;            // steps more than 5 ms off 100 ms
    double bareWorstStepMs = -1;  // a do-nothing 100 ms timer beside the run, worst off
    double worstLatencyMs = -1;   // longest from a tick to its setpoint at the supply; -1 unknown
};

RelativeRun RunRelative(alimsim::PtyServer& supply, int events) {
    SetList(TenthEvents(events));
    Arrivals arrivals(supply);
    TickTimes ticks(Form7->Timer->findChild<QTimer*>());
    BareTimer bare;
    Form7->ButtonDepartSequence->click();
    if (!RunEventsUntil([] { return !Form7->Timer->enabled(); }, 3 * events * 100))
        Form7->ButtonFinSequence->click();
    const std::vector<Arrival> got = arrivals.get();
    RelativeRun r;
    r.bareWorstStepMs = WorstStepMs(bare.Stop(), 0);
    r.received = got.size();
    if (got.size() != static_cast<std::size_t>(events)) return r;
    std::vector<Clock::time_point> at;
    for (const Arrival& a : got) at.push_back(a.at);
    r.worstStepMs = WorstStepMs(at, 0);
    r.worstLaterMs = WorstStepMs(at, 1);
    r.firstStepMs = MsBetween(at[0], at[1]);
    // The last ticks applied the events; a tick before them may have applied none.
    if (ticks.times.size() >= static_cast<std::size_t>(events)) {
        const std::size_t base = ticks.times.size() - events;
        r.tickWorstStepMs = WorstStepMs(ticks.times, base);
        for (int k = 0; k < events; ++k)
            r.worstLatencyMs = std::max(r.worstLatencyMs, MsBetween(ticks.times[base + k], at[k]));
    }
    for (int k = 1; k < events; ++k)
        if (std::abs(MsBetween(at[k - 1], at[k]) - kStepMs) > kStepTargetMs) ++r.stepsOver;
    std::vector<double> offset;  // t_k - k * 100 ms, event 1 at 0
    for (int k = 0; k < events; ++k) offset.push_back(MsBetween(at[0], at[k]) - k * kStepMs);
    r.spanMs = MsBetween(at.front(), at.back());
    double first = 0, last = 0;
    for (int k = 0; k < kEdgeEvents; ++k) {
        first += offset[k] / kEdgeEvents;
        last += offset[events - 1 - k] / kEdgeEvents;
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

// --- The window against ondral-run on one file, both against the supply paced at 9600 baud.

// A do-nothing Qt precise timer on a thread of its own, armed each time for the time left to
// absolute deadlines one step apart from `debut`, as the window arms its own: how late this
// host delivers such a timer while the run goes on.
class BareDeadlines {
  public:
    BareDeadlines(Clock::time_point debut, std::vector<double> pasMs)
        : thread_([this, debut, pas = std::move(pasMs)] {
              QEventLoop loop;
              QTimer timer;
              timer.setTimerType(Qt::PreciseTimer);
              timer.setSingleShot(true);
              std::size_t k = 0;
              double prevu = 0;  // ms from `debut`
              auto arme = [&] {
                  const double reste = prevu - MsBetween(debut, Clock::now());
                  timer.start(std::max(0, static_cast<int>(std::ceil(reste))));
              };
              QObject::connect(&timer, &QTimer::timeout, [&] {
                  late_.push_back(MsBetween(debut, Clock::now()) - prevu);
                  if (stop_ || k >= pas.size()) {
                      loop.quit();
                      return;
                  }
                  prevu += pas[k++];
                  arme();
              });
              arme();
              loop.exec();
          }) {}
    std::vector<double> Stop() {
        stop_ = true;
        thread_.join();
        return late_;
    }

  private:
    std::atomic<bool> stop_{false};
    std::vector<double> late_;
    std::thread thread_;
};

struct Timing {
    bool ok = false;
    double totalMs = 0;          // first setpoint to the last, at the supply
    std::vector<double> lateMs;  // each report row's lateness (retard_ms)
    double bareWorstMs = -1;     // the do-nothing timer beside it (the window's run only)
};

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Mean lateness of the last 10 events less that of the first 10.
double Growth(const std::vector<double>& late) {
    if (late.size() < 2 * static_cast<std::size_t>(kEdgeEvents)) return 0;
    double first = 0, last = 0;
    for (int k = 0; k < kEdgeEvents; ++k) {
        first += late[k] / kEdgeEvents;
        last += late[late.size() - 1 - k] / kEdgeEvents;
    }
    return last - first;
}

std::vector<double> ArrivalTimes(Arrivals& arrivals) {
    std::vector<double> t;
    const std::vector<Arrival> got = arrivals.get();
    for (const Arrival& a : got) t.push_back(MsBetween(got.front().at, a.at));
    return t;
}

Timing WindowOn(alimsim::PtyServer& supply, const std::vector<EVENEMENT>& events) {
    SetList(events);
    Timing t;
    std::vector<double> pas;
    for (const EVENEMENT& e : events) pas.push_back(DureeEvenementMs(e, false));
    pas.pop_back();  // the last event's duration is not waited for
    supply.with([](alimsim::Engine& e) { return e.faults().pace9600 = true; });
    {
        Arrivals arrivals(supply);
        BareDeadlines bare(Clock::now(), pas);
        Form7->ButtonDepartSequence->click();
        double planned = 0;
        for (double d : pas) planned += d;
        if (!RunEventsUntil([] { return !Form7->Timer->enabled(); },
                            static_cast<int>(2 * planned) + 5000))
            Form7->ButtonFinSequence->click();
        const std::vector<double> b = bare.Stop();
        t.bareWorstMs = b.empty() ? -1 : *std::max_element(b.begin(), b.end());
        const std::vector<double> at = ArrivalTimes(arrivals);
        if (at.size() == events.size()) {
            t.totalMs = at.back();
            t.ok = true;
        }
    }
    supply.with([](alimsim::Engine& e) { return e.faults().pace9600 = false; });
    for (std::size_t i = 0; i < RapportSequence.Nombre(); ++i) {
        const LIGNERAPPORT& l = RapportSequence.Ligne(i);
        t.lateMs.push_back(static_cast<double>(l.envoyeMs - l.prevuMs));
    }
    t.ok = t.ok && t.lateMs.size() == events.size();
    return t;
}

// ondral-run as a program on `csv`, against a supply of its own paced at 9600 baud.
Timing RunnerOn(const std::string& csv, const std::string& folder, std::size_t events) {
    Timing t;
    alimsim::PtyServer supply;
    if (!supply.start()) return t;
    supply.with([](alimsim::Engine& e) { return e.faults().pace9600 = true; });
    const std::string report = folder + "/rapport-run.csv";
    std::vector<double> at;
    {
        Arrivals arrivals(supply);
        const pid_t pid =
            LanceOndralRun(ONDRAL_RUN, supply.devicePath(), report, csv, folder + "/run.out");
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "ondral-run ended with status %d\n", status);
            return t;
        }
        at = ArrivalTimes(arrivals);
    }
    supply.stop();
    std::ifstream f(report);
    std::string line;
    std::getline(f, line);
    while (std::getline(f, line)) {
        std::stringstream row(line);
        std::string field;
        for (int i = 0; i < 7 && std::getline(row, field, ';'); ++i) {
        }
        t.lateMs.push_back(std::atof(field.c_str()));
    }
    if (at.size() == events && t.lateMs.size() == events) {
        t.totalMs = at.back();
        t.ok = true;
    }
    return t;
}

// One file of the comparison: `id` and `label` name it in the figures.
void Compare(alimsim::PtyServer& supply, const char* id, const char* label,
             const std::vector<EVENEMENT>& events) {
    QTemporaryDir folder;
    const std::string csv = folder.path().toStdString() + "/" + id + ".csv";
    std::vector<EVENEMENT> list(kNombreEvenements);
    for (std::size_t k = 0; k < events.size(); ++k) {
        list[k] = events[k];
        list[k].NoLigne = static_cast<int32_t>(k) + 1;
        list[k].Mode = kModeRelatif;
    }
    std::string text;
    DEFAUTCSV fault{};
    if (!EcritSequenceCsv(list.data(), kModeRelatif, text, fault)) {
        std::fprintf(stderr, "%s: the file cannot be written\n", id);
        return;
    }
    std::ofstream(csv) << text;
    double ideal = 0;
    for (std::size_t k = 0; k + 1 < events.size(); ++k) ideal += DureeEvenementMs(events[k], false);
    const Timing w = WindowOn(supply, events);
    const Timing r = RunnerOn(csv, folder.path().toStdString(), events.size());
    if (!w.ok || !r.ok) {
        std::printf("%s: window %s, ondral-run %s\n", label, w.ok ? "ran" : "did not run",
                    r.ok ? "ran" : "did not run");
        Figure((std::string("compare.") + id + ".failed").c_str(),
               (std::string(label) + ": runs that failed").c_str(), "count", "=0", 1, "worst");
        return;
    }
    const auto worst = [](const std::vector<double>& v) {
        return *std::max_element(v.begin(), v.end());
    };
    const double wOff = (w.totalMs - ideal) / ideal * 100, rOff = (r.totalMs - ideal) / ideal * 100;
    std::printf(
        "%s, 9600 baud: ideal %.0f ms; window %.1f ms (%+.3f %%), lateness median %.1f worst %.0f "
        "growth %+.2f ms; ondral-run %.1f ms (%+.3f %%), lateness median %.1f worst %.0f growth "
        "%+.2f ms; do-nothing timer worst %.2f ms\n",
        label, ideal, w.totalMs, wOff, Median(w.lateMs), worst(w.lateMs), Growth(w.lateMs),
        r.totalMs, rOff, Median(r.lateMs), worst(r.lateMs), Growth(r.lateMs), w.bareWorstMs);
    const std::string p = std::string("compare.") + id;
    const std::string l = label;
    Figure((p + ".failed").c_str(), (l + ": runs that failed").c_str(), "count", "=0", 0, "worst");
    Figure((p + ".window_total").c_str(), (l + ": window, first to last off ideal").c_str(), "%",
           "±0.1", wOff);
    Figure((p + ".run_total").c_str(), (l + ": ondral-run, first to last off ideal").c_str(), "%",
           "±0.1", rOff);
    Figure((p + ".window_median_late").c_str(), (l + ": window, median lateness").c_str(), "ms",
           "-", Median(w.lateMs));
    Figure((p + ".run_median_late").c_str(), (l + ": ondral-run, median lateness").c_str(), "ms",
           "-", Median(r.lateMs));
    Figure((p + ".median_late_gap").c_str(),
           (l + ": window's median lateness less ondral-run's").c_str(), "ms", "±2",
           Median(w.lateMs) - Median(r.lateMs));
    Figure((p + ".worst_late_over_bare").c_str(),
           (l + ": window's worst lateness over a do-nothing timer's").c_str(), "ms", "<=5",
           worst(w.lateMs) - w.bareWorstMs);
    Figure((p + ".window_growth").c_str(), (l + ": window, lateness last 10 less first 10").c_str(),
           "ms", "±2", Growth(w.lateMs));
    Figure((p + ".run_growth").c_str(),
           (l + ": ondral-run, lateness last 10 less first 10").c_str(), "ms", "±2",
           Growth(r.lateMs));
}

// 100 events of 0.1 s, or alternating 0.1 s and 0.2 s.
std::vector<EVENEMENT> ComparedEvents(bool alternate) {
    std::vector<EVENEMENT> events;
    for (int k = 0; k < kPacedEvents; ++k)
        events.push_back(
            Event(0, 0, 0, alternate && k % 2 == 1 ? 2 : 1, '+', k % 2 == 0 ? 10 : 20));
    return events;
}

// The program's share of one core over `seconds`, in percent.
double CpuOver(const BenchProgram& program, int seconds) {
    const double before = program.ProgramCpuSeconds();
    RunEventsFor(seconds * 1000);
    return (program.ProgramCpuSeconds() - before) / seconds * 100;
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
    const BenchOptions options = ParseBenchOptions(argc, argv);
    const int relativeRuns = options.Runs(3);
    const int cpuSeconds = options.CpuSeconds(30);
    const int cpuRuns = options.CpuRuns(3);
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

    // The program's CPU, connected, oscilloscope sampling: window closed, then shown.
    if (!ShowExposed(Form1)) return 1;
    for (int i = 0; i < cpuRuns; ++i) {
        const double cpu = CpuOver(program, cpuSeconds);
        std::printf("CPU, oscilloscope on, sequence window closed, %d s: %.3f %% of one core\n",
                    cpuSeconds, cpu);
        Figure("cpu.scope_window_closed", "CPU, connected, oscilloscope on, window closed",
               "% core", "<0.5", cpu);
    }
    if (!ShowExposed(Form7)) {
        std::fprintf(stderr, "sequence window not exposed\n");
        return 1;
    }
    for (int i = 0; i < cpuRuns; ++i) {
        const double cpu = CpuOver(program, cpuSeconds);
        std::printf("CPU, oscilloscope on, sequence window shown, %d s: %.3f %% of one core\n",
                    cpuSeconds, cpu);
        Figure("cpu.scope_window_shown", "CPU, connected, oscilloscope on, window shown", "% core",
               "<5", cpu);
    }

    // AfficheTable of a full list, each refresh rewriting every cell; then with the repaint.
    const std::vector<EVENEMENT> lists[2] = {FullList(0), FullList(1)};
    for (const bool withRepaint : {false, true}) {
        for (int b = 0; b < kTableBatches; ++b) {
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
            std::printf("AfficheTable, 1001 events%s, %d runs: median %.2f ms (%.2f .. %.2f)\n",
                        withRepaint ? ", with the repaint" : "", kTableRuns, s.median, s.min,
                        s.max);
            if (withRepaint)
                Figure("table.affiche_repaint", "AfficheTable, 1001 events, with the repaint", "ms",
                       "<20", s.median);
            else
                Figure("table.affiche", "AfficheTable, 1001 events", "ms", "<20", s.median);
        }
    }

    // Relative runs of 1001 events of 0.1 s, window shown.
    const double idealSpan = (kRelativeEvents - 1) * kStepMs;
    for (int i = 0; i < relativeRuns; ++i) {
        const RelativeRun r = RunRelative(supply, kRelativeEvents);
        std::printf("relative run %d: the supply received %zu setpoints of %d\n", i + 1, r.received,
                    kRelativeEvents);
        Figure("runner.relative_missed", "relative run, 1001 events of 0.1 s: setpoints missed",
               "count", "=0", static_cast<double>(kRelativeEvents) - r.received, "worst");
        if (r.received != static_cast<std::size_t>(kRelativeEvents)) continue;
        const double off = (r.spanMs - idealSpan) / idealSpan * 100;
        std::printf(
            "relative run %d: event 1 to %d %.1f ms (%+.3f %% off %.0f ms), worst step off 100 ms "
            "%.2f ms (the runner's own ticks %.2f ms), drift %+.2f ms\n",
            i + 1, kRelativeEvents, r.spanMs, off, idealSpan, r.worstStepMs, r.tickWorstStepMs,
            r.driftMs);
        Figure("runner.relative_total", "relative run, 1001 x 0.1 s: event 1 to 1001 off ideal",
               "%", "±0.5", off);
        Figure("runner.relative_worst_step", "relative run: worst step off 100 ms", "ms", "<=5",
               r.worstStepMs);
        Figure("runner.relative_drift", "relative run: drift, last 10 against first 10", "ms", "±5",
               r.driftMs);
        Figure("runner.relative_steps_over", "relative run: steps more than 5 ms off", "count", "-",
               r.stepsOver);
        if (r.worstLatencyMs >= 0)
            Figure("runner.relative_worst_latency",
                   "relative run: longest from a tick to its setpoint at the supply", "ms", "-",
                   r.worstLatencyMs);
        Figure("runner.relative_bare_timer_worst_step",
               "relative run: a do-nothing 100 ms timer beside it, worst off 100 ms", "ms", "-",
               r.bareWorstStepMs);
        if (r.tickWorstStepMs >= 0)
            Figure("runner.relative_tick_worst_step",
                   "relative run: the runner's own ticks, worst off 100 ms", "ms", "-",
                   r.tickWorstStepMs);
    }
    supply.with([](alimsim::Engine& e) { return e.faults().pace9600 = true; });
    const RelativeRun paced = RunRelative(supply, kPacedEvents);
    supply.with([](alimsim::Engine& e) { return e.faults().pace9600 = false; });
    if (paced.received == kPacedEvents) {
        const double pacedIdeal = (kPacedEvents - 1) * kStepMs;
        std::printf(
            "relative run paced at 9600 baud, %d events (for information): event 1 to %d %.1f ms "
            "(%+.3f %%), worst step off 100 ms %.2f ms, drift %+.2f ms; first step %.2f ms, "
            "worst of the later steps off 100 ms %.2f ms\n",
            kPacedEvents, kPacedEvents, paced.spanMs,
            (paced.spanMs - pacedIdeal) / pacedIdeal * 100, paced.worstStepMs, paced.driftMs,
            paced.firstStepMs, paced.worstLaterMs);
        Figure("runner.relative_paced_worst_step",
               "relative run paced at 9600 baud, 100 events: worst step off 100 ms", "ms", "-",
               paced.worstStepMs);
    } else {
        std::printf("relative run paced at 9600 baud: the supply received %zu setpoints of %d\n",
                    paced.received, kPacedEvents);
    }

    // The window against ondral-run on the same files, each paced at 9600 baud.
    for (int i = 0; i < relativeRuns; ++i) {
        Compare(supply, "tenths", "100 x 0.1 s", ComparedEvents(false));
        Compare(supply, "alternate", "100 x 0.1 s / 0.2 s", ComparedEvents(true));
    }

    // Absolute runs of events one tenth apart, on the real local clock.
    Form7->MenuTempoTempsAbsolu->trigger();
    if (!Form7->MenuTempoTempsAbsolu->isChecked()) {
        std::fprintf(stderr, "absolute mode refused\n");
        return 1;
    }
    for (int i = 0; i < relativeRuns; ++i) {
        const AbsoluteRun r = RunAbsolute(supply);
        std::printf("absolute run %d, %d events one tenth apart: received %zu\n", i + 1,
                    kAbsoluteEvents, r.received);
        Figure("runner.absolute_missed", "absolute run, 100 events a tenth apart: missed", "count",
               "=0", static_cast<double>(kAbsoluteEvents) - r.received, "worst");
        if (r.lateMs.empty()) continue;
        const Summary s = Summarize(r.lateMs);
        std::printf(
            "absolute run %d: late against the start of its tenth median %.0f ms, max %.0f ms\n",
            i + 1, s.median, s.max);
        Figure("runner.absolute_late_max", "absolute run: latest event after its tenth began", "ms",
               "-", s.max);
    }
    Form7->MenuTempoTempsRelatif->trigger();

    // A loop run of 0.1 s events with the window shown.
    SetList(TenthEvents(kLoopEvents));
    Form7->ButtonDepartSequenceBoucle->click();
    for (int i = 0; i < cpuRuns; ++i) {
        const double cpu = CpuOver(program, cpuSeconds);
        std::printf("CPU, loop run of 0.1 s events, window shown, %d s: %.3f %% of one core\n",
                    cpuSeconds, cpu);
        Figure("cpu.loop_run", "CPU, loop run of 0.1 s events, window shown", "% core", "-", cpu);
    }
    Form7->ButtonFinSequence->click();

    if (boxes.count() != 0) {
        std::fprintf(stderr, "unexpected message boxes: %zu, the last \"%s\"\n", boxes.count(),
                     boxes.last().text.c_str());
        return 1;
    }
    return 0;
}
