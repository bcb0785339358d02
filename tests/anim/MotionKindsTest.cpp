// Motion kinds: the kind table, the plan-value maps, the re-selection
// call-backs (the end mode, value and proposition they leave) and the move
// test's budget.
#include "anim/AnimManager.h"
#include "anim/MotionBase.h"
#include "anim/MotionKinds.h"
#include "anim/MotionParamType.h"
#include "anim/MotionQuery.h"
#include "anim/ServerSidePlan.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace {

using namespace MotionUnit;

// EXPECT_FLOAT_EQ tolerates a difference of four units in the last place, so the constant needs
// full float precision for the angle checks below.
constexpr float kPi = 3.14159265f;

TEST(MotionKinds, TheTableGivesEachKindItsCategoryAndOnlyKind14HasNoQuery)
{
    // The index is the kind, 0 to 27. A kind added to the table needs its category here too, since
    // a missing initialiser would silently read as 0.
    const int categories[MotionKinds::kCount] = {2, 2, 0, 0, 0, 1, 0, 0, 3, 3, 0, 0, 1, 2,
                                                 3, 2, 2, 2, 2, 0, 2, 4, 4, 0, 2, 0, 2, 2};
    for (int kind = 0; kind < MotionKinds::kCount; ++kind) {
        const MotionKindRow* row = MotionKinds::Get(kind);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->category, categories[kind]) << kind;
        // Comparing the two conditions checks both directions: kNoStart must have a null builder,
        // and the other kinds must have one.
        EXPECT_EQ(row->build == nullptr, kind == MotionKinds::kNoStart) << kind;
    }
    // Both neighbours of the valid range give null, so a caller with an unchecked kind has to test
    // the result before using it.
    EXPECT_EQ(MotionKinds::Get(-1), nullptr);
    EXPECT_EQ(MotionKinds::Get(28), nullptr);
    // Paired kinds share their builder.
    for (auto [a, b] : {std::pair{0, 2}, {1, 3}, {10, 15}, {11, 16}, {18, 19}, {23, 24}, {25, 26}}) {
        EXPECT_EQ(MotionKinds::Get(a)->build, MotionKinds::Get(b)->build) << a << " " << b;
    }
}

TEST(MotionKinds, PlanValueMaps)
{
    struct IntCase {
        int (*map)(int);
        int in, out;
    };
    // The last entries of a map's run often probe an input it doesn't know. The fallback differs
    // by map: TagMask gives 0 for 26, while SkillMoveAction gives -1 for 36.
    const IntCase cases[] = {
        {FootCode, 0, 0},   {FootCode, 1, 1},    {FootCode, 10, 0},   {FootCode, 11, 1},   {FootCode, 12, 0},
        {TagMask, 0, 0x1},  {TagMask, 4, 0x2000000}, {TagMask, 10, 0x80}, {TagMask, 25, 0x8000}, {TagMask, 26, 0},
        {DiveCodeA, 0, 1},  {DiveCodeA, 1, 3},   {DiveCodeA, 3, 0},   {DiveCodeB, 2, 2},   {DiveCodeB, 3, 0},
        {DiveCodeD, 0, 2},  {DiveCodeD, 2, 0},   {DiveCodeD, 3, 0},   {FourWayCode, 4, 4}, {FourWayCode, 5, 0},
        {SkillMoveAction, 37, 16}, {SkillMoveAction, 40, 88}, {SkillMoveAction, 42, 19},
        {SkillMoveAction, 36, -1}, {LevelCode, 1, 5}, {LevelCode, 3, 8}, {LevelCode, 4, 9}, {LevelCode, 7, 4},
    };
    for (const IntCase& c : cases) {
        EXPECT_EQ(c.map(c.in), c.out) << c.in;
    }
    // A value on the boundary belongs to the upper class: 0.49 gives 0 and 0.5 already gives 1.
    EXPECT_EQ(SpeedClass(0.49f), 0);
    EXPECT_EQ(SpeedClass(0.5f), 1);
    EXPECT_EQ(SpeedClass(3.0f), 2);
    EXPECT_EQ(HeightClass(-0.3f), 0);
    EXPECT_EQ(HeightClass(0.124f), 0);
    EXPECT_EQ(HeightClass(0.5f), 4);
    EXPECT_EQ(HeightClass(2.0f), 9);
    EXPECT_EQ(SideCode(-0.1f), 4);
    EXPECT_EQ(SideCode(0.1f), 2);
    EXPECT_EQ(SideCode(0.0f), 0);
    EXPECT_EQ(PaceClass2(0.02f), 0);
    EXPECT_EQ(PaceClass2(0.03f), 2);
    EXPECT_EQ(PaceClass4(0.15f), 1);
    EXPECT_EQ(PaceClass4(0.16f), 2);
    EXPECT_EQ(PaceClass4(0.81f), 3);
    // Unscaled, 0.25 lies above the step between 0.15 and 0.16 and would leave class 1. Doubling
    // puts that step at 0.30 or more, so 0.25 stays in class 1.
    EXPECT_EQ(PaceClass4(0.25f, 2.0f), 1);  // thresholds scaled
    EXPECT_EQ(PaceClassKeeper(2, 0.5f), 2);
    EXPECT_EQ(PaceClassKeeper(1, 0.1f), 0);
    EXPECT_EQ(PaceClassKeeper(1, 0.9f), 3);
    EXPECT_FLOAT_EQ(TurnTolerance(12), 0.3f * kPi);
    EXPECT_FLOAT_EQ(TurnTolerance(5), 0.1f * kPi);
}

TEST(MotionKinds, SpeedRangesByTypeAndTheTackleActions)
{
    // The starting values lie outside the ranges that types 2 and 4 write, so a 7 that survives
    // the call shows that nothing was stored.
    float lo = 7.0f, hi = 8.0f;
    SpeedRangeByType(6, &lo, &hi);
    EXPECT_EQ(lo, 7.0f);  // other types leave the range
    SpeedRangeByType(4, &lo, &hi);
    EXPECT_EQ(lo, -1.0f);
    EXPECT_EQ(hi, -0.01f);
    SpeedRangeByType(2, &lo, &hi);
    EXPECT_EQ(lo, 0.01f);
    EXPECT_EQ(hi, 1.0f);
    // Code 24 pokes for random numbers ending 00-25, else blocks.
    for (auto [random, action] : {std::pair{0, 34}, {25, 34}, {125, 34}, {26, 36}, {99, 36}, {9999, 36}}) {
        EXPECT_EQ(TackleAction(24, random), action) << random;
    }
    // With the random number fixed at 0, the code alone decides the action. Codes 23 and 40, on
    // either side of the listed run, both fall back to 35.
    const int codes[][2] = {{25, 37}, {26, 39}, {27, 38}, {28, 34}, {29, 50}, {30, 59}, {31, 60}, {23, 35}, {40, 35}};
    for (const auto& c : codes) {
        EXPECT_EQ(TackleAction(c[0], 0), c[1]) << c[0];
    }
}

// Holds one query and one motion state for the call-backs to change. The sentinel values set by
// Reset make a field that a call-back left alone recognisable.
class KindCallbacks : public ::testing::Test {
protected:
    void SetUp() override
    {
        MotionParamType::InitTable();
        // The pool has to exist before Create, which takes the query from it.
        CParamIdList::CreatePool();
        query = CParamIdList::Create();
        ASSERT_NE(query, nullptr);
        // A new query starts without references. This one belongs to the fixture, and the Release
        // in TearDown gives it back.
        query->AddRef();
        // Three propositions are needed because the call-backs can choose index 2, and two targets
        // so that the first and last differ.
        query->Setup(3, nullptr, 2, 1.0f);
        Reset();
    }
    void Reset()
    {
        query->targetAngle[0] = 0.4f;
        query->targetAngle[1] = -0.9f;
        query->targetCount = 2;
        // No call-back tested here sets mode 99, so finding it afterwards means the mode was left
        // alone or restored.
        query->endMode = 99;
        query->currentProposition = 1;
        state = MotionState{};
    }
    void TearDown() override { CParamIdList::Release(query); }

    // The end value is kept as raw 32 bits. An ordinary conversion would turn the bit pattern into
    // a large number instead of the angle it holds.
    float Value() const { return std::bit_cast<float>(query->endValue); }

    CParamIdList* query = nullptr;
    MotionState state;
};

TEST_F(KindCallbacks, TheStopCallbacksEndOnceTheMotionHasStopped)
{
    struct Case {
        bool (*callback)(CParamIdList&, MotionState&);
        std::uint32_t stopBits;
        int finished;
        float remaining;
        int code;
        float value;
        int proposition;
        int count;
    };
    // With stopBits 3 the end angle is the state's own 1.5. With 1, the first call-back ends in
    // mode 3 without an angle, the second takes the query's 0.4 and the turn takes pi. With 0, the
    // turn leaves the mode alone and moves to proposition 2. The count rises just in the rows that
    // finish on proposition 0.
    const Case cases[] = {
        {FirstStopCallback, 1, 1, 0.0f, 3, 0.0f, 0, 1},   // stopped: done
        {FirstStopCallback, 3, 1, 0.0f, 7, 1.5f, 0, 1},   // done with the target angle
        {FirstStopCallback, 1, 0, 0.0f, 3, 0.0f, 1, 0},   // still moving: the second proposition
        {SecondStopCallback, 1, 0, 0.0005f, 7, 0.4f, 0, 1},  // close enough: the first target's angle
        {SecondStopCallback, 3, 0, 0.0005f, 7, 1.5f, 0, 1},
        {SecondStopCallback, 1, 0, 0.5f, 7, 0.4f, 1, 0},
        {TurnCallback, 1, 1, 0.0f, 7, kPi, 0, 1},
        {TurnCallback, 0, 1, 0.0f, 99, 0.0f, 2, 0},
    };
    for (const Case& c : cases) {
        // The call-backs write to both the query and the state, so without a reset a row would
        // start from the previous row's mode, proposition and count.
        Reset();
        state.stopBits = c.stopBits;
        state.finishedByte = static_cast<std::uint8_t>(c.finished);
        state.remainingDistance = c.remaining;
        // Differs from both query targets, 0.4 and -0.9, so the resulting value tells which source
        // was read.
        state.targetAngle = 1.5f;
        c.callback(*query, state);
        EXPECT_EQ(query->endMode, c.code) << &c - cases;
        // The end value has a meaning to check in mode 7 alone; the 0.0 in the other rows is a
        // filler.
        if (c.code == 7) {
            EXPECT_FLOAT_EQ(Value(), c.value) << &c - cases;
        }
        EXPECT_EQ(query->currentProposition, c.proposition) << &c - cases;
        EXPECT_EQ(state.reselectCount, c.count) << &c - cases;
    }
}

TEST_F(KindCallbacks, OnceReselectedTheStopGateDoesNothing)
{
    // The same stop bits and finished byte end the motion in the table above, so this flag is what
    // holds the call-backs back.
    state.reselected = 1;
    state.stopBits = 1;
    state.finishedByte = 1;
    for (auto callback : {FirstStopCallback, SecondStopCallback, TurnCallback}) {
        EXPECT_FALSE(callback(*query, state));
        EXPECT_EQ(query->endMode, 99);
        EXPECT_EQ(query->currentProposition, 1);
    }
}

TEST_F(KindCallbacks, MoveStepDoneAndLastTarget)
{
    // Move: a clip that ends with the motion within its time ends on the
    // first target's angle, else goes on; a failed selection restores the
    // mode and value.
    state.clipContinues = 0;
    // 0.1 is within the limit of 0.5, which selects the branch that ends on the first target's
    // angle.
    state.elapsed = 0.1f;
    state.elapsedLimit = 0.5f;
    state.targetPoint = PolarVec2::Cartesian(3.0f, 4.0f);
    state.storedAngle = 0.7f;
    EXPECT_FALSE(MoveCallback(*query, state));  // no database: nothing selected
    EXPECT_EQ(query->endMode, 99);
    // The proposition is not restored with the mode: it started at 1 and stays at the 0 chosen for
    // the failed selection.
    EXPECT_EQ(query->currentProposition, 0);
    EXPECT_FALSE(state.targetPoint.HasCartesian());
    // The stored angle replaces the target angle even though no clip was selected.
    EXPECT_FLOAT_EQ(state.targetAngle, 0.7f);

    state.bits = 8;
    state.finishedByte = 1;
    StepCallback(*query, state);
    EXPECT_EQ(query->endMode, 7);
    EXPECT_FLOAT_EQ(Value(), 0.4f);
    EXPECT_EQ(query->currentProposition, 0);
    state.bits = 0;
    // The previous call left 7 here. A different value shows that the step leaves the mode alone
    // when its bit is clear.
    query->endMode = 5;
    StepCallback(*query, state);
    EXPECT_EQ(query->endMode, 5);
    EXPECT_EQ(query->currentProposition, 1);

    DoneCallback(*query, state);
    EXPECT_EQ(query->endMode, 3);
    EXPECT_EQ(query->currentProposition, 0);
    // With two targets the last is index 1, hence -0.9 rather than the 0.4 that the step took from
    // index 0.
    LastTargetCallback(*query, state);
    EXPECT_EQ(query->endMode, 7);
    EXPECT_FLOAT_EQ(Value(), -0.9f);
}

TEST(MotionKinds, TheMoveTestRejectsEverythingOnceItsBudgetIsUsedUp)
{
    struct Case {
        int budget;
        int clipTest;
        float value;
        int form;
        float angle;
        bool accepted;
    };
    // The order of precedence shows in pairs of rows. An empty budget beats the stop marker, the
    // marker accepts 9.0 although the bounds are 0 to 1, and clip test 2 accepts the angle 0.5
    // that the second form refuses.
    const Case cases[] = {
        {0, 1, 0.5f, 1, 0.0f, false},   // budget used up: even a stop marker
        {5, 1, 9.0f, 1, 0.0f, true},    // the clip's stop marker
        {5, 0, 0.5f, 1, 0.0f, true},    // within the bounds
        {5, 0, 1.5f, 1, 0.0f, false},   // outside
        {5, 0, 0.5f, 2, 0.5f, false},   // second form: facing too far off
        {5, 0, 0.5f, 2, 0.15f, true},
        {5, 2, 0.5f, 2, 0.5f, true},    // the clip's own test
    };
    for (const Case& c : cases) {
        MotionState s;
        s.stepBudget = c.budget;
        s.clipTest = c.clipTest;
        s.candidateValue = c.value;
        s.lowerBound = 0.0f;
        s.upperBound = 1.0f;
        s.moveTestForm = c.form;
        s.candidateAngle = c.angle;
        // With a facing of 0 the candidate angle is itself the deviation, so the limit lies
        // between 0.15 and 0.5.
        s.facing = 0.0f;
        EXPECT_EQ(MoveTest(s), c.accepted) << &c - cases;
    }
    // The given budget of 3 applies from 99 to 109, both ends included; just outside, the fixed
    // 1000000 replaces it.
    EXPECT_EQ(MoveTestBudget(98, 3), 1000000);
    EXPECT_EQ(MoveTestBudget(99, 3), 3);
    EXPECT_EQ(MoveTestBudget(109, 3), 3);
    EXPECT_EQ(MoveTestBudget(110, 3), 1000000);
}

TEST(MotionKinds, RequestedSpeedByTheSpeedFactorAndTopSpeed)
{
    AnimManager manager;
    CServerSidePlan* plan = CServerSidePlan::Create();
    ASSERT_NE(plan, nullptr);
    plan->speedFactor = 0.5f;
    // Without parameter 50 the speed is the plain product, 0.5 * 8 = 4.
    EXPECT_FLOAT_EQ(RequestedSpeed(*plan, 8.0f), 4.0f);
    plan->SetParam(50, 1);
    // With the parameter set the factor is no longer a plain multiplier: 0.5 now gives 5 instead
    // of 4, 0.81 already gives the full 8, 1.01 gives 8 * 1.03 = 8.24, and 0.1 gives a standstill.
    for (auto [x, speed] : {std::pair{1.01f, 8.24f}, {0.81f, 8.0f}, {0.5f, 5.0f}, {0.1f, 0.0f}}) {
        plan->speedFactor = x;
        EXPECT_FLOAT_EQ(RequestedSpeed(*plan, 8.0f), speed) << x;
    }
}

}  // namespace
