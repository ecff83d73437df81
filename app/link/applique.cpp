// One sequence event made a setpoint, as the session applies it, with the window's reactions.
#include "form1.h"
#include "link/session.h"

void TForm1::AppliqueEvenement(const EVENEMENT* evenement) {
    // An event for no output is skipped by the session and addresses nothing.
    if (SORTIEALIM* sortie = SortieDeLettre(EtatAlim, evenement->Sortie)) SortieCourante = sortie;
    TraiteErreurComm(AppliqueEvenementSession(Lien, *evenement));
}
