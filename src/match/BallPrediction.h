// A prediction of the ball's flight: a reference-counted list of entries,
// each the index of a sample of the ball's trajectory, kept together with the
// parameters that chose them, so that predictions made from the same
// parameters can be shared through the trajectory cache.
//
// Filling (the rules are the game's own):
//   - a launch prediction (no control values) keeps the samples from the
//     ball's current one on whose time from now lies within the two launch
//     values [from, to]; every kind-value-th grid sample is kept (1 or less:
//     every one), bounce samples always; with a < b only samples whose
//     height lies within [a, b];
//   - control values are times from now: the sample at each;
//   - by points, control values are (x, y, z) triples: the sample closest to
//     each point.
// The guess for a player is the first future entry that he reaches running
// at his top speed times the factor.
//
// The entries point into the ball's body, which the ball names once it is
// built (SetBallBody); without a body nothing fills.
#pragma once

#include "foundation/MathUtil.h"

#include <cstddef>
#include <cstdint>

class AiPlayer;
class BallTrajectory;

class BallPrediction {
public:
    // Makes `held` hold `with` (a reference taken, the old one's given back).
    static void Share(BallPrediction*& held, BallPrediction* with)
    {
        if (held == with) {
            return;
        }
        if (with != nullptr) {
            with->AddRef();
        }
        if (held != nullptr) {
            held->Release();
        }
        held = with;
    }

    static constexpr int kMaxControlValues = 32;
    static constexpr float kUnset = -9e20f;
    static constexpr float kNever = 9e20f;

    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;

    BallPrediction(float factor = 0.3f, float kindValue = 1.0f);
    virtual ~BallPrediction();
    BallPrediction(const BallPrediction&) = delete;
    BallPrediction& operator=(const BallPrediction&) = delete;

    // The body whose samples the entries index (null: none).
    static void SetBallBody(const BallTrajectory* body) { ms_pBody = body; }
    static const BallTrajectory* GetBallBody() { return ms_pBody; }

    void AddRef() { ++refCount; }
    // One reference less; deleted at 0 (also when it never had one).
    void Release();

    // ---- virtual operations, in slot order
    virtual void Clear();
    virtual bool Compute(float windowStart, float windowEnd);
    virtual int GetEntryCount() const { return entryCount; }
    virtual Vec4 GetEntryPosition(int entry) const;
    virtual float GetEntryTime(int entry) const;
    virtual float GetEntryTimeFromNow(int entry) const;
    virtual int IsReachable(int entry) const;
    virtual int FindFirstFutureEntry();
    virtual int FindLastEntryBefore(float time) const;
    virtual int GuessEntry(AiPlayer* player) const;
    virtual int FindEntryClosestToTime(float time) const;
    virtual float GetEntryHeight(int entry) const;
    virtual void SetControlValues(const float* values, int count);
    virtual void RemoveTimeWindow(float start, float end);
    virtual int Slot14() const { return 0; }

    // The kind code of the class (0 this one; 1 ground, 2 air).
    virtual int GetKindCode() const { return 0; }

    bool IsLaunchPrediction() const { return controlCount == 0; }
    int GetSampleIndex(int entry) const;

    // ---- fields, in order
    float factor;
    float kindValue;
    std::int32_t refCount = 0;
    float windowStart = kUnset;
    float windowEnd = kNever;
    std::uint32_t modeFlags = 0;
    std::int32_t byPoints = 0;
    float a = 0.0f;
    float b = 0.0f;
    std::uint16_t* entries = nullptr;
    std::uint16_t entryCount = 0;
    std::int16_t firstFutureEntry = -1;
    float controlValues[kMaxControlValues] = {};
    std::uint8_t controlCount = 0;
    float launchValue1 = kUnset;
    float launchValue2 = kNever;

protected:
    // Whether the fill keeps the sample (the launch fill's own test).
    virtual bool Keeps(const BallTrajectory& body, unsigned index) const;
    // The fills, over the ball's body.
    bool FillFromLaunch(const BallTrajectory& body, float from, float to);
    bool FillFromControlValues(const BallTrajectory& body);
    bool FillFromPoints(const BallTrajectory& body);
    bool StoreEntries(const std::uint16_t* indices, int count);

    static const BallTrajectory* ms_pBody;
};

// A prediction of the ball's stretches on the ground (kind code 1).
class BallGroundPrediction : public BallPrediction {
public:
    using BallPrediction::BallPrediction;
    int GetKindCode() const override { return 1; }

protected:
    bool Keeps(const BallTrajectory& body, unsigned index) const override;
};

// A prediction of the ball's stretches in the air (kind code 2).
class BallAirPrediction : public BallPrediction {
public:
    using BallPrediction::BallPrediction;
    int GetKindCode() const override { return 2; }

protected:
    bool Keeps(const BallTrajectory& body, unsigned index) const override;
};
