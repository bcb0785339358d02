#include "anim/PlanQueries.h"

#include "anim/MotionDatabase.h"
#include "anim/MotionEntry.h"
#include "anim/MotionParamType.h"

#include <bit>
#include <cmath>

namespace MotionUnit::PlanQueries {
namespace {

float F(std::uint32_t w) { return std::bit_cast<float>(w); }

// Type-22 and the other short values keep a signed 16-bit number.
int Short(std::uint32_t w) { return static_cast<std::int16_t>(w & 0xffffu); }

bool Range(const MotionEntry& entry, int type, float* lo, float* hi)
{
    const MotionParamEntry* e = entry.params.Find(type);
    if (e == nullptr) {
        return false;
    }
    *lo = F(e->minimum);
    *hi = F(e->maximum);
    return true;
}

}  // namespace

float WholeFrames(float seconds)
{
    constexpr float kTwo23 = 8388608.0f;
    const float frames = (seconds + 0.0001f) * 50.0f;
    if (frames < 0.0f) {
        return std::floor(frames) / 50.0f;
    }
    // Adding and subtracting 2^23 rounds to the nearest whole number, ties
    // to even; the volatile keeps the compiler from folding it away.
    volatile float shifted = frames + kTwo23;
    return (shifted - kTwo23) / 50.0f;
}

bool FootOf(const MotionEntry& entry, bool mirrored, int* foot)
{
    const MotionParamEntry* e = entry.params.Find(22);
    if (e == nullptr) {
        return false;
    }
    std::uint32_t value = e->value;
    if (mirrored) {
        MotionParamType::Map2(&value, e->value, 1.0f);
    }
    switch (Short(value)) {
    case 0:
        *foot = 10;
        return true;
    case 1:
        *foot = 11;
        return true;
    default:
        return false;
    }
}

bool IsTackleRow(int action)
{
    switch (action) {
    case 0:
    case 4:
    case 34:
    case 35:
    case 36:
    case 37:
    case 38:
    case 39:
    case 50:
    case 59:
    case 60:
    case 61:
        return true;
    default:
        return false;
    }
}

float ClipLength(const MotionEntry& entry)
{
    const MotionClipBase* clip = entry.clip;
    if (clip == nullptr) {
        return 0.0f;
    }
    switch (clip->Kind()) {
    case MotionClipBase::kSingle:
    case MotionClipBase::kDynamicMove:
        return static_cast<const MotionClip*>(clip)->duration;
    case MotionClipBase::kSpeedTable: {
        const auto* table = static_cast<const SpeedTableClip*>(clip);
        return table->count > 0 && table->elements != nullptr ? table->elements[0].duration : 0.0f;
    }
    default:
        return 0.0f;
    }
}

bool TackleWindow(const MotionEntry& entry, bool second, float* from, float* to)
{
    const int action = entry.params.action;
    if (!IsTackleRow(action)) {
        return false;
    }
    const int type = second || action < 34 || action > 37 ? 68 : 67;
    if (Range(entry, type, from, to)) {
        return true;
    }
    const MotionParamEntry* contact = entry.params.Find(15);
    if (contact == nullptr) {
        return false;
    }
    const float t = F(contact->value);
    const float length = ClipLength(entry);
    *from = 0.7f * t;
    *to = t + 0.8f * (length - t);
    return true;
}

bool InTackleWindow(const MotionEntry& entry, float time, bool second, bool* before)
{
    float from = 0.0f, to = 0.0f;
    if (!TackleWindow(entry, second, &from, &to)) {
        return false;
    }
    if (before != nullptr) {
        *before = time < from;
    }
    return time >= from && time <= to;
}

int ActionMeans(const MotionDatabase& database, int action, float out[6])
{
    database.currentAction = action;
    for (int i = 0; i < 6; ++i) {
        out[i] = 0.0f;
    }
    const int count = database.GetClipCount(action);
    int with31 = 0, with19 = 0;
    for (int c = 0; c < count; ++c) {
        const MotionEntry* entry = database.FindEntry(action, c);
        if (entry == nullptr) {
            continue;
        }
        float lo = 0.0f, hi = 0.0f;
        if (Range(*entry, 31, &lo, &hi)) {
            out[0] += lo;
            out[1] += hi;
            ++with31;
        }
        if (Range(*entry, 19, &lo, &hi)) {
            out[2] += lo;
            out[3] += hi;
            ++with19;
        }
        if (entry->IsTrajectory()) {
            const PolarVec2 offset = static_cast<const TrajectoryMotionEntry*>(entry)->contactOffset;
            if (offset.HasCartesian()) {
                out[4] += offset.x;
                out[5] += offset.y;
            }
        }
    }
    // A clip that lacks a range has no say in its mean.
    if (with31 >= 2) {
        out[0] /= static_cast<float>(with31);
        out[1] /= static_cast<float>(with31);
    }
    if (with19 >= 2) {
        out[2] /= static_cast<float>(with19);
        out[3] /= static_cast<float>(with19);
    }
    if (count >= 2) {
        out[4] /= static_cast<float>(count);
        out[5] /= static_cast<float>(count);
    }
    return count;
}

bool JoinsAtOnce(int kind) { return kind == 10 || kind == 15 || kind == 20; }

int StartState(int state, int kind, bool hasContact, float K, float J, float T, float E, bool contactOnly,
               bool lateCheck)
{
    if (!hasContact || K < 0.0f) {
        return 2;
    }
    const float slack = K == 0.0f ? 0.0f : contactOnly ? K - J : K - J - T;
    if (slack < 0.0f) {
        return 1;  // the running motion reaches the contact before a new one could
    }
    const float r = kind == 11 ? 1.0f : 0.8f;
    const float d = E - (T + J);
    const float margin = (1.0f - r) * d > 0.1f ? d - 0.1f : r * d;
    const float left = K - (T + J);
    if (left < -1e-4f) {
        return state;
    }
    if (K - E >= -0.02f) {
        return 2;
    }
    if (lateCheck && left - margin >= -0.035f) {
        return 2;
    }
    return state;
}

}  // namespace MotionUnit::PlanQueries
