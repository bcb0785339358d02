/*
 * Records which program set is current and whether the residency caches exist, and does the
 * skeleton maths and the scratchpad copy in plain code. The set and the cache flag are static
 * state; the maths routines keep none and work from their arguments alone.
 */
#include "render/VuMicrocodeManager.h"

#include <cmath>
#include <cstring>

bool VuMicrocodeManager::ms_ResidencyCaches = false;
// No set is current at first, so selecting set 0 or 1 for the first time reports a change.
int VuMicrocodeManager::ms_ProgramSet = -1;

void VuMicrocodeManager::Initialise() {}

bool VuMicrocodeManager::SelectProgramSet(int set)
{
    if (set == ms_ProgramSet) {
        return false;
    }
    ms_ProgramSet = set;
    return true;
}

void VuMicrocodeManager::CreateResidencyCaches() { ms_ResidencyCaches = true; }
void VuMicrocodeManager::DestroyResidencyCaches() { ms_ResidencyCaches = false; }

namespace VuSkeleton {

Vec4 Slerp(const Vec4& a, const Vec4& b, float t)
{
    float cosine = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    Vec4 to = b;
    // A quaternion and its negative are the same rotation, so b can be negated to get the shorter
    // arc.
    if (cosine < 0.0f) {
        cosine = -cosine;
        to = Vec4{-b.x, -b.y, -b.z, -b.w};
    }
    float wa = 1.0f - t;
    float wb = t;
    // Nearly equal rotations keep the linear weights, because the sine used as divisor would
    // approach zero. At an angle of 90 degrees and t 0.5, both weights are sin 45 / sin 90 =
    // 0.707.
    if (cosine <= 0.99999f) {
        const float angle = std::acos(cosine > 1.0f ? 1.0f : cosine);
        const float s = std::sin(angle);
        wa = std::sin(wa * angle) / s;
        wb = std::sin(wb * angle) / s;
    }
    Vec4 q{wa * a.x + wb * to.x, wa * a.y + wb * to.y, wa * a.z + wb * to.z, wa * a.w + wb * to.w};
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length > 0.0f) {
        q = Vec4{q.x / length, q.y / length, q.z / length, q.w / length};
    }
    return q;
}

Vec4 Compose(const Vec4& base, const Vec4& added)
{
    // added x base (Hamilton product): base turns first, then added.
    const Vec4& p = added;
    const Vec4& q = base;
    return Vec4{p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
                p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}

void BuildMatrix(Matrix44& out, const Vec4& rotation, const Vec4& translation, float scale)
{
    Matrix44Vu0::FromQuaternion(out, rotation);
    // The scale touches only the translation, not the rotation.
    out.m[3][0] = translation.x * scale;
    out.m[3][1] = translation.y * scale;
    out.m[3][2] = translation.z * scale;
    out.m[3][3] = 1.0f;
}

}  // namespace VuSkeleton

namespace ScratchpadChannel {

void Start(const void* source, std::uint32_t quadwords, void* destination)
{
    if (source != nullptr && destination != nullptr && source != destination) {
        // memmove lets the two ranges overlap; 4 quadwords copy 64 bytes.
        std::memmove(destination, source, std::size_t{quadwords} * 16);
    }
}

void Wait() {}

}  // namespace ScratchpadChannel
