// The vector unit's microprograms and the scratchpad transfer channel.
//
// On the host the programs are plain C++ routines: the program set only
// records which set is current (set 1 holds the skeleton programs), and the
// scratchpad channel copies at once, so a poll never waits.
#pragma once

#include "foundation/MathUtil.h"

#include <cstdint>

class VuMicrocodeManager {
public:
    static constexpr int kSkeletonPrograms = 1;

    static void Initialise();
    // Makes set the current program set; true when it changed (the caller
    // then re-initialises the unit's constants).
    static bool SelectProgramSet(int set);
    static int GetProgramSet() { return ms_ProgramSet; }
    // The caches that keep track of which programs are resident in the
    // vector units' memory, made by the front end and destroyed with it.
    static void CreateResidencyCaches();
    static void DestroyResidencyCaches();
    static bool HasResidencyCaches() { return ms_ResidencyCaches; }

private:
    static bool ms_ResidencyCaches;
    static int ms_ProgramSet;
};

// The skeleton programs of set 1.
namespace VuSkeleton {
// The spherical interpolation from a to b by t along the shorter arc; linear
// (then normalised) when the cosine between them exceeds 0.99999.
Vec4 Slerp(const Vec4& a, const Vec4& b, float t);
// The rotation of `base` followed by `added` (quaternion product added x base).
Vec4 Compose(const Vec4& base, const Vec4& added);
// The local matrix of a unit quaternion and a translation multiplied by scale.
void BuildMatrix(Matrix44& out, const Vec4& rotation, const Vec4& translation, float scale);
}  // namespace VuSkeleton

// The scratchpad transfer channel: a copy of a length in 16-byte units.
namespace ScratchpadChannel {
void Start(const void* source, std::uint32_t quadwords, void* destination);
// Waits until the channel is idle (at once on the host).
void Wait();
}  // namespace ScratchpadChannel
