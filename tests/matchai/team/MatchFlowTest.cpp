// The match flow on two 4-4-2 teams: the period cycle's phases under the
// game-end rules, the cut-scene ids, the cut-scene base's finishing
// conditions, the start of a period's skip rules, the actor choice, the
// walk of the cut-scene roles and the end of the match's hand-over.
#include "anim/ServerSidePlan.h"
#include "gamedata/records/SeasonAdmin.h"
#include "foundation/StorableHandlerMaker.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "match/AiBall.h"
#include "match/AiWorldFixture.h"
#include "foundation/EventManager.h"
#include "match/IncidentList.h"
#include "match/MatchFlowEvents.h"
#include "match/MatchProcessLink.h"
#include "match/MatchQuery.h"
#include "match/PadInputState.h"
#include "match/PresentationDoubles.h"
#include "matchai/team/GsStates.h"
#include "matchai/team/flow/PrCutscene.h"
#include "matchai/team/flow/TrCutscene.h"
#include "support/NetworkMatchDouble.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace {

std::vector<int> g_phases;

void OnPhase(const void* event) { g_phases.push_back(static_cast<const MatchPhaseEvent*>(event)->phase); }

// A cut-scene state with a chosen id whose pending restart is a set piece
// that loads its routine when the test says so.
class TestSetPiece : public GsSetPiece {
public:
    explicit TestSetPiece(AiGame* owner) : GsSetPiece(owner) { SetClass(AiClassId::GSCORNER); }
    int IsRoutineLoaded() override { return loaded; }
    int loaded = 0;
};

class TestCutscene : public GsCutscene {
public:
    TestCutscene(AiGame* owner, int id) : GsCutscene(owner), id(id) { SetClass(AiClassId::GSENDOFPERIOD); }
    int GetCutsceneId() override { return id; }
    void PrepareNextState() override {}
    int id;
};

// A cut-scene role that walks to the target the test gives.
class WalkRole : public PrCutscene {
public:
    WalkRole(AiCharacter* owner, const Vec4& to) : PrCutscene(owner), to(to) {}
    void ChooseCutsceneTarget() override { walkTarget = to; }
    Vec4 to;
};

class MatchFlowTest : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        home = game->teams[0];
        away = game->teams[1];
        Subscribe(false);
        g_phases.clear();
        gMatchAdmin.ResetPeriodState();
        gMatchAdmin.m_HomeGoals = gMatchAdmin.m_AwayGoals = 0;
        gMatchData.m_GameMode = 1;
        gMatchData.m_NetworkGame = 0;
        MatchQuery::SetMatchEnded(false);
    }
    void TearDown() override
    {
        Subscribe(true);
        gMatchData.m_NetworkGame = 0;
        WorldTest::TearDown();
    }
    void Subscribe(bool remove)
    {
        StorableHandler handler;
        StorableHandlerMaker::ConstructFunctionHandler(handler, OnPhase);
        if (remove) {
            HandlerList::Remove(gEventManager.m_PeriodEvents, handler);
        } else {
            HandlerList::Add(gEventManager.m_PeriodEvents, handler);
        }
    }
    void Enter(AiGameState* state) { AiGame::SetGameState(game, state); }
    void Enter(int classId) { Enter(MakeGameState(game, classId)); }
    int StateId() const { return game->GetGameStateId(); }
    // Steps until the state changes or the frames run out.
    int StepWhile(int stateId, int frames)
    {
        for (int i = 0; i < frames && StateId() == stateId; ++i) {
            Step();
        }
        return StateId();
    }
    // The match clock at t seconds (it counts whole frames).
    static void SetNow(float t)
    {
        MatchClock* clock = MatchClock::Instance();
        clock->frames = int(std::lround(t / 0.02f));
        clock->matchTime = float(clock->frames) * 0.02f;
    }
    // The time the current state has been active becomes t.
    void SetActive(float t) { SetNow(game->gameState->startTime + t); }
    // Both teams' players join the cut-scene role.
    void JoinRoles() { Step(3); }

    AiTeam* home = nullptr;
    AiTeam* away = nullptr;
};

// ---- the period cycle ---------------------------------------------------------

struct CycleCase {
    const char* name;
    int rule;
    bool goalInExtraTime;
    std::vector<int> phases;
};

void PrintTo(const CycleCase& c, std::ostream* os) { *os << c.name; }

class PeriodCycle : public MatchFlowTest, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(PeriodCycle, RaisesThePhasesOfTheRuleUpToTheHandOver)
{
    const CycleCase& c = GetParam();
    gMatchData.m_GameEndRule = c.rule;
    gMatchAdmin.Initialise(MatchAdmin::kNoMatch);
    gMatchAdmin.m_HomeGoals = gMatchAdmin.m_AwayGoals = 0;
    Enter(AiClassId::GSSTARTOFMATCH);
    g_phases.clear();  // the world's own first state left
    int lastPeriodPlayed = 0;
    bool scored = false;
    for (int frame = 0; frame < 20000; ++frame) {
        if (StateId() == AiClassId::GSNORMALPLAY && gMatchAdmin.m_Period != lastPeriodPlayed) {
            lastPeriodPlayed = gMatchAdmin.m_Period;
            if (c.goalInExtraTime && gMatchAdmin.m_Period >= 3 && !scored) {
                scored = true;
                game->PlaceBallAt(Vec4{-home->GetEndSign() * 53.0f, 0.0f, 0.0f, 1.0f});
                AiRaiseGoalIncident(home->players[9]);
            } else {
                IncidentList::Instance()->FileTimeUp();
            }
        }
        Step();
        if (!g_phases.empty() && g_phases.back() == 11 && StateId() == AiClassId::GSENDOFMATCH) {
            break;
        }
    }
    EXPECT_EQ(g_phases, c.phases);
    EXPECT_EQ(StateId(), AiClassId::GSENDOFMATCH);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, PeriodCycle,
    ::testing::Values(
        // The draw stands: two halves.
        CycleCase{"Rule1", 1, false, {0, 1, 10, 11, 2, 3, 14, 10, 11}},
        // Straight to penalties: the shoot-out is announced before the end
        // of the second half's state, and no start of period follows. Its
        // end is told twice: by the deciding kick, then by the time-up.
        CycleCase{"Rule2", 2, false, {0, 1, 10, 11, 2, 8, 3, 9, 9, 14, 10, 11}},
        // Golden goal in the first half of extra time: no kick-off, the end
        // of the match.
        CycleCase{"Rule3GoldenGoal", 3, true, {0, 1, 10, 11, 2, 3, 10, 11, 4, 14, 10, 11}},
        // Two halves of extra time, then penalties.
        CycleCase{"Rule4", 4, false, {0, 1, 10, 11, 2, 3, 10, 11, 4, 5, 10, 11, 6, 8, 7, 9, 9, 14, 10, 11}}),
    [](const ::testing::TestParamInfo<CycleCase>& info) { return std::string(info.param.name); });

TEST_F(MatchFlowTest, TheSecondHalfStartsWithTheEndsSwappedAndTheKickOffPending)
{
    const int homeEnd = home->end;
    gMatchAdmin.m_PreviousPeriod = 1;
    gMatchAdmin.m_Period = 2;
    Enter(AiClassId::GSENDOFPERIOD);
    EXPECT_EQ(static_cast<GsCutscene*>(game->gameState)->cutsceneId, 9);
    EXPECT_EQ(StepWhile(AiClassId::GSENDOFPERIOD, 50), AiClassId::GSSTARTOFPERIOD);
    EXPECT_EQ(home->end, 1 - homeEnd);
    EXPECT_EQ(game->gameState->GetNextStateId(), AiClassId::GSKICKOFF);
    // Before the shoot-out the ends stay and nothing is pending.
    gMatchAdmin.m_Period = 9;
    Enter(AiClassId::GSSTARTOFPERIOD);
    EXPECT_EQ(home->end, 1 - homeEnd);
    EXPECT_EQ(game->gameState->GetNextStateId(), 0);
}

// ---- cut-scene ids ----------------------------------------------------------

TEST(MatchFlowIds, StartOfMatchCutsceneFollowsTheStadiumTeamsAndMatchKind)
{
    struct Case {
        int v1, v2, v3;
        bool international;
        int gameType;
        bool special;
        int id;
    };
    const Case cases[] = {
        {0, 1, 1, true, 1, true, 0},  {2, 1, 0, false, 1, false, 2}, {1, 0, 0, true, 1, false, 1},
        {2, 0, 1, false, 2, false, 1}, {2, 0, 0, true, 1, false, 6}, {2, 0, 0, true, 5, true, 6},
        {2, 0, 0, true, 2, true, 8},   {2, 0, 0, true, 2, false, 4}, {2, 0, 0, false, 5, false, 3},
        {2, 0, 0, false, 3, true, 5},  {2, 0, 0, false, 4, false, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GsStartOfMatch::CutsceneIdFor(c.v1, c.v2, c.v3, c.international, c.gameType, c.special), c.id)
            << c.v1 << c.v2 << c.v3 << " international " << c.international << " type " << c.gameType;
    }
}

TEST(MatchFlowIds, EndOfPeriodAndEndOfMatchCutscenes)
{
    const int periods[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const int ids[] = {-1, 9, 14, 14, 15, 14, 15, -1, 16};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(GsEndOfPeriod::CutsceneIdFor(periods[i]), ids[i]) << "period " << periods[i];
    }
    EXPECT_EQ(GsEndOfMatch::CutsceneIdFor(true, true, 0), 18);
    EXPECT_EQ(GsEndOfMatch::CutsceneIdFor(false, true, 2), 17);
    EXPECT_EQ(GsEndOfMatch::CutsceneIdFor(false, false, 0), 11);
    EXPECT_EQ(GsEndOfMatch::CutsceneIdFor(false, false, 1), 11);
    EXPECT_EQ(GsEndOfMatch::CutsceneIdFor(false, false, 2), 10);
    EXPECT_EQ(GsEndOfMatch::CutsceneIdFor(false, false, -1), -1);
}

TEST(MatchFlowIds, NetworkMatchesDropTheirCutscenes)
{
    for (int id = 0; id < 45; ++id) {
        const bool dropped = (id >= 19 && id <= 28) || id == 31 || id == 32 || id == 36 || id >= 39;
        EXPECT_EQ(NetworkCutsceneId(id), dropped ? -1 : id) << id;
    }
}

TEST_F(MatchFlowTest, AConcessionIsRecordedOnceHoweverOftenTheIdIsAsked)
{
    // Under a golden goal every concession awards one goal: a second record
    // would show.
    gMatchAdmin.m_GameEndRule = 3;
    gMatchAdmin.m_NextStep = 6;
    ASSERT_TRUE(gMatchAdmin.IsGoldenGoalInForce());
    auto* end = static_cast<GsEndOfMatch*>(MakeGameState(game, AiClassId::GSENDOFMATCH));
    end->concedingSide = 0;
    Enter(end);
    const int awayGoals = gMatchAdmin.m_AwayGoals;
    EXPECT_GT(awayGoals, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(end->GetCutsceneId(), 17);
    }
    EXPECT_EQ(gMatchAdmin.m_AwayGoals, awayGoals);
    EXPECT_EQ(end->cutsceneId, 17);
    EXPECT_TRUE(MatchQuery::IsMatchEnded());
}

// ---- finishing a cut-scene state --------------------------------------------

TEST_F(MatchFlowTest, TryFinishWaitsForRolesTheRoutineAndTheNetworkStart)
{
    auto* state = new TestCutscene(game, -1);
    auto* corner = new TestSetPiece(game);
    state->nextState = corner;
    Enter(state);
    JoinRoles();
    ASSERT_EQ(game->gameState, state);

    // A player without a role holds the state.
    corner->loaded = 1;
    AiPlayer* roleless = away->players[4];
    AiPlayerRole* kept = roleless->role;
    roleless->role = nullptr;
    state->TryFinish();
    roleless->role = kept;
    ASSERT_EQ(game->gameState, state);

    // So does a set piece whose routine has not loaded.
    corner->loaded = 0;
    state->TryFinish();
    ASSERT_EQ(game->gameState, state);

    // In a network match: the start flag, then one attempt that tells the
    // time-out manager.
    corner->loaded = 1;
    gMatchData.m_NetworkGame = 1;
    testsupport::NetworkMatchDouble network;
    state->TryFinish();
    ASSERT_EQ(game->gameState, state);
    EXPECT_TRUE(network.endedCutscenes.empty());
    network.startFlag = 1;
    state->TryFinish();
    ASSERT_EQ(game->gameState, state);
    EXPECT_EQ(network.endedCutscenes.size(), 1u);
    state->TryFinish();
    EXPECT_EQ(game->gameState, corner);
    EXPECT_EQ(network.endedCutscenes.size(), 1u);
}

TEST_F(MatchFlowTest, APlayingCutsceneEndsOnlyBySkipOrByItself)
{
    auto cutscenes = std::make_unique<CutscenesDouble>();
    auto* state = new TestCutscene(game, 9);
    state->nextState = MakeGameState(game, AiClassId::GSKICKOFF);
    Enter(state);
    ASSERT_FALSE(cutscenes->requests.empty());
    EXPECT_EQ(cutscenes->requests[0], 9);
    EXPECT_TRUE(cutscenes->instantReplaysBlocked);
    JoinRoles();
    cutscenes->state = 4;
    SetActive(1.6f);
    Step();
    ASSERT_EQ(cutscenes->state, 5);  // started once ready
    Step(20);
    ASSERT_EQ(game->gameState, state);
    state->Skip();
    Step();
    EXPECT_EQ(cutscenes->ends, 1);
    Step();
    EXPECT_EQ(StateId(), AiClassId::GSKICKOFF);
    EXPECT_FALSE(cutscenes->instantReplaysBlocked);
}

std::vector<int> g_cutsceneCodes;

void OnCutsceneCode(const void* event) { g_cutsceneCodes.push_back(static_cast<const CutsceneEvent*>(event)->code); }

// The start of the match is entered while the match loads; whoever starts
// listening before its first frame (the sound does) still hears the walk-out
// and, once the opening cut-scene plays, the opening: each once. Without a
// cut-scene playing there is no opening to tell.
TEST_F(MatchFlowTest, TheOpeningIsToldOnceItsCutscenePlays)
{
    auto cutscenes = std::make_unique<CutscenesDouble>();
    g_cutsceneCodes.clear();
    Enter(AiClassId::GSSTARTOFMATCH);
    ASSERT_FALSE(cutscenes->requests.empty());
    StorableHandler handler;
    StorableHandlerMaker::ConstructFunctionHandler(handler, OnCutsceneCode);
    HandlerList::Add(gEventManager.m_CutsceneEvents, handler);
    Step(3);
    EXPECT_EQ(g_cutsceneCodes, std::vector<int>{2});
    cutscenes->state = 5;  // the match process starts it
    Step(3);
    HandlerList::Remove(gEventManager.m_CutsceneEvents, handler);
    const std::vector<int> told = {2, 1};
    EXPECT_EQ(g_cutsceneCodes, told);
}

TEST_F(MatchFlowTest, StartOfPeriodSkipRules)
{
    gMatchAdmin.m_Period = 2;
    Enter(AiClassId::GSSTARTOFPERIOD);
    auto* start = static_cast<GsStartOfPeriod*>(game->gameState);
    JoinRoles();
    // A skip within the first second is dropped.
    SetActive(0.5f);
    start->Skip();
    Step();
    SetActive(1.5f);
    Step();
    ASSERT_EQ(game->gameState, start);
    // With a human team it waits past 7.5 s for a skip.
    PadInputState pad(0);
    home->pads.push_back(&pad);
    SetActive(9.0f);
    Step(3);
    ASSERT_EQ(game->gameState, start);
    start->Skip();
    Step();
    EXPECT_EQ(StateId(), AiClassId::GSKICKOFF);
    home->pads.remove(&pad);
    // Computer teams only: after 7.5 s by itself.
    Enter(AiClassId::GSSTARTOFPERIOD);
    JoinRoles();
    SetActive(7.4f);
    Step();
    ASSERT_EQ(StateId(), AiClassId::GSSTARTOFPERIOD);
    SetActive(7.6f);
    Step();
    EXPECT_EQ(StateId(), AiClassId::GSKICKOFF);
}

// ---- actors -----------------------------------------------------------------

TEST_F(MatchFlowTest, PickRandomActorNeverTakesTheKeeperSlotOrTheCaptain)
{
    auto* state = new TestCutscene(game, -1);
    Enter(state);
    home->captain = home->players[5]->id;  // after the entry brought the captains up to date
    std::set<int> taken;
    for (;;) {
        AiPlayer* p = state->PickRandomActor(home, 7);
        if (p == nullptr) {
            break;
        }
        EXPECT_TRUE(taken.insert(p->index).second) << "taken twice: " << p->index;
    }
    // Everybody but the keeper, the captain and the excluded index.
    EXPECT_EQ(taken, (std::set<int>{1, 2, 3, 4, 6, 8, 9, 10}));
}

TEST_F(MatchFlowTest, ChooseActorAnswersEachKind)
{
    const int homeCaptain = home->players[5]->id;
    const int awayCaptain = away->players[8]->id;
    gMatchAdmin.m_HomeGoals = 0;
    gMatchAdmin.m_AwayGoals = 2;  // the away side is featured
    struct Case {
        int kind;
        AiTeam* team;  // null: nobody
        int index;     // -1: any outfield player but the captain
    };
    const Case cases[] = {
        {0, home, 5},  {7, away, 8},  {2, home, 0},   {16, home, 0},  {9, away, 0},   {24, away, 0},
        {1, home, -1}, {8, away, -1}, {91, home, 10}, {92, away, 10}, {31, home, 0},  {38, away, 0},
        {93, away, 8}, {37, away, -1}, {30, home, -1}, {94, nullptr, 0}, {95, nullptr, 0}, {96, nullptr, 0},
        {3, nullptr, 0}, {99, nullptr, 0},
    };
    for (const Case& c : cases) {
        auto* state = new TestCutscene(game, -1);
        Enter(state);
        home->captain = homeCaptain;
        away->captain = awayCaptain;
        AiPlayer* p = state->ChooseActor(c.kind);
        if (c.team == nullptr) {
            EXPECT_EQ(p, nullptr) << "kind " << c.kind;
            continue;
        }
        ASSERT_NE(p, nullptr) << "kind " << c.kind;
        EXPECT_EQ(p->team, c.team) << "kind " << c.kind;
        if (c.index >= 0) {
            EXPECT_EQ(p->index, c.index) << "kind " << c.kind;
        } else {
            EXPECT_NE(p->index, 0) << "kind " << c.kind;
            EXPECT_NE(p->id, c.team->captain) << "kind " << c.kind;
        }
        EXPECT_EQ(state->IsActorUsed(p), 1) << "kind " << c.kind;
    }
    // A captain already used gives way to a random player.
    auto* state = new TestCutscene(game, -1);
    Enter(state);
    home->captain = homeCaptain;
    state->MarkActorUsed(home->players[5]);
    AiPlayer* p = state->ChooseActor(0);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->index, 5);
    EXPECT_NE(p->index, 0);
}

TEST_F(MatchFlowTest, LevelScoresWithoutAShootOutWinnerFeatureTheSubjectTeam)
{
    auto* state = new TestCutscene(game, -1);
    Enter(state);
    gMatchAdmin.m_HomeGoals = gMatchAdmin.m_AwayGoals = 1;
    ASSERT_EQ(gMatchAdmin.GetPenaltyShootoutWinner(), -1);
    EXPECT_EQ(state->GetFeaturedTeamIndex(), 0);
    gMatchAdmin.m_AwayGoals = 2;
    EXPECT_EQ(state->GetFeaturedTeamIndex(), 1);
}

// ---- the cut-scene walk ---------------------------------------------------------

class CutsceneWalk : public MatchFlowTest {
protected:
    void SetUp() override
    {
        MatchFlowTest::SetUp();
        Enter(new TestCutscene(game, -1));
        JoinRoles();
        player = home->players[6];
        player->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        player->target = player->position;
        player->facing = Vec4{1.0f, 0.0f, 0.0f, 1.0f};
        role = new WalkRole(player, Vec4{0.0f, 0.0f, 30.0f, 1.0f});
        role->Start();
        ASSERT_EQ(player->role, role);
    }
    // The role's active time becomes frames x 0.02 s.
    void AtFrame(long frames) { SetMatchTime(role->startTime + 0.02f * float(frames) + 0.001f); }
    // His destination as easing off leaves it: the walk's target.
    void Settle() { player->target = role->walkTarget; }

    AiPlayer* player = nullptr;
    WalkRole* role = nullptr;
};

TEST_F(CutsceneWalk, EasingOffRunsOnEverySeventhFrameAndWalkingOnEverySecond)
{
    player->RequestStand(0, 0, 0);
    anim->Update();
    role->startDelay = 0.0f;
    for (long f = 1; f < 7; ++f) {
        AtFrame(f);
        role->EaseOff();
        ASSERT_EQ(role->settled, 0) << "frame " << f;
    }
    AtFrame(7);
    role->EaseOff();
    EXPECT_EQ(role->settled, 1);
    EXPECT_GE(role->startDelay, role->GetTimeActive() + 0.1f);
    EXPECT_LT(role->startDelay, role->GetTimeActive() + 0.5f);
    // Walking: an odd frame does nothing unless forced.
    const Vec4 before = player->target;
    AtFrame(9);
    role->Walk(false);
    EXPECT_EQ(player->target.z, before.z);
}

TEST_F(CutsceneWalk, AWalkerTurnsTenDegreesAtATimeAndStandsWithinFourMetres)
{
    Settle();
    role->Walk(true);
    // The target lies 90 degrees off his heading: his destination turns by
    // ten degrees, ten metres ahead.
    const float turned = std::atan2(player->target.z - player->position.z, player->target.x - player->position.x);
    EXPECT_NEAR(turned, PrCutscene::kTurnStep, 1e-4f);
    EXPECT_NEAR(std::hypot(player->target.x, player->target.z), 10.0f, 1e-3f);
    // Heading at the target: straight there.
    player->facing = Vec4{0.0f, 0.0f, 1.0f, 1.0f};
    Settle();
    role->Walk(true);
    EXPECT_NEAR(player->target.z, 30.0f, 1e-4f);
    // Standing within four metres of his destination: he stands facing the
    // ball.
    aiworld::Teleport(player, Vec4{0.0f, 0.0f, 27.0f, 1.0f});
    player->RequestStand(3, 0, 0);
    anim->Update();
    role->ballSeen = Vec4{-10.0f, 0.0f, 27.0f, 1.0f};
    game->PlaceBallAt(role->ballSeen);  // where he saw it: his stand turns him to the ball
    role->Walk(true);
    anim->Update();
    ASSERT_NE(player->motionPlan, nullptr);
    EXPECT_EQ(player->motionPlan->GetParam(0), MotionUnit::CServerSidePlan::kKindStand);
    // The stand turns him there.
    for (int frame = 0; frame < 100 && player->facing.x > -0.9999f; ++frame) {
        anim->Update();
    }
    EXPECT_NEAR(player->facing.x, -1.0f, 1e-3f);
}

// ---- the start of a period's line-up ------------------------------------------

TEST_F(MatchFlowTest, HalfTimeRecoversMoreThanTheBreaksOfExtraTime)
{
    for (int previous : {1, 3}) {
        gMatchAdmin.m_PreviousPeriod = previous;
        gMatchAdmin.m_Period = previous + 1;
        for (AiTeam* team : game->teams) {
            for (AiPlayer* p : team->players) {
                p->fatigue = 0.5f;
            }
        }
        // Normal play in between, as after a kick-off: nobody keeps a
        // line-up role from the break before.
        Enter(AiClassId::GSNORMALPLAY);
        Step(3);
        // A tackle begun in those frames would keep its player from the
        // break's role until it ends.
        for (AiTeam* team : game->teams) {
            for (AiPlayer* p : team->players) {
                if (p->action != nullptr) {
                    p->EndAction();
                }
            }
        }
        Enter(AiClassId::GSSTARTOFPERIOD);
        JoinRoles();
        const float low = previous == 1 ? 0.2f : 0.066f;
        const float high = previous == 1 ? 0.4f : 0.132f;
        for (AiTeam* team : game->teams) {
            for (AiPlayer* p : team->players) {
                ASSERT_EQ(p->GetRoleId(), AiClassId::PRSTARTOFPERIOD);
                const float recovered = 1.0f - p->fatigue / 0.5f;
                EXPECT_GE(recovered, low - 1e-4f) << previous;
                EXPECT_LT(recovered, high + 1e-4f) << previous;
            }
            // The keeper lines up 45 from the centre on his own side.
            const float side = team->end != 0 ? 1.0f : -1.0f;
            EXPECT_FLOAT_EQ(team->players[0]->target.x, side * 45.0f);
        }
    }
}

// ---- the end of the match -----------------------------------------------------

TEST_F(MatchFlowTest, ASkipDuringTheTrophysPresentationIsRefused)
{
    auto* end = static_cast<GsEndOfMatch*>(MakeGameState(game, AiClassId::GSENDOFMATCH));
    Enter(end);
    JoinRoles();
    auto* role = static_cast<TrCutscene*>(home->GetNewestTeamRole());
    ASSERT_EQ(role->GetClassId(), AiClassId::TRCUTSCENE);
    end->trophyPresentation = 1;
    EXPECT_EQ(role->OnSkip(), 0);
    EXPECT_EQ(end->endRequest, 0);
    // After the cut-scene the skip is always taken.
    end->stage = GsEndOfMatch::kPausing;
    role->OnSkip();
    EXPECT_EQ(end->endRequest, 1);
}

TEST(MatchFlowHandOver, ByGameTypeAndSeasonMode)
{
    EXPECT_EQ(GsEndOfMatch::HandOverFor(4, 1), GsEndOfMatch::kToChallengeResult);
    EXPECT_EQ(GsEndOfMatch::HandOverFor(2, 1), GsEndOfMatch::kToFrontEnd);
    EXPECT_EQ(GsEndOfMatch::HandOverFor(3, 0), GsEndOfMatch::kToFrontEnd);
    EXPECT_EQ(GsEndOfMatch::HandOverFor(1, 1), GsEndOfMatch::kToSeasonMenu);
    EXPECT_EQ(GsEndOfMatch::HandOverFor(5, 0), GsEndOfMatch::kToFrontEnd);
}

TEST_F(MatchFlowTest, AChallengeMatchEndsInItsResultMenuAfterThePauseAndTheWait)
{
    // The match process's side of the hand-over, recorded.
    static std::vector<MatchProcessLink::HandOver> handOvers;
    handOvers.clear();
    static const MatchProcessLink::Calls calls = {
        [](MatchProcessLink::HandOver where) { handOvers.push_back(where); }, nullptr, nullptr};
    MatchProcessLink::Install(&calls);
    struct Uninstall {
        ~Uninstall() { MatchProcessLink::Install(nullptr); }
    } uninstall;
    gMatchData.m_GameMode = 4;
    auto* end = static_cast<GsEndOfMatch*>(MakeGameState(game, AiClassId::GSENDOFMATCH));
    Enter(end);
    EXPECT_EQ(end->CanSkip(0), 1);  // no trophy: the cut-scene may be skipped
    for (int i = 0; i < 100 && end->stage == GsEndOfMatch::kCutscene; ++i) {
        Step();
    }
    ASSERT_EQ(end->stage, GsEndOfMatch::kPausing);
    Step(60);
    ASSERT_EQ(end->stage, GsEndOfMatch::kWaiting);
    g_phases.clear();
    SetActive(7.0f);
    Step();
    EXPECT_EQ(end->stage, GsEndOfMatch::kWaiting);
    SetActive(7.6f);
    Step();
    EXPECT_EQ(end->stage, GsEndOfMatch::kHandedOver);
    EXPECT_EQ(g_phases, std::vector<int>{11});
    EXPECT_EQ(handOvers, std::vector<MatchProcessLink::HandOver>{MatchProcessLink::kToChallengeResult});
    Step(10);
    EXPECT_EQ(g_phases, std::vector<int>{11});
    EXPECT_EQ(handOvers.size(), 1u);
    EXPECT_EQ(StateId(), AiClassId::GSENDOFMATCH);
}

}  // namespace
