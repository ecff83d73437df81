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
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

constexpr DWORD kDcbLength = sizeof(DCB);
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

int64_t nowMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Milliseconds until the nearer deadline, -1 when there is none.
int pollWait(int64_t deadlineA, int64_t deadlineB) {
    int64_t deadline = deadlineA;
    if (deadline == kNoDeadline || (deadlineB != kNoDeadline && deadlineB < deadline)) {
        deadline = deadlineB;
    }
    if (deadline == kNoDeadline) return -1;
    const int64_t left = deadline - nowMs();
    if (left <= 0) return 0;
    return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

bool expired(int64_t deadline) { return deadline != kNoDeadline && nowMs() >= deadline; }

struct Speed {
    DWORD baud;
    speed_t code;
};
constexpr Speed kSpeeds[] = {
    {110, B110},     {300, B300},     {600, B600},       {1200, B1200},
    {2400, B2400},   {4800, B4800},   {9600, B9600},     {19200, B19200},
    {38400, B38400}, {57600, B57600}, {115200, B115200},
};

bool speedCode(DWORD baud, speed_t* code) {
    for (const Speed& s : kSpeeds) {
        if (s.baud == baud) {
            *code = s.code;
            return true;
        }
    }
    return false;
}

DWORD baudOf(speed_t code) {
    for (const Speed& s : kSpeeds) {
        if (s.code == code) return s.baud;
    }
    return 0;
}

tcflag_t sizeFlag(BYTE bits) {
    switch (bits) {
        case 5:
            return CS5;
        case 6:
            return CS6;
        case 7:
            return CS7;
        default:
            return CS8;
    }
}

BYTE sizeOf(tcflag_t cflag) {
    switch (cflag & CSIZE) {
        case CS5:
            return 5;
        case CS6:
            return 6;
        case CS7:
            return 7;
        default:
            return 8;
    }
}

void makeRaw(struct termios* tio) {
    cfmakeraw(tio);
    tio->c_cflag |= CLOCAL | CREAD;
    tio->c_cc[VMIN] = 0;
    tio->c_cc[VTIME] = 0;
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
    makeRaw(&tio);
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
    if (tcgetattr(port->fd, &tio) != 0) {
        markDeadIfGone(*port, errno);
        return FALSE;
    }
    DCB dcb;
    memset(&dcb, 0, sizeof dcb);
    dcb.DCBlength = kDcbLength;
    dcb.BaudRate = baudOf(cfgetospeed(&tio));
    dcb.fBinary = 1;
    dcb.fParity = (tio.c_iflag & INPCK) ? 1 : 0;
    dcb.fOutxCtsFlow = (tio.c_cflag & CRTSCTS) ? 1 : 0;
    dcb.fDtrControl = 1;                                // enabled
    dcb.fRtsControl = (tio.c_cflag & CRTSCTS) ? 2 : 1;  // handshake or enabled
    dcb.fOutX = (tio.c_iflag & IXON) ? 1 : 0;
    dcb.fInX = (tio.c_iflag & IXOFF) ? 1 : 0;
    dcb.ByteSize = sizeOf(tio.c_cflag);
    if (tio.c_cflag & PARENB) {
        dcb.Parity = (tio.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
    } else {
        dcb.Parity = NOPARITY;
    }
    dcb.StopBits = (tio.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
    dcb.XonChar = static_cast<char>(tio.c_cc[VSTART]);
    dcb.XoffChar = static_cast<char>(tio.c_cc[VSTOP]);
    *lpDCB = dcb;
    return TRUE;
}

extern "C" BOOL SetCommState(HANDLE hFile, DCB* lpDCB) {
    PortPtr port = livePort(hFile);
    if (!port || lpDCB == nullptr) return FALSE;
    const DCB& dcb = *lpDCB;
    speed_t speed;
    if (!speedCode(dcb.BaudRate, &speed) || dcb.ByteSize < 5 || dcb.ByteSize > 8 ||
        dcb.Parity > EVENPARITY || dcb.StopBits > TWOSTOPBITS) {
        return FALSE;
    }
    struct termios tio;
    if (tcgetattr(port->fd, &tio) != 0) {
        markDeadIfGone(*port, errno);
        return FALSE;
    }
    makeRaw(&tio);
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    tio.c_cflag = (tio.c_cflag & ~CSIZE) | sizeFlag(dcb.ByteSize);
    tio.c_cflag &= ~(PARENB | PARODD | CSTOPB | CRTSCTS);
    if (dcb.Parity == ODDPARITY) tio.c_cflag |= PARENB | PARODD;
    if (dcb.Parity == EVENPARITY) tio.c_cflag |= PARENB;
    // termios has no one and a half stop bits; two is the nearer framing a receiver accepts.
    if (dcb.StopBits != ONESTOPBIT) tio.c_cflag |= CSTOPB;
    if (dcb.fOutxCtsFlow) tio.c_cflag |= CRTSCTS;
    if (dcb.fParity) tio.c_iflag |= INPCK;
    if (dcb.fOutX) tio.c_iflag |= IXON;
    if (dcb.fInX) tio.c_iflag |= IXOFF;
    if (dcb.XonChar != 0) tio.c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
    if (dcb.XoffChar != 0) tio.c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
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
    const int64_t deadline = totalMs == 0 ? kNoDeadline : nowMs() + static_cast<int64_t>(totalMs);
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

    const COMMTIMEOUTS t = port->getTimeouts();
    const bool intervalMax = t.ReadIntervalTimeout == MAXDWORD;
    // MAXDWORD interval and no total: return at once with what is there.
    const bool returnAtOnce =
        intervalMax && t.ReadTotalTimeoutMultiplier == 0 && t.ReadTotalTimeoutConstant == 0;
    // MAXDWORD interval and multiplier: wait up to the constant for the first byte only.
    const bool firstByteOnly = intervalMax && t.ReadTotalTimeoutMultiplier == MAXDWORD &&
                               t.ReadTotalTimeoutConstant > 0 &&
                               t.ReadTotalTimeoutConstant < MAXDWORD;
    uint64_t totalMs = firstByteOnly
                           ? t.ReadTotalTimeoutConstant
                           : static_cast<uint64_t>(t.ReadTotalTimeoutMultiplier) * wanted +
                                 t.ReadTotalTimeoutConstant;
    const int64_t start = nowMs();
    const int64_t totalDeadline =
        returnAtOnce ? start : (totalMs == 0 ? kNoDeadline : start + static_cast<int64_t>(totalMs));
    const bool useInterval = t.ReadIntervalTimeout != 0 && !intervalMax;

    auto* out = static_cast<unsigned char*>(lpBuffer);
    DWORD got = 0;
    int64_t intervalDeadline = kNoDeadline;  // armed by the first byte
    BOOL result = TRUE;
    while (got < wanted) {
        int wait = pollWait(totalDeadline, intervalDeadline);
        if (firstByteOnly && got > 0) wait = 0;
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
                if (useInterval) intervalDeadline = nowMs() + t.ReadIntervalTimeout;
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
