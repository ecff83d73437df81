// A safety net for tests that hand a FIFO to code that must not wait on it: after a grace
// period it keeps opening the FIFO's writing end and closing it again, so that every reader
// stuck in open(2) comes free with an empty file and the test fails on what it asserts instead
// of hanging. Code that never blocks is unaffected whether or not a release comes.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>

class FifoRelease {
  public:
    explicit FifoRelease(std::string path,
                         std::chrono::milliseconds grace = std::chrono::seconds(3))
        : path_(std::move(path)), thread_([this, grace] { run(grace); }) {}
    ~FifoRelease() {
        stop_ = true;
        thread_.join();
    }
    FifoRelease(const FifoRelease&) = delete;
    FifoRelease& operator=(const FifoRelease&) = delete;

  private:
    void run(std::chrono::milliseconds grace) {
        const auto start = std::chrono::steady_clock::now();
        constexpr auto kStep = std::chrono::milliseconds(20);
        while (!stop_) {
            std::this_thread::sleep_for(kStep);
            if (std::chrono::steady_clock::now() - start < grace) continue;
            // Fails with ENXIO while nobody has the reading end open.
            const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) close(fd);
        }
    }

    std::string path_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
