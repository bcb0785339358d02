// Clip players: the card clock in milliseconds, played fractions, mirrored
// turns, and the speed-table blend that runs at the motion's speed.
#include "anim/ClipPlayer.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "anim/MotionBase.h"
#include "anim/MotionEntry.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace {

// A motion that carries only a kind and a speed. The kind decides which player CreatePlayer
// builds, or whether it returns null, and the speed selects the pair of neighbours in a speed
// table.
struct TestMotion : MotionBase {
    explicit TestMotion(int k, float s = 0.0f) : kind(k) { speed = s; }
    int Kind() const override { return kind; }
    int kind;
};

// A run of the given timing steps.
struct TestRun : TestMotion {
    explicit TestRun(std::vector<RunSegment> s) : TestMotion(kDynamicRun), steps(std::move(s))
    {
        // These pointers lead into this object's own vector, so they are taken only after the
        // steps have been moved in. A copied TestRun would still point at the original's steps;
        // use a run in place and keep it alive while a player reads it.
        runSegments = steps.data();
        runSegmentCount = static_cast<int>(steps.size());
        speed = steps.empty() ? 0.0f : steps[0].startSpeed;
    }
    std::vector<RunSegment> steps;
};

class ClipPlayerTest : public ::testing::Test {
protected:
    // The pools must exist before a test creates a player, because players and their cards are
    // drawn from them.
    void SetUp() override
    {
        IAL0_CreatePools();
        ClipPlayerCreatePools();
    }

    // A clip of `seconds` (31 frames at 30 per 1000 ms is one second).
    MotionClip& Clip(float seconds, bool looping, float turn = 0.0f)
    {
        // Animations return to their pool when deleted, so the fixture
        // keeps them by value.
        IAL0_Animation& a = animations.emplace_back();
        a.frames = 31;
        // 31 frames span 30 intervals, so the rate is stretched to fit them into the wanted time:
        // 0.8 s gives 37.5, and the last frame falls at 800 ms.
        a.rate = 30.0f / seconds;
        a.looping = looping ? 1 : 0;
        auto c = std::make_unique<MotionClip>();
        c->animation = &a;
        c->duration = seconds;
        c->totalTurn = turn;
        clips.push_back(std::move(c));
        return *clips.back();
    }

    // Speeds 1, 3 and 5 m/s from cycles of different lengths.
    SpeedTableClip& Table()
    {
        auto t = std::make_unique<SpeedTableClip>();
        // The number of tables made so far picks the row of backing storage, so it must be read
        // before the push_back below. There are four rows, hence at most four tables per test.
        t->elements = elements[tables.size()];
        t->segments = segments[tables.size()];
        t->count = 3;
        for (int i = 0; i < 3; ++i) {
            t->SetElement(i, &Clip(kDurations[i], true), 0, kDistances[i]);
        }
        t->BuildSegments();
        tables.push_back(std::move(t));
        return *tables.back();
    }

    DynamicMoveClip& Dynamic(float seconds, float limit, float lo, float hi)
    {
        auto c = std::make_unique<DynamicMoveClip>();
        // The assignment replaces only the MotionClip part, copying the animation pointer,
        // duration and turn. The profile belongs to the derived class and is set separately.
        static_cast<MotionClip&>(*c) = Clip(seconds, false);
        c->SetProfile(limit, -2.0f, 2.0f, lo, hi);
        dynamics.push_back(std::move(c));
        return *dynamics.back();
    }

    static constexpr float kDurations[3] = {1.0f, 0.8f, 0.6f};
    static constexpr float kDistances[3] = {1.0f, 2.4f, 3.0f};
    // A deque, because its emplace_back leaves existing elements where they are; the clips hold
    // plain pointers to these animations, which a growing vector would invalidate.
    std::deque<IAL0_Animation> animations;
    std::vector<std::unique_ptr<MotionClip>> clips;
    std::vector<std::unique_ptr<DynamicMoveClip>> dynamics;
    std::vector<std::unique_ptr<SpeedTableClip>> tables;
    SpeedTableClip::Element elements[4][3];
    float segments[4][4];
};

TEST_F(ClipPlayerTest, ASingleClipRunsItsCardInMillisecondsAndMirrorsItsTurn)
{
    MotionClip& clip = Clip(1.0f, false, 0.5f);
    const TestMotion motion(MotionBase::kSingleClip);
    ClipPlayerBase* p = clip.CreatePlayer(&motion, true);
    ASSERT_NE(p, nullptr);
    // The start rate drives the card: 0.25 s x 2 x 1000 = 500 ms. The played fraction is expected
    // to count unscaled time over the clip's length, 0.25 s / 1 s.
    p->Start(motion, 2.0f);  // double speed
    p->Advance(0.25f);
    EXPECT_FLOAT_EQ(p->Card()->GetTime(), 500.0f);
    EXPECT_FLOAT_EQ(p->PlayedFraction(), 0.25f);
    EXPECT_FLOAT_EQ(p->Turn(), -0.5f);
    EXPECT_FLOAT_EQ(p->Length(), 1.0f);
    EXPECT_EQ(clip.CreatePlayer(nullptr, false), nullptr);
    delete p;
}

TEST_F(ClipPlayerTest, SettingThePlayedFractionKeepsWholeLoopsOnlyOnLoopedClips)
{
    struct Case {
        bool looping;
        float fraction;
        float cardTime;
    };
    // On the looped clip a fraction of 1 stays a full cycle, 1000 ms. On the other clip the whole
    // part is dropped, so 1 becomes 0 and 1.25 becomes 250 ms.
    const Case cases[] = {{true, 1.0f, 1000.0f}, {false, 1.0f, 0.0f}, {false, 1.25f, 250.0f}, {true, 0.5f, 500.0f}};
    for (const Case& c : cases) {
        MotionClip& clip = Clip(1.0f, c.looping);
        const TestMotion motion(MotionBase::kSingleClip);
        ClipPlayerBase* p = clip.CreatePlayer(&motion, false);
        ASSERT_NE(p, nullptr);
        p->SetPlayedFraction(c.fraction);
        EXPECT_FLOAT_EQ(p->Card()->GetTime(), c.cardTime) << c.looping << " " << c.fraction;
        // Starting after the fraction was set must not rewind the player. The clip lasts 1 s, so
        // card milliseconds x 0.001 is the fraction itself.
        p->Start(motion, 1.0f);
        EXPECT_FLOAT_EQ(p->PlayedFraction(), c.cardTime * 0.001f);
        delete p;
    }
}

TEST_F(ClipPlayerTest, ASpeedTableBlendsTheNeighboursThatRunAtTheMotionsSpeed)
{
    // Speeds 1, 3 and 5 m/s from cycles of different lengths.
    const float durations[] = {1.0f, 0.8f, 0.6f};
    const float distances[] = {1.0f, 2.4f, 3.0f};
    SpeedTableClip table;
    SpeedTableClip::Element elements[3];
    float segments[4];
    table.elements = elements;
    table.count = 3;
    table.segments = segments;
    for (int i = 0; i < 3; ++i) {
        table.SetElement(i, &Clip(durations[i], true), 0, distances[i]);
    }
    table.BuildSegments();

    struct Case {
        float speed;
        int index;
        float blendSpeed;  // the distance per cycle of the blend over its duration
    };
    // The index names the lower neighbour of a pair, so with three elements it is 0 or 1. Speeds
    // outside the table are held at its ends: 0.5 plays at 1 m/s, and 7 plays at 5 m/s as the
    // upper end of pair 1.
    const Case cases[] = {{4.0f, 1, 4.0f}, {2.0f, 0, 2.0f}, {0.5f, 0, 1.0f}, {7.0f, 1, 5.0f}};
    for (const Case& c : cases) {
        const TestMotion motion(MotionBase::kSequence, c.speed);
        auto* p = static_cast<SpeedTablePlayer*>(table.CreatePlayer(&motion, false));
        ASSERT_NE(p, nullptr);
        p->Start(motion, 1.0f);
        EXPECT_EQ(p->index, c.index) << c.speed;
        // The weight is not the plain ratio of speeds, since distance and duration are both
        // blended. For 4 m/s, (2.4 + 0.6w) / (0.8 - 0.2w) = 4 gives w = 4/7, about 0.571; a weight
        // of 0.5 would give 2.7 / 0.7, about 3.86 m/s.
        const float w = p->weight;
        const float d = distances[p->index] + w * (distances[p->index + 1] - distances[p->index]);
        EXPECT_NEAR(d / p->Duration(), c.blendSpeed, 1e-5f) << c.speed;
        EXPECT_FLOAT_EQ(p->blend->weight, w);
        // Both element cards are half through their cycles together.
        p->Advance(0.5f * p->Duration());
        EXPECT_NEAR(p->PlayedFraction(), 0.5f, 1e-5f);
        for (const SingleClipPlayer* child : p->children) {
            // Each card runs at its own rate to stay in phase: at half a cycle the 0.8 s clip
            // stands at 400 ms and the 0.6 s clip at 300 ms.
            EXPECT_NEAR(child->card->GetTime(), 500.0f * child->Duration(), 0.05f) << c.speed;
        }
        delete p;
    }
}

TEST_F(ClipPlayerTest, ACompositeRefusesASingleClipMotion)
{
    CompositeClip composite;
    const TestMotion single(MotionBase::kSingleClip);
    EXPECT_EQ(composite.CreatePlayer(&single, false), nullptr);
    EXPECT_EQ(composite.CreatePlayer(nullptr, false), nullptr);
}

TEST_F(ClipPlayerTest, ADynamicMovePlaysFittedToARunOrOverItsLimitTime)
{
    // The baseline is taken before the first player is made, so the later checks hold whatever the
    // pool's use was on entry.
    const int pooled = static_cast<int>(SingleClipPlayer::g_Pool->GetUsed());
    // A 2 s run over 10 m from 5 m/s: a = 0 inside the band 0-10 m/s.
    const TestRun run({{0, 2.0f, 5.0f, 0.0f}});
    DynamicMoveClip& clip = Dynamic(1.0f, 4.0f, 0.0f, 10.0f);
    auto* r = dynamic_cast<RunClipPlayer*>(clip.CreatePlayer(&run, false));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(static_cast<int>(SingleClipPlayer::g_Pool->GetUsed()), pooled + 1);  // the single-clip pool
    r->Start(run, 1.0f);
    // Start has already fitted the 1 s clip to the run, so its length is now the run's 2 s.
    EXPECT_FLOAT_EQ(r->Length(), 2.0f);
    r->Advance(1.0f);
    EXPECT_FLOAT_EQ(r->Card()->GetTime(), 500.0f);  // half the clip in half the run
    // The band 6-8 m/s cannot cover 10 m in 2 s: the playback stays.
    DynamicMoveClip& narrow = Dynamic(1.0f, 4.0f, 6.0f, 8.0f);
    auto* n = dynamic_cast<RunClipPlayer*>(narrow.CreatePlayer(&run, false));
    ASSERT_NE(n, nullptr);
    // Called directly, without Start, so that the refusal can be seen. Even the band's lower edge,
    // 6 m/s, would cover 12 m in the 2 s.
    EXPECT_FALSE(n->FitToRun(2.0f, 10.0f, 5.0f));
    EXPECT_FLOAT_EQ(n->Length(), 1.0f);
    delete r;
    delete n;
    EXPECT_EQ(static_cast<int>(SingleClipPlayer::g_Pool->GetUsed()), pooled);

    // Another motion times the clip over the profile's 4 s.
    const TestMotion sequence(MotionBase::kSequence);
    auto* t = dynamic_cast<TimedClipPlayer*>(clip.CreatePlayer(&sequence, false));
    ASSERT_NE(t, nullptr);
    t->Start(sequence, 1.0f);
    t->Advance(1.0f);
    EXPECT_FLOAT_EQ(t->PlayedFraction(), 0.25f);
    EXPECT_FLOAT_EQ(t->Card()->GetTime(), 250.0f);
    delete t;
}

TEST_F(ClipPlayerTest, AFittedSequenceFollowsTheRunsSpeedAndDistance)
{
    SpeedTableClip& table = Table();
    // At a constant 4 m/s it keeps the same pace as the speed-table player.
    const TestRun steady({{0, 2.0f, 4.0f, 0.0f}});
    auto* f = dynamic_cast<FittedSequencePlayer*>(table.CreatePlayer(&steady, false));
    ASSERT_NE(f, nullptr);
    const TestMotion walk(MotionBase::kSequence, 4.0f);
    auto* s = static_cast<SpeedTablePlayer*>(table.CreatePlayer(&walk, false));
    ASSERT_NE(s, nullptr);
    // Both players should settle on the pair 3 and 5 m/s with weight 4/7, a cycle of about 0.686
    // s; 0.3 s is then 0.4375 of a cycle for each.
    f->Start(steady, 1.0f);
    s->Start(walk, 1.0f);
    EXPECT_EQ(f->index, 1);
    EXPECT_FLOAT_EQ(f->weight, s->weight);
    f->Advance(0.3f);
    s->Advance(0.3f);
    EXPECT_NEAR(f->PlayedFraction(), s->PlayedFraction(), 1e-5f);
    delete s;
    delete f;

    // Accelerating from 1 to 5 m/s over 2 s: the pair moves on past 3 m/s,
    // and the cycle keeps the distance covered.
    const TestRun ramp({{0, 2.0f, 1.0f, 0.0f}, {0, 1.0f, 5.0f, 6.0f}});
    f = dynamic_cast<FittedSequencePlayer*>(table.CreatePlayer(&ramp, false));
    ASSERT_NE(f, nullptr);
    f->Start(ramp, 1.0f);
    EXPECT_EQ(f->index, 0);
    // The speed rises by 2 m/s each second, so after 1 s the position is 1 + 1 = 2 m. The second
    // step begins at 2 s with 6 m covered, and half a second at 5 m/s adds 2.5 m.
    EXPECT_FLOAT_EQ(f->PositionAt(1.0f), 2.0f);
    EXPECT_FLOAT_EQ(f->SpeedAt(2.5f), 5.0f);
    EXPECT_FLOAT_EQ(f->PositionAt(2.5f), 8.5f);
    float covered = 0.0f;
    for (int i = 0; i < 60; ++i) {
        // Weight and index are read before Advance, which may change both; the step is measured
        // with the cycle length it started from. That approximation is why the check below allows
        // 0.1 m.
        const float w = f->weight;
        const int k = f->index;
        const float cycle = kDistances[k] + w * (kDistances[k + 1] - kDistances[k]);
        const float before = f->PlayedFraction();
        f->Advance(0.02f);
        // The sum relies on the fraction running on past 1 on looped clips. The run covers more
        // than one cycle here, and a wrap to 0 would subtract a whole cycle's distance.
        covered += (f->PlayedFraction() - before) * cycle;
    }
    // After 1.2 s the run has reached 1 + 2 x 1.2 = 3.4 m/s, past the 3 m/s where the next pair
    // takes over.
    EXPECT_EQ(f->index, 1);
    EXPECT_NEAR(covered, 2.64f, 0.1f);  // the run's 1.2 s: 1.2 + 1.2^2 m
    delete f;
}

TEST_F(ClipPlayerTest, ACompositeCrossFadesItsPartsByMotionKind)
{
    SpeedTableClip& a = Table();
    SpeedTableClip& b = Table();
    CompositeClip composite;
    CompositeClip::Part parts[2];
    composite.parts = parts;
    composite.SetPart(0, &a, 0);
    composite.SetPart(1, &b, 0);
    // The element keeps its own duration beside the clip pointer, so both are changed. At 0.5 m/s,
    // below the table's lowest speed, each part plays its element 0, giving the 1.0 s and 0.6 s
    // averaged below.
    b.elements[0].clip = a.elements[2].clip;  // the second part starts faster
    b.elements[0].duration = 0.6f;

    const TestMotion sequence(MotionBase::kSequence, 0.5f);
    auto* x = dynamic_cast<CrossFadePlayer*>(composite.CreatePlayer(&sequence, true));
    ASSERT_NE(x, nullptr);
    EXPECT_FLOAT_EQ(x->fade, 0.5f);
    x->Start(sequence, 1.0f);
    EXPECT_FLOAT_EQ(x->Duration(), 0.5f * (1.0f + 0.6f));
    EXPECT_EQ(x->Card(), x->blend);
    EXPECT_EQ(x->blend->childA, x->parts[0]->Card());
    EXPECT_NE(dynamic_cast<SpeedTablePlayer*>(x->parts[1]), nullptr);

    const TestRun run({{0, 2.0f, 4.0f, 0.0f}});
    auto* y = dynamic_cast<CrossFadePlayer*>(composite.CreatePlayer(&run, false));
    ASSERT_NE(y, nullptr);
    // The fade depends on the motion's kind: a sequence gets an even mix of the parts, a dynamic
    // run gets 1.
    EXPECT_FLOAT_EQ(y->fade, 1.0f);
    EXPECT_NE(dynamic_cast<FittedSequencePlayer*>(y->parts[0]), nullptr);

    // Tear-down deletes what is left; the parts go with their owners.
    const int before = ClipPlayerBase::Count();
    // The count covers every living player, so it also needs earlier tests to have deleted theirs.
    EXPECT_EQ(before, 2 * (1 + 2 * 3));  // each owner, two parts, each part two children
    // Only the two owners count as deleted here. Both x and y dangle from this point and must not
    // be deleted again.
    EXPECT_EQ(ClipPlayerBase::DeleteAll(), 2);
    EXPECT_EQ(ClipPlayerBase::Count(), 0);
    EXPECT_EQ(ClipPlayerBase::First(), nullptr);
}

}  // namespace
