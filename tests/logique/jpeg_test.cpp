/*
 * Checks DecodeJpeg against pictures that libjpeg compresses in memory during the test. Encode
 * builds a colour or grey picture of known content, the tests decode it, and Pixel reads the
 * result back for comparison with Quadrant or the grey ramp. Damaged copies of the same file check
 * the failure contract: false, a one-line reason, and an untouched output picture.
 */
#include "panel/jpeg.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
// clang-format on

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct COULEUR {
    uint8_t r, g, b;
};

// Four flat quadrants, so that each one's centre decodes close to its colour.
constexpr COULEUR kQuadrants[4] = {{200, 30, 30}, {30, 180, 40}, {40, 50, 210}, {230, 230, 230}};

class Jpeg : public ::testing::Test {
  protected:
    // An odd size, so that the last row and column of blocks are partial.
    static constexpr int kLargeur = 37;
    static constexpr int kHauteur = 21;

    static COULEUR Quadrant(int x, int y) {
        // Integer halves put the split at x = 18 and y = 10. Point (20, 5) gives index 1 and (20,
        // 15) gives index 3.
        return kQuadrants[(x < kLargeur / 2 ? 0 : 1) + (y < kHauteur / 2 ? 0 : 2)];
    }

    // Compressed with libjpeg itself; `composantes` 3 gives RGB, 1 grey.
    static std::vector<uint8_t> Encode(int composantes) {
        std::vector<uint8_t> brut;
        for (int y = 0; y < kHauteur; ++y) {
            for (int x = 0; x < kLargeur; ++x) {
                const COULEUR c = Quadrant(x, y);
                if (composantes == 3) {
                    brut.insert(brut.end(), {c.r, c.g, c.b});
                } else {
                    // The grey picture is a horizontal ramp instead of quadrants: x = 0 gives 0, x
                    // = 18 gives 127 and x = 36 gives 255.
                    brut.push_back(static_cast<uint8_t>(x * 255 / (kLargeur - 1)));
                }
            }
        }
        jpeg_compress_struct cinfo{};
        jpeg_error_mgr erreurs{};
        // The error manager must be in place before jpeg_create_compress, which may already report
        // an error through it.
        cinfo.err = jpeg_std_error(&erreurs);
        jpeg_create_compress(&cinfo);
        unsigned char* sortie = nullptr;
        unsigned long taille = 0;
        // With a null buffer and zero size libjpeg allocates the output itself and may replace it
        // as it grows. The caller owns the final buffer, hence the free after the copy.
        jpeg_mem_dest(&cinfo, &sortie, &taille);
        cinfo.image_width = kLargeur;
        cinfo.image_height = kHauteur;
        cinfo.input_components = composantes;
        cinfo.in_color_space = composantes == 3 ? JCS_RGB : JCS_GRAYSCALE;
        // The defaults depend on in_color_space, so it is set first. Quality comes afterwards
        // because the defaults would overwrite it.
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, 95, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        while (cinfo.next_scanline < cinfo.image_height) {
            // Rows are packed without padding, 111 bytes each in RGB and 37 in grey.
            // jpeg_write_scanlines advances next_scanline, which ends the loop.
            JSAMPROW rangee = brut.data() + cinfo.next_scanline * kLargeur * composantes;
            jpeg_write_scanlines(&cinfo, &rangee, 1);
        }
        // Finishing flushes the last bytes and stores the final pointer and size, so sortie and
        // taille are read only after it.
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        std::vector<uint8_t> fichier(sortie, sortie + taille);
        std::free(sortie);
        return fichier;
    }

    static const uint8_t* Pixel(const IMAGERGB& image, int x, int y) {
        // Three bytes per pixel, rows from the top: (20, 5) starts at byte (5 * 37 + 20) * 3 =
        // 615. The offset relies on image.largeur, so the tests check the size or buffer first.
        return image.pixels.data() + (static_cast<std::size_t>(y) * image.largeur + x) * 3;
    }
};

TEST_F(Jpeg, DecodesSizeAndColoursOfAColourPicture) {
    const std::vector<uint8_t> fichier = Encode(3);
    IMAGERGB image;
    // Starts with old text to show that a success clears the reason.
    std::string erreur = "ancienne";
    ASSERT_TRUE(DecodeJpeg(fichier.data(), fichier.size(), image, erreur)) << erreur;
    EXPECT_EQ(erreur, "");
    ASSERT_EQ(image.largeur, kLargeur);
    ASSERT_EQ(image.hauteur, kHauteur);
    ASSERT_EQ(image.pixels.size(), std::size_t{kLargeur * kHauteur * 3});
    // Quadrant centres, and the far corner that lies in the partial blocks.
    const int points[][2] = {{kLargeur / 4, kHauteur / 4},
                             {3 * kLargeur / 4, kHauteur / 4},
                             {kLargeur / 4, 3 * kHauteur / 4},
                             {3 * kLargeur / 4, 3 * kHauteur / 4},
                             {kLargeur - 1, kHauteur - 1}};
    for (const auto& p : points) {
        SCOPED_TRACE(testing::Message() << "pixel " << p[0] << ", " << p[1]);
        const COULEUR attendu = Quadrant(p[0], p[1]);
        const uint8_t* lu = Pixel(image, p[0], p[1]);
        // JPEG is lossy, so colours are compared within a margin, and mostly at quadrant centres,
        // away from the edges where neighbouring colours mix.
        EXPECT_NEAR(lu[0], attendu.r, 16);
        EXPECT_NEAR(lu[1], attendu.g, 16);
        EXPECT_NEAR(lu[2], attendu.b, 16);
    }
}

TEST_F(Jpeg, GreyPictureComesOutAsRgb) {
    const std::vector<uint8_t> fichier = Encode(1);
    IMAGERGB image;
    std::string erreur;
    ASSERT_TRUE(DecodeJpeg(fichier.data(), fichier.size(), image, erreur)) << erreur;
    ASSERT_EQ(image.pixels.size(), std::size_t{kLargeur * kHauteur * 3});
    for (int x : {0, kLargeur / 2, kLargeur - 1}) {
        const uint8_t* lu = Pixel(image, x, kHauteur / 2);
        EXPECT_EQ(lu[0], lu[1]);
        EXPECT_EQ(lu[1], lu[2]);
        EXPECT_NEAR(lu[0], x * 255 / (kLargeur - 1), 12);
    }
}

TEST_F(Jpeg, DataThatIsNotAWholePictureFailsWithAReason) {
    const std::vector<uint8_t> bon = Encode(3);
    auto tronque = [&](std::size_t n) {
        return std::vector<uint8_t>(bon.begin(), bon.begin() + n);
    };
    // Start of frame: FF C0, length (2), precision (1), height (2), width (2).
    auto avecTaille = [&](int largeur, int hauteur) {
        std::vector<uint8_t> v = bon;
        for (std::size_t i = 0; i + 8 < v.size(); ++i) {
            if (v[i] == 0xFF && v[i + 1] == 0xC0) {
                // Sizes are stored high byte first: a width of 20000 is written as 4E 20. Only the
                // header changes, so the scan data still describes the small picture.
                v[i + 5] = static_cast<uint8_t>(hauteur >> 8);
                v[i + 6] = static_cast<uint8_t>(hauteur);
                v[i + 7] = static_cast<uint8_t>(largeur >> 8);
                v[i + 8] = static_cast<uint8_t>(largeur);
                return v;
            }
        }
        ADD_FAILURE() << "no start of frame";
        return v;
    };
    // Scan data overwritten by unexpected restart markers.
    auto brouille = [&] {
        std::vector<uint8_t> v = bon;
        for (std::size_t i = v.size() * 2 / 3; i + 2 < v.size(); i += 2) {
            v[i] = 0xFF;
            v[i + 1] = 0xD3;
        }
        return v;
    };
    const std::string texte = "ceci n'est pas une image, seulement du texte";

    // By default libjpeg only warns about a premature end of data and carries on with filler, yet
    // the truncated pictures here must count as failures.
    struct Cas {
        const char* nom;
        std::vector<uint8_t> octets;
    } cas[] = {
        {"empty", {}},
        {"garbage", std::vector<uint8_t>(texte.begin(), texte.end())},
        {"start of image marker only", tronque(2)},
        {"cut inside the headers", tronque(100)},
        {"cut in the middle of the scan", tronque(bon.size() / 2)},
        {"end of image marker missing", tronque(bon.size() - 2)},
        {"corrupt scan data", brouille()},
        {"width zero", avecTaille(0, kHauteur)},
        {"absurd width", avecTaille(20000, kHauteur)},
        {"absurd height", avecTaille(kLargeur, 60000)},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        IMAGERGB image;
        // A width of 3 with no pixels is a recognisable state that no decoded picture here would
        // have.
        image.largeur = 3;
        std::string erreur;
        // The empty case passes an explicit null, since data() of an empty vector may or may not
        // be null.
        EXPECT_FALSE(DecodeJpeg(c.octets.empty() ? nullptr : c.octets.data(), c.octets.size(),
                                image, erreur));
        EXPECT_FALSE(erreur.empty());
        EXPECT_EQ(erreur.find('\n'), std::string::npos) << erreur;
        // A failure leaves the caller's picture as it was.
        EXPECT_EQ(image.largeur, 3);
        EXPECT_TRUE(image.pixels.empty());
    }
}

TEST_F(Jpeg, NullPointerWithASizeFails) {
    IMAGERGB image;
    std::string erreur;
    EXPECT_FALSE(DecodeJpeg(nullptr, 1000, image, erreur));
    EXPECT_FALSE(erreur.empty());
    // A valid pointer with a zero size is empty data too.
    const std::vector<uint8_t> bon = Encode(3);
    erreur.clear();
    EXPECT_FALSE(DecodeJpeg(bon.data(), 0, image, erreur));
    EXPECT_FALSE(erreur.empty());
}

}  // namespace
