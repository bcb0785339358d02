/*
 * Hands one file-local state word to each MathUtil draw, so callers share a single sequence;
 * SetSeed with a value from GetState resumes it there.
 */
#include "render/PresentationRandom.h"

#include "foundation/MathUtil.h"

namespace PresentationRandom {
namespace {

std::uint32_t s_State = 0x7BE4C530u;

}  // namespace

void SetSeed(std::uint32_t seed) { s_State = seed; }

std::uint32_t GetState() { return s_State; }

std::uint32_t IntFastRand(std::uint32_t n) { return MathUtil::IntFastRand(s_State, n); }

float Uniform() { return MathUtil::UniformFloat(s_State); }

float NormalRand(float mean, float deviation) { return MathUtil::NormalRand(s_State, mean, deviation); }

}  // namespace PresentationRandom
