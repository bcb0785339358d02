#include "matchai/team/MarkingAssignment.h"
#include "anim/ServerSidePlan.h"
#include "match/AiExtra.h"
#include "match/AiRandom.h"
#include "match/IncidentList.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/TeamMarking.h"
#include "matchai/team/AiOfficialGroup.h"
#include "matchai/team/GsStates.h"
#include "matchai/team/TeamComponents.h"
#include "matchai/team/setpieces/TrSetPiece.h"
#include "matchai/team/openplay/PlayerFormation.h"
#include "matchai/team/openplay/PlayerDistanceTable.h"
#include "matchai/team/openplay/TeamShape.h"
#include "matchai/team/PrDefault.h"

#include "matchai/team/setpieces/KeeperState.h"

#include "AiWorldFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace AiClassId;
using aiworld::WorldTest;

float GroundDistance(const Vec4& a, const Vec4& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

TEST_F(WorldTest, TheMatchStartsThenHandsOverToNormalPlay)
{
    // The start of the match: the pre-match presentation's state with the
    // kick-off pending, every player in the walk-off role that stands still.
    EXPECT_EQ(game->GetGameStateId(), GSSTARTOFMATCH);
    EXPECT_EQ(game->gameState->GetNextStateId(), GSKICKOFF);
    for (AiTeam* team : game->teams) {
        ASSERT_EQ(team->players.size(), 11);
        EXPECT_EQ(team->GetNewestTeamRole()->GetClassId(), TRCUTSCENE);
        for (int i = 0; i < 11; ++i) {
            EXPECT_EQ(team->players[i]->GetRoleId(), PRENDOFPERIOD);
        }
    }
    EXPECT_EQ(game->teams[0]->end, 1 - game->teams[1]->end);

    // No presentation plays: the kick-off puts the players in their places.
    Step(2);
    ASSERT_EQ(game->GetGameStateId(), GSKICKOFF);
    for (AiTeam* team : game->teams) {
        for (int i = 1; i < 11; ++i) {
            EXPECT_LE(team->players[i]->position.x * team->GetEndSign(), 0.5f * Pitch::Instance()->length);
            EXPECT_GE(team->players[i]->position.x * team->GetEndSign(), 0.0f);
        }
    }
    // The kick-off team's taker plays the kick-off pass a second after his
    // role began; its touch of the ball hands over to normal play.
    const int kickOffTeam = game->kickOffTeam;
    const AiTeamRole* kickOff = game->teams[kickOffTeam]->GetNewestTeamRole();
    ASSERT_EQ(kickOff->GetClassId(), TRKICKOFF);
    const AiPlayer* taker = static_cast<const TrSetPiece*>(kickOff)->taker;
    ASSERT_NE(taker, nullptr);
    EXPECT_EQ(taker->GetRoleId(), PRKICKOFFTAKER);
    EXPECT_GE(StepUntilState(GSNORMALPLAY), 48);
    ASSERT_EQ(game->GetGameStateId(), GSNORMALPLAY);
    EXPECT_EQ(game->previousStateId, GSKICKOFF);
    const AiPlayerAction* kick = game->GetBallNewestTouch();
    ASSERT_NE(kick, nullptr);
    EXPECT_EQ(kick->GetClassId(), PAKICKOFFPASS);
    EXPECT_EQ(kick->owner, taker);
    AiTeam* attacking = game->teams[game->kickOffTeam];
    AiTeam* defending = game->teams[1 - game->kickOffTeam];
    EXPECT_EQ(attacking->GetNewestTeamRole()->GetClassId(), TRNORMALPLAYATT);
    EXPECT_EQ(defending->GetNewestTeamRole()->GetClassId(), TRNORMALPLAYDEF);

    // The players pass to the newer team role; the emptied kick-off role
    // leaves the chain (the chase is left out: who wins the kick-off pass
    // would change the roles again).
    BallChase::Destroy();
    Step(20);
    for (AiTeam* team : game->teams) {
        EXPECT_EQ(team->roleChain.GetCount(), 1);
        EXPECT_EQ(team->lastTeamRoleId, TRKICKOFF);
        EXPECT_EQ(team->GetNewestTeamRole()->players.size(), 11);
    }
    EXPECT_EQ(attacking->players[5]->GetRoleId(), PRDEFAULTATT);
    EXPECT_EQ(defending->players[5]->GetRoleId(), PRDEFAULTDEF);
}

TEST_F(WorldTest, AMatchDrawsTheSameWhateverEarlierMatchesDrew)
{
    Step(200);
    const AiRandom integers = AiRandom::gIntegers;
    const AiRandom floats = AiRandom::gFloats;
    TearDownWorld();
    // What an earlier match would have left in the generators.
    AiRandom::gIntegers.Next();
    AiRandom::gFloats.NextUnit();
    AiRandom::gFloats.NextUnit();
    BuildWorld();
    Step(200);
    EXPECT_EQ(AiRandom::gIntegers.GetCurrent(), integers.GetCurrent());
    EXPECT_EQ(AiRandom::gIntegers.GetPrevious(), integers.GetPrevious());
    EXPECT_EQ(AiRandom::gFloats.GetCurrent(), floats.GetCurrent());
    EXPECT_EQ(AiRandom::gFloats.GetPrevious(), floats.GetPrevious());
}

TEST_F(WorldTest, PlayersRunToTheirPlacesAndStand)
{
    // Ten frames of open play after the kick-off, the targets recomputed,
    // the ball back on the centre spot: without the ball chase nobody goes
    // for it, and without the marking (which sends the forwards after their
    // men once the other side has kept the ball long enough) nobody goes
    // for a man.
    ASSERT_GE(StepUntilState(GSNORMALPLAY), 0);
    BallChase::Destroy();
    for (AiTeam* team : game->teams) {
        team->marking->Stop();
    }
    game->PlaceBallAt(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    Step(10);
    AiPlayer* midfielder = game->teams[game->kickOffTeam]->players[6];
    const Vec4 start = midfielder->position;
    const Vec4 place = midfielder->formation->GetTarget();
    ASSERT_GT(GroundDistance(start, place), 5.0f);
    Step(25);
    // Running at the speed his plan asks: its speed factor of his top speed.
    const MotionUnit::CServerSidePlan* plan = midfielder->motionPlan;
    ASSERT_NE(plan, nullptr);
    ASSERT_NE(plan->limitsInUse, nullptr);
    EXPECT_NEAR(midfielder->GetSpeed(), plan->speedFactor * plan->limitsInUse->topSpeed, 0.05f);
    EXPECT_LT(GroundDistance(midfielder->position, place), GroundDistance(start, place));
    Step(1500);
    for (AiTeam* team : game->teams) {
        for (AiPlayer* p : team->players) {
            ASSERT_NE(p->motionPlan, nullptr);
            // A marker goes where his mark takes him, the keeper to his
            // guard position between ball and goal; everyone else stands on
            // his place.
            if (p->marking != nullptr && p->marking->GetMark() != nullptr) {
                continue;
            }
            const Vec4 home = p->IsKeeper() ? p->keeperState->GetGuardPosition(false) : p->formation->GetTarget();
            EXPECT_LT(GroundDistance(p->position, home), 2.0f) << p->GetId() << " role " << p->GetRoleId();
            EXPECT_LT(p->GetSpeed(), 0.5f) << p->GetId() << " role " << p->GetRoleId();
            EXPECT_EQ(p->GetActivityLevel(), 1) << p->GetId();
        }
    }
}

TEST_F(WorldTest, OfficialsFollowTheirRestartCodes)
{
    ASSERT_NE(game->officialGroup, nullptr);
    ASSERT_EQ(game->officialGroup->members.size(), 3);
    AiExtra* referee = static_cast<AiExtra*>(game->officialGroup->members[0]);
    AiExtra* linesman = static_cast<AiExtra*>(game->officialGroup->members[1]);
    EXPECT_EQ(referee->GetClassId(), REFEREEE);
    EXPECT_EQ(linesman->GetClassId(), LINESMAN);
    EXPECT_EQ(referee->role->GetClassId(), ERREFEREE);
    EXPECT_EQ(referee->role->signalCode, 0);  // a new role starts in open play
    Step(2);
    EXPECT_EQ(referee->role->signalCode, 3);  // the kick-off's code
    ASSERT_GE(StepUntilState(GSNORMALPLAY), 0);
    // Without the ball chase nobody goes for the ball on the centre spot.
    BallChase::Destroy();
    game->PlaceBallAt(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    Step();
    EXPECT_EQ(referee->role->signalCode, 0);
    Step(500);
    const float halfWidth = 0.5f * Pitch::Instance()->width;
    // Each linesman on his own touch line, 1.5 m outside it: the first at
    // +z in the +x half, the second at -z in the -x half.
    EXPECT_NEAR(linesman->position.z, halfWidth + 1.5f, 0.01f);
    EXPECT_GE(linesman->position.x, 0.5f);
    AiExtra* second = static_cast<AiExtra*>(game->officialGroup->members[2]);
    EXPECT_NEAR(second->position.z, -(halfWidth + 1.5f), 0.01f);
    EXPECT_LE(second->position.x, -0.5f);
    // The ball lies still on the centre spot with nobody on it: the referee
    // stands 10 m off it, a radian off the +x direction on his own (-z)
    // side.
    EXPECT_NEAR(referee->position.x, 10.0f * std::cos(1.0f), 0.75f);
    EXPECT_NEAR(referee->position.z, -10.0f * std::sin(1.0f), 0.75f);
}

TEST_F(WorldTest, AnOfficialIsPlacedOnceForARestart)
{
    AiExtra* referee = static_cast<AiExtra*>(game->officialGroup->members[0]);
    // A kick-off code: placed at once, then left alone.
    game->officialGroup->OnGameStateChanged(GSKICKOFF);
    EXPECT_EQ(referee->role->signalCode, 3);
    referee->role->Update();
    EXPECT_EQ(referee->role->placed, 1);
    const Vec4 point = referee->role->GetKickOffPoint();
    EXPECT_EQ(referee->position.x, point.x);
    EXPECT_EQ(referee->position.z, point.z);
    referee->position.x += 5.0f;
    referee->role->Update();
    EXPECT_EQ(referee->position.x, point.x + 5.0f);
    // The idle request of an official always stands with variant 14.
    Step(1);
    EXPECT_EQ(referee->RequestIdle(), 1);
    anim->Update();
    EXPECT_EQ(referee->motionPlan->GetParam(10), 14);
}

// The end of the match as the officials see it.
class EndOfMatch : public GsCutscene {
public:
    explicit EndOfMatch(AiGame* owner) : GsCutscene(owner) { SetClass(GSENDOFMATCH); }
    AiTeamRole* CreateTeamRole(AiTeam* team) override
    {
        return static_cast<AiTeamRole*>(AiClassRegistry::Create(TRCUTSCENE, team));
    }
    int GetCutsceneId() override { return -1; }
    void PrepareNextState() override {}
};

TEST_F(WorldTest, AtTheEndOfTheMatchTheOfficialsLeaveThePicture)
{
    ASSERT_GE(StepUntilState(GSNORMALPLAY), 0);
    (new EndOfMatch(game))->MakeCurrent();
    for (AiCharacter* member : game->officialGroup->members) {
        EXPECT_EQ(static_cast<AiExtra*>(member)->role->signalCode, 1);
    }
    Step(2);
    for (AiCharacter* member : game->officialGroup->members) {
        EXPECT_EQ(member->position.x, 150.0f + static_cast<float>(member->index));
        EXPECT_EQ(member->position.z, 150.0f);
    }
    EXPECT_EQ(AiOfficialGroup::ModeOf(GSTHROWIN), 7);
    EXPECT_EQ(AiOfficialGroup::ModeOf(GSBOOKING), -1);
}

TEST_F(WorldTest, PeriodRestartAndPauseSteps)
{
    Step(100);
    AiManager::Deactivate(game);
    EXPECT_EQ(AiManager::gSuspended, 1);
    AiManager::Activate(game);
    EXPECT_EQ(AiManager::gSuspended, 0);
    const int requests = IncidentList::Instance()->clearRequests;
    AiManager::RestartPeriod(game);
    EXPECT_FALSE(game->distanceTable->valid);
    EXPECT_EQ(IncidentList::Instance()->clearRequests, requests);
}

}  // namespace
