// The body model a tackle's contact is judged on: fourteen capsules
// between skeleton joints. A tackle asks whether the tackler's limbs really
// touched the opponent's body and whether the tackler got there first or
// ran into a player who was already there.
#pragma once

#include "foundation/MathUtil.h"

class AiCharacter;

namespace TackleBody {

constexpr int kJointSlots = 17;
constexpr int kSegments = 14;
constexpr int kMaxList = 12;

// The skeleton joint of each joint slot.
extern const int kJointOfSlot[kJointSlots];

struct Segment {
    int from;  // joint slot
    int to;
    float radius;  // metres
};
extern const Segment kSegmentTable[kSegments];

// Which limbs a tackle kind tests.
enum LimbSet { kDefaultLimbs = 0, kBlockLimbs = 1, kKeeperLimbs = 2 };
// The tackler's limb set of a kind index (0..5).
LimbSet LimbsOfKind(int kindIndex);

struct SegmentList {
    const int* segments;
    int count;
};
SegmentList TacklerSegments(LimbSet set);
// The opponent's list: legs, body and head, never the arms.
SegmentList OpponentSegments();

struct Capsule {
    Vec4 start;
    Vec4 direction;  // end - start
    float radius;
};

// The capsules of the list from the joint positions of the 17 slots.
int BuildCapsules(const Vec4 joints[kJointSlots], SegmentList list, Capsule* out);
// The squared distance between the two capsules' segments and the closest
// points on each.
float ClosestPoints(const Capsule& a, const Capsule& b, Vec4* onA, Vec4* onB);

// Who reached the contact first: true when the tackler did by more than
// the threshold (seconds). A body at most 0.1 m/s cannot have run into the
// other.
bool TacklerFirst(const Capsule& tackler, const Vec4& tacklerVelocity, const Capsule& opponent,
                  const Vec4& opponentVelocity, const Vec4& contactPoint, float threshold);

struct Result {
    bool contact = false;
    bool tacklerFirst = false;
    // Between the closest points of the first overlapping pair.
    Vec4 separation{0.0f, 0.0f, 0.0f, 0.0f};
    int tacklerSegment = -1;
    int opponentSegment = -1;
};

// The capsule test over the two bodies' joints. The timing test runs only
// while the tackler has not touched the ball in this tackle.
Result Test(const Vec4 tacklerJoints[kJointSlots], const Vec4& tacklerVelocity, LimbSet set,
            const Vec4 opponentJoints[kJointSlots], const Vec4& opponentVelocity, bool tacklerTouchedBall,
            float threshold);

// The 17 joint positions of a character.
void ReadJoints(const AiCharacter* character, Vec4 out[kJointSlots]);

}  // namespace TackleBody
