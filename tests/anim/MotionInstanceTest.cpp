// Motion instances: how a single clip and a steered sequence end, how far
// Sample steps, the sequences' speed and turn rules, the turning circle,
// when a sequence's query chooses again and when a step is done.
#include "ClipBuilder.h"
#include "anim/AnimManager.h"
#include "anim/ChunkRecord.h"
#include "anim/ClipPlayer.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "anim/IAL0_Card.h"
#include "anim/MotionEntry.h"
#include "anim/MotionInstance.h"
#include "anim/MotionParamType.h"
#include "anim/MotionQuery.h"
#include "anim/MotionRunner.h"
#include "anim/SelectAnim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>

namespace {

namespace AP = DataFormat::AnimPack;
using MotionUnit::CParamIdList;
using MotionUnit::CSelectAnim;

// One second (51 frames at 50 a second) of a root that moves x and z
// centimetres a frame along the clip's axes.
cliptest::Bytes RootWalk(float x, float z)
{
    cliptest::Clip desc;
    desc.frames = 51;
    desc.everyFrame = true;
    desc.translationMask = 0x1;
    for (int f = 0; f < 51; ++f) {
        const float n = static_cast<float>(f);
        desc.keys.push_back(cliptest::Key{{}, {{x * n, 0.0f, z * n}}});
    }
    return cliptest::Build(desc);
}

class MotionInstances : public ::testing::Test {
protected:
    void SetUp() override { MotionParamType::InitTable(); }

    // A motion bound to the runner, playing a selection of `clip`.
    template <class T>
    T* Make(const MotionClip* clip = nullptr)
    {
        T* m = T::Create();
        EXPECT_NE(m, nullptr);
        m->BindToPlan(&runner);
        if (clip != nullptr) {
            entry.clip = const_cast<MotionClip*>(clip);
            CSelectAnim* s = CSelectAnim::Create();
            s->entry = &entry;
            m->SetSelection(s);
        }
        made.Append(m);
        return m;
    }

    // A motion bound to the runner playing a one-second clip of the
    // animation on a single-clip player (the test deletes the player).
    MotionObject* PlayClip(MotionClip& clip, const IAL0_Animation& animation)
    {
        clip.animation = &animation;
        clip.duration = 1.0f;
        MotionObject* m = Make<MotionObject>(&clip);
        m->selection->player = SingleClipPlayer::Create(clip, false);
        return m;
    }

    AnimManager manager;
    MotionRunner runner;
    MotionEntry entry;
    MotionChain made;  // deletes what the tests made
};

TEST_F(MotionInstances, ATimedMotionFinishesAtItsEndTimeAndStaysFinished)
{
    MotionObject* m = Make<MotionObject>();
    m->SetEndRule(0);
    m->endTime = 2.0f;
    runner.timeSpent = 1.98f;
    EXPECT_EQ(m->IsFinished(), 0);
    runner.timeSpent = 2.0f;
    EXPECT_EQ(m->IsFinished(), 1);
    runner.timeSpent = 0.5f;  // a rewind
    EXPECT_EQ(m->IsFinished(), 1);
}

TEST_F(MotionInstances, AClipThatGoesOnNeverFinishesByItsLength)
{
    MotionClip looping;
    looping.duration = 1.0f;
    looping.exitTime = 1.0f;
    looping.playsOnce = false;
    MotionObject* m = Make<MotionObject>(&looping);
    runner.timeSpent = 100.0f;
    EXPECT_EQ(m->IsFinished(), 0);
    m->Finish();
    EXPECT_EQ(m->IsFinished(), 1);
    EXPECT_EQ(m->endTime, 100.0f);

    MotionClip once = looping;
    once.playsOnce = true;
    MotionObject* n = Make<MotionObject>(&once);
    runner.timeSpent = 0.98f;
    EXPECT_EQ(n->IsFinished(), 0);
    runner.timeSpent = 1.0f;
    EXPECT_EQ(n->IsFinished(), 1);
}

TEST_F(MotionInstances, SampleStepsWholeFramesAndAtMostAMinute)
{
    MotionObject* m = Make<MotionObject>();
    const struct {
        float time;
        int frames;
    } cases[] = {{0.1f, 5}, {0.019f, 0}, {1.0f, 50}, {-3.0f, 0}, {60.0f, 3000}, {1e9f, 3000}, {INFINITY, 3000}};
    for (const auto& c : cases) {
        PolarVec2 p, d;
        float a = 0.0f, b = 0.0f;
        EXPECT_EQ(m->Sample(&p, &d, &a, &b, c.time), c.frames) << c.time;
    }
}

TEST_F(MotionInstances, RootMotionTurnsTheClipsCentimetresIntoMetresAlongTheHeading)
{
    // One second of a root walking 2 m/s forward (clip z, in centimetres).
    IAL0_CreatePools();
    const cliptest::Bytes bytes = RootWalk(0.0f, 4.0f);
    IAL0_Animation animation;
    ASSERT_TRUE(animation.InitFromRecord(ChunkRecord::At(bytes.data(), bytes.size())));
    MotionClip clip;
    MotionObject* m = PlayClip(clip, animation);
    auto* player = static_cast<SingleClipPlayer*>(m->selection->player);
    ASSERT_NE(player, nullptr);
    // At (1, 2) heading along the second ground axis.
    runner.record.position = PolarVec2::Cartesian(1.0f, 2.0f);
    runner.record.direction = PolarVec2::Cartesian(0.0f, 1.0f);
    PolarVec2 p, d;
    EXPECT_EQ(m->Sample(&p, &d, nullptr, nullptr, 0.1f), 5);
    p.Complete();
    EXPECT_NEAR(p.x, 1.0f, 1e-4f);
    EXPECT_NEAR(p.y, 2.2f, 1e-4f);
    m->selection->player = nullptr;

    // An impact's travel counts 1.5 times up to its scale end at 0.05 s:
    // the first two frames of 4 cm each, then the clip's own.
    MotionUnit::CSelectAnimImpact* impact = MotionUnit::CSelectAnimImpact::Create();
    ASSERT_NE(impact, nullptr);
    impact->entry = &entry;
    impact->player = player;
    impact->rootFactor = 1.5f;
    impact->scaleEnd = 0.05f;
    m->SetSelection(impact);
    EXPECT_EQ(m->Sample(&p, &d, nullptr, nullptr, 0.1f), 5);
    p.Complete();
    EXPECT_NEAR(p.y, 2.0f + 2 * 0.06f + 3 * 0.04f, 1e-4f);
    // Past the scale end it travels as the clip does.
    runner.timeSpent = 0.06f;
    EXPECT_EQ(m->Sample(&p, &d, nullptr, nullptr, 0.1f), 5);
    p.Complete();
    EXPECT_NEAR(p.y, 2.2f, 1e-4f);
    impact->player = nullptr;
    delete player;
}

TEST_F(MotionInstances, TheRunnersRootTravelSamplesACardAfreshWhenItsClipOrMirroringChanged)
{
    // The running motion reads a card's translation where its last frame's
    // travel ended; one whose clip or mirroring changed since is sampled
    // again, and a facing turned since turns the travel anew. Roots walking
    // 4 and 8 cm a frame along both clip axes.
    IAL0_CreatePools();
    const cliptest::Bytes slowBytes = RootWalk(4.0f, 4.0f), fastBytes = RootWalk(8.0f, 8.0f);
    IAL0_Animation slow, fast;
    ASSERT_TRUE(slow.InitFromRecord(ChunkRecord::At(slowBytes.data(), slowBytes.size())));
    ASSERT_TRUE(fast.InitFromRecord(ChunkRecord::At(fastBytes.data(), fastBytes.size())));
    MotionClip clip;
    MotionObject* m = PlayClip(clip, slow);
    auto* player = static_cast<SingleClipPlayer*>(m->selection->player);
    ASSERT_NE(player, nullptr);
    // Frame by frame (20 ms of card time); the ground pair is (clip z, clip x).
    struct Case {
        const char* what;
        const IAL0_Animation* animation;
        std::uint32_t mirrored;
        PolarVec2 facing;
        float x, y;
    };
    const PolarVec2 alongX = PolarVec2::Cartesian(1.0f, 0.0f);
    const Case cases[] = {
        {"the first frame", &slow, 0, alongX, 0.04f, 0.04f},
        {"the same clip on", &slow, 0, alongX, 0.04f, 0.04f},
        {"another clip", &fast, 0, alongX, 0.08f, 0.08f},
        {"mirrored", &fast, 1, alongX, 0.08f, -0.08f},
        {"turned a quarter", &slow, 0, PolarVec2::Cartesian(0.0f, 1.0f), -0.04f, 0.04f},
        {"turned back", &slow, 0, alongX, 0.04f, 0.04f},
        {"no facing", &slow, 0, PolarVec2::Cartesian(0.0f, 0.0f), 0.04f, 0.04f},
    };
    float time = 100.0f;
    for (const Case& c : cases) {
        player->card->animation = c.animation;
        player->card->mirrored = c.mirrored;
        player->card->time = time;
        time += 20.0f;
        runner.record.direction = c.facing;
        runner.record.position = PolarVec2::Cartesian(0.0f, 0.0f);
        m->ApplyRootMotion(m->selection, runner.record, 0.0f);
        EXPECT_NEAR(runner.record.position.x, c.x, 1e-4f) << c.what;
        EXPECT_NEAR(runner.record.position.y, c.y, 1e-4f) << c.what;
    }
    m->selection->player = nullptr;
    delete player;
}

TEST_F(MotionInstances, ContactWindowsRunUpToTheClipsFirstTwoContacts)
{
    // A one-off clip of 2 s at 50 frames a second: a foot plant, contacts at
    // frames 25 and 60 (values 3 and 7), a third at 80; played at half speed.
    IAL0_CreatePools();
    cliptest::Clip desc;
    desc.frames = 101;
    desc.looping = 0;
    desc.events = {{AP::kFootPlantEventId,
                    {{10, AP::kFootPlantLeft + 0, 0.0f},  // kind 0: no contact
                     {25, AP::kKickEventKind, 3.0f},
                     {60, AP::kCatchEventKind, 7.0f},
                     {80, AP::kReleaseEventKind, 9.0f}}}};
    const cliptest::Bytes bytes = cliptest::Build(desc);
    IAL0_Animation animation;
    ASSERT_TRUE(animation.InitFromRecord(ChunkRecord::At(bytes.data(), bytes.size())));
    MotionClip clip;
    clip.animation = &animation;
    clip.duration = 2.0f;
    clip.playsOnce = true;
    SingleClipPlayer* player = SingleClipPlayer::Create(clip, false);
    ASSERT_NE(player, nullptr);
    player->speedFactor = 2.0f;
    MotionObject* m = Make<MotionObject>(&clip);
    m->selection->player = player;
    runner.Insert(made, 0, -1.0f);
    struct Case {
        float planTime;
        int answer;
        float value, time;
    };
    const Case cases[] = {{0.0f, 1, 3.0f, 1.0f}, {1.0f, 1, 3.0f, 1.0f}, {1.5f, 1, 7.0f, 2.4f},
                          {2.4f, 1, 7.0f, 2.4f}, {2.5f, 0, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        runner.timeSpent = c.planTime;
        float value = 0.0f, time = 0.0f;
        EXPECT_EQ(m->ContactRange(&value, &time), c.answer) << c.planTime;
        EXPECT_FLOAT_EQ(value, c.value) << c.planTime;
        EXPECT_FLOAT_EQ(time, c.time) << c.planTime;
        // The runner keeps the window's value as its contact value.
        runner.Steer();
        EXPECT_FLOAT_EQ(runner.contactValue, c.value) << c.planTime;
    }
    // A looping clip has no contact windows.
    clip.playsOnce = false;
    runner.timeSpent = 0.5f;
    EXPECT_EQ(m->ContactRange(nullptr, nullptr), 0);
    m->selection->player = nullptr;
    delete player;
}

TEST_F(MotionInstances, SequenceInitTakesItsToleranceAndEndFromTheFlags)
{
    const PolarVec2 zero = PolarVec2::Cartesian(0.0f, 0.0f);
    const struct {
        std::uint32_t flags;
        float tolerance, end;
        std::uint32_t added;
    } cases[] = {
        {MotionBase::kTimedEnd, 1.2f, 3.0f, 3},
        {0, 0.1f, -1.0f, 1},
        {MotionBase::kEndWhenArrived, 0.1f, 3.0f, 1},
        {MotionBase::kSteerToTarget | MotionBase::kStopAtTarget, 0.1f, -1.0f, 1},
    };
    for (const auto& c : cases) {
        MotionSequence* s = Make<MotionSequence>();
        s->Init(c.flags, zero, zero, zero, 3.0f, 4.0f);
        EXPECT_FLOAT_EQ(s->tolerance, c.tolerance) << c.flags;
        EXPECT_FLOAT_EQ(s->endTime, c.end) << c.flags;
        EXPECT_EQ(s->flags, c.flags | c.added) << c.flags;
    }
}

TEST_F(MotionInstances, SpeedRules)
{
    MotionSequence* s = Make<MotionSequence>();
    s->steering.desiredSpeed = 6.0f;
    s->steering.deceleration = 4.0f;
    s->steering.stopSpeed = 0.0f;
    s->steering.minSpeed = 1.0f;
    s->steering.maxSpeed = 2.5f;
    s->targetInput = PolarVec2::Cartesian(3.0f, 0.0f);
    using S = MotionSequence;
    const struct {
        const char* name;
        S::SpeedRule rule;
        float t, d, v, speed;
    } cases[] = {
        {"desired", S::DesiredSpeed, 1.0f, 1.0f, 1.0f, 6.0f},
        {"time-driven", S::TimeDrivenSpeed, 1.0f, 4.9f, 2.0f, 5.0f},
        {"time-driven, too late", S::TimeDrivenSpeed, 0.05f, 4.9f, 2.0f, 2.0f},
        {"arrival by time, on time", S::ArrivalByTime, 2.0f, 10.0f, 4.95f, 4.95f},
        {"arrival by time, behind", S::ArrivalByTime, 2.5f, 10.0f, 3.0f, 6.0f},
        {"arrival by time, ahead", S::ArrivalByTime, 2.0f, 10.0f, 5.0f, 0.0f},
        // From 2 m/s at 4 m/s^2: 25 frames, 0.52 m.
        {"braking stop, far", S::BrakingStop, 0.0f, 5.0f, 2.0f, 6.0f},
        {"braking stop, near", S::BrakingStop, 0.0f, 0.5f, 2.0f, 0.0f},
        {"along a vector, accelerating", S::AlongVector, 0.0f, 0.0f, 2.0f, 2.5f},
        {"along a vector, slowing", S::AlongVector, 0.0f, 0.0f, 4.0f, 3.0f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(c.rule(*s, c.t, c.d, c.v), c.speed, 1e-4) << c.name;
    }
    EXPECT_NEAR(S::BrakingDistance(2.0f, 0.0f, 4.0f), 0.52f, 1e-5);
    s->steering.timeDrivenEnabled = false;
    EXPECT_FLOAT_EQ(S::TimeDrivenSpeed(*s, 1.0f, 4.9f, 2.0f), 6.0f);
}

TEST_F(MotionInstances, SpeedAndTurnStepsNeverPassTheirTarget)
{
    SteeringBlock b;
    b.acceleration = 8.0f;
    b.deceleration = 5.0f;
    b.lateralAcceleration = 20.0f;
    EXPECT_FLOAT_EQ(MotionSequence::SpeedStep(b, 0.0f, 5.0f), 0.16f);
    EXPECT_FLOAT_EQ(MotionSequence::SpeedStep(b, 0.0f, 0.1f), 0.1f);
    EXPECT_FLOAT_EQ(MotionSequence::SpeedStep(b, 5.0f, 0.0f), 4.9f);
    // At 10 m/s the heading turns by at most 20 / (50 x 10) = 0.04 rad.
    EXPECT_NEAR(MotionSequence::TurnStep(b, 0.0f, 1.0f, 10.0f), 0.04f, 1e-5);
    EXPECT_NEAR(MotionSequence::TurnStep(b, 0.0f, -1.0f, 10.0f), -0.04f, 1e-5);
    EXPECT_FLOAT_EQ(MotionSequence::TurnStep(b, 0.0f, 0.03f, 10.0f), 0.03f);
    // Across the wrap the short way round.
    EXPECT_NEAR(MotionSequence::TurnStep(b, 3.1f, -3.1f, 10.0f), wrappi(3.14f), 1e-3);
}

TEST_F(MotionInstances, TheTurningCircleTest)
{
    // 5 m/s at 20 m/s^2: diameter 2.5 m; the centre 1.25 m to the target's side.
    const struct {
        float dx, dy, heading, lateral;
        bool inside;
    } cases[] = {
        {0.0f, 1.25f, 0.0f, 20.0f, true},    // the centre on the left
        {0.0f, -1.0f, 0.0f, 20.0f, true},    // close on the right
        {10.0f, 0.0f, 0.0f, 20.0f, false},   // beyond 2f
        {4.9f, 0.0f, 0.0f, 20.0f, false},    // ahead, reachable
        {0.0f, 1.25f, 0.0f, 0.0f, false},    // no lateral acceleration: no test
        {1.25f, 0.0f, 1.5707964f, 20.0f, true},  // turned a quarter: the same on its right
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MotionSequence::TargetInsideTurningCircle(c.dx, c.dy, c.heading, 5.0f, c.lateral), c.inside)
            << c.dx << " " << c.dy << " " << c.heading;
    }
}

// Running at speed with the target close behind or beside him, a steered
// stop slows until it can turn to the point and gets there; held at speed it
// would circle the point or run off and never come back.
TEST_F(MotionInstances, ATargetInsideTheTurningCircleIsReachedNotCircled)
{
    const struct {
        const char* name;
        float tx, ty;  // the target from the start at the origin, running along +x
    } cases[] = {
        {"behind", -0.6f, 0.0f},
        {"beside", 0.0f, 0.7f},
        {"behind, to the side", -0.4f, -0.5f},
    };
    for (const auto& c : cases) {
        MotionSequence* s = Make<MotionSequence>();
        runner.record.position = PolarVec2::Cartesian(0.0f, 0.0f);
        runner.record.velocity = PolarVec2::Cartesian(6.0f, 0.0f);
        runner.record.direction = PolarVec2::Cartesian(1.0f, 0.0f);
        runner.record.position.Complete();
        runner.record.velocity.Complete();
        runner.record.direction.Complete();
        const PolarVec2 target = PolarVec2::Cartesian(c.tx, c.ty);
        s->Init(MotionBase::kSteerToTarget | MotionBase::kStopAtTarget, runner.record.position,
                runner.record.velocity, target, -1.0f, 6.0f);
        s->steering.desiredSpeed = 6.0f;
        s->steering.acceleration = 8.0f;
        s->steering.deceleration = 8.0f;
        s->steering.lateralAcceleration = 10.0f;
        s->steering.stopSpeed = 0.0f;
        float farthest = 0.0f;
        for (int frame = 0; frame < 250 && !s->Arrived(runner.record, nullptr); ++frame) {
            s->Steer(MotionBase::kFrame, runner.record);
            runner.record.position.Complete();
            farthest = std::max(farthest, std::hypot(runner.record.position.x - c.tx, runner.record.position.y - c.ty));
        }
        EXPECT_TRUE(s->Arrived(runner.record, nullptr)) << c.name;
        EXPECT_LT(std::hypot(runner.record.position.x - c.tx, runner.record.position.y - c.ty), 0.15f) << c.name;
        // Braking from 6 m/s at 8 m/s^2 takes 2.25 m: no loop much wider.
        EXPECT_LT(farthest, 4.0f) << c.name;
    }
}

int g_Reselects = 0;
bool CountReselect(CParamIdList&, MotionState&)
{
    ++g_Reselects;
    return true;
}

TEST_F(MotionInstances, ReQueryIsDueOnHoldTimeEventsOrAsking)
{
    CParamIdList::CreatePool();
    const struct {
        const char* name;
        int action;
        float held;
        std::uint32_t events, last;
        bool asked, due;
    } cases[] = {
        {"held, a run", 130, 0.6f, 0, 0, false, true},
        {"held, a stand", 21, 0.6f, 0, 0, false, false},
        {"held briefly", 130, 0.4f, 0, 0, false, false},
        {"event 0x10", 21, 0.0f, 0x10, 0x10, false, true},
        {"event 1 raised", 21, 0.0f, 0x01, 0, false, true},
        {"event 0x80 raised", 21, 0.0f, 0x80, 0, false, true},
        {"event 4 still up", 21, 0.0f, 0x04, 0x04, false, false},
        {"asked", 21, 0.0f, 0, 0, true, true},
        {"nothing", 130, 0.0f, 0, 0, false, false},
    };
    for (const auto& c : cases) {
        MotionSequence* s = Make<MotionSequence>();
        CParamIdList* q = CParamIdList::Create();
        ASSERT_NE(q, nullptr);
        q->Setup(1, nullptr, 0, 1.0f);
        q->Current().Init(0, c.action);
        q->reselect = CountReselect;
        s->steps[0].SetQuery(q);
        s->stepCount = 1;
        s->selectionHoldTime = c.held;
        s->events = c.events;
        s->lastEvents = c.last;
        s->reselectAsked = c.asked;
        s->queryHoldTime = 1.0f;
        g_Reselects = 0;
        EXPECT_EQ(s->ReQuery(), c.due) << c.name;
        EXPECT_EQ(g_Reselects, c.due ? 1 : 0) << c.name;
        if (c.due) {
            EXPECT_FLOAT_EQ(s->queryHoldTime, 0.175f) << c.name;
            EXPECT_EQ(s->selectionHoldTime, 0.0f) << c.name;
            EXPECT_EQ(s->events, 0u) << c.name;
        } else {
            EXPECT_FLOAT_EQ(s->queryHoldTime, 1.0f - 0.02f) << c.name;
        }
    }
}

TEST_F(MotionInstances, StepConditions)
{
    MotionClip once;
    once.duration = 1.0f;
    once.exitTime = 0.8f;
    once.playsOnce = true;
    const struct {
        const char* name;
        int kind, argument;
        float time, planTime, speed;
        std::uint8_t mustFace;
        bool done;
    } cases[] = {
        {"time reached", 1, 2, 1.0f, 1.0f, 0.0f, 0, true},
        {"time not reached", 1, 3, 1.0f, 0.98f, 0.0f, 0, false},
        {"facing", 1, 4, 0.0f, 0.0f, 0.0f, 1, true},
        {"not facing", 1, 4, 0.0f, 0.0f, 0.0f, 0, false},
        {"slow enough", 1, 5, 2.0f, 0.0f, 1.5f, 0, true},
        {"too fast", 1, 5, 2.0f, 0.0f, 2.5f, 0, false},
        {"down to the clip's speed", 1, 6, 0.0f, 0.0f, 1.505f, 0, true},
        {"above the clip's speed", 1, 6, 0.0f, 0.0f, 1.6f, 0, false},
        {"kind 2 time", 2, 2, 0.5f, 0.5f, 0.0f, 0, true},
        {"kind 2 other argument", 2, 5, 0.5f, 0.5f, 0.0f, 0, false},
        {"clip played out", 0, 1, 0.0f, 0.8f, 0.0f, 0, true},
        {"clip playing", 0, 1, 0.0f, 0.7f, 0.0f, 0, false},
        {"kind 0 time", 0, 2, 0.3f, 0.3f, 0.0f, 0, true},
    };
    for (const auto& c : cases) {
        MotionSequence* s = Make<MotionSequence>(&once);
        s->stepCount = 1;
        s->steps[0].conditionKind = c.kind;
        s->steps[0].conditionArgument = c.argument;
        s->steps[0].time = c.time;
        s->mustFace = c.mustFace;
        s->clipSpeeds[0] = 1.5f;
        runner.timeSpent = c.planTime;
        runner.record.velocity = PolarVec2::Cartesian(c.speed, 0.0f);
        EXPECT_EQ(s->StepCondition(), c.done) << c.name;
    }
}

TEST_F(MotionInstances, AStartOffsetLandsAlongTheChordOfTheTurnOnce)
{
    const struct {
        const char* name;
        float turn, shorten;
        float length, angle;  // of the offset that lands
    } cases[] = {
        {"straight", 0.0f, 0.0f, 2.0f, 0.0f},
        {"turning", 1.2f, 0.0f, 1.6f, -std::asin(0.6f)},
        {"turning, shortened", 1.2f, 0.1f, 1.5f, -std::asin(0.6f)},
    };
    for (const auto& c : cases) {
        MotionSequence* s = Make<MotionSequence>();
        runner.record.position = PolarVec2::Cartesian(1.0f, 1.0f);
        // An offset of 2 m along the first axis (angle 0).
        s->InitWithOffset(0, runner.record.position, runner.record.velocity, PolarVec2::Cartesian(9.0f, 1.0f), 0.0f,
                          0.0f, 2.0f, 0.0f, 0.0f, c.turn, c.shorten);
        s->Steer(MotionBase::kFrame, runner.record);
        s->Steer(MotionBase::kFrame, runner.record);  // applied once only
        PolarVec2 moved = PolarVec2::Cartesian(runner.record.position.x - 1.0f, runner.record.position.y - 1.0f);
        moved.Complete();
        EXPECT_NEAR(moved.length, c.length, 1e-4f) << c.name;
        EXPECT_NEAR(moved.Angle(), c.angle, 1e-4f) << c.name;
    }
}

TEST_F(MotionInstances, AStepsStartCallBackRunsWhenItStartsAndWhenItsMotionIsFirstPlayed)
{
    static int started = 0;
    started = 0;
    MotionSequence* s = Make<MotionSequence>();
    s->stepCount = 2;
    s->steps[0].conditionKind = 0;
    s->steps[0].conditionArgument = 2;  // done at plan time 0
    for (auto& step : s->steps) step.onStart = [](MotionUnit::MotionStep&) { ++started; };
    s->BindToPlan(&runner);  // the first step starts
    EXPECT_EQ(started, 1);
    s->Steer(MotionBase::kFrame, runner.record);  // no motion yet: played, then the second step starts
    EXPECT_EQ(started, 3);
    EXPECT_EQ(s->stepIndex, 1);
}

}  // namespace
