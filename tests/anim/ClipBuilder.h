// Small clip records built in a test: a header (frames, looping, rate and
// event arrays) and the channels (masks, one key entry per frame, the keys),
// written as the animation pack lays them out.
#pragma once

#include "tools/common/DataFormats.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace cliptest {

namespace AP = DataFormat::AnimPack;
namespace PR = DataFormat::PackedRotation;

using Bytes = std::vector<std::uint8_t>;

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
};

inline Quat AxisAngle(float ax, float ay, float az, float angle)
{
    const float s = std::sin(0.5f * angle);
    return Quat{ax * s, ay * s, az * s, std::cos(0.5f * angle)};
}

// The packed form of a unit rotation (the rotation by -psi about the axis
// of the angles is the rotation by the quaternion's angle about the
// opposite axis).
inline std::uint32_t Pack(Quat q)
{
    constexpr double kPi = 3.14159265358979323846;
    if (q.w < 0) q = Quat{-q.x, -q.y, -q.z, -q.w};
    const double vl = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z);
    const double angle = 2.0 * std::atan2(vl, double(q.w));
    double ax = 1, ay = 0, az = 0;
    if (vl > 1e-9) {
        ax = -q.x / vl;
        ay = -q.y / vl;
        az = -q.z / vl;
    }
    const double phi = std::asin(ay < -1 ? -1 : (ay > 1 ? 1 : ay));
    double theta = std::atan2(az, ax);
    if (theta < 0) theta += 2 * kPi;
    const auto q10 = [](double v, double steps) { return static_cast<std::uint32_t>(std::lround(v * steps)); };
    return q10(phi / kPi + 0.5, PR::kElevationSteps) |
           (q10(theta / (2 * kPi), PR::kAzimuthSteps) % 2048u) << PR::kAzimuthShift |
           q10(angle / kPi, PR::kAngleSteps) << PR::kAngleShift;
}

inline void Put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

inline void Append32(Bytes& b, std::uint32_t v)
{
    b.resize(b.size() + 4);
    Put32(b, b.size() - 4, v);
}

inline std::uint32_t Bits(float f)
{
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

// A record: header and data (padded to 8).
inline Bytes Record(std::uint32_t id, bool group, std::uint32_t count, std::uint32_t sizeWord, const Bytes& data)
{
    Bytes b(8, 0);
    b[0] = std::uint8_t(id << 1 | (group ? 1 : 0));
    b[1] = std::uint8_t((id << 1) >> 8);
    b[2] = std::uint8_t(count);
    b[3] = std::uint8_t(count >> 8);
    b.insert(b.end(), data.begin(), data.end());
    b.resize((b.size() + 7) & ~std::size_t{7}, 0);
    Put32(b, 4, group ? static_cast<std::uint32_t>(b.size()) : sizeWord);
    return b;
}

inline Bytes Group(std::uint32_t id, const std::vector<Bytes>& children)
{
    Bytes data;
    for (const Bytes& c : children) data.insert(data.end(), c.begin(), c.end());
    return Record(id, true, static_cast<std::uint32_t>(children.size()), 0, data);
}

inline Bytes Value(std::uint32_t id, std::uint32_t v)
{
    Bytes d(4, 0);
    Put32(d, 0, v);
    return Record(id, false, 1, 4, d);
}

struct Event {
    std::uint32_t frame;
    std::uint32_t kind;
    float value = 0.0f;
};

// One key: the rotations of the rotation joints and the translations of
// the translation joints, in joint order.
struct Key {
    std::vector<Quat> rotations;
    std::vector<std::array<float, 3>> translations;
};

struct Clip {
    std::uint32_t frames = 3;
    std::uint32_t looping = 1;
    float rate = 50.0f;
    std::uint32_t rotationMask = 0;     // joints 0-31
    std::uint32_t translationMask = 0;  // joints 0-31
    bool everyFrame = false;            // else keys on even frames
    std::vector<Key> keys;              // one per keyed frame
    std::vector<std::pair<std::uint32_t, std::vector<Event>>> events;  // id -> events
    // Faults to build: a key entry whose offset lies past the record, or
    // channels too short for the masks.
    bool entryPastRecord = false;
    bool shortMasks = false;
};

inline Bytes Build(const Clip& c)
{
    std::vector<Bytes> header = {Value(AP::kClipFramesId, c.frames), Value(AP::kClipLoopingId, c.looping),
                                 Value(AP::kClipRateId, Bits(c.rate))};
    for (const auto& [id, events] : c.events) {
        Bytes d(events.size() * AP::kEventElementSize, 0);
        for (std::size_t i = 0; i < events.size(); ++i) {
            Put32(d, i * AP::kEventElementSize + AP::kEventFrameOffset, events[i].frame);
            Put32(d, i * AP::kEventElementSize + AP::kEventKindOffset, events[i].kind);
            Put32(d, i * AP::kEventElementSize + AP::kEventValueOffset, Bits(events[i].value));
        }
        header.push_back(Record(id, false, static_cast<std::uint32_t>(events.size()), AP::kEventElementSize, d));
    }
    Bytes ch(AP::kClipMaskWords * 4, 0);
    Put32(ch, 0, c.rotationMask);
    Put32(ch, 12, c.translationMask);
    const std::size_t table = ch.size();
    ch.resize(table + ((2 * c.frames + 3) & ~3u), 0);
    std::vector<std::uint32_t> offsets;
    for (const Key& k : c.keys) {
        offsets.push_back(static_cast<std::uint32_t>(ch.size() / 4));
        for (const Quat& q : k.rotations) Append32(ch, Pack(q));
        for (const auto& t : k.translations)
            for (float v : t) Append32(ch, Bits(v / AP::kTranslationScale));
    }
    for (std::uint32_t f = 0; f < c.frames; ++f) {
        const std::size_t key = c.everyFrame ? f : f / 2;
        std::uint32_t entry = key < offsets.size() ? offsets[key] : offsets.empty() ? AP::kClipMaskWords : offsets.back();
        if (c.entryPastRecord && f == c.frames - 1) entry = 0x3000;
        if (c.everyFrame && (f & 1u) != 0) entry |= AP::kEveryFrameBit;
        ch[table + 2 * f] = std::uint8_t(entry);
        ch[table + 2 * f + 1] = std::uint8_t(entry >> 8);
    }
    if (c.shortMasks) ch.resize(16);
    return Group(AP::kClipRecordId, {Group(AP::kClipHeaderId, header),
                                     Record(AP::kClipChannelsId, false, static_cast<std::uint32_t>(ch.size() / 4), 4, ch)});
}

}  // namespace cliptest
