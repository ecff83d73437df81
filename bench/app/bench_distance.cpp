// The remote server beside a flood: a client's *IDN? answered alone and while another client
// sends junk lines as fast as the server takes them; how late the event loop runs a zero-time
// timer meanwhile (what a click on the panel waits for); a default PyVISA client's VOLT + MEAS?
// pair against a raw socket's without Nagle (a Python script, paire_pyvisa.py); a remote
// setpoint to its answer against the supply paced at 9600 baud, over the line time of its
// exchanges and beside the same setpoint from a step key; *IDN? round trips per second; the
// program's CPU while connected and idle, the server off and then on with four silent clients,
// in turns. Then, paced at 9600 baud: the 30-event program of 0.1 s quiet and beside a client
// sending lines of 128 measures, with *IDN? from another client meanwhile; a step key press
// beside 400 queued remote setpoints. The clients are in this process, on the loopback, but for
// the script. --runs N rounds (default 5); --cpu-runs N pairs of CPU windows of --cpu-seconds S
// (default 3 of 20 s).
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QProcess>
#include <QPushButton>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "application.h"
#include "bench_setup.h"
#include "fenetres.h"
#include "form1.h"
#include "gui/vcltimer.h"
#include "remote/serveur.h"
#include "sequence/form7.h"

namespace {

constexpr int kQuestions = 200;
constexpr int kRetards = 200;
constexpr int kConsignes = 40;
constexpr int kPaires = 100;
constexpr int kGardeMs = 5000;
constexpr int kClientsMuets = 4;
// A setpoint (5 characters, 5 echoes, "Ok>") and its read-back (3, 3 echoes, "+xx>"),
// 10 bits a character at 9600 baud: what the supply's line takes for one remote APPL.
constexpr double kCaractereMs = 10.0 / 9600.0 * 1000.0;
constexpr double kLigneApplMs = (5 + 5 + 3 + 3 + 3 + 4) * kCaractereMs;

// CPU time of the calling thread, to the nanosecond: the server and the whole program but the
// simulated supply run on this one, and /proc's ticks of 10 ms are too coarse for the increase.
double CpuFilSecondes() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

bool Relie(QTcpSocket& s) {
    s.connectToHost(QHostAddress::LocalHost, Serveur->Port());
    const int avant = Serveur->NombreClients();
    return RunEventsUntil(
        [&] {
            return s.state() == QAbstractSocket::ConnectedState && Serveur->NombreClients() > avant;
        },
        kGardeMs, 1);
}

// One line out, its answer back; -1 when none came.
double AllerRetour(QTcpSocket& s, const char* ligne) {
    QElapsedTimer t;
    t.start();
    s.write(ligne);
    s.flush();
    while (!s.canReadLine()) {
        if (t.elapsed() > kGardeMs) return -1;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    s.readLine();
    return MsOf(t);
}

// Junk lines kept flowing: topped up whenever little is left to send.
class Flot {
  public:
    explicit Flot(QTcpSocket& s) : s_(s) {
        for (int i = 0; i < 4096; ++i) morceau_ += "JUNK:LINE " + QByteArray::number(i) + "\n";
        minuterie_.setInterval(1);
        QObject::connect(&minuterie_, &QTimer::timeout, [this] { Remplit(); });
        QObject::connect(&s_, &QTcpSocket::bytesWritten, [this] { Remplit(); });
    }
    void Demarre() {
        actif_ = true;
        minuterie_.start();
        Remplit();
    }
    void Arrete() {
        actif_ = false;
        minuterie_.stop();
    }

  private:
    void Remplit() {
        if (actif_ && s_.bytesToWrite() < morceau_.size()) s_.write(morceau_);
        s_.readAll();  // its error answers, if any
    }
    QTcpSocket& s_;
    QByteArray morceau_;
    QTimer minuterie_;
    bool actif_ = false;
};

// A setpoint and its read-back (VOLT then MEAS?) from a default PyVISA client (Nagle on) and
// from a raw socket with TCP_NODELAY, in turns, by the script paire_pyvisa.py in Debian's
// Python, the window's loop serving meanwhile; false when the script failed.
bool PairesPyvisa(std::vector<double>& pyvisa, std::vector<double>& brut) {
    QProcess script;
    script.start(QStringLiteral("/usr/bin/python3"),
                 {QString::fromUtf8(PAIRE_PYVISA), QString::number(Serveur->Port()),
                  QString::number(kPaires)});
    if (!RunEventsUntil([&] { return script.state() == QProcess::NotRunning; }, 6 * kGardeMs, 1)) {
        script.kill();
        script.waitForFinished();
        std::fprintf(stderr, "paire_pyvisa.py did not end\n");
        return false;
    }
    if (script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0) {
        std::fprintf(stderr, "paire_pyvisa.py ended with status %d: %s\n", script.exitCode(),
                     script.readAllStandardError().constData());
        return false;
    }
    for (const QByteArray& ligne : script.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> champs = ligne.split(' ');
        if (champs.size() != 2) continue;
        (champs[0] == "pyvisa" ? pyvisa : brut).push_back(champs[1].toDouble());
    }
    return pyvisa.size() == kPaires && brut.size() == kPaires;
}

// How late a zero-time timer runs, posted now and again while the loop serves.
std::vector<double> Retards() {
    std::vector<double> r;
    for (int i = 0; i < kRetards; ++i) {
        QEventLoop boucle;
        QElapsedTimer t;
        t.start();
        bool fait = false;
        QTimer::singleShot(0, &boucle, [&] {
            r.push_back(MsOf(t));
            fait = true;
            boucle.quit();
        });
        QTimer::singleShot(kGardeMs, &boucle, &QEventLoop::quit);
        boucle.exec();
        if (!fait) break;
    }
    return r;
}

std::vector<double> Questions(QTcpSocket& s) {
    std::vector<double> v;
    for (int i = 0; i < kQuestions; ++i) {
        const double ms = AllerRetour(s, "*IDN?\n");
        if (ms < 0) break;
        v.push_back(ms);
    }
    return v;
}

// Lines of 128 measures, two always waiting at the server: each answer sends the next.
class Mesures {
  public:
    explicit Mesures(QTcpSocket& s) : s_(s) {
        ligne_ = "MEAS? A";
        for (int i = 1; i < 128; ++i) ligne_ += ";MEAS? A";
        ligne_ += "\n";
        QObject::connect(&s_, &QTcpSocket::readyRead, [this] { Lu(); });
    }
    void Demarre() {
        actif_ = true;
        for (; enVol_ < 2; ++enVol_) s_.write(ligne_);
    }
    void Arrete() { actif_ = false; }
    int EnVol() const { return enVol_; }
    int Repondues() const { return repondues_; }

  private:
    void Lu() {
        while (s_.canReadLine()) {
            s_.readLine();
            --enVol_;
            ++repondues_;
            if (actif_) {
                s_.write(ligne_);
                ++enVol_;
            }
        }
    }
    QTcpSocket& s_;
    QByteArray ligne_;
    bool actif_ = false;
    int enVol_ = 0;
    int repondues_ = 0;
};

// *IDN? again and again on a plain blocking socket of a thread of its own, as a script in
// another process asks: each answer timed where it arrives, whatever the window's loop does.
class Sonde {
  public:
    explicit Sonde(uint16_t port) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        int oui = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &oui, sizeof oui);
    }
    ~Sonde() {
        Arrete();
        ::close(fd_);
    }
    bool Connecte() const { return ok_; }
    void Demarre() {
        actif_ = true;
        fil_ = std::thread([this] {
            Interroge();
            fini_ = true;
        });
    }
    // Stops after the query under way, the window's loop running meanwhile to answer it; the
    // times measured.
    std::vector<double> Arrete() {
        actif_ = false;
        if (fil_.joinable()) {
            RunEventsUntil([this] { return fini_.load(); }, kGardeMs, 1);
            fil_.join();
        }
        return temps_;
    }

  private:
    void Interroge() {
        while (actif_) {
            const auto t0 = std::chrono::steady_clock::now();
            if (send(fd_, "*IDN?\n", 6, MSG_NOSIGNAL) != 6) return;
            char c = 0;
            do {
                if (recv(fd_, &c, 1, 0) != 1) return;
            } while (c != '\n');
            const std::chrono::duration<double, std::milli> ms =
                std::chrono::steady_clock::now() - t0;
            temps_.push_back(ms.count());
        }
    }
    int fd_ = -1;
    bool ok_ = false;
    std::atomic<bool> actif_{false}, fini_{false};
    std::thread fil_;
    std::vector<double> temps_;
};

// The program from "Cycle unique" to its end; -1 when it did not end in time.
double Programme() {
    QElapsedTimer t;
    t.start();
    Form7->ButtonDepartSequence->click();
    if (!RunEventsUntil([] { return !Form7->Timer->enabled(); }, 30000, 1)) return -1;
    return MsOf(t);
}

// A step key press as input comes: posted to the window's loop from another thread at a moment
// of its own, whatever the loop is doing then, and timed from there to the end of its click (the
// wait for the loop, then the key's own exchange).
double Touche(QToolButton* touche, int decalageMs) {
    std::atomic<bool> fait{false};
    double ms = -1;
    std::thread fil([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(decalageMs));
        const auto poste = std::chrono::steady_clock::now();
        QMetaObject::invokeMethod(
            touche,
            [&, poste] {
                touche->click();
                const std::chrono::duration<double, std::milli> d =
                    std::chrono::steady_clock::now() - poste;
                ms = d.count();
                fait = true;
            },
            Qt::QueuedConnection);
    });
    const bool ok = RunEventsUntil([&] { return fait.load(); }, kGardeMs, 1);
    fil.join();
    return ok ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const BenchOptions options = ParseBenchOptions(argc, argv);
    const int tours = options.Runs(5);
    const int secondesCpu = options.CpuSeconds(20);
    const int fenetresCpu = options.CpuRuns(3);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application app(argc, argv);
    BenchProgram program;
    if (!program.StartConnected()) return 1;
    if (!Serveur->Demarre(QStringLiteral("127.0.0.1"), 0)) return 1;
    QTcpSocket client, inondeur;
    if (!Relie(client) || !Relie(inondeur)) {
        std::fprintf(stderr, "the clients could not connect\n");
        return 1;
    }
    Flot flot(inondeur);

    for (int tour = 0; tour < tours; ++tour) {
        const std::vector<double> seul = Questions(client);
        flot.Demarre();
        const uint64_t lignesAvant = Serveur->LignesExecutees();
        const std::vector<double> inonde = Questions(client);
        const std::vector<double> retards = Retards();
        const uint64_t lignesFlot = Serveur->LignesExecutees() - lignesAvant;
        flot.Arrete();
        RunEventsUntil([&] { return inondeur.bytesToWrite() == 0; }, kGardeMs, 1);
        RunEventsFor(200);  // the rest of the flood runs out
        if (seul.size() != kQuestions || inonde.size() != kQuestions ||
            retards.size() != kRetards) {
            std::fprintf(stderr, "a query or a timer was not answered in %d ms\n", kGardeMs);
            return 1;
        }
        const Summary a = Summarize(seul), b = Summarize(inonde), r = Summarize(retards);
        std::printf(
            "*IDN? to its answer, %d queries: alone median %.3f ms (%.3f .. %.3f); beside a "
            "flood median %.3f ms (%.3f .. %.3f), %llu flood lines run meanwhile; zero-time timer "
            "during the flood median %.3f ms, worst %.3f ms\n",
            kQuestions, a.median, a.min, a.max, b.median, b.min, b.max,
            static_cast<unsigned long long>(lignesFlot), r.median, r.max);
        double totalSeul = 0;
        for (double ms : seul) totalSeul += ms;
        const double parSeconde = kQuestions / (totalSeul / 1000.0);
        std::printf("*IDN? round trips, one after the other: %.0f per second\n", parSeconde);
        Figure("remote.idn_alone", "*IDN? to its answer, alone", "ms", "<2", a.median);
        Figure("remote.idn_per_s", "*IDN? round trips per second, one client", "/s", ">=1000",
               parSeconde);
        Figure("remote.idn_flood", "*IDN? to its answer, beside a flood", "ms", "<5", b.median);
        Figure("remote.idn_flood_worst", "*IDN? to its answer, beside a flood, worst", "ms", "-",
               b.max);
        Figure("remote.loop_flood_worst", "zero-time timer during a flood, worst", "ms", "<20",
               r.max);

        // A script's setpoint and read-back: PyVISA as it comes against a raw socket without
        // Nagle, the supply unpaced so that the transport's share shows.
        std::vector<double> pyvisa, brut;
        if (!PairesPyvisa(pyvisa, brut)) return 1;
        const Summary pv = Summarize(pyvisa), br = Summarize(brut);
        std::printf(
            "VOLT + MEAS?, %d pairs each: default PyVISA median %.3f ms (%.3f .. %.3f), raw "
            "socket with TCP_NODELAY median %.3f ms (%.3f .. %.3f)\n",
            kPaires, pv.median, pv.min, pv.max, br.median, br.min, br.max);
        Figure("remote.pyvisa_pair_over_raw",
               "VOLT + MEAS?, default PyVISA over a raw socket with TCP_NODELAY", "ms", "<=2",
               pv.median - br.median);
        Figure("remote.pyvisa_pair", "VOLT + MEAS?, default PyVISA", "ms", "-", pv.median);

        // A remote setpoint against the same setpoint from a key, both at the line's speed.
        program.supply.with([](alimsim::Engine& e) { return e.faults().pace9600 = true; });
        std::vector<double> distant, touche;
        for (int i = 0; i < kConsignes; ++i) {
            const double ms =
                AllerRetour(client, i % 2 == 0 ? "APPL B,3.4;*OPC?\n" : "APPL B,3.3;*OPC?\n");
            if (ms < 0) return 1;
            distant.push_back(ms);
            QElapsedTimer t;
            t.start();
            (i % 2 == 0 ? Form1->ButtonAdd1 : Form1->ButtonSub1)->click();
            touche.push_back(MsOf(t));
        }
        program.supply.with([](alimsim::Engine& e) { return e.faults().pace9600 = false; });
        const Summary d = Summarize(distant), k = Summarize(touche);
        std::printf(
            "setpoint, paced 9600 baud, %d each: remote median %.2f ms (%.2f .. %.2f), step key "
            "median %.2f ms (%.2f .. %.2f); line time %.2f ms\n",
            kConsignes, d.median, d.min, d.max, k.median, k.min, k.max, kLigneApplMs);
        Figure("remote.appl_over_line", "remote APPL to *OPC? answer (9600 baud) over line time",
               "ms", "<=2", d.median - kLigneApplMs);
        Figure("remote.setpoint_over_key", "remote setpoint (9600 baud) over a step key's", "ms",
               "<=2", d.median - k.median);
    }

    // Remote exchanges beside a program run and beside the panel, at the line's speed.
    program.supply.with([](alimsim::Engine& e) { return e.faults().pace9600 = true; });
    if (!ShowExposed(Form7)) return 1;
    SetList(TenthEvents(30));
    Mesures mesures(inondeur);
    for (int tour = 0; tour < tours; ++tour) {
        const double calme = Programme();
        mesures.Demarre();
        if (!RunEventsUntil([&] { return mesures.Repondues() > 0; }, kGardeMs, 1)) return 1;
        // *IDN? again and again from a third client while the program runs beside the flood.
        Sonde sonde(Serveur->Port());
        if (!sonde.Connecte()) return 1;
        sonde.Demarre();
        const double inonde = Programme();
        const std::vector<double> identites = sonde.Arrete();
        mesures.Arrete();
        if (!RunEventsUntil([&] { return mesures.EnVol() == 0; }, 3 * kGardeMs, 1)) return 1;
        if (calme < 0 || inonde < 0 || identites.empty()) return 1;
        const Summary id = Summarize(identites);
        std::printf(
            "30 x 0.1 s program (9600 baud): quiet %.1f ms, beside lines of 128 MEAS? %.1f ms; "
            "*IDN? meanwhile median %.2f ms, worst %.2f ms (%zu queries)\n",
            calme, inonde, id.median, id.max, identites.size());
        Figure("remote.program_flood_over_quiet",
               "30 x 0.1 s program beside MEAS? x128 lines (9600 baud), over quiet", "ms", "<=200",
               inonde - calme);
        Figure("remote.idn_beside_meas", "*IDN? beside MEAS? x128 lines (9600 baud), worst", "ms",
               "<50", id.max, "worst");
    }
    Form7->hide();

    // A step key beside 400 setpoints a client sent at once: the server restarted each round so
    // that what is left of them is dropped.
    for (int tour = 0; tour < tours; ++tour) {
        std::vector<double> seule, cote;
        for (int i = 0; i < 10; ++i)
            seule.push_back(Touche(i % 2 ? Form1->ButtonSub1 : Form1->ButtonAdd1, 3 * i));
        QTcpSocket rafale;
        if (!Relie(rafale)) return 1;
        QByteArray lignes;
        for (int i = 0; i < 400; ++i) lignes += i % 2 ? "APPL B,3.3\n" : "APPL B,3.4\n";
        const uint64_t avant = Serveur->LignesExecutees();
        rafale.write(lignes);
        rafale.flush();
        if (!RunEventsUntil([&] { return Serveur->LignesExecutees() > avant; }, kGardeMs, 1))
            return 1;
        for (int i = 0; i < 10; ++i)
            cote.push_back(Touche(i % 2 ? Form1->ButtonSub1 : Form1->ButtonAdd1, 3 * i));
        const uint64_t pendant = Serveur->LignesExecutees() - avant;
        Serveur->Arrete();
        if (!Serveur->Demarre(QStringLiteral("127.0.0.1"), 0)) return 1;
        client.abort();
        inondeur.abort();
        if (!Relie(client) || !Relie(inondeur)) return 1;
        for (double ms : seule)
            if (ms < 0) return 1;
        for (double ms : cote)
            if (ms < 0) return 1;
        const Summary a = Summarize(seule), b = Summarize(cote);
        std::printf(
            "step key (9600 baud): alone median %.2f ms (worst %.2f), beside 400 remote APPL "
            "median %.2f ms (worst %.2f), %llu of them run meanwhile; remote APPL line time "
            "%.2f ms\n",
            a.median, a.max, b.median, b.max, static_cast<unsigned long long>(pendant),
            kLigneApplMs);
        Figure("remote.key_beside_appl_over_alone",
               "step key beside 400 remote APPL (9600 baud), worst, over the key alone", "ms",
               "<40", b.max - a.median, "worst");
        Figure("remote.key_beside_appl_worst", "step key beside 400 remote APPL (9600 baud), worst",
               "ms", "-", b.max);
    }
    program.supply.with([](alimsim::Engine& e) { return e.faults().pace9600 = false; });

    // The same idle program with the server off, then on with silent clients, in turns so that
    // a drift of the machine's load falls on both.
    client.disconnectFromHost();
    inondeur.disconnectFromHost();
    for (int i = 0; i < fenetresCpu; ++i) {
        Serveur->Arrete();
        RunEventsFor(200);
        double avant = program.ProgramCpuSeconds();
        double avantFil = CpuFilSecondes();
        RunEventsFor(secondesCpu * 1000);
        const double sans = (program.ProgramCpuSeconds() - avant) / secondesCpu * 100;
        const double sansFil = (CpuFilSecondes() - avantFil) / secondesCpu * 100;

        if (!Serveur->Demarre(QStringLiteral("127.0.0.1"), 0)) return 1;
        std::vector<std::unique_ptr<QTcpSocket>> muets;
        for (int k = 0; k < kClientsMuets; ++k) {
            muets.push_back(std::make_unique<QTcpSocket>());
            if (!Relie(*muets.back())) return 1;
        }
        RunEventsFor(200);  // the status bar's repaint for the new clients is not idling
        avant = program.ProgramCpuSeconds();
        avantFil = CpuFilSecondes();
        RunEventsFor(secondesCpu * 1000);
        const double avec = (program.ProgramCpuSeconds() - avant) / secondesCpu * 100;
        const double avecFil = (CpuFilSecondes() - avantFil) / secondesCpu * 100;
        std::printf(
            "CPU, connected and idle, %d s: server off %.3f %% (window thread %.4f %%), on with "
            "%d silent clients %.3f %% (window thread %.4f %%) of one core\n",
            secondesCpu, sans, sansFil, kClientsMuets, avec, avecFil);
        Figure("cpu.idle_server_off", "CPU, connected and idle, server off", "% core", "<1", sans);
        Figure("cpu.idle_server_on", "CPU, connected and idle, server on, 4 silent clients",
               "% core", "<1", avec);
        Figure("cpu.idle_server_increase", "CPU of the idle server, window thread: on less off",
               "% core", "<0.05", avecFil - sansFil);
    }
    if (Form1->Connecte != 1 || program.boxes.count() != 0) {
        std::fprintf(stderr, "the link fell or a box came up\n");
        return 1;
    }
    return 0;
}
