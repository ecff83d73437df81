#include "sequence/fichierseq.h"

#include <cstring>

int ChargeImageSequence(const uint8_t* octets, std::size_t taille, EVENEMENT* liste) {
    // No bytes means an empty file; more than the image can hold is cut to it.
    if (octets == nullptr) taille = 0;
    if (taille > kTailleFichierSequence) taille = kTailleFichierSequence;
    const std::size_t entiers = taille / sizeof(EVENEMENT);
    // Byte for byte, padding included: the file is the array's image.
    if (entiers > 0) std::memcpy(liste, octets, entiers * sizeof(EVENEMENT));
    const int k = static_cast<int>(entiers);
    if (k < kNombreEvenements) liste[k].NoLigne = 0;
    return k;
}
