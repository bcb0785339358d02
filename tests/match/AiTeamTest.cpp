/*
 * Drives one team of a running match engine through pad selection, injuries, substitutions, the
 * reset after a replay and a change of keeper. The fixture builds the whole world and steps it 80
 * frames before a test starts. Line-up changes take two steps: the team manager alters its sheet,
 * then SyncWithTeamSheet carries that over to the engine's players. Pads are locals of a test
 * while the team holds their addresses, so a test that adds pads removes them before it ends,
 * ahead of the world's teardown.
 */
#include "anim/CharacterMotionTable.h"
#include "foundation/StorableHandlerMaker.h"
#include "foundation/EventManager.h"
#include "match/PadInputState.h"
#include "matchai/team/TeamComponents.h"
#include "matchai/team/openplay/PlayerFormation.h"
#include "matchai/team/openplay/PlayerDistanceTable.h"
#include "matchai/team/openplay/TeamShape.h"

#include "AiWorldFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace AiClassId;

// Gives each test the first team of a world that has already run for a while. The pointer belongs
// to the game, so it is good only until the teardown.
class AiTeamTest : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        Step(80);
        team = game->teams[0];
    }
    AiTeam* team = nullptr;
};

// The argument picks which of two remembered pads is used, 0 for the taker and 1 for the penalty
// keeper, and each alternates on its own. With two pads the keeper's half-way start is index 2 / 2
// = 1, hence p1 first.
TEST_F(AiTeamTest, SetPieceTakersAlternateBetweenPads)
{
    EXPECT_EQ(team->PickPadForSetPiece(0), nullptr);  // no pads
    PadInputState p0(0), p1(1);
    team->AddPadState(&p0);
    team->AddPadState(&p1);
    EXPECT_EQ(team->PickPadForSetPiece(0), &p0);
    EXPECT_EQ(team->PickPadForSetPiece(0), &p1);
    EXPECT_EQ(team->PickPadForSetPiece(0), &p0);
    // A penalty keeper starts on the pad half-way along, then alternates.
    EXPECT_EQ(team->PickPadForSetPiece(1), &p1);
    EXPECT_EQ(team->PickPadForSetPiece(1), &p0);
    // Right after a substitution the remembered pads stay.
    game->previousStateId = GSSUBSTITUTION;
    EXPECT_EQ(team->PickPadForSetPiece(0), &p0);
    EXPECT_EQ(team->PickPadForSetPiece(1), &p0);
    team->RemovePadState(&p0);
    EXPECT_EQ(team->PickPadForSetPiece(0), &p1);  // the remembered pad left: the first
    game->previousStateId = GSNORMALPLAY;
    team->RemovePadState(&p1);
}

TEST_F(AiTeamTest, FreePadsGoToTheFirstOutfieldPlayerOfTheShape)
{
    PadInputState p0(0), p1(1);
    team->AddPadState(&p0);
    team->AddPadState(&p1);
    EXPECT_EQ(p0.team, team);
    team->AssignFreePads();
    ASSERT_NE(p0.player, nullptr);
    ASSERT_NE(p1.player, nullptr);
    EXPECT_NE(p0.player, p1.player);
    EXPECT_FALSE(p0.player->IsKeeper());
    EXPECT_FALSE(p1.player->IsKeeper());
    // The outfield player of the shape nearest the ball takes the first pad.
    const AiVector<TeamShape::Entry>& ordered = team->shape->GetEntries();
    // The shape's entries are ordered, so the first one serves unless it is the keeper; then the
    // next is an outfield player.
    const AiPlayer* nearest0 = ordered[0].player->IsKeeper() ? ordered[1].player : ordered[0].player;
    EXPECT_EQ(p0.player, nearest0);
    EXPECT_EQ(p0.player->pad, &p0);

    // A pad that controls nobody is chosen at once; otherwise the nearest
    // pad, and only for the possessor unless always is asked or the
    // candidate's behaviour has flag bit 2 (set in every role's base).
    AiPlayer* target = team->players[10];
    // With the flag cleared on both candidates, only the last argument, always, can let a pad be
    // chosen, so the first call gives null and the later ones the nearest.
    p0.player->role->flags &= ~AiCharacterBehaviour::kExited;
    p1.player->role->flags &= ~AiCharacterBehaviour::kExited;
    EXPECT_EQ(team->SelectPadForPlayer(target, 0, nullptr, 0), nullptr);
    PadInputState* nearest = nullptr;
    // Works out the nearest pad independently, from squared distances on the ground plane; height
    // is left out.
    float best = 1e30f;
    for (PadInputState* pad : {&p0, &p1}) {
        const float dx = pad->player->position.x - target->position.x;
        const float dz = pad->player->position.z - target->position.z;
        if (dx * dx + dz * dz < best) {
            best = dx * dx + dz * dz;
            nearest = pad;
        }
    }
    EXPECT_EQ(team->SelectPadForPlayer(target, 0, nullptr, 1), nearest);
    // The second argument is a rank, so 1 asks for the second nearest. The next call gets the same
    // pad by excluding the nearest through the third argument.
    EXPECT_EQ(team->SelectPadForPlayer(target, 1, nullptr, 1), nearest == &p0 ? &p1 : &p0);
    EXPECT_EQ(team->SelectPadForPlayer(target, 0, nearest, 1), nearest == &p0 ? &p1 : &p0);
    PadInputState* farther = nearest == &p0 ? &p1 : &p0;
    // Only the farther pad now qualifies without always, so it wins although the other is closer.
    farther->player->role->flags |= AiCharacterBehaviour::kExited;
    EXPECT_EQ(team->SelectPadForPlayer(target, 0, nullptr, 0), farther);
    // Leaves p1 controlling nobody, which puts it ahead of any distance or flag check.
    p1.player->DetachPad();
    EXPECT_EQ(team->SelectPadForPlayer(target, 0, nullptr, 0), &p1);

    // Switching moves the pad on to another player.
    AiPlayer* before = p0.player;
    team->TransferPadTo(&p0, 1, Vec4{1.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_NE(p0.player, nullptr);
    EXPECT_NE(p0.player, before);
    team->RemovePadState(&p0);
    team->RemovePadState(&p1);
    EXPECT_EQ(p0.player, nullptr);
    EXPECT_FALSE(team->HasPads());
}

TEST_F(AiTeamTest, ATeamWithoutPadsNeverGetsOneMovedToItsPossessor)
{
    AiPlayer* p = team->players[9];
    // The possessor is noted even without pads; only the moving of a pad is left out.
    team->OnPossessorChanged(p);
    EXPECT_EQ(team->lastPossessor, p);
    EXPECT_EQ(p->pad, nullptr);
    game->teams[1]->OnPossessorChanged(p);  // the other team notes nothing
    EXPECT_EQ(game->teams[1]->lastPossessor, nullptr);
}

// The handler is a plain function with no object to write to, so the events are collected in a
// global, which the test empties before use.
std::vector<PlayerInjuredEvent> g_injuries;
void OnInjury(const void* event) { g_injuries.push_back(*static_cast<const PlayerInjuredEvent*>(event)); }

TEST_F(AiTeamTest, InjuriesAreCountedOnlyWhenTheSettingsAllowThem)
{
    StorableHandler handler;
    StorableHandlerMaker::ConstructFunctionHandler(handler, &OnInjury);
    HandlerList::Add(gEventManager.m_InjuryEvents, handler);
    g_injuries.clear();
    AiPlayer* p = team->players[5];
    gMatchData.m_Settings.m_Injuries = 0;
    team->InjurePlayer(p);
    EXPECT_EQ(p->IsInjured(), 0);
    EXPECT_EQ(team->injuredCount, 0);
    EXPECT_TRUE(g_injuries.empty());
    gMatchData.m_Settings.m_Injuries = 1;
    team->InjurePlayer(p);
    EXPECT_EQ(p->IsInjured(), 1);
    EXPECT_EQ(team->injuredCount, 1);
    ASSERT_EQ(g_injuries.size(), 1u);
    EXPECT_EQ(g_injuries[0].m_PlayerId, p->GetDatabaseId());
    EXPECT_EQ(g_injuries[0].m_Side, 0);
    EXPECT_EQ(g_injuries[0].m_Injured, 1);
    // The event manager outlives the test, so a handler left in its list would go on recording the
    // injuries of later tests.
    HandlerList::Remove(gEventManager.m_InjuryEvents, handler);
}

TEST_F(AiTeamTest, ASubstituteTakesOverTheLeaversPlayer)
{
    TeamManager& manager = gMatchManager.m_TeamManagers[0];
    AiPlayer* leaving = team->FindPlayerById(106, 0);
    ASSERT_NE(leaving, nullptr);
    const int onId = manager.GetPlayer(12, true)->m_PlayerId;  // a bench player
    ASSERT_EQ(manager.RequestSubstitution(106, static_cast<short>(onId), 0), 1);
    // Nothing changes on the pitch at the request. It has to be applied to the sheet first, and
    // only then can the sync find the difference.
    manager.ApplySubstitutions();
    team->SyncWithTeamSheet();
    // No model tells the leavers apart: the first leaver is reused.
    EXPECT_EQ(team->FindPlayerById(106, 1), nullptr);
    AiPlayer* incoming = team->FindPlayerById(onId, 0);
    // The same AiPlayer object is reused under a new database id, so a pointer kept across a
    // substitution now means another person.
    EXPECT_EQ(incoming, leaving);
    EXPECT_EQ(incoming->GetDatabaseId(), onId);
    EXPECT_NE(incoming->role, nullptr);  // started in the team's current role
    EXPECT_EQ(team->players.size(), 11);
    Step(10);
}

TEST_F(AiTeamTest, AfterAReplayThePlayersMoveAgainAndTheKeeperHasHisState)
{
    AiPlayer* keeper = team->players[0];
    ASSERT_NE(keeper->keeperState, nullptr);
    // The replay's end shuts every player down and takes him out of the
    // animation's table; then the line-up refreshes.
    team->ResetPlayersAfterReplay();
    EXPECT_EQ(keeper->keeperState, nullptr);
    // FindSlot answers a negative number for a character who is not in the table.
    EXPECT_LT(CharacterMotionTable::FindSlot(keeper), 0);
    team->RefreshLineup();
    ASSERT_NE(keeper->keeperState, nullptr);
    EXPECT_EQ(keeper->keeperState->player, keeper);
    EXPECT_EQ(keeper->keeperState->waitCounter, 2);
    EXPECT_TRUE(keeper->IsKeeper());
    for (const AiPlayer* p : team->players) {
        EXPECT_GE(CharacterMotionTable::FindSlot(p), 0) << p->index;
        // Outfield players mark and make runs again.
        EXPECT_NE(p->attackingMovement, nullptr) << p->index;
        EXPECT_NE(p->interceptRecord, nullptr) << p->index;
        // The keeper is the exception: he gets the movement and intercept records like the others
        // but no marking.
        EXPECT_EQ(p->marking != nullptr, !p->IsKeeper()) << p->index;
    }
    // Refreshed again, nobody is in the table twice.
    const int count = CharacterMotionTable::GetCount();
    team->RefreshLineup();
    EXPECT_EQ(CharacterMotionTable::GetCount(), count);
}

TEST_F(AiTeamTest, ANewKeeperAtLineUpPositionZeroMovesToTheFront)
{
    TeamManager& manager = gMatchManager.m_TeamManagers[0];
    AiPlayer* oldKeeper = team->players[0];
    AiPlayer* newKeeper = team->FindPlayerById(104, 0);
    ASSERT_EQ(manager.SwapPlayersInMatch(100, 104), 1);
    team->SyncWithTeamSheet();
    EXPECT_EQ(team->players[0], newKeeper);
    EXPECT_TRUE(newKeeper->IsKeeper());
    EXPECT_FALSE(oldKeeper->IsKeeper());
    EXPECT_NE(newKeeper->keeperState, nullptr);
    EXPECT_EQ(oldKeeper->keeperState, nullptr);
    EXPECT_NE(oldKeeper->marking, nullptr);
    // A player's index must equal his place in the array, so moving the keeper to the front has to
    // renumber the players who shift.
    for (int i = 0; i < team->players.size(); ++i) {
        EXPECT_EQ(team->players[i]->index, i);
    }
}

}  // namespace
