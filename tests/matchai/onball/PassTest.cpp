#include "matchai/onball/ContactCandidateCases.h"
#include "matchai/onball/PaAirPass.h"
#include "matchai/onball/PaGroundPass.h"
#include "matchai/onball/RestartKicks.h"
#include "matchai/onball/TeamPassTracker.h"
#include "matchai/onball/BallUserBrain.h"
#include "matchai/onball/PlayerView.h"

#include "anim/ServerSidePlan.h"
#include "gamedata/MatchData.h"
#include "match/AiBall.h"
#include "match/BallInterception.h"
#include "match/BallLaunch.h"
#include "match/AiWorldFixture.h"
#include "match/PlayerAbilities.h"
#include "matchai/team/setpieces/PrRestartTaker.h"
#include "matchai/team/openplay/TeamShape.h"
#include "foundation/EventManager.h"
#include "foundation/StorableHandlerMaker.h"
#include "match/MatchEventRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr float kDeg = 0.017453292f;

float HeadingOf(const Vec4& from, const Vec4& to)
{
    float a = std::atan2(to.z - from.z, to.x - from.x);
    return a < 0.0f ? a + 6.28318531f : a;
}

float Ground(const Vec4& a, const Vec4& b) { return std::hypot(b.x - a.x, b.z - a.z); }

// The goal-kick taker as the restart roles will make him.
class GoalKickTaker : public PrSetPieceTaker {
public:
    explicit GoalKickTaker(AiCharacter* owner) : PrSetPieceTaker(owner) { SetClass(AiClassId::PRGOALKICKTAKER); }
};

class Passes : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        aiworld::WorldTest::SetUp();
        MakeModels();  // a kick meets the ball on its clip's kick event
        IntoOpenPlay();
        passer = game->teams[0]->players[6];
        savedDifficulty = gMatchData.m_Difficulty;
    }
    void TearDown() override
    {
        gMatchData.m_Difficulty = savedDifficulty;
        aiworld::WorldTest::TearDown();
    }
    // Everyone but the passer far behind him (and kept there by their
    // motions once the world runs).
    void ClearTheField()
    {
        for (AiTeam* team : game->teams) {
            for (AiPlayer* p : team->players) {
                if (p != passer) {
                    aiworld::Teleport(p, Vec4{-45.0f, 0.0f, 30.0f, 1.0f});
                    p->velocity = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
                }
            }
        }
    }
    // The passer with the ball at his feet.
    void GiveBall(PaPass& pass) { pass.oneTimeFlags &= ~PaOneTime::kNotPossessor; }

    AiPlayer* passer = nullptr;
    int savedDifficulty = 0;
};

}  // namespace

// ---------------------------------------------------------------- the pass tracker

TEST_F(Passes, TheTrackerCountsQuickPassesAndForgetsAPassAThirdPlayerTouches)
{
    TeamPassTracker* tracker = passer->team->passTracker;
    ASSERT_NE(tracker, nullptr);
    AiPlayer* a = passer;
    AiPlayer* b = passer->team->players[7];
    AiPlayer* c = passer->team->players[8];

    // Nothing tracked: Clear answers -1 and changes nothing.
    tracker->consecutivePasses = 1;
    EXPECT_EQ(tracker->Clear(0), -1);
    EXPECT_EQ(tracker->consecutivePasses, 1);
    EXPECT_FALSE(tracker->IsTracking());
    tracker->consecutivePasses = 0;

    // Three passes each within 5 s of the previous: the third is refused.
    const float starts[] = {10.0f, 12.0f, 16.5f, 30.0f};
    const bool expected[] = {true, true, false, true};
    for (int i = 0; i < 4; ++i) {
        SetMatchTime(starts[i]);
        EXPECT_EQ(tracker->StartPass(0, a, b), expected[i]) << i;
    }
    EXPECT_EQ(tracker->state, TeamPassTracker::kInFlight);

    // The receiver touches, then the passer: complete.
    tracker->OnTouch(b);
    EXPECT_EQ(tracker->state, TeamPassTracker::kReceiverTouched);
    tracker->OnTouch(a);
    EXPECT_EQ(tracker->state, TeamPassTracker::kCompleted);
    EXPECT_FALSE(tracker->IsTracking());
    EXPECT_EQ(tracker->GetReceiver(), nullptr);

    // A third player's touch ends the tracking.
    tracker->StartPass(1, a, b);
    tracker->OnTouch(c);
    EXPECT_FALSE(tracker->IsTracking());
    EXPECT_EQ(tracker->GetPasser(), nullptr);
    // Kinds other than 0 and 1 are not followed by the touches.
    tracker->StartPass(5, a, b);
    tracker->OnTouch(c);
    EXPECT_TRUE(tracker->IsTracking());
    tracker->Clear(1);
}

// ---------------------------------------------------------------- pass actions

TEST_F(Passes, TheReceiverCheckIsThrottledAndRunsOnEvenFramesOnly)
{
    PaGroundPass pass(passer);
    SetMatchTime(30.0f);
    struct Case {
        int kind;
        int mode;
        float since;
        bool due;
    };
    const Case cases[] = {
        {2, 10, 0.14f, false}, {2, 10, 0.15f, true}, {0, 10, 0.29f, false}, {0, 10, 0.3f, true},
        {2, 8, 0.2f, true},    {2, 2, 0.2f, true},   {2, 4, 5.0f, false},   {2, 16, 5.0f, false},
    };
    for (const Case& c : cases) {
        pass.kickKind = c.kind;
        pass.receiverMode = c.mode;
        pass.receiverCheckTime = 30.0f - c.since;
        EXPECT_EQ(pass.ThrottleReceiverCheck(), c.due) << c.kind << " " << c.mode << " " << c.since;
    }
    // A return pass, or another kind's replaced kick motion, is never checked.
    pass.receiverMode = 10;
    pass.receiverCheckTime = 0.0f;
    pass.passFlags = PaPass::kReturnPass;
    EXPECT_FALSE(pass.ThrottleReceiverCheck());
    pass.passFlags = PaPass::kMotionReplaced;
    pass.kickKind = 0;
    EXPECT_FALSE(pass.ThrottleReceiverCheck());
    pass.passFlags = 0;

    // Due, but on an odd frame the receiver update does nothing.
    pass.oneTimeFlags &= ~(PaOneTime::kNoContact | PaOneTime::kTimed);
    MatchClock::Instance()->frames = 1501;
    pass.UpdateReceiver();
    EXPECT_EQ(pass.receiverCheckTime, 0.0f);
    MatchClock::Instance()->frames = 1502;
    pass.UpdateReceiver();
    EXPECT_EQ(pass.receiverCheckTime, 30.0f);
}

// A team-mate's control took the ball off the passer before his kick: the
// pass no longer gives that team-mate the receiver's role, which took his
// possessor's role from him and, once the pass gave up, left him standing
// away from a ball he still possessed, chased by nobody.
TEST_F(Passes, ATeamMateWhoTookTheBallOffThePasserKeepsHisPossessorsRole)
{
    AiPlayer* mate = passer->team->players[7];
    PaGroundPass pass(passer);
    pass.receiver = mate;
    pass.oneTimeFlags &= ~(PaOneTime::kNoContact | PaOneTime::kTimed);
    game->ball->SetPossessor(mate, 0);
    ASSERT_NE(IsA(mate->role, AiClassId::PRPOSSESSOR), 0);
    MatchClock::Instance()->frames = 1502;
    pass.UpdateReceiver();
    EXPECT_NE(IsA(mate->role, AiClassId::PRPOSSESSOR), 0) << mate->role->GetClass()->tag;
    EXPECT_EQ(pass.receiver, nullptr);
    EXPECT_EQ(game->GetBallPossessor(), mate);
}

TEST_F(Passes, KeepOnsideStopsARunAtTheOpponentsLine)
{
    AiPlayer* runner = passer->team->players[9];
    TeamShape* shape = passer->team->GetOpponents()->shape;
    ASSERT_NE(shape, nullptr);
    const float s = -passer->team->GetEndSign();
    const float line = shape->GetPlayerValue() - s;

    // Beyond the line from an onside start: where the run crosses it.
    Vec4 p{line + 5.0f * s, 0.0f, 10.0f, 1.0f};
    EXPECT_EQ(PaPass::KeepOnside(p, Vec4{line - 5.0f * s, 0.0f, 0.0f, 1.0f}, runner), 1);
    EXPECT_NEAR(p.x, line, 1e-4f);
    EXPECT_NEAR(p.z, 5.0f, 1e-4f);
    // Not beyond: unchanged.
    Vec4 q{line - 1.0f * s, 0.0f, 3.0f, 1.0f};
    EXPECT_EQ(PaPass::KeepOnside(q, Vec4{line - 6.0f * s, 0.0f, 0.0f, 1.0f}, runner), 0);
    EXPECT_EQ(q.x, line - 1.0f * s);
    // A start beyond the line is mirrored over it first.
    Vec4 r{line + 4.0f * s, 0.0f, 8.0f, 1.0f};
    EXPECT_EQ(PaPass::KeepOnside(r, Vec4{line + 2.0f * s, 0.0f, 0.0f, 1.0f}, runner), 1);
    EXPECT_NEAR(r.x, line, 1e-4f);
    EXPECT_NEAR(r.z, 8.0f * 2.0f / 6.0f, 1e-4f);
}

TEST(AirPassTime, TablesInterpolateAndHoldToTheirEnds)
{
    const float* low = PaAirPass::kLowTimes;
    const float* high = PaAirPass::kHighTimes;
    struct Case {
        const float* table;
        float d;
        float expected;
    };
    const Case cases[] = {
        {low, 7.5f, 0.825f},   // 0.75 + 0.5 x (0.9 - 0.75)
        {high, 7.5f, 1.3f},    {low, 0.0f, 0.5f},   {low, 45.0f, 2.5f},
        {low, 70.0f, 2.5f},    // beyond the table: its last value, no read past it
        {high, 500.0f, 3.1f},  {low, -3.0f, 0.5f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(PaAirPass::TableTime(c.table, PaAirPass::kTableValues, c.d), c.expected, 1e-5f) << c.d;
    }
    // A row of 14 bands: 70 m is band 14, held to the row's last value.
    float rowA[PaAirPass::kRowValues];
    float rowB[PaAirPass::kRowValues];
    for (int i = 0; i < PaAirPass::kRowValues; ++i) {
        rowA[i] = 0.5f + 0.1f * static_cast<float>(i);
        rowB[i] = 1.0f + 0.1f * static_cast<float>(i);
    }
    const float last = std::round((0.5f * (rowA[13] + rowB[13])) * 50.0f + 0.5f) / 50.0f + 1e-6f;
    EXPECT_NEAR(PaAirPass::RowTime(rowA, rowB, 0.5f, 70.0f), last, 1e-5f);
    EXPECT_NEAR(PaAirPass::RowTime(rowA, rowB, 0.5f, 1000.0f), last, 1e-5f);
    rowB[2] = -1.0f;
    EXPECT_EQ(PaAirPass::RowTime(rowA, rowB, 0.5f, 12.0f), -9e20f);
    // The clearance's rating time.
    EXPECT_NEAR(PaDefensiveClearance::ClearanceTime(10.0f), 1.44f, 1e-6f);
}

TEST_F(Passes, AimSpreadRangesOfOpenPlayAndTheSetPieceTaker)
{
    PaAirPass pass(passer);
    pass.passDirection = pass.aimDirection = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    struct Case {
        bool taker;
        float vision;
        float degrees;
    };
    const Case cases[] = {{false, 0.0f, 10.0f}, {false, 1.0f, 20.0f}, {true, 0.0f, 2.0f}, {true, 1.0f, 5.0f}};
    for (const Case& c : cases) {
        if (c.taker && IsA(passer->role, AiClassId::PRSETPIECETAKER) == 0) {
            (new PrSetPieceTaker(passer))->Start();
        }
        passer->abilities->values[8] = c.vision;
        pass.SetAimSpread(0.5f);
        EXPECT_NEAR(pass.aimSpread, c.degrees * kDeg, 1e-5f) << c.taker << " " << c.vision;
    }
    // The ground form narrows it by the passer's vision.
    PaGroundPass ground(passer);
    ground.passDirection = ground.aimDirection = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    passer->abilities->values[8] = 0.0f;
    ground.SetAimSpread(0.5f);
    EXPECT_NEAR(ground.aimSpread, 2.0f * 0.75f * kDeg, 1e-5f);
    // Backwards from the asked direction the error factor drops.
    passer->abilities->values[8] = 0.5f;
    pass.aimDirection = Vec4{-1.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_NEAR(pass.PassErrorFactor(), 0.0f, 1e-5f);
}

TEST_F(Passes, ContactCandidatesNeedTimeAndReach)
{
    PaGroundPass pass(passer);
    pass.launchTarget = Vec4{passer->position.x + 20.0f, 0.0f, passer->position.z, 1.0f};
    ExpectCandidatesNeedTimeAndReach(pass, passer, [&](const MotionUnit::CServerSidePlan& trial, const Vec4& point,
                                                       float time) {
        // The kick motion meets the ball there and then.
        EXPECT_EQ(trial.GetParam(0), 1);
        EXPECT_EQ(trial.destination.x, point.x);
        EXPECT_NEAR(trial.contactTime, AiNow() + time, 1e-5f);
        EXPECT_EQ(pass.contactPoint.x, point.x);
    });
    // The search takes the listener's accepted candidate and its plan.
    game->PlaceBallAt(Vec4{passer->position.x - 15.0f, 0.0f, passer->position.z + 3.0f, 1.0f});
    BallLaunch kick;
    game->ball->body.MakeLaunch(kick, Vec4{12.0f, 0.0f, -2.0f, 0.0f});
    kick.m_BodyState = BallPhysics::kRolling;
    auto* kicker = new aiworld::CountedAction(game->teams[1]->players[5]);
    kicker->AddRef();
    game->ball->Launch(kicker, kick);
    pass.oneTimeFlags |= PaOneTime::kNotPossessor;
    ASSERT_EQ(pass.PlanBallContact(0), 1);
    ASSERT_NE(pass.plan, nullptr);
    EXPECT_EQ(pass.plan->GetParam(0), 1);
    EXPECT_GT(pass.touchTime, AiNow() + 0.15f);
    game->ResetBall();
    kicker->Release();
}

// ---------------------------------------------------------------- targeting

TEST_F(Passes, APlanlessPassAlongTheTouchLineTurnsSixDegreesAway)
{
    const Pitch* pitch = Pitch::Instance();
    PaGroundPass pass(passer);
    pass.contactPoint = Vec4{0.0f, 0.0f, 0.5f * pitch->width - 3.0f, 1.0f};
    const float a = 10.0f * kDeg;
    Vec4 target;
    pass.ChooseTarget(target, Vec4{std::cos(a), 0.0f, std::sin(a), 0.0f});
    EXPECT_NEAR(HeadingOf(pass.contactPoint, target), 4.0f * kDeg, 1e-4f);
    EXPECT_LE(std::fabs(target.z), 0.5f * pitch->width);
    // The same pass in the middle of the pitch keeps its direction.
    pass.contactPoint = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    pass.ChooseTarget(target, Vec4{std::cos(a), 0.0f, std::sin(a), 0.0f});
    EXPECT_NEAR(HeadingOf(pass.contactPoint, target), a, 1e-4f);
}

TEST_F(Passes, SteerClearOnlyForPlayersMetWithinHalfASecond)
{
    ClearTheField();
    game->PlaceBallAt(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    AiPlayer* opponent = game->teams[1]->players[5];
    // The ball runs at 1.7 x 20 m / 1.7 s = 20 m/s along +x.
    struct Case {
        float along, off;
        int steered;
        bool turned;
    };
    const Case cases[] = {
        {8.0f, 0.8f, 1, false},   // met after 0.4 s beside the line: counts
        {12.0f, 0.8f, 0, false},  // met after 0.6 s: not
        {8.0f, 0.2f, 1, true},    // on the line: the pass turns past him
    };
    for (const Case& c : cases) {
        PaGroundPass pass(passer);
        pass.launchTarget = Vec4{20.0f, 0.0f, 0.0f, 1.0f};
        pass.travelTime = 1.7f;
        opponent->position = Vec4{c.along, 0.0f, c.off, 1.0f};
        pass.SteerClear();
        EXPECT_EQ(pass.steered, c.steered) << c.along << " " << c.off;
        EXPECT_EQ(std::fabs(pass.launchTarget.z) > 0.1f, c.turned) << c.along << " " << c.off;
        EXPECT_NEAR(Ground(Vec4{0.0f, 0.0f, 0.0f, 1.0f}, pass.launchTarget), 20.0f, 1e-3f);
    }
}

TEST_F(Passes, ANearNewTargetKeepsTheKickMotion)
{
    ClearTheField();
    game->PlaceBallAt(passer->position);
    for (const float shift : {0.4f, 0.6f}) {
        PaGroundPass pass(passer);
        GiveBall(pass);
        pass.launchTarget = Vec4{passer->position.x + 15.0f, 0.0f, passer->position.z, 1.0f};
        ASSERT_EQ(pass.BuildKickMotion(0.0f), 1);
        const MotionUnit::CServerSidePlan* before = pass.plan;
        const Vec4 q{pass.launchTarget.x, 0.0f, pass.launchTarget.z + shift, 1.0f};
        EXPECT_EQ(pass.ApplyNewTarget(q, nullptr, nullptr, 9e20f), 1);
        EXPECT_EQ(pass.launchTarget.z, q.z);
        EXPECT_EQ(pass.plan == before, shift < 0.5f) << shift;
        EXPECT_EQ((pass.passFlags & PaPass::kMotionReplaced) != 0, shift >= 0.5f) << shift;
    }
}

TEST_F(Passes, AGoalKickTargetEndsAMetreOutsideThePenaltyArea)
{
    const PitchPenaltyArea* area = passer->team->GetOwnGoalPoint();
    ASSERT_NE(area, nullptr);
    const float s = area->frontLineX > 0.0f ? 1.0f : -1.0f;
    const Vec4 from{area->frontLineX + s * 10.0f, 0.0f, 2.0f, 1.0f};
    struct Case {
        Vec4 target;
        bool moves;
    };
    const Case cases[] = {
        {{area->frontLineX + s * 4.0f, 0.0f, 6.0f, 1.0f}, true},
        {{area->frontLineX + s * 1.0f, 0.0f, 18.0f, 1.0f}, true},
        {{area->frontLineX - s * 10.0f, 0.0f, 0.0f, 1.0f}, false},
    };
    for (const Case& c : cases) {
        Vec4 t = c.target;
        PaPass::PushOutOfArea(*area, from, t);
        EXPECT_FALSE(area->Contains(t, 0, 0.0f));
        if (!c.moves) {
            EXPECT_EQ(t.x, c.target.x);
            continue;
        }
        // On the line from the kick, and 1 m back along it lies the area's
        // edge (its front line or a side line).
        const float len = Ground(from, c.target);
        const Vec4 u{(c.target.x - from.x) / len, 0.0f, (c.target.z - from.z) / len, 0.0f};
        EXPECT_NEAR(u.x * (t.z - from.z) - u.z * (t.x - from.x), 0.0f, 1e-3f);
        const Vec4 back{t.x - u.x, 0.0f, t.z - u.z, 1.0f};
        const bool onFront = std::fabs(back.x - area->frontLineX) < 1e-3f;
        const bool onSide = std::fabs(std::fabs(back.z) - std::fabs(area->halfWidth)) < 1e-3f;
        EXPECT_TRUE(onFront || onSide) << back.x << " " << back.z;
    }
}

TEST_F(Passes, DirectionScatterByDifficulty)
{
    ClearTheField();
    AiPlayer* mate = passer->team->players[9];
    mate->position = Vec4{passer->position.x + 20.0f, 0.0f, passer->position.z, 1.0f};
    game->PlaceBallAt(passer->position);
    struct Case {
        int level;
        float limit;
        bool wide;
    };
    const Case cases[] = {{0, 30.0f, true}, {2, 0.1f, false}, {3, 0.1f, false}};
    for (const Case& c : cases) {
        gMatchData.m_Difficulty = c.level;
        float widest = 0.0f;
        for (int i = 0; i < 40; ++i) {
            PaGroundPass pass(passer);
            GiveBall(pass);
            pass.PlanToReceiver(mate, mate->position, 0.5f);
            const float turn = std::fabs(std::atan2(pass.aimDirection.z, pass.aimDirection.x));
            widest = std::fmax(widest, turn);
        }
        EXPECT_LE(widest, c.limit * kDeg + 1e-5f) << c.level;
        EXPECT_EQ(widest > 5.0f * kDeg, c.wide) << c.level;
    }
}

// ---------------------------------------------------------------- restart kicks

TEST_F(Passes, RestartKicks)
{
    // A corner's kick motion, air pass or cross, aims at (+-35, 0, 0) on
    // the ball's side whatever the pass target.
    AiGame::SetGameState(game, static_cast<AiGameState*>(AiClassRegistry::Create(AiClassId::GSCORNER, game)));
    for (const float side : {1.0f, -1.0f}) {
        game->PlaceBallAt(Vec4{side * 52.0f, 0.0f, 33.0f, 1.0f});
        PaSetPieceAirPass corner(passer);
        PaSetPieceCross cross(passer);
        for (PaPass* kick : {static_cast<PaPass*>(&corner), static_cast<PaPass*>(&cross)}) {
            kick->launchTarget = Vec4{side * 45.0f, 0.0f, 5.0f, 1.0f};
            ASSERT_EQ(RestartKick::KickMotion(*kick, 0.0f, 10), 1);
            EXPECT_EQ(kick->plan->kickTarget.x, side * RestartKick::kCornerAimX);
            EXPECT_EQ(kick->plan->kickTarget.z, 0.0f);
        }
    }
    // The restart cross is a cross in the restart's far, high mode, aimed
    // at its point with a flight time of its own rows.
    {
        game->PlaceBallAt(Vec4{52.0f, 0.0f, 33.0f, 1.0f});
        PaSetPieceCross cross(passer);
        EXPECT_EQ(cross.GetClassId(), AiClassId::PASETPIECECROSS);
        EXPECT_NE(IsA(&cross, AiClassId::PACROSS), 0);
        EXPECT_EQ(cross.crossStyle, PaSetPieceCross::kRestartMode);
        EXPECT_EQ(cross.oneTimeFlags & (PaOneTime::kNotPossessor | PaOneTime::kPreview | PaOneTime::kPrepare), 0u);
        ASSERT_EQ(cross.PlanToPoint(nullptr, Vec4{44.0f, 0.0f, 2.0f, 1.0f}), 1);
        EXPECT_EQ(cross.launchTarget.x, 44.0f);
        const float d = std::hypot(44.0f - cross.contactPoint.x, 2.0f - cross.contactPoint.z);
        EXPECT_NEAR(cross.travelTime, cross.TravelTime(d), 1e-5f);
        EXPECT_GT(cross.travelTime, 0.5f);
    }
    IntoOpenPlay();

    // The thrower holds the ball until he throws it.
    game->PlaceBallAt(passer->position);
    PaThrowIn* throwIn = new PaThrowIn(passer);
    throwIn->AddRef();
    throwIn->Start();
    throwIn->Update();
    EXPECT_EQ(game->ball->state, AiBall::kHeld);
    EXPECT_EQ(game->GetBallPossessor(), passer);
    throwIn->End();
    throwIn->Release();

    // A goal kick's distance range is 20 to 65 m.
    (new GoalKickTaker(passer))->Start();
    PaGoalKick goalKick(passer);
    EXPECT_EQ(goalKick.targetRange[0], 20.0f);
    EXPECT_EQ(goalKick.targetRange[1], 65.0f);
    EXPECT_EQ(goalKick.secondRange[1], 65.0f);
    // The restarts count the taker as having the ball.
    EXPECT_EQ(goalKick.oneTimeFlags & (PaOneTime::kNotPossessor | PaOneTime::kPreview | PaOneTime::kPrepare), 0u);
}

TEST(ThrowInRating, TheQuadraticTermWithoutADivisorIsItsOffset)
{
    EXPECT_NEAR(RestartKick::QuadraticRating(4.0f, 8.0f, 1.0f), 3.0f, 1e-6f);
    EXPECT_EQ(RestartKick::QuadraticRating(4.0f, 0.0f, 1.5f), 1.5f);
    EXPECT_TRUE(std::isfinite(RestartKick::QuadraticRating(1e3f, 0.0f, 0.0f)));
}

// Each launched pass with a play code tells the play list its kick: a pass
// at nobody has no receiver; one without a play code tells nobody.
namespace {
std::vector<PlayEventRecord> g_Plays;
void OnPlay(const void* record) { g_Plays.push_back(*static_cast<const PlayEventRecord*>(record)); }
}  // namespace

TEST_F(Passes, ThePlayListHearsEachPassWithAPlayCode)
{
    StorableHandler handler;
    StorableHandlerMaker::ConstructFunctionHandler(handler, &OnPlay);
    HandlerList::Add(gEventManager.m_KickEvents, handler);
    AiPlayer* mate = passer->team->players[7];
    struct Case {
        int code;
        AiPlayer* receiver;
    } cases[] = {{-1, nullptr}, {-1, mate}, {3, nullptr}, {5, mate}};
    for (const Case& c : cases) {
        g_Plays.clear();
        PaGroundPass pass(passer);
        pass.motionCode = c.code;
        pass.receiver = c.receiver;
        pass.contactPoint = Vec4{10.0f, 0.0f, 5.0f, 1.0f};
        pass.launchTarget = Vec4{22.0f, 0.0f, 10.0f, 1.0f};  // 13 m on
        pass.travelTime = 2.0f;
        pass.AfterLaunch();
        if (c.code == -1) {
            EXPECT_TRUE(g_Plays.empty());
            continue;
        }
        ASSERT_EQ(g_Plays.size(), 1u) << c.code;
        const PlayEventRecord& r = g_Plays[0];
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.player, passer->GetDatabaseId());
        EXPECT_EQ(r.side, passer->team->index);
        EXPECT_EQ(r.distance, 13);
        EXPECT_EQ(r.noReceiver, c.receiver == nullptr ? 1 : 0);
        EXPECT_EQ(r.receiver, c.receiver == nullptr ? -1 : c.receiver->GetDatabaseId());
        EXPECT_EQ(r.origin.x, 10.0f);
        EXPECT_EQ(r.target.x, 22.0f);
        EXPECT_FLOAT_EQ(r.kickSpeed, 6.5f);
    }
    HandlerList::Remove(gEventManager.m_KickEvents, handler);
}
