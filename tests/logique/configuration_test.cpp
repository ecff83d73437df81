/*
 * Judges whether a held supply state can serve as a configuration, and builds the image that is
 * saved. EstConfiguration looks at the bytes that end up in commands, and ImageConfiguration
 * returns a copy in which an output sign never read becomes a plus. Each case starts from the
 * connected state that the fixture builds and changes what it needs.
 */
#include "panel/configuration.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "link/commandes.h"

namespace {

// A state as a connection leaves it: every output read, B selected and copied.
class Configuration : public ::testing::Test {
  protected:
    void SetUp() override {
        InitialiseEtatAlim(etat_);
        etat_.SortieA.Signe = '+';
        etat_.SortieA.Valeur = 70;
        etat_.SortieB.Signe = '+';
        etat_.SortieB.Valeur = 33;
        etat_.SortieC.Signe = '-';
        etat_.SortieC.Valeur = 125;
        etat_.Selection = 'B';
        // The copy is taken once B is filled in, so that it agrees with Selection as it does after
        // a connection.
        etat_.SortieSelect = etat_.SortieB;
    }
    ETATALIM etat_{};
};

}  // namespace

// Commands end at a CR, so a stray one in a letter or a sign would cut a command short. Values and
// flags are not judged: 0xFFFFFFFF passes. The copy is held to less than the outputs: it needs a
// valid letter and no second one, but its sign may be 0.
TEST_F(Configuration, OnlyBytesThatGoIntoCommandsAreChecked) {
    struct Cas {
        const char* nom;
        std::function<void(ETATALIM&)> change;
        bool valide;
    } cas[] = {
        {"as connected", [](ETATALIM&) {}, true},
        {"A minus", [](ETATALIM& e) { e.SortieA.Signe = '-'; }, true},
        {"value above the range", [](ETATALIM& e) { e.SortieB.Valeur = 0xFFFFFFFF; }, true},
        {"short-circuit flags", [](ETATALIM& e) { e.SortieC.CourtCircuit = 1; }, true},
        {"reserved bytes",
         [](ETATALIM& e) {
             // Nom[2] counts as reserved along with these bytes, since a name uses Nom[0] and
             // Nom[1] at most.
             e.SortieA.Reserve = '\r';
             e.SortieA.Nom[2] = 'x';
             e.Remplissage[0] = 0xFF;
         },
         true},
        {"copy's sign never read", [](ETATALIM& e) { e.SortieSelect.Signe = 0; }, true},
        {"copy naming another output", [](ETATALIM& e) { e.SortieSelect.Nom[0] = 'C'; }, true},
        {"letter B where A goes", [](ETATALIM& e) { e.SortieA.Nom[0] = 'B'; }, false},
        {"lower-case c", [](ETATALIM& e) { e.SortieC.Nom[0] = 'c'; }, false},
        {"no letter", [](ETATALIM& e) { e.SortieB.Nom[0] = 0; }, false},
        {"second letter CR", [](ETATALIM& e) { e.SortieA.Nom[1] = '\r'; }, false},
        {"second letter on C", [](ETATALIM& e) { e.SortieC.Nom[1] = 'A'; }, false},
        {"sign CR", [](ETATALIM& e) { e.SortieB.Signe = '\r'; }, false},
        {"sign 0", [](ETATALIM& e) { e.SortieC.Signe = 0; }, false},
        {"sign space", [](ETATALIM& e) { e.SortieA.Signe = ' '; }, false},
        {"selection D", [](ETATALIM& e) { e.Selection = 'D'; }, false},
        {"selection lower-case", [](ETATALIM& e) { e.Selection = 'b'; }, false},
        {"selection CR", [](ETATALIM& e) { e.Selection = '\r'; }, false},
        {"selection query", [](ETATALIM& e) { e.Selection = '?'; }, false},
        {"selection command S", [](ETATALIM& e) { e.CmdSelection = 'S'; }, false},
        {"selection command 0", [](ETATALIM& e) { e.CmdSelection = 0; }, false},
        {"copy without letter", [](ETATALIM& e) { e.SortieSelect.Nom[0] = 0; }, false},
        {"copy's second letter", [](ETATALIM& e) { e.SortieSelect.Nom[1] = '\r'; }, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // A fresh copy for each row keeps the changes from adding up.
        ETATALIM e = etat_;
        c.change(e);
        EXPECT_EQ(EstConfiguration(e), c.valide);
    }
}

TEST_F(Configuration, TheSavedImageIsTheStateWithUnreadSignsAsPlus) {
    EXPECT_EQ(kTailleFichierConfiguration, 84u);
    const ETATALIM image = ImageConfiguration(etat_);
    EXPECT_EQ(std::memcmp(&image, &etat_, sizeof image), 0);
    EXPECT_TRUE(EstConfiguration(image));

    // C short-circuited since the connection: never read, flag set, sign byte 0.
    etat_.SortieC.Signe = 0;
    etat_.SortieC.Valeur = 0;
    etat_.SortieC.CourtCircuit = 1;
    etat_.Selection = 'C';
    etat_.SortieSelect = etat_.SortieC;
    // Taken after the edits, so C's sign is the one expected difference. The sign of SortieSelect
    // stays 0 in the image, which EstConfiguration accepts.
    ETATALIM attendu = etat_;
    attendu.SortieC.Signe = '+';
    const ETATALIM court = ImageConfiguration(etat_);
    EXPECT_EQ(std::memcmp(&court, &attendu, sizeof court), 0);
    EXPECT_TRUE(EstConfiguration(court));

    // Junk read from the supply is kept: such a state is not a configuration.
    etat_.SortieA.Signe = '#';
    // A sign of 0 means unread and can become a plus; # was really received, so it stays and makes
    // EstConfiguration refuse the image.
    const ETATALIM junk = ImageConfiguration(etat_);
    EXPECT_EQ(junk.SortieA.Signe, '#');
    EXPECT_FALSE(EstConfiguration(junk));
}
