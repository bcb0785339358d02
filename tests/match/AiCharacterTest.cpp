/*
 * Drives a character through move, stand and placing requests and checks the plans and the motion
 * that result. A request only submits a plan; the next AnimManager::Update makes it the
 * character's motionPlan, so the tests update between asking and reading. The fixture creates the
 * manager first, then places the character, so a test starts with a plan already running. Frame
 * joins the movement step, the animation and the clock for tests that let time pass, and the
 * teardown expects no plan to be left.
 */
#include "anim/AnimManager.h"
#include "anim/ServerSidePlan.h"
#include "match/AiCharacter.h"
#include "match/AiGame.h"

#include "AiWorldFixture.h"
#include "AnimDataFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Plan = MotionUnit::CServerSidePlan;

// Fills in the virtual hooks with just enough to run the base class: movement and heading go
// straight to the base steps, while the other hooks record what reached them so that a test can
// read it afterwards.
class TestCharacter : public AiCharacter {
public:
    void UpdateMovement() override { UpdateMotionState(); }
    void UpdateBehaviour() override {}
    void PostUpdate() override { TrackHeading(); }
    void OnBallContact(int code, float) override { lastCode = code; }
    int MotionQuery(const float*, const int*) override { return 0; }
    void ApplyMotionConstraints() override { ++constraints; }
    int RequestIdle() override
    {
        ++idles;
        // Counting does not replace the request: the base call still asks for the stand, which the
        // timed plans below need in order to hand over.
        return AiCharacter::RequestIdle();
    }

    // The mapped contact codes run from 1 to 7, so -1 shows that no contact was delivered yet.
    int lastCode = -1;
    int constraints = 0;
    int idles = 0;
};

class AiCharacterTest : public aiworld::HeapTest {
protected:
    void SetUp() override
    {
        HeapTest::SetUp();
        anim = new AnimManager;
        ASSERT_TRUE(animdata::LoadAnimationData());
        c = new TestCharacter;
        ASSERT_NE(c, nullptr);
        // His running motion starts where he stands, as a match's does.
        c->PlaceForFirstFrame();
        // The placing only submits its stand. Without this update motionPlan would still be null
        // at the check below.
        anim->Update();
        ASSERT_NE(c->motionPlan, nullptr);
    }
    void TearDown() override
    {
        // The character goes before the manager, and one more update lets the manager drop the
        // plans he held. Counting straight after the delete could still see them.
        delete c;
        anim->Update();
        EXPECT_EQ(AnimManager::CountPlans(), 0);
        delete anim;
        HeapTest::TearDown();
    }
    // One frame: the character's motion step, then the animation.
    void Frame()
    {
        // The clock moves last, so the movement and the animation of one frame see the same match
        // time. A plan submitted in the movement step is taken over within the same frame.
        c->UpdateMovement();
        anim->Update();
        SetTime(clock->matchTime + 0.02f);
    }

    AnimManager* anim = nullptr;
    TestCharacter* c = nullptr;
};

TEST_F(AiCharacterTest, AMoveReachesItsTargetAtTheRequestedSpeed)
{
    const Plan* standing = c->motionPlan;
    c->target = Vec4{10.0f, 0.0f, 0.0f, 1.0f};
    // The first argument 0 makes the last one a factor of the top speed instead of an absolute
    // speed; the second asks for a sprint, and the third is the variant that comes back as
    // parameter 10.
    c->RequestMove(0, 0, 3, 0, 0.5f);
    EXPECT_EQ(c->motionPlan, standing);  // taken over at the animation's next update
    anim->Update();
    ASSERT_NE(c->motionPlan, standing);
    EXPECT_EQ(c->motionPlan->GetParam(0), Plan::kKindLocomotion);
    EXPECT_EQ(c->motionPlan->GetParam(10), 3);
    EXPECT_FLOAT_EQ(c->motionPlan->speedFactor, 0.5f);
    ASSERT_NE(c->motionPlan->limitsInUse, nullptr);
    const float asked = 0.5f * c->motionPlan->limitsInUse->topSpeed;
    float fastest = 0.0f;
    int arrived = -1;
    // 400 frames of 0.02 s are 8 seconds. The loop goes on after the arrival, so drifting past the
    // target later is caught too.
    for (int i = 0; i < 400; ++i) {
        Frame();
        fastest = std::fmax(fastest, c->GetSpeed());
        // Keeps the first frame of rest only; later frames no longer change it.
        if (arrived < 0 && c->IsAtRestAtTarget() == 1) {
            arrived = i;
        }
        EXPECT_LT(c->position.x, 10.1f) << "beyond the target at frame " << i;
    }
    EXPECT_NEAR(fastest, asked, 0.1f * asked);
    EXPECT_GT(arrived, 0);
    EXPECT_NEAR(c->position.x, 10.0f, 0.1f);  // arrived, not beyond
    EXPECT_NEAR(c->position.z, 0.0f, 0.1f);
    EXPECT_NEAR(c->velocity.x, 0.0f, 1e-3f);
    EXPECT_EQ(c->IsAtRestAtTarget(), 1);
    EXPECT_GT(c->facing.x, 0.95f);
}

TEST_F(AiCharacterTest, SpeedFactorsAreClampedAndCappedBelowASprint)
{
    struct Case {
        int sprint;
        float speed;
        float factor;
    };
    // Without a sprint the factor is held between 0.15 and 0.8, so 0.05 rises to 0.15 and 2.0
    // drops to 0.8, while 0.5 passes unchanged. A sprint gives 1.0 even when 0.3 is asked. The
    // last row follows the sprinting one on the same character, so it also shows that a plain
    // request clears the sprint.
    const Case cases[] = {{0, 0.05f, 0.15f}, {0, 0.9f, 0.8f}, {0, 2.0f, 0.8f}, {1, 0.3f, 1.0f}, {0, 0.5f, 0.5f}};
    for (const Case& k : cases) {
        c->RequestMove(0, k.sprint, 0, 0, k.speed);
        anim->Update();
        EXPECT_FLOAT_EQ(c->motionPlan->speedFactor, k.factor) << k.speed;
        EXPECT_EQ(c->IsSprinting(), k.sprint);
    }
}

TEST_F(AiCharacterTest, AnInjuredCharacterLimpsWhateverItIsAsked)
{
    // The injury overrides all three wishes of the next request: variant 3 becomes 21, factor 1.0
    // becomes 0.15 and the sprint is dropped.
    c->status |= AiCharacter::Injured;
    c->RequestMove(0, 1, 3, 0, 1.0f);
    anim->Update();
    EXPECT_EQ(c->motionPlan->GetParam(10), 21);
    EXPECT_FLOAT_EQ(c->motionPlan->speedFactor, 0.15f);
    EXPECT_EQ(c->IsSprinting(), 0);
    AiCharacter* other = new TestCharacter;
    c->RequestMoveTowards(0, 1, 4, 0, 1.0f, 0, other, Vec4{});
    anim->Update();
    EXPECT_EQ(c->motionPlan->GetParam(10), 21);
    EXPECT_FALSE(c->motionPlan->IsPresent(5));  // a plain move, no target
    delete other;
}

TEST_F(AiCharacterTest, ASprintLastsOnlyWhileItIsRequested)
{
    c->target = Vec4{50.0f, 0.0f, 0.0f, 1.0f};
    // The sprint flag trails by one call: over the three movement steps below
    // WasSprintingLastFrame reads 1, 1, 0, while IsSprinting already falls to 0 at the second.
    // Only UpdateMovement is called, so each step is seen on its own.
    c->RequestMove(0, 1, 0, 0, 1.0f);
    anim->Update();
    ASSERT_EQ(c->IsSprinting(), 1);
    c->UpdateMovement();  // the request is consumed, the sprint goes on
    EXPECT_EQ(c->IsSprinting(), 1);
    EXPECT_EQ(c->WasSprintingLastFrame(), 1);
    c->UpdateMovement();  // a frame without a sprinting request
    EXPECT_EQ(c->IsSprinting(), 0);
    EXPECT_EQ(c->WasSprintingLastFrame(), 1);
    c->UpdateMovement();
    EXPECT_EQ(c->WasSprintingLastFrame(), 0);
}

TEST_F(AiCharacterTest, AStandWithTheVariantAlreadyStandingMakesNoRequest)
{
    c->RequestStand(5, 0, 0);
    anim->Update();
    const Plan* standing = c->motionPlan;
    ASSERT_NE(standing, nullptr);
    const int plans = AnimManager::CountPlans();
    // The other two arguments differ from the first request, yet the equal variant alone is enough
    // to skip it. The plan count is compared because a submitted plan would exist before any
    // update.
    c->RequestStand(5, 1, 1);
    EXPECT_EQ(AnimManager::CountPlans(), plans);
    c->RequestStand(6, 1, 1);
    anim->Update();
    ASSERT_NE(c->motionPlan, standing);
    // The two flags passed as 1 are stored as 2 in parameters 20 and 5.
    EXPECT_EQ(c->motionPlan->GetParam(20), 2);
    EXPECT_EQ(c->motionPlan->GetParam(5), 2);
}

TEST_F(AiCharacterTest, AnAbsoluteSpeedIsAFactorOfTheTopSpeedAndNoneIsRefused)
{
    const Plan* standing = c->motionPlan;
    c->target = Vec4{20.0f, 0.0f, 0.0f, 1.0f};
    // Absolute speed 0 is refused as a whole: no plan is made, and the sprint asked for with it
    // does not take effect either.
    c->RequestMove(1, 1, 0, 0, 0.0f);
    anim->Update();
    EXPECT_EQ(c->motionPlan, standing);
    EXPECT_EQ(c->IsSprinting(), 0);
    c->RequestMove(1, 0, 0, 0, 2.0f);
    anim->Update();
    ASSERT_NE(c->motionPlan, standing);
    ASSERT_NE(c->motionPlan->limitsInUse, nullptr);
    // The absolute speed is divided by the plan's top speed. With a top speed of 8, for instance,
    // 2.0 would be stored as 0.25, and multiplying back gives the speed asked for.
    EXPECT_NEAR(c->motionPlan->speedFactor * c->motionPlan->limitsInUse->topSpeed, 2.0f, 1e-4f);
    for (int i = 0; i < 100; ++i) {
        Frame();
    }
    EXPECT_NEAR(c->GetSpeed(), 2.0f, 0.2f);
}

TEST_F(AiCharacterTest, PlaceAtPutsTheCharacterAtOnceAndLocksItsRequests)
{
    // The position changes without waiting for an update. The height 3 is dropped to 0, and the
    // target moves to the new place so that he has nowhere to run. The second point lies 10
    // further along z, which gives the facing of +z checked after the update.
    c->PlaceAt(Vec4{5.0f, 3.0f, 2.0f, 1.0f}, Vec4{5.0f, 0.0f, 12.0f, 1.0f}, 9, 0);
    EXPECT_EQ(c->position.x, 5.0f);
    EXPECT_EQ(c->position.y, 0.0f);
    EXPECT_EQ(c->target.z, 2.0f);
    EXPECT_EQ(c->IsMotionLocked(), 1);
    // A locked character's requests are dropped when they are made, not queued: no plan is created
    // that could take over once the lock ends.
    const int plans = AnimManager::CountPlans();
    c->RequestMove(0, 0, 0, 0, 1.0f);
    c->RequestStand(1, 0, 0);
    EXPECT_EQ(AnimManager::CountPlans(), plans);
    anim->Update();
    EXPECT_EQ(c->constraints, 1);  // the plan arrived while locked
    EXPECT_NEAR(c->facing.z, 1.0f, 1e-5f);
    c->UpdateMovement();
    EXPECT_EQ(c->IsMotionLocked(), 0);
}

TEST_F(AiCharacterTest, HoldOffsStartRetimeAndExpire)
{
    SetTime(10.0f);
    c->RetimeHoldOff(3.0f);  // no hold-off runs: nothing
    // The time -1 has two meanings, told apart by HoldOffIdle: with the bit set no hold-off runs,
    // with the bit clear one runs without an end.
    EXPECT_EQ(c->holdOffTime, -1.0f);
    EXPECT_NE(c->status & AiCharacter::HoldOffIdle, 0u);
    c->SetHoldOffTime(-1.0f);  // held until released
    EXPECT_EQ(c->holdOffTime, -1.0f);
    EXPECT_EQ(c->status & AiCharacter::HoldOffIdle, 0u);
    // The argument counts from now and is stored as a match time: 10.0 + 0.5 gives 10.5.
    c->RetimeHoldOff(0.5f);
    EXPECT_FLOAT_EQ(c->holdOffTime, 10.5f);
    // The end at 10.5 is still 0.01 s away, yet the hold-off is already taken as over, so it ends
    // slightly early instead of waiting for a later frame.
    SetTime(10.49f);
    c->UpdateMovement();
    EXPECT_NE(c->status & AiCharacter::HoldOffIdle, 0u);
    EXPECT_EQ(c->holdOffTime, -1.0f);
    c->SetHoldOffTime(2.0f);
    // A negative time ends a running hold-off here, whereas the same value given to SetHoldOffTime
    // starts one without an end.
    c->RetimeHoldOff(-1.0f);  // ends it
    EXPECT_NE(c->status & AiCharacter::HoldOffIdle, 0u);
}

TEST_F(AiCharacterTest, BallContactTypesMapToCodes)
{
    const int expected[12] = {6, 6, 5, 5, 3, 2, 2, 7, 7, 1, 1, 1};
    for (int type = 0; type < 12; ++type) {
        // Cleared each round, so the check below shows that this delivery set the bit and not an
        // earlier one.
        c->status &= ~AiCharacter::BallContactDelivered;
        c->DeliverBallContact(type, 0.0f);
        EXPECT_EQ(c->lastCode, expected[type]) << type;
        EXPECT_NE(c->status & AiCharacter::BallContactDelivered, 0u);
    }
    // Types past the table read as code 1.
    for (int type : {12, 13, 255, -1}) {
        EXPECT_EQ(AiCharacter::ContactCodeOf(type), 1) << type;
    }
}

TEST_F(AiCharacterTest, MirroredAnimationsSwapLeftAndRightBones)
{
    // The pairs lie at the edges of the ranges: 0 to 6 map to themselves, 7 to 12 swap with 13 to
    // 18 (6 apart), and 19 to 22 swap with 23 to 26 (4 apart).
    const int pairs[][2] = {{0, 0}, {6, 6}, {7, 13}, {12, 18}, {13, 7}, {19, 23}, {22, 26}, {23, 19}, {26, 22}};
    for (const auto& p : pairs) {
        EXPECT_EQ(AiCharacter::MirroredBone(p[0]), p[1]);
    }
}

TEST_F(AiCharacterTest, TheHeadingTrackerComparesAgainst35Radians)
{
    // cos(35 rad) is about -0.904: only a turn of more than about 155
    // degrees within the window counts.
    c->facing = Vec4{-0.5f, 0.0f, 0.866f, 1.0f};  // 120 degrees from the reference
    SetTime(0.1f);
    c->TrackHeading();
    // The facings' dot product is -0.5, above -0.904, so no turn is noted. The full reversal below
    // gives -1, which is under it, and the turn takes the current time 0.2.
    EXPECT_EQ(c->turnTime, 0.0f);
    c->facing = Vec4{-1.0f, 0.0f, 0.0f, 1.0f};
    SetTime(0.2f);
    c->TrackHeading();
    EXPECT_FLOAT_EQ(c->turnTime, 0.2f);
    SetTime(0.3f);
    c->TrackHeading();  // the window has passed: the reference follows
    EXPECT_EQ(c->referenceFacing.x, -1.0f);
}

TEST_F(AiCharacterTest, TheIdleRequestStandsFacingTheBall)
{
    AiGame* game = new AiGame;
    gAiGame = game;
    game->PlaceBallAt(Vec4{0.0f, 0.0f, 4.0f, 1.0f});
    EXPECT_EQ(c->RequestIdle(), 1);
    anim->Update();
    ASSERT_NE(c->motionPlan, nullptr);
    EXPECT_EQ(c->motionPlan->GetParam(0), Plan::kKindStand);
    // The ball is 4 away along z but the stored value is 1: movePoint holds the way to the ball at
    // unit length, not the ball's position.
    EXPECT_NEAR(c->motionPlan->movePoint.z, 1.0f, 1e-6f);
    // The global is cleared before the game goes, so the teardown and later tests do not reach a
    // deleted game.
    gAiGame = nullptr;
    delete game;
}

TEST_F(AiCharacterTest, CancelledPlansAndConfinement)
{
    c->target = Vec4{80.0f, 0.0f, 0.0f, 1.0f};
    c->RequestMove(0, 0, 0, 0, 1.0f);
    anim->Update();
    c->ConfineToPitch();
    // 16 seconds are enough to reach the limit, which lies short of the target at 80. On a pitch
    // 105 long it would be 52.5 + 4 = 56.5.
    for (int i = 0; i < 800; ++i) {
        Frame();
    }
    EXPECT_NEAR(c->position.x, 0.5f * Pitch::Instance()->length + 4.0f, 1e-4f);
    c->RequestStand(2, 0, 0);  // pending, then cancelled with the running plan
    anim->CancelPlansOf(c);
    EXPECT_EQ(c->motionPlan, nullptr);
    // The second look after an update shows that the pending stand was cancelled too and does not
    // arrive late.
    anim->Update();
    EXPECT_EQ(c->motionPlan, nullptr);
    EXPECT_EQ(AnimManager::CountPlans(), 0);
}

TEST_F(AiCharacterTest, ASecondSubmissionReplacesThePendingOne)
{
    Plan* plans[2] = {Plan::Create(), Plan::Create()};
    for (Plan* p : plans) {
        ASSERT_NE(p, nullptr);
        p->owner = c;
        p->SetParam(0, Plan::kKindStand);
        ASSERT_TRUE(p->Start());
        p->Activate();
    }
    // Activating the second plan switched the first one off, so one owner has a single plan
    // waiting for the update.
    EXPECT_EQ(plans[0]->active, 0);
    EXPECT_EQ(plans[1]->active, 1);
    anim->Update();
    EXPECT_EQ(c->motionPlan, plans[1]);
    anim->Update();  // the placing stand it replaced goes now
    EXPECT_EQ(AnimManager::CountPlans(), 1);  // nobody held the first one
}

// The plans the team AI submits are accepted and carry their stand variant;
// signals and timed motions end by themselves (the character is told once,
// then stands), everything else runs until replaced, and a sidestep moves
// along its direction.
TEST_F(AiCharacterTest, TeamAiPlansAreAcceptedAndTimedOnesEndOnce)
{
    struct Case {
        int kind;
        int variant;
        float contactIn;  // seconds from now, negative for none
        bool ends;        // by itself, within kMaxFrames
        int p1 = -1;      // parameter 1 (the keeper's motion), -1 none
    };
    constexpr int kMaxFrames = 400;
    const Case cases[] = {
        {Plan::kKindRefereeSignal, 14, -1.0f, true},  {Plan::kKindLinesmanSignal, 15, -1.0f, true},
        {Plan::kKindLinesmanSignal, 16, -1.0f, true}, {Plan::kKindWallReaction, 18, 0.6f, true},
        {Plan::kKindKeeperBlock, 2, 0.4f, true},      {Plan::kKindKeeperMiss, 2, 0.5f, true, 44},
        {Plan::kKindKeeperDive, 2, 1.2f, true, 7},       {Plan::kKindSidestep, 3, -1.0f, false},
        {Plan::kKindStand, 21, -1.0f, false},         {Plan::kKindLocomotion, 19, -1.0f, false},
    };
    // The cases share one character. The idle count and the starting position are therefore taken
    // anew for each, and the stand at the end of the loop separates a case from the next.
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << k.kind);
        c->idles = 0;
        const Vec4 from = c->position;
        Plan* p = Plan::Create();
        ASSERT_NE(p, nullptr);
        p->owner = c;
        p->SetParam(0, k.kind);
        p->SetParam(10, k.variant);
        // Each optional field is set together with its present bit. All kinds get the same set, so
        // the table needs only the values that differ.
        p->direction = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
        p->SetPresent(Plan::kPresentDirection);
        p->destination = Vec4{from.x, 0.0f, from.z + 3.0f, 1.0f};
        p->SetPresent(Plan::kPresentDestination);
        p->speedFactor = 0.15f;
        p->SetPresent(Plan::kPresentSpeedFactor);
        if (k.p1 >= 0) {
            p->SetParam(1, k.p1);
        }
        // Only the destination's value is replaced, as its present bit is already set. The ball
        // travels along -z and is met 1 to the side at height 0.5.
        if (k.kind == Plan::kKindKeeperDive) {
            // A save of a ball coming at him.
            p->destination = Vec4{from.x + 1.0f, 0.5f, from.z, 1.0f};
            p->travel = Vec4{0.0f, 0.0f, -20.0f, 0.0f};
            p->SetPresent(Plan::kPresentTravel);
        }
        if (k.contactIn >= 0.0f) {
            p->contactTime = k.contactIn;
            p->SetPresent(Plan::kPresentContactTime);
        }
        ASSERT_TRUE(p->Start()) << "state " << p->GetState();
        p->Submit();
        int endedAt = 0;
        // Stops at the first idle request, which is how the end of a plan shows. For plans that
        // run on, endedAt stays 0 and all 400 frames pass.
        for (int f = 1; f <= kMaxFrames && endedAt == 0; ++f) {
            Frame();
            if (f == 1) {
                ASSERT_EQ(c->motionPlan, p);
                int variant = -1;
                ASSERT_TRUE(c->motionPlan->GetParam(10, &variant));
                EXPECT_EQ(variant, k.variant);
            }
            if (c->idles != 0) {
                endedAt = f;
            }
        }
        if (!k.ends) {
            EXPECT_EQ(c->idles, 0);
            EXPECT_EQ(c->motionPlan, p);
        } else {
            EXPECT_GT(endedAt, 0) << "never ended";
            EXPECT_EQ(c->idles, 1);
            Frame();  // the stand asked for on the end takes over
            EXPECT_EQ(c->motionPlan->GetParam(0), Plan::kKindStand);
            // Two more seconds would reveal a second notice for the same end.
            for (int f = 0; f < 100; ++f) {
                Frame();
            }
            EXPECT_EQ(c->idles, 1) << "told once";
        }
        if (k.kind == Plan::kKindSidestep) {
            // Along its direction at the asked speed.
            EXPECT_NEAR(c->position.x, from.x, 0.05f);
            // Half of the ideal distance is required, which leaves room for gathering speed: 400
            // frames of 0.02 s at factor 0.15 give 1.2 times the top speed, so the bound is 0.6
            // times.
            EXPECT_GT(c->position.z - from.z, 0.5f * kMaxFrames * 0.02f * 0.15f * p->limitsInUse->topSpeed);
        }
        c->RequestIdle();
        for (int f = 0; f < 50; ++f) {
            Frame();
        }
    }
}

}  // namespace
