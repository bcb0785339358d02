// The challenge code the sound driver keeps for the challenge matches: a
// running tally of the (value, count) pairs the match's scoring feeds it.
// A pair with a non-zero value adds value x count; a pair whose value is 0
// multiplies the tally by its count; a reset sets it to 0. Arithmetic wraps
// at 32 bits. The result screen reads the tally as a 20-bit number.
#pragma once

#include <cstdint>

struct ChallengeCode {
    static constexpr std::uint32_t kLargestTally = (1u << 20) - 1;

    std::uint32_t tally = 0;

    void Reset() { tally = 0; }
    void Add(std::int16_t value, std::int16_t count) {
        const auto c = static_cast<std::uint32_t>(static_cast<std::int32_t>(count));
        if (value == 0)
            tally *= c;
        else
            tally += static_cast<std::uint32_t>(static_cast<std::int32_t>(value)) * c;
    }
    // The tally as the result screen takes it: above 20 bits counts as 0.
    static std::uint32_t AsScore(std::uint32_t tally) { return tally > kLargestTally ? 0 : tally; }
};
