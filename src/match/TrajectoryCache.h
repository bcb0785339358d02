// The match's cache of ball predictions: eight slots, each a shared
// prediction and the match time it was last used. Predictions built from the
// same parameters (equal within 1e-5) are shared; a new one takes the first
// empty slot, else the least recently used slot, but only when that slot has
// not been used for 0.2 s (the guard time): otherwise the new prediction is
// handed out uncached.
//
// A hit adds no reference for the caller: the cache keeps its own, and the
// caller adds one when it keeps the prediction beyond the frame. A
// prediction handed out uncached has no reference at all: the caller takes
// one (BallInterception::SetPrediction does) and its release deletes it.
#pragma once

#include <cstddef>

class BallPrediction;

class TrajectoryCache {
public:
    static constexpr int kSlots = 8;
    static constexpr float kTolerance = 1e-5f;
    static constexpr float kGuardTime = 0.2f;

    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;

    static TrajectoryCache* Create();
    static void Destroy();
    static TrajectoryCache* Instance() { return ms_pInstance; }

    TrajectoryCache() = default;
    ~TrajectoryCache();
    TrajectoryCache(const TrajectoryCache&) = delete;
    TrajectoryCache& operator=(const TrajectoryCache&) = delete;

    BallPrediction* Acquire(float kindValue, float factor, float a, float b, float launch1, float launch2);
    BallPrediction* AcquireDefault(float a, float b, float launch1, float launch2)
    {
        return Acquire(1.0f, 0.3f, a, b, launch1, launch2);
    }
    BallPrediction* AcquireByControlValues(int count, const float* values, float a, float b);
    BallPrediction* AcquireByPoints(int count, const float* values, float a, float b);
    // Releases every prediction and empties the slots.
    void Clear();

    struct Slot {
        BallPrediction* prediction = nullptr;
        float lastUse = 0.0f;
    };
    int leading = 0;
    Slot slots[kSlots];

private:
    BallPrediction* AcquireByValues(int count, const float* values, float a, float b, int byPoints);
    // The cached prediction that matches, its slot marked used now; null
    // when none does.
    template <class Matches>
    BallPrediction* FindShared(Matches matches);
    // Fills a new prediction over [start, end] and caches it when a slot can
    // take it; null (the prediction gone) when it could not be filled.
    BallPrediction* ComputeAndInsert(BallPrediction* made, float start, float end);
    // Caches the prediction when a slot can take it.
    void Insert(BallPrediction* prediction);

    static TrajectoryCache* ms_pInstance;
};
