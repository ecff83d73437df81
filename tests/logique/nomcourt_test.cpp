#include "panel/nomcourt.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Characters, not bytes: the ellipsis and an accented letter count one each.
std::size_t Caracteres(const std::string& texte) {
    std::size_t n = 0;
    for (unsigned char c : texte) n += (c & 0xC0) != 0x80;
    return n;
}

TEST(AbregeNom, CutsInTheMiddleAndKeepsBothEnds) {
    struct Cas {
        std::string nom;
        std::size_t largeur;
        std::string attendu;
    };
    const Cas cas[] = {
        {"", 10, ""},
        {"essai.csv", 9, "essai.csv"},      // exactly the width: whole
        {"essai1.csv", 9, "essa….csv"},     // one over: cut, the end gets the odd character
        {"abcdefghij.csv", 8, "abc….csv"},  // 3 + … + 4
        {"éèàùçôîâ.seq", 8, "éèà….seq"},    // never inside a two-byte letter
        {"ééééé", 5, "ééééé"},              // 10 bytes, 5 characters: whole
        {"\xff\xfe\xfd\xfc\xfb\xfa", 4, "\xff…\xfb\xfa"},  // stray bytes, one each
        {"abcdef", 1, "…"},
        {"abcdef", 0, ""},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(AbregeNom(c.nom, c.largeur), c.attendu);
    }
}

TEST(AbregeNom, TheLongestNameTheSystemAllowsFitsTheBox) {
    const std::string nom = std::string(251, 'x') + ".csv";
    const std::string court = AbregeNom(nom);
    EXPECT_EQ(Caracteres(court), kLargeurNomBoite);
    EXPECT_EQ(court.substr(0, 3), "xxx");
    EXPECT_EQ(court.substr(court.size() - 4), ".csv");
    EXPECT_NE(court.find("…"), std::string::npos);
    // Every character of the name, however wide in bytes.
    const std::string accents = [] {
        std::string s;
        for (int i = 0; i < 127; ++i) s += "é";
        return s;
    }();
    EXPECT_EQ(Caracteres(AbregeNom(accents)), kLargeurNomBoite);
}

}  // namespace
