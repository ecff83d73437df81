#include "sequence/rapport.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "sequence/temps.h"
#include "system/clock.h"

namespace {

// Tenths of a volt as volts with one decimal and a point: -75 is "-7.5", 3 is "0.3".
std::string Volts(int32_t dixiemes) {
    const int64_t v = dixiemes;
    const int64_t a = v < 0 ? -v : v;
    char texte[32];
    std::snprintf(texte, sizeof texte, "%s%" PRId64 ".%" PRId64, v < 0 ? "-" : "", a / 10, a % 10);
    return texte;
}

}  // namespace

void RAPPORTCYCLE::Efface() {
    lignes_.clear();
    debut_ = 0;
    perdues_ = 0;
}

void RAPPORTCYCLE::Ajoute(const LIGNERAPPORT& ligne) {
    if (lignes_.size() < kCapacite) {
        lignes_.push_back(ligne);
        return;
    }
    lignes_[debut_] = ligne;
    debut_ = (debut_ + 1) % kCapacite;
    ++perdues_;
}

const LIGNERAPPORT& RAPPORTCYCLE::Ligne(std::size_t i) const {
    return lignes_[(debut_ + i) % lignes_.size()];
}

RESUMERAPPORT ResumeRapport(const RAPPORTCYCLE& rapport) {
    RESUMERAPPORT r{rapport.Nombre(), 0, 0.0, 0, 0};
    double somme = 0;
    for (std::size_t i = 0; i < rapport.Nombre(); ++i) {
        const LIGNERAPPORT& l = rapport.Ligne(i);
        const int64_t retard = l.envoyeMs - l.prevuMs;
        if (i == 0 || retard > r.retardMaxMs) r.retardMaxMs = retard;
        somme += static_cast<double>(retard);
        if (l.issue != ISSUEEVENEMENT::Accepte) ++r.refuses;
    }
    if (r.evenements > 0) {
        r.retardMoyenMs = somme / static_cast<double>(r.evenements);
        r.retenuMs = rapport.Ligne(rapport.Nombre() - 1).retenuMs;
    }
    return r;
}

ISSUEAPPLICATION IssueDecidee(ISSUEEVENEMENT issue) {
    ISSUEAPPLICATION i{};
    i.issue = issue;
    i.ecritMs = MonotonicMs();
    GetLocalTime(&i.heure);
    return i;
}

void NoteValeurRelue(ISSUEAPPLICATION& issue, const SORTIEALIM& sortie) {
    issue.relu = true;
    const int32_t v = static_cast<int32_t>(std::min<uint32_t>(sortie.Valeur, INT32_MAX));
    issue.valeurRelue = sortie.Signe == '-' ? -v : v;
}

CHRONORAPPORT CommenceChrono(int64_t maintenantMs, const SYSTEMTIME& heure) {
    return {maintenantMs, HeureDuJourMs(heure), 0, 0};
}

LIGNERAPPORT LigneEvenement(CHRONORAPPORT& chrono, const EVENEMENT& e, bool absolu, int32_t dureeMs,
                            const ISSUEAPPLICATION& issue) {
    LIGNERAPPORT l{};
    l.ligne = e.NoLigne;
    l.sortie = e.Sortie;
    const int64_t v = e.Valeur;
    l.valeur = static_cast<int32_t>(e.Signe == '-' ? -v : v);
    if (absolu) {
        // Fields a file may hold are not checked here: the row says what was planned.
        l.prevuMs = HeureDuJourMs(e) - chrono.debutJourMs;
    } else {
        l.prevuMs = chrono.prochainPrevuMs;
        chrono.prochainPrevuMs += dureeMs;
    }
    l.envoyeMs = issue.ecritMs - chrono.debutMs;
    l.heure = issue.heure;
    l.issue = issue.issue;
    l.relu = issue.relu;
    l.valeurRelue = issue.valeurRelue;
    l.retenuMs = chrono.retenuMs;
    l.cycle = 1;
    return l;
}

std::string TexteResume(const RESUMERAPPORT& resume) {
    char texte[160];
    std::snprintf(texte, sizeof texte,
                  "%zu événements, retard max %" PRId64 " ms, moyen %.1f ms, %zu refusés",
                  resume.evenements, resume.retardMaxMs, resume.retardMoyenMs, resume.refuses);
    std::string t = texte;
    if (resume.retenuMs > 0) t += ", retenu " + std::to_string(resume.retenuMs) + " ms";
    return t;
}

const char* MotIssue(ISSUEEVENEMENT issue) {
    switch (issue) {
        case ISSUEEVENEMENT::Accepte:
            return "accepte";
        case ISSUEEVENEMENT::Refuse:
            return "refuse";
        case ISSUEEVENEMENT::CourtCircuit:
            return "court-circuit";
        case ISSUEEVENEMENT::HorsLimites:
            return "hors-limites";
        case ISSUEEVENEMENT::Saute:
            return "saute";
        case ISSUEEVENEMENT::LiaisonPerdue:
            return "liaison-perdue";
    }
    return "?";
}

const char* EnteteCsvRapport() {
    return "ligne;sortie;valeur;prevu_ms;envoye_ms;heure;retard_ms;resultat;relu";
}

std::string LigneCsvRapport(const LIGNERAPPORT& l) {
    // An output byte that is no letter (a damaged file) must not break the line.
    const char sortie = l.sortie >= 'A' && l.sortie <= 'Z' ? l.sortie : '?';
    char heure[16];
    std::snprintf(heure, sizeof heure, "%02u:%02u:%02u.%03u", l.heure.wHour % 100u,
                  l.heure.wMinute % 100u, l.heure.wSecond % 100u, l.heure.wMilliseconds % 1000u);
    char debut[128];
    std::snprintf(debut, sizeof debut, "%" PRId32 ";%c;", l.ligne, sortie);
    char milieu[96];
    std::snprintf(milieu, sizeof milieu, ";%" PRId64 ";%" PRId64 ";%s;%" PRId64 ";%s;", l.prevuMs,
                  l.envoyeMs, heure, l.envoyeMs - l.prevuMs, MotIssue(l.issue));
    return debut + Volts(l.valeur) + milieu + (l.relu ? Volts(l.valeurRelue) : std::string());
}

std::string EnteteCsvRapport(const COLONNESRAPPORT& colonnes) {
    std::string t = EnteteCsvRapport();
    if (colonnes.retenu) t += ";retenu_ms";
    if (colonnes.cycle) t += ";cycle";
    return t;
}

std::string LigneCsvRapport(const LIGNERAPPORT& ligne, const COLONNESRAPPORT& colonnes) {
    std::string t = LigneCsvRapport(ligne);
    if (colonnes.retenu) t += ";" + std::to_string(ligne.retenuMs);
    if (colonnes.cycle) t += ";" + std::to_string(ligne.cycle);
    return t;
}

std::string CsvRapport(const RAPPORTCYCLE& rapport) {
    std::string csv = EnteteCsvRapport();
    csv += '\n';
    for (std::size_t i = 0; i < rapport.Nombre(); ++i) {
        csv += LigneCsvRapport(rapport.Ligne(i));
        csv += '\n';
    }
    return csv;
}
