#include "anim/ServerSidePlan.h"
#include "match/AiRandom.h"
#include "match/PadInputState.h"
#include "match/PlayerAbilities.h"
#include "matchai/onball/TackleBrain.h"
#include "matchai/team/TeamComponents.h"
#include "matchai/team/openplay/PlayerFormation.h"
#include "matchai/team/openplay/PlayerDistanceTable.h"
#include "matchai/team/openplay/TeamShape.h"

#include "AiWorldFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace AiClassId;
using aiworld::CountedAction;
using aiworld::WorldTest;
using Plan = MotionUnit::CServerSidePlan;

// A role that counts its deletions and says what the tests tell it.
class TestRole : public AiPlayerRole {
public:
    TestRole(AiCharacter* owner, int classId, int* deleted = nullptr) : AiPlayerRole(owner), m_deleted(deleted)
    {
        SetClass(classId);
    }
    ~TestRole() override
    {
        if (m_deleted != nullptr) {
            ++*m_deleted;
        }
    }
    int OnGroupAssigned(AiTeamRole*) override { return 0; }

private:
    int* m_deleted;
};

class AiPlayerTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        Step(80);  // normal play, every player in his normal-play role
        team = game->teams[0];
        player = team->players[3];
    }

    AiTeam* team = nullptr;
    AiPlayer* player = nullptr;
    // Deletion counters live in the fixture: a role or action still held at the
    // end of a test is deleted at tear-down, after the test body's locals are gone.
    int rolesDeleted = 0;
    int actionsDeleted = 0;
};

TEST_F(AiPlayerTest, ARoleSetDuringAnActionWaitsForItsEnd)
{
    AiPlayerRole* first = player->role;
    const int firstId = first->GetClassId();

    auto* tackle = new CountedAction(player, &actionsDeleted, PABLOCKTACKLE);
    tackle->Start();
    EXPECT_EQ(player->action, tackle);
    EXPECT_EQ(tackle->GetRefCount(), 1);
    EXPECT_EQ(first->holdFlag, 1);
    EXPECT_EQ(player->GetActiveBehaviourId(), PABLOCKTACKLE);

    auto* waiting = new TestRole(player, PRMARKER, &rolesDeleted);
    waiting->Start();
    EXPECT_EQ(player->role, first);
    EXPECT_EQ(player->pendingRole, waiting);
    auto* replacing = new TestRole(player, PRRUNNER, &rolesDeleted);
    replacing->Start();
    EXPECT_EQ(player->pendingRole, replacing);
    EXPECT_EQ(rolesDeleted, 1);  // the first pending role

    // A follow-up action comes before the pending role.
    auto* reaction = new CountedAction(player, &actionsDeleted, PAREACTTACKLED);
    tackle->followUp = reaction;
    tackle->End();
    EXPECT_EQ(actionsDeleted, 1);
    EXPECT_EQ(player->action, reaction);
    EXPECT_EQ(player->lastActionId, PABLOCKTACKLE);
    EXPECT_EQ(player->role, first);

    reaction->End();
    EXPECT_EQ(actionsDeleted, 2);
    EXPECT_EQ(player->action, nullptr);
    EXPECT_EQ(player->role, replacing);
    EXPECT_EQ(player->pendingRole, nullptr);
    EXPECT_EQ(player->lastRoleId, firstId);
    EXPECT_EQ(player->lastBehaviourId, firstId);
    EXPECT_EQ(replacing->startTime, AiNow());

    // Without a follow-up or a pending role the role's hold flag is cleared;
    // an action still held elsewhere outlives its end.
    auto* shot = new CountedAction(player, &actionsDeleted, PASHOT);
    shot->Start();
    EXPECT_EQ(replacing->holdFlag, 1);
    shot->AddRef();
    shot->End();
    EXPECT_EQ(replacing->holdFlag, 0);
    EXPECT_EQ(actionsDeleted, 2);
    EXPECT_NE(shot->flags & AiCharacterBehaviour::kExited, 0u);
    shot->Release();
    EXPECT_EQ(actionsDeleted, 3);
}

TEST_F(AiPlayerTest, StartingAnActionEndsTheRunningOne)
{
    int deleted = 0;
    auto* a = new CountedAction(player, &deleted, PACONTROL);
    auto* b = new CountedAction(player, &deleted, PAGROUNDPASS);
    a->Start();
    EXPECT_EQ(a->flags & AiCharacterBehaviour::kStickMovement, 0u);  // Enter clears the stick bit
    b->Start();
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(player->lastActionId, PACONTROL);
    EXPECT_EQ(player->action, b);
    b->End();
    EXPECT_EQ(deleted, 2);
}

TEST_F(AiPlayerTest, RoleChangesAskTheRoleAndThePendingRole)
{
    // A locked role refuses every proposed class; a pending keeper-receiver
    // role keeps the player.
    player->role->flags |= AiCharacterBehaviour::kLocked;
    EXPECT_EQ(player->NeedsRole(PRMARKER), 0);
    EXPECT_EQ(player->NeedsRole(PRDEADBALL), 1);
    EXPECT_EQ(player->NeedsRole(PRBOOKING), 1);  // a cut-scene role
    player->role->flags &= ~AiCharacterBehaviour::kLocked;
    EXPECT_EQ(player->NeedsRole(PRMARKER), 1);

    auto* action = new CountedAction(player, nullptr, PASHOT);
    action->Start();
    (new TestRole(player, PRKEEPERRCV))->Start();
    EXPECT_EQ(player->NeedsRole(PRMARKER), 0);
    (new TestRole(player, PRMARKER))->Start();
    EXPECT_EQ(player->NeedsRole(PRRUNNER), 1);
    // The team role asks for the class the player runs: the pending role goes.
    player->RefreshRole();
    EXPECT_EQ(player->pendingRole, nullptr);
    action->End();
    EXPECT_EQ(player->GetRoleId(), team->GetNewestTeamRole()->SelectPlayerRole(player));
}

TEST_F(AiPlayerTest, OffsideTable)
{
    AiTeam* opponents = team->GetOpponents();
    const float d = team->GetEndSign();  // positive x is this team's own half when d is 1
    opponents->shape->valid = true;
    struct Case {
        float x;        // the player, along the length times d
        float line;     // the opponents' line, times d
        float ball;     // the ball, times d
        int offside;
    };
    const Case cases[] = {
        {-20.0f, -15.0f, 0.0f, 1},    // beyond the line, ahead of the ball
        {0.0f, 5.0f, 10.0f, 1},       // level with the halfway line
        {5.0f, 10.0f, 20.0f, 0},      // in his own half
        {-10.0f, -15.0f, 0.0f, 0},    // not beyond the line
        {-20.0f, -15.0f, -25.0f, 0},  // the ball is further forward
        {-15.0f, -15.0f, 0.0f, 0},    // level with the line
    };
    for (const Case& c : cases) {
        opponents->shape->offsideLine = c.line * d;
        game->PlaceBallAt(Vec4{c.ball * d, 0.0f, 0.0f, 1.0f});
        float margin = 0.0f;
        EXPECT_EQ(player->ComputeOffsidePosition(Vec4{c.x * d, 0.0f, 0.0f, 1.0f}, &margin), c.offside) << c.x;
        if (c.offside != 0) {
            EXPECT_FLOAT_EQ(margin, c.x - c.line);
        }
    }
    // Fewer than two opponents: never offside.
    opponents->shape->offsideLine = -15.0f * d;
    game->PlaceBallAt(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    AiVector<AiPlayer*> keep;
    for (AiPlayer* p : opponents->players) {
        keep.push_back(p);
    }
    opponents->players.clear();
    opponents->players.push_back(keep[0]);
    EXPECT_EQ(player->ComputeOffsidePosition(Vec4{-20.0f * d, 0.0f, 0.0f, 1.0f}, nullptr), 0);
    opponents->players.clear();
    for (AiPlayer* p : keep) {
        opponents->players.push_back(p);
    }
}

TEST_F(AiPlayerTest, StaminaFollowsActivityAndNeverDividesByAZeroMatchLength)
{
    gMatchData.m_MinutesPerHalf = 0;
    EXPECT_EQ(AiPlayer::StaminaMinutes(), 1);
    gMatchData.m_MinutesPerHalf = 4;
    const float base0 = player->abilities->GetBase(0);
    const float base2 = player->abilities->GetBase(2);
    const float a = 0.5f * base0 + 0.3f;
    player->energy = 0.5f;
    player->fatigue = 0.0f;
    // Standing, as after the walk to his place.
    for (int i = 0; i < 1500 && player->GetActivityLevel() != 1; ++i) {
        Step();
    }
    player->energy = 0.5f;
    player->fatigue = 0.0f;
    player->activityLevel = 1;
    ASSERT_EQ(player->GetActivityLevel(), 1);
    const AiRandom saved = AiRandom::gFloats;
    AiRandom copy = saved;
    const bool extra = copy.Scaled(1.0f) < 1.0f / 6.0f;
    player->UpdateStamina(1);
    const float l = 4.0f / 4.0f;
    EXPECT_FLOAT_EQ(player->energy, 0.5f + (0.6f * a + 0.2f) * 0.002f * l);
    float fatigue = 0.5f < 0.3f * a + 0.6f ? 3.5e-5f * l : 0.0f;
    fatigue += extra ? 2.25e-5f * l : 0.0f;
    EXPECT_FLOAT_EQ(player->fatigue, fatigue);
    const float top = 6.0f + 0.7f * base2;
    const float low = 0.9f * top;
    float s = top - (top - low) * player->fatigue;
    s = s - (s - low) * (1.0f - player->energy);
    EXPECT_FLOAT_EQ(player->sprintBonus, s * 0.24999999f);
    EXPECT_FLOAT_EQ(player->runSpeed, s);
}

TEST_F(AiPlayerTest, StaminaStepsFollowChangedAbilitiesAndMatchLength)
{
    // Each case changes what the stamina rates come from since the last step.
    struct Case {
        int minutes;
        float base0;
        float base2;
    };
    const Case cases[] = {{4, 0.5f, 0.5f}, {4, 0.9f, 0.5f}, {10, 0.9f, 0.5f}, {10, 0.9f, 0.1f}};
    const auto minutesPerHalf = gMatchData.m_MinutesPerHalf;
    for (int i = 0; i < 1500 && player->GetActivityLevel() != 1; ++i) {
        Step();
    }
    for (const Case& c : cases) {
        gMatchData.m_MinutesPerHalf = c.minutes;
        player->abilities->values[0] = c.base0;
        player->abilities->values[2] = c.base2;
        player->energy = 0.5f;
        player->fatigue = 0.0f;
        player->activityLevel = 1;
        ASSERT_EQ(player->GetActivityLevel(), 1);
        player->UpdateStamina(1);
        const float a = 0.5f * c.base0 + 0.3f;
        EXPECT_FLOAT_EQ(player->energy, 0.5f + (0.6f * a + 0.2f) * 0.002f * (4.0f / static_cast<float>(c.minutes)));
        // Fresh and rested: the top run speed, less a trace of fatigue.
        player->energy = 1.0f;
        player->fatigue = 0.0f;
        player->UpdateStamina(1);
        EXPECT_NEAR(player->runSpeed, 6.0f + 0.7f * c.base2, 1e-3f);
    }
    gMatchData.m_MinutesPerHalf = minutesPerHalf;
}

TEST_F(AiPlayerTest, AbilityBandsAndMotionLimits)
{
    struct Case {
        float value;
        int band;
    };
    const Case cases[] = {{0.3f, 0}, {0.4f, 1}, {0.59f, 1}, {0.6f, 2}, {0.75f, 3}, {1.0f, 3}};
    for (const Case& c : cases) {
        player->abilities->values[5] = c.value;
        const int band = player->RollAbilityBand(5);
        EXPECT_TRUE(band == c.band || (c.band > 0 && band == c.band - 1)) << c.value;
    }
    player->abilities->values[3] = 0.5f;
    EXPECT_FLOAT_EQ(player->GetMotionLimitPositive(), 14.5f + 3.5f * 0.5f);
    EXPECT_FLOAT_EQ(player->GetMotionLimitNegative(), -14.5f - 3.5f * 0.5f);
    AiPlayer* keeper = team->GetKeeper();
    ASSERT_NE(keeper, nullptr);
    keeper->abilities->values[3] = 0.0f;
    EXPECT_FLOAT_EQ(keeper->GetMotionLimitPositive(), 1.5f * 14.5f);
    EXPECT_FLOAT_EQ(keeper->GetMotionLimitNegative(), -1.5f * 14.5f);
}

TEST_F(AiPlayerTest, TheSkillMoveRingKeepsTheLastFour)
{
    for (float t : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f}) {
        SetMatchTime(t);
        player->PushSkillMoveTime();
    }
    SetMatchTime(5.5f);
    EXPECT_EQ(player->CountSkillMovesSince(2.0f), 2);  // 4 and 5
    EXPECT_EQ(player->CountSkillMovesSince(10.0f), 4);  // the first was dropped
}

TEST_F(AiPlayerTest, TackleBrainsByRoleAndNeverForTheInjured)
{
    player->ReleaseTackleBrain();
    player->status |= AiCharacter::Injured;
    EXPECT_EQ(player->ConsiderTackle(), 0);
    EXPECT_EQ(player->tackleBrain, nullptr);
    player->status &= ~AiCharacter::Injured;
    // A default defender of a computer team gets the passive brain.
    // (the side without the ball: the kick-off pass may have been won)
    AiTeam* defending = game->teams[game->teams[0]->possessionMode == 0 ? 1 : 0];
    AiPlayer* defender = defending->players[2];
    defender->ReleaseTackleBrain();
    ASSERT_EQ(defender->GetRoleId(), PRDEFAULTDEF);
    defender->EnsureTackleBrain();
    ASSERT_NE(defender->tackleBrain, nullptr);
    EXPECT_NE(dynamic_cast<PassiveTackleBrain*>(defender->tackleBrain), nullptr);
    EXPECT_EQ(defender->tackleBrain->brainKind, 4);
    AiPlayer* keeper = team->GetKeeper();
    keeper->ReleaseTackleBrain();
    keeper->EnsureTackleBrain();
    EXPECT_NE(dynamic_cast<GKTackleBrain*>(keeper->tackleBrain), nullptr);
    EXPECT_EQ(keeper->tackleBrain->brainKind, 6);
}

TEST_F(AiPlayerTest, TheStickDrivesAHumanPlayer)
{
    PadInputState pad(0);
    team->AddPadState(&pad);
    player->AttachPadController(&pad);
    ASSERT_EQ(player->pad, &pad);
    AiPlayerRole* role = player->role;

    pad.leftStickX = 0.5f;
    role->ApplyStickMovement();
    anim->Update();
    ASSERT_NE(player->motionPlan, nullptr);
    EXPECT_EQ(player->motionPlan->GetParam(0), Plan::kKindStick);
    EXPECT_FLOAT_EQ(player->motionPlan->speedFactor, 0.4f);  // half the stick walks at 0.4

    // A stick held steady keeps the running plan.
    const int plans = AnimManager::CountPlans();
    player->UpdateMovement();
    role->ApplyStickMovement();
    EXPECT_EQ(AnimManager::CountPlans(), plans);
    // A turn beyond the tolerance replaces it.
    pad.leftStickX = 0.35f;
    pad.leftStickZ = 0.35f;
    role->ApplyStickMovement();
    EXPECT_EQ(AnimManager::CountPlans(), plans + 1);
    anim->Update();

    // With the stick centred one stand is asked for, then nothing more.
    pad.leftStickX = 0.0f;
    pad.leftStickZ = 0.0f;
    role->ApplyStickMovement();
    anim->Update();
    EXPECT_EQ(player->motionPlan->GetParam(0), Plan::kKindStand);
    const int standing = AnimManager::CountPlans();
    role->ApplyStickMovement();
    EXPECT_EQ(AnimManager::CountPlans(), standing);

    // Sprinting runs at 1.0; an injured player always at 0.15 with variant 21.
    pad.leftStickX = -0.2f;
    player->status |= AiCharacter::Sprinting;
    role->ApplyStickMovement();
    anim->Update();
    EXPECT_FLOAT_EQ(player->motionPlan->speedFactor, 1.0f);
    player->status |= AiCharacter::Injured;
    pad.leftStickZ = 1.0f;
    role->ApplyStickMovement();
    anim->Update();
    EXPECT_FLOAT_EQ(player->motionPlan->speedFactor, 0.15f);
    EXPECT_EQ(player->motionPlan->GetParam(10), 21);

    team->RemovePadState(&pad);
    EXPECT_EQ(player->pad, nullptr);
}

TEST_F(AiPlayerTest, APlayerWithoutAPadNeverSteersByStick)
{
    ASSERT_EQ(player->pad, nullptr);
    const int plans = AnimManager::CountPlans();
    player->role->ApplyStickMovement();
    EXPECT_EQ(AnimManager::CountPlans(), plans);
}

}  // namespace
