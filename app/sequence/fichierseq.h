// The image of a sequence file: the 1001 slots raw, 32032 bytes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sequence/evenement.h"

constexpr std::size_t kTailleFichierSequence = sizeof(EVENEMENT) * kNombreEvenements;

// Takes what a file gave (`taille` bytes, at most 32032) into the array: its whole records
// replace the first slots; when fewer than 1001 came, the slot after them ends the list
// (NoLigne 0) so no old event follows them; a trailing partial record is ignored. Returns the
// number of whole records.
int ChargeImageSequence(const uint8_t* octets, std::size_t taille, EVENEMENT* liste);
