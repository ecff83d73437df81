// Automatic reconnection against a device that is not the supply: after a lost link, the port
// name leads to a silent line, a line that babbles junk without a prompt, or a device that
// answers every command with junk ending in the prompt. While the attempts go on (one a second),
// a 10 ms timer on the window's thread notes the longest time between two of its ticks on that
// thread's monotonic clock: how long the window was held at once. --runs N windows of
// observation of each device (default 5), each of 3 s.
#include <unistd.h>

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "alimsim/server.h"
#include "application.h"
#include "bench_setup.h"
#include "fenetres.h"
#include "form1.h"
#include "gui/messageboxrecorder.h"
#include "gui/speedbutton.h"
#include "gui/vcltimer.h"
#include "remote/reglages.h"

namespace {

constexpr int kObservationMs = 3000;
constexpr int kTickMs = 10;

struct Device {
    const char* name;
    const char* key;
    void (*fault)(alimsim::Engine&);
};
const Device kDevices[] = {
    {"silent line", "silent", [](alimsim::Engine& e) { e.faults().silent = true; }},
    {"babbling line", "babble", [](alimsim::Engine& e) { e.faults().babble = true; }},
    {"device answering junk and a prompt", "garbage",
     [](alimsim::Engine& e) { e.faults().garbage = true; }},
};

// The longest gap between two ticks of a 10 ms timer while the events run for `ms`, or until
// `done` holds.
double LongestGapMs(int ms, const std::function<bool()>& done = nullptr) {
    QElapsedTimer clock;
    clock.start();
    double last = 0, worst = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(kTickMs);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double now = MsOf(clock);
        worst = std::max(worst, now - last);
        last = now;
    });
    tick.start();
    if (done)
        RunEventsUntil(done, ms, 5);
    else
        RunEventsFor(ms);
    return std::max(worst, MsOf(clock) - last);
}

// The port name behind a link that is made to point at each new line.
bool Point(const std::string& link, const std::string& device) {
    const std::string tmp = link + ".new";
    unlink(tmp.c_str());
    return symlink(device.c_str(), tmp.c_str()) == 0 && rename(tmp.c_str(), link.c_str()) == 0;
}

// Sets up the folder, the supply behind a link and the windows connected with reconnection on;
// false when any of it fails.
struct Bench {
    QTemporaryDir folder;
    std::string link;
    alimsim::PtyServer supply;
    MessageBoxRecorder boxes;
    bool windows = false;
    bool Start();
    // The link lost, then `fault` applied to the supply that comes back behind the same name.
    bool LoseThenBack(void (*fault)(alimsim::Engine&));
    ~Bench() {
        if (windows) DetruitFenetres();
    }
};

bool Bench::Start() {
    QDir::setCurrent(folder.path());
    QFile f(QStringLiteral("confcom.dat"));
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(QByteArray("Com1:\0\0\0", 8) + QByteArray(32, '\0'));
    f.close();
    REGLAGESDISTANCE r = ReglagesDistanceDefaut();
    r.Reconnexion = 1;
    if (!EcritReglagesDistance(r)) return false;
    link = (folder.path() + QStringLiteral("/ttyKalvor")).toStdString();
    if (!supply.start() || !Point(link, supply.devicePath())) return false;
    setenv("ONDRAL_COM1", link.c_str(), 1);
    CreeFenetres();
    windows = true;
    Form1->show();
    Form1->MenuCommOuvrir->trigger();
    return Form1->Connecte == 1;
}

bool Bench::LoseThenBack(void (*fault)(alimsim::Engine&)) {
    supply.hangUp();
    Form1->ButtonVerrou->click();
    supply.with([&](alimsim::Engine& e) {
        e.faults() = alimsim::Faults{};
        fault(e);
        return 0;
    });
    return Form1->Connecte == 0 && Form1->TimerReconnexion->enabled() && supply.start() &&
           Point(link, supply.devicePath());
}

// The supply itself back, paced at 9600 baud: the attempt that connects runs the whole connect
// at once, its exchanges at the line's speed.
bool Reconnects(int runs) {
    Bench b;
    if (!b.Start()) return false;
    for (int i = 0; i < runs; ++i) {
        if (!b.LoseThenBack([](alimsim::Engine& e) { e.faults().pace9600 = true; })) return false;
        const double gap = LongestGapMs(5000, [] { return Form1->Connecte == 1; });
        if (Form1->Connecte != 1) {
            std::fprintf(stderr, "the paced supply was not connected again\n");
            return false;
        }
        std::printf("paced supply back, round %d: longest wait %.1f ms\n", i + 1, gap);
        Figure("reconnect.paced_supply_longest_block",
               "reconnection to the supply at 9600 baud: window's longest block (whole connect)",
               "ms", "-", gap);
    }
    return true;
}

bool Observe(const Device& device, int runs) {
    Bench b;
    bool ok = b.Start() && b.LoseThenBack(device.fault);
    for (int i = 0; ok && i < runs; ++i) {
        const int attempts = Form1->TentativesReconnexion;
        const double gap = LongestGapMs(kObservationMs);
        const int made = Form1->TentativesReconnexion - attempts;
        ok = made >= 1 && Form1->Connecte == 0;
        std::printf("%s, window %d: %d attempts, longest wait %.1f ms\n", device.name, i + 1, made,
                    gap);
        const std::string id = std::string("reconnect.") + device.key + "_longest_block";
        const std::string label =
            std::string("reconnection to a ") + device.name + ": window's longest block";
        Figure(id.c_str(), label.c_str(), "ms", "<60", gap);
    }
    if (!ok) std::fprintf(stderr, "%s: the attempts did not go as planned\n", device.name);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = ParseBenchOptions(argc, argv).Runs(5);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application app(argc, argv);
    for (const Device& d : kDevices)
        if (!Observe(d, runs)) return 1;
    return Reconnects(runs) ? 0 : 1;
}
