// The remote command language: the input, after its first byte, comes as a client's bytes cut
// into chunks, each line run on a target that answers every call; the first byte chooses the
// chunk size, whether lines run whole or one exchange at a time, and how the target fails (none, or
// a result of every kind in turn, with details holding quotes, control characters, stray and long
// UTF-8). The whole input is also parsed as one command.
#include "remote/scpi.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "verifie.h"

namespace {

constexpr const char* kDetails[] = {
    "",
    "fenêtre \"Séquence\" ouverte",
    "a\nb\rc\td\x7f",
    "\xff\xc3(\xe2\x82",
    "éééééééééééééééééééééééééééééééééééééééééééé",
};

class CibleFuzz : public CIBLESCPI {
  public:
    explicit CibleFuzz(uint8_t graine) : graine_(graine) {}

    std::string Identite() override {
        return graine_ & 0x10 ? "K;\r\nV\"S\xc3\xa9rie \xc2\xab"
                                "3\xc2\xbb\xff"
                              : "KALVOR";
    }
    std::string Version() override { return "2.1\n"; }
    ISSUESCPI Selectionne(char lettre) override {
        VERIFIE(lettre == 'A' || lettre == 'B' || lettre == 'C');
        return Issue();
    }
    ISSUESCPI Selection(char& lettre) override {
        static constexpr char kLettres[] = {'A', 'B', 'C', 0, '\x7f', 'D', 'C', 'B'};
        lettre = kLettres[(graine_ >> 5) & 7];
        return Issue();
    }
    ISSUESCPI Consigne(char lettre, int32_t) override { return Sortie(lettre); }
    ISSUESCPI ConsigneTenue(char lettre, int32_t& dixiemes) override {
        dixiemes = Valeur();
        return Sortie(lettre);
    }
    ISSUESCPI Mesure(char lettre, int32_t& dixiemes) override {
        dixiemes = Valeur();
        return Sortie(lettre);
    }
    ISSUESCPI CourtCircuit(char lettre, bool& oui) override {
        oui = (compte_ & 1) != 0;
        return Sortie(lettre);
    }
    ISSUESCPI Verrouille(bool) override { return Issue(); }
    ISSUESCPI Verrou(bool& oui) override {
        oui = (compte_ & 2) != 0;
        return Issue();
    }
    ISSUESCPI Memorise() override { return Issue(); }
    ISSUESCPI Programme(bool) override { return Issue(); }
    ISSUESCPI EtatProgramme(bool& marche, int32_t& ligne) override {
        marche = (compte_ & 1) != 0;
        ligne = Valeur();
        return Issue();
    }

    ISSUESCPI Reinitialise() override { return Issue(); }
    ISSUESCPI AutoTest(bool& reussi) override {
        reussi = (compte_ & 1) != 0;
        return Issue();
    }
    ISSUESCPI Limites(char lettre, int32_t& min, int32_t& max, int32_t& defaut) override {
        min = Valeur();
        max = Valeur();
        defaut = Valeur();
        return Sortie(lettre);
    }
    // Conditions that change at every look, every bit in turn.
    CONDITIONSSCPI Conditions() override {
        ++regards_;
        return {static_cast<uint16_t>(regards_ * 0x9e37u), static_cast<uint16_t>(~regards_)};
    }

  private:
    // The language asks about the three outputs only.
    ISSUESCPI Sortie(char lettre) {
        VERIFIE(lettre == 'A' || lettre == 'B' || lettre == 'C');
        // The operations on an output exchange, so lines run in steps.
        if (graine_ & 0x08) ++echanges;
        return Issue();
    }
    int32_t Valeur() {
        static constexpr int32_t kValeurs[] = {0, 125, -75, INT32_MIN, INT32_MAX, -1};
        return kValeurs[compte_ % 6];
    }
    ISSUESCPI Issue() {
        ++compte_;
        if ((graine_ & 1) == 0) return ISSUESCPI::Fait;
        // Every outcome, and one past them.
        const auto issue = static_cast<ISSUESCPI>((compte_ + (graine_ >> 1)) % 12);
        if (issue == ISSUESCPI::Refuse || issue == ISSUESCPI::Conflit)
            detail = kDetails[compte_ % 5];
        return issue;
    }

    uint8_t graine_;
    unsigned compte_ = 0;
    unsigned regards_ = 0;
};

// `<code>,"<text>"` with every quote inside doubled, on one line of ASCII.
bool TexteErreurBienForme(const std::string& t) {
    size_t i = 0;
    if (i < t.size() && t[i] == '-') ++i;
    const size_t chiffres = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    if (i == chiffres || i + 2 > t.size() || t[i] != ',' || t[i + 1] != '"') return false;
    i += 2;
    if (t.size() < i + 1 || t.back() != '"') return false;
    for (size_t k = i; k + 1 < t.size(); ++k) {
        const auto c = static_cast<unsigned char>(t[k]);
        if (c < 0x20 || c == 0x7f) return false;
        if (c == '"') {
            if (k + 2 >= t.size() || t[k + 1] != '"') return false;
            ++k;
        } else if (c >= 0x80) {
            return false;
        }
    }
    return true;
}

void VerifieClient(const CLIENTSCPI& c) {
    VERIFIE(c.file.nombre >= 0 && c.file.nombre <= kTailleFileErreurs);
    VERIFIE(c.file.debut >= 0 && c.file.debut < kTailleFileErreurs);
    VERIFIE(c.longueur <= kLongueurLigneScpi + 1);
}

void VerifieReponse(const std::string& r) {
    if (r.empty()) return;
    VERIFIE(r.back() == '\n');
    VERIFIE(r.find('\n') == r.size() - 1);
    VERIFIE(r.find('\0') == std::string::npos);
    for (char c : r) VERIFIE(static_cast<unsigned char>(c) < 0x80);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto* octets = reinterpret_cast<const char*>(data);
    if (size > 0) {
        COMMANDESCPI m;
        const int16_t e = AnalyseCommande(octets, size, m);
        VERIFIE(e == 0 || e == kScpiSyntaxe || e == kScpiTypeDonnee ||
                e == kScpiParametreInterdit || e == kScpiParametreManquant ||
                e == kScpiEnteteInconnue || e == kScpiHorsLimites || e == kScpiValeurIllegale ||
                e == kScpiSuffixeInvalide || e == kScpiSuffixeInterdit);
        if (e == 0) VERIFIE(m.limite <= kDefaut);
        if (e == 0) {
            VERIFIE(m.sortie == 0 || m.sortie == 'A' || m.sortie == 'B' || m.sortie == 'C');
            VERIFIE(static_cast<int>(m.ordre) >= 0 &&
                    static_cast<int>(m.ordre) <= static_cast<int>(kDernierOrdreScpi));
        }
    }
    if (size == 0) return 0;

    const uint8_t graine = data[0];
    static constexpr size_t kMorceaux[] = {1, 3, 64, SIZE_MAX};
    const size_t morceau = kMorceaux[(graine >> 1) & 3];
    CibleFuzz cible(graine);
    CLIENTSCPI client;
    InitialiseClient(client);
    for (size_t i = 1; i < size;) {
        const size_t n = size - i < morceau ? size - i : morceau;
        size_t pris = 0;
        while (pris < n) {
            bool complete = false;
            const size_t k = PrendOctets(client, octets + i + pris, n - pris, complete);
            VERIFIE(k > 0 && k <= n - pris);
            // Up to the first LF only.
            VERIFIE(std::memchr(octets + i + pris, '\n', k - 1) == nullptr);
            if (complete) VERIFIE(octets[i + pris + k - 1] == '\n');
            pris += k;
            VerifieClient(client);
            if (!complete) continue;
            const size_t l = std::strlen(client.ligne);
            VERIFIE(l <= kLongueurLigneScpi);
            VERIFIE(std::memchr(client.ligne, '\n', l) == nullptr);
            if (graine & 0x08) {
                // In steps: each leaves the line where it stopped, and never more steps than
                // the line has commands.
                // Every other step held back before a command that needs the supply, as a
                // server does while another client has it.
                std::string r;
                size_t pas = 1;
                while (!PoursuitLigne(client, cible, r, pas % 2 == 0)) {
                    VERIFIE(client.enCours && client.reprise <= l);
                    VERIFIE(++pas <= 2 * l + 2);
                }
                VERIFIE(!client.enCours);
                VerifieReponse(r);
            } else {
                VerifieReponse(ExecuteLigne(client, client.ligne, cible));
            }
            VerifieClient(client);
        }
        i += n;
    }

    // The status byte asks for service exactly when one of its other bits is enabled.
    {
        const std::string r = ExecuteLigne(client, "*SRE?", cible);
        const std::string e = ExecuteLigne(client, "*STB?", cible);
        VerifieReponse(r);
        VerifieReponse(e);
        const int sre = std::stoi(r);
        const int stb = std::stoi(e);
        VERIFIE((sre & 0x40) == 0 && stb >= 0 && stb <= 255);
        VERIFIE(((stb & 0x40) != 0) == ((stb & sre & ~0x40) != 0));
        VERIFIE(((stb & 0x04) != 0) == (client.file.nombre > 0));
    }

    // Every error queued reads out well formed, oldest first, then "no error".
    const int nombre = client.file.nombre;
    for (int k = 0; k <= nombre; ++k) {
        const std::string r = ExecuteLigne(client, "SYST:ERR?", cible);
        VerifieReponse(r);
        VERIFIE(!r.empty());
        const std::string texte = r.substr(0, r.size() - 1);
        VERIFIE(TexteErreurBienForme(texte));
        VERIFIE((k == nombre) == (texte == "0,\"No error\""));
    }
    VERIFIE(client.file.nombre == 0);
    return 0;
}
