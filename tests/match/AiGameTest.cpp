#include "foundation/StorableHandlerMaker.h"
#include "match/AiGame.h"
#include "match/AiGroup.h"
#include "match/EventManager.h"
#include "match/IncidentList.h"
#include "matchai/team/GsStates.h"

#include "AiWorldFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace AiClassId;

std::vector<std::string> g_log;

class RecordingTeamRole : public AiTeamRole {
public:
    explicit RecordingTeamRole(AiTeam* owner) : AiTeamRole(owner) { SetClass(TRNORMALPLAYDEF); }
    void Enter() override
    {
        AiTeamRole::Enter();
        g_log.push_back("team " + std::to_string(team->index) + " role");
    }
    int SelectPlayerRole(AiPlayer*) override { return PRDEFAULTDEF; }
};

class RecordingState : public AiGameState {
public:
    RecordingState(AiGame* owner, const char* name, int classId) : AiGameState(owner), m_name(name)
    {
        SetClass(classId);
    }
    ~RecordingState() override { g_log.push_back(std::string("delete ") + m_name); }
    void Enter() override
    {
        AiGameState::Enter();
        g_log.push_back(std::string("enter ") + m_name);
    }
    void Exit() override { g_log.push_back(std::string("exit ") + m_name); }
    AiTeamRole* CreateTeamRole(AiTeam* team) override { return new RecordingTeamRole(team); }
    AiCharacter* GetFocusCharacter() override { return nullptr; }

private:
    const char* m_name;
};

class RecordingGroup : public AiGroup {
public:
    explicit RecordingGroup(AiGame* owner) : AiGroup(owner) {}
    void Load(int) override {}
    void OnGameStateChanged(int stateId) override { g_log.push_back("officials " + std::to_string(stateId)); }
};

void OnStateChange(const void* event)
{
    const auto* e = static_cast<const GameStateChangeEvent*>(event);
    g_log.push_back("event " + std::to_string(e->previousId) + " " + std::to_string(e->newId));
}

// A bare world: the game, two teams without players, the incident list.
class AiGameTest : public aiworld::HeapTest {
protected:
    void SetUp() override
    {
        HeapTest::SetUp();
        g_log.clear();
        game = new AiGame;
        gAiGame = game;
        for (int i = 0; i < 2; ++i) {
            game->teams[i] = new AiTeam(game);
            game->teams[i]->index = i;
        }
        IncidentList::Create();
        StorableHandlerMaker::ConstructFunctionHandler(handler, &OnStateChange);
        HandlerList::Add(gEventManager.m_GameStateChangeEvents, handler);
    }
    void TearDown() override
    {
        HandlerList::Remove(gEventManager.m_GameStateChangeEvents, handler);
        delete game->gameState;
        game->gameState = nullptr;
        delete game->officialGroup;
        for (AiTeam*& t : game->teams) {
            t->ClearTeamRoles();
            delete t;
            t = nullptr;
        }
        IncidentList::Destroy();
        gAiGame = nullptr;
        delete game;
        EXPECT_EQ(UsedBlocks(), 1);  // the match clock
        HeapTest::TearDown();
    }

    AiGame* game = nullptr;
    StorableHandler handler;
};

TEST_F(AiGameTest, SwitchingStatesFollowsItsProtocol)
{
    game->officialGroup = new RecordingGroup(game);
    SetTime(3.0f);
    AiGame::SetGameState(game, new RecordingState(game, "A", GSSTARTOFMATCH));
    const int requests = IncidentList::Instance()->clearRequests;
    EXPECT_EQ(requests, 1);
    g_log.clear();
    game->teams[1]->possessionMode = 0;  // the team in possession hears first
    AiGameState* a = game->gameState;
    SetTime(5.0f);
    AiGame::SetGameState(game, new RecordingState(game, "B", GSNORMALPLAY));
    const std::vector<std::string> expected = {
        "exit A", "delete A", "event 14 12", "enter B", "team 1 role", "team 0 role", "officials 12",
    };
    EXPECT_EQ(g_log, expected);
    EXPECT_EQ(game->previousStateId, GSSTARTOFMATCH);
    EXPECT_EQ(game->gameState->startTime, 5.0f);
    EXPECT_EQ(IncidentList::Instance()->clearRequests, requests + 1);
    EXPECT_NE(game->gameState, a);
    EXPECT_EQ(game->GetGameStateId(), GSNORMALPLAY);
    EXPECT_EQ(game->teams[0]->GetNewestTeamRole()->GetClassId(), TRNORMALPLAYDEF);
}

TEST_F(AiGameTest, WithoutAStateTheQueriesAnswerNone)
{
    EXPECT_EQ(game->GetGameStateId(), 0);
    EXPECT_EQ(game->GetGameStateClass()->id, NULL_ID);
    EXPECT_EQ(game->IsPauseBlocked(), 0);
    EXPECT_EQ(game->CreateTeamRole(game->teams[0]), nullptr);
    auto* s = new RecordingState(game, "A", GSSTARTOFMATCH);
    s->stateFlags |= AiGameState::kNoPause;
    s->MakeCurrent();
    EXPECT_EQ(game->IsPauseBlocked(), 1);
}

TEST_F(AiGameTest, TheTeamInPossessionIsUpdatedFirst)
{
    struct Case {
        int mode0, previous0, mode1, previous1, first;
    };
    const Case cases[] = {
        {0, -1, 1, -1, 0}, {1, -1, 0, -1, 1}, {0, -1, 0, -1, 0}, {2, 0, 2, 1, 0},
        {2, 1, 2, 0, 1},   {2, -1, 2, -1, 0}, {2, 0, 2, 0, 0},
    };
    for (const Case& c : cases) {
        game->teams[0]->possessionMode = c.mode0;
        game->teams[0]->previousPossessionMode = c.previous0;
        game->teams[1]->possessionMode = c.mode1;
        game->teams[1]->previousPossessionMode = c.previous1;
        int first = -1;
        int second = -1;
        game->GetTeamUpdateOrder(&first, &second);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, 1 - c.first);
    }
}

TEST_F(AiGameTest, PossessionModesFollowTheBallOnlyInNormalPlay)
{
    AiPlayer* p = new AiPlayer(game->teams[1]);
    game->teams[0]->possessionMode = 0;
    game->teams[1]->possessionMode = 1;
    AiGame::SetGameState(game, new RecordingState(game, "A", GSSTARTOFMATCH));
    game->UpdatePossessionModes(p);
    EXPECT_EQ(game->teams[0]->possessionMode, 0);  // not normal play: unchanged
    AiGame::SetGameState(game, new RecordingState(game, "B", GSNORMALPLAY));
    g_log.clear();
    game->UpdatePossessionModes(p);
    EXPECT_EQ(game->teams[1]->possessionMode, 0);
    EXPECT_EQ(game->teams[0]->possessionMode, 1);
    EXPECT_EQ(game->teams[0]->previousPossessionMode, 0);
    // Each change gives the team the role the state has for it.
    EXPECT_EQ(g_log, (std::vector<std::string>{"team 1 role", "team 0 role"}));
    g_log.clear();
    game->UpdatePossessionModes(p);
    EXPECT_TRUE(g_log.empty());
    // Nobody on the ball: both teams out of possession.
    game->UpdatePossessionModes(nullptr);
    EXPECT_EQ(game->teams[0]->possessionMode, 2);
    EXPECT_EQ(game->teams[1]->possessionMode, 2);
    game->OnPossessionGained(1, 1, p, p);
    EXPECT_EQ(game->lastPossessionTeam, 1);
    game->OnPossessionGained(1, 0, nullptr, nullptr);  // not told: nothing
    EXPECT_EQ(game->lastPossessionTeam, 1);
    delete p;
}

TEST_F(AiGameTest, ResultKindsAndOutcomes)
{
    struct Case {
        int period, twoLeg, winnerIsHome, shootoutWinner, home, away, kind, outcome;
    };
    const Case cases[] = {
        {2, 0, 0, 0, 1, 1, 0, 2}, {2, 0, 0, 0, 2, 1, 1, 0}, {2, 0, 0, 0, 0, 3, 2, 1},
        {9, 0, 0, 0, 3, 3, 3, 0}, {9, 0, 0, 1, 3, 3, 4, 1}, {9, 1, 0, 0, 2, 2, 5, 2},
        {2, 1, 1, 0, 0, 1, 6, 0}, {2, 1, 0, 0, 1, 0, 7, 1},
    };
    for (const Case& c : cases) {
        const int kind = AiGame::ComputeResultKind(c.period, c.twoLeg, c.winnerIsHome, c.shootoutWinner, c.home, c.away);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(AiGame::OutcomeOfResultKind(kind), c.outcome);
    }
    EXPECT_EQ(AiGame::OutcomeOfResultKind(-1), -1);
    EXPECT_EQ(AiGame::OutcomeOfResultKind(8), -1);
    EXPECT_EQ(game->GetEndOfMatchRule(), -1);
    game->OnPeriodAdvanced(0, 2);  // the match goes on
    EXPECT_EQ(game->resultKind, -1);
    gMatchAdmin.m_HomeGoals = 2;
    gMatchAdmin.m_AwayGoals = 1;
    game->OnPeriodAdvanced(8, 2);
    EXPECT_EQ(game->resultKind, 1);
    EXPECT_EQ(game->GetEndOfMatchRule(), 0);
    gMatchAdmin = MatchAdmin();
}

TEST_F(AiGameTest, APeriodMayEndWithTheBallUntouched)
{
    // The ball lies untouched: near the middle or far from it, the period
    // may end (nobody holds it, no touch is pending).
    game->PlaceBallAt(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(game->CanEndPeriod(), 1);
    game->PlaceBallAt(Vec4{40.0f, 0.0f, 10.0f, 1.0f});
    SetTime(100.0f);
    EXPECT_EQ(game->CanEndPeriod(), 1);
}

// A set piece of the corner's class for the match-start tests.
class TestCorner : public GsSetPiece {
public:
    explicit TestCorner(AiGame* owner) : GsSetPiece(owner) { SetClass(GSCORNER); }
    AiTeamRole* CreateTeamRole(AiTeam* team) override { return new RecordingTeamRole(team); }
};

AiObject* MakeTestCorner(AiObject* owner) { return new TestCorner(static_cast<AiGame*>(owner)); }

TEST_F(AiGameTest, AMatchStartingOnASetPieceWaitsBehindADeadBall)
{
    SetPieceConfig::Create();
    SetPieceConfig::Instance()->startStateId = GSCORNER;
    game->kickOffTeam = 1;
    const AiFactory saved = AiClassRegistry::Get(GSCORNER)->factory;
    AiClassRegistry::InstallFactory(GSCORNER, MakeTestCorner);
    AiGame::EnterInitialState(game);
    AiClassRegistry::InstallFactory(GSCORNER, saved);
    ASSERT_EQ(game->GetGameStateId(), GSDEADBALL);
    auto* deadBall = static_cast<GsDeadBall*>(game->gameState);
    EXPECT_EQ(deadBall->waitFlag, 1);
    ASSERT_EQ(deadBall->GetNextStateId(), GSCORNER);
    EXPECT_EQ(static_cast<GsSetPiece*>(deadBall->nextState)->team, game->teams[1]);
    // The dead ball hands over to its set piece.
    SetTime(clock->matchTime + 1.5f);
    game->gameState->Update();
    EXPECT_EQ(game->GetGameStateId(), GSCORNER);
    EXPECT_EQ(game->previousStateId, GSDEADBALL);
    SetPieceConfig::Destroy();
}

TEST_F(AiGameTest, AMatchStartingInPlayPlacesTheBallByTheSideRule)
{
    SetPieceConfig::Create();
    SetPieceConfig::Instance()->startStateId = GSNORMALPLAY;
    game->PlaceBallAt(Vec4{10.0f, 0.0f, 0.0f, 1.0f});
    AiGame::EnterInitialState(game);
    ASSERT_EQ(game->GetGameStateId(), GSNORMALPLAY);
    EXPECT_NE(game->gameState->stateFlags & AiGameState::kNormalPlayOption, 0u);
    EXPECT_EQ(game->GetBallPosition().x, 0.0f);
    SetPieceConfig::Destroy();
}

}  // namespace
