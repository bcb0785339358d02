// The generator's own random numbers: a 64-bit mixing generator, so that the
// same seed gives the same world on every machine and compiler.
#pragma once

#include <cstdint>

class WorldRandom {
public:
    explicit WorldRandom(std::uint64_t seed) : m_State(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (m_State += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    // 0 to n - 1; 0 when n is 0.
    int Below(int n) { return n <= 0 ? 0 : int((Next() >> 11) % std::uint64_t(n)); }
    // lo to hi inclusive.
    int Range(int lo, int hi) { return hi <= lo ? lo : lo + Below(hi - lo + 1); }
    // True with the given chance in percent.
    bool Percent(int chance) { return Below(100) < chance; }
    // A bell-shaped value around 0 within -spread to +spread (sum of three draws).
    int Spread(int spread) {
        if (spread <= 0) return 0;
        int s = Range(-spread, spread) + Range(-spread, spread) + Range(-spread, spread);
        return s / 3;
    }
    // An independent generator for one part of the world, so that adding
    // draws in one part does not move the others.
    WorldRandom Fork(std::uint64_t salt) { return WorldRandom(Next() ^ (salt * 0xd6e8feb86659fd93ull)); }

private:
    std::uint64_t m_State;
};
