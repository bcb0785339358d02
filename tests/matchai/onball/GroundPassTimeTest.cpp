#include "matchai/onball/PaGroundPass.h"
#include "matchai/onball/PlayPlan.h"

#include "foundation/Clock.h"
#include "match/AiWorldFixture.h"
#include "match/PlayerAbilities.h"

#include <gtest/gtest.h>

namespace {

// Sets the frame rate for one test and puts it back.
class FrameRate {
public:
    explicit FrameRate(int fps) : m_saved(FramesPerSecond) { FramesPerSecond = fps; }
    ~FrameRate() { FramesPerSecond = m_saved; }

private:
    int m_saved;
};

struct TimeCase {
    int fps;
    bool model;  // FitTravelTime with a, else TravelTime with no passer
    float a;
    float d;
    float t;
    float expected;
};

}  // namespace

TEST(GroundPassTime, EdgeValuesFallOnWholeFrames)
{
    const TimeCase cases[] = {
        {50, false, 0.0f, 20.0f, 0.0f, 0.800001f},  // 20 / 25 m/s lies between the curves
        {50, false, 0.0f, 5.0f, 0.0f, 0.400001f},   // below the fastest curve (0.391 s)
        {50, false, 0.0f, 40.0f, 5.0f, 2.200001f},  // above the slowest curve
        {50, true, 1.0f, 20.0f, 0.0f, 1.300001f},   // the slowest curve's 1.291 s
        {50, true, 0.0f, 7.0f, 0.0f, 0.440001f},    // 0.445 s rounds down below the floor
        {50, true, 0.5f, 7.0f, 0.0f, 0.520001f},    // the middle curve, 0.527 s
        {50, true, 0.25f, 7.0f, 0.0f, 0.480001f},   // a quarter: halfway between fastest and middle
        {25, false, 0.0f, 20.0f, 0.0f, 0.800001f},
        {25, false, 0.0f, 5.0f, 0.0f, 0.400001f},
        {25, true, 1.0f, 20.0f, 0.0f, 1.280001f},  // 32 frames of 0.04 s
        {25, true, 0.0f, 7.0f, 0.0f, 0.440001f},
    };
    for (const TimeCase& c : cases) {
        FrameRate rate(c.fps);
        const float got = c.model ? PaGroundPass::FitTravelTime(c.a, c.d, c.t)
                                  : PaGroundPass::TravelTime(nullptr, c.d, c.t);
        EXPECT_NEAR(got, c.expected, 2e-6f) << c.fps << " fps, a " << c.a << ", d " << c.d << ", t " << c.t;
    }
}

TEST(GroundPassTime, SpinOfOneTouchKinds)
{
    PaGroundPass pass(nullptr);
    pass.contactPoint = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    pass.passerVector = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    // A pass 45 degrees to the left of the facing: full side-spin at the
    // middling passing accuracy of no passer.
    pass.launchTarget = Vec4{10.0f, 0.0f, 10.0f, 1.0f};
    for (int kind : {0, 5}) {
        pass.kickKind = kind;
        pass.spin = Vec4{0.3f, 0.4f, 0.7f, 0.0f};
        pass.SetSpin();
        EXPECT_FLOAT_EQ(pass.spin.x, 0.3f) << kind;
        EXPECT_FLOAT_EQ(pass.spin.y, 0.4f) << kind;
        EXPECT_FLOAT_EQ(pass.spin.z, 0.1f) << kind;
    }
    pass.kickKind = 2;
    pass.SetSpin();
    EXPECT_FLOAT_EQ(pass.spin.y, 0.25f);
    EXPECT_FLOAT_EQ(pass.spin.x, 0.025f);
    EXPECT_FLOAT_EQ(pass.spin.z, 0.1f);
    // Two degrees to the right: a share of the side-spin the other way.
    pass.launchTarget = Vec4{10.0f, 0.0f, -10.0f * 0.03492077f, 1.0f};
    pass.SetSpin();
    EXPECT_NEAR(pass.spin.y, -0.25f * 0.4f, 1e-4f);

    PlayPlan plan;
    plan.directions.count = 3;
    plan.directions.upperLimit = 4.0f;
    plan.directions.intervalsA.push_back(1.0f);
    plan.directions.countA = 1;
    plan.Reset();
    EXPECT_EQ(plan.directions.count, 0);
    EXPECT_EQ(plan.directions.upperLimit, 9e20f);
    EXPECT_EQ(plan.directions.intervalsA.size(), 0);
    EXPECT_EQ(plan.directions.countA, 0);
}

class GroundPassChoice : public aiworld::WorldTest {};

TEST_F(GroundPassChoice, SpaceAroundThePassSlowsIt)
{
    FrameRate rate(50);
    AiTeam* home = game->teams[0];
    AiTeam* away = game->teams[1];
    AiPlayer* passer = home->players[5];
    passer->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    // Everyone else far away.
    for (AiTeam* t : {home, away}) {
        for (AiPlayer* p : t->players) {
            if (p != passer) {
                p->position = Vec4{-40.0f, 0.0f, 30.0f, 1.0f};
            }
        }
    }
    PaGroundPass pass(passer);
    pass.contactPoint = passer->position;
    pass.launchTarget = Vec4{20.0f, 0.0f, 0.0f, 1.0f};
    pass.passerVector = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    PlayPlan plan;
    pass.playPlan = &plan;
    // Open space to a receiver: the slowest curve.
    EXPECT_NEAR(pass.GetTravelTime(0.0f), 1.300001f, 2e-6f);

    // An opponent on the line: the fastest curve, or the passer's kick.
    away->players[3]->position = Vec4{10.0f, 0.0f, 0.5f, 1.0f};
    const float kick = 20.0f + 10.0f * passer->abilities->GetBase(6);
    EXPECT_NEAR(pass.GetTravelTime(0.0f), PaGroundPass::FitTravelTime(0.0f, 20.0f, 20.0f / kick), 2e-6f);
    // The earliest arrival holds it back.
    pass.minTravelTime = 1.1f;
    EXPECT_NEAR(pass.GetTravelTime(0.0f), 1.100001f, 2e-6f);
    pass.minTravelTime = -1.0f;

    // Into space through that crowd: at least the 0.7 position; 0.9 with the
    // touchline within twice the pass length along it.
    pass.playPlan = nullptr;
    EXPECT_NEAR(pass.GetTravelTime(0.0f), PaGroundPass::FitTravelTime(0.7f, 20.0f, 0.0f), 2e-6f);
    pass.launchTarget = Vec4{0.0f, 0.0f, 20.0f, 1.0f};
    away->players[3]->position = Vec4{0.5f, 0.0f, 10.0f, 1.0f};
    EXPECT_NEAR(pass.GetTravelTime(0.0f), PaGroundPass::FitTravelTime(0.9f, 20.0f, 0.0f), 2e-6f);

    // Straight back against the facing: 18 m/s.
    pass.playPlan = &plan;
    pass.launchTarget = Vec4{-30.0f, 0.0f, 0.0f, 1.0f};
    away->players[3]->position = Vec4{-15.0f, 0.0f, 0.5f, 1.0f};
    EXPECT_NEAR(pass.GetTravelTime(0.0f), PaGroundPass::FitTravelTime(0.0f, 30.0f, 30.0f / 18.0f), 2e-6f);
}
