/*
 * Checks the queries that read timing and foot information from motion entries, the decision when
 * a plan starts, and a plan's parameter storage. Most tests build a small entry in memory from a
 * list of parameters and a clip length, then hand it to a static query that reports through its
 * return value and out parameters. The start decision needs no entry at all and works on plain
 * numbers. Only the last test creates a real plan, with a manager alive around it.
 */
#include "anim/AnimManager.h"
#include "anim/MotionEntry.h"
#include "anim/MotionParamType.h"
#include "anim/PlanQueries.h"
#include "anim/ServerSidePlan.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

namespace {

using namespace MotionUnit;

std::uint32_t W(float f) { return std::bit_cast<std::uint32_t>(f); }

// An entry of an action with the given parameter ranges, its clip of the
// given length.
struct Entry {
    // The entry points at this object's own clip and vector storage. Copying an Entry would leave
    // the copy pointing into the source, and growing params afterwards could leave the pointer
    // dangling.
    Entry(int action, std::vector<MotionParamEntry> ranges, float length = 1.5f) : params(std::move(ranges))
    {
        clip.duration = length;
        entry.clip = &clip;
        entry.params.entries = params.data();
        entry.params.count = static_cast<std::int32_t>(params.size());
        entry.params.action = action;
    }
    std::vector<MotionParamEntry> params;
    MotionClip clip;
    MotionEntry entry;
};

// A single value is stored with both bounds equal to it, while Range leaves the value word at 0
// and sets only the bounds.
MotionParamEntry Value(int type, std::uint32_t v) { return MotionParamEntry{type, v, v, v}; }
MotionParamEntry Range(int type, float lo, float hi) { return MotionParamEntry{type, 0, W(lo), W(hi)}; }

// The time is counted in steps of 0.02: 0.0101 is 0.505 steps and rounds up to 0.02, 0.0099 is
// 0.495 and drops to 0. Negative times round the same way: -0.015 is -0.75 steps, giving -0.02.
TEST(PlanQueries, WholeFramesRoundToFiftiethsTiesToEven)
{
    struct {
        float in, out;
    } cases[] = {{0.0f, 0.0f},     {0.0099f, 0.0f},  {0.0101f, 0.02f}, {0.5f, 0.5f},
                 {0.33f, 0.34f},   {1.0f, 1.0f},     {-0.015f, -0.02f}, {-0.03f, -0.04f}};
    for (const auto& c : cases) {
        EXPECT_NEAR(PlanQueries::WholeFrames(c.in), c.out, 1e-6f) << c.in;
    }
}

// Parameter 22 names the foot: 0 gives 10 and 1 gives 11, swapped when mirrored. Value 2 has no
// answer either way.
TEST(PlanQueries, TheFootComesFromTheClipThroughTheMirrorMap)
{
    struct {
        int value;
        bool mirrored;
        bool answers;
        int foot;
    } cases[] = {{0, false, true, 10}, {0, true, true, 11}, {1, false, true, 11},
                 {1, true, true, 10},  {2, false, false, 0}, {2, true, false, 0}};
    for (const auto& c : cases) {
        Entry e(7, {Value(22, static_cast<std::uint32_t>(c.value))});
        // A marker no foot uses, which shows that a refused query leaves the output untouched.
        int foot = -1;
        EXPECT_EQ(PlanQueries::FootOf(e.entry, c.mirrored, &foot), c.answers) << c.value << c.mirrored;
        EXPECT_EQ(foot, c.answers ? c.foot : -1);
    }
    Entry none(7, {});
    int foot = -1;
    EXPECT_FALSE(PlanQueries::FootOf(none.entry, false, &foot));
    EXPECT_EQ(foot, -1);
}

TEST(PlanQueries, TackleWindows)
{
    float from = 0.0f, to = 0.0f;
    // From the contact time and the clip's length without a range.
    Entry timed(34, {Value(15, W(0.5f))}, 1.5f);
    ASSERT_TRUE(PlanQueries::TackleWindow(timed.entry, false, &from, &to));
    // The window opens 0.15 before the contact at 0.5 and closes 0.2 before the clip's end at 1.5.
    EXPECT_NEAR(from, 0.35f, 1e-6f);
    EXPECT_NEAR(to, 1.3f, 1e-6f);
    // Tells the two kinds of miss apart: set when the time is still ahead of the window, cleared
    // when it is inside or past it.
    bool before = false;
    EXPECT_FALSE(PlanQueries::InTackleWindow(timed.entry, 0.2f, false, &before));
    EXPECT_TRUE(before);
    EXPECT_TRUE(PlanQueries::InTackleWindow(timed.entry, 0.9f, false, &before));
    EXPECT_FALSE(before);
    EXPECT_FALSE(PlanQueries::InTackleWindow(timed.entry, 1.4f, false, &before));
    EXPECT_FALSE(before);

    // Rows 34-37 read 67 unless the second is asked for; other rows read 68.
    const std::vector<MotionParamEntry> both = {Range(67, 0.1f, 0.4f), Range(68, 0.6f, 0.9f), Value(15, W(0.5f))};
    // Both entries also carry a contact time, so these results show that a stored range wins over
    // the computed window.
    Entry slide(35, both), keeper(60, both);
    ASSERT_TRUE(PlanQueries::TackleWindow(slide.entry, false, &from, &to));
    EXPECT_FLOAT_EQ(from, 0.1f);
    ASSERT_TRUE(PlanQueries::TackleWindow(slide.entry, true, &from, &to));
    EXPECT_FLOAT_EQ(from, 0.6f);
    ASSERT_TRUE(PlanQueries::TackleWindow(keeper.entry, false, &from, &to));
    EXPECT_FLOAT_EQ(to, 0.9f);

    // Not a tackle row, or nothing to build a window from.
    Entry pass(1, both), bare(34, {});
    EXPECT_FALSE(PlanQueries::TackleWindow(pass.entry, false, &from, &to));
    EXPECT_FALSE(PlanQueries::TackleWindow(bare.entry, false, &from, &to));
    // 0.7 lies inside the second range, so the refusal comes from the action's row. The before
    // pointer may be null.
    EXPECT_FALSE(PlanQueries::InTackleWindow(pass.entry, 0.7f, false, nullptr));
}

TEST(PlanQueries, OnlyKinds10_15And20JoinAtOnce)
{
    for (int kind = 0; kind < 28; ++kind) {
        EXPECT_EQ(PlanQueries::JoinsAtOnce(kind), kind == 10 || kind == 15 || kind == 20) << kind;
    }
}

// State 2 starts and 1 leaves the plan waiting. With K 1.0, an E of 1.01 starts but 2.0 does not.
// K 0.5 less J 0.3 and T 0.4 is -0.2, which gives 1.
TEST(PlanQueries, TheStartDecisionWeighsTheContactTimeAgainstJoinClipAndEstimate)
{
    struct {
        const char* what;
        int kind;
        bool hasK;
        float K, J, T, E;
        bool contactOnly, late;
        int state;
    } cases[] = {
        {"no contact time", 5, false, 0.0f, 0.0f, 0.0f, 1.0f, false, false, 2},
        {"negative contact time", 5, true, -2.0f, 0.0f, 0.0f, 1.0f, false, false, 2},
        {"K - J - T below 0 is served", 1, true, 0.5f, 0.3f, 0.4f, 1.0f, false, false, 1},
        {"contact-only drops T", 1, true, 0.5f, 0.3f, 0.4f, 1.0f, true, false, 1},
        {"K at the estimate starts", 1, true, 1.0f, 0.1f, 0.2f, 1.01f, false, false, 2},
        {"K well short of the estimate is left", 1, true, 1.0f, 0.1f, 0.2f, 2.0f, false, false, 1},
        {"late check inside the margin starts", 1, true, 1.0f, 0.1f, 0.2f, 1.1f, false, true, 2},
        {"late check outside the margin is left", 1, true, 1.0f, 0.1f, 0.2f, 3.0f, false, true, 1},
        {"a contact time of 0 is never served early", 1, true, 0.0f, 0.3f, 0.4f, 0.0f, false, false, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlanQueries::StartState(1, c.kind, c.hasK, c.K, c.J, c.T, c.E, c.contactOnly, c.late), c.state)
            << c.what;
    }
}

class PlanParams : public ::testing::Test {
protected:
    AnimManager manager;
};

TEST_F(PlanParams, StorageByIdAndPresenceOnlyIds)
{
    CServerSidePlan* plan = CServerSidePlan::Create();
    ASSERT_NE(plan, nullptr);
    int value = 1234;
    EXPECT_FALSE(plan->GetParam(30, &value));
    // The id is marked present but its value is not kept, so the read succeeds and leaves 1234 in
    // place.
    plan->SetParam(30, 7);  // presence only
    EXPECT_TRUE(plan->GetParam(30, &value));
    EXPECT_EQ(value, 1234);
    plan->SetParam(54, 300);  // a byte
    EXPECT_TRUE(plan->GetParam(54, &value));
    // Only the low byte survives: 300 - 256 = 44.
    EXPECT_EQ(value, 44);
    // All three are written before any is read back, so overlapping storage would show.
    for (int id : {18, 19, 20}) {
        plan->SetParam(id, 100 + id);
    }
    for (int id : {18, 19, 20}) {
        EXPECT_EQ(plan->GetParam(id), 100 + id);
    }
    EXPECT_EQ(plan->SetParam(64, 1), 0u);  // outside the plan's parameters
    EXPECT_FALSE(plan->IsPresent(64));
    // Bit 0 is where id 64 would land if its bit number wrapped round.
    EXPECT_EQ(plan->present[0] & 1u, 0u);
    // Nothing runs the plan: requests on its running motion are refused.
    EXPECT_FALSE(plan->KeepDistanceFromBall(9.144f));
    EXPECT_EQ(plan->GetRunner(), nullptr);  // nowhere to store it
    plan->AddRef();
    // This drops the one reference just taken. Once Update has run no plan is left, so the pointer
    // must not be used after this.
    plan->Release();
    manager.Update();
    EXPECT_EQ(AnimManager::CountPlans(), 0);
}

}  // namespace
