/*
 * Picks samples of the ball's trajectory by index and answers questions about where and when the
 * ball will be at them. Compute chooses one of three fills, and each hands its gathered indices to
 * StoreEntries, which replaces the list. The queries hold no positions or times of their own: they
 * look the index up in the shared ball body, so their answers follow that body's samples.
 * firstFutureEntry is a cached result, so FindFirstFutureEntry has to run again once the ball has
 * moved on, or the searches that start from it begin at entries already passed.
 */
#include "match/BallPrediction.h"

#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/BallTrajectory.h"
#include "match/BallVector.h"

#include <cmath>
#include <cstring>

const BallTrajectory* BallPrediction::ms_pBody = nullptr;

namespace {

// Heights up to this count as the ball on the ground.
constexpr float kGroundHeight = BallPhysics::kRadius + 0.05f;

}  // namespace

void* BallPrediction::operator new(std::size_t bytes) noexcept { return AiAlloc(bytes); }

void BallPrediction::operator delete(void* block) noexcept { AiFree(block); }

BallPrediction::BallPrediction(float f, float k) : factor(f), kindValue(k) {}

BallPrediction::~BallPrediction() { Clear(); }

void BallPrediction::Release()
{
    if (--refCount <= 0) {
        // The memory goes back through AiFree, so the object must have come from this class's
        // operator new, and no member may be touched after this.
        delete this;
    }
}

// Drops the list but keeps the control values, height limits and launch values, so Compute can
// fill again from the same parameters.
void BallPrediction::Clear()
{
    AiFree(entries);
    entries = nullptr;
    entryCount = 0;
    firstFutureEntry = -1;
}

bool BallPrediction::Compute(float start, float end)
{
    // The limits are recorded before the body is checked, so they are kept even when nothing can
    // be filled. With control values set, start and end are ignored.
    if (controlCount == 0) {
        launchValue1 = start;
        launchValue2 = end;
    }
    if (ms_pBody == nullptr) {
        return false;
    }
    if (controlCount == 0) {
        return FillFromLaunch(*ms_pBody, start, end);
    }
    return byPoints != 0 ? FillFromPoints(*ms_pBody) : FillFromControlValues(*ms_pBody);
}

// Gives -1 for an entry outside the list; the position and time queries rely on that for their
// fallback values.
int BallPrediction::GetSampleIndex(int entry) const
{
    return entry >= 0 && entry < entryCount ? entries[entry] : -1;
}

Vec4 BallPrediction::GetEntryPosition(int entry) const
{
    const int index = GetSampleIndex(entry);
    if (ms_pBody == nullptr || index < 0) {
        // A missing entry reads as the origin, which is also a real position, so callers that care
        // must ask IsReachable first.
        return Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    }
    return ms_pBody->GetSamplePosition(static_cast<unsigned>(index));
}

float BallPrediction::GetEntryHeight(int entry) const { return GetEntryPosition(entry).y; }

float BallPrediction::GetEntryTime(int entry) const
{
    const int index = GetSampleIndex(entry);
    if (ms_pBody == nullptr || index < 0) {
        return -1.0f;
    }
    return ms_pBody->TimeAtSample(static_cast<unsigned>(index));
}

// Entries the ball has already passed give negative times, so a negative result does not by itself
// mean a missing entry.
float BallPrediction::GetEntryTimeFromNow(int entry) const
{
    const int index = GetSampleIndex(entry);
    if (ms_pBody == nullptr || index < 0) {
        return -1.0f;
    }
    return ms_pBody->TimeAtSample(static_cast<unsigned>(index)) - ms_pBody->TimeAtSample(ms_pBody->m_CurrentSample);
}

int BallPrediction::IsReachable(int entry) const { return GetSampleIndex(entry) >= 0 ? 1 : 0; }

int BallPrediction::FindFirstFutureEntry()
{
    firstFutureEntry = -1;
    if (ms_pBody != nullptr) {
        const unsigned current = ms_pBody->m_CurrentSample;
        for (int i = 0; i < entryCount; ++i) {
            // Strictly greater: the sample the ball is at now does not count as future.
            if (entries[i] > current) {
                firstFutureEntry = static_cast<std::int16_t>(i);
                break;
            }
        }
    }
    return firstFutureEntry;
}

int BallPrediction::FindLastEntryBefore(float time) const
{
    // Compares sample indices at 50 to the second: a time of 0.5 gives 25, so index 24 qualifies
    // and 25 does not. The result is 0 when no entry qualifies, the same as for the first entry.
    const float limit = time * 50.0f;
    int found = 0;
    for (int i = 0; i < entryCount; ++i) {
        if (static_cast<float>(entries[i]) < limit) {
            found = i;
        }
    }
    return found;
}

int BallPrediction::GuessEntry(AiPlayer* player) const
{
    if (player == nullptr || entryCount == 0) {
        return -1;
    }
    const int first = firstFutureEntry >= 0 ? firstFutureEntry : 0;
    const float speed = player->runSpeed * factor;
    for (int i = first; i < entryCount; ++i) {
        const float distance = BallVec::HorizontalLength(BallVec::Sub(GetEntryPosition(i), player->position));
        // With a run speed of 8 and a factor of 0.3 the player covers 2.4 a second, so an entry 2
        // seconds ahead is reached from up to 4.8 away, height ignored. If none is reached the
        // last entry is the guess.
        if (distance <= speed * GetEntryTimeFromNow(i)) {
            return i;
        }
    }
    return entryCount - 1;
}

int BallPrediction::FindEntryClosestToTime(float time) const
{
    if (entryCount == 0) {
        return -1;
    }
    int best = firstFutureEntry >= 0 ? firstFutureEntry : 0;
    float bestDiff = std::fabs(GetEntryTime(best) - time);
    for (int i = best + 1; i < entryCount; ++i) {
        const float d = std::fabs(GetEntryTime(i) - time);
        // Stops as soon as the difference no longer shrinks, which relies on entries in rising
        // time order; on a tie the earlier entry wins.
        if (!(d < bestDiff)) {
            return best;
        }
        best = i;
        bestDiff = d;
    }
    return entryCount - 1;
}

void BallPrediction::SetControlValues(const float* values, int count)
{
    // An empty or null input leaves the earlier values in force. The entries change only at the
    // next Compute.
    if (count <= 0 || values == nullptr) {
        return;
    }
    if (count > kMaxControlValues) {
        count = kMaxControlValues;
    }
    std::memcpy(controlValues, values, sizeof(float) * static_cast<std::size_t>(count));
    controlCount = static_cast<std::uint8_t>(count);
}

// Cuts the entries inside a window of flight time, as GetEntryTime gives it, not time from now.
// With entries at 0.1, 0.2, 0.3, 0.4 and 0.5 and a window from 0.15 to 0.35, first is 1 and d is
// 3, so 0.1, 0.4 and 0.5 remain.
void BallPrediction::RemoveTimeWindow(float start, float end)
{
    if (!(start < end) || entryCount == 0) {
        return;
    }
    int first = -1;
    for (int i = 0; i < entryCount; ++i) {
        if (!(GetEntryTime(i) < start)) {
            first = i;
            break;
        }
    }
    if (first < 0) {
        return;
    }
    int d = -1;
    for (int i = first + 1; i < entryCount; ++i) {
        if (GetEntryTime(i) > end) {
            d = i;
            break;
        }
    }
    // Without an entry beyond the window the last entry stays.
    const int removeEnd = d >= 0 ? d : entryCount - 1;
    if (removeEnd <= first) {
        return;
    }
    const int remaining = entryCount - (removeEnd - first);
    std::uint16_t* kept = nullptr;
    if (remaining > 0) {
        kept = static_cast<std::uint16_t*>(AiAlloc(sizeof(std::uint16_t) * static_cast<std::size_t>(remaining)));
        if (kept == nullptr) {
            return;  // no room: the entries stay as they were
        }
        int w = 0;
        for (int i = 0; i < first; ++i) {
            kept[w++] = entries[i];
        }
        for (int i = removeEnd; i < entryCount; ++i) {
            kept[w++] = entries[i];
        }
    }
    // The old list is freed only after the new one is complete, so a failed allocation changes
    // nothing.
    AiFree(entries);
    entries = kept;
    entryCount = static_cast<std::uint16_t>(remaining);
    windowStart = start;
    windowEnd = end;
    // The entries behind the cut have moved down, so the cached position is stale.
    FindFirstFutureEntry();
}

bool BallPrediction::Keeps(const BallTrajectory& body, unsigned index) const
{
    // The height limits come before the bounce test, so a bounce outside them is dropped too.
    if (a < b) {
        const float y = body.GetSample(index).y;
        if (y < a || y > b) {
            return false;
        }
    }
    if (body.IsBounceSample(index)) {
        return true;
    }
    const unsigned stride = kindValue > 1.0f ? static_cast<unsigned>(kindValue) : 1u;
    // Counts grid steps from the current sample, so bounces do not shift the pattern: a kindValue
    // of 3 keeps steps 0, 3, 6 from now. The index must not lie before the current sample, or the
    // unsigned difference wraps.
    const unsigned step = body.SampleIndexToStep(index) - body.SampleIndexToStep(body.m_CurrentSample);
    return step % stride == 0;
}

bool BallGroundPrediction::Keeps(const BallTrajectory& body, unsigned index) const
{
    return body.GetSample(index).y <= kGroundHeight && BallPrediction::Keeps(body, index);
}

bool BallAirPrediction::Keeps(const BallTrajectory& body, unsigned index) const
{
    // The exact complement of the ground test, so a given sample passes the height test of only
    // one of the two classes.
    return body.GetSample(index).y > kGroundHeight && BallPrediction::Keeps(body, index);
}

bool BallPrediction::StoreEntries(const std::uint16_t* indices, int count)
{
    // The old list goes first, so indices must not point into it, and a failed allocation leaves
    // the prediction empty.
    Clear();
    if (count <= 0) {
        return true;
    }
    entries = static_cast<std::uint16_t*>(AiAlloc(sizeof(std::uint16_t) * static_cast<std::size_t>(count)));
    if (entries == nullptr) {
        return false;
    }
    std::memcpy(entries, indices, sizeof(std::uint16_t) * static_cast<std::size_t>(count));
    entryCount = static_cast<std::uint16_t>(count);
    FindFirstFutureEntry();
    return true;
}

bool BallPrediction::FillFromLaunch(const BallTrajectory& body, float from, float to)
{
    std::uint16_t indices[BallTrajectory::kSampleCapacity];
    int n = 0;
    const unsigned current = body.m_CurrentSample;
    const unsigned last = body.m_SampleCount;
    if (last == 0) {
        return StoreEntries(indices, 0);
    }
    const float now = body.TimeAtSample(current);
    // m_SampleCount is the index of the last sample, hence the inclusive bound.
    for (unsigned i = current; i <= last && i < BallTrajectory::kSampleCapacity; ++i) {
        const float t = body.TimeAtSample(i) - now;
        if (t < from) {
            continue;
        }
        if (t > to) {
            // Sample times rise, so nothing later can fall inside the limits.
            break;
        }
        if (Keeps(body, i)) {
            indices[n++] = static_cast<std::uint16_t>(i);
        }
    }
    return StoreEntries(indices, n);
}

bool BallPrediction::FillFromControlValues(const BallTrajectory& body)
{
    std::uint16_t indices[kMaxControlValues];
    int n = 0;
    const float now = body.TimeAtSample(body.m_CurrentSample);
    for (int i = 0; i < controlCount; ++i) {
        unsigned index = body.SampleIndexAtTime(now + controlValues[i]);
        // A time beyond the flight's end takes the last sample, so several entries may share one
        // index.
        if (index > body.m_SampleCount) {
            index = body.m_SampleCount;
        }
        indices[n++] = static_cast<std::uint16_t>(index);
    }
    return StoreEntries(indices, n);
}

bool BallPrediction::FillFromPoints(const BallTrajectory& body)
{
    std::uint16_t indices[kMaxControlValues / 3];
    int n = 0;
    // An incomplete triple at the end is ignored: 32 values give 10 points, just what the buffer
    // holds. Entries follow the order of the points, not of time.
    for (int i = 0; i + 2 < controlCount; i += 3) {
        const Vec4 point{controlValues[i], controlValues[i + 1], controlValues[i + 2], 1.0f};
        int index = -1;
        float distance = 0.0f;
        body.FindClosestSample(point, index, distance);
        if (index >= 0) {
            indices[n++] = static_cast<std::uint16_t>(index);
        }
    }
    return StoreEntries(indices, n);
}
