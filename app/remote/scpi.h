// The remote command language: a client's bytes cut into lines, each line parsed into SCPI
// commands, each command run on a target (the window's link, or the windowless session), the
// answers and the error queue of one client. No I/O and no Qt: the servers only move bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "link/etatalim.h"
#include "sequence/rapport.h"

// Longest command line taken, its LF excluded; a longer one is dropped whole with -223.
constexpr size_t kLongueurLigneScpi = 1024;
// Errors a client's queue holds; one more replaces the newest with -350 "Queue overflow".
constexpr int kTailleFileErreurs = 16;
constexpr uint16_t kPortScpiDefaut = 5025;
constexpr int kClientsScpiMax = 4;
// Lines of one client run per pass of the event loop: a client that floods waits its turn. A
// pass also ends for that client after its first command that exchanged with the supply.
constexpr int kLignesParPasse = 4;
// A client that has sent nothing, and has nothing under way, for this long gives up its slot
// when a newcomer finds every slot taken.
constexpr int64_t kSilenceMaxClientMs = 60000;
// A newcomer told the server is full: what it sends meanwhile is read and dropped for this long
// at most, so that the close is a clean one and the line is not lost to a reset; this many at
// once, the others closed at once.
constexpr int64_t kAttenteRefusMs = 1000;
constexpr int kRefusMax = 8;

// Error codes: the standard's negative ones, the device's own positive.
enum CodeErreurScpi : int16_t {
    kScpiAucuneErreur = 0,
    kScpiSyntaxe = -102,            // "Syntax error"
    kScpiTypeDonnee = -104,         // "Data type error"
    kScpiParametreInterdit = -108,  // "Parameter not allowed"
    kScpiParametreManquant = -109,  // "Missing parameter"
    kScpiEnteteInconnue = -113,     // "Undefined header"
    kScpiSuffixeInvalide = -131,    // "Invalid suffix": not a voltage's unit
    kScpiSuffixeInterdit = -138,    // "Suffix not allowed": a unit on a whole number
    kScpiExecution = -200,          // "Execution error"
    kScpiConflit = -221,            // "Settings conflict"
    kScpiHorsLimites = -222,        // "Data out of range"
    kScpiTropDeDonnees = -223,      // "Too much data"
    kScpiValeurIllegale = -224,     // "Illegal parameter value"
    kScpiMateriel = -240,           // "Hardware error"
    kScpiMemoire = -321,            // "Out of memory": the server has no slot left
    kScpiFilePleine = -350,         // "Queue overflow"
    kScpiCourtCircuit = 301,        // "Court-circuit"
    kScpiMemorisation = 302,        // "Memorisation echouee"
};

// Text put on the wire reduced to 7-bit ASCII: accented letters lose their accents ("é" "e",
// "œ" "oe", "«" '"'), other characters and stray bytes become '?', control characters spaces.
// Error details, the supply's identity and any file name put in an answer go through it.
[[nodiscard]] std::string EnAscii(const char* texte);

// One queued error: its code and the detail after the standard text ("non connectee"), ASCII,
// empty when there is none.
struct ERREURSCPI {
    int16_t code;
    char detail[46];
};

struct FILEERREURS {
    ERREURSCPI erreurs[kTailleFileErreurs];
    int32_t debut;
    int32_t nombre;
};

// Standard event status bits (*ESR?).
constexpr uint8_t kEsrOperationFinie = 0x01;  // *OPC
constexpr uint8_t kEsrRequete = 0x04;         // query error, -4xx
constexpr uint8_t kEsrAppareil = 0x08;        // device error, -3xx and the positive codes
constexpr uint8_t kEsrExecution = 0x10;       // -2xx
constexpr uint8_t kEsrCommande = 0x20;        // -1xx
// Status byte bits (*STB?).
constexpr uint8_t kStbFileNonVide = 0x04;   // an error waits in the queue
constexpr uint8_t kStbQuestionable = 0x08;  // STAT:QUES event & enable not zero
constexpr uint8_t kStbReponse = 0x10;       // MAV: an answer of the line waits to be sent
constexpr uint8_t kStbEvenement = 0x20;     // ESR & ESE not zero
constexpr uint8_t kStbService = 0x40;       // MSS: STB & SRE not zero (the other bits)
constexpr uint8_t kStbOperation = 0x80;     // STAT:OPER event & enable not zero
// Condition bits, the instrument's state. QUEStionable: bit 1 (current) while any output is
// short-circuited, bits 9, 10, 11 for A, B, C; OPERation: bit 8 while the link is being
// re-established, bit 14 while a program runs.
constexpr uint16_t kQuesCourant = 0x0002;
constexpr uint16_t kQuesCourtCircuitA = 0x0200;  // B 0x0400, C 0x0800
constexpr uint16_t kOperReconnexion = 0x0100;
constexpr uint16_t kOperProgramme = 0x4000;
// Bit 15 of a status register is always 0.
constexpr uint16_t kMasqueRegistre = 0x7fff;

struct CONDITIONSSCPI {
    uint16_t questionable;
    uint16_t operation;
};

// One client: its error queue, its status registers, the line being received and, once
// complete, how far its commands have run. The conditions are the instrument's (the target's);
// the event registers and their enables are each client's, like ESR and ESE.
struct CLIENTSCPI {
    FILEERREURS file;
    uint8_t esr;
    uint8_t ese;
    uint8_t sre;
    bool statutSuivi;  // its event registers follow the conditions (from its first command)
    uint16_t quesEvenement;
    uint16_t quesMasque;
    uint16_t operEvenement;
    uint16_t operMasque;
    // Rises of each condition bit (questionable 0..15, operation 16..31) as counted by the
    // target when this client last looked.
    uint32_t monteesVues[32];
    bool tropLongue;  // the line being received passed kLongueurLigneScpi: it will be dropped
    bool enCours;     // the complete line in `ligne` has run in part: PoursuitLigne goes on
    uint32_t longueur;
    uint32_t reprise;  // where its next command begins in `ligne`
    bool repondu;      // one of its queries has answered already
    uint8_t reserve[3];
    char ligne[kLongueurLigneScpi + 1];  // NUL-terminated once complete, CR LF removed
};

void InitialiseClient(CLIENTSCPI& c);

// Error queue. Adding also sets the ESR bit of the code's class.
void AjouteErreur(CLIENTSCPI& c, int16_t code, const char* detail = "");
// Takes the oldest error; false (and code 0) when the queue is empty.
bool RetireErreur(CLIENTSCPI& c, ERREURSCPI& e);
// `<code>,"<standard text>[; <detail>]"`, as SYSTem:ERRor? answers it; `0,"No error"`.
std::string TexteErreur(const ERREURSCPI& e);

// Takes received bytes up to and including the first LF: returns how many were used. When a
// line ended there, `complete` is true and the line is in c.ligne (a CR before the LF removed)
// until the next call; a line that was too long adds -223 instead, one holding a NUL byte -102,
// and `complete` stays false. The caller calls again with the rest. Takes nothing (0) while a
// line has run in part (c.enCours): its text is still needed.
size_t PrendOctets(CLIENTSCPI& c, const char* octets, size_t n, bool& complete);

// --- What a command asks for ---
enum class ORDRESCPI : int8_t {
    Identifie,         // *IDN?
    Efface,            // *CLS
    OperationFinie,    // *OPC
    OperationFinieQ,   // *OPC?
    Attend,            // *WAI
    EvenementsQ,       // *ESR?
    Masque,            // *ESE <n>
    MasqueQ,           // *ESE?
    EtatQ,             // *STB?
    ErreurQ,           // SYSTem:ERRor[:NEXT]?
    NombreErreursQ,    // SYSTem:ERRor:COUNt?
    Selectionne,       // INSTrument[:SELect] <output>, INSTrument:NSELect <1|2|3>
    SelectionQ,        // INSTrument[:SELect]?
    NumeroSelectionQ,  // INSTrument:NSELect?
    Tension,           // [SOURce:]VOLTage[:LEVel][:IMMediate][:AMPLitude] <volts>
    TensionQ,          // the same with ?
    Applique,          // APPLy <output>,<volts>
    AppliqueQ,         // APPLy? <output>
    MesureQ,           // MEASure[:VOLTage][:DC]? [<output>]
    DeclencheQ,        // OUTPut:PROTection:TRIPped? [<output>]
    Verrou,            // SYSTem:KLOCk ON|OFF|1|0
    VerrouQ,           // SYSTem:KLOCk?
    Memorise,          // MEMory:STORe
    Programme,         // PROGram:STATe RUN|STOP
    ProgrammeQ,        // PROGram:STATe?
    LigneQ,            // PROGram:LINE?
    Reinitialise,      // *RST
    AutoTestQ,         // *TST?
    Service,           // *SRE <n>
    ServiceQ,          // *SRE?
    OptionsQ,          // *OPT?
    ToutesErreursQ,    // SYSTem:ERRor:ALL?
    VersionScpiQ,      // SYSTem:VERSion?
    QuesEvenementQ,    // STATus:QUEStionable[:EVENt]?
    QuesConditionQ,    // STATus:QUEStionable:CONDition?
    QuesMasque,        // STATus:QUEStionable:ENABle <n>
    QuesMasqueQ,       // STATus:QUEStionable:ENABle?
    OperEvenementQ,    // STATus:OPERation[:EVENt]?
    OperConditionQ,    // STATus:OPERation:CONDition?
    OperMasque,        // STATus:OPERation:ENABle <n>
    OperMasqueQ,       // STATus:OPERation:ENABle?
    Preregle,          // STATus:PRESet
};
constexpr ORDRESCPI kDernierOrdreScpi = ORDRESCPI::Preregle;

// A voltage given as MINimum, MAXimum or DEFault: the output's limit, known when the command
// runs.
enum LIMITESCPI : uint8_t {
    kValeurDonnee = 0,
    kMinimum,
    kMaximum,
    kDefaut,
};

struct COMMANDESCPI {
    ORDRESCPI ordre;
    char sortie;       // 'A', 'B', 'C'; 0 when the command names none (the selected one)
    bool active;       // ON/1/RUN: true; OFF/0/STOP: false
    uint8_t limite;    // LIMITESCPI: the voltage is that limit, not `dixiemes`
    int32_t dixiemes;  // volts in signed tenths; the mask of *ESE, *SRE, STAT:...:ENAB
};

// A unit a number may end with, and its power of ten (V 0, MV -3...).
struct UNITESCPI {
    const char* nom;
    int8_t puissance;
};
// Decimal numeric program data (sign, digits, point, exponent, then a unit among `unites`, white
// space before it allowed) as a whole number of 10^-`decimales` units, rounded halves away from
// zero on the digits themselves, never through a binary float. 0, or -104 (not a number), -131
// (a unit not among them), -138 (a unit while `unites` is null), -222 (beyond int32_t).
// `exact`: nothing was rounded away.
[[nodiscard]] int16_t LitDecimal(const char* texte, size_t n, int decimales,
                                 const UNITESCPI* unites, int nUnites, int32_t& valeur,
                                 bool& exact);

// Parses one command (no ';' inside), leading and trailing white space allowed: 0 with `c`
// filled, or the error code (-102, -104, -108, -109, -113, -131, -138, -222, -224). An empty
// command, which ExecuteLigne skips, is -102 here.
[[nodiscard]] int16_t AnalyseCommande(const char* texte, size_t n, COMMANDESCPI& c);

// --- What a command is run on ---
enum class ISSUESCPI : int8_t {
    Fait,
    NonConnectee,         // -221 "non connectee": the command needs the supply, no port is open
    LiaisonAbsente,       // -221 "liaison perdue": the link was lost and is not back (yet)
    SequenceEnCours,      // -221 "sequence en cours": no setpoint or selection during a run
    BoiteOuverte,         // -200 "boite ouverte": a box or dialog waits for the user
    HorsLimites,          // -222: refused here, or "Dep>" from the supply
    CourtCircuit,         // +301: "Icc>"
    MemorisationEchouee,  // +302
    LiaisonPerdue,        // -240 "liaison perdue": the link was lost (the one box is shown)
    SansSequence,         // -221 "aucune sequence": nothing to run
    Refuse,               // -200: the operation is not offered now (a detail in `detail`)
    Conflit,              // -221: a setting in force forbids it (a detail in `detail`)
};

// The operations a command may use; each says by its result why it could not be done.
class CIBLESCPI {
  public:
    virtual ~CIBLESCPI() = default;
    // The supply's identify answer as it came at connect, prompt removed; "0" when none.
    virtual std::string Identite() = 0;
    virtual std::string Version() = 0;
    virtual ISSUESCPI Selectionne(char lettre) = 0;
    // The selected output as held (no exchange).
    virtual ISSUESCPI Selection(char& lettre) = 0;
    // A setpoint in signed tenths of a volt, as a typed value goes.
    virtual ISSUESCPI Consigne(char lettre, int32_t dixiemes) = 0;
    // The setpoint as held (no exchange).
    virtual ISSUESCPI ConsigneTenue(char lettre, int32_t& dixiemes) = 0;
    // The value the supply reports now.
    virtual ISSUESCPI Mesure(char lettre, int32_t& dixiemes) = 0;
    virtual ISSUESCPI CourtCircuit(char lettre, bool& oui) = 0;
    virtual ISSUESCPI Verrouille(bool oui) = 0;
    virtual ISSUESCPI Verrou(bool& oui) = 0;
    virtual ISSUESCPI Memorise() = 0;
    virtual ISSUESCPI Programme(bool marche) = 0;
    virtual ISSUESCPI EtatProgramme(bool& marche, int32_t& ligne) = 0;
    // *RST: the reset state (the outputs, the selection, the program), registers untouched.
    virtual ISSUESCPI Reinitialise() = 0;
    // *TST?: `reussi` when the supply answers its identify now.
    virtual ISSUESCPI AutoTest(bool& reussi) = 0;
    // Output `lettre`'s range and its reset value, in signed tenths (no exchange).
    virtual ISSUESCPI Limites(char lettre, int32_t& min, int32_t& max, int32_t& defaut) = 0;
    // The condition registers now, from what is held (no exchange).
    virtual CONDITIONSSCPI Conditions() = 0;
    // Takes the conditions now and counts each bit that rose since the last time, for every
    // client's event registers: the language does it before each command, a target may too
    // where its state changes (a program's start and end), so that a rise and fall between two
    // commands of a client still reaches its event register.
    void Echantillonne();
    // The target has an exchange of its own due now (a program's step that the loop makes
    // once the pass is over): the pass then gives no client an exchange, so that the step and
    // a query that needs none each wait for one exchange at most.
    virtual bool EchangePropreDu() { return false; }
    // Around each command a line runs: what the target does meanwhile was asked remotely.
    virtual void DebutCommande() {}
    virtual void FinCommande() {}
    // Set by an operation that returns Refuse or Conflit: what to add after the standard text.
    std::string detail;
    // Exchanges with the supply made so far, counted by the target where it makes them (a
    // command with its read-back counts once or more): a line runs in steps of one exchange.
    uint64_t echanges = 0;
    // The last conditions taken, and the rises counted per bit (questionable 0..15, operation
    // 16..31).
    CONDITIONSSCPI conditions{};
    uint32_t montees[32] = {};
};

// --- Rules both targets share ---
// A remote setpoint in signed tenths as the link sends it: B and C take the value's sign; output
// A, the symmetric one, never takes a minus, so a negative value for it is false (out of range).
[[nodiscard]] bool ConsigneDeDixiemes(char lettre, int32_t dixiemes, char& signe,
                                      uint32_t& grandeur);
// What became of a setpoint the link handled, as the remote command's outcome.
[[nodiscard]] ISSUESCPI IssueDeConsigne(ISSUEEVENEMENT issue);
// An output's held value in signed tenths (a magnitude beyond int32_t reads as its largest).
[[nodiscard]] int32_t DixiemesSignes(const SORTIEALIM& sortie);

// Runs one received line on `cible`: every command in turn; a command error (-1xx, or a
// parameter's -222 or -224) drops the rest of the line, an error of the target does not, and a
// query whose operation failed answers nothing. Returns the answer to send, the answers of its
// queries joined by ';' and ended by LF, or empty when the line asked nothing. The whole line
// at once, whatever it exchanges.
std::string ExecuteLigne(CLIENTSCPI& c, const char* ligne, CIBLESCPI& cible);

// Runs the complete line PrendOctets left in c.ligne as ExecuteLigne does, but in steps: it
// stops after a command that made an exchange (cible.echanges grew) and the next call goes on
// with the command after it, so that a line of many exchanges shares the supply with the panel,
// the program and the other clients. `reponse` gathers the answers across the calls. True when
// the line is done: `reponse` then holds its whole answer as ExecuteLigne gives it (the caller
// sends it and clears it). False: the rest waits, c.enCours is set and PrendOctets takes nothing
// until the line is done. With `sansEchange`, it stops instead before a command that needs the
// supply (setpoints, selections, measures, the lock, the store, the program), leaving it for a
// call without: what is held (*IDN?, APPL?, the status and the error queue) is answered while
// another client's exchange has the supply.
[[nodiscard]] bool PoursuitLigne(CLIENTSCPI& c, CIBLESCPI& cible, std::string& reponse,
                                 bool sansEchange = false);

// --- Slots ---
// What a server knows of one client when a newcomer finds every slot taken.
struct ACTIVITECLIENT {
    int64_t derniereMs;  // when it last sent a byte or had a line done (its connection at first)
    bool occupe;         // bytes or a line of it wait to run, or answers to be sent
};
// The slot the newcomer takes: the client silent longest, when it has been silent (nothing
// under way) for `silenceMaxMs` or more at `maintenantMs`; -1 when none, and the newcomer is
// told LignePleine and closed.
[[nodiscard]] int ClientQuiCede(const ACTIVITECLIENT* clients, int n, int64_t maintenantMs,
                                int64_t silenceMaxMs = kSilenceMaxClientMs);
// The one line a newcomer gets when every slot is taken, LF included: an error as SYSTem:ERRor?
// gives it, -321 "serveur plein", so that a query's read fails at once with the reason.
[[nodiscard]] std::string LigneServeurPlein();
