// The program's three files loaded through its own open commands, then the sequence table
// rendered and the panel redrawn from what they gave. The first byte chooses the file (0
// confcom.dat, 1 a configuration "*.kpx", 2 a sequence "*.seq", by its value modulo 3) and,
// by its bit 2, the view of the redraw; the rest is the file. The windows are created once per
// process, offscreen, with message boxes and file dialogs answered by the recorders; every
// input starts from the same state.
#include <QAction>
#include <QDir>
#include <QTableWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "application.h"
#include "fenetres.h"
#include "form1.h"
#include "gui/filedialogrecorder.h"
#include "gui/messageboxrecorder.h"
#include "link/commandes.h"
#include "link/confcom.h"
#include "link/form2.h"
#include "panel/affichage.h"
#include "panel/configuration.h"
#include "sequence/fichierseq.h"
#include "sequence/form7.h"
#include "sequence/liste.h"
#include "verifie.h"

namespace {

struct Programme {
    Application* application = nullptr;
    QTemporaryDir* dossier = nullptr;
    MessageBoxRecorder* boites = nullptr;
    FileDialogRecorder* dialogues = nullptr;
};

// Kept for the process's life, as the program keeps its windows.
Programme& Demarre() {
    static Programme p = [] {
        Programme n;
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // No port a file names may reach a real device.
        for (const char* variable : {"ONDRAL_COM1", "ONDRAL_COM2", "ONDRAL_COM3", "ONDRAL_COM4"})
            setenv(variable, "/nonexistent/ondral-fuzz", 1);
        static int argc = 1;
        static char nom[] = "fuzz_fichiers";
        static char* argv[] = {nom, nullptr};
        n.application = new Application(argc, argv);
        n.dossier = new QTemporaryDir;
        VERIFIE(n.dossier->isValid() && QDir::setCurrent(n.dossier->path()));
        n.boites = new MessageBoxRecorder;
        n.dialogues = new FileDialogRecorder;
        CreeFenetres();
        return n;
    }();
    return p;
}

void Ecrit(const char* nom, const uint8_t* octets, std::size_t taille) {
    std::FILE* f = std::fopen(nom, "wb");
    VERIFIE(f != nullptr);
    VERIFIE(taille == 0 || std::fwrite(octets, 1, taille, f) == taille);
    VERIFIE(std::fclose(f) == 0);
}

std::string Chemin(const Programme& p, const char* nom) {
    return (p.dossier->path() + QLatin1Char('/') + QLatin1String(nom)).toStdString();
}

void ConfCom(const uint8_t* octets, std::size_t taille) {
    Ecrit(kFichierConfCom, octets, taille);
    CONFCOM avant{};
    std::memset(&avant, 0x5a, sizeof avant);
    Form1->ConfCom = avant;
    VERIFIE(LitFichierConfCom(Form1->ConfCom));
    // The file's first 40 bytes, the rest of the record as it was.
    const auto* lu = reinterpret_cast<const uint8_t*>(&Form1->ConfCom);
    const auto* ancien = reinterpret_cast<const uint8_t*>(&avant);
    for (std::size_t i = 0; i < sizeof(CONFCOM); ++i)
        VERIFIE(lu[i] == (i < taille ? octets[i] : ancien[i]));
    // The settings dialog shows the port it names; "Ouvrir le port" tries it (every port
    // fails to open here) and stays disconnected.
    Form2->FormActivate();
    Form1->OuvreCommunication();
    VERIFIE(Form1->Connecte == 0);
}

void Configuration(const Programme& p, const uint8_t* octets, std::size_t taille) {
    Ecrit("entree.kpx", octets, taille);
    const ETATALIM avant = Form1->EtatAlim;
    p.dialogues->answerNext(Chemin(p, "entree.kpx"));
    const std::size_t boites = p.boites->count();
    Form1->MenuFichierOuvrirClick();
    ETATALIM fichier{};
    std::memcpy(&fichier, octets, std::min(taille, sizeof fichier));
    const bool applique = taille >= sizeof fichier && EstConfiguration(fichier);
    const ETATALIM& attendu = applique ? fichier : avant;
    VERIFIE(std::memcmp(&Form1->EtatAlim, &attendu, sizeof attendu) == 0);
    // A refused file is said so, once.
    VERIFIE(p.boites->count() == boites + (applique ? 0 : 1));
}

void Sequence(const Programme& p, const uint8_t* octets, std::size_t taille) {
    Ecrit("entree.seq", octets, taille);
    p.dialogues->answerNext(Chemin(p, "entree.seq"));
    Form7->MenuTempoFichierOuvrirClick();
    // The listed events are the file's records, and the table shows those and nothing more.
    const int n = NombreEvenements(Form1->Evenements);
    const std::size_t entiers = std::min(taille, kTailleFichierSequence) / sizeof(EVENEMENT);
    VERIFIE(static_cast<std::size_t>(n) <= entiers);
    // Every byte but the mode, which the last event's sets for the whole list.
    for (int k = 0; k < n; ++k) {
        const auto* e = reinterpret_cast<const uint8_t*>(&Form1->Evenements[k]);
        const uint8_t* f = octets + static_cast<std::size_t>(k) * sizeof(EVENEMENT);
        VERIFIE(std::memcmp(e + 1, f + 1, sizeof(EVENEMENT) - 1) == 0);
    }
    for (int k = 0; k < kNombreEvenements; ++k) {
        const bool vide = Form7->Table2->item(k, 0)->text().isEmpty();
        VERIFIE(vide == (k >= n));
    }
}

}  // namespace

// The font library keeps a little for the life of the process once the windows have shaped
// text; the windows themselves are never destroyed here, so nothing of ours is hidden by this.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Programme& p = Demarre();
    if (size == 0) return 0;
    p.boites->clear();
    p.dialogues->clear();
    Form1->ConfCom = CONFCOM{};
    Form1->EtatAlim = ETATALIM{};
    Form1->InitEtatAlim(Form1->EtatAlim);
    std::memset(Form1->Evenements, 0, sizeof Form1->Evenements);

    const uint8_t* fichier = data + 1;
    const std::size_t taille = size - 1;
    switch (data[0] % 3) {
        case 0:
            ConfCom(fichier, taille);
            break;
        case 1:
            Configuration(p, fichier, taille);
            break;
        default:
            Sequence(p, fichier, taille);
            break;
    }

    Form7->AfficheTable();
    // The displays are drawn only while connected; the redraw reads nothing from the line, so
    // the connected look is lent to it alone.
    Form1->Standard1->setEnabled((data[0] & 4) == 0);
    for (SORTIEALIM* sortie : Sorties(Form1->EtatAlim)) {
        const CODESAFFICHAGE codes = CodesAffichage(*sortie, Form1->Standard1->isEnabled());
        VERIFIE(codes.gauche <= kCodePetitC && codes.droite <= kCodePetitC);
        VERIFIE(std::memchr(codes.signe, 0, sizeof codes.signe) != nullptr);
    }
    Form1->Connecte = 1;
    Form1->RedessinePanneau();
    Form1->Connecte = 0;
    return 0;
}
