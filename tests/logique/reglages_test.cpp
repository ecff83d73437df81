/*
 * Checks the 24-byte settings record kept in the current directory: its defaults, its byte layout,
 * its checksum, and what the reader does with a damaged file. The fixture moves into a fresh
 * temporary folder, where helpers write raw bytes, read them back and capture the messages of the
 * reader. A record is filled, sealed with its checksum, written and then compared whole. A damaged
 * file falls back to the defaults entirely, while a safe-state value out of range falls back
 * alone. The last tests need no file and cover the texts of the entry fields and the split of a
 * setpoint into sign and magnitude.
 */
#include "remote/reglages.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../file_size_limit.h"
#include "panel/saisie.h"

namespace {

// Each case works in a folder of its own, as the program works in its current directory.
class ReglagesDistance : public ::testing::Test {
  protected:
    // The old directory is saved before the move, because TearDown has to go back to it. The
    // current directory belongs to the whole process, so these cases cannot share one process with
    // others running at the same time.
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char modele[] = "/tmp/ondral-distance-XXXXXX";
        ASSERT_NE(mkdtemp(modele), nullptr);
        dossier_ = modele;
        ASSERT_NE(getcwd(precedent_, sizeof precedent_), nullptr);
        ASSERT_EQ(chdir(dossier_.c_str()), 0);
    }
    // Leaves the folder before deleting it. The paths are absolute from here on, since the
    // relative name of the file no longer leads to it.
    void TearDown() override {
        ASSERT_EQ(chdir(precedent_), 0);
        const std::string fichier = dossier_ + "/" + kFichierDistance;
        // A test may have left a directory under the name of the file, hence the second attempt.
        // When there is nothing of that name both calls fail, which does no harm.
        if (std::remove(fichier.c_str()) != 0) rmdir(fichier.c_str());
        // Removes only an empty folder, so a test that creates another file has to delete it
        // itself or the folder stays behind.
        rmdir(dossier_.c_str());
    }
    // Writes the bytes as given, without sealing or checking them, so that damaged files can be
    // made. The assertions end this helper only: the calling test goes on after a failure here.
    static void Ecrit(const void* octets, std::size_t n) {
        std::FILE* f = std::fopen(kFichierDistance, "wb");
        ASSERT_NE(f, nullptr);
        // An empty file is written without a call: fwrite takes no null buffer.
        if (n > 0) {
            ASSERT_EQ(std::fwrite(octets, 1, n, f), n);
        }
        std::fclose(f);
    }
    // Gives an empty string for a missing file as well as for an empty one, so a test has to check
    // the size or the contents before it relies on the result.
    static std::string Contenu() {
        std::string octets;
        std::FILE* f = std::fopen(kFichierDistance, "rb");
        if (!f) return octets;
        char tampon[64];
        std::size_t n;
        while ((n = std::fread(tampon, 1, sizeof tampon, f)) > 0) octets.append(tampon, n);
        std::fclose(f);
        return octets;
    }
    // Reads the file, giving what it wrote on standard error.
    static REGLAGESDISTANCE Lit(std::string& erreurs) {
        // The capture surrounds the read alone, so an empty text means that the reader itself said
        // nothing.
        testing::internal::CaptureStderr();
        const REGLAGESDISTANCE r = LitReglagesDistance();
        erreurs = testing::internal::GetCapturedStderr();
        return r;
    }
    // Compares the raw bytes, hence the checksum and whatever lies between the fields as well. An
    // expected record therefore has to be sealed before it is compared.
    static bool Pareils(const REGLAGESDISTANCE& a, const REGLAGESDISTANCE& b) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    }

    std::string dossier_;
    char precedent_[4096] = {};
};

// The settings all differ from their defaults, so a reader that fell back to them would be
// noticed. The port has two different bytes and C is negative, which lets the layout test see the
// byte order and the sign.
REGLAGESDISTANCE Exemple() {
    REGLAGESDISTANCE r = ReglagesDistanceDefaut();
    r.CommandeDistante = 1;
    r.Reconnexion = 1;
    r.EtatSecurite = 1;
    r.Port = 0xabcd;
    r.Securite[kSortieSecuriteA] = 150;
    r.Securite[kSortieSecuriteB] = 55;
    r.Securite[kSortieSecuriteC] = -25;
    // Comes last because the checksum covers the fields set above.
    ScelleReglagesDistance(r);
    return r;
}

// The record in memory has the same layout as the file, so these bytes can be written as they are
// or altered first.
std::vector<uint8_t> Image(const REGLAGESDISTANCE& r) {
    const auto* p = reinterpret_cast<const uint8_t*>(&r);
    return std::vector<uint8_t>(p, p + sizeof r);
}

}  // namespace

// A missing file is the normal first start, unlike a damaged one, so no message is expected. B
// defaults to 20 and not 0 because its range starts at 2.0 V.
TEST_F(ReglagesDistance, MissingFileGivesTheDefaultsSilently) {
    std::string erreurs;
    const REGLAGESDISTANCE r = Lit(erreurs);
    EXPECT_EQ(erreurs, "");
    EXPECT_EQ(r.CommandeDistante, 0);
    EXPECT_EQ(r.Reconnexion, 0);
    EXPECT_EQ(r.EtatSecurite, 0);
    EXPECT_EQ(r.Port, 5025);
    EXPECT_EQ(r.Securite[kSortieSecuriteA], 0);
    EXPECT_EQ(r.Securite[kSortieSecuriteB], 20);
    EXPECT_EQ(r.Securite[kSortieSecuriteC], 0);
}

TEST_F(ReglagesDistance, WrittenRecordReadsBackAndIsLittleEndianAtItsOffsets) {
    const REGLAGESDISTANCE ecrit = Exemple();
    ASSERT_TRUE(EcritReglagesDistance(ecrit));
    const std::string octets = Contenu();
    ASSERT_EQ(octets.size(), 24u);
    EXPECT_EQ(octets.substr(0, 4), "ODST");
    // Goes through unsigned char: a byte of 0x80 or more held in a signed char would turn negative
    // and spoil the sums below.
    const auto o = [&](std::size_t i) { return static_cast<unsigned char>(octets[i]); };
    EXPECT_EQ(o(4) | o(5) << 8, 1);               // version
    EXPECT_EQ(o(6) + o(7) + o(8), 3);             // the three switches
    // The low byte comes first: 0xcd at offset 10, then 0xab at 11.
    EXPECT_EQ(o(10) | o(11) << 8, 0xabcd);        // port
    EXPECT_EQ(o(12) | o(13) << 8, 150);           // A
    EXPECT_EQ(o(14) | o(15) << 8, 55);            // B
    // 65536 - 25 is 65511, or 0xffe7, stored as 0xe7 then 0xff.
    EXPECT_EQ(o(16) | o(17) << 8, 0x10000 - 25);  // C, two's complement
    // The last byte is widened before the shift, since a value of 0x80 or more moved 24 places
    // does not fit in an int.
    const uint32_t somme = o(20) | o(21) << 8 | o(22) << 16 | static_cast<uint32_t>(o(23)) << 24;
    EXPECT_EQ(somme, SommeReglagesDistance(ecrit));

    std::string erreurs;
    EXPECT_TRUE(Pareils(Lit(erreurs), ecrit));
    EXPECT_EQ(erreurs, "");
}

// Any one bit changed in the record changes its checksum.
TEST(ReglagesDistanceSomme, SeesEveryBitOfTheRecord) {
    const REGLAGESDISTANCE base = Exemple();
    // Stops at the checksum field, which is the result and not part of what is summed. The 20
    // bytes before it give 160 single-bit changes.
    for (std::size_t octet = 0; octet < offsetof(REGLAGESDISTANCE, Somme); ++octet)
        for (int bit = 0; bit < 8; ++bit) {
            // Starts again from the intact record, so that exactly one bit differs at a time.
            REGLAGESDISTANCE change = base;
            reinterpret_cast<uint8_t*>(&change)[octet] ^= static_cast<uint8_t>(1u << bit);
            EXPECT_NE(SommeReglagesDistance(change), base.Somme) << octet << ":" << bit;
        }
}

TEST_F(ReglagesDistance, DamagedFileIsIgnoredWithOneLineAndTheDefaults) {
    using Octets = std::vector<uint8_t>;
    const REGLAGESDISTANCE bon = Exemple();
    const Octets image = Image(bon);
    // A change sealed again, so that only the content check can see it.
    auto rescelle = [&](auto change) {
        REGLAGESDISTANCE r = bon;
        change(r);
        // Only the checksum is computed again, so the change itself survives, even in the
        // signature or the version.
        r.Somme = SommeReglagesDistance(r);
        return Image(r);
    };
    REGLAGESDISTANCE valeurChangee = bon;
    // 10 is a good value for C and the record is not sealed again, so the checksum alone can
    // betray the change.
    valeurChangee.Securite[kSortieSecuriteC] = 10;
    REGLAGESDISTANCE sommeChangee = bon;
    // The opposite case: the settings are intact and one bit of the stored checksum is wrong.
    sommeChangee.Somme ^= 0x80000000u;
    struct Cas {
        const char* nom;
        Octets octets;
        const char* raison;
    };
    // Each case has a single fault and names the reason it must be reported with. The switches are
    // tried one by one, as a check that forgot one of them would otherwise pass.
    const Cas cas[] = {
        {"empty", {}, "taille fausse"},
        {"one byte short", Octets(image.begin(), image.end() - 1), "taille fausse"},
        {"one byte long",
         [&] {
             Octets o = image;
             o.push_back(0);
             return o;
         }(),
         "taille fausse"},
        {"signature", rescelle([](REGLAGESDISTANCE& r) { r.Signature[0] = 'X'; }),
         "signature inconnue"},
        {"version", rescelle([](REGLAGESDISTANCE& r) { r.Version = 2; }), "version inconnue"},
        {"a value changed after sealing", Image(valeurChangee), "somme de contrôle fausse"},
        {"the checksum itself", Image(sommeChangee), "somme de contrôle fausse"},
        {"remote switch 2", rescelle([](REGLAGESDISTANCE& r) { r.CommandeDistante = 2; }),
         "interrupteur ni 0 ni 1"},
        {"reconnection switch 0xff", rescelle([](REGLAGESDISTANCE& r) { r.Reconnexion = 0xff; }),
         "interrupteur ni 0 ni 1"},
        {"safe-state switch 2", rescelle([](REGLAGESDISTANCE& r) { r.EtatSecurite = 2; }),
         "interrupteur ni 0 ni 1"},
        {"port 0", rescelle([](REGLAGESDISTANCE& r) { r.Port = 0; }), "port hors de 1 à 65535"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        Ecrit(c.octets.data(), c.octets.size());
        std::string erreurs;
        // The whole record is compared with the defaults: nothing is kept from a file refused for
        // one of these reasons, not even its good fields.
        EXPECT_TRUE(Pareils(Lit(erreurs), ReglagesDistanceDefaut()));
        EXPECT_EQ(erreurs, std::string("Ondral : distance.dat ignoré (") + c.raison +
                               ") ; réglages par défaut\n");
    }

    // Something of that name that is no file to read.
    ASSERT_EQ(std::remove(kFichierDistance), 0);
    // The file of the last case had to go first, as mkdir fails on a name already taken. A
    // directory counts as unreadable and gets a message, where a missing file gets none.
    ASSERT_EQ(mkdir(kFichierDistance, 0700), 0);
    std::string erreurs;
    EXPECT_TRUE(Pareils(Lit(erreurs), ReglagesDistanceDefaut()));
    EXPECT_EQ(erreurs, "Ondral : distance.dat ignoré (illisible) ; réglages par défaut\n");

    // The limits themselves are good values.
    ASSERT_EQ(rmdir(kFichierDistance), 0);
    REGLAGESDISTANCE limites = bon;
    limites.Port = 1;
    for (const int16_t a : {0, 150})
        for (const int16_t b : {20, 55})
            for (const int16_t c : {-150, 150}) {
                limites.Securite[kSortieSecuriteA] = a;
                limites.Securite[kSortieSecuriteB] = b;
                limites.Securite[kSortieSecuriteC] = c;
                // At this point the checksum in limites is out of date, so the file is good only
                // because the writer seals what it writes. The next line brings the local copy up
                // to date for the comparison.
                ASSERT_TRUE(EcritReglagesDistance(limites));
                ScelleReglagesDistance(limites);
                EXPECT_TRUE(Pareils(Lit(erreurs), limites)) << a << " " << b << " " << c;
                EXPECT_EQ(erreurs, "");
            }
}

// A sealed file whose safe state holds a value its output cannot take: that value alone takes
// its default, with one line naming it; the rest of the file holds.
TEST_F(ReglagesDistance, SafeStateValueOutOfItsOutputsRangeTakesItsDefault) {
    // The wrong value is shown with its sign, even for A, while the default of A is shown without
    // one. The largest 16-bit value, 32767, must come out as +3276.7 V without wrapping.
    struct Cas {
        int sortie;
        int16_t valeur;
        int16_t defaut;
        const char* ligne;
    };
    const Cas cas[] = {
        {kSortieSecuriteA, -1, 0,
         "état de sécurité de A hors de la plage de la sortie (-0.1 V) ; valeur par défaut 0.0 V"},
        {kSortieSecuriteA, 151, 0,
         "état de sécurité de A hors de la plage de la sortie (+15.1 V) ; valeur par défaut 0.0 V"},
        {kSortieSecuriteB, 19, 20,
         "état de sécurité de B hors de la plage de la sortie (+1.9 V) ; valeur par défaut +2.0 V"},
        {kSortieSecuriteB, 56, 20,
         "état de sécurité de B hors de la plage de la sortie (+5.6 V) ; valeur par défaut +2.0 V"},
        {kSortieSecuriteB, 0, 20,
         "état de sécurité de B hors de la plage de la sortie (+0.0 V) ; valeur par défaut +2.0 V"},
        {kSortieSecuriteB, -150, 20,
         "état de sécurité de B hors de la plage de la sortie (-15.0 V) ; valeur par défaut +2.0 "
         "V"},
        {kSortieSecuriteC, -151, 0,
         "état de sécurité de C hors de la plage de la sortie (-15.1 V) ; valeur par défaut +0.0 "
         "V"},
        {kSortieSecuriteC, 32767, 0,
         "état de sécurité de C hors de la plage de la sortie (+3276.7 V) ; valeur par défaut +0.0 "
         "V"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.ligne);
        REGLAGESDISTANCE r = Exemple();
        // Changed after Exemple sealed the record, but the writer seals it again. The reader
        // therefore gets past the checksum and reaches the range check.
        r.Securite[c.sortie] = c.valeur;
        ASSERT_TRUE(EcritReglagesDistance(r));
        std::string erreurs;
        const REGLAGESDISTANCE lu = Lit(erreurs);
        EXPECT_EQ(erreurs, std::string("Ondral : distance.dat : ") + c.ligne + "\n");
        REGLAGESDISTANCE attendu = Exemple();
        attendu.Securite[c.sortie] = c.defaut;
        // The reader must give back a record whose checksum matches the replaced value, so the
        // expected one is sealed after the change.
        ScelleReglagesDistance(attendu);
        EXPECT_TRUE(Pareils(lu, attendu));
    }
}

// A write that fails (here a file size limit, which holds for root too) leaves the old file.
TEST_F(ReglagesDistance, FailedWriteLeavesTheOldFile) {
    ASSERT_TRUE(EcritReglagesDistance(Exemple()));
    const std::string avant = Contenu();
    {
        // Held in a block of its own, so that the limit object is gone before the contents are
        // compared.
        FileSizeLimit limite(0);
        ASSERT_TRUE(limite.ok());
        // The defaults differ from the record already on disk, so both a complete and a partial
        // overwrite would show in the bytes.
        EXPECT_FALSE(EcritReglagesDistance(ReglagesDistanceDefaut()));
    }
    EXPECT_EQ(Contenu(), avant);
}

// The fields read a text as the value entry does; A keeps only its magnitude.
TEST(ReglagesDistanceSaisie, ValuesReadAsTheValueEntryReadsThem) {
    const char* const textes[] = {"",      "+",   ".",     "+.",   "5.",    "5",    "12",
                                  "-12.5", "7.3", "+15.1", "15.1", "-15.0", "15",   "+15.0",
                                  "016",   "5,5", "-0",    "+0",   "abc",   "5.5x", "-5.5"};
    for (const char* t : textes) {
        SCOPED_TRACE(t);
        // The value entry's own parser serves as the reference, so the test follows its rules
        // without listing them again. The same verdict is expected for every output, which means
        // that the range of an output plays no part in reading the text.
        const SAISIE s = AnalyseSaisie(t);
        for (int sortie = 0; sortie < kNombreSortiesSecurite; ++sortie) {
            int16_t v = 999;
            EXPECT_EQ(LitValeurSecurite(sortie, t, v), s.valide) << sortie;
            if (!s.valide) {
                EXPECT_EQ(v, 999);  // left alone
                continue;
            }
            // If the parser reads a text as -125, B and C store -125 and A stores 125.
            EXPECT_EQ(v, sortie == kSortieSecuriteA ? ValeurAbsolue(s.valeur) : s.valeur);
        }
    }
}

TEST(ReglagesDistanceSaisie, EveryStoredValueShowsAsATextThatReadsBackToIt) {
    for (int sortie = 0; sortie < kNombreSortiesSecurite; ++sortie)
        for (int v = sortie == kSortieSecuriteA ? 0 : -150; v <= 150; ++v) {
            char texte[16];
            EcritValeurSecurite(sortie, static_cast<int16_t>(v), texte);
            int16_t lu = 999;
            ASSERT_TRUE(LitValeurSecurite(sortie, texte, lu)) << sortie << " " << texte;
            EXPECT_EQ(lu, v) << texte;
        }
    char texte[16];
    EcritValeurSecurite(kSortieSecuriteA, 125, texte);
    EXPECT_STREQ(texte, "12.5");
    EcritValeurSecurite(kSortieSecuriteB, 20, texte);
    EXPECT_STREQ(texte, "+2.0");
    // A value between -1.0 V and 0 needs its sign written apart: -5 / 10 is 0 in whole numbers and
    // would lose the minus.
    EcritValeurSecurite(kSortieSecuriteC, -5, texte);
    EXPECT_STREQ(texte, "-0.5");
}

TEST(ReglagesDistanceSaisie, PortIsDecimalDigitsFrom1To65535) {
    struct Cas {
        // 65536 would wrap to 0 in 16 bits and the longest text does not fit in 32, so both must
        // be refused before they are narrowed. A sign or a trailing space is refused too.
        const char* texte;
        bool bon;
        uint16_t port;
    } cas[] = {{"5025", true, 5025}, {"1", true, 1},      {"65535", true, 65535},
               {"0", false, 0},      {"65536", false, 0}, {"", false, 0},
               {"+80", false, 0},    {"80 ", false, 0},   {"99999999999", false, 0}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.texte);
        // Starts at 7 to show that a refused text leaves the caller's port as it was.
        uint16_t port = 7;
        EXPECT_EQ(LitPortDistance(c.texte, port), c.bon);
        EXPECT_EQ(port, c.bon ? c.port : 7);
    }
}

TEST(ReglagesDistanceSaisie, SafeSetpointsGiveASignAndAMagnitude) {
    REGLAGESDISTANCE r = ReglagesDistanceDefaut();
    r.Securite[kSortieSecuriteA] = 50;
    // Outside the range of B on purpose of showing the split alone: ConsigneSecurite gives '-' and
    // 25 without replacing the value. The record is not sealed again either, and zero takes '+'.
    r.Securite[kSortieSecuriteB] = -25;
    r.Securite[kSortieSecuriteC] = 0;
    const struct {
        int sortie;
        char signe;
        uint32_t valeur;
    } attendus[] = {
        {kSortieSecuriteA, '+', 50}, {kSortieSecuriteB, '-', 25}, {kSortieSecuriteC, '+', 0}};
    for (const auto& a : attendus) {
        // Neither starting value is a possible answer here, so an output that was not written
        // makes the test fail.
        char signe = 0;
        uint32_t valeur = 999;
        ConsigneSecurite(r, a.sortie, signe, valeur);
        EXPECT_EQ(signe, a.signe) << a.sortie;
        EXPECT_EQ(valeur, a.valeur) << a.sortie;
    }
}
