/*
 * Builds a run's rows and turns them into a summary, display texts, CSV and chart series. A row
 * starts as an outcome stamped by IssueDecidee, can gain a read-back value through
 * NoteValeurRelue, and is completed by LigneEvenement against a CHRONORAPPORT that carries the
 * plan from one event to the next. RAPPORTCYCLE keeps the rows in a ring; the summary, the curves
 * and the CSV read them through Nombre and Ligne, so they see the oldest first whether or not it
 * has wrapped.
 */
#include "sequence/rapport.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "sequence/temps.h"
#include "system/clock.h"

namespace {

// Tenths of a volt as volts with one decimal and a point: -75 is "-7.5", 3 is "0.3".
std::string Volts(int32_t dixiemes) {
    const int64_t v = dixiemes;
    // The sign is printed apart because -5 / 10 is 0 and would lose it: -5 has to give "-0.5". The
    // 64-bit copy lets INT32_MIN be negated.
    const int64_t a = v < 0 ? -v : v;
    char texte[32];
    std::snprintf(texte, sizeof texte, "%s%" PRId64 ".%" PRId64, v < 0 ? "-" : "", a / 10, a % 10);
    return texte;
}

}  // namespace

void RAPPORTCYCLE::Efface() {
    lignes_.clear();
    debut_ = 0;
    perdues_ = 0;
}

void RAPPORTCYCLE::Ajoute(const LIGNERAPPORT& ligne) {
    // While the ring fills, debut_ stays 0 and slot order is age order.
    if (lignes_.size() < kCapacite) {
        lignes_.push_back(ligne);
        return;
    }
    // Once full, debut_ is the oldest row's slot: the new row takes it and the next slot becomes
    // the oldest. Row 100001 goes to slot 0, leaving debut_ at 1 and perdues_ at 1.
    lignes_[debut_] = ligne;
    debut_ = (debut_ + 1) % kCapacite;
    ++perdues_;
}

const LIGNERAPPORT& RAPPORTCYCLE::Ligne(std::size_t i) const {
    // Needs i below Nombre(), hence at least one row, since the size is the divisor. The reference
    // does not outlast a later Ajoute, which may move or overwrite the row.
    return lignes_[(debut_ + i) % lignes_.size()];
}

RESUMERAPPORT ResumeRapport(const RAPPORTCYCLE& rapport) {
    RESUMERAPPORT r{};
    r.evenements = rapport.Nombre();
    double somme = 0;
    for (std::size_t i = 0; i < rapport.Nombre(); ++i) {
        const LIGNERAPPORT& l = rapport.Ligne(i);
        const int64_t retard = l.envoyeMs - l.prevuMs;
        // The first row sets the maximum, so a run whose rows were all early keeps a negative one:
        // -30 and -10 give -10, not 0.
        if (i == 0 || retard > r.retardMaxMs) r.retardMaxMs = retard;
        somme += static_cast<double>(retard);
        if (l.issue != ISSUEEVENEMENT::Accepte) ++r.refuses;
        const auto k = static_cast<std::size_t>(l.issue);
        if (k < kNombreIssues) ++r.parIssue[k];
    }
    // Without rows the zeros of r{} stand; the mean would divide by zero and Ligne(0) has nothing
    // to return.
    if (r.evenements > 0) {
        r.retardMoyenMs = somme / static_cast<double>(r.evenements);
        const LIGNERAPPORT& premiere = rapport.Ligne(0);
        const LIGNERAPPORT& derniere = rapport.Ligne(rapport.Nombre() - 1);
        r.retenuMs = derniere.retenuMs;
        r.dureeMs = derniere.envoyeMs;
        r.dureePrevueMs = derniere.prevuMs;
        // Every row is timed from the same start, so the first one kept gives it even when a
        // loop run dropped the earlier rows.
        constexpr int64_t kJourMs = 86400000;
        // The remainder keeps the dividend's sign, hence the day added below. A first row sent at
        // 00:00:05, 10000 ms into the run, gives -5000, then 86395000, which is 23:59:55.
        const int64_t debut = (HeureDuJourMs(premiere.heure) - premiere.envoyeMs) % kJourMs;
        r.debutJourMs = debut < 0 ? debut + kJourMs : debut;
    }
    return r;
}

ISSUEAPPLICATION IssueDecidee(ISSUEEVENEMENT issue) {
    ISSUEAPPLICATION i{};
    i.issue = issue;
    // Lateness is computed from the monotonic reading, so a change of the local clock during a run
    // does not distort it; the local time is there for display and to find the start of day.
    i.ecritMs = MonotonicMs();
    GetLocalTime(&i.heure);
    return i;
}

void NoteValeurRelue(ISSUEAPPLICATION& issue, const SORTIEALIM& sortie) {
    issue.relu = true;
    // A magnitude above INT32_MAX is held there, so both the cast and the negation stay in range.
    const int32_t v = static_cast<int32_t>(std::min<uint32_t>(sortie.Valeur, INT32_MAX));
    issue.valeurRelue = sortie.Signe == '-' ? -v : v;
}

CHRONORAPPORT CommenceChrono(int64_t maintenantMs, const SYSTEMTIME& heure) {
    // maintenantMs must come from the clock behind ecritMs, as LigneEvenement subtracts one from
    // the other. The plan starts at 0: the first relative event is due at the start itself.
    return {maintenantMs, HeureDuJourMs(heure), 0, 0};
}

// Call it once per event, in run order: in relative mode each call moves the plan on, so a skipped
// or repeated call shifts the planned moment of the rows after it.
LIGNERAPPORT LigneEvenement(CHRONORAPPORT& chrono, const EVENEMENT& e, bool absolu, int32_t dureeMs,
                            const ISSUEAPPLICATION& issue) {
    LIGNERAPPORT l{};
    l.ligne = e.NoLigne;
    l.sortie = e.Sortie;
    const int64_t v = e.Valeur;
    l.valeur = static_cast<int32_t>(e.Signe == '-' ? -v : v);
    if (absolu) {
        // Fields a file may hold are not checked here: the row says what was planned.
        l.prevuMs = HeureDuJourMs(e) - chrono.debutJourMs;
    } else {
        // The row takes the moment before the duration is added: durations of 500 then 300 ms plan
        // rows at 0 and 500, and leave 800 for the next.
        l.prevuMs = chrono.prochainPrevuMs;
        chrono.prochainPrevuMs += dureeMs;
    }
    l.envoyeMs = issue.ecritMs - chrono.debutMs;
    l.heure = issue.heure;
    l.issue = issue.issue;
    l.relu = issue.relu;
    l.valeurRelue = issue.valeurRelue;
    l.retenuMs = chrono.retenuMs;
    l.cycle = 1;
    return l;
}

std::string TexteResume(const RESUMERAPPORT& resume) {
    char texte[160];
    std::snprintf(texte, sizeof texte,
                  "%zu événements, retard max %" PRId64 " ms, moyen %.1f ms, %zu refusés",
                  resume.evenements, resume.retardMaxMs, resume.retardMoyenMs, resume.refuses);
    std::string t = texte;
    if (resume.retenuMs > 0) t += ", retenu " + std::to_string(resume.retenuMs) + " ms";
    return t;
}

std::string TexteDeroulement(const RESUMERAPPORT& resume) {
    if (resume.evenements == 0) return {};
    const int64_t d = resume.debutJourMs;
    char texte[200];
    // Each unit is divided out, then reduced by the one above: 3723004 ms reads 01:02:03.004.
    std::snprintf(texte, sizeof texte,
                  "début %02" PRId64 ":%02" PRId64 ":%02" PRId64 ".%03" PRId64
                  ", durée %.3f s pour %.3f s prévues",
                  d / 3600000, d / 60000 % 60, d / 1000 % 60, d % 1000,
                  static_cast<double>(resume.dureeMs) / 1000.0,
                  static_cast<double>(resume.dureePrevueMs) / 1000.0);
    std::string t = texte;
    // No percentage when the last planned moment is 0, as in a relative run of one row, since it
    // is the divisor. 10200 ms for 10000 planned gives "+2.0 %".
    if (resume.dureePrevueMs > 0) {
        std::snprintf(texte, sizeof texte, " (%+.1f %%)",
                      100.0 * static_cast<double>(resume.dureeMs - resume.dureePrevueMs) /
                          static_cast<double>(resume.dureePrevueMs));
        t += texte;
    }
    const char* separateur = " ; ";
    for (int k = 0; k < kNombreIssues; ++k) {
        if (resume.parIssue[k] == 0) continue;
        t += separateur;
        t += MotIssue(static_cast<ISSUEEVENEMENT>(k));
        t += ' ';
        t += std::to_string(resume.parIssue[k]);
        separateur = ", ";
    }
    return t;
}

namespace {

// Keeps the three vectors the same length, which MetEnOrdre relies on when it indexes them
// together.
void AjoutePoint(SERIERAPPORT& s, double x, double y, std::size_t ligne) {
    s.x.push_back(x);
    s.y.push_back(y);
    s.lignes.push_back(ligne);
}

// Rows come in the order they were applied, which is already X order for both clocks; a file
// whose times of day go backwards is put in order, equal moments keeping theirs.
void MetEnOrdre(SERIERAPPORT& s) {
    if (std::is_sorted(s.x.begin(), s.x.end())) return;
    // Sorts positions rather than X itself, so that Y and row numbers follow: X of 5, 3, 3 gives
    // the order 1, 2, 0.
    std::vector<std::size_t> ordre(s.x.size());
    for (std::size_t i = 0; i < ordre.size(); ++i) ordre[i] = i;
    std::stable_sort(ordre.begin(), ordre.end(),
                     [&](std::size_t a, std::size_t b) { return s.x[a] < s.x[b]; });
    SERIERAPPORT t;
    for (const std::size_t i : ordre) AjoutePoint(t, s.x[i], s.y[i], s.lignes[i]);
    s = std::move(t);
}

}  // namespace

COURBESRAPPORT CourbesRapport(const RAPPORTCYCLE& rapport, std::size_t premiere) {
    COURBESRAPPORT c{};
    for (std::size_t i = premiere; i < rapport.Nombre(); ++i) {
        const LIGNERAPPORT& l = rapport.Ligne(i);
        const double envoye = static_cast<double>(l.envoyeMs) / 1000.0;
        const double prevu = static_cast<double>(l.prevuMs) / 1000.0;
        // The first row assigns instead of comparing with the initial 0, so moments that are all
        // negative keep their own end.
        c.finS = i == premiere ? std::max(envoye, prevu) : std::max({c.finS, envoye, prevu});
        const auto k = static_cast<std::size_t>(l.issue);
        if (k < kNombreIssues)
            AjoutePoint(c.retard[k], envoye, static_cast<double>(l.envoyeMs - l.prevuMs), i);
        // Also keeps s within the arrays: a row for 'D' has its lateness point but no voltage
        // point.
        if (l.sortie < 'A' || l.sortie >= 'A' + kSortiesRapport) continue;
        const int s = l.sortie - 'A';
        AjoutePoint(c.prevu[s], prevu, l.valeur / 10.0, i);
        if (l.relu) AjoutePoint(c.relu[s], envoye, l.valeurRelue / 10.0, i);
    }
    for (SERIERAPPORT& s : c.prevu) {
        MetEnOrdre(s);
        // Must follow both the sort and the full pass over the rows: back() is then the latest
        // step, and finS, being the maximum, keeps X in order.
        if (!s.x.empty()) AjoutePoint(s, c.finS, s.y.back(), s.lignes.back());
    }
    for (SERIERAPPORT& s : c.relu) MetEnOrdre(s);
    for (SERIERAPPORT& s : c.retard) MetEnOrdre(s);
    return c;
}

// These words go into both the CSV and TexteDeroulement, so changing one changes both. "?" is for
// a value outside the enumeration.
const char* MotIssue(ISSUEEVENEMENT issue) {
    switch (issue) {
        case ISSUEEVENEMENT::Accepte:
            return "accepte";
        case ISSUEEVENEMENT::Refuse:
            return "refuse";
        case ISSUEEVENEMENT::CourtCircuit:
            return "court-circuit";
        case ISSUEEVENEMENT::HorsLimites:
            return "hors-limites";
        case ISSUEEVENEMENT::Saute:
            return "saute";
        case ISSUEEVENEMENT::LiaisonPerdue:
            return "liaison-perdue";
    }
    return "?";
}

const char* EnteteCsvRapport() {
    // The order must match the fields LigneCsvRapport writes.
    return "ligne;sortie;valeur;prevu_ms;envoye_ms;heure;retard_ms;resultat;relu";
}

std::string LigneCsvRapport(const LIGNERAPPORT& l) {
    // An output byte that is no letter (a damaged file) must not break the line.
    const char sortie = l.sortie >= 'A' && l.sortie <= 'Z' ? l.sortie : '?';
    char heure[16];
    // The remainders bound each field's width, so the text is 12 characters whatever the row
    // holds.
    std::snprintf(heure, sizeof heure, "%02u:%02u:%02u.%03u", l.heure.wHour % 100u,
                  l.heure.wMinute % 100u, l.heure.wSecond % 100u, l.heure.wMilliseconds % 1000u);
    char debut[128];
    std::snprintf(debut, sizeof debut, "%" PRId32 ";%c;", l.ligne, sortie);
    char milieu[96];
    std::snprintf(milieu, sizeof milieu, ";%" PRId64 ";%" PRId64 ";%s;%" PRId64 ";%s;", l.prevuMs,
                  l.envoyeMs, heure, l.envoyeMs - l.prevuMs, MotIssue(l.issue));
    // Without a read-back the last field is empty but its separator stays, so the column count
    // holds: "7;A;12.5;0;4;08:00:00.004;4;accepte;".
    return debut + Volts(l.valeur) + milieu + (l.relu ? Volts(l.valeurRelue) : std::string());
}

std::string EnteteCsvRapport(const COLONNESRAPPORT& colonnes) {
    std::string t = EnteteCsvRapport();
    if (colonnes.retenu) t += ";retenu_ms";
    if (colonnes.cycle) t += ";cycle";
    return t;
}

// Pass the same colonnes as for the header, or the fields no longer line up with their titles.
std::string LigneCsvRapport(const LIGNERAPPORT& ligne, const COLONNESRAPPORT& colonnes) {
    std::string t = LigneCsvRapport(ligne);
    if (colonnes.retenu) t += ";" + std::to_string(ligne.retenuMs);
    if (colonnes.cycle) t += ";" + std::to_string(ligne.cycle);
    return t;
}

std::string CsvRapport(const RAPPORTCYCLE& rapport) {
    std::string csv = EnteteCsvRapport();
    csv += '\n';
    for (std::size_t i = 0; i < rapport.Nombre(); ++i) {
        csv += LigneCsvRapport(rapport.Ligne(i));
        csv += '\n';
    }
    return csv;
}
