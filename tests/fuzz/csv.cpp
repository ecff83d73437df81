// The CSV reader and writer of sequences. The input is read as a CSV file; the same bytes are
// then taken as raw event records (as an old sequence file may hold them, up to 1001) and
// exported, the first byte's low bit choosing the mode.
#include "sequence/csv.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sequence/liste.h"
#include "verifie.h"

namespace {

int64_t Dixiemes(const EVENEMENT& e) {
    return int64_t{e.Heure} * 36000 + int64_t{e.Minute} * 600 + int64_t{e.Seconde} * 10 + e.Dixieme;
}

// What the reader gives is an event the program can run, with its time split canonically.
void VerifieEvenement(const EVENEMENT& e, int k, uint8_t mode) {
    VERIFIE(e.NoLigne == k + 1);
    VERIFIE(e.Mode == mode);
    VERIFIE(e.Remplissage1[0] == 0 && e.Remplissage1[1] == 0 && e.Remplissage1[2] == 0);
    VERIFIE(e.Remplissage2[0] == 0 && e.Remplissage2[1] == 0);
    VERIFIE(e.Heure >= 0 && e.Minute >= 0 && e.Minute <= 59 && e.Seconde >= 0 && e.Seconde <= 59 &&
            e.Dixieme >= 0 && e.Dixieme <= 9);
    const int64_t t = Dixiemes(e);
    if (mode == kModeRelatif)
        VERIFIE(t >= 1 && t <= 99 * 36000 + 59 * 600 + 59 * 10 + 9);
    else
        VERIFIE(e.Heure <= 23);
    VERIFIE(e.Signe == '+' || e.Signe == '-');
    VERIFIE(VerifieCaracteristiques(e.Valeur, e.Signe, e.Sortie));
}

// The list of a reading, ended as the window ends it.
std::vector<EVENEMENT> Liste(const SEQUENCECSV& s) {
    std::vector<EVENEMENT> liste(kNombreEvenements);
    for (int k = 0; k < s.nombre; ++k) liste[k] = s.evenements[k];
    return liste;
}

void Lecture(const uint8_t* data, size_t size) {
    const auto s = std::make_unique<SEQUENCECSV>();
    DEFAUTCSV d;
    const bool bon = LitSequenceCsv(reinterpret_cast<const char*>(data), size, *s, d);
    if (!bon) {
        std::size_t lignes = 1;
        for (std::size_t i = 0; i < size; ++i) lignes += data[i] == '\n';
        VERIFIE(d.ligne >= 1 && static_cast<std::size_t>(d.ligne) <= lignes + 1);
        VERIFIE(d.faute != FAUTECSV::Aucune);
        VERIFIE(d.texte[0] != '\0' && std::memchr(d.texte, 0, sizeof d.texte) != nullptr);
        return;
    }
    VERIFIE(d.faute == FAUTECSV::Aucune);
    VERIFIE(s->nombre >= 0 && s->nombre <= kNombreEvenements);
    for (int k = 0; k < s->nombre; ++k) VerifieEvenement(s->evenements[k], k, s->mode);

    // What was read exports, and reads back to the very same records.
    const std::vector<EVENEMENT> liste = Liste(*s);
    std::string texte;
    VERIFIE(EcritSequenceCsv(liste.data(), s->mode, texte, d));
    // In either export type too.
    for (const std::string& fichier :
         {texte, ConvertitCsv(texte, FORMATCSV::Tableur), ConvertitCsv(texte, FORMATCSV::Point)}) {
        const auto relu = std::make_unique<SEQUENCECSV>();
        VERIFIE(LitSequenceCsv(fichier.data(), fichier.size(), *relu, d));
        VERIFIE(relu->mode == s->mode && relu->nombre == s->nombre);
        VERIFIE(std::memcmp(relu->evenements, s->evenements, s->nombre * sizeof(EVENEMENT)) == 0);
    }
}

void Ecriture(const uint8_t* data, size_t size) {
    const uint8_t mode = (size > 0 && (data[0] & 1) != 0) ? kModeRelatif : kModeAbsolu;
    int n = static_cast<int>(size / sizeof(EVENEMENT));
    if (n > kNombreEvenements) n = kNombreEvenements;
    std::vector<EVENEMENT> liste(kNombreEvenements);
    if (n > 0) std::memcpy(liste.data(), data, n * sizeof(EVENEMENT));
    for (int k = 0; k < kNombreEvenements; ++k) liste[k].NoLigne = k < n ? k + 1 : 0;

    std::string texte = "avant";
    DEFAUTCSV d;
    if (!EcritSequenceCsv(liste.data(), mode, texte, d)) {
        VERIFIE(d.ligne >= 1 && d.ligne <= n);
        VERIFIE(d.faute != FAUTECSV::Aucune && d.texte[0] != '\0');
        VERIFIE(texte == "avant");
        return;
    }
    // Every event written imports again with its very output, sign and value, and its time:
    // the same fields as a time of day, the same whole duration in relative mode.
    const auto s = std::make_unique<SEQUENCECSV>();
    VERIFIE(LitSequenceCsv(texte.data(), texte.size(), *s, d));
    VERIFIE(s->mode == mode && s->nombre == n);
    for (int k = 0; k < n; ++k) {
        const EVENEMENT& a = liste[k];
        const EVENEMENT& b = s->evenements[k];
        VerifieEvenement(b, k, mode);
        VERIFIE(b.Sortie == a.Sortie && b.Signe == a.Signe && b.Valeur == a.Valeur);
        if (mode == kModeRelatif)
            VERIFIE(Dixiemes(b) == Dixiemes(a));
        else
            VERIFIE(b.Heure == a.Heure && b.Minute == a.Minute && b.Seconde == a.Seconde &&
                    b.Dixieme == a.Dixieme);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Lecture(data, size);
    Ecriture(data, size);
    return 0;
}
