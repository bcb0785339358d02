// Marking and the default roles over the demo teams: the away team defends,
// home's central midfielder holds the ball.
#include "gamedata/MatchData.h"
#include "gamedata/StaticTeamData.h"
#include "match/AiPlayer.h"
#include "match/MatchClock.h"
#include "match/Pitch.h"
#include "match/PlayerAbilities.h"
#include "matchai/onball/PaControl.h"
#include "matchai/onball/PaTackle.h"
#include "matchai/onball/TeamMarking.h"
#include "matchai/team/MarkingAssignment.h"
#include "matchai/team/PrDefault.h"
#include "matchai/team/PrMarker.h"
#include "matchai/team/openplay/PlayerFormation.h"
#include "matchai/team/openplay/TeamTactics.h"

#include "OpenPlayFixture.h"

#include "matchai/onball/BallChase.h"

#include <algorithm>
#include <cmath>

namespace {

class MarkingTest : public openplaytest::DemoTeamsWorld {
protected:
    void SetUp() override
    {
        openplaytest::DemoTeamsWorld::SetUp();
        home = game->teams[0];
        away = game->teams[1];
        holder = home->players[6];
        GiveBall(home, 0.0f, 0.0f);
        game->ball->possessor = holder;
        // The holder keeps the ball: the chase of the kick-off pass is over.
        BallChase::Instance()->Stop();
        table = away->marking;
        table->ballOpponent = holder;
        savedDifficulty = gMatchData.m_Difficulty;
        // Defenders in the defending shape.
        for (AiPlayer* p : away->players) {
            if (p->IsKeeper() == 0) {
                p->StartRoleOfClass(AiClassId::PRDEFAULTDEF);
                p->formation->SetVariant(0);
            }
        }
    }
    void TearDown() override
    {
        gMatchData.m_Difficulty = savedDifficulty;
        away->pads.clear();
        openplaytest::DemoTeamsWorld::TearDown();
    }
    // No marks and no role waiting to start.
    void ClearMarks()
    {
        for (AiPlayer* p : away->players) {
            if (p->marking != nullptr) {
                p->marking->ForgetMark();
            }
            delete p->deferredRole;
            p->deferredRole = nullptr;
        }
    }
    MarkingAssignment* M(int i) { return away->players[i]->marking; }
    // A human controller in the team (the pad itself is never read here).
    void AddHuman() { away->pads.push_back(reinterpret_cast<PadInputState*>(this)); }
    void Hold(MarkingAssignment* m, AiPlayer* opponent, int mode)
    {
        m->mark = opponent;
        m->markIndex = table->IndexOf(opponent);
        m->mode = mode;
    }
    void SetThreat(const AiPlayer* opponent, float threat) { table->entries[table->IndexOf(opponent)].threat = threat; }

    AiTeam* home = nullptr;
    AiTeam* away = nullptr;
    AiPlayer* holder = nullptr;
    TeamMarking* table = nullptr;
    int savedDifficulty = 0;
};

TEST_F(MarkingTest, KeepCurrentMarkByModeBallHolderAndHumanTeam)
{
    AiPlayer* offBall = home->players[9];
    struct Case {
        int mode;
        bool onBall;
        bool human;
        bool presser;  // a team-mate already presses the mark
        int mode2;     // -1: released
    };
    const Case cases[] = {
        {0, true, true, false, -1},  {0, true, false, false, 0},  {0, false, false, false, 2},
        {1, false, false, false, -1}, {1, true, true, false, 1},  {1, true, false, false, 0},
        {2, true, true, false, 1},   {2, true, false, false, 0},  {2, true, false, true, 1},
        {2, false, false, false, 2},  {4, true, false, false, 0},
    };
    for (const Case& c : cases) {
        ClearMarks();
        away->pads.clear();
        if (c.human) {
            AddHuman();
        }
        AiPlayer* mark = c.onBall ? holder : offBall;
        if (c.presser) {
            Hold(M(3), mark, 0);
        }
        Hold(M(2), mark, c.mode);
        M(2)->KeepCurrentMark();
        EXPECT_EQ(M(2)->GetMode(), c.mode2) << c.mode << c.onBall << c.human << c.presser;
        EXPECT_EQ(M(2)->GetMark(), c.mode2 < 0 ? nullptr : mark) << c.mode << c.onBall << c.human;
    }
}

TEST_F(MarkingTest, WantedMarkersByThreatAndSkill)
{
    table->markThreshold = 0.5f;
    struct Case {
        float threat;
        int skill;
        bool raised;
        int wanted;
    };
    const Case cases[] = {
        {0.56f, 1, true, 2}, {0.54f, 1, true, 1}, {0.46f, 1, false, 2}, {0.44f, 1, false, 1}, {0.9f, 0, true, 1},
    };
    for (const Case& c : cases) {
        gMatchData.m_Difficulty = c.skill;
        SetThreat(holder, c.threat);
        EXPECT_EQ(M(2)->WantedMarkers(holder, c.raised), c.wanted) << c.threat << " " << c.skill;
    }
    AddHuman();
    gMatchData.m_Difficulty = 3;
    SetThreat(holder, 1.0f);
    EXPECT_EQ(M(2)->WantedMarkers(holder, true), 1);
}

TEST_F(MarkingTest, TakeBallHolderPressesWithTheBetterMarker)
{
    const int i = table->IndexOf(holder);
    // A threat worth two markers.
    gMatchData.m_Difficulty = 1;
    table->markThreshold = 0.5f;
    for (const bool playerBetter : {false, true}) {
        // Taking a mark rescores the man's threat: set it again each time.
        SetThreat(holder, 1.0f);
        ClearMarks();
        Hold(M(3), holder, 2);
        M(3)->opponents[i] = {playerBetter ? 0.3f : 0.7f, 0.5f, 1};
        M(2)->opponents[i] = {0.5f, 0.5f, 1};
        ASSERT_TRUE(M(3)->CanTakeMark(holder));
        EXPECT_TRUE(M(2)->TakeBallHolder(holder));
        EXPECT_EQ(M(2)->GetMode(), playerBetter ? 0 : 1);
        EXPECT_EQ(M(3)->GetMode(), playerBetter ? 1 : 0);
    }
    // Worth one marker: the better marker already on him keeps him alone.
    gMatchData.m_Difficulty = 0;
    ClearMarks();
    Hold(M(3), holder, 0);
    M(3)->opponents[i] = {0.7f, 0.5f, 1};
    M(2)->opponents[i] = {0.5f, 0.5f, 1};
    EXPECT_FALSE(M(2)->TakeBallHolder(holder));
    EXPECT_EQ(M(2)->GetMark(), nullptr);
}

TEST_F(MarkingTest, MarkCostWeighsGoalSideAndTheOtherMarker)
{
    const Vec4 goal{Pitch::Instance()->goals[away->end & 1].goalLineX, 0.0f, 0.0f, 1.0f};
    const float towardGoal = goal.x > 0.0f ? 1.0f : -1.0f;
    AiPlayer* opponent = home->players[9];
    opponent->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    const int i = table->IndexOf(opponent);
    MarkingAssignment* m = M(2);
    // Five metres goal-side, then five metres behind him.
    away->players[2]->position = Vec4{5.0f * towardGoal, 0.0f, 0.0f, 1.0f};
    m->ComputeMarkCost(i, opponent);
    const float goalSide = m->GetMarkCost(i);
    const float alone = m->GetMarkPriority(i);
    away->players[2]->position = Vec4{-5.0f * towardGoal, 0.0f, 0.0f, 1.0f};
    m->ComputeMarkCost(i, opponent);
    EXPECT_NEAR(goalSide - m->GetMarkCost(i), 0.4f, 1e-4f);
    EXPECT_TRUE(m->IsCurrent(i));
    // A goal-side team-mate already marks him: the pair is less urgent.
    away->players[2]->position = Vec4{5.0f * towardGoal, 0.0f, 0.0f, 1.0f};
    away->players[3]->position = Vec4{3.0f * towardGoal, 0.0f, 0.0f, 1.0f};
    Hold(M(3), opponent, 2);
    M(3)->opponents[i].suitability = 1.0f;
    m->ComputeMarkCost(i, opponent);
    EXPECT_NEAR(alone - m->GetMarkPriority(i), 0.3f, 1e-4f);
    // 25 m or more away: no distance term.
    away->players[2]->position = Vec4{0.0f, 0.0f, 30.0f, 1.0f};
    const float far = (m->ComputeMarkCost(i, opponent), m->GetMarkCost(i));
    away->players[2]->position = Vec4{0.0f, 0.0f, 26.0f, 1.0f};
    m->ComputeMarkCost(i, opponent);
    EXPECT_NEAR(m->GetMarkCost(i), far, 1e-3f);
}

TEST_F(MarkingTest, MarkDistanceByModeThreatAndPositioning)
{
    AiPlayer* me = away->players[2];
    MarkingAssignment* m = M(2);
    struct Case {
        int mode;
        float c;  // threat x DefensivePositioning
        bool human;
        float d;
    };
    const Case cases[] = {
        {4, 1.0f, false, 1.5f}, {4, 0.0f, false, 3.0f}, {0, 0.0f, false, 4.5f}, {0, 1.0f, false, 1.0f},
        {1, 0.0f, false, 5.5f}, {1, 0.0f, true, 10.0f}, {2, 0.5f, false, 5.0f}, {3, 1.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        away->pads.clear();
        if (c.human) {
            AddHuman();
        }
        me->abilities->values[17] = 1.0f;
        SetThreat(holder, c.c);
        Hold(m, holder, c.mode);
        EXPECT_NEAR(m->MarkDistance(), c.d, 1e-5f) << c.mode << " " << c.c;
    }
    // A mode-4 target stands the mark distance goal-side of the standing mark.
    holder->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    holder->velocity = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    holder->motionHistory = MotionHistory(holder, 0.1f);
    SetThreat(holder, 0.0f);
    Hold(m, holder, 4);
    m->ComputeTarget();
    EXPECT_NEAR(std::hypot(m->GetMarkingTarget().x, m->GetMarkingTarget().z), 3.0f, 0.05f);
}

TEST_F(MarkingTest, PressingMarkerClosesInToTwoMetresBetweenLoAndHi)
{
    gMatchData.m_Difficulty = 1;
    AiPlayer* me = away->players[2];
    me->abilities->values[11] = 0.5f;  // lo 10 s, hi 30 s
    Hold(M(2), holder, 0);
    holder->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    const Vec4 start{6.0f, 0.0f, 0.0f, 1.0f};
    struct Case {
        float held;
        float r;
    };
    for (const Case c : {Case{5.0f, 6.0f}, Case{10.0f, 6.0f}, Case{20.0f, 4.0f}, Case{30.0f, 2.0f}, Case{60.0f, 2.0f}}) {
        game->ball->touchChangeTime = MatchClock::GetClockTime() - c.held;
        const Vec4 t = M(2)->CloseIn(start);
        EXPECT_NEAR(t.x, c.r, 0.02f) << c.held;
    }
    // At the lowest skill setting without a human nobody closes in.
    gMatchData.m_Difficulty = 0;
    EXPECT_NEAR(M(2)->CloseIn(start).x, 6.0f, 1e-5f);
}

TEST_F(MarkingTest, DefenceLineLimitWithTheOffsetRedrawnEveryThreeSeconds)
{
    MarkingAssignment* m = M(2);
    const float s = away->GetEndSign();
    TeamTactics* tactics = away->tactics;
    const int shape = TacticalMode::IsAttacking(tactics->mode.mode) ? 1 : 0;
    tactics->depths.depth[shape][0] = s * 30.0f;
    PutBall(0.0f, 0.0f);
    m->depthOffset = 1.0f;
    // Deeper than the line: onto the line plus the offset; shallower stays.
    EXPECT_NEAR(m->LimitToDefenceLine(Vec4{s * 40.0f, 0.0f, 3.0f, 1.0f}).x, s * 30.0f + 1.0f, 1e-4f);
    EXPECT_NEAR(m->LimitToDefenceLine(Vec4{s * 20.0f, 0.0f, 3.0f, 1.0f}).x, s * 20.0f, 1e-4f);
    // The ball deeper than the line moves the line to the ball.
    PutBall(s * 35.0f, 0.0f);
    EXPECT_NEAR(m->LimitToDefenceLine(Vec4{s * 40.0f, 0.0f, 3.0f, 1.0f}).x, s * 35.0f + 1.0f, 1e-4f);
    // The offset is drawn in [-1.5, 1.5) by the player in focus, at most
    // every 3 s. The holder keeps the ball: it is no loose ball to chase.
    game->ball->possessor = holder;
    BallChase::Instance()->Stop();
    Hold(m, holder, 2);
    float last = m->depthOffset;
    int draws = 0;
    for (int f = 0; f < 50 * 7; ++f) {
        table->ballOpponent = holder;
        m->Update();
        EXPECT_GE(m->depthOffset, -1.5f);
        EXPECT_LT(m->depthOffset, 1.5f);
        if (m->depthOffset != last) {
            ++draws;
            last = m->depthOffset;
        }
        Step();
    }
    EXPECT_GE(draws, 2);
    EXPECT_LE(draws, 3);
}

TEST_F(MarkingTest, SideOffsetWindowsAndSides)
{
    MarkSideOffset::ComputePitchConstants(100.0f, 60.0f);
    AiPlayer* opponent = home->players[9];
    const float so = home->GetEndSign();
    StaticPlayerData record = *opponent->squadRecord;
    const StaticPlayerData* saved = opponent->squadRecord;
    opponent->squadRecord = &record;
    // Deep in his own half (zone 2) the window is [-B, B] = [-7.5, 7.5] in
    // his attacking frame.
    struct Case {
        float zPrime;
        int foot;
        bool fresh;
        int side;
    };
    const Case cases[] = {
        {10.0f, 0, true, 0}, {-10.0f, 0, true, 2}, {0.0f, 1, true, 2}, {0.0f, 0, true, 0}, {0.0f, 1, false, 0},
    };
    for (const Case& c : cases) {
        record.m_PreferredFoot = static_cast<std::uint8_t>(c.foot);
        if (c.fresh) {
            MarkSideOffset::Forget();
        } else {
            // Decided as 0 on the left, then back inside the window.
            opponent->position = Vec4{so * 30.0f, 0.0f, -so * 10.0f, 1.0f};
            MarkSideOffset::UpdateSide(opponent);
        }
        opponent->position = Vec4{so * 30.0f, 0.0f, -so * c.zPrime, 1.0f};
        EXPECT_EQ(MarkSideOffset::UpdateSide(opponent), c.side) << c.zPrime << " " << c.foot << " " << c.fresh;
    }
    // The offset is square to the team-marking direction, 0.5 m at the goal
    // and reversed when covering.
    MarkSideOffset side(away->players[2]);
    record.m_PreferredFoot = 0;
    opponent->position = Vec4{so * 30.0f, 0.0f, -so * 10.0f, 1.0f};
    const Vec4 press = side.Compute(opponent, false, 0.0f, Vec4{1.0f, 0.0f, 0.0f, 0.0f});
    const Vec4 cover = side.Compute(opponent, true, 0.0f, Vec4{1.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_NEAR(press.z, -0.5f, 1e-5f);
    EXPECT_NEAR(cover.z, 0.5f, 1e-5f);
    EXPECT_NEAR(press.x, 0.0f, 1e-5f);
    opponent->squadRecord = saved;
    if (const Pitch* pitch = Pitch::Instance()) {
        MarkSideOffset::ComputePitchConstants(pitch->length, pitch->width);
    }
}

TEST_F(MarkingTest, MarkerMovementStates)
{
    const PrMarker::Tunables saved = PrMarker::ms_Tunables;
    PrMarker::ms_Tunables = {0.25f, 0.5625f, 0.390625f, 0.8f, 1.2f};
    AiPlayer* me = away->players[2];
    PrMarker role(me);
    MarkingAssignment* m = M(2);
    // Mark distance 5: R = 6, R^2 = 36; first decision at 36 x 0.390625.
    m->markDistance = 5.0f;
    role.UpdateMoveState(36.0f * 0.39f);
    EXPECT_EQ(role.moveState, role.standVariant);
    role.moveState = -1;
    role.UpdateMoveState(36.0f * 0.40f);
    EXPECT_EQ(role.moveState, 0);
    // Within 0.5 s nothing changes, then running turns to side-stepping
    // below R^2 x to^2.
    role.UpdateMoveState(1.0f);
    EXPECT_EQ(role.moveState, 0);
    Step(26);
    role.UpdateMoveState(36.0f * 0.24f);
    EXPECT_EQ(role.moveState, role.standVariant);
    Step(26);
    role.UpdateMoveState(36.0f * 0.55f);
    EXPECT_EQ(role.moveState, role.standVariant);
    role.UpdateMoveState(36.0f * 0.57f);
    EXPECT_EQ(role.moveState, 0);
    // With R x from no more than 1 m a runner never side-steps: 1.2 x 0.75
    // x 1.1 = 0.99.
    m->markDistance = 1.1f;
    Step(26);
    role.UpdateMoveState(0.0f);
    EXPECT_EQ(role.moveState, 0);
    PrMarker::ms_Tunables = saved;
}

// A marker whose man stands still reaches his marking point and stays on
// it: the side-step heads for the point, not for the man.
TEST_F(MarkingTest, MarkerSettlesOnHisMarkingPoint)
{
    ClearMarks();
    AiPlayer* me = away->players[2];
    AiPlayer* man = home->players[9];
    const float s = away->GetEndSign();
    // The man in the other half, where no defence line limits the point.
    // He has stood there a while: his motion history says so.
    for (int f = 0; f < 60; ++f) {
        aiworld::Teleport(man, Vec4{-s * 20.0f, 0.0f, 10.0f, 1.0f});
        Step();
    }
    ClearMarks();
    aiworld::Teleport(me, Vec4{-s * 20.0f, 0.0f, 2.0f, 1.0f});
    M(2)->SetMark(man, MarkingAssignment::kMarkOffBall);
    // He starts 4 m on the far side of the man from his point and must get
    // round him to the goal side.
    const Vec4 t0 = M(2)->GetMarkingTarget();
    const float l = std::hypot(man->position.x - t0.x, man->position.z - t0.z);
    ASSERT_GT(l, 1.0f);
    aiworld::Teleport(me, Vec4{man->position.x + (man->position.x - t0.x) / l * 4.0f, 0.0f,
                               man->position.z + (man->position.z - t0.z) / l * 4.0f + 1.0f, 1.0f});
    me->StartDeferredRole();
    ASSERT_EQ(me->GetRoleId(), AiClassId::PRMARKER);
    // The table's turn held away from him: he keeps this mark and only moves.
    table->setPieceMode = 1;
    table->turn = 0;
    float worst = 0.0f;
    for (int f = 0; f < 250; ++f) {
        aiworld::Teleport(man, Vec4{-s * 20.0f, 0.0f, 10.0f, 1.0f});
        Step();
        ASSERT_EQ(M(2)->GetMark(), man) << f;
        const Vec4 t = M(2)->GetMarkingTarget();
        const float d = std::hypot(t.x - me->position.x, t.z - me->position.z);
        if (f >= 150) {
            worst = std::max(worst, d);
        }
    }
    EXPECT_LT(worst, 1.0f);
    table->setPieceMode = 0;
}

// Marks stay put: a player who marks one man is not taken off him for
// another nobody marks, and letting a man go drops the current-mark bonus
// from his score.
TEST_F(MarkingTest, AssignedMarkersAreFreePlayersAndScoresForgetTheOldMark)
{
    ClearMarks();
    AiPlayer* first = home->players[9];
    AiPlayer* second = home->players[10];
    const int i1 = table->IndexOf(first);
    const int i2 = table->IndexOf(second);
    const float s = away->GetEndSign();
    for (AiPlayer* p : away->players) {
        p->position = Vec4{-s * 30.0f, 0.0f, -30.0f, 1.0f};
    }
    first->position = Vec4{s * 20.0f, 0.0f, 10.0f, 1.0f};
    second->position = Vec4{s * 20.0f, 0.0f, 14.0f, 1.0f};
    // Player 2 marks the first man and stands nearest the second; player 3
    // is free a little farther off.
    away->players[2]->position = Vec4{s * 23.5f, 0.0f, 12.0f, 1.0f};
    away->players[3]->position = Vec4{s * 26.0f, 0.0f, 17.0f, 1.0f};
    Hold(M(2), first, MarkingAssignment::kMarkOffBall);
    // Long without the ball: every opponent is threatening enough.
    table->lastPossession = AiNow() - 100.0f;
    table->setPieceMode = 0;
    table->active = true;
    table->turn = i2;
    table->updatedThisFrame = false;
    table->Update();
    EXPECT_EQ(M(2)->GetMark(), first);
    EXPECT_EQ(M(3)->GetMark(), second);
    // Letting the first man go recomputes his score without the bonus.
    M(2)->ComputeMarkCost(i1, first);
    const float held = M(2)->GetMarkPriority(i1);
    SetThreat(second, 0.99f);
    M(2)->SetMark(second, MarkingAssignment::kMarkOffBall);
    EXPECT_NEAR(M(2)->GetMarkPriority(i1), held - 0.05f, 1e-4f);
    // Taking (and refreshing) a mark rescores the man's threat.
    EXPECT_NEAR(table->GetThreat(second), table->ThreatScore(second), 1e-6f);
    SetThreat(second, 0.99f);
    M(2)->Refresh();
    EXPECT_NEAR(table->GetThreat(second), table->ThreatScore(second), 1e-6f);
    EXPECT_LT(table->GetThreat(second), 0.9f);
}

TEST_F(MarkingTest, CanTakeMarkByActiveBehaviourAndShape)
{
    AiPlayer* me = away->players[2];
    EXPECT_TRUE(me->marking->CanTakeMark(home->players[9]));
    EXPECT_FALSE(me->marking->CanTakeMark(away->players[3]));
    EXPECT_FALSE(away->players[0]->marking != nullptr && away->players[0]->marking->CanTakeMark(holder));
    // In the attacking shape only the ball holder.
    me->formation->SetVariant(1);
    EXPECT_FALSE(me->marking->CanTakeMark(home->players[9]));
    EXPECT_TRUE(me->marking->CanTakeMark(holder));
    me->formation->SetVariant(0);
    ASSERT_TRUE(me->StartRoleOfClass(AiClassId::PRDEFAULTATT));
    EXPECT_FALSE(me->marking->CanTakeMark(home->players[9]));
}

TEST(DefaultRoleMove, SpeedFactorByAvoidanceState)
{
    EXPECT_NEAR(PrDefault::MoveSpeedFactor(TeamMateAvoid::kStand, 5.0f), 0.75f, 1e-6f);
    EXPECT_NEAR(PrDefault::MoveSpeedFactor(TeamMateAvoid::kStand, 1.0f), 0.5f, 1e-6f);
    EXPECT_NEAR(PrDefault::MoveSpeedFactor(TeamMateAvoid::kStand, 9.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(PrDefault::MoveSpeedFactor(TeamMateAvoid::kNone, 1.0f), 1.0f, 1e-6f);
}

TEST_F(MarkingTest, DefaultAttackerRefreshesAtMostEveryThirdFrameAwayFromBallEvents)
{
    PrDefaultAtt role(home->players[9]);
    game->ball->touchTime = AiNow() - 10.0f;
    int refreshes[12] = {};
    for (int& r : refreshes) {
        r = role.RefreshGate() ? 1 : 0;
        Step();
        game->ball->touchTime = AiNow() - 10.0f;
    }
    const int expected[12] = {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0};
    for (int f = 0; f < 12; ++f) {
        EXPECT_EQ(refreshes[f], expected[f]) << f;
    }
    EXPECT_EQ(role.moveNow, 0);
    // Two frames after a touch: none.
    Step(3);
    game->ball->touchTime = AiNow() - 2.0f * AiFrameTime();
    EXPECT_FALSE(role.RefreshGate());
    game->ball->touchTime = AiNow() - 3.0f * AiFrameTime();
    EXPECT_TRUE(role.RefreshGate());
    EXPECT_EQ(role.moveNow, 1);
}

TEST_F(MarkingTest, MoveToRequestsNothingForATargetWithinOneMetre)
{
    AiPlayer* me = home->players[9];
    PrDefaultAtt role(me);
    const Vec4 a{me->position.x + 10.0f, 0.0f, me->position.z, 1.0f};
    role.MoveTo(a);
    EXPECT_NEAR(role.lastRequested.x, a.x, 1e-5f);
    role.MoveTo(Vec4{a.x + 0.9f, 0.0f, a.z, 1.0f});
    EXPECT_NEAR(role.lastRequested.x, a.x, 1e-5f);
    role.MoveTo(Vec4{a.x + 1.1f, 0.0f, a.z, 1.0f});
    EXPECT_NEAR(role.lastRequested.x, a.x + 1.1f, 1e-5f);
}

}  // namespace

namespace {

TEST_F(MarkingTest, AfterTheKeepersGoalKickMovementStaysOutOfTheArea)
{
    const Pitch* pitch = Pitch::Instance();
    AiPlayer* keeper = away->players[0];
    AiPlayer* me = home->players[9];
    const PitchPenaltyArea& area = pitch->penaltyAreas[0];
    const float sx = area.frontLineX >= 0.0f ? 1.0f : -1.0f;
    const float f = std::fabs(area.frontLineX);
    const float h = std::fabs(area.halfWidth);
    PrDefaultAtt role(me);
    PutBall(sx * (f + 5.0f), 0.0f);
    game->ball->lastToucher = keeper;
    keeper->lastActionId = 112;
    game->previousStateId = AiClassId::GSGOALKICK;
    struct Case {
        float x, z;    // wanted end point, |x| from the centre line, z across
        float ex, ez;  // where it ends (unchanged when outside the grown area)
    };
    const Case cases[] = {
        {f + 3.0f, 2.0f, f - 0.5f, 2.0f},
        {f + 3.0f, h + 0.3f, f + 3.0f, h + 0.5f},
        {f - 1.0f, 2.0f, f - 1.0f, 2.0f},
        {f + 3.0f, h + 0.7f, f + 3.0f, h + 0.7f},
    };
    for (const Case& c : cases) {
        me->position = Vec4{sx * (f - 3.0f), 0.0f, 0.0f, 1.0f};
        Vec4 offset{sx * c.x - me->position.x, 0.0f, c.z, 0.0f};
        const bool changed = role.FilterOffset(offset);
        EXPECT_NEAR(std::fabs(me->position.x + offset.x), c.ex, 1e-3f) << c.x << " " << c.z;
        EXPECT_NEAR(offset.z, c.ez, 1e-3f) << c.x << " " << c.z;
        EXPECT_EQ(changed, c.ex != c.x || c.ez != c.z);
    }
    // Another kick by the keeper, or the player in the other half: no rule.
    keeper->lastActionId = 101;
    Vec4 offset{sx * (f + 3.0f) - me->position.x, 0.0f, 2.0f, 0.0f};
    EXPECT_FALSE(role.FilterOffset(offset));
    game->previousStateId = 0;
}

TEST_F(MarkingTest, DefensiveStanceNearTheTargetAndGoalSide)
{
    AiPlayer* me = away->players[2];
    PrDefaultDef role(me);
    const float s = away->GetEndSign();
    me->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    me->status &= ~AiCharacter::Sprinting;
    struct Case {
        float dx, dz;  // target offset, dx towards the own goal
        bool stance;
    };
    const Case cases[] = {
        {3.0f, 2.0f, true},    // back towards goal, inside the band
        {-3.0f, 0.0f, false},  // forwards
        {2.0f, 7.0f, true},    // band 5 + 1.5 x 2 = 8
        {1.0f, 6.8f, false},   // band 6.5
        {8.0f, 0.0f, false},   // beyond 7.5 m
    };
    for (const Case& c : cases) {
        role.stance = 0;
        role.stanceTime = -1.0f;
        EXPECT_EQ(role.WantsStance(Vec4{s * c.dx, 0.0f, c.dz, 1.0f}), c.stance) << c.dx << " " << c.dz;
    }
    // In the corner zone by the own goal line even a target up the pitch
    // takes the stance; the same move in midfield does not.
    me->position = Vec4{s * 50.0f, 0.0f, 30.0f, 1.0f};
    role.stanceTime = -1.0f;
    EXPECT_TRUE(role.WantsStance(Vec4{s * 46.0f, 0.0f, 28.0f, 1.0f}));
    me->position = Vec4{s * 10.0f, 0.0f, 30.0f, 1.0f};
    role.stanceTime = -1.0f;
    EXPECT_FALSE(role.WantsStance(Vec4{s * 6.0f, 0.0f, 28.0f, 1.0f}));
    // The corner by the goal the team attacks is no such zone.
    me->position = Vec4{-s * 46.0f, 0.0f, 30.0f, 1.0f};
    role.stanceTime = -1.0f;
    EXPECT_FALSE(role.WantsStance(Vec4{-s * 50.0f, 0.0f, 28.0f, 1.0f}));
    me->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    // Decided once a frame.
    role.stanceTime = -1.0f;
    EXPECT_TRUE(role.WantsStance(Vec4{s * 3.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(role.WantsStance(Vec4{s * -3.0f, 0.0f, 0.0f, 1.0f}));
    // Nobody controls the ball: none.
    game->ball->possessor = nullptr;
    game->ball->flightOwner = nullptr;
    role.stanceTime = -1.0f;
    EXPECT_FALSE(role.WantsStance(Vec4{s * 3.0f, 0.0f, 0.0f, 1.0f}));
}

TEST_F(MarkingTest, DefensiveAssistNamesTheNearestHelperWhoTakesTheHolderInMode4)
{
    ClearMarks();
    const float s = away->GetEndSign();
    for (int i = 1; i < 11; ++i) {
        away->players[i]->position = Vec4{holder->position.x + s * (5.0f + 3.0f * i), 0.0f, 20.0f, 1.0f};
    }
    AiPlayer* near = away->players[5];
    near->position = Vec4{holder->position.x + s * 4.0f, 0.0f, holder->position.z, 1.0f};
    // Not asked for: nobody.
    table->RefreshDefensiveAssist();
    EXPECT_EQ(table->assister, nullptr);
    table->SetDefensiveAssist(true);
    table->RefreshDefensiveAssist();
    EXPECT_EQ(table->assistTarget, holder);
    EXPECT_EQ(table->assister, near);
    // He keeps the job while he may, though another comes nearer.
    AiPlayer* nearer = away->players[6];
    nearer->position = Vec4{holder->position.x + s * 2.0f, 0.0f, holder->position.z, 1.0f};
    table->RefreshDefensiveAssist();
    EXPECT_EQ(table->assister, near);
    // His update takes the holder in mode 4 and the assist role.
    EXPECT_TRUE(near->marking->Update());
    EXPECT_EQ(near->marking->GetMark(), holder);
    EXPECT_EQ(near->marking->GetMode(), MarkingAssignment::kAssist);
    near->StartDeferredRole();
    EXPECT_EQ(near->GetRoleId(), AiClassId::PRDEFENSIVEASSISTER);
    // Let go: he is no longer named and goes back to his team role's choice.
    table->SetDefensiveAssist(false);
    table->RefreshDefensiveAssist();
    EXPECT_EQ(table->assister, nullptr);
    EXPECT_TRUE(near->marking->Update());
    EXPECT_EQ(near->marking->GetMark(), nullptr);
    near->StartDeferredRole();
    EXPECT_NE(near->GetRoleId(), AiClassId::PRDEFENSIVEASSISTER);
}

TEST_F(MarkingTest, SetPieceMarkerStandsGoalSideByThreat)
{
    ClearMarks();
    AiPlayer* opponent = home->players[9];
    const float s = away->GetEndSign();
    opponent->position = Vec4{s * 30.0f, 0.0f, 10.0f, 1.0f};
    table->Update();
    const Vec4 goal = table->OwnGoalCentre();
    struct Case {
        float threat;
        float distance;
    };
    const Case cases[] = {{1.0f, 1.0f}, {0.0f, 2.0f}, {0.5f, 1.5f}, {-1.0f, 2.0f}};
    for (const Case& c : cases) {
        SetThreat(opponent, c.threat);
        Vec4 offset{};
        EXPECT_NEAR(table->GetSetPieceOffset(3, opponent, &offset), c.distance, 1e-5f) << c.threat;
        Hold(M(2), opponent, MarkingAssignment::kSetPiece);
        M(2)->ComputeTarget();
        const Vec4 t = M(2)->GetMarkingTarget();
        const float before = std::hypot(opponent->position.x - goal.x, opponent->position.z - goal.z);
        EXPECT_NEAR(std::hypot(t.x - goal.x, t.z - goal.z), before - c.distance, 1e-3f) << c.threat;
        EXPECT_NEAR(M(2)->GetMarkDistance(), c.distance, 1e-3f);
    }
    // Another mode gets no offset.
    Vec4 offset{1.0f, 1.0f, 1.0f, 1.0f};
    EXPECT_EQ(table->GetSetPieceOffset(2, opponent, &offset), 0.0f);
    EXPECT_EQ(offset.x, 0.0f);
}

TEST_F(MarkingTest, TackleButtonsStartATackleOfTheirClass)
{
    AiPlayer* me = away->players[4];
    ASSERT_TRUE(me->StartRoleOfClass(AiClassId::PRDEFAULTDEF));
    me->position = Vec4{holder->position.x + 3.0f, 0.0f, holder->position.z, 1.0f};
    PrDefaultDef* role = static_cast<PrDefaultDef*>(me->role);
    const int kinds[] = {AiClassId::PABLOCKTACKLE, AiClassId::PAHOOKTACKLE, AiClassId::PASLIDETACKLE,
                         AiClassId::PADELIBERATEFOUL};
    for (int kind : kinds) {
        ASSERT_EQ(role->OnTackleButton(kind), 1) << kind;
        ASSERT_NE(me->action, nullptr);
        EXPECT_EQ(me->action->GetClassId(), kind);
        const PaTackle* tackle = static_cast<const PaTackle*>(me->action);
        EXPECT_EQ(tackle->target, holder);
        EXPECT_EQ(tackle->inputState, 0);
        // The lunge lasts its time, then the role is back in charge.
        Step(static_cast<int>(PaTackle::kDuration * 50.0f) + 2);
        EXPECT_EQ(me->action, nullptr) << kind;
        ASSERT_EQ(me->role, role);
    }
    // Only a tackle class makes a tackle.
    EXPECT_EQ(role->OnTackleButton(AiClassId::PRMARKER), 0);
    EXPECT_EQ(me->action, nullptr);
    // Input state 1: only out of a collision response.
    role->inputState = 1;
    EXPECT_EQ(role->OnTackleButton(AiClassId::PABLOCKTACKLE), 0);
    EXPECT_EQ(me->action, nullptr);
    role->inputState = 0;
    // No ball user can act while the ball is out of play, unless the
    // ball's latest touch is a control in its first touch.
    game->ball->stateFlags |= AiBall::kOutOfPlay;
    EXPECT_EQ(role->OnTackleButton(AiClassId::PASLIDETACKLE), 0);
    auto* control = new PaControl(holder);
    control->AddRef();
    game->ball->history.PushFront(control);
    control->contactKind = 3;
    EXPECT_EQ(role->OnTackleButton(AiClassId::PASLIDETACKLE), 0);
    control->contactKind = 4;
    EXPECT_EQ(role->OnTackleButton(AiClassId::PASLIDETACKLE), 1);
    control->Release();
    game->ball->stateFlags &= ~AiBall::kOutOfPlay;
    // A remote pad's latency shortens the lunge; a local one adds nothing.
    EXPECT_EQ(PrDefaultDef::PadTimeOffset(me), 0.0f);
    PaBlockTackle late(me);
    ASSERT_TRUE(late.SetUpFromPad(0, AiClassId::PABLOCKTACKLE, TackleStance{1, AiNow()}, 0.2f));
    EXPECT_NEAR(late.deadline - AiNow(), PaTackle::kDuration - 0.2f, 1e-5f);
    EXPECT_EQ(late.stance.stance, 1);
}

}  // namespace
