// The --rapport file: opened and checked before the port is, then one row appended as each
// event is applied, so a run killed leaves a CSV of every row written so far (header first,
// whole lines only). A thread of its own forces the rows to the disk right after, so a machine
// that loses power keeps them too, and a disk slow to sync never delays an event.
#pragma once
#include <sys/types.h>

#include <memory>
#include <string>

#include "sequence/csv.h"
#include "sequence/rapport.h"

struct RAPPORTFICHIER {
    int fd = -1;
    std::string chemin;
    COLONNESRAPPORT colonnes{};
    FORMATCSV format = FORMATCSV::Point;
    off_t taille = 0;        // bytes of whole lines written
    bool enPanne = false;    // a write failed: nothing more is written
    std::size_t lignes = 0;  // rows written
    struct FORCAGE;
    std::shared_ptr<FORCAGE> forcage;  // the thread that forces the rows to the disk
};

// Opens `chemin` for the report of a run of `sequence`, emptied, and writes the header, on the
// disk when it returns; every line in `format`. False with a French message, nothing written, when
// it is a directory or anything but a plain file, the sequence file itself, a file with no write
// permission (even for root), a symbolic link owned by another user, or when it cannot be created
// or written. The forcing thread starts with every signal blocked, so they all reach the main
// thread.
[[nodiscard]] bool OuvreRapportFichier(RAPPORTFICHIER& r, const std::string& chemin,
                                       const std::string& sequence, const COLONNESRAPPORT& colonnes,
                                       FORMATCSV format, std::string& erreur);
// Appends one row and has it forced to the disk. False, with a French message naming the file
// and the reason, the first time a write fails (the file is then cut back to its whole rows) or
// a forcing failed; nothing more is written to it (later calls return true and do nothing).
[[nodiscard]] bool AjouteRapportFichier(RAPPORTFICHIER& r, const LIGNERAPPORT& ligne,
                                        std::string& erreur);
// Waits for the last rows to be on the disk and closes. False, with its message, when that
// forcing failed and no message said so yet.
[[nodiscard]] bool FermeRapportFichier(RAPPORTFICHIER& r, std::string& erreur);
