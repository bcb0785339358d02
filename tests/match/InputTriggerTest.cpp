/*
 * Checks a slot pool that grows on demand, then the button and stick triggers that draw their
 * records from such pools. The trigger tests build one trigger, feed the pad one frame of input at
 * a time, ask the trigger after each frame which stage fired, and compare the list with the
 * expected one. Time advances 0.02 s per frame, so positions in these lists stand for durations. A
 * trigger carries its progress from frame to frame, and a test that runs a second sequence either
 * resets it or goes on from the state left behind.
 */
#include "match/InputTrigger.h"
#include "match/AiHeap.h"

#include "InputTestSupport.h"

#include <set>
#include <vector>

namespace {

using inputtest::InputTest;

// ---- the record stacks ------------------------------------------------------

TEST(SlotPool, AGrowingPoolTakesSlotsInOrderAndGrowsWhenEmpty)
{
    // Declared before the pool, which hands out pointers into this array, so the memory outlives
    // its user.
    alignas(16) unsigned char storage[4][32];
    SlotPool stack;
    ASSERT_TRUE(stack.Init(4, 32, storage, 4));
    std::vector<void*> taken;
    for (int i = 0; i < 4; ++i) {
        taken.push_back(stack.Take());
        EXPECT_EQ(taken.back(), storage[i]);
    }
    // The count is of free slots, not of slots handed out.
    EXPECT_EQ(stack.GetCount(), 0);
    // Empty: a fifth record comes from a new block, not from below the stack.
    void* fifth = stack.Take();
    ASSERT_NE(fifth, nullptr);
    // Growth adds four slots to the first four. Taking one leaves three free, and the five given
    // back below bring the count to 8.
    EXPECT_EQ(stack.GetCapacity(), 8);
    taken.push_back(fifth);
    EXPECT_EQ(std::set<void*>(taken.begin(), taken.end()).size(), taken.size());
    for (void* r : taken) {
        stack.Give(r);
    }
    EXPECT_EQ(stack.GetCount(), 8);
    // The last given comes back first.
    EXPECT_EQ(stack.Take(), fifth);
    // More records given back than the stack holds are refused.
    stack.Give(fifth);
    // The pool is full again after the line above, so this slot has no room and the count stays at
    // 8.
    stack.Give(storage[0]);
    EXPECT_EQ(stack.GetCount(), 8);
    stack.Release();
    EXPECT_FALSE(stack.IsInitialised());
    EXPECT_EQ(stack.Take(), nullptr);
}

TEST_F(InputTest, MoreTriggersThanThePoolsHoldAtFirst)
{
    // Eight pads' bindings need more than 256 of each kind at once.
    std::vector<InputTrigger*> triggers;
    for (int i = 0; i < 600; ++i) {
        InputTrigger* b = ButtonTrigger::Create();
        InputTrigger* s = StickTrigger::Create(InputTrigger::kRightStick);
        ASSERT_NE(b, nullptr);
        ASSERT_NE(s, nullptr);
        triggers.push_back(b);
        triggers.push_back(s);
    }
    EXPECT_GE(InputTrigger::PoolCapacity(InputTrigger::kButton), 600);
    // Only right-stick triggers were made, yet the capacity is asked for under the left stick:
    // both stick kinds draw on one pool.
    EXPECT_GE(InputTrigger::PoolCapacity(InputTrigger::kLeftStick), 600);
    // A set drops duplicates, so equal sizes prove that no record was handed out twice while the
    // pools grew.
    std::set<InputTrigger*> distinct(triggers.begin(), triggers.end());
    EXPECT_EQ(distinct.size(), triggers.size());
    for (InputTrigger* t : triggers) {
        InputTrigger::Destroy(t);
    }
    EXPECT_EQ(InputTrigger::AvailableRecords(InputTrigger::kButton),
              InputTrigger::PoolCapacity(InputTrigger::kButton));
}

// ---- button triggers, frame by frame ------------------------------------------

class ButtonTriggerTest : public InputTest {
protected:
    void TearDown() override
    {
        // The trigger goes back first, while what the base fixture set up still stands.
        InputTrigger::Destroy(trigger);
        InputTest::TearDown();
    }
    // Fills in only what every button test needs; the rest keeps the values from Create, and tests
    // change single fields through the returned pointer. Call it once per test, since TearDown
    // destroys only the last trigger made.
    ButtonTrigger* Make(std::uint32_t stages, std::uint16_t button = PAD_CROSS)
    {
        trigger = ButtonTrigger::Create();
        trigger->stagesWanted = stages;
        trigger->buttons[0] = button;
        trigger->stickMode = InputTrigger::kAdjusted;
        return trigger;
    }
    // Runs the frames (button words); the stage fired in each frame.
    std::vector<std::uint32_t> Run(const std::vector<std::uint16_t>& frames)
    {
        std::vector<std::uint32_t> stages;
        for (std::uint16_t b : frames) {
            Frame(b);
            stages.push_back(FiredStage(trigger));
        }
        return stages;
    }

    ButtonTrigger* trigger = nullptr;
};

constexpr std::uint16_t X = PAD_CROSS;
constexpr std::uint16_t L1 = PAD_L1;
constexpr std::uint16_t R1 = PAD_R1;

TEST_F(ButtonTriggerTest, TapFiresOnTheReleaseWithinTheLimit)
{
    Make(INPUT_ONTAP);
    // Pressed for 7 frames (0.14 s): the tap fires on the release frame.
    EXPECT_EQ(Run({0, X, X, X, X, X, X, X, 0, 0}),
              (std::vector<std::uint32_t>{0, 0, 0, 0, 0, 0, 0, 0, INPUT_ONTAP, 0}));
}

TEST_F(ButtonTriggerTest, TapHeldPastTheLimitNeverFires)
{
    Make(INPUT_ONTAP);
    // The release comes ten frames after the press, at 0.20 s, too late for a tap.
    std::vector<std::uint16_t> frames{X, X, X, X, X, X, X, X, X, X, 0, 0};
    for (std::uint32_t s : Run(frames)) {
        EXPECT_EQ(s, 0u);
    }
}

TEST_F(ButtonTriggerTest, HoldFiresOnTheFirstFramePastTheLimit)
{
    Make(INPUT_ONHOLD)->stageLimit = 0.1f;
    // Start at the press; 0.1 s later is the sixth frame, past it the seventh.
    const auto stages = Run({X, X, X, X, X, X, X, X, 0});
    // The button is still down in the frame after the hold fired, and the 0 there shows that a
    // hold fires once per press.
    EXPECT_EQ(stages, (std::vector<std::uint32_t>{0, 0, 0, 0, 0, 0, INPUT_ONHOLD, 0, 0}));
}

TEST_F(ButtonTriggerTest, HoldLetGoEarlyDoesNotFire)
{
    Make(INPUT_ONHOLD);
    // The idle frames carry the time since the press to 0.20 s, so a trigger that went on counting
    // after the release would be caught.
    for (std::uint32_t s : Run({X, X, X, 0, 0, 0, 0, 0, 0, 0, 0})) {
        EXPECT_EQ(s, 0u);
    }
}

TEST_F(ButtonTriggerTest, TapOrHoldOnOneTrigger)
{
    Make(INPUT_ONTAP | INPUT_ONHOLD);
    EXPECT_EQ(Run({X, X, 0}), (std::vector<std::uint32_t>{0, 0, INPUT_ONTAP}));
    trigger->Reset();
    const auto held = Run({X, X, X, X, X, X, X, X, X, 0});
    // Index 8 is 0.16 s after the press. One frame less, 0.14 s, still counts as a tap in the
    // first tap test.
    EXPECT_EQ(held[8], INPUT_ONHOLD);
}

TEST_F(ButtonTriggerTest, StartThenStopGivesTheTimeHeld)
{
    Make(INPUT_ONSTART | INPUT_ONSTOP);
    const auto stages = Run({0, X, X, X, X, 0, 0});
    EXPECT_EQ(stages, (std::vector<std::uint32_t>{0, INPUT_ONSTART, 0, 0, 0, INPUT_ONSTOP, 0}));
}

TEST_F(ButtonTriggerTest, RepeatFiresEveryFrameHeldAndStopsOnRelease)
{
    Make(INPUT_ONSTART | INPUT_ONREPEAT | INPUT_ONSTOP, R1);
    const auto stages = Run({0, R1, R1, R1, 0, 0});
    EXPECT_EQ(stages,
              (std::vector<std::uint32_t>{0, INPUT_ONSTART, INPUT_ONREPEAT, INPUT_ONREPEAT, INPUT_ONSTOP, 0}));
}

TEST_F(ButtonTriggerTest, RepeatWantingAStartIgnoresAButtonAlreadyHeld)
{
    Make(INPUT_ONSTART | INPUT_ONREPEAT, R1);
    // Held from before the trigger saw a press: nothing until it is pressed.
    pad.currentButtons = R1;
    // The first two frames continue the old hold, so neither a start nor a repeat may fire. The
    // release at index 2 makes index 3 a real press, and only then can the repeat follow.
    const auto stages = Run({R1, R1, 0, R1, R1});
    EXPECT_EQ(stages, (std::vector<std::uint32_t>{0, 0, 0, INPUT_ONSTART, INPUT_ONREPEAT}));
}

TEST_F(ButtonTriggerTest, ModifierMustBeHeld)
{
    Make(INPUT_ONSTART)->modifier = PAD_L2;
    // The button alone and the modifier alone give nothing; the press counts when the modifier is
    // already down.
    EXPECT_EQ(Run({X, 0, PAD_L2, PAD_L2 | X}), (std::vector<std::uint32_t>{0, 0, 0, INPUT_ONSTART}));
}

TEST_F(ButtonTriggerTest, AnyFaceButton)
{
    // The word holds several button bits, and a press of one of them is enough.
    Make(INPUT_ONSTART, 0xF0);
    EXPECT_EQ(Run({PAD_TRIANGLE, 0, PAD_L1, 0, PAD_SQUARE}),
              (std::vector<std::uint32_t>{INPUT_ONSTART, 0, 0, 0, INPUT_ONSTART}));
}

TEST_F(ButtonTriggerTest, ComboFiresOnTheLastButtonInTime)
{
    Make(INPUT_ONCOMBO, L1);
    trigger->buttons[1] = R1;
    trigger->buttons[2] = X;
    // Buttons must come in array order but need not be held together: empty frames between presses
    // do not break the combo.
    const auto stages = Run({L1, 0, R1, 0, 0, X, 0});
    EXPECT_EQ(stages, (std::vector<std::uint32_t>{0, 0, 0, 0, 0, INPUT_ONCOMBO, 0}));
}

TEST_F(ButtonTriggerTest, ComboTooSlowFailsAndStartsAgain)
{
    Make(INPUT_ONCOMBO, L1);
    trigger->buttons[1] = R1;
    // The second button comes 0.3 s after the first: no combo.
    std::vector<std::uint16_t> frames{L1};
    // Fourteen empty frames put the second button at index 15, and 15 * 0.02 s = 0.3 s.
    for (int i = 0; i < 14; ++i) {
        frames.push_back(0);
    }
    frames.push_back(R1);
    // Then once more in time.
    frames.insert(frames.end(), {0, L1, 0, R1});
    const auto stages = Run(frames);
    // Stops before the last frame, the only one that may fire; the late button at index 15 is
    // among those that must stay 0.
    for (std::size_t i = 0; i + 1 < stages.size(); ++i) {
        EXPECT_EQ(stages[i], 0u) << "frame " << i;
    }
    EXPECT_EQ(stages.back(), INPUT_ONCOMBO);
}

TEST_F(ButtonTriggerTest, FiringTakesTheStickDirectionAndStartsTheClock)
{
    Make(INPUT_ONSTART | INPUT_ONSTOP);
    Frame(X, 0.0f, 0.5f);
    ASSERT_EQ(trigger->Evaluate(pad), 1);
    EXPECT_FLOAT_EQ(trigger->direction.z, 1.0f);  // normalised
    EXPECT_FLOAT_EQ(trigger->GetElapsed(), 0.0f);
    // The trigger is not evaluated in these two frames, yet its elapsed time grows by 2 * 0.02 s.
    Frame(X);
    Frame(X);
    EXPECT_NEAR(trigger->GetElapsed(), 0.04f, 1e-5f);
    trigger->Reset();
    // -1 marks a clock that is not running, as distinct from 0 in the firing frame.
    EXPECT_FLOAT_EQ(trigger->GetElapsed(), -1.0f);
    EXPECT_FLOAT_EQ(trigger->direction.w, 1.0f);
}

// ---- stick triggers ---------------------------------------------------------

class StickTriggerTest : public InputTest {
protected:
    void TearDown() override
    {
        InputTrigger::Destroy(trigger);
        InputTest::TearDown();
    }
    StickTrigger* Make(std::uint32_t stages)
    {
        trigger = StickTrigger::Create(InputTrigger::kLeftStick);
        trigger->stagesWanted = stages;
        trigger->stickMode = InputTrigger::kPhysical;
        return trigger;
    }
    // Frames of stick deflection along x; the stage fired per frame.
    std::vector<std::uint32_t> Run(const std::vector<float>& deflections, std::uint16_t buttons = 0)
    {
        std::vector<std::uint32_t> stages;
        for (float d : deflections) {
            Frame(buttons, d, 0.0f);
            stages.push_back(FiredStage(trigger));
        }
        return stages;
    }
    StickTrigger* trigger = nullptr;
};

TEST_F(StickTriggerTest, FlickIsATapAndAHeldStickAHold)
{
    Make(INPUT_ONTAP | INPUT_ONHOLD | INPUT_ONSTOP);
    // Leaving full deflection early already makes the tap, at 0.5; the stop waits for the centre.
    EXPECT_EQ(Run({1.0f, 1.0f, 0.5f, 0.0f}), (std::vector<std::uint32_t>{0, 0, INPUT_ONTAP, INPUT_ONSTOP}));
    // The second run is timed from its own first frame: index 4 is at 0.08 s, still within the
    // limit, and index 5 at 0.10 s is the first past it.
    trigger->Reset();
    // Full for longer than 0.085 s: a hold, then the stop in the centre.
    EXPECT_EQ(Run({1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f}),
              (std::vector<std::uint32_t>{0, 0, 0, 0, 0, INPUT_ONHOLD, INPUT_ONSTOP}));
}

TEST_F(StickTriggerTest, RepeatsAtMostEveryHalfSecond)
{
    Make(INPUT_ONSTART | INPUT_ONREPEAT | INPUT_ONSTOP);
    std::vector<float> frames(60, 1.0f);
    frames.push_back(0.0f);
    const auto stages = Run(frames);
    std::vector<int> repeats;
    for (std::size_t i = 0; i < stages.size(); ++i) {
        if (stages[i] == INPUT_ONREPEAT) {
            repeats.push_back(static_cast<int>(i));
        }
    }
    EXPECT_EQ(stages[0], INPUT_ONSTART);
    // Half a second is 25 frames, counted from the start at index 0 and then from the last repeat;
    // a third would need index 75, beyond the 60 held frames.
    EXPECT_EQ(repeats, (std::vector<int>{25, 50}));
    EXPECT_EQ(stages.back(), INPUT_ONSTOP);
}

TEST_F(StickTriggerTest, IgnoredWhileAButtonIsHeldUnlessButtonIndependent)
{
    Make(INPUT_ONSTART);
    EXPECT_EQ(Run({1.0f, 1.0f}, PAD_R1), (std::vector<std::uint32_t>{0, 0}));
    trigger->buttonIndependent = 1;
    // The stick was left at full deflection, so it passes through the centre first to make the
    // next frame a new push.
    EXPECT_EQ(Run({0.0f, 1.0f}, PAD_R1), (std::vector<std::uint32_t>{0, INPUT_ONSTART}));
}

TEST_F(StickTriggerTest, PhysicalDirectionIsTheRawStick)
{
    Make(INPUT_ONSTART);
    pad.leftRawX = 0.4f;
    pad.leftRawY = -0.9f;
    // The deflection given here differs from the raw values, so the result shows which pair was
    // used. The raw pair has a length of about 0.98 and comes out unchanged, not normalised.
    Frame(0, 0.3f, 0.3f);
    ASSERT_EQ(trigger->Evaluate(pad), 1);
    EXPECT_FLOAT_EQ(trigger->direction.x, 0.4f);
    EXPECT_FLOAT_EQ(trigger->direction.z, -0.9f);
}

}  // namespace
