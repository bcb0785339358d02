/*
 * Keeps the lookups and derived numbers of selectable clips. A speed table is filled by SetElement
 * in rising order of speed, then BuildSegments derives its line coefficients, and FindSegment with
 * SegmentWeight turns a wanted speed into a pair of neighbours and a blend weight. ComputeRange
 * reads finished tables, so it runs after them.
 */
#include "anim/MotionEntry.h"

#include "anim/MotionParamType.h"

#include <algorithm>

MotionParamEntry* MotionParamVector::Find(int type) const
{
    for (std::int32_t i = 0; i < count; ++i) {
        if (entries[i].type == type) {
            return &entries[i];
        }
    }
    return nullptr;
}

void MotionClip::SetStartOffset(float distance, float angle)
{
    startOffset.SetPolar(distance, wrappi(angle));
    startOffset.Complete();
}

// The clip must not be null, since its duration is read here; a zero duration gives speed 0
// instead of a division.
void SpeedTableClip::SetElement(int i, const MotionClip* clip, std::uint32_t value, float distance)
{
    Element& e = elements[i];
    e.clip = clip;
    e.duration = clip->duration;
    e.distance = distance;
    e.value = value;
    e.speed = e.duration > 0.0f ? distance / e.duration : 0.0f;
}

void SpeedTableClip::BuildSegments()
{
    for (std::int32_t i = 0; segments != nullptr && i + 1 < count; ++i) {
        const Element& a = elements[i];
        const Element& b = elements[i + 1];
        // Solves c1 * speed + c2 * distance = 1 for both neighbours: (1, 1) and (3, 2) give e =
        // -1, c1 = -1, c2 = 2. A line through the origin has e = 0 and stores zeros.
        const float e = a.speed * (b.distance - a.distance) - a.distance * (b.speed - a.speed);
        segments[2 * i] = e != 0.0f ? (b.distance - a.distance) / e : 0.0f;
        segments[2 * i + 1] = e != 0.0f ? -(b.speed - a.speed) / e : 0.0f;
    }
}

int SpeedTableClip::FindSegment(float distance, float time) const
{
    if (count == 0 || !(time > 0.0f)) {
        return -1;
    }
    const float r = distance / time;
    if (r <= elements[0].speed) {
        return -1;
    }
    for (std::int32_t i = 0; i + 1 < count; ++i) {
        if (elements[i].speed <= r && r < elements[i + 1].speed) {
            return i;
        }
    }
    // A table of one element also ends here, with -1 for no pair.
    return count - 2;
}

float SpeedTableClip::SegmentWeight(int i, float r) const
{
    if (i < 0 || i + 1 >= count) {
        return 0.0f;
    }
    const Element& x = elements[i];
    const Element& y = elements[i + 1];
    // Solves blended distance / blended duration = r: 1 m in 1 s and 2 m in 0.5 s at r = 2 give 1
    // / 2 = 0.5, and 1.5 m / 0.75 s is 2.
    const float denominator = (y.distance - x.distance) - r * (y.duration - x.duration);
    if (x.speed == y.speed || denominator == 0.0f) {
        return 0.0f;
    }
    return (r * x.duration - x.distance) / denominator;
}

bool TrajectoryMotionEntry::HeightRatios(float h, float* r1, float* r2) const
{
    if (ballFlight == nullptr) {
        return false;
    }
    const float y = contactPoint.y;
    const float d1 = ballFlight->value - ballFlight->firstTime;
    const float d2 = ballFlight->value - ballFlight->secondTime;
    if (d1 == 0.0f || d2 == 0.0f) {
        return false;
    }
    *r1 = (h - y + d1) / d1;
    *r2 = (h - y + d2) / d2;
    return true;
}

void CompositeClip::SetPart(int i, const MotionClipBase* part, std::uint32_t word)
{
    parts[i].clip = part;
    parts[i].value = word;
}

void CompositeClip::ComputeRange()
{
    // With no usable part this inverted range stays, lowest above highest.
    lowest = 1e8f;
    highest = -1.0f;
    for (std::int32_t i = 0; i < count; ++i) {
        const MotionClipBase* c = parts[i].clip;
        if (c == nullptr) {
            continue;
        }
        float lo = 0.0f, hi = 0.0f;
        if (c->Kind() == kSpeedTable) {
            const auto* table = static_cast<const SpeedTableClip*>(c);
            if (table->count == 0) {
                continue;
            }
            lo = table->elements[0].speed;
            hi = table->elements[table->count - 1].speed;
        } else if (c->Kind() == kComposite) {
            lo = static_cast<const CompositeClip*>(c)->lowest;
            hi = static_cast<const CompositeClip*>(c)->highest;
        } else {
            continue;
        }
        lowest = std::min(lowest, lo);
        highest = std::max(highest, hi);
    }
}
