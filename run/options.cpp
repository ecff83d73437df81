/*
 * Turns the command line and the sequence file into checked values before main opens the serial
 * port, and works out how long a run lasts. LitOptions comes first; its loop count is then handed
 * to ChargeSequenceRun, whose rules for zero durations and absolute mode depend on it. Final-state
 * text and raw images both pass through the CSV code, so one set of rules covers what is typed,
 * written as text or stored as bytes. The duration functions take a loaded list and share the
 * next-day rule of AttenteApresMs. No state is kept between calls: a refusal is a false return
 * with a French message in `erreur`.
 */
#include "options.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "remote/reglages.h"
#include "sequence/csv.h"
#include "sequence/fichierseq.h"
#include "sequence/liste.h"
#include "sequence/temps.h"
#include "system/recordfile.h"

namespace {

// Returns false whatever the text, so that a check can set the message and leave in a single
// return statement.
bool Erreur(std::string& erreur, const std::string& texte) {
    erreur = texte;
    return false;
}

// Only `s` is folded to lower case, so `fin` has to be given in lower case: "RUN.CSV" ends with
// ".csv", but a `fin` of ".CSV" would match nothing. The length test comes first because the index
// below is unsigned and would wrap on a shorter name.
bool FinitPar(const std::string& s, const char* fin) {
    const std::size_t n = std::strlen(fin);
    if (s.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char c = s[s.size() - n + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != fin[i]) return false;
    }
    return true;
}

// The number is whatever the caller counts: the CSV reader's line for a text file, or the event's
// 1-based place in the list for the run checks.
std::string Ligne(const std::string& chemin, int ligne, const std::string& texte) {
    return chemin + ", ligne " + std::to_string(ligne) + " : " + texte;
}

// Added when a time of day has gone by and must be waited for until the next day.
constexpr int64_t kJourMs = 86400000;
// A total the run's deadlines can still add to the monotonic clock.
constexpr int64_t kDureeMaxRunMs = INT64_MAX / 2;

// Folds ASCII letters only, whatever the locale; the bytes of an accented path come back
// unchanged.
char Minuscule(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// "ComN:" in any case becomes the port's own spelling; any other "ComN:" is refused, so that it
// is never opened as a path; everything else is a device path.
bool NormalisePort(std::string& port, std::string& erreur) {
    const std::size_t n = port.size();
    // The length is tested first, which keeps the indexes below in range. "com:" has four
    // characters and so stays a path.
    if (n < 5 || Minuscule(port[0]) != 'c' || Minuscule(port[1]) != 'o' ||
        Minuscule(port[2]) != 'm' || port[n - 1] != ':')
        return true;
    // The characters between "com" and the colon must all be digits for this to be a port name;
    // "comx:" leaves here as a path.
    for (std::size_t i = 3; i + 1 < n; ++i)
        if (port[i] < '0' || port[i] > '9') return true;
    // Only digits are left in the middle, so a length other than 5 means several of them: "com12:"
    // is refused here, as are "com0:" and "com5:".
    if (n != 5 || port[3] < '1' || port[3] > '4')
        return Erreur(erreur, "--port : « " + port + " » n'est pas un nom de port (Com1: à Com4:)");
    // NomDuPort recognises exactly this spelling and sends anything else through ONDRAL_COM1 as a
    // device path, so "COM3:" must leave here as "Com3:".
    port = std::string("Com") + port[3] + ":";
    return true;
}

// How long after `deMs` the clock next shows `versMs` (times of day, whole tenths): the same
// tenth is no wait, an earlier time is the next day's.
int64_t AttenteApresMs(int64_t deMs, int64_t versMs) {
    // From 23:59:59.0 (86399000) to 00:00:01.0 (1000) the difference is -86398000; adding a day
    // gives 2000 ms.
    const int64_t d = versMs - deMs;
    return d < 0 ? d + kJourMs : d;
}

}  // namespace

const char* TexteAide() {
    return "usage : ondral-run [--port DEV|Com1:] [--boucle N] [--rapport FICHIER.csv] "
           "[--csv virgule|point]\n"
           "                  [--verifie] [--etat-final A=V,B=V,C=V] "
           "[--continue-sur-court-circuit]\n"
           "                  FICHIER.seq|FICHIER.csv\n"
           "        ondral-run --scpi[=PORT] [--scpi-adresse ADRESSE] [--fichier FICHIER] "
           "[--port DEV|Com1:]\n"
           "\n"
           "Joue une séquence sur l'alimentation Kalvor, sans fenêtre, ou la met à la disposition\n"
           "d'outils de laboratoire par des commandes SCPI.\n"
           "\n"
           "  --port DEV|ComN:   le port : un chemin de périphérique, ou Com1: à Com4: (variables\n"
           "                     ONDRAL_COM1 à ONDRAL_COM4) ; sinon celui de confcom.dat\n"
           "  --boucle N         N cycles (0 : jusqu'à l'interruption) ; mode relatif seulement\n"
           "  --rapport F.csv    écrit le rapport du déroulement ligne à ligne, chacune sur le\n"
           "                     disque dès l'événement appliqué ; vérifié avant d'ouvrir le port\n"
           "  --csv virgule|point\n"
           "                     les lignes du rapport (fichier et sortie) en « ; » et virgule\n"
           "                     décimale, pour un tableur, ou en « , » et point décimal (par\n"
           "                     défaut : point)\n"
           "  --verifie          lit et vérifie le fichier, affiche les événements et la durée,\n"
           "                     n'envoie rien et n'ouvre pas le port\n"
           "  --etat-final ...   consignes envoyées à la fin, dans l'ordre A, B, C (en volts)\n"
           "  --continue-sur-court-circuit\n"
           "                     un court-circuit n'arrête pas le déroulement (par défaut, il\n"
           "                     l'arrête : clavier libéré, --etat-final envoyé, statut 3)\n"
           "  --scpi[=PORT]      reste connecté, clavier verrouillé, et sert des commandes SCPI\n"
           "                     en TCP (port 5025 ; 0 : un port libre) jusqu'à SIGINT,\n"
           "                     SIGTERM, SIGHUP ou SIGQUIT ; écrit « SCPI ADRESSE:PORT » dès\n"
           "                     qu'il écoute\n"
           "  --scpi-adresse A   adresse d'écoute (127.0.0.1 : cette machine seule) ; une autre\n"
           "                     ouvre l'alimentation au réseau, sans authentification\n"
           "  --fichier F        la séquence (.seq ou .csv) que PROGram:STATe RUN joue une fois\n"
           "  --help             cette aide\n"
           "\n"
           "Sur un terminal, une ligne de progression ; sinon une ligne CSV par événement.\n"
           "Statut : 0 toutes les consignes acceptées (avec --scpi : arrêté par un signal) ;\n"
           "1 erreur d'usage ou de fichier, ou port TCP pris (rien n'est envoyé) ;\n"
           "2 liaison perdue ou port série occupé ; 3 des consignes refusées ou un court-circuit "
           ";\n"
           "4 le rapport n'a pas pu être écrit jusqu'au bout (disque plein...) ;\n"
           "130 interrompu (SIGINT, SIGTERM, SIGHUP, SIGQUIT), même pendant la connexion.\n";
}

// One pass reads the arguments, then the rules between options are checked, so their order on the
// command line does not matter. On false, `o` may be partly filled and only `erreur` is meant to
// be used.
bool LitOptions(int argc, char** argv, OPTIONSRUN& o, std::string& erreur) {
    o = OPTIONSRUN{};
    bool adresseDonnee = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool suivant = i + 1 < argc;
        // Takes the next argument by moving the loop's own `i`, so the value is not read again as
        // an option. It is taken as it stands, even when it begins with a dash.
        auto valeur = [&](std::string& dest) {
            if (!suivant) return Erreur(erreur, "l'option " + a + " attend une valeur");
            dest = argv[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            o.aide = true;
        } else if (a == "--verifie") {
            o.verifie = true;
        } else if (a == "--port") {
            if (!valeur(o.port)) return false;
            if (o.port.empty()) return Erreur(erreur, "--port : port vide");
            // Kept before the spelling is changed, so that messages show the port as the user
            // typed it.
            o.portDonne = o.port;
            if (!NormalisePort(o.port, erreur)) return false;
        } else if (a == "--rapport") {
            if (!valeur(o.rapport)) return false;
            if (o.rapport.empty()) return Erreur(erreur, "--rapport : nom de fichier vide");
        } else if (a == "--csv") {
            std::string forme;
            if (!valeur(forme)) return false;
            if (forme == "virgule")
                o.csv = FORMATCSV::Tableur;
            else if (forme == "point")
                o.csv = FORMATCSV::Point;
            else
                return Erreur(erreur, "--csv : « " + forme +
                                          " » inconnu (virgule : « ; » et virgule décimale, "
                                          "pour un tableur ; point : « , » et point décimal)");
            // Noted even for "point", the default, so that --scpi can refuse the option whatever
            // its value.
            o.csvDonne = true;
        } else if (a == "--etat-final") {
            if (!valeur(o.etatFinal)) return false;
        } else if (a == "--continue-sur-court-circuit") {
            o.continueCourtCircuit = true;
        } else if (a == "--scpi" || a.rfind("--scpi=", 0) == 0) {
            o.scpi = true;
            // "--scpi" alone is 6 characters and keeps the default port. Anything longer has the
            // '=' at index 6 and its number from index 7; "--scpi=" therefore hands an empty text
            // to the port reader.
            if (a.size() > 6 && !LitPortTcp(a.substr(7).c_str(), o.portScpi))
                return Erreur(erreur,
                              "--scpi : port TCP invalide « " + a.substr(7) + " » (0 à 65535)");
        } else if (a == "--scpi-adresse") {
            if (!valeur(o.adresseScpi)) return false;
            // The address has a default, so its value cannot tell whether the option was given;
            // this flag lets the check after the loop refuse it without --scpi.
            adresseDonnee = true;
        } else if (a == "--fichier") {
            if (!valeur(o.programme)) return false;
            if (o.programme.empty()) return Erreur(erreur, "--fichier : nom de fichier vide");
        } else if (a == "--boucle") {
            std::string n;
            if (!valeur(n)) return false;
            char* fin = nullptr;
            errno = 0;
            const long v = std::strtol(n.c_str(), &fin, 10);
            // An empty text needs its own test: strtol would return 0 with nothing left over, and
            // 0 means a loop without end. The other tests refuse trailing text ("3x"), a number
            // too large for a long (errno), negatives, and the leading '+' or space that strtol
            // accepts.
            if (n.empty() || *fin != 0 || errno != 0 || v < 0 || n[0] == '+' || n[0] == ' ')
                return Erreur(erreur, "--boucle : nombre de cycles invalide « " + n + " »");
            o.boucle = v;
            o.boucleDonnee = true;
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" does not come here: it is taken as a file name, which ChargeSequenceRun
            // then refuses for its extension.
            return Erreur(erreur, "option inconnue « " + a + " »");
        } else if (o.fichier.empty()) {
            o.fichier = a;
        } else {
            return Erreur(erreur, "un seul fichier de séquence, « " + a + " » en trop");
        }
    }
    // Help skips the rules between options, so --help needs no sequence file. An error met during
    // the pass above still comes before it.
    if (o.aide) return true;
    if (o.scpi) {
        if (!o.fichier.empty())
            return Erreur(
                erreur, "avec --scpi, la séquence se donne par --fichier (« " + o.fichier + " »)");
        // Each test overwrites the one before, so a single option is named, the last in this
        // order: with --boucle 2 and --verifie the message names --verifie.
        const char* interdite = nullptr;
        if (o.boucleDonnee) interdite = "--boucle";
        if (!o.rapport.empty()) interdite = "--rapport";
        if (o.csvDonne) interdite = "--csv";
        if (o.verifie) interdite = "--verifie";
        if (!o.etatFinal.empty()) interdite = "--etat-final";
        if (o.continueCourtCircuit) interdite = "--continue-sur-court-circuit";
        if (interdite) return Erreur(erreur, std::string(interdite) + " ne va pas avec --scpi");
        return true;
    }
    if (adresseDonnee || !o.programme.empty())
        return Erreur(erreur, std::string(adresseDonnee ? "--scpi-adresse" : "--fichier") +
                                  " ne va qu'avec --scpi");
    if (o.fichier.empty()) return Erreur(erreur, "aucun fichier de séquence");
    return true;
}

// Rewrites the pairs as a small CSV text, one line per output, and lets the reader judge it.
// `etat` is filled only once the whole text has been accepted; an output that is not mentioned
// keeps `donne` false and is sent nothing.
bool LitEtatFinal(const std::string& texte, ETATFINAL& etat, std::string& erreur) {
    etat = ETATFINAL{};
    if (texte.empty()) return Erreur(erreur, "--etat-final : aucune consigne");
    // The values go through the CSV reader, so a final state obeys the same rules as a
    // sequence line: the volts' form and each output's range.
    std::string csv = "temps;sortie;valeur\n";
    std::size_t debut = 0;
    bool vu[3] = {};
    for (;;) {
        // The pairs are separated by ','; a ',' followed by a digit is a value's decimal comma
        // ("B=2,5"), since every pair begins with its output's letter.
        std::size_t fin = texte.find(',', debut);
        // In "A=1,B=2,5,C=0" the second pair starts at index 4. The comma at 7 is followed by a
        // digit and skipped, the one at 9 is followed by C and ends the pair, which gives "B=2,5".
        while (fin != std::string::npos && fin + 1 < texte.size() && texte[fin + 1] >= '0' &&
               texte[fin + 1] <= '9')
            fin = texte.find(',', fin + 1);
        const std::string item = texte.substr(debut, fin == std::string::npos ? fin : fin - debut);
        const std::size_t egal = item.find('=');
        // The '=' must be the second character. "AB=1", "=1" and the empty item left by a trailing
        // comma all give 0, which the range test below refuses.
        char lettre = egal == 1 ? item[0] : 0;
        if (lettre >= 'a' && lettre <= 'c') lettre = static_cast<char>(lettre - 'a' + 'A');
        // A semicolon, quote or line break in an item would add fields or lines to the CSV text
        // built below, so it is refused before being copied there. The range test also keeps
        // `lettre - 'A'` within the three slots.
        if (lettre < 'A' || lettre > 'C' || item.find_first_of(";\"\n\r") != std::string::npos)
            return Erreur(erreur, "--etat-final : « " + item + " » n'est pas SORTIE=VOLTS");
        if (vu[lettre - 'A'])
            return Erreur(erreur, std::string("--etat-final : ") + lettre + " donnée deux fois");
        vu[lettre - 'A'] = true;
        // The time is there only to complete the line, since the final setpoints are sent one
        // after the other without a wait. Dropping two characters removes the letter and its '=';
        // a missing value becomes an empty field for the reader to judge.
        csv += "1;" + std::string(1, lettre) + ";" + item.substr(2) + "\n";
        if (fin == std::string::npos) break;
        debut = fin + 1;
    }
    auto lu = std::make_unique<SEQUENCECSV>();
    DEFAUTCSV defaut;
    // The reader's line number is left out of the message, because it would count lines of a text
    // the user has not seen.
    if (!LitSequenceCsv(csv.data(), csv.size(), *lu, defaut))
        return Erreur(erreur, std::string("--etat-final : ") + defaut.texte);
    for (int i = 0; i < lu->nombre; ++i) {
        const EVENEMENT& e = lu->evenements[i];
        // Stored by output and not by position, so "C=1,A=2" is still sent as A and then C.
        etat.donne[e.Sortie - 'A'] = true;
        etat.evenement[e.Sortie - 'A'] = e;
    }
    return true;
}

namespace {

// A raw image holds any bytes: each event goes through the CSV writer, which checks it by the
// reader's own rules, so a ".seq" plays only what a ".csv" could say. Its faults named by the
// event's place in the list, 1-based.
bool VerifieImage(const std::string& chemin, long boucle, const SEQUENCERUN& seq,
                  std::string& erreur) {
    // ChargeSequenceRun reports an empty list itself; leaving here also keeps the index of the
    // last event below from being -1.
    if (seq.nombre == 0) return true;
    // A copy, because the last event may be altered below and the list that is played must keep
    // its real duration. All the slots are copied, since the writer is given no count.
    std::vector<EVENEMENT> copie(seq.liste, seq.liste + kNombreEvenements);
    // A single run ends right after its last event, so its duration may be zero; the loop's
    // zero durations are refused further on, with the other run checks.
    EVENEMENT& derniere = copie[static_cast<std::size_t>(seq.nombre - 1)];
    if (seq.mode == kModeRelatif && boucle == 1 && DureeEvenementMs(derniere, false) == 0) {
        derniere.Heure = derniere.Minute = derniere.Seconde = 0;
        derniere.Dixieme = 1;
    }
    std::string texte;
    DEFAUTCSV defaut;
    // The text produced is thrown away; only whether the writer accepts the list matters.
    if (EcritSequenceCsv(copie.data(), seq.mode, texte, defaut)) return true;
    // What the run checks itself keeps its own words ("durée nulle", "heure du jour
    // invalide"), said by the checks that follow.
    if (defaut.faute == FAUTECSV::DureeNulle || defaut.faute == FAUTECSV::HeureDuJour ||
        defaut.faute == FAUTECSV::Temps)
        return true;
    return Erreur(erreur, Ligne(chemin, defaut.ligne, defaut.texte));
}

}  // namespace

// The extension chooses the reader, and both branches leave the same three things: mode, count and
// list. The checks after them are common to both. `boucle` is 1 for a single run and 0 for one
// without end. On false, `seq` may hold a partly loaded list and must not be played.
bool ChargeSequenceRun(const std::string& chemin, long boucle, bool boucleDonnee, SEQUENCERUN& seq,
                       std::string& erreur) {
    seq = SEQUENCERUN{};
    if (FinitPar(chemin, ".csv")) {
        // One byte more than the limit, so that a file that is too long can be told from one that
        // just fits.
        std::vector<char> texte(kTailleMaxCsv + 1);
        std::size_t lus = 0;
        if (!ReadRecordFile(chemin.c_str(), texte.data(), texte.size(), &lus))
            return Erreur(erreur, chemin + " : fichier illisible");
        auto lu = std::make_unique<SEQUENCECSV>();
        DEFAUTCSV defaut;
        if (!LitSequenceCsv(texte.data(), lus, *lu, defaut)) {
            // A line of 0 marks a fault that belongs to no particular line, so the message then
            // names the file alone.
            if (defaut.ligne > 0) return Erreur(erreur, Ligne(chemin, defaut.ligne, defaut.texte));
            return Erreur(erreur, chemin + " : " + defaut.texte);
        }
        seq.mode = lu->mode;
        seq.nombre = lu->nombre;
        for (int i = 0; i < lu->nombre; ++i) seq.liste[i] = lu->evenements[i];
    } else if (FinitPar(chemin, ".seq")) {
        std::vector<uint8_t> image(kTailleFichierSequence);
        std::size_t lus = 0;
        if (!ReadRecordFile(chemin.c_str(), image.data(), image.size(), &lus))
            return Erreur(erreur, chemin + " : fichier illisible");
        // The result is dropped because the loaded list is judged by its content: first its count,
        // then each event in VerifieImage.
        static_cast<void>(ChargeImageSequence(image.data(), lus, seq.liste));
        seq.nombre = NombreEvenements(seq.liste);
        // The mode is the last listed event's, as the window loads it.
        if (seq.nombre > 0)
            seq.mode = seq.liste[seq.nombre - 1].Mode == kModeRelatif ? kModeRelatif : kModeAbsolu;
        // Done once the mode is known, since the writer checks the times according to it.
        if (!VerifieImage(chemin, boucle, seq, erreur)) return false;
    } else {
        return Erreur(erreur, chemin + " : extension inconnue (.seq ou .csv attendu)");
    }
    // Past this point there is at least one event; Verifie relies on it when it reads the first
    // wait.
    if (seq.nombre == 0) return Erreur(erreur, chemin + " : aucun événement");
    if (seq.mode == kModeAbsolu) {
        if (boucleDonnee && boucle != 1)
            return Erreur(erreur, chemin +
                                      " : --boucle est réservé au mode relatif, ce fichier "
                                      "est en mode absolu");
        int ligne = 0, index = 0;
        if (PremiereHeureFausse(seq.liste, ligne, index) != 0)
            return Erreur(erreur, Ligne(chemin, ligne, "heure du jour invalide"));
        for (int i = 0; i < seq.nombre; ++i)
            if (seq.liste[i].Dixieme > 9)
                return Erreur(erreur, Ligne(chemin, i + 1, "dixième jamais atteint par l'horloge"));
    } else {
        // A single run ends right after its last event; any other zero duration is waited
        // for forever.
        const bool enBoucle = boucle != 1;
        // In a loop the last event's duration separates it from the next cycle's first, so it must
        // not be zero either. A `boucle` of 0 counts as a loop here.
        for (int i = 0; i < seq.nombre; ++i)
            if (DureeEvenementMs(seq.liste[i], false) == 0 && (enBoucle || i + 1 < seq.nombre))
                return Erreur(erreur, Ligne(chemin, i + 1, "durée nulle"));
        // A run without end has no total to check. For a cycle of 600000 ms, 10^13 cycles make 6 x
        // 10^18 ms: this fits in 64 bits but exceeds half the range, so it is refused to leave
        // room for the clock's own value.
        if (boucle > 1) {
            int64_t cycle = 0, total = 0;
            for (int i = 0; i < seq.nombre; ++i) cycle += DureeEvenementMs(seq.liste[i], false);
            if (__builtin_mul_overflow(cycle, static_cast<int64_t>(boucle), &total) ||
                total > kDureeMaxRunMs)
                return Erreur(erreur, "--boucle " + std::to_string(boucle) + " : " +
                                          std::to_string(boucle) + " cycles de " +
                                          TexteDuree(cycle) +
                                          " durent plus que le programme ne peut compter");
        }
    }
    return true;
}

// Rounds down to the tenth, shows a negative duration as zero and lets the hours run past 24.
// 3723450 ms is 37234 tenths, written "1:02:03.4".
std::string TexteDuree(int64_t ms) {
    if (ms < 0) ms = 0;
    const int64_t d = ms / 100;
    char texte[48];
    std::snprintf(texte, sizeof texte, "%lld:%02lld:%02lld.%lld", static_cast<long long>(d / 36000),
                  static_cast<long long>(d / 600 % 60), static_cast<long long>(d / 10 % 60),
                  static_cast<long long>(d % 10));
    return texte;
}

// Time from the first event to the last. Absolute mode ignores `boucle` and leaves out the wait
// before the first event, which Verifie adds from AttentesAbsolues.
int64_t DureeRunMs(const SEQUENCERUN& seq, long boucle) {
    if (seq.nombre == 0) return 0;
    if (seq.mode == kModeAbsolu) {
        int64_t total = 0;
        for (int i = 1; i < seq.nombre; ++i)
            total += AttenteApresMs(HeureDuJourMs(seq.liste[i - 1]), HeureDuJourMs(seq.liste[i]));
        return total;
    }
    // No real duration is negative, so -1 can stand for a run without end; callers must test for
    // it before adding anything.
    if (boucle == 0) return -1;
    int64_t cycle = 0;
    for (int i = 0; i < seq.nombre; ++i) cycle += DureeEvenementMs(seq.liste[i], false);
    const int64_t derniere = DureeEvenementMs(seq.liste[seq.nombre - 1], false);
    int64_t total = 0;
    // The loads refuse a count this large; saturated rather than wrapped for any other caller.
    if (__builtin_mul_overflow(cycle, static_cast<int64_t>(boucle), &total)) return INT64_MAX;
    // The run stops at its last event without waiting out that event's duration. Events of 1, 2
    // and 3 s played twice give 12 - 3 = 9 s.
    return total - derniere;
}

// `attentes` must have room for `seq.nombre` values. The first is counted from now and each later
// one from the event before it, so their sum is the time until the last event.
void AttentesAbsolues(const SEQUENCERUN& seq, int64_t maintenantMs, int64_t* attentes) {
    // The clock shows an event while it is within its tenth.
    const int64_t dixieme = maintenantMs - maintenantMs % 100;
    for (int i = 0; i < seq.nombre; ++i) {
        const int64_t t = HeureDuJourMs(seq.liste[i]);
        // At 10:00:00.05 (36000050) an event set for 10:00:00.0 (36000000) is still shown by the
        // clock and waits 0. Without this test the difference of -50 would become 86399950, almost
        // a whole day.
        if (i == 0)
            attentes[i] = t == dixieme ? 0 : AttenteApresMs(maintenantMs, t);
        else
            attentes[i] = AttenteApresMs(HeureDuJourMs(seq.liste[i - 1]), t);
    }
}

// Gives one line for each event that is put off to a later day or shares its time with the one
// before; the text is empty when the times simply follow one another.
std::string AvisAbsolu(const SEQUENCERUN& seq, int64_t maintenantMs) {
    std::vector<int64_t> attentes(static_cast<std::size_t>(seq.nombre));
    AttentesAbsolues(seq, maintenantMs, attentes.data());
    std::string avis;
    for (int i = 0; i < seq.nombre; ++i) {
        const int64_t t = HeureDuJourMs(seq.liste[i]);
        const std::string ev = "événement " + std::to_string(i + 1) + " : " + TexteDuree(t);
        const std::string attente = TexteDuree(attentes[static_cast<std::size_t>(i)]);
        if (i == 0) {
            // Compared with the start of the current tenth, as in AttentesAbsolues, so an event
            // due right now is not announced for tomorrow.
            if (t < maintenantMs - maintenantMs % 100)
                avis += ev + " est passée ; le déroulement l'attend demain, dans " + attente + "\n";
            // The first event has no predecessor, and the comparison below reads the slot before.
            continue;
        }
        const int64_t avant = HeureDuJourMs(seq.liste[i - 1]);
        // `i` is already the 1-based number of the event in slot i - 1.
        const std::string precedent = "l'événement " + std::to_string(i);
        // A later time needs no notice. An equal one counts as no wait in the durations, yet it is
        // sent at once only if applying the previous event leaves the clock on the same tenth,
        // hence its separate wording.
        if (t < avant)
            avis += ev + " n'est pas après " + precedent + " (" + TexteDuree(avant) +
                    ") ; le déroulement l'attend le lendemain, " + attente + " après " + precedent +
                    "\n";
        else if (t == avant)
            avis += ev + ", la même heure que " + precedent +
                    " ; envoyé aussitôt après lui si l'horloge montre encore ce dixième, sinon "
                    "le lendemain\n";
    }
    return avis;
}
