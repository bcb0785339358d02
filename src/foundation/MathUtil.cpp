/*
 * Implements the scalar approximations, random draws, vector helpers and matrix builders on a few
 * private kernels. The fast sines and cosines first drop whole turns, then fold the angle to the
 * quarter turn around zero on which a sine polynomial holds; arctangent and arc-cosine share one
 * rational kernel. Random draws step a 32-bit state word, either the shared gLastSeed or one
 * passed in, so the order of calls decides the results. Matrices act on row vectors, so the
 * right-hand factor of a product is applied last. The vector-unit part shares one pointer, the
 * current matrix block.
 */
#include "foundation/MathUtil.h"

#include "foundation/Clock.h"
#include "platform/cdvd/CdLib.h"
#include "platform/kernel/Kernel.h"
#include "platform/vu/Vu0.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

constexpr float kPi = 3.1415927f;
// Used where a half turn is added to an arctangent, so that the sum does not pass kPi.
constexpr float kPiBelow = 3.1415925f;  // one unit in the last place below kPi
constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kInvTwoPi = 0.15915494f;
// Floats from 2^23 up to 2^24 are whole numbers, so the addition itself drops the fraction, halves
// going to even.
constexpr float kRound = 8388608.0f;  // 2^23: adding and removing it rounds

// One step of the generator.
inline std::uint32_t Step(std::uint32_t s) { return s * 1664525u + 1013904223u; }

// A uniform float in [0, 1) from a state word: its low 23 bits as the
// mantissa of a float in [1, 2), less 1.
inline float Uniform(std::uint32_t s) {
    // The exponent bits of 1.0 are put over the 23 random bits. All zeros give 0, all ones give 1
    // - 2^-23, so 1 is not reached.
    return std::bit_cast<float>((s & 0x7FFFFFu) | 0x3F800000u) - 1.0f;
}

// The sine polynomial, good on [-pi/2, pi/2].
inline float SinPoly(float r) {
    float r2 = r * r;
    return r * (1.0f + r2 * (-0.16666657f + r2 * (0.0083330255f +
                                                  r2 * (-0.00019807414f + r2 * 2.601887e-6f))));
}

// |x| / 2pi reduced to a turn in [-pi, pi).
inline float ReduceToTurn(float x) {
    // The sign of x is lost here; FastSin puts it back and FastCos does not need it. Three
    // quarters of a turn give u = 0.75, f = -0.25 and r = -pi/2.
    float u = std::fabs(x) * kInvTwoPi;
    float f = u - ((u + kRound) - kRound);
    float r = f * kTwoPi;
    if (!(r < kPi)) r -= kTwoPi;
    return r;
}

// The arctangent kernel, good on [-1, 1].
inline float AtanKernel(float t) {
    float t2 = t * t;
    // Odd in t, so the sign carries through. At t = 1 it gives 1.43158 / 1.82276, about 0.7854,
    // which is pi/4.
    return (t + 0.43157974f * t2 * t) / (1.0f + 0.76443946f * t2 + 0.05831938f * t2 * t2);
}

// Arctangent of t over the whole line, through the kernel.
inline float AtanWide(float t) {
    // Beyond 1 the reciprocal brings the argument back into the kernel's range. An infinite t
    // gives 1/t = 0 and so exactly kHalfPi, which FastAcos relies on for x = 0.
    if (t > 1.0f) return kHalfPi - AtanKernel(1.0f / t);
    if (t < -1.0f) return -kHalfPi - AtanKernel(1.0f / t);
    return AtanKernel(t);
}

// Sine and cosine as the vector unit's matrix code makes them: the angle's
// fractional turn f of |a| / 2pi, the sine polynomial evaluated within a
// quarter turn of its zero, the cosine as the negated polynomial at f - 0.25
// (0.75 - f above half a turn).
void Vu0SinCos(float a, float* s, float* c) {
    float u = std::fabs(a) * kInvTwoPi;
    // For 0.4 of a turn, sf is 0.1 and cf is 0.15: the sine of 144 degrees is taken as that of 36,
    // the cosine as minus the sine of 54.
    float f = u - std::trunc(u);
    float sf = f;
    if (f > 0.75f) {
        sf = f - 1.0f;
    } else if (f > 0.25f) {
        sf = 0.5f - f;
    }
    float sine = SinPoly(sf * kTwoPi);
    *s = a < 0.0f ? -sine : sine;
    float cf = f > 0.5f ? 0.75f - f : f - 0.25f;
    *c = -SinPoly(cf * kTwoPi);
}

// Measured from +x towards +z. A vector with no horizontal part gets -pi/2, because FastAtan2
// tests x = 0 first.
inline float Heading(const Vec4& v) { return MathUtil::FastAtan2(v.z, v.x); }

inline float Dot3(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline Vec4 Cross3(const Vec4& a, const Vec4& b) {
    return Vec4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

inline Vec4 Normalised3(const Vec4& v) {
    float len = std::sqrt(Dot3(v, v));
    // A zero vector comes back as zero instead of being divided by its length.
    if (len == 0.0f) return Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    float inv = 1.0f / len;
    return Vec4{v.x * inv, v.y * inv, v.z * inv, 0.0f};
}

void SetIdentity(Matrix44& m) {
    m = Matrix44{{{1.0f, 0.0f, 0.0f, 0.0f},
                  {0.0f, 1.0f, 0.0f, 0.0f},
                  {0.0f, 0.0f, 1.0f, 0.0f},
                  {0.0f, 0.0f, 0.0f, 1.0f}}};
}

// a x b.
Matrix44 Product(const Matrix44& a, const Matrix44& b) {
    // The result is built apart from the inputs, which lets Multiply pass the same matrix as
    // factor and destination.
    Matrix44 out;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            out.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                          a.m[i][3] * b.m[3][j];
        }
    }
    return out;
}

// m = m x r.
void Multiply(Matrix44& m, const Matrix44& r) { m = Product(m, r); }

// The rotation about one axis (0 x, 1 y, 2 z) with the given sine and cosine.
Matrix44 AxisRotation(int axis, float s, float c) {
    Matrix44 r;
    SetIdentity(r);
    switch (axis) {
    case 0:
        r.m[1][1] = c; r.m[1][2] = s;
        r.m[2][1] = -s; r.m[2][2] = c;
        break;
    // A positive angle takes +x towards -z here, the opposite sense to MathUtil::RotateAboutY.
    case 1:
        r.m[0][0] = c; r.m[0][2] = -s;
        r.m[2][0] = s; r.m[2][2] = c;
        break;
    default:
        r.m[0][0] = c; r.m[0][1] = s;
        r.m[1][0] = -s; r.m[1][1] = c;
        break;
    }
    return r;
}

// Multiplies on the right, so with row vectors the new turn comes after those already in m.
void AppendRot(Matrix44& m, int axis, float a) {
    float s, c;
    Vu0SinCos(a, &s, &c);
    Multiply(m, AxisRotation(axis, s, c));
}

}  // namespace

namespace MathUtil {

std::uint32_t gLastSeed = 0x7BE4C530u;

void SetSeed(std::uint32_t seed) { gLastSeed = seed; }

void SeedIntFastRandFromClock() { gLastSeed = Clock::m_Instance.GetFrameCount(); }

namespace {
// The clock's fields from the largest: seconds per unit (year, month, day,
// hour, minute, second).
constexpr std::uint32_t kClockUnits[6] = {31557600u, 2419200u, 86400u, 3600u, 60u, 1u};
}  // namespace

std::uint32_t SecondsFromClock(const KvoCdClock& clock) {
    // Each nibble is one decimal digit: 0x59 gives 5 * 10 + 9 = 59.
    auto bcd = [](std::uint8_t v) -> std::uint32_t { return (v >> 4) * 10u + (v & 0x0Fu); };
    const std::uint8_t fields[6] = {clock.year, clock.month, clock.day, clock.hour, clock.minute, clock.second};
    std::uint32_t seconds = 0;
    for (int i = 0; i < 6; ++i) seconds += kClockUnits[i] * bcd(fields[i]);
    return seconds;
}

KvoCdClock ClockForSeed(std::uint32_t seed) {
    std::uint8_t fields[6];
    for (int i = 0; i < 6; ++i) {
        // Takes the units from the largest down, leaving the remainder to the next. 90061 becomes
        // day 1, hour 1, minute 1, second 1, with year and month 0. The % 100 keeps the value to
        // the two digits that a BCD byte holds.
        std::uint32_t v = seed / kClockUnits[i] % 100;
        seed -= v * kClockUnits[i];
        fields[i] = static_cast<std::uint8_t>((v / 10) << 4 | v % 10);
    }
    // Cleared first so that the members not set below, status among them, hold no garbage.
    KvoCdClock clock{};
    clock.year = fields[0];
    clock.month = fields[1];
    clock.day = fields[2];
    clock.hour = fields[3];
    clock.minute = fields[4];
    clock.second = fields[5];
    return clock;
}

int SeedFromRealTimeClock() {
    KvoCdClock clock = {};
    // Both the call and the reading's status must be good before gLastSeed is touched.
    if (kvoCdReadClock(&clock) != 1 || clock.status != 0) return 0;
    gLastSeed = SecondsFromClock(clock);
    return 1;
}

std::uint32_t IntFastRand(std::uint32_t n) { return IntFastRand(gLastSeed, n); }

std::uint32_t IntFastRand(std::uint32_t& state, std::uint32_t n) {
    // Also keeps n = 0 away from the modulo. As no step is taken, such a call does not shift the
    // draws that follow.
    if (n < 2) return 0;
    state = Step(state);
    // The low bits of this kind of generator repeat quickly, bit 0 merely alternating, so the
    // halves are swapped before the modulo to bring the better high bits down.
    std::uint32_t r = (state >> 16) | (state << 16);
    return r % n;
}

float NormalRand(float mean, float deviation) { return NormalRand(gLastSeed, mean, deviation); }

float UniformFloat(std::uint32_t& state) {
    state = Step(state);
    return Uniform(state);
}

float NormalRand(std::uint32_t& state, float mean, float deviation) {
    for (;;) {
        // Each try takes two steps, the first for the acceptance value u and the second for the
        // candidate x. The state is stored on every try, since otherwise a rejected pair would be
        // drawn again forever. The number of steps per call therefore varies.
        std::uint32_t s1 = Step(state);
        float u = Uniform(s1);
        std::uint32_t s2 = Step(s1);
        state = s2;
        float x = Uniform(s2) * 6.0f - 3.0f;
        float g = -x * x * 0.5f;
        // p approximates exp(-g / 4), so c = 1 / p^4 approximates exp(-x * x / 2), the height of
        // the bell curve relative to its peak. For x = 2, g is -2, p about 1.6485 and c about
        // 0.135, so such a candidate is kept about 13.5 percent of the time.
        float p = 1.0f - 0.2499987f * g + 0.03125758f * g * g - 0.002591371f * g * g * g +
                  0.000171562f * g * g * g * g;
        float p2 = p * p;
        float c = 1.0f / (p2 * p2);
        if (!(c < u)) return x * deviation + mean;
    }
}

void RandomInUnitDisc(float* outX, float* outY) {
    float x, y;
    // Points of the square outside the circle are thrown away, which keeps the density even. About
    // pi/4 of the tries succeed, so the state advances by two steps or more.
    do {
        std::uint32_t s1 = Step(gLastSeed);
        std::uint32_t s2 = Step(s1);
        gLastSeed = s2;
        x = 2.0f * Uniform(s1) - 1.0f;
        y = 2.0f * Uniform(s2) - 1.0f;
    } while (x * x + y * y > 1.0f);
    *outX = x;
    *outY = y;
}

float FastExp(float x) {
    float t = x * 1.442695f;
    // Splits x into n * ln 2 + r. For negative t the constant is one less than 2^23, so n is one
    // below the negated rounded size: x = -1 gives n = -2 and r about 0.386.
    float n = t >= 0.0f ? (t + kRound) - kRound : -((std::fabs(t) + kRound) - 8388607.0f);
    float r = x - n * 0.6931472f;
    float r2 = r * r;
    float c = r * (0.25f + 0.0041602887f * r2);
    // q approximates half of e^r, hence the n + 1 below. For x = 1, n is 1, r about 0.30685 and q
    // about 0.67957; times 4 that is 2.71828.
    float q = c / (0.5f + 0.04998718f * r2 - c) + 0.5f;
    // q x 2^(n + 1): n + 1 added to the exponent field. Arguments whose result
    // leaves the float range are not supported.
    std::uint32_t bits = std::bit_cast<std::uint32_t>(q);
    // When n + 1 is negative the unsigned sum wraps, which lowers the exponent field as intended.
    bits += static_cast<std::uint32_t>(static_cast<std::int32_t>(n) + 1) << 23;
    return std::bit_cast<float>(bits);
}

float FastSin(float x) {
    float sign = x >= 0.0f ? 1.0f : -1.0f;
    float r = ReduceToTurn(x);
    // Folds by sin(pi - r) = sin r and its mirror: r = 2.5 becomes about 0.6416, r = -2.5 about
    // -0.6416.
    r = std::fmax(std::fmin(kPi - r, r), -kPi - r);
    return sign * SinPoly(r);
}

float FastCos(float x) {
    float r = ReduceToTurn(x);
    // Uses cos r = sin(pi/2 - |r|); with |r| at most pi the argument stays within the polynomial's
    // range.
    return SinPoly(kHalfPi - std::fabs(r));
}

float FastAtan2(float y, float x) {
    if (x == 0.0f) return y > 0.0f ? kHalfPi : -kHalfPi;
    // The quotient cannot tell opposite quadrants apart, so a negative x adds or subtracts a half
    // turn by the sign of y. For y = 1, x = -1 the arctangent is about -0.7854 and the result
    // about 2.3562.
    float a = AtanWide(y / x);
    if (x >= 0.0f) return a;
    return y >= 0.0f ? a + kPiBelow : a - kPiBelow;
}

float FastAcos(float x) {
    // The tangent of the wanted angle. x must lie in [-1, 1], since beyond that the root is NaN.
    // For x = -0.5, t is about -1.732, its arctangent -1.047 and the result 2.094.
    float t = std::sqrt(1.0f - x * x) / x;
    float a = AtanWide(t);
    // The sign, not a comparison: acos(-1) gives t = -0, whose arctangent -0
    // needs the half turn too.
    return std::signbit(a) ? a + kPiBelow : a;
}

float Round(float x) {
    // The negative arm lands one too low and the next line lifts it back unless x is at least as
    // near to the lower integer. -2.3 gives a = -3 and then -2; -2.5 gives a = -3, a difference of
    // exactly 0.5, and stays.
    float a = x >= 0.0f ? (x + kRound) - kRound : -((std::fabs(x) + kRound) - 8388607.0f);
    return x - a > 0.5f ? a + 1.0f : a;
}

namespace {

// v lies in the interval from p to q (which wraps when p > q).
inline bool InInterval(float v, float p, float q) {
    return p <= q ? (p <= v && v <= q) : (v >= p || v <= q);
}

}  // namespace

int IntervalOverlap(float* outLow, float* outHigh, float a, float b, float c, float d) {
    float low, high;
    // Looks for an end of one interval inside the other. [1, 4] and [3, 6] give [3, 4]. The ends
    // count as inside, so intervals that only touch, such as [1, 3] and [3, 5], overlap in the
    // single point 3.
    if (InInterval(c, a, b)) {
        low = c;
        high = InInterval(d, a, b) ? d : b;
    } else if (InInterval(d, a, b)) {
        low = a;
        high = d;
    } else if (InInterval(a, c, d)) {
        low = a;
        high = InInterval(b, c, d) ? b : d;
    } else if (InInterval(b, c, d)) {
        low = c;
        high = b;
    } else {
        return 0;
    }
    *outLow = low;
    *outHigh = high;
    return 1;
}

Vec4 SinCosVu0(float a) {
    // Each lane computes the cosine of its value: lane x of a, lane y of
    // a - pi/2, which is sin a. The value is taken in turns, shifted a quarter
    // turn, reduced to [-0.5, 0.5] and folded to the quarter turn around the
    // polynomial's zero.
    float lanes[2] = {a, a - kHalfPi};
    float out[2];
    for (int i = 0; i < 2; ++i) {
        float t = std::fabs(lanes[i]) * -0.15915494f + 0.25f;
        // 12582912 is 1.5 x 2^23. Starting from the middle of the whole-number range lets the
        // rounding work for negative t too, and here t is negative for angles above a quarter
        // turn.
        t = t - ((t + 12582912.0f) - 12582912.0f);
        if (t > 0.25f) {
            t = 0.5f - t;
        } else if (t < -0.25f) {
            // At 0.6 of a turn t is -0.35 and folds to -0.15, giving a cosine of about -0.809.
            t = -0.5f - t;
        }
        float t2 = t * t;
        out[i] = t * (6.283185f + t2 * (-41.341675f + t2 * (81.60223f + t2 * (-76.57496f + t2 * 39.71066f))));
    }
    return Vec4{out[0], out[1], 0.0f, 0.0f};
}

void RotateAboutY(Vec4& v, float a) {
    Vec4 cs = SinCosVu0(a);
    // Both results are computed before v is written, since each needs the old x and z. y and w are
    // left alone.
    float x = v.x * cs.x - v.z * cs.y;
    float z = v.x * cs.y + v.z * cs.x;
    v.x = x;
    v.z = z;
}

void SetHeading(Vec4& v, float a) {
    // With no horizontal length there is nothing to turn, and x and z stay zero whatever the
    // heading.
    float len = std::sqrt(v.x * v.x + v.z * v.z);
    Vec4 cs = SinCosVu0(a);
    v.x = len * cs.x;
    v.z = len * cs.y;
}

namespace {

// heading(first) - heading(second), each heading first moved into [0, 2pi).
float HeadingDifference(const Vec4& first, const Vec4& second) {
    float h1 = Heading(first);
    float h2 = Heading(second);
    // Both headings now count from 0 up to a full turn, so the difference lies between -2pi and
    // 2pi and the callers need at most one turn of correction.
    if (h1 < 0.0f) h1 += kTwoPi;
    if (h2 < 0.0f) h2 += kTwoPi;
    return h1 - h2;
}

}  // namespace

float SignedAngleBetween(const Vec4& first, const Vec4& second) {
    float d = HeadingDifference(first, second);
    // Takes the short way round: headings of 350 and 10 degrees differ by 340, which becomes -20.
    if (d > kPiBelow) {
        d -= kTwoPi;
    } else if (d < -kPiBelow) {
        d += kTwoPi;
    }
    return d;
}

float AngleBetween(const Vec4& first, const Vec4& second) {
    float d = HeadingDifference(first, second);
    if (d > kTwoPi) {
        d -= kTwoPi;
    } else if (d < 0.0f) {
        d += kTwoPi;
    }
    return d;
}

}  // namespace MathUtil

namespace Matrix44Vu0 {

void Identity(Matrix44& out) { SetIdentity(out); }

void Multiply(Matrix44& out, const Matrix44& a, const Matrix44& b) { out = Product(a, b); }

void InverseRigid(Matrix44& out, const Matrix44& m) {
    // Built apart so that out may be m itself. The transpose is the inverse only while the rows
    // are of unit length and perpendicular, so m must carry no scale.
    Matrix44 r;
    for (int i = 0; i < 3; ++i) {
        for (int c = 0; c < 3; ++c) r.m[i][c] = m.m[c][i];
        r.m[i][3] = 0.0f;
    }
    for (int c = 0; c < 3; ++c) {
        // -(t x R^T): component c is -(t . row c of R).
        r.m[3][c] = -(m.m[3][0] * m.m[c][0] + m.m[3][1] * m.m[c][1] + m.m[3][2] * m.m[c][2]);
    }
    r.m[3][3] = 1.0f;
    out = r;
}

void AppendRotX(Matrix44& m, float a) { AppendRot(m, 0, a); }
void AppendRotY(Matrix44& m, float a) { AppendRot(m, 1, a); }
void AppendRotZ(Matrix44& m, float a) { AppendRot(m, 2, a); }

void AppendRotTwoAngles(Matrix44& m, const Vec4& angles) {
    AppendRot(m, 0, angles.x);
    AppendRot(m, 1, angles.y);
}

void FromAngles(Matrix44& out, const Vec4& angles) {
    SetIdentity(out);
    // Three zero angles leave the exact identity, free of the polynomial's rounding.
    if (angles.x != 0.0f) AppendRot(out, 0, angles.x);
    if (angles.y != 0.0f) AppendRot(out, 1, angles.y);
    if (angles.z != 0.0f) AppendRot(out, 2, angles.z);
}

void FromTwoVectors(Matrix44& out, const Vec4& dir, const Vec4& up) {
    Vec4 d = Normalised3(dir);
    // dir and up must not be parallel, or the cross product vanishes and rows 0 and 1 are zero.
    // dir (0, 0, 1) with up (0, 1, 0) gives rows (-1, 0, 0), (0, 1, 0) and (0, 0, 1).
    Vec4 side = Normalised3(Cross3(dir, up));
    Vec4 third = Cross3(side, d);
    const Vec4* rows[3] = {&side, &third, &d};
    for (int r = 0; r < 3; ++r) {
        out.m[r][0] = rows[r]->x;
        out.m[r][1] = rows[r]->y;
        out.m[r][2] = rows[r]->z;
        out.m[r][3] = 0.0f;
    }
    out.m[3][0] = out.m[3][1] = out.m[3][2] = 0.0f;
    out.m[3][3] = 1.0f;
}

void RotationBetween(Matrix44& out, const Vec4& from, const Vec4& to) {
    Vec4 f = Normalised3(from);
    Vec4 t = Normalised3(to);
    Vec4 axis = Cross3(f, t);
    float c = Dot3(f, t);
    // The inputs are of unit length by now, so the length of the cross product is the sine of the
    // angle and the dot product its cosine. Both vectors need a nonzero length.
    float s = std::sqrt(Dot3(axis, axis));
    SetIdentity(out);
    if (s < 1e-6f) {
        // Same direction: the identity set above is the answer.
        if (c > 0.0f) return;
        // Opposite directions: half a turn about any axis perpendicular to f.
        Vec4 other = std::fabs(f.x) < 0.9f ? Vec4{1.0f, 0.0f, 0.0f, 0.0f} : Vec4{0.0f, 1.0f, 0.0f, 0.0f};
        // The helper axis is picked to be well away from f, so this product cannot vanish. Turning
        // +x into -x uses +y, giving the axis +z.
        axis = Normalised3(Cross3(f, other));
        s = 0.0f;
        c = -1.0f;
    } else {
        axis = Vec4{axis.x / s, axis.y / s, axis.z / s, 0.0f};
    }
    // Rodrigues' formula for column vectors, stored transposed for row vectors.
    float k = 1.0f - c;
    float x = axis.x, y = axis.y, z = axis.z;
    float col[3][3] = {
        {c + k * x * x, k * x * y - s * z, k * x * z + s * y},
        {k * y * x + s * z, c + k * y * y, k * y * z - s * x},
        {k * z * x - s * y, k * z * y + s * x, c + k * z * z},
    };
    // Writes only the 3 x 3 part; the last row and column keep the identity's values.
    for (int r = 0; r < 3; ++r)
        for (int cc = 0; cc < 3; ++cc) out.m[r][cc] = col[cc][r];
}

void FromQuaternion(Matrix44& out, const Vec4& q) {
    float x = q.x, y = q.y, z = q.z, w = q.w;
    // Holds for a unit q only. (0, 0, 0.7071, 0.7071) makes m[0][0] = 0 and m[0][1] = 1, a quarter
    // turn from +x to +y.
    out.m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    out.m[0][1] = 2.0f * (x * y + z * w);
    out.m[0][2] = 2.0f * (x * z - y * w);
    out.m[1][0] = 2.0f * (x * y - z * w);
    out.m[1][1] = 1.0f - 2.0f * (x * x + z * z);
    out.m[1][2] = 2.0f * (y * z + x * w);
    out.m[2][0] = 2.0f * (x * z + y * w);
    out.m[2][1] = 2.0f * (y * z - x * w);
    out.m[2][2] = 1.0f - 2.0f * (x * x + y * y);
    out.m[0][3] = out.m[1][3] = out.m[2][3] = 0.0f;
    out.m[3][0] = out.m[3][1] = out.m[3][2] = 0.0f;
    out.m[3][3] = 1.0f;
}

Vec4 ToQuaternion(const Matrix44& m) {
    float q[4];  // x, y, z, w
    float trace = m.m[0][0] + m.m[1][1] + m.m[2][2];
    if (trace > 0.0f) {
        // The trace of a rotation is 4w^2 - 1, so root is 2w and s is 1 / 4w. A positive trace
        // keeps w above one half and the division well conditioned.
        float root = std::sqrt(trace + 1.0f);
        q[3] = root * 0.5f;
        float s = 0.5f / root;
        q[0] = (m.m[1][2] - m.m[2][1]) * s;
        q[1] = (m.m[2][0] - m.m[0][2]) * s;
        q[2] = (m.m[0][1] - m.m[1][0]) * s;
    } else {
        // With w small, the largest diagonal entry picks the largest of x, y and z to divide by. A
        // half turn about z has the diagonal (-1, -1, 1), so i = 2, root = 2 and z = 1.
        int i = 0;
        if (m.m[1][1] > m.m[0][0]) i = 1;
        if (m.m[2][2] > m.m[i][i]) i = 2;
        int j = (i + 1) % 3;
        int k = (j + 1) % 3;
        float root = std::sqrt(m.m[i][i] - m.m[j][j] - m.m[k][k] + 1.0f);
        q[i] = root * 0.5f;
        float s = root != 0.0f ? 0.5f / root : 0.0f;
        q[3] = (m.m[j][k] - m.m[k][j]) * s;
        q[j] = (m.m[i][j] + m.m[j][i]) * s;
        q[k] = (m.m[i][k] + m.m[k][i]) * s;
    }
    float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (len > 0.0f) {
        for (float& v : q) v /= len;
    }
    return Vec4{q[0], q[1], q[2], q[3]};
}

}  // namespace Matrix44Vu0

namespace {

const int s_EulerSafe[4] = {0, 1, 2, 0};
// The fourth entry serves DecodeEulerOrder, whose index reaches 3 for inner axis 2.
const int s_EulerNext[4] = {1, 2, 0, 1};

struct EulerOrder {
    int i, j, k, parity, repetition, frame;
};

// Peels the code from its lowest bit. 17 is binary 10001: frame 1, repetition 0, parity 0 and axis
// 2, so i = 2, j = 0, k = 1.
EulerOrder DecodeEulerOrder(int code) {
    unsigned o = static_cast<unsigned>(code);
    EulerOrder e;
    e.frame = o & 1u;
    o >>= 1;
    e.repetition = o & 1u;
    o >>= 1;
    e.parity = o & 1u;
    o >>= 1;
    e.i = s_EulerSafe[o & 3u];
    e.j = s_EulerNext[e.i + e.parity];
    e.k = s_EulerNext[e.i + 1 - e.parity];
    return e;
}

}  // namespace

void EulerToMatrix(Matrix44& out, const Vec4& angles) {
    // angles.w must hold a valid order code before the call.
    EulerOrder o = DecodeEulerOrder(static_cast<int>(angles.w));
    float ax = angles.x, ay = angles.y, az = angles.z;
    if (o.frame == 1) std::swap(ax, az);
    if (o.parity == 1) {
        ax = -ax;
        ay = -ay;
        az = -az;
    }
    float ci = std::cos(ax), cj = std::cos(ay), ch = std::cos(az);
    float si = std::sin(ax), sj = std::sin(ay), sh = std::sin(az);
    float cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
    int i = o.i, j = o.j, k = o.k;
    if (o.repetition == 1) {
        out.m[i][i] = cj;       out.m[i][j] = sj * si;       out.m[i][k] = sj * ci;
        out.m[j][i] = sj * sh;  out.m[j][j] = -cj * ss + cc; out.m[j][k] = -cj * cs - sc;
        out.m[k][i] = -sj * ch; out.m[k][j] = cj * sc + cs;  out.m[k][k] = cj * cc - ss;
    } else {
        // With code 17 and only angles.x set, this is a turn about y with m[0][2] = sin and
        // m[2][0] = -sin, the transpose of what AppendRotY applies.
        out.m[i][i] = cj * ch; out.m[i][j] = sj * sc - cs; out.m[i][k] = sj * cc + ss;
        out.m[j][i] = cj * sh; out.m[j][j] = sj * ss + cc; out.m[j][k] = sj * cs - sc;
        out.m[k][i] = -sj;     out.m[k][j] = cj * si;      out.m[k][k] = cj * ci;
    }
    out.m[3][0] = out.m[3][1] = out.m[3][2] = 0.0f;
    out.m[0][3] = out.m[1][3] = out.m[2][3] = 0.0f;
    out.m[3][3] = 1.0f;
}

void MatrixToEuler(Vec4& out, const Matrix44& m) {
    constexpr int kOrder = 17;
    EulerOrder o = DecodeEulerOrder(kOrder);
    int i = o.i, j = o.j, k = o.k;
    float ax, ay, az;
    float cy = std::sqrt(m.m[i][i] * m.m[i][i] + m.m[j][i] * m.m[j][i]);
    // cy is the size of the middle angle's cosine. Near zero the first and last angles turn about
    // the same line and cannot be separated, so the other arm sets one to 0 and gives the whole
    // turn to the other.
    if (cy > 16.0f * 1.1920929e-7f) {
        ax = MathUtil::FastAtan2(m.m[k][j], m.m[k][k]);
        ay = MathUtil::FastAtan2(-m.m[k][i], cy);
        az = MathUtil::FastAtan2(m.m[j][i], m.m[i][i]);
    } else {
        ax = MathUtil::FastAtan2(-m.m[j][k], m.m[j][j]);
        ay = MathUtil::FastAtan2(-m.m[k][i], cy);
        az = 0.0f;
    }
    // Order 17: even parity, rotating frame (the first and last angles swap).
    out.x = az;
    out.y = ay;
    out.z = ax;
    out.w = static_cast<float>(kOrder);
}

namespace {
// Points at the caller's matrices, not a copy, so they must outlive its use.
const Matrix44* s_Vu0MatrixBlock = nullptr;

void WriteVu0Row(std::size_t quadword, float x, float y, float z, float w) {
    const float row[4] = {x, y, z, w};
    std::memcpy(kvoVu0DataMemory() + quadword * 16, row, sizeof row);
}
}  // namespace

void LoadVu0AnimationConstants() {
    // Quadword 0xC8 is byte 3200, just past the room of fifty matrices, so uploads of up to fifty
    // leave these rows alone.
    WriteVu0Row(0xC8, 0.0030694604f, -0.0015347301f, 0.0030709605f, 1.0f);
    WriteVu0Row(0xC9, -9.5875264e-5f, -2.3968816e-5f, -4.793763e-5f, 1.0f);
    kvoVu0SetVi(14, 256);
    s_Vu0MatrixBlock = nullptr;
}

void UploadVu0Matrices(const Matrix44* block, int count) {
    constexpr int kFits = static_cast<int>(KVO_VU0_DATA_SIZE / sizeof(Matrix44));
    if (count > kFits) {
        kvoPrintf("UploadVu0Matrices: %d matrices do not fit, %d copied\n", count, kFits);
        // After the cut it is the first kFits matrices of the block that are copied, still in
        // reverse: a count of 3 stores block[2], block[1], block[0].
        count = kFits;
    }
    std::uint8_t* memory = kvoVu0DataMemory();
    for (int i = 0; i < count; ++i) {
        std::memcpy(memory + static_cast<std::size_t>(i) * sizeof(Matrix44), &block[count - 1 - i],
                    sizeof(Matrix44));
    }
    s_Vu0MatrixBlock = block;
}

const Matrix44* GetVu0MatrixBlock() { return s_Vu0MatrixBlock; }

namespace Utils {

int CompareFolded(const char* a, const char* b, std::uint32_t aLength) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (std::uint32_t i = 0;; ++i) {
        // The length is tested before a is read, so a needs no NUL when aLength is given; b does
        // need one. "Cup" against "cups" ends at '\0' against 's' and returns -115.
        const char x = i < aLength ? fold(a[i]) : '\0';
        const char y = fold(b[i]);
        if (x != y || x == '\0') return static_cast<unsigned char>(x) - static_cast<unsigned char>(y);
    }
}

}  // namespace Utils
