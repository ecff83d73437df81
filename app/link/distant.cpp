// The main window's operations for a command that comes over the network: the keys' and the lock
// button's own paths, without the boxes nobody at the panel asked for.
#include <QAction>
#include <QToolButton>

#include "fenetres.h"
#include "form1.h"

int TForm1::ConsigneDistante(char lettre, char signe, uint32_t valeur) {
    SORTIEALIM* sortie = SortieDeLettre(EtatAlim, lettre);
    if (sortie == nullptr) return kArrete;
    MemorisationEchouee = false;
    SortieCourante = sortie;
    // The sign travels apart: a refused value leaves the record's sign as it was. The lost-link
    // box comes after, with the boxes back on.
    sansBoites_ = true;
    const int code = EnvoieConsigne(*sortie, signe, valeur);
    sansBoites_ = false;
    TraiteErreurComm(code);
    // As after a typed value: the view in force shows the record.
    if (Connecte == 1) RedessinePanneau();
    return code;
}

int TForm1::SelectionDistante(char lettre) {
    if (SortieDeLettre(EtatAlim, lettre) == nullptr) return kArrete;
    MemorisationEchouee = false;
    sansBoites_ = true;
    // "Standard" enabled: the extended view, with a key per output; the standard view's key
    // cycles, so its path is taken straight to the letter.
    if (Standard1->isEnabled()) {
        QToolButton* const touches[3] = {ButtonSelectA, ButtonSelectB, ButtonSelectC};
        touches[lettre - 'A']->click();
    } else {
        ToucheSelection(lettre, false);
    }
    sansBoites_ = false;
    return Connecte == 1 ? kFait : kLiaisonPerdue;
}

int TForm1::MemoriseDistant(char lettre) {
    MemorisationEchouee = false;
    sansBoites_ = true;
    Memorise(lettre);
    sansBoites_ = false;
    return Connecte == 1 ? kFait : kLiaisonPerdue;
}

int TForm1::VerrouDistant(bool verrouille) {
    const int code = VerrouilleSession(Lien, verrouille);
    if (code == kLiaisonPerdue) {
        TraiteErreurComm(kLiaisonPerdue);
        return kLiaisonPerdue;
    }
    // A toggle the supply did not take leaves the keypad as it was: the button shows that.
    if ((code == kFait) == verrouille)
        AspectVerrouille();
    else
        AspectLibre();
    return code;
}

int TForm1::LitVerrouDistant(bool& verrouille) {
    if (LitVerrouSession(Lien, verrouille) != kFait) {
        TraiteErreurComm(kLiaisonPerdue);
        return kLiaisonPerdue;
    }
    if (verrouille)
        AspectVerrouille();
    else
        AspectLibre();
    return kFait;
}
