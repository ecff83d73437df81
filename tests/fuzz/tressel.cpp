// The line library's exchange fed a byte stream, through a stand-in of the few port calls it
// makes (linked in place of the platform's): the line serves the input's bytes one read at a
// time, and a clock that moves only when the line does. So a silent answer costs no real time,
// and an exchange that never ended would show as a time-out of the fuzzer.
//
// Input: the first byte chooses the command sent (by its length and text, as the program forms
// them); each later byte is what one read gets: 0xFF nothing this read (a read time-out),
// 0xFE the line gone (every later read fails), 0xFD then any byte that byte itself. After the
// input the line stays silent.
#include "tressel/tressel.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "system/clock.h"
#include "system/comm.h"
#include "system/messagebox.h"
#include "verifie.h"

namespace {

constexpr uint8_t kRien = 0xFF;
constexpr uint8_t kCoupure = 0xFE;
constexpr uint8_t kLitteral = 0xFD;
constexpr int64_t kMsParOctet = 1;  // one character at 9600 baud

struct Ligne {
    const uint8_t* octets = nullptr;
    std::size_t taille = 0;
    std::size_t position = 0;
    bool coupee = false;
    int64_t horloge = 0;
    int64_t delaiLecture = 0;  // the total time-out of a one-byte read in force
    std::string emis;          // what the library transmitted
    std::size_t purges = 0;
    bool ouverte = false;
};

Ligne ligne;
int poignee;  // the handle's address stands for the open port

}  // namespace

// --- The port calls tressel makes ---

extern "C" HANDLE CreateFileA(const char*, DWORD, DWORD, void*, DWORD, DWORD, HANDLE) {
    ligne.ouverte = true;
    return &poignee;
}
extern "C" BOOL GetCommState(HANDLE, DCB* dcb) {
    std::memset(dcb, 0, sizeof *dcb);
    dcb->DCBlength = sizeof *dcb;
    return TRUE;
}
extern "C" BOOL SetCommState(HANDLE h, DCB*) { return h == &poignee; }
extern "C" BOOL GetCommTimeouts(HANDLE, COMMTIMEOUTS* t) {
    std::memset(t, 0, sizeof *t);
    t->ReadTotalTimeoutConstant = static_cast<DWORD>(ligne.delaiLecture);
    return TRUE;
}
extern "C" BOOL SetCommTimeouts(HANDLE h, COMMTIMEOUTS* t) {
    VERIFIE(h == &poignee);
    ligne.delaiLecture = t->ReadTotalTimeoutConstant;
    return TRUE;
}
extern "C" BOOL PurgeComm(HANDLE h, DWORD) {
    VERIFIE(h == &poignee);
    ++ligne.purges;
    return TRUE;
}
extern "C" BOOL TransmitCommChar(HANDLE h, char c) {
    VERIFIE(h == &poignee);
    if (ligne.coupee) return FALSE;
    ligne.emis.push_back(c);
    ligne.horloge += kMsParOctet;
    return TRUE;
}
extern "C" BOOL ReadFile(HANDLE h, void* tampon, DWORD nombre, DWORD* lus, void* recouvrement) {
    VERIFIE(h == &poignee && nombre == 1 && recouvrement == nullptr);
    *lus = 0;
    if (ligne.coupee) return FALSE;
    if (ligne.position >= ligne.taille) {
        ligne.horloge += ligne.delaiLecture;
        return TRUE;
    }
    uint8_t o = ligne.octets[ligne.position++];
    if (o == kCoupure) {
        ligne.coupee = true;
        return FALSE;
    }
    if (o == kRien) {
        ligne.horloge += ligne.delaiLecture;
        return TRUE;
    }
    if (o == kLitteral && ligne.position < ligne.taille) o = ligne.octets[ligne.position++];
    *static_cast<uint8_t*>(tampon) = o;
    *lus = 1;
    ligne.horloge += kMsParOctet;
    return TRUE;
}
extern "C" BOOL CloseHandle(HANDLE) { return TRUE; }
extern "C" int MessageBoxA(HWND, const char*, const char*, UINT) { return IDOK; }
extern "C" int64_t MonotonicMs(void) { return ligne.horloge; }

namespace {

struct Commande {
    const char* texte;
    int nombre;  // characters sent
};
// As the program forms them; the last sends nothing.
constexpr Commande kCommandes[] = {
    {"r?\r", 3}, {"A?\r", 3}, {"s?\r", 3}, {"sB\r", 3},   {"A+96\r", 5}, {"mA\r", 3},
    {"I?\r", 3}, {"v\r", 2},  {"v?\r", 3}, {"C-0f\r", 5}, {"", 0},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ligne = Ligne{};
    const Commande& commande = kCommandes[size > 0 ? data[0] % std::size(kCommandes) : 0];
    if (size > 0) {
        ligne.octets = data + 1;
        ligne.taille = size - 1;
    }

    void* port = OpenSerialPort("Com1:", DCB{});
    VERIFIE(port == &poignee);
    // A freshly opened port never blocks on a read: its time-outs bound every exchange.
    VERIFIE(ligne.delaiLecture > 0);

    char tampon[TRESSEL_BUFFER_SIZE];
    std::memset(tampon, 0x55, sizeof tampon);
    std::memcpy(tampon, commande.texte, std::strlen(commande.texte) + 1);
    char* rendu = SendDataComm(tampon, commande.nombre, 0, port);
    VERIFIE(rendu == tampon);
    VERIFIE(ligne.purges == 1);

    // The answer: NUL-terminated within the buffer, at most 11 characters, no CR or LF, and a
    // prompt only as its last character.
    const void* fin = std::memchr(tampon, 0, sizeof tampon);
    VERIFIE(fin != nullptr);
    const std::size_t longueur = static_cast<const char*>(fin) - tampon;
    VERIFIE(longueur <= TRESSEL_MAX_ANSWER);
    for (std::size_t i = 0; i < longueur; ++i) {
        VERIFIE(tampon[i] != '\r' && tampon[i] != '\n');
        VERIFIE(tampon[i] != '>' || i == longueur - 1);
    }

    // Each character went out once, in order, unless the line went first.
    const std::string attendu(commande.texte, static_cast<std::size_t>(commande.nombre));
    if (!ligne.coupee) VERIFIE(ligne.emis == attendu);
    VERIFIE(attendu.compare(0, ligne.emis.size(), ligne.emis) == 0);

    // Bounded in time: a read time-out per character sent, then at most the answer's total
    // bound and one more read.
    const int64_t limite = commande.nombre * (ligne.delaiLecture + kMsParOctet) +
                           TRESSEL_ANSWER_TOTAL_MS + ligne.delaiLecture + kMsParOctet;
    VERIFIE(ligne.horloge <= limite);
    // Nothing to send, nothing read.
    if (commande.nombre == 0) VERIFIE(ligne.position == 0 && longueur == 0);
    return 0;
}
