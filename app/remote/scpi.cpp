/*
 * Turns the bytes a client sends into SCPI commands, runs them on a target and builds the answer
 * text. PrendOctets gathers one line in the client's buffer; PoursuitLigne then runs that line in
 * steps, while ExecuteLigne runs a given text in one go. Both go through Parcourt, which cuts the
 * line at its semicolons, has AnalyseCommande parse a piece and hands the result to Execute, which
 * calls the target. Parsing leaves the client alone and returns an error code, which Parcourt
 * queues. The error queue, event registers, masks and place in the line belong to the client; the
 * condition counters belong to the target.
 */
#include "remote/scpi.h"

#include <cstring>
#include <iterator>
#include <string_view>

namespace {

using std::string_view;

// ASCII only and free of the locale, so an accented byte passes through unchanged and cannot match
// a letter of the table.
char Majuscule(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool EstLettre(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool EstChiffre(char c) { return c >= '0' && c <= '9'; }
// Takes an unsigned char so that a byte from 0x80 up is not seen as a negative value below 0x20.
bool EstControle(unsigned char c) { return c < 0x20 || c == 0x7f; }
// White space as the instrument standard has it: every control character and space but LF
// (which never reaches here) and NUL (a line holding one is refused whole).
bool EstBlanc(char c) {
    // Without the cast, a byte from 0x80 up would be negative where char is signed, and would pass
    // the test against 0x20 as a blank.
    const auto u = static_cast<unsigned char>(c);
    return u != 0 && u != '\n' && u <= 0x20;
}

bool EgalSansCasse(string_view a, string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Majuscule(a[i]) != Majuscule(b[i])) return false;
    return true;
}

// The result is a view into the same characters, not a copy, so it holds only as long as they do.
// A text of blanks alone comes back empty.
string_view Rogne(string_view s) {
    while (!s.empty() && EstBlanc(s.front())) s.remove_prefix(1);
    while (!s.empty() && EstBlanc(s.back())) s.remove_suffix(1);
    return s;
}

// --- Error queue ---

uint8_t BitDeClasse(int16_t code) {
    // Gives the bit of the event status register that an error sets, by the hundred its code lies
    // in: -113 is a command error, -222 an execution error. Positive codes are the instrument's
    // own and count as device errors. Zero and codes outside these ranges set no bit.
    if (code > 0) return kEsrAppareil;
    if (code <= -100 && code > -200) return kEsrCommande;
    if (code <= -200 && code > -300) return kEsrExecution;
    if (code <= -300 && code > -400) return kEsrAppareil;
    if (code <= -400 && code > -500) return kEsrRequete;
    return 0;
}

// TexteErreur puts this text between double quotes without doubling those inside it, so a text
// added here must hold none.
const char* TexteStandard(int16_t code) {
    switch (code) {
        case kScpiAucuneErreur:
            return "No error";
        case kScpiSyntaxe:
            return "Syntax error";
        case kScpiTypeDonnee:
            return "Data type error";
        case kScpiParametreInterdit:
            return "Parameter not allowed";
        case kScpiParametreManquant:
            return "Missing parameter";
        case kScpiEnteteInconnue:
            return "Undefined header";
        case kScpiSuffixeInvalide:
            return "Invalid suffix";
        case kScpiSuffixeInterdit:
            return "Suffix not allowed";
        case kScpiExecution:
            return "Execution error";
        case kScpiConflit:
            return "Settings conflict";
        case kScpiHorsLimites:
            return "Data out of range";
        case kScpiTropDeDonnees:
            return "Too much data";
        case kScpiValeurIllegale:
            return "Illegal parameter value";
        case kScpiMateriel:
            return "Hardware error";
        case kScpiMemoire:
            return "Out of memory";
        case kScpiFilePleine:
            return "Queue overflow";
        case kScpiCourtCircuit:
            return "Court-circuit";
        case kScpiMemorisation:
            return "Memorisation echouee";
        default:
            break;
    }
    // A code this file never queues: the name of its class.
    switch (BitDeClasse(code)) {
        case kEsrCommande:
            return "Command error";
        case kEsrExecution:
            return "Execution error";
        case kEsrAppareil:
            return "Device-specific error";
        case kEsrRequete:
            return "Query error";
        default:
            return "Error";
    }
}

// Length of the well-formed UTF-8 sequence at s[0] (n bytes available), 0 when it is not one.
size_t LongueurUtf8(const unsigned char* s, size_t n) {
    // Reads s[0] at once, so n must be at least 1. The second byte's bounds are narrowed for some
    // lead bytes; the other bytes take the full 0x80 to 0xbf.
    const unsigned char c = s[0];
    size_t l;
    unsigned char min = 0x80, max = 0xbf;
    if (c < 0x80) return 1;
    // 0xc0 and 0xc1 are left out because they could only start an overlong form of an ASCII
    // character.
    if (c >= 0xc2 && c <= 0xdf) {
        l = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
        l = 3;
        // After 0xe0 a lower second byte would be an overlong form; after 0xed a higher one would
        // be a surrogate (U+D800 to U+DFFF).
        if (c == 0xe0) min = 0xa0;
        if (c == 0xed) max = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        l = 4;
        // After 0xf0 a lower second byte would be an overlong form; after 0xf4 a higher one would
        // pass U+10FFFF.
        if (c == 0xf0) min = 0x90;
        if (c == 0xf4) max = 0x8f;
    } else {
        return 0;
    }
    // The length is tested first, so a sequence cut off at the end of the text is refused without
    // reading past it.
    if (n < l || s[1] < min || s[1] > max) return 0;
    for (size_t k = 2; k < l; ++k)
        if (s[k] < 0x80 || s[k] > 0xbf) return 0;
    return l;
}

// The ASCII letters of a Latin character (U+00C0 to U+017F, and a few signs), empty when it has
// none.
const char* LettresAscii(uint32_t u) {
    // U+00C0 to U+00FF.
    static constexpr const char* kLatin1[64] = {
        "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",
        "D", "N", "O", "O", "O", "O", "O",  "x", "O", "U", "U", "U", "U", "Y", "",  "ss",
        "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
        "d", "n", "o", "o", "o", "o", "o",  "",  "o", "u", "u", "u", "u", "y", "",  "y",
    };
    // The 64 entries cover 0xc0 to 0xff, both included: U+00E9 (é) takes entry 0x29 and gives "e".
    // An empty entry ends as '?' in EnAscii.
    if (u >= 0xc0 && u <= 0xff) return kLatin1[u - 0xc0];
    switch (u) {
        case 0x152:
            return "OE";
        case 0x153:
            return "oe";
        case 0x178:
            return "Y";
        case 0xab:  // « »
        case 0xbb:
        case 0x201c:  // “ ”
        case 0x201d:
            return "\"";
        case 0x2018:  // ‘ ’
        case 0x2019:
            return "'";
        case 0xa0:  // no-break spaces
        case 0x202f:
            return " ";
        case 0x2013:  // – —
        case 0x2014:
            return "-";
        case 0x2026:
            return "...";
        default:
            return "";
    }
}

// A detail as the queue holds it: one line of ASCII, cut to fit.
void CopieDetail(char (&dest)[sizeof(ERREURSCPI::detail)], const char* source) {
    // EnAscii gives an empty text for a null pointer, so a missing detail becomes an empty one. As
    // its output is ASCII, the cut below cannot split a character.
    const std::string a = EnAscii(source);
    const size_t n = a.size() < sizeof dest - 1 ? a.size() : sizeof dest - 1;
    std::memcpy(dest, a.data(), n);
    dest[n] = '\0';
}

// Text from the target put in an answer: one line that cannot split the answers either.
std::string UneLigne(const std::string& s) {
    // EnAscii has already made control characters into spaces; the ';' has to go too, because
    // Parcourt puts one between the answers of a line.
    std::string r = EnAscii(s.c_str());
    for (char& c : r)
        if (EstControle(static_cast<unsigned char>(c)) || c == ';') c = ' ';
    return std::string(Rogne(r));
}

// --- Headers ---

enum class PARAMETRES : int8_t {
    // The kind fixes both how many parameters are taken and which reader gets them, in the two
    // switches of LitParametres. A new kind that its first switch does not name is held to exactly
    // one parameter.
    Aucun,
    Masque,             // *ESE, *SRE: 0..255
    Registre,           // STAT:...:ENAB: 0..65535
    Sortie,             // one output
    SortieFacultative,  // none (the selected one) or one output
    Numero,             // 1, 2 or 3
    Volts,              // a voltage, or MIN, MAX, DEF
    SortieVolts,
    Limite,        // none, or MIN, MAX, DEF
    SortieLimite,  // one output, then none or MIN, MAX, DEF
    Booleen,       // ON, OFF, 1, 0
    Marche,        // RUN, STOP
};

// A command and its query are two entries with the same path, told apart by `requete`, since they
// can differ in order and in parameters.
struct ENTETE {
    const char* chemin;  // long forms, short part in capitals, optional nodes in brackets
    bool requete;
    ORDRESCPI ordre;
    PARAMETRES parametres;
};

// AnalyseCommande takes the first entry that matches, so two paths that accept the same header
// with the same `requete` would hide the later one. A path may have at most kNoeudsMax nodes, as
// Noeuds stops there.
constexpr ENTETE kEntetes[] = {
    {"*IDN", true, ORDRESCPI::Identifie, PARAMETRES::Aucun},
    {"*CLS", false, ORDRESCPI::Efface, PARAMETRES::Aucun},
    {"*OPC", false, ORDRESCPI::OperationFinie, PARAMETRES::Aucun},
    {"*OPC", true, ORDRESCPI::OperationFinieQ, PARAMETRES::Aucun},
    {"*WAI", false, ORDRESCPI::Attend, PARAMETRES::Aucun},
    {"*ESR", true, ORDRESCPI::EvenementsQ, PARAMETRES::Aucun},
    {"*ESE", false, ORDRESCPI::Masque, PARAMETRES::Masque},
    {"*ESE", true, ORDRESCPI::MasqueQ, PARAMETRES::Aucun},
    {"*STB", true, ORDRESCPI::EtatQ, PARAMETRES::Aucun},
    {"*SRE", false, ORDRESCPI::Service, PARAMETRES::Masque},
    {"*SRE", true, ORDRESCPI::ServiceQ, PARAMETRES::Aucun},
    {"*RST", false, ORDRESCPI::Reinitialise, PARAMETRES::Aucun},
    {"*TST", true, ORDRESCPI::AutoTestQ, PARAMETRES::Aucun},
    {"*OPT", true, ORDRESCPI::OptionsQ, PARAMETRES::Aucun},
    {"SYSTem:ERRor[:NEXT]", true, ORDRESCPI::ErreurQ, PARAMETRES::Aucun},
    {"SYSTem:ERRor:COUNt", true, ORDRESCPI::NombreErreursQ, PARAMETRES::Aucun},
    {"SYSTem:ERRor:ALL", true, ORDRESCPI::ToutesErreursQ, PARAMETRES::Aucun},
    {"SYSTem:VERSion", true, ORDRESCPI::VersionScpiQ, PARAMETRES::Aucun},
    {"STATus:QUEStionable[:EVENt]", true, ORDRESCPI::QuesEvenementQ, PARAMETRES::Aucun},
    {"STATus:QUEStionable:CONDition", true, ORDRESCPI::QuesConditionQ, PARAMETRES::Aucun},
    {"STATus:QUEStionable:ENABle", false, ORDRESCPI::QuesMasque, PARAMETRES::Registre},
    {"STATus:QUEStionable:ENABle", true, ORDRESCPI::QuesMasqueQ, PARAMETRES::Aucun},
    {"STATus:OPERation[:EVENt]", true, ORDRESCPI::OperEvenementQ, PARAMETRES::Aucun},
    {"STATus:OPERation:CONDition", true, ORDRESCPI::OperConditionQ, PARAMETRES::Aucun},
    {"STATus:OPERation:ENABle", false, ORDRESCPI::OperMasque, PARAMETRES::Registre},
    {"STATus:OPERation:ENABle", true, ORDRESCPI::OperMasqueQ, PARAMETRES::Aucun},
    {"STATus:PRESet", false, ORDRESCPI::Preregle, PARAMETRES::Aucun},
    {"INSTrument[:SELect]", false, ORDRESCPI::Selectionne, PARAMETRES::Sortie},
    {"INSTrument[:SELect]", true, ORDRESCPI::SelectionQ, PARAMETRES::Aucun},
    {"INSTrument:NSELect", false, ORDRESCPI::Selectionne, PARAMETRES::Numero},
    {"INSTrument:NSELect", true, ORDRESCPI::NumeroSelectionQ, PARAMETRES::Aucun},
    {"[SOURce:]VOLTage[:LEVel][:IMMediate][:AMPLitude]", false, ORDRESCPI::Tension,
     PARAMETRES::Volts},
    {"[SOURce:]VOLTage[:LEVel][:IMMediate][:AMPLitude]", true, ORDRESCPI::TensionQ,
     PARAMETRES::Limite},
    {"APPLy", false, ORDRESCPI::Applique, PARAMETRES::SortieVolts},
    {"APPLy", true, ORDRESCPI::AppliqueQ, PARAMETRES::SortieLimite},
    {"MEASure[:VOLTage][:DC]", true, ORDRESCPI::MesureQ, PARAMETRES::SortieFacultative},
    {"OUTPut:PROTection:TRIPped", true, ORDRESCPI::DeclencheQ, PARAMETRES::SortieFacultative},
    {"SYSTem:KLOCk", false, ORDRESCPI::Verrou, PARAMETRES::Booleen},
    {"SYSTem:KLOCk", true, ORDRESCPI::VerrouQ, PARAMETRES::Aucun},
    {"MEMory:STORe", false, ORDRESCPI::Memorise, PARAMETRES::Aucun},
    {"PROGram:STATe", false, ORDRESCPI::Programme, PARAMETRES::Marche},
    {"PROGram:STATe", true, ORDRESCPI::ProgrammeQ, PARAMETRES::Aucun},
    {"PROGram:LINE", true, ORDRESCPI::LigneQ, PARAMETRES::Aucun},
};

// Bounds both the mnemonics kept from a header and the nodes of a table path; the longest path,
// that of VOLTage, has five.
constexpr int kNoeudsMax = 8;

struct NOEUD {
    string_view forme;  // "VOLTage"
    bool facultatif;
};

// Cuts a table path into nodes that are views into its literal. "[SOURce:]VOLTage[:LEVel]" gives
// SOURce optional, VOLTage required and LEVel optional. `noeuds` must have room for kNoeudsMax
// entries.
int Noeuds(const char* chemin, NOEUD* noeuds) {
    int n = 0;
    string_view s(chemin);
    while (n < kNoeudsMax) {
        while (!s.empty() && (s.front() == ':' || s.front() == ']')) s.remove_prefix(1);
        if (s.empty()) break;
        const bool facultatif = s.front() == '[';
        if (facultatif) s.remove_prefix(1);
        // The colon of an optional node may stand before its name, as in "[:LEVel]", or after it,
        // as in "[SOURce:]"; this skips the first form, and the start of the next turn skips the
        // second.
        if (!s.empty() && s.front() == ':') s.remove_prefix(1);
        size_t fin = 0;
        while (fin < s.size() && s[fin] != ':' && s[fin] != '[' && s[fin] != ']') ++fin;
        noeuds[n++] = {s.substr(0, fin), facultatif};
        s.remove_prefix(fin);
    }
    return n;
}

// A mnemonic names a node by its short form (the capitals) or its whole long form only.
bool NommeNoeud(string_view mot, string_view forme) {
    // For "VOLTage", "volt" and "voltage" are taken but "volta" is not.
    if (EgalSansCasse(mot, forme)) return true;
    size_t court = 0;
    while (court < forme.size() && !(forme[court] >= 'a' && forme[court] <= 'z')) ++court;
    // A form with no lower-case letter, such as "LINE" or "*IDN", has no separate short form, and
    // the whole-form test above has already settled it.
    return court < forme.size() && EgalSansCasse(mot, forme.substr(0, court));
}

// Matches by recursion: the first word is tried on the first node, and if that leads nowhere an
// optional node is skipped with the word kept. "VOLT" thus skips SOURce, takes VOLTage and skips
// the three optional nodes that follow. Words left over once the nodes run out make it fail.
bool Correspond(const string_view* mots, int nMots, const NOEUD* noeuds, int nNoeuds) {
    if (nNoeuds == 0) return nMots == 0;
    if (nMots > 0 && NommeNoeud(mots[0], noeuds[0].forme) &&
        Correspond(mots + 1, nMots - 1, noeuds + 1, nNoeuds - 1))
        return true;
    // With no words left, this lets a path end early, provided the remaining nodes are optional.
    return noeuds[0].facultatif && Correspond(mots, nMots, noeuds + 1, nNoeuds - 1);
}

// Cuts a header into its mnemonics: [':']mot{':'mot}['?'] or '*'mot['?']. -102 when it is not
// formed so, -113 for more mnemonics than any path holds.
int16_t CoupeEntete(string_view entete, string_view* mots, int& nMots, bool& requete) {
    // The '?' is removed before the cutting, so the loop below meets names and colons only.
    requete = !entete.empty() && entete.back() == '?';
    if (requete) entete.remove_suffix(1);
    nMots = 0;
    if (!entete.empty() && entete.front() == '*') {
        if (entete.size() == 1) return kScpiSyntaxe;
        for (char c : entete.substr(1))
            if (!EstLettre(c)) return kScpiSyntaxe;
        // Kept with its star, which no other path starts with.
        mots[nMots++] = entete;
        return 0;
    }
    // The leading colon changes nothing: a header is read from the root in either case, since no
    // path is carried over from the command before.
    if (!entete.empty() && entete.front() == ':') entete.remove_prefix(1);
    // Extra mnemonics are noted and the scan goes on, so a badly formed end still gives -102
    // rather than -113.
    bool tropDeMots = false;
    while (true) {
        // Also catches an empty header, a doubled colon and a trailing one: after "SYST:" the text
        // left is empty.
        if (entete.empty() || !EstLettre(entete[0])) return kScpiSyntaxe;
        size_t fin = 0;
        while (fin < entete.size() &&
               (EstLettre(entete[fin]) || EstChiffre(entete[fin]) || entete[fin] == '_'))
            ++fin;
        if (nMots < kNoeudsMax)
            mots[nMots++] = entete.substr(0, fin);
        else
            tropDeMots = true;
        entete.remove_prefix(fin);
        if (entete.empty()) return tropDeMots ? kScpiEnteteInconnue : 0;
        if (entete.front() != ':') return kScpiSyntaxe;
        entete.remove_prefix(1);
    }
}

// --- Parameters ---

constexpr int kParametresMax = 4;  // two at most are taken; more only say "too many"

// White space inside a parameter: only between a number and its unit ("3.3 V").
bool BlancsPermis(string_view p) {
    // Expects a trimmed parameter. In "3.3 V" the first blank follows a digit and letters run from
    // there to the end, so it passes; "1 2", "- 3" and "3 m V" do not.
    size_t b = 0;
    while (b < p.size() && !EstBlanc(p[b])) ++b;
    if (b == p.size()) return true;
    if (b == 0 || !(EstChiffre(p[b - 1]) || p[b - 1] == '.')) return false;
    size_t u = b;
    while (u < p.size() && EstBlanc(p[u])) ++u;
    for (size_t i = u; i < p.size(); ++i)
        if (!EstLettre(p[i])) return false;
    return u < p.size();
}

// Splits the parameter text at its commas (not those of a quoted string): -102 for an empty
// parameter, a string left open, white space or a ';' inside a parameter.
int16_t CoupeParametres(string_view s, string_view* parametres, int& n) {
    n = 0;
    s = Rogne(s);
    // No text at all means no parameters, which is not an error here; LitParametres decides
    // whether some were needed.
    if (s.empty()) return 0;
    while (true) {
        size_t i = 0;
        char guillemet = 0;
        while (i < s.size() && (guillemet != 0 || s[i] != ',')) {
            const char c = s[i];
            if (guillemet != 0) {
                // A doubled quote inside a string closes it and opens it again at once, so it
                // needs no case of its own.
                if (c == guillemet) guillemet = 0;
            } else if (c == '"' || c == '\'') {
                guillemet = c;
            } else if (c == ';') {
                // Parcourt cuts at such a ';' before parsing, so this matters for a text given
                // straight to AnalyseCommande.
                return kScpiSyntaxe;
            }
            ++i;
        }
        if (guillemet != 0) return kScpiSyntaxe;
        const string_view p = Rogne(s.substr(0, i));
        if (p.empty()) return kScpiSyntaxe;
        if (p.front() != '"' && p.front() != '\'' && !BlancsPermis(p)) return kScpiSyntaxe;
        // Beyond the array the parameters are still checked and counted but not stored. `n` can
        // therefore exceed kParametresMax, and must be tested before `parametres` is read.
        if (n < kParametresMax) parametres[n] = p;
        ++n;
        if (i == s.size()) return 0;
        // After a trailing comma the rest is empty, and the next turn refuses it as an empty
        // parameter.
        s.remove_prefix(i + 1);
    }
}

// Looks at the opening quote alone, CoupeParametres having refused a string left open. No command
// takes a string, so the readers use this to answer a data type error.
bool EstChaine(string_view p) { return !p.empty() && (p.front() == '"' || p.front() == '\''); }

// Takes A to C, OUT1 to OUT3 and CH1 to CH3 in either case, and gives the letter: "ch2" fits the
// prefix "CH" and its '2' becomes 'B'. A bare "2" or "OUTA" is an illegal value, and `sortie` is
// then left as it was.
int16_t LitSortie(string_view p, char& sortie) {
    if (EstChaine(p)) return kScpiTypeDonnee;
    static constexpr const char* kPrefixes[] = {"", "OUT", "CH"};
    for (const char* prefixe : kPrefixes) {
        const size_t l = std::strlen(prefixe);
        if (p.size() != l + 1 || !EgalSansCasse(p.substr(0, l), prefixe)) continue;
        const char d = Majuscule(p[l]);
        if (l == 0 && d >= 'A' && d <= 'C')
            sortie = d;
        else if (l > 0 && d >= '1' && d <= '3')
            sortie = static_cast<char>('A' + (d - '1'));
        else
            continue;
        return 0;
    }
    return kScpiValeurIllegale;
}

// `valeur` changes only when one of the two words is recognised.
int16_t LitMot(string_view p, const char* oui, const char* non, bool& valeur) {
    if (EstChaine(p)) return kScpiTypeDonnee;
    if (EgalSansCasse(p, oui))
        valeur = true;
    else if (EgalSansCasse(p, non))
        valeur = false;
    else
        return kScpiValeurIllegale;
    return 0;
}

// Powers of ten relative to the volt. The names are compared without case, so "mV" and "MV" are
// both millivolts.
constexpr UNITESCPI kUnitesVolts[] = {{"V", 0}, {"MV", -3}, {"UV", -6}, {"KV", 3}};

// A whole number of a range given as decimal numeric data: other numbers are illegal values.
int16_t LitEntier(string_view p, int32_t min, int32_t max, int32_t& valeur) {
    // A word gets a data type error here, before LitDecimal, so MIN or MAX is not accepted for a
    // register or a number.
    if (EstChaine(p) || (!p.empty() && EstLettre(p.front()))) return kScpiTypeDonnee;
    int32_t v = 0;
    bool exact = false;
    const int16_t e = LitDecimal(p.data(), p.size(), 0, nullptr, 0, v, exact);
    if (e != 0) return e;
    // "2.0" and "20E-1" are whole and pass; "1.5" is rounded by LitDecimal but comes back with
    // `exact` false and is refused.
    if (!exact || v < min || v > max) return kScpiValeurIllegale;
    valeur = v;
    return 0;
}

// MINimum, MAXimum, DEFault; -224 for other words, -104 for anything else.
int16_t LitLimite(string_view p, uint8_t& limite) {
    if (p.empty() || !EstLettre(p.front())) return kScpiTypeDonnee;
    static constexpr struct {
        const char* forme;
        LIMITESCPI limite;
    } kMots[] = {{"MINimum", kMinimum}, {"MAXimum", kMaximum}, {"DEFault", kDefaut}};
    // The limit words follow the same rule as header nodes: "MIN" or "MINIMUM", nothing between.
    for (const auto& m : kMots) {
        if (!NommeNoeud(p, m.forme)) continue;
        limite = m.limite;
        return 0;
    }
    return kScpiValeurIllegale;
}

// A voltage in signed tenths, rounded, or a limit named.
int16_t LitVolts(string_view p, COMMANDESCPI& c) {
    if (EstChaine(p)) return kScpiTypeDonnee;
    // A number cannot start with a letter, so such a text is tried as a limit, and `dixiemes` is
    // then left unset by this function.
    if (!p.empty() && EstLettre(p.front())) {
        const int16_t e = LitLimite(p, c.limite);
        // A word that is no limit is not a number either.
        return e == kScpiValeurIllegale ? static_cast<int16_t>(kScpiTypeDonnee) : e;
    }
    bool exact = false;
    // One decimal gives tenths of a volt, so "3.3 V" is 33. `exact` is dropped because rounding is
    // accepted here: "250 mV" is 2.5 tenths and becomes 3.
    return LitDecimal(p.data(), p.size(), 1, kUnitesVolts,
                      static_cast<int>(std::size(kUnitesVolts)), c.dixiemes, exact);
}

// Checks the number of parameters first, then reads them. On an error `c` may be partly filled,
// for instance with the output when the voltage is bad, so the caller must drop it.
int16_t LitParametres(PARAMETRES genre, const string_view* p, int n, COMMANDESCPI& c) {
    int min = 0, max = 0;
    switch (genre) {
        case PARAMETRES::Aucun:
            break;
        case PARAMETRES::SortieFacultative:
            max = 1;
            break;
        case PARAMETRES::SortieVolts:
            min = max = 2;
            break;
        case PARAMETRES::Limite:
            max = 1;
            break;
        case PARAMETRES::SortieLimite:
            min = 1;
            max = 2;
            break;
        // The kinds not named above take exactly one parameter.
        default:
            min = max = 1;
            break;
    }
    // From here on p[0] exists for the kinds that need it, p[1] too for those that need two, and n
    // is at most 2, within what CoupeParametres stored.
    if (n < min) return kScpiParametreManquant;
    if (n > max) return kScpiParametreInterdit;
    switch (genre) {
        case PARAMETRES::Aucun:
            return 0;
        case PARAMETRES::Masque:
            // `dixiemes` serves as a plain integer for the masks and registers: no tenths there.
            return LitEntier(p[0], 0, 255, c.dixiemes);
        case PARAMETRES::Registre:
            return LitEntier(p[0], 0, 65535, c.dixiemes);
        case PARAMETRES::Sortie:
            return LitSortie(p[0], c.sortie);
        case PARAMETRES::SortieFacultative:
            return n == 0 ? 0 : LitSortie(p[0], c.sortie);
        case PARAMETRES::Numero: {
            int32_t numero = 0;
            const int16_t e = LitEntier(p[0], 1, 3, numero);
            // 1, 2 and 3 become 'A', 'B' and 'C'.
            if (e == 0) c.sortie = static_cast<char>('A' + numero - 1);
            return e;
        }
        case PARAMETRES::Volts:
            return LitVolts(p[0], c);
        case PARAMETRES::SortieVolts: {
            const int16_t e = LitSortie(p[0], c.sortie);
            return e != 0 ? e : LitVolts(p[1], c);
        }
        case PARAMETRES::Limite:
            return n == 0 ? 0 : LitLimite(p[0], c.limite);
        case PARAMETRES::SortieLimite: {
            const int16_t e = LitSortie(p[0], c.sortie);
            // With one parameter `e` is 0 here, so the command keeps its output and names no
            // limit.
            return e != 0 || n == 1 ? e : LitLimite(p[1], c.limite);
        }
        case PARAMETRES::Booleen:
            // Compared as text, so "1.0" or "01" is not taken as a switch and ends as an illegal
            // value in LitMot.
            if (p[0] == "1" || p[0] == "0") {
                c.active = p[0] == "1";
                return 0;
            }
            return LitMot(p[0], "ON", "OFF", c.active);
        case PARAMETRES::Marche:
            return LitMot(p[0], "RUN", "STOP", c.active);
    }
    return kScpiSyntaxe;
}

// --- Running ---

std::string Volts(int32_t dixiemes) {
    // Widened so that the lowest int32_t can be negated without overflow.
    const int64_t v = dixiemes;
    const int64_t a = v < 0 ? -v : v;
    // The sign is written apart because the whole part may be 0: -5 gives "-0.5", and 0 gives
    // "+0.0".
    return (v < 0 ? "-" : "+") + std::to_string(a / 10) + "." + std::to_string(a % 10);
}

// Turns a target's outcome into a queued error. The details are short fixed texts, except for
// Refuse and Conflit, where the target supplies its own in `cible.detail`.
void AjouteIssue(CLIENTSCPI& c, ISSUESCPI issue, const CIBLESCPI& cible) {
    switch (issue) {
        case ISSUESCPI::Fait:
            return;
        case ISSUESCPI::NonConnectee:
            return AjouteErreur(c, kScpiConflit, "non connectee");
        case ISSUESCPI::LiaisonAbsente:
            return AjouteErreur(c, kScpiConflit, "liaison perdue");
        case ISSUESCPI::SequenceEnCours:
            return AjouteErreur(c, kScpiConflit, "sequence en cours");
        case ISSUESCPI::BoiteOuverte:
            return AjouteErreur(c, kScpiExecution, "boite ouverte");
        case ISSUESCPI::HorsLimites:
            return AjouteErreur(c, kScpiHorsLimites);
        case ISSUESCPI::CourtCircuit:
            return AjouteErreur(c, kScpiCourtCircuit);
        case ISSUESCPI::MemorisationEchouee:
            return AjouteErreur(c, kScpiMemorisation);
        case ISSUESCPI::LiaisonPerdue:
            // The same detail as LiaisonAbsente but another code: a hardware error here, a
            // settings conflict there.
            return AjouteErreur(c, kScpiMateriel, "liaison perdue");
        case ISSUESCPI::SansSequence:
            return AjouteErreur(c, kScpiConflit, "aucune sequence");
        case ISSUESCPI::Refuse:
            return AjouteErreur(c, kScpiExecution, cible.detail.c_str());
        case ISSUESCPI::Conflit:
            return AjouteErreur(c, kScpiConflit, cible.detail.c_str());
    }
    AjouteErreur(c, kScpiExecution);
}

bool EstSortie(char l) { return l == 'A' || l == 'B' || l == 'C'; }

// The client's event registers take every condition bit that rose since it last looked.
void SuitConditions(CLIENTSCPI& c, CIBLESCPI& cible) {
    // Samples first, so the counters compared below include a rise seen at this very moment.
    cible.Echantillonne();
    for (int b = 0; b < 32; ++b) {
        // Counts of rises are compared, not the bits themselves, so a condition that rose and fell
        // again between two looks of this client is still reported. On the client's first look the
        // counts are just recorded, and earlier rises are not held against it.
        if (c.statutSuivi && c.monteesVues[b] != cible.montees[b]) {
            // Bits 0 to 15 are the questionable register and 16 to 31 the operation one, as
            // Echantillonne packs them.
            if (b < 16)
                c.quesEvenement |= static_cast<uint16_t>(1u << b);
            else
                c.operEvenement |= static_cast<uint16_t>(1u << (b - 16));
        }
        c.monteesVues[b] = cible.montees[b];
    }
    c.statutSuivi = true;
}

// Computes the status byte afresh from the queue, the event registers and their masks; nothing is
// stored or cleared, so reading it has no effect on the next reading.
uint8_t OctetEtat(const CLIENTSCPI& c, bool reponseEnAttente) {
    int stb = 0;
    if (c.file.nombre > 0) stb |= kStbFileNonVide;
    if ((c.quesEvenement & c.quesMasque) != 0) stb |= kStbQuestionable;
    if (reponseEnAttente) stb |= kStbReponse;
    if ((c.esr & c.ese) != 0) stb |= kStbEvenement;
    if ((c.operEvenement & c.operMasque) != 0) stb |= kStbOperation;
    // Must come last, as it sums up the bits set above. The service bit is kept out of the test so
    // that it cannot call for itself.
    if ((stb & c.sre & ~kStbService) != 0) stb |= kStbService;
    return static_cast<uint8_t>(stb);
}

// Runs one parsed command: true with `reponse` set when it answers. `reponseEnAttente`: an
// earlier query of the line has answered (MAV).
bool Execute(CLIENTSCPI& c, const COMMANDESCPI& m, CIBLESCPI& cible, std::string& reponse,
             bool reponseEnAttente) {
    // The target may fill the detail during this command; a text left from an earlier one would
    // otherwise end up in this command's error.
    cible.detail.clear();
    char lettre = m.sortie;
    ISSUESCPI issue = ISSUESCPI::Fait;
    // The selected output, for the commands that name none.
    const auto selection = [&]() {
        // A letter given by the command wins, and the target is then not asked for its selection.
        if (lettre != 0) return true;
        issue = cible.Selection(lettre);
        if (issue != ISSUESCPI::Fait) return false;
        // The target's letter is checked because the cases below compute with it, as in `lettre -
        // 'A' + 1`.
        if (EstSortie(lettre)) return true;
        issue = ISSUESCPI::Refuse;
        cible.detail = "sortie inconnue";
        return false;
    };
    bool repond = false;
    int32_t dixiemes = 0;
    bool oui = false;
    // The voltage a setpoint asks for: as given, or the output's limit it names.
    const auto valeur = [&]() {
        dixiemes = m.dixiemes;
        if (m.limite == kValeurDonnee) return true;
        int32_t min = 0, max = 0, defaut = 0;
        // The limits depend on the output, so `lettre` must be settled by selection() before
        // valeur() is called.
        issue = cible.Limites(lettre, min, max, defaut);
        if (issue != ISSUESCPI::Fait) return false;
        dixiemes = m.limite == kMinimum ? min : m.limite == kMaximum ? max : defaut;
        return true;
    };
    switch (m.ordre) {
        case ORDRESCPI::Identifie: {
            const std::string identite = UneLigne(cible.Identite());
            reponse = "Kalvor,Ondral," + identite + "," + UneLigne(cible.Version());
            return true;
        }
        case ORDRESCPI::Efface:
            // Emptying the queue needs only its start and count; the old entries stay in place,
            // out of reach. The masks are kept.
            c.file.debut = c.file.nombre = 0;
            c.esr = 0;
            c.quesEvenement = c.operEvenement = 0;
            return false;
        case ORDRESCPI::OperationFinie:
            // Commands run one after the other, and those before this one have already returned,
            // so the bit is set at once; *OPC? and *WAI likewise have nothing to wait for.
            c.esr |= kEsrOperationFinie;
            return false;
        case ORDRESCPI::OperationFinieQ:
            reponse = "1";
            return true;
        case ORDRESCPI::Attend:
            return false;
        case ORDRESCPI::EvenementsQ:
            reponse = std::to_string(c.esr);
            // Reading an event register empties it, here and for the two STATus registers below.
            c.esr = 0;
            return true;
        case ORDRESCPI::Masque:
            // LitEntier has held the value to 0 to 255, so the cast loses nothing.
            c.ese = static_cast<uint8_t>(m.dixiemes);
            return false;
        case ORDRESCPI::MasqueQ:
            reponse = std::to_string(c.ese);
            return true;
        case ORDRESCPI::EtatQ:
            reponse = std::to_string(OctetEtat(c, reponseEnAttente));
            return true;
        case ORDRESCPI::Service:
            // The service bit cannot enable itself, so it is dropped, and *SRE? reads back without
            // it.
            c.sre = static_cast<uint8_t>(m.dixiemes & ~kStbService);
            return false;
        case ORDRESCPI::ServiceQ:
            reponse = std::to_string(c.sre);
            return true;
        case ORDRESCPI::OptionsQ:
            reponse = "0";
            return true;
        case ORDRESCPI::VersionScpiQ:
            reponse = "1999.0";
            return true;
        case ORDRESCPI::ToutesErreursQ: {
            ERREURSCPI e;
            reponse.clear();
            while (RetireErreur(c, e)) reponse += (reponse.empty() ? "" : ",") + TexteErreur(e);
            // When the queue was empty the first RetireErreur has filled `e` with code 0, so the
            // answer is the "No error" entry and not an empty text.
            if (reponse.empty()) reponse = TexteErreur(e);
            return true;
        }
        case ORDRESCPI::QuesEvenementQ:
            reponse = std::to_string(c.quesEvenement);
            c.quesEvenement = 0;
            return true;
        case ORDRESCPI::OperEvenementQ:
            reponse = std::to_string(c.operEvenement);
            c.operEvenement = 0;
            return true;
        case ORDRESCPI::QuesConditionQ:
            // These are the conditions sampled by SuitConditions just before this command; no
            // fresh sample is taken.
            reponse = std::to_string(cible.conditions.questionable & kMasqueRegistre);
            return true;
        case ORDRESCPI::OperConditionQ:
            reponse = std::to_string(cible.conditions.operation & kMasqueRegistre);
            return true;
        case ORDRESCPI::QuesMasque:
            c.quesMasque = static_cast<uint16_t>(m.dixiemes & kMasqueRegistre);
            return false;
        case ORDRESCPI::OperMasque:
            c.operMasque = static_cast<uint16_t>(m.dixiemes & kMasqueRegistre);
            return false;
        case ORDRESCPI::QuesMasqueQ:
            reponse = std::to_string(c.quesMasque);
            return true;
        case ORDRESCPI::OperMasqueQ:
            reponse = std::to_string(c.operMasque);
            return true;
        case ORDRESCPI::Preregle:
            // Clears the two enable masks only; the event registers keep what they hold.
            c.quesMasque = c.operMasque = 0;
            return false;
        case ORDRESCPI::Reinitialise:
            issue = cible.Reinitialise();
            break;
        case ORDRESCPI::AutoTestQ:
            // The answer is prepared before the outcome is looked at, here and in the queries
            // below; the end of the function drops it unless the outcome is Fait.
            issue = cible.AutoTest(oui);
            reponse = oui ? "0" : "1";
            repond = true;
            break;
        case ORDRESCPI::ErreurQ: {
            ERREURSCPI e;
            // The result can be ignored: on an empty queue `e` is set to code 0, which is the
            // right answer.
            RetireErreur(c, e);
            reponse = TexteErreur(e);
            return true;
        }
        case ORDRESCPI::NombreErreursQ:
            reponse = std::to_string(c.file.nombre);
            return true;
        case ORDRESCPI::Selectionne:
            issue = cible.Selectionne(m.sortie);
            break;
        case ORDRESCPI::SelectionQ:
        case ORDRESCPI::NumeroSelectionQ:
            if (!selection()) break;
            // One case serves both queries: output B answers "B" to the first and "2" to the
            // second.
            reponse = m.ordre == ORDRESCPI::SelectionQ ? std::string(1, lettre)
                                                       : std::to_string(lettre - 'A' + 1);
            repond = true;
            break;
        case ORDRESCPI::Tension:
        case ORDRESCPI::Applique:
            // The order counts: valeur() needs the letter that selection() finds, and a failure of
            // either leaves its reason in `issue` and sends no setpoint.
            if (selection() && valeur()) issue = cible.Consigne(lettre, dixiemes);
            break;
        case ORDRESCPI::TensionQ:
        case ORDRESCPI::AppliqueQ:
            if (!selection()) break;
            // With MIN, MAX or DEF the query answers that limit of the output; without, the
            // setpoint the target holds.
            if (m.limite != kValeurDonnee) {
                if (!valeur()) break;
            } else {
                issue = cible.ConsigneTenue(lettre, dixiemes);
            }
            reponse = Volts(dixiemes);
            repond = true;
            break;
        case ORDRESCPI::MesureQ:
            if (!selection()) break;
            issue = cible.Mesure(lettre, dixiemes);
            reponse = Volts(dixiemes);
            repond = true;
            break;
        case ORDRESCPI::DeclencheQ:
            if (!selection()) break;
            issue = cible.CourtCircuit(lettre, oui);
            reponse = oui ? "1" : "0";
            repond = true;
            break;
        case ORDRESCPI::Verrou:
            issue = cible.Verrouille(m.active);
            break;
        case ORDRESCPI::VerrouQ:
            issue = cible.Verrou(oui);
            reponse = oui ? "1" : "0";
            repond = true;
            break;
        case ORDRESCPI::Memorise:
            issue = cible.Memorise();
            break;
        case ORDRESCPI::Programme:
            issue = cible.Programme(m.active);
            break;
        case ORDRESCPI::ProgrammeQ:
        case ORDRESCPI::LigneQ: {
            int32_t ligne = 0;
            issue = cible.EtatProgramme(oui, ligne);
            reponse =
                m.ordre == ORDRESCPI::ProgrammeQ ? (oui ? "RUN" : "STOP") : std::to_string(ligne);
            repond = true;
            break;
        }
    }
    // A query that failed gives no answer, just an entry in the error queue. `reponse` may have
    // been written all the same, so the caller must read it only on true.
    if (issue == ISSUESCPI::Fait) return repond;
    AjouteIssue(c, issue, cible);
    return false;
}

}  // namespace

// Gives printable ASCII in three ways: ASCII is kept with control characters made spaces, a known
// character is replaced by plain letters or signs, and the rest becomes '?'. A null pointer gives
// an empty text.
std::string EnAscii(const char* texte) {
    std::string r;
    if (texte == nullptr) return r;
    const auto* s = reinterpret_cast<const unsigned char*>(texte);
    const size_t n = std::strlen(texte);
    for (size_t i = 0; i < n;) {
        const size_t l = LongueurUtf8(s + i, n - i);
        if (l == 1) {
            r += EstControle(s[i]) ? ' ' : static_cast<char>(s[i]);
            ++i;
            continue;
        }
        // One '?' and one byte forward, so that reading picks up again at the next well-formed
        // character.
        if (l == 0) {
            r += '?';
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload, and each following byte adds six bits. For é,
        // bytes 0xc3 0xa9: 0xc3 & 0x1f is 3, and 3 << 6 | 0x29 is 0xe9.
        uint32_t u = s[i] & (0xff >> (l + 1));
        for (size_t k = 1; k < l; ++k) u = (u << 6) | (s[i + k] & 0x3f);
        // The Latin-1 Supplement and Latin Extended-A letters lose their accents.
        const char* lettres = LettresAscii(u);
        // Œ, œ and Ÿ also lie in this range, but LettresAscii has already answered for them.
        if (u >= 0x100 && u <= 0x17f && *lettres == 0) {
            // A, C, E, G ... each letter of Extended-A comes in pairs (upper, lower) grouped by
            // base letter.
            static constexpr char kBases[] =
                "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLlNnNnNnnNnOoOoOo"
                "OoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
            static_assert(sizeof kBases - 1 == 0x180 - 0x100);
            const char base[2] = {kBases[u - 0x100], 0};
            // U+0132 and U+0133 are one character for two letters, which the one-letter table
            // cannot give. Others take their entry: U+0142 (ł) is entry 0x42, 'l'.
            r += (u == 0x132 || u == 0x133) ? (u == 0x132 ? "IJ" : "ij") : base;
        } else {
            r += *lettres != 0 ? lettres : "?";
        }
        i += l;
    }
    return r;
}

// Reads sign, digits, exponent and unit, and gives the number times 10^decimales, rounded. The
// digits are kept as text and the powers of ten summed, so no floating point comes in. With one
// decimal, "-0.25" keeps "25" and one digit before the cut: 2, raised to 3 by the 5, hence -3 with
// `exact` false. `unites` null means no unit is allowed.
int16_t LitDecimal(const char* texte, size_t n, int decimales, const UNITESCPI* unites, int nUnites,
                   int32_t& valeur, bool& exact) {
    string_view p = texte != nullptr ? string_view(texte, n) : string_view();
    exact = true;
    bool negatif = false;
    if (!p.empty() && (p.front() == '+' || p.front() == '-')) {
        negatif = p.front() == '-';
        p.remove_prefix(1);
    }
    // The mantissa's digits, leading zeros left out, and how many came after the point.
    std::string chiffres;
    size_t i = 0, apres = 0, vus = 0;
    bool point = false;
    for (; i < p.size(); ++i) {
        if (p[i] == '.' && !point) {
            point = true;
            continue;
        }
        if (!EstChiffre(p[i])) break;
        // Counts zeros as well, so "0" is a number although it leaves `chiffres` empty, while "."
        // or "+" is not.
        ++vus;
        // Counts the zeros that are left out of `chiffres` too: "0.05" keeps "5" with two digits
        // after the point, and its size stays right.
        if (point) ++apres;
        if (!chiffres.empty() || p[i] != '0') chiffres += p[i];
    }
    if (vus == 0) return kScpiTypeDonnee;
    // The exponent, when an E is followed by digits; held within a bound that no value the
    // digits may give reaches past.
    int64_t exposant = 0;
    if (i < p.size() && (p[i] == 'E' || p[i] == 'e')) {
        size_t j = i + 1;
        bool moins = false;
        if (j < p.size() && (p[j] == '+' || p[j] == '-')) moins = p[j++] == '-';
        // An E without digits is not an exponent; `i` stays on it and it is read as the start of a
        // unit.
        if (j < p.size() && EstChiffre(p[j])) {
            for (; j < p.size() && EstChiffre(p[j]); ++j)
                if (exposant < 100000) exposant = exposant * 10 + (p[j] - '0');
            if (moins) exposant = -exposant;
            i = j;
        }
    }
    while (i < p.size() && EstBlanc(p[i])) ++i;
    const string_view unite = p.substr(i);
    int puissance = 0;
    if (!unite.empty()) {
        for (char ch : unite)
            if (!EstLettre(ch)) return kScpiTypeDonnee;
        // A caller that allows no unit gets "not allowed"; one that gives a list gets "invalid"
        // for a name outside it.
        if (unites == nullptr) return kScpiSuffixeInterdit;
        int k = 0;
        while (k < nUnites && !EgalSansCasse(unite, unites[k].nom)) ++k;
        if (k == nUnites) return kScpiSuffixeInvalide;
        puissance = unites[k].puissance;
    }
    valeur = 0;
    // Zero is settled here, after the unit has been checked, so a large exponent on it is not
    // taken for an overflow.
    if (chiffres.empty()) return 0;
    // The value is chiffres x 10^decalage in the units asked for.
    const int64_t decalage = exposant - static_cast<int64_t>(apres) + puissance + decimales;
    // The number of digits before the point once scaled. As the first digit is not zero, more than
    // 10 means at least 10^10, beyond int32_t; with 10 or fewer `v` stays well within int64_t.
    const int64_t garde = static_cast<int64_t>(chiffres.size()) + decalage;
    if (garde > 10) return kScpiHorsLimites;
    int64_t v = 0;
    if (decalage >= 0) {
        for (char ch : chiffres) v = v * 10 + (ch - '0');
        for (int64_t k = 0; k < decalage; ++k) v *= 10;
    } else {
        for (int64_t k = 0; k < garde; ++k) v = v * 10 + (chiffres[k] - '0');
        // Halves away from zero: on the magnitude, the first digit left out decides.
        const size_t premier = garde < 0 ? chiffres.size() : static_cast<size_t>(garde);
        // With `garde` at 0 the first digit itself decides: "0.05" with one decimal gives 1. Below
        // 0 the value is under a tenth of a unit and rounds to 0.
        if (garde >= 0 && premier < chiffres.size() && chiffres[premier] >= '5') ++v;
        for (size_t k = garde < 0 ? 0 : premier; k < chiffres.size(); ++k)
            if (chiffres[k] != '0') exact = false;
    }
    // Tested after rounding, which may add one. The bound is on the magnitude, so the lowest
    // int32_t is refused as well.
    if (v > INT32_MAX) return kScpiHorsLimites;
    valeur = static_cast<int32_t>(negatif ? -v : v);
    return 0;
}

// Zero bytes stand for an empty queue, empty masks, no line under way and conditions not yet
// looked at. CLIENTSCPI must stay plain data: a member such as std::string would be broken by
// this.
void InitialiseClient(CLIENTSCPI& c) { std::memset(&c, 0, sizeof c); }

void AjouteErreur(CLIENTSCPI& c, int16_t code, const char* detail) {
    if (code == kScpiAucuneErreur) return;
    // Set before the queue is looked at, so the register shows the error even when there is no
    // room to keep it.
    c.esr |= BitDeClasse(code);
    FILEERREURS& f = c.file;
    if (f.nombre >= kTailleFileErreurs) {
        // Full: the newest says the queue overflowed, and what comes after is lost.
        ERREURSCPI& derniere = f.erreurs[(f.debut + kTailleFileErreurs - 1) % kTailleFileErreurs];
        // The last entry is overwritten, so the oldest errors survive and the newest place tells
        // of the loss. Once it says so, later errors add nothing but their register bit.
        if (derniere.code != kScpiFilePleine) {
            derniere.code = kScpiFilePleine;
            derniere.detail[0] = '\0';
            c.esr |= BitDeClasse(kScpiFilePleine);
        }
        return;
    }
    // The queue is a ring: the next free place is `nombre` places after the oldest entry, wrapped
    // round at the end of the array.
    ERREURSCPI& e = f.erreurs[(f.debut + f.nombre) % kTailleFileErreurs];
    e.code = code;
    CopieDetail(e.detail, detail);
    ++f.nombre;
}

// Takes the oldest error. `e` is filled in both cases, with code 0 and no detail when the queue is
// empty, so a caller may use it without looking at the result.
bool RetireErreur(CLIENTSCPI& c, ERREURSCPI& e) {
    FILEERREURS& f = c.file;
    if (f.nombre <= 0) {
        e.code = kScpiAucuneErreur;
        e.detail[0] = '\0';
        return false;
    }
    e = f.erreurs[f.debut];
    f.debut = (f.debut + 1) % kTailleFileErreurs;
    --f.nombre;
    return true;
}

void CIBLESCPI::Echantillonne() {
    // Asked once, so the rises counted and the state stored below come from the same reading.
    const CONDITIONSSCPI maintenant = Conditions();
    const uint32_t avant =
        conditions.questionable | (static_cast<uint32_t>(conditions.operation) << 16);
    const uint32_t apres =
        maintenant.questionable | (static_cast<uint32_t>(maintenant.operation) << 16);
    for (int b = 0; b < 32; ++b)
        if ((apres & ~avant & (1u << b)) != 0) ++montees[b];
    // Stored after the comparison, to be the "before" of the next sample. The counters are shared
    // by the target's clients, who compare them with their own copies in SuitConditions.
    conditions = maintenant;
}

// Builds code,"text" or code,"text; detail", for instance -113,"Undefined header".
std::string TexteErreur(const ERREURSCPI& e) {
    std::string t = std::to_string(e.code) + ",\"" + TexteStandard(e.code);
    const void* zero = std::memchr(e.detail, '\0', sizeof e.detail);
    // A detail that fills its array without a NUL is read to the array's end and no further.
    const size_t n = zero != nullptr ? static_cast<const char*>(zero) - e.detail : sizeof e.detail;
    if (n > 0) {
        t += "; ";
        for (size_t i = 0; i < n; ++i) {
            const char ch = e.detail[i];
            const auto u = static_cast<unsigned char>(ch);
            // A quote inside the quoted text is doubled, so that it does not end it.
            if (ch == '"') t += '"';
            t += EstControle(u) ? ' ' : u >= 0x80 ? '?' : ch;
        }
    }
    return t + "\"";
}

// Takes bytes up to and including the first LF and returns how many, so the caller must offer the
// rest again. While a line is still being run it takes none, because `ligne` is what PoursuitLigne
// reads. `complete` is true once the line is ready to run.
size_t PrendOctets(CLIENTSCPI& c, const char* octets, size_t n, bool& complete) {
    complete = false;
    if (octets == nullptr || c.enCours) return 0;
    const void* lf = std::memchr(octets, '\n', n);
    const size_t pris = lf != nullptr ? static_cast<const char*>(lf) - octets + 1 : n;
    const size_t texte = lf != nullptr ? pris - 1 : pris;
    // One byte more than a line is kept, for a CR the LF may yet remove.
    constexpr size_t kPlace = kLongueurLigneScpi + 1;
    if (!c.tropLongue) {
        // The first test keeps the subtraction in the second from wrapping below zero. Once the
        // line is too long its bytes are still taken but no longer stored, up to its LF.
        if (c.longueur > kPlace || texte > kPlace - c.longueur) {
            c.tropLongue = true;
        } else {
            std::memcpy(c.ligne + c.longueur, octets, texte);
            c.longueur += static_cast<uint32_t>(texte);
        }
    }
    if (lf == nullptr) return pris;

    size_t l = c.longueur;
    // The CR goes before the length is judged, so a line of exactly kLongueurLigneScpi characters
    // passes with CR LF as with LF alone.
    if (!c.tropLongue && l > 0 && c.ligne[l - 1] == '\r') --l;
    const bool tropLongue = c.tropLongue || l > kLongueurLigneScpi;
    // Reset before the verdict, so the next line starts afresh whatever becomes of this one.
    c.tropLongue = false;
    c.longueur = 0;
    if (tropLongue) {
        c.ligne[0] = '\0';
        AjouteErreur(c, kScpiTropDeDonnees);
    } else if (std::memchr(c.ligne, '\0', l) != nullptr) {
        // PoursuitLigne reads the line up to its first NUL, so one inside would hide the commands
        // after it; the line is refused instead.
        c.ligne[0] = '\0';
        AjouteErreur(c, kScpiSyntaxe);
    } else {
        c.ligne[l] = '\0';
        complete = true;
    }
    return pris;
}

// Parses one command, header and parameters, without touching a client. `c` is reset first, so an
// output the text does not name does not linger from an earlier command.
int16_t AnalyseCommande(const char* texte, size_t n, COMMANDESCPI& c) {
    c = COMMANDESCPI{};
    const string_view s = Rogne(texte != nullptr ? string_view(texte, n) : string_view());
    if (s.empty()) return kScpiSyntaxe;
    size_t fin = 0;
    while (fin < s.size() && !EstBlanc(s[fin])) ++fin;
    string_view mots[kNoeudsMax];
    int nMots = 0;
    bool requete = false;
    int16_t e = CoupeEntete(s.substr(0, fin), mots, nMots, requete);
    // Only a syntax error stops here. Too many mnemonics wait until the parameters have been
    // checked, so bad syntax there is reported before an unknown header.
    if (e == kScpiSyntaxe) return e;
    string_view parametres[kParametresMax];
    int nParametres = 0;
    const int16_t ep = CoupeParametres(s.substr(fin), parametres, nParametres);
    if (ep != 0) return ep;
    if (e != 0) return e;
    for (const ENTETE& entete : kEntetes) {
        if (entete.requete != requete) continue;
        NOEUD noeuds[kNoeudsMax];
        const int nNoeuds = Noeuds(entete.chemin, noeuds);
        if (!Correspond(mots, nMots, noeuds, nNoeuds)) continue;
        c.ordre = entete.ordre;
        // The first matching header decides: a bad parameter is its error, and no further entry is
        // tried.
        return LitParametres(entete.parametres, parametres, nParametres, c);
    }
    return kScpiEnteteInconnue;
}

namespace {

// Whether a command's operation exchanges with the supply (a lost link or a missing port may
// spare it, never the other way round).
bool DemandeEchange(ORDRESCPI ordre) {
    switch (ordre) {
        case ORDRESCPI::Selectionne:
        case ORDRESCPI::Tension:
        case ORDRESCPI::Applique:
        case ORDRESCPI::MesureQ:
        case ORDRESCPI::DeclencheQ:
        case ORDRESCPI::Verrou:
        case ORDRESCPI::VerrouQ:
        case ORDRESCPI::Memorise:
        case ORDRESCPI::Programme:
        case ORDRESCPI::Reinitialise:
        case ORDRESCPI::AutoTestQ:
            return true;
        // An order that exchanges must be listed above, or a PARCOURS::SansEchange pass would run
        // it instead of leaving it for later.
        default:
            return false;
    }
}

enum class PARCOURS : int8_t {
    Tout,         // every command
    UnEchange,    // up to and including the first that made an exchange
    SansEchange,  // up to the first that would make one, left for a later call
};

// Runs `ligne` from `position` on, as `parcours` says. True when the line is done (its LF then
// added when it answered).
bool Parcourt(CLIENTSCPI& c, string_view ligne, uint32_t& position, bool& repondu, CIBLESCPI& cible,
              PARCOURS parcours, std::string& reponse) {
    // `reste` remains a tail of `ligne`, which is what lets the place reached be computed from the
    // two pointers at the end.
    string_view reste = ligne.substr(position < ligne.size() ? position : ligne.size());
    bool fini = true;
    while (true) {
        // Up to the next ';' that is not inside a quoted string.
        size_t i = 0;
        char guillemet = 0;
        while (i < reste.size() && (guillemet != 0 || reste[i] != ';')) {
            if (guillemet != 0) {
                if (reste[i] == guillemet) guillemet = 0;
            } else if (reste[i] == '"' || reste[i] == '\'') {
                guillemet = reste[i];
            }
            ++i;
        }
        const string_view texte = Rogne(reste.substr(0, i));
        bool echange = false;
        // An empty command, as in ";;" or after a last ';', is passed over without an error.
        if (!texte.empty()) {
            COMMANDESCPI commande;
            const int16_t e = AnalyseCommande(texte.data(), texte.size(), commande);
            if (e != 0) {
                AjouteErreur(c, e);
                // A command that cannot be parsed ends the line, and those after it are dropped.
                // One that fails while running does not: its error is queued and the next is run.
                break;
            }
            if (parcours == PARCOURS::SansEchange && DemandeEchange(commande.ordre)) {
                // `reste` has not moved yet, so the position saved is that of this command, which
                // a later call parses again and runs.
                fini = false;
                break;
            }
            std::string un;
            const uint64_t avant = cible.echanges;
            cible.DebutCommande();
            // Before the command runs, so a status query answers with the conditions of this
            // moment.
            SuitConditions(c, cible);
            const bool avecReponse = Execute(c, commande, cible, un, repondu);
            cible.FinCommande();
            if (avecReponse) {
                // Answers are joined by ';'. `repondu` outlives the call, so the join is right
                // even when the earlier answer came from a previous step.
                if (repondu) reponse += ';';
                reponse += un;
                repondu = true;
            }
            // The target's counter, not the order, tells whether an exchange took place: a command
            // refused beforehand costs none.
            echange = cible.echanges != avant;
        }
        // Tested before the exchange, so a line whose last command made one is finished now and
        // needs no further call.
        if (i >= reste.size()) break;
        reste.remove_prefix(i + 1);
        if (parcours == PARCOURS::UnEchange && echange) {
            fini = false;
            break;
        }
    }
    if (fini) {
        // A line that answered nothing sends nothing, not even an LF.
        if (repondu) reponse += '\n';
        position = 0;
        repondu = false;
    } else {
        position = static_cast<uint32_t>(reste.data() - ligne.data());
    }
    return fini;
}

}  // namespace

// Runs the line with its own place and answer flag, so it leaves `reprise` and `enCours` alone. A
// null line is taken as empty, and the answer ends with an LF when there is one.
std::string ExecuteLigne(CLIENTSCPI& c, const char* ligne, CIBLESCPI& cible) {
    std::string reponse;
    uint32_t position = 0;
    bool repondu = false;
    static_cast<void>(Parcourt(c, ligne != nullptr ? ligne : "", position, repondu, cible,
                               PARCOURS::Tout, reponse));
    return reponse;
}

// Call it once PrendOctets has reported a line, then again until it returns true. Answers are
// added to `reponse`, which is not cleared here. With `sansEchange`, a false may mean that no
// progress was made, the next command needing an exchange.
bool PoursuitLigne(CLIENTSCPI& c, CIBLESCPI& cible, std::string& reponse, bool sansEchange) {
    if (!c.enCours) {
        c.reprise = 0;
        c.repondu = false;
    }
    const bool fini = Parcourt(c, c.ligne, c.reprise, c.repondu, cible,
                               sansEchange ? PARCOURS::SansEchange : PARCOURS::UnEchange, reponse);
    // Also what holds PrendOctets back until the line is done.
    c.enCours = !fini;
    return fini;
}

// Picks, among the clients not busy and silent for at least `silenceMaxMs`, the one silent
// longest; -1 when there is none. At 60000 with a limit of 30000, last signs at 10000 and 20000
// both qualify and the first is chosen. On a tie the lower index wins.
int ClientQuiCede(const ACTIVITECLIENT* clients, int n, int64_t maintenantMs,
                  int64_t silenceMaxMs) {
    int choisi = -1;
    for (int i = 0; i < n; ++i) {
        const ACTIVITECLIENT& a = clients[i];
        if (a.occupe || maintenantMs - a.derniereMs < silenceMaxMs) continue;
        if (choisi < 0 || a.derniereMs < clients[choisi].derniereMs) choisi = i;
    }
    return choisi;
}

std::string LigneServeurPlein() {
    // Built without a client, since it is meant for one that gets no place; it has the same form
    // as an answer to SYSTem:ERRor?.
    ERREURSCPI e{};
    e.code = kScpiMemoire;
    CopieDetail(e.detail,
                ("serveur plein, " + std::to_string(kClientsScpiMax) + " clients").c_str());
    return TexteErreur(e) + "\n";
}

// Splits signed tenths into sign and magnitude: -125 gives '-' and 125, and 0 gives '+'. A
// negative value for A is refused, with both results left untouched.
bool ConsigneDeDixiemes(char lettre, int32_t dixiemes, char& signe, uint32_t& grandeur) {
    if (lettre == 'A' && dixiemes < 0) return false;
    signe = dixiemes < 0 ? '-' : '+';
    // Negated in 64 bits, so the lowest int32_t does not overflow.
    grandeur = static_cast<uint32_t>(dixiemes < 0 ? -int64_t{dixiemes} : int64_t{dixiemes});
    return true;
}

ISSUESCPI IssueDeConsigne(ISSUEEVENEMENT issue) {
    switch (issue) {
        case ISSUEEVENEMENT::Accepte:
            return ISSUESCPI::Fait;
        case ISSUEEVENEMENT::CourtCircuit:
            return ISSUESCPI::CourtCircuit;
        case ISSUEEVENEMENT::LiaisonPerdue:
            return ISSUESCPI::LiaisonPerdue;
        // Every other outcome is reported as a value out of range.
        default:
            return ISSUESCPI::HorsLimites;
    }
}

int32_t DixiemesSignes(const SORTIEALIM& sortie) {
    // Held to INT32_MAX before the cast, so a larger magnitude does not turn negative and the
    // negation below cannot overflow.
    const int32_t v = sortie.Valeur > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sortie.Valeur);
    return sortie.Signe == '-' ? -v : v;
}
