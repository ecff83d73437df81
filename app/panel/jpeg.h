// JPEG pictures decoded with libjpeg into plain RGB pixels, without any window library.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct IMAGERGB {
    int32_t largeur = 0;
    int32_t hauteur = 0;
    std::vector<uint8_t> pixels;  // rows top to bottom, 3 bytes a pixel (R, G, B)
};

// Decodes a JPEG held in memory. False, with a one-line reason in `erreur`, for data that is
// not a whole JPEG picture; never aborts the program.
[[nodiscard]] bool DecodeJpeg(const uint8_t* octets, std::size_t taille, IMAGERGB& image,
                              std::string& erreur);
