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
// One exchange with the babble judged: a babbling line comes back empty.
void EchangeSession(SESSION& s, TAMPONECHANGE& t, COMMANDE commande);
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

// The selection key's exchanges: the selection command with `lettre`, the selection read back,
// then the selected output read back. kFait when the supply then shows `lettre`; kArrete when it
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
// One short-circuit query ("I?"): a known answer sets the outputs' flags, another leaves them.
// kFait, or kLiaisonPerdue when nothing comes back.
[[nodiscard]] int LitCourtCircuitSession(SESSION& s);
