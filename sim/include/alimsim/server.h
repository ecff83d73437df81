// Serves an Engine on a pseudo-terminal from a thread of its own: the peer that the program's
// serial stand-in opens by its device path.
#pragma once
#include <time.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "alimsim/engine.h"

namespace alimsim {

class PtyServer {
  public:
    PtyServer();
    ~PtyServer();
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    // Opens the pseudo-terminal (raw, its terminal side held open by the server so the line
    // does not hang up before the program opens it) and starts serving. Returns false on
    // error; true at once when already serving. After stop() or hangUp() it opens a new line.
    bool start();
    // Ends serving and closes everything; idempotent. Not from the onCommand callback.
    void stop();
    const std::string& devicePath() const { return path_; }

    // Runs f on the engine under the server's lock (state, faults, scripted answers), then
    // wakes the server so that a fault it applies itself (the babble) starts at once.
    template <typename F>
    auto with(F&& f) {
        const Waker waker{*this};  // destroyed after the lock is released
        std::lock_guard<std::mutex> lock(mutex_);
        return f(engine_);
    }
    std::vector<std::string> commands();
    std::string rawReceived();
    void clearLog();

    // Writes bytes to the line now, unasked (stale input for the program to purge). Returns
    // once they are written, so they are on the line before the caller's next step.
    void inject(const std::string& bytes);
    // Closes the line: every later read or write of the program fails. The server thread
    // ends; the engine and its logs stay readable.
    void hangUp();
    // Closes the line as hangUp() does once `bytes` more bytes have come in and been echoed,
    // before anything is answered to the last of them: the supply gone in the middle of an
    // exchange, at the byte the caller picks (the CR of a command: between echo and answer).
    // The closing pseudo-terminal may drop echoes not yet read, as a line pulled mid-byte
    // would. 0 cancels; start() and stop() cancel too.
    void hangUpAfter(int bytes);
    bool serving();

    // Called from the server thread after each complete command (for status displays). Returns
    // once a call in progress has ended, so what the old callback uses may go away after it.
    // Not from the callback itself.
    void setOnCommand(std::function<void()> callback);

  private:
    struct Waker {
        PtyServer& server;
        ~Waker() { server.wake(); }
    };

    void run();
    bool babbling();
    void babble();
    void wake();
    bool serviceRequests();
    bool handleByte(char c);
    bool waitInterruptibly(int ms);
    void writeLine(const std::string& bytes, bool paced, const timespec& notBefore);
    // Late bytes (echoes and answers of a slow link) go out in order at their moment, while
    // the thread goes on reading.
    void writeLater(const std::string& bytes, const timespec& due);
    void writeDue();
    int msUntilNextDue() const;
    void closeLine();

    // Line model for pacing: when the last received byte and the last sent byte are complete.
    timespec rxDone_ = {0, 0};
    timespec txDone_ = {0, 0};
    bool expectNext_ = false;  // paced: the next character of a command is due any moment
    long deliveryNs_ = 0;      // the pseudo-terminal's own hand-over time, kept out of line time
    std::condition_variable injected_;
    std::string injectQueue_;
    uint64_t injectTicket_ = 0;
    uint64_t injectDone_ = 0;
    bool stopRequested_ = false;
    bool hangUpRequested_ = false;
    int hangUpCountdown_ = 0;     // bytes still to take before hanging up; 0: none planned
    timespec lastJunk_ = {0, 0};  // when the babble last sent a byte
    struct LateBytes {
        timespec due;
        std::string bytes;
    };
    std::vector<LateBytes> late_;  // oldest first, due moments never decreasing

    Engine engine_;
    std::mutex mutex_;
    std::thread thread_;
    std::string path_;
    int master_ = -1;
    int slave_ = -1;
    int wake_[2] = {-1, -1};
    bool running_ = false;
    std::mutex callbackMutex_;  // held while the callback runs; guards onCommand_
    std::function<void()> onCommand_;
};

}  // namespace alimsim
