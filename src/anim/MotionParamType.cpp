/*
 * Holds the table that says, for each parameter type, how a query value is compared with a
 * motion's value or range and how it is mirrored. Values travel as raw 32-bit words, and the
 * chosen function decides whether to read them as a float, a signed short or a set of bits. A
 * comparison answers 1 or 0 and reports the misfit through its penalty pointer, mostly by way of a
 * few shared helpers. InitTable has to fill the shared table before the entries that Get returns
 * are of use.
 */
#include "anim/MotionParamType.h"

#include <bit>
#include <cmath>

namespace {

// Reinterprets the bits; a numeric conversion would turn the word 0x3f800000 into about a billion
// instead of 1.0.
float F(std::uint32_t w) { return std::bit_cast<float>(w); }

// Uses the low 16 bits only and keeps their sign, so 0xffff reads as -1 whatever the upper half
// holds.
int S(std::uint32_t w) { return static_cast<std::int16_t>(w & 0xffffu); }

// Only the low two bits select the mode, so 5 acts as 1. Mode 3 has no comparison of its own.
int Mode(int mode) { return mode & 3; }

// Get hands out pointers into this array, so running InitTable again rewrites entries that callers
// may already hold.
MotionParamType g_Types[MotionParamType::kCount];

// Value and value: at least, at most, or within a tolerance.
int CompareValues(float* penalty, float q, float v, int mode, float tolerance)
{
    switch (Mode(mode)) {
    case 1:
        // The comma expression stores the zero penalty and then returns 1; the other comparisons
        // use the same form. On a miss the penalty is the full gap, without the tolerance taken
        // off: q = 1.0 against v = 1.5 gives -0.5.
        if (q + tolerance >= v) return *penalty = 0.0f, 1;
        *penalty = q - v;
        return 0;
    case 2:
        if (q - tolerance <= v) return *penalty = 0.0f, 1;
        *penalty = v - q;
        return 0;
    case 0:
        if (std::fabs(v - q) <= tolerance) return *penalty = 0.0f, 1;
        *penalty = -std::fabs(v - q);
        return 0;
    default:
        // Mode 3 refuses without writing the penalty, so the caller's earlier value stays there.
        return 0;
    }
}

int CompareRange(float* penalty, float q, float lo, float hi, int mode)
{
    // Mode 1 looks only at the lower end and mode 2 only at the upper. For the range 2 to 5 and q
    // = 6, mode 1 accepts, while modes 2 and 0 refuse with -1.
    switch (Mode(mode)) {
    case 1:
        if (q >= lo) return *penalty = 0.0f, 1;
        *penalty = q - lo;
        return 0;
    case 2:
        if (q <= hi) return *penalty = 0.0f, 1;
        *penalty = hi - q;
        return 0;
    case 0:
        // The small slack absorbs float rounding at the ends and applies to this two-sided mode
        // only.
        if (q < lo - 0.0001f) return *penalty = q - lo, 0;
        if (q > hi + 0.0001f) return *penalty = hi - q, 0;
        *penalty = 0.0f;
        return 1;
    default:
        return 0;
    }
}

int CompareShorts(float* penalty, int q, int v, int mode, bool distance, const std::uint8_t* matrix, int size)
{
    switch (Mode(mode)) {
    case 1:
        if (q >= v) return *penalty = 0.0f, 1;
        *penalty = static_cast<float>(q - v);
        return 0;
    case 2:
        if (v >= q) return *penalty = 0.0f, 1;
        *penalty = static_cast<float>(v - q);
        return 0;
    case 0: {
        // A matrix replaces plain equality in this mode alone; the ordered modes compare the
        // numbers themselves. Both values are bounds-checked before they form the index, so one
        // outside the matrix is a mismatch.
        const bool match = matrix != nullptr ? q >= 0 && v >= 0 && q < size && v < size && matrix[q * size + v] != 0
                                             : q == v;
        if (match) return *penalty = 0.0f, 1;
        *penalty = distance ? -static_cast<float>(std::abs(q - v)) : -1.0f;
        return 0;
    }
    default:
        return 0;
    }
}

// Whether q lies on the arc from lo - r to hi - r; a and b its wrapped
// distances to the two ends.
bool OnArc(float q, float lo, float hi, float r, float& a, float& b)
{
    // Both the query and the far end are measured as a turn from the near end, so an arc may cross
    // the seam at pi. For lo = 3.0, hi = 3.5, r = 0 and q = -3.0 the turn is about 0.28, within
    // the arc's 0.5.
    const float from = lo - r;
    const float to = hi - r;
    if (wrap2pi(q - from) <= wrap2pi(to - from)) {
        return true;
    }
    // The two distances are written only when q is off the arc, so they mean nothing after a true
    // result.
    a = std::fabs(wrappi(q - from));
    b = std::fabs(wrappi(q - to));
    return false;
}

// Mirror tables: index = value, entry = the mirrored value.
constexpr std::uint8_t kMap2[] = {1, 0, 2};
constexpr std::uint8_t kMap3[] = {0, 2, 1};
constexpr std::uint8_t kMap4[] = {2, 1, 0};
// Here 2 trades places with 4 and 3 with 5. Each of these tables is its own inverse, so mirroring
// twice gives back the first value, and an edit must keep such pairs.
constexpr std::uint8_t kMap5[] = {0, 1, 4, 5, 2, 3};

void MapThrough(std::uint32_t* out, std::uint32_t in, const std::uint8_t* table, int size)
{
    // A value outside the table passes through as the whole word, while a mapped one is written
    // with its upper half cleared.
    const int v = S(in);
    *out = v >= 0 && v < size ? table[v] : in;
}

// Row is the query value and column the motion's value. Both matrices are symmetric with ones on
// the diagonal, so equal values match and swapping the two sides changes nothing.
constexpr std::uint8_t kMatrix6[36] = {1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0,
                                       1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1, 1};
constexpr std::uint8_t kMatrix4[16] = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1};

// Whole frames at 50 per second, ties to even (by adding and subtracting
// 2^23); a negative sum gives minus its rounded magnitude and one.
float Frames(float seconds)
{
    constexpr float kTwo23 = 8388608.0f;
    const float sum = seconds * 50.0f + 0.5f;
    // At 2^23 a float has no fraction bits left, so the addition itself rounds. The volatile keeps
    // the compiler from cancelling the addition against the subtraction.
    volatile float magnitude = std::fabs(sum) + kTwo23;
    const float rounded = magnitude - kTwo23;
    return sum < 0.0f ? -(rounded + 1.0f) : rounded;
}

}  // namespace

// The unnamed parameters are there because all comparisons share one signature, which lets the
// table hold them as plain function pointers.
int MotionParamType::FloatRange(float* p, std::uint32_t q, std::uint32_t, std::uint32_t lo, std::uint32_t hi,
                                std::uint32_t, int mode)
{
    return CompareRange(p, F(q), F(lo), F(hi), mode);
}

int MotionParamType::SymmetricRange(float* p, std::uint32_t q, std::uint32_t, std::uint32_t lo, std::uint32_t hi,
                                    std::uint32_t, int mode)
{
    // The lower end is stored as a magnitude and negated here: lo = 0.5 and hi = 2 accept -0.5 to
    // 2 in mode 0.
    return CompareRange(p, F(q), -F(lo), F(hi), mode);
}

int MotionParamType::SoftRange(float* p, std::uint32_t qw, std::uint32_t, std::uint32_t low, std::uint32_t high,
                               std::uint32_t, int mode)
{
    const float q = F(qw), lo = F(low), hi = F(high);
    const bool inside = q >= lo && q <= hi;
    switch (Mode(mode)) {
    case 1:
        // This mode ignores the query value and judges the motion's range alone, by its upper end.
        if (hi <= 1.2f) return *p = 0.0f, 1;
        *p = -100.0f;
        return 0;
    case 0:
        *p = inside ? 0.0f : std::fabs(q - (lo + (hi - lo) * 0.5f));
        return 1;
    case 2:
        if (inside) return *p = 0.0f, 1;
        // Overshoot is accepted at its plain distance, while falling short costs one and a half
        // times as much. For the range 2 to 4, q = 5 gives -1 and q = 1.6 gives -0.6.
        if (q > hi) return *p = -(q - hi), 1;
        // Falling short by more than 0.5 is refused, without a penalty being written, unless q
        // itself is at most 0.3. For the range 2 to 4, q = 1.0 is refused but q = 0.2 passes with
        // -2.7.
        if (lo - q > 0.5f && q > 0.3f) return 0;
        *p = -1.5f * (lo - q);
        return 1;
    default:
        return 0;
    }
}

int MotionParamType::AngleRange(float* p, std::uint32_t q, std::uint32_t, std::uint32_t lo, std::uint32_t hi,
                                std::uint32_t r, int mode)
{
    float a = 0.0f, b = 0.0f;
    // Tested before the arc, so mode 3 refuses even an angle that lies on it.
    if (Mode(mode) == 3) return 0;
    if (OnArc(F(q), F(lo), F(hi), F(r), a, b)) return *p = 0.0f, 1;
    *p = -std::fmin(a, b);
    // Off the arc, mode 1 still accepts on the upper side and mode 2 on the lower, with the
    // distance kept as penalty. For the arc 0 to 1 with r = 0, q = 1.2 costs -0.2 and passes in
    // mode 1 only.
    return (Mode(mode) == 1 && b <= a) || (Mode(mode) == 2 && a < b) ? 1 : 0;
}

int MotionParamType::AngleSide(float* p, std::uint32_t qw, std::uint32_t v, std::uint32_t lo, std::uint32_t hi,
                               std::uint32_t r, int mode)
{
    float a = 0.0f, b = 0.0f;
    if (Mode(mode) == 3) return 0;
    if (OnArc(F(qw), F(lo), F(hi), F(r), a, b)) return *p = 0.0f, 1;
    if (Mode(mode) == 0) {
        *p = -std::fmin(a, b);
        return 0;
    }
    const float o = wrappi(F(qw));
    const float s = wrappi(F(v) - F(r));
    // Query and motion must turn to the same side, with zero counted as positive. The -200 ranks a
    // wrong side below a wrong amount, which costs between -100 and about -103.
    if ((o < 0.0f) != (s < 0.0f)) {
        *p = -200.0f;
        return 0;
    }
    // Negative when the query turns further than the motion. With o = 1.5 and s = 1.0 this is
    // -0.5, which mode 1 accepts at that penalty and mode 2 refuses at -100.5. Equal turns are
    // refused by both modes.
    const float d = std::fabs(s) - std::fabs(o);
    if (Mode(mode) == 1) {
        if (d < 0.0f) return *p = d, 1;
        *p = -100.0f - d;
        return 0;
    }
    if (d > 0.0f) return *p = -d, 1;
    *p = d - 100.0f;
    return 0;
}

int MotionParamType::AngleValue(float* p, std::uint32_t q, std::uint32_t v, std::uint32_t, std::uint32_t,
                                std::uint32_t r, int mode)
{
    // The difference is wrapped, so its sign tells the shorter way round. With q = 0.2, v = 0.5
    // and r = 0 it is -0.3: mode 1 accepts, and mode 2 refuses with -0.3.
    const float x = wrappi(F(q) - (F(v) - F(r)));
    switch (Mode(mode)) {
    case 1:
        if (x <= 0.0f) return *p = 0.0f, 1;
        *p = -x;
        return 0;
    case 2:
        if (x >= 0.0f) return *p = 0.0f, 1;
        *p = x;
        return 0;
    case 0:
        *p = -std::fabs(x);
        if (*p > -0.0001f) return *p = 0.0f, 1;
        return 0;
    default:
        return 0;
    }
}

int MotionParamType::FloatValue(float* p, std::uint32_t q, std::uint32_t v, std::uint32_t, std::uint32_t,
                                std::uint32_t, int mode)
{
    // Equality is handled here to allow a rounding slack of 0.0001; the ordered modes go on to
    // CompareValues with no tolerance.
    if (Mode(mode) == 0) {
        *p = -std::fabs(F(v) - F(q));
        if (*p >= -0.0001f) return *p = 0.0f, 1;
        return 0;
    }
    return CompareValues(p, F(q), F(v), mode, 0.0f);
}

int MotionParamType::FloatNear(float* p, std::uint32_t q, std::uint32_t v, std::uint32_t, std::uint32_t,
                               std::uint32_t, int mode)
{
    // The tolerance also loosens the ordered modes: in mode 1 a query of 1.0 still passes against
    // 1.03.
    return CompareValues(p, F(q), F(v), mode, 0.04f);
}

int MotionParamType::FrameValue(float* p, std::uint32_t q, std::uint32_t v, std::uint32_t lo, std::uint32_t hi,
                                std::uint32_t r, int mode)
{
    // Both times are rounded to frames first, so a difference that vanishes in the rounding counts
    // as equal. The results are packed into words again because FloatValue takes raw words.
    return FloatValue(p, std::bit_cast<std::uint32_t>(Frames(F(q))), std::bit_cast<std::uint32_t>(Frames(F(v))), lo,
                      hi, r, mode);
}

int MotionParamType::ShortValue(float* p, std::uint32_t q, std::uint32_t v, std::uint32_t, std::uint32_t,
                                std::uint32_t, int mode)
{
    return CompareShorts(p, S(q), S(v), mode, false, nullptr, 0);
}

int MotionParamType::ShortDistance(float* p, std::uint32_t q, std::uint32_t v, std::uint32_t, std::uint32_t,
                                   std::uint32_t, int mode)
{
    return CompareShorts(p, S(q), S(v), mode, true, nullptr, 0);
}

int MotionParamType::ShortRange(float* p, std::uint32_t q, std::uint32_t, std::uint32_t lo, std::uint32_t hi,
                                std::uint32_t, int mode)
{
    // Whole numbers: the float rule's tolerance changes nothing.
    return CompareRange(p, static_cast<float>(S(q)), static_cast<float>(S(lo)), static_cast<float>(S(hi)), mode);
}

int MotionParamType::ShortMatrix6(float* p, std::uint32_t q, std::uint32_t v, std::uint32_t, std::uint32_t,
                                  std::uint32_t, int mode)
{
    return CompareShorts(p, S(q), S(v), mode, false, kMatrix6, 6);
}

int MotionParamType::ShortMatrix4(float* p, std::uint32_t q, std::uint32_t v, std::uint32_t, std::uint32_t,
                                  std::uint32_t, int mode)
{
    return CompareShorts(p, S(q), S(v), mode, false, kMatrix4, 4);
}

int MotionParamType::BitMask(float* p, std::uint32_t q, std::uint32_t v, std::uint32_t, std::uint32_t,
                             std::uint32_t, int)
{
    // One common bit is enough and the mode plays no part: 6 against 4 matches, 6 against 1 does
    // not, and a zero on either side never matches.
    if ((q & v) != 0) return *p = 0.0f, 1;
    *p = -1.0f;
    return 0;
}

void MotionParamType::Scale(std::uint32_t* out, std::uint32_t in, float factor)
{
    *out = std::bit_cast<std::uint32_t>(F(in) * factor);
}

// Flips only the sign bit and ignores the factor, which is there for the shared signature. Zero
// becomes -0.0, which still compares equal to 0.0.
void MotionParamType::Negate(std::uint32_t* out, std::uint32_t in, float) { *out = in ^ 0x80000000u; }

void MotionParamType::Map1(std::uint32_t* out, std::uint32_t in, float) { *out = in; }  // 0-24 map to themselves
void MotionParamType::Map2(std::uint32_t* out, std::uint32_t in, float) { MapThrough(out, in, kMap2, 3); }
void MotionParamType::Map3(std::uint32_t* out, std::uint32_t in, float) { MapThrough(out, in, kMap3, 3); }
void MotionParamType::Map4(std::uint32_t* out, std::uint32_t in, float) { MapThrough(out, in, kMap4, 3); }
void MotionParamType::Map5(std::uint32_t* out, std::uint32_t in, float) { MapThrough(out, in, kMap5, 6); }

// The read functions take the source first and the destination second, the reverse of the mirror
// functions above.
void MotionParamType::Copy(std::uint32_t raw, std::uint32_t* out) { *out = raw; }

// Zero would fail each BitMask comparison, so type 32 reads it as bit 0 instead.
void MotionParamType::ZeroBecomesOne(std::uint32_t raw, std::uint32_t* out) { *out = raw == 0 ? 1 : raw; }

// The pointer stays valid for the life of the program because the table is static; an index
// outside it gives null.
MotionParamType* MotionParamType::Get(int t) { return t >= 0 && t < kCount ? &g_Types[t] : nullptr; }

void MotionParamType::InitTable()
{
    // An id of -1 marks a value, minimum or maximum that the type does not have.
    struct Row {
        int type;
        bool angle;
        int value, minimum, maximum;
        Compare compare;
        Mirror mirror;
        bool zeroBecomesOne;
    };
    // The minimum column stands before the maximum, although the minimum often has the higher id:
    // type 0 has 680 and 679, but type 20 has 695 and 696. Null entries are legal: type 33 has no
    // comparison, and several types have no mirror function.
    static const Row kRows[kCount] = {
        {0, false, -1, 680, 679, FloatRange, Scale, false},
        {1, true, 681, -1, -1, AngleRange, Negate, false},
        {2, true, -1, 683, 682, AngleRange, Negate, false},
        {3, false, -1, 668, 667, FloatRange, nullptr, false},
        {4, true, -1, 670, 669, AngleRange, Negate, false},
        {5, false, -1, 672, 671, FloatRange, Scale, false},
        {6, true, -1, 674, 673, AngleRange, Negate, false},
        {7, true, -1, 652, 651, AngleRange, Negate, false},
        {8, true, -1, 656, 655, AngleRange, Negate, false},
        {9, false, -1, 664, 663, FloatRange, Scale, false},
        {10, true, -1, 666, 665, AngleRange, Negate, false},
        {11, false, -1, 676, 675, FloatRange, nullptr, false},
        {12, false, 686, -1, -1, FloatNear, Scale, false},
        {13, false, 684, -1, -1, FloatValue, Scale, false},
        {14, true, 685, -1, -1, AngleValue, Negate, false},
        {15, false, 688, -1, -1, FrameValue, nullptr, false},
        {16, false, 677, -1, -1, FloatValue, Map1, false},
        {17, false, 678, -1, -1, FloatValue, Map1, false},
        {18, true, 690, 689, 691, AngleRange, Negate, false},
        {19, true, 693, 692, 694, AngleSide, Negate, false},
        {20, false, -1, 695, 696, ShortRange, nullptr, false},
        {21, false, -1, 697, 698, ShortRange, nullptr, false},
        {22, false, 699, -1, -1, ShortValue, Map2, false},
        {23, false, 700, -1, -1, ShortValue, Map2, false},
        {24, false, 701, -1, -1, ShortValue, nullptr, false},
        {25, false, 702, -1, -1, ShortValue, nullptr, false},
        {26, false, 704, -1, -1, ShortValue, Map4, false},
        {27, false, 706, 705, 707, FloatRange, Scale, false},
        {28, false, 709, 708, 710, SymmetricRange, Scale, false},
        {29, false, 715, 714, 716, SoftRange, Scale, false},
        {30, false, 712, 711, 713, FloatRange, Scale, false},
        {31, false, 721, 720, 722, FloatRange, Scale, false},
        {32, false, 717, -1, -1, BitMask, nullptr, true},
        {33, false, -1, -1, -1, nullptr, nullptr, false},
        {34, false, 718, -1, -1, ShortMatrix6, Map5, false},
        {35, false, 723, -1, -1, ShortDistance, nullptr, false},
        {36, false, -1, 654, 653, AngleRange, Negate, false},
        {37, false, -1, 658, 657, AngleRange, Negate, false},
        {38, false, 687, -1, -1, ShortValue, nullptr, false},
        {39, false, 703, -1, -1, ShortValue, nullptr, false},
        {40, false, 731, -1, -1, ShortValue, nullptr, false},
        {41, false, -1, 743, 742, FloatRange, nullptr, false},
        {42, false, 740, -1, -1, ShortValue, Map2, false},
        {43, false, 738, -1, -1, ShortValue, Map2, false},
        {44, false, 739, -1, -1, ShortValue, nullptr, false},
        {45, false, 741, -1, -1, ShortValue, nullptr, false},
        {46, false, 729, -1, -1, ShortValue, nullptr, false},
        {47, false, 730, -1, -1, ShortValue, nullptr, false},
        {48, true, -1, 725, 724, AngleRange, Negate, false},
        {49, false, 726, -1, -1, ShortValue, nullptr, false},
        {50, true, 744, 746, 745, AngleRange, Negate, false},
        {51, true, -1, 728, 727, AngleRange, Negate, false},
        {52, false, -1, 660, 659, FloatRange, Scale, false},
        {53, false, -1, 662, 661, FloatRange, Scale, false},
        {54, true, -1, 732, 733, AngleRange, Negate, false},
        {55, true, 736, 735, 737, AngleRange, Negate, false},
        {56, false, 734, -1, -1, ShortValue, Map3, false},
        {57, false, 749, -1, -1, ShortValue, nullptr, false},
        {58, true, 750, 751, 752, AngleRange, Negate, false},
        {59, true, 754, -1, -1, AngleValue, Negate, false},
        {60, false, 755, -1, -1, FloatValue, Scale, false},
        {61, false, 747, -1, -1, ShortValue, Map3, false},
        {62, false, 748, -1, -1, ShortValue, Map3, false},
        {63, false, 753, -1, -1, BitMask, nullptr, false},
        {64, false, 756, -1, -1, ShortMatrix4, nullptr, false},
        {65, false, 757, -1, -1, FloatValue, nullptr, false},
        {66, true, -1, 759, 758, AngleRange, Negate, false},
        {67, false, -1, 761, 760, FloatRange, nullptr, false},
        {68, false, -1, 763, 762, FloatRange, nullptr, false},
    };
    for (const Row& row : kRows) {
        // The row's own type number picks the slot, not its position, so each number must appear
        // exactly once and stay below kCount.
        MotionParamType& t = g_Types[row.type];
        // Resetting the entry first makes a repeated call give the same table as the first.
        t = MotionParamType{};
        t.flags = row.angle ? kAngleFlag : 0;
        t.valueId = row.value;
        t.minimumId = row.minimum;
        t.maximumId = row.maximum;
        t.compare = row.compare;
        t.mirror = row.mirror;
        // The zero replacement applies to reads at build time only; reads at query time take the
        // word as it is.
        t.readAtBuild = row.zeroBecomesOne ? ZeroBecomesOne : Copy;
        t.readAtQuery = Copy;
    }
}
