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

void SpeedTableClip::SetElement(int i, const MotionClip* clip, std::uint32_t value, float distance)
{
    Element& e = elements[i];
    e.clip = clip;
    e.duration = clip->duration;
    e.distance = distance;
    e.value = value;
    e.speed = e.duration > 0.0f ? distance / e.duration : 0.0f;
}

void CompositeClip::SetPart(int i, const MotionClipBase* part, std::uint32_t word)
{
    parts[i].clip = part;
    parts[i].value = word;
}

void CompositeClip::ComputeRange()
{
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
