/*
 * Holds the remote settings as one fixed-size record with a signature, a version and a checksum,
 * and converts its values to and from text. Reading starts from the defaults; a file that fails a
 * check of VerifieReglagesDistance is dropped whole, while a safe-state value out of range is
 * replaced alone. A record must be sealed after a change, or its checksum no longer matches.
 * Safe-state values are signed tenths of a volt, but output A's are converted without a sign.
 */
#include "remote/reglages.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "panel/saisie.h"
#include "sequence/liste.h"
#include "system/recordfile.h"

namespace {

bool Interrupteur(uint8_t octet) { return octet == 0 || octet == 1; }

}  // namespace

REGLAGESDISTANCE ReglagesDistanceDefaut() {
    REGLAGESDISTANCE r{};
    r.Port = kPortDistanceDefaut;
    r.Securite[kSortieSecuriteA] = 0;
    // Tenths of a volt: 2.0 V. The switches stay at 0, off, from the zeroed record.
    r.Securite[kSortieSecuriteB] = 20;
    r.Securite[kSortieSecuriteC] = 0;
    ScelleReglagesDistance(r);
    return r;
}

uint32_t SommeReglagesDistance(const REGLAGESDISTANCE& r) {
    // CRC-32 (the polynomial of zip and PNG), bit by bit: twenty bytes need no table.
    const auto* octets = reinterpret_cast<const uint8_t*>(&r);
    uint32_t crc = 0xffffffffu;
    for (std::size_t i = 0; i < offsetof(REGLAGESDISTANCE, Somme); ++i) {
        crc ^= octets[i];
        // Shift without a branch: a low bit of 1 makes 0u - 1u all ones and lets the polynomial
        // through; a low bit of 0 gives a zero mask and a plain shift.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void ScelleReglagesDistance(REGLAGESDISTANCE& r) {
    std::memcpy(r.Signature, kSignatureDistance, sizeof r.Signature);
    r.Version = kVersionDistance;
    r.Somme = SommeReglagesDistance(r);
}

// lu is written only when everything holds, so a caller's defaults survive a refusal. The size
// comes first because the copy depends on it; signature and version come before the checksum so
// that a foreign file is named as such.
ETATREGLAGES VerifieReglagesDistance(const void* octets, std::size_t taille, REGLAGESDISTANCE& lu) {
    if (octets == nullptr || taille != sizeof(REGLAGESDISTANCE)) return ETATREGLAGES::Taille;
    REGLAGESDISTANCE r;
    std::memcpy(&r, octets, sizeof r);
    if (std::memcmp(r.Signature, kSignatureDistance, sizeof r.Signature) != 0)
        return ETATREGLAGES::Signature;
    if (r.Version != kVersionDistance) return ETATREGLAGES::Version;
    if (r.Somme != SommeReglagesDistance(r)) return ETATREGLAGES::Somme;
    if (!Interrupteur(r.CommandeDistante) || !Interrupteur(r.Reconnexion) ||
        !Interrupteur(r.EtatSecurite))
        return ETATREGLAGES::Interrupteur;
    if (r.Port == 0) return ETATREGLAGES::Port;
    lu = r;
    return ETATREGLAGES::Bons;
}

const char* TexteEtatReglages(ETATREGLAGES etat) {
    switch (etat) {
        case ETATREGLAGES::Bons:
            return "bons";
        case ETATREGLAGES::Illisible:
            return "illisible";
        case ETATREGLAGES::Taille:
            return "taille fausse";
        case ETATREGLAGES::Signature:
            return "signature inconnue";
        case ETATREGLAGES::Version:
            return "version inconnue";
        case ETATREGLAGES::Somme:
            return "somme de contrôle fausse";
        case ETATREGLAGES::Interrupteur:
            return "interrupteur ni 0 ni 1";
        case ETATREGLAGES::Port:
            return "port hors de 1 à 65535";
    }
    return "inconnu";
}

REGLAGESDISTANCE LitReglagesDistance() {
    REGLAGESDISTANCE r = ReglagesDistanceDefaut();
    std::error_code erreur;
    // symlink_status looks at the link itself, so a link to nothing is not taken for a missing
    // file. A missing file gives the defaults without a message.
    if (!std::filesystem::exists(std::filesystem::symlink_status(kFichierDistance, erreur)))
        return r;
    // One byte more than the record, so that a longer file shows as one.
    uint8_t octets[sizeof(REGLAGESDISTANCE) + 1];
    std::size_t recu = 0;
    ETATREGLAGES etat = ETATREGLAGES::Illisible;
    if (ReadRecordFile(kFichierDistance, octets, sizeof octets, &recu) == TRUE)
        etat = VerifieReglagesDistance(octets, recu, r);
    if (etat != ETATREGLAGES::Bons) {
        std::fprintf(stderr, "Ondral : %s ignoré (%s) ; réglages par défaut\n", kFichierDistance,
                     TexteEtatReglages(etat));
        return r;
    }
    // A value the output cannot take would only show at the end of a run, as a refused
    // setpoint: that one value is replaced, the other settings are good.
    const REGLAGESDISTANCE defaut = ReglagesDistanceDefaut();
    bool corrige = false;
    for (int i = 0; i < kNombreSortiesSecurite; ++i) {
        if (ValeurSecuriteDansPlage(i, r.Securite[i])) continue;
        char lu[16];
        char remplace[16];
        // The value read with its sign whatever the output (C's form), so that a negative A
        // shows as such.
        EcritValeurSecurite(kSortieSecuriteC, r.Securite[i], lu);
        EcritValeurSecurite(i, defaut.Securite[i], remplace);
        std::fprintf(stderr,
                     "Ondral : %s : état de sécurité de %c hors de la plage de la sortie (%s V) "
                     "; valeur par défaut %s V\n",
                     kFichierDistance, static_cast<char>('A' + i), lu, remplace);
        r.Securite[i] = defaut.Securite[i];
        corrige = true;
    }
    // The replaced value has made the checksum stale. The file is not rewritten here, so the
    // message comes back at the next reading until the settings are saved.
    if (corrige) ScelleReglagesDistance(r);
    return r;
}

bool ValeurSecuriteDansPlage(int sortie, int32_t dixiemes) {
    if (sortie < 0 || sortie >= kNombreSortiesSecurite) return false;
    return VerifieCaracteristiques(dixiemes, dixiemes < 0 ? '-' : '+',
                                   static_cast<char>('A' + sortie));
}

bool EcritReglagesDistance(const REGLAGESDISTANCE& r) {
    REGLAGESDISTANCE scelle = r;
    ScelleReglagesDistance(scelle);
    return WriteRecordFile(kFichierDistance, &scelle, sizeof scelle) == TRUE;
}

void ConsigneSecurite(const REGLAGESDISTANCE& r, int sortie, char& signe, uint32_t& valeur) {
    const int32_t v = r.Securite[sortie];
    // A comes out positive whatever the record holds: -50 gives '+' and 50 for A, '-' and 50 for B
    // or C.
    signe = sortie != kSortieSecuriteA && v < 0 ? '-' : '+';
    valeur = static_cast<uint32_t>(ValeurAbsolue(v));
}

bool LitValeurSecurite(int sortie, const char* texte, int16_t& dixiemes) {
    const SAISIE s = AnalyseSaisie(texte);
    if (!s.valide) return false;
    dixiemes =
        static_cast<int16_t>(sortie == kSortieSecuriteA ? ValeurAbsolue(s.valeur) : s.valeur);
    return true;
}

void EcritValeurSecurite(int sortie, int16_t dixiemes, char (&texte)[16]) {
    // Sign and magnitude are written apart because -5 / 10 is 0 and would lose the minus; -5 gives
    // "-0.5" for B and C, and 0 gives "+0.0" for them but "0.0" for A.
    const int32_t magnitude = ValeurAbsolue(dixiemes);
    const char* signe = sortie == kSortieSecuriteA ? "" : (dixiemes < 0 ? "-" : "+");
    std::snprintf(texte, sizeof texte, "%s%d.%d", signe, static_cast<int>(magnitude / 10),
                  static_cast<int>(magnitude % 10));
}

bool LitPortTcp(const char* texte, uint16_t& port) {
    if (texte == nullptr || *texte == '\0') return false;
    uint32_t n = 0;
    for (const char* c = texte; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return false;
        n = n * 10 + static_cast<uint32_t>(*c - '0');
        // Checked at each digit, so n never exceeds 65535 before the next multiplication and
        // cannot wrap, however long the text.
        if (n > 65535) return false;
    }
    port = static_cast<uint16_t>(n);
    return true;
}

// port is left as it was on failure, which ButtonOkClick relies on to keep the last good port.
bool LitPortDistance(const char* texte, uint16_t& port) {
    uint16_t lu = 0;
    if (!LitPortTcp(texte, lu) || lu == 0) return false;
    port = lu;
    return true;
}
