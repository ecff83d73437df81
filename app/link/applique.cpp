// One sequence event made a setpoint: its signed range checked, then handed on unsigned.
#include <QPushButton>

#include "fenetres.h"
#include "form1.h"
#include "link/form5.h"
#include "sequence/form7.h"
#include "system/clock.h"
#include "system/messagebox.h"
#include "system/sysinfo.h"

namespace {
constexpr int64_t kLimite = 150;  // tenths of a volt, either sign
}

void TForm1::AppliqueEvenement(const EVENEMENT* evenement) {
    // Not sent unless EnvoieConsigne says otherwise below.
    DerniereApplication = ISSUEAPPLICATION{};
    DerniereApplication.issue = ISSUEEVENEMENT::Saute;
    DerniereApplication.ecritMs = MonotonicMs();
    GetLocalTime(&DerniereApplication.heure);
    int64_t v = 0;  // a file may hold any value: no overflow on negating it
    char signe = '+';
    switch (evenement->Sortie) {
        case 'A':
            SortieCourante = &EtatAlim.SortieA;
            // The symmetric output keeps its own sign; a minus makes the value negative.
            signe = SortieCourante->Signe;
            v = evenement->Signe == '-' ? -int64_t{evenement->Valeur} : evenement->Valeur;
            break;
        case 'B':
        case 'C':
            SortieCourante = evenement->Sortie == 'B' ? &EtatAlim.SortieB : &EtatAlim.SortieC;
            // Taken by the record only once the supply accepts the setpoint: a skipped or
            // refused event leaves the held state as the supply has it.
            signe = evenement->Signe;
            v = evenement->Valeur;
            break;
        default:
            return;
    }
    const bool signeValide = evenement->Signe == '+' || evenement->Signe == '-';
    if (!signeValide || v < -kLimite || v > kLimite) {
        if (!Form5->AfficheDepassements()) return;
        DerniereApplication.issue = ISSUEEVENEMENT::HorsLimites;
        Form7->ButtonFinSequence->click();
        MessageBoxA(nullptr, "Hors caractéristiques !", "DEPASSEMENT",
                    MB_ICONERROR | MB_TASKMODAL | MB_OK | MB_HELP);
        const int code = LitSortie(*SortieCourante);
        NoteRelecture(*SortieCourante);
        TraiteErreurComm(code);
        return;
    }
    // Handed on unsigned: a negative value for A arrives far above 150 and is refused there.
    TraiteErreurComm(EnvoieConsigne(*SortieCourante, signe, static_cast<uint32_t>(v)));
}
