// The SCPI commands' target over the windowless link: each operation is the exchange a key press
// or a sequence event makes, judged by the same answers, and the --fichier program runs on the
// runner's own state machine, stepped by the server's loop at its deadlines.
#pragma once
#include <cstdint>
#include <string>

#include "deroule.h"
#include "link/session.h"
#include "options.h"
#include "remote/scpi.h"

class CIBLESESSION : public CIBLESCPI {
  public:
    // `sequence`: the program PROGram:STATe RUN plays, null when none was given. Both outlive
    // the target.
    CIBLESESSION(SESSION& session, const SEQUENCERUN* sequence);

    std::string Identite() override;
    std::string Version() override;
    ISSUESCPI Selectionne(char lettre) override;
    ISSUESCPI Selection(char& lettre) override;
    ISSUESCPI Consigne(char lettre, int32_t dixiemes) override;
    ISSUESCPI ConsigneTenue(char lettre, int32_t& dixiemes) override;
    ISSUESCPI Mesure(char lettre, int32_t& dixiemes) override;
    ISSUESCPI CourtCircuit(char lettre, bool& oui) override;
    ISSUESCPI Verrouille(bool oui) override;
    ISSUESCPI Verrou(bool& oui) override;
    ISSUESCPI Memorise() override;
    ISSUESCPI Programme(bool marche) override;
    ISSUESCPI EtatProgramme(bool& marche, int32_t& ligne) override;
    bool EchangePropreDu() override;

    // When the program's next step is due on the monotonic clock; kJamais when none runs.
    [[nodiscard]] int64_t Echeance() const;
    // Applies the program's next step when it is due. A refused event is told on standard error
    // and the run goes on; a lost link ends it.
    void AvanceProgramme();
    // The link is lost: nothing more is sent to the supply.
    [[nodiscard]] bool Perdue() const { return s_.perdue; }

  private:
    // The record of output `lettre`, 0 standing for the selected one; null for no output.
    SORTIEALIM* Sortie(char lettre);
    // Before each exchange of a remote command: the program's step that is due goes first, so
    // that a command never delays it by more than the exchange under way; the exchange is
    // counted (a line runs one exchange per pass). False when the link is lost by then.
    bool AvantEchange();
    // LiaisonPerdue, told once on standard error with where it happened.
    ISSUESCPI Perte(const std::string& ou);

    SESSION& s_;
    const SEQUENCERUN* sequence_;
    DEROULEMENTRUN deroulement_;
    int32_t ligne_ = 0;  // 1-based line of the program's last applied event, 0 none yet
    bool perteDite_ = false;
};
