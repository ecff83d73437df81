/*
 * Checks the French texts built from a Snapshot: the one-line status, the list of faults, the
 * escaping of received bytes and the full report. Whole strings are mostly compared, so a change
 * of wording, order or spacing shows here. No engine or terminal is involved; each test fills a
 * Snapshot by hand.
 */
#include "alimsim/report.h"

#include <gtest/gtest.h>

#include <string>

namespace alimsim {
namespace {

// Outputs off the power-on values, C negative, a short on A and C.
Snapshot known() {
    Snapshot s;
    // The order is sign and value, then stored sign and stored value, in tenths of a volt: A reads
    // +0.5 V and has +12.0 V stored.
    s.state.out[0] = {'+', 5, '+', 120};
    s.state.out[1] = {'+', 55, '+', 20};
    s.state.out[2] = {'-', 123, '-', 150};
    s.state.selection = 'C';
    s.state.selectionStored = true;
    s.state.keypadLocked = true;
    s.state.shortMask = 0b101;
    return s;
}

TEST(SimReport, StatusLineShowsOutputsSelectionLockShortAndLastCommand) {
    EXPECT_EQ(statusLine(known(), "A+05", true),
              "A +0.5 V  B +5.5 V  C -12.3 V  sel C  clavier verrouillé  cc: AC  < A+05");
    // With an empty last command the "<" part is left out altogether, and no short shows as "-".
    EXPECT_EQ(statusLine(Snapshot{}, "", true),
              "A +0.0 V  B +2.0 V  C +0.0 V  sel A  clavier libre  cc: -");
}

TEST(SimReport, StatusLineListsFaultsInOrderAndAHungUpLineLast) {
    Snapshot s;
    Faults& f = s.faults;
    f.silent = f.noEcho = f.garbage = f.overlong = f.refuseStore = f.pace9600 = f.babble = true;
    f.answerDelayMs = 250;
    EXPECT_EQ(statusLine(s, "r?", false),
              "A +0.0 V  B +2.0 V  C +0.0 V  sel A  clavier libre  cc: -  [silence, sans écho, "
              "délai 250 ms, charabia, trop long, mémorisation refusée, 9600 bauds, ligne "
              "bavarde]  < r?  LIGNE RACCROCHÉE");

    Snapshot one;
    one.faults.garbage = true;
    EXPECT_EQ(faultList(one.faults), "charabia");
    EXPECT_EQ(faultList(Faults{}), "");
}

TEST(SimReport, PrintableEscapesControlAndHighBytes) {
    // The length of 11 carries the NUL and what follows it. '~' and the space are printable and
    // stay as they are.
    EXPECT_EQ(printable(std::string("A+05\r\n\0\x7f\xe9~ ", 11)),
              "A+05\\x0d\\x0a\\x00\\x7f\\xe9~ ");
    // A raw escape byte in the status line would act on the terminal showing it.
    EXPECT_EQ(statusLine(Snapshot{}, printable("\x1b[2J"), true).find('\x1b'), std::string::npos);
}

TEST(SimReport, FullStateReport) {
    Snapshot s = known();
    s.faults.noEcho = true;
    s.faults.answerDelayMs = 40;
    EXPECT_EQ(fullState(s, "/dev/pts/9", true, 17),
              "A : +0.5 V (mémorisé +12.0 V)\n"
              "B : +5.5 V (mémorisé +2.0 V)\n"
              "C : -12.3 V (mémorisé -15.0 V)\n"
              "sélection : C (mémorisée)\n"
              "clavier : verrouillé\n"
              "cc : AC\n"
              "défauts : silent 0, noecho 1, delay 40 ms, echodelay 0 ms, garbage 0, overlong 0, "
              "refusestore 0, "
              "pace 0, babble 0\n"
              "ligne : /dev/pts/9 (en service)\n"
              "commandes reçues : 17\n");
    // A default Snapshot has no stored selection, so the line ends right after the letter.
    const std::string hungUp = fullState(Snapshot{}, "/dev/pts/9", false, 0);
    EXPECT_NE(hungUp.find("sélection : A\n"), std::string::npos) << hungUp;
    EXPECT_NE(hungUp.find("ligne : /dev/pts/9 (raccrochée)\n"), std::string::npos) << hungUp;
}

}  // namespace
}  // namespace alimsim
