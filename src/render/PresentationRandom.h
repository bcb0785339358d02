// The generator of everything that only shows or sounds the match (the
// crowd's reactions here): the program-wide generator's draws on a state of
// its own, seeded from the match's seed word when the match is set up, so
// that what is drawn or heard never moves the match's own random numbers.
#pragma once

#include <cstdint>

namespace PresentationRandom {

void SetSeed(std::uint32_t seed);
std::uint32_t GetState();
// An integer in [0, n): n below 2 gives 0 and leaves the state.
std::uint32_t IntFastRand(std::uint32_t n);
// A float in [0, 1) from one step of the generator.
float Uniform();
// A normally distributed float (the program-wide generator's sampling).
float NormalRand(float mean, float deviation);

}  // namespace PresentationRandom
