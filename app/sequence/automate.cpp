#include "sequence/automate.h"

#include "sequence/liste.h"
#include "sequence/temps.h"

namespace {

// The caller's timer once an absolute step is done: a changed interval re-arms from now, the same
// one keeps the running period, and ticks missed while the caller was held up are dropped.
int64_t ProchaineEcheance(AUTOMATE& a, int32_t nouvelIntervalle, int64_t maintenantMs) {
    if (nouvelIntervalle >= 0 && nouvelIntervalle != a.IntervalleMs) {
        a.IntervalleMs = nouvelIntervalle;
        a.EcheanceMs = nouvelIntervalle == 0 ? kJamais : maintenantMs + nouvelIntervalle;
        return a.EcheanceMs;
    }
    if (a.IntervalleMs <= 0 || a.EcheanceMs == kJamais) return kJamais;
    const int64_t periode = a.IntervalleMs;
    if (a.EcheanceMs + periode > maintenantMs)
        a.EcheanceMs += periode;
    else
        a.EcheanceMs += ((maintenantMs - a.EcheanceMs) / periode + 1) * periode;
    return a.EcheanceMs;
}

}  // namespace

void DemarreAutomate(AUTOMATE& a, bool boucle, int64_t maintenantMs) {
    a.IntervalleMs = 1;
    a.EcheanceMs = maintenantMs + 1;
    if (boucle) a.EnBoucle = 1;
}

void ArreteAutomate(AUTOMATE& a) {
    a.DemandeArret = 1;
    SuspendAutomate(a);
}

void SuspendAutomate(AUTOMATE& a) { a.EnBoucle = 0; }

DEBUTPAS CommencePas(AUTOMATE& a, const EVENEMENT* liste, const SYSTEMTIME& heure, bool actif) {
    DEBUTPAS pas;
    a.EnCours = -1;
    a.ListeFinie = false;
    if (a.DemandeArret == 1) {
        // The stop's own step: back to slot 0, nothing applied.
        a.Genre = kPasArret;
        a.IndexEvenement = 0;
        a.DemandeArret = 0;
    } else if (a.Absolu) {
        a.Genre = kPasAbsolu;
        // Past slot 1000 the whole list has been applied.
        if (a.IndexEvenement < 0 || a.IndexEvenement > kDernierEvenement) {
            a.ListeFinie = true;
            return pas;
        }
        pas.copie = a.IndexEvenement;
        const EVENEMENT& e = liste[a.IndexEvenement];
        if (e.NoLigne == 0)
            a.ListeFinie = true;
        else if (actif && HeureAtteinte(e, heure))
            pas.applique = a.EnCours = a.IndexEvenement;
    } else {
        a.Genre = kPasRelatif;
        if (a.RepriseBoucle == 1) {
            a.IndexEvenement = 0;
            a.RepriseBoucle = 0;
        }
        // A full list applied to its end leaves the index on its last slot, never past it; an
        // index left past it by absolute mode starts again at slot 0.
        if (a.IndexEvenement < 0 || a.IndexEvenement > kDernierEvenement) a.IndexEvenement = 0;
        pas.copie = a.IndexEvenement;
        if (liste[a.IndexEvenement].NoLigne != 0) pas.applique = a.EnCours = a.IndexEvenement;
    }
    return pas;
}

int64_t EcheanceRelative(const CHRONORAPPORT& base) {
    return base.debutMs + base.retenuMs + base.prochainPrevuMs;
}

int64_t RecaleBaseRelative(CHRONORAPPORT& base, int32_t dureeMs, int64_t maintenantMs) {
    const int64_t retard = maintenantMs - EcheanceRelative(base);
    // A duration of 0 has no step to be late by.
    if (dureeMs <= 0 || retard < dureeMs) return 0;
    base.retenuMs += retard;
    return retard;
}

FINPAS AchevePas(AUTOMATE& a, const EVENEMENT* liste, bool actif, int64_t maintenantMs,
                 const CHRONORAPPORT& base) {
    FINPAS fin;
    int32_t intervalle = -1;
    // The step ends in the mode it began in.
    if (a.Genre == kPasAbsolu) {
        if (a.EnCours >= 0) ++a.IndexEvenement;
        fin.finCycle = a.ListeFinie;
        // A run switched from relative mode ticks at 1 ms again: the time left to a relative
        // deadline, kept as a period, would step over whole tenths.
        if (actif && a.IntervalleMs != 1) intervalle = 1;
    } else if (a.Genre == kPasRelatif) {
        const int32_t i = a.IndexEvenement;
        if (a.EnCours >= 0) {
            fin.ligne = i + 1;
            // A run the application stopped keeps its interval.
            if (actif) intervalle = DureeEvenementMs(liste[i], a.Windows9x);
        }
        if (EstEvenement(liste, i + 1)) {
            ++a.IndexEvenement;
        } else if (a.EnBoucle == 1) {
            a.RepriseBoucle = 1;  // the last event's duration is waited for, then slot 0
        } else {
            fin.finCycle = fin.rangeeUn = true;
        }
    }
    // An empty list ends the run at every step, whatever the mode.
    if (!EstEvenement(liste, 0)) fin.finCycle = fin.rangeeUn = true;
    a.EnCours = -1;
    // The last event's interval is set even when the run ends with it.
    fin.intervalleMs = intervalle;
    // A relative step, or the stop's own step of a relative run, leaves the next tick on the time
    // base; the last duration says whether the run stalls.
    const bool relatif = a.Genre == kPasRelatif || (a.Genre == kPasArret && !a.Absolu);
    int64_t prochain;
    if (relatif) {
        if (intervalle >= 0) a.IntervalleMs = intervalle;
        prochain = a.EcheanceMs = a.IntervalleMs == 0 ? kJamais : EcheanceRelative(base);
        fin.rearme = true;
    } else {
        prochain = ProchaineEcheance(a, intervalle, maintenantMs);
    }
    if (fin.finCycle) {
        a.IndexEvenement = 0;
        ArreteAutomate(a);
    } else if (actif) {
        fin.prochainMs = prochain;
    }
    return fin;
}

PASAPAS PasAPas(const EVENEMENT* liste, int rangee) {
    PASAPAS pas;
    if (rangee < 1 || !EstEvenement(liste, rangee - 1)) return pas;
    pas.applique = rangee - 1;
    // Stepping stops advancing at row 1000, not 1001.
    if (rangee < 1000) pas.rangee = rangee + 1;
    return pas;
}
