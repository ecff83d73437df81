/*
 * Drives the SCPI command interpreter against a target that records its calls, so that tests can
 * compare the answer, the calls made and the error queue. Bytes enter through PrendOctets, which
 * fills client_.ligne up to a line feed; ExecuteLigne runs a whole line, while PoursuitLigne runs
 * it in pieces that stop after an exchange. AnalyseCommande is also tested alone, without a
 * target. Errors, status registers and the unfinished line belong to the client, so
 * InitialiseClient must come before its first use and again wherever a row needs a fresh start.
 * Voltages pass between interpreter and target as whole tenths.
 */
#include "remote/scpi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// A target that records each operation as "Name args" and gives what the test set: its held
// state, and per operation name the result to return (Fait unless told).
class CibleEnregistree : public CIBLESCPI {
  public:
    // Kept in call order. Tests that go on with the same target clear it, so that the next
    // comparison starts from nothing.
    std::vector<std::string> appels;
    // Keyed by the name passed to Appel; a misspelt key leaves the operation at Fait without any
    // sign.
    std::map<std::string, ISSUESCPI> issues;
    // Operations that exchange with the supply when they run (none unless told).
    std::vector<std::string> echangent;
    std::string detailRefus;
    std::string identite = "KALVOR 3S", version = "2.1";
    char selection = 'B';
    // Held setpoints in tenths of a volt, indexed by letter minus 'A': 120 is output A at +12.0.
    int32_t consignes[3] = {120, 33, -75};
    int32_t mesures[3] = {118, 32, -74};
    bool courts[3] = {false, true, false};
    bool verrou = true, marche = true;
    int32_t ligne = 12;
    bool autoTest = true;
    // One row per output, as minimum, maximum and default in tenths. B differs from the others in
    // all three, so VOLT MAX giving 55 shows that row B was read.
    int32_t limites[3][3] = {{0, 150, 0}, {20, 55, 20}, {-150, 150, 0}};
    CONDITIONSSCPI etat{};

    // Logged directly rather than through Appel: the method returns text, so there is no result
    // that a test could turn into a failure.
    std::string Identite() override {
        appels.push_back("Identite");
        return identite;
    }
    std::string Version() override {
        appels.push_back("Version");
        return version;
    }
    // The selection moves on Fait alone, and later commands of the same line see it: INST A ;
    // VOLT? reads the setpoint of A.
    ISSUESCPI Selectionne(char l) override {
        const ISSUESCPI r = Appel("Selectionne", std::string(1, l));
        if (r == ISSUESCPI::Fait) selection = l;
        return r;
    }
    // Fills l even when the result is a failure, so the caller has to look at the result before it
    // uses the letter.
    ISSUESCPI Selection(char& l) override {
        const ISSUESCPI r = Appel("Selection", "");
        l = selection;
        return r;
    }
    // The letter indexes the array and must be 'A', 'B' or 'C'. The interpreter therefore has to
    // check a letter that came from Selection before it passes it on.
    ISSUESCPI Consigne(char l, int32_t d) override {
        const ISSUESCPI r = Appel("Consigne", std::string(1, l) + " " + std::to_string(d));
        if (r == ISSUESCPI::Fait) consignes[l - 'A'] = d;
        return r;
    }
    // The value is read before Appel gives the result, so the letter must be in range even for a
    // call that is set to fail.
    ISSUESCPI ConsigneTenue(char l, int32_t& d) override {
        d = consignes[l - 'A'];
        return Appel("ConsigneTenue", std::string(1, l));
    }
    ISSUESCPI Mesure(char l, int32_t& d) override {
        d = mesures[l - 'A'];
        return Appel("Mesure", std::string(1, l));
    }
    ISSUESCPI CourtCircuit(char l, bool& oui) override {
        oui = courts[l - 'A'];
        return Appel("CourtCircuit", std::string(1, l));
    }
    // Records the request and leaves verrou as it is; a test that wants another answer from
    // SYST:KLOC? sets the field itself.
    ISSUESCPI Verrouille(bool oui) override { return Appel("Verrouille", oui ? "1" : "0"); }
    ISSUESCPI Verrou(bool& oui) override {
        oui = verrou;
        return Appel("Verrou", "");
    }
    ISSUESCPI Memorise() override { return Appel("Memorise", ""); }
    // As with Verrouille, nothing is stored: marche and ligne stay what the test set, whatever
    // PROG:STAT asked for.
    ISSUESCPI Programme(bool m) override { return Appel("Programme", m ? "1" : "0"); }
    ISSUESCPI EtatProgramme(bool& m, int32_t& l) override {
        m = marche;
        l = ligne;
        return Appel("EtatProgramme", "");
    }

    ISSUESCPI Reinitialise() override { return Appel("Reinitialise", ""); }
    // A passed self-test, true here, is what *TST? answers as 0.
    ISSUESCPI AutoTest(bool& reussi) override {
        reussi = autoTest;
        return Appel("AutoTest", "");
    }
    ISSUESCPI Limites(char l, int32_t& min, int32_t& max, int32_t& defaut) override {
        min = limites[l - 'A'][0];
        max = limites[l - 'A'][1];
        defaut = limites[l - 'A'][2];
        return Appel("Limites", std::string(1, l));
    }
    // Leaves no entry in appels, so the expected call lists do not depend on how often the
    // interpreter looks at the conditions.
    CONDITIONSSCPI Conditions() override { return etat; }

    std::string Appels() const {
        std::string s;
        for (const auto& a : appels) s += (s.empty() ? "" : "; ") + a;
        return s;
    }

  private:
    // Common path of the operations that return a result. It logs the call first, so a call that
    // fails appears in appels too, then counts the exchange and looks up the result.
    ISSUESCPI Appel(const char* nom, const std::string& arguments) {
        appels.push_back(arguments.empty() ? nom : std::string(nom) + " " + arguments);
        // The counter echanges comes from the base class. It moves without regard to the result,
        // so an operation named in echangent counts as an exchange even when it is set to fail.
        if (std::find(echangent.begin(), echangent.end(), nom) != echangent.end()) ++echanges;
        const auto i = issues.find(nom);
        const ISSUESCPI r = i == issues.end() ? ISSUESCPI::Fait : i->second;
        // With an empty detailRefus, detail stays untouched; this lets a test plant an old detail
        // and check that a new refusal does not repeat it.
        if ((r == ISSUESCPI::Refuse || r == ISSUESCPI::Conflit) && !detailRefus.empty())
            detail = detailRefus;
        return r;
    }
};

// The cast matters where char is signed: the byte 0xc3 would be -61 there and pass a plain
// comparison with 0x80.
bool EstAscii(const std::string& s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

class Scpi : public ::testing::Test {
  protected:
    // gtest builds a new fixture for each test, so the target is back at its field defaults and
    // the client is what remains to be set up.
    void SetUp() override { InitialiseClient(client_); }

    // Runs the whole line in one call, without PrendOctets. Answers come back joined by ';' and
    // ended by one line feed, or as an empty string when nothing was answered.
    std::string Ligne(const std::string& ligne) {
        return ExecuteLigne(client_, ligne.c_str(), cible_);
    }
    // Takes the oldest error straight from the queue, as ERR? would answer it.
    std::string Erreur() {
        ERREURSCPI e;
        RetireErreur(client_, e);
        return TexteErreur(e);
    }
    // Removes the entry as Erreur does, so successive calls walk through the queue. An empty queue
    // gives 0, which the tables use for no error.
    int16_t CodeErreur() {
        ERREURSCPI e;
        RetireErreur(client_, e);
        return e.code;
    }
    // Feeds bytes as a server does: every complete line in order.
    std::vector<std::string> Recoit(const std::string& octets, size_t morceau) {
        std::vector<std::string> lignes;
        for (size_t i = 0; i < octets.size(); i += morceau) {
            // The last chunk may be shorter: 29 bytes taken by 7 give four chunks of 7 and one of
            // 1.
            const size_t n = std::min(morceau, octets.size() - i);
            size_t pris = 0;
            // PrendOctets stops after a line feed, so one chunk can need several calls, each
            // starting where the last one stopped.
            while (pris < n) {
                bool complete = false;
                const size_t k = PrendOctets(client_, octets.data() + i + pris, n - pris, complete);
                EXPECT_GT(k, 0u);
                // EXPECT_GT reports the failure but does not leave the function; without this
                // return, a call that takes nothing would repeat forever.
                if (k == 0) return lignes;
                pris += k;
                // Copies the text out at once, because the next call to PrendOctets writes into
                // the same client.
                if (complete) lignes.emplace_back(client_.ligne);
            }
        }
        return lignes;
    }

    CLIENTSCPI client_;
    CibleEnregistree cible_;
};

}  // namespace

TEST_F(Scpi, EveryFormReachesItsOperation) {
    const struct {
        const char* ligne;
        // The order counts as well as the calls. For VOLT MAX the limit of the selected output has
        // to be known before it can be set, hence Selection, Limites B and then Consigne B 55.
        const char* appels;
        // Voltages carry their sign and one decimal, so 33 tenths comes out as +3.3 and -75 as
        // -7.5. Commands that are not queries answer an empty string.
        const char* reponse;
    } cas[] = {
        {"*IDN?", "Identite; Version", "Kalvor,Ondral,KALVOR 3S,2.1\n"},
        {"*idn?", "Identite; Version", "Kalvor,Ondral,KALVOR 3S,2.1\n"},
        {"*OPC?", "", "1\n"},
        {"*WAI", "", ""},
        {"SYST:ERR?", "", "0,\"No error\"\n"},
        {"system:error:next?", "", "0,\"No error\"\n"},
        {":SYSTem:ERRor?", "", "0,\"No error\"\n"},
        {"SYST:ERR:COUN?", "", "0\n"},
        {"SYSTEM:ERROR:COUNT?", "", "0\n"},
        {"INST C", "Selectionne C", ""},
        {"INSTRUMENT:SELECT a", "Selectionne A", ""},
        {"inst:sel OUT2", "Selectionne B", ""},
        {"INST?", "Selection", "B\n"},
        {"INSTrument:SELect?", "Selection", "B\n"},
        {"INST:NSEL 3", "Selectionne C", ""},
        {"INSTRUMENT:NSELECT 1", "Selectionne A", ""},
        {"INST:NSEL 2.0", "Selectionne B", ""},
        {"INST:NSEL?", "Selection", "2\n"},
        {"VOLT 12.5", "Selection; Consigne B 125", ""},
        {"SOUR:VOLT:LEV:IMM:AMPL -7.5", "Selection; Consigne B -75", ""},
        {"SOURCE:VOLTAGE:LEVEL:IMMEDIATE:AMPLITUDE .5", "Selection; Consigne B 5", ""},
        {"volt:ampl 5.", "Selection; Consigne B 50", ""},
        {":SOUR:VOLT:IMM +3", "Selection; Consigne B 30", ""},
        {"VOLTage:LEVel 0", "Selection; Consigne B 0", ""},
        {"VOLT?", "Selection; ConsigneTenue B", "+3.3\n"},
        {"SOURce:VOLTage:LEVel:IMMediate:AMPLitude?", "Selection; ConsigneTenue B", "+3.3\n"},
        {"APPL A,12.5", "Consigne A 125", ""},
        {"APPLY CH3 , -15", "Consigne C -150", ""},
        {"APPL? OUT3", "ConsigneTenue C", "-7.5\n"},
        {"apply? a", "ConsigneTenue A", "+12.0\n"},
        {"MEAS?", "Selection; Mesure B", "+3.2\n"},
        {"MEASURE:VOLTAGE:DC? C", "Mesure C", "-7.4\n"},
        {"MEAS:DC? A", "Mesure A", "+11.8\n"},
        {"MEAS:VOLT? ch2", "Mesure B", "+3.2\n"},
        {"OUTP:PROT:TRIP?", "Selection; CourtCircuit B", "1\n"},
        {"OUTPUT:PROTECTION:TRIPPED? C", "CourtCircuit C", "0\n"},
        {"SYST:KLOC ON", "Verrouille 1", ""},
        {"SYSTEM:KLOCK off", "Verrouille 0", ""},
        {"SYST:KLOC 1", "Verrouille 1", ""},
        {"SYST:KLOC 0", "Verrouille 0", ""},
        {"SYST:KLOC?", "Verrou", "1\n"},
        {"MEM:STOR", "Memorise", ""},
        {"MEMORY:STORE", "Memorise", ""},
        {"PROG:STAT RUN", "Programme 1", ""},
        {"PROGRAM:STATE stop", "Programme 0", ""},
        {"PROG:STAT?", "EtatProgramme", "RUN\n"},
        {"PROGRAM:LINE?", "EtatProgramme", "12\n"},
        // The standard's common commands and the status model.
        {"*RST", "Reinitialise", ""},
        {"*rst", "Reinitialise", ""},
        {"*TST?", "AutoTest", "0\n"},
        {"*SRE 48", "", ""},
        {"*SRE?", "", "0\n"},
        {"*OPT?", "", "0\n"},
        {"SYST:ERR:ALL?", "", "0,\"No error\"\n"},
        {"SYSTEM:ERROR:ALL?", "", "0,\"No error\"\n"},
        {"SYST:VERS?", "", "1999.0\n"},
        {"SYSTem:VERSion?", "", "1999.0\n"},
        {"STAT:QUES?", "", "0\n"},
        {"STATUS:QUESTIONABLE:EVENT?", "", "0\n"},
        {"STAT:QUES:COND?", "", "0\n"},
        {"STATus:QUEStionable:CONDition?", "", "0\n"},
        {"STAT:QUES:ENAB 2", "", ""},
        {"STATUS:QUESTIONABLE:ENABLE?", "", "0\n"},
        {"STAT:OPER?", "", "0\n"},
        {"status:operation:event?", "", "0\n"},
        {"STAT:OPER:COND?", "", "0\n"},
        {"STATUS:OPERATION:CONDITION?", "", "0\n"},
        {"STAT:OPER:ENAB 16384", "", ""},
        {"STATus:OPERation:ENABle?", "", "0\n"},
        {"STAT:PRES", "", ""},
        {"STATUS:PRESET", "", ""},
        // The limits wherever a voltage is.
        {"VOLT MAX", "Selection; Limites B; Consigne B 55", ""},
        {"SOUR:VOLT:LEV:IMM:AMPL minimum", "Selection; Limites B; Consigne B 20", ""},
        {"VOLT DEF", "Selection; Limites B; Consigne B 20", ""},
        {"VOLT? MAX", "Selection; Limites B", "+5.5\n"},
        {"VOLTAGE? MINIMUM", "Selection; Limites B", "+2.0\n"},
        {"VOLT? DEF", "Selection; Limites B", "+2.0\n"},
        {"APPL C,MIN", "Limites C; Consigne C -150", ""},
        {"APPLY A,DEFAULT", "Limites A; Consigne A 0", ""},
        {"APPL? A,MAX", "Limites A", "+15.0\n"},
        {"APPLY? OUT3,MINimum", "Limites C", "-15.0\n"},
        {"VOLT 3.25", "Selection; Consigne B 33", ""},
        {"APPL B,3300MV", "Consigne B 33", ""},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.ligne);
        // Client and target both start anew, since rows leave traces: VOLT 12.5 changes the
        // setpoint of B, after which VOLT? would no longer answer +3.3, and *SRE 48 would show in
        // the next *SRE?.
        InitialiseClient(client_);
        cible_ = CibleEnregistree();
        const std::string reponse = Ligne(c.ligne);
        EXPECT_EQ(reponse, c.reponse);
        EXPECT_EQ(cible_.Appels(), c.appels);
        // The streamed message is evaluated on failure alone, so Erreur takes nothing from the
        // queue when the check holds.
        EXPECT_EQ(client_.file.nombre, 0) << Erreur();
        EXPECT_TRUE(EstAscii(reponse)) << reponse;
    }
}

// Every answer over the whole table, an error's text included, is 7-bit ASCII, whatever the
// target says and whatever it fails with.
TEST_F(Scpi, EveryAnswerIsAsciiOverTheWholeTable) {
    const char* const kLignes[] = {
        "*IDN?",
        "*OPC?",
        "*ESR?",
        "*ESE?",
        "*STB?",
        "*SRE?",
        "*TST?",
        "*OPT?",
        "SYST:ERR?",
        "SYST:ERR:COUN?",
        "SYST:ERR:ALL?",
        "SYST:VERS?",
        "INST?",
        "INST:NSEL?",
        "VOLT?",
        "VOLT? MAX",
        "APPL? A",
        "APPL? B,MIN",
        "MEAS?",
        "MEAS? C",
        "OUTP:PROT:TRIP?",
        "SYST:KLOC?",
        "PROG:STAT?",
        "PROG:LINE?",
        "STAT:QUES?",
        "STAT:QUES:COND?",
        "STAT:QUES:ENAB?",
        "STAT:OPER?",
        "STAT:OPER:COND?",
        "STAT:OPER:ENAB?",
        "*RST",
        "*CLS",
        "VOLT 3.3",
        "VOLT MAX",
        "APPL A,1",
        "INST B",
        "INST:NSEL 1",
        "SYST:KLOC ON",
        "MEM:STOR",
        "PROG:STAT RUN",
        "STAT:PRES",
        "*SRE 255",
        "*ESE 255",
        "STAT:QUES:ENAB 1",
        "STAT:OPER:ENAB 1",
        "FOO",
        "VOLT 5A",
    };
    // Fait is in the list so that normal answers are checked too; the other results turn the
    // target's calls into queued errors, whose texts are then read back.
    const ISSUESCPI kIssues[] = {
        ISSUESCPI::Fait,           ISSUESCPI::NonConnectee,
        ISSUESCPI::LiaisonAbsente, ISSUESCPI::SequenceEnCours,
        ISSUESCPI::BoiteOuverte,   ISSUESCPI::HorsLimites,
        ISSUESCPI::CourtCircuit,   ISSUESCPI::MemorisationEchouee,
        ISSUESCPI::LiaisonPerdue,  ISSUESCPI::SansSequence,
        ISSUESCPI::Refuse,         ISSUESCPI::Conflit,
    };
    for (const ISSUESCPI issue : kIssues) {
        SCOPED_TRACE(static_cast<int>(issue));
        // Set up once for each result and then kept for the whole list of lines, so masks, events
        // and errors left by one line are still there for the next.
        InitialiseClient(client_);
        cible_ = CibleEnregistree();
        // The name ends in \xff, a byte that cannot occur in UTF-8, so *IDN? has to cope with
        // malformed text as well as accents and quotation marks.
        cible_.identite = "KALVOR « Série 3 » œ\xff";
        // Reaches the answers through the Refuse and Conflit rounds alone, because Appel copies it
        // for those two results.
        cible_.detailRefus = "fenêtre « Séquence » déjà ouverte";
        // These have to match the names given to Appel. Identite and Version are absent because
        // they return text, not a result.
        for (const char* nom : {"Selectionne", "Selection", "Consigne", "ConsigneTenue", "Mesure",
                                "CourtCircuit", "Verrouille", "Verrou", "Memorise", "Programme",
                                "EtatProgramme", "Reinitialise", "AutoTest", "Limites"})
            cible_.issues[nom] = issue;
        for (const char* ligne : kLignes) {
            const std::string r = Ligne(ligne);
            EXPECT_TRUE(EstAscii(r)) << ligne << ": " << r;
            // Each error as it waits, read out before the queue overflows.
            if (client_.file.nombre > 8) {
                // Tested after each one-command line, so the queue is emptied soon after it passes
                // eight entries, well before the sixteen at which it is full.
                const std::string erreurs = Ligne("SYST:ERR:ALL?");
                EXPECT_TRUE(EstAscii(erreurs)) << erreurs;
            }
        }
        // Picks up the errors queued since the last read-out inside the loop.
        const std::string erreurs = Ligne("SYST:ERR:ALL?");
        EXPECT_TRUE(EstAscii(erreurs)) << erreurs;
    }
}

TEST_F(Scpi, TextIsReducedToAsciiOneWay) {
    const struct {
        // A complete UTF-8 character with no replacement becomes one '?' whatever its length, so
        // the four-byte one gives a single mark. Control characters become one space each: CR LF
        // turns into two spaces.
        const char* texte;
        const char* ascii;
    } cas[] = {
        {"non connectée", "non connectee"},
        {"séquence en cours", "sequence en cours"},
        {"boîte ouverte", "boite ouverte"},
        {"Mémorisation échouée", "Memorisation echouee"},
        {"ÀÉÈÊËÎÏÔÙÛÜÇàâäéèêëîïôöùûüÿç", "AEEEEIIOUUUCaaaeeeeiioouuuyc"},
        {"œuvre Œ æ Æ ß", "oeuvre OE ae AE ss"},
        {"« Cycle unique » l’essai – fin…", "\" Cycle unique \" l'essai - fin..."},
        {"Łódź Ščř", "Lodz Scr"},
        {"a\tb\r\nc\x7f", "a b  c "},
        {"€ 中 \xf0\x9f\x98\x80", "? ? ?"},
        // Stray bytes and cut sequences: one '?' per byte.
        {"\xff\xc3(\xe2\x82",
         "?"
         "?(?"
         "?"},
        {"", ""},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte);
        EXPECT_EQ(EnAscii(c.texte), c.ascii);
    }
    EXPECT_EQ(EnAscii(nullptr), "");
}

TEST_F(Scpi, AnswersFollowTheTargetsState) {
    cible_.marche = false;
    cible_.verrou = false;
    cible_.selection = 'C';
    cible_.mesures[2] = 0;
    cible_.consignes[0] = 150;
    // MEAS? and INST:NSEL? follow the new selection, hence 3 and the zero of C, which still takes
    // a plus sign. APPL? A names its output and reads 150 as +15.0.
    EXPECT_EQ(Ligne("PROG:STAT?;SYST:KLOC?;INST?;INST:NSEL?;MEAS?;APPL? A"),
              "STOP;0;C;3;+0.0;+15.0\n");
    // Held values at the ends of what 32 bits give come out whole.
    cible_.mesures[2] = INT32_MIN;
    cible_.consignes[2] = INT32_MAX;
    // Output C is still selected, so both queries read index 2. INT32_MIN has no opposite in 32
    // bits, so its sign cannot be split off by negating an int32_t; -2147483648 tenths must still
    // print as -214748364.8.
    EXPECT_EQ(Ligne("MEAS?;VOLT?"), "-214748364.8;+214748364.7\n");
}

// Voltages as drivers write them, rounded to tenths on the digits, halves away from zero.
TEST_F(Scpi, NumbersAsDriversWriteThemRoundToTenthsOnTheirDigits) {
    const struct {
        const char* texte;
        // Zero means the text was accepted. The refusals are told apart: 5A has an invalid suffix,
        // abc is the wrong type of data and 5 0 is a syntax error.
        int16_t code;
        // Range is judged after rounding: 214748364.74 rounds down to 2147483647 tenths and fits,
        // while 214748364.75 rounds up to 2147483648 and is out of range. A huge negative exponent
        // is no error and gives 0.
        int32_t dixiemes;
        // The default lets the plain number rows leave this field out; the MIN, MAX and DEF rows
        // name their own marker.
        uint8_t limite = kValeurDonnee;
    } cas[] = {
        {"5", 0, 50},
        {"5.0", 0, 50},
        {"+12.5", 0, 125},
        {"-7.5", 0, -75},
        {".5", 0, 5},
        {"-.5", 0, -5},
        {"5.", 0, 50},
        {"0005.5", 0, 55},
        {"-0", 0, 0},
        // Any number of digits, an exponent.
        {"3.30", 0, 33},
        {"3.300", 0, 33},
        {"+3.3E0", 0, 33},
        {"33E-1", 0, 33},
        {"33e-1", 0, 33},
        {".5E1", 0, 50},
        {"1.5E+1", 0, 150},
        {"0.0033E3", 0, 33},
        {"1E1", 0, 100},
        // Halves away from zero, decided on the text: a binary float would put 0.35 and 1.15
        // below their half and 3.2499...9 on it.
        {"3.25", 0, 33},
        {"3.24", 0, 32},
        {"3.2499999999999999999999", 0, 32},
        {"-7.45", 0, -75},
        {"-7.44", 0, -74},
        {"0.35", 0, 4},
        {"1.15", 0, 12},
        {"-1.15", 0, -12},
        {"0.05", 0, 1},
        {"0.0499999", 0, 0},
        {"-0.05", 0, -1},
        {"-0.04", 0, 0},
        {"1.5e-1", 0, 2},
        {"5.25E1", 0, 525},
        {"1E-999999999", 0, 0},
        {"0.000000000000000000000000000000000000000000000000051E49", 0, 5},
        // Units, in any case, with or without a space.
        {"5V", 0, 50},
        {"3.25v", 0, 33},
        {"3.3 V", 0, 33},
        {"3300MV", 0, 33},
        {"3250mv", 0, 33},
        {"3249.9 mV", 0, 32},
        {"3300000UV", 0, 33},
        {"0.00325KV", 0, 33},
        {"1.5e-2kv", 0, 150},
        // The limits, taken when the command runs.
        {"MIN", 0, 0, kMinimum},
        {"minimum", 0, 0, kMinimum},
        {"MAX", 0, 0, kMaximum},
        {"MAXimum", 0, 0, kMaximum},
        {"DEF", 0, 0, kDefaut},
        {"default", 0, 0, kDefaut},
        // Beyond what a setpoint can hold: out of range, whatever the output.
        {"214748364.7", 0, INT32_MAX},
        {"214748364.74", 0, INT32_MAX},
        {"-214748364.7", 0, -INT32_MAX},
        {"214748364.75", kScpiHorsLimites, 0},
        {"99999999999", kScpiHorsLimites, 0},
        {"1E9", kScpiHorsLimites, 0},
        {"1E999999999999", kScpiHorsLimites, 0},
        {"5A", kScpiSuffixeInvalide, 0},
        {"5 VOLT", kScpiSuffixeInvalide, 0},
        {"5E", kScpiSuffixeInvalide, 0},
        {"abc", kScpiTypeDonnee, 0},
        {"MAXI", kScpiTypeDonnee, 0},
        {"0x10", kScpiTypeDonnee, 0},
        {".", kScpiTypeDonnee, 0},
        {"+", kScpiTypeDonnee, 0},
        {"E5", kScpiTypeDonnee, 0},
        {"--5", kScpiTypeDonnee, 0},
        {"1.2.3", kScpiTypeDonnee, 0},
        {"5E1.5", kScpiTypeDonnee, 0},
        {"\"5\"", kScpiTypeDonnee, 0},
        {"5 0", kScpiSyntaxe, 0},
        {"- 5", kScpiSyntaxe, 0},
        {"5 V 1", kScpiSyntaxe, 0},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte);
        const std::string texte = std::string("VOLT ") + c.texte;
        COMMANDESCPI m;
        // An assertion rather than an expectation, because the fields checked below have a meaning
        // only after the expected code. The first wrong row ends the test.
        ASSERT_EQ(AnalyseCommande(texte.data(), texte.size(), m), c.code);
        if (c.code == 0) {
            EXPECT_EQ(m.ordre, ORDRESCPI::Tension);
            // Zero stands for no output named; when the command runs, the target is then asked for
            // its selection.
            EXPECT_EQ(m.sortie, 0);
            EXPECT_EQ(m.limite, c.limite);
            // For MIN, MAX and DEF the parser has no target to ask, so there is no number to
            // compare yet.
            if (c.limite == kValeurDonnee) {
                EXPECT_EQ(m.dixiemes, c.dixiemes);
            }
        }
    }

    // Whole numbers take the same forms, but must be whole, and no unit.
    const struct {
        const char* ligne;
        int16_t code;
        int32_t valeur;
    } entiers[] = {
        {"*ESE 16", 0, 16},
        {"*ESE 1.6E1", 0, 16},
        {"*ESE 16.00", 0, 16},
        {"*ESE +160E-1", 0, 16},
        {"*ESE 5.5", kScpiValeurIllegale, 0},
        {"*ESE 16V", kScpiSuffixeInterdit, 0},
    };
    for (const auto& c : entiers) {
        SCOPED_TRACE(c.ligne);
        COMMANDESCPI m;
        ASSERT_EQ(AnalyseCommande(c.ligne, std::strlen(c.ligne), m), c.code);
        if (c.code == 0) {
            // The field holds the whole number itself here, not tenths: *ESE 16 gives 16, where
            // VOLT 16 would give 160.
            EXPECT_EQ(m.dixiemes, c.valeur);
        }
    }
}

TEST_F(Scpi, OutputsBooleansAndWordsInEveryNaming) {
    const struct {
        const char* texte;
        int16_t code;
        // The three namings end in the same letter: b, out2 and ch2 all give 'B'. A refused text
        // has 0 here, which is not compared.
        char sortie;
    } sorties[] = {
        {"A", 0, 'A'},
        {"b", 0, 'B'},
        {"C", 0, 'C'},
        {"OUT1", 0, 'A'},
        {"out2", 0, 'B'},
        {"Out3", 0, 'C'},
        {"CH1", 0, 'A'},
        {"ch2", 0, 'B'},
        {"Ch3", 0, 'C'},
        {"D", kScpiValeurIllegale, 0},
        {"OUT4", kScpiValeurIllegale, 0},
        {"OUT0", kScpiValeurIllegale, 0},
        {"CH", kScpiValeurIllegale, 0},
        {"OUTA", kScpiValeurIllegale, 0},
        {"AB", kScpiValeurIllegale, 0},
        {"1", kScpiValeurIllegale, 0},
        {"OUTPUT1", kScpiValeurIllegale, 0},
        {"\"A\"", kScpiTypeDonnee, 0},
    };
    for (const auto& c : sorties) {
        SCOPED_TRACE(c.texte);
        // INST needs an output and APPL? does too, while the other two take it as an option; the
        // same text must give the same code in all four.
        for (const char* commande : {"INST ", "APPL? ", "MEAS? ", "OUTP:PROT:TRIP? "}) {
            const std::string texte = std::string(commande) + c.texte;
            COMMANDESCPI m;
            ASSERT_EQ(AnalyseCommande(texte.data(), texte.size(), m), c.code) << commande;
            if (c.code == 0) {
                EXPECT_EQ(m.sortie, c.sortie) << commande;
            }
        }
        // APPL is tried apart because it needs a voltage after the output; without one it would
        // report a missing parameter for every row.
        const std::string applique = std::string("APPL ") + c.texte + ",5";
        COMMANDESCPI m;
        ASSERT_EQ(AnalyseCommande(applique.data(), applique.size(), m), c.code);
        if (c.code == 0) {
            EXPECT_EQ(m.sortie, c.sortie);
            EXPECT_EQ(m.dixiemes, 50);
        }
    }

    const struct {
        const char* texte;
        int16_t code;
        // True for ON, 1 and RUN, false for OFF, 0 and STOP. The words belong to their own
        // command: PROG:STAT refuses ON and 1, and SYST:KLOC takes 1 but not 1.0.
        bool active;
    } mots[] = {
        {"SYST:KLOC ON", 0, true},
        {"SYST:KLOC on", 0, true},
        {"SYST:KLOC 1", 0, true},
        {"SYST:KLOC OFF", 0, false},
        {"SYST:KLOC Off", 0, false},
        {"SYST:KLOC 0", 0, false},
        {"SYST:KLOC 2", kScpiValeurIllegale, false},
        {"SYST:KLOC 1.0", kScpiValeurIllegale, false},
        {"SYST:KLOC YES", kScpiValeurIllegale, false},
        {"SYST:KLOC ONN", kScpiValeurIllegale, false},
        {"SYST:KLOC \"ON\"", kScpiTypeDonnee, false},
        {"PROG:STAT RUN", 0, true},
        {"PROG:STAT run", 0, true},
        {"PROG:STAT STOP", 0, false},
        {"PROG:STAT 1", kScpiValeurIllegale, false},
        {"PROG:STAT GO", kScpiValeurIllegale, false},
        {"PROG:STAT ON", kScpiValeurIllegale, false},
    };
    for (const auto& c : mots) {
        SCOPED_TRACE(c.texte);
        COMMANDESCPI m;
        ASSERT_EQ(AnalyseCommande(c.texte, std::strlen(c.texte), m), c.code);
        if (c.code == 0) {
            EXPECT_EQ(m.active, c.active);
        }
    }
}

// Every faulty command queues its code, asks the target nothing and answers nothing.
TEST_F(Scpi, FaultyCommandsQueueTheirCode) {
    const struct {
        const char* ligne;
        // The number of parameters is judged before their values: APPL X,5,6 reports a parameter
        // too many, although X is no output either. A known header in the wrong form, such as *IDN
        // without its question mark, counts as an unknown header.
        int16_t code;
    } cas[] = {
        // Headers.
        {"FOO", kScpiEnteteInconnue},
        {"VOLTA 5", kScpiEnteteInconnue},
        {"VOL 5", kScpiEnteteInconnue},
        {"VOLT:LEV:LEV 5", kScpiEnteteInconnue},
        {"SOUR 5", kScpiEnteteInconnue},
        {"SOUR1:VOLT 5", kScpiEnteteInconnue},
        {"SYST:ERR:NEXT:COUN?", kScpiEnteteInconnue},
        {"*IDN", kScpiEnteteInconnue},
        {"*CLS?", kScpiEnteteInconnue},
        {"*RST?", kScpiEnteteInconnue},
        {"*TST", kScpiEnteteInconnue},
        {"SYST:VERS", kScpiEnteteInconnue},
        {"STAT:QUES:COND", kScpiEnteteInconnue},
        {"STAT:PRES?", kScpiEnteteInconnue},
        {"STAT:OPER:EVEN", kScpiEnteteInconnue},
        {"MEAS:VOLT C", kScpiEnteteInconnue},
        {"MEM:STOR?", kScpiEnteteInconnue},
        {"A:B:C:D:E:F:G:H:I", kScpiEnteteInconnue},
        {"VOLT::LEV 5", kScpiSyntaxe},
        {"VOLT: 5", kScpiSyntaxe},
        {":", kScpiSyntaxe},
        {"*", kScpiSyntaxe},
        {"?", kScpiSyntaxe},
        {":*IDN?", kScpiSyntaxe},
        {"*IDN1?", kScpiSyntaxe},
        {"VOLT?5", kScpiSyntaxe},
        {"VOLT??", kScpiSyntaxe},
        {"VOLT,5", kScpiSyntaxe},
        {"5", kScpiSyntaxe},
        {"\"VOLT\"", kScpiSyntaxe},
        {"VOLT\xc3\xa9 5", kScpiSyntaxe},
        // Parameter lists.
        {"VOLT 5,", kScpiSyntaxe},
        {"APPL A,,5", kScpiSyntaxe},
        {"APPL ,5", kScpiSyntaxe},
        {"VOLT \"5", kScpiSyntaxe},
        {"VOLT", kScpiParametreManquant},
        {"APPL", kScpiParametreManquant},
        {"APPL A", kScpiParametreManquant},
        {"APPL?", kScpiParametreManquant},
        {"INST", kScpiParametreManquant},
        {"INST:NSEL", kScpiParametreManquant},
        {"SYST:KLOC", kScpiParametreManquant},
        {"PROG:STAT", kScpiParametreManquant},
        {"*ESE", kScpiParametreManquant},
        {"VOLT 5,6", kScpiParametreInterdit},
        {"APPL A,5,6", kScpiParametreInterdit},
        {"APPL X,5,6", kScpiParametreInterdit},
        {"MEAS? A,B", kScpiParametreInterdit},
        {"*IDN? 1", kScpiParametreInterdit},
        {"*CLS 1", kScpiParametreInterdit},
        {"VOLT? 5", kScpiTypeDonnee},
        {"VOLT? FOO", kScpiValeurIllegale},
        {"VOLT? MAX,MIN", kScpiParametreInterdit},
        {"APPL? A,5", kScpiTypeDonnee},
        {"APPL? A,MAX,MIN", kScpiParametreInterdit},
        {"APPL? D,MAX", kScpiValeurIllegale},
        {"*RST 1", kScpiParametreInterdit},
        {"STAT:PRES 1", kScpiParametreInterdit},
        {"*SRE", kScpiParametreManquant},
        {"STAT:OPER:ENAB", kScpiParametreManquant},
        {"MEM:STOR A", kScpiParametreInterdit},
        {"SYST:ERR? \"x;y\"", kScpiParametreInterdit},
        {"*ESE 1,2", kScpiParametreInterdit},
        // Values.
        {"INST D", kScpiValeurIllegale},
        {"INST:NSEL 4", kScpiValeurIllegale},
        {"INST:NSEL 0", kScpiValeurIllegale},
        {"INST:NSEL 1.5", kScpiValeurIllegale},
        {"INST:NSEL -1", kScpiValeurIllegale},
        {"INST:NSEL B", kScpiTypeDonnee},
        {"INST:NSEL 1.25", kScpiValeurIllegale},
        {"INST:NSEL 2V", kScpiSuffixeInterdit},
        {"*SRE 256", kScpiValeurIllegale},
        {"*SRE 1.5E0", kScpiValeurIllegale},
        {"STAT:QUES:ENAB 65536", kScpiValeurIllegale},
        {"STAT:OPER:ENAB -1", kScpiValeurIllegale},
        {"STAT:OPER:ENAB ON", kScpiTypeDonnee},
        {"*ESE 256", kScpiValeurIllegale},
        {"*ESE -1", kScpiValeurIllegale},
        {"*ESE 5.5", kScpiValeurIllegale},
        {"*ESE abc", kScpiTypeDonnee},
        {"APPL D,5", kScpiValeurIllegale},
        {"APPL A,1E10", kScpiHorsLimites},
        {"APPL A,x", kScpiTypeDonnee},
        {"APPL A,5A", kScpiSuffixeInvalide},
        {"VOLT 5 MA", kScpiSuffixeInvalide},
        {"VOLT 5 V V", kScpiSyntaxe},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.ligne);
        InitialiseClient(client_);
        // Clearing the log is enough here: no row should reach the target, so its other fields
        // have nothing to recover from.
        cible_.appels.clear();
        EXPECT_EQ(Ligne(c.ligne), "");
        EXPECT_EQ(cible_.Appels(), "");
        // One entry exactly, so a row with several mistakes, such as VOLT 5 V V, must not report
        // more than the first code found.
        EXPECT_EQ(client_.file.nombre, 1);
        EXPECT_EQ(CodeErreur(), c.code);
    }
}

TEST_F(Scpi, CompoundLines) {
    const struct {
        const char* ligne;
        // Traced for INST A ; VOLT?;:INST:NSEL?: the selection becomes A, VOLT? then reads its 120
        // tenths as +12.0, and NSEL gives 1. Empty commands between semicolons add no empty
        // answer.
        const char* reponse;
        // In the row with APPL D,1 in the middle, Consigne A 10 has already run and stays done,
        // while APPL B,3 after the error leaves no call.
        const char* appels;
        int16_t code;  // what the queue then holds, 0 for nothing
    } cas[] = {
        {"*OPC?;INST?;VOLT?", "1;B;+3.3\n", "Selection; Selection; ConsigneTenue B", 0},
        {"VOLT 5;VOLT?", "+5.0\n", "Selection; Consigne B 50; Selection; ConsigneTenue B", 0},
        {"INST A ; VOLT?;:INST:NSEL?", "+12.0;1\n",
         "Selectionne A; Selection; ConsigneTenue A; Selection", 0},
        {"", "", "", 0},
        {"   ", "", "", 0},
        {";;", "", "", 0},
        {"*OPC?;", "1\n", "", 0},
        {";*OPC?;;*OPC?", "1;1\n", "", 0},
        // A command error drops the rest of the line, not what came before.
        {"*OPC?;FOO;INST?", "1\n", "", kScpiEnteteInconnue},
        {"INST A;VOLT 1E10;INST B", "", "Selectionne A", kScpiHorsLimites},
        {"APPL A,1;APPL D,1;APPL B,3", "", "Consigne A 10", kScpiValeurIllegale},
        {"*OPC?;SYST:ERR? \"a;b\";*OPC?", "1\n", "", kScpiParametreInterdit},
        // Every command goes from the root: a short path after another is not under it.
        {"SYST:KLOC ON;KLOC?", "", "Verrouille 1", kScpiEnteteInconnue},
        // An error in the line is already queued for the next query of it.
        {"FOO", "", "", kScpiEnteteInconnue},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.ligne);
        InitialiseClient(client_);
        cible_ = CibleEnregistree();
        EXPECT_EQ(Ligne(c.ligne), c.reponse);
        EXPECT_EQ(cible_.Appels(), c.appels);
        // A command error ends the line, so a faulty line leaves one entry even if later commands
        // were wrong too.
        EXPECT_EQ(client_.file.nombre, c.code != 0 ? 1 : 0);
        EXPECT_EQ(CodeErreur(), c.code);
    }
    // Errors queued earlier in a line answer its later queries.
    InitialiseClient(client_);
    // The error outlives its line: it stays in the client's queue until a query of another line
    // takes it.
    EXPECT_EQ(Ligne("APPL D,1"), "");
    // COUN? counts without removing, so the first ERR? still finds the -224; that one removes it,
    // and the second finds the queue empty.
    EXPECT_EQ(Ligne("SYST:ERR:COUN?;SYST:ERR?;SYST:ERR?"),
              "1;-224,\"Illegal parameter value\";0,\"No error\"\n");
}

TEST_F(Scpi, TargetErrorsBecomeQueueEntriesAndDoNotStopTheLine) {
    const struct {
        // These are failures of well-formed commands, reported by the target. Unlike a command
        // error, they leave the rest of the line running.
        ISSUESCPI issue;
        const char* texte;
    } cas[] = {
        {ISSUESCPI::NonConnectee, "-221,\"Settings conflict; non connectee\""},
        {ISSUESCPI::SequenceEnCours, "-221,\"Settings conflict; sequence en cours\""},
        {ISSUESCPI::BoiteOuverte, "-200,\"Execution error; boite ouverte\""},
        {ISSUESCPI::HorsLimites, "-222,\"Data out of range\""},
        {ISSUESCPI::CourtCircuit, "301,\"Court-circuit\""},
        {ISSUESCPI::MemorisationEchouee, "302,\"Memorisation echouee\""},
        {ISSUESCPI::LiaisonPerdue, "-240,\"Hardware error; liaison perdue\""},
        {ISSUESCPI::SansSequence, "-221,\"Settings conflict; aucune sequence\""},
        // A target's detail comes out in ASCII.
        {ISSUESCPI::Refuse, "-200,\"Execution error; fenetre \"\"Sequence\"\" ouverte\""},
        {ISSUESCPI::Conflit, "-221,\"Settings conflict; fenetre \"\"Sequence\"\" ouverte\""},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte);
        InitialiseClient(client_);
        cible_ = CibleEnregistree();
        // The inner quotation marks come out doubled, which keeps the quoted text of the answer in
        // one piece, and the accents are removed. Rows other than Refuse and Conflit must not show
        // this detail.
        cible_.detailRefus = "fenêtre \"Séquence\" ouverte";
        cible_.issues["Consigne"] = c.issue;
        cible_.issues["Mesure"] = c.issue;
        // The failed query answers nothing; the commands after it still run.
        EXPECT_EQ(Ligne("APPL A,5;MEAS? A;*OPC?;APPL B,3"), "1\n");
        // The failed calls are listed as well, since Appel logs before it looks up the result.
        EXPECT_EQ(cible_.Appels(), "Consigne A 50; Mesure A; Consigne B 30");
        // Two from Consigne and one from Mesure. The first is read through SYST:ERR? and the other
        // two straight from the queue, so both ways must give the same text.
        EXPECT_EQ(client_.file.nombre, 3);
        EXPECT_EQ(Ligne("SYST:ERR?"), std::string(c.texte) + "\n");
        EXPECT_EQ(Erreur(), c.texte);
        EXPECT_EQ(Erreur(), c.texte);
    }
    // A refusal that sets no detail does not repeat one left from before.
    InitialiseClient(client_);
    cible_ = CibleEnregistree();
    cible_.issues["Memorise"] = ISSUESCPI::Refuse;
    // Planted directly in the target. detailRefus is empty here, so Appel does not overwrite it,
    // and the interpreter has to drop it by itself.
    cible_.detail = "ancien";
    EXPECT_EQ(Ligne("MEM:STOR"), "");
    EXPECT_EQ(Erreur(), "-200,\"Execution error\"");
    // A selection that fails keeps the target from being asked for the value.
    cible_.issues["Selection"] = ISSUESCPI::SequenceEnCours;
    cible_.appels.clear();
    EXPECT_EQ(Ligne("VOLT 5;VOLT?;MEAS?;INST?"), "");
    // One Selection for each of the four commands and nothing after it, although the target had
    // filled in a letter each time.
    EXPECT_EQ(cible_.Appels(), "Selection; Selection; Selection; Selection");
    EXPECT_EQ(client_.file.nombre, 4);
}

TEST_F(Scpi, TargetTextIsMadeSafeForTheAnswer) {
    // A selection no output has is refused, not indexed.
    cible_.selection = '\x7f';
    // The letter minus 'A' would be 62, far past the three outputs. INST? and VOLT 5 each queue an
    // execution error, and *OPC? still answers.
    EXPECT_EQ(Ligne("INST?;VOLT 5;*OPC?"), "1\n");
    EXPECT_EQ(cible_.Appels(), "Selection; Selection");
    EXPECT_EQ(CodeErreur(), kScpiExecution);
    EXPECT_EQ(CodeErreur(), kScpiExecution);

    // What the supply said at connect cannot end the answer early nor split it.
    cible_.identite = " KAL\r\nVOR;3\r\n";
    cible_.version = "2\n1";
    // The outer blanks go and each inner CR, LF and ';' becomes a space, which gives two spaces
    // after KAL. A ';' left in the name would read as the start of another answer.
    EXPECT_EQ(Ligne("*IDN?"), "Kalvor,Ondral,KAL  VOR 3,2 1\n");

    // Accents are taken off the supply's name as off every text on the wire.
    cible_.identite = "KALVOR Série 3";
    cible_.version = "2.1-béta";
    EXPECT_EQ(Ligne("*IDN?"), "Kalvor,Ondral,KALVOR Serie 3,2.1-beta\n");

    // A detail is kept to one line of ASCII that fits its record.
    AjouteErreur(client_, kScpiExecution, "a\nb\tc\xff");
    EXPECT_EQ(Erreur(), "-200,\"Execution error; a b c?\"");
    std::string longue;
    // Sixty characters but 120 bytes, as é takes two in UTF-8.
    for (int i = 0; i < 60; ++i) longue += "é";
    AjouteErreur(client_, kScpiExecution, longue.c_str());
    ERREURSCPI e;
    ASSERT_TRUE(RetireErreur(client_, e));
    // The field is full of e, less its terminator, so the text was reduced to ASCII before it was
    // cut. Cutting the UTF-8 bytes first would leave about half as many.
    EXPECT_EQ(std::string(e.detail), std::string(sizeof e.detail - 1, 'e'));
    AjouteErreur(client_, kScpiExecution, nullptr);
    EXPECT_EQ(Erreur(), "-200,\"Execution error\"");
}

TEST_F(Scpi, QueueOverflowKeepsTheOldestAndEndsWith350) {
    // Twenty errors for a queue of sixteen: the last four find it full, and the count stays at 16.
    for (int k = 1; k <= kTailleFileErreurs + 4; ++k)
        AjouteErreur(client_, kScpiExecution, std::to_string(k).c_str());
    EXPECT_EQ(Ligne("SYST:ERR:COUN?"), "16\n");
    // Stops at 15, because the sixteenth place holds the overflow mark instead of error 16.
    for (int k = 1; k < kTailleFileErreurs; ++k)
        EXPECT_EQ(Erreur(), "-200,\"Execution error; " + std::to_string(k) + "\"");
    // Room made: the next error follows the overflow mark.
    AjouteErreur(client_, kScpiSyntaxe);
    EXPECT_EQ(Erreur(), "-350,\"Queue overflow\"");
    EXPECT_EQ(Erreur(), "-102,\"Syntax error\"");
    EXPECT_EQ(Ligne("SYST:ERR?"), "0,\"No error\"\n");
    ERREURSCPI e;
    // On an empty queue the call returns false but still writes the error, with code 0; Erreur and
    // CodeErreur rely on this when they ignore the result.
    EXPECT_FALSE(RetireErreur(client_, e));
    EXPECT_EQ(e.code, 0);

    // Around the ring: freed one at a time, the order holds past its end.
    for (int k = 0; k < 40; ++k) {
        AjouteErreur(client_, kScpiSyntaxe, std::to_string(k).c_str());
        // Five errors are left waiting. At k = 5 the sixth goes in and 0 comes out, and from then
        // on each round adds one and takes the oldest.
        if (k >= 5) {
            EXPECT_EQ(Erreur(), "-102,\"Syntax error; " + std::to_string(k - 5) + "\"");
        }
    }
    // Forty added and 35 taken leave five. Forty entries pass through sixteen places, so the order
    // has been tested over more than two turns of the ring.
    EXPECT_EQ(client_.file.nombre, 5);
}

TEST_F(Scpi, StatusRegisters) {
    // Each class sets its bit of the event register.
    const struct {
        // Given straight to AjouteErreur, so the classes are checked without a command that would
        // cause each error.
        int16_t code;
        int esr;
    } classes[] = {
        {kScpiSyntaxe, kEsrCommande},      {kScpiEnteteInconnue, kEsrCommande},
        {kScpiConflit, kEsrExecution},     {kScpiHorsLimites, kEsrExecution},
        {kScpiFilePleine, kEsrAppareil},   {kScpiCourtCircuit, kEsrAppareil},
        {kScpiMemorisation, kEsrAppareil}, {-410, kEsrRequete},
    };
    for (const auto& c : classes) {
        SCOPED_TRACE(c.code);
        InitialiseClient(client_);
        AjouteErreur(client_, c.code);
        EXPECT_EQ(Ligne("*ESR?"), std::to_string(c.esr) + "\n");
        // Reading the event register clears it, so the second query finds nothing.
        EXPECT_EQ(Ligne("*ESR?"), "0\n");
    }

    InitialiseClient(client_);
    EXPECT_EQ(Ligne("*STB?;*ESR?;*ESE?"), "0;0;0\n");
    // *OPC sets bit 0 of the event register; the first query reads and clears it within the same
    // line.
    EXPECT_EQ(Ligne("*OPC;*ESR?;*ESR?"), "1;0\n");
    EXPECT_EQ(Ligne("FOO"), "");
    cible_.issues["Memorise"] = ISSUESCPI::LiaisonPerdue;
    // With FOO before it, the event register now holds 48: 32 for the command error and 16 for the
    // lost link, which counts as an execution error.
    EXPECT_EQ(Ligne("MEM:STOR"), "");
    // Errors waiting, but the mask lets none of the events through.
    EXPECT_EQ(Ligne("*STB?"), "4\n");
    // The mask 16 meets the 48 in the register, so bit 5 (32) joins the 4 of the waiting errors
    // and gives 36. No answer precedes *STB? in the line, so MAV is not set.
    EXPECT_EQ(Ligne("*ESE 16;*STB?;*ESE?"), "36;16\n");
    // 8 and 48 share no bit, so the summary bit goes out again and 4 remains.
    EXPECT_EQ(Ligne("*ESE 8;*STB?"), "4\n");
    // An answer of the line waiting to be sent is MAV (bit 4).
    EXPECT_EQ(Ligne("*ESR?;*ESE 255;*STB?"), "48;20\n");
    // Both errors have been read when *STB? runs, so the 4 is gone and only the 16 of the waiting
    // answers remains.
    EXPECT_EQ(Ligne("SYST:ERR?;SYST:ERR?;*STB?"),
              "-113,\"Undefined header\";-240,\"Hardware error; liaison perdue\";16\n");

    // *CLS empties the queue and the event register, and keeps the mask.
    EXPECT_EQ(Ligne("FOO"), "");
    // *CLS also drops the event that *OPC set just before it. *STB? is the first query of the
    // line, so it has no waiting answer to report and gives 0.
    EXPECT_EQ(Ligne("*OPC;*CLS;*STB?;SYST:ERR:COUN?;*ESR?;*ESE?"), "0;0;0;255\n");
}

TEST_F(Scpi, StatusModelLatchesRisesAndSummarisesThemInTheStatusByte) {
    // The short circuit bits follow one another by output, so the bit of A moved left by one is
    // the bit of B: 1024, and with the 2 of kQuesCourant the value is 1026.
    const CONDITIONSSCPI kCourtB = {static_cast<uint16_t>(kQuesCourant | (kQuesCourtCircuitA << 1)),
                                    0};
    // A state already there at the client's first look is a condition, not an event.
    cible_.etat = kCourtB;
    EXPECT_EQ(Ligne("*STB?;STAT:QUES:COND?;STAT:QUES?"), "0;1026;0\n");
    // The condition follows the state; a new rise is an event until it is read.
    cible_.etat = {};
    // Running a line is what makes the client look at the state, so this query also records the
    // fall; without it the next line would see no rise.
    EXPECT_EQ(Ligne("STAT:QUES:COND?"), "0\n");
    cible_.etat = kCourtB;
    EXPECT_EQ(Ligne("*STB?"), "0\n");  // not enabled
    // The rise was latched while the *STB? line ran, although its enable was 0; the enable decides
    // what reaches the status byte, not what is recorded.
    EXPECT_EQ(Ligne("STAT:QUES?"), "1026\n");
    // The event was cleared by the read above and the state has not changed since, so there is no
    // new rise while the condition still shows 1026.
    EXPECT_EQ(Ligne("STAT:QUES:EVEN?;STAT:QUES:COND?"), "0;1026\n");

    // Enabled, it is STB bit 3; with *SRE, MSS (bit 6) too.
    cible_.etat = {};
    // *OPC stands for any line here: it makes the client see the cleared state, so that the next
    // change counts as a rise. Its own event stays out of *STB? because the mask *ESE is 0.
    EXPECT_EQ(Ligne("*OPC"), "");
    cible_.etat = kCourtB;
    EXPECT_EQ(Ligne("STAT:QUES:ENAB 2;*STB?"), "8\n");
    // 8 for the enabled event and 64 for the service request it now causes give 72.
    EXPECT_EQ(Ligne("*SRE 8;*STB?"), "72\n");
    EXPECT_EQ(Ligne("*SRE?"), "8\n");
    // OPERation: a program running, STB bit 7.
    cible_.etat.operation = kOperProgramme;
    // The running program adds bit 7: 128 and the earlier 72 give 200. Bit 6 still comes from bit
    // 3, since *SRE holds 8.
    EXPECT_EQ(Ligne("STAT:OPER:ENAB 16384;*STB?"), "200\n");
    EXPECT_EQ(Ligne("STAT:OPER:COND?;STAT:OPER:ENAB?;STAT:QUES:ENAB?"), "16384;16384;2\n");
    // PRESet clears the enables, not the events; *CLS clears the events.
    EXPECT_EQ(Ligne("STAT:PRES;*STB?"), "0\n");
    // The operation event of 16384 is still there after the preset, which shows that the 0 from
    // *STB? came from the enables.
    EXPECT_EQ(Ligne("STAT:QUES:ENAB?;STAT:OPER:ENAB?;STAT:OPER?"), "0;0;16384\n");
    cible_.etat = {};
    EXPECT_EQ(Ligne("*OPC"), "");
    cible_.etat = {kQuesCourant, kOperReconnexion};
    // Both rises are latched as the line starts and then removed by *CLS; the condition 256
    // remains because the target still reports it.
    EXPECT_EQ(Ligne("*CLS;STAT:QUES?;STAT:OPER?;STAT:OPER:COND?"), "0;0;256\n");
    // Bit 15 is never set; SRE's bit 6 neither.
    EXPECT_EQ(Ligne("STAT:QUES:ENAB 65535;STAT:QUES:ENAB?;*SRE 255;*SRE?"), "32767;191\n");

    // An event from the standard's register asks for service as well.
    InitialiseClient(client_);
    EXPECT_EQ(Ligne("*ESE 32;*SRE 32;FOO"), "");
    // 4 for the waiting error, 32 for the enabled event of FOO and 64 for the request through *SRE
    // give 100.
    EXPECT_EQ(Ligne("*STB?"), "100\n");
}

// The event registers are each client's; the rises are counted for the instrument, so a
// condition that came and went between two looks of a client is an event for it still.
TEST_F(Scpi, ARiseAnotherClientOrTheTargetSawIsAnEventForEveryClient) {
    // Gives client_ its first look while the state is zero. Without it, a condition already
    // present would be taken as a starting state and not as a rise.
    EXPECT_EQ(Ligne("*CLS"), "");
    CLIENTSCPI autre;
    InitialiseClient(autre);
    EXPECT_EQ(ExecuteLigne(autre, "*OPC?", cible_), "1\n");
    cible_.etat.operation = kOperProgramme;
    // This read clears the event for autre alone; client_ has not run a line since the rise and
    // must still find it.
    EXPECT_EQ(ExecuteLigne(autre, "STAT:OPER?", cible_), "16384\n");
    cible_.etat.operation = 0;
    // The condition is back at 0 when client_ looks, yet the rise seen through the other client is
    // reported once, then cleared.
    EXPECT_EQ(Ligne("STAT:OPER:COND?;STAT:OPER?;STAT:OPER?"), "0;16384;0\n");
    // Seen by the target alone (a program's start and end between two commands).
    cible_.etat.questionable = kQuesCourant;
    // Takes a sample between commands, when no client is looking; the state falls back before
    // either of them runs a line.
    cible_.Echantillonne();
    cible_.etat.questionable = 0;
    EXPECT_EQ(Ligne("STAT:QUES?"), "2\n");
    // Each client gets the new event 2. The operation event is 0 for autre because it read that
    // one earlier.
    EXPECT_EQ(ExecuteLigne(autre, "STAT:QUES?;STAT:OPER?", cible_), "2;0\n");
}

TEST_F(Scpi, AllErrorsComeInOneAnswerOldestFirst) {
    EXPECT_EQ(Ligne("FOO"), "");
    EXPECT_EQ(Ligne("VOLT 5A"), "");
    cible_.issues["Consigne"] = ISSUESCPI::BoiteOuverte;
    EXPECT_EQ(Ligne("VOLT 5"), "");
    // Commas join the errors inside one answer and ';' separates the answers. The first ALL?
    // empties the queue, so the count is 0 and the second ALL? answers as SYST:ERR? does on an
    // empty queue.
    EXPECT_EQ(Ligne("SYST:ERR:ALL?;SYST:ERR:COUN?;SYST:ERR:ALL?"),
              "-113,\"Undefined header\",-131,\"Invalid suffix\",-200,\"Execution error; boite "
              "ouverte\";0;0,\"No error\"\n");
}

TEST_F(Scpi, LinesAreCutAtLineFeeds) {
    // CR LF, one byte at a time, several lines in one chunk.
    const std::string octets = "*OPC?\r\nINST?\n\n  VOLT 5 \r\nA\rB\n";
    // The CR just before a line feed is dropped, but the one inside A\rB is kept, as are blanks
    // and the empty line.
    const std::vector<std::string> attendu = {"*OPC?", "INST?", "", "  VOLT 5 ", "A\rB"};
    // Chunks of one byte part the CR from its LF, so the removal must not depend on both arriving
    // together; the last size delivers the whole text at once.
    for (size_t morceau : {size_t{1}, size_t{2}, size_t{7}, octets.size()}) {
        SCOPED_TRACE(morceau);
        InitialiseClient(client_);
        EXPECT_EQ(Recoit(octets, morceau), attendu);
        EXPECT_EQ(client_.file.nombre, 0);
    }
    // Only up to the first LF is taken; a chunk without one is all taken, and waits.
    InitialiseClient(client_);
    bool complete = true;
    // Six of the twelve bytes are taken; the caller keeps INST? and its line feed and offers them
    // again later.
    EXPECT_EQ(PrendOctets(client_, "*OPC?\nINST?\n", 12, complete), 6u);
    EXPECT_TRUE(complete);
    EXPECT_EQ(ExecuteLigne(client_, client_.ligne, cible_), "1\n");
    EXPECT_EQ(PrendOctets(client_, "INST", 4, complete), 4u);
    EXPECT_FALSE(complete);
    // Completes the INST begun by the previous call. The x after the line feed is not taken, so
    // two bytes are counted out of three.
    EXPECT_EQ(PrendOctets(client_, "?\nx", 3, complete), 2u);
    EXPECT_TRUE(complete);
    EXPECT_STREQ(client_.ligne, "INST?");
    // Null with length zero is accepted, and complete is put back to false although the previous
    // call had set it.
    EXPECT_EQ(PrendOctets(client_, nullptr, 0, complete), 0u);
    EXPECT_FALSE(complete);
}

TEST_F(Scpi, LongLinesAreDroppedWhole) {
    // A command padded to the longest line taken, with LF or CR LF.
    const std::string pleine = "*OPC?" + std::string(kLongueurLigneScpi - 5, ' ');
    for (const char* fin : {"\n", "\r\n"}) {
        InitialiseClient(client_);
        const std::vector<std::string> lignes = Recoit(pleine + fin + "INST?\n", 100);
        // An assertion, since the accesses to lignes[0] below need an element to be there.
        ASSERT_EQ(lignes.size(), 2u);
        EXPECT_EQ(lignes[0], pleine);
        // The trailing padding is ignored when the line runs, so a line of the greatest length
        // still works as its command.
        EXPECT_EQ(Ligne(lignes[0]), "1\n");
        EXPECT_EQ(client_.file.nombre, 0);
    }
    // One byte more, whole or in chunks, with LF or CR LF: -223 once, and the next line whole.
    const std::string longue = pleine + "x";
    for (const char* fin : {"\n", "\r\n"}) {
        for (size_t morceau : {size_t{1}, size_t{333}, size_t{5000}}) {
            SCOPED_TRACE(morceau);
            InitialiseClient(client_);
            // Two lines are too long here, the one with the extra byte and the one of 3000 y. Each
            // is followed by a good command, so a missed resynchronisation at the line feed would
            // show in the list.
            const std::vector<std::string> lignes =
                Recoit(longue + fin + "INST?\n" + std::string(3000, 'y') + "\n*OPC?\n", morceau);
            EXPECT_EQ(lignes, (std::vector<std::string>{"INST?", "*OPC?"}));
            // One error per dropped line, however many chunks it came in.
            EXPECT_EQ(client_.file.nombre, 2);
            EXPECT_EQ(Erreur(), "-223,\"Too much data\"");
            EXPECT_EQ(Erreur(), "-223,\"Too much data\"");
        }
    }
    // The line that is still too long waits for its LF, however much comes.
    InitialiseClient(client_);
    EXPECT_TRUE(Recoit(std::string(100000, 'z'), 4096).empty());
    // The error is queued when the line ends, not when the limit is passed, so nothing is reported
    // during the 100000 bytes.
    EXPECT_EQ(client_.file.nombre, 0);
    // The first line feed ends the dropped line and gives no text; the command after it is taken
    // normally.
    EXPECT_EQ(Recoit("\n*OPC?\n", 1), (std::vector<std::string>{"*OPC?"}));
    EXPECT_EQ(CodeErreur(), kScpiTropDeDonnees);
}

TEST_F(Scpi, LineHoldingANulIsASyntaxError) {
    // The length is given because the constructor would otherwise stop at the NUL: 14 bytes for
    // the first line and 6 for the second make 20.
    const std::string octets("*OPC?\0;INST A\n*OPC?\n", 20);
    // The first line is refused whole. Read as a C string it would end at the NUL, and INST A
    // would be lost without an error.
    EXPECT_EQ(Recoit(octets, 3), (std::vector<std::string>{"*OPC?"}));
    EXPECT_EQ(client_.file.nombre, 1);
    EXPECT_EQ(CodeErreur(), kScpiSyntaxe);
}

// A line runs one exchange at a time: each call stops after the command that exchanged, the
// next goes on after it, and the answers come joined once, as the whole line gives them.
TEST_F(Scpi, ResumableLineStopsAfterEachExchange) {
    cible_.echangent = {"Mesure", "Consigne"};
    const std::string ligne = "MEAS? A;*OPC?;MEAS? B;APPL? A;VOLT 2;FOO?;MEAS? C";
    // A run in one go gives the reference answer. It also leaves the setpoint of B at 20, which
    // the later APPL? B reads.
    const std::string entier = Ligne(ligne);
    EXPECT_EQ(entier, "+11.8;1;+3.2;+12.0\n");
    // Takes the error of this first run out of the queue, so that the same check at the end sees
    // the one from the resumed run.
    ASSERT_EQ(CodeErreur(), kScpiEnteteInconnue);
    cible_.appels.clear();

    bool complete = false;
    ASSERT_EQ(PrendOctets(client_, (ligne + "\n").c_str(), ligne.size() + 1, complete),
              ligne.size() + 1);
    ASSERT_TRUE(complete);
    std::string reponse;
    // The calls expected from each step. *OPC? runs in the second step without showing, as it
    // makes no call, and the last step passes two calls that exchange nothing before it reaches
    // Consigne.
    const std::vector<std::string> pas = {"Mesure A", "Mesure B",
                                          "ConsigneTenue A; Selection; Consigne B 20"};
    for (const std::string& attendu : pas) {
        SCOPED_TRACE(attendu);
        // Passes the same reponse each time: the answers gathered so far have to survive from one
        // call to the next.
        EXPECT_FALSE(PoursuitLigne(client_, cible_, reponse));
        EXPECT_TRUE(client_.enCours);
        EXPECT_EQ(cible_.Appels(), attendu);
        cible_.appels.clear();
        // Its text is still needed: the next line's bytes wait.
        EXPECT_EQ(PrendOctets(client_, "*OPC?\n", 6, complete), 0u);
        EXPECT_FALSE(complete);
    }
    // The unknown header drops the rest (MEAS? C) and ends the line.
    EXPECT_TRUE(PoursuitLigne(client_, cible_, reponse));
    EXPECT_EQ(cible_.Appels(), "");
    // Same text as the run in one go, with a single line feed at the end, although it took four
    // calls.
    EXPECT_EQ(reponse, entier);
    EXPECT_FALSE(client_.enCours);
    EXPECT_EQ(CodeErreur(), kScpiEnteteInconnue);
    // With the line ended, the client accepts bytes again; the same call took 0 while the line was
    // in progress.
    EXPECT_EQ(PrendOctets(client_, "*OPC?\n", 6, complete), 6u);
    EXPECT_TRUE(complete);

    // Without an exchange: up to the command that would make one, which the next call without
    // that restriction runs; the answers still come joined once.
    InitialiseClient(client_);
    cible_.echangent = {"Mesure"};
    cible_.appels.clear();
    // Puts the text straight into the client, without PrendOctets, so it has to fit the buffer
    // with its terminator.
    std::strcpy(client_.ligne, "*OPC?;MEAS? A;APPL? B;MEAS? B;*OPC?");
    // The previous answer is still in it and would otherwise stand in front of the new one.
    reponse.clear();
    // With the last argument true, *OPC? runs and MEAS? A is held back, so the line is not
    // finished and no call is recorded.
    EXPECT_FALSE(PoursuitLigne(client_, cible_, reponse, true));
    EXPECT_EQ(cible_.Appels(), "");
    EXPECT_FALSE(PoursuitLigne(client_, cible_, reponse, true));  // still held at MEAS? A
    EXPECT_FALSE(PoursuitLigne(client_, cible_, reponse));
    EXPECT_EQ(cible_.Appels(), "Mesure A");
    // APPL? B exchanges nothing in this setup and runs at once; the line then waits at MEAS? B for
    // a call without the restriction.
    EXPECT_FALSE(PoursuitLigne(client_, cible_, reponse, true));
    EXPECT_EQ(cible_.Appels(), "Mesure A; ConsigneTenue B");
    EXPECT_FALSE(PoursuitLigne(client_, cible_, reponse));
    // The *OPC? that remains needs no exchange, so even a restricted call can finish the line.
    EXPECT_TRUE(PoursuitLigne(client_, cible_, reponse, true));
    EXPECT_EQ(reponse, "1;+11.8;+2.0;+3.2;1\n");  // B set by VOLT 2 above

    // A line whose last command exchanges is done in that call; one that exchanges nothing, or
    // whose operations fail before any exchange, in one call.
    const struct {
        const char* ligne;
        std::vector<std::string> echangent;
        // Counts the calls to PoursuitLigne, not those to the target. APPL B,3;APPL C,1 takes two:
        // the first stops after B because a command remains, and the second ends with C.
        int appels;
        const char* reponse;
    } cas[] = {
        {"*OPC?;MEAS? A", {"Mesure"}, 1, "1;+11.8\n"},
        {"MEAS? A;MEAS? B", {}, 1, "+11.8;+3.2\n"},
        {"APPL B,3;APPL C,1", {"Consigne"}, 2, ""},
        {"", {"Mesure"}, 1, ""},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.ligne);
        InitialiseClient(client_);
        cible_.echangent = k.echangent;
        std::strcpy(client_.ligne, k.ligne);
        std::string r;
        // Starts at 1 for the call that returns true, which the loop body does not count.
        int appels = 1;
        while (!PoursuitLigne(client_, cible_, r)) ++appels;
        EXPECT_EQ(appels, k.appels);
        EXPECT_EQ(r, k.reponse);
    }
}

TEST_F(Scpi, TheSilentLongestGivesUpItsSlotAfterTheBound) {
    // A fixed present in milliseconds, so the silences are exact differences and the test needs no
    // clock.
    constexpr int64_t t = 1000000;
    const struct {
        const char* nom;
        // The first value is the time of the last activity and the second tells whether work is
        // under way.
        std::vector<ACTIVITECLIENT> clients;
        // Index of the client that gives up its slot, or -1 for none. A silence equal to the bound
        // is enough. In the row with work under way, the silence of 90000 is passed over and 70000
        // at index 0 is chosen.
        int cede;
    } cas[] = {
        {"all active", {{t - 10, false}, {t - 20, false}, {t, false}, {t - 5, false}}, -1},
        {"just under the bound",
         {{t - kSilenceMaxClientMs + 1, false}, {t, false}, {t, false}, {t, false}},
         -1},
        {"at the bound", {{t, false}, {t - kSilenceMaxClientMs, false}, {t, false}, {t, false}}, 1},
        {"the longest of two",
         {{t - 70000, false}, {t, false}, {t - 90000, false}, {t - 65000, false}},
         2},
        {"one with work under way keeps its slot",
         {{t - 70000, false}, {t, false}, {t - 90000, true}, {t, false}},
         0},
        {"all busy", {{0, true}, {0, true}, {0, true}, {0, true}}, -1},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.nom);
        EXPECT_EQ(ClientQuiCede(k.clients.data(), static_cast<int>(k.clients.size()), t), k.cede);
    }
    EXPECT_EQ(LigneServeurPlein(), "-321,\"Out of memory; serveur plein, 4 clients\"\n");
}
