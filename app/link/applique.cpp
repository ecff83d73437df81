// One sequence event made a setpoint: its signed range checked, then handed on unsigned.
#include <QPushButton>

#include "fenetres.h"
#include "form1.h"
#include "link/form5.h"
#include "link/session.h"
#include "sequence/form7.h"
#include "system/messagebox.h"

void TForm1::AppliqueEvenement(const EVENEMENT* evenement) {
    // What is not handed to EnvoieConsigne, which records its own outcome, is decided here.
    CONSIGNEEVENEMENT c{};
    if (!ConsigneDEvenement(EtatAlim, *evenement, c)) {
        DerniereApplication = IssueDecidee(ISSUEEVENEMENT::Saute);
        return;
    }
    SortieCourante = c.sortie;
    if (!c.dansLimites) {
        if (!Form5->AfficheDepassements()) {
            DerniereApplication = IssueDecidee(ISSUEEVENEMENT::Saute);
            return;
        }
        DerniereApplication = IssueDecidee(ISSUEEVENEMENT::HorsLimites);
        Form7->ArreteSurPanne();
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
