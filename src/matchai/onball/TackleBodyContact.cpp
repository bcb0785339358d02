/*
 * Judges whether a tackler's limbs overlap an opponent's body, and which of the two got to the
 * spot first. ReadJoints fills a slot-ordered joint array per character, and Test turns two such
 * arrays into capsules, compares them pair by pair and stops at the first overlap. The segment
 * lists hold indices into kSegmentTable, whose entries are in turn joint slots, so the order of
 * slots, table and lists has to change together. Nothing is kept between calls.
 */
#include "matchai/onball/TackleBodyContact.h"

#include "anim/SkeletonJoints.h"
#include "match/AiCharacter.h"

#include <cmath>

namespace TackleBody {

// Pelvis, neck and head; the arms (upper arm, forearm, hand, left then
// right); the legs (thigh, calf, ankle, foot, left then right).
const int kJointOfSlot[kJointSlots] = {
    SkeletonJoints::kJoints[SkeletonJoints::kPelvis],     SkeletonJoints::kJoints[SkeletonJoints::kNeck],
    SkeletonJoints::kJoints[SkeletonJoints::kHead],       SkeletonJoints::kJoints[SkeletonJoints::kLeftUpperArm],
    SkeletonJoints::kJoints[SkeletonJoints::kLeftForearm], SkeletonJoints::kJoints[SkeletonJoints::kLeftHand],
    SkeletonJoints::kJoints[SkeletonJoints::kRightUpperArm], SkeletonJoints::kJoints[SkeletonJoints::kRightForearm],
    SkeletonJoints::kJoints[SkeletonJoints::kRightHand],  SkeletonJoints::kJoints[SkeletonJoints::kLeftThigh],
    SkeletonJoints::kJoints[SkeletonJoints::kLeftCalf],   SkeletonJoints::kJoints[SkeletonJoints::kLeftAnkle],
    SkeletonJoints::kJoints[SkeletonJoints::kLeftFoot],   SkeletonJoints::kJoints[SkeletonJoints::kRightThigh],
    SkeletonJoints::kJoints[SkeletonJoints::kRightCalf],  SkeletonJoints::kJoints[SkeletonJoints::kRightAnkle],
    SkeletonJoints::kJoints[SkeletonJoints::kRightFoot],
};
// A skeleton with more or fewer joints stops the build here, before the slot numbers in
// kSegmentTable can point at the wrong joint.
static_assert(SkeletonJoints::kCount == kJointSlots);

// The numbers are slots of kJointOfSlot: {3, 6} spans the two upper-arm joints and {9, 13} the two
// thigh joints, giving the body its width at shoulders and hips.
const Segment kSegmentTable[kSegments] = {
    {0, 1, 0.28f},  {1, 2, 0.10f},   {3, 6, 0.13f},   {9, 13, 0.15f},  {3, 4, 0.07f},
    {4, 5, 0.07f},  {9, 10, 0.15f},  {10, 11, 0.10f}, {11, 12, 0.08f}, {6, 7, 0.07f},
    {7, 8, 0.07f},  {13, 14, 0.15f}, {14, 15, 0.10f}, {15, 16, 0.08f},
};

namespace {

// Order matters in these lists, because Test reports the first overlapping pair: the limbs come
// before the hips (3) and the trunk (0), so a leg contact is reported ahead of a trunk contact.
const int kDefaultList[] = {6, 7, 8, 11, 12, 13, 9, 4, 3, 0};
// With twelve entries this list fills kMaxList exactly; a longer one would overrun the capsule
// arrays in Test.
const int kBlockList[] = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 3, 0};
const int kKeeperList[] = {4, 5, 7, 9, 10, 12, 3, 0};
const int kOpponentList[] = {6, 7, 8, 11, 12, 13, 3, 0};

// Metres per second. It also keeps TimeToContact from dividing by a speed near zero.
constexpr float kStillSpeed = 0.1f;

float Dot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec4 Sub(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
Vec4 Along(const Vec4& p, const Vec4& d, float t) { return Vec4{p.x + d.x * t, p.y + d.y * t, p.z + d.z * t, 1.0f}; }
float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
float Length(const Vec4& v) { return std::sqrt(Dot(v, v)); }

// The time the body needed along its motion to bring the capsule to the
// contact: the capsule end farthest ahead of the contact point along the
// direction of motion, over the speed.
float TimeToContact(const Capsule& c, const Vec4& velocity, float speed, const Vec4& contactPoint)
{
    // The speed must be above zero; TacklerFirst only comes here once both bodies exceed
    // kStillSpeed.
    const Vec4 u{velocity.x / speed, velocity.y / speed, velocity.z / speed, 0.0f};
    const Vec4 end = Along(c.start, c.direction, 1.0f);
    const float a = Dot(Sub(c.start, contactPoint), u);
    const float b = Dot(Sub(end, contactPoint), u);
    // An end 0.6 m past the contact at 6 m/s gives 0.1 s; the larger the result, the longer ago
    // that body arrived.
    return (a > b ? a : b) / speed;
}

}  // namespace

// Kind 1 is the block and kinds 4 and 5 the keeper's two; any other index, even one out of range,
// gets the default limbs.
LimbSet LimbsOfKind(int kindIndex)
{
    switch (kindIndex) {
    case 1: return kBlockLimbs;
    case 4:
    case 5: return kKeeperLimbs;
    default: return kDefaultLimbs;
    }
}

SegmentList TacklerSegments(LimbSet set)
{
    switch (set) {
    case kBlockLimbs: return SegmentList{kBlockList, static_cast<int>(sizeof kBlockList / sizeof kBlockList[0])};
    case kKeeperLimbs:
        return SegmentList{kKeeperList, static_cast<int>(sizeof kKeeperList / sizeof kKeeperList[0])};
    default: return SegmentList{kDefaultList, static_cast<int>(sizeof kDefaultList / sizeof kDefaultList[0])};
    }
}

SegmentList OpponentSegments()
{
    return SegmentList{kOpponentList, static_cast<int>(sizeof kOpponentList / sizeof kOpponentList[0])};
}

// The caller's array must hold list.count capsules. Directions keep their full length, so a
// parameter of 0 to 1 runs from one joint to the other.
int BuildCapsules(const Vec4 joints[kJointSlots], SegmentList list, Capsule* out)
{
    for (int i = 0; i < list.count; ++i) {
        const Segment& s = kSegmentTable[list.segments[i]];
        out[i].start = joints[s.from];
        out[i].start.w = 1.0f;
        out[i].direction = Sub(joints[s.to], joints[s.from]);
        out[i].radius = s.radius;
    }
    return list.count;
}

float ClosestPoints(const Capsule& a, const Capsule& b, Vec4* onA, Vec4* onB)
{
    // The standard closest points of two segments, parameters clamped to
    // [0, 1]; a degenerate segment is a point.
    const Vec4& d1 = a.direction;
    const Vec4& d2 = b.direction;
    const Vec4 r = Sub(a.start, b.start);
    const float aa = Dot(d1, d1);
    const float ee = Dot(d2, d2);
    const float f = Dot(d2, r);
    constexpr float kTiny = 1e-12f;
    float s = 0.0f;
    float t = 0.0f;
    if (aa <= kTiny && ee <= kTiny) {
        s = t = 0.0f;
    } else if (aa <= kTiny) {
        t = Clamp01(f / ee);
    } else {
        const float c = Dot(d1, r);
        if (ee <= kTiny) {
            s = Clamp01(-c / aa);
        } else {
            const float bb = Dot(d1, d2);
            const float denom = aa * ee - bb * bb;
            // Parallel segments have no single closest pair, so s starts at 0 and t is worked out
            // from there.
            s = denom > kTiny ? Clamp01((bb * f - c * ee) / denom) : 0.0f;
            t = (bb * s + f) / ee;
            if (t < 0.0f) {
                t = 0.0f;
                // Once t is clamped to an end of b, the earlier s no longer fits it and is solved
                // again for that end.
                s = Clamp01(-c / aa);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = Clamp01((bb - c) / aa);
            }
        }
    }
    const Vec4 pa = Along(a.start, d1, s);
    const Vec4 pb = Along(b.start, d2, t);
    if (onA != nullptr) *onA = pa;
    if (onB != nullptr) *onB = pb;
    const Vec4 d = Sub(pa, pb);
    return Dot(d, d);
}

bool TacklerFirst(const Capsule& tackler, const Vec4& tacklerVelocity, const Capsule& opponent,
                  const Vec4& opponentVelocity, const Vec4& contactPoint, float threshold)
{
    const float vt = Length(tacklerVelocity);
    const float vo = Length(opponentVelocity);
    const bool tacklerStill = vt <= kStillSpeed;
    const bool opponentStill = vo <= kStillSpeed;
    if (tacklerStill || opponentStill) {
        // A still body cannot have run into the other.
        return !tacklerStill;
    }
    const float tt = TimeToContact(tackler, tacklerVelocity, vt, contactPoint);
    const float to = TimeToContact(opponent, opponentVelocity, vo, contactPoint);
    // With 0.10 s for the tackler and 0.04 s for the opponent the difference is 0.06 s, which
    // passes a threshold of 0.05 but not one of 0.08.
    return tt - to > threshold;
}

Result Test(const Vec4 tacklerJoints[kJointSlots], const Vec4& tacklerVelocity, LimbSet set,
            const Vec4 opponentJoints[kJointSlots], const Vec4& opponentVelocity, bool tacklerTouchedBall,
            float threshold)
{
    Capsule mine[kMaxList];
    Capsule theirs[kMaxList];
    const SegmentList myList = TacklerSegments(set);
    const SegmentList theirList = OpponentSegments();
    const int n = BuildCapsules(tacklerJoints, myList, mine);
    const int m = BuildCapsules(opponentJoints, theirList, theirs);
    Result result;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < m; ++j) {
            Vec4 pa;
            Vec4 pb;
            const float d2 = ClosestPoints(mine[i], theirs[j], &pa, &pb);
            const float reach = mine[i].radius + theirs[j].radius;
            // Comparing squares saves a root; capsules that just touch do not count as contact.
            if (d2 >= reach * reach) {
                continue;
            }
            result.contact = true;
            // Points from the tackler's closest point to the opponent's.
            result.separation = Sub(pb, pa);
            result.tacklerSegment = myList.segments[i];
            result.opponentSegment = theirList.segments[j];
            // When the ball was touched first, tacklerFirst stays false, so false alone does not
            // mean that the opponent was there earlier.
            if (!tacklerTouchedBall) {
                const Vec4 point{(pa.x + pb.x) * 0.5f, (pa.y + pb.y) * 0.5f, (pa.z + pb.z) * 0.5f, 1.0f};
                result.tacklerFirst =
                    TacklerFirst(mine[i], tacklerVelocity, theirs[j], opponentVelocity, point, threshold);
            }
            return result;
        }
    }
    return result;
}

void ReadJoints(const AiCharacter* character, Vec4 out[kJointSlots])
{
    // Slot order is set here by passing kJointOfSlot, and BuildCapsules relies on it.
    character->GetBonePositions(kJointOfSlot, kJointSlots, out);
}

}  // namespace TackleBody
