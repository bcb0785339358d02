#include "match/TrajectoryCache.h"

#include "match/AiObject.h"
#include "match/BallPrediction.h"

#include <cmath>

TrajectoryCache* TrajectoryCache::ms_pInstance = nullptr;

namespace {

bool Same(float x, float y) { return std::fabs(x - y) < TrajectoryCache::kTolerance; }

}  // namespace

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

void TrajectoryCache::Clear()
{
    for (Slot& slot : slots) {
        if (slot.prediction != nullptr) {
            slot.prediction->Release();
        }
        slot = Slot{};
    }
}

BallPrediction* TrajectoryCache::Acquire(float kindValue, float factor, float a, float b, float launch1, float launch2)
{
    const float now = AiNow();
    for (Slot& slot : slots) {
        const BallPrediction* p = slot.prediction;
        if (p != nullptr && p->IsLaunchPrediction() && Same(p->a, a) && Same(p->b, b) &&
            Same(p->kindValue, kindValue) && Same(p->factor, factor) && Same(p->launchValue1, launch1) &&
            Same(p->launchValue2, launch2)) {
            slot.lastUse = now;
            return slot.prediction;
        }
    }
    BallPrediction* made = new BallPrediction(factor, kindValue);
    if (made == nullptr) {
        return nullptr;
    }
    made->a = a;
    made->b = b;
    if (!made->Compute(launch1, launch2)) {
        made->Release();
        return nullptr;
    }
    Insert(made);
    return made;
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
    const int n = count < BallPrediction::kMaxControlValues ? count : BallPrediction::kMaxControlValues;
    const float now = AiNow();
    for (Slot& slot : slots) {
        const BallPrediction* p = slot.prediction;
        // Points and times are different things: a lookup by control values
        // never takes a prediction made from points, nor the other way.
        if (p == nullptr || p->controlCount != n || !Same(p->a, a) || !Same(p->b, b) ||
            (p->byPoints != 0) != (byPoints != 0)) {
            continue;
        }
        bool equal = true;
        for (int i = 0; i < n && equal; ++i) {
            equal = Same(p->controlValues[i], values[i]);
        }
        if (equal) {
            slot.lastUse = now;
            return slot.prediction;
        }
    }
    BallPrediction* made = new BallPrediction();
    if (made == nullptr) {
        return nullptr;
    }
    made->a = a;
    made->b = b;
    made->byPoints = byPoints;
    made->SetControlValues(values, n);
    if (!made->Compute(BallPrediction::kUnset, BallPrediction::kNever)) {
        made->Release();
        return nullptr;
    }
    Insert(made);
    return made;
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
        Slot* oldest = &slots[0];
        for (Slot& slot : slots) {
            if (slot.lastUse < oldest->lastUse) {
                oldest = &slot;
            }
        }
        if (!(now - oldest->lastUse >= kGuardTime)) {
            return;  // every slot is in use: handed out uncached
        }
        oldest->prediction->Release();
        *oldest = Slot{};
        found = oldest;
    }
    found->prediction = prediction;
    found->lastUse = now;
    prediction->AddRef();
}
