// The DES key of the challenge codes. The challenge screens turn a player's
// result into a code that the checking web site re-computes with the same
// key, so the key is a setting rather than a constant of the code: a build
// for another site sets its own. The default is the game's built-in key.
#pragma once

#include <cstdint>

// The 56 key bits in the order des::initialize takes them (the 28 bits of C,
// then the 28 of D), the first of them in bit 55.
std::uint64_t GetChallengeCodeDesKey();
void SetChallengeCodeDesKey(std::uint64_t key56);
void ResetChallengeCodeDesKey();  // back to the default
// The setting as the 56 single-bit bytes of des::initialize.
void GetChallengeCodeDesKeyBits(unsigned char out[56]);
