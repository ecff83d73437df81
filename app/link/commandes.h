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
void FormeConsigne(TAMPONECHANGE& t, char lettre, char signe, uint32_t valeur);
void FormeMemorise(TAMPONECHANGE& t, char lettre);
// Selection command: the selection command letter, then the output letter, CR ("sa\r", "sB\r").
void FormeSelectionne(TAMPONECHANGE& t, char commande, char lettre);
void FormeCourtCircuit(TAMPONECHANGE& t);
void FormeVerrou(TAMPONECHANGE& t);
void FormeLitVerrou(TAMPONECHANGE& t);

[[nodiscard]] bool EstReponse(const TAMPONECHANGE& t, const char* attendue);
[[nodiscard]] bool EstVide(const TAMPONECHANGE& t);

// Reads an output's answer: a sign '+' or '-' then hexadecimal digits up to the first
// non-digit. Anything else (junk on the line, a sign without digits) is not a reading: false,
// and the sign and value are left as they were.
[[nodiscard]] bool LitReponseSortie(const TAMPONECHANGE& t, char& signe, uint32_t& valeur);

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

// Letters 'A', 'B', 'C' with 0 second letters and the 'i' bytes, 's' as selection command;
// everything else as it was (zero in a new record).
void InitialiseEtatAlim(ETATALIM& etat);
