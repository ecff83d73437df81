/*
 * Reads whole numbers from text fields: one function validates a complete time field, the other
 * converts leading digits with saturation. The first relies on the second for the conversion once
 * it has checked the characters.
 */
#include "generators/generateurs.h"

#include <cctype>
#include <cstdint>

bool LitChampDuree(const char* texte, int32_t& valeur) {
    const char* c = texte != nullptr ? texte : "";
    while (*c == ' ') ++c;
    if (*c == '+') ++c;
    const char* chiffres = c;
    while (*c >= '0' && *c <= '9') ++c;
    const bool vide = c == chiffres;
    while (*c == ' ') ++c;
    if (*c != '\0') return false;
    // A sign alone is no number.
    if (vide && chiffres != texte && chiffres[-1] == '+') return false;
    // Only digits and outer spaces remain here, so " 007 " gives 7 and a blank field 0.
    valeur = vide ? 0 : NombreEnTete(chiffres);
    return true;
}

int32_t NombreEnTete(const char* texte) {
    if (texte == nullptr) return 0;
    const char* c = texte;
    while (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\r' || *c == '\f' || *c == '\v') ++c;
    bool negatif = false;
    if (*c == '+' || *c == '-') negatif = *c++ == '-';
    int64_t n = 0;
    for (; *c >= '0' && *c <= '9'; ++c) {
        n = n * 10 + (*c - '0');
        if (n > INT32_MAX) n = int64_t{INT32_MAX} + 1;  // held just past the bound
    }
    // For "-2147483648" or anything lower, n was held at 2147483648, whose negation is exactly
    // INT32_MIN.
    if (negatif) n = -n;
    if (n > INT32_MAX) return INT32_MAX;
    if (n < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(n);
}
