/*
 * Tests the random generator, the fast approximations of library functions, and the angle, matrix
 * and VU0 helpers. Random results are checked exactly from a fixed seed or statistically over many
 * draws, and approximations by their largest error over a range. The generator's state and the
 * clock override are program-wide, so a fixture saves and restores them. Matrices are used with
 * row vectors, v * M, and the expected matrices are written out for that convention.
 */
#include "foundation/Clock.h"
#include "foundation/MathUtil.h"
#include "platform/cdvd/CdLib.h"
#include "platform/vu/Vu0.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Keeps the program-wide generator's state around a test.
class MathUtilRandom : public ::testing::Test {
protected:
    // Saves the seed so that tests may set it freely; TearDown puts it back and removes a clock
    // override that a test left in place.
    void SetUp() override { m_Saved = MathUtil::gLastSeed; }
    void TearDown() override {
        MathUtil::gLastSeed = m_Saved;
        kvoCdSetClockOverride(nullptr);
    }
    std::uint32_t m_Saved = 0;
};

TEST_F(MathUtilRandom, IntFastRandGoldenValues) {
    MathUtil::SetSeed(0x7BE4C530u);
    EXPECT_EQ(MathUtil::IntFastRand(0), 0u);
    // With n below 2 the only possible result is 0, so no number is drawn.
    EXPECT_EQ(MathUtil::IntFastRand(1), 0u);
    EXPECT_EQ(MathUtil::gLastSeed, 0x7BE4C530u);  // n below 2 leaves the state

    const std::pair<std::uint32_t, std::uint32_t> golden[] = {  // (n, result); state after
        {100, 66}, {100, 15}, {1000, 271}, {7, 0}};
    // Each call continues from the state the previous one left, so the four calls must run in this
    // order to meet the listed values.
    const std::uint32_t states[] = {4014872271u, 3132331490u, 3898055641u, 690705252u};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(MathUtil::IntFastRand(golden[i].first), golden[i].second) << i;
        EXPECT_EQ(MathUtil::gLastSeed, states[i]) << i;
    }
}

TEST_F(MathUtilRandom, SeedsFromTheClocks) {
    KvoCdClock clock = {0, 0x59, 0x59, 0x23, 0x77, 0x31, 0x12, 0x99};
    // The fields are BCD, so 0x59 means 59. A year counts 365.25 days, a month 28 days and a day
    // 86400 seconds, with month and day taken as they stand: 99 * 31557600 + 12 * 2419200 + 31 *
    // 86400 + 86399 = 3155997599.
    EXPECT_EQ(MathUtil::SecondsFromClock(clock), 3155997599u);  // wraps at 32 bits; pad ignored

    kvoCdSetClockOverride(&clock);
    // A known state that differs from the expected one, so the check below shows that the clock
    // really replaced it.
    MathUtil::SetSeed(5);
    EXPECT_EQ(MathUtil::SeedFromRealTimeClock(), 1);
    EXPECT_EQ(MathUtil::gLastSeed, 3155997599u);

    // The clock a replayed run reads gives back its seed word, up to the
    // last second of 100 years.
    for (std::uint32_t seed : {0u, 1u, 77u, 2419199u, 123456789u, 3155759999u}) {
        // Two of the seeds sit on carry limits: 2419199 is the last second of a 28-day month, and
        // 3155759999 is 100 * 31557600 - 1, the largest that a two-digit year can hold.
        KvoCdClock made = MathUtil::ClockForSeed(seed);
        EXPECT_EQ(MathUtil::SecondsFromClock(made), seed);
        kvoCdSetClockOverride(&made);
        EXPECT_EQ(MathUtil::SeedFromRealTimeClock(), 1);
        EXPECT_EQ(MathUtil::gLastSeed, seed);
    }

    clock.status = 1;  // a clock that cannot be read leaves the state
    kvoCdSetClockOverride(&clock);
    // The loop above left its last seed behind, so the state is set again before checking that a
    // failed read does not touch it.
    MathUtil::SetSeed(5);
    EXPECT_EQ(MathUtil::SeedFromRealTimeClock(), 0);
    EXPECT_EQ(MathUtil::gLastSeed, 5u);

    std::uint32_t savedFrames = Clock::m_Instance.m_FrameCount;
    // The frame count is used as the seed unchanged. It belongs to the program-wide clock, so the
    // old count is put back afterwards.
    Clock::m_Instance.m_FrameCount = 1234;
    MathUtil::SeedIntFastRandFromClock();
    EXPECT_EQ(MathUtil::gLastSeed, 1234u);
    Clock::m_Instance.m_FrameCount = savedFrames;
}

TEST_F(MathUtilRandom, NormalRandIsNormalWithinThreeDeviations) {
    // A fixed seed makes the run repeatable, so the statistical limits below either hold on each
    // run or on none.
    MathUtil::SetSeed(12345);
    const int n = 20000;
    double sum = 0.0, squares = 0.0;
    int withinOne = 0;
    for (int i = 0; i < n; ++i) {
        float v = MathUtil::NormalRand(10.0f, 2.0f);
        // Mean 10 and deviation 2 give 10 - 3 * 2 = 4 and 10 + 3 * 2 = 16; the lower limit may be
        // reached, the upper may not.
        ASSERT_GE(v, 4.0f);
        ASSERT_LT(v, 16.0f);
        sum += v;
        // Measured from the requested mean of 10, not from the sample mean, so an offset in the
        // mean would also show here.
        squares += (v - 10.0) * (v - 10.0);
        if (std::fabs(v - 10.0f) < 2.0f) ++withinOne;
    }
    // The mean of 20000 draws itself scatters by about 2 / sqrt(20000) = 0.014, so 0.05 leaves a
    // bit more than three times that.
    EXPECT_NEAR(sum / n, 10.0, 0.05);
    EXPECT_NEAR(std::sqrt(squares / n), 2.0 * 0.986, 0.05);  // a normal cut at 3 deviations
    // Since nothing falls outside three deviations, the usual share of 0.6827 is divided by the
    // 0.9973 that remains, which gives about 0.6845.
    EXPECT_NEAR(withinOne / double(n), 0.6827 / 0.9973, 0.015);
}

TEST_F(MathUtilRandom, RandomInUnitDiscStaysInsideAndFillsIt) {
    MathUtil::SetSeed(99);
    int quadrants[4] = {};
    for (int i = 0; i < 4000; ++i) {
        // The start point lies outside the disc, so the test fails if the function leaves either
        // value unwritten.
        float x = 2.0f, y = 2.0f;
        MathUtil::RandomInUnitDisc(&x, &y);
        ASSERT_LE(x * x + y * y, 1.0f);
        // Negative x adds 1 and negative y adds 2, giving each quadrant its own index from 0 to 3.
        // An even spread puts about 4000 / 4 = 1000 points in each.
        ++quadrants[(x < 0 ? 1 : 0) + (y < 0 ? 2 : 0)];
    }
    for (int q : quadrants) EXPECT_NEAR(q, 1000, 120);
}

// Largest error of f against g over [lo, hi] in `steps` steps, relative when asked.
template <typename F, typename G>
double MaxError(F f, G g, double lo, double hi, int steps, bool relative) {
    double worst = 0.0;
    for (int i = 0; i <= steps; ++i) {
        float x = static_cast<float>(lo + (hi - lo) * i / steps);
        // The reference is computed at the rounded float that f received, so the rounding of the
        // input is not counted as an error of f.
        double want = g(static_cast<double>(x));
        double err = std::fabs(static_cast<double>(f(x)) - want);
        // Usable only where g does not reach 0; here just the exponential is measured this way.
        if (relative) err /= std::fabs(want);
        if (err > worst) worst = err;
    }
    return worst;
}

TEST(MathUtil, FastFunctionsStayCloseToTheLibrary) {
    auto exp = [](double x) { return std::exp(x); };
    // Below zero the reduction leaves |r| up to about 1.04, where the
    // rational form is less exact than above zero.
    EXPECT_LT(MaxError(MathUtil::FastExp, exp, 0.0, 20.0, 20000, true), 2e-6);
    EXPECT_LT(MaxError(MathUtil::FastExp, exp, -20.0, 0.0, 20000, true), 1.5e-5);
    // Sine and cosine pass through 0, where a relative error would divide by almost nothing, so
    // the absolute error is taken.
    EXPECT_LT(MaxError(MathUtil::FastSin, [](double x) { return std::sin(x); }, -50.0, 50.0, 100000, false), 4e-6);
    EXPECT_LT(MaxError(MathUtil::FastCos, [](double x) { return std::cos(x); }, -50.0, 50.0, 100000, false), 4e-6);
    EXPECT_LT(MaxError(MathUtil::FastAcos, [](double x) { return std::acos(x); }, -1.0, 1.0, 20000, false), 1e-5);
    // SinCosVu0 returns both values in one vector, the cosine in x and the sine in y.
    EXPECT_LT(MaxError([](float a) { return MathUtil::SinCosVu0(a).x; }, [](double a) { return std::cos(a); },
                       -20.0, 20.0, 40000, false), 3e-6);
    EXPECT_LT(MaxError([](float a) { return MathUtil::SinCosVu0(a).y; }, [](double a) { return std::sin(a); },
                       -20.0, 20.0, 40000, false), 3e-6);

    double worst = 0.0;  // atan2 round the circle at several radii
    for (int i = 0; i < 3600; ++i) {
        // The direction depends only on the ratio of y to x, so the same limit has to hold from
        // very short to very long vectors.
        for (double r : {0.001, 1.0, 1000.0}) {
            double a = -kPi + 2 * kPi * i / 3600;
            float y = static_cast<float>(r * std::sin(a)), x = static_cast<float>(r * std::cos(a));
            double want = std::atan2(double(y), double(x));
            double err = std::fabs(MathUtil::FastAtan2(y, x) - want);
            // For example, -3.1415 against 3.1415 differs by 6.2830, but 2 pi minus that is only
            // about 0.0002.
            err = std::fmin(err, 2 * kPi - err);  // pi and -pi are the same direction
            worst = std::fmax(worst, err);
        }
    }
    EXPECT_LT(worst, 2e-5);
}

TEST(MathUtil, FastFunctionEdgeCases) {
    // Compared exactly: the negative side must mirror the positive one bit for bit, not just
    // within the error limit.
    for (float x : {0.1f, 1.0f, 2.5f, 3.0f, 10.0f, 123.456f}) EXPECT_EQ(MathUtil::FastSin(-x), -MathUtil::FastSin(x));
    EXPECT_NEAR(MathUtil::FastCos(0.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(MathUtil::FastExp(0.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(MathUtil::FastExp(-1.0f), 0.36787944f, 1e-6f);
    // Differs from the library, where atan2(0, 0) is 0. Callers that pass a zero vector get -pi/2
    // here.
    EXPECT_EQ(MathUtil::FastAtan2(0.0f, 0.0f), -1.5707964f);
    EXPECT_EQ(MathUtil::FastAtan2(1.0f, 0.0f), 1.5707964f);
    EXPECT_NEAR(MathUtil::FastAtan2(1.0f, -1.0f), 3 * kPi / 4, 1e-5);
    EXPECT_NEAR(MathUtil::FastAtan2(-1.0f, -1.0f), -3 * kPi / 4, 1e-5);
    EXPECT_EQ(MathUtil::FastAtan2(0.0f, -1.0f), 3.1415925f);
    EXPECT_NEAR(MathUtil::FastAcos(0.0f), kPi / 2, 1e-6);
    EXPECT_NEAR(MathUtil::FastAcos(-1.0f), kPi, 1e-6);
    EXPECT_NEAR(MathUtil::FastAcos(1.0f), 0.0, 1e-6);
}

TEST(MathUtil, RoundTable) {
    // Positive halves go to the even neighbour, 2.5 to 2 and 3.5 to 4, but -2.5 goes to -3.
    // Neither the library's round nor plain half-to-even gives this whole table, so neither can
    // simply take its place.
    const std::pair<float, float> cases[] = {
        {2.5f, 2.0f}, {3.5f, 4.0f}, {-2.5f, -3.0f}, {-0.2f, 0.0f}, {0.5f, 0.0f},
        {1.5f, 2.0f}, {0.7f, 1.0f}, {-1.7f, -2.0f}, {-1.2f, -1.0f}, {99.49f, 99.0f}};
    for (auto [x, want] : cases) EXPECT_EQ(MathUtil::Round(x), want) << x;
}

TEST(MathUtil, IntervalOverlapWithWrapping) {
    struct Case {
        float a, b, c, d;
        int result;
        float low, high;
    };
    // An interval whose start is greater than its end runs through the wrap: 350 to 10 covers 350
    // upward and then 0 to 10. Against 5 to 20 that leaves 5 to 10. An overlap may wrap itself, as
    // 350 to 10 within 340 to 20 does.
    const Case cases[] = {
        {0, 10, 2, 5, 1, 2, 5},       // second inside first
        {0, 10, 5, 15, 1, 5, 10},     // overlapping end
        {0, 10, -5, 3, 1, 0, 3},      // overlapping start
        {2, 5, 0, 10, 1, 2, 5},       // first inside second
        {0, 10, 11, 12, 0, 0, 0},     // apart
        {350, 10, 5, 20, 1, 5, 10},   // first wraps
        {350, 10, 340, 355, 1, 350, 355},
        {5, 20, 350, 10, 1, 5, 10},   // second wraps
        {350, 10, 340, 20, 1, 350, 10},
        {350, 10, 100, 200, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // No expected limit is -1, so a value still at -1 shows that it was not written.
        float low = -1, high = -1;
        EXPECT_EQ(MathUtil::IntervalOverlap(&low, &high, c.a, c.b, c.c, c.d), c.result) << c.a << " " << c.c;
        if (c.result) {
            EXPECT_EQ(low, c.low) << c.a << " " << c.c;
            EXPECT_EQ(high, c.high) << c.a << " " << c.c;
        } else {
            EXPECT_EQ(low, -1);  // nothing written
            EXPECT_EQ(high, -1);
        }
    }
}

TEST(MathUtil, HeadingsAndHorizontalRotation) {
    Vec4 z{0, 0, 1, 1}, x{1, 0, 0, 1};
    // The angle from +z to +x is positive. AngleBetween reports the same difference without a
    // sign, so -pi/2 comes out as 3 pi / 2.
    EXPECT_NEAR(MathUtil::SignedAngleBetween(z, x), kPi / 2, 1e-5);
    EXPECT_NEAR(MathUtil::SignedAngleBetween(x, z), -kPi / 2, 1e-5);
    EXPECT_NEAR(MathUtil::AngleBetween(x, z), 3 * kPi / 2, 1e-5);
    Vec4 back{-1, 0, -0.01f, 1};  // just past the half turn: the signed form wraps
    // From `back` to x is pi + 0.01, just over half a turn, so the signed result comes round to
    // -pi + 0.01.
    EXPECT_NEAR(MathUtil::SignedAngleBetween(back, x), -kPi + 0.01, 1e-4);

    Vec4 vertical{0, 5, 0, 1};
    // A vector with no horizontal length has nothing to turn: x and z must stay exactly 0, and the
    // height is kept.
    MathUtil::SetHeading(vertical, 1.0f);
    EXPECT_EQ(vertical.x, 0.0f);
    EXPECT_EQ(vertical.z, 0.0f);
    EXPECT_EQ(vertical.y, 5.0f);

    Vec4 v{3, 7, 4, 1};
    // The horizontal length sqrt(9 + 16) = 5 is kept and only its direction is replaced. Heading
    // pi/2 points along +z.
    MathUtil::SetHeading(v, static_cast<float>(kPi / 2));
    EXPECT_NEAR(v.x, 0.0f, 1e-5f);
    EXPECT_NEAR(v.z, 5.0f, 1e-5f);

    Vec4 r{1, 2, 0, 1};
    // A positive angle turns +x towards +z. The matrix from AppendRotY turns the other way, as its
    // first row is (cos, 0, -sin), so the two cannot be swapped without changing the sign.
    MathUtil::RotateAboutY(r, static_cast<float>(kPi / 2));
    EXPECT_NEAR(r.x, 0.0f, 1e-5f);
    EXPECT_NEAR(r.z, 1.0f, 1e-5f);
    EXPECT_EQ(r.y, 2.0f);
}

Matrix44 Identity() {
    Matrix44 m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = r == c ? 1.0f : 0.0f;
    return m;
}

// Multiplies a direction as a row vector by the upper 3x3 part. The translation row is left out,
// and the result's w is 0.
Vec4 RowTimes(const Vec4& v, const Matrix44& m) {
    return Vec4{v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
                v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
                v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2], 0.0f};
}

void ExpectMatrixNear(const Matrix44& a, const Matrix44& b, float tolerance) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << r << "," << c;
}

TEST(MathUtil, AppendedAxisRotations) {
    // The last two angles lie beyond a half turn, so the reduction of the angle is tested along
    // with the matrix layout.
    for (float a : {0.3f, -1.2f, 2.9f, 7.0f, -10.5f}) {
        float c = std::cos(a), s = std::sin(a);
        Matrix44 m = Identity();
        Matrix44Vu0::AppendRotX(m, a);
        Matrix44 want = Identity();
        // Row 1 is where the y axis ends up, (0, cos, sin), so a positive angle turns y towards z.
        want.m[1][1] = c; want.m[1][2] = s; want.m[2][1] = -s; want.m[2][2] = c;
        ExpectMatrixNear(m, want, 2e-6f);

        m = Identity();
        Matrix44Vu0::AppendRotY(m, a);
        want = Identity();
        want.m[0][0] = c; want.m[0][2] = -s; want.m[2][0] = s; want.m[2][2] = c;
        ExpectMatrixNear(m, want, 2e-6f);

        m = Identity();
        Matrix44Vu0::AppendRotZ(m, a);
        want = Identity();
        want.m[0][0] = c; want.m[0][1] = s; want.m[1][0] = -s; want.m[1][1] = c;
        ExpectMatrixNear(m, want, 2e-6f);
    }
    // FromAngles is the product of the three, the zero angle skipped.
    Matrix44 m;
    Matrix44Vu0::FromAngles(m, Vec4{0.4f, 0.0f, -0.7f, 0});
    Matrix44 want = Identity();
    // Appending X before Z fixes the order of the product; with the two swapped the matrix would
    // be a different one.
    Matrix44Vu0::AppendRotX(want, 0.4f);
    Matrix44Vu0::AppendRotZ(want, -0.7f);
    ExpectMatrixNear(m, want, 1e-6f);
}

TEST(MathUtil, RotationsFromVectorsAndQuaternions) {
    Vec4 from{1, 2, 3, 0}, to{-2, 0.5f, 1, 0};
    Matrix44 m;
    Matrix44Vu0::RotationBetween(m, from, to);
    // The row vector is `from` scaled to length 1, as 1 + 4 + 9 = 14. A rotation keeps lengths, so
    // the result must be `to` scaled to length 1 as well, although RotationBetween was given
    // neither in that form.
    Vec4 turned = RowTimes(Vec4{1 / std::sqrt(14.0f), 2 / std::sqrt(14.0f), 3 / std::sqrt(14.0f), 0}, m);
    float len = std::sqrt(4 + 0.25f + 1);
    EXPECT_NEAR(turned.x, -2 / len, 1e-5f);
    EXPECT_NEAR(turned.y, 0.5f / len, 1e-5f);
    EXPECT_NEAR(turned.z, 1 / len, 1e-5f);

    // Opposite vectors have a zero cross product and so no unique axis. Any half turn across z is
    // correct, which is why only z is checked.
    Matrix44Vu0::RotationBetween(m, Vec4{0, 0, 1, 0}, Vec4{0, 0, -1, 0});  // opposite
    Vec4 flipped = RowTimes(Vec4{0, 0, 1, 0}, m);
    EXPECT_NEAR(flipped.z, -1.0f, 1e-6f);

    // The first vector becomes row 2, with its length of 2 scaled to 1, and the second becomes row
    // 1. Row 0 is their cross product, here (-1, 0, 0).
    Matrix44Vu0::FromTwoVectors(m, Vec4{0, 0, 2, 0}, Vec4{0, 1, 0, 0});
    Matrix44 want = Identity();
    want.m[0][0] = -1;  // (0,0,1) x (0,1,0)
    want.m[1][1] = 1;
    ExpectMatrixNear(m, want, 1e-6f);

    // The third quaternion has w = 0, a half turn, where a conversion that always divides by w
    // would break down.
    for (Vec4 q : {Vec4{0, 0, 0, 1}, Vec4{0.5f, 0.5f, 0.5f, 0.5f}, Vec4{0.8f, 0, -0.6f, 0},
                   Vec4{0.1f, -0.7f, 0.1f, 0.7f}}) {
        float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        q = Vec4{q.x / n, q.y / n, q.z / n, q.w / n};
        Matrix44Vu0::FromQuaternion(m, q);
        Vec4 back = Matrix44Vu0::ToQuaternion(m);
        // q and -q describe the same rotation, so the result may come back negated. The sign of
        // the dot product brings both to the same side before comparing.
        float sign = back.x * q.x + back.y * q.y + back.z * q.z + back.w * q.w < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(back.x * sign, q.x, 1e-5f);
        EXPECT_NEAR(back.y * sign, q.y, 1e-5f);
        EXPECT_NEAR(back.z * sign, q.z, 1e-5f);
        EXPECT_NEAR(back.w * sign, q.w, 1e-5f);
    }
}

TEST(MathUtil, EulerRoundTripForOrder17) {
    for (Vec4 angles : {Vec4{0.3f, -0.4f, 1.1f, 17}, Vec4{-2.0f, 1.2f, 0.1f, 17}, Vec4{0, 0, 0, 17}}) {
        Matrix44 m;
        EulerToMatrix(m, angles);
        EXPECT_EQ(m.m[3][3], 1.0f);
        EXPECT_EQ(m.m[0][3], 0.0f);
        Vec4 back;
        MatrixToEuler(back, m);
        // The order is not stored in the matrix, so MatrixToEuler has to write the 17 itself.
        EXPECT_EQ(back.w, 17.0f);
        EXPECT_NEAR(back.x, angles.x, 1e-4f);
        EXPECT_NEAR(back.y, angles.y, 1e-4f);
        EXPECT_NEAR(back.z, angles.z, 1e-4f);
    }
}

// The animation programs find their constants at quadwords 0xC8/0xC9 and the
// matrices from the start of the data memory, last matrix first.
TEST(MathUtil, Vu0DataMemoryForTheAnimationPrograms) {
    kvoVu0Reset();
    Matrix44 block[3];
    for (int i = 0; i < 3; ++i) {
        // Each element encodes its own place: block 1, row 1, column 1 holds 100 + 4 + 1 = 105,
        // which is the value looked for at word 16 + 5.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) block[i].m[r][c] = static_cast<float>(i * 100 + r * 4 + c);
    }
    UploadVu0Matrices(block, 3);
    // The block is remembered by address, so this must be the caller's own array and not a copy.
    EXPECT_EQ(GetVu0MatrixBlock(), block);
    // A view of the live data memory, so the checks further down see later uploads through the
    // same pointer.
    const float* words = reinterpret_cast<const float*>(kvoVu0DataMemory());
    EXPECT_EQ(words[0], 200.0f);        // block[2] first
    EXPECT_EQ(words[16 + 5], 105.0f);   // then block[1]
    EXPECT_EQ(words[32 + 15], 15.0f);   // block[0] last

    LoadVu0AnimationConstants();
    // Loading the constants also drops the remembered matrix block, so a caller cannot take the
    // earlier upload as still current.
    EXPECT_EQ(GetVu0MatrixBlock(), nullptr);
    EXPECT_EQ(kvoVu0GetVi(14), 256);
    // Quadword 0xC8 begins at byte 0xC8 * 16 = 0xC80; dividing by 4 gives the index as a float. In
    // matrices of 64 bytes that is slot 50, so an upload of more than 50 matrices overwrites the
    // constants.
    EXPECT_EQ(words[0xC80 / 4], 0.0030694604f);
    EXPECT_EQ(words[0xC80 / 4 + 3], 1.0f);
    EXPECT_EQ(words[0xC90 / 4 + 2], -4.793763e-5f);

    // More matrices than the data memory holds: only what fits is copied.
    std::vector<Matrix44> many(70, block[1]);
    // One matrix that differs from the rest marks the order: many[5] must land in slot 63 - 5 =
    // 58, where its last element reads 15.
    many[5] = block[0];
    UploadVu0Matrices(many.data(), 70);
    // Cut to 64 matrices: slot i holds many[63 - i].
    EXPECT_EQ(words[58 * 16 + 15], 15.0f);
    // The last slot holds many[0], a copy of block[1], whose last element is 100 + 3 * 4 + 3 =
    // 115.
    EXPECT_EQ(words[63 * 16 + 15], 115.0f);
}

}  // namespace
