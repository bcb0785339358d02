#include "matchai/onball/BallUserBrain.h"
#include "matchai/onball/DribblePlan.h"
#include "matchai/onball/PaAirPass.h"
#include "matchai/onball/PaGroundPass.h"
#include "matchai/onball/PassAssessments.h"
#include "matchai/onball/PassPlayPlan.h"
#include "matchai/onball/PlayPlan.h"
#include "matchai/onball/RunPlayPlan.h"

#include "foundation/Clock.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/AiWorldFixture.h"
#include "match/Pitch.h"
#include "match/PlayerAbilities.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kDeg = 0.017453292f;

// A world whose players stand far off, still, with motion limits of
// +-4 m/s^2 and a top speed of 6 + 1 m/s: each test brings in the few it
// needs.
class PlayPlanTest : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        savedPositive = AiPlayer::ms_MotionLimitPositive;
        savedNegative = AiPlayer::ms_MotionLimitNegative;
        AiPlayer::ms_MotionLimitPositive.Set(-1, 4.0f, 4.0f, 0.0f, 1.0f);
        AiPlayer::ms_MotionLimitNegative.Set(-1, -4.0f, -4.0f, 0.0f, 1.0f);
        home = game->teams[0];
        away = game->teams[1];
        sign = AttackedGoalX(home->players[1]) > 0.0f ? 1.0f : -1.0f;
        int n = 0;
        for (AiTeam* t : {home, away}) {
            for (AiPlayer* p : t->players) {
                Park(p, n++);
            }
        }
        me = home->players[6];
        mate = home->players[9];
    }
    void TearDown() override
    {
        AiPlayer::ms_MotionLimitPositive = savedPositive;
        AiPlayer::ms_MotionLimitNegative = savedNegative;
        WorldTest::TearDown();
    }
    // Along the far touchline, well apart.
    static void Park(AiPlayer* p, int n)
    {
        Put(p, -45.0f + 4.0f * static_cast<float>(n % 22), 34.0f);
        p->runSpeed = 6.0f;
        p->sprintBonus = 1.0f;
    }
    // x along the direction of attack of the home team.
    static void Put(AiPlayer* p, float x, float z)
    {
        aiworld::Teleport(p, Vec4{x, 0.0f, z, 1.0f});
        p->facing = Vec4{1.0f, 0.0f, 0.0f, 1.0f};
    }
    Vec4 Ahead(float x, float z) const { return Vec4{sign * x, 0.0f, z, 1.0f}; }
    void PutAhead(AiPlayer* p, float x, float z) const
    {
        Put(p, sign * x, z);
        p->facing = Vec4{sign, 0.0f, 0.0f, 1.0f};
    }

    SkillParam savedPositive;
    SkillParam savedNegative;
    AiTeam* home = nullptr;
    AiTeam* away = nullptr;
    AiPlayer* me = nullptr;
    AiPlayer* mate = nullptr;
    float sign = 1.0f;
};

float Wrap(float a) { return a < 0.0f ? a + kAiTwoPi : a >= kAiTwoPi ? a - kAiTwoPi : a; }

void ExpectArc(const AngleInterval& got, float startDeg, float endDeg, const char* what)
{
    EXPECT_NEAR(AngleDifference(got.start, Wrap(startDeg * kDeg)), 0.0f, 2e-3f) << what;
    EXPECT_NEAR(AngleDifference(got.end, Wrap(endDeg * kDeg)), 0.0f, 2e-3f) << what;
}

bool Blocks(const AngleIntervalSet& set, float angle)
{
    for (const AngleIntervalSet::Node* n = set.First(); n != nullptr; n = set.Next(n)) {
        if (n->interval.Contains(Wrap(angle))) {
            return true;
        }
    }
    return false;
}

bool BlocksAll(const AngleIntervalSet& set)
{
    return set.Count() == 1 && set.First()->interval.IsFull();
}

// The set holds every direction (arcs -1), nothing (0) or the one arc.
void ExpectCut(const AngleIntervalSet& set, int arcs, float startDeg, float endDeg, const char* what)
{
    if (arcs == -1) {
        EXPECT_TRUE(BlocksAll(set)) << what;
        return;
    }
    ASSERT_EQ(set.Count(), arcs) << what;
    if (arcs == 1) {
        ExpectArc(set.First()->interval, startDeg, endDeg, what);
    }
}

class TestPassPlan : public PassPlayPlan {
public:
    using PassPlayPlan::PassPlayPlan;
    using PassPlayPlan::LimitByPlayers;
};

class ThroughPass : public PaGroundPass {
public:
    explicit ThroughPass(AiCharacter* owner) : PaGroundPass(owner) { SetClass(AiClassId::PATHROUGHGROUNDPASS); }
};

}  // namespace

TEST_F(PlayPlanTest, ReachOfStillPlayersAndTheOpposingKeeper)
{
    IntoOpenPlay();  // the players in their open-play roles
    // Still with equal limits: 2 m forward, 2 m back in one second.
    PassPlayPlan plan;
    plan.subject = me;
    AiPlayer* opponent = away->players[4];
    PutAhead(opponent, 10.0f, 3.0f);
    ReachCircle c;
    plan.PlayPlanBase::SetUpPlayerReach(opponent, opponent->position, Vec4{0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 1.0f, c);
    EXPECT_NEAR(c.centre.x, opponent->position.x, 1e-5f);
    EXPECT_NEAR(c.centre.z, 3.0f, 1e-5f);
    EXPECT_NEAR(c.radius, 2.0f, 1e-5f);

    // The same keeper seen by the other side's plan and by his own.
    AiPlayer* keeper = away->GetKeeper();
    ASSERT_NE(keeper, nullptr);
    ASSERT_NE(IsA(keeper->role, AiClassId::PRKEEPER), 0);
    PutAhead(keeper, 40.0f, 0.0f);
    ReachCircle theirs;
    plan.PlayPlanBase::SetUpPlayerReach(keeper, keeper->position, Vec4{0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 1.0f, theirs);
    plan.subject = away->players[5];
    ReachCircle own;
    plan.PlayPlanBase::SetUpPlayerReach(keeper, keeper->position, Vec4{0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 1.0f, own);
    EXPECT_NEAR(theirs.radius - own.radius, 1.2f, 1e-5f);

    // Running at 5 m/s along +x for 1 s: 5.5 m ahead (top speed 6.3 after
    // 0.325 s), 3 m back once braked: centre 1.25 m ahead, radius 4.25 m.
    plan.subject = me;
    // A top speed of 7 m/s before the plan's factor, whatever the opponent
    // did on his way here.
    opponent->runSpeed = 5.7f;
    opponent->sprintBonus = 1.3f;
    plan.PlayPlanBase::SetUpPlayerReach(opponent, Vec4{0.0f, 0.0f, 0.0f, 1.0f}, Vec4{5.0f, 0.0f, 0.0f, 0.0f}, 1.0f,
                                        1.0f, c);
    const float ta = 1.3f / 4.0f;
    const float fwd = 5.0f * ta + 2.0f * ta * ta + (1.0f - ta) * 6.3f;
    const float back = 5.0f * 1.0f - 2.0f;  // braking the whole second
    EXPECT_NEAR(c.centre.x, 0.5f * (fwd + back), 1e-4f);
    EXPECT_NEAR(c.radius, 0.5f * (fwd - back), 1e-4f);
}

TEST_F(PlayPlanTest, ModeMinusOneBlocksEveryDirection)
{
    PutAhead(me, 0.0f, 0.0f);
    PutAhead(mate, 12.0f, 0.0f);
    RunPlayPlan run;
    run.StartRun(me, mate, 0);
    run.passHeightMode = -1;
    run.Build();
    EXPECT_TRUE(BlocksAll(run.blocked));
    EXPECT_EQ(run.ReachCount(), 0);
    EXPECT_EQ(run.LeadCount(), 0);
    EXPECT_EQ(run.GetFirstProposal(), nullptr);
    // Both lists in mode 2 once the directions are free again.
    run.Restart();
    run.Reset();
    run.passHeightMode = 2;
    run.Build();
    EXPECT_FALSE(BlocksAll(run.blocked));
    EXPECT_NE(run.GetFirstProposal(), nullptr);
}

TEST_F(PlayPlanTest, ForwardWindowMeetsTheDirectionOfPlay)
{
    struct Case {
        float goalHeadingDeg;  // from the launch point, relative to the direction of play
        float startDeg;
        float endDeg;
    } cases[] = {
        {45.0f, -2.5f, 47.5f},  // the meeting is 45 degrees: widened to 50
        {40.0f, -5.0f, 45.0f},  // exactly 50 degrees: kept
        {0.0f, -45.0f, 45.0f},
        {100.0f, 55.0f, 145.0f},  // they do not meet: the goal's window alone
    };
    PassPlayPlan plan;
    plan.subject = me;
    const float b = sign > 0.0f ? 0.0f : 180.0f;
    const Vec4 goal{AttackedGoalX(me), 0.0f, 0.0f, 1.0f};
    for (const Case& c : cases) {
        const float h = (b + c.goalHeadingDeg) * kDeg;
        plan.launchPoint = Vec4{goal.x - 30.0f * std::cos(h), 0.0f, -30.0f * std::sin(h), 1.0f};
        ExpectArc(plan.ForwardWindow(), b + c.startDeg, b + c.endDeg, "forward window");
    }
}

TEST_F(PlayPlanTest, PitchLinesCutTheReach)
{
    struct Case {
        bool alongX;
        float line;
        float cx;
        float cz;
        int arcs;  // -1 every direction
        float startDeg;
        float endDeg;
    } cases[] = {
        {false, 1.0f, 0.0f, 0.0f, 1, 30.0f, 150.0f},
        {false, -1.0f, 0.0f, 0.0f, 1, 210.0f, 330.0f},
        {true, 1.0f, 0.0f, 0.0f, 1, 300.0f, 60.0f},
        {true, -1.0f, 0.0f, 0.0f, 1, 120.0f, 240.0f},
        {false, 3.0f, 0.0f, 0.0f, 0, 0.0f, 0.0f},   // misses on the near side
        {false, 2.0f, 0.0f, 5.0f, -1, 0.0f, 0.0f},  // the circle lies wholly beyond
        {true, -2.0f, -5.0f, 0.0f, -1, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        PassPlayPlan plan;
        plan.reach = ReachCircle{Vec4{c.cx, 0.0f, c.cz, 1.0f}, 2.0f};
        plan.CutBeyondLine(c.alongX, c.line);
        ExpectCut(plan.blocked, c.arcs, c.startDeg, c.endDeg, "line cut");
    }

    // An origin already beyond the side limit keeps the line 0.5 m beyond
    // itself with the flag; without it the circle lies beyond the limit.
    const float side = Pitch::Instance()->width * 0.5f;
    for (bool flag : {true, false}) {
        PassPlayPlan plan;
        plan.origin = Vec4{0.0f, 0.0f, side - 1.0f, 1.0f};
        plan.reach = ReachCircle{plan.origin, 1.0f};
        plan.LimitToPitch(flag);
        ExpectCut(plan.blocked, flag ? 1 : -1, 330.0f, 210.0f, "side limit");
    }
}

TEST_F(PlayPlanTest, PassingLanesOfOpponents)
{
    // Behind the kick point: only his own shadow.
    {
        TestPassPlan plan;
        plan.target = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        plan.reach = ReachCircle{Vec4{3.0f, 0.0f, 0.0f, 1.0f}, 3.0f};
        plan.playerCount = 1;
        plan.players[0].reach = ReachCircle{Vec4{-1.0f, 0.0f, 3.0f, 1.0f}, 3.0f};
        plan.ComputeShadowPoints();
        ASSERT_EQ(plan.shadowCount, 1);
        plan.LimitByPlayers();
        ASSERT_EQ(plan.blocked.Count(), 1);
        EXPECT_EQ(plan.blocked.First()->interval, AngularShadow::OfTriangle(plan.reach.centre, plan.shadows[0]));
    }
    // In front, nearer than the reach centre, his lane covering it and
    // neither lane edge meeting the circle: every direction.
    {
        TestPassPlan plan;
        plan.target = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        plan.reach = ReachCircle{Vec4{20.0f, 0.0f, 0.0f, 1.0f}, 2.0f};
        plan.playerCount = 1;
        plan.players[0].reach = ReachCircle{Vec4{12.0f, 0.0f, 0.0f, 1.0f}, 7.0f};
        plan.ComputeShadowPoints();
        ASSERT_EQ(plan.shadowCount, 1);
        plan.LimitByPlayers();
        EXPECT_TRUE(BlocksAll(plan.blocked));
    }
}

TEST_F(PlayPlanTest, ExtendReachStretchesAlongThePass)
{
    PassPlayPlan plan;
    plan.subject = me;
    plan.target = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    plan.reach = ReachCircle{Vec4{0.0f, 0.0f, 10.0f, 1.0f}, 2.0f};
    plan.travelDistance = 10.0f;
    plan.travelTime = 1.0f;
    // Ball 10 m/s, runner 5.4 m/s: he closes 1.08 m of the 2 m in 0.2 s.
    plan.ExtendReach();
    const float nearEnd = 10.0f - 1.08f * (5.4f / 15.4f) - 0.92f;
    const float farEnd = 13.08f;
    EXPECT_NEAR(plan.reach.radius, 0.5f * (farEnd - nearEnd), 1e-4f);
    EXPECT_NEAR(plan.reach.centre.z, 0.5f * (farEnd + nearEnd), 1e-4f);
    EXPECT_NEAR(plan.reach.centre.x, 0.0f, 1e-5f);
    EXPECT_NEAR(plan.reachShift, 0.5f * (farEnd + nearEnd) - 10.0f, 1e-4f);
    // No time to travel: nothing changes.
    plan.reach = ReachCircle{Vec4{0.0f, 0.0f, 10.0f, 1.0f}, 2.0f};
    plan.travelTime = 0.0f;
    plan.ExtendReach();
    EXPECT_EQ(plan.reach.radius, 2.0f);
}

TEST_F(PlayPlanTest, WeightedPickFollowsTheArcWidths)
{
    PassPlayPlan plan;
    PlanProposal* a = new PlanProposal(Vec4{1.0f, 0.0f, 0.0f, 1.0f}, Vec4{0.0f, 0.0f, 0.0f, 1.0f}, 0);
    PlanProposal* b = new PlanProposal(Vec4{0.0f, 0.0f, 1.0f, 1.0f}, Vec4{0.0f, 0.0f, 0.0f, 1.0f}, 0);
    a->arc = AngleInterval(0.0f, 90.0f * kDeg);
    b->arc = AngleInterval(90.0f * kDeg, 0.0f);
    ASSERT_TRUE(plan.AppendProposal(0, a));
    EXPECT_EQ(plan.PickRandomReach(), a);  // a list of one
    ASSERT_TRUE(plan.AppendProposal(0, b));
    EXPECT_EQ(plan.PickRandomLead(), nullptr);
    AiRandom::gFloats.Seed(12345);
    int first = 0;
    for (int i = 0; i < 4000; ++i) {
        first += plan.PickRandomReach() == a ? 1 : 0;
    }
    EXPECT_NEAR(first, 1000, 100);
    // Out of range indices give no proposal.
    EXPECT_EQ(plan.GetProposal(0, 2), nullptr);
    EXPECT_EQ(plan.GetProposal(0, -1), nullptr);
    EXPECT_EQ(plan.GetProposal(2, 0), nullptr);
}

TEST_F(PlayPlanTest, DribbleWindowsAndBlockedDirections)
{
    const float goalX = AttackedGoalX(me);
    struct Case {
        float distance;
        float time;
        float angleDeg;
    } cases[] = {{50.0f, 1.2f, 95.0f}, {65.0f, 1.1f, 85.0f}, {80.0f, 1.0f, 75.0f}, {90.0f, 1.0f, 75.0f}};
    BallUserBrain* brain = BallUserBrain::CreateFor(me);
    ASSERT_NE(brain, nullptr);
    for (const Case& c : cases) {
        Put(me, goalX - sign * c.distance, 0.0f);
        brain->mentalMap.UpdateFocus();
        DribblePlan plan(brain);
        plan.Build();
        EXPECT_NEAR(plan.travelTime, c.time, 1e-5f) << c.distance;
        EXPECT_NEAR(plan.dribbleAngle, c.angleDeg * kDeg, 1e-4f) << c.distance;
    }

    // An opponent whose reach holds the reach centre takes away the
    // dribble angle either side of him; nothing goes within 0.1 rad of the
    // goal's centre line, nor more than 120 degrees from the reference
    // direction.
    Put(me, goalX - sign * 40.0f, 5.0f);
    brain->mentalMap.UpdateFocus();
    brain->referenceDirection = Vec4{sign, 0.0f, 0.0f, 0.0f};
    AiPlayer* opponent = away->players[3];
    Put(opponent, me->position.x + sign * 1.0f, 5.5f);
    float distance = 0.0f;
    float bearing = 0.0f;
    brain->mentalMap.FromFocus(opponent->position, &distance, &bearing);
    brain->mentalMap.Remember(opponent->index, away->index & 1, opponent->position, Vec4{0.0f, 0.0f, 0.0f, 0.0f},
                              distance, bearing);
    DribblePlan plan(brain);
    plan.Build();
    const float toGoal = PlanHeading(me->position, Vec4{goalX, 0.0f, 0.0f, 1.0f});
    const float toHim = PlanHeading(plan.origin, opponent->position);
    ASSERT_GT(plan.playerCount, 0);
    EXPECT_TRUE(Blocks(plan.blocked, toGoal));
    EXPECT_TRUE(Blocks(plan.blocked, toHim + plan.dribbleAngle - 0.01f));
    EXPECT_TRUE(Blocks(plan.blocked, toHim - plan.dribbleAngle + 0.01f));
    for (int i = 0; i < plan.ProposalCount(); ++i) {
        const PlanProposal* p = plan.GetProposal(i);
        EXPECT_EQ(p->kind, 3);
        EXPECT_GE(std::fabs(AngleDifference(PlanHeading(me->position, p->targetPoint), toGoal)), 0.1f);
        EXPECT_LE(std::fabs(AngleDifference(p->heading, sign > 0.0f ? 0.0f : kAiPi)), 2.0943952f);
        EXPECT_GT(std::fabs(AngleDifference(p->heading, toHim)), plan.dribbleAngle - 1e-3f);
    }
    delete brain;
}

TEST_F(PlayPlanTest, RunPlanShrinksAndTeamMatesKeepFixedCircles)
{
    IntoOpenPlay();  // the players in their open-play roles
    PutAhead(me, 0.0f, 0.0f);
    PutAhead(mate, 15.0f, 0.0f);
    RunPlayPlan run;
    run.StartRun(me, mate, 0);
    EXPECT_EQ(run.reach.radius, 7.5f);
    EXPECT_EQ(run.distanceRange[0], 10.0f);
    EXPECT_EQ(run.distanceRange[1], 25.0f);
    // Still: nothing to shrink.
    EXPECT_FALSE(run.ShrinkReach());
    PutAhead(mate, 18.0f, 0.0f);
    EXPECT_TRUE(run.ShrinkReach());
    EXPECT_NEAR(run.reach.radius, 4.5f, 1e-5f);
    EXPECT_EQ(run.reach.centre.x, mate->position.x);
    // From a fresh start, 7.5 m run: the follow-up fails.
    PutAhead(mate, 15.0f, 0.0f);
    run.StartRun(me, mate, 0);
    PutAhead(mate, 22.5f, 0.0f);
    EXPECT_FALSE(run.Continue(nullptr, Ahead(30.0f, 0.0f), 0));

    // A team-mate busy with an action gets 8 m around him, whatever he does.
    AiPlayer* other = home->players[8];
    PutAhead(other, 20.0f, 4.0f);
    other->velocity = Vec4{5.0f, 0.0f, 0.0f, 0.0f};
    aiworld::CountedAction* busy = new aiworld::CountedAction(other);
    other->action = busy;
    PutAhead(mate, 15.0f, 0.0f);
    run.StartRun(me, mate, 0);
    run.ConsiderPlayers(true);
    other->action = nullptr;
    delete busy;
    ASSERT_EQ(run.playerCount, 1);
    EXPECT_EQ(run.players[0].player, other);
    EXPECT_EQ(run.players[0].reach.radius, 8.0f);
    EXPECT_EQ(run.players[0].reach.centre.x, other->position.x);
    EXPECT_EQ(run.players[0].reach.centre.z, 4.0f);
}

TEST_F(PlayPlanTest, LeadProposalsBeyondTheRange)
{
    PutAhead(me, 0.0f, 0.0f);
    PutAhead(mate, 18.0f, 0.0f);
    PaGroundPass action(me);
    for (PaPass* served : {static_cast<PaPass*>(&action), static_cast<PaPass*>(nullptr)}) {
        PassPlayPlan plan;
        plan.passAction = served;
        plan.target = Ahead(0.0f, 0.0f);
        plan.SetSubject(mate);
        plan.distanceRange[0] = 5.0f;
        plan.distanceRange[1] = 20.0f;
        plan.lookAhead = 0.2f;
        plan.reach = ReachCircle{Ahead(25.0f, 0.0f), 3.0f};
        plan.fixedAngle = sign > 0.0f ? 0.0f : kAiPi;
        PlanProposal* p = plan.MakeProposal(AngleInterval::Full(), 1, true, 1.0f);
        if (served != nullptr) {
            ASSERT_NE(p, nullptr);
            EXPECT_NEAR(PlanDistance(plan.target, p->targetPoint), 20.0f, 1e-3f);
            delete p;
        } else {
            EXPECT_EQ(p, nullptr);
            delete p;
        }
    }
    // The receiver already beyond the range: no lead point at all.
    PassPlayPlan plan;
    plan.target = Ahead(0.0f, 0.0f);
    plan.origin = Ahead(21.0f, 0.0f);
    plan.distanceRange[1] = 20.0f;
    Vec4 point = Ahead(30.0f, 0.0f);
    EXPECT_EQ(plan.CheckLeadReach(point), 2);
}

TEST_F(PlayPlanTest, LookAheadAndAim)
{
    BallUserBrain* brain = BallUserBrain::CreateFor(me);
    ASSERT_NE(brain, nullptr);
    PutAhead(me, 0.0f, 0.0f);
    game->PlaceBallAt(Ahead(5.2f, 0.0f));
    PassPlayPlan plan(brain);
    brain->mentalMap.timeToFocus = 0.7f;
    plan.SetLookAhead(-1.0f);
    EXPECT_FLOAT_EQ(plan.lookAhead, 0.7f);
    plan.SetLookAhead(0.1f);
    EXPECT_NEAR(plan.lookAhead, 0.4f, 1e-5f);
    game->PlaceBallAt(Ahead(1.3f, 0.0f));
    plan.SetLookAhead(0.1f);
    EXPECT_FLOAT_EQ(plan.lookAhead, 0.2f);
    plan.SetLookAhead(0.5f);
    EXPECT_FLOAT_EQ(plan.lookAhead, 0.5f);

    const Vec4 dir{0.0f, 0.0f, 1.0f, 0.0f};  // heading 90 degrees
    plan.SetAim(dir, 3.1415925f);
    EXPECT_TRUE(plan.allowedArc.IsFull());
    EXPECT_TRUE(plan.aimWindow.IsFull());
    plan.SetAim(dir, 0.5f);
    EXPECT_NEAR(plan.allowedArc.start, 90.0f * kDeg - 0.5f, 1e-5f);
    EXPECT_NEAR(plan.allowedArc.end, 90.0f * kDeg + 0.5f, 1e-5f);
    ExpectArc(plan.aimWindow, 40.0f, 140.0f, "aim window");
    // A through ball keeps its aim window.
    ThroughPass through(me);
    PassPlayPlan served;
    served.passAction = &through;
    served.SetAim(dir, 0.5f);
    EXPECT_NEAR(served.allowedArc.end, 90.0f * kDeg + 0.5f, 1e-5f);
    EXPECT_TRUE(served.aimWindow.IsFull());
    delete brain;
}

TEST_F(PlayPlanTest, BrainWalksItsRunningPlanInOrder)
{
    BallUserBrain* brain = BallUserBrain::CreateFor(me);
    ASSERT_NE(brain, nullptr);
    PassPlayPlan* plan = new PassPlayPlan(brain);
    const Vec4 o{0.0f, 0.0f, 0.0f, 1.0f};
    PlanProposal* r0 = new PlanProposal(Vec4{1.0f, 0.0f, 0.0f, 1.0f}, o, 0);
    PlanProposal* r1 = new PlanProposal(Vec4{2.0f, 0.0f, 0.0f, 1.0f}, o, 0);
    PlanProposal* l0 = new PlanProposal(Vec4{3.0f, 0.0f, 0.0f, 1.0f}, o, 1);
    plan->AppendProposal(0, r0);
    plan->AppendProposal(0, r1);
    plan->AppendProposal(1, l0);
    brain->runningPlan = plan;
    const PlanProposal* expected[] = {r0, r1, l0, nullptr, r0};
    for (const PlanProposal* e : expected) {
        EXPECT_EQ(brain->HasNextProposal(), e != nullptr);
        EXPECT_EQ(brain->AdvancePlan(), e);
    }
    EXPECT_EQ(brain->planPhase, 0);
    EXPECT_EQ(brain->planSubStep, 0);
    delete brain;  // and its plan
}

TEST_F(PlayPlanTest, StartPlanBuildsTheSameAnswerTwice)
{
    PutAhead(me, -10.0f, 0.0f);
    PutAhead(mate, 8.0f, 6.0f);
    PutAhead(away->players[4], 2.0f, 3.0f);
    PutAhead(away->players[5], 12.0f, -2.0f);
    PutAhead(away->players[6], 14.0f, 9.0f);
    BallUserBrain* brain = BallUserBrain::CreateFor(me);
    ASSERT_NE(brain, nullptr);
    brain->mentalMap.UpdateFocus();
    brain->planStep = 9;
    ASSERT_EQ(home->players[9], mate);
    Vec4 first[4];
    int count = 0;
    for (int run = 0; run < 2; ++run) {
        brain->planState = 0;
        brain->StartPlan(0);
        ASSERT_NE(brain->runningPlan, nullptr);
        EXPECT_EQ(brain->runningPlan->subject, mate);
        EXPECT_EQ(brain->runningPlan->directPass, 1);
        brain->planState = 1;
        brain->StartPlan(0);
        EXPECT_EQ(brain->runningPlan->directPass, 0);
        EXPECT_EQ(brain->runningPlan->passHeightMode, 0);
        int n = 0;
        while (const PlanProposal* p = brain->AdvancePlan()) {
            ASSERT_LT(n, 4);
            if (run == 0) {
                first[n] = p->targetPoint;
            } else {
                EXPECT_EQ(first[n].x, p->targetPoint.x);
                EXPECT_EQ(first[n].z, p->targetPoint.z);
            }
            ++n;
        }
        if (run == 0) {
            count = n;
            EXPECT_GT(n, 0);
        } else {
            EXPECT_EQ(n, count);
        }
    }
    // A step outside the team wraps to the first team-mate.
    brain->planStep = 12;
    brain->StartPlan(0);
    EXPECT_EQ(brain->planStep, 0);
    delete brain;
}

TEST(PlayPlanTimes, LongPassAndIntercepts)
{
    const int saved = FramesPerSecond;
    FramesPerSecond = 50;
    // The best kicker over 10 m: 0.022 x 10 + 1.1 = 1.32 s, 66.5 frames
    // rounding to the even 66.
    EXPECT_NEAR(PaAirPass::LongPassTime(1.0f, 10.0f), 1.320001f, 2e-6f);
    // The weakest over 30 m: 2.3 s, 115.5 frames round to 116.
    EXPECT_NEAR(PaAirPass::LongPassTime(0.0f, 30.0f), 2.320001f, 2e-6f);
    FramesPerSecond = saved;

    const Vec4 start{0.0f, 0.0f, 0.0f, 1.0f};
    const Vec4 along{1.0f, 0.0f, 0.0f, 0.0f};
    // Equal speeds: D / (2 cos phi); behind the start, never.
    EXPECT_NEAR(PassPlayPlan::InterceptDistanceOnLine(start, Vec4{10.0f, 0.0f, 10.0f, 1.0f}, along, 7.0f, 7.0f),
                14.1421356f / (2.0f * 0.70710678f), 1e-3f);
    EXPECT_EQ(PassPlayPlan::InterceptDistanceOnLine(start, Vec4{-10.0f, 0.0f, 1.0f, 1.0f}, along, 7.0f, 7.0f), 9e20f);
    // A much slower opponent off to the side can never reach the path.
    EXPECT_EQ(PassPlayPlan::InterceptDistanceOnLine(start, Vec4{0.0f, 0.0f, 10.0f, 1.0f}, along, 8.0f, 2.0f), 9e20f);
    // A faster one straight across meets it.
    const float d = PassPlayPlan::InterceptDistanceOnLine(start, Vec4{0.0f, 0.0f, 10.0f, 1.0f}, along, 4.0f, 8.0f);
    EXPECT_GT(d, 0.0f);
    EXPECT_LT(d, 10.0f);
}

TEST_F(PlayPlanTest, TheMentalMapIsTheOpenAngleView)
{
    PutAhead(me, 0.0f, 0.0f);
    BallUserBrain* brain = BallUserBrain::CreateFor(me);
    ASSERT_NE(brain, nullptr);
    brain->mentalMap.UpdateFocus();
    const MentalMap& map = brain->mentalMap;
    const int them = away->index & 1;
    EXPECT_EQ(map.GetOpponentTeamIndex(), them);
    EXPECT_EQ(map.GetTeamIndex(), home->index & 1);
    // Unseen opponents have no record; a sighted one is seen from the focus.
    AiPlayer* opponent = away->players[4];
    PutAhead(opponent, 10.0f, 0.0f);
    float distance = 0.0f;
    float bearing = 0.0f;
    EXPECT_FALSE(map.GetOpponentRecord(4, &distance, &bearing));
    brain->mentalMap.FromFocus(opponent->position, &distance, &bearing);
    brain->mentalMap.Remember(4, them, opponent->position, Vec4{0.0f, 0.0f, 0.0f, 0.0f}, distance, bearing);
    float d = 0.0f;
    float b = 0.0f;
    ASSERT_TRUE(map.GetOpponentRecord(4, &d, &b));
    EXPECT_NEAR(d, 10.0f, 1e-4f);
    EXPECT_EQ(map.GetBaseTopSpeed(4), 6.0f);
    EXPECT_EQ(map.GetMotionLimitNegative(4), -4.0f);

    // Through the map, he blocks the pass straight at him.
    OpenAngleSet set;
    const float ahead = sign > 0.0f ? 0.0f : kAiPi;
    set.Setup(&map, AngleInterval(AngleAdd(ahead, -0.5f), AngleAdd(ahead, 0.5f)), OpenAngleSet::Window{0.0f, 0.0f}, -1,
              30.0f, 20.0f);
    set.Compute();
    EXPECT_EQ(set.GetCandidateCount(), 1);
    EXPECT_TRUE(Blocks(set.GetBlocked(), ahead));
    delete brain;
}

TEST_F(PlayPlanTest, RaysOfAWindowCutTheReach)
{
    struct Case {
        float px;  // the rays start at (px, 0, 0); the circle is 3 m around (10, 0, 0)
        float startDeg;
        float endDeg;
        int arcs;  // -1 every direction
        float cutStartDeg;
        float cutEndDeg;
    } cases[] = {
        {0.0f, -45.0f, 45.0f, 0, 0.0f, 0.0f},     // the circle lies inside the window
        {0.0f, 90.0f, 180.0f, -1, 0.0f, 0.0f},    // wholly outside it
        {0.0f, 0.0f, 360.0f, 0, 0.0f, 0.0f},      // no limit cuts nothing
        {10.0f, 0.0f, 90.0f, 1, 90.0f, 0.0f},     // from inside: the rest of the circle
    };
    for (const Case& c : cases) {
        PassPlayPlan plan;
        plan.reach = ReachCircle{Vec4{10.0f, 0.0f, 0.0f, 1.0f}, 3.0f};
        const AngleInterval window = c.endDeg - c.startDeg >= 360.0f
                                         ? AngleInterval::Full()
                                         : AngleInterval(Wrap(c.startDeg * kDeg), Wrap(c.endDeg * kDeg));
        plan.CutByRays(plan.blocked, Vec4{c.px, 0.0f, 0.0f, 1.0f}, window);
        ExpectCut(plan.blocked, c.arcs, c.cutStartDeg, c.cutEndDeg, "ray cut");
    }
}

TEST_F(PlayPlanTest, TheHeadingDuelReadsTheRunningPlan)
{
    BallUserBrain* brain = BallUserBrain::CreateFor(me);
    ASSERT_NE(brain, nullptr);
    AiPlayer* opponent = away->players[4];
    PassProposal at;
    at.targetPoint = Ahead(20.0f, 0.0f);
    PassOption header(brain, 9, BallUserOptionKind::kAirPassToHead, at);
    EXPECT_EQ(header.HeadingDuel(), 9e20f);  // no plan
    PassPlayPlan* plan = new PassPlayPlan(brain);
    brain->runningPlan = plan;
    plan->subject = home->players[8];
    plan->playerCount = 1;
    plan->players[0].player = opponent;
    plan->players[0].reach = ReachCircle{Ahead(21.0f, 0.0f), 2.0f};
    EXPECT_EQ(header.HeadingDuel(), 9e20f);  // a plan for another team-mate
    plan->subject = mate;
    EXPECT_NEAR(header.HeadingDuel(), mate->abilities->Get(12) - opponent->abilities->Get(12), 1e-6f);
    plan->players[0].reach.radius = 0.5f;  // he cannot get to the target
    EXPECT_EQ(header.HeadingDuel(), 9e20f);
    delete brain;
}
