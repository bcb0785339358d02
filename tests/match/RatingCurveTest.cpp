/*
 * Checks rating curves, the pool they come from and the trapezoid range against rates worked out
 * by hand. Make turns a string of attributes into an owned curve, and ExpectRates runs a table of
 * points through it. The expected values pin down whether p and var shift, widen or scale each
 * kind. The pool is shared by the whole program, so curves are held in a CurvePtr that gives the
 * slot back.
 */
#include "match/RatingCurve.h"

#include "XmlFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct CurveDeleter {
    void operator()(RatingCurve* c) const { delete c; }
};
using CurvePtr = std::unique_ptr<RatingCurve, CurveDeleter>;

CurvePtr Make(const std::string& attributes)
{
    // The XML dies when Make returns, so by then the curve must have taken from it what Rate
    // needs.
    XmlText xml("<C " + attributes + "/>");
    return CurvePtr(RatingCurve::Create(xml.Root()));
}

struct Point {
    float x, p, want;
};

// The trace names the attributes in a failure, since many kinds pass through here in one test. A
// failed ASSERT_NE leaves only this helper, and the caller goes on to its next table.
void ExpectRates(const std::string& attributes, const std::vector<Point>& points)
{
    SCOPED_TRACE(attributes);
    CurvePtr c = Make(attributes);
    ASSERT_NE(c, nullptr);
    for (const Point& pt : points) {
        EXPECT_NEAR(c->Rate(pt.x, pt.p), pt.want, 1e-5f) << "x = " << pt.x << ", p = " << pt.p;
    }
}

}  // namespace

TEST(RatingCurve, OneTablePerKind)
{
    // imp is 0.5 and 0.3 still rates 0.3: Rate does not multiply by imp.
    ExpectRates(R"(type="Transparent" imp="0.5" var="0")", {{0.3f, 0, 0.3f}, {0.9f, 1, 0.9f}});
    ExpectRates(R"(type="InverseTransparent" imp="1" var="0")", {{0.3f, 0, 0.7f}});
    // p * var moves the threshold from 2 to 3. The threshold itself counts as high.
    ExpectRates(R"(type="HighIsTrue" imp="1" var="1" x1="2")", {{2.9f, 1, 0}, {3.0f, 1, 1}, {2.0f, 0, 1}});
    ExpectRates(R"(type="LowIsTrue" imp="1" var="1" x1="2")", {{2.9f, 1, 1}, {3.0f, 1, 0}});
    // Both ends move by p * var = 2, so 0..10 becomes 2..12 and 7 gives (7 - 2) / 10 = 0.5.
    ExpectRates(R"(type="UphillLine" imp="1" var="2" x1="0" x2="10")",
                {{1, 1, 0}, {7, 1, 0.5f}, {13, 1, 1}, {2, 1, 0}, {12, 1, 1}});
    ExpectRates(R"(type="DownhillLine" imp="1" var="0" x1="0" x2="10")",
                {{-1, 0, 1}, {0, 0, 1}, {2.5f, 0, 0.75f}, {10, 0, 0}, {11, 0, 0}});
    // At p = 0.25 the line climbs from 0.5 to 1, at p = 0.75 it falls from 1 to 0.5: p can turn
    // the slope round.
    ExpectRates(R"(type="StraightLineVariableGradient" imp="1" var="1" x1="0" x2="10")",
                {{-1, 0.25f, 0.5f}, {5, 0.25f, 0.75f}, {11, 0.25f, 1}, {-1, 0.75f, 1}, {11, 0.75f, 0.5f}});
    ExpectRates(R"(type="StraightLineVariableGradientMediocre" imp="1" var="1" x1="0" x2="10")",
                {{-1, 0.2f, 0.2f}, {5, 0.2f, 0.5f}, {11, 0.2f, 0.8f}});
    // p * var pushes the feet out to -1 and 11 while the peak stays at 5. The falling side is then
    // 6 long, so 10.5 gives 0.5 / 6.
    ExpectRates(R"(type="PeakTri" imp="1" var="1" x1="0" x2="5" x3="10")",
                {{-1.5f, 1, 0}, {2, 0, 0.4f}, {5, 0, 1}, {7.5f, 0, 0.5f}, {10.5f, 1, (11 - 10.5f) / 6}, {11.5f, 1, 0}});
    ExpectRates(R"(type="DitchTri" imp="1" var="0" x1="0" x2="5" x3="10")",
                {{-1, 0, 1}, {2, 0, 0.6f}, {5, 0, 0}, {7.5f, 0, 0.5f}, {11, 0, 1}});
    // Unlike PeakTri, the whole rising edge moves: 0..4 becomes -1..3 and stays 4 long, so -0.5
    // gives 0.5 / 4 = 0.125.
    ExpectRates(R"(type="PeakTrap" imp="1" var="1" x1="0" x2="4" x3="6" x4="10")",
                {{-2, 0, 0}, {2, 0, 0.5f}, {5, 0, 1}, {8, 0, 0.5f}, {11, 0, 0}, {-0.5f, 1, 0.125f}});
    ExpectRates(R"(type="DitchTrap" imp="1" var="0" x1="0" x2="4" x3="6" x4="10")",
                {{-2, 0, 1}, {2, 0, 0.5f}, {5, 0, 0}, {8, 0, 0.5f}, {11, 0, 1}});
    // var moves the rising edge left to -1..3, var2 the falling edge right to 8..12, so 9 gives
    // (12 - 9) / 4 = 0.75.
    ExpectRates(R"(type="PeakTrapTwoShifts" imp="1" var="1" var2="2" x1="0" x2="4" x3="6" x4="10")",
                {{-0.5f, 1, 0.125f}, {9, 1, 0.75f}, {12, 1, 0}});
    // The plateau is 1 - p = 0.8 and the right end p = 0.2, yet left of x1 the rate is 0.
    ExpectRates(R"(type="PeakTrapVariableMinMaxX2X3X4" imp="1" var="1" x1="0" x2="4" x3="6" x4="10")",
                {{-1, 0.2f, 0}, {2, 0.2f, 0.5f}, {5, 0.2f, 0.8f}, {8, 0.2f, 0.5f}, {11, 0.2f, 0.2f}});
    ExpectRates(R"(type="Inverse" imp="1" var="0" x1="2" x2="4")", {{1, 0, 1}, {2, 0, 1}, {4, 0, 0.5f}, {6, 0, 1.0f / 3}});
    // Here the break points are scaled, not shifted: 1 and 3 become 2 and 6, and 4 gives ((4 - 2)
    // / 4) squared = 0.25.
    ExpectRates(R"(type="Squared" imp="1" var="2" x1="1" x2="3")", {{1.5f, 1, 0}, {4, 1, 0.25f}, {6, 1, 1}, {7, 1, 1}});
}

TEST(RatingCurve, TrapezoidKindsReadWholeNumbers)
{
    // x1..x4 are integers: 2.7 is read as 2.
    ExpectRates(R"(type="PeakTrap" imp="1" var="0" x1="0" x2="2.7" x3="6" x4="10")", {{1, 0, 0.5f}});
}

TEST(RatingCurve, BaseFieldsUnknownTypesAndMissingKeys)
{
    CurvePtr c = Make(R"(type="UphillLine" imp="0.75" var="0.5" x1="0" x2="1")");
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c->imp, 0.75f);
    EXPECT_FLOAT_EQ(c->var, 0.5f);

    // Compared with the count so far rather than with 0, since c still holds a slot.
    const int before = RatingCurve::CountInUse();
    EXPECT_EQ(Make(R"(type="uphillline" imp="1")"), nullptr);  // the type is exact
    EXPECT_EQ(Make(R"(imp="1")"), nullptr);
    EXPECT_EQ(RatingCurve::CountInUse(), before);  // no slot taken

    // A missing key reads as 0: x2 absent makes this a step at 0.
    CurvePtr step = Make(R"(type="UphillLine" imp="1" var="0" x1="0")");
    ASSERT_NE(step, nullptr);
    EXPECT_FLOAT_EQ(step->Rate(-0.1f, 0), 0.0f);
    EXPECT_FLOAT_EQ(step->Rate(0.1f, 0), 1.0f);
}

TEST(RatingCurve, EqualBreakPointsMakeSteps)
{
    // No kind divides by zero when two break points meet: the curve steps.
    ExpectRates(R"(type="UphillLine" imp="1" var="0" x1="3" x2="3")", {{2.9f, 0, 0}, {3, 0, 1}, {3.1f, 0, 1}});
    ExpectRates(R"(type="DownhillLine" imp="1" var="0" x1="3" x2="3")", {{2.9f, 0, 1}, {3, 0, 0}, {3.1f, 0, 0}});
    ExpectRates(R"(type="StraightLineVariableGradient" imp="1" var="1" x1="3" x2="3")", {{3, 0.25f, 1}});
    ExpectRates(R"(type="StraightLineVariableGradientMediocre" imp="1" var="1" x1="3" x2="3")", {{3, 0.25f, 0.75f}});
    ExpectRates(R"(type="PeakTri" imp="1" var="0" x1="3" x2="3" x3="3")", {{3, 0, 0}, {2.9f, 0, 0}});
    ExpectRates(R"(type="DitchTri" imp="1" var="0" x1="3" x2="3" x3="3")", {{3, 0, 1}});
    ExpectRates(R"(type="PeakTrap" imp="1" var="0" x1="3" x2="3" x3="3" x4="3")", {{3, 0, 0}});
    ExpectRates(R"(type="DitchTrap" imp="1" var="0" x1="3" x2="3" x3="3" x4="3")", {{3, 0, 1}});
    ExpectRates(R"(type="PeakTrapVariableMinMaxX2X3X4" imp="1" var="1" x1="3" x2="3" x3="3" x4="3")",
                {{3, 0.2f, 0.2f}});
    ExpectRates(R"(type="Inverse" imp="1" var="0" x1="3" x2="3")", {{2, 0, 1}, {3, 0, 0}, {4, 0, 0}});
    // var 0 scales both break points to 0, so the step is at 0 although x1 and x2 differ.
    ExpectRates(R"(type="Squared" imp="1" var="0" x1="1" x2="3")", {{-1, 0, 0}, {0, 0, 1}});
}

TEST(RatingCurve, PoolFailsWhenFullAndRecyclesSlots)
{
    XmlText xml(R"(<C type="Transparent" imp="1" var="0"/>)");
    std::vector<CurvePtr> curves;
    // Fills whatever is left of the pool; the vector gives the slots back when the test ends.
    const int free = RatingCurve::kPoolSize - RatingCurve::CountInUse();
    for (int i = 0; i < free; ++i) {
        curves.emplace_back(RatingCurve::Create(xml.Root()));
        ASSERT_NE(curves.back(), nullptr) << i;
    }
    EXPECT_EQ(RatingCurve::CountInUse(), RatingCurve::kPoolSize);
    EXPECT_EQ(CurvePtr(RatingCurve::Create(xml.Root())), nullptr);
    curves.pop_back();  // one slot back
    EXPECT_NE(CurvePtr(RatingCurve::Create(xml.Root())), nullptr);
}

TEST(TrapezoidRange, RatesAndLoads)
{
    TrapezoidRange t;
    t.Set(0, 10, 20, 40);
    EXPECT_FLOAT_EQ(t.Rate(5), 0.5f);
    EXPECT_FLOAT_EQ(t.Rate(35), 0.25f);
    EXPECT_FLOAT_EQ(t.Rate(15), 1.0f);
    EXPECT_FLOAT_EQ(t.Rate(41), 0.0f);
    // Equal minimum points make a vertical edge: the slope is the finite 9e20 instead of a
    // division by zero, and 10 itself already rates 1.
    t.Set(10, 10, 20, 20);
    EXPECT_FLOAT_EQ(t.Rate(10), 1.0f);
    EXPECT_FLOAT_EQ(t.Rate(9.999f), 0.0f);
    EXPECT_FLOAT_EQ(t.riseSlope, 9e20f);

    // NarrowMax is absent, so Load keeps the 90 from Set and converts it to radians with the rest.
    // The slope then comes from the converted values, 1 / 0.5236.
    XmlText xml("<G><Angle><BroadMin>0</BroadMin><NarrowMin>30</NarrowMin><BroadMax>180</BroadMax></Angle></G>");
    TrapezoidRange r;
    r.Set(1, 2, 90, 200);
    r.Load(xml.Root(), "Angle", true);
    EXPECT_NEAR(r.BroadMin, 0.0f, 1e-6f);
    EXPECT_NEAR(r.NarrowMin, 0.5235988f, 1e-6f);
    EXPECT_NEAR(r.NarrowMax, 1.5707963f, 1e-6f);  // kept, then converted
    EXPECT_NEAR(r.BroadMax, 3.1415926f, 1e-6f);
    EXPECT_NEAR(r.riseSlope, 1.0f / 0.5235988f, 1e-3f);
    r.Load(xml.Root(), "Speed", false);  // absent: nothing changes
    EXPECT_NEAR(r.BroadMax, 3.1415926f, 1e-6f);
}
