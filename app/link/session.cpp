#include "link/session.h"

#include <cstdio>
#include <cstring>

#include "system/clock.h"
#include "system/comm.h"
#include "system/sysinfo.h"
#include "tressel/tressel.h"

namespace {

void NoteRelecture(SESSION& s, const SORTIEALIM& sortie) {
    if (s.lectureValide) NoteValeurRelue(s.derniere, sortie);
}

void Journal(const SESSION& s, const char* texte) {
    if (s.reactions != nullptr && s.reactions->journal != nullptr)
        s.reactions->journal(s.contexte, texte);
}

// Without a front end that says otherwise, a refusal is read back.
bool RefusDit(SESSION& s, SORTIEALIM& sortie, bool evenement) {
    if (s.reactions == nullptr || s.reactions->refus == nullptr) return true;
    return s.reactions->refus(s.contexte, sortie, evenement);
}

void ConsigneVue(SESSION& s, SORTIEALIM& sortie) {
    if (s.reactions != nullptr && s.reactions->consigne != nullptr)
        s.reactions->consigne(s.contexte, sortie);
}

}  // namespace

void RegleLigne(HANDLE port, const REGLAGESLIGNE& reglages, DCB& dcb, COMMTIMEOUTS& delais) {
    GetCommState(port, &dcb);
    dcb.DCBlength = sizeof(DCB);
    AppliqueReglages(dcb, reglages);
    SetCommState(port, &dcb);
    GetCommTimeouts(port, &delais);
    FixeTimeOutsEchange(delais);
    SetCommTimeouts(port, &delais);
}

void FixeTimeOutsEchange(COMMTIMEOUTS& t) {
    t.ReadIntervalTimeout = kTimeOutEchangeMs;
    t.ReadTotalTimeoutConstant = kTimeOutEchangeMs;
    t.WriteTotalTimeoutConstant = kTimeOutEchangeMs;
}

bool EstBavardage(const TAMPONECHANGE& t, int64_t dureeMs) {
    if (dureeMs < TRESSEL_ANSWER_TOTAL_MS) return false;
    const std::size_t n = strnlen(t.texte, sizeof t.texte);
    return n == 0 || t.texte[n - 1] != '>';
}

bool ConsigneDEvenement(ETATALIM& etat, const EVENEMENT& e, CONSIGNEEVENEMENT& c) {
    // A file may hold any value: no overflow on negating it.
    switch (e.Sortie) {
        case 'A':
            c.sortie = &etat.SortieA;
            c.signe = c.sortie->Signe;
            c.valeur = e.Signe == '-' ? -int64_t{e.Valeur} : e.Valeur;
            break;
        case 'B':
        case 'C':
            // Taken by the record only once the supply accepts the setpoint: a skipped or
            // refused event leaves the held state as the supply has it.
            c.sortie = e.Sortie == 'B' ? &etat.SortieB : &etat.SortieC;
            c.signe = e.Signe;
            c.valeur = e.Valeur;
            break;
        default:
            return false;
    }
    const bool signeValide = e.Signe == '+' || e.Signe == '-';
    c.dansLimites = signeValide && c.valeur >= -kLimiteConsigne && c.valeur <= kLimiteConsigne;
    return true;
}

void EchangeSession(SESSION& s, TAMPONECHANGE& t, COMMANDE commande, bool journaliseVide) {
    Journal(s, t.texte);
    const TAMPONECHANGE envoye = t;
    const int64_t debut = MonotonicMs();
    SendDataComm(t.texte, commande.nbCaracteres, commande.reserve, s.port);
    const bool bavardage = EstBavardage(t, MonotonicMs() - debut);
    // The log shows what came; the answer is judged without a late echo in front of it.
    if (journaliseVide || !EstVide(t)) Journal(s, t.texte);
    // Every caller then treats it as a silent line, which is what it is for the program.
    if (bavardage) t.texte[0] = 0;
    RetireEchoTardif(t, envoye.texte, commande.nbCaracteres);
}

int IdentifieSession(SESSION& s) {
    TAMPONECHANGE t;
    FormeIdentifie(t);
    EchangeSession(s, t, kCmdIdentifie, false);
    if (EstVide(t)) return s.perdue = true, kLiaisonPerdue;
    IdentiteDe(t, s.identite);
    return kFait;
}

int OuvreSession(SESSION& s, const char* port) {
    const volatile sig_atomic_t* const interruption = s.interruption;
    const REACTIONSLIEN* const reactions = s.reactions;
    void* const contexte = s.contexte;
    s = SESSION{};
    s.interruption = interruption;
    s.reactions = reactions;
    s.contexte = contexte;
    const auto interrompue = [&s] { return s.interruption != nullptr && *s.interruption != 0; };
    InitialiseEtatAlim(s.etat);
    ValideEtatTenu(s.etat);
    DCB dcb{};
    s.port = OpenSerialPort(port, dcb);
    if (s.port == nullptr || s.port == INVALID_HANDLE_VALUE) {
        s.port = nullptr;
        return -1;
    }
    COMMTIMEOUTS to{};
    GetCommTimeouts(s.port, &to);
    FixeTimeOutsEchange(to);
    SetCommTimeouts(s.port, &to);

    if (interrompue()) return kConnexionInterrompue;
    if (IdentifieSession(s) != kFait) return kLiaisonPerdue;
    for (SORTIEALIM* sortie : Sorties(s.etat)) {
        if (interrompue()) return kConnexionInterrompue;
        if (LitSortieSession(s, *sortie) != kFait) return kLiaisonPerdue;
    }

    if (interrompue()) return kConnexionInterrompue;
    if (LitSelectionSession(s) != kFait) return kLiaisonPerdue;

    if (interrompue()) return kConnexionInterrompue;
    return VerrouilleALaConnexion(s);
}

int VerrouilleALaConnexion(SESSION& s) {
    TAMPONECHANGE t;
    FormeLitVerrou(t);
    EchangeSession(s, t, kCmdLitVerrou);
    if (EstReponse(t, kRepDeverrouille)) {
        FormeVerrou(t);
        EchangeSession(s, t, kCmdVerrou);  // not examined
    } else if (!EstReponse(t, kRepVerrouille)) {
        return s.perdue = true, kLiaisonPerdue;
    }
    return kFait;
}

int EcritSelectionSession(SESSION& s) {
    TAMPONECHANGE t;
    FormeEcritSelection(t, s.etat);
    EchangeSession(s, t, kCmdEcritSelection);
    if (LitReponseSelection(t, s.etat.Selection)) return s.perdue = true, kLiaisonPerdue;
    return kFait;
}

int LitSelectionSession(SESSION& s) {
    TAMPONECHANGE t;
    FormeLitSelection(t, s.etat);
    EchangeSession(s, t, kCmdLitSelection);
    char lettre = s.etat.Selection;
    if (LitReponseSelection(t, lettre)) return s.perdue = true, kLiaisonPerdue;
    s.etat.Selection = lettre;
    s.etat.SortieSelect.Nom[0] = lettre;
    return kFait;
}

int LitSortieSession(SESSION& s, SORTIEALIM& sortie) {
    s.lectureValide = false;
    if (SortieDeLettre(s.etat, sortie.Nom[0]) == nullptr) return kArrete;
    TAMPONECHANGE t;
    FormeLitSortie(t, sortie);
    EchangeSession(s, t, kCmdLitSortie);
    if (EstVide(t)) return s.perdue = true, kLiaisonPerdue;
    if (EstReponse(t, kRepErreurLecture)) return kFait;
    if (EstReponse(t, kRepCourtCircuit)) {
        // The flags are recorded; only a query that gets no answer means the link is gone.
        return LitCourtCircuitSession(s);
    }
    // Junk is no reading: the held sign and value stay what they were.
    s.lectureValide = NoteLectureSortie(s.etat, sortie, t);
    if (s.lectureValide) s.lues[sortie.Nom[0] - 'A'] = true;
    return kFait;
}

int EnvoieConsigneSession(SESSION& s, SORTIEALIM& sortie, char signe, uint32_t valeur) {
    TAMPONECHANGE t;
    // A sign byte that is no sign is refused as a value out of range is: unsent.
    const bool forme = FormeConsigne(t, sortie.Nom[0], signe, valeur);
    s.derniere = IssueDecidee(ISSUEEVENEMENT::HorsLimites);
    if (forme && valeur <= kLimiteConsigne) {
        EchangeSession(s, t, kCmdConsigne);
        if (EstVide(t) || EstReponse(t, kRepErreurLecture)) {
            s.derniere.issue = ISSUEEVENEMENT::LiaisonPerdue;
            return s.perdue = true, kLiaisonPerdue;
        }
        if (EstReponse(t, kRepCourtCircuit)) {
            s.derniere.issue = ISSUEEVENEMENT::CourtCircuit;
            ConsigneVue(s, sortie);
            return kArrete;
        }
        s.derniere.issue =
            EstReponse(t, kRepDepassement) ? ISSUEEVENEMENT::Refuse : ISSUEEVENEMENT::Accepte;
    }
    const bool accepte = s.derniere.issue == ISSUEEVENEMENT::Accepte;
    if (accepte) {
        sortie.Signe = signe;
        sortie.Valeur = valeur;
    } else if (!RefusDit(s, sortie, false)) {
        return kArrete;
    }
    // Accepted or refused, the record then holds what the supply reports.
    const int relu = LitSortieSession(s, sortie);
    NoteRelecture(s, sortie);
    if (relu == kLiaisonPerdue) {
        // Whatever the supply said of the setpoint, nobody knows what it holds now.
        s.derniere.issue = ISSUEEVENEMENT::LiaisonPerdue;
        return kLiaisonPerdue;
    }
    ConsigneVue(s, sortie);
    return accepte ? kFait : kArrete;
}

int AppliqueEvenementSession(SESSION& s, const EVENEMENT& e) {
    CONSIGNEEVENEMENT c{};
    if (!ConsigneDEvenement(s.etat, e, c)) {
        s.derniere = IssueDecidee(ISSUEEVENEMENT::Saute);
        return kFait;
    }
    if (!c.dansLimites) {
        s.derniere = IssueDecidee(ISSUEEVENEMENT::HorsLimites);
        if (!RefusDit(s, *c.sortie, true)) {
            s.derniere = IssueDecidee(ISSUEEVENEMENT::Saute);
            return kFait;
        }
        const int relu = LitSortieSession(s, *c.sortie);
        NoteRelecture(s, *c.sortie);
        return relu == kLiaisonPerdue ? kLiaisonPerdue : kArrete;
    }
    // Handed on unsigned: a negative value for A arrives far above the limit and is refused.
    return EnvoieConsigneSession(s, *c.sortie, c.signe, static_cast<uint32_t>(c.valeur));
}

bool LibereClavierSession(SESSION& s) {
    TAMPONECHANGE t;
    FormeLitVerrou(t);
    EchangeSession(s, t, kCmdLitVerrou);
    if (EstReponse(t, kRepVerrouille)) {
        FormeVerrou(t);
        EchangeSession(s, t, kCmdVerrou);
    }
    return EstReponse(t, kRepDeverrouille);
}

void FermeSession(SESSION& s) {
    if (s.port != nullptr) CloseHandle(s.port);
    s.port = nullptr;
}

int SelectionneSession(SESSION& s, char lettre) {
    TAMPONECHANGE t;
    FormeSelectionne(t, s.etat.CmdSelection, lettre);
    EchangeSession(s, t, kCmdSelectionne);  // judged by the read-back
    if (LitSelectionSession(s) != kFait) return kLiaisonPerdue;
    if (s.reactions != nullptr && s.reactions->selection != nullptr)
        s.reactions->selection(s.contexte);
    if (LitSortieSession(s, s.etat.SortieSelect) == kLiaisonPerdue) return kLiaisonPerdue;
    return s.etat.Selection == lettre ? kFait : kArrete;
}

int MemoriseSession(SESSION& s, char lettre) {
    TAMPONECHANGE t;
    FormeMemorise(t, lettre);
    EchangeSession(s, t, kCmdMemorise);
    if (EstVide(t)) return s.perdue = true, kLiaisonPerdue;
    return EstReponse(t, kRepErreurSelection) ? kArrete : kFait;
}

namespace {

// The lock state an answer of "v?" or "v" gives; anything else means the supply is gone.
int LitEtatVerrou(SESSION& s, const TAMPONECHANGE& t, bool& verrouille) {
    if (EstReponse(t, kRepVerrouille))
        verrouille = true;
    else if (EstReponse(t, kRepDeverrouille))
        verrouille = false;
    else
        return s.perdue = true, kLiaisonPerdue;
    return kFait;
}

}  // namespace

int LitVerrouSession(SESSION& s, bool& verrouille) {
    TAMPONECHANGE t;
    FormeLitVerrou(t);
    EchangeSession(s, t, kCmdLitVerrou);
    return LitEtatVerrou(s, t, verrouille);
}

int VerrouilleSession(SESSION& s, bool verrouiller) {
    bool verrouille = false;
    if (LitVerrouSession(s, verrouille) != kFait) return kLiaisonPerdue;
    if (verrouille == verrouiller) return kFait;
    if (BasculeVerrouSession(s, verrouille) != kFait) return kLiaisonPerdue;
    return verrouille == verrouiller ? kFait : kArrete;
}

int BasculeVerrouSession(SESSION& s, bool& verrouille) {
    // "v" toggles and answers the new state.
    TAMPONECHANGE t;
    FormeVerrou(t);
    EchangeSession(s, t, kCmdVerrou);
    return LitEtatVerrou(s, t, verrouille);
}

int LitCourtCircuitSession(SESSION& s) {
    TAMPONECHANGE t;
    FormeCourtCircuit(t);
    EchangeSession(s, t, kCmdCourtCircuit);
    // An empty answer is no known one: the flags stay as they were.
    s.codeCourtCircuit = NoteCourtCircuit(s.etat, t);
    if (EstVide(t)) return s.perdue = true, kLiaisonPerdue;
    return kFait;
}
