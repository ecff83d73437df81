/*
 * Checks how ChargeImageSequence copies a sequence file's bytes into the event list. SetUp
 * prepares a patterned image, a stale list and a copy of that list; each test loads some or all of
 * the image, and AttendCharge compares the result with the image and the copy. Loading goes by
 * byte count, while NombreEvenements goes by NoLigne, so the two counts can differ.
 */
#include "sequence/fichierseq.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sequence/liste.h"

namespace {

// The list and a file image of distinct bytes, each on the heap at its exact size.
class FichierSeq : public ::testing::Test {
  protected:
    void SetUp() override {
        // The fill makes every NoLigne non-zero, so an end marker can only come from the load.
        std::memset(liste_.data(), 0xC3, liste_.size() * sizeof(EVENEMENT));
        for (std::size_t i = 0; i < image_.size(); ++i) image_[i] = static_cast<uint8_t>(i * 7 + 3);
        avant_ = liste_;
    }
    const uint8_t* Slot(const std::vector<EVENEMENT>& l, int i) const {
        return reinterpret_cast<const uint8_t*>(&l[i]);
    }
    // Slots 0 to k - 1 are the image's records, slot k only lost its NoLigne, the rest stayed.
    void AttendCharge(int k) const {
        ASSERT_EQ(std::memcmp(liste_.data(), image_.data(), k * sizeof(EVENEMENT)), 0);
        if (k >= kNombreEvenements) return;
        EXPECT_EQ(liste_[k].NoLigne, 0);
        EVENEMENT attendu = avant_[k];
        attendu.NoLigne = 0;
        EXPECT_EQ(std::memcmp(&liste_[k], &attendu, sizeof attendu), 0);
        const std::size_t reste = (kNombreEvenements - k - 1) * sizeof(EVENEMENT);
        // One record is added to slot k's address because slot k + 1 does not exist when k is
        // 1000; the length is then 0. For k = 3 it covers the 997 slots from 4 on.
        EXPECT_EQ(std::memcmp(Slot(liste_, k) + sizeof(EVENEMENT),
                              Slot(avant_, k) + sizeof(EVENEMENT), reste),
                  0);
    }

    std::vector<EVENEMENT> liste_ = std::vector<EVENEMENT>(kNombreEvenements);
    std::vector<EVENEMENT> avant_;
    std::vector<uint8_t> image_ = std::vector<uint8_t>(kTailleFichierSequence);
};

}  // namespace

TEST_F(FichierSeq, AFullImageIsCopiedExactly) {
    EXPECT_EQ(kTailleFichierSequence, 32032u);
    EXPECT_EQ(ChargeImageSequence(image_.data(), image_.size(), liste_.data()), kNombreEvenements);
    EXPECT_EQ(std::memcmp(liste_.data(), image_.data(), image_.size()), 0);
}

TEST_F(FichierSeq, WholeRecordsReplaceTheFirstSlotsAndTheNextEndsTheList) {
    struct Cas {
        std::size_t taille;
        int records;
    } cas[] = {{0, 0},   {1, 0},   {31, 0},       {32, 1},      {96, 3},
               {100, 3}, {127, 3}, {32000, 1000}, {32031, 1000}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.taille);
        // Each case needs a fresh list and copy, or slots loaded by the previous case would pass
        // as stale ones. 127 bytes hold 3 records of 32, and the last 31 bytes are dropped.
        SetUp();
        EXPECT_EQ(ChargeImageSequence(image_.data(), c.taille, liste_.data()), c.records);
        AttendCharge(c.records);
    }
}

TEST_F(FichierSeq, MoreThanTheImageIsCutToIt) {
    std::vector<uint8_t> long_(kTailleFichierSequence + 100, 0xEE);
    std::memcpy(long_.data(), image_.data(), image_.size());
    EXPECT_EQ(ChargeImageSequence(long_.data(), long_.size(), liste_.data()), kNombreEvenements);
    EXPECT_EQ(std::memcmp(liste_.data(), image_.data(), image_.size()), 0);
}

TEST_F(FichierSeq, NoBytesEmptyTheList) {
    EXPECT_EQ(ChargeImageSequence(nullptr, 0, liste_.data()), 0);
    AttendCharge(0);
    EXPECT_EQ(NombreEvenements(liste_.data()), 0);
}

TEST_F(FichierSeq, AFirstRecordWithoutLineNumberGivesAnEmptyList) {
    EVENEMENT premier;
    std::memcpy(&premier, image_.data(), sizeof premier);
    premier.NoLigne = 0;
    std::memcpy(image_.data(), &premier, sizeof premier);
    // The return value counts the records copied, 3 for 96 bytes, even though the zero NoLigne in
    // slot 0 hides them all from NombreEvenements.
    EXPECT_EQ(ChargeImageSequence(image_.data(), 96, liste_.data()), 3);
    AttendCharge(3);
    EXPECT_EQ(NombreEvenements(liste_.data()), 0);
}
