// The supply's command set: how commands are formed and answers read, without any I/O.
#pragma once
#include <array>
#include <cstdint>

#include "link/etatalim.h"
#include "tressel/tressel.h"

// One exchange buffer: the command going out, the answer coming back.
struct TAMPONECHANGE {
    char texte[TRESSEL_BUFFER_SIZE];
};

// Result codes of every exchanging operation. Read-backs that meet a short circuit return the
// short-circuit code instead, so the codes travel as int.
enum CodeComm : int {
    kFait = 0,           // done
    kLiaisonPerdue = 1,  // the supply did not answer: the caller's TraiteErreurComm disconnects
    kArrete = 2,         // stopped, already reported
};

// Characters sent and reserved argument of each command, as the call sites pass them.
struct COMMANDE {
    int nbCaracteres;
    int reserve;
};
constexpr COMMANDE kCmdIdentifie{3, 19};
constexpr COMMANDE kCmdLitSortie{3, 8};
constexpr COMMANDE kCmdLitSelection{3, 6};
constexpr COMMANDE kCmdEcritSelection{3, 3};
constexpr COMMANDE kCmdSelectionne{3, 2};
constexpr COMMANDE kCmdConsigne{5, 3};
constexpr COMMANDE kCmdMemorise{3, 3};
constexpr COMMANDE kCmdCourtCircuit{3, 15};
constexpr COMMANDE kCmdVerrou{2, 4};
constexpr COMMANDE kCmdLitVerrou{3, 4};

// Answers recognised, compared as whole strings.
inline constexpr const char* kRepErreurLecture = "Erreur>";
inline constexpr const char* kRepErreurSelection = "Erreur";
inline constexpr const char* kRepDepassement = "Dep>";
inline constexpr const char* kRepCourtCircuit = "Icc>";
inline constexpr const char* kRepVerrouille = "FF>";
inline constexpr const char* kRepDeverrouille = "00>";

void FormeIdentifie(TAMPONECHANGE& t);
// The identify answer as the supply's name: up to its prompt, printable characters only (a
// control byte on the line would end a remote client's answer line).
void IdentiteDe(const TAMPONECHANGE& t, char (&identite)[TRESSEL_BUFFER_SIZE]);
void FormeLitSortie(TAMPONECHANGE& t, const SORTIEALIM& sortie);
void FormeLitSelection(TAMPONECHANGE& t, const ETATALIM& etat);
void FormeEcritSelection(TAMPONECHANGE& t, const ETATALIM& etat);
// The setpoint command. False, with nothing formed to send, when the letter is not an output's or
// the sign byte is neither '+' nor '-': a byte held from a bad reading or file never reaches the
// line as part of a command.
[[nodiscard]] bool FormeConsigne(TAMPONECHANGE& t, char lettre, char signe, uint32_t valeur);
void FormeMemorise(TAMPONECHANGE& t, char lettre);
// Selection command: the selection command letter, then the output letter, CR ("sa\r", "sB\r").
void FormeSelectionne(TAMPONECHANGE& t, char commande, char lettre);
void FormeCourtCircuit(TAMPONECHANGE& t);
void FormeVerrou(TAMPONECHANGE& t);
void FormeLitVerrou(TAMPONECHANGE& t);

[[nodiscard]] bool EstLettreSortie(char c);   // 'A', 'B' or 'C'
[[nodiscard]] bool EstSigneConsigne(char c);  // '+' or '-'

// An echo that came after its read's time-out is read in the answer phase, in front of the
// answer. Removes from the answer the longest leading run that repeats the end of the command
// just sent (its first `nbCaracteres` bytes, without the CR, LF and NUL the line library never
// keeps), unless what would remain is a bare prompt: "B>" is the answer to "sB", not its echo.
void RetireEchoTardif(TAMPONECHANGE& reponse, const char* commande, int nbCaracteres);

[[nodiscard]] bool EstReponse(const TAMPONECHANGE& t, const char* attendue);
[[nodiscard]] bool EstVide(const TAMPONECHANGE& t);

// Reads an output's answer: a sign '+' or '-' then hexadecimal digits up to the first
// non-digit. Anything else (junk on the line, a sign without digits) is not a reading: false,
// and the sign and value are left as they were.
[[nodiscard]] bool LitReponseSortie(const TAMPONECHANGE& t, char& signe, uint32_t& valeur);

// Judges an answer to the selection commands: true on failure (nothing, or "Erreur"). Otherwise
// its first byte becomes `lettre` when it is an output's letter; junk leaves `lettre` as it was.
[[nodiscard]] bool LitReponseSelection(const TAMPONECHANGE& t, char& lettre);

// Stores a read-back answer in `sortie` and in the output of `etat` with its letter, as
// LitReponseSortie reads it; A keeps its '+'. False, with nothing stored, for junk.
[[nodiscard]] bool NoteLectureSortie(ETATALIM& etat, SORTIEALIM& sortie, const TAMPONECHANGE& t);

// Short-circuit code of an answer and the flags it sets (A, B, C); false when the answer is
// not one of the eight known ones, the code then being the byte difference with "ABC>".
[[nodiscard]] bool DecodeCourtCircuit(const TAMPONECHANGE& t, int& code, uint8_t drapeaux[3]);

// Decodes a short-circuit answer and, when it is a known one, records its flags in the outputs
// of `etat`. Returns the code, as DecodeCourtCircuit gives it.
[[nodiscard]] int NoteCourtCircuit(ETATALIM& etat, const TAMPONECHANGE& t);

// Record of the output with that letter, or null.
[[nodiscard]] SORTIEALIM* SortieDeLettre(ETATALIM& etat, char lettre);
// The output the supply shows, by `Selection`; output A for any other letter.
[[nodiscard]] SORTIEALIM& SortieSelectionneeDe(ETATALIM& etat);
// Outputs A, B and C in that order.
[[nodiscard]] std::array<SORTIEALIM*, 3> Sorties(ETATALIM& etat);

// Makes the bytes that later commands are formed from valid, whatever was read or loaded:
// A's sign '+' (the symmetric output is never sent a minus), B's and C's sign '+' unless they
// hold a valid one, the selection and its copy's letter 'A' unless the selection is an
// output's letter.
void ValideEtatTenu(ETATALIM& etat);

// Letters 'A', 'B', 'C' with 0 second letters and the 'i' bytes, 's' as selection command;
// everything else as it was (zero in a new record).
void InitialiseEtatAlim(ETATALIM& etat);
