// The ball-user role's requests (human buttons and a computer's option) and
// the possessor carrying them out, on the demo disc's world.
#include "gamedata/MatchData.h"
#include "gamedata/StaticTeamData.h"
#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/AiTimer.h"
#include "match/MatchClock.h"
#include "match/PadInputState.h"
#include "match/Pitch.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/BallUserBrain.h"
#include "matchai/onball/DribbleOptions.h"
#include "matchai/onball/KickStyle.h"
#include "matchai/onball/PrPossessor.h"
#include "matchai/onball/PrReceiver.h"
#include "matchai/onball/TeamPassTracker.h"

#include "matchai/onball/FixedOptionFixture.h"
#include "matchai/team/OpenPlayFixture.h"

#include <cmath>

namespace {

// Sentinel for a time that was never set, far below any match time. ComputerDribbler's check
// compares turnTime with it by !=, so the same constant has to be stored and tested.
constexpr float kUnset = -9e20f;
const Vec4 kNoAux{kUnset, kUnset, kUnset, 1.0f};

using ballusertest::FixedOption;

// A possessor whose dribble touches are counted.
class CountingPossessor : public PrPossessor {
public:
    using PrPossessor::PrPossessor;
    // Replaces the base touch completely: the call is only counted and its speed kept, and true
    // tells the caller that a touch was made.
    bool DribbleTouch(const Vec4& direction, int sprint, float speed) override
    {
        (void)direction;
        (void)sprint;
        ++touches;
        lastSpeed = speed;
        return true;
    }
    int touches = 0;
    float lastSpeed = 0.0f;
};

// Possession, clock and brain are set by hand here, and each test then calls one role method
// directly. Place comes before Possess where the spot matters, because the role is started with
// the ball already there. Choose comes after both and fixes what the brain wants. No frame loop
// runs, so nothing changes between calls except what the test changes.
class BallUserRoles : public openplaytest::DemoTeamsWorld {
protected:
    void SetUp() override
    {
        openplaytest::DemoTeamsWorld::SetUp();
        savedDifficulty = gMatchData.m_Difficulty;
        user = game->teams[0]->players[6];
        // With no possessor and no chase running, a test has the ball only through its own call of
        // Possess.
        game->ball->possessor = nullptr;
        BallChase::Instance()->Stop();
    }
    void TearDown() override
    {
        // The difficulty is global and would carry over into the next test.
        gMatchData.m_Difficulty = savedDifficulty;
        // Some tests point the pad at a local PadInputState. An ASSERT that leaves the body early
        // skips their own reset, and the base tear-down would then meet a dangling pointer.
        user->pad = nullptr;
        openplaytest::DemoTeamsWorld::TearDown();
    }
    // Makes the user the ball's possessor and last toucher first, then starts the role, so that
    // Start finds him on the ball. The result is read back from user->role, which must be a
    // PrPossessor for the cast to hold; a subclass passed in comes back as the base type.
    PrPossessor* Possess(PrPossessor* role = nullptr)
    {
        game->ball->SetPossessor(user, 0);
        game->ball->lastToucher = user;
        if (role == nullptr) {
            role = new PrPossessor(user);
        }
        role->Start();
        return static_cast<PrPossessor*>(user->role);
    }
    void SetTime(float t) { MatchClock::Instance()->matchTime = t; }
    // A frame is 0.02 s, so Frames(5) moves the clock by 0.1 s. Only the time changes; no update
    // is run.
    void Frames(int n) { SetTime(AiNow() + 0.02f * static_cast<float>(n)); }
    // x along the attack of the user's side.
    Vec4 Forward(float x, float z) const
    {
        // Both axes take the sign, which turns the point half round the centre spot: with an end
        // sign of 1, Forward(10, 8) is x -10, z -8.
        const float s = -user->team->GetEndSign();
        return Vec4{x * s, 0.0f, z * s, 1.0f};
    }
    void Place(AiPlayer* p, float x, float z)
    {
        // The target becomes his own position, so he has nowhere to run, and the ball goes to his
        // feet. With two players to place, the one who shall have the ball must come last.
        aiworld::Teleport(p, Forward(x, z));
        p->target = p->position;
        game->PlaceBallAt(p->position);
    }
    // The user's brain with the option chosen and nothing to stop it.
    void Choose(BallUserOption* option)
    {
        BallUserBrain* brain = user->ballUserBrain;
        // The brain's old options are destroyed before their pointers are overwritten. An option
        // passed in is freed the same way by the next Choose, so a test must hand over a new one
        // each time.
        brain->DestroyOption(brain->keepBallOption);
        brain->DestroyOption(brain->extraOption);
        auto* keep = new FixedOption(brain, BallUserOptionKind::kKeepBall, 0.0f);
        brain->keepBallOption = keep;
        // Keep and hold share one object, which is why only keepBallOption is destroyed above.
        brain->holdOption = keep;
        brain->extraOption = option;
        brain->chosenOption = option;
        // Starts from 0 so that a later 1 can only come from the call under test.
        brain->redecide = 0;
        brain->receiveTime = kUnset;
    }

    AiPlayer* user = nullptr;
    int savedDifficulty = 0;
};

}  // namespace

TEST_F(BallUserRoles, ARepeatedKickRequestIsRefusedUnlessItDiffers)
{
    PrPossessor* role = Possess();
    const Vec4 ahead{1.0f, 0.0f, 0.0f, 0.0f};
    ASSERT_TRUE(role->PostKickRequest(AiClassId::PAGROUNDPASS, ahead, kNoAux, 0.5f));
    // Immediate because no chase is running; the block at the end of the test gets 0 with a
    // running chase.
    EXPECT_EQ(role->currentRequest->immediate, 1);
    EXPECT_EQ(role->currentRequest->classId, AiClassId::PAGROUNDPASS);
    // Each row is a second request after the same first one: its direction turned by degrees, its
    // own power and kick class. A power 0.1 higher is still a repeat, one 0.25 higher is a new
    // request.
    struct Case {
        float degrees, power;
        int classId;
        bool posts;
    };
    // cos 25 degrees > 0.9, cos 26 degrees < 0.9.
    const Case cases[] = {{0.0f, 0.5f, AiClassId::PAGROUNDPASS, false},
                          {25.0f, 0.6f, AiClassId::PAGROUNDPASS, false},
                          {26.0f, 0.5f, AiClassId::PAGROUNDPASS, true},
                          {0.0f, 0.75f, AiClassId::PAGROUNDPASS, true},
                          {0.0f, 0.5f, AiClassId::PAAIRPASS, true}};
    for (const Case& c : cases) {
        // Both slots are emptied so that the first request of each row is posted afresh and not
        // judged against the row before.
        role->currentRequest = nullptr;
        role->queuedRequest = nullptr;
        ASSERT_TRUE(role->PostKickRequest(AiClassId::PAGROUNDPASS, ahead, kNoAux, 0.5f));
        // Turned in the ground plane, the direction has a dot product with ahead of cos a: about
        // 0.906 at 25 degrees, 0.899 at 26.
        const float a = c.degrees * 0.017453292f;
        EXPECT_EQ(role->PostKickRequest(c.classId, Vec4{std::cos(a), 0.0f, std::sin(a), 0.0f}, kNoAux, c.power), c.posts)
            << c.degrees << " " << c.power << " " << c.classId;
    }
    // A request made in advance: a repeat within 20 frames posts again, one
    // 20 frames after it is refused.
    AiTeam* home = game->teams[0];
    BallChase* chase = BallChase::Instance();
    // Kept to be put back at the end, since the rest of the block needs mode 4 together with a
    // running chase and flight state 1.
    const int mode = home->possessionMode;
    home->possessionMode = 4;
    chase->stateFlags |= BallChase::kRunning;
    chase->flightState = 1;
    role->currentRequest = nullptr;
    ASSERT_TRUE(role->PostKickRequest(AiClassId::PAGROUNDPASS, ahead, kNoAux, 0.5f));
    EXPECT_EQ(role->currentRequest->immediate, 0);
    Frames(10);
    EXPECT_TRUE(role->PostKickRequest(AiClassId::PAGROUNDPASS, ahead, kNoAux, 0.5f));
    // This is 29 frames after the first request but 19 after the latest, and it still posts: the
    // wait counts from the last accepted repeat. The next one, a full 20 frames (0.4 s) later, is
    // refused.
    Frames(19);
    EXPECT_TRUE(role->PostKickRequest(AiClassId::PAGROUNDPASS, ahead, kNoAux, 0.5f));
    Frames(20);
    EXPECT_FALSE(role->PostKickRequest(AiClassId::PAGROUNDPASS, ahead, kNoAux, 0.5f));
    home->possessionMode = mode;
    chase->Stop();
}

TEST_F(BallUserRoles, AKnockAheadWaitsNearlyHalfASecondAfterTheLast)
{
    PrPossessor* role = Possess();
    for (const float after : {0.3f, 0.5f}) {
        role->currentRequest = nullptr;
        role->queuedRequest = nullptr;
        role->requestA.Reset();
        role->requestB.Reset();
        // The earlier knock is planted in a request record while both slots are empty, so the
        // handler has to find it by its class and time. An age of 0.3 s blocks the new one, 0.5 s
        // lets it through.
        role->requestB.classId = AiClassId::PAKNOCKAHEAD;
        role->requestB.time = AiNow() - after;
        role->OnKnockAhead(PrBallUser::kVariantA);
        const bool posted = role->currentRequest != nullptr && role->currentRequest->isSkillMove != 0;
        EXPECT_EQ(posted, after > 0.4f) << after;
    }
}

TEST_F(BallUserRoles, TheShotButton)
{
    PrPossessor* role = Possess();
    AiTimer& timer = user->team->shotHoldTimer;
    // Held to full charge in the attacking half: the shot goes at full
    // power, and the release changes nothing.
    Place(user, 10.0f, 0.0f);
    role->OnShot(PrBallUser::kPress);
    EXPECT_EQ(role->chargedKick, PrBallUser::kChargeShot);
    EXPECT_TRUE(timer.IsRunning());
    // The timer started at the press, so this is 0.01 s past full charge.
    SetTime(AiNow() + timer.GetHoldThreshold() + 0.01f);
    role->OnShot(PrBallUser::kHeld);
    ASSERT_NE(role->currentRequest, nullptr);
    EXPECT_EQ(role->currentRequest->isShot, 1);
    EXPECT_FLOAT_EQ(role->currentRequest->power, 1.0f);
    const BallUserRequest* shot = role->currentRequest;
    const float posted = shot->time;
    // The clock moves on so that a request posted again by the release would show a later time.
    Frames(2);
    role->OnShot(PrBallUser::kRelease);
    EXPECT_EQ(role->currentRequest, shot);
    EXPECT_EQ(role->currentRequest->time, posted);
    EXPECT_EQ(role->autoFired, 0);
    // In his own third the same button clears.
    role->currentRequest = nullptr;
    // The press starts no charge here, and the clearance is posted on release. Its power is 1.0
    // although no time passes between the two calls.
    Place(user, -45.0f, 5.0f);
    role->OnShot(PrBallUser::kPress);
    EXPECT_EQ(role->chargedKick, PrBallUser::kChargeNone);
    role->OnShot(PrBallUser::kRelease);
    ASSERT_NE(role->currentRequest, nullptr);
    EXPECT_EQ(role->currentRequest->classId, AiClassId::PADEFENSIVECLEARANCE);
    EXPECT_FLOAT_EQ(role->currentRequest->power, 1.0f);
    EXPECT_EQ(role->currentRequest->fromShotButton, 1);
}

TEST_F(BallUserRoles, TheAirPassButtonCrossesFromTheCrossingZone)
{
    PrPossessor* role = Possess();
    struct Case {
        float x, z;
        int classId;
    };
    // A cross needs a place both far forward and wide: the second row is wide but at halfway, the
    // third forward but central, and both give an air pass.
    const Case cases[] = {{35.0f, -27.0f, AiClassId::PACROSS}, {0.0f, -27.0f, AiClassId::PAAIRPASS},
                          {40.0f, 0.0f, AiClassId::PAAIRPASS}};
    for (const Case& c : cases) {
        Place(user, c.x, c.z);
        role->currentRequest = nullptr;
        role->queuedRequest = nullptr;
        role->OnAirPass(PrBallUser::kPress, 0.0f);
        // Five frames are 0.1 s, matching the hold time handed to the release.
        Frames(5);
        role->OnAirPass(PrBallUser::kRelease, 0.1f);
        ASSERT_NE(role->currentRequest, nullptr) << c.x << " " << c.z;
        EXPECT_EQ(role->currentRequest->classId, c.classId) << c.x << " " << c.z;
        EXPECT_FALSE(user->team->passHoldTimer.IsRunning());
    }
}

TEST_F(BallUserRoles, AComputerDribblerTurningTooFarDecidesAgain)
{
    PrPossessor* role = Possess();
    BallUserBrain* brain = user->ballUserBrain;
    ASSERT_NE(brain, nullptr);
    // The same 20 degree turn is too much at level 0 and accepted at level 2.
    for (const int level : {0, 2}) {
        gMatchData.m_Difficulty = level;
        auto* dribble = new KeepBallOption(brain);
        dribble->moveKind = 1;
        // The option dribbles 5 m straight along x, the way he faces, while his own target below
        // lies 5 m away at 20 degrees to it.
        dribble->target = Vec4{user->position.x + 5.0f, 0.0f, user->position.z, 1.0f};
        Choose(dribble);
        user->facing = Vec4{1.0f, 0.0f, 0.0f, 1.0f};
        const float a = 20.0f * 0.017453292f;
        user->target = Vec4{user->position.x + 5.0f * std::cos(a), 0.0f, user->position.z + 5.0f * std::sin(a), 1.0f};
        // Cleared each round, so any other value afterwards was stamped by this decision.
        brain->turnTime = kUnset;
        role->ActOnBrainDecision();
        EXPECT_EQ(brain->redecide, level == 0 ? 1 : 0) << level;
        EXPECT_EQ(brain->turnTime != kUnset, level == 0) << level;
    }
}

TEST_F(BallUserRoles, APassBehindThePlayerIsABackHeelOfHisFoot)
{
    // The player sees his record as const, but the test has to change the foot in place. Only
    // EXPECTs follow the saved value, and they never leave the function, so the restore at the end
    // is reached.
    auto* record = const_cast<StaticPlayerData*>(user->squadRecord);
    ASSERT_NE(record, nullptr);
    const std::uint8_t saved = record->m_PreferredFoot;
    user->facing = Vec4{1.0f, 0.0f, 0.0f, 1.0f};
    const Vec4 behind{user->position.x - 10.0f, 0.0f, user->position.z, 1.0f};
    for (const int foot : {0, 1}) {
        record->m_PreferredFoot = static_cast<std::uint8_t>(foot);
        EXPECT_EQ(ChooseKickStyle(user, behind, 0), foot != 0 ? 9 : 8) << foot;
        // A target in front must stay out of the back-heel styles 8 and 9, whichever foot he
        // prefers.
        const int ahead = ChooseKickStyle(user, Vec4{user->position.x + 10.0f, 0.0f, user->position.z, 1.0f}, 0);
        EXPECT_TRUE(ahead == 10 || ahead == 11) << foot;
    }
    record->m_PreferredFoot = saved;
}

// ---------------------------------------------------------------- the possessor

TEST_F(BallUserRoles, TheReturnPassOfAOneTwoComesBeforeTheBrainsOption)
{
    AiPlayer* passer = game->teams[0]->players[7];
    Place(passer, 10.0f, 8.0f);
    Place(user, 0.0f, 0.0f);
    TeamPassTracker* tracker = user->team->passTracker;
    // The tracker is filled before Possess, because the new role takes its debt of a return pass
    // from it; set afterwards, kOwesReturn would be missing.
    tracker->passKind = 0;
    tracker->passer = passer;
    tracker->receiver = user;
    PrPossessor* role = Possess();
    ASSERT_NE(role->possessorFlags & PrPossessor::kOwesReturn, 0u);
    Choose(new FixedOption(user->ballUserBrain, BallUserOptionKind::kClearance, 0.9f));
    // Not asked for yet: the brain's option goes on.
    tracker->returnRequested = 0;
    EXPECT_FALSE(role->PlayReturnPass());
    tracker->returnRequested = 1;
    // The brain still has its clearance chosen, so the through pass shows that the return is tried
    // first. Playing it also settles the debt.
    ASSERT_TRUE(role->ActOnDecision());
    EXPECT_EQ(IsA(user->action, AiClassId::PATHROUGHGROUNDPASS), 1);
    EXPECT_EQ(role->possessorFlags & PrPossessor::kOwesReturn, 0u);
}

TEST_F(BallUserRoles, AReceiverOwingAReturnNobodyAsksForPlaysHisOwnOption)
{
    AiPlayer* passer = game->teams[0]->players[7];
    Place(passer, 10.0f, 8.0f);
    Place(user, -40.0f, 0.0f);
    TeamPassTracker* tracker = user->team->passTracker;
    tracker->passKind = 0;
    tracker->passer = passer;
    tracker->receiver = user;
    PrPossessor* role = Possess();
    // No return is requested in this test, so the clearance goes ahead while he still owes the
    // pass.
    Choose(new FixedOption(user->ballUserBrain, BallUserOptionKind::kClearance, 0.9f));
    ASSERT_TRUE(role->ActOnDecision());
    EXPECT_EQ(IsA(user->action, AiClassId::PADEFENSIVECLEARANCE), 1);
    // The tracker's end clears what he owed.
    tracker->Clear(1);
    // The flag sits in the role, yet ending the tracker's pass has to reset it there too.
    EXPECT_EQ(role->possessorFlags & PrPossessor::kOwesReturn, 0u);
}

TEST_F(BallUserRoles, ARoughPassStartsNothing)
{
    PrPossessor* role = Possess();
    Choose(new FixedOption(user->ballUserBrain, BallUserOptionKind::kRoughPass, 1.0f));
    // False together with no action is the normal answer for this option; the runaway-ball test
    // relies on it to keep the computer's player idle.
    EXPECT_FALSE(role->ActOnDecision());
    EXPECT_EQ(user->action, nullptr);
}

// A dive the computer's brain chose in the box is made: a possessor who
// started nothing for it stood on the ball for the rest of the half.
TEST_F(BallUserRoles, AComputerPossessorsDiveOptionGoesDown)
{
    Place(user, 45.0f, 5.0f);
    PrPossessor* role = Possess();
    Choose(new FixedOption(user->ballUserBrain, BallUserOptionKind::kDive, 0.05f));
    ASSERT_TRUE(role->ActOnDecision());
    EXPECT_EQ(IsA(user->action, AiClassId::PADELIBERATEDIVE), 1);
}

TEST_F(BallUserRoles, AHeldChargeFiresFiveFramesAfterItsFullTime)
{
    PrPossessor* role = Possess();
    Place(user, 10.0f, 0.0f);
    AiTimer& timer = user->team->shotHoldTimer;
    role->OnShot(PrBallUser::kPress);
    ASSERT_TRUE(timer.IsRunning());
    const float full = timer.startTime + timer.GetHoldThreshold();
    // Checked 0.08 s and 0.12 s after full charge, either side of the 0.1 s limit, so rounding at
    // the exact frame cannot decide. No release is sent: UpdateControlled alone ends the timer.
    SetTime(full + 4.0f * 0.02f);
    role->UpdateControlled();
    EXPECT_TRUE(timer.IsRunning());
    SetTime(full + 6.0f * 0.02f);
    role->UpdateControlled();
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_GE(timer.endTime, 0.0f);
}

TEST_F(BallUserRoles, TheStickCountsAsSteadyAfterATenthOfASecond)
{
    auto* role = static_cast<CountingPossessor*>(Possess(new CountingPossessor(user)));
    PadInputState pad(0);
    pad.leftStickX = 0.7f;
    user->pad = &pad;
    role->ApplyStickMovement();
    EXPECT_EQ(role->touches, 0);
    // Two steps of 0.06 s: the first stays under a tenth of a second, the second brings the steady
    // time to 0.12 s.
    Frames(3);
    role->ApplyStickMovement();
    EXPECT_EQ(role->touches, 0);
    Frames(3);
    role->ApplyStickMovement();
    EXPECT_EQ(role->touches, 1);
    // The touch speed is 0.8 times the stick's 0.7.
    EXPECT_NEAR(role->lastSpeed, 0.56f, 1e-5f);
    // Turned: steady again only after another tenth.
    pad.leftStickX = 0.0f;
    // A quarter turn at the same deflection, so only the change of direction can restart the wait.
    pad.leftStickZ = 0.7f;
    role->ApplyStickMovement();
    EXPECT_EQ(role->touches, 1);
    user->pad = nullptr;
}

TEST_F(BallUserRoles, ADiveRequestIsThePossessorsAndStartsTheDive)
{
    PrPossessor* role = Possess();
    ASSERT_TRUE(role->PostDiveRequest());
    EXPECT_EQ(role->currentRequest->isDive, 1);
    EXPECT_EQ(role->currentRequest->classId, AiClassId::PADELIBERATEDIVE);
    ASSERT_TRUE(role->StartRequestedAction());
    EXPECT_EQ(IsA(user->action, AiClassId::PADELIBERATEDIVE), 1);
    // Starting the action uses the request up.
    EXPECT_EQ(role->currentRequest, nullptr);
    // Not the possessor: no dive.
    role->currentRequest = nullptr;
    // Only the ball's possessor changes; the role is still his, so the refusal must come from
    // asking the ball.
    game->ball->possessor = game->teams[1]->players[4];
    EXPECT_FALSE(role->PostDiveRequest());
}

// A possessor who stands with no action while his ball runs on (a human
// whose stick stays centred after his control pushed it ahead) lets it go
// loose, so that the chase decides who takes it: one who kept it stood for
// the rest of the half with the ball metres away and nobody going for it.
TEST_F(BallUserRoles, ABallThatRunsAwayFromAPossessorWithNoActionGoesLoose)
{
    struct Case {
        bool human;
        float ahead;  // m from him to the ball
        bool loose;
    };
    // At 6 m both kinds of player lose the ball; the human keeps it at 3 m and the computer at 1
    // m.
    const Case cases[] = {{true, 6.0f, true}, {false, 6.0f, true}, {true, 3.0f, false}, {false, 1.0f, false}};
    PadInputState pad(0);
    for (const Case& c : cases) {
        BallChase::Instance()->Stop();
        Place(user, 0.0f, 0.0f);
        game->PlaceBallAt(Forward(c.ahead, 0.0f));
        PrPossessor* role = Possess();
        // Reset so that kTouchSetLoose afterwards can only come from this update.
        game->ball->touchKind = 0;
        ASSERT_EQ(user->action, nullptr);
        // A rough pass: the computer's option starts nothing, so only the
        // runaway ball can change his possession.
        Choose(new FixedOption(user->ballUserBrain, BallUserOptionKind::kRoughPass, 1.0f));
        user->pad = c.human ? &pad : nullptr;
        if (c.human) {
            role->UpdateControlled();
        } else {
            role->Update();
        }
        EXPECT_EQ(game->GetBallPossessor() == nullptr, c.loose) << c.human << " " << c.ahead;
        EXPECT_EQ(game->ball->touchKind == AiBall::kTouchSetLoose, c.loose) << c.human << " " << c.ahead;
        user->pad = nullptr;
    }
    BallChase::Instance()->Stop();
}

// A pad's player with his stick centred takes a loose ball that lies at his
// feet (nothing hands it to him while he does not steer): one who did not
// stood beside it with everybody else until half time. While he steers the
// chase's hand-over gives it to him, as before.
TEST_F(BallUserRoles, APadsPlayerWithHisStickCentredTakesABallAtHisFeet)
{
    PadInputState pad(0);
    for (const bool steering : {false, true}) {
        BallChase::Instance()->Stop();
        Place(user, 0.0f, 0.0f);
        game->PlaceBallAt(Forward(0.4f, 0.0f));
        game->ball->SetLoose();
        // Stopped again after SetLoose, so no chase can hand him the ball and only his own update
        // acts.
        BallChase::Instance()->Stop();
        auto* role = new PrReceiver(user);
        role->Start();
        ASSERT_EQ(user->role, role);
        ASSERT_EQ(user->action, nullptr);
        pad.leftStickX = steering ? 0.7f : 0.0f;
        user->pad = &pad;
        // The update returns 1 in both cases, so the action, not the result, tells whether he took
        // the ball.
        EXPECT_EQ(role->UpdateControlled(), 1);
        EXPECT_EQ(IsA(user->action, AiClassId::PACONTROL) != 0, !steering) << steering;
        user->pad = nullptr;
        if (user->action != nullptr) {
            // The next round asserts that he has no action, so the control must not outlive this
            // one.
            user->EndAction();
        }
    }
    BallChase::Instance()->Stop();
}
