// The arrival decision: how a chaser's request is tried along the ball's
// flight, when it is held, which touch kinds a kick may use, how a move
// request becomes a controlled touch, and the follower of a locked chaser.
#include "matchai/onball/BallChase.h"
#include "matchai/onball/BallChaser.h"
#include "matchai/onball/PaControl.h"
#include "matchai/onball/PrBallUser.h"
#include "matchai/onball/PrReceiver.h"

#include "match/AiBall.h"
#include "match/AiTeam.h"
#include "match/AiWorldFixture.h"
#include "match/BallTrajectory.h"
#include "match/PadInputState.h"
#include "match/PlayerAbilities.h"

#include <gtest/gtest.h>

#include <cmath>

#include <memory>
#include <vector>

namespace {

class Arrival : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        aiworld::WorldTest::SetUp();
        IntoOpenPlay();
        SetMatchTime(10.0f);
        local = std::make_unique<BallChase>();
    }
    void TearDown() override
    {
        for (auto& role : roles) {
            role->LinkChaser(nullptr);
        }
        local.reset();
        roles.clear();
        if (BallChase* chase = BallChase::Instance()) {
            chase->stateFlags &= ~BallChase::kRunning;
            chase->flightState = 2;
        }
        for (AiTeam* team : game->teams) {
            for (AiPlayer* p : team->players) {
                p->pad = nullptr;
            }
        }
        aiworld::WorldTest::TearDown();
    }
    // A chaser in the slot with a receiving role of his own.
    BallChaser* Put(int slot, AiPlayer* p, std::uint32_t flags = 0)
    {
        auto* c = new BallChaser(p);
        c->arrivalTime = c->secondTime = AiNow() + 1.0f;
        c->meetingPoint = Vec4{p->position.x + 2.0f, 0.0f, p->position.z, 1.0f};
        c->flags = flags;
        delete local->slots[slot];
        local->slots[slot] = c;
        roles.push_back(std::make_unique<PrReceiver>(p));
        roles.back()->LinkChaser(c);
        return c;
    }
    // The role's current request, freshly taken.
    static BallUserRequest* Request(BallChaser* c)
    {
        BallUserRequest* r = c->receiverRole->TakeRequestRecord();
        r->time = AiNow();
        return r;
    }
    // A ball in flight with the number of flight samples, followed by the
    // chase, while the ball user may not act.
    void FollowFlight(unsigned samples)
    {
        for (AiTeam* team : game->teams) {
            team->possessionMode = 4;
        }
        // The match's chase answers whether the ball user may act.
        for (BallChase* chase : {local.get(), BallChase::Instance()}) {
            chase->stateFlags |= BallChase::kRunning;
            chase->flightState = 1;
            chase->flightSegment = 0;
        }
        BallTrajectory& body = game->ball->body;
        body.m_State = BallPhysics::kAirborne;
        body.m_SampleCount = samples;
        body.m_CurrentSample = 0;
    }

    std::unique_ptr<BallChase> local;
    std::vector<std::unique_ptr<PrReceiver>> roles;
    PadInputState pad{0};
};

}  // namespace

// A kick request that is not immediate is tried at each bounce sample of
// the flight; then it becomes immediate, and a human's kick is tried again
// at once as a first-time touch. After more than three attempts on a ball
// in flight the request is held.
TEST_F(Arrival, AKickIsTriedSampleBySampleThenFirstTimeForAHumanAndHeldAfterThreeAttempts)
{
    struct Row {
        bool human;
        int attempts;
    };
    // One attempt before the first sample and one at each of the three; the
    // human's kick once more as a first-time touch.
    const Row rows[] = {{false, 4}, {true, 5}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.human ? "human" : "computer");
        FollowFlight(3);
        ASSERT_FALSE(BallChase::CanBallUserAct());
        AiPlayer* p = game->teams[0]->players[7];
        p->pad = row.human ? &pad : nullptr;
        BallChaser* c = Put(0, p);
        BallUserRequest* r = Request(c);
        // A kick no action can be made for (no class).
        r->isKick = 1;
        r->power = 0.5f;
        EXPECT_EQ(local->DecideArrival(c, 0), 0);
        EXPECT_EQ(r->attempts, row.attempts);
        EXPECT_EQ(r->immediate, 1);
        EXPECT_EQ(r->bounceSample, 3);
        EXPECT_EQ(r->hold, 1);
        // Without a queued request the held kick counts as from the shot
        // button; a held request is tried no more and answers by its power.
        EXPECT_EQ(r->fromShotButton, 1);
        EXPECT_EQ(local->DecideArrival(c, 0), 1);
        EXPECT_EQ(r->attempts, row.attempts);
        r->power = 0.0f;
        EXPECT_EQ(local->DecideArrival(c, 0), 0);
        p->pad = nullptr;
    }
}

TEST_F(Arrival, WithoutARequestNothingIsDecidedAndADiveRequestGivesWay)
{
    BallChaser* c = Put(0, game->teams[0]->players[7]);
    EXPECT_EQ(local->DecideArrival(c, 0), 0);
    BallUserRequest* r = Request(c);
    r->isDive = 1;
    EXPECT_EQ(local->DecideArrival(c, 0), 0);
    EXPECT_EQ(r->diveHandled, 1);
    EXPECT_EQ(c->action, nullptr);
}

TEST_F(Arrival, KickRequestsNeverUseTouchKindsFiveAndSix)
{
    AiPlayer* p = game->teams[0]->players[7];
    BallChaser* c = Put(0, p);
    BallChaser* partner = Put(1, game->teams[1]->players[7]);
    c->partner = partner;
    struct Row {
        int shotButton;
        bool followUp;
        bool near;
        std::vector<int> kinds;
    };
    const Row rows[] = {
        {0, false, false, {0, 1}}, {1, false, false, {3, 0}}, {1, true, false, {3}},
        {0, true, false, {}},      {0, false, true, {0}},     {1, false, true, {0, 3}},
    };
    for (const Row& row : rows) {
        BallUserRequest r;
        r.isKick = 1;
        r.fromShotButton = static_cast<std::uint8_t>(row.shotButton);
        c->flags = row.followUp ? BallChaser::kControlFollowUp : 0u;
        partner->flags = row.near ? 0u : BallChaser::kNoMeetingPoint;
        partner->arrivalTime = c->arrivalTime;
        int out[4] = {-1, -1, -1, -1};
        const int n = local->ListTouchKinds(c, out, &r);
        EXPECT_EQ(std::vector<int>(out, out + n), row.kinds) << row.shotButton << row.followUp << row.near;
    }
    // A kick's skill chance never lets kinds 5 and 6 through; the plain
    // kinds always pass.
    for (int i = 0; i < 200; ++i) {
        EXPECT_FALSE(BallChase::TouchKindAllowed(c, 5, 3));
        EXPECT_FALSE(BallChase::TouchKindAllowed(c, 6, 3));
        for (const int kind : {0, 1, 3}) {
            EXPECT_TRUE(BallChase::TouchKindAllowed(c, kind, 2));
        }
    }
}

// A move request that is not immediate becomes a kick-kind-4 control; its
// contact kind and push weight come from the request's sprint and power
// (a released stick counts as full power).
TEST_F(Arrival, AMoveRequestNotImmediateMakesAKindFourControl)
{
    struct Row {
        int sprint;
        float power;
        int contactKind;
        float pushWeight;
    };
    const Row rows[] = {{0, 0.0f, 3, 0.72f}, {0, 0.6f, 3, 0.72f}, {1, 0.5f, 4, 1.0f}};
    BallChaser* c = Put(0, game->teams[0]->players[7]);
    for (const Row& row : rows) {
        BallUserRequest r;
        r.isMove = 1;
        r.sprint = static_cast<std::uint8_t>(row.sprint);
        r.power = row.power;
        r.target = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
        PaControl control(c->player);
        EXPECT_EQ(local->ConfigureControl(c, &r, &control), 0);
        EXPECT_EQ(control.kickKind, 4);
        EXPECT_EQ(control.contactKind, row.contactKind) << row.sprint << " " << row.power;
        EXPECT_FLOAT_EQ(control.pushWeight, row.pushWeight) << row.sprint << " " << row.power;
        EXPECT_FALSE(control.Has(PaControl::kDribbleVariant));
    }
    // An immediate one with the stick released takes the ball as one who has
    // it, without the dribble variant.
    BallUserRequest still;
    still.isMove = 1;
    still.immediate = 1;
    PaControl control(c->player);
    EXPECT_EQ(local->ConfigureControl(c, &still, &control), 1);
    EXPECT_EQ(control.kickKind, PaControl::kControlKick);
    EXPECT_EQ(control.contactKind, 1);
}

// While the active chaser is locked a second chaser's action only follows:
// a timed touch near the active chaser's meeting point at his arrival.
TEST_F(Arrival, TheFollowerOfALockedChaserPlansATimedTouchAtTheActiveMeetingPoint)
{
    BallChaser* active = Put(0, game->teams[0]->players[7]);
    BallChaser* follower = Put(1, game->teams[1]->players[7]);
    follower->partner = active;
    active->meetingPoint = Vec4{5.0f, 0.0f, 3.0f, 1.0f};
    active->arrivalTime = AiNow() + 0.8f;
    local->activeSlot = 0;
    local->activeLocked = 1;
    BallUserRequest r;
    r.isMove = 1;
    r.power = 1.0f;
    PaOneTime* made = local->MakeControl(follower, &r);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->oneTimeFlags & PaOneTime::kTimed, 0u);
    EXPECT_NE(made->oneTimeFlags & PaOneTime::kNoContact, 0u);
    EXPECT_FLOAT_EQ(made->touchTime, active->arrivalTime);
    EXPECT_NEAR(made->touchPosition.x, 5.0f, 0.71f);
    EXPECT_NEAR(made->touchPosition.z, 3.0f, 0.71f);
    EXPECT_EQ(made->target, active->player);
    made->Release();
    // The active chaser himself is not a follower.
    local->activeLocked = 0;
    PaControl own(active->player);
    EXPECT_FALSE(local->FollowInstead(active, &own, &r, 1.0f));
}

// A ball at rest never leaves the pitch: a chaser who found no point is not
// sent back to the ball's old bounce point as if it were going out.
TEST_F(Arrival, AChaserWithNoPointIsNotSentAfterABallAtRest)
{
    AiPlayer* p = game->teams[0]->players[7];
    game->PlaceBallAt(Vec4{p->position.x + 6.0f, AiBall::kRadius, p->position.z, 1.0f});
    ASSERT_LT(std::fabs(game->ball->GetVelocity().x) + std::fabs(game->ball->GetVelocity().z), 1e-4f);
    BallChaser* c = Put(0, p, BallChaser::kNoMeetingPoint);
    const Vec4 before = c->meetingPoint;
    local->flightPoint = Vec4{p->position.x - 20.0f, 0.0f, p->position.z, 1.0f};
    BallUserRequest* r = Request(c);
    r->isKick = 1;
    r->power = 0.5f;
    local->DecideArrival(c, 0);
    EXPECT_NEAR(c->meetingPoint.x, before.x, 1e-4f);
    EXPECT_NEAR(c->meetingPoint.z, before.z, 1e-4f);
}
