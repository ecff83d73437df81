/*
 * Stores the serial line settings in a file and converts port names and list entries into
 * settings. CONFCOM goes to disk as its forty raw bytes, so the layout of the struct and of its
 * DCB is the file format. The file cases share a fixture that enters a temporary folder before
 * each one and leaves it afterwards, because the file is opened by a name relative to the current
 * directory. The port number and line setting cases need no file.
 */
#include "link/confcom.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Each case works in a folder of its own, as the program works in its current directory.
class ConfCom : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the six X, so the template has to be a writable
        // array.
        char modele[] = "/tmp/ondral-confcom-XXXXXX";
        ASSERT_NE(mkdtemp(modele), nullptr);
        dossier_ = modele;
        // Saved before the chdir, since TearDown needs the old folder to come back to; the current
        // directory belongs to the whole process.
        ASSERT_NE(getcwd(precedent_, sizeof precedent_), nullptr);
        ASSERT_EQ(chdir(dossier_.c_str()), 0);
    }
    void TearDown() override {
        ASSERT_EQ(chdir(precedent_), 0);
        // rmdir removes an empty folder only, so the file goes first. The result is ignored
        // because a case may have written none.
        std::remove((dossier_ + "/" + kFichierConfCom).c_str());
        rmdir(dossier_.c_str());
    }
    // An ASSERT_ macro returns from this helper alone, and it needs the void return type.
    static void Ecrit(const void* octets, std::size_t n) {
        std::FILE* f = std::fopen(kFichierConfCom, "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(octets, 1, n, f), n);
        std::fclose(f);
    }
    static std::string Contenu() {
        std::string octets;
        std::FILE* f = std::fopen(kFichierConfCom, "rb");
        // A file that cannot be opened gives an empty string, which the size check in the caller
        // then reports.
        if (!f) return octets;
        char tampon[64];
        std::size_t n;
        while ((n = std::fread(tampon, 1, sizeof tampon, f)) > 0) octets.append(tampon, n);
        std::fclose(f);
        return octets;
    }

    std::string dossier_;
    char precedent_[4096] = {};
};

}  // namespace

// The last row fills all eight bytes and has no NUL, so reading must also stop at the end of the
// array. It is spelled out by character because C++ rejects a string literal that leaves no room
// for its NUL.
TEST(NumeroPort, ReadsDigitsFromTheFourthCharacter) {
    struct Cas {
        const char port[8];
        int n;
    } cas[] = {{"Com1:", 1}, {"Com4:", 4},   {"", 0},
               {"Com", 0},   {"Com12:", 12}, {{'C', 'o', 'm', '3', '3', '3', '3', '3'}, 33333}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(NumeroPort(c.port), c.n);
    }
}

TEST_F(ConfCom, MissingFileIsNotRead) {
    CONFCOM conf{};
    EXPECT_FALSE(LitFichierConfCom(conf));
}

TEST_F(ConfCom, ShortFileFillsTheStartAndTheRestStays) {
    Ecrit("Com2:", 5);
    CONFCOM conf{};
    // The filler shows which bytes the file did not reach: a short file is accepted, so defaults
    // must be in place before the call.
    std::memset(&conf, 0x5a, sizeof conf);
    ASSERT_TRUE(LitFichierConfCom(conf));
    EXPECT_EQ(std::memcmp(conf.Port, "Com2:", 5), 0);
    const auto* octets = reinterpret_cast<const unsigned char*>(&conf);
    for (std::size_t i = 5; i < sizeof conf; ++i) EXPECT_EQ(octets[i], 0x5a) << i;
}

TEST_F(ConfCom, LongerFileGivesItsFirstFortyBytes) {
    unsigned char octets[64];
    for (int i = 0; i < 64; ++i) octets[i] = static_cast<unsigned char>(i + 1);
    Ecrit(octets, sizeof octets);
    CONFCOM conf{};
    ASSERT_TRUE(LitFichierConfCom(conf));
    EXPECT_EQ(std::memcmp(&conf, octets, sizeof conf), 0);
}

TEST_F(ConfCom, WrittenRecordIsTheFortyRawBytesAndReadsBack) {
    CONFCOM conf{};
    std::memcpy(conf.Port, "Com3:", 6);
    conf.Dcb.DCBlength = sizeof(DCB);
    conf.Dcb.BaudRate = 9600;
    conf.Dcb.ByteSize = 8;
    ASSERT_TRUE(EcritConfCom(conf));
    const std::string octets = Contenu();
    ASSERT_EQ(octets.size(), 40u);
    EXPECT_EQ(std::memcmp(octets.data(), &conf, sizeof conf), 0);
    CONFCOM relu{};
    ASSERT_TRUE(LitFichierConfCom(relu));
    EXPECT_EQ(std::memcmp(&relu, &conf, sizeof conf), 0);
}

TEST(ReglagesLigne, ListEntriesGiveTheLineSettings) {
    // Text that is not wholly a number, or is too large for 32 bits, gives 0 instead of a partial
    // or wrapped value. An unknown or null parity gives NOPARITY, and a list index of -1 becomes
    // 255 in the byte.
    struct Cas {
        const char* bauds;
        const char* bits;
        const char* parite;
        int arret;
        REGLAGESLIGNE attendu;
    } cas[] = {
        {"9600", "8", "Aucune", 0, {9600, 8, NOPARITY, ONESTOPBIT}},
        {"115200", "7", "Pair", 1, {115200, 7, EVENPARITY, ONE5STOPBITS}},
        {"110", "5", "Impair", 2, {110, 5, ODDPARITY, TWOSTOPBITS}},
        {"", "", "", 0, {0, 0, NOPARITY, ONESTOPBIT}},            // nothing selected
        {"96O0", "8x", "pair", 0, {0, 0, NOPARITY, ONESTOPBIT}},  // not numbers, wrong case
        {"99999999999", "8", nullptr, -1, {0, 8, NOPARITY, 255}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.bauds) + "/" + c.bits);
        const REGLAGESLIGNE r = ReglagesDeListes(c.bauds, c.bits, c.parite, c.arret);
        EXPECT_EQ(r.BaudRate, c.attendu.BaudRate);
        EXPECT_EQ(r.ByteSize, c.attendu.ByteSize);
        EXPECT_EQ(r.Parity, c.attendu.Parity);
        EXPECT_EQ(r.StopBits, c.attendu.StopBits);
    }
}

TEST(ReglagesLigne, AppliedToADcbChangesOnlyTheFourLineFields) {
    DCB dcb;
    // A known non-zero filler lets the comparison of the whole DCB catch a change to any other
    // field or flag.
    std::memset(&dcb, 0x11, sizeof dcb);
    DCB attendu = dcb;
    AppliqueReglages(dcb, {9600, 8, NOPARITY, ONESTOPBIT});
    attendu.BaudRate = 9600;
    attendu.ByteSize = 8;
    attendu.Parity = NOPARITY;
    attendu.StopBits = ONESTOPBIT;
    EXPECT_EQ(std::memcmp(&dcb, &attendu, sizeof dcb), 0);
}
