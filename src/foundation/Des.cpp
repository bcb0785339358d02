/*
 * Runs the sixteen rounds of DES on bits held one to a byte, so that each permutation is a plain
 * array lookup. initialize has to come first: it fills m_RoundKeys, which perform_magic only
 * reads, so one key setup serves many blocks in both directions. In a round RoundFunction turns
 * the right half and one round key into 32 bits that are XORed into the left half.
 */
#include "foundation/Des.h"

#include <cstring>

namespace {

// Tables of FIPS 46, positions counted from 1.
const unsigned char s_PermutedChoice2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32,
};

// Each row of six positions also takes the edge bits of its neighbours (4, 5 end one group and
// start the next), wrapping from 32 to 1, which stretches 32 bits to 48.
const unsigned char s_Expansion[48] = {
    32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11, 12, 13, 12, 13, 14, 15, 16, 17,
    16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1,
};

const unsigned char s_Permutation[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1, 15, 23, 26, 5, 18, 31, 10,
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6, 22, 11, 4,  25,
};

// The shifts add up to 28, so both key halves are back where they started after the last round.
const unsigned char s_Rotations[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// Indexed by box, row and column; each value is four bits wide.
const unsigned char s_SBoxes[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}},
};

// Rotates a 28-bit half left by one position.
void RotateHalf(unsigned char* half) {
    // Saved first because the move overwrites it; source and destination overlap, which memmove
    // allows and memcpy does not.
    unsigned char first = half[0];
    std::memmove(half, half + 1, 27);
    half[27] = first;
}

// The cipher function f(R, K) of one round, 32 bits out.
void RoundFunction(const unsigned char* right, const unsigned char* roundKey, unsigned char* out) {
    unsigned char mixed[48];
    // The tables count from 1, hence the - 1. Both inputs must be 0 or 1, since the mixed bits
    // become table indices below.
    for (int i = 0; i < 48; ++i) mixed[i] = right[s_Expansion[i] - 1] ^ roundKey[i];
    unsigned char substituted[32];
    for (int box = 0; box < 8; ++box) {
        const unsigned char* b = mixed + 6 * box;
        // The outer two of the six bits choose the row, the inner four the column. For box 0 and
        // the bits 1 0 1 1 0 1, the row is 3 and the column 6, the value there is 1, and it is
        // stored high bit first as 0 0 0 1.
        int row = (b[0] << 1) | b[5];
        int column = (b[1] << 3) | (b[2] << 2) | (b[3] << 1) | b[4];
        int value = s_SBoxes[box][row][column];
        for (int bit = 0; bit < 4; ++bit) substituted[4 * box + bit] = (value >> (3 - bit)) & 1;
    }
    for (int i = 0; i < 32; ++i) out[i] = substituted[s_Permutation[i] - 1];
}

}  // namespace

int des::initialize(const unsigned char* key) {
    unsigned char cd[56];
    // Only the lowest bit of each key byte counts; perform_magic does no such masking on its
    // block.
    for (int i = 0; i < 56; ++i) cd[i] = key[i] & 1;
    for (int round = 0; round < 16; ++round) {
        // The rotations accumulate in cd from round to round, and the first one comes before the
        // first round key is picked.
        for (int r = 0; r < s_Rotations[round]; ++r) {
            RotateHalf(cd);
            RotateHalf(cd + 28);
        }
        for (int i = 0; i < 48; ++i) m_RoundKeys[round][i] = cd[s_PermutedChoice2[i] - 1];
    }
    return 0;
}

int des::perform_magic(unsigned char* block, int encrypt) {
    unsigned char* left = block;
    unsigned char* right = block + 32;
    for (int round = 0; round < 16; ++round) {
        // Decryption is the same loop with the keys in reverse: its round 0 takes m_RoundKeys[15].
        const unsigned char* roundKey = m_RoundKeys[encrypt ? round : 15 - round];
        unsigned char f[32];
        RoundFunction(right, roundKey, f);
        for (int i = 0; i < 32; ++i) left[i] ^= f[i];
        // Without a swap after the last round, the right half is still the one that went into that
        // round's f. The first round of a decryption therefore computes the same f and XORs it
        // away.
        if (round != 15) {
            unsigned char saved[32];
            std::memcpy(saved, left, 32);
            std::memcpy(left, right, 32);
            std::memcpy(right, saved, 32);
        }
    }
    return 0;
}
