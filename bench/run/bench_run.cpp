// ondral-run over 1001 events of 0.1 s against the simulated supply: each setpoint timed where
// the supply receives it, beside a do-nothing sleeper on the same absolute deadlines; the
// program's CPU and peak resident memory from wait4. --runs N runs of about 100 s (default 3).
// Then ondral-run --scpi, paced at 9600 baud: its 30-event program of 0.1 s played quiet and
// beside a client sending lines of 128 measures, *IDN? from a third client meanwhile; --runs N
// rounds of that too.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "alimsim/server.h"
#include "figure.h"
#include "ondralrun.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kEvents = 1001;
// 1001 events are 1000 steps apart from first to last, so the ideal run is 1000 x 100 = 100,000
// ms.
constexpr double kStepMs = 100.0;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Spread of a series of offsets: the worst beyond the best, so a constant (the exchange up to
// the command's end, the sleeper's own wake-up cost) drops out.
double Spread(const std::vector<double>& offsets) {
    // The series must not be empty, as both iterators are dereferenced. Offsets 5.0, 5.2 and 7.5
    // give 2.5.
    const auto [lo, hi] = std::minmax_element(offsets.begin(), offsets.end());
    return *hi - *lo;
}

// Wake-up lateness of a sleeper on absolute deadlines, one per step from `start`.
std::vector<double> Sleeper(Clock::time_point start) {
    std::vector<double> late;
    timespec t0;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    // `start` is carried over to CLOCK_MONOTONIC as a distance from now, since clock_nanosleep
    // below needs its deadlines on that clock.
    const auto offset = start - Clock::now();
    const long long base = t0.tv_sec * 1000000000LL + t0.tv_nsec +
                           std::chrono::duration_cast<std::chrono::nanoseconds>(offset).count();
    for (int k = 0; k < kEvents; ++k) {
        // Each deadline is counted from `base`, not from the last wake-up, so lateness does not
        // add up: step 3 is due 300,000,000 ns after `base`.
        const long long due = base + static_cast<long long>(k * kStepMs * 1e6);
        const timespec ts{static_cast<time_t>(due / 1000000000LL),
                          static_cast<long>(due % 1000000000LL)};
        // A signal ends the sleep early with a non-zero result. The deadline is absolute, so the
        // same call can simply be repeated.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
        }
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        late.push_back(static_cast<double>(now.tv_sec * 1000000000LL + now.tv_nsec - due) / 1e6);
    }
    return late;
}

struct Result {
    // Set only at the very end of RunOnce, so a result returned early stays false even if other
    // fields are already filled.
    bool ok = false;
    std::vector<double> arrivals;  // ms from the first setpoint's arrival
    double cpuPercent = 0;
    double maxRssMb = 0;
    long reportWorstMs = 0;
};

// Plays one whole run: the supply stamps arrivals while the child process and the sleeper thread
// run side by side, then the child's usage, the stamps and its report are turned into figures. No
// figure is printed unless the child exits with 0 and all setpoints came.
Result RunOnce(const std::string& folder) {
    Result r;
    alimsim::PtyServer supply;
    if (!supply.start()) return r;
    std::mutex m;
    std::vector<Clock::time_point> times;
    // The handler runs on the supply's thread while this one waits for the child, so `times` is
    // guarded by `m`.
    supply.setOnCommand([&] {
        // Taken first, so that copying the log and waiting for the lock do not count as lateness.
        const auto now = Clock::now();
        const std::vector<std::string> cmds = supply.commands();
        // Emptied at each call; otherwise the next call would stamp the same setpoints again.
        supply.clearLog();
        std::lock_guard<std::mutex> lock(m);
        for (const std::string& c : cmds)
            if (c.size() == 4 && c[0] >= 'A' && c[0] <= 'C' && (c[1] == '+' || c[1] == '-'))
                times.push_back(now);
    });
    const std::string csv = folder + "/bench.csv";
    {
        std::ofstream f(csv);
        f << "temps;sortie;valeur\n";
        // The sign alternates, -1.0 for even i and +1.0 for odd, so each event changes the
        // setpoint.
        for (int i = 0; i < kEvents; ++i) f << "0.1;C;" << ((i % 2) ? "+1.0" : "-1.0") << "\n";
    }
    const std::string report = folder + "/rapport.csv";
    const auto launched = Clock::now();
    const pid_t pid =
        LanceOndralRun(ONDRAL_RUN, supply.devicePath(), report, csv, folder + "/run.out");
    // The sleeper starts where the runner's first event is due, give or take its connect.
    std::vector<double> sleeper;
    std::thread sleeperThread(
        [&] { sleeper = Sleeper(Clock::now() + std::chrono::milliseconds(50)); });
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this child alone, where getrusage on all children would mix in
    // those of earlier runs.
    const pid_t done = wait4(pid, &status, 0, &usage);
    // Read before the join, as a sleeper that ends after the runner would lengthen the time the
    // CPU share is divided by.
    const double wallMs = Ms(Clock::now() - launched);
    // `sleeper` is written by the thread without a lock, so it may be read only after this join.
    sleeperThread.join();
    // The handler refers to `m` and `times`, which are destroyed before `supply`, so it is removed
    // first.
    supply.setOnCommand(nullptr);
    supply.stop();
    // A child that could not start the runner exits with 98 and ends here too.
    if (done != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "ondral-run ended with status %d\n", status);
        return r;
    }
    const double cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    r.cpuPercent = 100.0 * cpuMs / wallMs;
    // Linux gives ru_maxrss in kilobytes.
    r.maxRssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    {
        std::lock_guard<std::mutex> lock(m);
        // With no arrivals the loop body never runs, so front() is not called on an empty vector.
        for (const auto& t : times) r.arrivals.push_back(Ms(t - times.front()));
    }
    std::ifstream f(report);
    std::string line;
    // Drops the report's heading line.
    std::getline(f, line);
    while (std::getline(f, line)) {
        std::stringstream s(line);
        std::string field;
        // Each read overwrites `field`, so after seven of them it holds the seventh column.
        for (int i = 0; i < 7 && std::getline(s, field, ','); ++i) {
        }
        r.reportWorstMs = std::max(r.reportWorstMs, std::atol(field.c_str()));
    }
    const double sleeperSpread = Spread(sleeper);
    std::vector<double> offsets;
    // Takes the ideal moment off each arrival: number 3 arriving at 300.4 ms has an offset of 0.4
    // ms.
    for (std::size_t k = 0; k < r.arrivals.size(); ++k)
        offsets.push_back(r.arrivals[k] - k * kStepMs);
    const double runnerSpread = offsets.empty() ? 0 : Spread(offsets);
    // One setpoint lost or in excess would shift all later ones against their index and make the
    // offsets meaningless, so the run is given up.
    if (r.arrivals.size() != static_cast<std::size_t>(kEvents)) {
        std::fprintf(stderr, "%zu setpoints received, %d expected\n", r.arrivals.size(), kEvents);
        return r;
    }
    const double total = r.arrivals.back();
    const double ideal = (kEvents - 1) * kStepMs;
    std::printf(
        "run: event 1 to %d in %.3f ms (ideal %.0f); at the supply worst offset beyond the best "
        "%.3f ms, "
        "sleeper %.3f ms; CPU %.3f %%; peak RSS %.1f MB; report's worst %ld ms\n",
        kEvents, total, ideal, runnerSpread, sleeperSpread, r.cpuPercent, r.maxRssMb,
        r.reportWorstMs);
    // The runner's own lateness is its report's: when it wrote each setpoint against the
    // planned moment, before the exchange, on its monotonic clock (whole milliseconds).
    const double runnerLate = static_cast<double>(r.reportWorstMs);
    Figure("run.total", "ondral-run, 1001 x 0.1 s: event 1 to 1001 off ideal", "%", "<0.1",
           100.0 * std::abs(total - ideal) / ideal);
    Figure("run.worst_late", "ondral-run: worst lateness beyond its own exchange (report)", "ms",
           "-", runnerLate);
    Figure("run.sleeper_worst_late", "do-nothing sleeper beside it: worst lateness", "ms", "-",
           sleeperSpread);
    // This is a difference, not a ratio: 3 ms against a sleeper at 2.4 ms gives 0.6, and the
    // result can be negative.
    Figure("run.worst_late_over_sleeper", "ondral-run's worst lateness over the sleeper's", "ms",
           "<1", runnerLate - sleeperSpread);
    Figure("run.supply_spread", "setpoints at the supply: worst offset beyond the best", "ms", "-",
           runnerSpread);
    Figure("run.cpu", "ondral-run CPU over the run, exchanges included", "% core", "<1",
           r.cpuPercent);
    Figure("run.rss", "ondral-run peak resident memory", "MB", "<10", r.maxRssMb);
    r.ok = true;
    return r;
}

// A blocking client of the server; -1 when it cannot connect.
int Connecte(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    int oui = 1;
    // Without this, small lines could be held back until earlier data is acknowledged, and that
    // delay would count in the *IDN? times.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &oui, sizeof oui);
    return fd;
}

// Reads one byte at a time so as to take nothing of the next answer. The text is dropped; false
// means the connection closed or failed.
bool LitLigne(int fd) {
    char c = 0;
    do {
        if (recv(fd, &c, 1, 0) != 1) return false;
    } while (c != '\n');
    return true;
}

bool EnvoieTout(int fd, const std::string& t) {
    // With MSG_NOSIGNAL, sending to a server that has ended returns an error instead of raising
    // SIGPIPE, which would kill the benchmark. RunScpi ends the server while its clients may still
    // be sending.
    return send(fd, t.data(), t.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(t.size());
}

// The program's setpoints as the supply receives them.
class Arrivees {
  public:
    explicit Arrivees(alimsim::PtyServer& supply) : supply_(supply) {
        supply_.setOnCommand([this] {
            const auto now = Clock::now();
            const std::vector<std::string> cmds = supply_.commands();
            supply_.clearLog();
            std::lock_guard<std::mutex> lock(m_);
            for (const std::string& c : cmds)
                if (c.size() == 4 && c[0] == 'C' && (c[1] == '+' || c[1] == '-'))
                    times_.push_back(now);
        });
    }
    // The handler holds `this`, so it must be gone before the members are.
    ~Arrivees() { supply_.setOnCommand(nullptr); }
    // Waits until `n` have come (within `ms`); the span from the first to the n-th, -1 if not.
    double Attend(std::size_t n, int ms) {
        const auto fin = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(m_);
                if (times_.size() >= n) {
                    // The span comes from the stamps, so the 5 ms polling does not affect it. `n`
                    // must be at least 1; 30 setpoints span 29 steps, ideally 2900 ms.
                    const double span = Ms(times_[n - 1] - times_[0]);
                    // Leaves the list empty for the next playing, whose first setpoint then starts
                    // a new span.
                    times_.clear();
                    return span;
                }
            }
            if (Clock::now() > fin) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

  private:
    alimsim::PtyServer& supply_;
    std::mutex m_;
    std::vector<Clock::time_point> times_;
};

constexpr int kEvenementsScpi = 30;

bool RunScpi(const std::string& folder) {
    alimsim::PtyServer supply;
    if (!supply.start()) return false;
    supply.with([](alimsim::Engine& e) { e.faults().pace9600 = true; });
    const std::string csv = folder + "/programme.csv";
    {
        std::ofstream f(csv);
        f << "temps;sortie;valeur\n";
        for (int i = 0; i < kEvenementsScpi; ++i)
            f << "0.1;C;" << ((i % 2) ? "+1.0" : "-1.0") << "\n";
    }
    int tube[2];
    // Both ends close by themselves at exec, but the copy dup2 makes on descriptor 1 does not
    // inherit the flag, so the runner keeps its output.
    if (pipe2(tube, O_CLOEXEC) != 0) return false;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(tube[1], 1);
        execl(ONDRAL_RUN, ONDRAL_RUN, "--scpi=0", "--port", supply.devicePath().c_str(),
              "--fichier", csv.c_str(), static_cast<char*>(nullptr));
        _exit(98);
    }
    // With the parent's write end closed, a child that dies without printing gives an end of file
    // at once instead of a 10 s wait.
    close(tube[1]);
    std::string ligne;
    char c = 0;
    pollfd p{tube[0], POLLIN, 0};
    while (poll(&p, 1, 10000) > 0 && read(tube[0], &c, 1) == 1 && c != '\n') ligne += c;
    close(tube[0]);
    // The port is whatever follows the last colon of the first line, so earlier colons do no harm.
    // With no colon or no number after it, the port is 0 and no client connects.
    const std::size_t deux = ligne.rfind(':');
    const uint16_t port =
        deux == std::string::npos ? 0 : static_cast<uint16_t>(std::atoi(ligne.c_str() + deux + 1));
    bool ok = false;
    double calme = -1, inonde = -1;
    std::vector<double> identites;
    // Three separate connections, so that answers queued for the flood do not sit in front of the
    // commands or the timed queries.
    const int commande = port != 0 ? Connecte(port) : -1;
    const int flot = port != 0 ? Connecte(port) : -1;
    const int sonde = port != 0 ? Connecte(port) : -1;
    if (commande >= 0 && flot >= 0 && sonde >= 0) {
        // Lives only in this block, so its handler is removed before the supply stops.
        Arrivees arrivees(supply);
        // The quiet playing comes first, as the baseline; -1 stands for a failed send or setpoints
        // missing after 20 s.
        calme =
            EnvoieTout(commande, "PROG:STAT RUN\n") ? arrivees.Attend(kEvenementsScpi, 20000) : -1;
        // Two lines of 128 measures always waiting; each answer sends the next.
        std::string mesures = "MEAS? A";
        // One measure above and 127 here make 128 in a single line.
        for (int i = 1; i < 128; ++i) mesures += ";MEAS? A";
        mesures += "\n";
        std::atomic<bool> actif{true};
        std::thread inondeur([&] {
            if (!EnvoieTout(flot, mesures + mesures)) return;
            while (actif && LitLigne(flot) && EnvoieTout(flot, mesures)) {
            }
        });
        // Lets the flood get under way before the queries and the second playing start.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::thread sondeur([&] {
            // One query at a time: the next goes out only once the answer to the last is complete,
            // so each time is a full round trip.
            while (actif) {
                const auto t0 = Clock::now();
                if (!EnvoieTout(sonde, "*IDN?\n") || !LitLigne(sonde)) return;
                identites.push_back(Ms(Clock::now() - t0));
            }
        });
        inonde =
            EnvoieTout(commande, "PROG:STAT RUN\n") ? arrivees.Attend(kEvenementsScpi, 60000) : -1;
        actif = false;
        // The server closes every client as it ends: both threads come out of their reads.
        kill(pid, SIGTERM);
        inondeur.join();
        sondeur.join();
        // `identites` has no lock; it is read here only because the thread that fills it has been
        // joined.
        ok = calme > 0 && inonde > 0 && !identites.empty();
    } else {
        // The server must be ended on this path too, or the waitpid below would not return.
        kill(pid, SIGTERM);
    }
    int statut = 0;
    waitpid(pid, &statut, 0);
    for (int fd : {commande, flot, sonde})
        if (fd >= 0) close(fd);
    supply.stop();
    if (!ok) {
        std::fprintf(stderr, "ondral-run --scpi: the program or the clients did not run\n");
        return false;
    }
    // `ok` guarantees at least one query, so the median and the last element exist.
    std::vector<double> tri = identites;
    std::sort(tri.begin(), tri.end());
    std::printf(
        "ondral-run --scpi, 30 x 0.1 s program (9600 baud): quiet %.1f ms, beside lines of 128 "
        "MEAS? %.1f ms; *IDN? meanwhile median %.2f ms, worst %.2f ms (%zu queries)\n",
        calme, inonde, tri[tri.size() / 2], tri.back(), tri.size());
    // The cost of the flood in milliseconds: 2990 beside it against 2910 quiet gives 80.
    Figure("run.scpi_program_flood_over_quiet",
           "ondral-run --scpi: 30 x 0.1 s program beside MEAS? x128 lines, over quiet", "ms",
           "<=200", inonde - calme);
    Figure("run.scpi_idn_beside_meas", "ondral-run --scpi: *IDN? beside MEAS? x128 lines, worst",
           "ms", "<50", tri.back(), "worst");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const BenchOptions options = ParseBenchOptions(argc, argv);
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/bench-run.XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const std::string folder = pattern;
    bool ok = true;
    // The call stands left of &&, so a failed run does not keep the later ones from being played,
    // yet `ok` stays false.
    for (int i = 0; i < options.Runs(3); ++i) ok = RunOnce(folder).ok && ok;
    for (int i = 0; i < options.Runs(3); ++i) ok = RunScpi(folder) && ok;
    std::filesystem::remove_all(folder);
    return ok ? 0 : 1;
}
