/*
 * Drives the chase for a loose ball through its decisions: which of two chasers comes first,
 * whether keeper or outfield player goes, who yields, and how a chaser's prepared action is
 * installed, started, followed and dropped. Rules are tried on a chase the fixture creates, with
 * chasers put into its slots by hand; whole updates and the static queries go through the match's
 * own chase, BallChase::Instance(). Slot 0 is used for the home side and slot 1 for the away side,
 * and arrival times are match times built from AiNow(). The last touch is faked by pushing an
 * action to the front of the ball's history and setting touchKind to kTouchLaunched. Expected
 * values sit in row tables, and a row's name is traced so that a failure tells which rule broke.
 */
#include "matchai/onball/BallChase.h"
#include "matchai/onball/BallChaser.h"
#include "matchai/onball/ChaseSolver.h"
#include "matchai/onball/PaAirPass.h"
#include "matchai/onball/PaGroundPass.h"
#include "matchai/onball/PrPossessor.h"
#include "matchai/onball/PrReceiver.h"
#include "matchai/onball/RestartKicks.h"
#include "matchai/onball/TeamPassTracker.h"

#include "gamedata/MatchData.h"
#include "anim/ServerSidePlan.h"
#include "match/AiBall.h"
#include "match/BallInterception.h"
#include "match/BallPrediction.h"
#include "match/PadInputState.h"
#include "match/AiWorldFixture.h"
#include "match/MatchClock.h"
#include "match/MatchQuery.h"
#include "match/AiRandom.h"
#include "matchai/onball/PaOneTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t kNone = 0;

// A chase of its own (not the match's) over the world's players.
class Chase : public aiworld::WorldTest {
protected:
    // The match time starts at 10 s so that rows can put arrivals, touches and ball exits a second
    // into the past and still have positive times. The difficulty lives in the global gMatchData,
    // which outlasts the fixture, so its value is kept here and put back in TearDown.
    void SetUp() override
    {
        aiworld::WorldTest::SetUp();
        IntoOpenPlay();
        savedDifficulty = gMatchData.m_Difficulty;
        SetMatchTime(10.0f);
        local = std::make_unique<BallChase>();
    }
    void TearDown() override
    {
        // Chasers and roles point to players of the world, so both go before the world is taken
        // down. The order between the two is free, because a chaser and its receiving role clear
        // each other's pointer when either is destroyed.
        local.reset();
        roles.clear();
        gMatchData.m_Difficulty = savedDifficulty;
        aiworld::WorldTest::TearDown();
    }

public:
    AiPlayer* Home(int i) { return game->teams[0]->players[i]; }
    AiPlayer* Away(int i) { return game->teams[1]->players[i]; }
    // Everybody far from the play, each team on its own side: a test then
    // places the few players it is about.
    void StandEveryoneAside()
    {
        // All players of a team share one spot, 50 m from the centre (40 along x, 30 along z). A
        // player whom a test then puts 5 or 14 m from a ball at the centre is therefore his team's
        // nearest by a wide margin.
        for (AiTeam* team : game->teams) {
            for (AiPlayer* p : team->players) {
                p->position = Vec4{-40.0f, 0.0f, team->index == 0 ? -30.0f : 30.0f, 1.0f};
            }
        }
    }

    // A chaser in the slot, arriving the seconds from now.
    BallChaser* Put(int slot, AiPlayer* p, float in, std::uint32_t flags = kNone)
    {
        auto* c = new BallChaser(p);
        // The arrival is stored as a match time, so a negative number of seconds makes a chaser
        // whose moment has already passed. Both times start equal; a test that wants them apart
        // changes them afterwards.
        c->arrivalTime = AiNow() + in;
        c->secondTime = c->arrivalTime;
        c->flags = flags;
        // The slot owns its chaser. The earlier one is deleted first, so Put may be called again
        // for the same slot, and a test that deletes a chaser itself must null the slot or this
        // line would delete him twice.
        delete local->slots[slot];
        local->slots[slot] = c;
        return c;
    }
    // An action prepared for the arrival, with a queued request of its role.
    void Engage(BallChaser* c, int queued, int isMove)
    {
        auto* action = new PaGroundPass(c->player);
        // Installing an action gives the chaser the action's touch time and place as his arrival
        // and meeting point. Copying his present ones into the action first keeps the arrival that
        // the row asked for, so the time bands are still tested with the row's numbers.
        action->touchTime = c->arrivalTime;
        action->touchPosition = c->meetingPoint;
        c->SetAction(action);
        // The role is not made the player's current role; it is just linked to the chaser. The
        // fixture keeps it alive in its list, since the chaser holds a plain pointer to it, and
        // the two request fields are set directly instead of being queued through the role.
        roles.push_back(std::make_unique<PrReceiver>(c->player));
        roles.back()->LinkChaser(c);
        c->receiverRole->hasQueuedRequest = queued;
        c->receiverRole->queuedIsMove = isMove;
    }

    // Static queries such as GetActiveChaser or IsCrossPick answer from the match's chase and know
    // nothing of this one. A test of such a query has to arrange BallChase::Instance() instead.
    std::unique_ptr<BallChase> local;
    std::vector<std::unique_ptr<PrReceiver>> roles;
    int savedDifficulty = 0;
};

}  // namespace

// ---------------------------------------------------------------- Compare

TEST_F(Chase, CompareDecidesByTheFirstRuleThatSeparatesTheTwo)
{
    // A flight state of 0 is open play and 1 a followed flight, which have different time bands
    // (0.04 s and 0.1 s). An active slot of -1 means that nobody is active yet, and the winner is
    // a slot number.
    struct Row {
        const char* rule;
        int flightState;
        int activeSlot;
        std::function<void(Chase&)> set;
        int winner;
    };
    // The rows follow the order of precedence. In those for giving up, the throw-in, the meeting
    // point and engagement the loser arrives first, so comparing arrival times alone would name
    // the other slot. The later rows come in pairs, one just outside a time band and one just
    // inside, to pin the band's width.
    const std::vector<Row> rows = {
        {"an empty slot loses", 0, -1, [](Chase& t) { t.Put(0, t.Home(9), 5.0f); }, 0},
        {"a chaser who gave up loses", 0, -1,
         [](Chase& t) {
             t.Put(0, t.Home(9), 0.5f)->giveUpTime = AiNow() + 1.0f;
             t.Put(1, t.Away(9), 3.0f);
         },
         1},
        {"a throw-in receiver wins however late", 0, -1,
         [](Chase& t) {
             t.Put(0, t.Home(9), 0.5f);
             t.Put(1, t.Away(9), 3.0f, BallChaser::kThrowInReceiver);
         },
         1},
        {"a meeting point beats none", 0, -1,
         [](Chase& t) {
             t.Put(0, t.Home(9), 0.5f, BallChaser::kNoMeetingPoint);
             t.Put(1, t.Away(9), 3.0f);
         },
         1},
        {"without points the active slot wins", 0, 1,
         [](Chase& t) {
             t.Put(0, t.Home(9), 0.5f, BallChaser::kNoMeetingPoint);
             t.Put(1, t.Away(9), 3.0f, BallChaser::kNoMeetingPoint);
         },
         1},
        {"a handling keeper without an action loses", 0, -1,
         [](Chase& t) {
             t.Put(0, t.Home(0), 0.2f, BallChaser::kKeeper | BallChaser::kKeeperHandles);
             t.Put(1, t.Away(9), 2.0f);
         },
         1},
        {"an engaged chaser beats one who is not", 0, -1,
         [](Chase& t) {
             t.Put(0, t.Home(9), 0.5f);
             t.Engage(t.Put(1, t.Away(9), 2.0f), 1, 0);
         },
         1},
        {"open play: 0.05 s apart is outside the 0.04 s band", 0, -1,
         [](Chase& t) {
             t.Put(0, t.Home(9), 1.0f);
             t.Put(1, t.Away(9), 1.05f, BallChaser::kPassChase);
         },
         0},
        {"open play: within 0.04 s the pass chaser wins", 0, -1,
         [](Chase& t) {
             t.Put(0, t.Home(9), 1.0f);
             t.Put(1, t.Away(9), 1.03f, BallChaser::kPassChase);
         },
         1},
        {"three frames' bonus for the active slot brings him into the band", 0, 1,
         [](Chase& t) {
             // The gap is 0.07 s, which is 0.03 s more than the open-play band allows. The active
             // slot's bonus of three frames must cover those 0.03 s; inside the band slot 1 then
             // wins although slot 0 arrives first.
             t.Put(0, t.Home(9), 1.0f);
             t.Put(1, t.Away(9), 1.07f);
         },
         1},
        {"followed flight: 0.12 s apart is outside the 0.1 s band", 1, -1,
         [](Chase& t) {
             t.local->fiftyFiftyWinner = 1;
             t.Put(0, t.Home(9), 1.0f);
             t.Put(1, t.Away(9), 1.12f);
         },
         0},
        {"followed flight: within 0.1 s the fifty-fifty winner takes it", 1, -1,
         [](Chase& t) {
             t.local->fiftyFiftyWinner = 1;
             t.Put(0, t.Home(9), 1.0f);
             t.Put(1, t.Away(9), 1.08f);
         },
         1},
        {"followed flight: an engaged handling keeper wins the band", 1, -1,
         [](Chase& t) {
             // Both chasers are engaged, so engagement does not separate them, and they are 0.05 s
             // apart, inside the 0.1 s band. The keeper wins although he comes later and has no
             // queued request while the other has one.
             t.Engage(t.Put(0, t.Home(0), 1.05f, BallChaser::kKeeper | BallChaser::kKeeperHandles), 0, 0);
             t.Engage(t.Put(1, t.Away(9), 1.0f), 1, 0);
         },
         0},
        {"followed flight: a ball request beats a move request", 1, -1,
         [](Chase& t) {
             t.Engage(t.Put(0, t.Home(9), 1.0f), 1, 1);
             t.Engage(t.Put(1, t.Away(9), 1.05f), 1, 0);
         },
         1},
        {"followed flight: two move requests go to the preferred slot", 1, -1,
         [](Chase& t) {
             // The preferred slot and the fifty-fifty winner are set against each other on
             // purpose. With two move requests the answer 1 can then only have come from the
             // preferred slot.
             t.local->preferredSlot = 1;
             t.local->fiftyFiftyWinner = 0;
             t.Engage(t.Put(0, t.Home(9), 1.0f), 1, 1);
             t.Engage(t.Put(1, t.Away(9), 1.05f), 1, 1);
         },
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rule);
        // A fresh chase for each row keeps a preferred slot, a fifty-fifty winner or a chaser of
        // the row before from deciding this one. The state fields are set before the row's own
        // setup, which may change further ones.
        local = std::make_unique<BallChase>();
        local->flightState = row.flightState;
        local->activeSlot = row.activeSlot;
        row.set(*this);
        EXPECT_EQ(local->Compare(0, 1), row.winner);
        // The order of the two asks nothing of the answer.
        EXPECT_EQ(local->Compare(1, 0), row.winner);
    }
}

// ---------------------------------------------------------------- keeper or outfield

TEST_F(Chase, TheKeeperGoesWhenFirstOrWithinThreeTenthsOfTheOutfieldPlayer)
{
    AiPlayer* keeper = Home(0);
    AiPlayer* back = Home(2);
    keeper->position = Vec4{-40.0f, 0.0f, 0.0f, 1.0f};
    back->position = Vec4{-38.0f, 0.0f, 0.0f, 1.0f};
    struct Row {
        const char* why;
        float outfield, keeperTime, opponent;  // seconds from now; opponent -1 none
        std::uint32_t outfieldFlags;
        int keeperGoes;
    };
    // In the band the keeper is credited 0.25 s. Without an opponent, 1.0 + 0.25 - 1.1 = 0.15 s is
    // in his favour and he goes, while 1.0 + 0.25 - 1.4 = -0.15 s sends the outfield player. An
    // opponent who arrives before the keeper rules him out, even in the row where the outfield
    // player is slower still. A pass chaser keeps the ball although the keeper would be 2.5 s
    // earlier.
    const Row rows[] = {
        {"first of all three", 1.5f, 1.0f, 2.0f, 0, 1},
        {"0.2 s after the team-mate, before the opponent", 1.0f, 1.2f, 2.0f, 0, 1},
        {"0.35 s after the team-mate", 1.0f, 1.35f, 2.0f, 0, 0},
        {"after the opponent", 3.0f, 2.1f, 2.0f, 0, 0},
        {"no opponent: the pass chaser goes", 3.0f, 0.5f, -1.0f, BallChaser::kPassChase, 0},
        {"no opponent: more than 0.1 s in the keeper's favour", 1.0f, 1.1f, -1.0f, 0, 1},
        {"no opponent: more than 0.1 s in the outfield player's favour", 1.0f, 1.4f, -1.0f, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        ChaseCandidate o;
        o.player = back;
        o.hasRun = 1;
        o.time = row.outfield;
        o.flags = row.outfieldFlags;
        ChaseCandidate k;
        k.player = keeper;
        k.hasRun = 1;
        k.time = row.keeperTime;
        // The candidates' times are seconds from now but the opponent's is a match time, which is
        // why the choice is also given the present time. Mixing the two up would put a candidate
        // about 10 s away from the opponent. kNever stands for no opponent at all.
        const float opponent = row.opponent < 0.0f ? BallChase::kNever : AiNow() + row.opponent;
        EXPECT_EQ(BallChase::ChooseKeeperOrOutfield(&o, &k, opponent, AiNow()), row.keeperGoes);
    }
}

TEST_F(Chase, KeeperOrOutfieldInTheBandGoesToTheShorterRunAndAMissingRunDecides)
{
    // The keeper's 1.25 s cancels exactly against his credit of 0.25 s, so time says nothing here
    // and the length of each run to the common target at x = 1 has to decide.
    ChaseCandidate o;
    o.player = Home(2);
    o.hasRun = 1;
    o.time = 1.0f;
    ChaseCandidate k;
    k.player = Home(0);
    k.hasRun = 1;
    k.time = 1.25f;  // d = o + 0.25 - k = 0: the distances decide
    o.player->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    k.player->position = Vec4{-10.0f, 0.0f, 0.0f, 1.0f};
    o.target = k.target = Vec4{1.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(BallChase::ChooseKeeperOrOutfield(&o, &k, BallChase::kNever, AiNow()), 0);
    // From x = 12 the outfield player has 11 m to the target, exactly as far as the keeper at x =
    // -10, and the answer changes to the keeper. A tie in distance is therefore his; before, the
    // outfield player had just 1 m to run.
    o.player->position = Vec4{12.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(BallChase::ChooseKeeperOrOutfield(&o, &k, BallChase::kNever, AiNow()), 1);

    // A candidate without a run loses to the one who has one, whatever the distances, and a null
    // candidate counts the same way. With a null candidate the opponent's time of 0 lies in the
    // past, so it would beat anybody, yet it has no say when there is just one to choose from.
    o.hasRun = 0;
    EXPECT_EQ(BallChase::ChooseKeeperOrOutfield(&o, &k, BallChase::kNever, AiNow()), 1);
    o.hasRun = 1;
    k.hasRun = 0;
    EXPECT_EQ(BallChase::ChooseKeeperOrOutfield(&o, &k, BallChase::kNever, AiNow()), 0);
    EXPECT_EQ(BallChase::ChooseKeeperOrOutfield(&o, nullptr, 0.0f, AiNow()), 0);
    EXPECT_EQ(BallChase::ChooseKeeperOrOutfield(nullptr, &k, 0.0f, AiNow()), 1);
}

// ---------------------------------------------------------------- contest

TEST_F(Chase, ContestInOpenPlay)
{
    // A chaser following his own special pass drops the other at once.
    local->flightState = 0;
    // Both slots are marked as searched, so neither chaser is protected from yielding. The one
    // following his own special pass is 1.7 s later than the other, and it is still the earlier
    // man who is dropped.
    local->slotSearched[0] = local->slotSearched[1] = 1;
    Put(0, Home(9), 0.3f);
    Put(1, Away(9), 2.0f, BallChaser::kSpecialPass | BallChaser::kPassChase);
    local->Contest(1);
    EXPECT_EQ(local->slots[0], nullptr);
    EXPECT_NE(local->slots[1], nullptr);

    // After a shot, when neither has a point and neither may yield, A goes.
    auto* shot = new aiworld::CountedAction(Away(9), nullptr, AiClassId::PASHOT);
    game->ball->history.PushFront(shot);
    game->ball->touchKind = AiBall::kTouchLaunched;
    local = std::make_unique<BallChase>();
    local->flightState = 0;
    // The two are made equal in everything that usually separates them: the same arrival, no
    // meeting point, and both running into space. What is left is the rule after a shot, by which
    // slot 0 goes.
    Put(0, Home(9), 1.0f, BallChaser::kNoMeetingPoint | BallChaser::kIntoSpace);
    Put(1, Away(9), 1.0f, BallChaser::kNoMeetingPoint | BallChaser::kIntoSpace);
    local->Contest(1);
    EXPECT_EQ(local->slots[0], nullptr);
    EXPECT_NE(local->slots[1], nullptr);

    // 0.2 s or more later: the later side yields.
    local = std::make_unique<BallChase>();
    local->flightState = 0;
    // With the full search set and neither slot favoured by a flag, 1.25 s against 1.0 s is over
    // the limit of 0.2 s, so the later side gives up its slot.
    local->fullSearch = 1;
    Put(0, Home(9), 1.0f);
    Put(1, Away(9), 1.25f);
    local->Contest(0);
    EXPECT_NE(local->slots[0], nullptr);
    EXPECT_EQ(local->slots[1], nullptr);
}

TEST_F(Chase, ContestInAFollowedFlightCountsAPassChaserWithinOneSecondAsArrivingWithTheOther)
{
    struct Row {
        float passChaserLate;
        bool yields;
    };
    // The pass chaser arrives at 1.0 s plus his delay against 1.0 s for the other. With 0.9 s he
    // is still counted as arriving together with him and stays; with 1.1 s he is beyond the
    // allowance of one second and yields.
    for (const Row row : {Row{0.9f, false}, Row{1.1f, true}}) {
        SCOPED_TRACE(row.passChaserLate);
        local = std::make_unique<BallChase>();
        local->flightState = 1;
        local->fullSearch = 0;
        // The mark that this slot was searched is what lets him yield at all. The last part of the
        // test leaves it at 0 and the chaser stays, although he is a full second late and has no
        // pass to follow.
        local->slotSearched[0] = 1;
        Put(0, Home(9), 1.0f + row.passChaserLate, BallChaser::kPassChase);
        Put(1, Away(9), 1.0f);
        local->Contest(1);
        EXPECT_EQ(local->slots[0] == nullptr, row.yields);
        EXPECT_NE(local->slots[1], nullptr);
    }
    // More than 0.8 s later without passChase: he yields only when his slot
    // was searched.
    local = std::make_unique<BallChase>();
    // A new chase starts the last case clean. Here the delay of 1.0 s exceeds the 0.8 s allowed to
    // a chaser without a pass, so the cleared search mark is the one thing that keeps him.
    local->flightState = 1;
    local->fullSearch = 0;
    local->slotSearched[0] = 0;
    Put(0, Home(9), 2.0f);
    Put(1, Away(9), 1.0f);
    local->Contest(1);
    EXPECT_NE(local->slots[0], nullptr);
}

// ---------------------------------------------------------------- reaction handicap

TEST_F(Chase, ReactionHandicapOfTheOtherTeamAfterAThroughPassByDifficulty)
{
    auto* pass = new PaGroundPass(Home(9));
    game->ball->history.PushFront(pass);
    game->ball->touchKind = AiBall::kTouchLaunched;
    game->ball->touchTime = AiNow();
    // The team's rating, and further down the skill factor of the late chaser, are set to 0 so
    // that neither shifts the result. What remains is the base of the difficulty times 1.4.
    game->teams[1]->rating = 0.0f;
    struct Row {
        int difficulty;
        float base;
    };
    // Difficulty 0 gives 1.5 x 1.4 = 2.1 s and difficulty 3 gives 0.3 x 1.4 = 0.42 s, so the other
    // team reacts faster the harder the game is. A difficulty out of range, like 7, falls back to
    // the base of 1.0 that difficulty 1 has.
    for (const Row row : {Row{0, 1.5f}, Row{1, 1.0f}, Row{2, 0.6f}, Row{3, 0.3f}, Row{7, 1.0f}}) {
        SCOPED_TRACE(row.difficulty);
        gMatchData.m_Difficulty = row.difficulty;
        local = std::make_unique<BallChase>();
        local->firstFlightState = 0;
        // Running into space marks this as a through pass for the passing side. The handicap
        // belongs to the other team, so his own must stay exactly 0.
        BallChaser* k = Put(0, Home(10), 1.0f, BallChaser::kIntoSpace);
        BallChaser* o = Put(1, Away(4), 1.0f);
        o->skillFactor = 0.0f;
        local->ComputeHandicap();
        EXPECT_NEAR(o->reactionHandicap, row.base * 1.4f, 1e-4f);
        EXPECT_EQ(k->reactionHandicap, 0.0f);
    }
}

TEST_F(Chase, AShortThrowInHandicapsTheOtherTeamFromSevenTenthsOfASecond)
{
    // The handicap of a short throw-in depends on the game state, so the state is changed to the
    // throw-in before a chase is made, and asserted, since a failed change would leave the later
    // numbers without meaning.
    AiGame::SetGameState(game, static_cast<AiGameState*>(AiClassRegistry::Create(AiClassId::GSTHROWIN, game)));
    ASSERT_EQ(game->GetGameStateId(), AiClassId::GSTHROWIN);
    struct Row {
        float length, elapsed, handicap;
    };
    // The handicap is 0.7 s less the time since the throw: 0.7 - 0.3 = 0.4 s, and after a full
    // second 0.7 - 1.0 = -0.3 s, which is not cut off at 0. A throw of 8 m is no longer short and
    // gives none.
    for (const Row row : {Row{6.0f, 0.0f, 0.7f}, Row{6.0f, 0.3f, 0.4f}, Row{6.0f, 1.0f, -0.3f}, Row{8.0f, 0.0f, 0.0f}}) {
        SCOPED_TRACE(row.length);
        auto* throwIn = new PaThrowIn(Home(3));
        // The length of the throw is taken between the contact point and the launch target. Both
        // lie on z = 34, so the difference in x is the whole length.
        throwIn->contactPoint = Vec4{0.0f, 0.0f, 34.0f, 1.0f};
        throwIn->launchTarget = Vec4{row.length, 0.0f, 34.0f, 1.0f};
        game->ball->history.PushFront(throwIn);
        game->ball->touchKind = AiBall::kTouchLaunched;
        // The throw is dated back by the elapsed time instead of moving the clock, so AiNow()
        // stays the same for all rows and the chasers' arrivals of one second are comparable.
        game->ball->touchTime = AiNow() - row.elapsed;
        local = std::make_unique<BallChase>();
        local->firstFlightState = 1;
        BallChaser* k = Put(0, Home(7), 1.0f);
        BallChaser* o = Put(1, Away(7), 1.0f);
        local->ComputeHandicap();
        EXPECT_NEAR(o->reactionHandicap, row.handicap, 1e-4f);
        EXPECT_EQ(k->reactionHandicap, 0.0f);
    }
}

// ---------------------------------------------------------------- touch windows and skill

TEST(BallChaserWindow, TouchWindowsAreClampedAndFollowTheReachTime)
{
    struct Row {
        const char* why;
        float reference, earliest, latest, spread, reach;
        float wantEarliest, wantLatest;
    };
    // A reach time of -1 plays no part. The spread of 0.25 s moves the early end 0.225 s forward
    // but the late end 0.275 s back, so it is not symmetric. A reference of 0.8 s lifts the early
    // end to itself and the late end to 1.0 s. A reach time of 0.9 s lifts the early end to 0.9 s
    // and the late end to at least 1.0 s, while a later end of 1.2 s is kept.
    const Row rows[] = {
        {"open window: earliest 0.2 s", 0.0f, -9e20f, 9e20f, 0.0f, -1.0f, 0.2f, 9e20f},
        {"earliest below 0.2 s and latest below 0.31 s", 0.0f, 0.1f, 0.25f, 0.0f, -1.0f, 0.2f, 0.31f},
        {"spread widens both ends", 0.0f, 1.0f, 1.0f, 0.25f, -1.0f, 0.775f, 1.275f},
        {"a later reference moves the window", 0.8f, 0.5f, 0.6f, 0.0f, -1.0f, 0.8f, 1.0f},
        {"the reach time beyond both ends", 0.0f, 0.5f, 0.6f, 0.0f, 0.9f, 0.9f, 1.0f},
        {"the reach time inside the window", 0.0f, 0.5f, 1.2f, 0.0f, 0.9f, 0.9f, 1.2f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // The window is pure arithmetic on the arguments, so a chaser without a player will do and
        // no match world has to be built.
        BallChaser c(nullptr);
        c.SetTouchWindow(BallChaser::kWindowFlightTime, row.reference, row.earliest, row.latest, row.spread,
                         row.reach);
        EXPECT_NEAR(c.earliestTouch, row.wantEarliest, 1e-5f);
        // The tolerance grows with the expected value because an open window ends at 9e20, where
        // neighbouring floats are far more than 1e-5 apart.
        EXPECT_NEAR(c.latestTouch, row.wantLatest, row.wantLatest * 1e-6f);
        EXPECT_EQ(c.windowKind, BallChaser::kWindowFlightTime);
    }
}

TEST(BallChaserSkill, SkillFactorByKindStageAndGoalDifference)
{
    struct Row {
        int kind, stage, difference;
        float want;
    };
    // For kind 2 at stage 0 the base is 0.3. One goal either way gives 0.3 x 1.05 = 0.315, two
    // goals behind 0.3 x 1.1 = 0.33, two ahead leave it as it is, and five behind or ahead lower
    // it to 0.273 and 0.282. Kind 4 climbs from 0.4 at stage 0 to 0.8 at stage 10; kinds 1 and 5
    // give 0.1.
    const Row rows[] = {
        {1, 10, 0, 0.1f},   {5, 10, 0, 0.1f},    {2, 0, 0, 0.3f},      {3, 4, 0, 0.35f},
        {4, 10, 0, 0.8f},   {2, 0, 1, 0.315f},   {2, 0, -1, 0.315f},   {2, 0, 2, 0.3f},
        {2, 0, -2, 0.33f},  {2, 0, -5, 0.273f},  {2, 0, 5, 0.282f},
        // An exhibition match's record may carry anything: the stage is
        // clamped to 0..10 and an unknown kind gives 0.1.
        {4, 99, 0, 0.8f},   {4, -7, 0, 0.4f},    {0, 5, 0, 0.1f},      {42, 5, 0, 0.1f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.kind << " " << row.stage << " " << row.difference);
        EXPECT_NEAR(BallChaser::SkillFactorFor(row.kind, row.stage, row.difference), row.want, 1e-5f);
    }
}

TEST(BallChaserSkill, OutOfPlayChanceByZone)
{
    const float none = -1.0f;
    // The two columns are the results for a second argument of 0 and of 1. Zones 0 to 3 answer -1,
    // meaning no chance is defined there, and so does a zone below the range; a caller has to tell
    // this apart from a chance of 0.
    const float want[8][2] = {{none, none}, {none, none}, {none, none}, {none, none},
                              {1.0f, 1.0f}, {0.6f, 0.8f}, {0.1f, 0.1f}, {0.1f, 0.2f}};
    for (int zone = 0; zone < 8; ++zone) {
        SCOPED_TRACE(zone);
        EXPECT_NEAR(BallChaser::OutOfPlayChanceFor(zone, 0.0f), want[zone][0], 1e-6f);
        EXPECT_NEAR(BallChaser::OutOfPlayChanceFor(zone, 1.0f), want[zone][1], 1e-6f);
    }
    EXPECT_EQ(BallChaser::OutOfPlayChanceFor(-1, 0.5f), none);
}

// ---------------------------------------------------------------- candidate sets

TEST_F(Chase, CandidateSets)
{
    // The blocks below share one world. Each undoes what it changed on players, touch kind or ball
    // flags before it ends, because the next one makes a new solver but reads the same players and
    // ball.
    game->PlaceBallAt(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    {
        SCOPED_TRACE("a team with no candidate has best -1");
        for (AiPlayer* p : game->teams[1]->players) {
            p->status |= AiCharacter::Injured;
        }
        // Refresh collects the candidates of the teams and PickBest then chooses among them, in
        // this order. A team with nobody fit has a best of -1, which must not be used as an index;
        // GetBest answers null for it instead.
        ChaseSolver solver;
        solver.Refresh(1);
        solver.PickBest();
        EXPECT_EQ(solver.sets[1].count, 0);
        EXPECT_EQ(solver.sets[1].best, -1);
        EXPECT_GE(solver.sets[0].best, 0);
        for (AiPlayer* p : game->teams[1]->players) {
            p->status &= ~AiCharacter::Injured;
        }
    }
    {
        SCOPED_TRACE("the tracked receiver is the only candidate");
        AiPlayer* passer = Home(6);
        AiPlayer* receiver = Home(10);
        auto* pass = new PaGroundPass(passer);
        game->teams[0]->possessionMode = 0;
        game->ball->history.PushFront(pass);
        game->ball->touchKind = AiBall::kTouchLaunched;
        // While the tracker knows a receiver, he alone stands for the passing team and carries the
        // flag of the pass's receiver. The other team is not bound by the pass and still lists
        // several players.
        ASSERT_TRUE(game->teams[0]->passTracker->StartPass(0, passer, receiver));
        ChaseSolver solver;
        solver.Refresh(1);
        solver.PickBest();
        ASSERT_EQ(solver.sets[0].count, 1);
        EXPECT_EQ(solver.sets[0].candidates[0].player, receiver);
        EXPECT_NE(solver.sets[0].candidates[0].flags & BallChaser::kPassReceiver, 0u);
        EXPECT_EQ(solver.sets[0].best, 0);
        EXPECT_GT(solver.sets[1].count, 1);
        // The pass stays in the ball's history, so clearing the tracker is not enough. Setting the
        // touch kind back to a player's touch stops the blocks that follow from treating the ball
        // as just passed.
        game->teams[0]->passTracker->Clear(1);
        game->ball->touchKind = AiBall::kTouchPlayer;
    }
    {
        SCOPED_TRACE("with slot 2 filled there is no keeper candidate");
        ChaseSolver solver;
        solver.Refresh(1);
        EXPECT_EQ(solver.sets[0].keeperPresent, 1);
        // The same solver is refreshed twice, with just this mark changed in between, so the
        // missing keeper in both teams can be put down to the filled slot alone.
        solver.keeperSlotFilled = 1;
        solver.Refresh(1);
        EXPECT_EQ(solver.sets[0].keeperPresent, 0);
        EXPECT_EQ(solver.sets[1].keeperPresent, 0);
    }
    {
        SCOPED_TRACE("a ball leaving within 0.1 s clears both sets");
        ChaseSolver solver;
        solver.Refresh(1);
        ASSERT_GT(solver.sets[0].count, 0);
        // Three things must hold together for the sets to be emptied: the mark that the ball
        // leaves, an exit time no more than 0.1 s ahead, and a ball in motion. The lines after
        // this break the third and then the second while the mark stays set.
        game->ball->stateFlags |= AiBall::kLeavesPitch;
        game->ball->exitTime = AiNow() + 0.05f;
        game->ball->body.m_State = BallPhysics::kRolling;
        solver.Refresh(1);
        EXPECT_EQ(solver.sets[0].count, 0);
        EXPECT_EQ(solver.sets[1].count, 0);
        // The mark of a flight that stopped inside the pitch, or whose exit
        // time went by, leaves the ball to be chased.
        game->ball->body.m_State = BallPhysics::kAtRest;
        // Both teams are asked for again before the next refresh, so an empty set could then only
        // come from the ball's leaving mark, which is what is being tested.
        solver.searchTeam[0] = solver.searchTeam[1] = 1;
        solver.Refresh(1);
        EXPECT_GT(solver.sets[0].count, 0);
        game->ball->body.m_State = BallPhysics::kRolling;
        game->ball->exitTime = AiNow() - 1.0f;
        solver.Refresh(1);
        EXPECT_GT(solver.sets[0].count, 0);
        game->ball->body.m_State = BallPhysics::kAtRest;
        game->ball->stateFlags &= ~AiBall::kLeavesPitch;
    }
    {
        SCOPED_TRACE("a pass's own flags reach its receiver; a team-mate after an untargeted ground pass chases it");
        AiPlayer* passer = Home(6);
        auto* pass = new PaGroundPass(passer);
        // Receiver and target are the same player here. The second detail flag is absent just
        // because a target is set, and the flag for running into space must not appear for a pass
        // played to a man.
        pass->passFlags = PaPass::kAnnounced | PaPass::kRegistered;
        pass->receiver = Home(10);
        pass->target = Home(10);
        game->teams[0]->possessionMode = 0;
        game->ball->history.PushFront(pass);
        game->ball->touchKind = AiBall::kTouchLaunched;
        ChaseSolver solver;
        solver.Refresh(1);
        solver.PickBest();
        ASSERT_EQ(solver.sets[0].count, 1);
        const std::uint32_t f = solver.sets[0].candidates[0].flags;
        EXPECT_NE(f & BallChaser::kPassDetailA, 0u);
        EXPECT_EQ(f & BallChaser::kPassDetailB, 0u);  // it has a target character
        EXPECT_NE(f & BallChaser::kPassDetailC, 0u);  // it does not wait
        EXPECT_EQ(f & BallChaser::kIntoSpace, 0u);
        // Without a receiver the listed team's best is marked to chase it.
        pass->receiver = nullptr;
        // Taking away the receiver turns the same pass into one for nobody, and the solver has to
        // find a chaser among the team. His flag goes to the passing team's best; the other team
        // may have no best, hence the null check below.
        solver.Refresh(0);
        solver.PickBest();
        ASSERT_NE(solver.sets[0].GetBest(), nullptr);
        EXPECT_NE(solver.sets[0].GetBest()->flags & BallChaser::kPassChase, 0u);
        EXPECT_EQ(solver.sets[1].GetBest() != nullptr ? solver.sets[1].GetBest()->flags & BallChaser::kPassChase : 0u,
                  0u);
        game->ball->touchKind = AiBall::kTouchPlayer;
    }
}

// ---------------------------------------------------------------- update and queries

TEST_F(Chase, AHeldBallOnlyStopsTheChase)
{
    BallChase* chase = BallChase::Instance();
    ASSERT_NE(chase, nullptr);
    game->PlaceBallAt(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    // The chase must be running before the ball is held, otherwise the cleared running bit at the
    // end would prove nothing. Update with a held ball returns without chasers and without having
    // made a solver.
    chase->Start();
    ASSERT_NE(chase->stateFlags & BallChase::kRunning, 0u);
    game->ball->state = AiBall::kHeld;
    chase->Update();
    EXPECT_EQ(chase->stateFlags & BallChase::kRunning, 0u);
    EXPECT_EQ(chase->chaserCount, 0);
    EXPECT_EQ(chase->solver, nullptr);
}

TEST_F(Chase, ALooseBallIsChasedAndADeadBallRemovesTheChasersOnce)
{
    BallChase* chase = BallChase::Instance();
    // The nearest player of each team is the same distance from the ball:
    // neither is clearly later, and a tied side in possession does not
    // yield.
    StandEveryoneAside();
    Home(9)->position = Vec4{0.0f, 0.0f, -5.0f, 1.0f};
    Away(9)->position = Vec4{0.0f, 0.0f, 5.0f, 1.0f};
    game->PlaceBallAt(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    // This option of the game state is what offers the chase; with it cleared, an update follows
    // the flight but does not search for chasers. Tests that need a search set it and tests that
    // want their own chasers undisturbed clear it.
    game->gameState->stateFlags |= AiGameState::kNormalPlayOption;
    game->teams[0]->possessionMode = 0;
    chase->Start();
    chase->Update();
    ASSERT_EQ(BallChase::GetTeamChaser(0), Home(9));
    ASSERT_EQ(BallChase::GetTeamChaser(1), Away(9));
    EXPECT_NE(BallChase::GetActiveChaser(), nullptr);
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(IsA(BallChase::GetTeamChaser(t)->role, AiClassId::PRRECEIVER), 1);
    }
    // One clearly later: his side yields in open play.
    chase->Stop();
    // Now 15 m against 5 m: the away player is clearly later, so the contest in open play leaves
    // his slot empty. The chase is stopped before and started again after the move, so the search
    // begins afresh with the new distances.
    Away(9)->position = Vec4{0.0f, 0.0f, 15.0f, 1.0f};
    chase->Start();
    chase->Update();
    EXPECT_EQ(BallChase::GetTeamChaser(0), Home(9));
    EXPECT_EQ(BallChase::GetTeamChaser(1), nullptr);
    EXPECT_EQ(BallChase::GetActiveChaser(), Home(9));

    // Entering a dead ball: the chasers of the running chase are removed.
    AiGame::SetGameState(game, static_cast<AiGameState*>(AiClassRegistry::Create(AiClassId::GSDEADBALL, game)));
    chase->Start();
    chase->slots[0] = new BallChaser(Home(9));
    chase->slots[1] = new BallChaser(Away(9));
    // Setting the mode back to 0 makes the next update see a change into the dead ball, and it is
    // this change that removes the chasers. Afterwards the mode is 2, and since it stays so
    // through the following frames, a chaser put in later is left alone.
    chase->gameMode = 0;
    game->ball->state = AiBall::kLoose;
    chase->Update();
    EXPECT_EQ(chase->slots[0], nullptr);
    EXPECT_EQ(chase->slots[1], nullptr);
    // Once: a chaser put in while the same dead ball lasts stays.
    chase->Start();
    EXPECT_EQ(chase->gameMode, 2);
    chase->slots[0] = new BallChaser(Home(9));
    game->ball->state = AiBall::kLoose;
    for (int frame = 0; frame < 3; ++frame) {
        chase->Update();
    }
    EXPECT_NE(chase->slots[0], nullptr);
    chase->Stop();
}

TEST_F(Chase, TheActiveMeetingPointIsOnlyAnsweredForAnArrivalStillToCome)
{
    BallChase* chase = BallChase::Instance();
    auto* c = new BallChaser(Home(9));
    c->meetingPoint = Vec4{3.0f, 0.0f, 4.0f, 1.0f};
    chase->slots[0] = c;
    chase->activeSlot = 0;
    Vec4 point{};
    float time = 0.0f;
    struct Row {
        float arrival;
        bool answered;
    };
    // An arrival exactly now is still answered; one 0.1 s ago is not, nor is kNever, which would
    // otherwise pass as an arrival far in the future. The flag for having no meeting point
    // overrides even a good arrival time.
    for (const Row row : {Row{AiNow() + 1.0f, true}, Row{AiNow(), true}, Row{AiNow() - 0.1f, false},
                          Row{BallChase::kNever, false}}) {
        c->arrivalTime = row.arrival;
        EXPECT_EQ(BallChase::GetActiveMeetingPoint(&point, &time), row.answered) << row.arrival;
    }
    c->arrivalTime = AiNow() + 1.0f;
    ASSERT_TRUE(BallChase::GetActiveMeetingPoint(&point, &time));
    EXPECT_EQ(point.x, 3.0f);
    EXPECT_EQ(time, AiNow() + 1.0f);
    c->flags |= BallChaser::kNoMeetingPoint;
    EXPECT_FALSE(BallChase::GetActiveMeetingPoint(&point, &time));
    // Removing the active chaser must also reset the active slot to -1. Otherwise the queries
    // would go on reading a slot that no longer holds anyone.
    chase->Remove(Home(9), 0);
    EXPECT_EQ(chase->activeSlot, -1);
    EXPECT_EQ(BallChase::GetActiveChaser(), nullptr);
}

TEST_F(Chase, TheBallUserMayNotActOnlyInPossessionModeFourDuringAFollowedFlight)
{
    BallChase* chase = BallChase::Instance();
    struct Row {
        int mode;
        bool running;
        int flightState;
        bool mayAct;
    };
    // The first row has all three conditions and forbids the action. The second breaks the flight
    // state, the third the running chase, and the rest the possession mode, and each of these
    // alone is enough to allow it.
    const Row rows[] = {{4, true, 1, false}, {4, true, 0, true}, {4, false, 1, true},
                        {0, true, 1, true},  {1, true, 1, true}, {2, true, 1, true}};
    for (const Row& row : rows) {
        game->teams[0]->possessionMode = row.mode;
        chase->stateFlags = row.running ? BallChase::kRunning : 0u;
        chase->flightState = row.flightState;
        EXPECT_EQ(BallChase::CanBallUserAct(), row.mayAct) << row.mode << row.running << row.flightState;
    }
    chase->stateFlags = 0;
}

// ---------------------------------------------------------------- hand-over

TEST(BallChaseHandOver, ReachRadiusByDifficulty)
{
    // The reach shrinks from 0.40 m to 0.25 m as the game gets harder. Difficulties 4 and 5 share
    // 0.25 m, and a value below the range gets the same smallest radius.
    const float want[] = {0.40f, 0.38f, 0.35f, 0.33f, 0.25f, 0.25f};
    for (int d = 0; d < 6; ++d) {
        EXPECT_FLOAT_EQ(BallChase::HandOverRadius(d), want[d]) << d;
    }
    EXPECT_FLOAT_EQ(BallChase::HandOverRadius(-1), 0.25f);
}

TEST_F(Chase, TheHandOverFindsARunningPadPlayerWithinTheReachOfTheDifficulty)
{
    BallChase* chase = BallChase::Instance();
    AiPlayer* p = Home(9);
    p->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    PadInputState pad(0);
    p->AttachPadController(&pad);
    // Running on the stick and speeding up.
    MotionUnit::CServerSidePlan* plan = MotionUnit::CServerSidePlan::Create();
    ASSERT_NE(plan, nullptr);
    plan->SetParam(0, MotionUnit::CServerSidePlan::kKindStick);
    p->SetMotionPlan(plan);
    // The speed rises by 0.8 m/s every 0.1 s, about 8 m/s2, and the motion history is fed at each
    // step. The hand-over wants a player who is speeding up, so setting the last velocity alone
    // would not do: the acceleration comes from the recorded samples.
    for (int k = 0; k < 10; ++k) {
        SetMatchTime(10.0f + 0.1f * static_cast<float>(k));
        p->velocity = Vec4{0.8f * static_cast<float>(k), 0.0f, 0.0f, 0.0f};
        p->motionHistory.Update();
    }
    ASSERT_GT(p->motionHistory.AccelerationMagnitude(), 0.5f);
    const Vec4 foot = p->GetBonePosition(26);
    struct Row {
        int difficulty;
        float beside, height;
        bool taken;
    };
    // With the ball 0.3 m beside the foot, the reach of 0.33 m at difficulty 3 is enough and the
    // 0.25 m at difficulty 4 is not. At 0.45 m even the widest reach of 0.40 m fails, and a ball
    // 0.25 m above the foot is refused although it lies straight over it.
    const Row rows[] = {
        {0, 0.3f, 0.0f, true},  {3, 0.3f, 0.0f, true},   {4, 0.3f, 0.0f, false},
        {4, 0.2f, 0.0f, true},  {0, 0.45f, 0.0f, false}, {0, 0.0f, 0.25f, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.difficulty << " " << row.beside << " " << row.height);
        gMatchData.m_Difficulty = row.difficulty;
        game->PlaceBallAt(Vec4{foot.x, 0.0f, foot.z + row.beside, 1.0f});
        // The height is written after the ball is placed, straight into its body, so that it is
        // measured from the foot bone and not from the ground. Placing the ball again would undo
        // it.
        game->ball->body.m_Position.y = foot.y + row.height;
        game->ball->state = AiBall::kLoose;
        game->ball->lastToucher = nullptr;
        EXPECT_EQ(chase->FindTaker() == p, row.taken);
    }
    // His own touch of a moment ago is no hand-over.
    game->PlaceBallAt(Vec4{foot.x, 0.0f, foot.z + 0.1f, 1.0f});
    game->ball->body.m_Position.y = foot.y;
    game->ball->state = AiBall::kLoose;
    // With himself as the last toucher, the age of that touch decides: 0.02 s ago he is passed
    // over, 0.1 s ago he may take the ball again. Without this limit a player who had just kicked
    // the ball would be handed it back at once.
    game->ball->lastToucher = p;
    game->ball->touchKind = AiBall::kTouchPlayer;
    game->ball->touchTime = AiNow() - 0.02f;
    EXPECT_EQ(chase->FindTaker(), nullptr);
    game->ball->touchTime = AiNow() - 0.1f;
    EXPECT_EQ(chase->FindTaker(), p);
    // The pad is a local variable and the world outlives the test body, so the player has to let
    // go of it before it is destroyed.
    p->DetachPad();
}

TEST_F(Chase, TheHandOverIgnoresABallAboveTwentyCentimetresAndComputerPlayers)
{
    BallChase* chase = BallChase::Instance();
    AiPlayer* p = Home(9);
    game->PlaceBallAt(p->GetBonePosition(26));
    game->ball->state = AiBall::kLoose;
    // Nobody has a pad: nobody is handed the ball.
    EXPECT_EQ(chase->FindTaker(), nullptr);
    game->PlaceBallAt(Vec4{p->position.x, 0.3f, p->position.z, 1.0f});
    game->ball->state = AiBall::kLoose;
    EXPECT_EQ(chase->FindTaker(), nullptr);
}

// ---------------------------------------------------------------- a ball gone past

TEST_F(Chase, AChaserAtRestAtHisPointAfterTheBallWentByRunsForTheBallItself)
{
    // The ball lies away from the point he ran to; his interception holds
    // a prediction with nothing ahead (the ball has run past all of it).
    game->PlaceBallAt(Vec4{20.0f, 0.0f, 20.0f, 1.0f});
    AiPlayer* p = Home(9);
    const Vec4 point{p->position.x, 0.0f, p->position.z, 1.0f};
    struct Row {
        const char* what;
        float speed;          // his ground speed along x
        float arrival;        // his arrival time from now
        std::uint32_t flags;  // a follow-up of his own side's touch or not
        bool forTheBall;      // his meeting point becomes the ball's place
    };
    const Row rows[] = {
        {"still running to his point", 5.0f, -0.5f, kNone, false},
        {"come to rest at his point", 0.0f, -0.5f, kNone, true},
        // A pass's receiver keeps his point until his arrival time, then
        // plans again like anyone else.
        {"his side's pass, before his arrival", 0.0f, 0.5f, BallChaser::kOwnTouch, false},
        {"his side's pass, past his arrival", 0.0f, -0.5f, BallChaser::kOwnTouch, true},
    };
    for (const Row& row : rows) {
        p->target = point;
        // The run is asked for first and becomes a motion plan when the animation is updated. The
        // target is written again after that, and the velocity last, so the two standing and
        // running cases differ in speed alone while all have a locomotion plan.
        p->RequestMoveTowards(0, 1, 6, 0, 1.0f, 1, nullptr, point);
        anim->Update();
        ASSERT_NE(p->motionPlan, nullptr);
        ASSERT_EQ(p->motionPlan->GetParam(0), MotionUnit::CServerSidePlan::kKindLocomotion) << row.what;
        p->target = point;
        p->velocity = Vec4{row.speed, 0.0f, 0.0f, 0.0f};
        BallChaser* c = Put(0, p, row.arrival, row.flags);
        c->meetingPoint = point;
        c->replanTimer = 1.0f;
        c->solved = 1;
        auto* spent = new BallPrediction();
        // The prediction is counted by reference. The test holds one reference while handing it
        // over and then drops it, so the interception is left as its owner and the prediction goes
        // when the chaser does. It is empty, which stands for a ball that has run past all of it.
        spent->AddRef();
        c->interception = new BallInterception(p, 1);
        c->interception->SetPrediction(spent);
        spent->Release();
        c->Update();
        // The ball lies at (20, 20), so both coordinates being exactly 20 shows that the ball's
        // own place became his point. In the row that keeps the point for a coming arrival, the
        // next check still finds a time ahead of now, the old one.
        EXPECT_EQ(c->meetingPoint.x == 20.0f && c->meetingPoint.z == 20.0f, row.forTheBall) << row.what;
        // A new arrival time with the new point (or the one still ahead).
        EXPECT_EQ(c->arrivalTime > AiNow(), row.forTheBall || row.arrival > 0.0f) << row.what;
        delete local->slots[0];
        local->slots[0] = nullptr;
    }
}

// A chaser sent for the ball itself whose target is already there (set by
// a control that ended short of it) but who stands is sent running; one on
// his way there is left alone. Standing, he kept a ball at rest beside him
// unplayed for the rest of the half.
TEST_F(Chase, AChaserForTheBallWhoStandsWithItAsHisTargetIsSentRunning)
{
    const Vec4 ball{20.0f, 0.0f, 20.0f, 1.0f};
    game->PlaceBallAt(ball);
    AiPlayer* p = Home(9);
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "running there" : "standing");
        if (running) {
            p->RequestMoveTowards(0, 1, 6, 0, 1.0f, 1, nullptr, ball);
        } else {
            p->RequestStand(0, 0, 0);
        }
        anim->Update();
        ASSERT_NE(p->motionPlan, nullptr);
        ASSERT_EQ(p->motionPlan->GetParam(0) == MotionUnit::CServerSidePlan::kKindLocomotion, running);
        // The plan is compared by address later. A chaser already running to the ball must keep
        // this very plan, since a new request would restart his run; one who stands must get
        // another, of the locomotion kind.
        const MotionUnit::CServerSidePlan* before = p->motionPlan;
        p->target = ball;
        // Without a prediction the ball itself is his point.
        BallChaser* c = Put(0, p, -0.5f);
        c->Resolve(1);
        anim->Update();
        ASSERT_NE(p->motionPlan, nullptr);
        EXPECT_EQ(p->motionPlan->GetParam(0), MotionUnit::CServerSidePlan::kKindLocomotion);
        EXPECT_EQ(p->motionPlan == before, running);
        delete local->slots[0];
        local->slots[0] = nullptr;
    }
}

// A run into space of his own side's pass whose time has passed has no
// arrival left to wait for: he plans again. Waiting for it, the passer of a
// through ball chased it standing, and nobody else was sent.
TEST_F(Chase, AFollowUpIntoSpaceWhoseTimePassedPlansAgain)
{
    game->PlaceBallAt(Vec4{20.0f, 0.0f, 20.0f, 1.0f});
    AiPlayer* p = Home(9);
    BallChaser* c = Put(0, p, -0.5f, BallChaser::kOwnTouch | BallChaser::kIntoSpace);
    c->meetingPoint = p->position;
    c->replanTimer = 1.0f;
    // The first update finds the arrival passed and sets it to kNever, without a new point yet. It
    // takes the second update to plan a run to the ball with a real arrival time, so the timer is
    // put back to the same value in between.
    c->solved = 1;
    c->Update();
    ASSERT_EQ(c->arrivalTime, InterceptRunner::kNever);
    c->replanTimer = 1.0f;
    c->Update();
    EXPECT_EQ(c->meetingPoint.x, 20.0f);
    EXPECT_EQ(c->meetingPoint.z, 20.0f);
    EXPECT_LT(c->arrivalTime, InterceptRunner::kNever);
    delete local->slots[0];
    local->slots[0] = nullptr;
}

// A keeper whose own role has taken him back from the ball holds no slot of
// the chase: held there, he kept the field players from being sent after a
// ball he had left lying. Nor does a field player whose receiving role was
// replaced while he was busy (his team's roles refreshed as his tackle won
// the ball): he stood beside the ball in his slot for the rest of the chase.
TEST_F(Chase, AChaserBackInHisOwnRoleLeavesTheChase)
{
    BallChase* chase = BallChase::Instance();
    game->PlaceBallAt(Vec4{20.0f, 0.0f, 20.0f, 1.0f});
    game->ball->state = AiBall::kLoose;
    game->gameState->stateFlags |= AiGameState::kNormalPlayOption;
    AiPlayer* keeper = nullptr;
    for (AiPlayer* p : game->teams[1]->players) {
        // Keeps the first keeper found and passes over later ones, so the result does not depend
        // on the order of the rest of the team. The second case below avoids him, falling back to
        // another player if number 9 is the keeper.
        keeper = keeper == nullptr && p->IsKeeper() != 0 ? p : keeper;
    }
    ASSERT_NE(keeper, nullptr);
    struct Case {
        AiPlayer* player;
        std::uint32_t flags;
    };
    const Case cases[] = {{keeper, BallChaser::kKeeper | BallChaser::kPassChase},
                          {Away(9) != keeper ? Away(9) : Away(8), BallChaser::kPassChase}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.player->GetDatabaseId());
        chase->Start();
        chase->Update();
        ASSERT_GT(chase->chaserCount, 0);
        chase->Remove(chase->slots[1] != nullptr ? chase->slots[1]->player : nullptr, 0);
        k.player->EndAction();
        k.player->RefreshRole();
        ASSERT_EQ(IsA(k.player->role, AiClassId::PRBALLUSER), 0);
        auto* held = new BallChaser(k.player);
        held->flags = k.flags;
        // This mark matters: it says that the chase already gave him his receiving role. Being
        // without one now therefore means that he lost it, and not that the role is still on its
        // way, and so he must leave the slot.
        held->roleHandedOut = true;  // the chase gave him his receiving role
        held->arrivalTime = AiNow() + 1.0f;
        chase->slots[1] = held;
        chase->slotSearched[1] = 1;
        chase->Update();
        // Whoever chases now is sent with a receiving role.
        for (const BallChaser* c : chase->slots) {
            if (c != nullptr) {
                EXPECT_EQ(IsA(c->player->role, AiClassId::PRRECEIVER) != 0 || c->player->pendingRole != nullptr, true)
                    << c->player->GetDatabaseId();
            }
        }
        chase->Stop();
    }
}

TEST_F(Chase, AChaserWhoseArrivalPassedIsRemovedAtTheNextBounceOfAFollowedFlight)
{
    // No search: the game state does not offer the chase.
    game->gameState->stateFlags &= ~AiGameState::kNormalPlayOption;
    AiBall* ball = game->ball;
    game->PlaceBallAt(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    // The launch has 12 m/s forward and 6 m/s upward, and is marked airborne before the flight
    // starts, so the ball follows an arc and comes down with a bounce. The assertion below makes
    // sure that the computed flight really contains one.
    BallLaunch launch;
    ball->body.MakeLaunch(launch, Vec4{12.0f, 6.0f, 0.0f, 0.0f});
    launch.m_BodyState = BallPhysics::kAirborne;
    ball->body.StartFlight(launch);
    ball->state = AiBall::kLoose;
    const AiGame::BallTrajectoryData flight = game->GetBallTrajectoryData();
    ASSERT_LT(flight.pointIndex, flight.lastCount) << "the flight bounces";
    // This first update lets the chase note the segment it follows, up to the first bounce. It has
    // to come before the chaser is put in, because he is removed on the change to the next segment
    // and not simply because his time is up.
    local->Update();
    // The segment the chase follows ends at the flight's first bounce.
    EXPECT_EQ(local->flightSegment, static_cast<int>(flight.pointIndex));
    Put(0, Home(9), -0.1f);
    // Before the bounce he is kept; the bounce starts the next segment.
    bool keptBefore = true;
    // The counter bounds the loop even if the ball's sample should not move on. The chase is
    // updated before the ball advances, so its last look in this loop is at a sample before the
    // bounce and the chaser must still be there.
    for (unsigned s = ball->body.m_CurrentSample; s < flight.pointIndex && ball->body.m_CurrentSample < flight.pointIndex;
         ++s) {
        local->Update();
        keptBefore = keptBefore && local->slots[0] != nullptr;
        ball->body.AdvanceFrame();
        SetMatchTime(AiNow() + 0.02f);
    }
    EXPECT_TRUE(keptBefore);
    // A few frames are allowed for the update to notice the new segment. The loop ends as soon as
    // the slot is empty, so the check after it fails only if he outlasts all three.
    for (int frame = 0; frame < 3 && local->slots[0] != nullptr; ++frame) {
        local->Update();
        ball->body.AdvanceFrame();
    }
    EXPECT_EQ(local->slots[0], nullptr);
}

TEST_F(Chase, AReceiverKeepsHisRoleWhileHeChasesTheBall)
{
    AiPlayer* p = Home(5);
    (new PrReceiver(p))->Start();
    ASSERT_EQ(IsA(p->role, AiClassId::PRRECEIVER), 1);
    BallChase* chase = BallChase::Instance();
    chase->slots[0] = new BallChaser(p);
    // Both clocks are moved past the give-up time, since the role compares the time with the last
    // touch. By now an ordinary receiver would give up; being in a slot of the chase is what holds
    // him in the role.
    SetMatchTime(AiNow() + PrReceiver::kGiveUpSeconds + 1.0f);
    MatchClock::Instance()->clockTime += PrReceiver::kGiveUpSeconds + 1.0f;  // long since the last touch
    p->role->Update();
    EXPECT_EQ(IsA(p->role, AiClassId::PRRECEIVER), 1) << "chasing";
    delete chase->slots[0];
    chase->slots[0] = nullptr;
    p->role->Update();
    // Losing the role may show at once or as another role waiting to take over, so either is
    // accepted once the chase has let him go.
    EXPECT_TRUE(IsA(p->role, AiClassId::PRRECEIVER) == 0 || p->pendingRole != nullptr) << "let go by the chase";
}

// ---------------------------------------------------------------- the chaser's action

namespace {

// An action whose waiting, abort and timed touch the tests set and watch.
class HeldAction : public PaGroundPass {
public:
    explicit HeldAction(AiPlayer* p) : PaGroundPass(p) {}
    int WaitsForBall() const override { return waits; }
    int MayAbort() const override { return abortable; }
    void Abort() override { ++aborts; }
    ChaseApproach* GetApproach() override { return approach; }
    // Records the arguments instead of planning anything. The flag starts at -1, which no test
    // passes in, so a test can tell that the call was not made at all from a call with 0.
    void PlanTimedTouch(float time, const Vec4& position, int flag) override
    {
        timedTime = time;
        timedPoint = position;
        timedFlag = flag;
    }
    int waits = 0;
    int abortable = 0;
    int aborts = 0;
    ChaseApproach* approach = nullptr;
    float timedTime = -1.0f;
    Vec4 timedPoint{};
    int timedFlag = -1;
};

// An approach whose answers the test sets. It counts its starts, because an action that waits for
// the ball must have its approach started exactly once when it is installed.
class CountingApproach : public ChaseApproach {
public:
    bool IsReady() override { return ready; }
    void Start() override { ++starts; }
    bool HasGivenUp() override { return givenUp; }
    bool ready = false;
    bool givenUp = false;
    int starts = 0;
};

// The action made for the chaser, touching the ball `in` seconds from now.
HeldAction* Prepare(BallChaser* c, float in)
{
    auto* a = new HeldAction(c->player);
    // Marking the touch as timed makes the time to contact follow from the touch time, so tests
    // can move the contact by changing that field alone. The action is handed over with its first
    // reference, which SetAction takes.
    a->oneTimeFlags |= PaOneTime::kTimed;
    a->touchTime = AiNow() + in;
    a->touchPosition = Vec4{3.0f, 0.0f, 4.0f, 1.0f};
    return a;
}

}  // namespace

TEST_F(Chase, AnInstalledActionSetsTheMeetingPointAndIsDueOnlyInItsFrames)
{
    const float frame = AiFrameTime();
    BallChaser* c = Put(0, Home(9), 2.0f);
    EXPECT_FALSE(c->IsActionDue());
    HeldAction* a = Prepare(c, 1.0f);
    c->SetAction(a);
    EXPECT_EQ(c->action, a);
    EXPECT_FLOAT_EQ(c->arrivalTime, a->touchTime);
    EXPECT_FLOAT_EQ(c->meetingPoint.x, 3.0f);
    EXPECT_EQ(c->approachState, 1);
    const BallChaseTimingTable* table = BallChaseTimingTable::Instance();
    ASSERT_NE(table, nullptr);
    bool registered = false;
    for (const auto& slot : table->slots) {
        // Installing the action also enters the player in the shared timing table, with two times
        // 0.06 s apart. The search goes over all entries because the position he gets in the table
        // is not fixed here.
        registered = registered || (slot.player == Home(9) && std::fabs(slot.times[1] - slot.times[0] - 0.06f) < 1e-4f);
    }
    EXPECT_TRUE(registered);

    struct Row {
        const char* what;
        float toTouch;  // seconds until the contact
        int waits;
        int notActive;
        bool due;
    };
    // The normal limit is one frame: half a frame ahead is due and one and a half are not. A
    // chaser who is not the active one gets one frame more, and an action still waiting for the
    // ball is held back even when its contact is within the frame.
    const Row rows[] = {
        {"a contact a second away is not due", 1.0f, 0, 0, false},
        {"a contact within the frame is due", 0.5f * frame, 0, 0, true},
        {"an action waiting for the ball is never due", 0.5f * frame, 1, 0, false},
        {"two frames away is due only for a chaser who is not active", 1.5f * frame, 0, 1, true},
        {"two frames away is not due for the active chaser", 1.5f * frame, 0, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // TimeToTouch of a timed touch without a plan: touchTime - (now + 0.1).
        a->touchTime = AiNow() + 0.1f + row.toTouch;
        a->waits = row.waits;
        c->notActive = static_cast<std::uint8_t>(row.notActive);
        EXPECT_EQ(c->IsActionDue(), row.due);
    }
    // Another action replaces it; the chaser holds only the new one.
    HeldAction* b = Prepare(c, 0.5f);
    // The extra reference lets the test look at the action after the chaser has dropped it. A
    // count of 2 after installing shows that SetAction took over the creating reference without
    // adding one, and 1 after clearing shows that it gave just that one back.
    b->AddRef();
    c->SetAction(b);
    EXPECT_EQ(c->action, b);
    EXPECT_EQ(b->GetRefCount(), 2);
    c->SetAction(nullptr);
    EXPECT_EQ(b->GetRefCount(), 1);
    b->Release();
}

TEST_F(Chase, AWaitingActionFollowsItsApproachAndIsDroppedWhenTheApproachGivesUp)
{
    BallChaser* c = Put(0, Home(9), 2.0f);
    CountingApproach approach;
    HeldAction* a = Prepare(c, 1.0f);
    a->waits = 1;
    a->approach = &approach;
    c->SetAction(a);
    EXPECT_EQ(approach.starts, 1);
    EXPECT_EQ(a->chaseBound, 1);
    // Waiting, not given up: the action stays and is not started.
    c->Update();
    EXPECT_EQ(c->action, a);
    EXPECT_FALSE(c->Has(BallChaser::kActionStarted));
    // The approach gives up: the action goes and the run is planned again.
    approach.givenUp = true;
    c->Update();
    EXPECT_EQ(c->action, nullptr);
    EXPECT_EQ(c->solved, 1);

    // An action that stops waiting with a planned contact is started.
    HeldAction* ready = Prepare(c, 1.0f);
    // It does not wait, and the planned contact is the other thing needed for a start. The same
    // update then marks the chaser and makes this the player's current action.
    ready->oneTimeFlags |= PaOneTime::kContactPlanned;
    c->SetAction(ready);
    c->Update();
    EXPECT_TRUE(c->Has(BallChaser::kActionStarted));
    EXPECT_EQ(Home(9)->action, ready);
    local.reset();
    Home(9)->EndAction();
}

// A started action whose motion ran out short of the touch (the ball went
// past him) no longer holds the chaser to its old meeting point: the run is
// planned again, so a ball that rolls on is chased, not left lying.
TEST_F(Chase, AStartedActionThatEndedWithoutTheBallLetsTheChaserRunOn)
{
    BallChaser* c = Put(0, Home(9), 2.0f);
    HeldAction* a = Prepare(c, 1.0f);
    a->oneTimeFlags |= PaOneTime::kContactPlanned;
    c->SetAction(a);
    c->Update();
    ASSERT_TRUE(c->Has(BallChaser::kActionStarted));
    ASSERT_EQ(Home(9)->action, a);
    // Still running: the chaser waits on it.
    EXPECT_FALSE(c->ResumeAfterEndedAction());
    EXPECT_EQ(c->action, a);
    // The count of planned runs is remembered because a higher value afterwards proves that a new
    // run was planned, and not merely that the action was dropped. A second call finds nothing to
    // resume and answers false.
    const int solved = c->solved;
    Home(9)->EndAction();
    EXPECT_TRUE(c->ResumeAfterEndedAction());
    EXPECT_EQ(c->action, nullptr);
    EXPECT_FALSE(c->Has(BallChaser::kActionStarted));
    EXPECT_GT(c->solved, solved);
    EXPECT_FALSE(c->ResumeAfterEndedAction());
}

TEST_F(Chase, ASideStepMovesTheTargetHalfAMetreAwayAtMostEveryTenthOfASecond)
{
    AiPlayer* me = Home(9);
    AiPlayer* other = Away(9);
    me->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    me->target = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    other->position = Vec4{-2.0f, 0.0f, 0.0f, 1.0f};
    BallChaser* c = Put(0, me, 1.0f);
    BallChaser* o = Put(1, other, 1.0f);
    // An action that no longer waits keeps its point.
    HeldAction* a = Prepare(c, 1.0f);
    c->SetAction(a);
    // The target is put back to the origin, as installing the action may have moved it. The other
    // chaser stands at x = -2, so a step away from him goes along +x.
    me->target = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    c->SideStep(o);
    EXPECT_FLOAT_EQ(me->target.x, 0.0f);
    // Waiting: he steps 0.5 m away from the other, and the action is told.
    a->waits = 1;
    c->SideStep(o);
    EXPECT_NEAR(me->target.x, 0.5f, 1e-5f);
    EXPECT_NEAR(a->meetingPoint.x, 0.5f, 1e-5f);
    c->SideStep(o);
    EXPECT_NEAR(me->target.x, 0.5f, 1e-5f);
    // The first step sets the target to 0.5 and an immediate second call changes nothing. After
    // 0.11 s the 0.1 s pause is over and the target goes to 1.0: the step adds to the target, not
    // to the player's position, which is still 0.
    SetMatchTime(AiNow() + 0.11f);
    c->SideStep(o);
    EXPECT_NEAR(me->target.x, 1.0f, 1e-5f);
}

TEST_F(Chase, ABusyChaserHoldsHisPlanWithOneFrameOfGrace)
{
    BallChaser* c = Put(0, Home(9), 1.0f);
    EXPECT_TRUE(c->StillHolds());  // not busy
    c->flags |= BallChaser::kBusy;
    Home(9)->RequestStand(0, 0, 0);
    ASSERT_NE(Home(9)->motionPlan, nullptr);
    c->HoldPlan();
    EXPECT_EQ(c->heldPlan, Home(9)->motionPlan);
    EXPECT_TRUE(c->StillHolds());
    // His plan is replaced: one more frame, then no.
    MotionUnit::CServerSidePlan* held = Home(9)->motionPlan;
    // The pointer is taken away and put back by hand without touching the reference count. Asking
    // changes the answer here: the first question after the loss uses up the one frame of grace,
    // so StillHolds should be asked once a frame.
    Home(9)->motionPlan = nullptr;
    EXPECT_TRUE(c->StillHolds());
    EXPECT_FALSE(c->StillHolds());
    Home(9)->motionPlan = held;
    // The action he was busy with is over: he is no longer busy and lets
    // the plan go.
    const int references = held->GetRefCount();
    // IsBusy also tidies up. Finding the action over, it lets go of the held plan, which is why
    // the plan's count drops by one; the count is read beforehand to show that exactly one
    // reference was given back.
    EXPECT_FALSE(c->IsBusy());
    EXPECT_EQ(c->heldPlan, nullptr);
    EXPECT_EQ(held->GetRefCount(), references - 1);
}

TEST_F(Chase, ReleaseCallsOffAnAbortableActionInAFollowedFlightAndDropsOthers)
{
    struct Row {
        const char* what;
        int flightState;
        int keepSlot;
        int abortable;
        int aborts;
    };
    // An action is called off only when three things agree: a followed flight, a slot that is
    // kept, and an action that allows it. Each later row breaks one of them, and the action is
    // then let go without Abort being called.
    const Row rows[] = {
        {"in flight, kept slot, abortable: called off", 1, 1, 1, 1},
        {"not abortable: dropped", 1, 1, 0, 0},
        {"on the ground: dropped", 0, 1, 1, 0},
        {"released for good: dropped", 1, 0, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        local->flightState = row.flightState;
        BallChaser* c = Put(1, Away(9), 1.0f);
        HeldAction* a = Prepare(c, 1.0f);
        a->abortable = row.abortable;
        // The test's own reference keeps the action readable after the release, which empties the
        // slot and frees the chaser. The chaser pointer itself must not be used after that call.
        // The slot ends up marked as searched in all rows.
        a->AddRef();
        c->SetAction(a);
        local->slotSearched[1] = 0;
        local->activeSlot = 1;
        local->Release(c, row.keepSlot);
        EXPECT_EQ(local->slots[1], nullptr);
        EXPECT_EQ(local->slotSearched[1], 1);
        EXPECT_EQ(local->activeSlot, -1);
        EXPECT_EQ(a->aborts, row.aborts);
        EXPECT_EQ(a->GetRefCount(), 1);  // the chaser let it go
        a->Release();
    }
}

TEST_F(Chase, TheOtherChaserPlansATimedTouchWhereTheActiveOneMeetsTheBall)
{
    local->flightState = 1;
    local->reachTime = AiNow() + 2.0f;
    BallChaser* a = Put(0, Home(9), 1.0f);
    BallChaser* o = Put(1, Away(9), 1.5f);
    // Engage is used here for the receiving roles with their queued requests. The plain pass it
    // installs is replaced right after by an action that records the planned touch.
    Engage(a, 1, 0);
    Engage(o, 1, 0);
    a->meetingPoint = Vec4{5.0f, 0.0f, 6.0f, 1.0f};
    auto* aAction = Prepare(a, 1.0f);
    aAction->touchPosition = Vec4{5.0f, 1.6f, 6.0f, 1.0f};
    a->SetAction(aAction);
    auto* oAction = Prepare(o, 1.5f);
    o->SetAction(oAction);
    local->activeSlot = 0;
    struct Row {
        const char* what;
        std::function<void()> set;
        bool follows;
        int header;
    };
    const std::vector<Row> rows = {
        {"a high touch before the reach time is a header", [] {}, true, 1},
        {"a low touch is not", [&] { aAction->touchPosition.y = 0.5f; }, true, 0},
        {"without the other's queued request nothing happens", [&] { o->receiverRole->hasQueuedRequest = 0; }, false,
         -1},
        {"nor when the active one's request is a dive", [&] { a->receiverRole->queuedIsDive = 1; }, false, -1},
        {"nor on the ground", [&] { local->flightState = 0; }, false, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // All the fields that a row may change are set back first, and the row then changes one of
        // them. This keeps the rows independent although they share the same two chasers and
        // actions.
        aAction->touchPosition.y = 1.6f;
        o->receiverRole->hasQueuedRequest = 1;
        a->receiverRole->queuedIsDive = 0;
        local->flightState = 1;
        oAction->timedFlag = -1;
        row.set();
        local->FollowActive(1);
        // The action's flag was reset to -1 for the row, so -1 here means that no touch was
        // planned. In the first row the touch is 1.6 m high and comes at 1 s, before the reach
        // time of 2 s, and is therefore planned as a header.
        EXPECT_EQ(oAction->timedFlag, row.header);
        if (row.follows) {
            EXPECT_FLOAT_EQ(oAction->timedTime, a->arrivalTime);
            EXPECT_FLOAT_EQ(oAction->timedPoint.x, 5.0f);
        }
    }
    // The active slot itself, or slot 2, never follows.
    oAction->timedFlag = -1;
    local->FollowActive(0);
    local->FollowActive(2);
    EXPECT_EQ(oAction->timedFlag, -1);
}

TEST_F(Chase, ThePreferredSlotIsTheTeamAttackingTheBallsDirectionElseTheFiftyFiftyWinner)
{
    Put(0, Home(9), 1.0f);
    Put(1, Away(9), 1.0f);
    float goalX = 0.0f, halfWidth = 0.0f, goalLine = 0.0f, minusHalf = 0.0f;
    MatchQuery::GetTeamGoalFrame(Home(9)->team->index, goalX, halfWidth, goalLine, minusHalf);
    // Which way a team plays depends on the match, so the expected slot is worked out. A home goal
    // on the negative side means that the home team in slot 0 attacks along +x; otherwise it is
    // the away team in slot 1.
    const int slotAttackingPlusX = goalX < 0.0f ? 0 : 1;
    struct Row {
        const char* what;
        float x;
        int winner;
        int preferred;
    };
    const Row rows[] = {
        {"along +x", 1.0f, 1, slotAttackingPlusX},
        {"along -x", -1.0f, 0, slotAttackingPlusX ^ 1},
        {"across: the fifty-fifty winner", 0.04f, 1, 1},
        {"across: the other winner", -0.04f, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        local->flightDirection = Vec4{row.x, 0.0f, 0.0f, 0.0f};
        local->fiftyFiftyWinner = row.winner;
        // Without a followed segment no drop point takes part, so the direction alone decides. A
        // sideways part of 0.04 is too small to count as a direction, and then the fifty-fifty
        // winner is taken.
        local->flightSegment = -1;
        local->ChoosePreferredSlot();
        EXPECT_EQ(local->preferredSlot, row.preferred);
    }
    // With one chaser left there is nobody to prefer him to, and the answer becomes -1 instead of
    // keeping the value of the last row.
    delete local->slots[1];
    local->slots[1] = nullptr;
    local->ChoosePreferredSlot();
    EXPECT_EQ(local->preferredSlot, -1);
}

TEST_F(Chase, AReceivingRoleAndItsChaserForgetEachOtherWhenEitherGoes)
{
    {
        SCOPED_TRACE("the chaser goes first");
        auto role = std::make_unique<PrReceiver>(Home(9));
        auto* c = new BallChaser(Home(9));
        role->LinkChaser(c);
        EXPECT_EQ(c->receiverRole, role.get());
        delete c;
        EXPECT_EQ(role->chaser, nullptr);
    }
    {
        SCOPED_TRACE("the role goes first");
        auto* role = new PrReceiver(Home(9));
        // The chaser is on the stack and outlives the role, so the pointer can be read after the
        // role is gone. It must be null: otherwise the chaser would use a deleted role when it
        // looks for requests.
        BallChaser c(Home(9));
        role->LinkChaser(&c);
        delete role;
        EXPECT_EQ(c.receiverRole, nullptr);
    }
    {
        SCOPED_TRACE("a new link undoes the old one");
        PrReceiver first(Home(9));
        PrReceiver second(Home(9));
        BallChaser c(Home(9));
        // Linking a chaser to a second role has to clear the first role's pointer too. If it did
        // not, the first role would still believe that it has a chaser and would reach for him
        // when it is destroyed.
        first.LinkChaser(&c);
        second.LinkChaser(&c);
        EXPECT_EQ(first.chaser, nullptr);
        EXPECT_EQ(c.receiverRole, &second);
        second.LinkChaser(nullptr);
        EXPECT_EQ(c.receiverRole, nullptr);
    }
}

TEST_F(Chase, WithNobodyChasingBothTeamsAreSearchedAgain)
{
    BallChase* chase = BallChase::Instance();
    game->PlaceBallAt(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    game->gameState->stateFlags |= AiGameState::kNormalPlayOption;
    chase->Start();
    chase->Update();
    ASSERT_GT(chase->chaserCount, 0);
    // Every chaser gone after both slots were searched: the next frame
    // finds chasers again.
    for (int i = 0; i < BallChase::kSlots; ++i) {
        delete chase->slots[i];
        chase->slots[i] = nullptr;
        chase->slotSearched[i] = 1;
    }
    chase->activeSlot = -1;
    chase->fullSearch = 0;
    chase->Update();
    EXPECT_GT(chase->chaserCount, 0);
    chase->Stop();
}

TEST_F(Chase, ALooseBallNobodyPlaysIsChasedUnlessPlayIsDead)
{
    enum Owner { kNobody, kPossessorRole };
    struct Case {
        const char* name;
        Owner owner;
        bool dead;
        bool chased;
    };
    const Case cases[] = {
        {"lying untouched", kNobody, false, true},
        {"possessor dribbling", kPossessorRole, false, false},
        {"dead ball", kNobody, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts by going back to open play, because the dead-ball case changes the game
        // state and the next run of the loop must not inherit it.
        IntoOpenPlay();
        game->gameState->stateFlags |= AiGameState::kNormalPlayOption;
        BallChase* chase = BallChase::Instance();
        chase->Stop();
        game->PlaceBallAt(Vec4{3.0f, 0.0f, 4.0f, 1.0f});
        game->ball->state = AiBall::kLoose;
        game->ball->possessor = nullptr;
        AiPlayer* owner = Home(9);
        owner->EndAction();
        owner->RefreshRole();
        if (c.owner == kPossessorRole) {
            game->ball->SetPossessor(owner, 0);
            (new PrPossessor(owner))->Start();
            ASSERT_EQ(IsA(owner->role, AiClassId::PRBALLUSER), 1);
        }
        if (c.dead) {
            AiGame::SetGameState(game,
                                 static_cast<AiGameState*>(AiClassRegistry::Create(AiClassId::GSDEADBALL, game)));
        }
        // A few frames' grace: a role being handed over is not cut short.
        for (int frame = 1; frame < BallChase::kUnchasedFrames; ++frame) {
            chase->KeepBallChased();
        }
        EXPECT_EQ(chase->stateFlags & BallChase::kRunning, 0u);
        chase->KeepBallChased();
        EXPECT_EQ((chase->stateFlags & BallChase::kRunning) != 0, c.chased);
        if (c.chased) {
            EXPECT_EQ(game->ball->possessor, nullptr);
            chase->Update();
            EXPECT_GT(chase->chaserCount, 0);
        } else if (c.owner == kPossessorRole) {
            // A ball dribbled by its possessor must stay his. Starting a chase clears the
            // possessor, as the case above shows, so doing it here would take the ball from a man
            // who is playing it.
            EXPECT_EQ(game->ball->possessor, owner);
        }
        chase->Stop();
        game->ball->possessor = nullptr;
        owner->RefreshRole();
    }
}

TEST_F(Chase, TheChasesGeneratorsAreSeededOnceFromTheMatchWideOnes)
{
    BallChase* chase = BallChase::Instance();
    // Copies are taken to compare the state before and after. A reset between balls must not seed
    // the generators again, or the draws would repeat, and drawing from the chase's generator must
    // leave the match-wide sequence where it was.
    const AiRandom a = chase->randomA;
    const AiRandom b = chase->randomB;
    chase->Reset();
    EXPECT_EQ(chase->randomA.GetCurrent(), a.GetCurrent());
    EXPECT_EQ(chase->randomB.GetCurrent(), b.GetCurrent());
    const std::uint32_t integers = AiRandom::gIntegers.GetCurrent();
    chase->randomA.Next();
    EXPECT_EQ(AiRandom::gIntegers.GetCurrent(), integers);
}

TEST_F(Chase, AfterAnAirPassAYieldingSideIsHandedItsTeamsPadDuringAFullSearchOnly)
{
    PadInputState pad(0);
    Home(2)->AttachPadController(&pad);
    auto* pass = new PaAirPass(Away(6));
    game->ball->history.PushFront(pass);
    game->ball->touchKind = AiBall::kTouchLaunched;
    struct Row {
        const char* what;
        int fullSearch;
        std::uint32_t otherFlags;
        bool handed;
    };
    const Row rows[] = {
        {"a full search hands it", 1, kNone, true},
        {"a later search does not", 0, kNone, false},
        {"nor beside a control's follow-up", 1, BallChaser::kControlFollowUp, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The first row hands the pad to the chaser, so it is given back before each row.
        // Attaching it here must also take it from him, or the second row would find it still in
        // his hands.
        Home(2)->AttachPadController(&pad);
        // He arrives a second after the other chaser and is therefore the side that yields. The
        // air pass was played by the opponents, which makes the pad of his own team mate the one
        // to hand over.
        BallChaser* mine = Put(0, Home(9), 2.0f);
        Put(1, Away(9), 1.0f, row.otherFlags);
        local->fullSearch = row.fullSearch;
        local->HandPadToChaser(mine);
        EXPECT_EQ(Home(9)->pad == &pad, row.handed);
        EXPECT_EQ(Home(2)->pad == &pad, !row.handed);
    }
    Home(9)->DetachPad();
    Home(2)->DetachPad();
    game->ball->touchKind = AiBall::kTouchPlayer;
}

TEST_F(Chase, ACornerJustTakenSendsEachTeamsNearestOutfieldPlayerToAttackIt)
{
    AiGame::SetGameState(game, static_cast<AiGameState*>(AiClassRegistry::Create(AiClassId::GSCORNER, game)));
    AiBall* ball = game->ball;
    game->PlaceBallAt(Vec4{40.0f, 0.0f, 30.0f, 1.0f});
    BallLaunch launch;
    ball->body.MakeLaunch(launch, Vec4{0.0f, 8.0f, -12.0f, 0.0f});
    launch.m_BodyState = BallPhysics::kAirborne;
    ball->body.StartFlight(launch);
    ball->state = AiBall::kLoose;
    StandEveryoneAside();
    Home(9)->position = Vec4{40.0f, 0.0f, 16.0f, 1.0f};
    Away(9)->position = Vec4{38.0f, 0.0f, 15.0f, 1.0f};
    // He is left out because he is named as the home chaser in the call below; a player already
    // sent for the ball is not picked a second time to attack the cross.
    Home(8)->position = Vec4{40.0f, 0.0f, 18.0f, 1.0f};  // the home chaser: left out
    ChaseSolver solver;
    // Crossing-team odds are only drawn against a cross; here a random 0
    // lets both take part.
    solver.MakeCrossPicks(Home(8), nullptr, 0.0f);
    EXPECT_EQ(solver.crossPick[0], Home(9));
    EXPECT_EQ(solver.crossPick[1], Away(9));
    // The chase gives each his role and lets it go again.
    local->SetCrossPick(0, solver.crossPick[0], solver.crossTarget[0]);
    EXPECT_EQ(IsA(Home(9)->role, AiClassId::PREFFECT), 1);
    EXPECT_EQ(BallChase::IsCrossPick(Home(9)), 0);  // the match's chase is another
    EXPECT_EQ(local->crossPicks[0], Home(9));
    // The first release answers 0 and clears the pick, the second answers -1 because he is no
    // longer one. A caller can thus tell whether anything was released.
    EXPECT_EQ(local->ReleaseCrossPick(Home(9), 1), 0);
    EXPECT_EQ(local->crossPicks[0], nullptr);
    EXPECT_EQ(local->ReleaseCrossPick(Home(9), 1), -1);
    // Open play without a cross: nobody.
    AiGame::SetGameState(game, static_cast<AiGameState*>(AiClassRegistry::Create(AiClassId::GSNORMALPLAY, game)));
    // The same solver still holds the two picks from the corner. Being asked again in open play,
    // it has to clear them, or players would be sent after a cross that is not there.
    solver.MakeCrossPicks(nullptr, nullptr, 0.0f);
    EXPECT_EQ(solver.crossPick[0], nullptr);
    EXPECT_EQ(solver.crossPick[1], nullptr);
}

TEST_F(Chase, TheReceiverOfAnUntargetedPassWhomTheOtherTeamBeatsHandsOverToABetterTeamMate)
{
    BallChase* chase = BallChase::Instance();
    StandEveryoneAside();
    game->PlaceBallAt(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    // The receiver has 30 m to run while an opponent stands 1 m from the ball and a team-mate 4 m.
    // Keeping to the receiver would have him yield in the contest and leave his side with nobody;
    // the nearer man goes instead, without the mark of a pass chaser.
    Home(10)->position = Vec4{0.0f, 0.0f, -30.0f, 1.0f};  // the pass's receiver, far off
    Home(9)->position = Vec4{0.0f, 0.0f, -4.0f, 1.0f};
    Away(9)->position = Vec4{0.0f, 0.0f, 1.0f, 1.0f};
    auto* pass = new PaGroundPass(Home(6));
    pass->passFlags = PaPass::kRegistered;
    pass->receiver = Home(10);
    game->ball->history.PushFront(pass);
    game->ball->touchKind = AiBall::kTouchLaunched;
    game->gameState->stateFlags |= AiGameState::kNormalPlayOption;
    game->teams[0]->possessionMode = 0;
    chase->Start();
    chase->Update();
    // Not the receiver, who would yield: his team's nearer man goes.
    EXPECT_EQ(BallChase::GetTeamChaser(0), Home(9));
    ASSERT_NE(chase->slots[0], nullptr);
    EXPECT_FALSE(chase->slots[0]->Has(BallChaser::kPassChase));
    EXPECT_EQ(BallChase::GetTeamChaser(1), Away(9));
    chase->Stop();
    game->ball->touchKind = AiBall::kTouchPlayer;
}

TEST_F(Chase, ThePlayerUnderTheDropPointWellBeforeTheBounceIsPreferred)
{
    game->gameState->stateFlags &= ~AiGameState::kNormalPlayOption;
    AiBall* ball = game->ball;
    game->PlaceBallAt(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    BallLaunch launch;
    ball->body.MakeLaunch(launch, Vec4{12.0f, 6.0f, 0.0f, 0.0f});
    launch.m_BodyState = BallPhysics::kAirborne;
    ball->body.StartFlight(launch);
    ball->state = AiBall::kLoose;
    ball->touchTime = AiNow();  // launched now
    // The update follows the flight (the state offers no chase, so it also
    // stops; the flight's segment and drop point stay).
    local->Update();
    ASSERT_GE(local->flightSegment, 0);
    // The reach time is the flight's time from the launch to the bounce
    // (about 2 x 6 / g for this lob).
    EXPECT_NEAR(local->reachTime, 2.0f * 6.0f / 9.81f, 0.15f);
    const Vec4 drop = local->dropPoint;
    ASSERT_GT(drop.x, 1.0f) << "the drop point lies along the flight";
    // The slot the attacking direction alone would prefer, and the other.
    BallChaser* s0 = Put(0, Home(9), 1.0f);
    BallChaser* s1 = Put(1, Away(9), 1.0f);
    // Called once before any player is moved to the drop point, to learn which slot the direction
    // prefers. The rows are written relative to that answer, so they hold whichever way the teams
    // play.
    local->ChoosePreferredSlot();
    const int byDirection = local->preferredSlot;
    ASSERT_TRUE(byDirection == 0 || byDirection == 1);
    struct Row {
        const char* what;
        float nearDistance;  // of the other slot's player from the drop point
        float farDistance;   // of the preferred one's
        int preferred;
    };
    // The bounce comes about 1.2 s after the launch. Nobody covers 30 m in that time, while 0 or 1
    // m is easily done, so the distances stand for getting there or not. The preference changes
    // only when the other man is there and the preferred one is not.
    const Row rows[] = {
        {"only the other gets there in time: he is preferred", 0.0f, 30.0f, byDirection ^ 1},
        {"both get there early: the direction stands", 0.0f, 1.0f, byDirection},
        {"neither gets there: the direction stands", 30.0f, 30.0f, byDirection},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        BallChaser* other = byDirection == 0 ? s1 : s0;
        BallChaser* preferred = byDirection == 0 ? s0 : s1;
        other->player->position = Vec4{drop.x, 0.0f, drop.z + row.nearDistance, 1.0f};
        preferred->player->position = Vec4{drop.x, 0.0f, drop.z - row.farDistance, 1.0f};
        local->ChoosePreferredSlot();
        EXPECT_EQ(local->preferredSlot, row.preferred);
    }
}

TEST_F(Chase, AChaserWhoseTryToKeepTheBallInFailedIsGoneFromTheChase)
{
    // The ball is going out; the active chaser would hook it back in, but his
    // hook finds no contact: his slot is gone and nothing more is asked of him.
    game->PlaceBallAt(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    BallChaser* c = Put(0, Home(9), 3.0f, BallChaser::kNoMeetingPoint);
    // A chance of 1 makes the try to hook the ball back certain, so the test does not hang on a
    // random draw. The exit time lies 3 s ahead, so the ball still counts as playable when the
    // active chaser is chosen.
    c->outOfPlayChance = 1.0f;
    local->activeSlot = 0;
    local->activeLocked = 1;
    local->flightState = 0;
    game->ball->stateFlags |= AiBall::kLeavesPitch;
    game->ball->exitTime = AiNow() + 3.0f;
    local->ChooseActive();
    EXPECT_EQ(local->slots[0], nullptr);
    // The mark is taken off again so that the ball is not left as going out when the world is
    // taken down.
    game->ball->stateFlags &= ~AiBall::kLeavesPitch;
}

TEST_F(Chase, ABallPlayedAwayIsChasedByTheTeamMateItReachesFirstNotTheOneBesideIt)
{
    BallChase* chase = BallChase::Instance();
    StandEveryoneAside();
    game->PlaceBallAt(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    // The passer stands at the ball; a team-mate waits 14 m down its run.
    Home(6)->position = Vec4{-0.5f, 0.0f, 0.5f, 1.0f};
    Home(9)->position = Vec4{14.0f, 0.0f, 1.0f, 1.0f};
    AiBall* ball = game->ball;
    BallLaunch launch;
    ball->body.MakeLaunch(launch, Vec4{12.0f, 0.0f, 0.0f, 0.0f});
    launch.m_BodyState = BallPhysics::kRolling;
    ball->body.StartFlight(launch);
    ball->state = AiBall::kLoose;
    ball->touchTime = AiNow();
    auto* pass = new PaGroundPass(Home(6));
    game->ball->history.PushFront(pass);
    game->ball->touchKind = AiBall::kTouchLaunched;
    game->gameState->stateFlags |= AiGameState::kNormalPlayOption;
    game->teams[0]->possessionMode = 0;
    chase->Start();
    chase->Update();
    EXPECT_EQ(BallChase::GetTeamChaser(0), Home(9));
    chase->Stop();
    game->ball->touchKind = AiBall::kTouchPlayer;
}
