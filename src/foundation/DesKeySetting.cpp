/*
 * Holds the 56-bit key in one file-level variable that the setter and the reset replace and both
 * getters read.
 */
#include "foundation/DesKeySetting.h"

#include "tools/common/ChallengePassword.h"

namespace {

// The settings' default: the built-in key.
constexpr std::uint64_t kDefaultChallengeCodeDesKey = ChallengePasswordValues::kDefaultDesKey;
constexpr std::uint64_t kKeyMask = (1ull << 56) - 1;

std::uint64_t s_ChallengeCodeDesKey = kDefaultChallengeCodeDesKey;

}  // namespace

std::uint64_t GetChallengeCodeDesKey() { return s_ChallengeCodeDesKey; }

// Bits 56 to 63 are dropped without a report.
void SetChallengeCodeDesKey(std::uint64_t key56) { s_ChallengeCodeDesKey = key56 & kKeyMask; }

void ResetChallengeCodeDesKey() { s_ChallengeCodeDesKey = kDefaultChallengeCodeDesKey; }

void GetChallengeCodeDesKeyBits(unsigned char out[56]) {
    // Unpacks from the top: out[0] is bit 55, out[55] is bit 0.
    for (int i = 0; i < 56; ++i) out[i] = static_cast<unsigned char>((s_ChallengeCodeDesKey >> (55 - i)) & 1u);
}
