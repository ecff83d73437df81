#include "ciblesession.h"

#include <cstdint>
#include <cstdio>

#include "link/commandes.h"
#include "system/clock.h"

namespace {

const char kOuCommande[] = "commande à distance";

}  // namespace

CIBLESESSION::CIBLESESSION(SESSION& session, const SEQUENCERUN* sequence)
    : s_(session), sequence_(sequence) {}

SORTIEALIM* CIBLESESSION::Sortie(char lettre) {
    return SortieDeLettre(s_.etat, lettre == 0 ? s_.etat.Selection : lettre);
}

ISSUESCPI CIBLESESSION::Perte(const std::string& ou) {
    if (!perteDite_)
        std::fprintf(stderr,
                     "ondral-run: L'alimentation n'est pas connectée ! Vérifier les connections "
                     "(%s)\n",
                     ou.c_str());
    perteDite_ = true;
    ArreteDeroulement(deroulement_);
    return ISSUESCPI::LiaisonPerdue;
}

bool CIBLESESSION::AvantEchange() {
    AvanceProgramme();
    ++echanges;
    return !s_.perdue;
}

std::string CIBLESESSION::Identite() {
    // A lost link has no supply to name: "0", as the window answers.
    return !s_.perdue && s_.identite[0] != 0 ? std::string(s_.identite) : std::string("0");
}

std::string CIBLESESSION::Version() { return ONDRAL_VERSION; }

ISSUESCPI CIBLESESSION::Selectionne(char lettre) {
    if (s_.perdue) return ISSUESCPI::LiaisonAbsente;
    if (deroulement_.enCours) return ISSUESCPI::SequenceEnCours;
    const SORTIEALIM* sortie = Sortie(lettre);
    if (sortie == nullptr) return ISSUESCPI::HorsLimites;
    if (!AvantEchange()) return ISSUESCPI::LiaisonAbsente;
    const int code = SelectionneSession(s_, sortie->Nom[0]);
    if (code == kLiaisonPerdue) return Perte(kOuCommande);
    if (code != kFait) {
        detail = std::string("l'alimentation montre ") + s_.etat.Selection;
        return ISSUESCPI::Refuse;
    }
    return ISSUESCPI::Fait;
}

ISSUESCPI CIBLESESSION::Selection(char& lettre) {
    if (s_.perdue) return ISSUESCPI::LiaisonAbsente;
    lettre = s_.etat.Selection;
    return ISSUESCPI::Fait;
}

ISSUESCPI CIBLESESSION::Consigne(char lettre, int32_t dixiemes) {
    if (s_.perdue) return ISSUESCPI::LiaisonAbsente;
    if (deroulement_.enCours) return ISSUESCPI::SequenceEnCours;
    SORTIEALIM* sortie = Sortie(lettre);
    if (sortie == nullptr) return ISSUESCPI::HorsLimites;
    char signe = '+';
    uint32_t grandeur = 0;
    if (!ConsigneDeDixiemes(sortie->Nom[0], dixiemes, signe, grandeur) ||
        grandeur > kLimiteConsigne)
        return ISSUESCPI::HorsLimites;
    if (!AvantEchange()) return ISSUESCPI::LiaisonAbsente;
    const int code = EnvoieConsigneSession(s_, *sortie, signe, grandeur);
    if (code == kLiaisonPerdue) return Perte(kOuCommande);
    return IssueDeConsigne(s_.derniere.issue);
}

ISSUESCPI CIBLESESSION::ConsigneTenue(char lettre, int32_t& dixiemes) {
    if (s_.perdue) return ISSUESCPI::LiaisonAbsente;
    const SORTIEALIM* sortie = Sortie(lettre);
    if (sortie == nullptr) return ISSUESCPI::HorsLimites;
    dixiemes = DixiemesSignes(*sortie);
    return ISSUESCPI::Fait;
}

ISSUESCPI CIBLESESSION::Mesure(char lettre, int32_t& dixiemes) {
    if (s_.perdue) return ISSUESCPI::LiaisonAbsente;
    SORTIEALIM* sortie = Sortie(lettre);
    if (sortie == nullptr) return ISSUESCPI::HorsLimites;
    if (!AvantEchange()) return ISSUESCPI::LiaisonAbsente;
    if (LitSortieSession(s_, *sortie) == kLiaisonPerdue) return Perte(kOuCommande);
    if (!s_.lectureValide) {
        if (sortie->CourtCircuit == 1) return ISSUESCPI::CourtCircuit;
        detail = "lecture illisible";
        return ISSUESCPI::Refuse;
    }
    dixiemes = DixiemesSignes(*sortie);
    return ISSUESCPI::Fait;
}

ISSUESCPI CIBLESESSION::CourtCircuit(char lettre, bool& oui) {
    if (s_.perdue) return ISSUESCPI::LiaisonAbsente;
    const SORTIEALIM* sortie = Sortie(lettre);
    if (sortie == nullptr) return ISSUESCPI::HorsLimites;
    if (!AvantEchange()) return ISSUESCPI::LiaisonAbsente;
    if (LitCourtCircuitSession(s_) == kLiaisonPerdue) return Perte(kOuCommande);
    oui = sortie->CourtCircuit == 1;
    return ISSUESCPI::Fait;
}

ISSUESCPI CIBLESESSION::Verrouille(bool oui) {
    if (s_.perdue) return ISSUESCPI::LiaisonAbsente;
    if (!AvantEchange()) return ISSUESCPI::LiaisonAbsente;
    const int code = VerrouilleSession(s_, oui);
    if (code == kLiaisonPerdue) return Perte(kOuCommande);
    if (code != kFait) {
        detail = "le clavier n'a pas changé d'état";
        return ISSUESCPI::Refuse;
    }
    return ISSUESCPI::Fait;
}

ISSUESCPI CIBLESESSION::Verrou(bool& oui) {
    if (s_.perdue) return ISSUESCPI::LiaisonAbsente;
    if (!AvantEchange()) return ISSUESCPI::LiaisonAbsente;
    if (LitVerrouSession(s_, oui) == kLiaisonPerdue) return Perte(kOuCommande);
    return ISSUESCPI::Fait;
}

ISSUESCPI CIBLESESSION::Memorise() {
    if (s_.perdue) return ISSUESCPI::LiaisonAbsente;
    if (!AvantEchange()) return ISSUESCPI::LiaisonAbsente;
    const int code = MemoriseSession(s_, s_.etat.Selection);
    if (code == kLiaisonPerdue) return Perte(kOuCommande);
    return code == kFait ? ISSUESCPI::Fait : ISSUESCPI::MemorisationEchouee;
}

ISSUESCPI CIBLESESSION::Programme(bool marche) {
    if (!marche) {
        ArreteDeroulement(deroulement_);
        return ISSUESCPI::Fait;
    }
    if (sequence_ == nullptr) return ISSUESCPI::SansSequence;
    if (s_.perdue) return ISSUESCPI::LiaisonAbsente;
    // A second RUN lets the run in progress go on.
    if (deroulement_.enCours) return ISSUESCPI::Fait;
    CommenceDeroulement(deroulement_, *sequence_, false);
    ligne_ = 0;
    return ISSUESCPI::Fait;
}

ISSUESCPI CIBLESESSION::EtatProgramme(bool& marche, int32_t& ligne) {
    marche = deroulement_.enCours;
    ligne = ligne_;
    return ISSUESCPI::Fait;
}

bool CIBLESESSION::EchangePropreDu() {
    return sequence_ != nullptr && deroulement_.enCours && !s_.perdue &&
           MonotonicMs() >= EcheanceDeroulement(deroulement_, *sequence_);
}

int64_t CIBLESESSION::Echeance() const {
    if (sequence_ == nullptr) return kJamais;
    return EcheanceDeroulement(deroulement_, *sequence_);
}

void CIBLESESSION::AvanceProgramme() {
    if (sequence_ == nullptr || !deroulement_.enCours) return;
    if (MonotonicMs() < EcheanceDeroulement(deroulement_, *sequence_)) return;
    const PASDEROULEMENT pas = AvanceDeroulement(deroulement_, s_, *sequence_);
    if (pas.applique < 0) return;
    ligne_ = pas.applique + 1;
    if (pas.code == kLiaisonPerdue) {
        Perte("programme, ligne " + std::to_string(ligne_));
        return;
    }
    if (pas.ligne.issue != ISSUEEVENEMENT::Accepte)
        std::fprintf(stderr, "ondral-run: programme, ligne %d : %s\n", static_cast<int>(ligne_),
                     MotIssue(pas.ligne.issue));
}
