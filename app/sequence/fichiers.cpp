// Sequence files: the 1001 slots raw. A load closes the link and opens it again.
#include <QAction>
#include <QFileInfo>
#include <QPushButton>
#include <QTableWidget>
#include <cstdio>
#include <string>
#include <vector>

#include "fenetres.h"
#include "form1.h"
#include "gui/filedialog.h"
#include "gui/vcltimer.h"
#include "sequence/fichierseq.h"
#include "sequence/form7.h"
#include "sequence/liste.h"
#include "system/messagebox.h"
#include "system/recordfile.h"

namespace {

constexpr const char* kFiltre = "Fichiers séquence.(*.seq)|*.seq";
constexpr const char* kExtension = "seq";
constexpr const char* kTitreBoite = "Fichier séquence";

FileDialogRequest Demande(FileDialogRequest::Kind genre, const char* titre, unsigned options) {
    FileDialogRequest d;
    d.kind = genre;
    d.title = titre;
    d.filter = kFiltre;
    d.defaultExt = kExtension;
    d.options = options;
    return d;
}

std::string NomCourt(const std::string& chemin) {
    return QFileInfo(QString::fromStdString(chemin)).fileName().toStdString();
}

void Signale(const std::string& texte, UINT icone) {
    MessageBoxA(nullptr, texte.c_str(), kTitreBoite, icone | MB_TASKMODAL | MB_OK);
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
    if (RunFileDialog(Demande(FileDialogRequest::Kind::Open, "Ouvrir...", 0), chemin)) {
        // Read beside the array: a file that cannot be read leaves the list as it was.
        std::vector<uint8_t> image(kTailleFichierSequence);
        std::size_t lu = 0;
        if (ReadRecordFile(chemin.c_str(), image.data(), image.size(), &lu) != TRUE) {
            Signale("Impossible de lire le fichier « " + NomCourt(chemin) +
                        " ». La séquence en cours est conservée.",
                    MB_ICONERROR);
        } else if (lu < sizeof(EVENEMENT)) {
            // Not one whole record: taking it would only end the list at slot 0.
            Signale("Le fichier « " + NomCourt(chemin) +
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
                              NomCourt(chemin).c_str(), entiers);
                Signale(texte, MB_ICONWARNING);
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
    FixeRangeeCourante(1);
    AfficheTable();
    // The mode comes from the last listed event; with nothing listed there is none to take,
    // and the mode in force stays (the work record may hold anything then).
    const bool relatif = EstEvenement(Form1->Evenements, 0)
                             ? Form1->EvenementCourant->Mode == kModeRelatif
                             : MenuTempoTempsRelatif->isChecked();
    if (relatif)
        MenuTempoTempsRelatif->trigger();
    else
        MenuTempoTempsAbsolu->trigger();
}

void TForm7::MenuTempoFichierEnregistrersousClick() {
    // A new name is accepted: a new sequence must be savable. An existing file is replaced
    // only after the question, and never left half written.
    std::string chemin;
    const unsigned options = FileDialogRequest::OverwritePrompt | FileDialogRequest::HideReadOnly |
                             FileDialogRequest::PathMustExist |
                             FileDialogRequest::NoDereferenceLinks;
    if (RunFileDialog(Demande(FileDialogRequest::Kind::Save, "Enregistrer sous...", options),
                      chemin)) {
        const bool existait = QFileInfo::exists(QString::fromStdString(chemin));
        if (WriteRecordFile(chemin.c_str(), Form1->Evenements, kTailleFichierSequence) != TRUE)
            Signale("Impossible d'enregistrer le fichier « " + NomCourt(chemin) + " ». " +
                        (existait ? "Le fichier existant n'a pas été modifié."
                                  : "Le fichier n'a pas pu être écrit."),
                    MB_ICONERROR);
    }
    if (Form1->Connecte == 1) Form1->RedessinePanneau();
}
