#include "link/confcom.h"

#include <cstring>

#include "system/recordfile.h"

int NumeroPort(const char (&port)[kLongueurNomPort]) {
    int n = 0;
    for (std::size_t i = 3; i < sizeof port && port[i] >= '0' && port[i] <= '9'; ++i) {
        n = n * 10 + (port[i] - '0');  // at most five digits fit the field
    }
    return n;
}

bool EcritConfCom(const CONFCOM& conf) {
    return WriteRecordFile(kFichierConfCom, &conf, sizeof conf) == TRUE;
}

bool LitFichierConfCom(CONFCOM& conf) {
    // A short file fills only the start of the record; the rest stays as it was.
    CONFCOM lu = conf;
    std::size_t recu = 0;
    if (ReadRecordFile(kFichierConfCom, &lu, sizeof lu, &recu) != TRUE) return false;
    conf = lu;
    return true;
}

BYTE PariteDeTexte(const char* entree) {
    if (entree == nullptr) return NOPARITY;
    if (std::strcmp(entree, "Pair") == 0) return EVENPARITY;
    if (std::strcmp(entree, "Impair") == 0) return ODDPARITY;
    return NOPARITY;
}

namespace {

// The whole text as a decimal number, 0 when it is not one (as the list entries are read).
DWORD Nombre(const char* texte) {
    if (texte == nullptr || *texte == '\0') return 0;
    unsigned long long n = 0;
    for (const char* c = texte; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return 0;
        n = n * 10 + static_cast<unsigned>(*c - '0');
        if (n > 0xffffffffull) return 0;
    }
    return static_cast<DWORD>(n);
}

}  // namespace

REGLAGESLIGNE ReglagesDeListes(const char* bauds, const char* bits, const char* parite,
                               int positionArret) {
    REGLAGESLIGNE r{};
    r.BaudRate = Nombre(bauds);
    r.ByteSize = static_cast<BYTE>(Nombre(bits));
    r.Parity = PariteDeTexte(parite);
    r.StopBits = static_cast<BYTE>(positionArret);
    return r;
}

void AppliqueReglages(DCB& dcb, const REGLAGESLIGNE& reglages) {
    dcb.BaudRate = reglages.BaudRate;
    dcb.ByteSize = reglages.ByteSize;
    dcb.Parity = reglages.Parity;
    dcb.StopBits = reglages.StopBits;
}
