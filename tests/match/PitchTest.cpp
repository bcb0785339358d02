/*
 * Checks the pitch's markings and the position queries built on them. The origin is the centre
 * spot, x runs along the length and z across the width, so the goal lines lie at x = +-51.90185
 * and the touchlines at z = +-36.1356; end 0 is at negative x and end 1 at positive x. Most
 * expected values below are these limits, less a margin. The fixture creates the single Pitch
 * instance before a test and destroys it afterwards.
 */
#include "match/Pitch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

Vec4 P(float x, float y, float z)
{
    return Vec4{x, y, z, 1.0f};
}

// The instance is released through the static Destroy, so tests must neither delete the pointer
// nor keep it, or any marking inside it, beyond their own body.
class PitchTest : public ::testing::Test {
protected:
    void SetUp() override { pitch = Pitch::Create(1.0f); }
    void TearDown() override { Pitch::Destroy(); }
    Pitch* pitch = nullptr;
};

}  // namespace

TEST_F(PitchTest, MarkingsOfBothEnds)
{
    EXPECT_EQ(Pitch::Instance(), pitch);
    EXPECT_FLOAT_EQ(pitch->length, 103.8037f);
    EXPECT_FLOAT_EQ(pitch->width, 72.2712f);
    EXPECT_FLOAT_EQ(pitch->goalAreas[0].frontLineX, -46.40185f);
    EXPECT_FLOAT_EQ(pitch->penaltyAreas[0].frontLineX, -35.29245f);
    EXPECT_FLOAT_EQ(pitch->penaltyAreas[1].penaltyMarkX, 40.9375f);
    EXPECT_FLOAT_EQ(pitch->goals[0].goalLineX, -51.90185f);
    // Each goal's direction points into the field, so its sign is opposite to that of its goal
    // line's x.
    EXPECT_FLOAT_EQ(pitch->goals[1].direction.x, -1.0f);
    EXPECT_FLOAT_EQ(pitch->goals[0].direction.x, 1.0f);
    EXPECT_EQ(pitch->goalMouth.end, 1);
    EXPECT_EQ(pitch->end, -1);
}

TEST_F(PitchTest, ContainsTable)
{
    struct Case {
        const PitchMarking* area;
        Vec4 p;
        // Mode 0 leaves out points exactly on a line and mode 1 takes them in, as the two rows
        // with x = 35.29245 show.
        int mode;
        float margin;
        bool want;
    };
    // The last four rows use the whole field. (51, 36) is inside 51.90185 by 36.1356, but a margin
    // of 1 cuts the limits to 50.90185 by 35.1356 and leaves it out.
    const std::vector<Case> cases = {
        {&pitch->penaltyAreas[1], P(40, 0, 10), 0, 0, true},
        {&pitch->penaltyAreas[1], P(35.29245f, 0, 10), 0, 0, false},
        {&pitch->penaltyAreas[1], P(35.29245f, 0, 10), 1, 0, true},
        {&pitch->penaltyAreas[1], P(-40, 0, 10), 0, 0, false},
        {&pitch->penaltyAreas[1], P(40, 0, 19), 0, 1, false},  // margin shrinks the sides
        {&pitch->penaltyAreas[0], P(-40, 0, -10), 0, 0, true},
        {&pitch->goalAreas[0], P(-50, 0, 5), 0, 0, true},
        {&pitch->goalAreas[0], P(-45, 0, 5), 0, 0, false},
        {&pitch->goals[1], P(52.5f, 1, 0), 0, 0, true},
        {&pitch->goals[1], P(52.5f, 2.5f, 0), 0, 0, false},
        {&pitch->goals[1], P(51.5f, 1, 0), 0, 0, false},  // in front of the line
        {&pitch->goals[1], P(54.5f, 1, 0), 0, 0, false},  // behind the net
        {&pitch->goals[0], P(-52.5f, 1, 3), 0, 0, true},
        {&pitch->goalMouth, P(40, 0, 0), 1, 0, false},
        {pitch, P(51, 0, 36), 0, 0, true},
        {pitch, P(51, 0, 36), 0, 1, false},
        {pitch, P(51.90185f, 0, 0), 0, 0, false},
        {pitch, P(51.90185f, 0, 0), 1, 0, true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(c.area->Contains(c.p, c.mode, c.margin), c.want) << "case " << i;
    }
}

TEST_F(PitchTest, ThirdsTightAnglesAndClamps)
{
    // The second argument picks the end to count from: the same spot by the end 0 goal line is
    // third 0 for side 0 and third 2 for side 1. The middle is 1 for both.
    EXPECT_EQ(pitch->GetThird(P(-51.9f, 0, 0), 0), 0);
    EXPECT_EQ(pitch->GetThird(P(-51.9f, 0, 0), 1), 2);
    EXPECT_EQ(pitch->GetThird(P(0, 0, 0), 0), 1);
    EXPECT_EQ(pitch->GetThird(P(0, 0, 0), 1), 1);
    EXPECT_EQ(pitch->GetThird(P(40, 0, 0), 0), 2);

    // Tight means close to the goal line and well to the side. (50, 10) is 1.9 from the line and
    // 10 across; the refused points for side 0 are too far out, too central or at the other end.
    EXPECT_TRUE(pitch->IsAtTightAngle(P(50, 0, 10), 0));
    EXPECT_FALSE(pitch->IsAtTightAngle(P(40, 0, 10), 0));
    EXPECT_FALSE(pitch->IsAtTightAngle(P(20, 0, 30), 0));
    EXPECT_FALSE(pitch->IsAtTightAngle(P(50, 0, 2), 0));
    EXPECT_FALSE(pitch->IsAtTightAngle(P(-50, 0, 10), 0));
    EXPECT_TRUE(pitch->IsAtTightAngle(P(-50, 0, -10), 1));

    Vec4 a = P(30, 0, 20);
    pitch->ClampToField(a, 1.0f, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(a.x, 30.0f);
    EXPECT_FLOAT_EQ(a.z, 20.0f);
    Vec4 b = P(53, 0, 40);
    pitch->ClampToField(b, 1.0f, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(b.x, 50.90185f);
    EXPECT_FLOAT_EQ(b.z, 35.1356f);
    Vec4 c = P(-53, 0, -40);
    // The Ex form takes separate margins for x and z: 51.90185 - 2 = 49.90185 and 36.1356 - 1 =
    // 35.1356.
    pitch->ClampToFieldEx(c, 2.0f, 1.0f, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(c.x, -49.90185f);
    EXPECT_FLOAT_EQ(c.z, -35.1356f);

    Vec4 d = P(10, 0, 50);
    // The result says whether the point had to be moved, so a second call on the corrected point
    // returns false.
    EXPECT_TRUE(pitch->KeepInside(d, 1.0f));
    EXPECT_FLOAT_EQ(d.z, 35.1356f);
    EXPECT_FALSE(pitch->KeepInside(d, 1.0f));
}

TEST_F(PitchTest, TimeToLeaveAndProjection)
{
    int edge = -1;
    // Heading for the end-1 goal line at 10 m/s from x = 41.90185.
    EXPECT_NEAR(pitch->TimeToLeave(edge, P(41.90185f, 0, 0), Vec4{10, 0, 0, 0}, 0), 1.0f, 1e-5f);
    EXPECT_EQ(edge, 0);
    // Sideways first: the touchline is nearer in time.
    EXPECT_NEAR(pitch->TimeToLeave(edge, P(0, 0, 26.1356f), Vec4{10, 0, 5, 0}, 0), 2.0f, 1e-5f);
    // The touchline is 10 away at 5 m/s, 2 s; the goal line would take 51.90185 / 10, about 5.19
    // s. Edge 0 stands for a goal line and 1 for a touchline.
    EXPECT_EQ(edge, 1);
    // Standing still never leaves.
    EXPECT_EQ(pitch->TimeToLeave(edge, P(0, 0, 0), Vec4{0, 0, 0, 0}, 0), 9e20f);
    EXPECT_EQ(edge, 1);
    // Outside the shrunk field: 9e20 and the edge untouched.
    edge = 7;
    EXPECT_EQ(pitch->TimeToLeave(edge, P(51.5f, 0, 0), Vec4{1, 0, 0, 0}, 1.0f), 9e20f);
    EXPECT_EQ(edge, 7);
    // With margin only when inside the shrunk field, else against the lines.
    EXPECT_NEAR(pitch->TimeToLeaveWithMargin(P(51.5f, 0, 0), Vec4{1, 0, 0, 0}, 1.0f), 0.40185f, 1e-4f);
    // Inside the shrunk field the margin applies: (50.90185 - 40.90185) / 1 = 10 s.
    EXPECT_NEAR(pitch->TimeToLeaveWithMargin(P(40.90185f, 0, 0), Vec4{1, 0, 0, 0}, 1.0f), 10.0f, 1e-4f);

    Vec4 p = P(0, 0, 0);
    pitch->ProjectAlong(p, 0.0f, 1.0f);
    EXPECT_NEAR(p.x, 50.90185f, 1e-4f);
    EXPECT_NEAR(p.z, 0.0f, 1e-4f);
    Vec4 q = P(0, 0, 0);
    pitch->ProjectAlong(q, 3.14159265f * 0.75f, 0.0f);  // back and to the left at 45 degrees
    // The projection runs to the goal line and is not stopped by the touchline: z ends at
    // 51.90185, well past 36.1356.
    EXPECT_NEAR(q.x, -51.90185f, 1e-3f);
    EXPECT_NEAR(q.z, 51.90185f, 1e-2f);
}
