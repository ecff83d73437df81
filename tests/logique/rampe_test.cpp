/*
 * Checks the code that turns a duration and two voltages into a list of timed events. PeriodeRampe
 * reads three texts into a period in tenths of a second, DecoupeRampe picks a step and a number of
 * events for that period, and EcritRampe fills the caller's list with a linear or logarithmic
 * ramp. Voltages are whole tenths of a volt, and an event keeps the sign apart from the magnitude.
 * Many ramps go into a list marked beforehand by Marquee, so the tests see both what was written
 * and what was left alone. The last tests cover reading a voltage text and the range of each
 * output.
 */
#include "generators/rampe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sequence/liste.h"

namespace {

// Planted in Mode before the call and looked for after it, since EcritRampe must leave that field
// as it found it.
constexpr uint8_t kModeMarque = 7;

// Exactly the 1001 slots (a write past them is caught by the sanitizers), each marked so that a
// slot or field left alone can be told from a written one.
std::vector<EVENEMENT> Marquee() {
    std::vector<EVENEMENT> liste(kNombreEvenements);
    for (int k = 0; k < kNombreEvenements; ++k) {
        // Ramp events are numbered from 1 to 1001 at most and the end marker is 0, so 5000 and up
        // can only be an untouched slot. In the same way 999 lies beyond the 150 that the widest
        // output takes.
        liste[k].NoLigne = 5000 + k;
        liste[k].Mode = kModeMarque;
        liste[k].Heure = 9;
        liste[k].Valeur = 999;
    }
    return liste;
}

// Joins the sign character and the magnitude as stored, so 0 shows as "+0" and a wrong sign fails
// the comparison even when the magnitude is right.
std::string Valeur(const EVENEMENT& e) { return e.Signe + std::to_string(e.Valeur); }

// Stops at the length that the list itself gives, so comparing the result with a literal list
// checks the number of events as well as their values.
std::vector<std::string> Valeurs(const std::vector<EVENEMENT>& liste) {
    std::vector<std::string> v;
    for (int k = 0; k < NombreEvenements(liste.data()); ++k) v.push_back(Valeur(liste[k]));
    return v;
}

}  // namespace

TEST(Rampe, PeriodFromTheLeadingNumbersOfTheTexts) {
    // Hours, minutes and seconds are summed without a limit of 59: 1, 2 and 3 make 3723 s, hence
    // 37230 tenths. A text with no leading number counts as 0, and so does a null pointer. The
    // negative hour is kept too: -1 h and 60 min cancel out to 0.
    struct Cas {
        const char *h, *m, *s;
        int64_t periode;
    } cas[] = {
        {"1", "2", "3", 37230},         {"", "", "75", 750},
        {"ab", "1", "", 600},           {"", "", "", 0},
        {nullptr, nullptr, nullptr, 0}, {"-1", "60", "0", 0},
        {"99", "99", "99", 3624390},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::to_string(c.periode));
        EXPECT_EQ(PeriodeRampe(c.h, c.m, c.s), c.periode);
    }
}

TEST(Rampe, StepGrowsWithThePeriodAndTheListNeverOverflows) {
    // The rows come mostly in pairs on either side of a change of step. 1:40 is 1000 tenths and
    // keeps the step of 1, while 1:41 is 1010 tenths and takes 10, giving 101 events. The step of
    // 1000 lasts as long as the list can hold the events: 1001990 / 1000 gives 1001, but 1002000
    // would give 1002, so the step becomes 10000 and the count 100.
    struct Cas {
        const char *h, *m, *s;
        int32_t pas, nombre, minute, seconde, dixieme;
    } cas[] = {
        {"00", "00", "01", 1, 10, 0, 0, 1},
        {"00", "01", "40", 1, 1000, 0, 0, 1},
        {"00", "01", "41", 10, 101, 0, 1, 0},
        {"00", "16", "40", 10, 1000, 0, 1, 0},
        {"00", "16", "41", 100, 100, 0, 10, 0},
        {"02", "46", "40", 100, 1000, 0, 10, 0},
        {"02", "46", "41", 1000, 100, 1, 40, 0},
        {"00", "20", "34", 100, 123, 0, 10, 0},
        {"27", "49", "59", 1000, 1001, 1, 40, 0},
        {"27", "50", "00", 10000, 100, 16, 40, 0},
        {"40", "00", "00", 10000, 144, 16, 40, 0},
        {"99", "59", "59", 10000, 359, 16, 40, 0},
        {"99", "99", "99", 10000, 362, 16, 40, 0},
        {"00", "00", "75", 1, 750, 0, 0, 1},
        {"", "", "", 1, 0, 0, 0, 1},
        {"-1", "", "", 1, 0, 0, 0, 1},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.h) + ":" + c.m + ":" + c.s);
        const DECOUPAGE d = DecoupeRampe(PeriodeRampe(c.h, c.m, c.s));
        EXPECT_EQ(d.pas, c.pas);
        // The division is truncated, so a remainder shorter than a step is lost: 20:34 is 12340
        // tenths, which makes 123 steps of 100. An empty or negative period gives 0 events but
        // still a step of 1.
        EXPECT_EQ(d.nombre, c.nombre);
        EXPECT_EQ(d.minute, c.minute);
        EXPECT_EQ(d.seconde, c.seconde);
        EXPECT_EQ(d.dixieme, c.dixieme);
        // The time fields say the step.
        EXPECT_EQ((d.minute * 60 + d.seconde) * 10 + d.dixieme, d.pas);
    }
    // Far past what the fields admit, the list is cut at 1001 events.
    EXPECT_EQ(DecoupeRampe(int64_t{1} << 40).nombre, kNombreEvenements);
}

TEST(Rampe, LinearRampsEndExactly) {
    // 0.0 to 15.0 V on A over 10 s: 150/99 truncated gives +0.1 first.
    std::vector<EVENEMENT> liste = Marquee();
    // Event k is the start plus k x 150 / 99, truncated: k = 50 gives 75.76, hence +75. Dividing
    // by 99 and not 100 is what puts the hundredth event on 150.
    RAMPEECRITE r = EcritRampe(liste.data(), FORMERAMPE::Lineaire, 0, 150, 'A', 100, true);
    EXPECT_EQ(r.nombre, 100);
    EXPECT_FALSE(r.depassement);
    ASSERT_EQ(NombreEvenements(liste.data()), 100);
    EXPECT_EQ(Valeur(liste[1]), "+1");
    EXPECT_EQ(Valeur(liste[50]), "+75");
    EXPECT_EQ(Valeur(liste[99]), "+150");
    for (int k = 0; k < 100; ++k) {
        const EVENEMENT& e = liste[k];
        EXPECT_EQ(e.NoLigne, k + 1);
        EXPECT_EQ(e.Mode, kModeMarque);  // left as the time mode set it
        EXPECT_EQ(e.Heure, 0);
        EXPECT_EQ(e.Dixieme, 1);
        EXPECT_EQ(e.Sortie, 'A');
    }
    // Slot 100 ends the list, so slot 101 must still carry its mark: nothing is cleared beyond the
    // end.
    EXPECT_EQ(liste[101].NoLigne, 5101);

    // Down: the negative increment is truncated towards zero.
    liste = Marquee();
    // The first increment is -150 / 99 = -1.5, cut to -1, hence 149. Rounding down would give 148.
    r = EcritRampe(liste.data(), FORMERAMPE::Lineaire, 150, 0, 'A', 100, true);
    EXPECT_EQ(r.nombre, 100);
    EXPECT_EQ(Valeur(liste[1]), "+149");
    EXPECT_EQ(Valeur(liste[99]), "+0");

    // Across 0 on C: the events below 0 carry '-'.
    liste = Marquee();
    r = EcritRampe(liste.data(), FORMERAMPE::Lineaire, -50, 50, 'C', 10, true);
    EXPECT_EQ(Valeurs(liste), (std::vector<std::string>{"-50", "-39", "-28", "-17", "-6", "+5",
                                                        "+16", "+27", "+38", "+50"}));
}

TEST(Rampe, LogarithmicRampsRiseOrFallFastFirst) {
    std::vector<EVENEMENT> liste = Marquee();
    // Event k is the start plus ln(k + 1) x span / ln(number of events), truncated. Here k = 1
    // gives 0.693 x 150 / 2.303 = 45.15, hence +45, and the tenth event reaches the whole span.
    EXPECT_EQ(EcritRampe(liste.data(), FORMERAMPE::Logarithmique, 0, 150, 'A', 10, true).nombre,
              10);
    EXPECT_EQ(Valeurs(liste), (std::vector<std::string>{"+0", "+45", "+71", "+90", "+104", "+116",
                                                        "+126", "+135", "+143", "+150"}));
    EXPECT_EQ(liste[0].Mode, kModeMarque);

    liste = Marquee();
    const RAMPEECRITE r =
        EcritRampe(liste.data(), FORMERAMPE::Logarithmique, 55, 20, 'B', 10, true);
    EXPECT_EQ(r.nombre, 10);
    EXPECT_FALSE(r.depassement);
    EXPECT_EQ(Valeurs(liste), (std::vector<std::string>{"+55", "+44", "+38", "+33", "+30", "+27",
                                                        "+25", "+23", "+21", "+20"}));
}

// Over a 0.5 V grid of start and end voltages that suit the output, and numbers of steps from
// the smallest a period gives to the largest, the last event is the end voltage and no event
// leaves the output's range.
TEST(Rampe, LogarithmicRampsEndExactlyAtTheirEndVoltage) {
    struct Sortie {
        char lettre;
        int32_t min, max;
    } sorties[] = {{'A', 0, 150}, {'B', 20, 55}, {'C', -150, 150}};
    std::vector<int64_t> periodes;  // 10 to 40 events of 0.1 s, then some longer steps
    for (int64_t p = 10; p <= 40; ++p) periodes.push_back(p);
    for (const int64_t p : {99, 100, 357, 1000, 1010, 10000, 100100}) periodes.push_back(p);
    // Shared by all the ramps without being marked again, so old events remain past the end of a
    // shorter ramp. Reading the end through r.nombre keeps them out of the check.
    std::vector<EVENEMENT> liste(kNombreEvenements);
    // Failures are counted rather than asserted one by one: the grid makes about 180000 ramps, so
    // only the first five are described and the total is asserted at the end.
    int echecs = 0;
    for (const Sortie& s : sorties) {
        for (int32_t depart = s.min; depart <= s.max; depart += 5) {
            for (int32_t arrivee = s.min; arrivee <= s.max; arrivee += 5) {
                for (const int64_t periode : periodes) {
                    const RAMPEECRITE r = EcritRampe(liste.data(), FORMERAMPE::Logarithmique,
                                                     depart, arrivee, s.lettre, periode, true);
                    const int n = DecoupeRampe(periode).nombre;
                    // A ramp of no events would make the index -1. Slot 0 is read instead, and the
                    // comparison of counts below still reports the failure.
                    const EVENEMENT& fin = liste[r.nombre > 0 ? r.nombre - 1 : 0];
                    const int32_t valeurFin = fin.Signe == '-' ? -fin.Valeur : fin.Valeur;
                    if (!r.depassement && r.nombre == n && valeurFin == arrivee) continue;
                    if (++echecs <= 5)
                        ADD_FAILURE()
                            << s.lettre << " " << depart << " -> " << arrivee << " over " << periode
                            << ": " << r.nombre << " of " << n << " events"
                            << (r.depassement ? ", out of range" : "") << ", last " << Valeur(fin);
                }
            }
        }
    }
    EXPECT_EQ(echecs, 0);
}

// Worked cases that ended a tenth short: every other event keeps its arithmetic.
TEST(Rampe, LogarithmicRampsThatEndedATenthShort) {
    std::vector<EVENEMENT> liste(kNombreEvenements);
    // In floating point, ln 10 x span / ln 10 may fall a hair short of or past the span, and
    // truncation turns that hair into a whole tenth. Here an end of 19 would also leave the range
    // of B, which starts at 20, so depassement is checked along with the values.
    RAMPEECRITE r = EcritRampe(liste.data(), FORMERAMPE::Logarithmique, 50, 20, 'B', 10, true);
    EXPECT_FALSE(r.depassement);
    EXPECT_EQ(Valeurs(liste), (std::vector<std::string>{"+50", "+40", "+35", "+31", "+29", "+26",
                                                        "+24", "+22", "+21", "+20"}));
    r = EcritRampe(liste.data(), FORMERAMPE::Logarithmique, 3, 150, 'A', 40, true);
    EXPECT_FALSE(r.depassement);
    EXPECT_EQ(r.nombre, 40);
    EXPECT_EQ(Valeur(liste[39]), "+150");
    r = EcritRampe(liste.data(), FORMERAMPE::Logarithmique, 100, -150, 'C', 10, true);
    EXPECT_FALSE(r.depassement);
    EXPECT_EQ(Valeur(liste[9]), "-150");
}

TEST(Rampe, LongestPeriodsFillTheListAtMost) {
    // 27:49:59: 1001 events of 100 s, the last in slot 1000 and no end marker.
    std::vector<EVENEMENT> liste = Marquee();
    // 1001990 tenths in steps of 1000 make 1001 events, exactly the size of the list, so a marker
    // written after the last one would land outside the vector.
    RAMPEECRITE r = EcritRampe(liste.data(), FORMERAMPE::Lineaire, -150, 150, 'C', 1001990, true);
    EXPECT_EQ(r.nombre, 1001);
    EXPECT_EQ(liste[1000].NoLigne, 1001);
    EXPECT_EQ(Valeur(liste[1000]), "+150");
    EXPECT_EQ(liste[1000].Minute, 1);
    EXPECT_EQ(liste[1000].Seconde, 40);

    // 99:59:59: steps of 1000 s.
    liste = Marquee();
    r = EcritRampe(liste.data(), FORMERAMPE::Logarithmique, 20, 55, 'B', 3599990, true);
    EXPECT_EQ(r.nombre, 359);
    EXPECT_EQ(Valeur(liste[358]), "+55");
    EXPECT_EQ(liste[358].Minute, 16);
    EXPECT_EQ(liste[358].Seconde, 40);
    // With 359 events there is room for the end marker, which goes in the slot just after the last
    // event.
    EXPECT_EQ(liste[359].NoLigne, 0);
}

TEST(Rampe, EventsOutsideTheOutput) {
    // Linear: only the last event is checked, and every event stays.
    for (const bool retire : {true, false}) {
        std::vector<EVENEMENT> liste = Marquee();
        // The ramp ends at 15.0 V on B, which stops at 5.5 V. The flag is raised but retire
        // changes nothing for a linear ramp, so the ten events stay in both passes.
        const RAMPEECRITE r =
            EcritRampe(liste.data(), FORMERAMPE::Lineaire, 0, 150, 'B', 10, retire);
        EXPECT_TRUE(r.depassement);
        EXPECT_EQ(r.nombre, 10);
        EXPECT_EQ(NombreEvenements(liste.data()), 10);
    }
    // The same ramp ending inside B: the first event outside it goes unnoticed.
    std::vector<EVENEMENT> liste = Marquee();
    EXPECT_FALSE(EcritRampe(liste.data(), FORMERAMPE::Lineaire, 0, 50, 'B', 10, true).depassement);

    // Logarithmic: the first failing event ends the ramp, dropped or kept.
    for (const bool retire : {true, false}) {
        SCOPED_TRACE(retire);
        liste = Marquee();
        const RAMPEECRITE r =
            EcritRampe(liste.data(), FORMERAMPE::Logarithmique, 50, 100, 'B', 10, retire);
        EXPECT_TRUE(r.depassement);
        // 50 (+5.0 V) then 50 + ln 2 x 50 / ln 10 = 65.05: the second event fails.
        EXPECT_EQ(r.nombre, retire ? 1 : 2);
        EXPECT_EQ(NombreEvenements(liste.data()), r.nombre);
        // Slot 1 holds +65 even when the event is dropped: its fields are written before the range
        // is checked, and dropping it only shortens the list.
        EXPECT_EQ(Valeur(liste[1]), "+65");
        EXPECT_EQ(liste[2].NoLigne, 0);
        // Slot 2 is closed in both passes and slot 3 keeps its mark, so writing stops at the
        // failing event.
        EXPECT_EQ(liste[3].NoLigne, 5003);
    }
}

TEST(Rampe, NoStepEmptiesTheList) {
    for (const FORMERAMPE forme : {FORMERAMPE::Lineaire, FORMERAMPE::Logarithmique}) {
        std::vector<EVENEMENT> liste = Marquee();
        // A negative period gives no events. Emptying the list only means setting the first line
        // number to 0: the old value stays in that slot and the next slot is not touched.
        const RAMPEECRITE r = EcritRampe(liste.data(), forme, 0, 150, 'A', -50, true);
        EXPECT_EQ(r.nombre, 0);
        EXPECT_FALSE(r.depassement);
        EXPECT_EQ(liste[0].NoLigne, 0);
        EXPECT_EQ(liste[0].Valeur, 999);
        EXPECT_EQ(liste[1].NoLigne, 5001);
    }
}

TEST(Rampe, VoltageTexts) {
    struct Cas {
        const char* texte;
        // In tenths, so "7" reads as 70. 301 stands for a malformed text and lies outside the
        // outputs' ranges, so it cannot be taken for a voltage that was typed.
        int32_t valeur;
        // The length allowed depends on the text so far: "+7.5" gets 4 and "7.5" gets 3, as the
        // sign takes a place. Start and end differ only for "7.", "x", the empty text and null,
        // where the start allows one more.
        int32_t longueurDepart;
        int32_t longueurArrivee;
    } cas[] = {
        {"+7.5", 75, 4, 4},  {"-12.5", -125, 5, 5}, {"7", 70, 4, 4},    {"12.5", 125, 4, 4},
        {"7.5", 75, 3, 3},   {"-5.0", -50, 4, 4},   {"+12", 120, 5, 5}, {"7.", 301, 4, 3},
        {"1.23", 301, 3, 3}, {"+7.5x", 301, 4, 4},  {"x", 301, 5, 4},   {"+", 301, 5, 5},
        {"", 301, 5, 4},     {nullptr, 301, 5, 4},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte ? c.texte : "(null)");
        const SAISIERAMPE d = AnalyseDepart(c.texte);
        const SAISIERAMPE a = AnalyseArrivee(c.texte);
        EXPECT_EQ(d.forme, c.valeur != 301);
        EXPECT_EQ(d.valeur, c.valeur);
        EXPECT_EQ(a.valeur, c.valeur);
        EXPECT_EQ(d.longueurMax, c.longueurDepart);
        EXPECT_EQ(a.longueurMax, c.longueurArrivee);
    }
}

TEST(Rampe, VoltageRangeOfEachOutputIsSigned) {
    struct Cas {
        // The cases sit on the limits and just past them: 0 to 150 for A, 20 to 55 for B, -150 to
        // 150 for C. A check made on the magnitude alone would wrongly accept -50 on A.
        int32_t valeur;
        char sortie;
        bool admise;
    } cas[] = {
        {-50, 'A', false}, {0, 'A', true},     {150, 'A', true},  {151, 'A', false},
        {19, 'B', false},  {20, 'B', true},    {55, 'B', true},   {-50, 'C', true},
        {-150, 'C', true}, {-151, 'C', false}, {301, 'C', false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::to_string(c.valeur) + c.sortie);
        EXPECT_EQ(TensionAdmise(c.valeur, c.sortie), c.admise);
    }
}
