#include "alimsim/server.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace alimsim {
namespace {

constexpr long kNsPerSec = 1000000000L;
// Ten bits (start, eight data, stop) at 9600 baud.
constexpr long kCharNs = 1041667L;
constexpr size_t kReadChunk = 256;
constexpr int kCalibrationRounds = 15;
constexpr int kCalibrationWaitMs = 100;
// What a babbling line carries: neither a prompt nor a NUL, CR or LF, so it never ends an
// answer and every byte of it is kept.
constexpr char kJunk = '#';

timespec now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
}

bool before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

timespec latest(const timespec& a, const timespec& b) { return before(a, b) ? b : a; }

timespec plusNs(timespec t, long ns) {
    t.tv_nsec += ns;
    while (t.tv_nsec >= kNsPerSec) {
        t.tv_nsec -= kNsPerSec;
        ++t.tv_sec;
    }
    while (t.tv_nsec < 0) {
        t.tv_nsec += kNsPerSec;
        --t.tv_sec;
    }
    return t;
}

int msUntil(const timespec& deadline) {
    const timespec t = now();
    if (!before(t, deadline)) return 0;
    const long long ns = (deadline.tv_sec - t.tv_sec) * kNsPerSec + (deadline.tv_nsec - t.tv_nsec);
    return static_cast<int>((ns + 999999) / 1000000);
}

// Paced characters must leave on time to the microsecond, and this machine's sleeps wake late
// by tens of microseconds: sleep to just before the deadline, then spin the short rest. The
// spin is bounded by kSpinNs per paced character and never runs unpaced.
constexpr long kSpinNs = 150000L;

void sleepUntil(const timespec& deadline) {
    const timespec early = plusNs(deadline, -kSpinNs);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &early, nullptr) == EINTR) {
    }
    while (before(now(), deadline)) {
    }
}

void closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// A full input queue on the program's side drops bytes, as an overrun on a real line would.
void writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

long nsBetween(const timespec& a, const timespec& b) {
    return static_cast<long>((b.tv_sec - a.tv_sec) * kNsPerSec + (b.tv_nsec - a.tv_nsec));
}

// The pseudo-terminal takes a while to hand a byte over and wake its reader; that is no line
// time. Measured here from master to terminal side, before anyone else has the line open.
long measureDeliveryNs(int master, int slave) {
    std::vector<long> samples;
    for (int i = 0; i < kCalibrationRounds; ++i) {
        const char byte = 0;
        const timespec sent = now();
        if (write(master, &byte, 1) != 1) break;
        pollfd p = {slave, POLLIN, 0};
        char got;
        if (poll(&p, 1, kCalibrationWaitMs) != 1 || read(slave, &got, 1) != 1) break;
        samples.push_back(nsBetween(sent, now()));
    }
    tcflush(slave, TCIOFLUSH);
    if (samples.empty()) return 0;
    // The quickest hand-over seen: taking away more than the line really spends would bring
    // bytes early, so a slow moment while measuring must not count. Half a character time at
    // most in any case.
    return std::min(*std::min_element(samples.begin(), samples.end()), kCharNs / 2);
}

bool makeRaw(int fd) {
    termios tio;
    if (tcgetattr(fd, &tio) != 0) return false;
    cfmakeraw(&tio);
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

}  // namespace

PtyServer::PtyServer() = default;

PtyServer::~PtyServer() { stop(); }

bool PtyServer::start() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (running_) return true;
    }
    stop();  // leftovers of a line that was hung up

    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    bool ok = master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0;
    char name[128];
    ok = ok && ptsname_r(master_, name, sizeof name) == 0;
    if (ok) {
        path_ = name;
        slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ok = ok && slave_ >= 0 && makeRaw(slave_) &&
         fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK) == 0 &&
         pipe2(wake_, O_CLOEXEC | O_NONBLOCK) == 0;
    if (!ok) {
        stop();
        return false;
    }
    deliveryNs_ = measureDeliveryNs(master_, slave_);
    rxDone_ = txDone_ = timespec{0, 0};
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = true;
    thread_ = std::thread([this] { run(); });
    return true;
}

void PtyServer::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopRequested_ = true;
    }
    wake();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    closeLine();
    closeFd(wake_[0]);
    closeFd(wake_[1]);
    std::lock_guard<std::mutex> lock(mutex_);
    stopRequested_ = false;
    hangUpRequested_ = false;
    hangUpCountdown_ = 0;
    injectQueue_.clear();
    injectDone_ = injectTicket_;
}

bool PtyServer::serving() {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_;
}

std::vector<std::string> PtyServer::commands() {
    std::lock_guard<std::mutex> lock(mutex_);
    return engine_.commands();
}

std::string PtyServer::rawReceived() {
    std::lock_guard<std::mutex> lock(mutex_);
    return engine_.rawReceived();
}

void PtyServer::clearLog() {
    std::lock_guard<std::mutex> lock(mutex_);
    engine_.clearLog();
}

void PtyServer::inject(const std::string& bytes) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!running_ || bytes.empty()) return;
    if (std::this_thread::get_id() == thread_.get_id()) {
        // From the onCommand callback: the server thread is ours already.
        const bool paced = engine_.faults().pace9600;
        lock.unlock();
        writeLine(bytes, paced, now());
        return;
    }
    injectQueue_ += bytes;
    const uint64_t ticket = ++injectTicket_;
    wake();
    injected_.wait(lock, [&] { return injectDone_ >= ticket || !running_; });
}

void PtyServer::hangUp() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!running_) return;
        hangUpRequested_ = true;
    }
    wake();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void PtyServer::hangUpAfter(int bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    hangUpCountdown_ = bytes > 0 ? bytes : 0;
}

void PtyServer::setOnCommand(std::function<void()> callback) {
    std::lock_guard<std::mutex> lock(callbackMutex_);
    onCommand_ = std::move(callback);
}

void PtyServer::wake() {
    if (wake_[1] < 0) return;
    const char byte = 1;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t n = write(wake_[1], &byte, 1);
}

void PtyServer::run() {
    // Pacing deadlines are a millisecond apart; the default 50 us slack would add up.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    pollfd fds[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    char buffer[kReadChunk];
    bool serving = true;
    while (serving) {
        // Paced, the program answers an echo within microseconds with its next character:
        // watching for it briefly keeps this thread's own wake-up out of the line's timing.
        if (expectNext_) {
            const timespec until = plusNs(now(), kSpinNs);
            while (poll(fds, 2, 0) == 0 && before(now(), until)) {
            }
            expectNext_ = false;
        }
        const bool junk = babbling();
        const int late = msUntilNextDue();
        const int wait = junk ? 1 : late;
        if (poll(fds, 2, wait) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents != 0) serving = serviceRequests();
        if (!serving) break;
        if (fds[0].revents & POLLIN) {
            const ssize_t n = read(master_, buffer, sizeof buffer);
            for (ssize_t i = 0; i < n && serving; ++i) serving = handleByte(buffer[i]);
            if (n < 0 && errno != EAGAIN && errno != EINTR) fds[0].fd = -1;
        } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            fds[0].fd = -1;  // nothing more to read; do not spin on it
        }
        if (serving && junk) babble();
        if (serving) writeDue();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
    injected_.notify_all();
}

// Returns false when the thread must end.
bool PtyServer::serviceRequests() {
    char drain[64];
    while (read(wake_[0], drain, sizeof drain) > 0) {
    }
    std::string bytes;
    uint64_t ticket;
    bool paced, stopNow, hangUpNow;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        bytes.swap(injectQueue_);
        ticket = injectTicket_;
        paced = engine_.faults().pace9600;
        stopNow = stopRequested_;
        hangUpNow = hangUpRequested_;
    }
    if (!bytes.empty() && !hangUpNow) writeLine(bytes, paced, now());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        injectDone_ = ticket;
    }
    injected_.notify_all();
    if (hangUpNow) closeLine();
    return !stopNow && !hangUpNow;
}

bool PtyServer::babbling() {
    std::lock_guard<std::mutex> lock(mutex_);
    return engine_.faults().babble;
}

// One junk byte per character time at most, whatever wakes the thread.
void PtyServer::babble() {
    const timespec t = now();
    if (before(t, plusNs(lastJunk_, kCharNs))) return;
    lastJunk_ = t;
    writeLine(std::string(1, kJunk), false, t);
}

bool PtyServer::handleByte(char c) {
    Reply reply;
    bool paced;
    int delayMs;
    int echoDelayMs;
    bool hangUpNow;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        reply = engine_.receive(c);
        paced = engine_.faults().pace9600;
        delayMs = engine_.faults().answerDelayMs;
        echoDelayMs = engine_.faults().echoDelayMs;
        hangUpNow = hangUpCountdown_ > 0 && --hangUpCountdown_ == 0;
    }
    // The byte left the program about one delivery time before it reached us.
    if (paced) rxDone_ = plusNs(latest(plusNs(now(), -deliveryNs_), rxDone_), kCharNs);
    expectNext_ = paced && !reply.echo.empty() && reply.answer.empty();
    if (echoDelayMs > 0 && !hangUpNow) {
        const timespec echoDue = plusNs(now(), static_cast<long>(echoDelayMs) * 1000000L);
        writeLater(reply.echo, echoDue);
        writeLater(reply.answer, plusNs(echoDue, static_cast<long>(delayMs) * 1000000L));
        reply.answer.clear();
    } else {
        writeLine(reply.echo, paced, rxDone_);
    }
    if (hangUpNow) {
        closeLine();
        reply.answer.clear();
    }
    if (!reply.answer.empty()) {
        if (delayMs > 0 && !waitInterruptibly(delayMs)) return false;
        writeLine(reply.answer, paced, delayMs > 0 ? now() : rxDone_);
    }
    if (reply.commandDone) {
        // Outside the engine's lock, so the callback may read the engine.
        std::lock_guard<std::mutex> appel(callbackMutex_);
        if (onCommand_) onCommand_();
    }
    return !hangUpNow;
}

// Waits without going deaf to stop, hang-up and inject; false when told to end.
bool PtyServer::waitInterruptibly(int ms) {
    const timespec deadline = plusNs(now(), static_cast<long>(ms) * 1000000L);
    for (;;) {
        const int left = msUntil(deadline);
        if (left <= 0) return true;
        pollfd fd = {wake_[0], POLLIN, 0};
        const int n = poll(&fd, 1, left);
        if (n > 0 && !serviceRequests()) return false;
    }
}

// Paced, each character is complete one character time after the previous one, and the first
// no earlier than one character time after notBefore.
void PtyServer::writeLine(const std::string& bytes, bool paced, const timespec& notBefore) {
    if (master_ < 0 || bytes.empty()) return;
    if (!paced) {
        writeAll(master_, bytes.data(), bytes.size());
        return;
    }
    timespec deadline = latest(txDone_, notBefore);
    for (char c : bytes) {
        deadline = plusNs(deadline, kCharNs);
        // Written one delivery time early, so that the program has it at the deadline.
        sleepUntil(plusNs(deadline, -deliveryNs_));
        writeAll(master_, &c, 1);
    }
    txDone_ = deadline;
}

void PtyServer::writeLater(const std::string& bytes, const timespec& due) {
    if (bytes.empty()) return;
    // In order: a byte is never due before the one written ahead of it.
    const timespec at = late_.empty() ? due : latest(late_.back().due, due);
    late_.push_back({at, bytes});
}

void PtyServer::writeDue() {
    std::size_t n = 0;
    const timespec t = now();
    while (n < late_.size() && !before(t, late_[n].due)) {
        writeLine(late_[n].bytes, false, t);
        ++n;
    }
    late_.erase(late_.begin(), late_.begin() + static_cast<std::ptrdiff_t>(n));
}

int PtyServer::msUntilNextDue() const { return late_.empty() ? -1 : msUntil(late_.front().due); }

void PtyServer::closeLine() {
    late_.clear();
    // Our own terminal side first: the program sees the hang-up only once the master goes, and
    // by then nothing of ours holds the line (a test counting its descriptors may look at once).
    closeFd(slave_);
    closeFd(master_);
}

}  // namespace alimsim
