/*
 * Puts up the file dialogs' requests, the message boxes and the file writes shared by the sequence
 * commands and the report export. EnregistreCsv chains them: it builds a request, runs the dialog,
 * converts the text to the chosen form and hands the bytes to EnregistreFichier, which tells a
 * failure through SignaleFichier. The functions keep no state between calls.
 */
#include "sequence/dialoguesfichier.h"

#include <QFileInfo>
#include <QString>

#include "panel/nomcourt.h"
#include "sequence/csv.h"
#include "system/messagebox.h"
#include "system/recordfile.h"

FileDialogRequest DemandeFichier(FileDialogRequest::Kind genre, const char* titre, unsigned options,
                                 const char* filtre, const char* extension) {
    FileDialogRequest d;
    d.kind = genre;
    d.title = titre;
    d.filter = filtre;
    d.defaultExt = extension;
    d.options = options;
    return d;
}

void SignaleFichier(const std::string& texte, UINT icone, const char* titre) {
    MessageBoxA(nullptr, texte.c_str(), titre, icone | MB_TASKMODAL | MB_OK);
}

bool EnregistreFichier(const std::string& chemin, const void* octets, std::size_t taille,
                       const char* titre) {
    // Looked up before the write, since a failed write's message depends on whether there was an
    // old file to keep.
    const bool existait = QFileInfo::exists(QString::fromStdString(chemin));
    if (WriteRecordFile(chemin.c_str(), octets, taille) == TRUE) return true;
    SignaleFichier("Impossible d'enregistrer le fichier « " + NomCourtDeChemin(chemin) + " ». " +
                       (existait ? "Le fichier existant n'a pas été modifié."
                                 : "Le fichier n'a pas pu être écrit."),
                   MB_ICONERROR, titre);
    return false;
}

bool EnregistreCsv(QWidget* proprietaire, const std::string& texte, const char* titreBoite) {
    FileDialogRequest d = DemandeFichier(FileDialogRequest::Kind::Save, "Exporter CSV...",
                                         kOptionsEnregistrement, kFiltreCsvExport, kExtensionCsv);
    d.owner = proprietaire;
    std::string chemin;
    // The type counts from 1 in the order of kFiltreCsvExport: 2 is the comma form, anything else
    // the spreadsheet's.
    int type = 1;
    if (!RunFileDialog(d, chemin, type)) return false;
    const std::string fichier =
        ConvertitCsv(texte, type == 2 ? FORMATCSV::Point : FORMATCSV::Tableur);
    return EnregistreFichier(chemin, fichier.data(), fichier.size(), titreBoite);
}
