// The team's tactics on two 4-4-2 teams of a test sheet: the mode machine,
// the line depths, the thirds' geometry and moves, the formation targets
// and the team shape's offside line.
#include "match/AiBall.h"
#include "match/AiWorldFixture.h"
#include "match/MatchClock.h"
#include "match/XmlFixture.h"
#include "matchai/onball/TeamMarking.h"
#include "matchai/team/GsStates.h"
#include "matchai/team/TeamComponents.h"
#include "matchai/team/TrRoles.h"
#include "matchai/team/openplay/DefensiveLineUtil.h"
#include "matchai/team/openplay/PlayerDistanceTable.h"
#include "matchai/team/openplay/PlayerFormation.h"
#include "matchai/team/openplay/TeamShape.h"
#include "matchai/team/openplay/TeamTactics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

class TeamTacticsTest : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        L = Pitch::Instance()->length;
        W = Pitch::Instance()->width;
        team = game->teams[0];
        other = game->teams[1];
        s = team->GetEndSign();
        tactics = team->tactics;
        LoadCurves(0.2f, 0.3f);
    }
    void TearDown() override
    {
        DefensiveLineUtil::Load(nullptr);
        WorldTest::TearDown();
    }
    // Flat defence-line curves: the line at these fractions of L from the
    // own goal wherever the ball is.
    void LoadCurves(float defend, float attack)
    {
        std::string xml = "<DefensiveLineUtil>";
        for (const char* kind : {"Balanced", "AllOutAttack", "AllOutDefend"}) {
            for (int shape = 0; shape < 2; ++shape) {
                char line[96];
                for (int i = 0; i < 5; ++i) {
                    std::snprintf(line, sizeof line, "<DefLine%d_%s_%s>%g</DefLine%d_%s_%s>", i,
                                  shape == 0 ? "Defend" : "Attack", kind, shape == 0 ? defend : attack, i,
                                  shape == 0 ? "Defend" : "Attack", kind);
                    xml += line;
                }
            }
        }
        xml += "</DefensiveLineUtil>";
        XmlText doc(xml);
        DefensiveLineUtil::Load(doc.Root());
    }
    void State(int classId) { AiGame::SetGameState(game, MakeGameState(game, classId)); }
    // The ball d x L from the team's own goal line, across at z.
    void BallAt(float d, float z = 0.0f) { game->PlaceBallAt(Vec4{s * (0.5f * L - d * L), 0.0f, z, 1.0f}); }
    void SetRunning(float t) { MatchClock::Instance()->clockTime = t; }
    static void Put(AiPlayer* p, float x, float z)
    {
        p->position = Vec4{x, 0.0f, z, 1.0f};
        p->target = p->position;
    }

    float L = 0.0f;
    float W = 0.0f;
    float s = 1.0f;
    AiTeam* team = nullptr;
    AiTeam* other = nullptr;
    TeamTactics* tactics = nullptr;
};

}  // namespace

TEST_F(TeamTacticsTest, TacticalModeMovesWithinItsFamilyWithHysteresis)
{
    State(AiClassId::GSNORMALPLAY);
    struct Case {
        int from;
        int possession;
        float d;  // the ball's distance from the own goal line, x L
        int to;
    };
    const Case cases[] = {
        {0, 0, 0.45f, 0}, {0, 0, 0.51f, 1}, {1, 0, 0.45f, 1}, {1, 0, 0.39f, 0},
        {2, 1, 0.55f, 2}, {2, 1, 0.49f, 3}, {3, 1, 0.55f, 3}, {3, 1, 0.61f, 2},
    };
    for (const Case& c : cases) {
        tactics->mode.mode = c.from;
        team->possessionMode = c.possession;
        BallAt(c.d);
        tactics->mode.Update(team);
        EXPECT_EQ(tactics->mode.mode, c.to) << "from " << c.from << " at " << c.d << " L";
    }
}

TEST_F(TeamTacticsTest, TheFamilyFollowsPossessionAfterTheHoldTime)
{
    const float hold[2][6] = {{3, 3, 3, 1, 5, 1}, {3, 3, 3, 1, 1, 5}};
    for (int strategy = 0; strategy < 6; ++strategy) {
        EXPECT_EQ(TacticalMode::HoldTime(strategy, true), hold[0][strategy]) << strategy;
        EXPECT_EQ(TacticalMode::HoldTime(strategy, false), hold[1][strategy]) << strategy;
    }
    State(AiClassId::GSNORMALPLAY);
    team->strategy = 0;
    tactics->mode.mode = TacticalMode::kNormalAttack;
    team->possessionMode = 0;
    BallAt(0.8f);
    SetRunning(100.0f);
    tactics->mode.Update(team);  // agreed now
    // Lost far from the own goal to an opponent who is not alone: the team
    // waits for the hold time, then switches slowly.
    team->possessionMode = 1;
    AiPlayer* taker = other->players[9];
    Put(taker, game->GetBallPosition().x, 0.0f);
    Put(team->players[7], taker->position.x + 3.0f, 0.0f);
    game->ball->possessor = taker;
    game->distanceTable->Invalidate();
    SetRunning(102.9f);
    tactics->mode.Update(team);
    EXPECT_TRUE(TacticalMode::IsAttacking(tactics->mode.mode));
    SetRunning(103.1f);
    tactics->mode.Update(team);
    EXPECT_EQ(tactics->mode.mode, TacticalMode::kNormalDefend);
    EXPECT_FLOAT_EQ(tactics->mode.spreadTime, 2.5f);
    EXPECT_FLOAT_EQ(tactics->mode.switchTime, 103.1f);
    // Won back in the own half: at once, quickly... not before the ball is
    // a quarter of the pitch out and the team-mate is unchallenged.
    team->possessionMode = 0;
    AiPlayer* mate = team->players[6];
    BallAt(0.3f);
    game->ball->possessor = mate;
    Put(mate, game->GetBallPosition().x, 0.0f);
    for (AiPlayer* p : other->players) {
        Put(p, -s * 40.0f, 20.0f);
    }
    game->distanceTable->Invalidate();
    SetRunning(103.2f);
    tactics->mode.Update(team);
    EXPECT_EQ(tactics->mode.mode, TacticalMode::kNormalAttack);
    EXPECT_FLOAT_EQ(tactics->mode.spreadTime, 1.0f);
    game->ball->possessor = nullptr;
}

TEST(DefensiveLineUtil, TheLineFollowsItsCurveWithAnEmptyZone)
{
    XmlText xml("<DefensiveLineUtil><ZoneLine1_Defend_Balanced>0</ZoneLine1_Defend_Balanced>"
                "<ZoneLine2_Defend_Balanced>0.5</ZoneLine2_Defend_Balanced>"
                "<ZoneLine3_Defend_Balanced>0.75</ZoneLine3_Defend_Balanced>"
                "<DefLine0_Defend_Balanced>0.1</DefLine0_Defend_Balanced>"
                "<DefLine1_Defend_Balanced>0.2</DefLine1_Defend_Balanced>"
                "<DefLine2_Defend_Balanced>0.3</DefLine2_Defend_Balanced>"
                "<DefLine3_Defend_Balanced>0.4</DefLine3_Defend_Balanced>"
                "<DefLine4_Defend_Balanced>0.5</DefLine4_Defend_Balanced></DefensiveLineUtil>");
    DefensiveLineUtil::Load(xml.Root());
    const float L = 105.0f;  // no pitch: the default size
    const float W = 68.0f;
    struct Case {
        float x;
        float expected;  // x L
    };
    const Case cases[] = {
        {0.0f, 0.1f},                     // the empty first zone: its start, no division
        {0.25f * L, 0.25f},               // halfway through the second zone
        {-0.25f * L, 0.25f},              // either side of the goal x
        {0.6f * L, 0.2f + 0.1f * (0.5f * W / L) / 0.5f},  // x limited to half the width
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(DefensiveLineUtil::GetLineDistance(Vec4{c.x, 0.0f, 0.0f, 1.0f}, 0.0f, 0, false), c.expected * L, 1e-3f)
            << c.x;
    }
    // Other strategies' classes have their own curves (defaults here).
    EXPECT_EQ(DefensiveLineUtil::ClassOf(4), DefensiveLineUtil::kAllOutAttack);
    EXPECT_EQ(DefensiveLineUtil::ClassOf(5), DefensiveLineUtil::kAllOutDefend);
    EXPECT_EQ(DefensiveLineUtil::ClassOf(1), DefensiveLineUtil::kBalanced);
    DefensiveLineUtil::Load(nullptr);
}

TEST_F(TeamTacticsTest, NormalPlayDepthsCapTheLineBehindTheBallPlayer)
{
    State(AiClassId::GSNORMALPLAY);
    LoadCurves(0.2f, 0.4f);
    const float ownGoal = s * 0.5f * L;
    // A team-mate on the ball 30 m out: the line 7.5 m behind him.
    AiPlayer* mate = team->players[6];
    BallAt(30.0f / L);
    Put(mate, ownGoal - s * 30.0f, 0.0f);
    game->ball->possessor = mate;
    tactics->depths.Compute(*tactics);
    EXPECT_NEAR(tactics->depths.depth[LineDepths::kAttacking][0], ownGoal - s * 22.5f, 1e-3f);
    // 10 m out: never nearer the goal than 14 m.
    Put(mate, ownGoal - s * 10.0f, 0.0f);
    tactics->depths.Compute(*tactics);
    EXPECT_NEAR(tactics->depths.depth[LineDepths::kAttacking][0], ownGoal - s * 14.0f, 1e-3f);
    // The keeper holding the ball in his hands: no cap.
    AiPlayer* keeper = team->GetKeeper();
    ASSERT_NE(keeper, nullptr);
    Put(keeper, ownGoal - s * 5.0f, 0.0f);
    game->ball->possessor = keeper;
    game->ball->lastToucher = keeper;
    (new aiworld::CountedAction(keeper, nullptr, AiClassId::PRKEEPERPOSSESSOR))->Start();
    tactics->depths.Compute(*tactics);
    tactics->depths.Compute(*tactics);
    EXPECT_TRUE(tactics->depths.keeperHoldsBall);
    EXPECT_NEAR(tactics->depths.depth[LineDepths::kAttacking][0], ownGoal - s * 0.4f * L, 1e-3f);
    keeper->EndAction();
    game->ball->possessor = nullptr;
    game->ball->lastToucher = nullptr;

    // Defending, with the opponents' midfield pushed deep into our half: the
    // lines are put back in order from the goal out.
    LoadCurves(0.5f - 10.0f / L, 0.4f);  // the defence line 10 m inside our half
    BallAt(0.5f);
    other->tactics->depths.depth[LineDepths::kAttacking][1] = s * 20.0f;
    tactics->depths.Compute(*tactics);
    const float* d = tactics->depths.depth[LineDepths::kDefending];
    EXPECT_NEAR(d[1], s * 22.0f, 1e-3f);  // 2 m goal-side of their midfield
    EXPECT_NEAR(d[0], d[1], 1e-3f);       // the defence pulled back onto it
    EXPECT_GE(d[1] * s, d[2] * s);
}

TEST_F(TeamTacticsTest, TheDefendingFreeKickLineKeepsItsDistance)
{
    State(AiClassId::GSFREEKICK);
    team->possessionMode = 1;
    for (float at : {0.1f, 0.3f, 0.6f}) {
        BallAt(at);
        tactics->depths.Compute(*tactics);
        const float ball = game->GetBallPosition().x;
        const float line = tactics->depths.depth[LineDepths::kDefending][0];
        EXPECT_GE(line * s, std::min(ball * s + 12.0f, 0.5f * L) - 1e-3f) << at;
        EXPECT_LT(tactics->depths.depth[LineDepths::kAttacking][0], -1e20f) << at;
    }
}

TEST_F(TeamTacticsTest, ThirdsNarrowNearTheGoalAndShiftTowardsTheBall)
{
    State(AiClassId::GSNORMALPLAY);
    team->strategy = 0;
    tactics->mode.mode = TacticalMode::kNormalDefend;
    FormationThird& defence = tactics->thirds[0];
    ASSERT_EQ(defence.GetCount(), 4);
    const float depth = s * (0.5f * L - 10.0f);
    for (int v = 0; v < 2; ++v) {
        tactics->depths.depth[v][0] = depth;
    }
    BallAt(0.3f, 0.0f);
    defence.UpdateGeometry();
    const float base = W * 0.9f * 0.9f;
    const float expected = 0.2f * W + (10.0f / (0.4f * L)) * (base - 0.2f * W);
    EXPECT_NEAR(defence.width[0], expected, 1e-3f);
    EXPECT_NEAR(defence.shift[0], 0.0f, 1e-4f);
    // The ball out wide: the line shifts towards it, by less than it.
    BallAt(0.3f, 20.0f);
    defence.UpdateGeometry();
    const float ball = game->GetBallPosition().x;
    const float goal = s * 0.5f * L;
    const float r = std::clamp((depth - goal) / (ball - goal), 0.0f, 2.0f);
    const float focus = (r > 1.0f ? 2.0f - r : r) * 20.0f;
    const float w = defence.width[0];
    const float shift = std::clamp(focus * (2.0f / W) * (0.5f * w) * (1.0f - 4.0f / 9.0f), -0.5f * (W - w), 0.5f * (W - w));
    EXPECT_NEAR(defence.shift[0], shift, 1e-3f);
    EXPECT_GT(defence.shift[0], 0.0f);
    // Slots 1, 3, 5 and 7 of the four, a spacing apart, slot 0's side first.
    float last = 0.0f;
    for (int i : {1, 3, 5, 7}) {
        const float z = defence.slots[i].lateral[0];
        EXPECT_NEAR(z, 0.5f * w * s + defence.shift[0] - defence.spacing[0] * s * static_cast<float>(i), 1e-3f);
        if (i > 1) {
            EXPECT_NEAR((last - z) * s, 2.0f * defence.spacing[0], 1e-3f);
        }
        last = z;
    }
    EXPECT_EQ(defence.slots[4].lateral[0], 9e20f);
}

TEST_F(TeamTacticsTest, SetPieceDistributionsAndAFullThird)
{
    AiPlayer* list[11] = {};
    int n = 0;
    for (AiPlayer* p : team->players) {
        list[n++] = p;
    }
    // The first three outfield players listed defend; of the other seven
    // three attack and four play in midfield.
    tactics->DistributeForSetPiece(list, 4);  // the keeper is skipped
    EXPECT_EQ(tactics->thirds[0].GetCount(), 3);
    EXPECT_EQ(tactics->thirds[1].GetCount(), 4);
    EXPECT_EQ(tactics->thirds[2].GetCount(), 3);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(list[k]->formation->GetCurrentThird(), 0);
    }
    // With a taker: the first two attack, the taker and half of the other
    // eight play in midfield, the rest defend.
    AiPlayer* taker = list[5];
    AiPlayer* first[2] = {list[9], list[10]};
    tactics->DistributeForSetPieceWithTaker(first, 2, taker);
    EXPECT_EQ(tactics->thirds[2].GetCount(), 2);
    EXPECT_EQ(tactics->thirds[0].GetCount(), 4);
    EXPECT_EQ(tactics->thirds[1].GetCount(), 4);
    EXPECT_EQ(taker->formation->GetCurrentThird(), 1);
    // Nine defenders: a full third takes nobody more.
    tactics->DistributeForSetPiece(list, 11);
    EXPECT_EQ(tactics->thirds[0].GetCount(), 9);
    AiPlayer* spare = tactics->thirds[1].GetCount() > 0 ? list[10] : nullptr;
    ASSERT_NE(spare, nullptr);
    EXPECT_FALSE(tactics->swapper.MoveToThird(*tactics, spare, 0));
    EXPECT_EQ(tactics->thirds[0].GetCount(), 9);
    EXPECT_EQ(spare->formation->GetCurrentThird(), 1);
    EXPECT_TRUE(tactics->swapper.MoveToThird(*tactics, spare, 2));
    EXPECT_EQ(tactics->thirds[1].GetCount(), 0);
    EXPECT_EQ(tactics->thirds[2].GetCount(), 1);
    EXPECT_EQ(tactics->GetPlayerAt(spare->formation->currentCode), spare);
}

TEST_F(TeamTacticsTest, TheOffsideLine)
{
    State(AiClassId::GSNORMALPLAY);
    AiPlayer* keeper = team->GetKeeper();
    ASSERT_NE(keeper, nullptr);
    // Depths x s (the own goal line at L / 2): the keeper and the three
    // deepest outfield players; the others far up the pitch.
    const auto lineUp = [&](float keeperDepth, float a, float b, float c) {
        int k = 0;
        for (AiPlayer* p : team->players) {
            if (p == keeper) {
                Put(p, s * keeperDepth, 0.0f);
            } else {
                const float depth = k == 0 ? a : k == 1 ? b : k == 2 ? c : -10.0f - static_cast<float>(k);
                Put(p, s * depth, static_cast<float>(k));
                ++k;
            }
        }
        team->shape->Invalidate();
    };
    struct Case {
        const char* what;
        float keeper, a, b, c, ball;
        float line;
    };
    const Case cases[] = {
        // The keeper deepest: the second-deepest player.
        {"keeper deepest", 50.0f, 30.0f, 20.0f, 10.0f, 0.0f, 30.0f},
        // The ball deeper than him: the ball.
        {"ball deeper", 50.0f, 30.0f, 20.0f, 10.0f, 35.0f, 35.0f},
        // The keeper out beyond two defenders: the third-deepest when he is
        // deeper than the keeper, else the keeper.
        {"keeper out, third deeper", 30.0f, 40.0f, 38.0f, 36.0f, 0.0f, 36.0f},
        {"keeper out, third not", 35.0f, 40.0f, 38.0f, 20.0f, 0.0f, 35.0f},
        // Never beyond the halfway line.
        {"in the other half", -5.0f, -2.0f, -3.0f, -4.0f, -10.0f, 0.0f},
    };
    for (const Case& c : cases) {
        lineUp(c.keeper, c.a, c.b, c.c);
        game->PlaceBallAt(Vec4{s * c.ball, 0.0f, 0.0f, 1.0f});
        EXPECT_NEAR(team->shape->GetPlayerValue(), s * c.line, 1e-3f) << c.what;
    }
    // For the second-deepest himself: the line as if he were not there.
    lineUp(50.0f, 30.0f, 20.0f, 10.0f);
    game->PlaceBallAt(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    team->shape->Refresh();
    EXPECT_NEAR(team->shape->GetPlayerValue(team->shape->secondDeepest), s * 20.0f, 1e-3f);
    // At a corner the line is the own goal line.
    State(AiClassId::GSCORNER);
    team->shape->Invalidate();
    EXPECT_NEAR(team->shape->GetPlayerValue(), s * 0.5f * L, 1e-3f);
}

TEST_F(TeamTacticsTest, TheNearestOpponentOfATieIsTheOneListedLast)
{
    AiPlayer* me = team->players[5];
    Put(me, 0.0f, 0.0f);
    for (AiPlayer* p : other->players) {
        Put(p, 40.0f, 30.0f);
    }
    Put(other->players[3], 5.0f, 0.0f);
    Put(other->players[7], 0.0f, 5.0f);
    game->distanceTable->Invalidate();
    float d = 0.0f;
    EXPECT_EQ(game->distanceTable->FindNearestOpponent(me, &d), other->players[7]);
    EXPECT_FLOAT_EQ(d, 5.0f);
    // From the other side the table reads the same.
    EXPECT_FLOAT_EQ(game->distanceTable->GetDistance(other->players[3], me), 5.0f);
}

TEST_F(TeamTacticsTest, KickOffAndKeeperTargets)
{
    // Every line on the halfway line: the midfield would stand in the
    // centre circle, and is pushed out to 10 m.
    for (int v = 0; v < 2; ++v) {
        for (int t = 0; t < 3; ++t) {
            tactics->depths.depth[v][t] = 0.0f;
        }
    }
    for (FormationThird& t : tactics->thirds) {
        t.UpdateGeometry();
    }
    int pushed = 0;
    for (AiPlayer* p : team->players) {
        const Vec4 at = p->formation->KickOffPlace();
        if (p->IsKeeper()) {
            EXPECT_NEAR(at.x, s * (0.5f * L - 2.0f), 1e-3f);
            EXPECT_EQ(at.z, 0.0f);
            continue;
        }
        const float r = std::hypot(at.x, at.z);
        EXPECT_GE(r, 9.144f * Pitch::Instance()->centreRadius / 9.144f - 1e-3f) << p->squadIndex;
        pushed += std::fabs(r - 10.0f) < 1e-3f ? 1 : 0;
    }
    EXPECT_GT(pushed, 0);
    // In open play the keeper stands 2 m in front of his goal's centre.
    State(AiClassId::GSNORMALPLAY);
    AiPlayer* keeper = team->GetKeeper();
    keeper->formation->UpdateTarget();
    EXPECT_NEAR(keeper->formation->GetTarget().x, s * (0.5f * L - 2.0f), 1e-3f);
    EXPECT_EQ(keeper->formation->GetTarget().z, 0.0f);
}

TEST_F(TeamTacticsTest, PlayersChangeShapeWithinTheSpreadTime)
{
    State(AiClassId::GSNORMALPLAY);
    const float t0 = 200.0f;
    SetRunning(t0);
    tactics->mode.mode = TacticalMode::kNormalDefend;
    tactics->mode.switchTime = t0;
    tactics->mode.spreadTime = 2.5f;
    for (AiPlayer* p : team->players) {
        p->formation->SetVariant(1);
        p->formation->variantCheckTime = t0;
    }
    int switched = 0;
    for (int frame = 0; frame <= 125; ++frame) {
        SetRunning(t0 + 0.02f * static_cast<float>(frame));
        switched = 0;
        for (AiPlayer* p : team->players) {
            p->formation->UpdateVariant();
            switched += p->formation->GetVariant() == 0 ? 1 : 0;
        }
        if (frame == 0) {
            EXPECT_EQ(switched, 0);  // no time has passed since the switch
        }
    }
    EXPECT_EQ(switched, team->players.size());  // all by the spread time
}

TEST_F(TeamTacticsTest, ThePassingLaneWaitsForTheBallToMove)
{
    State(AiClassId::GSNORMALPLAY);
    AiPlayer* me = team->players[9];
    AiPlayer* mate = team->players[6];
    me->formation->SetVariant(1);
    for (AiPlayer* p : other->players) {
        Put(p, s * 40.0f, 30.0f);
    }
    // The ball at the mate, the target 15 m away, a blocker in between.
    Put(mate, 0.0f, 0.0f);
    game->PlaceBallAt(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    game->ball->possessor = mate;
    const Vec4 target{-s * 15.0f, 0.0f, 0.0f, 1.0f};
    Put(other->players[4], -s * 7.0f, 0.3f);
    PassingLane& lane = me->formation->lane;
    const Vec4 first = lane.Adjust(target);
    EXPECT_NE(lane.side, 0);
    EXPECT_GT(std::hypot(first.x - target.x, first.z - target.z), 0.5f);
    // The ball has not moved 2 m since the turn: left alone.
    const Vec4 again = lane.Adjust(target);
    EXPECT_EQ(lane.side, 0);
    EXPECT_EQ(again.x, target.x);
    EXPECT_EQ(again.z, target.z);
    game->PlaceBallAt(Vec4{0.0f, 0.0f, 1.5f, 1.0f});
    game->ball->possessor = mate;
    EXPECT_EQ(lane.Adjust(target).z, target.z);
    // Moved more than 2 m: turned again.
    game->PlaceBallAt(Vec4{0.0f, 0.0f, -2.5f, 1.0f});
    game->ball->possessor = mate;
    Put(other->players[4], -s * 7.0f, -1.5f);
    const Vec4 later = lane.Adjust(target);
    EXPECT_NE(lane.side, 0);
    EXPECT_NE(later.z, target.z);
    game->ball->possessor = nullptr;
}


TEST_F(TeamTacticsTest, DefendingInputsAskForHelpAndSendTheKeeper)
{
    IntoOpenPlay();
    TrNormalPlayDef role(team);
    // Press asks a team-mate to help, release lets him go; other kinds
    // are not the role's.
    EXPECT_EQ(role.OnDefensiveAssist(8), 1);
    EXPECT_TRUE(team->marking->defensiveAssist);
    EXPECT_EQ(role.OnDefensiveAssist(2), 0);
    EXPECT_TRUE(team->marking->defensiveAssist);
    EXPECT_EQ(role.OnDefensiveAssist(16), 1);
    EXPECT_FALSE(team->marking->defensiveAssist);

    AiPlayer* keeper = team->players[0];
    ASSERT_TRUE(keeper->IsKeeper());
    ASSERT_EQ(keeper->GetActiveBehaviourId(), AiClassId::PRKEEPER);
    EXPECT_EQ(role.OnKeeperPanic(8), 1);
    EXPECT_TRUE(keeper->keeperState->rush);
    EXPECT_EQ(role.OnKeeperPanic(4), 1);  // held
    EXPECT_TRUE(keeper->keeperState->rush);
    EXPECT_EQ(role.OnKeeperPanic(16), 1);
    EXPECT_FALSE(keeper->keeperState->rush);
    // In a set-piece keeper's behaviour the button does nothing.
    (new aiworld::CountedAction(keeper, nullptr, AiClassId::PRSETPEICEKEEPER))->Start();
    EXPECT_EQ(role.OnKeeperPanic(8), 0);
    EXPECT_FALSE(keeper->keeperState->rush);
    keeper->EndAction();
}

TEST_F(TeamTacticsTest, AfterAChangeThePlayersWhoMayReturnToTheSheet)
{
    // Normal play for 30 frames, everyone in his default role.
    ASSERT_GE(StepUntilState(AiClassId::GSNORMALPLAY), 0);
    Step(30);
    ASSERT_EQ(game->GetGameStateId(), AiClassId::GSNORMALPLAY);
    FormationThird& defence = tactics->thirds[0];
    // The first two defenders across the pitch who stand in their own
    // team-sheet places (how many defend depends on the side that kicked
    // off).
    AiPlayer* listed[FormationThird::kSlots] = {};
    const int n = defence.GetPlayers(listed);
    AiPlayer* pair[2] = {nullptr, nullptr};
    for (int i = 0, found = 0; i < n && found < 2; ++i) {
        if (listed[i]->formation->currentCode == listed[i]->formation->sheetCode) {
            pair[found++] = listed[i];
        }
    }
    const int defenders = defence.GetCount();
    AiPlayer* a = pair[0];
    AiPlayer* b = pair[1];
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(a->formation->IsFree(false));
    ASSERT_TRUE(b->formation->IsFree(false));
    const int sheetA = a->formation->sheetCode;
    const int sheetB = b->formation->sheetCode;
    // Two free players swapped: both go back.
    tactics->swapper.Swap(*tactics, a, b);
    EXPECT_EQ(a->formation->currentCode, sheetB);
    tactics->swapper.changed = true;
    tactics->swapper.RestoreSheet(*tactics);
    EXPECT_EQ(a->formation->currentCode, sheetA);
    EXPECT_EQ(b->formation->currentCode, sheetB);
    EXPECT_FALSE(tactics->swapper.changed);
    // One of them busy (his target held): he keeps his slot, and so does
    // the sheet owner of that slot.
    tactics->swapper.Swap(*tactics, a, b);
    a->formation->FreezeTarget(a->position, MatchClock::GetClockTime() + 100.0f);
    EXPECT_FALSE(a->formation->IsFree(false));
    tactics->swapper.changed = true;
    tactics->swapper.RestoreSheet(*tactics);
    EXPECT_EQ(a->formation->currentCode, sheetB);
    EXPECT_EQ(b->formation->currentCode, sheetA);
    EXPECT_EQ(defence.GetCount(), defenders);
}

TEST_F(TeamTacticsTest, NeighboursAlongAndAcrossTheThirds)
{
    const FormationThird& defence = tactics->thirds[0];
    const FormationThird& midfield = tactics->thirds[1];
    ASSERT_EQ(defence.GetCount(), 4);
    ASSERT_EQ(midfield.GetCount(), 4);
    AiPlayer* left = defence.slots[1].player;
    EXPECT_EQ(tactics->GetNeighbour(left, 1, 1), defence.slots[3].player);
    EXPECT_EQ(tactics->GetNeighbour(left, 1, 3), defence.slots[7].player);
    EXPECT_EQ(tactics->GetNeighbour(left, 1, 4), nullptr);
    EXPECT_EQ(tactics->GetNeighbour(left, -1, 1), nullptr);
    // Up the pitch into a third of the same size: the same slot.
    EXPECT_EQ(tactics->GetNeighbour(left, 2, 1), midfield.slots[1].player);
    EXPECT_EQ(tactics->GetNeighbour(left, 0, 1), nullptr);
    EXPECT_EQ(tactics->GetPlayerAt(-1), nullptr);
    EXPECT_EQ(tactics->GetPlayerAt(0x13), midfield.slots[3].player);
}

TEST_F(TeamTacticsTest, AttackingnessInputsReadTheMatch)
{
    AttackingAttackingnessAssessment home(team);
    AttackingAttackingnessAssessment away(other);
    gMatchAdmin.m_HomeGoals = 2;
    gMatchAdmin.m_AwayGoals = 0;
    const int side = team->index;
    EXPECT_EQ(home.GetInput(1), side == 0 ? 2.0f : -2.0f);
    EXPECT_EQ(away.GetInput(1), -home.GetInput(1));
    EXPECT_FLOAT_EQ(home.GetInput(0), team->rating - other->rating);
    gMatchData.m_Difficulty = 3;
    EXPECT_FLOAT_EQ(home.GetInput(3), 1.0f);
    EXPECT_EQ(home.GetInput(4), 0.0f);  // eleven a side
    EXPECT_EQ(home.GetInput(7), 0.0f);
    // A goal makes the shape evaluate its ratings again.
    team->shape->Refresh();
    const int goals = team->shape->ratingGoals;
    gMatchAdmin.m_AwayGoals = 1;
    team->shape->Invalidate();
    team->shape->Refresh();
    EXPECT_EQ(team->shape->ratingGoals, goals + 1);
    gMatchAdmin.m_HomeGoals = gMatchAdmin.m_AwayGoals = 0;
}
