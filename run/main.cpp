// ondral-run: plays a sequence file to the supply without a window, on the same link and the
// same runner's rules as the sequence window, each event at its planned moment from the start;
// or, with --scpi, holds the link open and serves SCPI commands until a signal.
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ciblesession.h"
#include "deroule.h"
#include "link/confcom.h"
#include "link/session.h"
#include "options.h"
#include "rapportfichier.h"
#include "remote/transport.h"
#include "sequence/rapport.h"
#include "sequence/temps.h"
#include "system/clock.h"
#include "system/comm.h"
#include "system/messagebox.h"
#include "system/sysinfo.h"

namespace {

constexpr int kStatutFait = 0;
constexpr int kStatutUsage = 1;
constexpr int kStatutLiaison = 2;
constexpr int kStatutRefus = 3;  // also a short circuit that stopped the run
constexpr int kStatutRapportIncomplet = 4;
constexpr int kStatutInterrompu = 130;

// Every signal that ends a run the way SIGTERM does: the terminal closed or an ssh session
// dropped (SIGHUP), the terminal's quit key (SIGQUIT).
constexpr int kSignauxArret[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The longest single sleep: a signal that lands just before a sleep is seen this late at most.
constexpr int64_t kTrancheSommeilMs = 200;

volatile sig_atomic_t signalRecu = 0;

void SurSignal(int) { signalRecu = 1; }

void Message(const std::string& texte) { std::fprintf(stderr, "ondral-run: %s\n", texte.c_str()); }

// The line library's own box would only say that the open failed; the message here says why.
int BoiteSilencieuse(HWND, const char*, const char*, UINT type) {
    return MessageBoxDefaultResult(type);
}

void InstalleSignaux() {
    struct sigaction sa {};
    sa.sa_handler = SurSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a sleep ends at once; an exchange retries and finishes
    for (int signal : kSignauxArret) sigaction(signal, &sa, nullptr);
    // `ondral-run f.csv | tee run.csv` interrupted from the terminal loses its reader first: the
    // run must still free the keypad and write its report.
    signal(SIGPIPE, SIG_IGN);
}

struct AFFICHAGE {
    bool terminal = false;
    int nombre = 0;
    long boucle = 1;
    int64_t debutMs = 0;
    int ligne = 0;
    long cycle = 1;
    int64_t retardMaxMs = 0;
    bool ligneOuverte = false;
};

void Progression(AFFICHAGE& a) {
    if (!a.terminal) return;
    char cycle[48];
    if (a.boucle == 0)
        std::snprintf(cycle, sizeof cycle, "%ld", a.cycle);
    else
        std::snprintf(cycle, sizeof cycle, "%ld/%ld", a.cycle, a.boucle);
    const double ecoule = static_cast<double>(MonotonicMs() - a.debutMs) / 1000.0;
    std::printf("\r\033[Kévénement %d/%d, cycle %s, écoulé %.1f s, retard max %" PRId64 " ms",
                a.ligne, a.nombre, cycle, ecoule, a.retardMaxMs);
    std::fflush(stdout);
    a.ligneOuverte = true;
}

void FermeLigne(AFFICHAGE& a) {
    if (a.ligneOuverte) std::printf("\n");
    a.ligneOuverte = false;
}

// Sleeps on the monotonic clock until `echeanceMs`; false when a signal came first.
bool AttendJusqua(int64_t echeanceMs, AFFICHAGE& affichage) {
    for (;;) {
        if (signalRecu) return false;
        const int64_t maintenant = MonotonicMs();
        if (maintenant >= echeanceMs) return true;
        const int64_t cible = echeanceMs - maintenant > kTrancheSommeilMs
                                  ? maintenant + kTrancheSommeilMs
                                  : echeanceMs;
        const timespec ts{static_cast<time_t>(cible / 1000),
                          static_cast<long>(cible % 1000) * 1000000};
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
        if (cible != echeanceMs) Progression(affichage);
    }
}

// The port to open and what to call it in messages.
struct PORTRUN {
    std::string ouvert;   // "Com1:" ... "Com4:"; a device path is opened as Com1:
    std::string nom;      // as the user gave it: --port's text, or confcom.dat's name
    bool chemin = false;  // --port gave a device path
};

std::string ConfComCherche() {
    char dossier[4096];
    if (getcwd(dossier, sizeof dossier) == nullptr) return std::string(kFichierConfCom);
    std::string d = dossier;
    if (d.empty() || d.back() != '/') d += '/';
    return d + kFichierConfCom;
}

// The port to open: a "ComN:" name as it is, a device path through ONDRAL_COM1, else the one
// confcom.dat names. False with a message when there is none.
bool NomDuPort(const OPTIONSRUN& o, PORTRUN& port) {
    port = PORTRUN{};
    if (!o.port.empty()) {
        const std::string& p = o.port;
        port.nom = o.portDonne.empty() ? p : o.portDonne;
        // LitOptions leaves "ComN:" names in their own spelling, 1 to 4 only.
        if (p.size() == 5 && p.compare(0, 3, "Com") == 0 && p[4] == ':') {
            port.ouvert = p;
        } else {
            setenv("ONDRAL_COM1", p.c_str(), 1);
            port.ouvert = "Com1:";
            port.chemin = true;
        }
        return true;
    }
    CONFCOM conf{};
    if (!LitFichierConfCom(conf)) {
        Message("aucun port : ni --port ni " + ConfComCherche() +
                " (confcom.dat est lu dans le dossier de travail)");
        return false;
    }
    char nom[kLongueurNomPort + 1] = {};
    std::memcpy(nom, conf.Port, kLongueurNomPort);
    if (nom[0] == 0) {
        Message(ConfComCherche() + " ne nomme aucun port ; le donner avec --port");
        return false;
    }
    port.ouvert = nom;
    port.nom = nom;
    return true;
}

void MessagePortFerme(const PORTRUN& port) {
    const std::string chemin = ResolveCommPortName(port.ouvert.c_str());
    struct stat st {};
    // A path is named once; a port name with the device it stands for.
    const std::string nom = port.chemin ? port.nom : port.nom + " (" + chemin + ")";
    if (chemin.empty())
        Message("« " + port.nom + " » de " + ConfComCherche() +
                " n'est pas un nom de port (Com1: à Com4:)");
    else if (stat(chemin.c_str(), &st) != 0)
        Message("impossible d'ouvrir le port " + nom + " : il n'existe pas");
    else
        Message("impossible d'ouvrir le port " + nom +
                " : il est tenu par un autre programme, ou ce n'est pas un port série");
}

void MessagePerte(const std::string& ou) {
    Message("L'alimentation n'est pas connectée ! Vérifier les connections (" + ou + ")");
}

int Verifie(const SEQUENCERUN& seq, long boucle) {
    const bool absolu = seq.mode == kModeAbsolu;
    std::printf("%d événements, mode %s\n", seq.nombre, absolu ? "absolu" : "relatif");
    for (int i = 0; i < seq.nombre; ++i) {
        const EVENEMENT& e = seq.liste[i];
        const int64_t temps = absolu ? HeureDuJourMs(e) : DureeEvenementMs(e, false);
        const int64_t v = e.Valeur;
        std::printf("%4d  %s  %c  %c%" PRId64 ".%" PRId64 " V\n", e.NoLigne,
                    TexteDuree(temps).c_str(), e.Sortie, e.Signe, v / 10, v % 10);
    }
    const int64_t duree = DureeRunMs(seq, boucle);
    if (duree < 0) {
        std::printf("Durée totale : sans fin (--boucle 0)\n");
    } else if (absolu) {
        // From now: the wait for the first event's time, then the times one after the other.
        SYSTEMTIME h;
        GetLocalTime(&h);
        const int64_t maintenant = HeureDuJourMs(h);
        std::vector<int64_t> attentes(static_cast<std::size_t>(seq.nombre));
        AttentesAbsolues(seq, maintenant, attentes.data());
        std::printf("%s", AvisAbsolu(seq, maintenant).c_str());
        std::printf("Durée totale : %s, dont %s d'attente du premier événement\n",
                    TexteDuree(attentes[0] + duree).c_str(), TexteDuree(attentes[0]).c_str());
    } else {
        std::printf("Durée totale : %s\n", TexteDuree(duree).c_str());
    }
    return kStatutFait;
}

// The run's report columns: how long it was held before each row, and a loop's cycle.
COLONNESRAPPORT ColonnesRun(const OPTIONSRUN& o) {
    COLONNESRAPPORT c;
    c.retenu = true;
    c.cycle = o.boucle != 1;
    return c;
}

// Plays the list from now on: relative mode at the planned moments counted from the start,
// absolute mode at each event's time of day. kStatutFait, or how it stopped. Each row goes to
// the report file as it comes; a failed write there is said once and the run goes on.
int Deroule(SESSION& s, const SEQUENCERUN& sequence, const OPTIONSRUN& o, RAPPORTCYCLE& rapport,
            RAPPORTFICHIER& fichier, AFFICHAGE& affichage, std::size_t& refus) {
    int statut = kStatutFait;
    const COLONNESRAPPORT colonnes = ColonnesRun(o);
    if (!affichage.terminal)
        std::printf("%s\n", ConvertitCsv(EnteteCsvRapport(colonnes), o.csv).c_str());
    DEROULEMENTRUN d;
    CommenceDeroulement(d, sequence, o.boucle != 1);
    affichage.debutMs = d.chrono.debutMs;
    for (;;) {
        if (!AttendJusqua(EcheanceDeroulement(d, sequence), affichage)) {
            statut = kStatutInterrompu;
            break;
        }
        const PASDEROULEMENT pas = AvanceDeroulement(d, s, sequence);
        if (pas.applique >= 0) {
            const LIGNERAPPORT& l = pas.ligne;
            rapport.Ajoute(l);
            std::string erreur;
            if (!AjouteRapportFichier(fichier, l, erreur)) {
                FermeLigne(affichage);
                Message(erreur);
            }
            if (l.issue != ISSUEEVENEMENT::Accepte) ++refus;
            const int64_t retard = l.envoyeMs - l.prevuMs;
            if (rapport.Nombre() == 1 || retard > affichage.retardMaxMs)
                affichage.retardMaxMs = retard;
            affichage.ligne = sequence.liste[pas.applique].NoLigne;
            if (affichage.terminal) {
                Progression(affichage);
            } else {
                std::printf("%s\n", ConvertitCsv(LigneCsvRapport(l, colonnes), o.csv).c_str());
                std::fflush(stdout);
            }
        }
        if (pas.code == kLiaisonPerdue) {
            FermeLigne(affichage);
            MessagePerte("ligne " + std::to_string(affichage.ligne) + " de " + o.fichier);
            statut = kStatutLiaison;
            break;
        }
        if (pas.fin) break;
        // As the window stops on a short circuit's box: driving the other outputs on, or
        // retrying the shorted one every cycle, is what a bench left alone must not do.
        if (pas.applique >= 0 && pas.ligne.issue == ISSUEEVENEMENT::CourtCircuit &&
            !o.continueCourtCircuit) {
            FermeLigne(affichage);
            Message(std::string("court-circuit sur la sortie ") + pas.ligne.sortie + ", ligne " +
                    std::to_string(affichage.ligne) + " de " + o.fichier + " : déroulement arrêté");
            ArreteDeroulement(d);
            statut = kStatutRefus;
            break;
        }
        if (d.automate.RepriseBoucle == 1) {
            if (o.boucle > 0 && d.cycle > o.boucle) {
                ArreteDeroulement(d);
                break;
            }
            affichage.cycle = d.cycle;
        }
    }
    return statut;
}

// The final state's setpoints in the order A, B, C, each through the event checks. False when
// the link was lost on the way.
bool AppliqueEtatFinal(SESSION& s, const ETATFINAL& final, std::size_t& refus) {
    for (int i = 0; i < 3 && !s.perdue; ++i) {
        if (!final.donne[i]) continue;
        if (AppliqueEvenementSession(s, final.evenement[i]) == kLiaisonPerdue) {
            MessagePerte("état final");
            return false;
        }
        if (s.derniere.issue != ISSUEEVENEMENT::Accepte) {
            ++refus;
            Message(std::string("état final : ") + final.evenement[i].Sortie + " " +
                    MotIssue(s.derniere.issue));
        }
    }
    return !s.perdue;
}

// Why the SCPI port could not be listened on, in French (the system's own text would not be).
std::string RaisonEcoute(ISSUEECOUTE issue, const std::string& adresse, uint16_t port, int erreur) {
    if (issue == ISSUEECOUTE::AdresseInvalide)
        return "« " + adresse + " » n'est pas une adresse IP (127.0.0.1, ::1, 0.0.0.0...)";
    const std::string lieu = adresse + ", port " + std::to_string(port);
    switch (issue) {
        case ISSUEECOUTE::PortPris:
            return lieu + " : déjà pris par un autre programme";
        case ISSUEECOUTE::PortInterdit:
            return lieu + " : refusé (un port sous 1024 demande les droits d'administrateur)";
        case ISSUEECOUTE::AdresseAbsente:
            return lieu + " : cette adresse n'est pas celle d'une interface de cette machine";
        default:
            return lieu + " : le système refuse d'y écouter (erreur " + std::to_string(erreur) +
                   ")";
    }
}

// --scpi: the port held open and the keypad locked while SCPI commands are served, until a
// signal. The TCP port is taken before the serial one, so a port in use sends nothing.
int ServeScpi(const OPTIONSRUN& o) {
    std::string erreur;
    auto sequence = std::make_unique<SEQUENCERUN>();
    const bool avecProgramme = !o.programme.empty();
    if (avecProgramme && !ChargeSequenceRun(o.programme, 1, false, *sequence, erreur)) {
        Message(erreur);
        return kStatutUsage;
    }
    PORTRUN port;
    if (!NomDuPort(o, port)) return kStatutUsage;

    SESSION s;
    CIBLESESSION cible(s, avecProgramme ? sequence.get() : nullptr);
    TRANSPORTSCPI serveur(cible);
    serveur.RegleJournal([](const std::string& texte) { Message("serveur SCPI : " + texte); });
    const ISSUEECOUTE ecoute = serveur.Ecoute(o.adresseScpi, o.portScpi);
    if (ecoute != ISSUEECOUTE::Faite) {
        Message("serveur SCPI : " +
                RaisonEcoute(ecoute, o.adresseScpi, o.portScpi, serveur.ErreurEcoute()));
        return kStatutUsage;
    }
    if (!EstAdresseLocale(serveur.Adresse()))
        Message("attention : le serveur SCPI écoute sur " + serveur.Point() +
                ", il est ouvert au réseau : quiconque joint cette adresse commande "
                "l'alimentation, sans authentification");

    InstalleSignaux();
    SetMessageBoxHandler(BoiteSilencieuse);
    // A signal during the connect stops it after the exchange in progress.
    s.interruption = &signalRecu;
    const int ouverture = OuvreSession(s, port.ouvert.c_str());
    if (ouverture == kConnexionInterrompue) {
        FermeSession(s);
        Message("interrompu pendant la connexion");
        return kStatutInterrompu;
    }
    if (ouverture < 0) {
        MessagePortFerme(port);
        return kStatutLiaison;
    }
    // From here the signals are taken only inside the wait, so none slips between the loop's
    // test and the wait, and no exchange is cut short by one; one that came before is seen by
    // the loop's first test.
    sigset_t arret, attente;
    sigemptyset(&arret);
    for (int signal : kSignauxArret) sigaddset(&arret, signal);
    sigprocmask(SIG_BLOCK, &arret, &attente);
    for (int signal : kSignauxArret) sigdelset(&attente, signal);
    if (ouverture != kFait) {
        MessagePerte("à la connexion");
        FermeSession(s);
        return kStatutLiaison;
    }
    std::printf("SCPI %s\n", serveur.Point().c_str());
    std::fflush(stdout);

    while (signalRecu == 0) {
        const int64_t echeance = cible.Echeance();
        int64_t delai = -1;
        if (echeance != kJamais) {
            const int64_t reste = echeance - MonotonicMs();
            delai = reste > 0 ? reste : 0;
        }
        if (serveur.Passe(delai, &attente).interrompu) continue;
        cible.AvanceProgramme();
        // Nothing can be sent any more: once the last client has read its errors, the program
        // ends so that whatever supervises it can connect again.
        if (cible.Perdue() && serveur.NombreClients() == 0) {
            Message("liaison perdue et plus aucun client : fin du serveur SCPI");
            break;
        }
    }
    serveur.Ferme();
    int statut = kStatutFait;
    if (s.perdue) {
        statut = kStatutLiaison;
    } else if (!LibereClavierSession(s)) {
        MessagePerte("en libérant le clavier");
        statut = kStatutLiaison;
    }
    FermeSession(s);
    return statut;
}

}  // namespace

int main(int argc, char** argv) {
    OPTIONSRUN o;
    std::string erreur;
    if (!LitOptions(argc, argv, o, erreur)) {
        Message(erreur);
        std::fprintf(stderr, "%s", TexteAide());
        return kStatutUsage;
    }
    if (o.aide) {
        std::printf("%s", TexteAide());
        return kStatutFait;
    }
    if (o.scpi) return ServeScpi(o);
    ETATFINAL final;
    if (!o.etatFinal.empty() && !LitEtatFinal(o.etatFinal, final, erreur)) {
        Message(erreur);
        return kStatutUsage;
    }
    auto seq = std::make_unique<SEQUENCERUN>();
    if (!ChargeSequenceRun(o.fichier, o.boucle, o.boucleDonnee, *seq, erreur)) {
        Message(erreur);
        return kStatutUsage;
    }
    if (o.verifie) return Verifie(*seq, o.boucle);

    PORTRUN port;
    if (!NomDuPort(o, port)) return kStatutUsage;
    // Before the port: a report that cannot be written is known while nothing has been sent.
    RAPPORTFICHIER fichier;
    if (!o.rapport.empty() &&
        !OuvreRapportFichier(fichier, o.rapport, o.fichier, ColonnesRun(o), o.csv, erreur)) {
        Message(erreur);
        return kStatutUsage;
    }
    InstalleSignaux();
    SetMessageBoxHandler(BoiteSilencieuse);

    SESSION s;
    s.interruption = &signalRecu;
    const int ouverture = OuvreSession(s, port.ouvert.c_str());
    if (ouverture < 0 && ouverture != kConnexionInterrompue) {
        MessagePortFerme(port);
        static_cast<void>(FermeRapportFichier(fichier, erreur));
        return kStatutLiaison;
    }

    AFFICHAGE affichage;
    affichage.terminal = isatty(STDOUT_FILENO) == 1;
    affichage.nombre = seq->nombre;
    affichage.boucle = o.boucle;
    RAPPORTCYCLE rapport;
    int statut = kStatutFait;
    std::size_t refus = 0;
    if (ouverture == kConnexionInterrompue) {
        // Stopped before the keypad was locked: there is nothing to free.
        statut = kStatutInterrompu;
    } else if (ouverture != kFait) {
        MessagePerte("à la connexion");
        statut = kStatutLiaison;
    } else {
        statut = Deroule(s, *seq, o, rapport, fichier, affichage, refus);
        FermeLigne(affichage);
        // As closing the window does; then the final state.
        if (statut != kStatutLiaison) {
            LibereClavierSession(s);
            if (!AppliqueEtatFinal(s, final, refus) && statut != kStatutInterrompu)
                statut = kStatutLiaison;
        }
    }
    FermeSession(s);

    const std::string resume = TexteResume(ResumeRapport(rapport));
    if (affichage.terminal)
        std::printf("%s\n", resume.c_str());
    else
        std::fprintf(stderr, "%s\n", resume.c_str());
    if (statut == kStatutInterrompu) Message("interrompu");
    if (statut == kStatutFait && refus > 0) statut = kStatutRefus;
    if (!FermeRapportFichier(fichier, erreur)) Message(erreur);
    // A report cut short is no proof of the run: that outranks everything but a lost link.
    if (fichier.enPanne && statut != kStatutLiaison) statut = kStatutRapportIncomplet;
    return statut;
}
