// The windows' creation: the one place that knows every window, above them all.
#include "fenetres.h"
#include "form1.h"
#include "generators/form10.h"
#include "generators/form11.h"
#include "generators/form8.h"
#include "generators/form9.h"
#include "gui/vcltimer.h"
#include "link/form2.h"
#include "link/form5.h"
#include "link/form6.h"
#include "panel/aide.h"
#include "panel/form3.h"
#include "panel/form4.h"
#include "remote/ciblefenetre.h"
#include "remote/fenetredistance.h"
#include "remote/reglages.h"
#include "sequence/form7.h"

void CreeFenetres() {
    Form1 = new TForm1;
    Form2 = new TForm2;
    Form2->Relie(Form1->ConfCom, Form1->LigneChoisie, [] { return Form1->OuverturePortOfferte(); });
    Form1->FenetreLigne = Form2;
    Form3 = new TForm3;
    Form5 = new TForm5;
    Form6 = new TForm6;
    Form7 = new TForm7;
    // The main window asks the sequence window through these, never by its name.
    Form1->FenetreSequence = Form7;
    QObject::connect(Form1, &TForm1::ArretSurPanneDemande, Form7, &TForm7::ArreteSurPanne);
    QObject::connect(Form1, &TForm1::EchantillonnageArrete, Form7,
                     [] { Form7->Timer1->setEnabled(false); });
    QObject::connect(Form1, &TForm1::SequenceAFermer, Form7, &TForm7::reject);
    QObject::connect(Form1, &TForm1::ArretPourFinDemande, Form7, &TForm7::ArretePourFin);
    Form8 = new TForm8;
    Form9 = new TForm9;
    Form10 = new TForm10;
    Form11 = new TForm11;
    Form4 = new TForm4;
    // Read once the other windows stand, before anything can use it.
    Form1->ReglagesDistance = LitReglagesDistance();
    FormDistance = new FenetreDistance(Form1->ReglagesDistance);
    // Each window's help: the preferences and the exchange log they show share one topic.
    InscritFenetreAide(Form2, &Form2->HelpContext);
    InscritFenetreAide(Form3, &Form3->HelpContext);
    InscritFenetreAide(Form4, &Form4->HelpContext);
    InscritFenetreAide(Form5, nullptr);
    InscritFenetreAide(Form6, nullptr);
    InscritFenetreAide(Form7, &Form7->HelpContext);
    InscritFenetreAide(Form8, &Form8->HelpContext);
    InscritFenetreAide(Form9, &Form9->HelpContext);
    InscritFenetreAide(Form10, &Form10->HelpContext);
    InscritFenetreAide(Form11, &Form11->HelpContext);
    InscritFenetreAide(FormDistance, &FormDistance->HelpContext);
    CreeServeurScpi();
}

namespace {
template <typename T>
void Detruit(T*& fenetre) {
    delete fenetre;
    fenetre = nullptr;
}
}  // namespace

void DetruitFenetres() {
    DetruitServeurScpi();
    Detruit(FormDistance);
    Detruit(Form4);
    Detruit(Form11);
    Detruit(Form10);
    Detruit(Form9);
    Detruit(Form8);
    Detruit(Form7);
    Detruit(Form6);
    Detruit(Form5);
    Detruit(Form3);
    Detruit(Form2);
    Detruit(Form1);
}
