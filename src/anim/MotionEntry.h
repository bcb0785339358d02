// The motion database's selectable clips: an entry per clip of an action
// group, pointing at its clip description (a single animation, a table of
// element clips ordered by speed, or a composite of such tables), with the
// parameter ranges that motion queries match against.
//
// Entries and clip descriptions are carved from the database's arena and
// live for the whole match.
#pragma once

#include "anim/PolarVec2.h"
#include "foundation/MathUtil.h"

#include <cstdint>

class IAL0_Animation;
class ClipPlayerBase;
class MotionBase;
namespace MotionUnit {
class CParamIdList;
class CSelectAnim;
}  // namespace MotionUnit

// One parameter range of a clip: the type (0-68; 69 ends a vector) and its
// exact value and bounds as 32-bit words read by the type's rules.
struct MotionParamEntry {
    std::int32_t type = 69;
    std::uint32_t value = 0;
    std::uint32_t minimum = 0;
    std::uint32_t maximum = 0;
};

struct MotionParamVector {
    MotionParamEntry* entries = nullptr;
    std::int32_t count = 0;
    std::int32_t action = -1;

    // The entry of that type, null when the clip has none.
    MotionParamEntry* Find(int type) const;
};

class MotionClipBase {
public:
    enum Kind : int { kSingle = 0, kSpeedTable = 2, kDynamicMove = 3, kComposite = 4 };

    virtual ~MotionClipBase() = default;
    // The player for a motion of that kind, in the given form; null when
    // the clip cannot be played by it (or without a motion).
    virtual ClipPlayerBase* CreatePlayer(const MotionBase* motion, bool mirrored) const = 0;
    virtual int Kind() const = 0;

    // Two words of the clip's own (an element clip's speed record keeps
    // record 620 and 619 here) and a cleared word.
    std::uint32_t words[2] = {0, 0};
    std::uint32_t spare = 0;
    const char* name = nullptr;  // an arena copy
};

class MotionClip : public MotionClipBase {
public:
    ClipPlayerBase* CreatePlayer(const MotionBase* motion, bool mirrored) const override;
    int Kind() const override { return kSingle; }
    // Completes the start offset with the angle wrapped to (-pi, pi].
    void SetStartOffset(float distance, float angle);

    const IAL0_Animation* animation = nullptr;
    float duration = 0.0f;
    bool playsOnce = false;
    bool valid = true;
    float exitTime = 0.0f;
    float startValues[2] = {0.0f, 0.0f};  // records 614 (start angle), 615
    float endValues[2] = {0.0f, 0.0f};    // records 635, 634
    PolarVec2 startOffset;
    float totalTurn = 0.0f;
    bool holdEvents = false;  // an element clip's events are held while it loops
};

// A clip whose playback follows a speed profile: a run plays it fitted to
// its distance and time, other motions over the profile's limit time.
class DynamicMoveClip : public MotionClip {
public:
    ClipPlayerBase* CreatePlayer(const MotionBase* motion, bool mirrored) const override;
    int Kind() const override { return kDynamicMove; }
    // The profile: limit time, lowest and highest acceleration, minimum
    // and maximum speed; the base clip's duration is kept beside them.
    void SetProfile(float limitTime, float lowest, float highest, float minimum, float maximum);

    float profile[5] = {0.0f, -1.0f, 1.0f, 0.0f, 10.0f};
    float baseDuration = 0.0f;
};

// The clip as a single clip (a dynamic move is one), null for the other
// kinds: the kind word in place of a run-time type search.
inline const MotionClip* AsSingleClip(const MotionClipBase* clip)
{
    if (clip == nullptr) return nullptr;
    const int kind = clip->Kind();
    return kind == MotionClipBase::kSingle || kind == MotionClipBase::kDynamicMove ? static_cast<const MotionClip*>(clip)
                                                                                   : nullptr;
}

// Element clips ordered by speed.
class SpeedTableClip : public MotionClipBase {
public:
    struct Element {
        const MotionClip* clip = nullptr;
        float duration = 0.0f;
        float distance = 0.0f;  // per cycle
        std::uint32_t value = 0;
        float speed = 0.0f;  // distance / duration
    };

    ClipPlayerBase* CreatePlayer(const MotionBase* motion, bool mirrored) const override;
    int Kind() const override { return kSpeedTable; }
    // Stores element i; its speed is distance / duration.
    void SetElement(int i, const MotionClip* clip, std::uint32_t value, float distance);
    // The line through (speed, distance) of each pair of neighbours, into
    // `segments` (two coefficients per pair, count - 1 pairs).
    void BuildSegments();
    // -1 when distance / time is at or below the slowest speed; else the
    // pair i with speed_i <= r < speed_i+1 (the last pair when none).
    int FindSegment(float distance, float time) const;
    // The weight that makes the blend of elements i and i + 1 run at r;
    // 0 (the first element) for neighbours of equal speed.
    float SegmentWeight(int i, float r) const;

    Element* elements = nullptr;
    std::int32_t count = 0;
    float* segments = nullptr;
};

// Parts of several speed tables, ordered by their characteristic value.
class CompositeClip : public MotionClipBase {
public:
    struct Part {
        const MotionClipBase* clip = nullptr;
        std::int32_t action = -1;
        std::int32_t index = -1;
        std::uint32_t value = 0;  // the part's value of the characteristic type
    };

    ClipPlayerBase* CreatePlayer(const MotionBase* motion, bool mirrored) const override;
    int Kind() const override { return kComposite; }
    void SetPart(int i, const MotionClipBase* clip, std::uint32_t word);
    // The lowest start and highest end over the parts: a speed-table part
    // gives its first and last speed, another part its two bounds.
    void ComputeRange();

    Part* parts = nullptr;
    std::int32_t count = 2;
    float lowest = 0.0f;
    float highest = 0.0f;
};

// The ball's flight from a trajectory clip's contact.
struct BallFlightRecord {
    float firstTime = 0.0f, firstSpeed = 0.0f;
    float secondTime = 0.0f, secondSpeed = 0.0f;
    PolarVec2 first, second;
    float value = 0.0f;  // record 626
    bool close = false;  // the two times lie within 0.1 s
};

class MotionEntry {
public:
    virtual ~MotionEntry() { ClearLinks(); }
    virtual bool IsTrajectory() const { return false; }
    // The selection playing this entry's clip in the query's chosen form for
    // the motion, from the selection pool, with the start vector (four
    // floats, or none) and the speed; raises that form's play count. Null
    // when the clip makes no player for the motion or no selection is free.
    virtual MotionUnit::CSelectAnim* CreateSelection(const MotionBase* motion, const float* start,
                                                     const MotionUnit::CParamIdList& query, float speed);
    void ClearLinks()
    {
        links = nullptr;
        linkCount = 0;
    }
    int LinkCount() const { return linkCount; }

    MotionClipBase* clip = nullptr;
    MotionParamVector params;
    std::int32_t normalPlays = 0;
    std::int32_t mirroredPlays = 0;
    // The entries this clip may be followed by (resolved at build).
    MotionEntry** links = nullptr;
    std::int32_t linkCount = 0;
};

class TrajectoryMotionEntry : public MotionEntry {
public:
    bool IsTrajectory() const override { return true; }
    // An impact selection, with the contact scaled by the query's body scale.
    MotionUnit::CSelectAnim* CreateSelection(const MotionBase* motion, const float* start,
                                             const MotionUnit::CParamIdList& query, float speed) override;
    // The ball-flight height ratios at height h; false without a ball
    // flight (or when its value equals a time, which divides by zero).
    bool HeightRatios(float h, float* r1, float* r2) const;

    PolarVec2 contactOffset;
    Vec4 contactPoint{0.0f, 0.0f, 0.0f, 1.0f};
    float contactTime = 0.0f;
    BallFlightRecord* ballFlight = nullptr;
};
