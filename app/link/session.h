// The link to the supply without a window: the connect, the setpoints of sequence events, the
// selection, the store, the keypad lock and the short-circuit query, with the same exchanges, in
// the same order and judged by the same answers as the main window's. Nothing is shown: every
// outcome is a result code and a plain record.
#pragma once
#include <csignal>
#include <cstdint>

#include "link/commandes.h"
#include "link/confcom.h"
#include "link/etatalim.h"
#include "sequence/evenement.h"
#include "sequence/rapport.h"
#include "system/comm.h"
#include "system/types.h"

// Largest setpoint sent, in tenths of a volt, either sign.
constexpr int64_t kLimiteConsigne = 150;

// What a front end adds to the link's operations where it falls between two exchanges: the
// lines it logs and what it shows. Every pointer may be null: the windowless runner shows
// nothing. A lost link is never a reaction: every operation returns kLiaisonPerdue and its
// caller reports it.
struct REACTIONSLIEN {
    // Each line of an exchange: the command as formed, then the answer as it came.
    void (*journal)(void* contexte, const char* texte);
    // A setpoint refused, here (out of range) or by the supply ("Dep>"), before its read-back;
    // `evenement` when a sequence event's own range check refused it. False when the front end
    // lets refusals pass untold: nothing is read back then, and an event is skipped.
    bool (*refus)(void* contexte, SORTIEALIM& sortie, bool evenement);
    // A setpoint is done with, the link still up: accepted and read back, refused and read
    // back, or short-circuited (`derniere` says which).
    void (*consigne)(void* contexte, SORTIEALIM& sortie);
    // The selection command's read-back is in, before the selected output is read back.
    void (*selection)(void* contexte);
};

struct SESSION {
    HANDLE port = nullptr;
    ETATALIM etat{};
    bool lectureValide = false;               // the last read-back stored a sign and value
    ISSUEAPPLICATION derniere{};              // what became of the last setpoint
    bool perdue = false;                      // the supply stopped answering: nothing more is sent
    char identite[TRESSEL_BUFFER_SIZE] = {};  // the identify answer at connect, prompt removed
    // Set by a caller that stops on a signal: once it reads non-zero, the connect stops after
    // the exchange in progress. Kept across OuvreSession.
    const volatile sig_atomic_t* interruption = nullptr;
    // Outputs A, B, C whose sign and value a read-back has stored since the session was made.
    bool lues[3] = {};
    int codeCourtCircuit = 0;  // of the last short-circuit answer, as NoteCourtCircuit gives it
    // The front end's reactions and what they are called with. Kept across OuvreSession.
    const REACTIONSLIEN* reactions = nullptr;
    void* contexte = nullptr;
};

// Time-outs of every exchange, in milliseconds: between bytes, and the constant part of a
// read's and of a write's total time-out; the multipliers stay as the port reported them.
constexpr DWORD kTimeOutEchangeMs = 50;
void FixeTimeOutsEchange(COMMTIMEOUTS& t);
// An open port set for the supply: the line settings in its DCB, the exchange time-outs; both
// records as the port then holds them.
void RegleLigne(HANDLE port, const REGLAGESLIGNE& reglages, DCB& dcb, COMMTIMEOUTS& delais);

// An answer phase that ran to the line library's total bound without its prompt was junk
// streaming in, not an answer: the supply is not there to talk to.
[[nodiscard]] bool EstBavardage(const TAMPONECHANGE& t, int64_t dureeMs);

// What an event asks of the link: the output's record, the sign to send and the signed value.
// Output A keeps its record's sign and a minus makes the value negative; B and C take the
// event's sign. False for an output that is none of A, B, C.
struct CONSIGNEEVENEMENT {
    SORTIEALIM* sortie;
    char signe;
    int64_t valeur;
    bool dansLimites;  // a sign '+' or '-' and a value within ±kLimiteConsigne
};
[[nodiscard]] bool ConsigneDEvenement(ETATALIM& etat, const EVENEMENT& e, CONSIGNEEVENEMENT& c);

// Opens `port` ("Com1:" ... "Com4:"), sets the exchange time-outs, identifies the supply, reads
// A, B, C and the selection back, then locks the keypad ("v?", and "v" when it is free).
// kFait; kLiaisonPerdue when the supply does not answer (the port stays open, for FermeSession);
// -1 when the port cannot be opened; kConnexionInterrompue when `interruption` was raised,
// before the keypad was locked (the port stays open, for FermeSession).
constexpr int kConnexionInterrompue = -2;
[[nodiscard]] int OuvreSession(SESSION& s, const char* port);
// One exchange with the babble judged: a babbling line comes back empty, and a late echo is
// taken off the front of the answer. Logged as it went and came (an empty answer only when
// `journaliseVide`).
void EchangeSession(SESSION& s, TAMPONECHANGE& t, COMMANDE commande, bool journaliseVide = true);
// The identify command: kFait with the supply's name in `identite`, or kLiaisonPerdue for
// silence (an empty answer is not logged).
[[nodiscard]] int IdentifieSession(SESSION& s);
// Writes the held selection ("s" and the letter): kFait, or kLiaisonPerdue for no answer or
// "Erreur"; an answer's first byte that is an output's letter becomes the selection.
[[nodiscard]] int EcritSelectionSession(SESSION& s);
// Reads the selection ("s?"): kFait, or kLiaisonPerdue for no answer or "Erreur". A first byte
// that is no output's letter is not taken.
[[nodiscard]] int LitSelectionSession(SESSION& s);
// Reads one output back into its record: kFait (an "Erreur>" or a short circuit the supply
// then reported included) or kLiaisonPerdue.
[[nodiscard]] int LitSortieSession(SESSION& s, SORTIEALIM& sortie);
// Sends one setpoint: a value above kLimiteConsigne is refused unsent; an accepted one is read
// back. kFait accepted, kArrete refused or short circuit, kLiaisonPerdue. `derniere` says which
// and when; a refusal reads the output back so the record holds what the supply has.
[[nodiscard]] int EnvoieConsigneSession(SESSION& s, SORTIEALIM& sortie, char signe,
                                        uint32_t valeur);
// One sequence event: checked by ConsigneDEvenement, then sent. An unknown output is skipped
// (kFait, `derniere` Saute); an out-of-range value is refused unsent, the output read back.
[[nodiscard]] int AppliqueEvenementSession(SESSION& s, const EVENEMENT& e);
// Frees a locked keypad: "v?" then "v" when the answer is "FF>". True when the supply then says
// it is free.
bool LibereClavierSession(SESSION& s);
void FermeSession(SESSION& s);

// The selection key's exchanges: the selection command with `lettre` (the answer only logged),
// the selection read back, the front end's `selection` reaction, then the selected output read
// back. kFait when the supply then shows `lettre`; kArrete when it
// shows another; kLiaisonPerdue when the read-back gets no answer or "Erreur".
[[nodiscard]] int SelectionneSession(SESSION& s, char lettre);
// The store command for output `lettre`: kFait, kArrete on "Erreur", kLiaisonPerdue when
// nothing comes back.
[[nodiscard]] int MemoriseSession(SESSION& s, char lettre);
// The keypad lock as the supply reports it ("v?"): kFait with `verrouille`, or kLiaisonPerdue
// for any other answer.
[[nodiscard]] int LitVerrouSession(SESSION& s, bool& verrouille);
// Brings the keypad lock to `verrouiller`: "v?", then the toggle "v" when it differs. kFait
// when the supply ends in that state, kArrete when the toggle left it as it was,
// kLiaisonPerdue for an answer that is neither.
[[nodiscard]] int VerrouilleSession(SESSION& s, bool verrouiller);
// The lock toggle "v" alone: kFait with the state it answers, or kLiaisonPerdue for any other
// answer.
[[nodiscard]] int BasculeVerrouSession(SESSION& s, bool& verrouille);
// The connect's lock: "v?", then "v" when the keypad is free, its answer not examined. kFait,
// or kLiaisonPerdue when "v?" gets neither state.
[[nodiscard]] int VerrouilleALaConnexion(SESSION& s);
// One short-circuit query ("I?"): a known answer sets the outputs' flags, another leaves them;
// `codeCourtCircuit` takes the answer's code. kFait, or kLiaisonPerdue when nothing comes back.
[[nodiscard]] int LitCourtCircuitSession(SESSION& s);
