/*
 * Serves commands on one session and advances an optional sequence alongside them. No timer runs
 * here: AvantEchange calls AvanceProgramme, which applies a step once its deadline has passed, and
 * Echeance and EchangePropreDu tell the caller when one is due. A loss met by a step ends in
 * PerteA, as one reported through Perte does, and that stops the run.
 */
#include "ciblesession.h"

#include <cstdint>
#include <cstdio>

#include "link/commandes.h"
#include "system/clock.h"

namespace {

const char kOuCommande[] = "commande à distance";

}  // namespace

CIBLESESSION::CIBLESESSION(SESSION& session, const SEQUENCERUN* sequence)
    : CIBLELIEN(session), sequence_(sequence) {}

ISSUESCPI CIBLESESSION::PerteA(const std::string& ou) {
    // perteDite_ limits the message to the first loss; the stop, the sampling and the result come
    // with each call.
    if (!perteDite_)
        std::fprintf(stderr,
                     "ondral-run: L'alimentation n'est pas connectée ! Vérifier les connections "
                     "(%s)\n",
                     ou.c_str());
    perteDite_ = true;
    ArreteDeroulement(deroulement_);
    Echantillonne();
    return ISSUESCPI::LiaisonPerdue;
}

ISSUESCPI CIBLESESSION::Perte() { return PerteA(kOuCommande); }

ISSUESCPI CIBLESESSION::Prealable(bool consigne) {
    if (s_.perdue) return ISSUESCPI::LiaisonAbsente;
    // A run holds back only callers that pass consigne; the others need just the link.
    if (consigne && deroulement_.enCours) return ISSUESCPI::SequenceEnCours;
    return ISSUESCPI::Fait;
}

ISSUESCPI CIBLESESSION::PrealableTenu() {
    return s_.perdue ? ISSUESCPI::LiaisonAbsente : ISSUESCPI::Fait;
}

// The step comes first, so s_.perdue is read as the step left it; the count rises even when the
// answer is false.
bool CIBLESESSION::AvantEchange() {
    AvanceProgramme();
    ++echanges;
    return !s_.perdue;
}

std::string CIBLESESSION::Version() { return ONDRAL_VERSION; }

ISSUESCPI CIBLESESSION::Programme(bool marche) {
    // Stopping comes before the tests, so it succeeds without a sequence or with the link lost.
    if (!marche) {
        ArreteDeroulement(deroulement_);
        Echantillonne();
        return ISSUESCPI::Fait;
    }
    if (sequence_ == nullptr) return ISSUESCPI::SansSequence;
    if (s_.perdue) return ISSUESCPI::LiaisonAbsente;
    // A second RUN lets the run in progress go on.
    if (deroulement_.enCours) return ISSUESCPI::Fait;
    CommenceDeroulement(deroulement_, *sequence_, false);
    ligne_ = 0;
    Echantillonne();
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
    // A short circuit the step met, or the run's end, reaches the event registers even when no
    // client looks before it is over.
    Echantillonne();
    if (pas.applique < 0) return;
    // Lines count from 1: applied index 0 becomes 1, and the 0 set by Programme means no step
    // applied yet.
    ligne_ = pas.applique + 1;
    if (pas.code == kLiaisonPerdue) {
        PerteA("programme, ligne " + std::to_string(ligne_));
        return;
    }
    if (pas.ligne.issue != ISSUEEVENEMENT::Accepte)
        std::fprintf(stderr, "ondral-run: programme, ligne %d : %s\n", static_cast<int>(ligne_),
                     MotIssue(pas.ligne.issue));
}
