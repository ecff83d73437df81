// Configuration files: the supply state saved raw, and opened back into the supply.
#include <string>

#include "form1.h"
#include "gui/filedialog.h"
#include "panel/configuration.h"
#include "panel/nomcourt.h"
#include "system/messagebox.h"
#include "system/recordfile.h"

namespace {

constexpr const char* kFiltre = "Fichiers config.(*.kpx)|*.kpx";
constexpr const char* kExtension = "kpx";
constexpr const char* kTitreBoite = "Fichier de configuration";
constexpr const char* kConservee = " La configuration en cours est conservée.";

FileDialogRequest Demande(FileDialogRequest::Kind genre, const char* titre) {
    FileDialogRequest d;
    d.kind = genre;
    d.title = titre;
    d.filter = kFiltre;
    d.defaultExt = kExtension;
    return d;
}

void Signale(const std::string& texte) {
    MessageBoxA(nullptr, texte.c_str(), kTitreBoite, MB_ICONERROR | MB_TASKMODAL | MB_OK);
}

// Reads again each output whose value was never read (short-circuited or refused at the
// connect), since saving its 0 would set 0 V when the file is opened. Returns the letter of the
// first one that still cannot be read, or 0 when every output is known.
char RelitSortiesNonLues(TForm1& f) {
    for (SORTIEALIM* sortie : Sorties(f.EtatAlim)) {
        if (f.SortieLue(*sortie)) continue;
        // A lost link has disconnected, and said so, inside.
        if (f.Connecte != 1 || f.TraiteErreurComm(f.LitSortie(*sortie)) || !f.SortieLue(*sortie))
            return sortie->Nom[0];
    }
    return 0;
}

}  // namespace

void TForm1::MenuFichierOuvrirClick() {
    std::string chemin;
    if (RunFileDialog(Demande(FileDialogRequest::Kind::Open, "Ouvrir..."), chemin)) {
        // Read beside the state: a file that is not applied leaves it as it was.
        ETATALIM lu{};
        std::size_t taille = 0;
        const std::string nom = "« " + NomCourtDeChemin(chemin) + " »";
        if (ReadRecordFile(chemin.c_str(), &lu, sizeof lu, &taille) != TRUE) {
            Signale("Impossible d'ouvrir le fichier " + nom + "." + kConservee);
        } else if (taille < kTailleFichierConfiguration) {
            Signale("Le fichier " + nom + " est trop court pour être un fichier de configuration." +
                    kConservee);
        } else if (!EstConfiguration(lu)) {
            Signale("Le fichier " + nom + " n'est pas un fichier de configuration." + kConservee);
        } else {
            EtatAlim = lu;
            // A lost link has been reported once and has disconnected: the rest is not tried.
            // A refused setpoint has been reported too, and the others still go.
            if (Connecte == 1) TraiteErreurComm(EcritSelection(EtatAlim) ? kLiaisonPerdue : kFait);
            if (Connecte == 1) TraiteErreurComm(LitSelection(EtatAlim) ? kLiaisonPerdue : kFait);
            for (SORTIEALIM* sortie : Sorties(EtatAlim)) {
                if (Connecte != 1) break;
                SortieCourante = sortie;
                TraiteErreurComm(EnvoieConsigne(*SortieCourante, SortieCourante->Valeur));
            }
        }
    }
    if (Connecte == 1) RedessinePanneau();
}

void TForm1::MenuFichierEnregistrersousClick() {
    std::string chemin;
    if (RunFileDialog(Demande(FileDialogRequest::Kind::Save, "Enregistrer sous..."), chemin)) {
        const std::string nom = "« " + NomCourtDeChemin(chemin) + " »";
        const char nonLue = RelitSortiesNonLues(*this);
        const ETATALIM image = ImageConfiguration(EtatAlim);
        if (nonLue != 0) {
            if (Connecte == 1)
                Signale(std::string("La sortie ") + nonLue +
                        " n'a pas pu être lue sur l'alimentation : le fichier " + nom +
                        " n'a pas été enregistré.");
        } else if (!EstConfiguration(image)) {
            // Only a supply answering junk gives such a state; a file of it would not open again.
            Signale(
                "L'état lu sur l'alimentation n'est pas une configuration valide : le fichier " +
                nom + " n'a pas été enregistré.");
        } else if (WriteRecordFile(chemin.c_str(), &image, sizeof image) != TRUE) {
            Signale("Impossible d'enregistrer le fichier " + nom +
                    ". Aucun fichier n'a été modifié.");
        }
    }
    if (Connecte == 1) RedessinePanneau();
}
