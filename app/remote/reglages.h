// The remote-control and safety settings and their file distance.dat, next to confcom.dat: one
// fixed-width record written raw, sealed by a signature, a version and a checksum, so that a
// damaged file is told from a good one and never half-believed.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

inline constexpr const char* kFichierDistance = "distance.dat";
inline constexpr char kSignatureDistance[4] = {'O', 'D', 'S', 'T'};
constexpr uint16_t kVersionDistance = 1;
constexpr uint16_t kPortDistanceDefaut = 5025;

// The safe state's outputs, in the order they are applied.
constexpr int kSortieSecuriteA = 0;
constexpr int kSortieSecuriteB = 1;
constexpr int kSortieSecuriteC = 2;
constexpr int kNombreSortiesSecurite = 3;

struct REGLAGESDISTANCE {
    char Signature[4];         // kSignatureDistance
    uint16_t Version;          // kVersionDistance
    uint8_t CommandeDistante;  // 0 or 1
    uint8_t Reconnexion;       // 0 or 1
    uint8_t EtatSecurite;      // 0 or 1
    uint8_t Reserve;           // 0
    uint16_t Port;             // 1 to 65535
    // Signed tenths of a volt, A B C, each in its output's range (A 0 to 150, B 20 to 55, C -150
    // to 150); A is a magnitude, never negative.
    int16_t Securite[kNombreSortiesSecurite];
    uint16_t Reserve2;  // 0
    uint32_t Somme;     // CRC-32 of every byte before it
};

static_assert(sizeof(REGLAGESDISTANCE) == 24);
static_assert(offsetof(REGLAGESDISTANCE, Signature) == 0);
static_assert(offsetof(REGLAGESDISTANCE, Version) == 4);
static_assert(offsetof(REGLAGESDISTANCE, CommandeDistante) == 6);
static_assert(offsetof(REGLAGESDISTANCE, Reconnexion) == 7);
static_assert(offsetof(REGLAGESDISTANCE, EtatSecurite) == 8);
static_assert(offsetof(REGLAGESDISTANCE, Reserve) == 9);
static_assert(offsetof(REGLAGESDISTANCE, Port) == 10);
static_assert(offsetof(REGLAGESDISTANCE, Securite) == 12);
static_assert(offsetof(REGLAGESDISTANCE, Reserve2) == 18);
static_assert(offsetof(REGLAGESDISTANCE, Somme) == 20);
// The file is the record's bytes as they lie in memory, which must be little-endian.
static_assert(std::endian::native == std::endian::little);

// Why a file was not taken.
enum class ETATREGLAGES : uint8_t {
    Bons,
    Illisible,  // it exists but cannot be read (a folder, no permission)
    Taille,
    Signature,
    Version,
    Somme,
    Interrupteur,  // a switch byte other than 0 and 1
    Port,
};

// Every switch off, port 5025, safe state A 0.0 V, B +2.0 V (the lowest B takes), C 0.0 V;
// sealed.
[[nodiscard]] REGLAGESDISTANCE ReglagesDistanceDefaut();
// Sets the signature, the version and the checksum.
void ScelleReglagesDistance(REGLAGESDISTANCE& r);
[[nodiscard]] uint32_t SommeReglagesDistance(const REGLAGESDISTANCE& r);

// Checks `taille` bytes read from the file; when good, they are copied into `lu`, which is left
// alone otherwise. The safe-state values are not judged here (see ValeurSecuriteDansPlage).
[[nodiscard]] ETATREGLAGES VerifieReglagesDistance(const void* octets, std::size_t taille,
                                                   REGLAGESDISTANCE& lu);
// The reason, in French, as the line on standard error gives it.
[[nodiscard]] const char* TexteEtatReglages(ETATREGLAGES etat);

// distance.dat of the working folder, or the defaults: silently when there is none, with one
// line on standard error naming the file and the reason when it is damaged. A safe-state value
// its output cannot take gives one line on standard error and that value's default; the rest
// of the file holds.
[[nodiscard]] REGLAGESDISTANCE LitReglagesDistance();
// Writes a sealed copy of `r` atomically; false when it cannot (the old file is then as it was).
[[nodiscard]] bool EcritReglagesDistance(const REGLAGESDISTANCE& r);

// The switches of a settings record, as the program reads the record in force at the moment
// they matter.
[[nodiscard]] inline bool CommandeDistanteActive(const REGLAGESDISTANCE& r) {
    return r.CommandeDistante == 1;
}
[[nodiscard]] inline bool ReconnexionAutomatique(const REGLAGESDISTANCE& r) {
    return r.Reconnexion == 1;
}
[[nodiscard]] inline bool EtatSecuriteActif(const REGLAGESDISTANCE& r) {
    return r.EtatSecurite == 1;
}

// Whether output `sortie` can take the stored value `dixiemes` (A 0 to 15.0 V, B +2.0 to +5.5 V,
// C -15.0 to +15.0 V).
[[nodiscard]] bool ValeurSecuriteDansPlage(int sortie, int32_t dixiemes);

// The setpoint of output `sortie` (kSortieSecuriteA ...) as EnvoieConsigne takes it: A with '+'
// whatever the stored sign, B and C with theirs.
void ConsigneSecurite(const REGLAGESDISTANCE& r, int sortie, char& signe, uint32_t& valeur);

// The value of a typed safe-state text for `sortie`, read as the value entry reads it (same
// forms, same ±15.0 V limit); A keeps its magnitude. False when the entry would refuse it.
[[nodiscard]] bool LitValeurSecurite(int sortie, const char* texte, int16_t& dixiemes);
// The text a field shows for a stored value: "12.5" for A, "+2.0" or "-12.5" for B and C, each
// a form that LitValeurSecurite reads back to the same value.
void EcritValeurSecurite(int sortie, int16_t dixiemes, char (&texte)[16]);
// A TCP port typed as decimal digits only, 0 to 65535 (0: any free one, on the command lines).
[[nodiscard]] bool LitPortTcp(const char* texte, uint16_t& port);
// The same for the dialog's port, 1 to 65535.
[[nodiscard]] bool LitPortDistance(const char* texte, uint16_t& port);
