// The penalty shoot-out: the kick's judgement, the order of takers, the
// waiting places, the spot, and on two 4-4-2 teams a kick from its entry to
// the next kick or the end of the shoot-out.
#include "foundation/StorableHandlerMaker.h"
#include "gamedata/MatchAdmin.h"
#include "match/AiWorldFixture.h"
#include "foundation/EventManager.h"
#include "match/IncidentList.h"
#include "match/MatchClock.h"
#include "match/MatchFlowEvents.h"
#include "match/PlayerAbilities.h"
#include "matchai/team/GsStates.h"
#include "matchai/team/setpieces/PenaltyRoles.h"
#include "matchai/team/setpieces/PenaltyShootout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace AiClassId;

// The judgement is a fixed priority. A goal stands even when the ball is also out (both at 2.0 s
// give kScored), a ball out is judged without waiting (0.3 s gives kOut), and the time decides
// last. The bound is exclusive: 1.5 s is still kUnjudged and 1.52 s is kStopped.
TEST(ShootoutJudge, AGoalThenTheBallOutThenTheWaitDecideTheKick)
{
    struct Case {
        const char* what;
        bool goal;
        bool out;
        float since;
        int expected;
    };
    const Case cases[] = {
        {"a goal", true, false, 0.1f, GsPenaltyShootout::kScored},
        {"a goal that went out after", true, true, 2.0f, GsPenaltyShootout::kScored},
        {"wide or over", false, true, 0.3f, GsPenaltyShootout::kOut},
        {"nothing yet", false, false, 1.0f, GsPenaltyShootout::kUnjudged},
        {"nothing at 1.5 s", false, false, 1.5f, GsPenaltyShootout::kUnjudged},
        {"nothing after 1.5 s: saved", false, false, 1.52f, GsPenaltyShootout::kStopped},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GsPenaltyShootout::Judge(c.goal, c.out, c.since), c.expected) << c.what;
    }
}

// The cycle is as long as the smaller of the two counts, and the index is the round's remainder by
// it. With 11 takers against 9 opponents round 8 gives 8 and round 9 wraps to 0, so places 9 and
// 10 are passed over.
TEST(ShootoutTakers, TheOrderCyclesWithinTheTakersAndTheOpponentsPlayers)
{
    struct Case {
        const char* what;
        int takers;
        int opponents;
        std::vector<int> indices;  // rounds 0, 1, ...
    };
    const Case cases[] = {
        {"11 against 11", 11, 11, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 1}},
        {"11 against 9: only the first 9", 11, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 1}},
        {"three eligible", 3, 11, {0, 1, 2, 0, 1, 2, 0}},
        {"one eligible", 1, 11, {0, 0, 0}},
        {"9 against 11", 9, 11, {0, 1, 2, 3, 4, 5, 6, 7, 8, 0}},
    };
    for (const Case& c : cases) {
        for (int round = 0; round < static_cast<int>(c.indices.size()); ++round) {
            EXPECT_EQ(TrPenaltyShootout::TakerIndex(round, c.takers, c.opponents), c.indices[round])
                << c.what << ", round " << round;
        }
    }
}

// Index 0 goes to the corner of the area, and neither the draws nor dirSet move him. For the
// others the rows fit m = index + 2 and a depth of 2 * (m / 2) in whole numbers, measured back
// from the circle's 9.144 m: players 2 and 3 (m 4 and 5) share depth 4, player 10 (m 12) has 12.
// dirSet mirrors their z.
TEST(ShootoutWaiting, KeepersAtTheAreaCornerTheOthersInPairsInTheCentreCircle)
{
    const float hl = 52.5f;
    const float area = 19.8828f;
    struct Case {
        const char* what;
        int index;
        bool dirSet;
        float u1, u2;
        Vec4 expected;
    };
    const Case cases[] = {
        {"the keeper", 0, false, 0.7f, 0.7f, {hl - 0.00001f, 0.0f, area, 1.0f}},
        {"the keeper, the other team", 0, true, 0.7f, 0.7f, {hl - 0.00001f, 0.0f, area, 1.0f}},
        {"player 1 (m 3, odd), lowest draws", 1, false, 0.0f, 0.0f, {9.144f - 2.0f, 0.0f, 1.0f, 1.0f}},
        {"player 1, highest draws", 1, false, 0.999f, 0.999f, {9.144f - 2.999f, 0.0f, 1.0f + 2.4975f, 1.0f}},
        {"player 2 (m 4, even)", 2, false, 0.0f, 0.5f, {9.144f - 4.5f, 0.0f, 6.0f, 1.0f}},
        {"player 2, direction set", 2, true, 0.4f, 0.0f, {9.144f - 4.0f, 0.0f, -5.0f, 1.0f}},
        {"player 3 pairs with player 2", 3, false, 0.0f, 0.0f, {9.144f - 4.0f, 0.0f, 1.0f, 1.0f}},
        {"player 10 (m 12)", 10, true, 0.0f, 0.0f, {9.144f - 12.0f, 0.0f, -6.0f, 1.0f}},
    };
    // One draw adds up to 1 m of depth, the other moves z by up to 2.5 m. Odd m starts at z 1 and
    // goes outwards (1 + 2.5 * 0.999 = 3.4975); even m starts at 6 and comes inwards (6 - 2.5 *
    // 0.4 = 5, mirrored to -5). With draws below 1 the two of a pair stay on different sides of z
    // 3.5 and cannot be given the same place.
    for (const Case& c : cases) {
        const Vec4 p = PrPenaltyShootout::WaitingPlace(c.index, c.dirSet, hl, area, c.u1, c.u2);
        EXPECT_NEAR(p.x, c.expected.x, 1e-4f) << c.what;
        EXPECT_NEAR(p.y, 0.0f, 1e-6f) << c.what;
        EXPECT_NEAR(p.z, c.expected.z, 1e-4f) << c.what;
    }
}

TEST(ShootoutSpot, OntoTheMarkWhenOffByMoreThanFifteenCentimetres)
{
    const float mark = 40.9375f;
    struct Case {
        const char* what;
        Vec4 spot;
        float x, z;
    };
    const Case cases[] = {
        {"on the mark", {mark, 0.0f, 0.0f, 1.0f}, mark, 0.0f},
        {"within the tolerance", {mark + 0.1f, 0.0f, -0.12f, 1.0f}, mark + 0.1f, -0.12f},
        {"off along x", {mark - 0.2f, 0.0f, 0.05f, 1.0f}, mark, 0.05f},
        {"off across", {mark, 0.0f, 0.3f, 1.0f}, mark, 0.0f},
        {"the other end's mark", {-mark, 0.0f, 0.0f, 1.0f}, mark, 0.0f},
    };
    for (const Case& c : cases) {
        const Vec4 p = GsPenaltyShootout::AdjustShootoutSpot(c.spot, mark);
        EXPECT_FLOAT_EQ(p.x, c.x) << c.what;
        EXPECT_FLOAT_EQ(p.z, c.z) << c.what;
        EXPECT_FLOAT_EQ(p.y, AiGame::kBallRadius) << c.what;
    }
}

// The handlers are plain functions without a fixture pointer, so what they receive is kept in
// globals. These outlive a test, which is why SetUp empties them.
std::vector<int> g_phases;
std::vector<ShootoutKickEvent> g_kicks;

void OnPhase(const void* event) { g_phases.push_back(static_cast<const MatchPhaseEvent*>(event)->phase); }
void OnKick(const void* event) { g_kicks.push_back(*static_cast<const ShootoutKickEvent*>(event)); }

// Drives a shoot-out either by calling the state directly, with the rest of the world standing
// still, or by Step, which runs whole frames. The order and the tally live in the global
// gMatchAdmin and the entry works from them, so SetNextKick has to come before StartKick.
class ShootoutWorld : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        aiworld::WorldTest::SetUp();
        g_phases.clear();
        g_kicks.clear();
        StorableHandlerMaker::ConstructFunctionHandler(m_Phase, OnPhase);
        StorableHandlerMaker::ConstructFunctionHandler(m_Kick, OnKick);
        HandlerList::Add(gEventManager.m_PeriodEvents, m_Phase);
        HandlerList::Add(gEventManager.m_ShootoutEvents, m_Kick);
    }
    void TearDown() override
    {
        // The lists belong to the global gEventManager and the handlers to this fixture, so the
        // registration is undone before the world and the fixture go.
        HandlerList::Remove(gEventManager.m_PeriodEvents, m_Phase);
        HandlerList::Remove(gEventManager.m_ShootoutEvents, m_Kick);
        aiworld::WorldTest::TearDown();
    }

    // The administration's order set so that the next kick is the side's
    // in the round, the first kicker given, with the tally so far.
    static void SetNextKick(int first, int side, int round, int goals0, int goals1)
    {
        gMatchAdmin.m_FirstKicker = static_cast<std::int16_t>(first);
        gMatchAdmin.m_LastKicker = static_cast<std::int16_t>(1 - side);
        // The stored round moves on when the first kicker comes up again, so before his kick it is
        // one behind. With side 0 first, round 2 is stored as 1 before side 0 kicks and as 2
        // before side 1 does. The opening kick starts from -1, so the field has to be signed.
        gMatchAdmin.m_KickRound = static_cast<std::int16_t>(side == first ? round - 1 : round);
        gMatchAdmin.m_ShootoutGoals[0] = static_cast<std::uint16_t>(goals0);
        gMatchAdmin.m_ShootoutGoals[1] = static_cast<std::uint16_t>(goals1);
    }

    GsPenaltyShootout* StartKick()
    {
        auto* state = static_cast<GsPenaltyShootout*>(AiClassRegistry::Create(GSPENALTYSHOOTOUT, game));
        // The entry runs inside this call: on return the ball is on the spot and both teams have
        // their shoot-out roles, so a test can check them without a step.
        AiGame::SetGameState(game, state);
        return state;
    }

    GsPenaltyShootout* Current() const
    {
        return IsA(game->gameState, GSPENALTYSHOOTOUT) != 0 ? static_cast<GsPenaltyShootout*>(game->gameState)
                                                             : nullptr;
    }

    // The kick is struck now and nothing comes of it: the state's update at
    // the given seconds after the kick.
    void JudgeAfter(GsPenaltyShootout* state, float seconds)
    {
        // The first Update has to run at the moment of the strike, so that m_KickTime is set
        // before the clock jumps and the second Update measures the whole interval. Nothing moves
        // the ball, so more than 1.5 s ends in kStopped.
        const float kick = AiNow();
        state->UpdateWorld(nullptr);
        state->Update();
        SetMatchTime(kick + seconds);
        state->Update();
    }

    StorableHandler m_Phase;
    StorableHandler m_Kick;
};

// The spot must be the same in both turns although the teams change ends: it is the mark with the
// larger x, not the one the kicking side would attack. Away kicks first, which shows that the side
// comes from the order in gMatchAdmin and not from the team's index.
TEST_F(ShootoutWorld, EveryKickIsTakenAtThePlusXSpotByTheSideTheOrderNames)
{
    for (int ends : {0, 1}) {
        SCOPED_TRACE(ends == 0 ? "home defending -x" : "ends swapped");
        game->teams[0]->end = ends;
        game->teams[1]->end = 1 - ends;
        SetNextKick(1, 1, 0, 0, 0);
        GsPenaltyShootout* state = StartKick();
        ASSERT_EQ(Current(), state);
        EXPECT_EQ(state->m_Round, 0);
        EXPECT_EQ(state->team, game->teams[1]);
        EXPECT_EQ(game->lastRestartTeam, 1);
        EXPECT_EQ(game->teams[1]->possessionMode, 0);
        EXPECT_EQ(game->teams[0]->possessionMode, 1);
        const Vec4 ball = game->GetBallPosition();
        const Pitch* pitch = Pitch::Instance();
        EXPECT_FLOAT_EQ(ball.x, std::max(pitch->penaltyAreas[0].penaltyMarkX, pitch->penaltyAreas[1].penaltyMarkX));
        EXPECT_GT(ball.x, 0.0f);
        EXPECT_NEAR(ball.z, 0.0f, 1e-5f);
        for (AiTeam* t : game->teams) {
            EXPECT_EQ(GetClassIdOf(t->GetNewestTeamRole()), TRPENALTYSHOOTOUT);
        }
    }
}

TEST_F(ShootoutWorld, TheHighestFlairTakesRoundZeroAndTheKeeperDefendsTheGoal)
{
    SetNextKick(0, 0, 0, 0, 0);
    StartKick();
    auto* kicking = static_cast<TrPenaltyShootout*>(game->teams[0]->GetNewestTeamRole());
    auto* defending = static_cast<TrPenaltyShootout*>(game->teams[1]->GetNewestTeamRole());
    AiPlayer* best = nullptr;
    for (AiPlayer* p : game->teams[0]->players) {
        // The strict comparison keeps the first of several equal players, so the test expects a
        // tie to go to the one earlier in the list.
        if (best == nullptr || p->abilities->GetDerived(37) > best->abilities->GetDerived(37)) {
            best = p;
        }
    }
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(kicking->taker, best);
    EXPECT_EQ(defending->taker, nullptr);
    EXPECT_EQ(kicking->ChoosePlayerRole(best), PRPENALTYTAKER);
    EXPECT_EQ(defending->ChoosePlayerRole(game->teams[1]->GetKeeper()), PRPENALTYKEEPER);
    // The kicking side's keeper waits like the others unless he takes it.
    for (AiPlayer* p : game->teams[0]->players) {
        if (p != best) {
            EXPECT_EQ(kicking->ChoosePlayerRole(p), PRPENALTYSHOOTOUT) << "player " << p->index;
        }
    }
    for (AiPlayer* p : game->teams[1]->players) {
        if (p->IsKeeper() == 0) {
            EXPECT_EQ(defending->ChoosePlayerRole(p), PRPENALTYSHOOTOUT) << "player " << p->index;
        }
    }
    // In phase 2 the kick has been taken, and the taker is sent to wait like the rest: the role
    // chosen depends on the phase as well as on the player.
    kicking->phase = 2;
    EXPECT_EQ(kicking->ChoosePlayerRole(best), PRPENALTYSHOOTOUT);
}

TEST_F(ShootoutWorld, TheOrderSkipsThoseWhoCannotTakeAndFollowsFlair)
{
    SetNextKick(0, 0, 0, 0, 0);
    StartKick();
    AiTeam* team = game->teams[0];
    auto* role = static_cast<TrPenaltyShootout*>(team->GetNewestTeamRole());
    // Only three fit to take.
    for (int i = 3; i < team->players.size(); ++i) {
        // The injuries come after StartKick, so the size checked below also shows that TakerOrder
        // goes by the status at the time of the call and not by a list kept from the entry.
        team->players[i]->status |= AiCharacter::Injured;
    }
    const std::vector<AiPlayer*> order = role->TakerOrder();
    ASSERT_EQ(order.size(), 3u);
    for (std::size_t i = 1; i < order.size(); ++i) {
        EXPECT_GE(order[i - 1]->abilities->GetDerived(37), order[i]->abilities->GetDerived(37));
    }
    std::vector<AiPlayer*> taken;
    for (int round = 0; round < 6; ++round) {
        taken.push_back(role->PickTaker(round));
    }
    EXPECT_EQ(taken, (std::vector<AiPlayer*>{order[0], order[1], order[2], order[0], order[1], order[2]}));
    for (AiPlayer* p : team->players) {
        p->status |= AiCharacter::Injured;
    }
    // With nobody fit there is no cycle to take a remainder by. Null comes back, and a caller must
    // be ready for a kick without a taker.
    EXPECT_EQ(role->PickTaker(0), nullptr);
}

TEST_F(ShootoutWorld, AKickThatComesToNothingIsJudgedAfterOneAndAHalfSeconds)
{
    SetNextKick(0, 0, 0, 0, 0);
    GsPenaltyShootout* state = StartKick();
    const float kick = AiNow();
    state->UpdateWorld(nullptr);
    state->Update();
    EXPECT_GE(state->m_KickTime, 0.0f);
    SetMatchTime(kick + 1.4f);
    state->Update();
    EXPECT_EQ(state->m_KickOver, 0);
    ASSERT_EQ(Current(), state);
    SetMatchTime(kick + 1.6f);
    state->Update();
    // Undecided: a dead ball with the next kick pending.
    ASSERT_EQ(game->GetGameStateId(), GSDEADBALL);
    // The dead ball has replaced the shoot-out state, so from here the checks go through
    // game->gameState and no longer through the old pointer.
    EXPECT_EQ(game->gameState->GetNextStateId(), GSPENALTYSHOOTOUT);
    ASSERT_EQ(g_kicks.size(), 1u);
    EXPECT_EQ(g_kicks[0].outcome, GsPenaltyShootout::kStopped);
    EXPECT_EQ(g_kicks[0].team, 0);
    EXPECT_EQ(g_kicks[0].winner, -1);
}

// A goal counts for the kicking side, whoever touched the ball last: the
// taker's own, and one the keeper parried into his net.
TEST_F(ShootoutWorld, AGoalCountsForTheKickingSideAndTheStateJudgesIt)
{
    for (const bool parried : {false, true}) {
        SCOPED_TRACE(parried ? "parried in by the keeper" : "the taker's");
        // SetUp runs once for both turns. A kick event left from the first would end the second's
        // wait loop before it began.
        g_kicks.clear();
        gMatchAdmin.m_ShootoutGoals[0] = gMatchAdmin.m_ShootoutGoals[1] = 0;
        SetNextKick(0, 0, 0, 0, 0);
        GsPenaltyShootout* state = StartKick();
        auto* role = static_cast<TrPenaltyShootout*>(game->teams[0]->GetNewestTeamRole());
        ASSERT_NE(role->taker, nullptr);
        state->UpdateWorld(nullptr);
        Step(1);  // the incident list clears what came before the kick
        AiRaiseGoalIncident(parried ? game->teams[1]->GetKeeper() : role->taker);
        // The goal is decided after its delay, before the kick's 1.5 s run
        // out; no goal state follows it: the shoot-out goes on with this kick.
        for (int frame = 0; frame < 100 && g_kicks.empty(); ++frame) {
            // A goal state in between fails here, at the frame where it appears. The limit of 100
            // frames keeps a kick that is never judged from hanging the test.
            ASSERT_EQ(Current(), state) << "frame " << frame;
            Step(1);
        }
        EXPECT_EQ(gMatchAdmin.m_ShootoutGoals[0], 1);
        EXPECT_EQ(gMatchAdmin.m_ShootoutGoals[1], 0);
        EXPECT_EQ(game->GetGameStateId(), GSDEADBALL);
        ASSERT_EQ(g_kicks.size(), 1u);
        EXPECT_EQ(g_kicks[0].outcome, GsPenaltyShootout::kScored);
        EXPECT_EQ(g_kicks[0].goals[0], 1);
    }
}

// The kick judged in a row scores nothing, so the tally given is also the final one. Up to five
// kicks a side, what counts is the kicks left. At 3-0 with three taken by both, the trailing side
// has two left and reaches 2 at best: over. With its third still to come it has three and 3-3 is
// possible: on. From round 5 both must have kicked equally often, so 5-4 decides after the round's
// second kick and not after its first.
TEST_F(ShootoutWorld, TheShootoutEndsOnceTheTrailingSideCannotCatchUp)
{
    struct Case {
        const char* what;
        int first, side, round, goals0, goals1;
        int winner;  // -1: the next kick follows
    };
    const Case cases[] = {
        {"3-0 after three complete rounds", 0, 1, 2, 3, 0, 0},
        {"3-0 with the trailing side's third kick to come", 0, 0, 2, 3, 0, -1},
        {"0-3, the away side first", 1, 0, 2, 0, 3, 1},
        {"4-4 after five rounds", 0, 1, 4, 4, 4, -1},
        {"sudden death, 5-4 after the round's first kick", 0, 0, 5, 5, 4, -1},
        {"sudden death, 5-4 after both kicks", 0, 1, 5, 5, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The phases are counted per row, while g_kicks goes on growing over the rows; the checks
        // at the end therefore use back() and a size taken beforehand.
        g_phases.clear();
        SetNextKick(c.first, c.side, c.round, c.goals0, c.goals1);
        GsPenaltyShootout* state = StartKick();
        EXPECT_EQ(state->m_Round, c.round);
        JudgeAfter(state, 1.6f);
        if (c.winner < 0) {
            EXPECT_EQ(game->GetGameStateId(), GSDEADBALL);
            EXPECT_EQ(std::count(g_phases.begin(), g_phases.end(), 9), 0);
            // The pause before the next kick keeps the clock standing.
            if (const MatchClock* clock = MatchClock::Instance()) {
                // Ten whole frames are run because a stopped flag alone would not show that the
                // time stands still.
                const float before = MatchClock::GetClockTime();
                EXPECT_FALSE(clock->IsRunning());
                Step(10);
                EXPECT_FLOAT_EQ(MatchClock::GetClockTime(), before);
            } else {
                EXPECT_NE(game->gameState->stateFlags & AiGameState::kFlagBit1, 0u);
            }
            continue;
        }
        // A decided shoot-out does not pass to a dead ball. The state stays current, so its
        // pointer may still be used below.
        ASSERT_EQ(Current(), state);
        EXPECT_EQ(state->m_Decided, 1);
        EXPECT_EQ(std::count(g_phases.begin(), g_phases.end(), 9), 1);
        EXPECT_EQ(gMatchAdmin.GetPenaltyShootoutWinner(), c.winner);
        // Until the time-up judgement replaces it the state files a time-up
        // every frame (one waits at a time) and judges nothing again.
        const std::size_t kicks = g_kicks.size();
        state->Update();
        EXPECT_EQ(IncidentList::Instance()->GetPendingCount(), 1);
        EXPECT_EQ(g_kicks.size(), kicks);
        EXPECT_EQ(g_kicks.back().winner, c.winner);
    }
}

// With the ball at x 40.9 a place needs a negative x, and it must also lie on the pitch: the last
// row has the right sign but is beyond the goal line, and is replaced too. The fixed draws give
// the replaced rows one point, x -4 and z 2, with z mirrored by the direction flag.
TEST(ShootoutPlaces, OnlyTheHalfAwayFromTheBallIsKept)
{
    struct Case {
        const char* what;
        Vec4 at;
        bool dirSet;
        int ok;
        Vec4 moved;  // with the draws 0.5 and 0.25
    };
    const Case cases[] = {
        {"in the other half", {-20.0f, 0.0f, 5.0f, 1.0f}, false, 1, {-20.0f, 0.0f, 5.0f, 1.0f}},
        {"in the ball's half", {5.0f, 0.0f, 5.0f, 1.0f}, false, 0, {-4.0f, 0.0f, 2.0f, 1.0f}},
        {"in the ball's half, direction flag set", {5.0f, 0.0f, 5.0f, 1.0f}, true, 0, {-4.0f, 0.0f, -2.0f, 1.0f}},
        {"off the pitch", {-60.0f, 0.0f, 0.0f, 1.0f}, true, 0, {-4.0f, 0.0f, -2.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        Vec4 probe = c.at;
        // With 0 the call answers the question and leaves the point alone; with 1 it may overwrite
        // it. It works on the caller's own point, hence the copy.
        EXPECT_EQ(TrPenaltyShootout::KeepAwayFromBall(probe, 0, 40.9f, c.dirSet, 0.5f, 0.25f), c.ok) << c.what;
        EXPECT_FLOAT_EQ(probe.x, c.at.x) << c.what;
        TrPenaltyShootout::KeepAwayFromBall(probe, 1, 40.9f, c.dirSet, 0.5f, 0.25f);
        EXPECT_FLOAT_EQ(probe.x, c.moved.x) << c.what;
        EXPECT_FLOAT_EQ(probe.z, c.moved.z) << c.what;
    }
}

// Straight after extra time there is no dead ball to send the keepers to
// their places: the defending keeper, left well off his line by open play,
// walks back to the centre of it before the kick, and the kicking side's
// keeper to his corner of the area.
TEST_F(ShootoutWorld, AKeeperLeftOffHisLineWalksBackToItBeforeTheKick)
{
    const float half = Pitch::Instance()->length * 0.5f;
    AiPlayer* keeper = game->teams[0]->GetKeeper();
    AiPlayer* waiting = game->teams[1]->GetKeeper();
    ASSERT_NE(keeper, nullptr);
    ASSERT_NE(waiting, nullptr);
    const Vec4 centre{half, 0.0f, 0.0f, 1.0f};
    const auto fromCentre = [&] { return std::hypot(keeper->position.x - centre.x, keeper->position.z - centre.z); };
    SetNextKick(1, 1, 1, 0, 0);  // round 1: the keeper, first in flair here, does not take it
    StartKick();
    ASSERT_EQ(GetClassIdOf(keeper->role), PRPENALTYKEEPER);
    ASSERT_EQ(GetClassIdOf(waiting->role), PRPENALTYSHOOTOUT);
    // The corner is read before the keeper is moved, so it is the place he was given on entry and
    // not one worked out from where he is put next.
    const Vec4 corner = waiting->role->GetOwnerTargetPosition();
    // 5.5 m and 1.5 m off the centre make about 5.7 m, which leaves room for one step before the
    // check that he is still more than 5 m away.
    aiworld::Teleport(keeper, Vec4{half - 5.5f, 0.0f, 1.5f, 1.0f});
    aiworld::Teleport(waiting, Vec4{corner.x - 6.0f, 0.0f, corner.z - 3.0f, 1.0f});
    Step(1);
    ASSERT_GT(fromCentre(), 5.0f) << "keeper at " << keeper->position.x << "," << keeper->position.z;
    auto* kicking = static_cast<TrPenaltyShootout*>(game->teams[1]->GetNewestTeamRole());
    int frames = 0;
    for (; frames < 600 && kicking->phase != 2; ++frames) {
        Step(1);
    }
    ASSERT_EQ(kicking->phase, 2) << "the kick was never taken";
    EXPECT_EQ(IsA(keeper->role, PRPENALTYKEEPER), 1);
    EXPECT_LT(fromCentre(), PrPenaltyKeeper::kWalkDistance)
        << "keeper at " << keeper->position.x << "," << keeper->position.z;
    // He was put about 6.7 m from his corner (6 and 3). The bound is the distance his role lets
    // him stray, with half a metre of slack.
    EXPECT_LT(std::hypot(waiting->position.x - corner.x, waiting->position.z - corner.z),
              PrPenaltyShootout::kStrayDistance + 0.5f)
        << "the other keeper at " << waiting->position.x << "," << waiting->position.z;
}

TEST_F(ShootoutWorld, TheWaitingPlayersKeepToTheCentreCircleAndTheKeeperToTheAreaCorner)
{
    SetNextKick(0, 0, 0, 0, 0);
    StartKick();
    Step(1);
    int waiting = 0;
    for (AiTeam* t : game->teams) {
        for (AiPlayer* p : t->players) {
            if (IsA(p->role, PRPENALTYSHOOTOUT) == 0) {
                continue;
            }
            ++waiting;
            const Vec4 place = p->role->GetOwnerTargetPosition();
            if (p->IsKeeper() != 0) {
                EXPECT_NEAR(place.x, Pitch::Instance()->length * 0.5f, 1e-3f);
                EXPECT_NEAR(place.z, Pitch::Instance()->penaltyAreas[0].width * 0.5f, 1e-3f);
            } else {
                EXPECT_LE(std::hypot(place.x, place.z), 9.144f) << "player " << p->index;
                // The sign of z keeps the sides apart: the team with end 0 waits at positive z,
                // the other at negative z.
                EXPECT_EQ(place.z < 0.0f, t->end != 0) << "player " << p->index;
            }
        }
    }
    // Everybody but the taker and the defending keeper.
    EXPECT_EQ(waiting, game->teams[0]->players.size() + game->teams[1]->players.size() - 2);
}

}  // namespace
