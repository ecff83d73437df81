// alimsim: serves the simulated supply on a pseudo-terminal, prints its device path, shows the
// supply's state on one status line and takes fault commands on standard input.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "alimsim/server.h"

namespace {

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
    "  garbage on|off      réponses remplacées par du charabia\n"
    "  overlong on|off     réponses trop longues\n"
    "  short A|B|C|AB|...|none  sorties en court-circuit\n"
    "  refusestore on|off  mémorisation refusée (\"Erreur\")\n"
    "  pace on|off         rythme réel de la ligne\n"
    "  hangup              raccroche la ligne\n"
    "  state               état complet\n"
    "  help                ce texte\n"
    "  quit                fin\n";

constexpr int kMaxDelayMs = 60000;

int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(signalPipe[1], &byte, 1);
}

// One status line that command output scrolls above; rewritten in place on a terminal.
class Display {
  public:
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

    std::mutex mutex_;
    FILE* statusOut_;
    bool rewrite_;
    std::string status_;
};

std::string volts(char sign, uint32_t tenths) {
    char text[32];
    std::snprintf(text, sizeof text, "%c%u.%u V", sign, tenths / 10, tenths % 10);
    return text;
}

std::string shorted(uint8_t mask) {
    std::string letters;
    for (int i = 0; i < 3; ++i) {
        if (mask & (1u << i)) letters.push_back(static_cast<char>('A' + i));
    }
    return letters.empty() ? "-" : letters;
}

// Control bytes shown as escapes so the status line stays one line.
std::string printable(const std::string& bytes) {
    std::string text;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7f) {
            text.push_back(static_cast<char>(c));
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            text += escape;
        }
    }
    return text;
}

std::string faultList(const alimsim::Faults& f) {
    std::string list;
    auto add = [&](bool on, const std::string& name) {
        if (!on) return;
        if (!list.empty()) list += ", ";
        list += name;
    };
    add(f.silent, "silence");
    add(f.noEcho, "sans écho");
    add(f.answerDelayMs > 0, "délai " + std::to_string(f.answerDelayMs) + " ms");
    add(f.garbage, "charabia");
    add(f.overlong, "trop long");
    add(f.refuseStore, "mémorisation refusée");
    add(f.pace9600, "9600 bauds");
    return list;
}

struct Snapshot {
    alimsim::State state;
    alimsim::Faults faults;
};

Snapshot snapshot(alimsim::PtyServer& server) {
    return server.with([](alimsim::Engine& e) { return Snapshot{e.state(), e.faults()}; });
}

std::string statusLine(const Snapshot& s, const std::string& lastCommand, bool serving) {
    std::string line;
    for (int i = 0; i < 3; ++i) {
        const alimsim::Output& out = s.state.out[i];
        line +=
            std::string(1, static_cast<char>('A' + i)) + " " + volts(out.sign, out.value) + "  ";
    }
    line += std::string("sel ") + s.state.selection;
    line += s.state.keypadLocked ? "  clavier verrouillé" : "  clavier libre";
    line += "  cc: " + shorted(s.state.shortMask);
    const std::string faults = faultList(s.faults);
    if (!faults.empty()) line += "  [" + faults + "]";
    if (!lastCommand.empty()) line += "  < " + lastCommand;
    if (!serving) line += "  LIGNE RACCROCHÉE";
    return line;
}

std::string fullState(const Snapshot& s, const std::string& path, bool serving,
                      unsigned long commandCount) {
    std::ostringstream text;
    for (int i = 0; i < 3; ++i) {
        const alimsim::Output& out = s.state.out[i];
        text << static_cast<char>('A' + i) << " : " << volts(out.sign, out.value) << " (mémorisé "
             << volts(out.storedSign, out.storedValue) << ")\n";
    }
    const alimsim::Faults& f = s.faults;
    text << "sélection : " << s.state.selection << (s.state.selectionStored ? " (mémorisée)" : "")
         << "\n"
         << "clavier : " << (s.state.keypadLocked ? "verrouillé" : "libre") << "\n"
         << "cc : " << shorted(s.state.shortMask) << "\n"
         << "défauts : silent " << f.silent << ", noecho " << f.noEcho << ", delay "
         << f.answerDelayMs << " ms, garbage " << f.garbage << ", overlong " << f.overlong
         << ", refusestore " << f.refuseStore << ", pace " << f.pace9600 << "\n"
         << "ligne : " << path << (serving ? " (en service)" : " (raccrochée)") << "\n"
         << "commandes reçues : " << commandCount << "\n";
    return text.str();
}

bool parseSwitch(const std::string& word, bool& value) {
    if (word == "on") {
        value = true;
        return true;
    }
    if (word == "off") {
        value = false;
        return true;
    }
    return false;
}

bool parseShort(const std::string& word, uint8_t& mask) {
    if (word == "none" || word == "-") {
        mask = 0;
        return true;
    }
    uint8_t bits = 0;
    for (char c : word) {
        const char letter = (c >= 'a' && c <= 'c') ? static_cast<char>(c - 'a' + 'A') : c;
        if (letter < 'A' || letter > 'C') return false;
        bits |= static_cast<uint8_t>(1u << (letter - 'A'));
    }
    if (bits == 0) return false;
    mask = bits;
    return true;
}

bool parseDelay(const std::string& word, int& ms) {
    if (word.empty() || word.size() > 6) return false;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
    }
    const int value = std::atoi(word.c_str());
    if (value > kMaxDelayMs) return false;
    ms = value;
    return true;
}

class Simulator {
  public:
    bool start(bool paced) {
        server_.with([&](alimsim::Engine& e) { e.faults().pace9600 = paced; });
        server_.setOnCommand([this] { onCommand(); });
        return server_.start();
    }

    const std::string& path() const { return server_.devicePath(); }

    void refresh() { display_.status(statusLine(snapshot(server_), lastCommand(), serving())); }

    // Returns false on quit.
    bool execute(const std::string& line) {
        std::istringstream words(line);
        std::string verb, arg, extra;
        words >> verb >> arg >> extra;
        if (verb.empty()) return true;
        if (!extra.empty()) return complain(line);
        if (verb == "quit" || verb == "exit") return false;
        if (verb == "help") {
            display_.print(kUsage);
        } else if (verb == "state") {
            display_.print(fullState(snapshot(server_), path(), serving(), commandCount()));
        } else if (verb == "hangup") {
            server_.hangUp();
        } else if (!setFault(verb, arg)) {
            return complain(line);
        }
        refresh();
        return true;
    }

    void stop() {
        server_.stop();
        display_.finish();
    }

  private:
    bool setFault(const std::string& verb, const std::string& arg) {
        return server_.with([&](alimsim::Engine& e) {
            alimsim::Faults& f = e.faults();
            if (verb == "silent") return parseSwitch(arg, f.silent);
            if (verb == "noecho") return parseSwitch(arg, f.noEcho);
            if (verb == "garbage") return parseSwitch(arg, f.garbage);
            if (verb == "overlong") return parseSwitch(arg, f.overlong);
            if (verb == "refusestore") return parseSwitch(arg, f.refuseStore);
            if (verb == "pace") return parseSwitch(arg, f.pace9600);
            if (verb == "delay") return parseDelay(arg, f.answerDelayMs);
            if (verb == "short") return parseShort(arg, e.state().shortMask);
            return false;
        });
    }

    bool complain(const std::string& line) {
        display_.print("commande inconnue : " + line + " (help pour la liste)\n");
        return true;
    }

    // Server thread. The engine's log is emptied here so a long run does not grow it.
    void onCommand() {
        std::string command = server_.with([](alimsim::Engine& e) {
            std::string last = e.commands().empty() ? std::string() : e.commands().back();
            e.clearLog();
            return last;
        });
        {
            std::lock_guard<std::mutex> lock(mutex_);
            lastCommand_ = printable(command);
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
    alimsim::PtyServer server_;  // last, so its thread ends before the rest goes
};

bool writePathFile(const std::string& file, const std::string& path) {
    // Written beside and renamed, so a script waiting for the file never reads half of it.
    const std::string temporary = file + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << path << "\n";
        if (!out.flush()) return false;
    }
    return std::rename(temporary.c_str(), file.c_str()) == 0;
}

bool installSignals() {
    if (pipe(signalPipe) != 0) return false;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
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
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        if (fds[0].revents == 0) continue;
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (!pending.empty() && !sim.execute(pending)) return;
            pending.clear();
            fds[0].fd = -1;
            continue;
        }
        pending.append(buffer, static_cast<size_t>(n));
        size_t end;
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
    std::fprintf(stdout, "%s\n", sim.path().c_str());
    std::fflush(stdout);
    sim.refresh();
    commandLoop(sim);
    sim.stop();
    return 0;
}
