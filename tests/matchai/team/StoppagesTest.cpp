// The goal, booking and substitution stoppages on two 4-4-2 teams: their
// cut-scene ids, who may skip them, the assist search, the celebration
// line-up, the stretcher decision and the chains they hand on.
#include "gamedata/records/PlayerMatchStats.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "gamedata/MatchManager.h"
#include "gamedata/TeamManager.h"
#include "gamedata/X5GameSettings.h"
#include "match/AiBall.h"
#include "match/AiWorldFixture.h"
#include "match/MatchPresentationLink.h"
#include "match/MatchQuery.h"
#include "match/PadInputState.h"
#include "matchai/onball/PaOneTime.h"
#include "matchai/team/GsStates.h"
#include "matchai/team/flow/GsAutoReplay.h"
#include "matchai/team/flow/GsStoppages.h"
#include "support/NetworkMatchDouble.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// The paramedics as the test has them: ready or not.
int s_ParamedicsReady = 0;
// The link takes a plain function pointer, which cannot carry a fixture, so the answer sits in a
// static that the tests change.
int AreTestParamedicsReady() { return s_ParamedicsReady; }
const MatchPresentationLink::Calls kParamedics = {.paramedicsReady = &AreTestParamedicsReady};

// Stands in the ball's history as a touch by its owner without one being played. The class id set
// here makes it count as a PASHOT.
class TestTouch : public PaOneTime {
public:
    explicit TestTouch(AiCharacter* owner) : PaOneTime(owner) { SetClass(AiClassId::PASHOT); }
};

// The member owned holds one state made by hand. A state whose Enter a test calls itself stays
// there; one given to AiGame::SetGameState is released first, because the game has it from then on
// and two owners would destroy it twice.
class StoppagesTest : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        home = game->teams[0];
        away = game->teams[1];
        MatchPresentationLink::Install(&kParamedics);
    }
    void TearDown() override
    {
        // The order matters: the touches go while the players they name still exist, and the state
        // in owned goes before the world it was made for. Pads are taken off only where a test put
        // them on. The values written in between are globals that would otherwise carry over into
        // the next test.
        game->ball->history.Clear();
        for (AiTeam* team : {home, away}) {
            if (team->HasPads() != 0) {
                team->RemovePadState(team == home ? &homePad : &awayPad);
            }
        }
        gMatchAdmin.m_HomeGoals = gMatchAdmin.m_AwayGoals = 0;
        gMatchAdmin.m_NextStep = 1;
        gMatchAdmin.m_GameEndRule = 1;
        MatchClock::Instance()->minutes = 0;
        s_ParamedicsReady = 0;
        MatchPresentationLink::Install(nullptr);
        owned.reset();
        WorldTest::TearDown();
    }
    // Touches of the ball, the first given the newest.
    void History(std::initializer_list<AiPlayer*> newestFirst)
    {
        // The history grows at its front, so the touches are pushed from the oldest to the newest.
        // For {scorer, passer} the passer goes in first and the scorer ends up in front of him.
        std::vector<AiPlayer*> order(newestFirst);
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            auto* touch = new TestTouch(*it);
            // The test's own reference covers the push; after Release the touch is left to the
            // history, and Clear is enough to be rid of it.
            touch->AddRef();
            game->ball->history.PushFront(touch);
            touch->Release();
        }
    }
    GsGoalScored* Goal(AiPlayer* scorer, int ownGoal)
    {
        auto* goal = static_cast<GsGoalScored*>(MakeGameState(game, AiClassId::GSGOALSCORED));
        goal->scorer = scorer;
        goal->ownGoal = ownGoal;
        // This destroys the state made before, so a pointer from an earlier Goal or Booking call
        // is dead once either is called again.
        owned.reset(goal);
        return goal;
    }
    GsBooking* Booking(AiPlayer* booked, AiPlayer* fouled)
    {
        auto* booking = static_cast<GsBooking*>(MakeGameState(game, AiClassId::GSBOOKING));
        booking->bookedPlayer = booked;
        booking->fouledPlayer = fouled;
        booking->bookingKind = 2;
        owned.reset(booking);
        return booking;
    }
    AiPlayer* P(AiTeam* team, int i) const { return team->players[i]; }

    AiTeam* home = nullptr;
    AiTeam* away = nullptr;
    PadInputState homePad{0};
    PadInputState awayPad{1};
    std::unique_ptr<AiGameState> owned;
};

// ---- cut-scene ids --------------------------------------------------------------------

TEST(BookingCutscene, TheIdFollowsTheKindTheFlagAndTheDisciplineValue)
{
    // The ids stand in the order of the discipline values 1 to 3, hence ids[c - 1] below, and -1
    // means that nothing plays. For kind 2 the flag picks between the pairs 20, 21 and 25, 26,
    // while value 3 gives 19 with either flag.
    struct Row {
        int kind, flag, ids[3];
    };
    const Row rows[] = {
        {1, 0, {22, 23, -1}}, {2, 1, {25, 26, 19}}, {2, 0, {20, 21, 19}},
        {4, 0, {27, 28, -1}}, {3, 0, {-1, -1, -1}}, {0, 1, {-1, -1, -1}},
    };
    for (const Row& r : rows) {
        for (int c = 1; c <= 3; ++c) {
            EXPECT_EQ(GsBooking::CutsceneIdFor(r.kind, r.flag, c), r.ids[c - 1]) << r.kind << " " << r.flag << " " << c;
        }
    }
    // No discipline value (no card): nothing plays.
    EXPECT_EQ(GsBooking::CutsceneIdFor(2, 0, -1), -1);
}

// The rows fix a priority. An own goal comes first, even under the golden goal (33, not 37), and
// the keeper's has an id of its own. The golden goal comes before the late minutes: 2-1 in minute
// 100 gives 37, not 35. From minute 81 the lead after the goal decides, one ahead giving 35 and
// four ahead 36, while level or two ahead falls back to 30, as does minute 80.
TEST_F(StoppagesTest, GoalCutsceneByMinuteLeadGoldenGoalAndOwnGoal)
{
    struct Row {
        const char* name;
        bool keeper;
        int ownGoal, minute, home, away, goldenGoal, id;
    };
    const Row rows[] = {
        {"own goal by the keeper", true, 1, 30, 0, 1, 0, 34},
        {"own goal by an outfield player", false, 1, 30, 0, 1, 0, 33},
        {"own goal under the golden goal", false, 1, 100, 0, 1, 1, 33},
        {"golden goal", false, 0, 100, 2, 1, 1, 37},
        {"81st minute, one ahead", false, 0, 81, 2, 1, 0, 35},
        {"81st minute, four ahead", false, 0, 81, 5, 1, 0, 36},
        {"81st minute, equaliser", false, 0, 81, 1, 1, 0, 30},
        {"81st minute, two ahead", false, 0, 81, 3, 1, 0, 30},
        {"80th minute, one ahead", false, 0, 80, 2, 1, 0, 30},
    };
    for (const Row& r : rows) {
        GsGoalScored* goal = Goal(r.keeper ? home->GetKeeper() : P(home, 9), r.ownGoal);
        MatchClock::Instance()->minutes = r.minute;
        gMatchAdmin.m_HomeGoals = std::uint8_t(r.home);
        gMatchAdmin.m_AwayGoals = std::uint8_t(r.away);
        // The golden goal needs its values in both fields, step 6 and rule 3. The values for the
        // other rows are the ones TearDown puts back.
        gMatchAdmin.m_NextStep = r.goldenGoal != 0 ? 6 : 1;
        gMatchAdmin.m_GameEndRule = r.goldenGoal != 0 ? 3 : 1;
        EXPECT_EQ(goal->GetCutsceneId(), r.id) << r.name;
    }
}

// ---- skipping ---------------------------------------------------------------------------

TEST_F(StoppagesTest, WithBothPadsOnlyTheCreditedSideSkipsAGoalAndOnlyTheUnbookedSideABooking)
{
    GsGoalScored* goal = Goal(P(home, 9), 0);
    // One team without a pad: anybody may skip.
    home->AddPadState(&homePad);
    // With a pad on one team alone there is no opponent to protect, so the side of the goal is not
    // looked at. The same two calls give different answers once the away pad is added.
    EXPECT_EQ(goal->CanSkip(0), 1);
    EXPECT_EQ(goal->CanSkip(1), 1);
    away->AddPadState(&awayPad);
    EXPECT_EQ(goal->CanSkip(0), 1);
    EXPECT_EQ(goal->CanSkip(1), 0);
    goal->ownGoal = 1;  // the goal counts for the other side
    EXPECT_EQ(goal->CanSkip(0), 0);
    EXPECT_EQ(goal->CanSkip(1), 1);

    // The booked player is in the away team, so the right to skip lies with home. Making the
    // booking destroys the goal, which must not be used after this.
    GsBooking* booking = Booking(P(away, 4), P(home, 7));
    EXPECT_EQ(booking->CanSkip(0), 1);
    EXPECT_EQ(booking->CanSkip(1), 0);
}

// ---- the assist ----------------------------------------------------------------------------

TEST_F(StoppagesTest, TheAssistIsTheScorersTeamMateInTheUnbrokenRunOfHisTeamsTouches)
{
    AiPlayer* scorer = P(home, 9);
    struct Row {
        const char* name;
        std::vector<AiPlayer*> history;  // newest first
        AiPlayer* assist;
    };
    const Row rows[] = {
        {"a pass from a team-mate", {scorer, P(home, 7)}, P(home, 7)},
        {"the scorer's own touches first", {scorer, scorer, P(home, 7)}, P(home, 7)},
        {"a deflection first", {P(away, 3), scorer, P(home, 6)}, P(home, 6)},
        {"an opponent in between", {scorer, P(away, 2), P(home, 7)}, nullptr},
        {"only the scorer", {scorer}, nullptr},
        {"nobody of his team", {P(away, 2), P(away, 3)}, nullptr},
    };
    // The search goes from the newest touch back. Touches by opponents before the first one of the
    // scorer's team are passed over, so {away 3, scorer, home 6} still finds home 6. Once that
    // team's run has begun, an opponent ends it: {scorer, away 2, home 7} finds nobody. The
    // scorer's own touches neither count nor end the run.
    for (const Row& r : rows) {
        game->ball->history.Clear();
        for (auto it = r.history.rbegin(); it != r.history.rend(); ++it) {
            // History puts its touch in front of what is there, so one call per touch from the
            // oldest on builds the same list as a single call would.
            History({*it});
        }
        GsGoalScored* goal = Goal(scorer, 0);
        EXPECT_EQ(goal->FindAssist(), r.assist) << r.name;
    }
}

// ---- the line-up -----------------------------------------------------------------------------

TEST(CelebrationLineUp, PointsByVariantIndexAndEnd)
{
    const float L = 100.0f;
    const float W = 60.0f;
    struct Row {
        int variant, index, end;
        float x, z;
    };
    const Row rows[] = {
        {1, 3, 0, 44.0f, -30.0f}, {1, 3, 1, -44.0f, 30.0f}, {2, 4, 0, 8.0f, -30.0f}, {2, 4, 1, -8.0f, 30.0f},
        {3, 0, 0, 0.0f, -10.0f},  {3, 10, 1, 0.0f, 10.0f},  {4, 2, 0, 4.0f, 30.0f},   {4, 2, 1, -4.0f, -30.0f},
        {5, 0, 0, 50.0f, 30.0f},  {5, 10, 1, -30.0f, -30.0f}, {0, 7, 0, 0.0f, 4.0f},
    };
    // Neighbours stand 2 m apart. Variant 1 counts back from the goal line, 50 - 2 * 3 = 44 for
    // index 3, and variant 2 out from the halfway line, 2 * 4 = 8 for index 4; end 1 turns both
    // signs round. The rows with x 0 fit z = 2 * index - 10 without such a turn: 0 gives -10, 7
    // gives 4 and 10 gives 10.
    for (const Row& r : rows) {
        const Vec4 p = CelebrationLineUpPoint(r.variant, r.index, r.end, L, W);
        EXPECT_FLOAT_EQ(p.x, r.x) << r.variant << " " << r.index << " " << r.end;
        EXPECT_FLOAT_EQ(p.z, r.z) << r.variant << " " << r.index << " " << r.end;
        EXPECT_FLOAT_EQ(p.y, 0.0f);
    }
}

// ---- entry: the replay and the stretcher ------------------------------------------------------

TEST_F(StoppagesTest, AGoalHoldsAReplayBeforeItsRestartAndDrawsItsVariant)
{
    EXPECT_EQ(MatchQuery::GetGoalCelebrationVariant(), -1);
    EXPECT_EQ(MatchQuery::GetScorerTeam(), -1);
    GsGoalScored* goal = Goal(P(away, 9), 0);
    AiGameState* kickOff = MakeGameState(game, AiClassId::GSKICKOFF);
    goal->nextState = kickOff;
    // The game gets the goal in the next call, so the fixture lets go of it first.
    owned.release();
    AiGame::SetGameState(game, goal);
    // The entry has put a replay between the goal and the kick-off. The restart is now two links
    // away, and FindPendingRestart has to look past the replay to find it.
    ASSERT_EQ(goal->GetNextStateId(), AiClassId::GSAUTOREPLAY);
    EXPECT_EQ(goal->nextState->nextState, kickOff);
    EXPECT_EQ(goal->FindPendingRestart(), kickOff);
    EXPECT_GE(goal->celebrationVariant, 1);
    EXPECT_LE(goal->celebrationVariant, 5);
    EXPECT_EQ(MatchQuery::GetGoalCelebrationVariant(), goal->celebrationVariant);
    EXPECT_EQ(MatchQuery::GetScorerTeam(), 1);
    EXPECT_EQ(MatchQuery::GetScoringTeam(), 1);
    // The current state is a goal, so there is no booking to ask. The answer is the origin with w
    // 1, a usable point and not an error.
    const Vec4 nowhere = MatchQuery::GetBookingPosition();
    EXPECT_EQ(nowhere.x, 0.0f);
    EXPECT_EQ(nowhere.w, 1.0f);
    goal->actorUsed[1][4] = 1;
    MatchQuery::ClearCutsceneTables();
    EXPECT_EQ(goal->actorUsed[1][4], 0);
}

TEST_F(StoppagesTest, TheStretcherOnlyForAnInjuredPlayerWithParamedicsReady)
{
    struct Row {
        const char* name;
        bool injured, paramedics, someoneOff;
        int stretchers;  // of 40 entries
    };
    const Row rows[] = {
        {"not injured", false, true, false, 0},
        {"no paramedics", true, false, false, 0},
        {"a team-mate already off", true, true, true, 0},
        {"injured, paramedics ready", true, true, false, -1},  // about half
    };
    // The injury's kind is kept in the match record and not on the player, so the test sets and
    // checks both. The record is looked up by the player's id, in the manager of the home side.
    PlayerMatchStats* record = gMatchManager.GetTeamManager(0).GetPlayerData(static_cast<short>(P(home, 7)->id));
    ASSERT_NE(record, nullptr);
    for (const Row& r : rows) {
        AiPlayer* fouled = P(home, 7);
        s_ParamedicsReady = r.paramedics ? 1 : 0;
        home->offPitchPlayer = r.someoneOff ? P(home, 2) : nullptr;
        int carried = 0;
        for (int i = 0; i < 40; ++i) {
            // An entry that calls the stretcher changes both the player's status and the record,
            // so both are set anew before the next of the 40; otherwise a later entry would start
            // from an injury already at 6.
            fouled->status = r.injured ? AiCharacter::Injured : 0u;
            record->SetStatByType(PlayerMatchStats::STAT_INJURY, 2u);  // the injury's kind
            GsBooking* booking = Booking(P(away, 4), fouled);
            AiGameState* freeKick = MakeGameState(game, AiClassId::GSFREEKICK);
            booking->nextState = freeKick;
            booking->Enter();
            ASSERT_EQ(booking->GetNextStateId(), AiClassId::GSAUTOREPLAY) << r.name;
            auto* replay = static_cast<GsAutoReplay*>(booking->nextState);
            EXPECT_EQ(replay->nextState, freeKick);
            EXPECT_EQ(replay->injuredPlayer, booking->stretcher != 0 ? fouled : nullptr);
            EXPECT_EQ(fouled->NeedsStretcher() != 0, booking->stretcher != 0);
            carried += booking->stretcher;
            // Carried off, the injury moves on to its further stage.
            EXPECT_EQ(record->GetStatByType(PlayerMatchStats::STAT_INJURY), booking->stretcher != 0 ? 6u : 2u) << r.name;
            booking->Exit();
        }
        home->offPitchPlayer = nullptr;
        fouled->status = 0;
        record->SetStatByType(PlayerMatchStats::STAT_INJURY, 0u);
        if (r.stretchers >= 0) {
            EXPECT_EQ(carried, r.stretchers) << r.name;
        } else {
            // For an even draw the mean of 40 is 20 with a standard deviation of about 3.2. The
            // accepted 9 to 31 reach more than three deviations to both sides, so chance seldom
            // fails the test, while a draw that always falls the same way does.
            EXPECT_GT(carried, 8) << r.name;
            EXPECT_LT(carried, 32) << r.name;
        }
    }
}

// ---- the goal's players --------------------------------------------------------------------

TEST_F(StoppagesTest, TheScorerAndTheTeamMatesNearHimLineUpAfterAGoalButNotAfterAnOwnGoal)
{
    AiPlayer* scorer = P(home, 9);
    AiPlayer* near = P(home, 8);
    AiPlayer* far = P(home, 2);
    const float s = home->end == 0 ? 1.0f : -1.0f;  // towards the goal home attacks
    scorer->position = Vec4{40.0f * s, 0.0f, 5.0f, 1.0f};
    near->position = Vec4{45.0f * s, 0.0f, 10.0f, 1.0f};  // about 7 m away
    far->position = Vec4{10.0f * s, 0.0f, 5.0f, 1.0f};
    game->ball->body.m_Position = Vec4{52.0f * s, 0.0f, 0.0f, 1.0f};
    GsGoalScored* goal = Goal(scorer, 0);
    owned.release();
    AiGame::SetGameState(game, goal);
    const Pitch* pitch = Pitch::Instance();
    const int end = home->end;
    // A role is built on the spot for every call, so the choice is made afresh from the state and
    // the ball as they are then. That is what lets the last check see the moved ball.
    auto targetOf = [&](AiPlayer* player) {
        PrGoalScored role(player);
        role.ChooseCutsceneTarget();
        return std::pair<Vec4, float>{role.walkTarget, role.speedFactor};
    };
    const auto [scorerTarget, scorerSpeed] = targetOf(scorer);
    const Vec4 scorerPoint = CelebrationLineUpPoint(goal->celebrationVariant, scorer->index, end, pitch->length, pitch->width);
    EXPECT_FLOAT_EQ(scorerTarget.x, scorerPoint.x);
    EXPECT_FLOAT_EQ(scorerTarget.z, scorerPoint.z);
    // The speed factor tells the groups apart: 0.4 for those who line up, 0.15 for the rest.
    EXPECT_FLOAT_EQ(scorerSpeed, 0.4f);
    const auto [nearTarget, nearSpeed] = targetOf(near);
    const Vec4 nearPoint = CelebrationLineUpPoint(goal->celebrationVariant, near->index, end, pitch->length, pitch->width);
    EXPECT_FLOAT_EQ(nearTarget.x, nearPoint.x);
    EXPECT_FLOAT_EQ(nearSpeed, 0.4f);
    const auto [farTarget, farSpeed] = targetOf(far);
    EXPECT_LT(farTarget.x, 1e20f);
    EXPECT_FLOAT_EQ(farSpeed, 0.15f);

    // The ball in the scorer's own half: an own goal, nobody of his team
    // lines up.
    game->ball->body.m_Position = Vec4{-52.0f * s, 0.0f, 0.0f, 1.0f};
    // The test leaves goal->ownGoal alone. Moving the ball to the other half is enough to change
    // the choice, so the role goes by where the ball lies.
    EXPECT_FLOAT_EQ(targetOf(near).second, 0.15f);
}

// ---- the chains handed on -------------------------------------------------------------

TEST_F(StoppagesTest, ABookingWithAQueuedSubstitutionRunsReplaySubstitutionThenTheFreeKick)
{
    X5GameSettings::m_UserProfile.SetAutomaticReplays(1);
    const short off = static_cast<short>(P(home, 8)->id);
    TeamManager& manager = gMatchManager.GetTeamManager(0);
    const short on = manager.GetPlayer(12, false)->m_PlayerId;
    // The change has to be queued before the booking is entered, and a refused request would leave
    // the chain without its substitution, hence the assertion.
    ASSERT_NE(manager.RequestSubstitution(off, on, SUBSTITUTION_USER), 0);
    GsBooking* booking = Booking(P(away, 4), P(home, 7));
    AiGameState* freeKick = MakeGameState(game, AiClassId::GSFREEKICK);
    // No foul is played here that would award the free kick, so it is given its side by hand.
    static_cast<GsSetPiece*>(freeKick)->SetTeam(home);
    booking->nextState = freeKick;
    owned.release();
    AiGame::SetGameState(game, booking);
    std::vector<int> chain{game->GetGameStateId()};
    for (int i = 0; i < 400 && game->GetGameStateId() != AiClassId::GSFREEKICK; ++i) {
        // The match time is moved along by 0.02 s a frame, up to 8 s in 400 frames, so that the
        // stoppages can run out. A state is noted when the id differs from the last one noted.
        SetMatchTime(0.02f * float(i + 1));
        Step();
        if (game->GetGameStateId() != chain.back()) {
            chain.push_back(game->GetGameStateId());
        }
    }
    EXPECT_EQ(chain, (std::vector<int>{AiClassId::GSBOOKING, AiClassId::GSAUTOREPLAY, AiClassId::GSSUBSTITUTION,
                                       AiClassId::GSFREEKICK}));
    // The substitute is on, the player he replaced is gone.
    EXPECT_NE(home->FindPlayerById(on, 0), nullptr);
    EXPECT_EQ(home->FindPlayerById(off, 0), nullptr);
    EXPECT_EQ(manager.GetPendingCount(), 0);
}

TEST_F(StoppagesTest, AnInjuredPlayerWhoWalksOffMakesTheSubstitutionWaitForThePeopleModels)
{
    TeamManager& manager = gMatchManager.GetTeamManager(1);
    AiPlayer* leaving = P(away, 5);
    ASSERT_NE(manager.RequestSubstitution(static_cast<short>(leaving->id), manager.GetPlayer(12, false)->m_PlayerId,
                                          SUBSTITUTION_USER),
              0);
    struct Row {
        const char* name;
        std::uint32_t status;
        int waits, id;
        bool walker;
    };
    // Being injured is not enough: a player who walks off needs the people models and gets scene
    // 40, while one on the stretcher is treated like a fit one, with no wait and scene 29.
    const Row rows[] = {
        {"fit", 0u, 0, 29, false},
        {"injured, on foot", AiCharacter::Injured, 1, 40, true},
        {"on the stretcher", AiCharacter::Injured | AiCharacter::Stretchered, 0, 29, false},
    };
    for (const Row& r : rows) {
        leaving->status = r.status;
        auto* substitution = static_cast<GsSubstitution*>(MakeGameState(game, AiClassId::GSSUBSTITUTION));
        owned.reset(substitution);
        // Entering does not carry out the change. The one request made above is still pending for
        // the next row, which finds the away side as its subject again.
        substitution->Enter();
        EXPECT_EQ(substitution->GetSubjectTeam(), 1) << r.name;  // home has no change
        EXPECT_EQ(substitution->waitForPeopleAssets, r.waits) << r.name;
        EXPECT_EQ(substitution->GetCutsceneId(), r.id) << r.name;
        EXPECT_EQ(substitution->walkingOffPlayer != nullptr, r.walker) << r.name;
        EXPECT_EQ(substitution->mayFinish, 0) << r.name;
        substitution->Exit();
    }
    leaving->status = 0;
}

TEST_F(StoppagesTest, OnTheServerTheSubstitutionFirstSendsThePendingChanges)
{
    TeamManager& manager = gMatchManager.GetTeamManager(1);
    ASSERT_NE(manager.RequestSubstitution(static_cast<short>(P(away, 5)->id), manager.GetPlayer(12, false)->m_PlayerId,
                                          SUBSTITUTION_USER),
              0);
    for (const bool server : {false, true}) {
        // A new double is made for both turns, so its counter starts from zero and the second
        // turn's 1 comes from that entry alone.
        testsupport::NetworkMatchDouble network;
        gMatchData.m_NetworkGame = server ? 1 : 0;
        gMatchData.m_NetworkFlags[0] = server ? 1 : 0;
        auto* substitution = static_cast<GsSubstitution*>(MakeGameState(game, AiClassId::GSSUBSTITUTION));
        owned.reset(substitution);
        substitution->Enter();
        // The network game sends the pairs; none of the steps yet.
        EXPECT_EQ(network.pendingSubstitutionsSent, server ? 1 : 0);
        EXPECT_TRUE(network.teamChanges.empty());
        substitution->Exit();
    }
    // gMatchData outlives the test, and a flag left set would turn the following tests into
    // network games.
    gMatchData.m_NetworkGame = 0;
    gMatchData.m_NetworkFlags[0] = 0;
}

}  // namespace
