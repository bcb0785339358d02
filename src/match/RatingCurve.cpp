/*
 * Builds rating curves from keyed data and evaluates them: Rate maps x to a rating, and in most
 * kinds its second argument p scales var to move or tilt the curve. Create finds the kind by name,
 * reads the keys through a KeyReader into a local object and has Place copy it into a free slot of
 * a fixed pool. operator delete gives the slot back. TrapezoidRange stands apart from the pool: it
 * keeps four bounds with precomputed slopes and rates a value against them.
 */
#include "match/RatingCurve.h"

#include "foundation/XmlNode.h"
#include "platform/kernel/Kernel.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace {

// The position in this table is the kind number, so the order has to match the enumeration that
// Create switches on. Names are compared exactly, case included.
const char* const s_kindNames[RatingCurve::kKindCount] = {
    "Transparent",
    "InverseTransparent",
    "HighIsTrue",
    "LowIsTrue",
    "UphillLine",
    "DownhillLine",
    "StraightLineVariableGradient",
    "StraightLineVariableGradientMediocre",
    "PeakTri",
    "DitchTri",
    "PeakTrap",
    "DitchTrap",
    "PeakTrapTwoShifts",
    "PeakTrapVariableMinMaxX2X3X4",
    "Inverse",
    "Squared",
};

// A fraction along a segment whose two ends coincide: x can only be at the
// point itself, and the step is taken there (the curve has reached the far
// side of the segment), so no division by zero is made.
inline float Along(float num, float den, float atStep)
{
    return den == 0.0f ? atStep : num / den;
}

class Transparent final : public RatingCurve {
public:
    // p and var have no effect here, and x is not clamped, so 1.5 rates 1.5.
    float Rate(float x, float) const override { return x; }
};

class InverseTransparent final : public RatingCurve {
public:
    float Rate(float x, float) const override { return 1.0f - x; }
};

// The threshold moves with p: x1 = 5 and var = 2 at p = 0.5 put it at 6, and x = 6 itself rates 1.
class HighIsTrue final : public RatingCurve {
public:
    float x1 = 0.0f;
    float Rate(float x, float p) const override { return x >= x1 + p * var ? 1.0f : 0.0f; }
};

// The complement of HighIsTrue for equal keys, so x on the threshold rates 0.
class LowIsTrue final : public RatingCurve {
public:
    float x1 = 0.0f;
    float Rate(float x, float p) const override { return x < x1 + p * var ? 1.0f : 0.0f; }
};

// Both points shift together, so the slope does not depend on p. x1 = 10 and x2 = 20 with p * var
// = 2 give 12 and 22, and x = 17 rates 0.5. If the points coincide, the point itself rates 1.
class UphillLine final : public RatingCurve {
public:
    float x1 = 0.0f, x2 = 0.0f;
    float Rate(float x, float p) const override
    {
        const float s = p * var;
        const float a = x1 + s;
        const float b = x2 + s;
        if (x < a) {
            return 0.0f;
        }
        if (x > b) {
            return 1.0f;
        }
        return Along(x - a, b - a, 1.0f);
    }
};

// Falls over an interval shifted as in UphillLine: between 12 and 22, x = 14 rates 0.8. If the
// points coincide, the point itself rates 0.
class DownhillLine final : public RatingCurve {
public:
    float x1 = 0.0f, x2 = 0.0f;
    float Rate(float x, float p) const override
    {
        const float s = p * var;
        const float a = x1 + s;
        const float b = x2 + s;
        if (x < a) {
            return 1.0f;
        }
        if (x > b) {
            return 0.0f;
        }
        return Along(b - x, b - a, 0.0f);
    }
};

// Here p * var tilts the line and the points stay fixed. A value of 0 rises from 0 to 1, 0.25 from
// 0.5 to 1, 0.5 is flat at 1, 0.75 falls from 1 to 0.5, and 1 falls from 1 to 0. The rating stays
// within 0 to 1 as long as p * var does.
class StraightLineVariableGradient final : public RatingCurve {
public:
    float x1 = 0.0f, x2 = 0.0f;
    float Rate(float x, float p) const override
    {
        const float s = p * var;
        float lo;
        float hi;
        if (s < 0.5f) {
            lo = 2.0f * s;
            hi = 1.0f;
        } else {
            lo = 1.0f;
            hi = 2.0f - 2.0f * s;
        }
        if (x < x1) {
            return lo;
        }
        if (x > x2) {
            return hi;
        }
        return x2 == x1 ? hi : lo + (hi - lo) * (x - x1) / (x2 - x1);
    }
};

class StraightLineVariableGradientMediocre final : public RatingCurve {
public:
    float x1 = 0.0f, x2 = 0.0f;
    float Rate(float x, float p) const override
    {
        const float s = p * var;
        if (x < x1) {
            return s;
        }
        if (x > x2) {
            return 1.0f - s;
        }
        return x2 == x1 ? 1.0f - s : s + (1.0f - 2.0f * s) * (x - x1) / (x2 - x1);
    }
};

// The peak stays at x2 while the feet move outwards by p * var. Keys 10, 20, 30 with a shift of 5
// put the feet at 5 and 35, so x = 10 rates 5 / 15, about 0.33, instead of 0.
class PeakTri final : public RatingCurve {
public:
    float x1 = 0.0f, x2 = 0.0f, x3 = 0.0f;
    float Rate(float x, float p) const override
    {
        const float s = p * var;
        const float a = x1 - s;
        const float e = x3 + s;
        if (x < a || x > e) {
            return 0.0f;
        }
        if (x < x2) {
            return Along(x - a, x2 - a, 1.0f);
        }
        return Along(e - x, e - x2, 0.0f);
    }
};

// One minus the PeakTri rating for the same keys and p, including the cases where a foot meets x2.
class DitchTri final : public RatingCurve {
public:
    float x1 = 0.0f, x2 = 0.0f, x3 = 0.0f;
    float Rate(float x, float p) const override
    {
        const float s = p * var;
        const float a = x1 - s;
        const float e = x3 + s;
        if (x < a || x > e) {
            return 1.0f;
        }
        if (x < x2) {
            return Along(x2 - x, x2 - a, 0.0f);
        }
        return Along(x - x2, e - x2, 1.0f);
    }
};

// The four trapezoid kinds keep x1..x4 as 16-bit integers.
class TrapBase : public RatingCurve {
public:
    std::int16_t x1 = 0, x2 = 0, x3 = 0, x4 = 0;
};

// Expects the corners in ascending order. x equal to e falls through to the last line, which gives
// 1 there, or 0 when e and f coincide.
inline float PeakTrapRate(float x, float a, float b, float e, float f)
{
    if (x < a || x > f) {
        return 0.0f;
    }
    if (x < b) {
        return Along(x - a, b - a, 1.0f);
    }
    if (x < e) {
        return 1.0f;
    }
    return Along(f - x, f - e, 0.0f);
}

// Both sides move outwards by p * var, so the top widens and the slopes stay as steep: 10, 20, 30,
// 40 with a shift of 5 become 5, 15, 35, 45, and x = 10 rates 0.5.
class PeakTrap final : public TrapBase {
public:
    float Rate(float x, float p) const override
    {
        const float s = p * var;
        return PeakTrapRate(x, float(x1) - s, float(x2) - s, float(x3) + s, float(x4) + s);
    }
};

// One minus the PeakTrap rating for the same keys and p, so a larger shift widens the floor.
class DitchTrap final : public TrapBase {
public:
    float Rate(float x, float p) const override
    {
        const float s = p * var;
        const float a = float(x1) - s;
        const float b = float(x2) - s;
        const float e = float(x3) + s;
        const float f = float(x4) + s;
        if (x < a || x > f) {
            return 1.0f;
        }
        if (x < b) {
            return Along(b - x, b - a, 0.0f);
        }
        if (x < e) {
            return 0.0f;
        }
        return Along(x - e, f - e, 1.0f);
    }
};

// The left side moves by p * var and the right by p * var2: with 4, 10 and p = 0.5, corners 10,
// 20, 30, 40 become 8, 18, 35, 45.
class PeakTrapTwoShifts final : public TrapBase {
public:
    float var2 = 0.0f;
    float Rate(float x, float p) const override
    {
        const float s = p * var;
        const float t = p * var2;
        return PeakTrapRate(x, float(x1) - s, float(x2) - s, float(x3) + t, float(x4) + t);
    }
};

// The corners stay put and p * var sets the levels. With 0.2 and corners 10, 20, 30, 40, x below
// 10 rates 0, 10 rates 0.2, 15 rates 0.5, the top is 0.8, and beyond 40 the rating stays at 0.2.
class PeakTrapVariableMinMaxX2X3X4 final : public TrapBase {
public:
    float Rate(float x, float p) const override
    {
        const float s = p * var;
        const float a = float(x1);
        const float b = float(x2);
        const float e = float(x3);
        const float f = float(x4);
        if (x < a) {
            return 0.0f;
        }
        if (x > f) {
            return s;
        }
        if (x < b) {
            return b == a ? 1.0f - s : s + (1.0f - 2.0f * s) * (x - a) / (b - a);
        }
        if (x < e) {
            return 1.0f - s;
        }
        return f == e ? s : s + (1.0f - 2.0f * s) * (f - x) / (f - e);
    }
};

// With x2 above x1 this decays as a reciprocal and does not reach 0: unshifted points 10 and 20
// rate 1 at 10, 0.5 at 20 and about 0.33 at 30, so x2 marks the half value and not an end.
class Inverse final : public RatingCurve {
public:
    float x1 = 0.0f, x2 = 0.0f;
    float Rate(float x, float p) const override
    {
        const float s = p * var;
        const float a = x1 + s;
        const float b = x2 + s;
        if (x < a) {
            return 1.0f;
        }
        if (b == a) {
            return 0.0f;  // a step from 1 to 0 at a
        }
        return 1.0f / ((x - a) / (b - a) + 1.0f);
    }
};

// Here p * var multiplies the points instead of being added to them: 10 and 20 at 0.5 become 5 and
// 10, and x = 7.5 rates 0.25. Equal points cause no division by zero, as x then fails the second
// test too and rates 1.
class Squared final : public RatingCurve {
public:
    float x1 = 0.0f, x2 = 0.0f;
    float Rate(float x, float p) const override
    {
        const float s = p * var;
        const float a = x1 * s;
        const float b = x2 * s;
        if (x < a) {
            return 0.0f;
        }
        if (x < b) {
            const float f = (x - a) / (b - a);
            return f * f;
        }
        return 1.0f;
    }
};

// Place does not check sizes, so a kind that grows beyond the ones asserted here needs an
// assertion of its own.
constexpr std::size_t kSlotBytes = 48;
static_assert(sizeof(PeakTrapTwoShifts) <= kSlotBytes);
static_assert(sizeof(StraightLineVariableGradient) <= kSlotBytes);
static_assert(sizeof(PeakTri) <= kSlotBytes);

struct alignas(16) Slot {
    unsigned char bytes[kSlotBytes];
};

Slot s_pool[RatingCurve::kPoolSize];
bool s_inUse[RatingCurve::kPoolSize];

int CurveSlotOf(const void* p)
{
    const auto* b = static_cast<const unsigned char*>(p);
    const auto* lo = reinterpret_cast<const unsigned char*>(&s_pool[0]);
    const auto* hi = reinterpret_cast<const unsigned char*>(&s_pool[RatingCurve::kPoolSize]);
    if (b < lo || b >= hi) {
        return -1;
    }
    const std::size_t offset = static_cast<std::size_t>(b - lo);
    // A pointer into the middle of a slot is refused, so operator delete frees nothing for it.
    if (offset % sizeof(Slot) != 0) {
        return -1;
    }
    return static_cast<int>(offset / sizeof(Slot));
}

// Builds a curve of type T in a local, reads its keys, then copies it into
// the first free slot.
struct Reader {
    RatingCurve::KeyReader read;
    const void* source;
    const char* type;

    float Float(const char* key) const
    {
        float v = 0.0f;
        // A missing key does not stop the build: it is logged with the curve's type and counts as
        // 0.
        if (!read(source, key, false, &v)) {
            kvoPrintf("RatingCurve: \"%s\" curve has no \"%s\", read as 0\n", type, key);
            return 0.0f;
        }
        return v;
    }
    std::int16_t Int16(const char* key) const
    {
        float v = 0.0f;
        if (!read(source, key, true, &v)) {
            kvoPrintf("RatingCurve: \"%s\" curve has no \"%s\", read as 0\n", type, key);
            return 0;
        }
        return static_cast<std::int16_t>(static_cast<int>(v));
    }
};

template <typename T>
RatingCurve* Place(const T& local)
{
    for (int i = 0; i < RatingCurve::kPoolSize; ++i) {
        if (!s_inUse[i]) {
            s_inUse[i] = true;
            // The copy lives in the slot, so the curve outlasts the local object it was read into.
            return new (s_pool[i].bytes) T(local);
        }
    }
    kvoPrintf("RatingCurve: pool of %d curves is full\n", RatingCurve::kPoolSize);
    return nullptr;
}

template <typename T>
void ReadBase(T& c, const Reader& r)
{
    // Read for every kind, so even the transparent ones, which ignore var, log a message when it
    // is missing.
    c.imp = r.Float("imp");
    c.var = r.Float("var");
}

}  // namespace

int RatingCurve::KindByName(const char* type)
{
    if (type == nullptr) {
        return -1;
    }
    for (int k = 0; k < kKindCount; ++k) {
        if (std::strcmp(type, s_kindNames[k]) == 0) {
            return k;
        }
    }
    return -1;
}

const char* RatingCurve::KindName(int kind)
{
    return kind >= 0 && kind < kKindCount ? s_kindNames[kind] : nullptr;
}

// Clears the slot's flag and nothing else; the bytes stay as they are until Place uses the slot
// again.
void RatingCurve::operator delete(void* p)
{
    const int slot = CurveSlotOf(p);
    if (slot >= 0) {
        s_inUse[slot] = false;
    }
}

int RatingCurve::CountInUse()
{
    int n = 0;
    for (bool used : s_inUse) {
        n += used ? 1 : 0;
    }
    return n;
}

RatingCurve* RatingCurve::Create(const char* type, KeyReader read, const void* source)
{
    const int kind = KindByName(type);
    if (kind < 0) {
        kvoPrintf("RatingCurve: unknown curve type \"%s\"\n", type != nullptr ? type : "");
        return nullptr;
    }
    const Reader r{read, source, type};
    // A new kind needs a case here as well as a name in the table; a name without a case ends at
    // the default and gives null.
    switch (kind) {
    case kTransparent: {
        Transparent c;
        ReadBase(c, r);
        return Place(c);
    }
    case kInverseTransparent: {
        InverseTransparent c;
        ReadBase(c, r);
        return Place(c);
    }
    case kHighIsTrue: {
        HighIsTrue c;
        ReadBase(c, r);
        c.x1 = r.Float("x1");
        return Place(c);
    }
    case kLowIsTrue: {
        LowIsTrue c;
        ReadBase(c, r);
        c.x1 = r.Float("x1");
        return Place(c);
    }
#define TWO_POINT_KIND(K, T)         \
    case K: {                        \
        T c;                         \
        ReadBase(c, r);              \
        c.x1 = r.Float("x1");        \
        c.x2 = r.Float("x2");        \
        return Place(c);             \
    }
        TWO_POINT_KIND(kUphillLine, UphillLine)
        TWO_POINT_KIND(kDownhillLine, DownhillLine)
        TWO_POINT_KIND(kStraightLineVariableGradient, StraightLineVariableGradient)
        TWO_POINT_KIND(kStraightLineVariableGradientMediocre, StraightLineVariableGradientMediocre)
        TWO_POINT_KIND(kInverse, Inverse)
        TWO_POINT_KIND(kSquared, Squared)
#undef TWO_POINT_KIND
#define THREE_POINT_KIND(K, T)       \
    case K: {                        \
        T c;                         \
        ReadBase(c, r);              \
        c.x1 = r.Float("x1");        \
        c.x2 = r.Float("x2");        \
        c.x3 = r.Float("x3");        \
        return Place(c);             \
    }
        THREE_POINT_KIND(kPeakTri, PeakTri)
        THREE_POINT_KIND(kDitchTri, DitchTri)
#undef THREE_POINT_KIND
#define TRAP_KIND(K, T)              \
    case K: {                        \
        T c;                         \
        ReadBase(c, r);              \
        c.x1 = r.Int16("x1");        \
        c.x2 = r.Int16("x2");        \
        c.x3 = r.Int16("x3");        \
        c.x4 = r.Int16("x4");        \
        return Place(c);             \
    }
        TRAP_KIND(kPeakTrap, PeakTrap)
        TRAP_KIND(kDitchTrap, DitchTrap)
        TRAP_KIND(kPeakTrapVariableMinMaxX2X3X4, PeakTrapVariableMinMaxX2X3X4)
#undef TRAP_KIND
    case kPeakTrapTwoShifts: {
        PeakTrapTwoShifts c;
        ReadBase(c, r);
        c.x1 = r.Int16("x1");
        c.x2 = r.Int16("x2");
        c.x3 = r.Int16("x3");
        c.x4 = r.Int16("x4");
        c.var2 = r.Float("var2");
        return Place(c);
    }
    default:
        return nullptr;
    }
}

namespace {

// The source must be an XmlNode, as Create below passes it. Integers within the 16-bit range pass
// through the float unchanged.
bool ReadXmlKey(const void* source, const char* key, bool asInteger, float* out)
{
    const XmlNode* a = static_cast<const XmlNode*>(source)->GetAttribute(key);
    if (a == nullptr) {
        return false;
    }
    *out = asInteger ? static_cast<float>(a->AttributeIntValue()) : a->AttributeFloatValue();
    return true;
}

}  // namespace

RatingCurve* RatingCurve::Create(const XmlNode* node)
{
    if (node == nullptr) {
        return nullptr;
    }
    const XmlNode* type = node->GetAttribute("type");
    if (type == nullptr || type->AttributeValue() == nullptr) {
        kvoPrintf("RatingCurve: \"%s\" has no \"type\"\n", node->NodeName());
        return nullptr;
    }
    return Create(type->AttributeValue(), ReadXmlKey, node);
}

// ---------------------------------------------------------------------------

void TrapezoidRange::Load(const XmlNode* parent, const char* childName, bool inDegrees)
{
    const XmlNode* node = parent != nullptr ? parent->SelectSingleNode(childName) : nullptr;
    // Without the node the bounds and slopes stay as they were.
    if (node == nullptr) {
        return;
    }
    const struct {
        const char* name;
        float* field;
    } keys[] = {{"BroadMin", &BroadMin}, {"NarrowMin", &NarrowMin}, {"NarrowMax", &NarrowMax}, {"BroadMax", &BroadMax}};
    for (const auto& k : keys) {
        // A bound the node does not give keeps its present value.
        if (const XmlNode* child = node->SelectSingleNode(k.name)) {
            *k.field = child->NodeFloatValue();
        }
    }
    // The conversion covers the four fields alike, so a bound the node left out is taken as
    // degrees too. 90 becomes about 1.5708.
    if (inDegrees) {
        BroadMin *= 0.017453292f;
        NarrowMin *= 0.017453292f;
        NarrowMax *= 0.017453292f;
        BroadMax *= 0.017453292f;
    }
    RecomputeSlopes();
}

void TrapezoidRange::Set(float broadMin, float narrowMin, float narrowMax, float broadMax)
{
    BroadMin = broadMin;
    NarrowMin = narrowMin;
    NarrowMax = narrowMax;
    BroadMax = broadMax;
    RecomputeSlopes();
}

void TrapezoidRange::RecomputeSlopes()
{
    // Has to run after a bound changes, since Rate trusts the stored slopes. The 9e20 avoids a
    // division by zero on a side without width, and Rate does not use it, because no x falls on
    // such a side.
    riseSlope = NarrowMin > BroadMin ? 1.0f / (NarrowMin - BroadMin) : 9e20f;
    fallSlope = BroadMax > NarrowMax ? 1.0f / (BroadMax - NarrowMax) : 9e20f;
}

// Bounds 0, 10, 20, 40 give slopes of 0.1 and 0.05, so 5 rates 0.5 and 35 rates 0.25. The plateau
// is tested first, so its ends rate 1 even when a side has no width.
float TrapezoidRange::Rate(float x) const
{
    if (NarrowMin <= x && x <= NarrowMax) {
        return 1.0f;
    }
    if (BroadMin <= x && x <= BroadMax) {
        return x < NarrowMin ? (x - BroadMin) * riseSlope : (BroadMax - x) * fallSlope;
    }
    return 0.0f;
}
