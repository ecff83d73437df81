// The step keys and selection keys of both views.
#include <QAction>

#include "fenetres.h"
#include "form1.h"
#include "link/form5.h"
#include "panel/touches.h"

// Steps one output of the extended view, named by letter whatever the selection is. The step is
// computed from the stored value and sent through EnvoieConsigne, then only that output's display
// is redrawn.
void TForm1::ToucheEtendue(char lettre, TOUCHE touche) {
    SORTIEALIM* sortie = SortieDeLettre(EtatAlim, lettre);
    if (sortie == nullptr) return;
    uint32_t valeur;
    if (lettre == 'C') {
        const PASC pas = PasSortieC(sortie->Signe, sortie->Valeur, touche);
        sortie->Signe = pas.signe;  // a sign flip at zero stays even if the value is refused
        valeur = pas.valeur;
    } else {
        valeur = PasSortieAB(lettre, sortie->Valeur, touche);
    }
    SortieCourante = sortie;
    if (TraiteErreurComm(EnvoieConsigne(*sortie, valeur))) return;
    switch (lettre) {
        case 'A':
            DessineAlimA();
            break;
        case 'B':
            DessineAlimB();
            break;
        default:
            DessineAlimC();
            break;
    }
}

// The same step for the standard view, where the target is the selected output. SortieSelectionnee
// also sets the lamps while that view is in force.
void TForm1::ToucheStandard(TOUCHE touche) {
    SORTIEALIM* sortie = SortieSelectionnee();
    // Stays kFait for an unknown selection, so that case still reaches the error check below
    // without any exchange.
    int code = kFait;
    switch (EtatAlim.Selection) {
        case 'C': {
            const PASC pas = PasSortieC(sortie->Signe, sortie->Valeur, touche);
            sortie->Signe = pas.signe;
            SortieCourante = sortie;
            code = EnvoieConsigne(*sortie, pas.valeur);
            break;
        }
        case 'A':
        case 'B':
            SortieCourante = sortie;
            code = EnvoieConsigne(*sortie, PasSortieAB(EtatAlim.Selection, sortie->Valeur, touche));
            break;
        default:
            break;  // nothing to send for an unknown selection
    }
    if (!TraiteErreurComm(code)) DessineAlimSelect();
}

void TForm1::ToucheSelection(char lettreEnvoyee, bool etendue) {
    // The session reads the selection and the selected output back; a lost link at either
    // has disconnected, and nothing more goes to a closed port.
    toucheEtendue_ = etendue;
    // A result other than a lost link is turned into kFait, so TraiteErreurComm is given no other
    // error from here.
    if (TraiteErreurComm(SelectionneSession(Lien, lettreEnvoyee) == kLiaisonPerdue ? kLiaisonPerdue
                                                                                   : kFait))
        return;
    // For a known letter EncadreSelection clears the whole overlay, then draws the frame and all
    // three displays again; the standard view has a single display to refresh.
    if (etendue)
        EncadreSelection();
    else
        DessineAlimSelect();
}

// Relies on the flag left by the last ToucheSelection: after an extended key CmdSelection is
// memorised, after a standard one Selection. With the option off in Form5 nothing is.
void TForm1::SelectionRelue() {
    if (Form5->MemoriseModifications())
        Memorise(toucheEtendue_ ? EtatAlim.CmdSelection : EtatAlim.Selection);
}

// In these handler names 10 and 1 are tenths of a volt: Add10 is the 1 V key, Add1 the 0.1 V key.
void TForm1::ButtonAAdd10Click() { ToucheEtendue('A', TOUCHE::Plus1V); }
void TForm1::ButtonAAdd1Click() { ToucheEtendue('A', TOUCHE::Plus01V); }
void TForm1::ButtonASub10Click() { ToucheEtendue('A', TOUCHE::Moins1V); }
void TForm1::ButtonASub1Click() { ToucheEtendue('A', TOUCHE::Moins01V); }
void TForm1::ButtonBAdd10Click() { ToucheEtendue('B', TOUCHE::Plus1V); }
void TForm1::ButtonBAdd1Click() { ToucheEtendue('B', TOUCHE::Plus01V); }
void TForm1::ButtonBSub10Click() { ToucheEtendue('B', TOUCHE::Moins1V); }
void TForm1::ButtonBSub1Click() { ToucheEtendue('B', TOUCHE::Moins01V); }
void TForm1::ButtonCAdd10Click() { ToucheEtendue('C', TOUCHE::Plus1V); }
void TForm1::ButtonCAdd1Click() { ToucheEtendue('C', TOUCHE::Plus01V); }
void TForm1::ButtonCSub10Click() { ToucheEtendue('C', TOUCHE::Moins1V); }
void TForm1::ButtonCSub1Click() { ToucheEtendue('C', TOUCHE::Moins01V); }
void TForm1::ButtonSelectAClick() { ToucheSelection(LettreSelection('A'), true); }
void TForm1::ButtonSelectBClick() { ToucheSelection(LettreSelection('B'), true); }
void TForm1::ButtonSelectCClick() { ToucheSelection(LettreSelection('C'), true); }
void TForm1::ButtonAdd10Click() { ToucheStandard(TOUCHE::Plus1V); }
void TForm1::ButtonAdd1Click() { ToucheStandard(TOUCHE::Plus01V); }
void TForm1::ButtonSub10Click() { ToucheStandard(TOUCHE::Moins1V); }
void TForm1::ButtonSub1Click() { ToucheStandard(TOUCHE::Moins01V); }
// Sends an upper-case letter, where the extended keys send lower case; from C it goes back to A.
void TForm1::ButtonSelectClick() { ToucheSelection(SortieSuivante(EtatAlim.Selection), false); }
