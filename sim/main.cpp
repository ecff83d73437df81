// alimsim: serves the simulated supply on a pseudo-terminal, prints its device path, shows the
// supply's state on one status line and takes fault commands on standard input.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>

#include "alimsim/commands.h"
#include "alimsim/report.h"
#include "alimsim/server.h"

namespace {

// Goes to standard output for --help and the help command, and to standard error after an unknown
// option. The commands themselves are parsed in runCommand, so a change there has to be repeated
// in this text by hand.
constexpr const char* kUsage =
    "usage: alimsim [--pace] [--path-file FICHIER] [--help]\n"
    "\n"
    "Ouvre un pseudo-terminal, écrit son chemin sur la première ligne de la sortie standard\n"
    "et y sert l'alimentation simulée jusqu'à quit, SIGINT ou SIGTERM. La fin de l'entrée\n"
    "standard (lancement en arrière-plan avec </dev/null) ne l'arrête pas.\n"
    "\n"
    "  --pace              démarre au rythme réel de la ligne (9600 bauds)\n"
    "  --path-file FICHIER écrit aussi le chemin dans FICHIER\n"
    "  --help              ce texte\n"
    "\n"
    "Commandes sur l'entrée standard, une par ligne :\n"
    "  silent on|off       ni écho ni réponse\n"
    "  noecho on|off       réponses sans écho\n"
    "  delay MS            attente avant chaque réponse\n"
    "  echodelay MS        chaque écho, et la réponse après lui, en retard (liaison lente)\n"
    "  garbage on|off      réponses remplacées par du charabia\n"
    "  overlong on|off     réponses trop longues\n"
    "  short A|B|C|AB|...|none  sorties en court-circuit\n"
    "  refusestore on|off  mémorisation refusée (\"Erreur\")\n"
    "  pace on|off         rythme réel de la ligne\n"
    "  babble on|off       ligne bavarde : du charabia sans fin, jamais d'invite\n"
    "  hangup              raccroche la ligne : le programme qui l'a ouverte la trouve\n"
    "                      perdue à son échange suivant ; l'alimentation, dans son état,\n"
    "                      est aussitôt servie sur une nouvelle ligne, dont le chemin est\n"
    "                      écrit sur la sortie standard (et dans --path-file)\n"
    "  state               état complet\n"
    "  help                ce texte\n"
    "  quit                fin\n";

// A self-pipe: onSignal writes to end 1 and commandLoop polls end 0, which turns a signal into an
// ordinary poll event.
int signalPipe[2] = {-1, -1};

// Restricted to write(), which is async-signal-safe; stdio, locks or a call into Simulator could
// deadlock here. The value of the byte is irrelevant, since commandLoop only checks that something
// arrived.
void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(signalPipe[1], &byte, 1);
}

// One status line that command output scrolls above; rewritten in place on a terminal.
class Display {
  public:
    // With standard output redirected, the status goes to standard error, so a script reading the
    // output gets only the path and the printed text. The two can differ: with only standard
    // output redirected, the status is still redrawn in place on the terminal.
    Display() {
        if (isatty(STDOUT_FILENO)) {
            statusOut_ = stdout;
        } else {
            statusOut_ = stderr;
        }
        rewrite_ = isatty(fileno(statusOut_)) != 0;
    }

    void status(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        status_ = text;
        drawStatus();
    }

    // The text must end with a newline: on a terminal the status is redrawn from column 0 and
    // would otherwise wipe the last line printed. Off a terminal the status is not repeated.
    void print(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        clearStatus();
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
        if (rewrite_) drawStatus();
    }

    void finish() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (rewrite_ && !status_.empty()) std::fputs("\n", statusOut_);
        std::fflush(statusOut_);
    }

  private:
    // Call with mutex_ held. The escape after the text erases what a longer previous status left
    // to its right.
    void drawStatus() {
        if (rewrite_) {
            std::fprintf(statusOut_, "\r%s\033[K", status_.c_str());
        } else {
            std::fprintf(statusOut_, "%s\n", status_.c_str());
        }
        std::fflush(statusOut_);
    }

    void clearStatus() {
        if (rewrite_) std::fputs("\r\033[K", statusOut_);
    }

    // Guards status_ and keeps clear, print and redraw together, as the main thread and the server
    // thread both draw.
    std::mutex mutex_;
    FILE* statusOut_;
    bool rewrite_;
    std::string status_;
};

bool writePathFile(const std::string& file, const std::string& path);

// State and faults are copied under one hold of the server's lock, so they belong to the same
// moment and can be formatted after it is released.
alimsim::Snapshot snapshot(alimsim::PtyServer& server) {
    return server.with([](alimsim::Engine& e) { return alimsim::Snapshot{e.state(), e.faults()}; });
}

// Used from two threads: the main thread runs execute() and the server thread runs onCommand().
// mutex_ covers only the last command and the count, and is released before the server or the
// display is called; keep it so, to rule out a lock cycle.
class Simulator {
  public:
    bool start(bool paced) {
        // Pace and callback are set before the line opens, so the very first byte is paced and the
        // very first command counted.
        server_.with([&](alimsim::Engine& e) { e.faults().pace9600 = paced; });
        server_.setOnCommand([this] { onCommand(); });
        return server_.start();
    }

    const std::string& path() const { return server_.devicePath(); }

    void refresh() {
        display_.status(alimsim::statusLine(snapshot(server_), lastCommand(), serving()));
    }

    // Returns false on quit.
    bool execute(const std::string& line) {
        using alimsim::CommandResult;
        // The command changes the engine between two received bytes. The server's lock is released
        // before the switch, which matters because hangUp(), serving() and snapshot() take that
        // same non-recursive lock.
        const CommandResult result =
            server_.with([&](alimsim::Engine& e) { return alimsim::runCommand(line, e); });
        switch (result) {
            case CommandResult::Empty:
                return true;
            case CommandResult::Quit:
                return false;
            // Nothing changed in the supply, so this returns without the refresh that the handled
            // commands get below.
            case CommandResult::Unknown:
                display_.print("commande inconnue : " + line + " (help pour la liste)\n");
                return true;
            case CommandResult::Help:
                display_.print(kUsage);
                break;
            case CommandResult::State:
                display_.print(
                    alimsim::fullState(snapshot(server_), path(), serving(), commandCount()));
                break;
            case CommandResult::HangUp:
                hangUpAndServeAnew();
                break;
            case CommandResult::Applied:
                break;
        }
        refresh();
        return true;
    }

    void stop() {
        // Joins the server thread first, so no callback can draw a status after finish() has ended
        // the line.
        server_.stop();
        display_.finish();
    }

    void setPathFile(const std::string& file) { pathFile_ = file; }

  private:
    // The old line goes down for good: whoever holds it open sees it lost at its next exchange,
    // and its path goes away with it. The supply, its state and its faults as they are, is then
    // served on a fresh line, under another path while anyone still holds the old one.
    void hangUpAndServeAnew() {
        // A copy, not a reference: start() overwrites the string that path() refers to, and the
        // message below needs both names.
        const std::string old = path();
        // False when an earlier attempt found no new line. There is then nothing to hold or hang
        // up, hangUp() returns at once, and this call is simply another try at start().
        const bool wasServing = serving();
        // Held across the change so that the fresh line cannot take the old one's number.
        const int holder = wasServing ? open(old.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
        // Returns only once the server thread has ended, so start() sees a server that is not
        // running and opens a new line instead of returning early.
        server_.hangUp();
        const bool fresh = server_.start();
        if (holder >= 0) close(holder);
        std::string text = wasServing ? "ligne " + old + " raccrochée" : "aucune ligne en service";
        if (!fresh) {
            display_.print(text +
                           " ; impossible d'ouvrir une nouvelle ligne (hangup pour "
                           "réessayer)\n");
            return;
        }
        text += " ; nouvelle ligne : " + path();
        // Written before the new path is printed, as at startup. A failure here is only reported,
        // because the new line is already being served.
        if (!pathFile_.empty() && !writePathFile(pathFile_, path()))
            text += " (impossible d'écrire " + pathFile_ + ")";
        display_.print(text + "\n");
    }

    // Server thread. The engine's log is emptied here so a long run does not grow it.
    void onCommand() {
        // Runs after the answer has been written, with the engine's lock free. The last command is
        // copied before clearLog() empties the list, both under one lock so nothing slips in
        // between.
        std::string command = server_.with([](alimsim::Engine& e) {
            std::string last = e.commands().empty() ? std::string() : e.commands().back();
            e.clearLog();
            return last;
        });
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Escaped because the bytes come from the peer: a raw ESC or CR would move the cursor
            // and spoil the status line.
            lastCommand_ = alimsim::printable(command);
            // Counted here because the engine's log, emptied on each call, cannot give a total.
            ++commandCount_;
        }
        refresh();
    }

    std::string lastCommand() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lastCommand_;
    }

    unsigned long commandCount() {
        std::lock_guard<std::mutex> lock(mutex_);
        return commandCount_;
    }

    bool serving() { return server_.serving(); }

    Display display_;
    std::mutex mutex_;
    std::string lastCommand_;
    unsigned long commandCount_ = 0;
    // Touched by the main thread only, hence without a lock.
    std::string pathFile_;
    alimsim::PtyServer server_;  // last, so its thread ends before the rest goes
};

bool writePathFile(const std::string& file, const std::string& path) {
    // Written beside and renamed, so a script waiting for the file never reads half of it.
    const std::string temporary = file + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << path << "\n";
        // One test covers a failed open, write or flush, since the stream's error state persists.
        // The block then closes the file before it is renamed.
        if (!out.flush()) return false;
    }
    return std::rename(temporary.c_str(), file.c_str()) == 0;
}

bool installSignals() {
    // The pipe comes before the handlers, which write to it.
    if (pipe(signalPipe) != 0) return false;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Output to a closed pipe then fails with an error instead of killing the process.
    signal(SIGPIPE, SIG_IGN);
    return sigaction(SIGINT, &action, nullptr) == 0 && sigaction(SIGTERM, &action, nullptr) == 0;
}

// Serves until quit or a signal; the end of standard input only stops the commands.
void commandLoop(Simulator& sim) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signalPipe[0], POLLIN, 0}};
    std::string pending;
    char buffer[512];
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            // The handler has already filled the pipe, so the next poll returns at once and the
            // signal is seen below.
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        if (fds[0].revents == 0) continue;
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A last line without a newline still counts: input ending in a bare "quit" quits.
            if (!pending.empty() && !sim.execute(pending)) return;
            pending.clear();
            // poll skips a negative descriptor and sets its revents to 0. Left in place, the ended
            // input would be reported again immediately and the loop would spin.
            fds[0].fd = -1;
            continue;
        }
        pending.append(buffer, static_cast<size_t>(n));
        size_t end;
        // A read may carry several lines or part of one: "pace on\nsta" runs the first command and
        // keeps "sta" until "te\n" completes it.
        while ((end = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!sim.execute(line)) return;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool paced = false;
    std::string pathFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--pace") {
            paced = true;
        } else if (arg == "--path-file" && i + 1 < argc) {
            pathFile = argv[++i];
        } else {
            std::fprintf(stderr, "alimsim : option inconnue %s\n%s", arg.c_str(), kUsage);
            return 2;
        }
    }
    // Before the server starts, so a signal during startup waits in the pipe and ends commandLoop
    // at once.
    if (!installSignals()) {
        std::perror("alimsim");
        return 1;
    }
    Simulator sim;
    if (!sim.start(paced)) {
        std::fprintf(stderr, "alimsim : impossible d'ouvrir un pseudo-terminal\n");
        return 1;
    }
    // The file first: whoever has read the first line may go for the file at once.
    if (!pathFile.empty() && !writePathFile(pathFile, sim.path())) {
        std::fprintf(stderr, "alimsim : impossible d'écrire %s\n", pathFile.c_str());
        sim.stop();
        return 1;
    }
    sim.setPathFile(pathFile);
    std::fprintf(stdout, "%s\n", sim.path().c_str());
    // Into a pipe, standard output is fully buffered; a script waiting for the path would not get
    // it without this flush.
    std::fflush(stdout);
    sim.refresh();
    commandLoop(sim);
    sim.stop();
    return 0;
}
