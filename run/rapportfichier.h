// The --rapport file: opened and checked before the port is, then one row appended and forced
// to the disk as each event is applied, so a run killed or a machine that loses power leaves a
// CSV of every row written so far (header first, whole lines only).
#pragma once
#include <sys/types.h>

#include <string>

#include "sequence/rapport.h"

struct RAPPORTFICHIER {
    int fd = -1;
    std::string chemin;
    COLONNESRAPPORT colonnes{};
    off_t taille = 0;        // bytes of whole lines written
    bool enPanne = false;    // a write failed: the file ends at the last whole row before it
    std::size_t lignes = 0;  // rows written
};

// Opens `chemin` for the report of a run of `sequence`, emptied, and writes the header. False
// with a French message, nothing written, when it is a directory or anything but a plain file,
// the sequence file itself, a file with no write permission (even for root), a symbolic link
// owned by another user, or when it cannot be created or written.
[[nodiscard]] bool OuvreRapportFichier(RAPPORTFICHIER& r, const std::string& chemin,
                                       const std::string& sequence, const COLONNESRAPPORT& colonnes,
                                       std::string& erreur);
// Appends one row and forces it to the disk. False, with a French message naming the file and
// the reason, on the first write that fails; the file is cut back to its whole rows and nothing
// more is written to it (later calls return true and do nothing).
[[nodiscard]] bool AjouteRapportFichier(RAPPORTFICHIER& r, const LIGNERAPPORT& ligne,
                                        std::string& erreur);
void FermeRapportFichier(RAPPORTFICHIER& r);
