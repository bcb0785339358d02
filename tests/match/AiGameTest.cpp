#include "foundation/StorableHandlerMaker.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "match/AiGame.h"
#include "match/AiGameEnvironment.h"
#include "match/AiGroup.h"
#include "foundation/EventManager.h"
#include "match/IncidentList.h"
#include "matchai/team/GsStates.h"

#include "AiWorldFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace AiClassId;

// Shared by the recording classes and the event handler, so calls from different objects land in
// one sequence. SetUp clears it, and tests clear it again to drop the entries of their own
// preparation.
std::vector<std::string> g_log;

class RecordingTeamRole : public AiTeamRole {
public:
    // The class id is fixed, whichever state creates the role, so a test can recognise it through
    // GetNewestTeamRole.
    explicit RecordingTeamRole(AiTeam* owner) : AiTeamRole(owner) { SetClass(TRNORMALPLAYDEF); }
    void Enter() override
    {
        AiTeamRole::Enter();
        // Logs the team's index rather than its address, so the log shows which team got its role
        // first.
        g_log.push_back("team " + std::to_string(team->index) + " role");
    }
    int SelectPlayerRole(AiPlayer*) override { return PRDEFAULTDEF; }
};

// One class plays any game state: the id given to the constructor is what the game reports as its
// current state and what the change event carries.
class RecordingState : public AiGameState {
public:
    RecordingState(AiGame* owner, const char* name, int classId) : AiGameState(owner), m_name(name)
    {
        SetClass(classId);
    }
    // Exit and destruction log separately, so a test can tell leaving a state from deleting it.
    // The entry is also written during tear-down, when the game's last state is deleted.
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
    // Only the pointer is kept and the destructor still reads it, so the name must outlive the
    // state. String literals do.
    const char* m_name;
};

class RecordingGroup : public AiGroup {
public:
    explicit RecordingGroup(AiGame* owner) : AiGroup(owner) {}
    void Load(int) override {}
    void OnGameStateChanged(int stateId) override { g_log.push_back("officials " + std::to_string(stateId)); }
};

// The event arrives untyped, so this handler may only be registered on a list whose events are
// GameStateChangeEvent.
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
            // The index must match the slot in game->teams: the log prints it, and the tests
            // compare it with slot numbers.
            game->teams[i]->index = i;
        }
        IncidentList::Create();
        StorableHandlerMaker::ConstructFunctionHandler(handler, &OnStateChange);
        // The handler is a fixture member so that TearDown can remove the very one added here.
        HandlerList::Add(gEventManager.m_GameStateChangeEvents, handler);
    }
    void TearDown() override
    {
        // The event manager is global and outlives the fixture, so the handler comes out before
        // anything else is taken down.
        HandlerList::Remove(gEventManager.m_GameStateChangeEvents, handler);
        // The fixture deletes whichever state is current at the end, so tests hand their states to
        // the game and do not delete them. Deleting a null pointer does nothing, which covers
        // tests that never set one.
        delete game->gameState;
        game->gameState = nullptr;
        delete game->officialGroup;
        for (AiTeam*& t : game->teams) {
            // The roles a state created for this team are cleared while the team they belong to
            // still exists.
            t->ClearTeamRoles();
            delete t;
            t = nullptr;
        }
        IncidentList::Destroy();
        gAiGame = nullptr;
        delete game;
        // A leak check: it has to come after all the deletes above and before the base class takes
        // the heap down. An object a test forgot to delete on that heap shows up here as an extra
        // block.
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
    // The incident list is new in SetUp, so the first switch accounts for exactly one clear
    // request. The second switch must add one more.
    const int requests = IncidentList::Instance()->clearRequests;
    EXPECT_EQ(requests, 1);
    // Drops the entries of the first switch, so that the expected list covers only the change from
    // A to B.
    g_log.clear();
    game->teams[1]->possessionMode = 0;  // the team in possession hears first
    AiGameState* a = game->gameState;
    SetTime(5.0f);
    AiGame::SetGameState(game, new RecordingState(game, "B", GSNORMALPLAY));
    // The old state is left and deleted before the event goes out, so listeners get ids, not a
    // pointer to it: 14 for the old state and 12 for the new one. The teams get their roles only
    // after the new state has been entered, and the officials hear last.
    const std::vector<std::string> expected = {
        "exit A", "delete A", "event 14 12", "enter B", "team 1 role", "team 0 role", "officials 12",
    };
    EXPECT_EQ(g_log, expected);
    EXPECT_EQ(game->previousStateId, GSSTARTOFMATCH);
    EXPECT_EQ(game->gameState->startTime, 5.0f);
    EXPECT_EQ(IncidentList::Instance()->clearRequests, requests + 1);
    // B is constructed before the call that deletes A, so both exist at once and their addresses
    // must differ.
    EXPECT_NE(game->gameState, a);
    EXPECT_EQ(game->GetGameStateId(), GSNORMALPLAY);
    EXPECT_EQ(game->teams[0]->GetNewestTeamRole()->GetClassId(), TRNORMALPLAYDEF);
}

TEST_F(AiGameTest, WithoutAStateTheQueriesAnswerNone)
{
    EXPECT_EQ(game->GetGameStateId(), 0);
    // Even without a state the class query returns an object that can be dereferenced, and its id
    // says there is none.
    EXPECT_EQ(game->GetGameStateClass()->id, NULL_ID);
    EXPECT_EQ(game->IsPauseBlocked(), 0);
    EXPECT_EQ(game->CreateTeamRole(game->teams[0]), nullptr);
    auto* s = new RecordingState(game, "A", GSSTARTOFMATCH);
    s->stateFlags |= AiGameState::kNoPause;
    // Makes the state current without SetGameState. The game still holds it afterwards, so
    // TearDown deletes it.
    s->MakeCurrent();
    EXPECT_EQ(game->IsPauseBlocked(), 1);
}

TEST_F(AiGameTest, TheTeamInPossessionIsUpdatedFirst)
{
    struct Case {
        int mode0, previous0, mode1, previous1, first;
    };
    // Mode 0 beats the other modes whichever slot the team is in. When both teams are at 2, the
    // one whose previous mode was 0 goes first: {2, 1, 2, 0} gives team 1. A tie, as in {0, -1, 0,
    // -1} or {2, 0, 2, 0}, falls to team 0.
    const Case cases[] = {
        {0, -1, 1, -1, 0}, {1, -1, 0, -1, 1}, {0, -1, 0, -1, 0}, {2, 0, 2, 1, 0},
        {2, 1, 2, 0, 1},   {2, -1, 2, -1, 0}, {2, 0, 2, 0, 0},
    };
    for (const Case& c : cases) {
        game->teams[0]->possessionMode = c.mode0;
        game->teams[0]->previousPossessionMode = c.previous0;
        game->teams[1]->possessionMode = c.mode1;
        game->teams[1]->previousPossessionMode = c.previous1;
        // Starting from -1, which is no valid index, makes a call that writes nothing fail the
        // checks.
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
    // The player belongs to team 1, so team 1 goes from 1 to 0 and team 0 from 0 to 1, keeping 0
    // as its previous mode. The player's own team is switched first, as the log shows.
    game->UpdatePossessionModes(p);
    EXPECT_EQ(game->teams[1]->possessionMode, 0);
    EXPECT_EQ(game->teams[0]->possessionMode, 1);
    EXPECT_EQ(game->teams[0]->previousPossessionMode, 0);
    // Each change gives the team the role the state has for it.
    EXPECT_EQ(g_log, (std::vector<std::string>{"team 1 role", "team 0 role"}));
    g_log.clear();
    // The modes already fit the player on the ball, so a repeated call must not create new team
    // roles.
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
    // The player goes before TearDown, which deletes his team and then counts the blocks left.
    delete p;
}

TEST_F(AiGameTest, ResultKindsAndOutcomes)
{
    struct Case {
        int period, twoLeg, winnerIsHome, shootoutWinner, home, away, kind, outcome;
    };
    // Outcome 0 is the home side, 1 the away side and 2 neither. Over two legs the winner of the
    // tie counts, not this match's score: {2, 1, 1, 0, 0, 1} is a 0-1 home defeat, yet the home
    // side wins the tie, giving kind 6 and outcome 0. Period 9 is the shoot-out, where the goals
    // are level and the shoot-out winner decides between kinds 3 and 4.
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
    // Kinds run from 0 to 7, so the values just outside on both sides answer -1.
    EXPECT_EQ(AiGame::OutcomeOfResultKind(-1), -1);
    EXPECT_EQ(AiGame::OutcomeOfResultKind(8), -1);
    EXPECT_EQ(game->GetEndOfMatchRule(), -1);
    // Only an advance to period 8 ends the match. For another period the kind stays at -1, which
    // means no result yet.
    game->OnPeriodAdvanced(0, 2);  // the match goes on
    EXPECT_EQ(game->resultKind, -1);
    // A single match (no tie of legs that an earlier test left), won at home.
    gMatchAdmin = MatchAdmin();
    gMatchAdmin.m_HomeGoals = 2;
    gMatchAdmin.m_AwayGoals = 1;
    game->OnPeriodAdvanced(8, 2);
    EXPECT_EQ(game->resultKind, 1);
    EXPECT_EQ(game->GetEndOfMatchRule(), 0);
    // The administration is global, so it is put back to its defaults for the tests that follow.
    gMatchAdmin = MatchAdmin();
}

TEST_F(AiGameTest, TheResultKindReadsTheAdministration)
{
    struct Case {
        const char* name;
        // remembered is the period that was just played, passed as the second argument of
        // OnPeriodAdvanced; 9 makes the shoot-out goals count.
        int remembered, legFlag, laterLeg, tieDecided;
        unsigned tieWinner;
        int home, away, shootHome, shootAway;
        int kind;
    };
    const unsigned homeTeam = 10, awayTeam = 20;
    // The tie's winner matters only in a later leg with the tie still undecided: there a 0-1
    // defeat with the home team as tie winner gives kind 6. In a first leg, or once the tie is
    // decided, the same fields are ignored and 1-0 is a plain home win, kind 1. 65535 matches
    // neither team id.
    const Case cases[] = {
        {"a single match", 2, 0, 0, 0, 65535, 2, 1, 0, 0, 1},
        {"a shoot-out won by the away team", 9, 0, 0, 0, 65535, 1, 1, 3, 5, 4},
        {"a shoot-out won by the home team", 9, 0, 0, 0, 65535, 1, 1, 4, 2, 3},
        {"a later leg, the tie undecided, the home team ahead", 2, 1, 1, 0, homeTeam, 0, 1, 0, 0, 6},
        {"a later leg, the tie undecided", 2, 1, 1, 0, awayTeam, 1, 0, 0, 0, 7},
        {"a later leg, undecided after a shoot-out", 9, 1, 1, 0, homeTeam, 1, 1, 4, 3, 5},
        {"a later leg, the tie decided", 2, 1, 1, 1, awayTeam, 1, 0, 0, 0, 1},
        {"a first leg", 2, 1, 0, 0, awayTeam, 1, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gMatchAdmin = MatchAdmin();
        gMatchAdmin.m_HomeTeamId = homeTeam;
        gMatchAdmin.m_AwayTeamId = awayTeam;
        gMatchAdmin.m_LegFlag = std::uint8_t(c.legFlag);
        gMatchAdmin.m_LaterLegFlag = std::uint8_t(c.laterLeg);
        gMatchAdmin.m_TieDecided = std::uint8_t(c.tieDecided);
        gMatchAdmin.m_TieWinner = c.tieWinner;
        gMatchAdmin.m_HomeGoals = std::uint8_t(c.home);
        gMatchAdmin.m_AwayGoals = std::uint8_t(c.away);
        gMatchAdmin.m_ShootoutGoals[0] = std::uint16_t(c.shootHome);
        gMatchAdmin.m_ShootoutGoals[1] = std::uint16_t(c.shootAway);
        gMatchAdmin.m_KickRound = 4;  // five kicks each taken
        gMatchAdmin.m_LastKicker = 1;
        // Cleared for every case, so a kind left by the previous one cannot pass for this one's
        // answer.
        game->resultKind = -1;
        game->OnPeriodAdvanced(8, c.remembered);
        EXPECT_EQ(game->resultKind, c.kind);
    }
    gMatchAdmin = MatchAdmin();
}

// The displayed clock of each period, from the administration's start
// minute to the end of its regular time, with the result the match ends in.
TEST_F(AiGameTest, TheClockRunsEachPeriodToTheAdministrationsEndMinute)
{
    struct Score {
        int home, away;
    };
    struct Case {
        const char* name;
        int rule;
        // Running totals, not goals scored within the period: {1, 1} after period 2 and again
        // after period 4 means extra time had no goal so far.
        std::vector<Score> scores;  // at the end of each period played
        Score shootout;
        std::vector<std::string> periods;  // period: start-end of the displayed clock
        int kind;
    };
    const Score level{1, 1};
    // Rule 1 stops at 90 minutes even when level. Rule 4 plays both extra periods, 4 and 5, and
    // goes to period 9 only if the score is still level. Rule 9 goes from period 2 to period 3
    // instead, and there 1-2 ends the match as an away win, kind 2.
    const Case cases[] = {
        {"rule 1", 1, {{0, 0}, level}, {}, {"1: 0:00-45:00", "2: 45:00-90:00"}, 0},
        {"rule 4, a goal in extra time", 4, {{0, 0}, level, level, {2, 1}}, {},
         {"1: 0:00-45:00", "2: 45:00-90:00", "4: 90:00-105:00", "5: 105:00-120:00"}, 1},
        {"rule 4, penalties", 4, {{0, 0}, level, level, level, level}, {3, 5},
         {"1: 0:00-45:00", "2: 45:00-90:00", "4: 90:00-105:00", "5: 105:00-120:00", "9"}, 4},
        {"rule 9", 9, {{0, 0}, level, {1, 2}}, {}, {"1: 0:00-45:00", "2: 45:00-90:00", "3: 90:00-105:00"}, 2},
    };
    AiGameEnvironment environment;
    // Install returns the environment it replaces, which is put back at the end because the new
    // one is local to this test.
    MatchEnvironment* previous = MatchEnvironment::Install(&environment);
    const std::uint8_t minutesPerHalf = gMatchData.m_MinutesPerHalf;
    // The shortest half keeps the number of frames low. The displayed clock still covers the full
    // 45 minutes, which is what the cases compare.
    gMatchData.m_MinutesPerHalf = 1;
    AiGame::SetGameState(game, new RecordingState(game, "play", GSNORMALPLAY));
    auto shown = [this] {
        char text[16];
        std::snprintf(text, sizeof text, "%d:%02d", clock->minutes, clock->seconds);
        return std::string(text);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gMatchAdmin = MatchAdmin();
        gMatchAdmin.SetGameEndRule(c.rule);
        game->resultKind = -1;
        std::vector<std::string> periods;
        // AdvancePeriod ends the loop by setting resultKind. The bound allows one round more than
        // there are scores, so a match that fails to stop shows up as an extra period instead of
        // looping on.
        for (std::size_t i = 0; game->resultKind == -1 && i < c.scores.size() + 1; ++i) {
            clock->Reset();
            // Read before AdvancePeriod moves the administration on to the next period.
            std::string period = std::to_string(gMatchAdmin.m_Period);
            // The shoot-out has no clock, so only its goals are entered and the match score stays
            // as the last timed period left it.
            if (gMatchAdmin.m_Period == 9) {
                gMatchAdmin.m_ShootoutGoals[0] = std::uint16_t(c.shootout.home);
                gMatchAdmin.m_ShootoutGoals[1] = std::uint16_t(c.shootout.away);
                gMatchAdmin.m_KickRound = 4;
            } else {
                period += ": " + shown();
                // The frame limit keeps a clock that never reports time up from hanging the test;
                // its end minute would then fail the comparison.
                for (int frame = 0; frame < 20000 && clock->timeUp == 0; ++frame) {
                    clock->Update();
                }
                period += "-" + shown();
                // The index is clamped because the loop may run one round past the last score.
                const Score score = c.scores[std::min(i, c.scores.size() - 1)];
                gMatchAdmin.m_HomeGoals = std::uint8_t(score.home);
                gMatchAdmin.m_AwayGoals = std::uint8_t(score.away);
            }
            periods.push_back(period);
            game->AdvancePeriod();
        }
        EXPECT_EQ(periods, c.periods);
        EXPECT_EQ(gMatchAdmin.m_Period, 8);
        EXPECT_EQ(game->resultKind, c.kind);
    }
    gMatchData.m_MinutesPerHalf = minutesPerHalf;
    MatchEnvironment::Install(previous);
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

// The registry takes a plain function over AiObject, so the owner is cast back. This is valid only
// because a game state's owner is the game.
AiObject* MakeTestCorner(AiObject* owner) { return new TestCorner(static_cast<AiGame*>(owner)); }

TEST_F(AiGameTest, AMatchStartingOnASetPieceWaitsBehindADeadBall)
{
    SetPieceConfig::Create();
    SetPieceConfig::Instance()->startStateId = GSCORNER;
    // The team that kicks off is also the one given the set piece, checked below through the
    // corner's team.
    game->kickOffTeam = 1;
    const AiFactory saved = AiClassRegistry::Get(GSCORNER)->factory;
    AiClassRegistry::InstallFactory(GSCORNER, MakeTestCorner);
    AiGame::EnterInitialState(game);
    // The registry is global, so the original factory returns at once. That is early enough, since
    // EnterInitialState has already built the corner and the dead ball holds it as its next state.
    AiClassRegistry::InstallFactory(GSCORNER, saved);
    // A fatal check, because the casts below are valid only for a dead ball state.
    ASSERT_EQ(game->GetGameStateId(), GSDEADBALL);
    auto* deadBall = static_cast<GsDeadBall*>(game->gameState);
    EXPECT_EQ(deadBall->matchStart, 1);
    ASSERT_EQ(deadBall->GetNextStateId(), GSCORNER);
    EXPECT_EQ(static_cast<GsSetPiece*>(deadBall->nextState)->team, game->teams[1]);
    // The dead ball hands over to its set piece: not before 2 s, then after
    // the frame that starts the wipe.
    SetTime(clock->matchTime + 1.9f);
    game->gameState->Update();
    EXPECT_EQ(game->GetGameStateId(), GSDEADBALL);
    // The time since the start is now 2.1 s, past the 2 s wait. This update only starts the wipe,
    // and the next one, at the same match time, switches to the corner.
    SetTime(clock->matchTime + 0.2f);
    game->gameState->Update();
    EXPECT_EQ(game->GetGameStateId(), GSDEADBALL);
    game->gameState->Update();
    EXPECT_EQ(game->GetGameStateId(), GSCORNER);
    EXPECT_EQ(game->previousStateId, GSDEADBALL);
    SetPieceConfig::Destroy();
}

TEST_F(AiGameTest, AMatchStartingInPlayPlacesTheBallByTheSideRule)
{
    SetPieceConfig::Create();
    SetPieceConfig* config = SetPieceConfig::Instance();
    config->startStateId = GSNORMALPLAY;
    // A specified position, seen from the direction of play and the side.
    config->ballPositionCode = 2;
    config->specifiedPosition = Vec4{7.0f, 0.0f, 3.0f, 1.0f};
    config->startingEnd = 1;
    config->sideCode = 0;
    // The ball starts away from the expected spot, so the position checked below has to come from
    // entering the initial state.
    game->PlaceBallAt(Vec4{10.0f, 0.0f, 0.0f, 1.0f});
    AiGame::EnterInitialState(game);
    ASSERT_EQ(game->GetGameStateId(), GSNORMALPLAY);
    EXPECT_NE(game->gameState->stateFlags & AiGameState::kNormalPlayOption, 0u);
    // With starting end 1 and side code 0 both axes are mirrored: the configured (7, 3) becomes
    // (-7, -3).
    EXPECT_EQ(game->GetBallPosition().x, -7.0f);
    EXPECT_EQ(game->GetBallPosition().z, -3.0f);
    SetPieceConfig::Destroy();
}

}  // namespace
