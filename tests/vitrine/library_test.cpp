// The library as a program outside this tree sees it: loaded by name, called from C.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "c_client.h"
#include "module_principal.h"
#include "vitrine/vitrine.h"

namespace {

// Both sides must list the same sizes and offsets in the same order, since entries are matched by
// index alone. Offsets of fields behind a bool depend on padding, where a C and a C++ view of the
// header could part.
TEST(Library, CHeaderLaysOutTheRecordsAsTheLibraryDoes) {
    size_t c[VITRINE_C_LAYOUT_COUNT];
    vitrine_c_layout(c);
    const size_t cxx[VITRINE_C_LAYOUT_COUNT] = {sizeof(SEGMENTAFF),
                                                offsetof(SEGMENTAFF, allume),
                                                offsetof(SEGMENTAFF, longueur),
                                                sizeof(AFF7SEG),
                                                offsetof(AFF7SEG, pointAllume),
                                                offsetof(AFF7SEG, horizontal),
                                                sizeof(AFFAVECSIGNE),
                                                offsetof(AFFAVECSIGNE, ecart),
                                                sizeof(MODULE3AFFICHEURS),
                                                offsetof(MODULE3AFFICHEURS, signe),
                                                offsetof(MODULE3AFFICHEURS, demiEpaisseur)};
    for (int i = 0; i < VITRINE_C_LAYOUT_COUNT; ++i) EXPECT_EQ(c[i], cxx[i]) << "entry " << i;
}

TEST(Library, CProgramDrawsAModule) {
    int sommets = 0;
    int airePoints = 0;
    vitrine_c_draw(&sommets, &airePoints);
    // "+1" lights 4 sign segments, 5 lights 5, 0 lights 6: 15 hexagons; one 8 x 8 point.
    EXPECT_EQ(sommets, 15 * 6);
    EXPECT_EQ(airePoints, 64);
}

// TearDown runs even when an ASSERT leaves the test early, so the handle is still closed. There is
// room for one handle only: a second call to ouvre in a test would overwrite the first without
// closing it.
class ParNom : public ::testing::Test {
  protected:
    void TearDown() override {
        if (bibliotheque_ != nullptr) dlclose(bibliotheque_);
    }
    void* ouvre(const char* nom) {
        // RTLD_NOW makes an unresolved function fail here instead of at its first call. RTLD_LOCAL
        // keeps the symbols out of the global scope, so the tests look them up through this
        // handle.
        bibliotheque_ = dlopen(nom, RTLD_NOW | RTLD_LOCAL);
        return bibliotheque_;
    }
    void* bibliotheque_ = nullptr;
};

TEST_F(ParNom, LoadedByPathEveryExportResolvesAndEncodes) {
    // This has to stop the test: with glibc a null handle means RTLD_DEFAULT, and dlsym would then
    // search the program's global scope instead of the loaded file.
    ASSERT_NE(ouvre(VITRINE_LIBRARY_PATH), nullptr) << dlerror();
    for (const char* nom : {"ConvertBcdEn7Seg", "ConvertStringSigneEn7Seg", "InitModuleAfficheurs",
                            "DessineModuleAfficheurs"}) {
        EXPECT_NE(dlsym(bibliotheque_, nom), nullptr) << nom;
    }
    using Convertit = bool (*)(int8_t, AFF7SEG*);
    // dlsym returns an untyped pointer, so the compiler cannot check this signature; it must be
    // kept in step with the header by hand.
    auto convertit = reinterpret_cast<Convertit>(dlsym(bibliotheque_, "ConvertBcdEn7Seg"));
    ASSERT_NE(convertit, nullptr);
    AFF7SEG chiffre;
    std::memset(&chiffre, 0, sizeof chiffre);
    // The pattern of 4 is "bcfg", so g must become lit while a stays unlit from the memset.
    EXPECT_FALSE(convertit(4, &chiffre));
    EXPECT_TRUE(chiffre.segments[VITRINE_SEG_G].allume);
    EXPECT_FALSE(chiffre.segments[VITRINE_SEG_A].allume);
    EXPECT_TRUE(convertit(11, &chiffre));
}

// The main window loads the bare file name; the build's run path must find it.
TEST_F(ParNom, LoadedByFileName) {
    ASSERT_NE(ouvre("libvitrine.so"), nullptr) << dlerror();
    using Init = void (*)(MODULE3AFFICHEURS*);
    auto init = reinterpret_cast<Init>(dlsym(bibliotheque_, "InitModuleAfficheurs"));
    ASSERT_NE(init, nullptr);
    MODULE3AFFICHEURS module;
    vitrine_test_geometrie(&module, 385, 116);
    init(&module);
    // 450 is 385 + 37 + 28, the distances from the sign to the left digit and on to the right one.
    EXPECT_EQ(module.chiffres[1].x, 450);
}

}  // namespace
