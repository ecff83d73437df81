// The sequence window's free-hand command.
#include <QAction>

#include "fenetres.h"
#include "form1.h"
#include "generators/form9.h"
#include "sequence/form7.h"

void TForm7::MenuTempoSignauxMainlibreClick() {
    if (Form9->exec() == QDialog::Accepted) {
        AfficheTable();
        // The points-per-screen choice again, which refreshes the oscilloscope.
        for (QAction* choix : {N751, N1001, N201, N301, N401, N501}) {
            if (choix->isChecked()) {
                choix->trigger();
                break;
            }
        }
    }
    if (Form1->Connecte == 1) Form1->RedessinePanneau();
}
