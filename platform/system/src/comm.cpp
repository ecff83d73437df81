// Serial ports over termios. Every handle is an id looked up in one table, so a stale, foreign
// or invalid handle makes a call fail instead of reaching freed memory; ids are never reused,
// so a stale handle cannot land on a port opened later.
#include "system/comm.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/serial.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "commplan.h"
#include "system/clock.h"

namespace {

constexpr int kFirstPort = 1;
constexpr int kLastPort = 4;
constexpr int64_t kNoDeadline = -1;

struct Port {
    int fd = -1;
    std::atomic<bool> dead{false};
    std::mutex timeoutsMutex;
    COMMTIMEOUTS timeouts{};

    ~Port() {
        // The tty keeps its exclusive flag while any other descriptor (the peer's) holds it
        // open: clear it, or the next non-root open of the device would fail.
        ioctl(fd, TIOCNXCL);
        flock(fd, LOCK_UN);
        close(fd);
    }
    COMMTIMEOUTS getTimeouts() {
        std::lock_guard<std::mutex> lock(timeoutsMutex);
        return timeouts;
    }
};

using PortPtr = std::shared_ptr<Port>;

std::mutex g_tableMutex;
std::unordered_map<uintptr_t, PortPtr> g_ports;
uintptr_t g_nextId = 0x1000;  // never 0 (null) nor -1 (INVALID_HANDLE_VALUE)

PortPtr findPort(HANDLE h) {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    auto it = g_ports.find(reinterpret_cast<uintptr_t>(h));
    return it == g_ports.end() ? nullptr : it->second;
}

// A port that hung up stays in the table until closed, but every call on it fails.
PortPtr livePort(HANDLE h) {
    PortPtr port = findPort(h);
    return port && !port->dead.load() ? port : nullptr;
}

HANDLE registerPort(PortPtr port) {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    const uintptr_t id = g_nextId++;
    g_ports.emplace(id, std::move(port));
    return reinterpret_cast<HANDLE>(id);
}

// Milliseconds until the nearer deadline, -1 when there is none.
int pollWait(int64_t deadlineA, int64_t deadlineB) {
    int64_t deadline = deadlineA;
    if (deadline == kNoDeadline || (deadlineB != kNoDeadline && deadlineB < deadline)) {
        deadline = deadlineB;
    }
    if (deadline == kNoDeadline) return -1;
    const int64_t left = deadline - MonotonicMs();
    if (left <= 0) return 0;
    return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

bool expired(int64_t deadline) { return deadline != kNoDeadline && MonotonicMs() >= deadline; }

// A deadline that far ahead never comes; it must not wrap into the past.
int64_t deadlineAfter(int64_t start, uint64_t ms) {
    const uint64_t room = static_cast<uint64_t>(INT64_MAX - start);
    return ms > room ? INT64_MAX : start + static_cast<int64_t>(ms);
}

void requestLowLatency(int fd) {
    // USB adapters otherwise hold each received byte for up to 16 ms; a pty refuses the
    // request, which is fine.
    struct serial_struct serial;
    if (ioctl(fd, TIOCGSERIAL, &serial) == 0) {
        serial.flags |= ASYNC_LOW_LATENCY;
        ioctl(fd, TIOCSSERIAL, &serial);
    }
}

bool isPortName(const char* name) {
    return name != nullptr && strlen(name) == 5 && strncmp(name, "Com", 3) == 0 &&
           name[3] >= '0' + kFirstPort && name[3] <= '0' + kLastPort && name[4] == ':';
}

std::string resolve(const char* name) {
    if (!isPortName(name)) return {};
    const int n = name[3] - '0';
    const std::string var = "ONDRAL_COM" + std::to_string(n);
    const char* over = getenv(var.c_str());
    if (over != nullptr && *over != '\0') return over;
    return "/dev/ttyS" + std::to_string(n - 1);
}

int openExclusive(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    // flock before TIOCEXCL: a refused second open must not touch the first one's flag. It
    // is also what refuses root, whom TIOCEXCL lets through.
    if (!isatty(fd) || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    ioctl(fd, TIOCEXCL);
    return fd;
}

void markDeadIfGone(Port& port, int err) {
    if (err == EIO || err == ENXIO || err == EPIPE || err == EBADF) port.dead = true;
}

bool getSettings(Port& port, struct termios* tio) {
    if (tcgetattr(port.fd, tio) == 0) return true;
    markDeadIfGone(port, errno);
    return false;
}

}  // namespace

extern "C" const char* ResolveCommPortName(const char* lpFileName) {
    thread_local std::string path;
    path = resolve(lpFileName);
    return path.c_str();
}

extern "C" HANDLE CreateFileA(const char* lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                              void* lpSecurityAttributes, DWORD dwCreationDisposition,
                              DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
    (void)dwShareMode;  // ports are always exclusive
    (void)dwFlagsAndAttributes;
    if (lpSecurityAttributes != nullptr || hTemplateFile != nullptr ||
        dwCreationDisposition != OPEN_EXISTING ||
        (dwDesiredAccess & (GENERIC_READ | GENERIC_WRITE)) == 0) {
        return INVALID_HANDLE_VALUE;
    }
    const std::string path = resolve(lpFileName);
    if (path.empty()) return INVALID_HANDLE_VALUE;
    const int fd = openExclusive(path);
    if (fd < 0) return INVALID_HANDLE_VALUE;

    auto port = std::make_shared<Port>();
    port->fd = fd;  // from here the destructor releases the flag, the lock and the fd
    struct termios tio;
    if (tcgetattr(fd, &tio) != 0) return INVALID_HANDLE_VALUE;
    commplan::MakeRaw(&tio);
    if (tcsetattr(fd, TCSANOW, &tio) != 0) return INVALID_HANDLE_VALUE;
    requestLowLatency(fd);
    tcflush(fd, TCIOFLUSH);  // nothing left over from before the open
    return registerPort(std::move(port));
}

extern "C" BOOL CloseHandle(HANDLE hObject) {
    PortPtr port;
    {
        std::lock_guard<std::mutex> lock(g_tableMutex);
        auto it = g_ports.find(reinterpret_cast<uintptr_t>(hObject));
        if (it == g_ports.end()) return FALSE;
        port = std::move(it->second);
        g_ports.erase(it);
    }
    return TRUE;  // the descriptor closes with the last reference (a call still running)
}

extern "C" BOOL GetCommState(HANDLE hFile, DCB* lpDCB) {
    PortPtr port = livePort(hFile);
    if (!port || lpDCB == nullptr) return FALSE;
    struct termios tio;
    if (!getSettings(*port, &tio)) return FALSE;
    DCB dcb;
    commplan::TermiosToDcb(tio, &dcb);
    *lpDCB = dcb;
    return TRUE;
}

extern "C" BOOL SetCommState(HANDLE hFile, DCB* lpDCB) {
    PortPtr port = livePort(hFile);
    if (!port || lpDCB == nullptr) return FALSE;
    struct termios tio;
    if (!getSettings(*port, &tio)) return FALSE;
    if (!commplan::DcbToTermios(*lpDCB, &tio)) return FALSE;
    if (tcsetattr(port->fd, TCSANOW, &tio) != 0) {
        markDeadIfGone(*port, errno);
        return FALSE;
    }
    return TRUE;
}

extern "C" BOOL GetCommTimeouts(HANDLE hFile, COMMTIMEOUTS* lpCommTimeouts) {
    PortPtr port = livePort(hFile);
    if (!port || lpCommTimeouts == nullptr) return FALSE;
    *lpCommTimeouts = port->getTimeouts();
    return TRUE;
}

extern "C" BOOL SetCommTimeouts(HANDLE hFile, COMMTIMEOUTS* lpCommTimeouts) {
    PortPtr port = livePort(hFile);
    if (!port || lpCommTimeouts == nullptr) return FALSE;
    std::lock_guard<std::mutex> lock(port->timeoutsMutex);
    port->timeouts = *lpCommTimeouts;
    return TRUE;
}

extern "C" BOOL PurgeComm(HANDLE hFile, DWORD dwFlags) {
    PortPtr port = livePort(hFile);
    constexpr DWORD kKnown = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
    if (!port || (dwFlags & ~kKnown) != 0) return FALSE;
    const bool rx = dwFlags & PURGE_RXCLEAR;
    const bool tx = dwFlags & PURGE_TXCLEAR;
    if (!rx && !tx) return TRUE;  // I/O is synchronous: there is never a transfer to abort
    const int queue = rx && tx ? TCIOFLUSH : (rx ? TCIFLUSH : TCOFLUSH);
    if (tcflush(port->fd, queue) != 0) {
        markDeadIfGone(*port, errno);
        return FALSE;
    }
    return TRUE;
}

extern "C" BOOL TransmitCommChar(HANDLE hFile, char cChar) {
    PortPtr port = livePort(hFile);
    if (!port) return FALSE;
    const COMMTIMEOUTS t = port->getTimeouts();
    const uint64_t totalMs =
        static_cast<uint64_t>(t.WriteTotalTimeoutMultiplier) + t.WriteTotalTimeoutConstant;
    const int64_t deadline = totalMs == 0 ? kNoDeadline : deadlineAfter(MonotonicMs(), totalMs);
    for (;;) {
        const ssize_t n = write(port->fd, &cChar, 1);
        if (n == 1) return TRUE;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            port->dead = true;  // EIO: the peer is gone
            return FALSE;
        }
        struct pollfd pfd = {port->fd, POLLOUT, 0};
        const int r = poll(&pfd, 1, pollWait(deadline, kNoDeadline));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 || (pfd.revents & (POLLHUP | POLLERR | POLLNVAL))) {
            port->dead = true;
            return FALSE;
        }
        if (r == 0 && expired(deadline)) return FALSE;  // output stayed full
    }
}

extern "C" BOOL ReadFile(HANDLE hFile, void* lpBuffer, DWORD nNumberOfBytesToRead,
                         DWORD* lpNumberOfBytesRead, void* lpOverlapped) {
    if (lpNumberOfBytesRead != nullptr) *lpNumberOfBytesRead = 0;
    PortPtr port = livePort(hFile);
    if (!port || lpOverlapped != nullptr || (lpBuffer == nullptr && nNumberOfBytesToRead > 0)) {
        return FALSE;
    }
    const DWORD wanted = nNumberOfBytesToRead;
    if (wanted == 0) return TRUE;

    const commplan::ReadPlan plan = commplan::PlanRead(port->getTimeouts(), wanted);
    const int64_t totalDeadline =
        plan.hasDeadline ? deadlineAfter(MonotonicMs(), plan.totalMs) : kNoDeadline;

    auto* out = static_cast<unsigned char*>(lpBuffer);
    DWORD got = 0;
    int64_t intervalDeadline = kNoDeadline;  // armed by the first byte
    BOOL result = TRUE;
    while (got < wanted) {
        int wait = pollWait(totalDeadline, intervalDeadline);
        if (plan.firstByteOnly && got > 0) wait = 0;
        struct pollfd pfd = {port->fd, POLLIN, 0};
        const int r = poll(&pfd, 1, wait);
        if (r < 0) {
            if (errno == EINTR) continue;
            port->dead = true;
            result = FALSE;
            break;
        }
        if (r == 0) {
            if (wait == 0 || expired(totalDeadline) || expired(intervalDeadline)) break;
            continue;  // poll's millisecond rounding woke us early
        }
        if (pfd.revents & POLLIN) {
            const ssize_t n = read(port->fd, out + got, wanted - got);
            if (n > 0) {
                got += static_cast<DWORD>(n);
                if (plan.intervalMs != 0) intervalDeadline = MonotonicMs() + plan.intervalMs;
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            // 0 bytes from a ready descriptor, or EIO: the line hung up.
        }
        port->dead = true;
        result = FALSE;
        break;
    }
    if (lpNumberOfBytesRead != nullptr) *lpNumberOfBytesRead = got;
    return result;
}
