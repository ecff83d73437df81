/*
 * Holds each trace as a sliding window of points. RafraichitTraces sets the width by refilling
 * every trace with the present values; EchantillonneTraces then moves the window along without
 * widening it. After VideTraces, an output's trace therefore stays at one point until the next
 * refill.
 */
#include "sequence/oscillo.h"

#include <cstddef>

namespace {

void Ajoute(TRACE& trace, double x, double y) {
    trace.x.push_back(x);
    trace.y.push_back(y);
}

// Drops the first point and adds one after the last; an empty trace starts at X 0.
void Decale(TRACE& trace, double y) {
    if (trace.x.empty()) {
        Ajoute(trace, 0, y);
        return;
    }
    // Read before the erase, which may leave a one-point trace empty.
    const double suivant = trace.x.back() + 1;
    trace.x.erase(trace.x.begin());
    if (!trace.y.empty()) trace.y.erase(trace.y.begin());
    Ajoute(trace, suivant, y);
}

}  // namespace

double ValeurSignee(const SORTIEALIM& sortie) {
    const double v = sortie.Valeur;
    return sortie.Signe == '-' ? -v : v;
}

void VideTraces(TRACES& traces) {
    for (TRACE& t : traces.serie) {
        t.x.clear();
        t.y.clear();
    }
}

void RafraichitTraces(TRACES& traces, int n, const ETATALIM& etat) {
    VideTraces(traces);
    const double valeurs[kNombreTraces] = {ValeurSignee(etat.SortieA), ValeurSignee(etat.SortieB),
                                           ValeurSignee(etat.SortieC), 0};
    // Widened before the addition, so the largest n cannot overflow; a negative n gives one point.
    const long long points = n < 0 ? 1 : static_cast<long long>(n) + 1;
    for (TRACE& t : traces.serie) {
        t.x.reserve(static_cast<std::size_t>(points));
        t.y.reserve(static_cast<std::size_t>(points));
    }
    for (long long i = 0; i < points; ++i) {
        for (int s = 0; s < kNombreTraces; ++s) {
            TRACE& t = traces.serie[s];
            Ajoute(t, static_cast<double>(t.x.size()), valeurs[s]);
        }
    }
}

void EchantillonneTraces(TRACES& traces, int n, const ETATALIM& etat) {
    Decale(traces.serie[0], ValeurSignee(etat.SortieA));
    Decale(traces.serie[1], ValeurSignee(etat.SortieB));
    Decale(traces.serie[2], ValeurSignee(etat.SortieC));
    // A negative n would convert to a huge threshold and freeze the zero line.
    const std::size_t seuil = n < 0 ? 0 : static_cast<std::size_t>(n);
    TRACE& axe = traces.serie[kTraceAxe];
    // With n = 10, a refill's 11 points pass and X 0 to 10 becomes 1 to 11; an emptied line stays
    // empty.
    if (axe.x.size() > seuil) Decale(axe, 0);
}
