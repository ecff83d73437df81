// Sequence files: the 1001 slots raw, and the list as CSV text. A load of a sequence file closes
// the link and opens it again; a CSV import leaves the link alone.
#include <QAction>
#include <QPushButton>
#include <QTableWidget>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fenetres.h"
#include "form1.h"
#include "gui/filedialog.h"
#include "gui/vcltimer.h"
#include "panel/nomcourt.h"
#include "sequence/csv.h"
#include "sequence/dialoguesfichier.h"
#include "sequence/fichierseq.h"
#include "sequence/form7.h"
#include "sequence/liste.h"
#include "system/messagebox.h"
#include "system/recordfile.h"

namespace {

// What every load ends with: the table from row 1, and the mode set through its menu item (the
// way to absolute mode checks every time).
void MontreListeChargee(TForm7* f, bool relatif) {
    f->FixeRangeeCourante(1);
    f->AfficheTable();
    if (relatif)
        f->MenuTempoTempsRelatif->trigger();
    else
        f->MenuTempoTempsAbsolu->trigger();
}

}  // namespace

void TForm7::MenuTempoFichierOuvrirClick() {
    // The port stays closed while the dialog is up: neither the watch nor a running sequence
    // may exchange on it meanwhile. The connect switches the watch back on as the preference
    // says; a run goes on after it.
    Form1->TimerIcc->setEnabled(false);
    const bool enCours = Timer->enabled();
    Timer->setEnabled(false);
    Form1->FermePort();
    for (int r = 0; r < kNombreEvenements; ++r)
        for (int c = 0; c < 3; ++c) Table2->item(r, c)->setText(QString());
    for (int c = 0; c < 3; ++c) Table2->horizontalHeaderItem(c)->setText(QString());

    std::string chemin;
    if (RunFileDialog(DemandeFichier(FileDialogRequest::Kind::Open, "Ouvrir...", 0), chemin)) {
        // Read beside the array: a file that cannot be read leaves the list as it was.
        std::vector<uint8_t> image(kTailleFichierSequence);
        std::size_t lu = 0;
        if (ReadRecordFile(chemin.c_str(), image.data(), image.size(), &lu) != TRUE) {
            SignaleFichier("Impossible de lire le fichier « " + NomCourtDeChemin(chemin) +
                               " ». La séquence en cours est conservée.",
                           MB_ICONERROR);
        } else if (lu < sizeof(EVENEMENT)) {
            // Not one whole record: taking it would only end the list at slot 0.
            SignaleFichier("Le fichier « " + NomCourtDeChemin(chemin) +
                               " » ne contient aucun événement entier. La séquence en cours est "
                               "conservée.",
                           MB_ICONERROR);
        } else {
            const int entiers = ChargeImageSequence(image.data(), lu, Form1->Evenements);
            if (lu < kTailleFichierSequence) {
                char texte[256];
                std::snprintf(texte, sizeof texte,
                              "Le fichier « %s » est incomplet : il ne contient que %d "
                              "événement(s) entier(s). La séquence s'arrête après eux.",
                              NomCourtDeChemin(chemin).c_str(), entiers);
                SignaleFichier(texte, MB_ICONWARNING);
            }
        }
    }
    if (Form1->Connecte == 1) Form1->RedessinePanneau();
    Form1->OuvreCommunication();
    // A run that cannot go on for want of a link is stopped as "Arrêt" stops it, so that the
    // window offers its commands again.
    if (enCours) {
        if (Form1->Connecte == 1)
            Timer->setEnabled(true);
        else
            ButtonFinSequence->click();
    }

    for (int k = 0; k <= kDernierEvenement && Form1->Evenements[k].NoLigne != 0; ++k)
        *Form1->EvenementCourant = Form1->Evenements[k];
    // The mode comes from the last listed event; with nothing listed there is none to take,
    // and the mode in force stays (the work record may hold anything then).
    MontreListeChargee(this, EstEvenement(Form1->Evenements, 0)
                                 ? Form1->EvenementCourant->Mode == kModeRelatif
                                 : MenuTempoTempsRelatif->isChecked());
}

void TForm7::MenuTempoFichierEnregistrersousClick() {
    std::string chemin;
    if (RunFileDialog(DemandeFichier(FileDialogRequest::Kind::Save, "Enregistrer sous...",
                                     kOptionsEnregistrement),
                      chemin))
        EnregistreFichier(chemin, Form1->Evenements, kTailleFichierSequence, kTitreBoiteSequence);
    if (Form1->Connecte == 1) Form1->RedessinePanneau();
}

void TForm7::MenuTempoFichierImporterCsvClick() {
    // The whole file is checked before the list is touched; the link and a run go on as they
    // were (the new list is run from where the runner stands, as after a sequence file).
    std::string chemin;
    if (RunFileDialog(
            DemandeFichier(FileDialogRequest::Kind::Open, "Importer CSV...",
                           FileDialogRequest::FileMustExist | FileDialogRequest::HideReadOnly,
                           kFiltreCsv, kExtensionCsv),
            chemin)) {
        // One byte past the limit, so the reader sees a file that exceeds it.
        std::vector<char> texte(kTailleMaxCsv + 1);
        std::size_t lu = 0;
        const auto sequence = std::make_unique<SEQUENCECSV>();
        DEFAUTCSV defaut;
        if (ReadRecordFile(chemin.c_str(), texte.data(), texte.size(), &lu) != TRUE) {
            SignaleFichier("Impossible de lire le fichier « " + NomCourtDeChemin(chemin) +
                               " ». La séquence en cours est conservée.",
                           MB_ICONERROR, kTitreBoiteCsv);
        } else if (!LitSequenceCsv(texte.data(), lu, *sequence, defaut)) {
            char message[512];
            std::snprintf(message, sizeof message,
                          "Ligne %d du fichier « %s » : %s. La séquence en cours est conservée.",
                          defaut.ligne, NomCourtDeChemin(chemin).c_str(), defaut.texte);
            SignaleFichier(message, MB_ICONERROR, kTitreBoiteCsv);
        } else {
            // The events, the end marker after them, then the mode on every slot.
            ChargeImageSequence(reinterpret_cast<const uint8_t*>(sequence->evenements),
                                static_cast<std::size_t>(sequence->nombre) * sizeof(EVENEMENT),
                                Form1->Evenements);
            MontreListeChargee(this, sequence->mode == kModeRelatif);
        }
    }
    if (Form1->Connecte == 1) Form1->RedessinePanneau();
}

void TForm7::MenuTempoFichierExporterCsvClick() {
    // Nothing is asked for a list the format cannot hold: the box names its first such event.
    std::string texte;
    DEFAUTCSV defaut;
    const uint8_t mode = MenuTempoTempsRelatif->isChecked() ? kModeRelatif : kModeAbsolu;
    if (!EcritSequenceCsv(Form1->Evenements, mode, texte, defaut)) {
        char message[512];
        std::snprintf(message, sizeof message,
                      "L'événement n°%d ne peut pas s'écrire en CSV : %s. Aucun fichier n'a été "
                      "écrit.",
                      defaut.ligne, defaut.texte);
        SignaleFichier(message, MB_ICONERROR, kTitreBoiteCsv);
    } else {
        static_cast<void>(EnregistreCsv(nullptr, texte, kTitreBoiteCsv));
    }
    if (Form1->Connecte == 1) Form1->RedessinePanneau();
}
