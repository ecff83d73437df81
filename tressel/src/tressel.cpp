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
    const int64_t start = MonotonicMs();
    int64_t lastByte = start;
    for (;;) {
        char c;
        const Read r = readByte(port, &c);
        if (r == Read::LineGone) return;
        const int64_t now = MonotonicMs();
        if (r == Read::Byte) {
            lastByte = now;
            if (!answer->take(c)) return;
        } else if (now - lastByte >= kAnswerIdleMs) {
            return;
        }
        if (now - start >= kAnswerTotalMs) return;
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
