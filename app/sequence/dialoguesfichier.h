// What the sequence window's file commands and the run report's export share: their file
// dialogs, their boxes, and a write that never leaves a file half written.
#pragma once
#include <cstddef>
#include <string>

#include "gui/filedialog.h"
#include "system/types.h"

class QWidget;

inline constexpr const char* kFiltreSequence = "Fichiers séquence.(*.seq)|*.seq";
inline constexpr const char* kExtensionSequence = "seq";
inline constexpr const char* kTitreBoiteSequence = "Fichier séquence";
inline constexpr const char* kFiltreCsv = "Fichiers CSV (*.csv)|*.csv";
// An export's two types, in the order of FORMATCSV: the spreadsheet's first.
inline constexpr const char* kFiltreCsvExport =
    "CSV tableur (; et virgule décimale) (*.csv)|*.csv|"
    "CSV (, et point décimal) (*.csv)|*.csv";
inline constexpr const char* kExtensionCsv = "csv";
inline constexpr const char* kTitreBoiteCsv = "Fichier CSV";
// A new name is accepted: a new file must be writable. An existing file is replaced only after
// the question.
inline constexpr unsigned kOptionsEnregistrement =
    FileDialogRequest::OverwritePrompt | FileDialogRequest::HideReadOnly |
    FileDialogRequest::PathMustExist | FileDialogRequest::NoDereferenceLinks;

[[nodiscard]] FileDialogRequest DemandeFichier(FileDialogRequest::Kind genre, const char* titre,
                                               unsigned options,
                                               const char* filtre = kFiltreSequence,
                                               const char* extension = kExtensionSequence);

void SignaleFichier(const std::string& texte, UINT icone, const char* titre = kTitreBoiteSequence);

// Replaces the file with `taille` bytes, never leaving it half written; a failure is said in a
// box of that title.
bool EnregistreFichier(const std::string& chemin, const void* octets, std::size_t taille,
                       const char* titre);

// Asks for a CSV file to save under and its type (the save dialog over `proprietaire`, or
// none; the spreadsheet's type shown first) and writes `texte`, in the writers' form (';' and a
// decimal point), there in that type, never half; a failure is said in a box captioned
// `titreBoite`. False when cancelled or not written.
bool EnregistreCsv(QWidget* proprietaire, const std::string& texte, const char* titreBoite);
