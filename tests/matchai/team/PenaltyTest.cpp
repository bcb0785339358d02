// The penalty: the shot zones and the stick, the power meter, the
// computer's miss rates, the keeper's guess, wrong dives and sidesteps, the
// players kept out of the area and off the arc, the spot.
#include "gamedata/MatchData.h"
#include "match/AiWorldFixture.h"
#include "match/AiRandom.h"
#include "matchai/onball/BallChase.h"
#include "matchai/team/GsStates.h"
#include "matchai/team/setpieces/PenaltyRoles.h"
#include "support/NetworkMatchDouble.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;

// A stick pushed at the angle (degrees, 90 up, measured as the zones are).
Vec4 StickAt(float degrees)
{
    const float a = degrees * kPi / 180.0f;
    return Vec4{std::cos(a), 0.0f, -std::sin(a), 0.0f};
}

TEST(PenaltyZones, TheStickPicksTheZone)
{
    struct Case {
        const char* what;
        Vec4 stick;
        int zone;
    };
    const Case cases[] = {
        {"dead zone", {0.1f, 0.0f, -0.1f, 0.0f}, 1},
        {"straight up", StickAt(90.0f), 1},
        {"straight down", StickAt(270.0f), 1},
        {"left", StickAt(180.0f), 4},
        {"left 4 degrees low", StickAt(184.0f), 4},
        {"left 5 degrees low", StickAt(185.0f), 3},
        {"left and up", StickAt(135.0f), 5},
        {"right", StickAt(0.0f), 7},
        {"right 4 degrees low", StickAt(356.0f), 7},
        {"right 5 degrees low", StickAt(355.0f), 6},
        {"right and up", StickAt(45.0f), 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StickToShotZone(c.stick), c.zone) << c.what;
    }
}

TEST(PenaltyMeter, AccuracyOverTheNeedlesRange)
{
    struct Case {
        float v;
        int missed;
        float accuracy;
    };
    // Band 45..55.
    const Case cases[] = {
        {50.0f, 0, 1.0f}, {47.5f, 0, 0.5f}, {45.0f, 1, 0.0f}, {55.0f, 1, 0.0f},
        {0.0f, 1, 1.0f},  {100.0f, 1, 1.0f}, {22.5f, 1, 0.5f},
    };
    for (const Case& c : cases) {
        int missed = -1;
        EXPECT_NEAR(PrPenaltyTaker::MeterAccuracy(c.v, 45.0f, 55.0f, &missed), c.accuracy, 1e-5f) << c.v;
        EXPECT_EQ(missed, c.missed) << c.v;
    }
}

TEST(PenaltyMeter, TheWidestMissIsTwoMetresWide)
{
    // Error 1 in zone 7 at the +x goal: 2 m past the post.
    const Vec4 t = PrPenaltyTaker::ZoneTarget(7, 1, 1.0f, 0.0f, 51.9f, 7.32f, 2.34f, 1.0f);
    EXPECT_NEAR(t.z, 3.66f + 2.0f, 1e-4f);
    // Zone 3 at the -x goal is mirrored; a kept shot stays in its range.
    const Vec4 u = PrPenaltyTaker::ZoneTarget(3, 0, 0.0f, 0.5f, -51.9f, 7.32f, 2.34f, 1.0f);
    EXPECT_NEAR(u.z, 2.25f, 1e-4f);
    EXPECT_NEAR(u.x, -51.4f, 1e-4f);
    // Over the bar from the centre.
    const Vec4 o = PrPenaltyTaker::ZoneTarget(1, 1, 0.5f, 0.5f, 51.9f, 7.32f, 2.34f, 1.0f);
    EXPECT_NEAR(o.y, 2.34f + 1.0f + 0.4f, 1e-4f);
}

TEST(PenaltyMeter, BandAndSpeedFromComposureAndLevel)
{
    PrPenaltyTaker taker(nullptr);
    taker.SetUpMeter(0.5f, 1.0f, 1, false);
    EXPECT_FLOAT_EQ(taker.m_BandLow, 40.0f);
    EXPECT_FLOAT_EQ(taker.m_BandHigh, 60.0f);
    EXPECT_FLOAT_EQ(taker.m_MeterSpeed, 1.0f + 4.0f * (1.0f - 0.75f));
    // Against a human keeper the level helps nobody.
    taker.SetUpMeter(0.5f, 0.0f, 0, true);
    EXPECT_FLOAT_EQ(taker.m_MeterSpeed, 3.0f);
    // The needle bounces off the ends.
    taker.m_MeterValue = 99.0f;
    taker.m_MeterDirection = 1.0f;
    taker.MoveNeedle(0.02f);
    EXPECT_FLOAT_EQ(taker.m_MeterValue, 100.0f);
    EXPECT_FLOAT_EQ(taker.m_MeterDirection, -1.0f);
}

TEST(PenaltyComputer, MissRatesFallFromFortyToTenPercent)
{
    AiRandom::SeedGlobals(11);
    const int n = 4000;
    int best = 0;
    int worst = 0;
    for (int i = 0; i < n; ++i) {
        best += PrPenaltyTaker::DrawMiss(1.0f, 1.0f, 1.0f, 1.0f);
        worst += PrPenaltyTaker::DrawMiss(0.0f, 0.0f, 0.0f, 0.0f);
    }
    EXPECT_NEAR(best / static_cast<float>(n), 0.10f, 0.02f);
    EXPECT_NEAR(worst / static_cast<float>(n), 0.40f, 0.03f);
}

class PenaltyWorld : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        keeperPlayer = game->teams[0]->players[0];
        keeper = new PrPenaltyKeeper(keeperPlayer);
    }
    void TearDown() override
    {
        delete keeper;
        WorldTest::TearDown();
    }
    AiPlayer* keeperPlayer = nullptr;
    PrPenaltyKeeper* keeper = nullptr;
};

TEST_F(PenaltyWorld, AHumanKeepersGuessByTheStick)
{
    struct Case {
        const char* what;
        Vec4 stick;
        int shot;
        int right;
        int dive;
    };
    const Case cases[] = {
        {"low left on a high left shot: wrong", StickAt(200.0f), 4, 0, 3},
        {"high left pair: right, dives to the shot", StickAt(135.0f), 4, 1, 4},
        {"centre on a centre shot", Vec4{0.0f, 0.0f, 0.0f, 0.0f}, 2, 1, 1},
        {"centre on a side shot", Vec4{0.0f, 0.0f, 0.0f, 0.0f}, 6, 0, 1},
        {"low right on low right", StickAt(300.0f), 6, 1, 6},
        {"high right on high left", StickAt(10.0f), 5, 0, 7},
    };
    for (const Case& c : cases) {
        keeper->m_ShotZone = c.shot;
        EXPECT_EQ(keeper->MatchStickZone(c.stick), c.right) << c.what;
        EXPECT_EQ(keeper->m_DiveZone, c.dive) << c.what;
    }
}

TEST_F(PenaltyWorld, WrongDivesNeverGoToTheShotsZone)
{
    AiRandom::SeedGlobals(5);
    for (int shot = 0; shot < 9; ++shot) {
        for (int i = 0; i < 50; ++i) {
            keeper->m_ShotZone = shot;
            keeper->ChooseWrongDive();
            const int d = keeper->m_DiveZone;
            if (IsCentralZone(shot)) {
                EXPECT_GE(d, 3) << shot;
                EXPECT_LE(d, 8) << shot;
            } else {
                EXPECT_FALSE(IsCentralZone(d)) << shot;
                // Same side only at the other height.
                const bool sameSide = IsLeftZone(d) == IsLeftZone(shot);
                if (sameSide) {
                    EXPECT_NE((d == 3 || d == 6), (shot == 3 || shot == 6)) << shot << " " << d;
                }
            }
        }
    }
}

TEST_F(PenaltyWorld, ADiveToTheOtherSideIsAFullDive)
{
    struct Case {
        int dive;
        int shot;
        int missed;
        bool committed;
    };
    const Case cases[] = {
        {3, 7, 0, true}, {3, 4, 0, false}, {4, 3, 0, false}, {4, 8, 0, true},
        {1, 1, 1, true}, {1, 1, 0, false}, {6, 7, 0, false}, {8, 5, 0, true},
    };
    for (const Case& c : cases) {
        keeper->m_DiveZone = c.dive;
        keeper->m_ShotZone = c.shot;
        keeper->m_ShotMissed = c.missed;
        EXPECT_EQ(keeper->IsCommittedDive(), c.committed) << c.dive << " " << c.shot;
    }
}

TEST_F(PenaltyWorld, TheKeepersSidestepsStayNearTheMiddleOfHisLine)
{
    const Vec4 g{51.9f, 0.0f, 0.0f, 1.0f};
    struct Case {
        const char* what;
        float stick;
        Vec4 keeperAt;
        int d;
    };
    const Case cases[] = {
        {"small stick: none", 0.1f, {51.9f, 0.0f, 0.0f, 1.0f}, -1},
        {"free near the middle", 1.0f, {51.9f, 0.0f, 0.3f, 1.0f}, 1},
        // At +x, direction 1 steps towards +z.
        {"no farther out", 1.0f, {51.9f, 0.0f, 0.7f, 1.0f}, -1},
        {"back towards the middle", -1.0f, {51.9f, 0.0f, 0.7f, 1.0f}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PrPenaltyKeeper::SidestepDirection(c.stick, c.keeperAt, g), c.d) << c.what;
    }
    // In the world: a reversal passes through a stop, and a new step after
    // a stop waits 0.2 s.
    keeperPlayer->position = Vec4{0.5f * Pitch::Instance()->length, 0.0f, 0.0f, 1.0f};
    keeper->m_StepTime = 0.0f;
    EXPECT_EQ(keeper->Sidestep(1.0f, 0.1f), -1);
    EXPECT_EQ(keeper->Sidestep(1.0f, 0.25f), 1);
    EXPECT_EQ(keeper->Sidestep(-1.0f, 0.3f), -1);
    EXPECT_EQ(keeper->Sidestep(-1.0f, 0.35f), -1);
    EXPECT_EQ(keeper->Sidestep(-1.0f, 0.55f), 0);
}

TEST(PenaltyPlayers, KeptOutOfTheAreaAndOffTheArc)
{
    const float front = 35.2925f;
    const float side = 19.8828f;
    const float spot = 40.9375f;
    struct Case {
        const char* what;
        Vec4 in;
        int answer;
        float x;
        float z;
    };
    const Case cases[] = {
        {"outside and clear", {20.0f, 0.0f, 5.0f, 1.0f}, 1, 20.0f, 5.0f},
        {"in the area: 0.2 m out of its front edge", {45.0f, 0.0f, 15.0f, 1.0f}, 0, 35.0925f, 15.0f},
        {"on the arc: straight out to 9.6012 m", {33.0f, 0.0f, 0.0f, 1.0f}, 0, spot - 9.6012f, 0.0f},
        {"the other end", {-45.0f, 0.0f, -15.0f, 1.0f}, 1, -45.0f, -15.0f},
    };
    for (const Case& c : cases) {
        Vec4 p = c.in;
        EXPECT_EQ(TrPenalty::ClampOutsideArea(p, 1, front, side, spot), c.answer) << c.what;
        EXPECT_NEAR(p.x, c.x, 1e-3f) << c.what;
        EXPECT_NEAR(p.z, c.z, 1e-3f) << c.what;
    }
}

TEST(PenaltySpot, TheBallIsPutOnTheSpot)
{
    const Vec4 near = GsPenalty::SpotFor(Vec4{40.9f, 0.0f, 0.1f, 1.0f}, 40.9375f);
    EXPECT_FLOAT_EQ(near.x, 40.9f);  // within 0.15 m: kept
    EXPECT_FLOAT_EQ(near.z, 0.1f);
    const Vec4 far = GsPenalty::SpotFor(Vec4{38.0f, 0.0f, 3.0f, 1.0f}, 40.9375f);
    EXPECT_FLOAT_EQ(far.x, 40.9375f);
    EXPECT_FLOAT_EQ(far.z, 0.0f);
    EXPECT_NEAR(far.y, 0.108f, 1e-6f);
}

}  // namespace

namespace {

// A penalty for the away side at the home goal.
void StartPenalty(AiGame* game)
{
    AiTeam* kicking = game->teams[1];
    const PitchPenaltyArea* area = game->teams[0]->GetOwnGoalPoint();
    game->PlaceBallAt(Vec4{area->penaltyMarkX, 0.0f, 0.0f, 1.0f});
    auto* penalty = static_cast<GsSetPiece*>(AiClassRegistry::Create(AiClassId::GSPENALTY, game));
    penalty->SetTeam(kicking);
    penalty->useBallPosition = 1;
    AiGame::SetGameState(game, penalty);
}

TEST_F(PenaltyWorld, AComputerPenaltyIsStruckAfterFourSecondsAndTheKeeperDives)
{
    ASSERT_GE(StepUntilState(AiClassId::GSNORMALPLAY), 0);
    AiTeam* kicking = game->teams[1];
    const PitchPenaltyArea* area = game->teams[0]->GetOwnGoalPoint();
    StartPenalty(game);
    Step(2);
    ASSERT_EQ(game->GetGameStateId(), AiClassId::GSPENALTY);
    EXPECT_FLOAT_EQ(game->GetBallPosition().x, area->penaltyMarkX);
    const TrSetPiece* role = TrSetPiece::Of(kicking);
    ASSERT_NE(role, nullptr);
    ASSERT_NE(role->taker, nullptr);
    EXPECT_EQ(role->taker->GetRoleId(), AiClassId::PRPENALTYTAKER);
    AiPlayer* defendingKeeper = game->teams[0]->players[0];
    EXPECT_EQ(defendingKeeper->GetRoleId(), AiClassId::PRPENALTYKEEPER);
    // Everybody else outside the area and off the arc.
    Step(10);
    for (AiTeam* team : game->teams) {
        for (AiPlayer* p : team->players) {
            if (p == role->taker || p->IsKeeper() != 0) continue;
            Vec4 t = p->target;
            EXPECT_EQ(TrPenalty::ClampOutsideArea(t, 0, area->frontLineX, area->halfWidth, area->penaltyMarkX), 1)
                << p->GetId() << " at " << t.x << "," << t.z;
        }
    }
    int frames = 0;
    for (; frames < 400 && game->GetGameStateId() == AiClassId::GSPENALTY; ++frames) {
        Step();
    }
    EXPECT_EQ(game->GetGameStateId(), AiClassId::GSNORMALPLAY);
    EXPECT_GT(frames, 180);
    const AiPlayerAction* kick = game->GetBallNewestTouch();
    ASSERT_NE(kick, nullptr);
    EXPECT_EQ(kick->GetClassId(), AiClassId::PASETPIECESHOT);
    // Nobody may start after the ball for a second after the kick.
    if (const BallChase* chase = BallChase::Instance()) {
        EXPECT_GT(chase->startTime, AiNow() + 0.8f);
        EXPECT_LT(chase->startTime, AiNow() + 1.0f);
        EXPECT_EQ(BallChase::GetActiveChaser(), nullptr);
    }
    // The keeper keeps his role past the hand-over until he has reacted:
    // then he saves or dives.
    Step(10);
    const AiCharacterBehaviour* active = defendingKeeper->GetActiveBehaviour();
    EXPECT_TRUE(IsA(active, AiClassId::PAONETIME) != 0) << (active != nullptr ? active->GetClassId() : -1);
}

}  // namespace

namespace {

TEST_F(PenaltyWorld, AHumanShotAtTheBandsCentreGoesWhereTheStickPoints)
{
    ASSERT_GE(StepUntilState(AiClassId::GSNORMALPLAY), 0);
    StartPenalty(game);
    Step(60);
    ASSERT_EQ(game->GetGameStateId(), AiClassId::GSPENALTY);
    TrSetPiece* role = TrSetPiece::Of(game->teams[1]);
    ASSERT_NE(role, nullptr);
    ASSERT_EQ(role->phase, 0);
    auto* taker = static_cast<PrPenaltyTaker*>(role->taker->role);
    ASSERT_EQ(taker->GetClassId(), AiClassId::PRPENALTYTAKER);
    taker->m_MeterValue = 0.5f * (taker->m_BandLow + taker->m_BandHigh);
    ASSERT_EQ(taker->Shoot(StickAt(135.0f)), 1);
    EXPECT_EQ(taker->m_ShotZone, 5);
    EXPECT_EQ(taker->m_Missed, 0);
    // Both sides' roles hold the committed zone; the keeper reads it.
    EXPECT_EQ(static_cast<TrPenalty*>(role)->m_ShotZone, 5);
    TrSetPiece* other = TrSetPiece::Of(game->teams[0]);
    EXPECT_EQ(static_cast<TrPenalty*>(other)->m_ShotZone, 5);
    EXPECT_EQ(role->phase, 1);
    // A second press changes nothing: one kick.
    EXPECT_EQ(taker->Shoot(StickAt(0.0f)), 0);
    EXPECT_EQ(taker->m_ShotZone, 5);
}

TEST_F(PenaltyWorld, TheKeeperLeavesABallThatWillNotLeaveThePitch)
{
    // He saw the kick a reaction time ago, but the ball lies still on the
    // spot: no save, no dive (a kick that reaches the goal is the test
    // above).
    ASSERT_GE(StepUntilState(AiClassId::GSNORMALPLAY), 0);
    const PitchPenaltyArea* area = keeperPlayer->team->GetOwnGoalPoint();
    game->PlaceBallAt(Vec4{area->penaltyMarkX, 0.0f, 0.0f, 1.0f});
    keeper->m_Armed = 1;
    keeper->m_ShotZone = 4;
    keeper->m_ShotMissed = 0;
    keeper->m_KickSeenTime = AiNow() - 0.2f;
    keeper->m_DiveZone = 1;
    keeper->DecideDive();
    EXPECT_EQ(keeper->m_Armed, 0);  // he has had his look
    // No guess made (a guess, right or wrong, names a zone other than 1
    // against a shot into zone 4), nothing started.
    EXPECT_EQ(keeper->m_DiveZone, 1);
    EXPECT_EQ(keeperPlayer->action, nullptr);
}

TEST_F(PenaltyWorld, ANetworkTakerWhoDoesNotShootMissesDownTheMiddle)
{
    ASSERT_GE(StepUntilState(AiClassId::GSNORMALPLAY), 0);
    StartPenalty(game);
    // Past the pad-less taker's 3 s, short of the computer's 4 s kick.
    Step(160);
    TrSetPiece* role = TrSetPiece::Of(game->teams[1]);
    ASSERT_NE(role, nullptr);
    ASSERT_EQ(role->phase, 0);
    auto* taker = static_cast<PrPenaltyTaker*>(role->taker->role);
    ASSERT_EQ(taker->GetClassId(), AiClassId::PRPENALTYTAKER);
    ASSERT_GT(taker->GetTimeActive(), PrPenaltyTaker::kPadlessTimeOut);
    const int network = gMatchData.m_NetworkGame;
    gMatchData.m_NetworkGame = 1;
    testsupport::NetworkMatchDouble manager;
    manager.penaltyValue = 40.0f;
    taker->UpdateControlled();
    // The needle went on from the shared value and was sent.
    EXPECT_NEAR(taker->m_MeterValue, 40.0f + 1.2f * taker->m_MeterSpeed, 1e-3f);
    EXPECT_EQ(manager.penaltySent, 1);
    // Then time ran out: a miss down the middle, committed and struck; the
    // meter's sending stops with the kick.
    EXPECT_EQ(manager.penaltySyncActive, 0);
    EXPECT_EQ(taker->m_ShotZone, 1);
    EXPECT_EQ(taker->m_Missed, 1);
    EXPECT_EQ(role->phase, 1);
    EXPECT_EQ(static_cast<TrPenalty*>(role)->m_ShotMissed, 1);
    EXPECT_EQ(taker->m_MeterShown, 0);
    EXPECT_EQ(game->teams[1]->players.size() > 0 && role->taker->action != nullptr, true);
    gMatchData.m_NetworkGame = network;
}

}  // namespace
