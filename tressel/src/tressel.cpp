#include "tressel/tressel.h"

#include <string.h>

#include <cstdint>

#include "system/clock.h"
#include "system/messagebox.h"

namespace {

// The answer phase ends with what has come after this long without a byte (the supply is
// absent or switched off) ...
constexpr int64_t kAnswerIdleMs = TRESSEL_ANSWER_IDLE_MS;
// ... or after this long in all (a line that babbles without ever sending the prompt).
constexpr int64_t kAnswerTotalMs = TRESSEL_ANSWER_TOTAL_MS;
// What one read may count at most: the exchange time-outs are 50 ms between bytes and in all,
// with the per-byte multiplier on top; past this, the process itself was held.
constexpr int64_t kLongestReadMs = 200;

constexpr char kPrompt = '>';
constexpr size_t kClearedChars = 10;
constexpr const char* kOpenFailedText = "Echec à l'ouverture";

enum class Read { Byte, Nothing, LineGone };

Read readByte(HANDLE port, char* c) {
    DWORD got = 0;
    if (!ReadFile(port, c, 1, &got, nullptr)) return Read::LineGone;
    return got == 1 ? Read::Byte : Read::Nothing;
}

// The answer as it comes in: at most TRESSEL_MAX_ANSWER characters are kept, the rest is read
// and dropped up to the prompt so it spills neither into the caller's buffer nor into the next
// exchange.
class Answer {
  public:
    // False once the answer is complete.
    bool take(char c) {
        if (c == '\0') return false;
        if (c != '\r' && c != '\n' && length_ < TRESSEL_MAX_ANSWER) text_[length_++] = c;
        return c != kPrompt;
    }
    const char* text() {
        text_[length_] = '\0';
        return text_;
    }

  private:
    char text_[TRESSEL_BUFFER_SIZE] = {};
    size_t length_ = 0;
};

enum class Sent { Done, AnswerComplete, LineGone };

// Each character goes out alone after the echo of the previous one (or its read time-out).
// When the supply does not echo, the read after the final character gets the answer's first
// byte: a byte that is not that character's echo goes to the answer.
Sent sendCommand(HANDLE port, const char* command, int length, Answer* answer) {
    for (int i = 0; i < length; ++i) {
        TransmitCommChar(port, command[i]);  // a failed send shows as a failed or empty read
        char echo;
        const Read r = readByte(port, &echo);
        if (r == Read::LineGone) return Sent::LineGone;
        if (r == Read::Byte && i == length - 1 && echo != command[i] && !answer->take(echo)) {
            return Sent::AnswerComplete;
        }
    }
    return Sent::Done;
}

void readAnswer(HANDLE port, Answer* answer) {
    // The bounds count the line's time as the reads see it: a read lasts its time-out at most,
    // so one that took longer was a stall of this process (stopped, a suspended machine), and
    // an answer that came meanwhile is waiting to be read, not late.
    int64_t waited = 0;
    int64_t waitedAtLastByte = 0;
    for (;;) {
        char c;
        const int64_t before = MonotonicMs();
        const Read r = readByte(port, &c);
        if (r == Read::LineGone) return;
        const int64_t took = MonotonicMs() - before;
        waited += took < kLongestReadMs ? took : kLongestReadMs;
        if (r == Read::Byte) {
            waitedAtLastByte = waited;
            if (!answer->take(c)) return;
        } else if (waited - waitedAtLastByte >= kAnswerIdleMs) {
            return;
        }
        if (waited >= kAnswerTotalMs) return;
    }
}

}  // namespace

extern "C" void* OpenSerialPort(const char* portName, DCB dcb) {
    HANDLE port =
        CreateFileA(portName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        MessageBoxA(nullptr, kOpenFailedText, nullptr, MB_OK);
        return nullptr;
    }
    GetCommState(port, &dcb);
    dcb.BaudRate = 9600;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    SetCommState(port, &dcb);
    // The system's default (all zero) would block a read until a byte comes.
    COMMTIMEOUTS timeouts = {};
    timeouts.ReadIntervalTimeout = TRESSEL_OPEN_READ_INTERVAL_MS;
    timeouts.ReadTotalTimeoutConstant = TRESSEL_OPEN_READ_TOTAL_MS;
    timeouts.WriteTotalTimeoutConstant = TRESSEL_OPEN_WRITE_TOTAL_MS;
    SetCommTimeouts(port, &timeouts);
    return port;
}

extern "C" char* SendDataComm(char* buffer, int length, int reserved, void* port) {
    (void)reserved;
    if (buffer == nullptr) return buffer;
    if (port == nullptr) {
        buffer[0] = '\0';
        return buffer;
    }
    PurgeComm(port, PURGE_TXCLEAR | PURGE_RXCLEAR);
    Answer answer;
    // Nothing to send means no answer to wait for.
    if (length > 0 && sendCommand(port, buffer, length, &answer) == Sent::Done) {
        readAnswer(port, &answer);
    }
    const char* text = answer.text();
    memset(buffer, 0, kClearedChars);
    memcpy(buffer, text, strlen(text) + 1);
    return buffer;
}
