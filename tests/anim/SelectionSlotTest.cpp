// The selection slot of a running motion, follow-on actions, play headings
// and impact selections.
#include "anim/ClipPlayer.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "anim/MotionBase.h"
#include "anim/MotionEntry.h"
#include "anim/MotionQuery.h"
#include "anim/SelectAnim.h"
#include "anim/SelectionSlot.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using MotionUnit::CSelectAnim;
using MotionUnit::CSelectAnimImpact;
using MotionUnit::SelectionSlot;

// The smallest motion the tests need: it answers kSingleClip and is passed wherever a slot or an
// entry wants the motion a selection belongs to.
struct SingleMotion : MotionBase {
    int Kind() const override { return kSingleClip; }
};

// Creates the pools before any entry can make a selection, then gives two entries separate clips
// over one shared animation. The query is both input and output: a test sets the choice, mirroring
// and body scale, and reads createdMotion back after a start.
class SelectionSlotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        IAL0_CreatePools();
        ClipPlayerCreatePools();
        MotionUnit::SelectAnimCreatePools();
        // 31 frames have 30 intervals between them, so at 30 per second they last the 1.0 s given
        // to the clips.
        animation.frames = 31;
        animation.rate = 30.0f;
        animation.looping = 1;
        for (MotionClip* c : {&clipA, &clipB}) {
            c->animation = &animation;
            c->duration = 1.0f;
        }
        a.clip = &clipA;
        b.clip = &clipB;
    }

    // The pool is shared by all tests, so the counts are compared with a value taken beforehand.
    static int Used() { return static_cast<int>(CSelectAnim::g_Pool->GetUsed()); }

    IAL0_Animation animation;
    MotionClip clipA, clipB;
    MotionEntry a, b;
    SingleMotion motion;
    MotionUnit::CParamIdList query;
};

TEST_F(SelectionSlotTest, StartingInstallsTheNewSelectionAndLetsTheOldOneGoWhenItsBlendEnds)
{
    const int before = Used();
    {
        // The inner scope destroys the slot before the last count, which shows that the slot gives
        // back the selection it still holds.
        SelectionSlot slot;
        float ownerTime = 2.5f;
        slot.ownerTime = &ownerTime;
        query.choice = &a;
        ASSERT_TRUE(slot.Start(query, motion));
        CSelectAnim* first = slot.selection;
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->refCount, 1);
        EXPECT_EQ(first->timer.start, 2.5f);
        EXPECT_EQ(query.createdMotion, nullptr);

        query.choice = &b;
        query.choiceMirrored = true;
        ASSERT_TRUE(slot.Start(query, motion));
        CSelectAnim* second = slot.selection;
        // The old selection listens to the new one's timer and stays allocated during the blend,
        // hence two more in the pool than at the beginning.
        EXPECT_EQ(second->timer.listener, first);
        EXPECT_EQ(slot.FadingCount(), 1);
        EXPECT_EQ(Used(), before + 2);
        // The 7/60 s blend ends within six frames; the old selection goes.
        for (int i = 0; i < 5; ++i) {
            slot.Update(0.02f, 0.0f, false);
        }
        // Five steps add up to 0.10 s, short of 7/60 s (about 0.117 s); the sixth reaches 0.12 s
        // and ends the blend.
        EXPECT_EQ(slot.FadingCount(), 1);
        // During the blend the card is not the player's own; once the old selection is gone,
        // BuildCard hands out the player's card directly.
        EXPECT_NE(second->BuildCard(), second->player->Card());
        slot.Update(0.02f, 0.0f, false);
        EXPECT_EQ(slot.FadingCount(), 0);
        EXPECT_EQ(second->timer.listener, nullptr);
        EXPECT_EQ(second->BuildCard(), second->player->Card());
        EXPECT_EQ(Used(), before + 1);
        EXPECT_NEAR(second->player->Card()->GetTime(), 120.0f, 0.01f);  // 0.12 s at its own rate

        // A clip shorter than two frames that plays already is not
        // restarted: the created motion is dropped, the selection goes on.
        clipB.duration = 0.03f;
        // The choice is still b, which the running selection already plays, so this asks for a
        // restart of the same clip.
        EXPECT_FALSE(slot.Start(query, motion));
        EXPECT_EQ(slot.selection, second);
        EXPECT_EQ(query.createdMotion, nullptr);
    }
    EXPECT_EQ(Used(), before);
}

TEST_F(SelectionSlotTest, TearingDownThePlayersFirstLeavesTheSelectionsSafeToDelete)
{
    query.choice = &a;
    CSelectAnim* s = a.CreateSelection(&motion, nullptr, query, 1.0f);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->player, nullptr);
    // Deleting the players must also clear the selection's pointer, otherwise the delete below
    // would work with a player that no longer exists.
    EXPECT_GE(ClipPlayerBase::DeleteAll(), 1);
    EXPECT_EQ(s->player, nullptr);
    EXPECT_EQ(s->BuildCard(), nullptr);
    delete s;
}

TEST_F(SelectionSlotTest, FollowOnActionsMoveAlongTheHeadingChain)
{
    struct Case {
        int action;
        const char* name;
        int expected;
    };
    // The second argument, 7, is the result for actions outside the chain. Action 14 ends the
    // chain and depends on the name: grh_ctrl keeps 14, grt_ctrl gives 7.
    const Case cases[] = {
        {11, "X", 52}, {52, "X", 127}, {127, "X", 128}, {128, "X", 129}, {129, "X", 14},
        {14, "grh_ctrl", 14}, {14, "grt_ctrl", 7}, {8, "X", 7}, {30, "X", 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MotionUnit::FollowOnAction(c.action, 7, c.name, false, 0), c.expected) << c.action << c.name;
    }
    // The slot's update keeps the selection's follow-on action.
    SelectionSlot slot;
    a.params.action = 11;
    query.choice = &a;
    ASSERT_TRUE(slot.Start(query, motion));
    EXPECT_EQ(slot.selection->followOnAction, 11);
    // One update moves one link along the chain, here from 11 to 52.
    slot.Update(0.02f, 0.0f, false);
    EXPECT_EQ(slot.selection->followOnAction, 52);
}

TEST_F(SelectionSlotTest, TheOrientationKindChoosesThePlayHeading)
{
    clipA.startValues[0] = 0.5f;
    clipA.startValues[1] = -0.25f;
    clipA.totalTurn = 1.0f;
    clipA.endValues[0] = 2.0f;
    struct Case {
        // Kind 2 starts from the plan heading: 3.0 + 0.5 + 0.2 = 3.7, and mirrored the clip's
        // start value changes sign, 3.0 - 0.5 + 0.2 = 2.7. Kind 5 mirrored likewise turns -0.25
        // into 0.25, giving 0.45 with the offset.
        int kind;
        bool mirrored;
        float expected;
    };
    // Plan heading 3.0, character heading -1.0, offset 0.2.
    const Case cases[] = {
        {2, false, 3.7f - 2.0f * 3.14159265f},  // wrapped into (-pi, pi]
        {2, true, 2.7f},
        {3, false, -0.3f},
        {4, false, -0.3f},
        {4, true, 0.7f},
        {5, true, 0.45f},
        {7, true, -0.8f},
        {8, false, 2.2f},
        {0, false, 3.0f},  // no kind: the plan keeps its heading
    };
    for (const Case& c : cases) {
        query.choice = &a;
        query.choiceMirrored = c.mirrored;
        CSelectAnim* s = a.CreateSelection(&motion, nullptr, query, 1.0f);
        ASSERT_NE(s, nullptr);
        // Each case needs a fresh state because ComputeOrientation overwrites the heading it
        // starts from. The selection holds the only reference, so the test must not delete the
        // state itself.
        auto* state = new MotionUnit::PlanState;
        state->heading = 3.0f;
        s->Bind(&motion, s->player, state);
        EXPECT_EQ(state->refCount, 1);
        s->orientationKind = c.kind;
        s->orientationOffset = 0.2f;
        s->ComputeOrientation(-1.0f);
        EXPECT_NEAR(state->heading, c.expected, 1e-5f) << c.kind << " " << c.mirrored;
        delete s;  // releases the state
    }
    // A new plan state is referenced before the old one is let go.
    CSelectAnim* s = a.CreateSelection(&motion, nullptr, query, 1.0f);
    auto* state = new MotionUnit::PlanState;
    s->SetPlanState(state);
    // Setting the same state again is the critical case: releasing first would drop its count from
    // 1 to 0 while it is still being installed.
    s->SetPlanState(state);
    EXPECT_EQ(state->refCount, 1);
    delete s;
}

TEST_F(SelectionSlotTest, ATrajectoryEntryMakesAnImpactSelectionScaledToTheBody)
{
    TrajectoryMotionEntry t;
    t.clip = &clipA;
    t.contactOffset.SetPolar(1.0f, 0.5f);
    t.contactPoint = Vec4{0.2f, 0.5f, 0.4f, 1.0f};
    t.contactTime = 0.3f;
    BallFlightRecord flight;
    flight.first = PolarVec2::Cartesian(2.0f, 0.0f);
    // The entry only points to the record, while the selection carries its own scaled values.
    t.ballFlight = &flight;
    query.choice = &t;
    query.choiceMirrored = true;
    query.bodyScale = 1.1f;
    const int impacts = static_cast<int>(CSelectAnimImpact::g_Pool->GetUsed());
    CSelectAnim* s = t.CreateSelection(&motion, nullptr, query, 1.0f);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->IsImpact());
    EXPECT_EQ(static_cast<int>(CSelectAnimImpact::g_Pool->GetUsed()), impacts + 1);
    EXPECT_EQ(t.mirroredPlays, 1);
    auto* impact = static_cast<CSelectAnimImpact*>(s);
    EXPECT_FLOAT_EQ(impact->contactOffset.length, 1.1f);
    EXPECT_FLOAT_EQ(impact->contactPoint.y, 0.55f);
    // Lengths grow with the body scale of 1.1, but the contact time stays at 0.3.
    EXPECT_FLOAT_EQ(impact->contactTime, 0.3f);
    EXPECT_FLOAT_EQ(impact->ballFlight.first.x, 2.2f);
    // The root travels as far as the body is scaled, up to the contact.
    EXPECT_FLOAT_EQ(impact->rootFactor, 1.1f);
    // The end of the scaling is the contact time multiplied by the player's speed factor, or by 1
    // without a player.
    EXPECT_FLOAT_EQ(impact->scaleEnd, 0.3f * (impact->player != nullptr ? impact->player->speedFactor : 1.0f));

    // No half of the target known: it stays cleared.
    impact->ComputeOrientation(1.0f);
    EXPECT_FALSE(impact->target.HasPolar());
    // Mirrored: the contact's direction less the offset's angle.
    impact->target.SetPolar(1.0f, 0.0f);
    impact->ComputeOrientation(1.0f);
    // Mirroring turns the offset's angle of 0.5 into -0.5, so the result is 0 - (-0.5) = 0.5.
    EXPECT_FLOAT_EQ(impact->target.Angle(), 0.5f);
    impact->orientationKind = CSelectAnimImpact::kStoredHeading;
    impact->storedHeading = -0.75f;
    impact->orientationOffset = 0.25f;
    impact->ComputeOrientation(1.0f);
    // This kind ignores the contact's direction: stored heading plus offset, -0.75 + 0.25 = -0.5.
    EXPECT_NEAR(impact->target.Angle(), -0.5f, 1e-6f);
    EXPECT_TRUE(impact->target.HasCartesian());
    delete s;  // back to the impact pool
    EXPECT_EQ(static_cast<int>(CSelectAnimImpact::g_Pool->GetUsed()), impacts);
}

}  // namespace
