// The ball in a headless world: possession changes, the touch history,
// launches and deflections, leaving the pitch and the exit search.
#include "foundation/StorableHandlerMaker.h"
#include "match/AiBall.h"
#include "match/IncidentList.h"
#include "match/MatchEventRecords.h"
#include "match/MatchFlowEvents.h"
#include "foundation/EventManager.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/BallPrediction.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/PaOneTime.h"
#include "matchai/onball/ShotOutcomeRecord.h"
#include "matchai/onball/TackleSystem.h"
#include "matchai/team/GsStates.h"
#include "matchai/team/flow/GsDeadBall.h"

#include "AiWorldFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace AiClassId;
using aiworld::WorldTest;

constexpr float kR = AiBall::kRadius;

// A touching or launching action that records what its player hears.
class TouchAction : public PaOneTime {
public:
    TouchAction(AiCharacter* owner, int classId, int* deleted = nullptr) : PaOneTime(owner), m_deleted(deleted)
    {
        SetClass(classId);
    }
    ~TouchAction() override
    {
        if (m_deleted != nullptr) {
            ++*m_deleted;
        }
    }
    void OnPossessionChange(int gained) override { heard.push_back(gained); }

    std::vector<int> heard;

private:
    int* m_deleted;
};

// Hears the shot outcomes.
struct ShotOutcomes {
    ShotOutcomes()
    {
        StorableHandlerMaker::ConstructHandlerImpl(handler, this, &ShotOutcomes::On);
        HandlerList::Add(gEventManager.m_ShotResultEvents, handler);
    }
    ~ShotOutcomes() { HandlerList::Remove(gEventManager.m_ShotResultEvents, handler); }
    void On(const void* e) { records.push_back(*static_cast<const ShotOutcomeRecord*>(e)); }
    int LastCode() const { return records.empty() ? -1 : records.back().code; }

    StorableHandler handler;
    std::vector<ShotOutcomeRecord> records;
};

class BallWorldTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        ball = game->ball;
        ASSERT_NE(ball, nullptr);
    }
    AiPlayer* Player(int team, int slot) { return game->teams[team]->players[slot]; }

    // Normal play, just begun.
    void EnterNormalPlay()
    {
        (new GsNormalPlay(game))->MakeCurrent();
        ASSERT_EQ(game->GetGameStateId(), GSNORMALPLAY);
    }
    BallLaunch Kick(const Vec4& velocity)
    {
        BallLaunch launch;
        ball->body.MakeLaunch(launch, velocity);
        launch.m_BodyState = BallPhysics::kAirborne;
        return launch;
    }
    // A player's action that starts running (so it is his active behaviour)
    // and launches the ball from where it lies.
    TouchAction* LaunchBy(AiPlayer* player, int classId, const Vec4& velocity)
    {
        auto* action = new TouchAction(player, classId);
        ball->Launch(action, Kick(velocity));
        return action;
    }
    // The x sign of end A (where team 0 defends when its end flag is set).
    float EndASign() const { return game->teams[0]->end == 0 ? 1.0f : -1.0f; }

    AiBall* ball = nullptr;
};

TEST_F(BallWorldTest, TheHistoryKeepsTheThreeLatestTouchesNewestFirst)
{
    int deleted = 0;
    TouchAction* touches[4];
    for (int i = 0; i < 4; ++i) {
        touches[i] = new TouchAction(Player(i % 2, 2 + i), PACONTROL, &deleted);
        ball->OnPlayerTouch(touches[i], 1);
    }
    ASSERT_EQ(ball->history.GetCount(), 3);
    EXPECT_EQ(ball->history.At(0), touches[3]);
    EXPECT_EQ(ball->history.At(1), touches[2]);
    EXPECT_EQ(ball->history.At(2), touches[1]);
    EXPECT_EQ(deleted, 1);  // the oldest was released
    EXPECT_EQ(game->GetBallNewestTouch(), touches[3]);
    EXPECT_EQ(game->GetBallNewestTouchExcept(touches[3]), touches[2]);
    EXPECT_EQ(ball->touchKind, AiBall::kTouchPlayer);
    EXPECT_EQ(ball->lastToucher, Player(1, 5));
    EXPECT_EQ(ball->possessor, nullptr);
    EXPECT_EQ(ball->possessionCredit, 1);
    ball->Reset();
    EXPECT_EQ(ball->history.GetCount(), 0);
    EXPECT_EQ(deleted, 4);
    EXPECT_EQ(ball->lastToucher, nullptr);
    EXPECT_EQ(ball->touchTime, AiBall::kUnset);
}

TEST_F(BallWorldTest, PossessionPassesBetweenPlayersAndEveryoneHearsOfIt)
{
    AiPlayer* a = Player(0, 6);
    AiPlayer* b = Player(1, 7);
    auto* aAction = new TouchAction(a, PLAYERACTION);
    auto* bAction = new TouchAction(b, PLAYERACTION);
    a->StartAction(aAction);
    b->StartAction(bAction);
    ASSERT_EQ(a->GetActiveBehaviour(), aAction);
    BallChase* chase = BallChase::Instance();
    chase->stateFlags |= BallChase::kRunning;

    ball->SetPossessor(a, 0);
    EXPECT_EQ(ball->possessor, a);
    EXPECT_EQ(ball->lastToucher, a);
    EXPECT_EQ(ball->lastOutfieldToucher, a);
    EXPECT_EQ(ball->possessionCredit, 0);
    EXPECT_EQ(aAction->heard, std::vector<int>{1});
    // Somebody gaining the ball stops the chase.
    EXPECT_EQ(chase->stateFlags & BallChase::kRunning, 0u);
    EXPECT_EQ(game->lastPossessionTeam, 0);
    EXPECT_EQ(game->IsBallPossessor(a), 1);

    ball->SetPossessor(b, 0);
    EXPECT_EQ(aAction->heard, (std::vector<int>{1, 0}));
    EXPECT_EQ(bAction->heard, std::vector<int>{1});
    EXPECT_EQ(game->lastPossessionTeam, 1);
    EXPECT_EQ(ball->lastToucher, b);

    // A touch that takes no possession: the credit counts it from a free ball.
    ball->SetPossessor(nullptr, 1);
    ball->SetPossessor(a, 1);
    EXPECT_EQ(ball->possessor, nullptr);
    EXPECT_EQ(ball->lastToucher, a);
    EXPECT_EQ(ball->possessionCredit, 1);

    // The keeper's touch leaves the last outfield toucher alone.
    ball->SetPossessor(Player(1, 0), 0);
    EXPECT_EQ(ball->lastToucher, Player(1, 0));
    EXPECT_EQ(ball->lastOutfieldToucher, a);
    a->EndAction();
    b->EndAction();
}

TEST_F(BallWorldTest, AHeldBallKeptByItsHolderOnlyClearsTheExitFlag)
{
    AiPlayer* keeper = Player(0, 0);
    auto* save = new TouchAction(keeper, PAKEEPERSAVE);
    keeper->StartAction(save);
    EXPECT_EQ(ball->IsPossessorChallengeable(), 1);
    game->SetBallHolder(keeper);
    ASSERT_EQ(ball->state, AiBall::kHeld);
    EXPECT_EQ(ball->possessor, keeper);
    EXPECT_EQ(ball->IsPossessorChallengeable(), 0);

    ball->stateFlags |= AiBall::kLeavesPitch;
    const float touch = ball->touchTime;
    const auto heard = save->heard;
    ball->SetPossessor(keeper, 0);
    EXPECT_EQ(ball->stateFlags & AiBall::kLeavesPitch, 0u);
    EXPECT_EQ(ball->possessor, keeper);
    EXPECT_EQ(ball->touchTime, touch);
    EXPECT_EQ(save->heard, heard);

    // Letting go of a held ball drops it; a loose ball is not let go again.
    ball->ReleaseHeld(0);
    EXPECT_EQ(ball->state, AiBall::kLoose);
    EXPECT_EQ(ball->possessor, nullptr);
    EXPECT_NE(ball->body.m_State, BallPhysics::kAtRest);
    const Vec4 released = ball->body.m_Velocity;
    ball->ReleaseHeld(0);
    EXPECT_EQ(ball->body.m_Velocity.x, released.x);
    EXPECT_EQ(ball->body.m_Velocity.y, released.y);
    keeper->EndAction();
}

TEST_F(BallWorldTest, InAShootOutTheReleasedBallLeavesAtTwelveMetresASecond)
{
    AiPlayer* taker = Player(1, 9);
    taker->facing = Vec4{0.6f, 0.5f, 0.8f, 1.0f};
    game->SetBallHolder(taker);
    game->previousStateId = GSPENALTYSHOOTOUT;
    ball->ReleaseHeld(0);
    const Vec4 v = ball->body.m_Velocity;
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.z * v.z), 12.0f, 0.05f);
    EXPECT_NEAR(v.z / v.x, 0.8f / 0.6f, 1e-3f);
}

TEST_F(BallWorldTest, ALaunchNamesItsPlayerAndLeavesNobodyInPossession)
{
    // In open play: a kick-off would clear the ball's touches.
    EnterNormalPlay();
    ball->PlaceAt(Vec4{0.0f, kR, 0.0f, 1.0f});
    EXPECT_EQ(ball->GetFlightPrediction(), nullptr);  // at rest
    AiPlayer* kicker = Player(0, 8);
    ball->SetPossessor(kicker, 0);
    ASSERT_EQ(ball->possessor, kicker);

    // No action, no launch.
    ball->Launch(nullptr, Kick(Vec4{10.0f, 2.0f, 0.0f, 0.0f}));
    EXPECT_EQ(ball->body.m_State, BallPhysics::kAtRest);

    TouchAction* pass = LaunchBy(kicker, PAPASS, Vec4{10.0f, 2.0f, 1.0f, 0.0f});
    EXPECT_EQ(ball->history.Front(), pass);
    EXPECT_EQ(ball->touchKind, AiBall::kTouchLaunched);
    EXPECT_EQ(ball->lastToucher, kicker);
    EXPECT_EQ(ball->possessor, nullptr);
    EXPECT_EQ(ball->flightOwner, nullptr);
    EXPECT_NE(ball->body.m_State, BallPhysics::kAtRest);
    EXPECT_NEAR(ball->travelDirection.x * ball->travelDirection.x + ball->travelDirection.y * ball->travelDirection.y +
                    ball->travelDirection.z * ball->travelDirection.z,
                1.0f, 1e-4f);
    EXPECT_EQ(ball->pending.action, nullptr);
    EXPECT_GT(ball->GetTimeBetweenPredictionPoints(), 0.5f);
    // The time runs to the flight's last sample, whatever lies past it.
    {
        const float between = ball->GetTimeBetweenPredictionPoints();
        ASSERT_LT(ball->body.m_SampleCount, BallTrajectory::kSampleCapacity);
        BallSample& past = ball->body.m_Samples[ball->body.m_SampleCount];
        const BallSample kept = past;
        past.t = 1e19f;
        EXPECT_EQ(ball->GetTimeBetweenPredictionPoints(), between);
        past = kept;
    }

    // One prediction per change of course, however often it is asked for.
    BallPrediction* first = ball->GetFlightPrediction();
    ASSERT_NE(first, nullptr);
    ASSERT_GT(first->GetEntryCount(), 0);
    const std::uint16_t* entries = first->entries;
    EXPECT_EQ(ball->GetFlightPrediction(), first);
    EXPECT_EQ(first->entries, entries);
    // Every third sample from now on, and at most 2.2 s ahead.
    EXPECT_LE(first->GetEntryTimeFromNow(first->GetEntryCount() - 1), 2.2f + 1e-4f);
    Step(5);
    EXPECT_EQ(ball->lastToucher, kicker);
}

TEST_F(BallWorldTest, APendingLaunchIsAppliedByTheFrameStep)
{
    ball->PlaceAt(Vec4{-8.0f, kR, 0.0f, 1.0f});
    // Without an action the pending mark is dropped and nothing flies.
    ball->pending.record = Kick(Vec4{8.0f, 1.0f, 0.0f, 0.0f});
    ball->pending.record.m_Pending = 1;
    Step();
    EXPECT_EQ(ball->pending.record.m_Pending, 0);
    EXPECT_EQ(ball->body.m_State, BallPhysics::kAtRest);

    auto* pass = new TouchAction(Player(0, 6), PAPASS);
    ball->pending.record = Kick(Vec4{8.0f, 1.0f, 0.0f, 0.0f});
    ball->pending.record.m_Pending = 1;
    ball->pending.action = pass;
    Step();
    EXPECT_EQ(ball->history.Front(), pass);
    EXPECT_EQ(ball->lastToucher, Player(0, 6));
    EXPECT_EQ(ball->pending.record.m_Pending, 0);
    EXPECT_EQ(ball->pending.action, nullptr);
    EXPECT_GT(ball->body.m_Position.x, -8.0f);
}

TEST_F(BallWorldTest, ADeflectionTheActionKeepsGivesThePlayerTheBall)
{
    AiPlayer* player = Player(1, 4);
    ball->PlaceAt(Vec4{5.0f, kR, 5.0f, 1.0f});
    auto* control = new TouchAction(player, PACONTROL);
    control->modeWord = 1;
    control->oneTimeFlags |= PaOneTime::kKeepsBallAfterContact;
    ball->LaunchDeflection(control, Kick(Vec4{2.0f, 0.5f, 0.0f, 0.0f}), 0, 0.5f);
    EXPECT_EQ(ball->possessor, player);
    EXPECT_EQ(player->GetRoleId(), PRPOSSESSOR);
    EXPECT_EQ(ball->touchKind, AiBall::kTouchLaunched);
    EXPECT_EQ(ball->history.Front(), control);
    EXPECT_EQ(ball->pending.flags, 0u);

    // A deflection that does not count: no history entry, kind 1, and the
    // ball chase is stopped: the player has it.
    AiPlayer* other = Player(0, 4);
    auto* brush = new TouchAction(other, PACONTROL);
    brush->AddRef();  // the history takes none
    BallChase::Instance()->stateFlags |= BallChase::kRunning;
    ball->LaunchDeflection(brush, Kick(Vec4{-3.0f, 1.0f, 0.0f, 0.0f}), 1, 0.2f);
    EXPECT_EQ(ball->history.Front(), control);
    EXPECT_EQ(ball->touchKind, AiBall::kTouchDeflectedNoCount);
    EXPECT_EQ(ball->lastToucher, other);
    EXPECT_EQ(BallChase::Instance()->stateFlags & BallChase::kRunning, 0u);
    brush->Release();
}

TEST_F(BallWorldTest, TheExitSearchNamesWhereAndHowTheBallLeaves)
{
    const float a = EndASign();
    struct Case {
        const char* what;
        Vec4 start;
        Vec4 velocity;
        int team;
        int kind;
    };
    // Length 103.8 m, width 72.3 m, goal 7.32 m wide.
    const Case cases[] = {
        {"touch line, team 1", {0.0f, kR, 20.0f, 1.0f}, {2.0f, 3.0f, 20.0f, 0.0f}, 1, 2},
        {"touch line, team 0", {10.0f, kR, -20.0f, 1.0f}, {0.0f, 3.0f, -20.0f, 0.0f}, 0, 6},
        {"goal at end A", {a * 40.0f, kR, 0.0f, 1.0f}, {a * 20.0f, 2.0f, 0.5f, 0.0f}, 1, 0},
        {"beside the goal at end A, team 0", {a * 40.0f, kR, 10.0f, 1.0f}, {a * 20.0f, 2.0f, 2.0f, 0.0f}, 0, 7},
        {"beside the goal at end A, team 1", {a * 40.0f, kR, 10.0f, 1.0f}, {a * 20.0f, 2.0f, 2.0f, 0.0f}, 1, 1},
        {"goal at end B, team 0", {-a * 40.0f, kR, 0.0f, 1.0f}, {-a * 20.0f, 2.0f, 0.0f, 0.0f}, 0, 4},
        {"goal at end B, team 1", {-a * 40.0f, kR, 0.0f, 1.0f}, {-a * 20.0f, 2.0f, 0.0f, 0.0f}, 1, 4},
        {"beside the goal at end B, team 0", {-a * 40.0f, kR, -12.0f, 1.0f}, {-a * 20.0f, 2.0f, -2.0f, 0.0f}, 0, 5},
        {"beside the goal at end B, team 1", {-a * 40.0f, kR, -12.0f, 1.0f}, {-a * 20.0f, 2.0f, -2.0f, 0.0f}, 1, 3},
    };
    for (const Case& c : cases) {
        ball->PlaceAt(c.start);
        LaunchBy(Player(c.team, 7), PASHOT, c.velocity);
        EXPECT_NE(ball->stateFlags & AiBall::kLeavesPitch, 0u) << c.what;
        EXPECT_EQ(ball->exitKind, c.kind) << c.what;
        EXPECT_GT(ball->exitTime, AiNow()) << c.what;
        EXPECT_GT(ball->exitSample, 0) << c.what;
    }
    // A ball that stops inside the pitch does not leave it.
    ball->PlaceAt(Vec4{0.0f, kR, 0.0f, 1.0f});
    LaunchBy(Player(0, 7), PAPASS, Vec4{4.0f, 0.5f, 0.0f, 0.0f});
    EXPECT_EQ(ball->stateFlags & AiBall::kLeavesPitch, 0u);
    EXPECT_EQ(ball->exitKind, -1);
    EXPECT_EQ(ball->exitTime, -1.0f);
}

TEST_F(BallWorldTest, LeavingBetweenThePostsIsAGoalAndElsewhereTheBallIsOut)
{
    // Past the kick-off, whose pass would otherwise strike the ball placed.
    ASSERT_GE(StepUntilState(GSNORMALPLAY), 0);
    EnterNormalPlay();
    const float a = EndASign();
    struct Case {
        const char* what;
        Vec4 start;
        Vec4 velocity;
        int incident;
    };
    const Case cases[] = {
        {"under the bar", {-a * 45.0f, kR, 1.0f, 1.0f}, {-a * 18.0f, 1.5f, 0.0f, 0.0f}, 6},
        {"beside the post", {-a * 45.0f, kR, 8.0f, 1.0f}, {-a * 18.0f, 1.5f, 0.0f, 0.0f}, 8},
        {"over the touch line", {0.0f, kR, 30.0f, 1.0f}, {0.0f, 1.0f, 15.0f, 0.0f}, 8},
    };
    // The cases are about where the ball leaves, not about saves: the
    // keeper of the goal shot at stands aside, busy with an action that
    // does nothing.
    AiTeam* defending = game->teams[0]->GetOwnGoal()->goalLineX * -a > 0.0f ? game->teams[0] : game->teams[1];
    AiPlayer* keeper = defending->GetKeeper();
    ASSERT_NE(keeper, nullptr);
    for (const Case& c : cases) {
        // A goal or a ball out stops play: each case starts in normal play
        // with nothing pending.
        IncidentList::Instance()->Clear();
        EnterNormalPlay();
        (new aiworld::CountedAction(keeper))->Start();
        keeper->SetMotionPlan(nullptr);
        keeper->position = Vec4{-a * 50.0f, 0.0f, -25.0f, 1.0f};
        ball->Reset();
        ball->stateFlags = 0;
        ball->lastIncidentKind = 0;
        ball->PlaceAt(c.start);
        AiPlayer* shooter = Player(0, 9);
        LaunchBy(shooter, PASHOT, c.velocity);
        for (int i = 0; i < 150 && (ball->stateFlags & AiBall::kOutOfPlay) == 0; ++i) {
            Step();
        }
        EXPECT_NE(ball->stateFlags & AiBall::kOutOfPlay, 0u) << c.what;
        EXPECT_EQ(ball->lastIncidentKind, c.incident) << c.what;
        EXPECT_EQ(ball->lastIncidentPlayer, shooter) << c.what;
        EXPECT_EQ(ball->lineCrossingPending, 0) << c.what;
        // Out of play it stays, raising nothing more.
        ball->lastIncidentKind = 0;
        Step(3);
        EXPECT_EQ(ball->lastIncidentKind, 0) << c.what;
        keeper->EndAction();
    }
}

TEST_F(BallWorldTest, AThrowInFromOutsideIsNotOutUntilItHasComeBackIn)
{
    ASSERT_GE(StepUntilState(GSNORMALPLAY), 0);
    EnterNormalPlay();
    // The thrower stands beyond the touch line at z = +36.1.
    ball->PlaceAt(Vec4{5.0f, 1.8f, 37.0f, 1.0f});
    game->previousStateId = GSTHROWIN;  // the throw-in has just handed over
    ball->stateFlags = 0;
    LaunchBy(Player(1, 3), PAPASS, Vec4{0.0f, 6.0f, -30.0f, 0.0f});
    EXPECT_NE(ball->stateFlags & AiBall::kWaitForInside, 0u);
    EXPECT_EQ(ball->stateFlags & AiBall::kOutOfPlay, 0u);
    // The first stretch outside (at the thrower's feet) is not the exit:
    // the ball leaves over the far touch line.
    EXPECT_NE(ball->stateFlags & AiBall::kLeavesPitch, 0u);
    EXPECT_LT(ball->exitPosition.z, -36.0f);
    game->previousStateId = GSSTARTOFMATCH;
    for (int i = 0; i < 10; ++i) {
        Step();
        EXPECT_EQ(ball->stateFlags & AiBall::kOutOfPlay, 0u) << i;
    }
    EXPECT_EQ(ball->stateFlags & AiBall::kWaitForInside, 0u);
    EXPECT_EQ(ball->lastIncidentKind, 0);
}

TEST_F(BallWorldTest, AThrowInPlayedBackOutsideBeforeItCameInGoesOutOfPlay)
{
    // The throw strikes a player standing beyond the line and stays outside:
    // play must stop, not wait for a ball that never comes in.
    ASSERT_GE(StepUntilState(GSNORMALPLAY), 0);
    EnterNormalPlay();
    ball->PlaceAt(Vec4{5.0f, 1.8f, 37.0f, 1.0f});
    ball->stateFlags = AiBall::kOutOfPlay;  // as the throw-in state left it
    LaunchBy(Player(1, 3), PAPASS, Vec4{0.0f, 6.0f, -30.0f, 0.0f});
    ASSERT_NE(ball->stateFlags & AiBall::kWaitForInside, 0u);
    ball->stateFlags |= AiBall::kOutOfPlay;
    auto* block = new TouchAction(Player(0, 4), PABALLCOLLISION);
    ball->LaunchDeflection(block, Kick(Vec4{0.0f, 1.0f, 4.0f, 0.0f}), 0, 0.2f);
    EXPECT_EQ(ball->stateFlags & AiBall::kWaitForInside, 0u);
    for (int i = 0; i < 5 && ball->lastIncidentKind != 8; ++i) Step();
    EXPECT_EQ(ball->lastIncidentKind, 8);
    EXPECT_NE(ball->stateFlags & AiBall::kOutOfPlay, 0u);

    // A touch on a ball that has come back in changes nothing.
    ball->stateFlags = AiBall::kOutOfPlay;
    ball->OnPlayerTouch(new TouchAction(Player(0, 5), PACONTROL), 0);
    EXPECT_NE(ball->stateFlags & AiBall::kOutOfPlay, 0u);
}

TEST_F(BallWorldTest, TheGiverIsTheTeamMateOnTheBallJustBeforeItsReceiver)
{
    EnterNormalPlay();
    AiPlayer* a = Player(0, 5);
    AiPlayer* b = Player(0, 7);
    AiPlayer* c = Player(0, 9);
    AiPlayer* opponent = Player(1, 4);
    struct Case {
        const char* what;
        std::vector<AiPlayer*> touches;
        AiPlayer* receiver;
        AiPlayer* giver;
    };
    const Case cases[] = {
        {"a pass, then the receiver's own touches", {a, b, b, b}, b, a},
        {"a one-two back to the first", {a, b, a}, a, b},
        {"the first touch after the history was cleared", {a}, a, nullptr},
        {"won from an opponent", {a, opponent, c}, c, nullptr},
        {"not the latest receiver", {a, b, c}, b, nullptr},
    };
    for (const Case& k : cases) {
        ball->history.Clear();
        for (AiPlayer* p : k.touches) ball->history.Record(new TouchAction(p, PACONTROL));
        EXPECT_EQ(ball->history.GiverTo(k.receiver->id), k.giver != nullptr ? k.giver->id : -1) << k.what;
    }
    ball->history.Clear();
}

TEST_F(BallWorldTest, AThrowThatStaysOutsideIsOutAfterASecond)
{
    ASSERT_GE(StepUntilState(GSNORMALPLAY), 0);
    EnterNormalPlay();
    IncidentList::Instance()->Clear();
    ball->PlaceAt(Vec4{5.0f, 1.8f, 37.0f, 1.0f});
    game->previousStateId = GSTHROWIN;
    // As the dead ball leaves it: out of play until it comes inside.
    ball->stateFlags = AiBall::kOutOfPlay;
    ball->lastIncidentKind = 0;
    AiPlayer* thrower = Player(1, 3);
    // Along the line, never onto the pitch.
    LaunchBy(thrower, PAPASS, Vec4{-3.0f, 1.0f, 0.0f, 0.0f});
    ASSERT_NE(ball->stateFlags & AiBall::kWaitForInside, 0u);
    game->previousStateId = GSSTARTOFMATCH;
    Step(40);
    EXPECT_EQ(ball->lastIncidentKind, 0) << "within its second it may still come in";
    Step(20);
    EXPECT_EQ(ball->lastIncidentKind, 8);
    EXPECT_EQ(ball->lastIncidentPlayer, thrower);
    EXPECT_NE(ball->stateFlags & AiBall::kOutOfPlay, 0u);
    EXPECT_EQ(ball->stateFlags & AiBall::kWaitForInside, 0u);
}

TEST_F(BallWorldTest, ATouchOnAShotIsReportedToTheShotBookkeeping)
{
    ball->PlaceAt(Vec4{30.0f, kR, 0.0f, 1.0f});
    LaunchBy(Player(0, 9), PASHOT, Vec4{15.0f, 2.0f, 0.0f, 0.0f});
    ShotOutcomes heard;
    auto* parry = new TouchAction(Player(1, 0), PAKEEPERSAVE);
    ball->OnPlayerTouch(parry, 1);
    ASSERT_EQ(heard.records.size(), 1u);
    EXPECT_EQ(heard.LastCode(), ShotOutcomeRecord::kKeeperTouch);
    EXPECT_EQ(heard.records[0].shooterId, Player(0, 9)->GetDatabaseId());
    EXPECT_EQ(heard.records[0].team, 0);
    EXPECT_GT(heard.records[0].value, 10.0f);  // the ball's speed
    auto* block = new TouchAction(Player(1, 3), PACONTROL);
    ball->OnPlayerTouch(block, 1);
    EXPECT_EQ(heard.records.size(), 1u);  // the newest touch is no shot any more

    // The woodwork: a shot heading for the goal line it is near.
    LaunchBy(Player(0, 9), PASHOT, Vec4{15.0f, 2.0f, 0.0f, 0.0f});
    ball->OnWoodwork(1);
    EXPECT_EQ(heard.LastCode(), ShotOutcomeRecord::kWoodwork);
    EXPECT_EQ(ball->touchKind, AiBall::kTouchWoodwork);
    EXPECT_EQ(ball->possessionCredit, -1);
    EXPECT_EQ(ball->contactTime, AiNow());
}

TEST_F(BallWorldTest, TheBallRunsThroughTheFramesAndComesToRest)
{
    IntoOpenPlay();
    ball->PlaceAt(Vec4{0.0f, kR, 0.0f, 1.0f});
    LaunchBy(Player(0, 9), PAPASS, Vec4{6.0f, 0.0f, 0.0f, 0.0f});
    float last = ball->body.m_Position.x;
    Step(25);
    EXPECT_GT(ball->body.m_Position.x, last);
    Step(400);
    EXPECT_EQ(ball->body.m_State, BallPhysics::kAtRest);
    EXPECT_GT(ball->timeAtRest, 0.0f);
    EXPECT_EQ(ball->travelDirection.x, 0.0f);
    EXPECT_EQ(ball->GetTimeBetweenPredictionPoints(), -1.0f);
    EXPECT_TRUE(Pitch::Instance()->Contains(ball->body.m_Position, 0, 0.0f));
}

TEST_F(BallWorldTest, AShotOffThePostIsPredictedAfresh)
{
    IntoOpenPlay();
    const Pitch* pitch = Pitch::Instance();
    const float line = pitch->length * 0.5f;
    const float post = pitch->goals[1].goalWidth * 0.5f;
    ball->PlaceAt(Vec4{line - 12.0f, 1.0f, post, 1.0f});
    LaunchBy(Player(0, 9), PASHOT, Vec4{20.0f, 3.0f, 0.0f, 0.0f});
    ASSERT_NE(ball->GetFlightPrediction(), nullptr);
    ShotOutcomes heard;
    int frames = 0;
    while (ball->touchKind != AiBall::kTouchWoodwork && frames < 60) {
        Step();
        ++frames;
    }
    ASSERT_EQ(ball->touchKind, AiBall::kTouchWoodwork);
    EXPECT_EQ(heard.LastCode(), ShotOutcomeRecord::kWoodwork);
    EXPECT_EQ(ball->predictionFlags & AiBall::kPredictionCurrent, 0u);
    BallPrediction* p = ball->GetFlightPrediction();
    ASSERT_NE(p, nullptr);
    ASSERT_GT(p->GetEntryCount(), 1);
    EXPECT_LE(p->GetSampleIndex(p->GetEntryCount() - 1), static_cast<int>(ball->body.m_SampleCount));
    EXPECT_NEAR(p->GetEntryTimeFromNow(0), 0.0f, 0.07f);
    EXPECT_LT(ball->travelDirection.x, 0.0f);  // back off the post
}

// Hears the ball's game events.
struct BallEvents {
    BallEvents()
    {
        StorableHandlerMaker::ConstructHandlerImpl(handler, this, &BallEvents::On);
        HandlerList::Add(gEventManager.m_BallEvents, handler);
    }
    ~BallEvents() { HandlerList::Remove(gEventManager.m_BallEvents, handler); }
    void On(const void* e) { events.push_back(*static_cast<const BallEventRecord*>(e)); }

    StorableHandler handler;
    std::vector<BallEventRecord> events;
};

TEST_F(BallWorldTest, AKeepersTouchIsAnEventUnlessHeBlocks)
{
    BallEvents heard;
    AiPlayer* keeper = Player(1, 0);
    ball->PlaceAt(Vec4{40.0f, kR, 1.0f, 1.0f});
    LaunchBy(Player(0, 9), PAPASS, Vec4{12.0f, 1.0f, 0.0f, 0.0f});
    ball->OnPlayerTouch(new TouchAction(keeper, PAKEEPERSAVE), 1);
    ASSERT_EQ(heard.events.size(), 1u);
    const BallEventRecord& e = heard.events[0];
    EXPECT_EQ(e.code, BallEventRecord::kKeeperTouch);
    EXPECT_EQ(e.playerId, keeper->GetDatabaseId());
    EXPECT_EQ(e.team, 1);
    EXPECT_GT(e.speed, 5.0f);
    EXPECT_EQ(e.towardsGoalLine, 1);  // x > 0 and moving to +x
    // A keeper whose active behaviour is a block raises none; an outfield
    // player's touch neither.
    auto* block = new TouchAction(keeper, PAKEEPERBLOCK);
    keeper->StartAction(block);
    ball->OnPlayerTouch(new TouchAction(keeper, PACONTROL), 1);
    ball->OnPlayerTouch(new TouchAction(Player(1, 4), PACONTROL), 1);
    EXPECT_EQ(heard.events.size(), 1u);
    keeper->EndAction();
}

TEST_F(BallWorldTest, TheExitSearchRunsAgainOnlyWhenStale)
{
    ball->PlaceAt(Vec4{0.0f, kR, 20.0f, 1.0f});
    LaunchBy(Player(1, 7), PAPASS, Vec4{0.0f, 3.0f, 20.0f, 0.0f});
    ASSERT_NE(ball->stateFlags & AiBall::kExitSearched, 0u);
    ASSERT_EQ(ball->exitKind, 2);
    ball->exitKind = -5;
    ball->UpdateIfStale();
    EXPECT_EQ(ball->exitKind, -5);  // up to date: nothing done
    ball->stateFlags &= ~AiBall::kExitSearched;
    ball->UpdateIfStale();
    EXPECT_EQ(ball->exitKind, 2);
}

TEST_F(BallWorldTest, ATackleKnocksTheBallAwayWithoutSpin)
{
    ball->PlaceAt(Vec4{-5.0f, kR, 3.0f, 1.0f});
    ball->body.m_Spin = Vec4{0.0f, 30.0f, 0.0f, 0.0f};
    BallLaunch knock;
    BallPhysics::TackleFlightHelper(knock, ball->body, Vec4{6.0f, 2.5f, -2.0f, 0.0f});
    EXPECT_EQ(knock.m_Kind, BallLaunch::kSimulate);
    EXPECT_FALSE(knock.m_HasTarget);
    EXPECT_EQ(knock.m_Spin.y, 0.0f);
    auto* tackle = new TouchAction(Player(0, 3), PATACKLE);
    ball->Launch(tackle, knock);
    ASSERT_GT(ball->body.m_SampleCount, 10u);
    const Vec4 later = ball->body.GetSamplePosition(10);
    EXPECT_GT(later.x, -5.0f + 0.8f);
    EXPECT_LT(later.z, 3.0f);
    EXPECT_GT(later.y, kR + 0.2f);
    EXPECT_EQ(ball->lastToucher, Player(0, 3));
}

}  // namespace

// Hears the ball-played events.
struct PassesPlayed {
    PassesPlayed()
    {
        StorableHandlerMaker::ConstructHandlerImpl(handler, this, &PassesPlayed::On);
        HandlerList::Add(gEventManager.m_BallPlayedEvents, handler);
    }
    ~PassesPlayed() { HandlerList::Remove(gEventManager.m_BallPlayedEvents, handler); }
    void On(const void* e) { events.push_back(*static_cast<const BallPlayedEvent*>(e)); }

    StorableHandler handler;
    std::vector<BallPlayedEvent> events;
};

// Every pass ends in one ball-played event: a team-mate's touch (arrived),
// an opponent's (lost, the flag set) or play stopping first (lost); the
// passer's own touch leaves it on its way unless he plays the ball anew.
TEST_F(BallWorldTest, EachPassEndsInOneBallPlayedEventByWhatCameOfIt)
{
    EnterNormalPlay();
    const Vec4 kick{10.0f, 0.5f, 0.0f, 0.0f};
    const struct {
        const char* what;
        int passClass;
        int nextTeam, nextSlot;  // -1: play stops
        int type, flag;
    } kCases[] = {
        {"a ground pass to a team-mate", PAGROUNDPASS, 0, 7, 0, 0},
        {"an air pass to a team-mate", PAAIRPASS, 0, 7, 2, 0},
        {"a cross to a team-mate", PACROSS, 0, 7, 4, 0},
        {"a ground pass intercepted", PAGROUNDPASS, 1, 4, 1, 1},
        {"an air pass headed away", PAAIRPASS, 1, 4, 3, 1},
        {"a cross caught", PACROSS, 1, 0, 5, 1},
        {"a pass out of play", PAGROUNDPASS, -1, -1, 1, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        PassesPlayed heard;
        ball->PlaceAt(Vec4{0.0f, kR, 0.0f, 1.0f});
        LaunchBy(Player(0, 9), c.passClass, kick);
        ball->OnPlayerTouch(new TouchAction(Player(0, 9), PACONTROL), 1);  // the passer's own
        EXPECT_TRUE(heard.events.empty());
        if (c.nextTeam >= 0) {
            ball->OnPlayerTouch(new TouchAction(Player(c.nextTeam, c.nextSlot), PACONTROL), 1);
        } else {
            (new GsDeadBall(game))->MakeCurrent();
        }
        ASSERT_EQ(heard.events.size(), 1u);
        const BallPlayedEvent& e = heard.events[0];
        EXPECT_EQ(e.type, c.type);
        EXPECT_EQ(e.flag, c.flag);
        EXPECT_EQ(e.team, 0);
        EXPECT_EQ(e.playerId, Player(0, 9)->GetDatabaseId());
        EXPECT_EQ(e.receiverId, c.nextTeam >= 0 ? Player(c.nextTeam, c.nextSlot)->GetDatabaseId() : -1);
        // Settled once: later touches and stoppages tell nothing more.
        ball->OnPlayerTouch(new TouchAction(Player(1, 5), PACONTROL), 1);
        (new GsDeadBall(game))->MakeCurrent();
        EXPECT_EQ(heard.events.size(), 1u);
        EnterNormalPlay();
    }
    // A passer who plays the ball anew before anyone touched his pass kept
    // it for his team; the new pass goes on.
    PassesPlayed heard;
    LaunchBy(Player(0, 9), PAGROUNDPASS, kick);
    LaunchBy(Player(0, 9), PAAIRPASS, kick);
    ASSERT_EQ(heard.events.size(), 1u);
    EXPECT_EQ(heard.events[0].type, 0);
    ball->OnPlayerTouch(new TouchAction(Player(0, 6), PACONTROL), 1);
    ASSERT_EQ(heard.events.size(), 2u);
    EXPECT_EQ(heard.events[1].type, 2);
}
