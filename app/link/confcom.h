// The serial settings file confcom.dat and the line settings of the connect, without any window.
#pragma once
#include <cstddef>

#include "link/etatalim.h"
#include "system/comm.h"

// Settings file in the current directory: the CONFCOM record, raw.
inline constexpr const char* kFichierConfCom = "confcom.dat";

// Number read from a port name from its fourth character on ("Com3:" gives 3); 0 when there is
// none. The name need not be NUL-terminated within its field.
[[nodiscard]] int NumeroPort(const char (&port)[kLongueurNomPort]);

// Writes the record to confcom.dat; false when the file cannot be written (the old file, if
// any, is then left as it was).
[[nodiscard]] bool EcritConfCom(const CONFCOM& conf);
// Reads up to 40 bytes of confcom.dat into the start of `conf`: a short file fills only the
// start, the rest stays as it was. False when the file cannot be opened.
[[nodiscard]] bool LitFichierConfCom(CONFCOM& conf);

// Line settings as the settings dialog's lists give them to the connect.
struct REGLAGESLIGNE {
    DWORD BaudRate;
    BYTE ByteSize;
    BYTE Parity;
    BYTE StopBits;
};

// "Pair" even parity, "Impair" odd parity, anything else none.
[[nodiscard]] BYTE PariteDeTexte(const char* entree);
// Speed and data bits are the numbers written in the entries (0 for a text that is not one);
// parity by its name; stop bits by the position of the entry ("1", "1,5", "2").
[[nodiscard]] REGLAGESLIGNE ReglagesDeListes(const char* bauds, const char* bits,
                                             const char* parite, int positionArret);
// Fills the four line fields of a DCB; the others stay as the port reported them.
void AppliqueReglages(DCB& dcb, const REGLAGESLIGNE& reglages);
