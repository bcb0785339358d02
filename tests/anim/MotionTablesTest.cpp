// The motion database's constant tables and ground-plane helpers: the
// action table, the parameter types' comparison and mirror rules, angle
// wrapping and PolarVec2.
#include "anim/ActionDesc.h"
#include "anim/MotionParamType.h"
#include "anim/PolarVec2.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// As a float this is a hair above the true pi, so comparisons that involve it carry a small
// tolerance, apart from the exact check of the late angle.
constexpr float kPi = 3.14159265f;

// Rules take their operands as raw 32-bit words, and the literal picks the overload: W(2.0f) gives
// float bits, W(2) a 16-bit integer.
std::uint32_t W(float f) { return std::bit_cast<std::uint32_t>(f); }
// Negative shorts keep just their low half, so W(-2) is 0xfffe. A short rule has to sign-extend it
// to get -2 back.
std::uint32_t W(int i) { return static_cast<std::uint32_t>(i) & 0xffffu; }

// Lookup by name is case-sensitive, and a null name or an index outside the table gives null
// instead of failing.
TEST(ActionTableTest, RowsAreFoundByExactNameAndIndexWithTheirKindsAndFlags)
{
    const ActionDesc* last = ActionTable::FindByName("ACTION_SPECIAL_STUMBLE");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->index, 139);
    EXPECT_EQ(ActionTable::FindByName("ACTION_Special_Stumble"), nullptr);
    EXPECT_EQ(ActionTable::FindByName(nullptr), nullptr);
    EXPECT_EQ(ActionTable::Get(140), nullptr);
    EXPECT_EQ(ActionTable::Get(-1), nullptr);
    // Going from index to name and back to the same row also proves that no two rows share a name,
    // since a duplicate would return the other row for one of them.
    for (int i = 0; i < ActionTable::kCount; ++i) {
        ASSERT_EQ(ActionTable::Get(i)->index, i);
        EXPECT_EQ(ActionTable::FindByName(ActionTable::Get(i)->name), ActionTable::Get(i));
    }
    struct Row {
        int index;
        const char* name;
        std::uint32_t kind, flags;
    };
    for (const Row& r : {Row{0, "ACTION_MOVE", 0, 0}, Row{1, "ACTION_MOVE_DYN", 2, 0}, Row{2, "ACTION_MOVE_STEP", 3, 0},
                         Row{3, "ACTION_ELEMENT_MOVE_DYN", 1, 0}, Row{13, "ACTION_CONTROL_GROUND", 0, 1},
                         Row{33, "ACTION_SHOT_CHIP", 0, 1}, Row{39, "ACTION_TACKLE_SLIDE", 0, 2},
                         Row{49, "ACTION_DELIBERATE_DIVE", 0, 2}, Row{51, "ACTION_ELEMENT_MOVE_DYN_INJURED", 1, 0},
                         Row{109, "ACTION_MOVE_DYN_WALL", 2, 0}, Row{132, "ACTION_MOVE_DYN_LEVEL_ONE", 2, 0},
                         Row{134, "ACTION_MOVE_DYN_LEVEL_TWO_SLOW", 4, 0}, Row{48, "ACTION_BALL_COLLIDE", 0, 0}}) {
        const ActionDesc* a = ActionTable::Get(r.index);
        EXPECT_STREQ(a->name, r.name);
        EXPECT_EQ(a->kind, r.kind) << r.name;
        EXPECT_EQ(a->flags, r.flags) << r.name;
    }
}

TEST(MotionParamTypeTest, AnglesWrapIntoTheirRanges)
{
    struct Case {
        float x, to2pi, topi;
    };
    for (const Case& c : {Case{0.0f, 0.0f, 0.0f}, Case{-0.5f, 2 * kPi - 0.5f, -0.5f}, Case{7.0f, 7.0f - 2 * kPi, 7.0f - 2 * kPi},
                          Case{3.5f, 3.5f, 3.5f - 2 * kPi}, Case{-4.0f, 2 * kPi - 4.0f, 2 * kPi - 4.0f}}) {
        EXPECT_NEAR(wrap2pi(c.x), c.to2pi, 2e-5f) << c.x;
        EXPECT_NEAR(wrappi(c.x), c.topi, 2e-5f) << c.x;
    }
    // The upper end belongs to the range: pi stays pi and does not flip to -pi.
    EXPECT_NEAR(wrappi(kPi), kPi, 2e-5f);
}

// Each rule is called directly through its function pointer, so these cases don't depend on the
// type table being filled.
TEST(MotionParamTypeTest, EveryRuleComparesByItsModes)
{
    using T = MotionParamType;
    // q is tested against v or against lo to hi, and r turns the arc of the angle range. Mode 0
    // asks for a match within, 1 for at least, 2 for at most, and 3 matches nothing. The penalty
    // is reported separately from the match, so a row can match and still carry one.
    struct Case {
        const char* what;
        T::Compare rule;
        std::uint32_t q, v, lo, hi, r;
        int mode;
        int match;
        float penalty;
    };
    // All bits zero read as 0.0f and as integer 0 alike, so one constant fills the unused operands
    // of both float and short rules.
    const std::uint32_t z = W(0.0f);
    // An arc may run through pi: from 3.0 to -3.0 it holds pi and -3.1, while 0 lies 3 away from
    // either end and costs -3. With a reference of 1, the arc 1.5 to 2.5 accepts q = 1. Float
    // bounds have a little slack, so 2.00005 passes an upper bound of 2, while 2.5 costs -0.5.
    // ShortValue charges a flat -1 for 2 against 5, where ShortDistance charges the difference,
    // -3.
    const std::vector<Case> cases = {
        {"angle arc across pi, q = pi", T::AngleRange, W(kPi), z, W(3.0f), W(-3.0f), z, 0, 1, 0.0f},
        {"angle arc across pi, q = -3.1", T::AngleRange, W(-3.1f), z, W(3.0f), W(-3.0f), z, 0, 1, 0.0f},
        {"angle arc across pi, q = 0", T::AngleRange, z, z, W(3.0f), W(-3.0f), z, 0, 0, -3.0f},
        {"angle nearer the upper bound, at least", T::AngleRange, W(1.0f), z, W(-0.5f), W(0.5f), z, 1, 1, -0.5f},
        {"angle nearer the upper bound, at most", T::AngleRange, W(1.0f), z, W(-0.5f), W(0.5f), z, 2, 0, -0.5f},
        {"angle arc turned by the reference", T::AngleRange, W(1.0f), z, W(1.5f), W(2.5f), W(1.0f), 0, 1, 0.0f},
        {"float range just above hi", T::FloatRange, W(2.00005f), z, W(1.0f), W(2.0f), z, 0, 1, 0.0f},
        {"float range above hi", T::FloatRange, W(2.5f), z, W(1.0f), W(2.0f), z, 0, 0, -0.5f},
        {"float range below lo", T::FloatRange, W(0.5f), z, W(1.0f), W(2.0f), z, 0, 0, -0.5f},
        {"float range at least", T::FloatRange, W(5.0f), z, W(1.0f), W(2.0f), z, 1, 1, 0.0f},
        {"float range at most", T::FloatRange, W(5.0f), z, W(1.0f), W(2.0f), z, 2, 0, -3.0f},
        {"mode 3 never", T::FloatRange, W(1.5f), z, W(1.0f), W(2.0f), z, 3, 0, 0.0f},
        {"symmetric range", T::SymmetricRange, W(-0.5f), z, W(1.0f), W(2.0f), z, 0, 1, 0.0f},
        {"soft range outside, within", T::SoftRange, W(3.0f), z, W(1.0f), W(2.0f), z, 0, 1, 1.5f},
        {"soft range, at least, wide", T::SoftRange, W(3.0f), z, W(1.0f), W(2.0f), z, 1, 0, -100.0f},
        {"soft range, at most, above", T::SoftRange, W(3.0f), z, W(1.0f), W(2.0f), z, 2, 1, -1.0f},
        {"soft range, at most, far below", T::SoftRange, W(0.4f), z, W(1.0f), W(2.0f), z, 2, 0, 0.0f},
        {"soft range, at most, near below", T::SoftRange, W(0.8f), z, W(1.0f), W(2.0f), z, 2, 1, -0.3f},
        {"angle side, same sign, at least", T::AngleSide, W(1.0f), W(0.5f), W(-0.2f), W(0.2f), z, 1, 1, -0.5f},
        {"angle side, opposite signs", T::AngleSide, W(1.0f), W(-0.5f), W(-0.2f), W(0.2f), z, 1, 0, -200.0f},
        {"angle value within", T::AngleValue, W(0.5f), W(0.50005f), z, z, z, 0, 1, 0.0f},
        {"angle value at least", T::AngleValue, W(0.7f), W(0.5f), z, z, z, 1, 0, -0.2f},
        {"float value", T::FloatValue, W(1.0f), W(1.5f), z, z, z, 0, 0, -0.5f},
        {"float near within 0.04", T::FloatNear, W(1.0f), W(1.03f), z, z, z, 0, 1, 0.0f},
        {"frames 0.50 and 0.505", T::FrameValue, W(0.50f), W(0.505f), z, z, z, 0, 1, 0.0f},
        {"frames 0.50 and 0.49", T::FrameValue, W(0.50f), W(0.49f), z, z, z, 0, 0, -1.0f},
        {"short value equal", T::ShortValue, W(2), W(2), z, z, z, 0, 1, 0.0f},
        {"short value differs", T::ShortValue, W(2), W(5), z, z, z, 0, 0, -1.0f},
        {"short distance", T::ShortDistance, W(2), W(5), z, z, z, 0, 0, -3.0f},
        {"short range below", T::ShortRange, W(-2), z, W(0), W(4), z, 0, 0, -2.0f},
        {"short matrix 6 compatible", T::ShortMatrix6, W(2), W(3), z, z, z, 0, 1, 0.0f},
        {"short matrix 6 not", T::ShortMatrix6, W(2), W(4), z, z, z, 0, 0, -1.0f},
        {"short matrix 4", T::ShortMatrix4, W(3), W(0), z, z, z, 0, 1, 0.0f},
        {"short matrix 4 not", T::ShortMatrix4, W(0), W(2), z, z, z, 0, 0, -1.0f},
        {"bit mask", T::BitMask, 6u, 2u, z, z, z, 0, 1, 0.0f},
        {"bit mask apart", T::BitMask, 4u, 2u, z, z, z, 0, 0, -1.0f},
    };
    for (const Case& c : cases) {
        // Reset for each case, so a penalty left by the previous rule can't satisfy this row.
        float penalty = 0.0f;
        EXPECT_EQ(c.rule(&penalty, c.q, c.v, c.lo, c.hi, c.r, c.mode), c.match) << c.what;
        EXPECT_NEAR(penalty, c.penalty, 1e-4f) << c.what;
    }
}

// A type's row bundles its ids with function pointers for comparing, mirroring and reading at
// build time. The checks go through those pointers, as a user of the table would.
TEST(MotionParamTypeTest, TheTableHoldsIdsRulesMirrorsAndTheMaskReader)
{
    // The table is filled before any row is looked up.
    MotionParamType::InitTable();
    const MotionParamType* t18 = MotionParamType::Get(18);
    ASSERT_NE(t18, nullptr);
    EXPECT_TRUE(t18->IsAngle());
    EXPECT_EQ(t18->valueId, 690);
    EXPECT_EQ(t18->minimumId, 689);
    EXPECT_EQ(t18->maximumId, 691);
    EXPECT_EQ(t18->compare, &MotionParamType::AngleRange);
    // Being an angle is a flag of its own and can't be inferred from the compare rule.
    EXPECT_FALSE(MotionParamType::Get(36)->IsAngle());  // the angle rule without the flag
    EXPECT_EQ(MotionParamType::Get(36)->compare, &MotionParamType::AngleRange);
    // A row can exist without a compare rule, so the pointer needs a null check before it is
    // called.
    EXPECT_EQ(MotionParamType::Get(33)->compare, nullptr);
    EXPECT_EQ(MotionParamType::Get(69), nullptr);
    // A clip mask stored as 0 reads as 1.
    std::uint32_t mask = 7;
    MotionParamType::Get(32)->readAtBuild(0, &mask);
    EXPECT_EQ(mask, 1u);
    // Type 63 passes the 0 through, so turning 0 into 1 belongs to type 32's reader and not to all
    // of them.
    MotionParamType::Get(63)->readAtBuild(0, &mask);
    EXPECT_EQ(mask, 0u);
    // Mirrors: negated angles, scaled values, the side maps.
    std::uint32_t out = 0;
    // Values cross the mirror as raw bits, so the float result has to be cast back before it is
    // compared.
    t18->mirror(&out, W(0.25f), 1.0f);
    EXPECT_FLOAT_EQ(std::bit_cast<float>(out), -0.25f);
    MotionParamType::Get(0)->mirror(&out, W(3.0f), 1.0f);
    EXPECT_FLOAT_EQ(std::bit_cast<float>(out), 3.0f);
    struct Map {
        int type;
        std::vector<std::uint32_t> to;
    };
    // Entry v of a list is what value v becomes. Each map undoes itself: in type 34, 2 swaps with
    // 4 and 3 with 5, so mirroring twice restores the value.
    for (const Map& m : {Map{22, {1, 0, 2}}, Map{56, {0, 2, 1}}, Map{26, {2, 1, 0}}, Map{34, {0, 1, 4, 5, 2, 3}}}) {
        for (std::uint32_t v = 0; v < m.to.size(); ++v) {
            MotionParamType::Get(m.type)->mirror(&out, v, 1.0f);
            EXPECT_EQ(out, m.to[v]) << "type " << m.type << " value " << v;
        }
    }
    MotionParamType::Get(16)->mirror(&out, 17, 1.0f);
    EXPECT_EQ(out, 17u);
}

// The angle of a completed vector is the one its halves had when completed,
// however late it is first read: operations that change the halves keep it.
TEST(PolarVec2Test, AngleReadLateIsTheAngleAtCompletion)
{
    struct Case {
        const char* name;
        void (*change)(PolarVec2&);
        float turn;  // what the change does to the angle
    };
    // The lambdas capture nothing, which lets them convert to the plain function pointer in Case.
    const Case cases[] = {
        {"scale", [](PolarVec2& v) { v.Scale(0.37f); }, 0.0f},
        {"negate", [](PolarVec2& v) { v.Negate(); }, kPi},
        {"mirror", [](PolarVec2& v) { v.MirrorY(); }, 0.0f},
        {"normalise", [](PolarVec2& v) { v.Normalise(); }, 0.0f},
        {"copy", [](PolarVec2& v) { v = PolarVec2(v); }, 0.0f},
    };
    // One point in each quadrant, plus one on the negative x axis, where the angle sits at pi.
    const float points[][2] = {{3.0f, 4.0f}, {-0.3f, 1e-3f}, {-2.0f, -7.0f}, {0.1f, -0.1f}, {-5.0f, 0.0f}};
    for (const Case& c : cases) {
        for (const auto& pt : points) {
            SCOPED_TRACE(c.name);
            PolarVec2 eager = PolarVec2::Cartesian(pt[0], pt[1]);
            eager.Complete();
            const float before = eager.Angle();
            // Completed like the eager vector, but its angle is not asked for until after the
            // change.
            PolarVec2 late = PolarVec2::Cartesian(pt[0], pt[1]);
            late.Complete();
            c.change(late);
            // Only "mirror" starts with m. It flips the angle's sign, which a fixed turn can't
            // express, so its turn field goes unused.
            const float expected = c.name[0] == 'm' ? -before : before + c.turn;
            // Equality is exact on purpose. Scaling by 0.37 rounds x and y, and an angle taken
            // from the rounded halves could differ in its last bits. Negating adds pi without
            // wrapping, so (-5, 0) gives 2 pi.
            EXPECT_EQ(late.Angle(), expected) << pt[0] << ", " << pt[1];
        }
    }
}

TEST(PolarVec2Test, HalvesAreCompletedOnDemandAndOperationsKeepTheOtherHalfMarked)
{
    // The zero vector has no direction, and its angle is defined as 0.
    PolarVec2 zero = PolarVec2::Cartesian(0.0f, 0.0f);
    zero.Complete();
    EXPECT_EQ(zero.length, 0.0f);
    EXPECT_EQ(zero.Angle(), 0.0f);

    PolarVec2 polar;
    polar.SetPolar(2.0f, 0.5f);
    // Negating a polar-only vector adds pi to the angle and keeps the length positive, without
    // working out x and y.
    polar.Negate();
    EXPECT_FALSE(polar.HasCartesian());
    EXPECT_FLOAT_EQ(polar.length, 2.0f);
    EXPECT_FLOAT_EQ(polar.Angle(), 0.5f + kPi);

    PolarVec2 v = PolarVec2::Cartesian(0.0f, -3.0f);
    v.Complete();
    EXPECT_FLOAT_EQ(v.length, 3.0f);
    EXPECT_NEAR(v.Angle(), -kPi / 2, 1e-6f);
    PolarVec2 w;
    w.SetPolar(1.0f, 3 * kPi);  // wrapped to pi
    EXPECT_NEAR(w.Angle(), kPi, 1e-5f);
    w.Add(PolarVec2::Cartesian(1.0f, 1.0f));  // (-1, 0) + (1, 1)
    // A sum is formed from x and y, so the old length and angle no longer hold and are marked
    // unset.
    EXPECT_FALSE(w.HasPolar());
    EXPECT_NEAR(w.x, 0.0f, 1e-5f);
    EXPECT_NEAR(w.y, 1.0f, 1e-5f);
    w.MirrorY();
    EXPECT_NEAR(w.y, -1.0f, 1e-5f);
    // The ground pair of a 3D point and back.
    const PolarVec2 g = PolarVec2::FromGround(Vec4{4.0f, 9.0f, 7.0f, 1.0f});
    // The pair is (z, x) of the 3D point, not (x, z). Height is dropped, so the 9 comes back as 0.
    EXPECT_EQ(g.x, 7.0f);
    EXPECT_EQ(g.y, 4.0f);
    EXPECT_EQ(g.ToGround().x, 4.0f);
    EXPECT_EQ(g.ToGround().z, 7.0f);
    EXPECT_EQ(g.ToGround().y, 0.0f);
}

// The cheaper partial completions must agree exactly with Complete, so that callers can switch
// between them without changing results.
TEST(PolarVec2Test, TheCartesianHalfAndTheLengthAloneMatchAFullCompletion)
{
    PolarVec2 polar;
    polar.SetPolar(2.5f, -2.0f);
    const PolarVec2 cases[] = {PolarVec2::Cartesian(3.0f, -4.0f), PolarVec2::Cartesian(0.0f, 0.0f), polar,
                               PolarVec2{}};
    for (const PolarVec2& c : cases) {
        PolarVec2 full = c;
        full.Complete();
        // Work on copies, so that c keeps its original state for the Length and HasPolar checks.
        PolarVec2 cartesian = c;
        cartesian.CompleteCartesian();
        EXPECT_EQ(cartesian.x, full.x);
        EXPECT_EQ(cartesian.y, full.y);
        EXPECT_EQ(c.Length(), full.length);
        // A Cartesian vector keeps its polar half unset: no angle worked out.
        EXPECT_EQ(cartesian.HasPolar(), c.HasPolar());
    }
}

TEST(PolarVec2Test, ArcsChordsAndInterpolatedAngles)
{
    struct Clamp {
        float angle, a, b, result;
        int inside;
    };
    // An angle outside moves to the nearer end: 1.2 becomes 1.0 and -0.3 becomes 0. The arc from 3
    // to -3 is the short one through pi, so pi is inside.
    for (const Clamp& c : {Clamp{0.5f, 0.0f, 1.0f, 0.5f, 1}, Clamp{1.2f, 0.0f, 1.0f, 1.0f, 0},
                           Clamp{-0.3f, 0.0f, 1.0f, 0.0f, 0}, Clamp{kPi, 3.0f, -3.0f, kPi, 1}}) {
        // The clamp writes its result into its argument, hence the local copy.
        float angle = c.angle;
        EXPECT_EQ(ClampAngleToArc(angle, c.a, c.b), c.inside) << c.angle;
        EXPECT_NEAR(angle, c.result, 1e-5f) << c.angle;
    }
    // A chord of 1 on a vector of length 2 turns by 2 asin(1/2) = 60 degrees;
    // half of the vector and half of it turned, 0.1 shorter.
    PolarVec2 v = PolarVec2::Cartesian(2.0f, 0.0f);
    // The mean of the vector and its copy turned by 60 degrees points at 30 degrees with length 2
    // cos 30 = 1.732, and the 0.1 leaves 1.632.
    const PolarVec2 chord = ChordTurn(v, 1.0f, 0.1f);
    EXPECT_NEAR(chord.Angle(), kPi / 6, 2e-3f);
    EXPECT_NEAR(chord.length, 2.0f * std::cos(kPi / 6) - 0.1f, 2e-3f);
    EXPECT_NEAR(ChordTurn(v, 5.0f, 0.0f).Angle(), 0.0f, 1e-6f);  // longer than the vector: no turn
    // Angles interpolate along the shorter way round.
    EXPECT_NEAR(InterpolateAngle(0.5f, 0.0f, 1.0f), 0.5f, 1e-4f);
    EXPECT_NEAR(InterpolateAngle(0.0f, 0.3f, 2.0f), 0.3f, 1e-4f);
    EXPECT_NEAR(InterpolateAngle(1.0f, 0.3f, 2.0f), 2.0f, 1e-4f);
    // Halfway from 3 to -3 is pi, where a plain average would give 0. Pi and -pi are the same
    // direction, so the sign is ignored.
    EXPECT_NEAR(std::fabs(InterpolateAngle(0.5f, 3.0f, -3.0f)), kPi, 1e-3f);
}

}  // namespace
