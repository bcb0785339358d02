// Clip players: the card clock in milliseconds, played fractions, mirrored
// turns, and the speed-table blend that runs at the motion's speed.
#include "anim/ClipPlayer.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "anim/MotionBase.h"
#include "anim/MotionEntry.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct TestMotion : MotionBase {
    explicit TestMotion(int k, float s = 0.0f) : kind(k) { speed = s; }
    int Kind() const override { return kind; }
    int kind;
};

class ClipPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        IAL0_CreatePools();
        ClipPlayerCreatePools();
    }

    // A clip of `seconds` (31 frames at 30 per 1000 ms is one second).
    MotionClip& Clip(float seconds, bool looping, float turn = 0.0f)
    {
        auto a = std::make_unique<IAL0_Animation>();
        a->frames = 31;
        a->rate = 30.0f / seconds;
        a->looping = looping ? 1 : 0;
        auto c = std::make_unique<MotionClip>();
        c->animation = a.get();
        c->duration = seconds;
        c->totalTurn = turn;
        animations.push_back(std::move(a));
        clips.push_back(std::move(c));
        return *clips.back();
    }

    std::vector<std::unique_ptr<IAL0_Animation>> animations;
    std::vector<std::unique_ptr<MotionClip>> clips;
};

TEST_F(ClipPlayerTest, ASingleClipRunsItsCardInMillisecondsAndMirrorsItsTurn)
{
    MotionClip& clip = Clip(1.0f, false, 0.5f);
    const TestMotion motion(MotionBase::kSingleClip);
    ClipPlayerBase* p = clip.CreatePlayer(&motion, true);
    ASSERT_NE(p, nullptr);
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
    const Case cases[] = {{true, 1.0f, 1000.0f}, {false, 1.0f, 0.0f}, {false, 1.25f, 250.0f}, {true, 0.5f, 500.0f}};
    for (const Case& c : cases) {
        MotionClip& clip = Clip(1.0f, c.looping);
        const TestMotion motion(MotionBase::kSingleClip);
        ClipPlayerBase* p = clip.CreatePlayer(&motion, false);
        ASSERT_NE(p, nullptr);
        p->SetPlayedFraction(c.fraction);
        EXPECT_FLOAT_EQ(p->Card()->GetTime(), c.cardTime) << c.looping << " " << c.fraction;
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
    const Case cases[] = {{4.0f, 1, 4.0f}, {2.0f, 0, 2.0f}, {0.5f, 0, 1.0f}, {7.0f, 1, 5.0f}};
    for (const Case& c : cases) {
        const TestMotion motion(MotionBase::kSequence, c.speed);
        auto* p = static_cast<SpeedTablePlayer*>(table.CreatePlayer(&motion, false));
        ASSERT_NE(p, nullptr);
        p->Start(motion, 1.0f);
        EXPECT_EQ(p->index, c.index) << c.speed;
        const float w = p->weight;
        const float d = distances[p->index] + w * (distances[p->index + 1] - distances[p->index]);
        EXPECT_NEAR(d / p->Duration(), c.blendSpeed, 1e-5f) << c.speed;
        EXPECT_FLOAT_EQ(p->blend->weight, w);
        // Both element cards are half through their cycles together.
        p->Advance(0.5f * p->Duration());
        EXPECT_NEAR(p->PlayedFraction(), 0.5f, 1e-5f);
        for (const SingleClipPlayer* child : p->children) {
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

}  // namespace
