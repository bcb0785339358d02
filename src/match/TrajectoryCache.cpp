/*
 * Shares computed ball predictions between callers that ask for the same parameters. A lookup
 * searches the slots first; on a miss it builds a prediction, computes it and offers it to Insert,
 * which may decline to keep it. The last-use times, written on hits and on inserts, decide which
 * prediction can be replaced. A lookup gives null when the prediction could not be made or
 * computed.
 */
#include "match/TrajectoryCache.h"

#include "match/AiObject.h"
#include "match/BallPrediction.h"

#include <cmath>

TrajectoryCache* TrajectoryCache::ms_pInstance = nullptr;

namespace {

// The tolerance is absolute, whatever the size of the values, and a NaN equals nothing, so it can
// never produce a hit.
bool Same(float x, float y) { return std::fabs(x - y) < TrajectoryCache::kTolerance; }

}  // namespace

// Being noexcept, a null from AiAlloc makes the new expression yield null instead of running the
// constructor.
void* TrajectoryCache::operator new(std::size_t bytes) noexcept { return AiAlloc(bytes); }

void TrajectoryCache::operator delete(void* block) noexcept { AiFree(block); }

TrajectoryCache* TrajectoryCache::Create()
{
    if (ms_pInstance == nullptr) {
        ms_pInstance = new TrajectoryCache;
    }
    return ms_pInstance;
}

void TrajectoryCache::Destroy()
{
    delete ms_pInstance;
    ms_pInstance = nullptr;
}

TrajectoryCache::~TrajectoryCache() { Clear(); }

// Gives up only the cache's own references; a prediction that a caller has also referenced lives
// on.
void TrajectoryCache::Clear()
{
    for (Slot& slot : slots) {
        if (slot.prediction != nullptr) {
            slot.prediction->Release();
        }
        slot = Slot{};
    }
}

template <class Matches>
BallPrediction* TrajectoryCache::FindShared(Matches matches)
{
    const float now = AiNow();
    for (Slot& slot : slots) {
        if (slot.prediction != nullptr && matches(*slot.prediction)) {
            // A hit renews the guard time, so a prediction in steady use is not replaced.
            slot.lastUse = now;
            return slot.prediction;
        }
    }
    return nullptr;
}

BallPrediction* TrajectoryCache::ComputeAndInsert(BallPrediction* made, float start, float end)
{
    if (made == nullptr) {
        return nullptr;
    }
    // Computing comes before inserting, so a prediction that failed is never shared. Release
    // disposes of it here, as nobody has taken a reference yet.
    if (!made->Compute(start, end)) {
        made->Release();
        return nullptr;
    }
    Insert(made);
    return made;
}

BallPrediction* TrajectoryCache::Acquire(float kindValue, float factor, float a, float b, float launch1, float launch2)
{
    if (BallPrediction* hit = FindShared([&](const BallPrediction& p) {
            return p.IsLaunchPrediction() && Same(p.a, a) && Same(p.b, b) && Same(p.kindValue, kindValue) &&
                   Same(p.factor, factor) && Same(p.launchValue1, launch1) && Same(p.launchValue2, launch2);
        })) {
        return hit;
    }
    BallPrediction* made = new BallPrediction(factor, kindValue);
    if (made != nullptr) {
        made->a = a;
        made->b = b;
    }
    return ComputeAndInsert(made, launch1, launch2);
}

BallPrediction* TrajectoryCache::AcquireByControlValues(int count, const float* values, float a, float b)
{
    return AcquireByValues(count, values, a, b, 0);
}

BallPrediction* TrajectoryCache::AcquireByPoints(int count, const float* values, float a, float b)
{
    return AcquireByValues(count, values, a, b, 1);
}

BallPrediction* TrajectoryCache::AcquireByValues(int count, const float* values, float a, float b, int byPoints)
{
    if (count <= 0 || values == nullptr) {
        return nullptr;
    }
    // Values past the limit are ignored in both the search and the new prediction, so two longer
    // lists that agree in their first kMaxControlValues entries share one prediction.
    const int n = count < BallPrediction::kMaxControlValues ? count : BallPrediction::kMaxControlValues;
    if (BallPrediction* hit = FindShared([&](const BallPrediction& p) {
            // Points and times are different things: a lookup by control
            // values never takes a prediction made from points, nor the
            // other way.
            if (p.controlCount != n || !Same(p.a, a) || !Same(p.b, b) || (p.byPoints != 0) != (byPoints != 0)) {
                return false;
            }
            for (int i = 0; i < n; ++i) {
                if (!Same(p.controlValues[i], values[i])) {
                    return false;
                }
            }
            return true;
        })) {
        return hit;
    }
    BallPrediction* made = new BallPrediction();
    if (made != nullptr) {
        made->a = a;
        made->b = b;
        made->byPoints = byPoints;
        made->SetControlValues(values, n);
    }
    return ComputeAndInsert(made, BallPrediction::kUnset, BallPrediction::kNever);
}

void TrajectoryCache::Insert(BallPrediction* prediction)
{
    const float now = AiNow();
    Slot* found = nullptr;
    for (Slot& slot : slots) {
        if (slot.prediction == nullptr) {
            found = &slot;
            break;
        }
    }
    if (found == nullptr) {
        // No slot is empty here, so each holds a prediction. The strict comparison lets the lowest
        // index win when times are equal.
        Slot* oldest = &slots[0];
        for (Slot& slot : slots) {
            if (slot.lastUse < oldest->lastUse) {
                oldest = &slot;
            }
        }
        // Last used at 5.0, a slot is kept at 5.1 and can be replaced at 5.3. Replacing it drops
        // the cache's reference, which is why a pointer from an earlier lookup needs the caller's
        // own reference to outlast this.
        if (!(now - oldest->lastUse >= kGuardTime)) {
            return;  // every slot is in use: handed out uncached
        }
        oldest->prediction->Release();
        *oldest = Slot{};
        found = oldest;
    }
    found->prediction = prediction;
    found->lastUse = now;
    // This reference belongs to the slot, and Clear or a later replacement releases it.
    prediction->AddRef();
}
