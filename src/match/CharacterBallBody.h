// The body the ball meets: a character's limbs as capsules between the
// joints of his model's skeleton, each with the contact type the ball's
// contact record carries (feet, shins, thighs, trunk, neck, head, arms).
// The character's contact table turns the type into the code his
// behaviours read: the head's codes make a header of a touch, the arms'
// codes are the ones the referee may judge a hand ball.
#pragma once

#include "anim/SkeletonJoints.h"
#include "foundation/MathUtil.h"
#include "match/BallFrameContacts.h"

namespace CharacterBallBody {

// Contact types of the body's parts.
enum ContactType : int {
    kLeftFoot = 0,
    kRightFoot = 1,
    kLeftShin = 2,
    kRightShin = 3,
    kTrunk = 4,
    kLeftThigh = 5,
    kRightThigh = 6,
    kNeck = 7,
    // Its contacts leave the head flatter than they met it (the ball's
    // bounce lowers the normal's height), so a header goes on rather than up.
    kHead = 8,
    kUpperArm = 9,
    kForearm = 10,
    kHand = 11,
};
constexpr bool IsArm(int type) { return type >= kUpperArm && type <= kHand; }
constexpr bool IsHead(int type) { return type == kNeck || type == kHead; }

constexpr int kLimbCount = 17;
// The limbs come trunk, head and arms first, then the legs (from the
// thighs down): the first kUpperBodyLimbs of them are the body above the
// legs.
constexpr int kUpperBodyLimbs = 11;
// How far any limb reaches from the character's root on the ground (a
// sliding leg, a stretched arm) and how high (a jumping header): a ball
// whose path stays outside that upright capsule meets none of them.
constexpr float kReach = 1.3f;
constexpr float kReachHeight = 2.4f;
// The head's top above its joint, along the neck.
constexpr float kHeadLength = 0.12f;

// The limbs from the joint positions (in SkeletonJoints order); each
// capsule's part is its contact type. Answers the count (kLimbCount).
int BuildLimbs(const Vec4 joints[SkeletonJoints::kCount], ContactCapsule out[kLimbCount]);

struct Hit {
    float t = 0.0f;
    Vec4 normal{0.0f, 1.0f, 0.0f, 0.0f};
    int type = kTrunk;
};
// The earliest limb a ball of the radius meets moving from start by move.
// A limb the ball already lies against or within (at a dribbler's feet,
// leaving a kicking foot) is not met: the ball goes free of it.
bool Sweep(const ContactCapsule* limbs, int count, const Vec4& start, const Vec4& move, float radius, Hit& hit);

}  // namespace CharacterBallBody
