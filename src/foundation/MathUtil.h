// The program-wide random number generator, the fast approximations of exp,
// sine, cosine, arctangent and arc-cosine that the match engine, animation,
// cameras and effects use in place of the standard library, and the small
// vector and matrix helpers beside them.
//
// The console ran the vector and matrix helpers on its vector unit; here they
// are plain single-precision code with the same results. Everything here is a
// pure function of its arguments except the random functions, which read and
// advance MathUtil::gLastSeed (main thread only, no lock).
#pragma once

#include <cstdint>

struct KvoCdClock;

// Four floats, 16-byte aligned: (x, y, z, w) with w = 1 for positions.
struct alignas(16) Vec4 {
    float x, y, z, w;
};

// A 4 x 4 float matrix stored row by row, 16-byte aligned.
struct alignas(16) Matrix44 {
    float m[4][4];
};

namespace MathUtil {

// The generator's state. Its value before any seeding is 0x7BE4C530.
extern std::uint32_t gLastSeed;

void SetSeed(std::uint32_t seed);
// Seeds with the frame count of Clock::m_Instance.
void SeedIntFastRandFromClock();
// Seeds with the seconds of the disc drive's real-time clock; returns 1, or 0
// (state unchanged) when the clock cannot be read.
int SeedFromRealTimeClock();
// The seed made from a clock reading (BCD fields): second + 60 minute +
// 3600 hour + 86400 day + 2419200 month + 31557600 year, in 32 bits.
std::uint32_t SecondsFromClock(const KvoCdClock& clock);
// The clock reading whose seed is the given word (the fields need not make a
// calendar date), for a run that must replay; exact below 100 years of seconds.
KvoCdClock ClockForSeed(std::uint32_t seed);

// An integer in [0, n): n below 2 gives 0 and leaves the state.
std::uint32_t IntFastRand(std::uint32_t n);
// The same draw from a generator state of the caller's own.
std::uint32_t IntFastRand(std::uint32_t& state, std::uint32_t n);
// A normally distributed float (rejection sampling over [-3, 3)).
float NormalRand(float mean, float deviation);
// The same draws from a generator state of the caller's own; UniformFloat is
// one step's value in [0, 1) (the new state's 23 low bits as the mantissa).
float NormalRand(std::uint32_t& state, float mean, float deviation);
float UniformFloat(std::uint32_t& state);
// A point uniformly distributed in the unit disc.
void RandomInUnitDisc(float* outX, float* outY);

float FastExp(float x);
float FastSin(float x);
float FastCos(float x);
// Arctangent of y / x in (-pi, pi]; x = 0 gives pi/2 for y > 0, else -pi/2.
float FastAtan2(float y, float x);
// Arc-cosine in [0, pi].
float FastAcos(float x);
// Nearest integer as a float: halves to even for x >= 0, negative halves
// away from zero (-2.5 gives -3).
float Round(float x);
// Overlap of the intervals [a, b] and [c, d], either of which may wrap
// (p > q means v >= p or v <= q). Returns 1 and writes the overlap, or 0
// without writing when there is none.
int IntervalOverlap(float* outLow, float* outHigh, float a, float b, float c, float d);

// (cos a, sin a) in the x and y lanes; z and w are 0.
Vec4 SinCosVu0(float a);
// Rotates v about the y axis: x' = x cos a - z sin a, z' = x sin a + z cos a.
void RotateAboutY(Vec4& v, float a);
// Gives v the heading a in the horizontal plane, keeping its horizontal length.
void SetHeading(Vec4& v, float a);
// heading(first) - heading(second) in [-pi, pi]; heading(v) = atan2(v.z, v.x).
float SignedAngleBetween(const Vec4& first, const Vec4& second);
// The same difference in [0, 2pi].
float AngleBetween(const Vec4& first, const Vec4& second);

}  // namespace MathUtil

// Matrix operations of the vector unit, with row vectors: m = m x R.
namespace Matrix44Vu0 {

void Identity(Matrix44& out);
// out = a x b (row vectors); out may alias a or b.
void Multiply(Matrix44& out, const Matrix44& a, const Matrix44& b);
// The inverse of a rigid transform: rotation transposed, t -> -(t x R^T).
void InverseRigid(Matrix44& out, const Matrix44& m);

void AppendRotX(Matrix44& m, float a);
void AppendRotY(Matrix44& m, float a);
void AppendRotZ(Matrix44& m, float a);
// m = m x Rx(angles.x) x Ry(angles.y).
void AppendRotTwoAngles(Matrix44& m, const Vec4& angles);
// out = Rx(angles.x) x Ry(angles.y) x Rz(angles.z); zero angles are skipped.
void FromAngles(Matrix44& out, const Vec4& angles);
// Rows: 0 the normalised dir x up, 2 the normalised dir, 1 the cross product
// of those two; row 3 is (0, 0, 0, 1).
void FromTwoVectors(Matrix44& out, const Vec4& dir, const Vec4& up);
// The rotation that turns the direction `from` into `to` (row vectors:
// from x out is along to).
void RotationBetween(Matrix44& out, const Vec4& from, const Vec4& to);
// The rotation rows of the unit quaternion q = (x, y, z, w).
void FromQuaternion(Matrix44& out, const Vec4& q);
// The unit quaternion of m's rotation part (the inverse of FromQuaternion).
Vec4 ToQuaternion(const Matrix44& m);

}  // namespace Matrix44Vu0

// Euler-angle conversions of the animation joints, after Ken Shoemake's
// published method. The order code is (((inner axis x 2 + parity) x 2 +
// repetition) x 2 + frame); 17 is inner axis z, even parity, no repetition,
// rotating frame. EulerToMatrix reads the code from angles.w.
void EulerToMatrix(Matrix44& out, const Vec4& angles);

namespace Utils {
// Compares a and b letter by letter with upper-case ASCII letters folded to
// lower case: the difference of the first differing folded characters, 0
// when equal. Only the first aLength characters of a are read (a NUL ends it
// earlier).
int CompareFolded(const char* a, const char* b, std::uint32_t aLength = 0xffffffffu);
}  // namespace Utils
// Order 17 only: writes the three angles and 17.0 into out.w.
void MatrixToEuler(Vec4& out, const Matrix44& m);

// The vector unit's data memory as the animation programs expect it.
// LoadVu0AnimationConstants writes their two constant rows at quadwords
// 0xC8 and 0xC9, sets integer register 14 to 256 and clears the current
// matrix block. UploadVu0Matrices copies count matrices to the start of the
// data memory, last matrix first, and makes block the current matrix block;
// a count that does not fit in the data memory is cut to what fits.
void LoadVu0AnimationConstants();
void UploadVu0Matrices(const Matrix44* block, int count);
const Matrix44* GetVu0MatrixBlock();
