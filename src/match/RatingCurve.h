// Fuzzy membership curves: each turns a measured input x into a rating in
// [0, 1], with break points shifted by a parameter p (usually an ability).
// The kind is named by the XML attribute "type"; curves live in a fixed pool
// of 256 slots.
#pragma once

class XmlNode;

class RatingCurve {
public:
    enum Kind {
        kTransparent,
        kInverseTransparent,
        kHighIsTrue,
        kLowIsTrue,
        kUphillLine,
        kDownhillLine,
        kStraightLineVariableGradient,
        kStraightLineVariableGradientMediocre,
        kPeakTri,
        kDitchTri,
        kPeakTrap,
        kDitchTrap,
        kPeakTrapTwoShifts,
        kPeakTrapVariableMinMaxX2X3X4,
        kInverse,
        kSquared,
        kKindCount
    };

    static constexpr int kPoolSize = 256;

    // The kind named by a "type" text (exact), or -1.
    static int KindByName(const char* type);
    static const char* KindName(int kind);

    // Reads "type" and the kind's keys. Null for an unknown or missing type or
    // when the pool is full. A missing key reads as 0 with a warning.
    static RatingCurve* Create(const XmlNode* node);

    // Reads one key of a curve description; false when it is absent.
    using KeyReader = bool (*)(const void* source, const char* key, bool asInteger, float* out);
    // The same from any source of keys (the XML reader above, tests, tools).
    static RatingCurve* Create(const char* type, KeyReader reader, const void* source);

    virtual ~RatingCurve() = default;
    virtual float Rate(float x, float p) const = 0;

    // Curves are destroyed with delete: the slot goes back to the pool. A
    // pointer outside the pool is ignored.
    static void operator delete(void* p);

    float GetImportance() const { return imp; }
    float GetVar() const { return var; }

    // Slots in use (for load reports and tests).
    static int CountInUse();

    float imp = 0.0f;  // importance, read by the assessments
    float var = 0.0f;  // shift of the break points per unit of parameter

protected:
    RatingCurve() = default;
};

// A broad/narrow trapezoid used by the tackle brains.
struct TrapezoidRange {
    float BroadMin = 0.0f;
    float NarrowMin = 0.0f;
    float NarrowMax = 0.0f;
    float BroadMax = 0.0f;
    float riseSlope = 9e20f;
    float fallSlope = 9e20f;

    void Set(float broadMin, float narrowMin, float narrowMax, float broadMax);
    void RecomputeSlopes();
    // Finds the child element childName of parent; each of its children
    // "BroadMin", "NarrowMin", "NarrowMax", "BroadMax" present replaces its
    // field. inDegrees converts all four to radians afterwards.
    void Load(const XmlNode* parent, const char* childName, bool inDegrees);
    float Rate(float x) const;
};
