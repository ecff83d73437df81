// The oscilloscope's traces as plain data: the sampling fills them, one adapter hands them to
// the chart.
#pragma once
#include <cstdint>
#include <vector>

#include "link/etatalim.h"

struct TRACE {
    std::vector<double> x;
    std::vector<double> y;
};

// Outputs A, B, C, then the zero line.
constexpr int kNombreTraces = 4;
constexpr int kTraceAxe = 3;
struct TRACES {
    TRACE serie[kNombreTraces];
};

// Signed tenths of a volt: Valeur, negative when the sign is '-'.
[[nodiscard]] double ValeurSignee(const SORTIEALIM& sortie);
// All four traces emptied.
void VideTraces(TRACES& traces);
// n + 1 points per trace at the current values (0 for the zero line), X 0 to n.
void RafraichitTraces(TRACES& traces, int n, const ETATALIM& etat);
// One sample: each output's trace drops its first point and gains one at last X + 1; the zero
// line does the same only when it holds more than n points.
void EchantillonneTraces(TRACES& traces, int n, const ETATALIM& etat);
