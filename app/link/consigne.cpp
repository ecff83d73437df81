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
#include "sequence/form7.h"
#include "system/messagebox.h"

namespace {

// Largest value sent, in tenths of a volt; anything above (a step below zero wraps above it
// too) is refused here without an exchange.
constexpr uint32_t kValeurMax = 150;

constexpr UINT kBoite = MB_ICONERROR | MB_TASKMODAL | MB_OK;

}  // namespace

int TForm1::EnvoieConsigne(SORTIEALIM& sortie, uint32_t valeur) {
    return EnvoieConsigne(sortie, sortie.Signe, valeur);
}

int TForm1::EnvoieConsigne(SORTIEALIM& sortie, char signe, uint32_t valeur) {
    TAMPONECHANGE t;
    const bool forme = FormeConsigne(t, sortie.Nom[0], signe, valeur);
    // The outcome is settled below; a value refused here is out of range, one the supply
    // refuses with "Dep>" is refused. A sign byte that is no sign is refused here the same way.
    ISSUEAPPLICATION& issue = DerniereApplication;
    issue = IssueDecidee(ISSUEEVENEMENT::HorsLimites);
    if (!forme || valeur > kValeurMax) {
        std::snprintf(t.texte, sizeof t.texte, "%s", kRepDepassement);
    } else {
        Echange(t, kCmdConsigne);
        if (EstVide(t)) {
            issue.issue = ISSUEEVENEMENT::LiaisonPerdue;
            return kLiaisonPerdue;
        }
        if (EstReponse(t, kRepDepassement)) issue.issue = ISSUEEVENEMENT::Refuse;
    }

    if (EstReponse(t, kRepDepassement)) {
        if (!Form5->AfficheDepassements()) return kArrete;
        Form7->ArreteSurPanne();
        Image2->update();
        Image3->update();
        if (!sansBoites_) MessageBoxA(nullptr, "Hors caractéristiques !", "Dépassement", kBoite);
        for (QFrame* f : {BevelAffAlimA, BevelAffAlimB, BevelAffAlimC, BevelAffSelect})
            f->setEnabled(true);
        // The record takes the value the supply reports; a lost link there is reported inside.
        static_cast<void>(LitSortie(sortie));
        NoteRelecture(sortie);
        if (Connecte == 1) RedessinePanneau();
        return kArrete;
    }
    if (EstReponse(t, kRepCourtCircuit)) {
        issue.issue = ISSUEEVENEMENT::CourtCircuit;
        Form7->ArreteSurPanne();
        if (!sansBoites_)
            MessageBoxA(nullptr, "Vérifier les sorties de l'alimentation.", "COURT-CIRCUIT",
                        kBoite | MB_HELP);
        DessineAlimSelect();
        if (Standard1->isEnabled()) RedessinePanneau();
        return kArrete;
    }
    if (EstReponse(t, kRepErreurLecture)) {
        issue.issue = ISSUEEVENEMENT::LiaisonPerdue;
        return kLiaisonPerdue;
    }

    issue.issue = ISSUEEVENEMENT::Accepte;
    sortie.Signe = signe;
    sortie.Valeur = valeur;
    // The read-back's result is not used: the accepted value stands.
    static_cast<void>(LitSortie(sortie));
    NoteRelecture(sortie);
    if (Connecte == 1 && Form5->MemoriseModifications() && !Form7->isVisible())
        Memorise(sortie.Nom[0]);
    return kFait;
}

void TForm1::NoteRelecture(const SORTIEALIM& sortie) {
    if (DerniereLectureValide) NoteValeurRelue(DerniereApplication, sortie);
}

void TForm1::Memorise(char lettre) {
    TAMPONECHANGE t;
    FormeMemorise(t, lettre);
    Echange(t, kCmdMemorise);
    // Any answer but "Erreur", none included, counts as done.
    if (!EstReponse(t, kRepErreurSelection)) return;
    MemorisationEchouee = true;
    if (Form5->AfficheDepassements()) {
        Form7->ArreteSurPanne();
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
