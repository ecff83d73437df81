#include "sequence/csv.h"

#include <cstdarg>
#include <cstdio>
#include <string_view>

#include "sequence/liste.h"

namespace {

using std::string_view;

constexpr int64_t kDixiemesParJour = 24 * 36000;
constexpr int64_t kDureeMax = 99 * 36000 + 59 * 600 + 59 * 10 + 9;  // 99:59:59.9
constexpr const char* kEntete = "temps;sortie;valeur";
constexpr const char* kColonnes[3] = {"temps", "sortie", "valeur"};

string_view Rogne(string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

char Majuscule(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EgalSansCasse(string_view a, string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Majuscule(a[i]) != Majuscule(b[i])) return false;
    return true;
}

bool EstChiffre(char c) { return c >= '0' && c <= '9'; }

// A field quoted in a box: printable ASCII only (the file may hold anything), cut short.
std::string Cite(string_view s) {
    std::string c;
    for (char ch : s.substr(0, 24)) c += (ch >= 0x20 && ch < 0x7f) ? ch : '?';
    if (s.size() > 24) c += "...";
    return c;
}

bool Faute(DEFAUTCSV& d, FAUTECSV faute, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
bool Faute(DEFAUTCSV& d, FAUTECSV faute, const char* format, ...) {
    d.faute = faute;
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(d.texte, sizeof d.texte, format, arguments);
    va_end(arguments);
    return false;
}

// "# mode: relatif": whether the line is a mode line, whatever its word, and that word.
bool LigneDeMode(string_view ligne, string_view& mot) {
    string_view s = Rogne(ligne);
    if (s.empty() || s.front() != '#') return false;
    s = Rogne(s.substr(1));
    if (s.size() < 4 || !EgalSansCasse(s.substr(0, 4), "mode")) return false;
    s = Rogne(s.substr(4));
    if (s.empty() || s.front() != ':') return false;
    mot = Rogne(s.substr(1));
    return true;
}

constexpr int kChampsMax = 8;

// Splits a line at `sep` into at most kChampsMax fields (counting on past them); a quoted field
// may hold the separator. -1 for a quote fault.
int Decoupe(string_view ligne, char sep, string_view* champs) {
    int n = 0;
    std::size_t i = 0;
    while (true) {
        while (i < ligne.size() && (ligne[i] == ' ' || ligne[i] == '\t')) ++i;
        string_view champ;
        std::size_t fin;
        if (i < ligne.size() && ligne[i] == '"') {
            const std::size_t ferme = ligne.find('"', i + 1);
            if (ferme == string_view::npos) return -1;
            champ = ligne.substr(i + 1, ferme - i - 1);
            fin = ferme + 1;
            while (fin < ligne.size() && (ligne[fin] == ' ' || ligne[fin] == '\t')) ++fin;
            if (fin < ligne.size() && ligne[fin] != sep) return -1;
        } else {
            fin = ligne.find(sep, i);
            if (fin == string_view::npos) fin = ligne.size();
            champ = Rogne(ligne.substr(i, fin - i));
            if (champ.find('"') != string_view::npos) return -1;
        }
        if (n < kChampsMax) champs[n] = champ;
        ++n;
        if (fin >= ligne.size()) return n;
        i = fin + 1;
    }
}

// Digits without their leading zeros, held at 9 significant digits (enough to pass any bound
// here): -1 for no digit.
int64_t Nombre(string_view chiffres) {
    if (chiffres.empty()) return -1;
    int64_t n = 0;
    for (char c : chiffres) {
        if (!EstChiffre(c)) return -1;
        n = n * 10 + (c - '0');
        if (n > 999999999) n = 999999999;
    }
    return n;
}

enum class LECTURE { Bonne, Illisible, Soixante, Decimales };

// A time in tenths: "h:mm:ss.d", "mm:ss.d" or "s.d", the tenths optional.
LECTURE LitTemps(string_view s, int64_t& dixiemes) {
    string_view parties[3];
    int n = 0;
    while (true) {
        const std::size_t deux = s.find(':');
        if (n == 3) return LECTURE::Illisible;
        parties[n++] = s.substr(0, deux);
        if (deux == string_view::npos) break;
        s.remove_prefix(deux + 1);
    }
    // Tenths on the last part only.
    string_view& derniere = parties[n - 1];
    int64_t dixieme = 0;
    const std::size_t marque = derniere.find_first_of(".,");
    if (marque != string_view::npos) {
        const string_view decimales = derniere.substr(marque + 1);
        if (decimales.empty() || Nombre(decimales) < 0) return LECTURE::Illisible;
        if (decimales.size() > 1) return LECTURE::Decimales;
        dixieme = decimales[0] - '0';
        derniere = derniere.substr(0, marque);
    }
    int64_t total = 0;
    for (int k = 0; k < n; ++k) {
        const int64_t v = Nombre(parties[k]);
        if (v < 0) return LECTURE::Illisible;
        if (k > 0 && (parties[k].size() > 2 || v > 59)) return LECTURE::Soixante;
        total = total * 60 + v;
    }
    dixiemes = total * 10 + dixieme;
    return LECTURE::Bonne;
}

// A value in tenths of a volt, its sign apart.
LECTURE LitValeur(string_view s, char& signe, int32_t& valeur) {
    signe = '+';
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        signe = s.front();
        s.remove_prefix(1);
    }
    int64_t dixieme = 0;
    const std::size_t marque = s.find_first_of(".,");
    if (marque != string_view::npos) {
        const string_view decimales = s.substr(marque + 1);
        if (decimales.empty() || Nombre(decimales) < 0) return LECTURE::Illisible;
        if (decimales.size() > 1) return LECTURE::Decimales;
        dixieme = decimales[0] - '0';
        s = s.substr(0, marque);
    }
    const int64_t entier = Nombre(s);
    if (entier < 0) return LECTURE::Illisible;
    const int64_t v = entier * 10 + dixieme;
    valeur = v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
    return LECTURE::Bonne;
}

const char* PlageDe(char sortie) {
    switch (sortie) {
        case 'A':
            return "0 à 15,0 V";
        case 'B':
            return "2,0 à 5,5 V";
        default:
            return "-15,0 à +15,0 V";
    }
}

// The header's three columns: colonnes[c] is the field of column c (temps, sortie, valeur).
bool LitEntete(string_view ligne, char& sep, int colonnes[3], DEFAUTCSV& d) {
    sep = ligne.find(';') != string_view::npos ? ';' : ',';
    string_view champs[kChampsMax];
    const int n = Decoupe(ligne, sep, champs);
    if (n < 0) return Faute(d, FAUTECSV::Guillemet, "guillemet non fermé dans l'en-tête");
    for (int c = 0; c < 3; ++c) colonnes[c] = -1;
    // A fourth field is always unknown or repeated, so the fields kept suffice.
    for (int i = 0; i < n && i < kChampsMax; ++i) {
        int c = 0;
        while (c < 3 && !EgalSansCasse(champs[i], kColonnes[c])) ++c;
        if (c == 3)
            return Faute(d, FAUTECSV::Colonne,
                         "colonne « %s » inconnue : l'en-tête attendu est « %s »",
                         Cite(champs[i]).c_str(), kEntete);
        if (colonnes[c] >= 0)
            return Faute(d, FAUTECSV::Colonne, "colonne « %s » en double", kColonnes[c]);
        colonnes[c] = i;
    }
    for (int c = 0; c < 3; ++c)
        if (colonnes[c] < 0)
            return Faute(d, FAUTECSV::Colonne,
                         "colonne « %s » absente : l'en-tête attendu est « %s »", kColonnes[c],
                         kEntete);
    return true;
}

// One event line, by the header's separator and columns. `e` gets every field but NoLigne.
bool LitEvenement(string_view ligne, char sep, const int colonnes[3], uint8_t mode, EVENEMENT& e,
                  DEFAUTCSV& d) {
    string_view champs[kChampsMax];
    const int n = Decoupe(ligne, sep, champs);
    if (n < 0) return Faute(d, FAUTECSV::Guillemet, "guillemet non fermé ou texte après lui");
    if (n != 3) {
        const char* aide = sep == ',' && n == 4
                               ? " (avec le séparateur « , », une virgule décimale s'écrit "
                                 "entre guillemets : \"-7,5\")"
                               : "";
        return Faute(d, FAUTECSV::Champs, "%d champ(s) au lieu de 3%s", n, aide);
    }
    const string_view temps = champs[colonnes[0]];
    const string_view sortie = champs[colonnes[1]];
    const string_view valeur = champs[colonnes[2]];

    int64_t t = 0;
    switch (LitTemps(temps, t)) {
        case LECTURE::Bonne:
            break;
        case LECTURE::Soixante:
            return Faute(d, FAUTECSV::Temps,
                         "temps « %s » : minutes et secondes s'écrivent de 00 à 59",
                         Cite(temps).c_str());
        default:
            return Faute(d, FAUTECSV::Temps,
                         "temps « %s » illisible (h:mm:ss.d, mm:ss.d ou secondes, un dixième au "
                         "plus)",
                         Cite(temps).c_str());
    }
    if (mode == kModeRelatif) {
        if (t == 0) return Faute(d, FAUTECSV::DureeNulle, "durée nulle");
        if (t > kDureeMax)
            return Faute(d, FAUTECSV::DureeLongue, "durée « %s » au-delà de 99:59:59.9",
                         Cite(temps).c_str());
    } else if (t >= kDixiemesParJour) {
        return Faute(d, FAUTECSV::HeureDuJour,
                     "« %s » n'est pas une heure du jour (00:00:00.0 à 23:59:59.9)",
                     Cite(temps).c_str());
    }

    const char lettre = sortie.size() == 1 ? Majuscule(sortie[0]) : '\0';
    if (lettre != 'A' && lettre != 'B' && lettre != 'C')
        return Faute(d, FAUTECSV::Sortie, "sortie « %s » inconnue (A, B ou C)",
                     Cite(sortie).c_str());

    char signe = '+';
    int32_t v = 0;
    switch (LitValeur(valeur, signe, v)) {
        case LECTURE::Bonne:
            break;
        case LECTURE::Decimales:
            return Faute(d, FAUTECSV::Decimales, "valeur « %s » : une seule décimale permise",
                         Cite(valeur).c_str());
        default:
            return Faute(d, FAUTECSV::Valeur, "valeur « %s » illisible (volts, par exemple -7.5)",
                         Cite(valeur).c_str());
    }
    if (!VerifieCaracteristiques(v, signe, lettre))
        return Faute(d, FAUTECSV::Plage, "valeur « %s » hors de la plage de la sortie %c (%s)",
                     Cite(valeur).c_str(), lettre, PlageDe(lettre));

    e = EVENEMENT{};
    e.Mode = mode;
    e.Heure = static_cast<int32_t>(t / 36000);
    e.Minute = static_cast<int32_t>(t / 600 % 60);
    e.Seconde = static_cast<int32_t>(t / 10 % 60);
    e.Dixieme = static_cast<int32_t>(t % 10);
    e.Sortie = lettre;
    e.Signe = signe;
    e.Valeur = v;
    return true;
}

}  // namespace

bool LitSequenceCsv(const char* texte, std::size_t taille, SEQUENCECSV& sequence,
                    DEFAUTCSV& defaut) {
    defaut = DEFAUTCSV{};
    sequence.mode = kModeRelatif;
    sequence.nombre = 0;
    string_view tout = texte != nullptr ? string_view(texte, taille) : string_view();
    const bool tropGrand = tout.size() > kTailleMaxCsv;
    if (tropGrand) tout = tout.substr(0, kTailleMaxCsv);
    if (tout.substr(0, 3) == "\xEF\xBB\xBF") tout.remove_prefix(3);

    bool entete = false;
    char sep = ';';
    int colonnes[3] = {0, 1, 2};
    int numero = 0;
    bool coupee = false;  // a line cut by the size limit
    while (!tout.empty()) {
        ++numero;
        defaut.ligne = numero;
        const std::size_t fin = tout.find('\n');
        coupee = fin == string_view::npos && tropGrand;
        if (coupee) break;
        string_view ligne = tout.substr(0, fin);
        tout.remove_prefix(fin == string_view::npos ? tout.size() : fin + 1);
        if (!ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);

        if (ligne.size() > kLongueurMaxLigneCsv)
            return Faute(defaut, FAUTECSV::LigneLongue, "ligne de plus de %zu octets",
                         kLongueurMaxLigneCsv);
        string_view mot;
        if (LigneDeMode(ligne, mot)) {
            if (numero != 1)
                return Faute(defaut, FAUTECSV::Mode,
                             "la ligne « # mode: » doit être la première du fichier");
            if (EgalSansCasse(mot, "absolu"))
                sequence.mode = kModeAbsolu;
            else if (!EgalSansCasse(mot, "relatif"))
                return Faute(defaut, FAUTECSV::Mode, "mode « %s » inconnu (relatif ou absolu)",
                             Cite(mot).c_str());
            continue;
        }
        const string_view rognee = Rogne(ligne);
        if (rognee.empty() || rognee.front() == '#') continue;
        if (!entete) {
            if (!LitEntete(ligne, sep, colonnes, defaut)) return false;
            entete = true;
            continue;
        }
        if (sequence.nombre == kNombreEvenements)
            return Faute(defaut, FAUTECSV::TropDEvenements, "plus de %d événements",
                         kNombreEvenements);
        EVENEMENT& e = sequence.evenements[sequence.nombre];
        if (!LitEvenement(ligne, sep, colonnes, sequence.mode, e, defaut)) return false;
        e.NoLigne = ++sequence.nombre;
    }
    if (tropGrand) {
        if (!coupee) defaut.ligne = numero + 1;
        return Faute(defaut, FAUTECSV::FichierLong, "le fichier dépasse %zu octets", kTailleMaxCsv);
    }
    defaut.ligne = numero + 1;
    if (!entete) return Faute(defaut, FAUTECSV::Entete, "en-tête « %s » absent", kEntete);
    defaut = DEFAUTCSV{};
    return true;
}

bool EcritSequenceCsv(const EVENEMENT* liste, uint8_t mode, std::string& texte, DEFAUTCSV& defaut) {
    defaut = DEFAUTCSV{};
    const bool relatif = mode == kModeRelatif;
    std::string csv = relatif ? "# mode: relatif\n" : "# mode: absolu\n";
    csv += kEntete;
    csv += '\n';
    const int colonnes[3] = {0, 1, 2};
    const int n = NombreEvenements(liste);
    for (int k = 0; k < n; ++k) {
        const EVENEMENT& e = liste[k];
        defaut.ligne = k + 1;
        // The reader takes a lower-case letter and reads any sign byte's text ("1" of "10.0"):
        // only the record's own letters may go out, or the file would say another event.
        if (e.Sortie != 'A' && e.Sortie != 'B' && e.Sortie != 'C')
            return Faute(defaut, FAUTECSV::Sortie, "sortie « %s » inconnue (A, B ou C)",
                         Cite(string_view(&e.Sortie, 1)).c_str());
        if (e.Signe != '+' && e.Signe != '-')
            return Faute(defaut, FAUTECSV::Valeur, "signe « %s » inconnu (+ ou -)",
                         Cite(string_view(&e.Signe, 1)).c_str());
        char temps[64];
        if (relatif) {
            // The whole duration, as the runner adds it up, so carried fields keep their time.
            int64_t t = int64_t{e.Heure} * 36000 + int64_t{e.Minute} * 600 +
                        int64_t{e.Seconde} * 10 + e.Dixieme;
            if (t < 0) t = 0;
            std::snprintf(temps, sizeof temps, "%lld:%02lld:%02lld.%lld",
                          static_cast<long long>(t / 36000), static_cast<long long>(t / 600 % 60),
                          static_cast<long long>(t / 10 % 60), static_cast<long long>(t % 10));
        } else {
            std::snprintf(temps, sizeof temps, "%d:%02d:%02d.%d", static_cast<int>(e.Heure),
                          static_cast<int>(e.Minute), static_cast<int>(e.Seconde),
                          static_cast<int>(e.Dixieme));
        }
        // The table's own texts for the letter and the signed value ("+12.5").
        const TEXTESLIGNE cellules = TextesLigne(e);
        const std::string ligne =
            std::string(temps) + ';' + cellules.sortie + ';' + cellules.valeur;
        EVENEMENT relu;
        if (!LitEvenement(ligne, ';', colonnes, mode, relu, defaut)) return false;
        csv += ligne;
        csv += '\n';
    }
    texte = std::move(csv);
    defaut = DEFAUTCSV{};
    return true;
}
