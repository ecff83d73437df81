// Setpoints: one output's new value, the supply's verdict, the read-back and the store.
#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <array>
#include <cstdio>

#include "fenetres.h"
#include "form1.h"
#include "link/form5.h"
#include "remote/reglages.h"
#include "system/messagebox.h"

namespace {

constexpr UINT kBoite = MB_ICONERROR | MB_TASKMODAL | MB_OK;

}  // namespace

int TForm1::EnvoieConsigne(SORTIEALIM& sortie, uint32_t valeur) {
    return EnvoieConsigne(sortie, sortie.Signe, valeur);
}

int TForm1::EnvoieConsigne(SORTIEALIM& sortie, char signe, uint32_t valeur) {
    return EnvoieConsigneSession(Lien, sortie, signe, valeur);
}

bool TForm1::RefusConsigne(SORTIEALIM&, bool evenement) {
    if (!Form5->AfficheDepassements()) return false;
    emit ArretSurPanneDemande(true);
    if (evenement) {
        MessageBoxA(nullptr, "Hors caractéristiques !", "DEPASSEMENT", kBoite | MB_HELP);
        return true;
    }
    Image2->update();
    Image3->update();
    if (!sansBoites_) MessageBoxA(nullptr, "Hors caractéristiques !", "Dépassement", kBoite);
    for (QFrame* f : {BevelAffAlimA, BevelAffAlimB, BevelAffAlimC, BevelAffSelect})
        f->setEnabled(true);
    return true;
}

void TForm1::ConsigneFaite(SORTIEALIM& sortie) {
    switch (DerniereApplication.issue) {
        case ISSUEEVENEMENT::CourtCircuit:
            emit ArretSurPanneDemande(true);
            if (!sansBoites_)
                MessageBoxA(nullptr, "Vérifier les sorties de l'alimentation.", "COURT-CIRCUIT",
                            kBoite | MB_HELP);
            DessineAlimSelect();
            if (Standard1->isEnabled()) RedessinePanneau();
            break;
        case ISSUEEVENEMENT::Accepte:
            if (Connecte == 1 && Form5->MemoriseModifications() && !FenetreSequence->isVisible())
                Memorise(sortie.Nom[0]);
            break;
        default:
            // Refused, told and read back: the record holds what the supply reports.
            if (Connecte == 1) RedessinePanneau();
            break;
    }
}

void TForm1::Memorise(char lettre) {
    // Any answer but "Erreur", none included, counts as done.
    if (MemoriseSession(Lien, lettre) != kArrete) return;
    MemorisationEchouee = true;
    if (Form5->AfficheDepassements()) {
        emit ArretSurPanneDemande(true);
        if (!sansBoites_)
            MessageBoxA(nullptr, "La mémorisation a echouée!", "MEMORISATION", kBoite | MB_HELP);
        DessineAlimSelect();
    }
    if (Standard1->isEnabled()) RedessinePanneau();
}

void TForm1::AppliqueEtatSecurite(bool apresPanne) {
    if (Connecte != 1 || !EtatSecuriteActif(ReglagesDistance)) return;
    const std::array<SORTIEALIM*, 3> sorties = Sorties(EtatAlim);
    // After a fault's box, the short circuit still there would only bring the same box again.
    const bool boites = sansBoites_;
    sansBoites_ = boites || apresPanne;
    for (int i = 0; i < kNombreSortiesSecurite && Connecte == 1; ++i) {
        char signe = '+';
        uint32_t valeur = 0;
        ConsigneSecurite(ReglagesDistance, i, signe, valeur);
        SortieCourante = sorties[i];
        // A refusal has been told and the next output still goes; a lost link has disconnected.
        TraiteErreurComm(EnvoieConsigne(*SortieCourante, signe, valeur));
    }
    sansBoites_ = boites;
    if (Connecte == 1) RedessinePanneau();
}
