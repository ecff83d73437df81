// Soak: a loop run of ten 0.1 s events for --minutes N (default 10) with the oscilloscope on
// and the sequence window shown. Resident memory, the allocator's bytes in use and open
// descriptors after a warm-up minute and at the end (memory also every minute); every setpoint
// the supply received checked against the list's order, pass after pass, so a skipped event
// shows as a gap.
#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <QAction>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "alimsim/server.h"
#include "application.h"
#include "bench_setup.h"
#include "fenetres.h"
#include "form1.h"
#include "gui/vcltimer.h"
#include "sequence/form7.h"

namespace {

constexpr int kEvents = 10;
constexpr int kFirstValue = 10;  // event k sets output C to +(10 + k) tenths
// The growth allowed between the warm-up and the end is 2 MB (the figure's target): the
// allocator and Qt's caches move by a few hundred kB, while a leak of one 40-byte block per
// oscilloscope sample (every 10 ms) adds more than 2 MB in 9 minutes.

// Follows, from the supply's thread, the setpoints on output C: each must be the list's next.
class Order {
  public:
    explicit Order(alimsim::PtyServer& supply) : supply_(supply) {
        supply_.setOnCommand([this] {
            const std::string c = supply_.with([](alimsim::Engine& e) {
                return e.commands().empty() ? std::string() : e.commands().back();
            });
            if (c.size() != 4 || c[0] != 'C' || c[1] != '+') return;
            // The value goes out in hexadecimal tenths.
            const int k = static_cast<int>(std::strtol(c.c_str() + 2, nullptr, 16)) - kFirstValue;
            const int last = last_.load();
            // The first setpoint of the run is event 1; then each is the one after the last.
            const int expected = last < 0 ? 0 : (last + 1) % kEvents;
            if (k != expected) skipped_ += (k - expected + kEvents) % kEvents;
            last_ = k;
            ++received_;
        });
    }
    ~Order() { supply_.setOnCommand(nullptr); }
    long received() const { return received_; }
    long skipped() const { return skipped_; }

  private:
    alimsim::PtyServer& supply_;
    std::atomic<int> last_{-1};
    std::atomic<long> received_{0};
    std::atomic<long> skipped_{0};
};

// What the descriptors lead to, for a report when their count changed.
std::string Descriptors() {
    std::string list;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (const dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            char target[256] = {};
            const std::string path = std::string("/proc/self/fd/") + e->d_name;
            if (readlink(path.c_str(), target, sizeof target - 1) < 0) continue;
            list += std::string(" ") + e->d_name + "=" + target;
        }
        closedir(d);
    }
    return list;
}

// Bytes the program holds from the allocator, small blocks and mapped large ones.
double HeapInUseMb() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    const double minutes = ParseBenchOptions(argc, argv).Minutes(10);
    const int runMs = static_cast<int>(minutes * 60000);
    // A minute (half of a shorter run): worker threads that the start leaves idle end after
    // 30 s, each with its event descriptor, and must not pass for a change.
    const int warmUpMs = std::min(60000, runMs / 2);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application app(argc, argv);
    BenchProgram program;
    if (!program.StartConnected()) return 1;
    if (!Form7->MenuTempoOptionsGraphique->isChecked() || !ShowExposed(Form7)) return 1;
    std::vector<EVENEMENT> events;
    for (int k = 0; k < kEvents; ++k) events.push_back(Event(0, 0, 0, 1, '+', kFirstValue + k));
    SetList(events);
    // The simulated supply logs every command; keep its log from growing in this process.
    QTimer clearLog;
    QObject::connect(&clearLog, &QTimer::timeout, [&] { program.supply.clearLog(); });
    clearLog.start(10000);

    Order order(program.supply);
    QElapsedTimer t;
    t.start();
    Form7->ButtonDepartSequenceBoucle->click();
    RunEventsFor(warmUpMs);
    const double rssStart = ResidentMb();
    const int fdStart = OpenDescriptors();
    const std::string fdsStart = Descriptors();
    const std::size_t threadsStart = ThreadIds().size();
    const double cpuStart = program.ProgramCpuSeconds();
    // Each minute, memory as the process and as the allocator see it: a leak grows both, the
    // allocator's caching or fragmentation only the first.
    QTimer minute;
    QObject::connect(&minute, &QTimer::timeout, [&] {
        std::printf("  %.0f s: resident %.2f MB, heap in use %.2f MB\n", MsOf(t) / 1000,
                    ResidentMb(), HeapInUseMb());
        std::fflush(stdout);
    });
    minute.start(60000);
    const double heapStart = HeapInUseMb();
    RunEventsFor(runMs - warmUpMs);
    minute.stop();
    const double heapEnd = HeapInUseMb();
    const double rssEnd = ResidentMb();
    const int fdEnd = OpenDescriptors();
    if (fdEnd != fdStart)
        std::fprintf(stderr, "descriptors after the warm-up:%s\nat the end:%s\n", fdsStart.c_str(),
                     Descriptors().c_str());
    const double cpu = (program.ProgramCpuSeconds() - cpuStart) / ((runMs - warmUpMs) / 1000.0);
    const bool running = Form7->Timer->enabled();
    Form7->ButtonFinSequence->click();
    const double seconds = MsOf(t) / 1000;
    const long received = order.received();
    const long skipped = order.skipped();

    std::printf(
        "soak %.1f min, loop of %d events of 0.1 s, oscilloscope on, window shown: resident %.2f "
        "MB after %.0f s, %.2f MB at the end (%+.2f MB); descriptors %d then %d; threads %zu then "
        "%zu; %ld setpoints "
        "received (%ld passes; %.0f expected from the time), %ld skipped; CPU %.2f %% of one "
        "core\n",
        minutes, kEvents, rssStart, warmUpMs / 1000.0, rssEnd, rssEnd - rssStart, fdStart, fdEnd,
        threadsStart, ThreadIds().size(), received, received / kEvents, seconds * 10, skipped,
        cpu * 100);
    Figure("soak.resident_start", "soak: resident memory after the warm-up", "MB", "-", rssStart);
    Figure("soak.resident_growth", "soak: resident memory growth, warm-up to end", "MB", "<2",
           rssEnd - rssStart, "worst");
    Figure("soak.heap_growth", "soak: heap in use growth (allocator), warm-up to end", "MB", "-",
           heapEnd - heapStart);
    Figure("soak.descriptors_growth", "soak: open descriptors, end less start", "count", "=0",
           fdEnd - fdStart, "worst");
    Figure("soak.skipped", "soak: events skipped (gaps in the received order)", "count", "=0",
           static_cast<double>(skipped), "worst");
    Figure("soak.received", "soak: setpoints received", "count", "-",
           static_cast<double>(received));
    Figure("soak.cpu", "soak: CPU after the warm-up", "% core", "-", cpu * 100);
    if (!running || program.boxes.count() != 0 || Form1->Connecte != 1) {
        std::fprintf(stderr, "the run stopped, the link fell or a box came up\n");
        return 1;
    }
    return 0;
}
