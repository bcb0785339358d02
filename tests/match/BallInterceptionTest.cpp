// The interception search over a scripted prediction, with a scripted motion
// query answering for each entry.
#include "match/AiBall.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/BallInterception.h"
#include "match/BallPrediction.h"

#include "AiWorldFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using aiworld::WorldTest;

// Entries 0..count-1 at sample index = entry, 0.02 s apart, x = entry, at
// the given heights (1.0 by default).
class ScriptedPrediction : public BallPrediction {
public:
    ScriptedPrediction(int count, int first, int guess) : m_first(first), m_guess(guess)
    {
        std::vector<std::uint16_t> indices(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            indices[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(i);
        }
        StoreEntries(indices.data(), count);
        heights.assign(static_cast<std::size_t>(count), 1.0f);
    }
    int FindFirstFutureEntry() override
    {
        firstFutureEntry = static_cast<std::int16_t>(m_first);
        return m_first;
    }
    int GuessEntry(AiPlayer*) const override { return m_guess; }
    Vec4 GetEntryPosition(int entry) const override
    {
        return Vec4{static_cast<float>(entry), heights[static_cast<std::size_t>(entry)], 0.0f, 1.0f};
    }
    float GetEntryTime(int entry) const override { return 0.02f * static_cast<float>(entry); }
    float GetEntryTimeFromNow(int entry) const override { return GetEntryTime(entry); }

    std::vector<float> heights;

private:
    int m_first;
    int m_guess;
};

// Answers each entry by a rule and records the entries asked for.
class ScriptedQuery : public InterceptionMotionQuery {
public:
    using Rule = std::function<Answer(int entry)>;

    Answer Evaluate(const BallInterception&, AiPlayer*, MotionUnit::CServerSidePlan*, const Vec4&, float,
                    int entry) override
    {
        asked.push_back(entry);
        return rule(entry);
    }
    static Answer Reachable(int entry, int code = 0)
    {
        Answer a;
        a.candidate = new InterceptionCandidate(0.02f * static_cast<float>(entry), entry);
        a.code = code;
        return a;
    }
    static Answer Code(int code)
    {
        Answer a;
        a.code = code;
        return a;
    }

    Rule rule;
    std::vector<int> asked;
};

class InterceptionTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        InterceptionMotionQuery::Install(&query);
        player = game->teams[0]->players[5];
    }
    void TearDown() override
    {
        InterceptionMotionQuery::Install(nullptr);
        WorldTest::TearDown();
    }
    // A search of the kind over a new scripted prediction (the search holds
    // the only reference).
    ScriptedPrediction* Over(BallInterception& search, int count, int first, int guess)
    {
        auto* p = new ScriptedPrediction(count, first, guess);
        search.SetPrediction(p);
        return p;
    }

    ScriptedQuery query;
    AiPlayer* player = nullptr;
};

TEST_F(InterceptionTest, TheBinarySearchFindsTheEarliestReachableEntry)
{
    query.rule = [](int e) { return e >= 24 ? ScriptedQuery::Reachable(e) : ScriptedQuery::Code(0); };
    for (int guess : {30, 12, 3, 40}) {
        BallInterception search(player, 0);
        Over(search, 41, 10, guess);
        query.asked.clear();
        ASSERT_EQ(search.Solve(), 1) << guess;
        EXPECT_EQ(search.chosen, 24) << guess;
        ASSERT_NE(search.GetBest(), nullptr);
        EXPECT_EQ(search.GetBest()->entry, 24);
        // A guess below the first future entry is moved two past it.
        EXPECT_EQ(query.asked.front(), guess < 10 ? 12 : guess) << guess;
        EXPECT_LE(query.asked.size(), 8u) << guess;
        EXPECT_EQ(search.reportedHeight, BallInterception::kUnset);
    }
    // "Reachable, but later is better" moves the search on past a candidate.
    query.rule = [](int e) { return e >= 24 ? ScriptedQuery::Reachable(e, e < 33 ? 2 : 0) : ScriptedQuery::Code(0); };
    BallInterception later(player, 0);
    Over(later, 41, 10, 30);
    ASSERT_EQ(later.Solve(), 1);
    EXPECT_EQ(later.chosen, 33);
    EXPECT_NE(later.previous, nullptr);
    EXPECT_EQ(later.previous->stoodDown, 1);
}

TEST_F(InterceptionTest, ASearchWithoutAFutureEntryOrAGuessFindsNothing)
{
    query.rule = [](int e) { return ScriptedQuery::Reachable(e); };
    const int count = InterceptionDiagnostic::count;
    BallInterception none(player, 0);
    Over(none, 20, -1, 5);
    EXPECT_EQ(none.Solve(), 0);
    EXPECT_EQ(InterceptionDiagnostic::code, 4);
    EXPECT_EQ(InterceptionDiagnostic::count, count + 1);
    BallInterception noGuess(player, 0);
    Over(noGuess, 20, 2, -1);
    EXPECT_EQ(noGuess.Solve(), 0);
    EXPECT_TRUE(query.asked.empty());
    BallInterception badKind(player, 8);
    Over(badKind, 20, 2, 5);
    EXPECT_EQ(badKind.Solve(), 0);
    BallInterception noPrediction(player, 1);
    EXPECT_EQ(noPrediction.Solve(), 0);
}

TEST_F(InterceptionTest, ScansForwardBackwardAndInFull)
{
    query.rule = [](int e) { return e % 5 == 0 ? ScriptedQuery::Reachable(e) : ScriptedQuery::Code(0); };
    BallInterception forward(player, 1);
    Over(forward, 30, 3, 0);
    ASSERT_EQ(forward.Solve(), 1);
    EXPECT_EQ(forward.chosen, 5);
    EXPECT_EQ(query.asked, (std::vector<int>{3, 4, 5}));

    query.asked.clear();
    BallInterception backward(player, 2);
    Over(backward, 30, 3, 0);
    ASSERT_EQ(backward.Solve(), 1);
    EXPECT_EQ(backward.chosen, 25);
    EXPECT_EQ(query.asked, (std::vector<int>{29, 28, 27, 26, 25}));

    // The full scan: every candidate becomes best in turn; 3 stops it.
    query.rule = [](int e) { return e == 17 ? ScriptedQuery::Code(3) : (e % 5 == 0 ? ScriptedQuery::Reachable(e) : ScriptedQuery::Code(0)); };
    BallInterception full(player, 4);
    Over(full, 30, 3, 0);
    ASSERT_EQ(full.Solve(), 1);
    EXPECT_EQ(full.chosen, 15);
    ASSERT_NE(full.previous, nullptr);
    EXPECT_EQ(full.previous->entry, 10);

    // 3 stops a forward scan too, without a candidate.
    query.rule = [](int e) { return e == 6 ? ScriptedQuery::Code(3) : ScriptedQuery::Code(0); };
    BallInterception stopped(player, 3);
    Over(stopped, 30, 3, 0);
    EXPECT_EQ(stopped.Solve(), 0);

    // Kinds 5 and 6 search nothing: the answer is whether a best exists.
    forward.kind = 5;
    EXPECT_EQ(forward.Solve(), 1);
    BallInterception nothing(player, 6);
    Over(nothing, 30, 3, 0);
    EXPECT_EQ(nothing.Solve(), 0);
}

TEST_F(InterceptionTest, KindSevenSearchesOutwardFromATime)
{
    query.rule = [](int e) { return e == 17 ? ScriptedQuery::Reachable(e) : ScriptedQuery::Code(0); };
    BallInterception search(player, 7);
    Over(search, 40, 2, 0);
    search.targetTime = 0.4f;  // entry 20
    ASSERT_EQ(search.Solve(), 1);
    EXPECT_EQ(search.chosen, 17);
    EXPECT_EQ(query.asked, (std::vector<int>{20, 19, 21, 18, 22, 17}));
    // Without a usable time nothing is searched.
    query.asked.clear();
    BallInterception untimed(player, 7);
    Over(untimed, 40, 2, 0);
    untimed.targetTime = 9e20f;
    EXPECT_EQ(untimed.Solve(), 0);
    EXPECT_TRUE(query.asked.empty());
}

TEST_F(InterceptionTest, AReportedHeightSendsTheScanToTheEntriesAtThatHeight)
{
    // Nothing is reachable as asked, but the query says the player reaches
    // the ball at 1.0 m from entry 8 on; entries 12-14 fly at 1.1 m.
    query.rule = [](int e) {
        if (e == 12 || e == 13) {
            return ScriptedQuery::Reachable(e);
        }
        InterceptionMotionQuery::Answer a = ScriptedQuery::Code(0);
        if (e == 5) {
            a.reportsHeight = true;
            a.height = 1.0f;
            a.entry = 8;
        }
        return a;
    };
    BallInterception search(player, 1);
    ScriptedPrediction* p = Over(search, 30, 5, 0);
    for (std::size_t i = 0; i < p->heights.size(); ++i) {
        p->heights[i] = (i >= 12 && i <= 14) ? 1.1f : 3.0f;
    }
    player->position = Vec4{13.2f, 0.0f, 0.0f, 1.0f};
    ASSERT_EQ(search.Solve(), 1);
    EXPECT_EQ(search.chosen, 13);  // the nearest to him in the band
    EXPECT_EQ(query.asked, (std::vector<int>{5, 13}));
    EXPECT_EQ(search.reportedHeight, BallInterception::kUnset);
}

TEST_F(InterceptionTest, CopiesShareTheirReferencesAndClearingDropsThem)
{
    query.rule = [](int e) { return ScriptedQuery::Reachable(e); };
    BallInterception search(player, 1);
    ScriptedPrediction* p = Over(search, 10, 1, 0);
    ASSERT_EQ(search.Solve(), 1);
    InterceptionCandidate* best = search.GetBest();
    EXPECT_EQ(p->refCount, 1);
    EXPECT_EQ(best->refCount, 1);
    {
        BallInterception copy(search);
        EXPECT_EQ(p->refCount, 2);
        EXPECT_EQ(best->refCount, 2);
        EXPECT_EQ(copy.chosen, search.chosen);
        EXPECT_EQ(copy.IsForced(), 0);
    }
    EXPECT_EQ(p->refCount, 1);
    EXPECT_EQ(best->refCount, 1);
    search.Clear();
    EXPECT_EQ(search.GetBest(), nullptr);
    EXPECT_EQ(search.reportedEntry, -9999);
    EXPECT_EQ(search.chosen, -1);
    EXPECT_EQ(search.factor, 1.0f);
}

TEST_F(InterceptionTest, AFixedTargetGivesTheArrivalTime)
{
    query.rule = [](int e) {
        InterceptionMotionQuery::Answer a = ScriptedQuery::Reachable(e);
        a.candidate->arrivalTime = 1.5f;
        a.candidate->laterTime = 2.5f;
        a.candidate->flags = InterceptionCandidate::kOwnLaterTime;
        return a;
    };
    BallInterception search(player, 5);
    search.SolveTowards(Vec4{10.0f, 0.0f, 5.0f, 1.0f}, 3, 1, 2.0f);
    EXPECT_EQ(search.hasFixedTarget, 1);
    EXPECT_EQ(search.searchingTowards, 0);  // the search clears it first
    ASSERT_EQ(search.UpdateTimes(), 1);
    EXPECT_EQ(query.asked.back(), -1);
    EXPECT_EQ(search.arrivalTime, 2.5f);
    EXPECT_EQ(search.HasTarget(), 0);
    search.fixedPosition = Vec4{3.0f, 0.0f, 4.0f, 1.0f};
    search.MarkSolved();
    EXPECT_EQ(search.HasTarget(), 1);
    EXPECT_EQ(search.GetTargetPosition().x, 3.0f);
}

TEST_F(InterceptionTest, ASearchThatFoundNothingAimsAtTheEndOfTheBallsFlight)
{
    AiBall* ball = game->ball;
    ball->PlaceAt(Vec4{0.0f, AiBall::kRadius, 0.0f, 1.0f});
    BallLaunch launch;
    ball->body.MakeLaunch(launch, Vec4{8.0f, 0.0f, 3.0f, 0.0f});
    launch.m_BodyState = BallPhysics::kRolling;
    auto* pass = new aiworld::CountedAction(player, nullptr, AiClassId::PAPASS);
    ball->Launch(pass, launch);
    ASSERT_NE(ball->body.m_State, BallPhysics::kAtRest);

    query.rule = [](int) { return ScriptedQuery::Code(0); };
    BallInterception search(player, 1);
    search.SetPrediction(ball->GetFlightPrediction());
    EXPECT_EQ(search.Solve(), 0);
    const Vec4 end = ball->body.GetSamplePosition(ball->body.m_SampleCount);
    EXPECT_EQ(search.GetTargetPosition().x, end.x);
    EXPECT_EQ(search.GetTargetPosition().z, end.z);
    EXPECT_GT(end.x, 3.0f);

    // The straight run of the first version of the query: the player far
    // up the ball's path meets it where it gets to him.
    InterceptionMotionQuery::Install(nullptr);
    player->position = Vec4{6.0f, 0.0f, 2.0f, 1.0f};
    BallInterception run(player, 0);
    run.SetPrediction(ball->GetFlightPrediction());
    ASSERT_EQ(run.Solve(), 1);
    EXPECT_NEAR(run.GetTargetPosition().x, 3.0f, 3.0f);
    EXPECT_EQ(run.HasTarget(), 1);
}

}  // namespace

TEST_F(InterceptionTest, TheStraightRunMeetsADroppingBallWithinHisReach)
{
    // A ball coming down along x (entries 0.02 s apart, x = entry): the
    // straight run could be at the early entries in time, but there the ball
    // is over his head; he meets it at the first entry within his reach.
    InterceptionMotionQuery::Install(nullptr);
    player->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    player->runSpeed = 1000.0f;
    for (const bool keeper : {false, true}) {
        player->defaultRoleId = keeper ? 49 : 50;
        BallInterception search(player, 1);
        ScriptedPrediction* p = Over(search, 40, 1, 1);
        for (int e = 0; e < 40; ++e) {
            p->heights[static_cast<std::size_t>(e)] = 4.0f - 0.1f * static_cast<float>(e);
        }
        ASSERT_EQ(search.Solve(), 1);
        const float reach = keeper ? StraightRunQuery::kKeeperReachHeight : StraightRunQuery::kReachHeight;
        EXPECT_LE(p->GetEntryPosition(search.chosen).y, reach) << keeper;
        EXPECT_GT(p->GetEntryPosition(search.chosen - 1).y, reach) << keeper;
    }
}
