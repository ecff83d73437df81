// One sequence event made a setpoint: its signed range checked, then handed on unsigned.
#include <QPushButton>

#include "fenetres.h"
#include "form1.h"
#include "link/form5.h"
#include "link/session.h"
#include "sequence/form7.h"
#include "system/clock.h"
#include "system/messagebox.h"
#include "system/sysinfo.h"

void TForm1::AppliqueEvenement(const EVENEMENT* evenement) {
    // Not sent unless EnvoieConsigne says otherwise below.
    DerniereApplication = ISSUEAPPLICATION{};
    DerniereApplication.issue = ISSUEEVENEMENT::Saute;
    DerniereApplication.ecritMs = MonotonicMs();
    GetLocalTime(&DerniereApplication.heure);
    CONSIGNEEVENEMENT c{};
    if (!ConsigneDEvenement(EtatAlim, *evenement, c)) return;
    SortieCourante = c.sortie;
    if (!c.dansLimites) {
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
    TraiteErreurComm(EnvoieConsigne(*SortieCourante, c.signe, static_cast<uint32_t>(c.valeur)));
}
