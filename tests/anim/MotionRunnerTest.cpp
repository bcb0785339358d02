// The running chain: merging a plan's chain in at a time, open-ended
// motions kept, the first motion of an empty runner, and moving on.
#include "anim/MotionRunner.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A motion that finishes when told and notes its deletion.
struct TestMotion : MotionBase {
    // A negative end time, the default, makes the motion open-ended. The log is only pointed at,
    // so it has to outlive the motion.
    explicit TestMotion(std::vector<int>* deleted, int id, float end = -1.0f) : log(deleted), name(id)
    {
        endTime = end;
    }
    ~TestMotion() override { log->push_back(name); }
    int Kind() const override { return kSingleClip; }
    // The test sets done by hand, and the runner finds the motion finished the next time it asks.
    int IsFinished() override { return done; }
    std::vector<int>* log;
    int name;
    int done = 0;
};

class Chain : public ::testing::Test {
protected:
    // Allocated with new and owned by nobody until it is appended to a chain; Insert then hands it
    // on to the runner.
    TestMotion* Motion(int id, float end = -1.0f) { return new TestMotion(&deleted, id, end); }

    // The runner playing a then b.
    void Start(TestMotion* a, TestMotion* b = nullptr)
    {
        MotionChain c;
        c.Append(a);
        if (b != nullptr) c.Append(b);
        // A time of -1 appends. A failed ASSERT leaves only this helper, so the test that called
        // it goes on.
        ASSERT_TRUE(runner.Insert(c, 0, -1.0f));
    }

    // The ids in playing order. The cast holds because the tests put only TestMotion objects in
    // the runner.
    std::vector<int> Order() const
    {
        std::vector<int> out;
        for (const MotionBase* m = runner.first; m != nullptr; m = m->chained) {
            out.push_back(static_cast<const TestMotion*>(m)->name);
        }
        return out;
    }

    // Declared before the runner and so destroyed after it: a motion deleted while the runner goes
    // can still write its id here.
    std::vector<int> deleted;
    MotionRunner runner;
};

TEST_F(Chain, AppendingToAnEmptyRunnerMakesOneCurrentMotion)
{
    TestMotion* a = Motion(1);
    Start(a);
    EXPECT_EQ(runner.Current(), a);
    EXPECT_EQ(runner.count, 1);
    EXPECT_EQ(runner.last, a);
    EXPECT_EQ(a->plan, &runner);
    EXPECT_EQ(runner.motionState, 3);
}

TEST_F(Chain, InsertingBelowOneFrameReplacesAtOnce)
{
    Start(Motion(1, 2.0f), Motion(2));
    runner.timeSpent = 0.7f;
    MotionChain c;
    TestMotion* n = Motion(3);
    c.Append(n);
    // At 0.01 s there is no time left for the old motions. Both are deleted in order, and the time
    // spent restarts at 0 instead of keeping 0.7.
    EXPECT_TRUE(runner.Insert(c, 0, 0.01f));
    EXPECT_EQ(Order(), (std::vector<int>{3}));
    EXPECT_EQ(deleted, (std::vector<int>{1, 2}));
    EXPECT_EQ(runner.count, 1);
    EXPECT_EQ(runner.timeSpent, 0.0f);
    EXPECT_EQ(n->plan, &runner);
    // The caller's chain is emptied, so each motion has one owner.
    EXPECT_EQ(c.first, nullptr);
}

// The time of insertion counts from now: with 0.5 already spent, t = 0.3 ends the first motion at
// 0.8. An open-ended motion keeps its -1, and in both cases the old successor is deleted and
// replaced.
TEST_F(Chain, InsertLinksAfterTheMotionPlayingThenAndNeverCutsAnOpenOneShort)
{
    struct Case {
        const char* name;
        float firstEnd;
        int mode;
        float t;
        float expectedEnd;
    };
    const Case cases[] = {
        {"timed, cut at t after the time spent", 2.0f, 0, 0.3f, 0.8f},
        {"with a mode", 2.0f, 1, 0.3f, 0.8f},
        {"open-ended", -1.0f, 0, 0.3f, -1.0f},
        {"open-ended with a mode", -1.0f, 1, 0.3f, -1.0f},
    };
    for (const Case& c : cases) {
        deleted.clear();
        runner.DeleteAll();
        // Drops the ids that DeleteAll has just logged, so the check below sees only what Insert
        // deletes.
        deleted.clear();
        TestMotion* a = Motion(1, c.firstEnd);
        Start(a, Motion(2));
        runner.timeSpent = 0.5f;
        MotionChain chain;
        chain.Append(Motion(3));
        EXPECT_TRUE(runner.Insert(chain, c.mode, c.t)) << c.name;
        EXPECT_EQ(Order(), (std::vector<int>{1, 3})) << c.name;
        EXPECT_EQ(deleted, (std::vector<int>{2})) << c.name;  // the old successor
        EXPECT_NEAR(a->endTime, c.expectedEnd, 1e-5) << c.name;
        EXPECT_EQ(runner.count, 2) << c.name;
    }
    // Past the first motion's end: the one playing then is cut.
    runner.DeleteAll();
    deleted.clear();
    // The first motion ends at 0.5, so t = 0.8 falls 0.3 into this one. Its end time counts from
    // its own start and is cut from 1.0 to 0.3, while the first motion is left alone.
    TestMotion* b = Motion(2, 1.0f);
    Start(Motion(1, 0.5f), b);
    MotionChain chain;
    chain.Append(Motion(3));
    EXPECT_TRUE(runner.Insert(chain, 0, 0.8f));
    EXPECT_EQ(Order(), (std::vector<int>{1, 2, 3}));
    EXPECT_NEAR(b->endTime, 0.3f, 1e-5);
}

TEST_F(Chain, AppendAndRefusedTimes)
{
    Start(Motion(1, 2.0f));
    MotionChain chain;
    chain.Append(Motion(2));
    chain.Append(Motion(3));
    EXPECT_TRUE(runner.Insert(chain, 0, -1.0f));
    EXPECT_EQ(Order(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(runner.count, 3);
    EXPECT_EQ(chain.count, 0);

    MotionChain refused;
    TestMotion* x = Motion(4);
    refused.Append(x);
    // -0.5 is neither the append value -1 nor a time from now on. Insert answers false and changes
    // neither chain, so the caller still owns the motion and deletes it below.
    EXPECT_FALSE(runner.Insert(refused, 0, -0.5f));
    EXPECT_EQ(refused.first, x);  // still the caller's
    EXPECT_EQ(Order(), (std::vector<int>{1, 2, 3}));
    refused.DeleteAll();
}

TEST_F(Chain, NextMotionAnswersRunningLastOrMovedOn)
{
    TestMotion* a = Motion(1);
    TestMotion* b = Motion(2);
    Start(a, b);
    runner.timeSpent = 0.4f;
    // 0 means the current motion is still running, and nothing moves.
    EXPECT_EQ(runner.NextMotion(), 0);
    a->done = 1;
    // 1 means the runner moved on: the finished motion is deleted, its successor becomes current
    // and the time spent starts again at 0.
    EXPECT_EQ(runner.NextMotion(), 1);
    EXPECT_EQ(runner.Current(), b);
    EXPECT_EQ(runner.count, 1);
    EXPECT_EQ(runner.timeSpent, 0.0f);
    EXPECT_EQ(deleted, (std::vector<int>{1}));
    EXPECT_EQ(b->plan, &runner);
    b->done = 1;
    // 2 means the last motion has finished. It stays current and is not deleted, so the runner
    // still has a motion to play.
    EXPECT_EQ(runner.NextMotion(), 2);
    EXPECT_EQ(runner.Current(), b);
}

TEST_F(Chain, TheVelocityIsLimitedAlongTheConstraintDirection)
{
    // Only the part of the velocity along the direction is limited, and the length of the
    // direction does not count. For (3, 4) with direction (2, 0) and limit 1, the part along it is
    // 3 and is cut to 1, leaving (1, 4). A part of -3 is already below the limit and stays.
    const struct {
        const char* name;
        float vx, vy, cx, cy, limit;
        float ex, ey;
    } cases[] = {
        {"removed along the direction", 3.0f, 4.0f, 1.0f, 0.0f, 0.0f, 0.0f, 4.0f},
        {"limited to 1 m/s", 3.0f, 4.0f, 2.0f, 0.0f, 1.0f, 1.0f, 4.0f},
        {"within the limit", 0.5f, 4.0f, 1.0f, 0.0f, 1.0f, 0.5f, 4.0f},
        {"against the direction", -3.0f, 4.0f, 1.0f, 0.0f, 0.0f, -3.0f, 4.0f},
        {"along a diagonal", 2.0f, 2.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        runner.target = PolarVec2::Cartesian(c.cx, c.cy);
        runner.constraintLimit = c.limit;
        runner.record.velocity = PolarVec2::Cartesian(c.vx, c.vy);
        runner.ConstrainVelocity();
        EXPECT_NEAR(runner.record.velocity.x, c.ex, 1e-5f) << c.name;
        EXPECT_NEAR(runner.record.velocity.y, c.ey, 1e-5f) << c.name;
    }
    // Without a constraint direction nothing changes.
    runner.target = PolarVec2();
    runner.record.velocity = PolarVec2::Cartesian(3.0f, 4.0f);
    runner.ConstrainVelocity();
    EXPECT_FLOAT_EQ(runner.record.velocity.x, 3.0f);
}

// Steer keeps the facing a unit vector: the same answer for a facing seen
// before, a fresh one for a facing turned since (or for one given in polar
// form with the same x).
TEST_F(Chain, SteerMakesEachFacingAUnitVector)
{
    Start(Motion(1));
    // The expected result, worked out on a copy: the angle is read from the completed vector, the
    // length set to 1, and x and y filled in again. (3, 4) becomes about (0.6, 0.8). The checks
    // below are exact, so these steps must round just as Steer does.
    auto unit = [](PolarVec2 d) {
        d.Complete();
        d.SetPolar(1.0f, d.Angle());
        d.Complete();
        return d;
    };
    PolarVec2 polar;
    polar.SetPolar(2.0f, 0.25f);
    // The order matters: the second facing repeats the first at once, and the last returns to it
    // after two others.
    const PolarVec2 facings[] = {PolarVec2::Cartesian(3.0f, 4.0f), PolarVec2::Cartesian(3.0f, 4.0f),
                                 PolarVec2::Cartesian(-1.0f, 0.5f), polar, PolarVec2::Cartesian(3.0f, 4.0f)};
    for (const PolarVec2& f : facings) {
        runner.record.direction = f;
        runner.Steer();
        const PolarVec2 want = unit(f);
        EXPECT_EQ(runner.record.direction.x, want.x);
        EXPECT_EQ(runner.record.direction.y, want.y);
        EXPECT_EQ(runner.record.direction.Angle(), want.Angle());
        // Steering again leaves a unit facing as a further pass would make it.
        const PolarVec2 again = unit(runner.record.direction);
        // Normalising a unit vector again can change its last bits, so this pass is compared with
        // its own expected value and not with the first one.
        runner.Steer();
        EXPECT_EQ(runner.record.direction.x, again.x);
        EXPECT_EQ(runner.record.direction.y, again.y);
    }
}

}  // namespace
