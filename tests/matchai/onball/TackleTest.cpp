// The tackles: the outcome's timing rules, the tackle from behind, the
// keeper kinds, a struck opponent struck once, the injury rules, the body
// contact's capsules and timing, the tackle-kind vetoes and the anger, the
// tunables' guarded reciprocals, and the reactions' response rules.
#include "matchai/onball/FooledTackle.h"
#include "matchai/onball/PaTackle.h"
#include "matchai/onball/PaTackled.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/PrPossessor.h"
#include "matchai/onball/TackleSystem.h"
#include "matchai/onball/TackleAssessments.h"
#include "matchai/onball/TackleBodyContact.h"
#include "matchai/onball/TackleHooks.h"
#include "anim/ServerSidePlan.h"
#include "anim/SkeletonFileCache.h"
#include "anim/SkeletonJoints.h"
#include "gamedata/WorldFixture.h"

#include "match/AiBall.h"
#include "match/AiRandom.h"
#include "match/AiWorldFixture.h"
#include "match/IncidentList.h"
#include "match/PadInputState.h"
#include "match/MatchStatsRecorder.h"
#include "match/RatingCurve.h"
#include "match/XmlFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------- outcome

TEST(TackleOutcome, TheBallBeforeTheBodyOrJustAfterIsCleanTheBodyFirstByMoreIsAFoul)
{
    // The rule turns on how long after the body contact the ball was touched. With contact at 10.0
    // and a touch at 10.09 the difference is -0.09, inside the -0.1 margin, so the tackle is
    // clean; a touch at 10.11 gives -0.11 and fouls. The hook rows widen the margin to -0.2. The
    // rows stay 0.01 s off the limit, so rounding of the floats cannot flip a verdict.
    struct Case {
        const char* what;
        float contact, touch;  // match times; touch -9e20 for none
        float margin;          // -0.1, or -0.2 for the hook
        PaTackle::Outcome outcome;
    } const cases[] = {
        {"ball first", 10.0f, 9.8f, -0.1f, PaTackle::kClean},
        {"ball and body together", 10.0f, 10.0f, -0.1f, PaTackle::kClean},
        {"ball 0.09 s after the body", 10.0f, 10.09f, -0.1f, PaTackle::kClean},
        {"ball 0.11 s after the body", 10.0f, 10.11f, -0.1f, PaTackle::kFoul},
        {"hook: ball 0.19 s after", 10.0f, 10.19f, -0.2f, PaTackle::kClean},
        {"hook: ball 0.21 s after", 10.0f, 10.21f, -0.2f, PaTackle::kFoul},
        {"body and never the ball", 10.0f, -9e20f, -0.1f, PaTackle::kFoul},
    };
    for (const Case& c : cases) {
        TackleOutcomeInputs in;
        in.struck = true;
        in.contactTime = c.contact;
        // The -9e20 row lies below this limit, so it turns into "no touch" while the real match
        // times turn into a touch.
        in.ballTouched = c.touch > -1e20f;
        in.ballTouchTime = c.touch;
        in.cleanMargin = c.margin;
        EXPECT_EQ(PaTackle::JudgeOutcome(in), c.outcome) << c.what;
    }
}

TEST(TackleOutcome, FlagsDecideBeforeTheTiming)
{
    // Default inputs hold no strike and no foul flag, and that alone makes a miss.
    TackleOutcomeInputs nothing;
    EXPECT_EQ(PaTackle::JudgeOutcome(nothing), PaTackle::kMiss);
    // A foul-regardless contact fouls even with the ball won first.
    TackleOutcomeInputs regardless;
    // The strike is left unset on purpose: the flag has to foul by itself, before the strike or
    // the ball touch is looked at.
    regardless.foulFlag = true;
    regardless.ballTouched = true;
    regardless.ballTouchTime = 1.0f;
    EXPECT_EQ(PaTackle::JudgeOutcome(regardless), PaTackle::kFoul);
    // The tackler ran in first: no foul by timing.
    TackleOutcomeInputs first;
    first.struck = true;
    // A strike with no ball touch is a foul in the table above, so this flag is what turns the
    // verdict to clean.
    first.tacklerFirst = true;
    EXPECT_EQ(PaTackle::JudgeOutcome(first), PaTackle::kClean);
    // The keeper kinds win the ball by a touch alone, even when the body
    // came well before it.
    TackleOutcomeInputs keeper;
    // The touch comes a full second after the contact, far outside the margins used above. The two
    // checks share these times and differ only in ballTouchEnough, so the flag alone explains the
    // change from clean to foul.
    keeper.struck = true;
    keeper.ballTouched = true;
    keeper.ballTouchEnough = true;
    keeper.contactTime = 10.0f;
    keeper.ballTouchTime = 11.0f;
    EXPECT_EQ(PaTackle::JudgeOutcome(keeper), PaTackle::kClean);
    keeper.ballTouchEnough = false;
    EXPECT_EQ(PaTackle::JudgeOutcome(keeper), PaTackle::kFoul);
}

TEST(TackleOutcome, FromBehindIsUnder15DegreesOffTheFacingOnAnOpponentNearerTheBall)
{
    // The ball is 1 m ahead of the victim, who faces it along +x, and the tackles from behind
    // start 4 m from the ball. The angle is taken at the ball: the 14 degree row starts at z = 4 x
    // tan 14 = 1.0. Measured at the victim, 3 m away, the same start would be about 18 degrees off
    // and would not foul, so the row tells the two readings apart.
    const Vec4 ball{10.0f, 0.0f, 0.0f, 1.0f};
    const Vec4 victim{9.0f, 0.0f, 0.0f, 1.0f};
    const Vec4 facing{1.0f, 0.0f, 0.0f, 0.0f};
    struct Case {
        const char* what;
        Vec4 start;
        bool keeper, touched, foul;
    } const cases[] = {
        {"straight behind", Vec4{6.0f, 0.0f, 0.0f, 1.0f}, false, false, true},
        {"14 degrees off", Vec4{10.0f - 4.0f, 0.0f, 4.0f * std::tan(14.0f * 0.0174533f), 1.0f}, false, false, true},
        {"16 degrees off", Vec4{10.0f - 4.0f, 0.0f, 4.0f * std::tan(16.0f * 0.0174533f), 1.0f}, false, false, false},
        {"from the front", Vec4{14.0f, 0.0f, 0.0f, 1.0f}, false, false, false},
        {"the ball won first", Vec4{6.0f, 0.0f, 0.0f, 1.0f}, false, true, false},
        {"a keeper", Vec4{6.0f, 0.0f, 0.0f, 1.0f}, true, false, false},
    };
    for (const Case& c : cases) {
        // The first two arguments are the tackler's position at the start and at the contact.
        // Passing the start for both keeps him behind the victim at the contact, so the angle and
        // the two flags decide.
        EXPECT_EQ(PaTackle::IsFromBehind(c.start, c.start, facing, victim, ball, c.keeper, c.touched), c.foul)
            << c.what;
    }
    // The tackler level with the victim at contact is not behind him.
    const Vec4 level{9.0f, 0.0f, 0.3f, 1.0f};
    // The start is straight behind, so only the contact position can clear him. He is then about
    // 1.04 m from the ball and the victim 1.0 m, so a bare comparison of distances would still
    // place him behind.
    EXPECT_FALSE(PaTackle::IsFromBehind(Vec4{6.0f, 0.0f, 0.0f, 1.0f}, level, facing, victim, ball, false, false));
}

TEST(TackleOutcome, AngleWindowsThatCrossZeroAreTheUnionOfTheirParts)
{
    // Angles are in radians. A window whose start is below its end is a plain range.
    EXPECT_TRUE(PaTackle::InAngleWindow(1.0f, 0.5f, 1.5f));
    EXPECT_FALSE(PaTackle::InAngleWindow(2.0f, 0.5f, 1.5f));
    // A start above the end means the window runs through zero: from 6.0 up to a full turn, about
    // 6.283, and then from 0 to 0.5. Testing it as a plain range would reject every angle.
    EXPECT_TRUE(PaTackle::InAngleWindow(0.1f, 6.0f, 0.5f));
    EXPECT_TRUE(PaTackle::InAngleWindow(6.1f, 6.0f, 0.5f));
    EXPECT_FALSE(PaTackle::InAngleWindow(3.0f, 6.0f, 0.5f));
    // Negative angles are brought into the turn first: -0.1 becomes about 6.18, which lies in the
    // upper part of the window.
    EXPECT_TRUE(PaTackle::InAngleWindow(-0.1f, 6.0f, 0.5f));
}

// ---------------------------------------------------------------- injuries

TEST(TackleInjury, TheChanceWeighsFatigueAndTheAttributeAsWrittenTimesTheKind)
{
    // 0.05 x fatigue + 0.05 x (100 - attribute), left as the game has it.
    EXPECT_FLOAT_EQ(PaTackle::InjuryChance(PaTackle::kBlock, 1.0f, 80), 0.05f + 1.0f);
    // The attribute term is 0.05 x (100 - 80) = 1.0 and the deliberate foul multiplies it by 6.
    // The result is not held to 1, so it must not be read as a probability from 0 to 1. The block
    // above has a factor of 1.
    EXPECT_FLOAT_EQ(PaTackle::InjuryChance(PaTackle::kDeliberateFoul, 0.0f, 80), 6.0f);
    // With an attribute of 90 the term is 0.05 x 10 = 0.5, so a result of 1.0 means these four
    // kinds share a factor of 2.
    for (int k : {PaTackle::kHook, PaTackle::kSlide, PaTackle::kKeeperGrab, PaTackle::kKeeperKnockAway}) {
        EXPECT_FLOAT_EQ(PaTackle::InjuryChance(k, 0.0f, 90), 1.0f) << k;
    }
}

// ---------------------------------------------------------------- body contact

// A standing figure at (x, z): every joint on a vertical line, arms out
// along +z by `arm` metres.
struct Figure {
    // Indexed by the body's joint slots, not by skeleton joint numbers; TackleBody::kJointOfSlot
    // maps one to the other.
    Vec4 joints[TackleBody::kJointSlots];
    Figure(float x, float z, float arm = 0.0f)
    {
        // Fill the whole array first, so that a slot not placed below still holds a valid point on
        // the figure's vertical line.
        for (int i = 0; i < TackleBody::kJointSlots; ++i) {
            joints[i] = Vec4{x, 1.0f, z, 1.0f};
        }
        // Head and neck high, legs down to the feet.
        joints[0] = Vec4{x, 1.8f, z, 1.0f};
        joints[1] = Vec4{x, 1.5f, z, 1.0f};
        joints[2] = Vec4{x, 1.0f, z, 1.0f};
        // The two legs occupy slots 9 to 12 and 13 to 16, running from the top down to the ground.
        for (int leg : {9, 13}) {
            joints[leg] = Vec4{x, 0.9f, z, 1.0f};
            joints[leg + 1] = Vec4{x, 0.5f, z, 1.0f};
            joints[leg + 2] = Vec4{x, 0.1f, z, 1.0f};
            joints[leg + 3] = Vec4{x, 0.0f, z, 1.0f};
        }
        // Shoulder (3), elbow (4), hand (5): the forearm is segment 5.
        joints[3] = Vec4{x, 1.4f, z, 1.0f};
        joints[4] = Vec4{x, 1.4f, z + arm * 0.5f, 1.0f};
        // Only this arm reaches out. Slots 6 to 8 stay together at one point, so a segment between
        // them has no length and cannot reach anybody on its own.
        joints[5] = Vec4{x, 1.4f, z + arm, 1.0f};
        joints[6] = Vec4{x, 1.4f, z, 1.0f};
        joints[7] = Vec4{x, 1.4f, z, 1.0f};
        joints[8] = Vec4{x, 1.4f, z, 1.0f};
    }
};

// Serves as a velocity for players at rest and, in the arming test, for a ball at rest.
const Vec4 kStill{0.0f, 0.0f, 0.0f, 0.0f};

TEST(TackleBodyContact, StandingPlayersTouchButNeitherWasFirst)
{
    const Figure a(0.0f, 0.0f);
    const Figure b(0.3f, 0.0f);
    // With both velocities zero there is no motion from which to tell who arrived first. Even a
    // threshold of 0 must therefore not name the tackler.
    const TackleBody::Result r =
        TackleBody::Test(a.joints, kStill, TackleBody::kDefaultLimbs, b.joints, kStill, false, 0.0f);
    EXPECT_TRUE(r.contact);
    EXPECT_FALSE(r.tacklerFirst);
    // Far apart: no contact.
    const Figure far(2.0f, 0.0f);
    // At 2 m the vertical lines are too far apart for the capsules' radii to bridge.
    EXPECT_FALSE(TackleBody::Test(a.joints, kStill, TackleBody::kDefaultLimbs, far.joints, kStill, false, 0.0f).contact);
}

TEST(TackleBodyContact, ABlockTouchesWithTheForearmsTheOtherKindsDoNot)
{
    // The tackler's forearm reaches 1 m across to the opponent standing
    // 0.9 m to his side: only the forearm's capsule gets there.
    const Figure tackler(0.0f, 0.0f, 1.0f);
    // The hand ends at z = 1.0 and the opponent's line stands at z = 1.25. The remaining 0.25 m is
    // within the capsules' radii, while the 1.25 m between the two bodies is not.
    const Figure opponent(0.0f, 1.25f);
    const TackleBody::Result block =
        TackleBody::Test(tackler.joints, kStill, TackleBody::kBlockLimbs, opponent.joints, kStill, false, 0.0f);
    EXPECT_TRUE(block.contact);
    EXPECT_EQ(block.tacklerSegment, 5);
    const TackleBody::Result slide =
        TackleBody::Test(tackler.joints, kStill, TackleBody::kDefaultLimbs, opponent.joints, kStill, false, 0.0f);
    // Same figures and same distance; only the limb set differs, so it is the missing forearm that
    // loses the contact.
    EXPECT_FALSE(slide.contact);
    EXPECT_EQ(TackleBody::LimbsOfKind(PaTackle::kBlock), TackleBody::kBlockLimbs);
    EXPECT_EQ(TackleBody::LimbsOfKind(PaTackle::kSlide), TackleBody::kDefaultLimbs);
    EXPECT_EQ(TackleBody::LimbsOfKind(PaTackle::kKeeperGrab), TackleBody::kKeeperLimbs);
}

TEST(TackleBodyContact, TheOpponentsArmsNeverCount)
{
    // The opponent's arm reaches the tackler's body; the opponent's list
    // has no arm, so nothing touches.
    const Figure opponent(0.0f, 0.0f, 1.0f);
    // The roles of the previous test are swapped but the gap is the same 0.25 m, which was a
    // contact there. A miss here can only come from the opponent's arm being left out.
    const Figure tackler(0.0f, 1.25f);
    EXPECT_FALSE(
        TackleBody::Test(tackler.joints, kStill, TackleBody::kBlockLimbs, opponent.joints, kStill, false, 0.0f).contact);
    const TackleBody::SegmentList theirs = TackleBody::OpponentSegments();
    for (int i = 0; i < theirs.count; ++i) {
        // These are segment numbers, not joint slots: 9 is an arm here, whereas slot 9 of the
        // Figure begins a leg.
        for (int arm : {4, 5, 9, 10}) {
            EXPECT_NE(theirs.segments[i], arm);
        }
    }
}

// On the demo player's skeleton in its rest pose: the body's capsule runs
// from the pelvis to the neck and the head's from the neck up to the joint
// named "Head", the top of the body; the named joints are the skeleton's.
TEST(TackleBodyContact, TheCapsulesSitOnTheDemoSkeletonsNamedJoints)
{
    // The skeleton comes from the demo disc's files, so the disc has to be mounted before the
    // cache is asked for it.
    worldtest::MountedDisc disc(worldtest::DemoDiscDir());
    ASSERT_TRUE(disc.Mounted());
    const SkeletonHierarchy* skeleton = SkeletonFileCache::Acquire("animation/PLAYER01_SKEL.hir");
    ASSERT_NE(skeleton, nullptr);
    int named[SkeletonJoints::kCount];
    // Resolve fills one joint index per known name. Comparing them with kJoints ties the fixed
    // indices in the code to this skeleton, so a skeleton with another joint order would fail
    // here.
    EXPECT_TRUE(SkeletonJoints::Resolve(*skeleton, named));
    for (int i = 0; i < SkeletonJoints::kCount; ++i) {
        EXPECT_EQ(named[i], SkeletonJoints::kJoints[i]) << SkeletonJoints::kNames[i];
    }
    // The rest positions: each joint's offset added to its parent's.
    std::vector<Vec4> at(skeleton->GetJointCount(), Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    // A joint's parent must already be placed when the joint is reached, so the walk relies on
    // parents having lower indices. A parent index that is not lower, such as a marker for no
    // parent, falls back to joint 0, which also keeps the read inside the vector. The root stays
    // at the origin, and since just relative positions are compared its own offset does not
    // matter. Rotations are not applied.
    for (std::uint32_t j = 1; j < skeleton->GetJointCount(); ++j) {
        const Vec4& t = skeleton->restPoses[j].translation;
        const Vec4& p = at[skeleton->joints.Parent(j) < j ? skeleton->joints.Parent(j) : 0];
        at[j] = Vec4{p.x + t.x, p.y + t.y, p.z + t.z, 1.0f};
    }
    Vec4 joints[TackleBody::kJointSlots];
    // From here on the positions are in slot order, the order BuildCapsules expects.
    for (int i = 0; i < TackleBody::kJointSlots; ++i) joints[i] = at[TackleBody::kJointOfSlot[i]];
    // Segment 1 is the head. Asking for it alone makes the returned capsule count exactly 1.
    const int head[] = {1};
    TackleBody::Capsule capsule{};
    ASSERT_EQ(TackleBody::BuildCapsules(joints, TackleBody::SegmentList{head, 1}, &capsule), 1);
    // A capsule stores its start and the full vector to its end, not a unit direction, so start
    // plus direction is the far end of its axis.
    const Vec4 end{capsule.start.x + capsule.direction.x, capsule.start.y + capsule.direction.y,
                   capsule.start.z + capsule.direction.z, 1.0f};
    const Vec4& headJoint = at[SkeletonJoints::kHeadJoint];
    EXPECT_STREQ(skeleton->GetJointName(TackleBody::kJointOfSlot[TackleBody::kSegmentTable[1].to]), "Head");
    // The head alone: from the neck, not from the chest.
    EXPECT_STREQ(skeleton->GetJointName(TackleBody::kJointOfSlot[TackleBody::kSegmentTable[1].from]), "Neck");
    EXPECT_NEAR(end.x, headJoint.x, 1e-4f);
    EXPECT_NEAR(end.y, headJoint.y, 1e-4f);
    EXPECT_NEAR(end.z, headJoint.z, 1e-4f);
    for (int i = 0; i < TackleBody::kJointSlots; ++i) {
        // Confirms that the head capsule's end is the highest point of the body, so no other slot
        // sticks out above it.
        EXPECT_LE(joints[i].y, headJoint.y) << "slot " << i << " above the head";
    }
    EXPECT_STREQ(skeleton->GetJointName(SkeletonJoints::kLeftHandJoint), "L_Hand");
    EXPECT_STREQ(skeleton->GetJointName(SkeletonJoints::kRightHandJoint), "R_Hand");
    // Gives back the reference taken by Acquire, under the same path.
    SkeletonFileCache::Release("animation/PLAYER01_SKEL.hir");
}

TEST(TackleBodyContact, WhoWasFirstFollowsTheTimesAlongTheirMotion)
{
    // Two capsules touching at the origin; the tackler's has run 0.5 m
    // past the contact along his motion, the opponent's 0.1 m.
    const TackleBody::Capsule t{Vec4{-0.5f, 0.5f, 0.0f, 1.0f}, Vec4{1.0f, 0.0f, 0.0f, 0.0f}, 0.1f};
    const TackleBody::Capsule o{Vec4{0.0f, 0.5f, -0.1f, 1.0f}, Vec4{0.0f, 0.0f, 0.2f, 0.0f}, 0.1f};
    const Vec4 at{0.0f, 0.5f, 0.0f, 1.0f};
    // The last two rows have thresholds that the times alone could not overcome. A player at 0.05
    // or 0.1 m/s counts as still, and then the moving one came first whatever the threshold says:
    // an opponent at rest makes the tackler first even at 9, and a tackler at rest is not first
    // even at -9.
    struct Case {
        const char* what;
        Vec4 vt, vo;
        float threshold;
        bool first;
    } const cases[] = {
        {"tackler well before", Vec4{1.0f, 0.0f, 0.0f, 0.0f}, Vec4{0.0f, 0.0f, 1.0f, 0.0f}, 0.1f, true},
        {"not by the threshold", Vec4{1.0f, 0.0f, 0.0f, 0.0f}, Vec4{0.0f, 0.0f, 1.0f, 0.0f}, 0.5f, false},
        {"opponent still", Vec4{1.0f, 0.0f, 0.0f, 0.0f}, Vec4{0.05f, 0.0f, 0.0f, 0.0f}, 9.0f, true},
        {"tackler still", Vec4{0.1f, 0.0f, 0.0f, 0.0f}, Vec4{0.0f, 0.0f, 1.0f, 0.0f}, -9.0f, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TackleBody::TacklerFirst(t, c.vt, o, c.vo, at, c.threshold), c.first) << c.what;
    }
}

TEST(TackleBodyContact, ClosestPointsOfCrossingAndParallelSegments)
{
    // Results are squared distances between the axes, with the radii not subtracted. These two
    // cross 0.5 m apart, which gives 0.25. Both output points may be null when just the distance
    // is wanted.
    const TackleBody::Capsule a{Vec4{-1.0f, 0.0f, 0.0f, 1.0f}, Vec4{2.0f, 0.0f, 0.0f, 0.0f}, 0.1f};
    const TackleBody::Capsule b{Vec4{0.0f, 0.5f, -1.0f, 1.0f}, Vec4{0.0f, 0.0f, 2.0f, 0.0f}, 0.1f};
    EXPECT_NEAR(TackleBody::ClosestPoints(a, b, nullptr, nullptr), 0.25f, 1e-6f);
    // Lies on the same line as the first, which ends at x = 1 while this one starts at x = 3: a
    // gap of 2 m, squared 4. Parallel axes have no single crossing point, so they need a path of
    // their own.
    const TackleBody::Capsule c{Vec4{3.0f, 0.0f, 0.0f, 1.0f}, Vec4{2.0f, 0.0f, 0.0f, 0.0f}, 0.1f};
    EXPECT_NEAR(TackleBody::ClosestPoints(a, c, nullptr, nullptr), 4.0f, 1e-6f);
    // An axis of zero length must behave as a point; dividing by its squared length would spoil
    // the result.
    const TackleBody::Capsule point{Vec4{0.0f, 2.0f, 0.0f, 1.0f}, Vec4{0.0f, 0.0f, 0.0f, 0.0f}, 0.1f};
    EXPECT_NEAR(TackleBody::ClosestPoints(point, a, nullptr, nullptr), 4.0f, 1e-6f);
}

// ---------------------------------------------------------------- assessments

TEST(TackleAssessment, TheGoalSideVetoHoldsForABallBetweenThePointAndTheGoalMouth)
{
    const float line = -52.5f;  // the defender's own goal line
    // The posts stand at half of this, 3.66 m either side of the centre. The row with the ball
    // exactly on the post is vetoed, so the wedge includes its edge.
    const float width = 7.32f;
    const Vec4 defender{-40.0f, 0.0f, 0.0f, 1.0f};
    // The wedge does not begin at the defender himself. A ball at -44 is 4 m nearer the goal and
    // dead ahead of it, yet it is free, while one at -48 is vetoed, so with the defender at -40
    // its tip lies somewhere between the two.
    struct Case {
        const char* what;
        Vec4 ball;
        bool veto;
    } const cases[] = {
        {"level with the defender, straight", Vec4{-40.0f, 0.0f, 0.0f, 1.0f}, false},
        {"nearer goal, inside the wedge", Vec4{-48.0f, 0.0f, 0.5f, 1.0f}, true},
        {"on the post's line", Vec4{-52.5f, 0.0f, 3.66f, 1.0f}, true},
        {"nearer goal, wide", Vec4{-48.0f, 0.0f, 10.0f, 1.0f}, false},
        {"up-field of the defender", Vec4{-30.0f, 0.0f, 0.0f, 1.0f}, false},
        {"behind the point, towards the field", Vec4{-44.0f, 0.0f, 0.0f, 1.0f}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TackleKindAssessment::GoalSideVeto(defender, c.ball, line, width), c.veto) << c.what;
    }
    // The other end mirrors it; a ball level with a defender inside the
    // wedge is vetoed.
    const Vec4 near{48.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_TRUE(TackleKindAssessment::GoalSideVeto(near, Vec4{48.0f, 0.0f, 0.0f, 1.0f}, 52.5f, width));
    EXPECT_FALSE(TackleKindAssessment::GoalSideVeto(near, Vec4{47.9f, 0.0f, 0.0f, 1.0f}, 52.5f, width));
}

TEST(TackleAssessment, TheKeeperReachsVetoStartsBeyond7m)
{
    const Vec4 keeper{0.0f, 0.0f, 0.0f, 1.0f};
    // The limit is strict: 7.0 m is still allowed and 7.01 m is not.
    EXPECT_FALSE(TackleKindAssessment::KeeperReachVeto(true, true, keeper, Vec4{7.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(TackleKindAssessment::KeeperReachVeto(true, true, keeper, Vec4{7.01f, 0.0f, 0.0f, 1.0f}));
    // Both flags must be set for the veto. With either one false, even a ball 20 m away passes.
    EXPECT_FALSE(TackleKindAssessment::KeeperReachVeto(false, true, keeper, Vec4{20.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_FALSE(TackleKindAssessment::KeeperReachVeto(true, false, keeper, Vec4{20.0f, 0.0f, 0.0f, 1.0f}));
}

TEST(TackleAssessment, AnAttackerInTheWayObstructsUnder1mFromTheLine)
{
    const Vec4 defender{0.0f, 0.0f, 0.0f, 1.0f};
    const Vec4 ball{5.0f, 0.0f, 0.0f, 1.0f};
    // The line runs along x, so the attacker's z is his distance from it. 0.99 obstructs and
    // exactly 1.0 does not.
    EXPECT_TRUE(TackleKindAssessment::ObstructedBy(defender, ball, Vec4{2.0f, 0.0f, 0.99f, 1.0f}));
    EXPECT_FALSE(TackleKindAssessment::ObstructedBy(defender, ball, Vec4{2.0f, 0.0f, 1.0f, 1.0f}));
    // Behind the defender counts too; farther than the ball does not.
    EXPECT_TRUE(TackleKindAssessment::ObstructedBy(defender, ball, Vec4{-2.0f, 0.0f, 0.5f, 1.0f}));
    EXPECT_FALSE(TackleKindAssessment::ObstructedBy(defender, ball, Vec4{6.0f, 0.0f, 0.0f, 1.0f}));
}

// ---------------------------------------------------------------- reactions

TEST(TackledReaction, TheFootAtTheResponseDistanceCanBeReactedToBeyondItTheRunsDecide)
{
    // The players start 5 m apart. The last case closes 8 x 0.25 = 2 m from each side, leaving 1.0
    // m, which is inside the 1.2 m response distance although the foot is still 3 m away.
    const Vec4 player{0.0f, 0.0f, 0.0f, 1.0f};
    const Vec4 tackler{5.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_TRUE(PaTackled::CanReactAt(Vec4{1.2f, 0.0f, 0.0f, 1.0f}, player, kStill, tackler, kStill, 1.2f, 0.25f));
    // Just past the limit the prediction takes over, but with both players at rest the 5 m between
    // them stays 5 m after 0.25 s.
    EXPECT_FALSE(PaTackled::CanReactAt(Vec4{1.21f, 0.0f, 0.0f, 1.0f}, player, kStill, tackler, kStill, 1.2f, 0.25f));
    // Running at each other at 8 m/s each, 0.25 s brings them within 1.2 m.
    EXPECT_TRUE(PaTackled::CanReactAt(Vec4{3.0f, 0.0f, 0.0f, 1.0f}, player, Vec4{8.0f, 0.0f, 0.0f, 0.0f}, tackler,
                                      Vec4{-8.0f, 0.0f, 0.0f, 0.0f}, 1.2f, 0.25f));
}

TEST(TackledReaction, ARideNeedsATackleFromMoreThanAbout45DegreesOffTheHeading)
{
    const Vec4 facing{1.0f, 0.0f, 0.0f, 0.0f};
    // Builds a unit direction in the ground plane, turned from +x, which is the facing used here.
    auto at = [](float degrees) {
        const float a = degrees * 0.017453292f;
        return Vec4{std::cos(a), 0.0f, std::sin(a), 0.0f};
    };
    EXPECT_FALSE(PaTackled::CanRideAt(at(40.0f), facing));
    EXPECT_TRUE(PaTackled::CanRideAt(at(46.0f), facing));
    // There is no upper limit: a tackle from the direction opposite to the heading can be ridden
    // too.
    EXPECT_TRUE(PaTackled::CanRideAt(at(180.0f), facing));
}

TEST(FooledTackleArming, AControlTurnsTheBallBeyondTheChangeAngle)
{
    // TurnsBall takes the cosine of the change angle, so a larger turn means a smaller value: cos
    // 30 = 0.87 is above 0.71 and is no turn, cos 60 = 0.5 is below it and is one.
    const float cos45 = std::cos(45.0f * 0.017453292f);
    // A speed of 5 rather than 1 checks that the ball's speed is divided out. Left in, 5 x cos 60
    // = 2.5 would stay above the limit and the 60 degree turn would be missed.
    const Vec4 along{5.0f, 0.0f, 0.0f, 0.0f};
    auto towards = [](float degrees) {
        const float a = degrees * 0.017453292f;
        return Vec4{std::cos(a), 0.0f, std::sin(a), 0.0f};
    };
    EXPECT_FALSE(FooledTackle::TurnsBall(along, towards(30.0f), cos45));
    EXPECT_TRUE(FooledTackle::TurnsBall(along, towards(60.0f), cos45));
    EXPECT_TRUE(FooledTackle::TurnsBall(along, towards(180.0f), cos45));
    // A ball at rest has no direction to turn from.
    EXPECT_FALSE(FooledTackle::TurnsBall(kStill, towards(90.0f), cos45));
}

// ---------------------------------------------------------------- tunables

TEST(TackleTunables, EqualOrMissingScalingSpeedsStore0AndAMissingKeyReadsAs0)
{
    // The tunables are shared by the whole process, so the test starts from the defaults and puts
    // them back at its end.
    PaTackle::ResetTunables();
    // Minimum and maximum are equal in both pairs, so the reciprocal of the range would divide by
    // zero; the loader has to store 0 instead.
    const XmlText equal(
        "<PaTackle><MinTacklingStat>0.4</MinTacklingStat><MaxTacklingStat>0.4</MaxTacklingStat>"
        "<m_sfMinSpeedForScaling>3</m_sfMinSpeedForScaling><m_sfMaxSpeedForScaling>3</m_sfMaxSpeedForScaling>"
        "</PaTackle>");
    // Missing keys are reported on stderr, which is captured here to be checked.
    testing::internal::CaptureStderr();
    PaTackle::LoadShared(equal.Root());
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(PaTackle::Shared().invSpeedScalingRange, 0.0f);
    EXPECT_EQ(PaTackle::Shared().invTacklingStatRange, 0.0f);
    EXPECT_EQ(PaTackle::Shared().lastDitchBlockRadius, 0.0f);
    // One line per missing required key, naming it.
    EXPECT_NE(report.find("\"m_sfLastDitchBlockRadius\""), std::string::npos);
    EXPECT_EQ(report.find("\"m_sfMinSpeedForScaling\""), std::string::npos);
    size_t lines = 0;
    // Adds 1 for each newline, since the comparison converts to 0 or 1.
    for (char c : report) lines += c == '\n';
    // Counts the required keys absent from the XML above. Making another key required in the
    // loader changes this number.
    EXPECT_EQ(lines, 9u);

    const XmlText apart(
        "<PaTackle><MinTacklingStat>0.2</MinTacklingStat><MaxTacklingStat>0.7</MaxTacklingStat>"
        "<EasiestStickAngle>30</EasiestStickAngle>"
        "<m_sfMinSpeedForScaling>2</m_sfMinSpeedForScaling><m_sfMaxSpeedForScaling>7</m_sfMaxSpeedForScaling>"
        "</PaTackle>");
    testing::internal::CaptureStderr();
    // Loads over the first set without a reset between them, so the values checked below must
    // replace the zeros stored earlier.
    PaTackle::LoadShared(apart.Root());
    testing::internal::GetCapturedStderr();
    // 1 / (7 - 2) = 0.2 for the speeds, and 1 / (0.7 - 0.2) = 2.0 for the tackling stat.
    EXPECT_FLOAT_EQ(PaTackle::Shared().invSpeedScalingRange, 0.2f);
    EXPECT_FLOAT_EQ(PaTackle::Shared().invTacklingStatRange, 2.0f);
    // The file gives this angle in degrees and the loaded tunable holds radians.
    EXPECT_NEAR(PaTackle::Shared().easiestStickAngle, 30.0f * 0.017453292f, 1e-6f);
    PaTackle::ResetTunables();
}

// ---------------------------------------------------------------- in the world

class Tackles : public aiworld::WorldTest {
protected:
    // The scene is reduced to one tackler and one opponent. A tackle's collisions and decisions
    // are then driven by hand, so the tests do not depend on an animation to bring the players
    // together.
    void SetUp() override
    {
        aiworld::WorldTest::SetUp();
        IntoOpenPlay();
        tackler = game->teams[0]->players[5];
        victim = game->teams[1]->players[9];
        // Everybody is first parked 30 m off to the side and at rest, so that no other player can
        // disturb the count of tacklers or collisions.
        for (AiTeam* team : game->teams) {
            for (AiPlayer* p : team->players) {
                aiworld::Teleport(p, Vec4{0.0f, 0.0f, 30.0f, 1.0f});
                p->velocity = kStill;
            }
        }
        aiworld::Teleport(tackler, Vec4{10.0f, 0.0f, 0.0f, 1.0f});
        // Both stand on the same spot, so their bodies overlap and a collision reported by a test
        // is also one in position.
        aiworld::Teleport(victim, Vec4{10.0f, 0.0f, 0.0f, 1.0f});
        // A fixed seed makes any random choice repeat from run to run.
        AiRandom::SeedGlobals(5);
        TackleHooks hooks{};
        // A collision then only counts its reaction and leaves the victim without a reaction
        // action. Tests that need the real one start it through TackleSystem.
        hooks.startReaction = CountReaction;
        TackleHooks::Install(hooks);
        // The counter is static and would carry over from the previous test. lastReaction is not
        // cleared, so it means something only after a collision in the same test.
        reactions = 0;
    }
    void TearDown() override
    {
        // The hooks are global, so they have to be restored before another test runs.
        TackleHooks::ResetToDefaults();
        aiworld::WorldTest::TearDown();
    }
    // Static because the hook takes a plain function, which has no fixture object to write to; the
    // two fields it fills are static for the same reason.
    static void CountReaction(int classId, PaTackle*, AiPlayer*, AiPlayer*)
    {
        ++reactions;
        lastReaction = classId;
    }
    // A tackle of the kind whose motion is running.
    PaTackle* Running(int kind)
    {
        // The caller owns the reference taken here and must Release it. Tests that call CreateKind
        // without AddRef delete the tackle instead.
        PaTackle* t = PaTackle::CreateKind(kind, tackler, victim);
        t->AddRef();
        // Set by hand in place of a submitted motion. Without it a collision is taken but does not
        // count as a contact, as the test of a tackle with no motion yet shows.
        t->motionRequested = true;
        t->deadline = AiNow() + 1.0f;
        return t;
    }

    AiPlayer* tackler = nullptr;
    AiPlayer* victim = nullptr;
    static int reactions;
    static int lastReaction;
};

int Tackles::reactions = 0;
int Tackles::lastReaction = 0;

TEST_F(Tackles, AnOpponentIsStruckOnceAndAMateNever)
{
    PaTackle* t = Running(PaTackle::kSlide);
    // A return of 1 means the tackle has dealt with the collision, and 0 leaves it to the ordinary
    // response.
    EXPECT_EQ(t->OnCharacterCollision(victim), 1);
    EXPECT_TRUE(t->HasStruck());
    EXPECT_EQ(t->target, victim);
    EXPECT_EQ(reactions, 1);
    // The second collision is taken without a second reaction.
    EXPECT_EQ(t->OnCharacterCollision(victim), 1);
    EXPECT_EQ(reactions, 1);
    // A team-mate is left to the ordinary response.
    AiPlayer* mate = game->teams[0]->players[6];
    // Placed on the tackler's own spot, so that distance cannot be the reason he is not struck.
    aiworld::Teleport(mate, tackler->position);
    EXPECT_EQ(t->OnCharacterCollision(mate), 0);
    EXPECT_FALSE(t->IsStruck(mate));
    t->Release();
}

TEST_F(Tackles, ARunningComputerTackleCountsForItsTeamUntilItEnds)
{
    PaTackle* t = Running(PaTackle::kBlock);
    // Creating a tackle and requesting its motion is not enough to be counted: it has to be the
    // player's current action, which Start makes it.
    EXPECT_EQ(PaTackle::CountTacklers(tackler->team), 0);
    t->Start();
    ASSERT_EQ(tackler->action, t);
    EXPECT_EQ(PaTackle::CountTacklers(tackler->team), 1);
    EXPECT_EQ(PaTackle::CountTacklers(victim->team), 0);
    // The tackle stays readable after End because the test still holds the reference from Running.
    t->End();
    EXPECT_EQ(PaTackle::CountTacklers(tackler->team), 0);
    // Ended without a decision of its own: decided at the exit.
    EXPECT_TRUE(t->outcomeDecided);
    t->Release();
}

TEST_F(Tackles, APadTakingTheTacklerAbandonsHisTackleUndecided)
{
    PaTackle* t = Running(PaTackle::kSlide);
    t->Start();
    PadInputState pad(0);
    // Taking control settles the tackle at once, before End is called.
    tackler->AttachPadController(&pad);
    EXPECT_TRUE(t->outcomeDecided);
    EXPECT_EQ(t->GetOutcome(), PaTackle::kAbandoned);
    // A contact after that decides nothing.
    t->OnCharacterCollision(victim);
    t->DecideOutcome();
    EXPECT_EQ(t->GetOutcome(), PaTackle::kAbandoned);
    // The pad is a local variable, so the tackler must let go of it before the test returns.
    tackler->DetachPad();
    t->End();
    t->Release();
}

// A tackle motion the animation engine never begins ends the tackle once
// its contact is overdue; one that is running keeps it. (Waiting on, the
// tackler held his chase slot and the ball lay where it stopped.)
namespace {
// Fake answers for the questions a tackle asks about its motion plan. The float and flag versions
// supply nothing, so the two answer sets below differ only in whether the motion is running.
bool NeverRunning(const MotionUnit::CServerSidePlan*) { return false; }
bool AlwaysRunning(const MotionUnit::CServerSidePlan*) { return true; }
bool NoPlanFloat(const MotionUnit::CServerSidePlan*, int, float*) { return false; }
int NoPlanFlag(const MotionUnit::CServerSidePlan*, int) { return 0; }
}  // namespace

TEST_F(Tackles, AMotionThatNeverBeginsEndsTheTackle)
{
    const PaOneTime::PlanAnswers never{NoPlanFloat, NoPlanFlag, NeverRunning};
    const PaOneTime::PlanAnswers running{NoPlanFloat, NoPlanFlag, AlwaysRunning};
    // The two passes are identical apart from the installed answers, so any difference in the
    // outcome comes from the running query.
    for (const PaOneTime::PlanAnswers* answers : {&never, &running}) {
        SCOPED_TRACE(answers == &never ? "never begins" : "running");
        PaOneTime::InstallPlanAnswers(answers);
        PaTackle* t = PaTackle::CreateKind(PaTackle::kSlide, tackler, victim);
        t->AddRef();
        MotionUnit::CServerSidePlan* plan = MotionUnit::CServerSidePlan::Create();
        ASSERT_NE(plan, nullptr);
        plan->owner = tackler;
        t->SetPlan(plan);
        // The tackle has been given the plan, so the test drops the reference it got from Create.
        plan->Release();
        // As a computer's slide submitted for a carrier it would not reach.
        t->motionRequested = true;
        // Puts the tackle in the state just after submission: the motion is asked for, but kTimed
        // is cleared because no times have been obtained for it.
        t->oneTimeFlags = (t->oneTimeFlags | PaOneTime::kNotPossessor | PaOneTime::kNoContact | PaOneTime::kSubmitted) &
                          ~PaOneTime::kTimed;
        const float start = AiNow();
        t->Update();
        // One second of waiting is still tolerated, and by two seconds the tackle that never began
        // must be decided. The exact limit is left open between the two.
        SetMatchTime(start + 1.0f);
        t->Update();
        EXPECT_FALSE(t->outcomeDecided);
        SetMatchTime(start + 2.0f);
        t->Update();
        // Decided for the motion that never began, and still open for the running one.
        EXPECT_EQ(t->outcomeDecided, answers == &never);
        t->Release();
        // The answers are installed by pointer to local objects, so they must be removed before
        // those go out of scope.
        PaOneTime::InstallPlanAnswers(nullptr);
    }
}

TEST_F(Tackles, AKeeperGrabThatGainsTheBallHoldsItInTheKeepersPossessionRole)
{
    // Taken from the tackler's team, so that the victim is an opponent for him as well.
    AiPlayer* keeper = tackler->team->GetKeeper();
    ASSERT_NE(keeper, nullptr);
    PaTackle* grab = PaTackle::CreateKind(PaTackle::kKeeperGrab, keeper, victim);
    grab->AddRef();
    grab->Start();
    grab->OnPossessionChange(1);
    // A gained ball marks the grab with the same flag that stands for a kick in the one-time
    // actions.
    EXPECT_NE(grab->oneTimeFlags & PaOneTime::kKicked, 0u);
    // The role waits for the grab to end.
    ASSERT_NE(keeper->pendingRole, nullptr);
    EXPECT_EQ(keeper->pendingRole->GetClassId(), AiClassId::PRKEEPERPOSSESSOR);
    grab->Release();
}

TEST_F(Tackles, TheStickAimsATackleOnlyBeyondTheSkillsTolerance)
{
    // Easiest and hardest angle are equal, so the tolerance is 40 degrees whatever the tackler's
    // skill and the rows need not know his stat.
    const XmlText tolerance(
        "<PaTackle><EasiestStickAngle>40</EasiestStickAngle><HardestStickAngle>40</HardestStickAngle>"
        "<MinTacklingStat>0</MinTacklingStat><MaxTacklingStat>1</MaxTacklingStat></PaTackle>");
    testing::internal::CaptureStderr();
    PaTackle::LoadShared(tolerance.Root());
    testing::internal::GetCapturedStderr();
    // The victim is now 4 m from the tackler along +x, so a stick at 0 degrees points straight at
    // him.
    aiworld::Teleport(victim, Vec4{14.0f, 0.0f, 0.0f, 1.0f});
    auto stick = [](float degrees) {
        const float a = degrees * 0.017453292f;
        return Vec4{std::cos(a), 0.0f, std::sin(a), 0.0f};
    };
    struct Case {
        float degrees;
        bool atTarget;
    } const cases[] = {{0.0f, true}, {35.0f, true}, {45.0f, false}, {-90.0f, false}};
    // At 35 degrees the tackle still goes to the victim. At 45 it follows the stick but keeps the
    // 4 m distance: the point is (10 + 2.83, 2.83). At -90 it is (10, -4).
    for (const Case& c : cases) {
        PaTackle* t = PaTackle::CreateKind(PaTackle::kSlide, tackler, victim);
        ASSERT_TRUE(t->AimFromStick(stick(c.degrees), 1.0f, 0.5f, false));
        EXPECT_TRUE(t->humanAimed);
        const Vec4 expected = c.atTarget ? victim->position
                                         : Vec4{tackler->position.x + 4.0f * stick(c.degrees).x, 0.0f,
                                                tackler->position.z + 4.0f * stick(c.degrees).z, 1.0f};
        EXPECT_NEAR(t->tacklePoint.x, expected.x, 1e-3f) << c.degrees;
        EXPECT_NEAR(t->tacklePoint.z, expected.z, 1e-3f) << c.degrees;
        delete t;
    }
    // A block started as a last-ditch block asks for the short block.
    PaTackle* block = PaTackle::CreateKind(PaTackle::kBlock, tackler, victim);
    block->AimFromStick(stick(0.0f), 0.0f, 0.3f, true);
    // An ordinary block uses motion code 28, so the override is what selects the shorter one.
    EXPECT_EQ(block->motionCodeOverride, 25);
    delete block;
    PaTackle::ResetTunables();
}

TEST_F(Tackles, NoMotionYetTakesTheCollisionWithoutAContact)
{
    PaTackle* t = PaTackle::CreateKind(PaTackle::kHook, tackler, victim);
    t->AddRef();
    // No motion was requested, so the collision is absorbed: it returns 1 but leaves no strike and
    // no reaction.
    EXPECT_EQ(t->OnCharacterCollision(victim), 1);
    EXPECT_FALSE(t->HasStruck());
    EXPECT_EQ(reactions, 0);
    t->Release();
}

TEST_F(Tackles, ADeliberateFoulAlwaysFoulsAndItsVictimReactsAsFouled)
{
    PaTackle* t = Running(PaTackle::kDeliberateFoul);
    ASSERT_EQ(t->OnCharacterCollision(victim), 1);
    EXPECT_EQ(lastReaction, AiClassId::PAFOULED);
    // A touch by the tackle one second before the contact would be clean by the timing, so the
    // foul must come from the kind.
    t->touchKind = PaTackle::kTouchByTackle;
    t->ballTouchTime = AiNow() - 1.0f;
    t->DecideOutcome();
    EXPECT_EQ(t->GetOutcome(), PaTackle::kFoul);
    // Decided once.
    t->foulFlag = false;
    t->DecideOutcome();
    EXPECT_EQ(t->GetOutcome(), PaTackle::kFoul);
    t->Release();
}

TEST_F(Tackles, TheOutcomeCountsFoulsAndMissesForTheTacklersTeam)
{
    MatchStatsRecorder* stats = MatchStatsRecorder::Instance();
    ASSERT_NE(stats, nullptr);
    const int team = tackler->team->index;
    // Must be a copy. The tally read afterwards is a reference to the live one, and comparing that
    // with itself would hide any change.
    const TeamTackleTally before = stats->GetTackleTally(team);
    PaTackle* foul = Running(PaTackle::kDeliberateFoul);
    foul->OnCharacterCollision(victim);
    // Attempts are counted by a call of their own. Only this tackle makes it, so attempts and its
    // kind rise by 1 although two tackles are decided.
    foul->CountAttempt();
    foul->DecideOutcome();
    PaTackle* miss = Running(PaTackle::kSlide);
    // This tackle never collides with anybody, which leaves a miss as its outcome.
    miss->nearBall = true;
    miss->DecideOutcome();
    EXPECT_EQ(miss->GetOutcome(), PaTackle::kMiss);
    const TeamTackleTally& after = stats->GetTackleTally(team);
    EXPECT_EQ(after.fouls, before.fouls + 1);
    EXPECT_EQ(after.misses, before.misses + 1);
    EXPECT_EQ(after.attempts, before.attempts + 1);
    EXPECT_EQ(after.kinds[PaTackle::kDeliberateFoul], before.kinds[PaTackle::kDeliberateFoul] + 1);
    foul->Release();
    miss->Release();
}

TEST_F(Tackles, InjuriesSpareKeepersTeamsWithTwoInjuredAndTeamsWithoutSubstitutions)
{
    // Injuries are a global match setting. They are turned on for the table and off again for the
    // last check.
    gMatchData.m_Settings.m_Injuries = 1;
    struct Case {
        const char* what;
        bool keeper;
        int injured;
        bool canSub;
        bool may;
    } const cases[] = {
        {"an outfield player", false, 0, true, true},
        {"one injured already on the team", false, 1, true, true},
        {"two injured on the team", false, 2, true, false},
        {"no substitution left", false, 0, false, false},
        {"the keeper", true, 0, true, false},
    };
    for (const Case& c : cases) {
        AiPlayer* p = c.keeper ? victim->team->GetKeeper() : victim;
        ASSERT_NE(p, nullptr);
        // One injured player still allows another and two do not. The table sets the count afresh
        // in each row, so rows do not depend on their order.
        victim->team->injuredCount = static_cast<unsigned char>(c.injured);
        EXPECT_EQ(PaTackle::MayInjure(p, c.canSub), c.may) << c.what;
    }
    victim->team->injuredCount = 0;
    // The count is back at 0 and a substitution is available, so the status flag is the only
    // reason left to refuse.
    victim->status |= AiCharacter::Injured;
    EXPECT_FALSE(PaTackle::MayInjure(victim, true)) << "already injured";
    victim->status &= ~AiCharacter::Injured;
    gMatchData.m_Settings.m_Injuries = 0;
    EXPECT_FALSE(PaTackle::MayInjure(victim, true)) << "injuries off";
}

TEST_F(Tackles, TheKindsComeFromTheirIndexAndCarryTheirCodes)
{
    // The index is also used for the tally's kinds array, so the order matters beyond this
    // factory. The motion codes do not follow one formula: the first four are 29 minus the index
    // and the two keeper kinds 26 plus it. Only the deliberate foul always fouls, and only the
    // keeper kinds are satisfied by a ball touch.
    struct Case {
        int kind, classId, motion;
        bool always, touchEnough;
    } const cases[] = {
        {0, AiClassId::PADELIBERATEFOUL, 29, true, false}, {1, AiClassId::PABLOCKTACKLE, 28, false, false},
        {2, AiClassId::PAHOOKTACKLE, 27, false, false},    {3, AiClassId::PASLIDETACKLE, 26, false, false},
        {4, AiClassId::PAKEEPERGRAB, 30, false, true},     {5, AiClassId::PAKEEPERKNOCKAWAY, 31, false, true},
    };
    for (const Case& c : cases) {
        PaTackle* t = PaTackle::CreateKind(c.kind, tackler, victim);
        ASSERT_NE(t, nullptr) << c.kind;
        EXPECT_EQ(t->GetClassId(), c.classId);
        EXPECT_EQ(t->GetKindIndex(), c.kind);
        EXPECT_EQ(t->GetMotionCode(), c.motion);
        EXPECT_EQ(t->AlwaysFouls(), c.always);
        EXPECT_EQ(t->BallTouchIsEnough(), c.touchEnough);
        delete t;
    }
    // An index past either end gives null rather than a default kind, so callers have to check.
    EXPECT_EQ(PaTackle::CreateKind(6, tackler, victim), nullptr);
    EXPECT_EQ(PaTackle::CreateKind(-1, tackler, victim), nullptr);
}

TEST_F(Tackles, AReactionToABlockKeepsTheTacklerAndOnlyARideReactsEarly)
{
    PaTackle* block = Running(PaTackle::kBlock);
    PaTackle* slide = Running(PaTackle::kSlide);
    auto* react = new PaReactTackled(victim);
    react->AddRef();
    react->Setup(tackler, block);
    // A reaction to a block stores who made it; the one to a slide below leaves the tackler null.
    EXPECT_EQ(react->tackler, tackler);
    auto* other = new PaReactTackled(victim);
    other->AddRef();
    other->Setup(tackler, slide);
    EXPECT_EQ(other->tackler, nullptr);
    // Not struck: a fall does not react early; neither does a ride whose
    // contact is behind.
    EXPECT_FALSE(other->Setup(tackler, slide));
    auto* ride = new PaRideTackled(victim);
    ride->AddRef();
    // Dates the contact one second back, so there is nothing left to react to early.
    slide->touchTime = AiNow() - 1.0f;
    EXPECT_FALSE(ride->Setup(tackler, slide));
    react->Release();
    other->Release();
    ride->Release();
    block->Release();
    slide->Release();
}

TEST_F(Tackles, ADribblerKnockedOverLosesTheBallToAChase)
{
    // Fouled or only bowled over, with or without his possessor role: the
    // ball he was running with is free and chased.
    const int kinds[] = {AiClassId::PAFOULED, AiClassId::PAREACTTACKLED};
    for (int kind : kinds) {
        for (bool possessorRole : {true, false}) {
            SCOPED_TRACE(testing::Message() << "reaction " << kind << " possessor role " << possessorRole);
            // Stops any chase left by the previous pass, so that the running flag checked below
            // can only come from this one.
            BallChase::Instance()->Stop();
            // Half a metre from the victim, as a ball he is dribbling would be.
            game->PlaceBallAt(Vec4{10.5f, 0.0f, 0.0f, 1.0f});
            game->ball->state = AiBall::kLoose;
            if (possessorRole) {
                // With the role, possession is set through the ball and the possessor role is
                // started.
                game->ball->SetPossessor(victim, 0);
                (new PrPossessor(victim))->Start();
                ASSERT_EQ(victim->GetRoleId(), AiClassId::PRPOSSESSOR);
            } else {
                // Without the role, it is refreshed first and the possessor is then written
                // directly, so the ball names him while he holds another role.
                victim->RefreshRole();
                game->ball->possessor = victim;
                ASSERT_NE(victim->GetRoleId(), AiClassId::PRPOSSESSOR);
            }
            PaTackle* block = Running(PaTackle::kBlock);
            // This only marks the victim as struck: the fixture's hook counts the reaction instead
            // of starting it, which is why the next call starts the real one.
            block->OnCharacterCollision(victim);
            ASSERT_TRUE(TackleSystem::Instance()->StartTackledReaction(kind, block, tackler, victim));
            EXPECT_EQ(game->ball->possessor, nullptr);
            EXPECT_NE(BallChase::Instance()->stateFlags & BallChase::kRunning, 0u);
            // The same victim is used in all four passes, so his reaction has to end before the
            // next one.
            victim->EndAction();
            block->Release();
        }
    }
}

TEST_F(Tackles, AKeeperHoldingTheBallIsAlwaysFouled)
{
    AiPlayer* keeper = victim->team->GetKeeper();
    ASSERT_NE(keeper, nullptr);
    aiworld::Teleport(keeper, tackler->position);
    // The keeper throwing the ball out of his hands.
    auto* throwing = new aiworld::CountedAction(keeper, nullptr, AiClassId::PAKEEPERAIRPASS);
    throwing->Start();
    ASSERT_EQ(keeper->GetActiveBehaviour(), throwing);
    PaTackle* t = Running(PaTackle::kSlide);
    // Won the ball first, and still a foul.
    t->touchKind = PaTackle::kTouchByTackle;
    // Half a second before the contact would be clean by the timing, so the foul flag must outrank
    // it.
    t->ballTouchTime = AiNow() - 0.5f;
    ASSERT_EQ(t->OnCharacterCollision(keeper), 1);
    // Set at the collision itself, before any outcome is decided.
    EXPECT_TRUE(t->foulFlag);
    t->DecideOutcome();
    EXPECT_EQ(t->GetOutcome(), PaTackle::kFoul);
    t->Release();
}

TEST_F(Tackles, ADeliberateDiveFilesOneDiveIncidentPerStart)
{
    IncidentList* incidents = IncidentList::Instance();
    ASSERT_NE(incidents, nullptr);
    // Moved 2 m from the tackler, so that the two no longer overlap.
    aiworld::Teleport(victim, Vec4{12.0f, 0.0f, 0.0f, 1.0f});
    AiObject* made = AiClassRegistry::Create(AiClassId::PADELIBERATEDIVE, victim);
    ASSERT_NE(made, nullptr);
    // Taken after the dive is created and before it starts, so the extra incident is tied to
    // Start.
    const int before = incidents->GetPendingCount();
    // The registry returns the base type. The cast holds because the class id chose which class
    // was made.
    auto* dive = static_cast<PaDeliberateDive*>(made);
    dive->AddRef();
    dive->Start();
    EXPECT_EQ(incidents->GetPendingCount(), before + 1);
    // Lets the dive run for a while: its updates must not file the incident again.
    Step(2);
    EXPECT_EQ(incidents->GetPendingCount(), before + 1);
    dive->Release();
}

TEST_F(Tackles, AngerIsTheOrOfTheOpponentsTackleCounts)
{
    // Each curve turns a count into true once it reaches x1, with no soft edge since var is 0, and
    // imp is its weight. Two blocks, hooks or slides are enough, one deliberate foul, or three
    // fouls at half weight.
    const XmlText table(
        "<TacklingAngerAssessment><RatingRanges>"
        "<Block type=\"HighIsTrue\" imp=\"1\" var=\"0\" x1=\"2\"/>"
        "<Hook type=\"HighIsTrue\" imp=\"1\" var=\"0\" x1=\"2\"/>"
        "<Slide type=\"HighIsTrue\" imp=\"1\" var=\"0\" x1=\"2\"/>"
        "<Deliberate type=\"HighIsTrue\" imp=\"1\" var=\"0\" x1=\"1\"/>"
        "<Fouls type=\"HighIsTrue\" imp=\"0.5\" var=\"0\" x1=\"3\"/>"
        "</RatingRanges></TacklingAngerAssessment>");
    TacklingAngerAssessment::Load(table.Root());
    MatchStatsRecorder* stats = MatchStatsRecorder::Instance();
    ASSERT_NE(stats, nullptr);
    // The two teams have index 0 and 1, so 1 minus the own index is the opponent. This is a
    // reference, so the writes below change the live tally that Rate reads.
    TeamTackleTally& theirs = stats->tackleTally[1 - tackler->team->index];
    theirs = TeamTackleTally{};
    TacklingAngerAssessment anger;
    EXPECT_FLOAT_EQ(anger.Rate(tackler), 0.0f);
    // Any one counter over its mark is enough; the fouls' weight is half.
    theirs.fouls = 3;
    EXPECT_FLOAT_EQ(anger.Rate(tackler), 0.5f);
    theirs.kinds[PaTackle::kHook] = 2;
    // The three fouls are still in the tally, so a plain sum would be 1.5; combined as an or, the
    // result stays at 1.
    EXPECT_FLOAT_EQ(anger.Rate(tackler), 1.0f);
    // His own team's tackles do not anger him.
    theirs = TeamTackleTally{};
    // Five is well over the mark of 1 for deliberate fouls, so a rating that read the wrong team
    // would show at once.
    stats->tackleTally[tackler->team->index].kinds[PaTackle::kDeliberateFoul] = 5;
    EXPECT_FLOAT_EQ(anger.Rate(tackler), 0.0f);
    stats->Reset();
    // The curves live in a static table and outlast the test. Taking each pointer by reference
    // lets the null be written back into the table, so that nothing later uses or deletes a freed
    // curve.
    for (RatingCurve*& c : TacklingAngerAssessment::ms_Table) {
        delete c;
        c = nullptr;
    }
}

}  // namespace
