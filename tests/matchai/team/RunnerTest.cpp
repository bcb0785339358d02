// Attacking movement, the runner and the effect role over the demo teams:
// home attacks with its central midfielder on the ball.
#include "anim/ServerSidePlan.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/Pitch.h"
#include "matchai/team/AttackingMovement.h"
#include "matchai/team/MarkingAssignment.h"
#include "matchai/team/PrRunner.h"
#include "matchai/team/TeamAttackingMovement.h"
#include "matchai/team/openplay/PlayerFormation.h"

#include "OpenPlayFixture.h"

#include <cmath>

namespace {

class RunnerTest : public openplaytest::DemoTeamsWorld {
protected:
    void SetUp() override
    {
        openplaytest::DemoTeamsWorld::SetUp();
        home = game->teams[0];
        GiveBall(home, 0.0f, 0.0f);
        game->ball->possessor = home->players[6];
        state = home->attackingMovement;
    }
    AiTeam* home = nullptr;
    TeamAttackingMovement* state = nullptr;
};

TEST_F(RunnerTest, TurnIndexGivesEachPlayerOneFrameInNPlusOne)
{
    const int n = home->players.size();
    ASSERT_EQ(n, 11);
    state->ResetTurn();
    int turns[11] = {};
    int nobody = 0;
    for (int f = 0; f < 12 * 3; ++f) {
        state->Update();
        int holders = 0;
        for (int i = 0; i < n; ++i) {
            if (home->players[i]->attackingMovement->teamState == state &&
                home->players[i]->attackingMovement->HasTurn()) {
                ++turns[i];
                ++holders;
            }
        }
        EXPECT_LE(holders, 1);
        nobody += holders == 0 ? 1 : 0;
        EXPECT_GE(state->turn, 0);
        EXPECT_LE(state->turn, n);
    }
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(turns[i], 3) << i;
    }
    EXPECT_EQ(nobody, 3);
    // The ball holder is this team's controller only.
    EXPECT_EQ(state->ballHolder, home->players[6]);
    game->ball->possessor = home->GetOpponents()->players[6];
    state->FindBallHolder();
    EXPECT_EQ(state->ballHolder, nullptr);
}

TEST_F(RunnerTest, NoRunWithoutABallHolderOrFarFromTheFormationTarget)
{
    AiPlayer* p = home->players[9];
    AttackingMovement* m = p->attackingMovement;
    m->Bind();
    // Forced past the wish to run: without a ball holder still none.
    state->ballHolder = nullptr;
    state->turn = 9;
    m->force = 1;
    EXPECT_FALSE(m->ConsiderRun());
    EXPECT_EQ(m->force, 1);
    // More than 10 m from his target: no wish, whatever the rating.
    state->ballHolder = home->players[6];
    const Vec4 t = p->formation->GetTarget();
    p->position = Vec4{t.x, 0.0f, t.z + 10.5f, 1.0f};
    m->lastRunning = -1.0f;
    EXPECT_FALSE(m->WantsToRun());
    EXPECT_EQ(m->lastRunning, -1.0f);
    // Not his turn: nothing, and the force flag is kept.
    state->turn = 8;
    EXPECT_FALSE(m->ConsiderRun());
    EXPECT_EQ(m->force, 1);
}

// The inputs the two run assessments read: the opponents' cover, the angle
// off the ball holder and the time in space.
TEST_F(RunnerTest, RunAssessmentInputs)
{
    AiTeam* away = home->GetOpponents();
    AiPlayer* attacker = home->players[9];
    AiPlayer* defender = away->players[4];
    AiPlayer* keeper = away->players[0];
    const Pitch* pitch = Pitch::Instance();
    const float half = 0.5f * pitch->length;
    const float s = away->GetEndSign();
    // The ball on the centre spot: the away cover point is 5 m towards its
    // goal. The attacker stands on it, the defender 20 m deeper.
    PutBall(0.0f, 0.0f);
    attacker->position = Vec4{5.0f * s, 0.0f, 0.0f, 1.0f};
    struct Case {
        float defenderX;
        float attackerZ;
        float c0;
        bool full;
    };
    const float far = std::hypot(half - 5.0f, 20.0f);
    const Case cases[] = {
        {25.0f, 0.0f, 20.0f, true},                 // well goal-side, attacker on the cover point
        {25.0f, 20.0f, far - (half - 25.0f), false}, // attacker far from the cover point: 0.2 of it
        {-10.0f, 0.0f, -15.0f, false},              // the defender in front of him covers nothing
    };
    for (const Case& c : cases) {
        for (AiPlayer* o : away->players) {
            o->position = Vec4{-40.0f * s, 0.0f, 30.0f, 1.0f};
        }
        keeper->position = Vec4{-40.0f * s, 0.0f, -30.0f, 1.0f};
        defender->position = Vec4{c.defenderX * s, 0.0f, 0.0f, 1.0f};
        attacker->position = Vec4{5.0f * s, 0.0f, c.attackerZ, 1.0f};
        MarkingAssignment* m = defender->marking;
        m->EvaluateCover(attacker, 1.0f);
        EXPECT_NEAR(m->cover.GetInput(0), c.c0, 1e-3f) << c.defenderX << " " << c.attackerZ;
        const float r = m->EvaluateCover(attacker, 1.0f);
        if (c.full) {
            EXPECT_NEAR(r, 1.0f, 1e-4f);
        } else if (c.defenderX > 0.0f) {
            EXPECT_NEAR(r, 0.2f, 1e-4f);
        } else {
            EXPECT_EQ(r, 0.0f);
        }
        attacker->attackingMovement->InvalidateCover();
        EXPECT_NEAR(attacker->attackingMovement->GetCover(), r, 1e-4f);
    }
    // The decision rates the angle off the ball holder: the reference is
    // set before the wish to run is asked.
    AttackingMovement* am = attacker->attackingMovement;
    am->Bind();
    state->ballHolder = home->players[6];
    state->turn = 9;
    am->runReference = nullptr;
    attacker->position = attacker->formation->GetTarget();
    am->ConsiderRun();
    EXPECT_EQ(am->runReference, home->players[6]);
    EXPECT_GT(am->running.GetInput(3), -1.0f);
    // The time in space counts from the value the runner hands over.
    Step(10);
    const float since = AiNow() - 0.5f;
    am->ShouldStayInSpace(since);
    EXPECT_NEAR(am->staying.GetInput(2), 0.5f, 1e-4f);
}

TEST_F(RunnerTest, RunnersListFollowsTheRunnerRole)
{
    AiRandom draw(7);
    for (int k = 0; k < 60; ++k) {
        AiPlayer* p = home->players[1 + draw.Range(10)];
        if (draw.Range(2) == 0) {
            p->StartRoleOfClass(AiClassId::PRRUNNER);
        } else {
            p->StartRoleOfClass(AiClassId::PRDEFAULTATT);
        }
        if (k % 7 == 0) {
            Step();
        }
        int count = 0;
        for (const AiPlayer* q : home->players) {
            const bool running = q->GetRoleId() == AiClassId::PRRUNNER;
            EXPECT_EQ(state->IsRunner(q), running) << k << " " << q->squadIndex;
            count += running ? 1 : 0;
        }
        EXPECT_EQ(state->runnerCount, count);
    }
}

TEST_F(RunnerTest, RunnerStandingSinceAndTheRunTarget)
{
    AiPlayer* p = home->players[9];
    PrRunner role(p);
    EXPECT_TRUE(role.IsRunning());
    role.standingSince = 0.000005f;
    EXPECT_TRUE(role.IsRunning());
    role.standingSince = 0.00002f;
    EXPECT_FALSE(role.IsRunning());
    // A motion end with a non-zero code leaves it alone.
    role.standingSince = 0.0f;
    EXPECT_EQ(role.OnMotionPlanEnded(3), 0);
    EXPECT_TRUE(role.IsRunning());
    Step(5);
    role.OnMotionPlanEnded(0);
    EXPECT_NEAR(role.standingSince, AiNow(), 1e-6f);
    // The target 0.3 m from the touch line is pulled to 1 m; 0.6 m stays.
    const Pitch* pitch = Pitch::Instance();
    const float hw = pitch->width * 0.5f;
    role.runTarget = Vec4{10.0f, 0.0f, hw - 0.3f, 1.0f};
    role.ClampTarget();
    EXPECT_NEAR(role.runTarget.z, hw - 1.0f, 1e-4f);
    role.runTarget = Vec4{10.0f, 0.0f, -(hw - 0.6f), 1.0f};
    role.ClampTarget();
    EXPECT_NEAR(role.runTarget.z, -(hw - 0.6f), 1e-4f);
    // In normal play he may not leave while nobody has the ball.
    home->possessionMode = 2;
    EXPECT_EQ(role.AcceptsTeamRoleChange(nullptr, 0.0f), 0);
    home->possessionMode = 0;
    EXPECT_EQ(role.AcceptsTeamRoleChange(nullptr, 0.0f), 1);
    // No team role has the id he compares with.
    EXPECT_EQ(role.OnGroupAssigned(home->GetNewestTeamRole()), 0);
}

TEST_F(RunnerTest, RunMotionIsASprintWithTheFactorSet)
{
    AiPlayer* p = home->players[9];
    PrRunner role(p);
    struct Case {
        int avoidState;
        bool keepFacing;  // parameter 5 = 2
    };
    const Case cases[] = {{0, false}, {TeamMateAvoid::kBackOff, true}, {TeamMateAvoid::kHold, true},
                          {TeamMateAvoid::kStand, false}};
    for (const Case& c : cases) {
        p->status &= ~(AiCharacter::Sprinting | AiCharacter::SprintRequested);
        role.avoid.state = c.avoidState;
        role.runTarget = Vec4{p->position.x + 8.0f, 0.0f, p->position.z, 1.0f};
        role.StartRunMotion();
        // The plan submitted for him (the animation takes it over later).
        const MotionUnit::CServerSidePlan* plan = nullptr;
        for (const auto* q = MotionUnit::CServerSidePlan::GetFirst(); q != nullptr; q = q->listNext) {
            if (q->owner == p && q->active != 0) {
                plan = q;
            }
        }
        ASSERT_NE(plan, nullptr);
        EXPECT_EQ(plan->GetParam(0), 5);
        EXPECT_EQ(plan->GetParam(10), 0);
        EXPECT_EQ(plan->GetParam(45), 0);
        EXPECT_EQ(plan->speedFactor, 1.0f);
        EXPECT_NE(plan->present[1] & 0x10u, 0u);
        int mode = -1;
        plan->GetParam(5, &mode);
        EXPECT_EQ(mode == 2, c.keepFacing) << c.avoidState << " " << mode;
        EXPECT_NE(p->status & AiCharacter::Sprinting, 0u);
        EXPECT_NE(p->status & AiCharacter::SprintRequested, 0u);
    }
}

TEST_F(RunnerTest, EffectRoleUnlocksAndHandsThePlayerBack)
{
    AiPlayer* p = home->players[9];
    ASSERT_TRUE(p->StartRoleOfClass(AiClassId::PREFFECT));
    PrEffect* effect = static_cast<PrEffect*>(p->role);
    // Locked: a normal-play role is refused, a set-piece role accepted and
    // the lock cleared.
    effect->flags |= AiCharacterBehaviour::kLocked;
    effect->chaseLink = 1;
    EXPECT_EQ(effect->AllowsRoleChange(AiClassId::PRDEFAULTATT), 0);
    EXPECT_EQ(effect->AllowsRoleChange(AiClassId::PRSETPIECE), 1);
    EXPECT_EQ(effect->flags & AiCharacterBehaviour::kLocked, 0u);
    // ClearChaseLink unlocks.
    effect->flags |= AiCharacterBehaviour::kLocked;
    effect->ClearChaseLink();
    EXPECT_EQ(effect->chaseLink, 0);
    EXPECT_EQ(effect->flags & AiCharacterBehaviour::kLocked, 0u);
    EXPECT_EQ(effect->OnGroupAssigned(home->GetNewestTeamRole()), 1);
    // Unlinked, the end of his motion refreshes his role at once.
    EXPECT_EQ(effect->OnMotionPlanEnded(0), 1);
    EXPECT_NE(p->GetRoleId(), AiClassId::PREFFECT);
}

}  // namespace
