// The remote commands mapped once onto the link's operations: the checks a command makes, in
// their order, the output it names, and how each operation's result becomes the command's. A
// front end adds when the supply may be used, its own path to each operation where it shows
// something, what it does on a lost link, and its program.
#pragma once
#include <cstdint>
#include <string>

#include "link/session.h"
#include "remote/scpi.h"

class CIBLELIEN : public CIBLESCPI {
  public:
    // `session` outlives the target.
    explicit CIBLELIEN(SESSION& session) : s_(session) {}

    std::string Identite() override;
    ISSUESCPI Selectionne(char lettre) override;
    ISSUESCPI Selection(char& lettre) override;
    ISSUESCPI Consigne(char lettre, int32_t dixiemes) override;
    ISSUESCPI ConsigneTenue(char lettre, int32_t& dixiemes) override;
    ISSUESCPI Mesure(char lettre, int32_t& dixiemes) override;
    ISSUESCPI CourtCircuit(char lettre, bool& oui) override;
    ISSUESCPI Verrouille(bool oui) override;
    ISSUESCPI Verrou(bool& oui) override;
    ISSUESCPI Memorise() override;
    // The reset state: a running program stopped, then the safe-state setpoints A, B, C each as
    // a remote setpoint goes, then the selection on A. A box up, no link: nothing done. A
    // refused setpoint lets the others go on and is the outcome; a lost link stops there.
    ISSUESCPI Reinitialise() override;
    // The identify exchange: passed when the supply answers with the name it gave at connect.
    // No link: failed, without an exchange; a box up: refused. Silence is a lost link, reported
    // as any other, and the test fails.
    ISSUESCPI AutoTest(bool& reussi) override;
    // The output's range as the supply and the sequences take it, and its safe-state value.
    ISSUESCPI Limites(char lettre, int32_t& min, int32_t& max, int32_t& defaut) override;
    // Short circuits as last seen (by the watch or a query) while the link is up, the link
    // being re-established, a program running.
    CONDITIONSSCPI Conditions() override;

  protected:
    // Whether a command that needs the supply may run now; `consigne`: it changes a setpoint or
    // the selection.
    virtual ISSUESCPI Prealable(bool consigne) = 0;
    // Whether what is held (the selection, a setpoint) may be answered now.
    virtual ISSUESCPI PrealableTenu() { return ISSUESCPI::Fait; }
    // The link is up, and has a supply to name.
    [[nodiscard]] virtual bool Connectee() const = 0;
    // Just before a command's exchange: it is counted. False when the link is lost by then.
    virtual bool AvantEchange() {
        ++echanges;
        return true;
    }
    // An operation lost the link: the command's outcome, once the front end has reported it.
    virtual ISSUESCPI Perte() = 0;
    // A store made by the last operation got "Erreur".
    [[nodiscard]] virtual bool MemorisationRefusee() const { return false; }
    // The safe-state setpoint of output `sortie` (kSortieSecuriteA ...) in signed tenths: the
    // defaults of the settings unless the front end has settings in force.
    [[nodiscard]] virtual int32_t ValeurSecurite(int sortie) const;
    [[nodiscard]] virtual bool ProgrammeEnCours() const = 0;
    [[nodiscard]] virtual bool EnReconnexion() const { return false; }

    // Each command's operation, as its result code (kFait, kArrete, kLiaisonPerdue): the
    // session's unless the front end takes its own path to it.
    virtual int OperationSelectionne(char lettre) { return SelectionneSession(s_, lettre); }
    virtual int OperationConsigne(SORTIEALIM& sortie, char signe, uint32_t grandeur) {
        return EnvoieConsigneSession(s_, sortie, signe, grandeur);
    }
    virtual int OperationMesure(SORTIEALIM& sortie) { return LitSortieSession(s_, sortie); }
    virtual int OperationCourtCircuit() { return LitCourtCircuitSession(s_); }
    virtual int OperationVerrouille(bool oui) { return VerrouilleSession(s_, oui); }
    virtual int OperationVerrou(bool& oui) { return LitVerrouSession(s_, oui); }
    virtual int OperationMemorise(char lettre) { return MemoriseSession(s_, lettre); }
    virtual int OperationIdentifie() { return IdentifieSession(s_); }

    // The record of output `lettre`, 0 standing for the selected one; null for no output.
    [[nodiscard]] SORTIEALIM* Sortie(char lettre);

    SESSION& s_;

  private:
    // Prealable then AvantEchange: Fait when the command may exchange.
    ISSUESCPI AvantOperation(bool consigne);
    // A store refused by the operation is the command's outcome when nothing else went wrong.
    ISSUESCPI AvecMemorisation(ISSUESCPI issue) const;
};
