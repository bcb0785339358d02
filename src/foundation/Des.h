// The DES block cipher in a bit-per-byte form: keys and blocks are arrays of
// bytes that are each 0 or 1.
#pragma once

#include <cstdint>

class des {
public:
    // `key`: 56 bytes already in the order of permuted choice 1 (the 28 bits
    // of C, then the 28 of D). Builds the 16 round keys. Returns 0.
    int initialize(const unsigned char* key);
    // `block`: 64 bytes, the left half then the right half, worked in place
    // through the 16 rounds; the halves swap after every round but the last.
    // Encrypt (non-zero) uses the round keys 1 to 16, decrypt 16 to 1. The
    // initial and final permutations are not applied. Returns 0.
    int perform_magic(unsigned char* block, int encrypt);

private:
    unsigned char m_RoundKeys[16][48] = {};
};
