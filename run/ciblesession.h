// The SCPI commands' target over the windowless link: the remote commands mapped as the window
// maps them, and the --fichier program on the runner's own state machine, stepped by the
// server's loop at its deadlines.
#pragma once
#include <cstdint>
#include <string>

#include "deroule.h"
#include "link/session.h"
#include "options.h"
#include "remote/ciblelien.h"
#include "remote/scpi.h"

// The shared mapping (remote/ciblelien.h) on the windowless session, with the program's step
// that is due made before each remote exchange.
class CIBLESESSION : public CIBLELIEN {
  public:
    // `sequence`: the program PROGram:STATe RUN plays, null when none was given. Both outlive
    // the target.
    CIBLESESSION(SESSION& session, const SEQUENCERUN* sequence);

    std::string Version() override;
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

  protected:
    // A lost link answers at once, held values included; no setpoint or selection during a run.
    ISSUESCPI Prealable(bool consigne) override;
    ISSUESCPI PrealableTenu() override;
    [[nodiscard]] bool Connectee() const override { return !s_.perdue; }
    // Before each exchange of a remote command: the program's step that is due goes first, so
    // that a command never delays it by more than the exchange under way; the exchange is
    // counted (a line runs one exchange per pass). False when the link is lost by then.
    bool AvantEchange() override;
    // Told once on standard error; the program stops.
    ISSUESCPI Perte() override;
    [[nodiscard]] bool ProgrammeEnCours() const override { return deroulement_.enCours; }
    // ValeurSecurite is left as it is: *RST's setpoints are the settings' defaults (A 0.0 V,
    // B +2.0 V, C 0.0 V), since the runner reads no settings file and takes no final state
    // with --scpi.

  private:
    // LiaisonPerdue, told once on standard error with where it happened.
    ISSUESCPI PerteA(const std::string& ou);

    const SEQUENCERUN* sequence_;
    DEROULEMENTRUN deroulement_;
    int32_t ligne_ = 0;  // 1-based line of the program's last applied event, 0 none yet
    bool perteDite_ = false;
};
