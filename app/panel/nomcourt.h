// File names as the boxes show them: a name too long for a box's width is cut in the middle.
#pragma once
#include <cstddef>
#include <string>

// Widest name a box shows whole, in characters.
constexpr std::size_t kLargeurNomBoite = 48;

// `nom` (UTF-8) itself when it holds at most `largeur` characters; otherwise its beginning and
// its end, `largeur` characters in all, joined by "…". The cut never splits a character, and the
// end keeps the extension. Bytes that are no UTF-8 count as one character each.
[[nodiscard]] std::string AbregeNom(const std::string& nom, std::size_t largeur = kLargeurNomBoite);
// The name of the file at `chemin` as a box shows it: without its folder, then as AbregeNom
// gives it.
[[nodiscard]] std::string NomCourtDeChemin(const std::string& chemin);
