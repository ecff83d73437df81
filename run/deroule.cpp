#include "deroule.h"

#include "sequence/temps.h"
#include "system/clock.h"
#include "system/sysinfo.h"

namespace {

constexpr int64_t kJourMs = 86400000;

// Monotonic moment at which the local clock next shows the event's tenth (now when it does).
int64_t EcheanceAbsolue(const EVENEMENT& e) {
    SYSTEMTIME h;
    GetLocalTime(&h);
    if (HeureAtteinte(e, h)) return MonotonicMs();
    int64_t attente = HeureDuJourMs(e) - HeureDuJourMs(h);
    if (attente < 0) attente += kJourMs;  // passed today: tomorrow, as the window waits
    return MonotonicMs() + attente;
}

}  // namespace

void CommenceDeroulement(DEROULEMENTRUN& d, const SEQUENCERUN& seq, bool boucle) {
    d = DEROULEMENTRUN{};
    d.automate.Absolu = seq.mode == kModeAbsolu;
    SYSTEMTIME heure;
    GetLocalTime(&heure);
    const int64_t debut = MonotonicMs();
    d.chrono = CommenceChrono(debut, heure);
    DemarreAutomate(d.automate, boucle, debut);
    d.enCours = true;
}

void ArreteDeroulement(DEROULEMENTRUN& d) {
    if (d.enCours) ArreteAutomate(d.automate);
    d.enCours = false;
}

int64_t EcheanceDeroulement(const DEROULEMENTRUN& d, const SEQUENCERUN& seq) {
    if (!d.enCours) return kJamais;
    if (!d.automate.Absolu) return EcheanceRelative(d.chrono);
    const int idx = d.automate.IndexEvenement;
    // Past the list: the step that ends the run is due at once.
    if (idx < 0 || idx > kDernierEvenement || seq.liste[idx].NoLigne == 0) return MonotonicMs();
    return EcheanceAbsolue(seq.liste[idx]);
}

PASDEROULEMENT AvanceDeroulement(DEROULEMENTRUN& d, SESSION& s, const SEQUENCERUN& seq) {
    PASDEROULEMENT pas;
    if (!d.enCours) return pas;
    AUTOMATE& a = d.automate;
    const int64_t maintenant = MonotonicMs();
    SYSTEMTIME heure;
    GetLocalTime(&heure);
    const DEBUTPAS debut = CommencePas(a, seq.liste, heure, true);
    if (debut.applique >= 0) {
        const EVENEMENT& e = seq.liste[debut.applique];
        // Absolute mode keeps its times of day: an event goes only while the clock shows it.
        const int32_t duree = DureeEvenementMs(e, false);
        if (!a.Absolu) RecaleBaseRelative(d.chrono, duree, maintenant);
        pas.applique = debut.applique;
        pas.code = AppliqueEvenementSession(s, e);
        pas.ligne = LigneEvenement(d.chrono, e, a.Absolu, duree, s.derniere);
        pas.ligne.cycle = d.cycle;
    }
    const bool actif = pas.code != kLiaisonPerdue;
    const FINPAS fin = AchevePas(a, seq.liste, actif, MonotonicMs(), d.chrono);
    if (a.RepriseBoucle == 1) ++d.cycle;
    pas.fin = fin.finCycle || !actif;
    if (pas.fin) d.enCours = false;
    return pas;
}
