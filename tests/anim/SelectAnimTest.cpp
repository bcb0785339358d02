// Selections: play counts, the transition timer's modes and listener, and
// the blend cards that take a character from the old clip to the new one.
#include "anim/ClipPlayer.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "anim/MotionBase.h"
#include "anim/MotionEntry.h"
#include "anim/MotionQuery.h"
#include "anim/SelectAnim.h"

#include <gtest/gtest.h>

#include <bit>

namespace {

using MotionUnit::CSelectAnim;
using MotionUnit::SelectionTimer;

// Kind() is what a clip goes by when asked for a player: with this motion the plain clip yields
// one, while the CompositeClip in the first test does not.
struct SingleMotion : MotionBase {
    int Kind() const override { return kSingleClip; }
};

class SelectAnimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp runs before each test, so these calls repeat within one process; they come first
        // because the tests create players and cards right away.
        IAL0_CreatePools();
        ClipPlayerCreatePools();
        MotionUnit::SelectAnimCreatePools();
        // 31 frames have 30 intervals between them, and 30 / 30.0 gives the one second that
        // clip.duration repeats below.
        animation.frames = 31;
        animation.rate = 30.0f;  // one second
        animation.looping = 1;
        clip.animation = &animation;
        clip.duration = 1.0f;
        entry.clip = &clip;
    }

    // The caller must delete the result, and has to expect null when the entry's clip has no
    // player for the motion. The mirrored form travels in the query, not as an argument of
    // CreateSelection.
    CSelectAnim* Select(bool mirrored)
    {
        query.choice = &entry;
        query.choiceMirrored = mirrored;
        const float start[4] = {1.0f, 2.0f, 3.0f, 4.0f};
        return entry.CreateSelection(&motion, start, query, 2.5f);
    }

    // The entry points at the clip and the clip at the animation, so a test must delete its
    // selections before the fixture goes.
    IAL0_Animation animation;
    MotionClip clip;
    MotionEntry entry;
    SingleMotion motion;
    MotionUnit::CParamIdList query;
};

TEST_F(SelectAnimTest, CreatingSelectionsCountsPlaysPerForm)
{
    // Three mirrored against one normal: the uneven split makes swapped counters show up.
    const bool forms[] = {true, false, true, true};
    for (bool mirrored : forms) {
        CSelectAnim* s = Select(mirrored);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->mirrored, mirrored);
        // The array in Select() has gone out of scope by now, so the selection must hold its own
        // copy of the values.
        EXPECT_EQ(s->start[3], 4.0f);
        EXPECT_EQ(s->speed, 2.5f);
        delete s;
    }
    EXPECT_EQ(entry.normalPlays, 1);
    EXPECT_EQ(entry.mirroredPlays, 3);
    // A clip without a player for the motion makes no selection and counts nothing.
    CompositeClip composite;
    entry.clip = &composite;
    EXPECT_EQ(Select(false), nullptr);
    EXPECT_EQ(entry.normalPlays, 1);
}

TEST_F(SelectAnimTest, TheTimerAccumulatesFrameTimesOrReadsTheClockAndEndsItsListener)
{
    SelectionTimer accumulating;
    // By default the timer accumulates: 0.125 / 0.5 = 0.25, and the clock value of 100 plays no
    // part.
    accumulating.accumulateDuration = 0.5f;
    accumulating.Update(0.125f, 100.0f);
    EXPECT_FLOAT_EQ(accumulating.progress, 0.25f);
    SelectionTimer absolute;
    // Mode 0 reads the clock instead: (11.5 - 10) / 2 = 0.75, although the frame time is zero.
    absolute.mode = 0;
    absolute.start = 10.0f;
    absolute.duration = 2.0f;
    absolute.Update(0.0f, 11.5f);
    EXPECT_FLOAT_EQ(absolute.progress, 0.75f);
    // A zero duration counts as finished, giving progress 1 rather than a division by zero.
    absolute.duration = 0.0f;
    absolute.SetTime(10.5f);
    EXPECT_FLOAT_EQ(absolute.progress, 1.0f);
    EXPECT_FALSE(absolute.Running());

    CSelectAnim* old = Select(false);
    CSelectAnim* fresh = MotionUnit::TakeOver(Select(true), old);
    fresh->timer.accumulateDuration = 0.5f;
    // 0.25 of 0.5 seconds makes progress 0.5. The timer reports it to its listener, the old
    // selection, which writes it into its successor's transitionPosition.
    EXPECT_TRUE(fresh->Advance(0.25f, 0.0f));
    EXPECT_EQ(fresh->transitionRange, 0.5f);
    EXPECT_FLOAT_EQ(fresh->transitionPosition, 0.5f);  // the old selection was told the progress
    // Reaching 1 cuts the link at both ends, so neither selection points at the other when they
    // are deleted.
    fresh->timer.SetProgress(1.0f);
    EXPECT_EQ(fresh->timer.listener, nullptr);
    EXPECT_EQ(old->successor, nullptr);
    EXPECT_FALSE(fresh->Advance(0.25f, 0.0f));
    delete fresh;
    delete old;
}

TEST_F(SelectAnimTest, TransitionsBlendFromTheOldCardAndNestAlongAChain)
{
    CSelectAnim* first = Select(false);
    CSelectAnim* second = MotionUnit::TakeOver(Select(true), first);
    CSelectAnim* third = MotionUnit::TakeOver(Select(false), second);
    second->timer.accumulateDuration = third->timer.accumulateDuration = 1.0f;
    second->timer.notify = third->timer.notify = false;
    second->timer.SetProgress(0.5f);
    third->timer.SetProgress(0.25f);

    IAL0_Card* card = third->BuildCard();
    ASSERT_EQ(card, third->blend);
    // The weight is one minus the progress of 0.25, so it shrinks as the newer clip takes over.
    EXPECT_FLOAT_EQ(third->blend->weight, 0.75f);
    EXPECT_EQ(third->blend->childA, third->player->Card());
    // The second selection is itself still in transition, so its whole blend becomes the child,
    // not just its player's card.
    ASSERT_EQ(third->blend->childB, second->blend);
    EXPECT_EQ(second->blend->childA, second->player->Card());
    EXPECT_EQ(second->blend->childB, first->player->Card());
    // With no older selection to blend from, the player's own card is returned.
    EXPECT_EQ(first->BuildCard(), first->player->Card());

    // Out of range a blend position changes nothing.
    second->transitionPosition = 0.3f;
    const float before = first->player->Card()->GetTime();
    first->SetBlendPosition(1.2f);
    EXPECT_EQ(second->transitionPosition, 0.3f);
    EXPECT_EQ(first->player->Card()->GetTime(), before);
    // These transitions never reached 1, so the newest selection goes first, while the one it
    // blends from still exists.
    delete third;
    delete second;
    delete first;
}

}  // namespace

namespace {

struct SequenceMotion : MotionBase {
    int Kind() const override { return kSequence; }
};

TEST_F(SelectAnimTest, CreatingTheMotionRefusesRestartsAndMatchesTheGaitPhase)
{
    // A speed table of one looped element, whose entry starts at phase
    // index 9 (0.25); the single clip playing now ends at phase index 3 (0.5).
    SpeedTableClip table;
    SpeedTableClip::Element element;
    table.elements = &element;
    table.count = 1;
    table.SetElement(0, &clip, 0, 2.0f);
    // Parameter values are stored as raw 32-bit words, hence the bit_cast of a float. Id 16
    // carries the start phase here, and id 17 below the end phase.
    MotionParamEntry tableParams[] = {{16, std::bit_cast<std::uint32_t>(9.0f), 0, 0}};
    MotionEntry run;
    run.clip = &table;
    run.params.entries = tableParams;
    run.params.count = 1;
    MotionParamEntry standParams[] = {{17, std::bit_cast<std::uint32_t>(3.0f), 0, 0}};
    entry.params.entries = standParams;
    entry.params.count = 1;
    SequenceMotion owner;

    query.choice = nullptr;
    EXPECT_FALSE(query.CreateMotion(owner, nullptr));

    query.choice = &entry;  // a single clip
    query.choiceMirrored = false;
    ASSERT_TRUE(query.CreateMotion(owner, nullptr));
    // Taking the motion empties createdMotion and leaves the caller to delete it; null means there
    // is no earlier selection to blend from.
    CSelectAnim* playing = query.TakeMotion(nullptr);
    ASSERT_NE(playing, nullptr);
    EXPECT_EQ(query.createdMotion, nullptr);
    EXPECT_FLOAT_EQ(playing->timer.accumulateDuration, MotionUnit::kBlendInTime);

    struct Case {
        bool mirrored;
        float phase;  // the new clip's played fraction
    };
    const Case cases[] = {{false, 0.75f}, {true, 0.25f}};  // 0.5 + 0.25, and half a stride on (wrapped)
    for (const Case& c : cases) {
        query.choice = &run;
        query.choiceMirrored = c.mirrored;
        ASSERT_TRUE(query.CreateMotion(owner, playing));
        const auto* table = static_cast<const SpeedTablePlayer*>(query.createdMotion->player);
        // Card time reaches 1000 at the end of this clip, so the two cases expect 750 and 250.
        EXPECT_NEAR(table->children[0]->card->GetTime(), 1000.0f * c.phase, 0.01f) << c.mirrored;
        CSelectAnim* next = query.TakeMotion(playing);
        EXPECT_EQ(next->timer.listener, playing);
        // The same table in the same form is not restarted.
        EXPECT_FALSE(query.CreateMotion(owner, next));
        // The timer still has playing as its listener here, and the next pass uses playing again,
        // so deleting the successor must leave it usable.
        delete next;
    }

    // A playing clip under two frames long is not restarted; without
    // blend-in the transition is over at once.
    clip.duration = 0.03f;
    query.choice = &entry;
    EXPECT_FALSE(query.CreateMotion(owner, playing));
    // Restored first, since the short length alone would make the next creation fail as well.
    clip.duration = 1.0f;
    query.blendMode = 0;
    ASSERT_TRUE(query.CreateMotion(owner, playing));
    EXPECT_FALSE(query.createdMotion->timer.Running());
    delete playing;
}

}  // namespace

namespace {

TEST_F(SelectAnimTest, RecreatingBlendsInOverWhatRemainsOfThePreviousMotion)
{
    MotionParamEntry params[] = {{17, std::bit_cast<std::uint32_t>(3.0f), 0, 0}};  // ends at phase 0.5
    entry.params.entries = params;
    entry.params.count = 1;
    query.choice = &entry;
    struct Case {
        float remaining;
        int mode;
        bool blends;
        float duration;
        float cardTime;
    };
    // Two frames are 0.04 seconds here, not two of the clip's own 1/30 second frames: 0.1 - 0.04 =
    // 0.06, while 0.03 leaves nothing to blend over. A long remainder is capped at kBlendInTime.
    const Case cases[] = {
        {1.0f, 1, true, MotionUnit::kBlendInTime, 0.0f},
        {0.1f, 1, true, 0.06f, 0.0f},  // less two frames
        {0.03f, 1, false, 0.0f, 0.0f},
        {1.0f, 2, true, MotionUnit::kBlendInTime, 500.0f},  // at the previous choice's end phase
    };
    for (const Case& c : cases) {
        // Nothing takes the motion between passes, so each call replaces the one created before
        // it.
        ASSERT_TRUE(query.Recreate(motion, c.remaining, c.mode));
        CSelectAnim* s = query.createdMotion;
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(query.motionState, 0);
        EXPECT_EQ(s->timer.Running(), c.blends) << c.remaining;
        // Without a blend the duration is not checked; the 0.0 in that row is only a filler.
        if (c.blends) {
            EXPECT_NEAR(s->timer.accumulateDuration, c.duration, 1e-6f) << c.remaining;
        }
        EXPECT_NEAR(s->player->Card()->GetTime(), c.cardTime, 0.01f) << c.mode;
    }
    // The last motion was never taken, so it has to be dropped through the query.
    query.DropCreatedMotion();
    query.choice = nullptr;
    EXPECT_FALSE(query.Recreate(motion, 1.0f, 1));
}

}  // namespace
