// The report of a run: one row for every event applied, kept in memory (the last rows of a long
// loop run), and its CSV form. Rows are plain data produced where the event is applied; the
// report window, the CSV file and a progress line are views of the same rows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "link/etatalim.h"
#include "sequence/evenement.h"
#include "system/sysinfo.h"

// What became of one event.
enum class ISSUEEVENEMENT : uint8_t {
    Accepte,        // sent and accepted
    Refuse,         // refused by the supply ("Dep>")
    CourtCircuit,   // the supply answered "Icc>"
    HorsLimites,    // refused before sending, out of range, with its box
    Saute,          // not sent and nothing said: out of range with the warnings off, unknown output
    LiaisonPerdue,  // no answer: the run ended there
};

// What one applied event became, as the link records it.
struct ISSUEAPPLICATION {
    ISSUEEVENEMENT issue;
    int64_t ecritMs;      // monotonic ms when its setpoint was written (or when it was decided)
    SYSTEMTIME heure;     // the local time then
    bool relu;            // a value was read back after it
    int32_t valeurRelue;  // tenths of a volt, signed
};

// An outcome decided now: the monotonic and local clocks read, nothing read back yet.
[[nodiscard]] ISSUEAPPLICATION IssueDecidee(ISSUEEVENEMENT issue);
// The output's record as a read-back left it, as the value read back.
void NoteValeurRelue(ISSUEAPPLICATION& issue, const SORTIEALIM& sortie);

struct LIGNERAPPORT {
    int32_t ligne;     // the event's line number
    char sortie;       // 'A', 'B' or 'C' (any byte a file held)
    int32_t valeur;    // tenths of a volt, signed
    int64_t prevuMs;   // planned moment, from the run's start
    int64_t envoyeMs;  // when the setpoint command was written, from the run's start; when
                       // nothing was written, when the event was decided
    SYSTEMTIME heure;  // local time of envoyeMs
    ISSUEEVENEMENT issue;
    bool relu;            // a value was read back after the setpoint
    int32_t valeurRelue;  // tenths of a volt, signed
    int64_t retenuMs;     // how far the run's time base had moved by then (stalls absorbed)
    int64_t cycle;        // 1 for the first pass of the list, then 2...
};

// Rows of the last run. A loop run keeps its last kCapacite rows and counts those it dropped.
class RAPPORTCYCLE {
  public:
    static constexpr std::size_t kCapacite = 100000;

    void Efface();
    void Ajoute(const LIGNERAPPORT& ligne);
    std::size_t Nombre() const { return lignes_.size(); }
    // Row i of those kept, oldest first.
    const LIGNERAPPORT& Ligne(std::size_t i) const;
    uint64_t Perdues() const { return perdues_; }

  private:
    std::vector<LIGNERAPPORT> lignes_;
    std::size_t debut_ = 0;  // oldest kept row, once the buffer is full
    uint64_t perdues_ = 0;
};

constexpr int kNombreIssues = 6;  // the outcomes, in the order of ISSUEEVENEMENT

struct RESUMERAPPORT {
    std::size_t evenements;
    int64_t retardMaxMs;
    double retardMoyenMs;
    std::size_t refuses;                  // every row not accepted
    int64_t retenuMs;                     // the last row's: how long the run was held in all
    std::size_t parIssue[kNombreIssues];  // rows of each outcome
    int64_t dureeMs;                      // the last row's sending, from the run's start
    int64_t dureePrevueMs;                // the last row's planned moment
    int64_t debutJourMs;                  // the run's start as a local time of day, 0 to 86399999
};
[[nodiscard]] RESUMERAPPORT ResumeRapport(const RAPPORTCYCLE& rapport);

// A run's clock for its report: when it started, and in relative mode the planned moment of the
// next event (the sum of the planned durations before it) and how far the time base has moved:
// a run held up past a whole step goes on from where it is instead of catching up in a burst.
struct CHRONORAPPORT {
    int64_t debutMs;      // monotonic
    int64_t debutJourMs;  // the local time of day at the start, in ms
    int64_t prochainPrevuMs;
    int64_t retenuMs;  // added to every later deadline; the plan (prevuMs) stays as it was
};
[[nodiscard]] CHRONORAPPORT CommenceChrono(int64_t maintenantMs, const SYSTEMTIME& heure);
// The row of one applied event. Planned moment: relative mode, the next planned moment, which
// then moves on by the event's duration; absolute mode, the event's time of day less the run's
// start, both from the start.
[[nodiscard]] LIGNERAPPORT LigneEvenement(CHRONORAPPORT& chrono, const EVENEMENT& e, bool absolu,
                                          int32_t dureeMs, const ISSUEAPPLICATION& issue);
// "n événements, retard max x ms, moyen y ms, z refusés", then ", retenu r ms" when the run was
// held.
[[nodiscard]] std::string TexteResume(const RESUMERAPPORT& resume);

// The window's second summary line: "début hh:mm:ss.mmm, durée d s pour p s prévues (écart e s) ;
// accepte n, refuse m..." giving only the outcomes that occurred. Empty without rows.
[[nodiscard]] std::string TexteDeroulement(const RESUMERAPPORT& resume);

// The report's chart as plain series, one point per row kept from `premiere` on. X is in seconds
// from the run's start; every point names the row (index in the report) it comes from, and
// every series is in X order.
struct SERIERAPPORT {
    std::vector<double> x;
    std::vector<double> y;
    std::vector<std::size_t> lignes;
};
constexpr int kSortiesRapport = 3;  // A, B, C
struct COURBESRAPPORT {
    // Per output, the planned value in volts at each planned moment, drawn as steps; a last
    // point repeats the last value at finS so the last step shows.
    SERIERAPPORT prevu[kSortiesRapport];
    // Per output, the value read back after each row that has one, at the moment it was sent.
    SERIERAPPORT relu[kSortiesRapport];
    // Per outcome, each row's lateness in ms at the moment it was sent (any output byte).
    SERIERAPPORT retard[kNombreIssues];
    double finS;  // the latest planned or sending moment
};
[[nodiscard]] COURBESRAPPORT CourbesRapport(const RAPPORTCYCLE& rapport, std::size_t premiere = 0);

// The words of the CSV: accepte, refuse, court-circuit, hors-limites, saute, liaison-perdue.
[[nodiscard]] const char* MotIssue(ISSUEEVENEMENT issue);
// The header line, without its line end.
[[nodiscard]] const char* EnteteCsvRapport();
// One row as a CSV line, without its line end: `;` between fields, volts with a decimal point.
[[nodiscard]] std::string LigneCsvRapport(const LIGNERAPPORT& ligne);
// Columns a view adds after those, in this order: retenu_ms, then cycle (a loop run's).
struct COLONNESRAPPORT {
    bool retenu = false;
    bool cycle = false;
};
[[nodiscard]] std::string EnteteCsvRapport(const COLONNESRAPPORT& colonnes);
[[nodiscard]] std::string LigneCsvRapport(const LIGNERAPPORT& ligne,
                                          const COLONNESRAPPORT& colonnes);
// The whole report: the header, then one line per row, each ended by LF.
[[nodiscard]] std::string CsvRapport(const RAPPORTCYCLE& rapport);
