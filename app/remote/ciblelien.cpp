#include "remote/ciblelien.h"

#include "link/commandes.h"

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
    if (!s_.lectureValide) {
        if (sortie->CourtCircuit == 1) return ISSUESCPI::CourtCircuit;
        detail = "lecture refusée";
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
        detail = "le clavier n'a pas changé d'état";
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
