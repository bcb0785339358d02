/*
 * Turns a character's joint positions into capsules and finds which of them a moving ball meets
 * first. BuildLimbs fills the caller's array from a fixed table of joint pairs; Sweep then runs
 * the ball's move against as many of those capsules as it is given. No state is kept between
 * calls, so the capsules are only as current as the joints they were built from.
 */
#include "match/CharacterBallBody.h"

#include "match/BallVector.h"

using namespace BallVec;

namespace CharacterBallBody {

namespace {

using J = SkeletonJoints::Name;

struct Limb {
    int from;  // joint (SkeletonJoints order)
    int to;    // -1: the head's top, above the joint along the neck
    float radius;
    int type;
};

// The first 11 rows are the part kUpperBodyLimbs counts, so a row added or moved must keep that
// split. A hand names one joint twice, which makes its capsule a sphere.
constexpr Limb kLimbs[kLimbCount] = {
    {J::kPelvis, J::kNeck, 0.17f, kTrunk},
    {J::kLeftUpperArm, J::kRightUpperArm, 0.08f, kTrunk},
    {J::kLeftThigh, J::kRightThigh, 0.11f, kTrunk},
    {J::kNeck, J::kHead, 0.07f, kNeck},
    {J::kHead, -1, 0.11f, kHead},
    {J::kLeftUpperArm, J::kLeftForearm, 0.055f, kUpperArm},
    {J::kLeftForearm, J::kLeftHand, 0.045f, kForearm},
    {J::kLeftHand, J::kLeftHand, 0.05f, kHand},
    {J::kRightUpperArm, J::kRightForearm, 0.055f, kUpperArm},
    {J::kRightForearm, J::kRightHand, 0.045f, kForearm},
    {J::kRightHand, J::kRightHand, 0.05f, kHand},
    {J::kLeftThigh, J::kLeftCalf, 0.09f, kLeftThigh},
    {J::kLeftCalf, J::kLeftAnkle, 0.065f, kLeftShin},
    {J::kLeftAnkle, J::kLeftFoot, 0.055f, kLeftFoot},
    {J::kRightThigh, J::kRightCalf, 0.09f, kRightThigh},
    {J::kRightCalf, J::kRightAnkle, 0.065f, kRightShin},
    {J::kRightAnkle, J::kRightFoot, 0.055f, kRightFoot},
};

}  // namespace

int BuildLimbs(const Vec4 joints[SkeletonJoints::kCount], ContactCapsule out[kLimbCount])
{
    for (int i = 0; i < kLimbCount; ++i) {
        const Limb& limb = kLimbs[i];
        const Vec4 a = Point(joints[limb.from]);
        Vec4 b;
        if (limb.to >= 0) {
            b = Point(joints[limb.to]);
        } else {
            // The neck's direction carries on to the top of the head (straight
            // up when the two joints meet).
            const Vec4 neck = Sub(a, joints[J::kNeck]);
            const float length = Length(neck);
            // With the neck at height 1.5 and the head joint straight above at 1.6, the top comes
            // out at 1.72.
            const Vec4 up = length > 1e-4f ? Scale(neck, 1.0f / length) : Make(0.0f, 1.0f, 0.0f);
            b = Point(AddScaled(a, up, kHeadLength));
        }
        out[i] = ContactCapsule{a, b, limb.radius, limb.type};
    }
    return kLimbCount;
}

bool Sweep(const ContactCapsule* limbs, int count, const Vec4& start, const Vec4& move, float radius, Hit& hit)
{
    bool met = false;
    for (int i = 0; i < count; ++i) {
        float t = 0.0f;
        Vec4 normal;
        bool overlap = false;
        // An overlap rules out this limb alone; the others can still be met.
        if (!BallGoalFrame::Sweep(start, move, radius, limbs[i], t, normal, overlap) || overlap) {
            continue;
        }
        // On equal t the earlier limb in the array stays, and without a contact hit is left as the
        // caller passed it.
        if (!met || t < hit.t) {
            met = true;
            hit.t = t;
            hit.normal = normal;
            hit.type = limbs[i].part;
        }
    }
    return met;
}

}  // namespace CharacterBallBody
