/*
 * Answers remote commands by running them against the link's session and turning what comes back
 * into an ISSUESCPI. A command that talks to the supply passes its precondition, checks its
 * arguments, calls AvantEchange, runs its Operation method, then takes the result from the
 * returned code or from the session state s_. That order keeps a command refused for its arguments
 * from being counted as an exchange. Commands that answer from held state stop before the
 * exchange. Reinitialise is built from the other commands, so its setpoints meet the same checks.
 */
#include "remote/ciblelien.h"

#include <array>
#include <cstring>

#include "link/commandes.h"
#include "remote/reglages.h"

// The pointer leads into the session's own state, so what an operation writes to the record shows
// through it afterwards; Mesure and CourtCircuit read their answer that way.
SORTIEALIM* CIBLELIEN::Sortie(char lettre) {
    return SortieDeLettre(s_.etat, lettre == 0 ? s_.etat.Selection : lettre);
}

ISSUESCPI CIBLELIEN::AvantOperation(bool consigne) {
    const ISSUESCPI p = Prealable(consigne);
    if (p != ISSUESCPI::Fait) return p;
    return AvantEchange() ? ISSUESCPI::Fait : ISSUESCPI::LiaisonAbsente;
}

ISSUESCPI CIBLELIEN::AvecMemorisation(ISSUESCPI issue) const {
    return issue == ISSUESCPI::Fait && MemorisationRefusee() ? ISSUESCPI::MemorisationEchouee
                                                             : issue;
}

std::string CIBLELIEN::Identite() {
    // A lost link has no supply to name.
    return Connectee() && s_.identite[0] != 0 ? std::string(s_.identite) : std::string("0");
}

// The letter is looked up as given, not through Sortie, so 0 does not stand for the selected
// output here.
ISSUESCPI CIBLELIEN::Selectionne(char lettre) {
    const ISSUESCPI p = Prealable(true);
    if (p != ISSUESCPI::Fait) return p;
    if (SortieDeLettre(s_.etat, lettre) == nullptr) return ISSUESCPI::HorsLimites;
    if (!AvantEchange()) return ISSUESCPI::LiaisonAbsente;
    if (OperationSelectionne(lettre) == kLiaisonPerdue) return Perte();
    // The supply says which output it shows.
    if (s_.etat.Selection != lettre) {
        detail = std::string("l'alimentation montre ") + s_.etat.Selection;
        return ISSUESCPI::Refuse;
    }
    return AvecMemorisation(ISSUESCPI::Fait);
}

ISSUESCPI CIBLELIEN::Selection(char& lettre) {
    const ISSUESCPI p = PrealableTenu();
    if (p != ISSUESCPI::Fait) return p;
    lettre = s_.etat.Selection;
    return ISSUESCPI::Fait;
}

ISSUESCPI CIBLELIEN::Consigne(char lettre, int32_t dixiemes) {
    const ISSUESCPI p = Prealable(true);
    if (p != ISSUESCPI::Fait) return p;
    SORTIEALIM* sortie = Sortie(lettre);
    if (sortie == nullptr) return ISSUESCPI::HorsLimites;
    char signe = '+';
    uint32_t grandeur = 0;
    if (!ConsigneDeDixiemes(sortie->Nom[0], dixiemes, signe, grandeur))
        return ISSUESCPI::HorsLimites;
    // More than 15.0 V is the setpoint's own refusal: unsent, the output read back.
    if (!AvantEchange()) return ISSUESCPI::LiaisonAbsente;
    if (OperationConsigne(*sortie, signe, grandeur) == kLiaisonPerdue) return Perte();
    // The result code only serves to tell a lost link; whether the setpoint was taken is read from
    // the last outcome held in the session.
    return AvecMemorisation(IssueDeConsigne(s_.derniere.issue));
}

ISSUESCPI CIBLELIEN::ConsigneTenue(char lettre, int32_t& dixiemes) {
    const ISSUESCPI p = PrealableTenu();
    if (p != ISSUESCPI::Fait) return p;
    const SORTIEALIM* sortie = Sortie(lettre);
    if (sortie == nullptr) return ISSUESCPI::HorsLimites;
    dixiemes = DixiemesSignes(*sortie);
    return ISSUESCPI::Fait;
}

ISSUESCPI CIBLELIEN::Mesure(char lettre, int32_t& dixiemes) {
    const ISSUESCPI p = Prealable(false);
    if (p != ISSUESCPI::Fait) return p;
    SORTIEALIM* sortie = Sortie(lettre);
    if (sortie == nullptr) return ISSUESCPI::HorsLimites;
    if (!AvantEchange()) return ISSUESCPI::LiaisonAbsente;
    if (OperationMesure(*sortie) == kLiaisonPerdue) return Perte();
    // A refused reading has two outcomes: a short circuit on this output is named as such,
    // anything else is a plain refusal. dixiemes is left as it was in both.
    if (!s_.lectureValide) {
        if (sortie->CourtCircuit == 1) return ISSUESCPI::CourtCircuit;
        detail = "lecture refusee";
        return ISSUESCPI::Refuse;
    }
    dixiemes = DixiemesSignes(*sortie);
    return ISSUESCPI::Fait;
}

ISSUESCPI CIBLELIEN::CourtCircuit(char lettre, bool& oui) {
    const ISSUESCPI p = Prealable(false);
    if (p != ISSUESCPI::Fait) return p;
    const SORTIEALIM* sortie = Sortie(lettre);
    if (sortie == nullptr) return ISSUESCPI::HorsLimites;
    if (!AvantEchange()) return ISSUESCPI::LiaisonAbsente;
    if (OperationCourtCircuit() == kLiaisonPerdue) return Perte();
    oui = sortie->CourtCircuit == 1;
    return ISSUESCPI::Fait;
}

ISSUESCPI CIBLELIEN::Verrouille(bool oui) {
    const ISSUESCPI p = AvantOperation(false);
    if (p != ISSUESCPI::Fait) return p;
    const int code = OperationVerrouille(oui);
    if (code == kLiaisonPerdue) return Perte();
    if (code != kFait) {
        detail = "le clavier n'a pas change d'etat";
        return ISSUESCPI::Refuse;
    }
    return ISSUESCPI::Fait;
}

ISSUESCPI CIBLELIEN::Verrou(bool& oui) {
    const ISSUESCPI p = AvantOperation(false);
    if (p != ISSUESCPI::Fait) return p;
    if (OperationVerrou(oui) == kLiaisonPerdue) return Perte();
    return ISSUESCPI::Fait;
}

ISSUESCPI CIBLELIEN::Memorise() {
    const ISSUESCPI p = AvantOperation(false);
    if (p != ISSUESCPI::Fait) return p;
    const int code = OperationMemorise(s_.etat.Selection);
    if (code == kLiaisonPerdue) return Perte();
    return code == kFait ? AvecMemorisation(ISSUESCPI::Fait) : ISSUESCPI::MemorisationEchouee;
}

int32_t CIBLELIEN::ValeurSecurite(int sortie) const {
    const REGLAGESDISTANCE defaut = ReglagesDistanceDefaut();
    char signe = '+';
    uint32_t valeur = 0;
    ConsigneSecurite(defaut, sortie, signe, valeur);
    return signe == '-' ? -static_cast<int32_t>(valeur) : static_cast<int32_t>(valeur);
}

ISSUESCPI CIBLELIEN::Reinitialise() {
    const ISSUESCPI p = Prealable(false);
    if (p != ISSUESCPI::Fait) return p;
    if (ProgrammeEnCours()) {
        const ISSUESCPI arret = Programme(false);
        if (arret != ISSUESCPI::Fait) return arret;
    }
    ISSUESCPI issue = ISSUESCPI::Fait;
    std::string premierDetail;
    for (int i = kSortieSecuriteA; i <= kSortieSecuriteC; ++i) {
        // detail is emptied before each setpoint so that a text left by one output is not kept for
        // the next. If B is refused and C accepted, the outcome and text of B survive in issue and
        // premierDetail.
        detail.clear();
        const ISSUESCPI r = Consigne(static_cast<char>('A' + i), ValeurSecurite(i));
        if (r == ISSUESCPI::LiaisonPerdue || r == ISSUESCPI::LiaisonAbsente) return r;
        if (r != ISSUESCPI::Fait && issue == ISSUESCPI::Fait) {
            issue = r;
            premierDetail = detail;
        }
    }
    detail.clear();
    const ISSUESCPI r = Selectionne('A');
    if (r == ISSUESCPI::LiaisonPerdue || r == ISSUESCPI::LiaisonAbsente) return r;
    // A refused selection counts only when the setpoints went through; its own detail is then
    // still in place. Otherwise the first refused setpoint is the outcome.
    if (r != ISSUESCPI::Fait && issue == ISSUESCPI::Fait) return r;
    detail = premierDetail;
    return issue;
}

ISSUESCPI CIBLELIEN::AutoTest(bool& reussi) {
    reussi = false;
    const ISSUESCPI p = Prealable(false);
    if (p == ISSUESCPI::BoiteOuverte) return p;
    if (p != ISSUESCPI::Fait || !AvantEchange()) return ISSUESCPI::Fait;
    char connue[sizeof s_.identite];
    // OperationIdentifie overwrites the name in the session, so the one given at connect is put
    // aside, both to compare with and to put back.
    std::memcpy(connue, s_.identite, sizeof connue);
    if (OperationIdentifie() == kLiaisonPerdue) {
        std::memcpy(s_.identite, connue, sizeof connue);
        // Perte still runs so that the front end reports the loss, but its outcome is dropped: the
        // command itself succeeds and answers that the test failed.
        static_cast<void>(Perte());
        return ISSUESCPI::Fait;
    }
    reussi = std::strcmp(s_.identite, connue) == 0;
    // The name held stays the one of the supply connected to.
    std::memcpy(s_.identite, connue, sizeof connue);
    return ISSUESCPI::Fait;
}

ISSUESCPI CIBLELIEN::Limites(char lettre, int32_t& min, int32_t& max, int32_t& defaut) {
    if (lettre < 'A' || lettre > 'C') return ISSUESCPI::HorsLimites;
    const int sortie = lettre - 'A';
    // The range is what the output's own check takes, read off it once.
    static const auto kPlages = [] {
        struct PLAGE {
            int32_t min, max;
        };
        std::array<PLAGE, kNombreSortiesSecurite> plages{};
        for (int i = 0; i < kNombreSortiesSecurite; ++i) {
            constexpr auto kLimite = static_cast<int32_t>(kLimiteConsigne);
            // The bounds start crossed, so the first value accepted sets both. For an output
            // taking 0 to 150, v = 0 gives bas = haut = 0 and haut then climbs to 150. The scan
            // keeps only the two ends, so it describes a range without gaps.
            int32_t bas = kLimite, haut = -kLimite;
            for (int32_t v = -kLimite; v <= kLimite; ++v) {
                if (!ValeurSecuriteDansPlage(i, v)) continue;
                if (v < bas) bas = v;
                if (v > haut) haut = v;
            }
            plages[i] = {bas, haut};
        }
        return plages;
    }();
    min = kPlages[sortie].min;
    max = kPlages[sortie].max;
    defaut = ValeurSecurite(sortie);
    return ISSUESCPI::Fait;
}

CONDITIONSSCPI CIBLELIEN::Conditions() {
    CONDITIONSSCPI c{};
    if (Connectee()) {
        for (int i = 0; i < 3; ++i) {
            const SORTIEALIM* sortie = SortieDeLettre(s_.etat, static_cast<char>('A' + i));
            if (sortie == nullptr || sortie->CourtCircuit != 1) continue;
            // One common bit plus one bit per output, shifted by its index: a short circuit on B
            // sets kQuesCourant and kQuesCourtCircuitA << 1.
            c.questionable |= static_cast<uint16_t>(kQuesCourant | (kQuesCourtCircuitA << i));
        }
    }
    // Outside the Connectee test, because a link being re-established may not be up.
    if (EnReconnexion()) c.operation |= kOperReconnexion;
    if (ProgrammeEnCours()) c.operation |= kOperProgramme;
    return c;
}
