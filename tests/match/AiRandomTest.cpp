/*
 * Checks the random generator against fixed sequences, and the angle helpers and intervals against
 * worked tables. The generator keeps two state words, current and previous, and a draw moves both
 * on, so the number and order of calls decide the values that follow. Most generator tests
 * therefore seed one of their own; one covers the shared globals. Angles are in radians, and an
 * interval runs anticlockwise from start to end, so one whose start is above its end passes
 * through zero.
 */
#include "match/AiRandom.h"
#include "match/AngleInterval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

TEST(AiRandom, GoldenSequences)
{
    // The listed draws fit one rule: add the two words, add 1 if the sum passes 2^32, and return
    // the low 31 bits. With seed 1 the first two sums are 3079473478 and 3079473479. Together they
    // make 6158946957, which less 2^32 and plus the carry is 1863979662, the third draw.
    AiRandom g(1);
    const std::vector<int> expected = {931989830, 931989831, 1863979662, 648485846, 364981860, 1013467706};
    EXPECT_EQ(g.Next(), expected[0]);
    EXPECT_EQ(g.GetPrevious(), 1u);  // the old current word
    for (std::size_t i = 1; i < expected.size(); ++i) {
        EXPECT_EQ(g.Next(), expected[i]) << "draw " << i;
    }

    // The expected values are the draws' remainders by 7: this seed's first draw is 932002174,
    // which leaves 5.
    AiRandom r(12345);
    for (int want : {5, 2, 1, 2, 1}) {
        EXPECT_EQ(r.Range(7), want);
    }

    AiRandom f(99);
    EXPECT_FLOAT_EQ(f.NextUnit(), 0.4339916408061981f);
    // Scaled uses up one draw as well, so the line after it sees the third draw of this seed.
    EXPECT_FLOAT_EQ(f.Scaled(2.0f), 2.0f * 0.4339916706085205f);
    EXPECT_FLOAT_EQ(f.NextUnit(), 0.8679832816123962f);
}

TEST(AiRandom, RangeEdgeCasesStillDraw)
{
    AiRandom a(7);
    AiRandom b(7);
    for (int n : {1, 0, -1}) {
        EXPECT_EQ(a.Range(n), 0) << "n = " << n;
        b.Next();
    }
    // Every call drew once, so the two generators are still in step.
    EXPECT_EQ(a.Next(), b.Next());
}

TEST(AiRandom, UnitDrawStaysBelowOne)
{
    // current + previous = 0xffffffff: a draw of 2^31 - 1, which a float
    // rounds up to 2^31.
    AiRandom g(0xffffffffu - AiRandom::kPreviousSeed);
    // Divided by 2^31, that rounded draw would be exactly 1.0, so the result has to be held below
    // it.
    EXPECT_LT(g.NextUnit(), 1.0f);
}

TEST(AiRandom, SeedingTheGlobalsForgetsEarlierDraws)
{
    AiRandom::gIntegers.Next();
    AiRandom::gFloats.NextUnit();
    AiRandom::gFloats.NextUnit();
    // After two draws neither word of gFloats is left from its seed. Resetting the current word
    // alone would leave a drawn value in previous and change the next draw.
    AiRandom::SeedGlobals(1);
    for (const AiRandom* g : {&AiRandom::gIntegers, &AiRandom::gFloats}) {
        AiRandom fresh(1);
        EXPECT_EQ(g->GetPrevious(), fresh.GetPrevious());
        EXPECT_EQ(g->GetCurrent(), fresh.GetCurrent());
    }
}

TEST(AngleHelpers, Table)
{
    struct Case {
        const char* op;
        float a, b, want;
    };
    const float pi = 3.14159265f;
    // Differences are the first angle minus the second. 6.2 - 0.1 = 6.1 is kept by "pos", which
    // adds a turn to negative results, while "diff" brings it between -pi and pi: 6.1 - 6.2831853
    // = -0.1831853.
    const std::vector<Case> cases = {
        {"add", 6.0f, 0.5f, 0.2168147f},
        {"add", -0.5f, 0.2f, 5.983185f},
        {"add", 1.0f, 2.0f, 3.0f},
        {"diff", pi, -pi, 0.0f},
        {"diff", 0.1f, 6.2f, 0.1831853f},
        {"diff", 6.2f, 0.1f, -0.1831853f},
        {"diff", 1.0f, 0.5f, 0.5f},
        {"pos", 0.1f, 6.2f, 0.1831853f},
        {"pos", 6.2f, 0.1f, 6.1f},
        {"pos", 0.5f, 1.0f, 5.7831855f},
    };
    for (const Case& c : cases) {
        float got = 0.0f;
        if (std::string(c.op) == "add") {
            got = AngleAdd(c.a, c.b);
        } else if (std::string(c.op) == "diff") {
            got = AngleDifference(c.a, c.b);
        } else {
            got = AngleDifferencePositive(c.a, c.b);
        }
        EXPECT_NEAR(got, c.want, 2e-6f) << c.op << "(" << c.a << ", " << c.b << ")";
    }
    // The exact constants the wrap tests compare against.
    EXPECT_EQ(AngleAdd(6.283185f, 0.0f), 6.283185f);                     // not above: kept
    EXPECT_NEAR(AngleAdd(6.2831855f, 0.0f), 6.2831855f - 6.283185f, 1e-6f);  // just above: wrapped
}

TEST(AngleInterval, SingleIntervalTable)
{
    const AngleInterval across(6.0f, 0.5f);
    EXPECT_TRUE(across.Contains(0.1f));
    EXPECT_TRUE(across.Contains(6.1f));
    EXPECT_FALSE(across.Contains(3.0f));
    EXPECT_TRUE(across.Contains(6.0f));  // ends count as inside
    EXPECT_TRUE(across.Contains(0.5f));
    // 0.5 - 6.0 = -5.5, plus a turn, is 0.7831853; half of that past 6.0 is 6.3915927, which wraps
    // for the middle.
    EXPECT_NEAR(across.Width(), 0.7831853f, 1e-6f);
    EXPECT_NEAR(across.Middle(), 0.1084077f, 1e-6f);  // less 6.283185

    AngleInterval w(1.0f, 2.0f);
    // Both ends move by the amount, so the width would be 1 + 2 * 3 = 7, more than a turn.
    w.Widen(3.0f);
    EXPECT_TRUE(w.IsFull());
    w = AngleInterval(1.0f, 2.0f);
    w.Widen(0.5f);
    EXPECT_FLOAT_EQ(w.start, 0.5f);
    EXPECT_FLOAT_EQ(w.end, 2.5f);
    w = AngleInterval(1.0f, 2.0f);
    w.WidenUpTo(0.5f, 1.5f);  // capped at 1.5 around the middle
    EXPECT_NEAR(w.start, 0.75f, 1e-6f);
    EXPECT_NEAR(w.end, 2.25f, 1e-6f);

    AngleInterval s;
    // Anticlockwise from 0.5 to 6.0 is 5.5, but from 6.0 through zero to 0.5 only 0.783, so the
    // ends swap.
    s.SetShorterArc(0.5f, 6.0f);
    EXPECT_FLOAT_EQ(s.start, 6.0f);
    EXPECT_FLOAT_EQ(s.end, 0.5f);

    const AngleInterval iv(1.0f, 2.0f);
    // The offset is the end minus the angle: added to the angle, it lands on that end.
    EXPECT_NEAR(iv.OffsetToNearestEnd(2.2f), -0.2f, 1e-6f);
    EXPECT_NEAR(iv.OffsetToNearestEnd(0.7f), 0.3f, 1e-6f);
    EXPECT_NEAR(iv.OffsetToNearestEnd(1.5f), 0.5f, 1e-6f);  // tie: the end
    EXPECT_FLOAT_EQ(iv.DistanceOutside(1.5f), 0.0f);
    EXPECT_NEAR(iv.DistanceOutside(2.5f), 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(iv.ClampInside(1.5f, 0.1f), 1.5f);
    EXPECT_FLOAT_EQ(iv.ClampInside(0.5f, 0.1f), 1.1f);
    EXPECT_FLOAT_EQ(iv.ClampInside(2.9f, 0.1f), 1.9f);
    EXPECT_FLOAT_EQ(iv.ClampInside(0.5f, 0.6f), 1.5f);  // margin wider than half: the middle
}

TEST(AngleInterval, MergeIntersectAndParts)
{
    struct MergeCase {
        AngleInterval a, b;
        bool merged;
        AngleInterval want;
    };
    const std::vector<MergeCase> merges = {
        {{1, 2}, {1.5f, 3}, true, {1, 3}},
        {{1, 2}, {2.5f, 3}, false, {1, 2}},
        {{1, 2}, {2, 3}, true, {1, 3}},      // touching ends overlap
        {{1, 2}, {0.5f, 1.5f}, true, {0.5f, 2}},
        {{1, 2}, {1.2f, 1.8f}, true, {1, 2}},
        {{1, 5}, {4, 2}, true, AngleInterval::Full()},  // together they wrap the circle
        {{1, 2}, AngleInterval::Full(), true, AngleInterval::Full()},
    };
    for (const MergeCase& c : merges) {
        // Merge writes its result into the object, so each case works on a copy; when it answers
        // false the object must be unchanged.
        AngleInterval a = c.a;
        EXPECT_EQ(a.Merge(c.b), c.merged) << c.a.start << "," << c.a.end << " + " << c.b.start << "," << c.b.end;
        EXPECT_EQ(a, c.want);
    }

    EXPECT_TRUE(AngleInterval(1, 2).Intersects(AngleInterval(1.5f, 3)));
    EXPECT_FALSE(AngleInterval(1, 2).Intersects(AngleInterval(2, 3)));  // touching is not strict
    EXPECT_TRUE(AngleInterval(1, 2).Intersects(AngleInterval(1, 2)));    // identical
    EXPECT_FALSE(AngleInterval(1, 2).Intersects(AngleInterval(3, 4)));

    AngleInterval p1, p2;
    // 5 to 2 passes through zero and so meets 1 to 6 in two separate pieces.
    AngleInterval(5, 2).IntersectionParts(p1, p2, AngleInterval(1, 6));
    EXPECT_EQ(p1, AngleInterval(5, 6));
    EXPECT_EQ(p2, AngleInterval(1, 2));
    // p1 and p2 still hold the last result, so this also shows that an unused second part is
    // overwritten.
    AngleInterval(1, 3).IntersectionParts(p1, p2, AngleInterval(2, 4));
    EXPECT_EQ(p1, AngleInterval(2, 3));
    EXPECT_EQ(p2, AngleInterval(0, 0));

    AngleInterval out;
    AngleInterval::Intersection(out, AngleInterval(1, 3), AngleInterval(2, 4));
    EXPECT_EQ(out, AngleInterval(2, 3));
    AngleInterval::Intersection(out, AngleInterval::Full(), AngleInterval(2, 4));
    EXPECT_EQ(out, AngleInterval(2, 4));

    // EndsBefore: apart intervals ordered by their ends anticlockwise from x.
    EXPECT_TRUE(AngleInterval(3, 4).EndsBefore(AngleInterval(1, 2), 0.5f));
    // Anticlockwise from 0.5, the end 2 is 1.5 away and the end 4 is 3.5 away; the call holds for
    // the interval with the farther end.
    EXPECT_FALSE(AngleInterval(1, 2).EndsBefore(AngleInterval(3, 4), 0.5f));
    EXPECT_FALSE(AngleInterval(1, 3).EndsBefore(AngleInterval(2, 4), 0.5f));  // intersecting
}
