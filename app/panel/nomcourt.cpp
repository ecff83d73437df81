#include "panel/nomcourt.h"

#include <filesystem>
#include <vector>

namespace {

bool Suite(unsigned char octet) { return (octet & 0xC0) == 0x80; }

}  // namespace

std::string AbregeNom(const std::string& nom, std::size_t largeur) {
    // Where each character starts; a continuation byte belongs to the one before it.
    std::vector<std::size_t> debuts;
    for (std::size_t i = 0; i < nom.size(); ++i)
        if (i == 0 || !Suite(static_cast<unsigned char>(nom[i]))) debuts.push_back(i);
    if (debuts.size() <= largeur) return nom;
    if (largeur == 0) return std::string();
    // The ellipsis takes one character; the end gets the odd one, so the extension stays.
    const std::size_t garde = largeur - 1;
    const std::size_t tete = garde / 2;
    const std::size_t queue = garde - tete;
    const std::size_t fin = queue == 0 ? nom.size() : debuts[debuts.size() - queue];
    return nom.substr(0, debuts[tete]) + "…" + nom.substr(fin);
}

std::string NomCourtDeChemin(const std::string& chemin) {
    return AbregeNom(std::filesystem::path(chemin).filename().string());
}
