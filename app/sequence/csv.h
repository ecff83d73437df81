// A sequence as CSV text, for spreadsheets and scripts. UTF-8 (a leading BOM is skipped), one
// event per line:
//
//     # mode: relatif          optional, first line only: "relatif" (the default) or "absolu"
//     temps;sortie;valeur      the header, any case, columns in any order
//     0:00:01.5;A;+12.5
//
// - The separator is the header's: ';' when it holds one, else ','. A field may be enclosed in
//   double quotes, which lets it hold the separator: with ',' a comma decimal must be quoted
//   ("-7,5"); unquoted it splits the field and the line has a field past the header's.
// - What a spreadsheet's export adds is taken: trailing empty fields on every line, the mode
//   line included ("# mode: relatif;;"), a quoted cell ("\"# mode: absolu\";;"), a row of only
//   separators and blanks (blank). A header field left empty marks a column that is ignored
//   whatever its rows hold (a note beside the data); any other title must be one of the three,
//   and a fault names the column by its letter (A, B... Z, AA...).
// - Blank lines and lines whose first cell begins with '#' are skipped; a "# mode:" line
//   anywhere but the first line is refused, so a misplaced mode is never silently dropped.
// - temps: "h:mm:ss.d", "mm:ss.d" or seconds "s.d" ('.' or ','), taken when it is an exact
//   tenth whatever its decimals ("00:00,10", "0:00:02.30"; "1,25" is refused); the leading part
//   may exceed 59 ("90.0" is 1:30.0), the others may not. A duration in relative mode (more
//   than zero, at most 99:59:59.9), a time of day in absolute mode (00:00:00.0 to 23:59:59.9).
//   The event gets the time split into hours, minutes, seconds and tenths.
// - sortie: A, B or C (lower case too). valeur: volts, sign optional, '.' or ',', an exact
//   tenth whatever its decimals ("1,50", "3.300"; "1,55" is refused); within the output's range
//   (A 0 to 15.0 V, B 2.0 to 5.5 V, C -15.0 to +15.0 V). "-0" keeps its sign, so it is refused
//   on A and B as the range check refuses it.
// - Lines end with LF or CRLF; no line may exceed 1024 bytes, nor the file 2 MiB; at most 1001
//   events.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sequence/evenement.h"

constexpr std::size_t kLongueurMaxLigneCsv = 1024;  // bytes of one line, its end excluded
constexpr std::size_t kTailleMaxCsv = 2 * 1024 * 1024;

enum class FAUTECSV {
    Aucune,
    Entete,           // no header line at all
    Colonne,          // a header column unknown, repeated or missing
    Mode,             // an unknown mode word, or a mode line past the first line
    Champs,           // not one field per column
    Guillemet,        // a quote left open, or text after a closing quote
    Temps,            // a time that does not read
    DureeNulle,       // relative mode
    DureeLongue,      // past 99:59:59.9
    HeureDuJour,      // absolute mode, past 23:59:59.9
    Sortie,           // not A, B or C
    Valeur,           // a value that does not read
    Decimales,        // a value with two decimals or more
    Plage,            // outside the output's range
    TropDEvenements,  // a 1002nd event
    LigneLongue,      // more than kLongueurMaxLigneCsv bytes
    FichierLong,      // more than kTailleMaxCsv bytes
};

struct DEFAUTCSV {
    int ligne = 0;  // the file's line (1-based); for the writer, the event's number
    FAUTECSV faute = FAUTECSV::Aucune;
    char texte[200] = {};  // what is wrong, in French, without the line: "durée nulle"
};

// What a file gave: its mode and its events, numbered 1 to n, each with the Mode byte of the
// mode and zero padding.
struct SEQUENCECSV {
    uint8_t mode = kModeRelatif;
    int nombre = 0;
    EVENEMENT evenements[kNombreEvenements];
};

// Reads the whole text before saying anything: true with every event in `sequence`, else false
// with the first fault (`sequence` then holds nothing of use). `taille` bytes, NUL bytes
// included; a null `texte` reads as empty.
[[nodiscard]] bool LitSequenceCsv(const char* texte, std::size_t taille, SEQUENCECSV& sequence,
                                  DEFAUTCSV& defaut);

// The listed events in that format: the mode line, the header, ';' and a decimal point, one
// line "h:mm:ss.d;X;+v.d" per event, LF endings. Each line is checked by the reader's rules,
// so what is written always imports again. In relative mode the time written is the event's
// whole duration, so an old file's fields above their range (tenths 15, seconds 75) come out
// as the same duration with its fields carried (0:00:02.5). Anything else the format cannot
// hold (a time of day with tenths above 9, a zero duration, an unknown output, a value out of
// range) writes nothing: false with the event's number and the fault.
[[nodiscard]] bool EcritSequenceCsv(const EVENEMENT* liste, uint8_t mode, std::string& texte,
                                    DEFAUTCSV& defaut);

// The two forms an export offers. Tableur: ';' between fields and a decimal comma, which a
// French spreadsheet opens as numbers; Point: ',' and a decimal point, which script readers
// take with their defaults. The reader takes both.
enum class FORMATCSV : uint8_t { Tableur, Point };

// One of this program's own CSV texts (';' between fields, decimal point: the writers' form) in
// `format`. Tableur: every '.' between two digits becomes ','; Point: every ';' becomes ',' and
// a field that holds a ',' or a '"' is quoted, its quotes doubled.
[[nodiscard]] std::string ConvertitCsv(std::string_view texte, FORMATCSV format);
