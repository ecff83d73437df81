// The sequence window's periodic signal and ramp commands.
#include <QDialog>

#include "fenetres.h"
#include "form1.h"
#include "generators/form10.h"
#include "generators/form8.h"
#include "generators/periodique.h"
#include "link/form5.h"
#include "sequence/form7.h"
#include "system/messagebox.h"

// Generates only when the dialog is accepted, and refreshes the table once the list is written.
// The panel redraw follows a cancel too, as long as Connecte is 1.
void TForm7::MenuPeriodiqClick() {
    if (Form8->exec() == QDialog::Accepted) {
        GenereSignalPeriodique(Form8->Forme(), Form8->EditFreqTag, Form8->Sortie(),
                               Form8->EditValeurTag, Form8->EditAmplitudeTag);
        AfficheTable();
    }
    if (Form1->Connecte == 1) Form1->RedessinePanneau();
}

void TForm7::MenuRampeClick() {
    // A refused period closes the dialog with neither OK nor Cancel: it comes back as it was.
    for (;;) {
        const int resultat = Form10->exec();
        // No generator is called here, unlike for the periodic signal: accepting only refreshes
        // the table.
        if (resultat == QDialog::Accepted) AfficheTable();
        if (resultat == QDialog::Accepted || resultat == QDialog::Rejected) break;
    }
    if (Form1->Connecte == 1) Form1->RedessinePanneau();
}

void TForm7::GenereSignalPeriodique(int forme, int32_t frequence, char sortie, int32_t decalage,
                                    int32_t amplitude) {
    // Read once, so that the writing and the message follow the same setting. When it is set, the
    // first sample out of range is dropped and reported; otherwise it stays as the last event,
    // without a message.
    const bool retire = Form5->AfficheDepassements();
    const SIGNALECRIT r = EcritSignalPeriodique(Form1->Evenements, forme, frequence, sortie,
                                                decalage, amplitude, retire);
    if (r.depassement && retire)
        MessageBoxA(nullptr,
                    forme == kFormeCarre ? "Hors caractéristiques !" : "Hors caractéristiques!",
                    "DEPASSEMENT", MB_ICONERROR | MB_TASKMODAL | MB_OK);
}
