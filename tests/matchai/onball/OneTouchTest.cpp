/*
 * Checks when a one-touch action expects its touch, when it commits or gives up, and when it
 * launches the ball. The actions hold real motion plan objects, but questions to a plan are
 * answered from the table g_Answers through function pointers installed by the fixture. Tests set
 * that table and the match clock, then call TimeToTouch, Step or Kick directly. The table is
 * shared, so it is reset in SetUp and between cases.
 */
#include "matchai/onball/PaOneTime.h"

#include "anim/ServerSidePlan.h"
#include "match/AiWorldFixture.h"

#include <gtest/gtest.h>

namespace {

using Plan = MotionUnit::CServerSidePlan;

// What the test's motion plan answers: per query type a value, or no answer.
struct Answers {
    bool running = false;
    // Indexed by query type, as is the value array; a type whose entry is false counts as
    // unanswered whatever its value holds.
    bool has[16] = {};
    float value[16] = {};
    int flag11 = 0;
};
// Global because the fakes are plain functions without state of their own, reached only through
// pointers.
Answers g_Answers;

// Ignores which plan is asked. A type outside 0 to 15 is treated as unanswered, which keeps the
// index in range, and without an answer the caller's output is left untouched.
bool FakeFloat(const Plan*, int type, float* out)
{
    if (type < 0 || type >= 16 || !g_Answers.has[type]) {
        return false;
    }
    *out = g_Answers.value[type];
    return true;
}
// No test sets flag11, so at present each flag query gets 0.
int FakeFlag(const Plan*, int type) { return type == 11 ? g_Answers.flag11 : 0; }
bool FakeRunning(const Plan*) { return g_Answers.running; }
const PaOneTime::PlanAnswers kFake{FakeFloat, FakeFlag, FakeRunning};

// A one-touch action that counts its launches.
class CountingTouch : public PaOneTime {
public:
    explicit CountingTouch(AiCharacter* owner) : PaOneTime(owner) {}
    // Replaces the real launch, so Kick can be tested by count alone.
    void LaunchBall() override { ++launches; }
    int launches = 0;
};

class OneTouch : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        aiworld::WorldTest::SetUp();
        g_Answers = Answers{};
        // Only the address is handed over, which works because kFake has static storage. TearDown
        // installs null again, so the fake answers stay within this fixture.
        PaOneTime::InstallPlanAnswers(&kFake);
        player = game->teams[0]->players[6];
    }
    void TearDown() override
    {
        PaOneTime::InstallPlanAnswers(nullptr);
        aiworld::WorldTest::TearDown();
    }
    // Gives the action a motion plan of its own.
    static void GivePlan(PaOneTime& action)
    {
        Plan* plan = Plan::Create();
        // A fatal assertion in a helper leaves only the helper, so the calling test would run on
        // without a plan.
        ASSERT_NE(plan, nullptr);
        plan->owner = action.owner;
        action.SetPlan(plan);
    }

    AiPlayer* player = nullptr;
};

}  // namespace

TEST_F(OneTouch, TimeToTouchFromTheRunningPlanTheFallbackOrTheTimedContact)
{
    SetMatchTime(10.0f);
    struct Case {
        const char* what;
        bool plan, timed, committed, running;
        float q10, q8, q7, touchTime;  // -99: the query gives no answer
        float expected;
    };
    // The clock stands at 10. The fallback takes half the gap between answers 7 and 8, (1.0 - 0.2)
    // / 2 = 0.4, and a negative gap gives 0. With a touch time it is that time less answer 8: 10.7
    // - 10 - 0.2 = 0.5. An answer of -0.3 means the touch is overdue and gives 0, but exactly -1
    // means unknown and leads to the fallback.
    const Case cases[] = {
        {"timed, no plan", false, true, false, false, -99, -99, -99, 11.0f, 0.9f},
        {"no plan", false, false, false, false, -99, -99, -99, -1.0f, 0.0f},
        {"committed", true, false, true, true, 0.5f, -99, -99, -1.0f, 0.0f},
        {"running: queued time", true, false, false, true, 0.5f, -99, -99, -1.0f, 0.5f},
        {"running: no answer", true, false, false, true, -99, -99, -99, -1.0f, -1.0f},
        {"running: behind", true, false, false, true, -0.3f, -99, -99, -1.0f, 0.0f},
        {"running: unknown, fallback on touch time", true, false, false, true, -1.0f, 0.2f, -99, 10.7f, 0.5f},
        {"fallback: half the estimate", false, false, false, false, -99, 0.2f, 1.0f, -1.0f, 0.4f},
        {"fallback: no step end", true, false, false, false, -99, -1.0f, 1.0f, -1.0f, -1.0f},
        {"fallback: past the contact", true, false, false, false, -99, 0.5f, 0.1f, -1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        CountingTouch touch(player);
        // The row for half the estimate says it has no plan but does set answer 8, so it is given
        // one here all the same.
        if (c.plan || c.q8 != -99) {
            GivePlan(touch);
        }
        g_Answers = Answers{};
        g_Answers.running = c.running;
        const float q[] = {c.q10, c.q8, c.q7};
        const int types[] = {10, 8, 7};
        for (int i = 0; i < 3; ++i) {
            g_Answers.has[types[i]] = q[i] != -99;
            g_Answers.value[types[i]] = q[i];
        }
        if (c.timed) {
            touch.oneTimeFlags |= PaOneTime::kTimed;
        }
        if (c.committed) {
            // This row has the same answers as the one after it, so the lock alone turns 0.5 into
            // 0.
            touch.flags |= AiCharacterBehaviour::kLocked;
        }
        touch.touchTime = c.touchTime;
        EXPECT_NEAR(touch.TimeToTouch(), c.expected, 1e-5f) << c.what;
    }
}

TEST_F(OneTouch, ATimedContactEndsTwoFramesEarlyWithoutAPlanAndFourWithOne)
{
    const float frame = AiFrameTime();
    for (const bool withPlan : {false, true}) {
        SetMatchTime(20.0f);
        CountingTouch* touch = new CountingTouch(player);
        // The test's own reference keeps the action alive after Step ends it and the player lets
        // go; the Release at the end of the loop gives it back.
        touch->AddRef();
        if (withPlan) {
            GivePlan(*touch);
            g_Answers.running = true;
            g_Answers.has[10] = true;
        }
        touch->oneTimeFlags |= PaOneTime::kTimed;
        // The contact must still lie ahead, or there would be no approach to time.
        touch->oneTimeFlags &= ~PaOneTime::kContactOver;
        touch->touchTime = 21.0f;
        touch->Start();
        // With a plan its answer drives the test while the clock stays at 20: five frames left
        // goes on, four ends. Without one the clock does: three frames before 21 goes on, two
        // ends.
        const int early = withPlan ? 4 : 2;
        // One frame before the margin the action goes on; at it, it ends.
        if (withPlan) {
            g_Answers.value[10] = (early + 1) * frame;
        } else {
            SetMatchTime(21.0f - (early + 1) * frame);
        }
        EXPECT_EQ(touch->Step(), 1) << withPlan;
        EXPECT_EQ(player->action, touch) << withPlan;
        if (withPlan) {
            g_Answers.value[10] = early * frame;
        } else {
            SetMatchTime(21.0f - early * frame);
        }
        EXPECT_EQ(touch->Step(), 0) << withPlan;
        EXPECT_EQ(player->action, nullptr) << withPlan;
        touch->Release();
        g_Answers = Answers{};
    }
}

// A plan that cannot tell the time to the touch leaves the touch time to end
// a timed approach; an untimed touch long past its time is given up. Either
// way the player does not stand waiting for a ball that will not come.
TEST_F(OneTouch, ATouchThatCannotComeIsEndedByTheClock)
{
    const float frame = AiFrameTime();
    for (const bool timed : {true, false}) {
        SetMatchTime(30.0f);
        CountingTouch* touch = new CountingTouch(player);
        touch->AddRef();
        GivePlan(*touch);
        g_Answers = Answers{};
        g_Answers.running = true;  // running, but no answer to the time query
        if (timed) {
            touch->oneTimeFlags |= PaOneTime::kTimed;
        }
        touch->oneTimeFlags &= ~PaOneTime::kContactOver;
        touch->touchTime = 31.0f;
        touch->Start();
        // The timed action ends two frames before the touch time, as it does without a plan. The
        // untimed one is allowed kLateTouch beyond it, and the extra frame puts the clock clearly
        // past that limit. Two frames earlier, which is one frame inside the limit, it must still
        // go on.
        const float end = timed ? 31.0f - 2.0f * frame : 31.0f + PaOneTime::kLateTouch + frame;
        SetMatchTime(end - 2.0f * frame);
        EXPECT_EQ(touch->Step(), 1) << timed;
        EXPECT_EQ(player->action, touch) << timed;
        SetMatchTime(end);
        EXPECT_EQ(touch->Step(), 0) << timed;
        EXPECT_EQ(player->action, nullptr) << timed;
        touch->Release();
    }
    g_Answers = Answers{};
}

TEST_F(OneTouch, CommittedOnItsFirstStepWhenThePlayerHadTheBall)
{
    for (const bool hadBall : {true, false}) {
        CountingTouch touch(player);
        // Set or cleared explicitly, so the result does not hang on what the constructor chose.
        touch.oneTimeFlags = hadBall ? (touch.oneTimeFlags & ~PaOneTime::kNotPossessor)
                                     : (touch.oneTimeFlags | PaOneTime::kNotPossessor);
        // Having had the ball is not enough by itself: the commitment comes with the first Step.
        EXPECT_FALSE(touch.IsCommitted());
        touch.Step();
        EXPECT_EQ(touch.IsCommitted(), hadBall) << hadBall;
        EXPECT_EQ(touch.IsInterruptible(), hadBall ? 0 : 1) << hadBall;
    }
}

TEST_F(OneTouch, CanReachAtSpeedAtTheMarginAndNeverAtANegativeSpeed)
{
    CountingTouch touch(player);
    const float top = touch.TopSpeed();
    ASSERT_GT(top, 0.0f);
    struct Case {
        float factor;
        float required;
        bool expected;
    };
    // The margin is about two percent over the top speed times the factor. At factor 1.0 a demand
    // of 1.02 times top passes and 1.02102 fails; at 1.03, 1.05 passes and 1.05105 fails. The huge
    // 9e20 passes although no player could run it, so it is not compared like an ordinary speed.
    const Case cases[] = {
        {1.0f, top * 1.02f, true},           {1.0f, top * 1.02f * 1.001f, false},
        {1.03f, top * 1.05f, true},          {1.03f, top * 1.05f * 1.001f, false},
        {1.0f, -0.1f, false},                {1.0f, 9e20f, true},
    };
    for (const Case& c : cases) {
        touch.speedFactor = c.factor;
        EXPECT_EQ(touch.CanReachAtSpeed(c.required), c.expected) << c.factor << " " << c.required;
    }
    // A fixed contact is always in reach, but a negative speed still not.
    touch.oneTimeFlags |= PaOneTime::kFixedContact;
    EXPECT_TRUE(touch.CanReachAtSpeed(top * 5.0f));
    EXPECT_FALSE(touch.CanReachAtSpeed(-1.0f));
}

TEST_F(OneTouch, KickLaunchesOnceAndEndsTheContact)
{
    CountingTouch touch(player);
    touch.oneTimeFlags &= ~PaOneTime::kContactOver;
    touch.Kick();
    // The second call finds the kick already made and must not launch the ball again.
    touch.Kick();
    EXPECT_EQ(touch.launches, 1);
    EXPECT_NE(touch.oneTimeFlags & PaOneTime::kKicked, 0u);
    EXPECT_NE(touch.oneTimeFlags & PaOneTime::kContactOver, 0u);
    // Without a ball contact the kick finishes without launching.
    CountingTouch dummy(player);
    dummy.oneTimeFlags |= PaOneTime::kNoContact;
    dummy.Kick();
    EXPECT_EQ(dummy.launches, 0);
    EXPECT_NE(dummy.oneTimeFlags & PaOneTime::kContactOver, 0u);
}

TEST_F(OneTouch, PlainKickKindsNeverUseTheScriptedReplan)
{
    for (int kind = 0; kind <= 8; ++kind) {
        CountingTouch touch(player);
        touch.SetKind(kind);
        // Kinds 2, 7 and 8 are the scripted ones; for them only the flag is checked.
        const bool plain = kind != 2 && kind != 7 && kind != 8;
        EXPECT_EQ((touch.oneTimeFlags & PaOneTime::kScriptedKind) == 0, plain) << kind;
        if (plain) {
            // Asking a plain kind for a scripted contact must be refused cleanly: the result is 0,
            // with no interception stored and the contact not marked as planned.
            touch.oneTimeFlags |= PaOneTime::kScriptedOnly;
            EXPECT_EQ(touch.PlanBallContact(0), 0) << kind;
            EXPECT_EQ(touch.interception, nullptr) << kind;
            EXPECT_EQ(touch.oneTimeFlags & PaOneTime::kContactPlanned, 0u) << kind;
        }
    }
}
