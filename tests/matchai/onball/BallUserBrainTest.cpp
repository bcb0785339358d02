// The ball-user brains (their turns, options and choice) and the ball-user
// and possessor roles on the demo disc's world.
#include "gamedata/MatchData.h"
#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/AiTimer.h"
#include "match/MatchClock.h"
#include "match/PadInputState.h"
#include "match/Pitch.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/BallUserBrain.h"
#include "matchai/onball/BallUserOption.h"
#include "matchai/onball/CpuBallUserBrain.h"
#include "matchai/onball/DribbleOptions.h"
#include "matchai/onball/DribblePlan.h"
#include "matchai/onball/HumanTeamBallUserBrain.h"
#include "matchai/onball/PaPass.h"
#include "matchai/onball/PassAssessments.h"
#include "matchai/onball/PlayerView.h"
#include "matchai/onball/PrPossessor.h"
#include "matchai/onball/SetPieceTakerBrain.h"
#include "matchai/onball/TeamPassTracker.h"

#include "matchai/onball/FixedOptionFixture.h"
#include "matchai/team/OpenPlayFixture.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

using ballusertest::FixedOption;

// Deletes through the base pointer, so one owning type holds brains built directly as
// CpuBallUserBrain and those returned by CreateFor, whichever class these turn out to be.
struct BrainDeleter {
    void operator()(BallUserBrain* b) const { delete b; }
};
using BrainPtr = std::unique_ptr<BallUserBrain, BrainDeleter>;

// The demo world with player 6 of team 0 as the ball user. Difficulty is a global that outlives
// the fixture, so it is saved on entry and put back on exit. Otherwise the level set by one test
// would carry over into the next.
class BallUserBrains : public openplaytest::DemoTeamsWorld {
protected:
    void SetUp() override
    {
        // The base must build the world first, because the player is taken from game right after.
        openplaytest::DemoTeamsWorld::SetUp();
        savedDifficulty = gMatchData.m_Difficulty;
        user = game->teams[0]->players[6];
    }
    void TearDown() override
    {
        gMatchData.m_Difficulty = savedDifficulty;
        openplaytest::DemoTeamsWorld::TearDown();
    }
    void SetTime(float t) { MatchClock::Instance()->matchTime = t; }
    // One step is 0.02 s, the period of a 50-per-second turn timer, so successive calls fall in
    // successive ticks.
    void NextFrame() { SetTime(AiNow() + 0.02f); }
    // Nobody has the ball and nobody chases it: every brain is its team's
    // ball user.
    void FreeBall()
    {
        game->ball->possessor = nullptr;
        BallChase::Instance()->Stop();
    }
    // x along the attack of the user's side.
    Vec4 Forward(float x, float z) const
    {
        // Both x and z take the sign, which turns the point half round the pitch instead of
        // mirroring it, so left and right stay the same for the attacker. With an end sign of 1,
        // Forward(10, 5) is world (-10, 0, -5).
        const float s = -user->team->GetEndSign();
        return Vec4{x * s, 0.0f, z * s, 1.0f};
    }
    // Takes attack coordinates as Forward does. The target and velocity are reset with the
    // position, so he stands still there instead of still heading for his former target.
    void Place(AiPlayer* p, float x, float z)
    {
        aiworld::Teleport(p, Forward(x, z));
        p->target = p->position;
        p->velocity = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    // This is a world x with its own sign. The tests multiply it by -GetEndSign() to bring it into
    // Forward's coordinates, where goal - 20 means 20 m short of the attacked goal line.
    float AttackedGoalX() const { return Pitch::Instance()->goals[1 - user->team->end].goalLineX; }

    AiPlayer* user = nullptr;
    int savedDifficulty = 0;
};

}  // namespace

// ---------------------------------------------------------------- turns

TEST_F(BallUserBrains, TheTurnTimerStartsHalfATickAfterTheWholeSecond)
{
    // Tick borders lie at 0.01, 0.03, 0.05 and so on after the second. At 12.345 the next border
    // is 12 + 17 * 0.02 + 0.01 = 12.35, hence 17 ticks and that nextTime.
    SetTime(12.345f);
    BrainTurnTimer timer(50.0f);
    EXPECT_NEAR(timer.period, 0.02f, 1e-7f);
    EXPECT_EQ(timer.ticks, 17);
    EXPECT_NEAR(timer.nextTime, 12.35f, 1e-4f);
    EXPECT_EQ(timer.taken, 0);
    timer.taken = 1;
    // The clock still reads 12.345, short of nextTime, so the mark that this tick's turn is taken
    // must survive.
    timer.Advance();  // the same tick
    EXPECT_EQ(timer.taken, 1);
    // Three borders have passed by now, 12.35, 12.37 and 12.39, so 17 becomes 20. The late call
    // catches up on all of them at once and frees the turn again.
    SetTime(12.395f);
    timer.Advance();
    EXPECT_EQ(timer.ticks, 20);
    EXPECT_EQ(timer.taken, 0);
}

TEST_F(BallUserBrains, LiveBrainsTakeTurnsOnePerTickWhateverTheirNumber)
{
    for (const int mine : {1, 2, 5, 12}) {
        std::vector<BrainPtr> brains;
        for (int i = 0; i < mine; ++i) {
            // Brains alternate between the two teams and start at player 1. Twelve brains use
            // players 1 to 6 of each side, so no player gets two.
            AiTeam* team = game->teams[i % 2];
            brains.emplace_back(new CpuBallUserBrain(team->players[1 + i / 2]));
        }
        FreeBall();
        // Counts every live brain, including any the world already holds, so it may exceed mine.
        // The tick count and the expected indices below are worked out from it.
        const int live = BallUserBrain::LiveCount();
        ASSERT_GE(live, mine);
        std::vector<int> turns(mine, 0);
        // A full round takes one tick per live brain, so three rounds must give each brain exactly
        // three turns. With 5 brains here and 7 live in all, that is 21 ticks.
        for (int tick = 0; tick < 3 * live; ++tick) {
            NextFrame();
            int thinkers = 0;
            for (int i = 0; i < mine; ++i) {
                if (brains[i]->TakeTurn()) {
                    ++turns[i];
                    ++thinkers;
                    // Never twice on one tick.
                    EXPECT_FALSE(brains[i]->TakeTurn());
                }
            }
            // At most one, not exactly one: a tick may belong to a live brain that is not in this
            // vector.
            EXPECT_LE(thinkers, 1) << mine << " brains, tick " << tick;
        }
        for (int i = 0; i < mine; ++i) {
            EXPECT_EQ(turns[i], 3) << "brain " << i << " of " << mine;
            // New brains join behind those already live. With 7 live and 5 made here, they hold
            // indices 2 to 6.
            EXPECT_EQ(brains[i]->GetTurnIndex(), live - mine + i);
        }
    }
}

TEST_F(BallUserBrains, AnotherBallUserTakesNoTurn)
{
    BrainPtr brain(new CpuBallUserBrain(user));
    FreeBall();
    game->ball->possessor = game->teams[1]->players[3];
    // Two full rounds of ticks make sure that the brain's own place in the order comes up, so a
    // refusal cannot be mere waiting for another brain's tick.
    for (int tick = 0; tick < 2 * BallUserBrain::LiveCount(); ++tick) {
        NextFrame();
        EXPECT_FALSE(brain->TakeTurn());
    }
    // The ball is freed again below, so the disabled flag alone must keep him from being the ball
    // user.
    brain->enabled = 0;
    game->ball->possessor = nullptr;
    NextFrame();
    EXPECT_FALSE(brain->IsCurrentBallUser());
}

TEST_F(BallUserBrains, CreateForGivesEachKindOfPlayerHisBrain)
{
    BrainPtr cpu(BallUserBrain::CreateFor(user));
    EXPECT_NE(dynamic_cast<CpuBallUserBrain*>(cpu.get()), nullptr);
    PadInputState pad(0);
    // The pad goes to the team, not to this player: one pad on the side is enough for CreateFor to
    // pick the human team's brain. The team keeps a pointer to a local object, so the list is
    // cleared as soon as the brain is built.
    user->team->pads.push_back(&pad);
    BrainPtr human(BallUserBrain::CreateFor(user));
    user->team->pads.clear();
    EXPECT_NE(dynamic_cast<HumanTeamBallUserBrain*>(human.get()), nullptr);
}

TEST_F(BallUserBrains, DifficultyDecidesTheSkillMoveFlag)
{
    for (const int level : {0, 3}) {
        // Must be set before the brains are built, since the flag is checked straight after
        // construction. Ten players per level show that it does not depend on who the player is.
        gMatchData.m_Difficulty = level;
        for (int i = 0; i < 10; ++i) {
            BrainPtr brain(new CpuBallUserBrain(game->teams[0]->players[i]));
            EXPECT_EQ(brain->difficultyFlag, level == 0 ? 0 : 1) << level;
        }
    }
}

TEST_F(BallUserBrains, FlairReadsTwoPastTheGivenCodes)
{
    // Each pair is a code and the flair expected for it. The 2 is the value returned, not an
    // offset: 5 gives 8 and 15 gives 7, while -1, 16 and 255 all fall back to 2.
    const int cases[][2] = {{0, 2}, {5, 8}, {15, 7}, {16, 2}, {174, 2}, {175, 2}, {-1, 2}, {255, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(BallUserBrain::FlairOf(c[0]), c[1]) << c[0];
    }
}

TEST_F(BallUserBrains, KeeperOutOfPosition)
{
    BrainPtr brain(new CpuBallUserBrain(user));
    // Switches the keeper check on. With 0 here KeeperOutOfPosition answers false wherever the
    // keeper stands, as the end of the test shows.
    brain->visionFinishingChance = 1;
    AiPlayer* keeper = user->team->GetOpponents()->GetKeeper();
    ASSERT_NE(keeper, nullptr);
    const float goal = AttackedGoalX() * -user->team->GetEndSign();
    // Both positions are in attack coordinates, so goal - 16 is 16 m from the goal line. The last
    // two rows put the keeper on either side of a user 16 m out, at 25 m and at 10 m, and he
    // counts as out of position in both.
    struct Case {
        float userX, keeperX;
        bool out;
    };
    // On his line he is in position; 20 m off it he is not, unless the
    // ball user is 3 m from the goal.
    const Case cases[] = {{goal - 3.0f, goal - 20.0f, false}, {goal - 20.0f, goal - 1.0f, false},
                          {goal - 16.0f, goal - 25.0f, true}, {goal - 16.0f, goal - 10.0f, true}};
    for (const Case& c : cases) {
        Place(user, c.userX, 0.0f);
        Place(keeper, c.keeperX, 2.0f);
        // Drops what the brain noted about the keeper in the previous case, so that it has to look
        // at his new place.
        brain->mentalMap.Forget();
        EXPECT_EQ(brain->KeeperOutOfPosition(), c.out) << c.userX << " " << c.keeperX;
    }
    // The last case in the table answered true and nobody has moved since, so the false below
    // comes from this flag alone.
    brain->visionFinishingChance = 0;
    EXPECT_FALSE(brain->KeeperOutOfPosition());
}

TEST_F(BallUserBrains, RoughPassesAreMadeSixATurn)
{
    BrainPtr brain(new CpuBallUserBrain(user));
    // Everyone on his side is marked known except himself and player 0, which leaves 11 - 2 = 9
    // players to pass to.
    for (int i = 0; i < 11; ++i) {
        brain->mentalMap.entries[user->team->index][i].known = i == brain->playerIndex || i == 0 ? 0 : 1;
    }
    auto count = [&] {
        int n = 0;
        for (BallUserOption* o : brain->roughPassOptions) {
            n += o != nullptr ? 1 : 0;
        }
        return n;
    };
    // The first call stops at six and leaves the pending flag up. The second makes the remaining
    // three of the nine and lowers it.
    brain->CreateRoughPassOptions();
    EXPECT_EQ(count(), 6);
    EXPECT_EQ(brain->roughPassesPending, 1);
    brain->CreateRoughPassOptions();
    EXPECT_EQ(count(), 9);
    EXPECT_EQ(brain->roughPassesPending, 0);
    // Neither the unknown teammate nor the player himself gets an option, so these slots stay null
    // and readers of the array must expect gaps.
    EXPECT_EQ(brain->roughPassOptions[0], nullptr);
    EXPECT_EQ(brain->roughPassOptions[brain->playerIndex], nullptr);
}

// ---------------------------------------------------------------- options

TEST_F(BallUserBrains, TheChosenOptionRules)
{
    struct Case {
        const char* what;
        bool keep;
        float receiveTime;
        int redecide;
        int skillMove;
        int close;
        int expect;  // 0 null, 1 the raw choice, 2 the hold option, 3 the dive
        bool dive;
    };
    // A receiveTime of -9e20 means that there is no reception to wait for: row two returns the raw
    // choice, while 0.5 in row three returns the hold option. With 0.5, a pending redecide or
    // skill move gives null, not the raw pass. A chosen dive passes even while redeciding.
    const Case cases[] = {
        {"no keep-ball option", false, -9e20f, 0, 0, 0, 0, false},
        {"the raw choice", true, -9e20f, 0, 0, 0, 1, false},
        {"receiving late holds", true, 0.5f, 0, 0, 0, 2, false},
        {"no hold while redeciding", true, 0.5f, 1, 0, 0, 0, false},
        {"no hold after a skill move", true, 0.5f, 0, 1, 0, 0, false},
        {"the dive stays", true, 0.5f, 1, 0, 0, 3, true},
        {"challenged with nothing aerial", true, -9e20f, 0, 0, 1, 0, false},
    };
    for (const Case& c : cases) {
        BrainPtr brain(new CpuBallUserBrain(user));
        auto* hold = new FixedOption(brain.get(), BallUserOptionKind::kKeepBall, 0.2f);
        auto* pass = new FixedOption(brain.get(), BallUserOptionKind::kGroundPass, 0.6f);
        auto* dive = new FixedOption(brain.get(), BallUserOptionKind::kDive, 0.4f);
        // This slot decides whether anything can be returned at all. In the first row it is null,
        // and the result is null although a pass is chosen and holdOption is set.
        brain->keepBallOption = c.keep ? hold : nullptr;
        brain->holdOption = hold;
        brain->groundPassCandidates[3] = pass;
        brain->diveOption = dive;
        brain->chosenOption = c.dive ? dive : pass;
        brain->receiveTime = c.receiveTime;
        brain->redecide = c.redecide;
        brain->skillMoveRequested = c.skillMove;
        brain->opponentClose = c.close;
        BallUserOption* expected[] = {nullptr, pass, hold, dive};
        EXPECT_EQ(brain->GetChosenOption(), expected[c.expect]) << c.what;
        // keepBallOption owns the option while holdOption only names it. In the row that leaves
        // the owning slot empty, the test has to free it.
        if (!c.keep) {
            delete hold;
        }
    }
}

// The time to the touch belongs to the reception: once he has the ball (or
// touches it) the possessor no longer holds it for that time.
TEST_F(BallUserBrains, TheTimeToTheTouchEndsWithTheReception)
{
    BrainPtr brain(new CpuBallUserBrain(user));
    auto* hold = new FixedOption(brain.get(), BallUserOptionKind::kKeepBall, 0.2f);
    auto* pass = new FixedOption(brain.get(), BallUserOptionKind::kGroundPass, 0.6f);
    brain->keepBallOption = hold;
    brain->holdOption = hold;
    brain->groundPassCandidates[3] = pass;
    brain->chosenOption = pass;
    // A precondition: the wait is dropped by UpdateReceiveTime because he is no receiver, so the
    // first half would prove nothing if he had that role.
    ASSERT_EQ(IsA(user->role, AiClassId::PRRECEIVER), 0);
    brain->receiveTime = 0.5f;
    brain->UpdateReceiveTime();
    EXPECT_EQ(brain->GetChosenOption(), pass) << "a player who is no receiver";
    // Set again because the update above has just ended the wait. This way the touch is tested on
    // its own.
    brain->receiveTime = 0.5f;
    brain->OnBallTouched(user);
    EXPECT_EQ(brain->GetChosenOption(), pass) << "after his own touch";
}

TEST_F(BallUserBrains, APlanStepCandidateIsReplacedOnlyByABetterOrAFresherOne)
{
    BrainPtr brain(new CpuBallUserBrain(user));
    // The plan step selects the slot, and planStartTime separates candidates of this plan from
    // those left by an earlier one. Options made at this same time count as this plan's.
    brain->planStep = 4;
    brain->planStartTime = AiNow();
    auto* first = new FixedOption(brain.get(), BallUserOptionKind::kGroundPass, 0.5f);
    brain->StoreCandidate(first);
    EXPECT_EQ(brain->groundPassCandidates[4], first);
    // A second name for the stored option. When a better one replaces it, this pointer must be
    // cleared too or it would point to a deleted option.
    brain->chosenOption = first;
    // Lower: the new one goes.
    brain->StoreCandidate(new FixedOption(brain.get(), BallUserOptionKind::kGroundPass, 0.4f));
    EXPECT_EQ(brain->groundPassCandidates[4], first);
    // Air passes keep their own place.
    auto* air = new FixedOption(brain.get(), BallUserOptionKind::kAirPassToFeet, 0.1f);
    brain->StoreCandidate(air);
    EXPECT_EQ(brain->otherPassCandidates[4], air);
    // Higher: the old one goes, and no slot names it any more.
    auto* better = new FixedOption(brain.get(), BallUserOptionKind::kGroundPass, 0.7f);
    brain->StoreCandidate(better);
    EXPECT_EQ(brain->groundPassCandidates[4], better);
    EXPECT_EQ(brain->chosenOption, nullptr);
    // Both slots of step 4 are filled now, the ground pass at 0.7 and the air pass at 0.1, and the
    // higher rating wins.
    EXPECT_EQ(brain->PickBetterOption(4), better);
    // A new plan: its first candidate replaces the old plan's.
    NextFrame();
    // The clock has moved on, so the stored 0.7 is older than the plan. The new 0.2 takes the slot
    // although it rates lower, because ratings are only compared within one plan.
    brain->planStartTime = AiNow();
    auto* fresh = new FixedOption(brain.get(), BallUserOptionKind::kGroundPass, 0.2f);
    brain->StoreCandidate(fresh);
    EXPECT_EQ(brain->groundPassCandidates[4], fresh);
    // A step outside 0-10 counts as step 0.
    brain->planStep = 14;
    auto* wrapped = new FixedOption(brain.get(), BallUserOptionKind::kGroundPass, 0.3f);
    brain->StoreCandidate(wrapped);
    EXPECT_EQ(brain->groundPassCandidates[0], wrapped);
}

TEST_F(BallUserBrains, DestroyingAnOptionClearsEverySlotNamingIt)
{
    BrainPtr brain(new CpuBallUserBrain(user));
    auto* cross = new FixedOption(brain.get(), BallUserOptionKind::kCross, 0.5f);
    // One option is named by its own slot and by four others that only refer to it. Destroying it
    // has to null all five, since a pointer left behind would be followed on a later turn.
    brain->crossOption = cross;
    brain->chosenOption = cross;
    brain->holdOption = cross;
    brain->aerialOption = cross;
    brain->planOption = cross;
    brain->DestroyOption(cross);
    EXPECT_EQ(brain->crossOption, nullptr);
    EXPECT_EQ(brain->chosenOption, nullptr);
    EXPECT_EQ(brain->holdOption, nullptr);
    EXPECT_EQ(brain->aerialOption, nullptr);
    EXPECT_EQ(brain->planOption, nullptr);
    // The beat-player loser: the kept one stays named, the loser nowhere.
    auto* kept = new FixedOption(brain.get(), BallUserOptionKind::kBeatPlayer, 0.5f);
    brain->beatPlayerOption = kept;
    brain->chosenOption = kept;
    brain->EvaluateBeatPlayer();  // without a dribble plan: none is kept
    EXPECT_EQ(brain->beatPlayerOption, nullptr);
    EXPECT_EQ(brain->chosenOption, nullptr);
}

// ---------------------------------------------------------------- the cycle

TEST_F(BallUserBrains, EveryCategoryOfTheSituationRunsWithinABoundedNumberOfTurns)
{
    BrainPtr owned(new CpuBallUserBrain(user));
    auto& brain = static_cast<CpuBallUserBrain&>(*owned);
    // Wide, 25 m out: passes, dribbles, shots, clearance and cross, no dive.
    const float goal = AttackedGoalX() * -user->team->GetEndSign();
    Place(user, goal - 25.0f, 22.0f);
    // Filled by CategoryRates for the user's present position. A category with rate 0 takes no
    // part in the cycle, so he must be placed first.
    float rates[BallUserBrain::kCategories];
    brain.CategoryRates(rates);
    ASSERT_GT(rates[CpuBallUserBrain::kCross], 0.0f);
    ASSERT_GT(rates[CpuBallUserBrain::kShots], 0.0f);
    EXPECT_EQ(rates[CpuBallUserBrain::kDive], 0.0f);
    // Replays only the scheduling of turns, without rating any option. Each turn ages every
    // counter by one, asks which category is due and sets that one back to 0. The counters live in
    // the brain, so a second run goes on where the first ended.
    auto run = [&](int turns) {
        std::vector<int> sequence;
        for (int t = 0; t < turns; ++t) {
            for (int& n : brain.turnsSince) {
                ++n;
            }
            const int k = brain.DueCategory();
            brain.turnsSince[k] = 0;
            sequence.push_back(k);
        }
        return sequence;
    };
    const std::vector<int> first = run(40);
    for (int k = 0; k < BallUserBrain::kCategories; ++k) {
        // gap is the number of turns in a row without category k, and longest keeps the greatest,
        // including the wait before its first turn. A category in play may be left out for at most
        // 12 turns.
        int longest = 0, gap = 0;
        bool seen = false;
        for (int c : first) {
            gap = c == k ? 0 : gap + 1;
            seen = seen || c == k;
            longest = std::max(longest, gap);
        }
        EXPECT_EQ(seen, rates[k] > 0.0f) << k;
        if (rates[k] > 0.0f) {
            EXPECT_LE(longest, 12) << k;
        }
    }
    // The cycle settles into a run that repeats.
    const std::vector<int> later = run(120);
    int period = 0;
    // Looks for the shortest shift, up to 40, at which the sequence matches itself throughout. The
    // 120 turns hold even the longest period three times, and the 40 turns already run keep the
    // start-up out of the comparison.
    for (int p = 1; p <= 40 && period == 0; ++p) {
        bool repeats = true;
        for (int i = 0; i + p < static_cast<int>(later.size()) && repeats; ++i) {
            repeats = later[i] == later[i + p];
        }
        period = repeats ? p : 0;
    }
    EXPECT_GT(period, 0);
    // A dribble plan half built: the second half comes next.
    brain.dribblePlanActive = 1;
    EXPECT_EQ(brain.DueCategory(), CpuBallUserBrain::kDribbling);
}

TEST_F(BallUserBrains, AShotCrossOrDiveRatedElsewhereIsNotChosenOutOfItsPlace)
{
    // Metres from the attacked goal line and across: the centre circle,
    // just outside the box and wide (both in the crossing zone), inside
    // the box.
    struct Case {
        float out, across;
        bool shot, cross, dive;
    };
    // At 52 m all three options go. At 20 m the shot and cross stay but the dive goes, and at 8 m
    // the cross goes while the dive stays.
    const Case cases[] = {{52.0f, 0.0f, false, false, false},
                          {20.0f, 0.0f, true, true, false},
                          {25.0f, 22.0f, true, true, false},
                          {8.0f, 0.0f, true, false, true}};
    const float goal = AttackedGoalX() * -user->team->GetEndSign();
    for (const Case& c : cases) {
        BrainPtr owned(new CpuBallUserBrain(user));
        auto& brain = static_cast<CpuBallUserBrain&>(*owned);
        Place(user, goal - c.out, c.across);
        // Choose picks nothing without a keep-ball option. Its rating of 0 keeps it from beating
        // the shot wherever the shot survives.
        brain.keepBallOption = new FixedOption(&brain, BallUserOptionKind::kKeepBall, 0.0f);
        brain.shotOption = new FixedOption(&brain, BallUserOptionKind::kShot, 0.9f);
        brain.crossOption = new FixedOption(&brain, BallUserOptionKind::kCross, 0.8f);
        brain.diveOption = new FixedOption(&brain, BallUserOptionKind::kDive, 0.7f);
        brain.chosenOption = brain.shotOption;
        brain.DropOutOfPlaceOptions();
        EXPECT_EQ(brain.shotOption != nullptr, c.shot) << c.out << " " << c.across;
        EXPECT_EQ(brain.crossOption != nullptr, c.cross) << c.out << " " << c.across;
        EXPECT_EQ(brain.diveOption != nullptr, c.dive) << c.out << " " << c.across;
        // Lets the highest rating win without the margin that otherwise protects a standing
        // choice. The shot's 0.9 is then chosen unless it was dropped.
        brain.redecide = 1;
        brain.Choose();
        // The null test matters: with the shot dropped and nothing chosen, both pointers would be
        // null and compare equal.
        EXPECT_EQ(brain.chosenOption != nullptr && brain.chosenOption == brain.shotOption, c.shot) << c.out;
    }
}

TEST_F(BallUserBrains, AChoiceIsKeptUntilAnotherRatesClearlyHigher)
{
    struct Case {
        float challenger;
        int redecide;
        bool switches;
    };
    // The standing choice rates 0.50. A challenger at 0.53 is not enough and one at 0.56 is, so
    // the margin lies between 0.03 and 0.06. While redeciding the margin falls away and 0.51 wins,
    // but 0.40 still loses because it is lower.
    const Case cases[] = {{0.53f, 0, false}, {0.56f, 0, true}, {0.51f, 1, true}, {0.40f, 1, false}};
    for (const Case& c : cases) {
        BrainPtr owned(new CpuBallUserBrain(user));
        auto& brain = static_cast<CpuBallUserBrain&>(*owned);
        brain.keepBallOption = new FixedOption(&brain, BallUserOptionKind::kKeepBall, 0.1f);
        auto* clearance = new FixedOption(&brain, BallUserOptionKind::kClearance, 0.5f);
        brain.clearanceOption = clearance;
        brain.redecide = 0;
        brain.Choose();
        ASSERT_EQ(brain.chosenOption, clearance);
        // Choose also sets these two references, besides the choice itself: the hold option is the
        // keep-ball option, and the clearance counts as the aerial one.
        EXPECT_EQ(brain.holdOption, brain.keepBallOption);
        EXPECT_EQ(brain.aerialOption, clearance);
        auto* pass = new FixedOption(&brain, BallUserOptionKind::kGroundPass, c.challenger);
        brain.groundPassCandidates[2] = pass;
        brain.redecide = c.redecide;
        brain.Choose();
        EXPECT_EQ(brain.chosenOption, c.switches ? pass : clearance) << c.challenger << " " << c.redecide;
    }
    // Nothing is chosen before the keep-ball option exists.
    BrainPtr owned(new CpuBallUserBrain(user));
    auto& brain = static_cast<CpuBallUserBrain&>(*owned);
    brain.clearanceOption = new FixedOption(&brain, BallUserOptionKind::kClearance, 0.9f);
    brain.Choose();
    EXPECT_EQ(brain.chosenOption, nullptr);
}

TEST_F(BallUserBrains, ATouchMakesTheBrainDecideAgain)
{
    BrainPtr owned(new CpuBallUserBrain(user));
    auto& brain = static_cast<CpuBallUserBrain&>(*owned);
    brain.redecide = 0;
    brain.skillMoveRequested = 1;
    brain.OnBallTouched(user);
    EXPECT_EQ(brain.touchSequence, 0);
    EXPECT_EQ(brain.touchCount, 1);
    // The turn after the touch acts on it: it raises redecide and drops the requested skill move.
    brain.RunTurn();
    EXPECT_EQ(brain.redecide, 1);
    EXPECT_EQ(brain.skillMoveRequested, 0);
    // Cleared by hand to show that one touch counts once. With no new touch, the next turn must
    // leave it at 0.
    brain.redecide = 0;
    brain.RunTurn();
    EXPECT_EQ(brain.redecide, 0);
    // A touch by anyone else ends his run of touches, so the count falls from 1 to 0.
    brain.OnBallTouched(game->teams[1]->players[2]);
    EXPECT_EQ(brain.touchCount, 0);
}

TEST_F(BallUserBrains, ARebuiltBrainKeepsWhatItKnowsAndRatesItsRoughPassesAgain)
{
    // Acquired twice so that two users share the brain. The rebuild has to carry this count over,
    // or the first release would already remove a brain that is still in use.
    user->AcquireBallUserBrain();
    user->AcquireBallUserBrain();
    BallUserBrain* old = user->ballUserBrain;
    old->redecide = 0;
    old->zoneFlag = 1;
    old->SetPassTarget(game->teams[0]->players[9], 0.7f);
    // Builds the dribble plan and marks it active. The plan must move to the new brain as the same
    // object, not be built afresh.
    old->StepDribblePlan();
    // Taken before the rebuild. The same number afterwards means that the new brain joined the
    // live list and the old one left it.
    const int live = BallUserBrain::LiveCount();
    DribblePlan* plan = old->dribblePlan;
    ASSERT_NE(plan, nullptr);
    old->mentalMap.entries[user->team->index][9].known = 1;
    PadInputState pad(0);
    user->team->pads.push_back(&pad);
    user->RebuildBallUserBrain();
    user->team->pads.clear();
    BallUserBrain* rebuilt = user->ballUserBrain;
    // From here on old is only an address to compare with and must not be followed, as that brain
    // has been replaced.
    ASSERT_NE(rebuilt, old);
    EXPECT_NE(dynamic_cast<HumanTeamBallUserBrain*>(rebuilt), nullptr);
    EXPECT_EQ(rebuilt->userCount, 2);
    EXPECT_EQ(rebuilt->redecide, 0);
    EXPECT_EQ(rebuilt->zoneFlag, 1);
    EXPECT_EQ(rebuilt->passTarget, game->teams[0]->players[9]);
    EXPECT_EQ(rebuilt->passTargetSet, 1);
    EXPECT_EQ(rebuilt->dribblePlanActive, 1);
    EXPECT_EQ(rebuilt->dribblePlan, plan);
    // The plan points back at its brain, and so does the mental map through owner. Both must be
    // redirected on a rebuild, or they would still refer to the replaced brain.
    EXPECT_EQ(plan->brain, rebuilt);
    EXPECT_EQ(rebuilt->roughPassesPending, 1);
    EXPECT_EQ(rebuilt->mentalMap.owner, rebuilt);
    EXPECT_EQ(rebuilt->mentalMap.GetEntryValues(9, user->team->index).known, 1);
    // The old brain left the live list.
    EXPECT_EQ(BallUserBrain::LiveCount(), live);
    // Two users remain, so the first release only lowers the count. The second comes from the last
    // user, returns 1 and clears the player's pointer.
    user->ReleaseBallUserBrain();
    EXPECT_EQ(user->ReleaseBallUserBrain(), 1);
    EXPECT_EQ(user->ballUserBrain, nullptr);
}

TEST_F(BallUserBrains, TheHumanTeamsBrainKeepsItsRatingsButChoosesNothing)
{
    PadInputState pad(0);
    user->team->pads.push_back(&pad);
    BrainPtr brain(BallUserBrain::CreateFor(user));
    user->team->pads.clear();
    for (int i = 0; i < 11; ++i) {
        // All ten teammates are known here, player 0 included, so ten rough passes are expected in
        // the end.
        brain->mentalMap.entries[user->team->index][i].known = i == brain->playerIndex ? 0 : 1;
    }
    FreeBall();
    // Four rounds give the brain four turns. At six passes a turn, ten take two turns, 6 and then
    // 4, so there is time to spare.
    for (int tick = 0; tick < 4 * BallUserBrain::LiveCount(); ++tick) {
        NextFrame();
        brain->Update();
    }
    int rough = 0;
    for (BallUserOption* o : brain->roughPassOptions) {
        rough += o != nullptr ? 1 : 0;
    }
    EXPECT_EQ(rough, 10);
    // The options are rated and stored, yet no choice is made, so callers get null from this brain
    // even when good passes exist.
    EXPECT_EQ(brain->chosenOption, nullptr);
    EXPECT_EQ(brain->GetChosenOption(), nullptr);
}
