// The run report: what each applied event became, as the link records it for the report's row.
#include <QCheckBox>

#include "fenetres.h"
#include "form1.h"
#include "link/form5.h"
#include "programme.h"

using Cmds = std::vector<std::string>;

class SequenceRapport : public Programme {};

TEST_F(SequenceRapport, EachAppliedEventSaysWhatBecameOfItAndWhatWasReadBack) {
    struct Cas {
        const char* nom;
        bool avertit;  // the out-of-range warnings on
        uint8_t court;
        EVENEMENT e;
        ISSUEEVENEMENT issue;
        bool relu;
        int32_t valeurRelue;
    } cas[] = {
        {"accepted", true, 0, Ev(0, 0, 1, 0, 'C', '-', 75), ISSUEEVENEMENT::Accepte, true, -75},
        {"refused by the supply, read back", true, 0, Ev(0, 0, 1, 0, 'B', '+', 60),
         ISSUEEVENEMENT::Refuse, true, 20},
        {"refused by the supply, warnings off", false, 0, Ev(0, 0, 1, 0, 'B', '+', 60),
         ISSUEEVENEMENT::Refuse, false, 0},
        {"short circuit", true, 4, Ev(0, 0, 1, 0, 'C', '+', 20), ISSUEEVENEMENT::CourtCircuit,
         false, 0},
        {"out of range, its box", true, 0, Ev(0, 0, 1, 0, 'C', '+', 151),
         ISSUEEVENEMENT::HorsLimites, true, -75},
        {"A negative, refused before sending", true, 0, Ev(0, 0, 1, 0, 'A', '-', 5),
         ISSUEEVENEMENT::HorsLimites, true, 0},
        {"out of range, warnings off", false, 0, Ev(0, 0, 1, 0, 'C', '+', 151),
         ISSUEEVENEMENT::Saute, false, 0},
        {"unknown output", true, 0, Ev(0, 0, 1, 0, 'D', '+', 10), ISSUEEVENEMENT::Saute, false, 0},
    };
    Connecte();
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        Form5->OptionsAffDep->setChecked(c.avertit);
        supply.with([&](alimsim::Engine& e) { return e.state().shortMask = c.court; });
        Form1->DerniereApplication.issue = ISSUEEVENEMENT::LiaisonPerdue;
        Form1->AppliqueEvenement(&c.e);
        EXPECT_EQ(Form1->DerniereApplication.issue, c.issue);
        EXPECT_EQ(Form1->DerniereApplication.relu, c.relu);
        if (c.relu) {
            EXPECT_EQ(Form1->DerniereApplication.valeurRelue, c.valeurRelue);
        }
        EXPECT_EQ(Form1->Connecte, 1);
    }

    supply.with([](alimsim::Engine& e) {
        e.state().shortMask = 0;
        return e.faults().silent = true;
    });
    const EVENEMENT e = Ev(0, 0, 1, 0, 'C', '+', 10);
    Form1->AppliqueEvenement(&e);
    EXPECT_EQ(Form1->DerniereApplication.issue, ISSUEEVENEMENT::LiaisonPerdue);
    EXPECT_EQ(Form1->Connecte, 0);
}
