/*
 * Checks how a foul, a dive or a ball going out becomes a player's reaction. Each test passes the
 * draw itself to SpawnForDraw, so the outcome is fixed, and then reads the reaction from the queue
 * in IncidentalActionList. The queue's Update later hands a waiting reaction to its player as his
 * action, unless a locked action holds him. The queue is shared by all tests, so it is emptied
 * between table rows and at teardown.
 */
#include "matchai/onball/IncidentalActions.h"

#include "gamedata/MatchData.h"
#include "match/AiBallOutIncident.h"
#include "match/AiDiveIncident.h"
#include "match/AiFoulIncident.h"
#include "match/AiHeap.h"
#include "match/AiWorldFixture.h"

#include <gtest/gtest.h>

namespace {

class Reactions : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        aiworld::WorldTest::SetUp();
        IntoOpenPlay();
        // Saved before it is overwritten, because the flag is global match data that later tests
        // read too.
        savedOfficials = gMatchData.m_OfficialsFlag;
        gMatchData.m_OfficialsFlag = 0;
        home = game->teams[0];
        away = game->teams[1];
    }
    void TearDown() override
    {
        // The queue goes first, while the players its entries point at still exist.
        IncidentalActionList::Release();
        gMatchData.m_OfficialsFlag = savedOfficials;
        aiworld::WorldTest::TearDown();
    }
    // The first player is the one fouled: the tests expect the protest from home player 9.
    AiIncident* Foul() { return new AiFoulIncident(home->players[9], away->players[4], 0, 0.0f); }
    PaIncidental* Pending(int i) { return IncidentalActionList::Get(i); }

    AiTeam* home = nullptr;
    AiTeam* away = nullptr;
    int savedOfficials = 0;
};

}  // namespace

TEST_F(Reactions, AReactionFollowsSeventyOrAtAPenaltyNinetyFivePercent)
{
    AiIncident* foul = Foul();
    struct Case {
        int state;
        float draw;
        int queued;
    };
    // The draws sit 0.01 either side of the limits, 0.70 for a free kick and 0.95 for a penalty.
    // The state alone moves the limit: 0.71 gives nothing at a free kick while 0.94 still reacts
    // at a penalty.
    const Case cases[] = {
        {AiClassId::GSFREEKICK, 0.69f, 1}, {AiClassId::GSFREEKICK, 0.71f, 0},
        {AiClassId::GSPENALTY, 0.94f, 1},  {AiClassId::GSPENALTY, 0.96f, 0},
        // A foul drawn at 0.05 makes no protest at all.
        {AiClassId::GSFREEKICK, 0.05f, 0}, {AiClassId::GSFREEKICK, 0.11f, 1},
    };
    for (const Case& c : cases) {
        // One foul serves all the rows, so the queue must be empty before each for the count to be
        // that row's own.
        IncidentalActionList::Release();
        EXPECT_EQ(PaIncidental::SpawnForDraw(foul, c.state, c.draw), c.queued) << c.state << " " << c.draw;
        ASSERT_EQ(IncidentalActionList::GetCount(), c.queued);
        if (c.queued != 0) {
            // The victim protests to the first team's keeper (no officials).
            EXPECT_EQ(Pending(0)->GetClassId(), AiClassId::PAINCFOULPROTEST);
            EXPECT_EQ(Pending(0)->GetPlayer(), home->players[9]);
            EXPECT_EQ(Pending(0)->target, home->GetKeeper());
            EXPECT_EQ(Pending(0)->motionCode, 48);
        }
    }
}

TEST_F(Reactions, ADiveIsProtestedToThePlayerOrTheReferee)
{
    AiPlayer* diver = away->players[9];
    AiPlayer* defender = home->players[3];
    // The two stand 2 m apart along x, so the way from diver to defender is -x, and the point 2 m
    // past the defender is 8 - 2 = 6.
    aiworld::Teleport(diver, Vec4{10.0f, 0.0f, 0.0f, 1.0f});
    aiworld::Teleport(defender, Vec4{8.0f, 0.0f, 0.0f, 1.0f});
    AiIncident* dive = new AiDiveIncident(diver, defender);
    ASSERT_EQ(PaIncidental::SpawnForDraw(dive, AiClassId::GSFREEKICK, 0.2f), 1);
    PaIncidental* r = Pending(0);
    EXPECT_EQ(r->GetClassId(), AiClassId::PAINCPLDIVEPROTEST);
    EXPECT_EQ(r->GetPlayer(), diver);
    EXPECT_EQ(r->target, defender);
    // 2 m beyond the victim, away from the offender.
    EXPECT_NEAR(r->position.x, 6.0f, 1e-4f);
    EXPECT_NEAR(r->position.z, 0.0f, 1e-4f);
    // The draw also chooses whom the protest goes to: 0.2 gave the player, 0.6 gives the referee.
    // The queue was not emptied in between, so this one is at index 1.
    ASSERT_EQ(PaIncidental::SpawnForDraw(dive, AiClassId::GSFREEKICK, 0.6f), 1);
    EXPECT_EQ(Pending(1)->GetClassId(), AiClassId::PAINCREFDIVEPROTEST);
    // Players on one spot: the direction falls back to +x.
    const Vec4 p = PaIncidental::PointBeyond(Vec4{1.0f, 0.0f, 1.0f, 1.0f}, Vec4{1.5f, 0.0f, 1.5f, 1.0f}, 2.0f);
    // The points are 0.5 m apart on both axes, about 0.71 m, and that still counts as one spot.
    // The 2 m are then added to the first point along +x: 1 + 2 = 3, with z staying at 1.
    EXPECT_NEAR(p.x, 3.0f, 1e-4f);
    EXPECT_NEAR(p.z, 1.0f, 1e-4f);
}

TEST_F(Reactions, AReactionWithoutATargetIsNeverMade)
{
    const AiHeap& heap = *AiHeap::Instance();
    // A dive without a victim to protest to: nothing queued, nothing left
    // on the heap.
    AiIncident* dive = new AiDiveIncident(away->players[9], nullptr);
    // Counted after the dive is made, so the incident's own block is in both totals and only a
    // reaction left behind would change the number.
    const int before = aiworld::HeapTest::UsedBlocksOf(heap);
    EXPECT_EQ(PaIncidental::SpawnForDraw(dive, AiClassId::GSFREEKICK, 0.2f), 0);
    EXPECT_EQ(IncidentalActionList::GetCount(), 0);
    EXPECT_EQ(aiworld::HeapTest::UsedBlocksOf(heap), before);
    EXPECT_EQ(PaIncidental::Make(AiClassId::PAINCNEARMISS, away->players[9], nullptr, Vec4{}), nullptr);
    EXPECT_EQ(aiworld::HeapTest::UsedBlocksOf(heap), before);
}

TEST_F(Reactions, AtACornerTheKeepersProtestReplacesTheNearMiss)
{
    AiPlayer* shooter = home->players[9];
    AiPlayer* keeper = home->GetKeeper();
    ASSERT_NE(keeper, nullptr);
    aiworld::Teleport(shooter, Vec4{40.0f, 0.0f, 5.0f, 1.0f});
    shooter->lastActionId = AiClassId::PASHOT;
    auto* out = new AiBallOutIncident(shooter);
    // Just wide of the post.
    out->position = Vec4{0.5f * Pitch::Instance()->length + 0.5f, 0.5f, 4.2f, 1.0f};
    struct Case {
        int state;
        float keeperX;
        int reaction;
        AiPlayer* by;
    };
    // Rows one and two differ only in the state, rows two and three only in the keeper's x, so
    // each pair shows one condition at work.
    const Case cases[] = {
        {AiClassId::GSGOALKICK, -50.0f, AiClassId::PAINCNEARMISS, shooter},
        {AiClassId::GSCORNER, -50.0f, AiClassId::PAINCKEEPERPROTEST, keeper},
        // A keeper more than 10 m out of his goal leaves the shooter's.
        {AiClassId::GSCORNER, -40.0f, AiClassId::PAINCNEARMISS, shooter},
    };
    for (const Case& c : cases) {
        IncidentalActionList::Release();
        aiworld::Teleport(keeper, Vec4{c.keeperX, 0.0f, 0.0f, 1.0f});
        ASSERT_EQ(PaIncidental::SpawnForDraw(out, c.state, 0.3f), 1) << c.state;
        EXPECT_EQ(Pending(0)->GetClassId(), c.reaction) << c.state << " " << c.keeperX;
        EXPECT_EQ(Pending(0)->GetPlayer(), c.by);
        // Whoever reacts, the target is the other team's keeper, even when it is the home keeper
        // who protests.
        EXPECT_EQ(Pending(0)->target, away->GetKeeper());
    }
}

TEST_F(Reactions, AReactionWaitsWhileItsPlayerIsCommitted)
{
    AiPlayer* victim = home->players[9];
    auto* busy = new aiworld::CountedAction(victim);
    // The lock is what marks an action as committed. With it set, the first Update must leave both
    // the queue entry and the running action as they are.
    busy->flags |= AiCharacterBehaviour::kLocked;
    victim->StartAction(busy);
    ASSERT_EQ(PaIncidental::SpawnForDraw(Foul(), AiClassId::GSFREEKICK, 0.3f), 1);
    IncidentalActionList::Update();
    EXPECT_EQ(IncidentalActionList::GetCount(), 1);
    EXPECT_EQ(victim->action, busy);
    busy->flags &= ~AiCharacterBehaviour::kLocked;
    // With the lock gone the same entry is taken from the queue and replaces the unlocked action,
    // so a delayed reaction is not lost.
    IncidentalActionList::Update();
    EXPECT_EQ(IncidentalActionList::GetCount(), 0);
    ASSERT_NE(victim->action, nullptr);
    EXPECT_EQ(victim->action->GetClassId(), AiClassId::PAINCFOULPROTEST);
    // Its motion ending ends it.
    victim->action->OnMotionPlanEnded(0);
    EXPECT_EQ(victim->action, nullptr);
}

TEST_F(Reactions, AReactionOrStumbleWithoutAMotionEndsAtOnce)
{
    // This world has no clips: neither motion can be built, and neither
    // action may hold its player for ever.
    AiPlayer* p = home->players[9];
    PaIncidental* r = PaIncidental::Make(AiClassId::PAINCNEARMISS, p, away->GetKeeper(), p->position);
    ASSERT_NE(r, nullptr);
    r->Start();
    ASSERT_EQ(p->action, r);
    // Start makes the reaction the player's action even when no motion was built, so it is the
    // next Update that has to end it.
    if (r->plan == nullptr) {
        p->action->Update();
        EXPECT_EQ(p->action, nullptr);
    }
    PaStumble* s = PaStumble::Create(p);
    s->Start();
    ASSERT_EQ(p->action, s);
    if (s->plan == nullptr) {
        // An unplayed stumble must not be locked, or nothing could interrupt it while it waits for
        // a motion that never ends.
        EXPECT_EQ(s->flags & AiCharacterBehaviour::kLocked, 0u);
        p->action->Update();
        EXPECT_EQ(p->action, nullptr);
    } else {
        // A played stumble is committed.
        EXPECT_NE(s->flags & AiCharacterBehaviour::kLocked, 0u);
        // A played stumble is still the player's action here, so the test ends it itself.
        p->EndAction();
    }
}
