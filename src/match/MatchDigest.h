// One digest of the running match: the game state, the period, the match
// clock, the score, each team's role with its restart phase and its
// possession mode, the ball's and
// every player's and official's motion
// and the states of the random generators (AiRandom's two and MathUtil's).
// Two runs of one match with equal seeds, data and pad input give equal
// digests frame by frame.
#pragma once

#include <cstdint>

class AiGame;

// FNV-1a over the bits of the values, in the order they are given.
class MatchDigest {
public:
    void Add(std::uint32_t v);
    void Add(float v);
    std::uint64_t Value() const { return m_value; }

    // The digest of the game (0 without one).
    static std::uint64_t Of(const AiGame* game);

private:
    std::uint64_t m_value = 0xcbf29ce484222325ull;
};
