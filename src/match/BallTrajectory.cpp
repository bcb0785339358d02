/*
 * Simulates a whole ball flight in advance as a row of samples, then moves the ball along them
 * frame by frame. StartFlight runs Simulate; for a launch with a target, TrackArrival finds the
 * sample that should meet it, CorrectToTarget moves the samples there, and ContinueFrom simulates
 * the rest again unless the flight ends at the target. Grid samples are evenly spaced in time,
 * with bounce samples between them whose indices m_BounceTable lists for converting between index,
 * step and time. AdvanceFrame sweeps the stored path against obstacles; a contact replaces the
 * flight with a new one. m_SampleCount is the last sample's index.
 */
#include "match/BallTrajectory.h"

#include "match/AiRandom.h"
#include "match/MatchEventRecords.h"
#include "match/BallVector.h"
#include "match/CollisionVolume.h"
#include "match/FlightModel.h"
#include "match/Pitch.h"

#include <cmath>

using namespace BallVec;

// Names the body built last by the default constructor; scratch bodies leave it alone.
BallTrajectory* BallTrajectory::ms_pCurrent = nullptr;

namespace {

// Contacts closer than this to a step's start, end or grid time are taken
// as lying on it, so that sample times keep increasing.
constexpr float kTieTime = 1e-6f;
// A frame-time contact leaves the ball this far short of the surface it
// meets, so that the new flight does not start inside it.
constexpr float kContactBackOff = 0.001f;
constexpr float kTwoPi = 6.2831855f;
// The pitch's length when there is no pitch geometry (unit tests).
constexpr float kDefaultPitchLength = 103.8037f;

Vec4 ToVec(const BallSample& s)
{
    return Vec4{s.x, s.y, s.z, 1.0f};
}

}  // namespace

// What the first simulation of a launch with a target looks for.
struct BallTrajectory::Tracking {
    Vec4 origin;
    Vec4 target;
    // Kept across the steps of one simulation; a sample at 100 or farther from the target never
    // becomes the best one.
    float bestDistance = 100.0f;
    int bestIndex = -1;
};

BallTrajectory::BallTrajectory()
{
    ClearSamples();
    ms_pCurrent = this;
    FlightModels::AcquireSets();
}

// Neither becomes the current body nor acquires the model sets, so m_HoldsModels is false to keep
// the destructor from releasing what was never taken.
BallTrajectory::BallTrajectory(Scratch) : m_HoldsModels(false)
{
    ClearSamples();
}

BallTrajectory::~BallTrajectory()
{
    if (m_HoldsModels) {
        FlightModels::ReleaseSets();
    }
    // Destroying a scratch or an older body must not unset a newer current one.
    if (ms_pCurrent == this) {
        ms_pCurrent = nullptr;
    }
}

// ------------------------------------------------------------------ queries

unsigned BallTrajectory::StepToSampleIndex(unsigned step) const
{
    // Each bounce sample pushes the later grid samples up by one index. With bounces at indices 5
    // and 9, step 4 stays at 4, step 5 becomes 6, step 7 becomes 8 and step 8 becomes 10.
    const unsigned n = GetBounceEntryCount();
    if (n == 0 || step < m_BounceTable[0]) {
        return step;
    }
    unsigned index = step + 1;
    for (unsigned i = 1; i < n; ++i) {
        if (index < m_BounceTable[i]) {
            break;
        }
        ++index;
    }
    return index;
}

unsigned BallTrajectory::SampleIndexToStep(unsigned index) const
{
    const unsigned n = GetBounceEntryCount();
    if (n == 0 || index < m_BounceTable[0]) {
        return index;
    }
    // Subtracts the bounces up to and including this index, so a bounce sample maps to the grid
    // step before it: with bounces at 5 and 9, index 5 gives 4, 6 gives 5 and 10 gives 8.
    unsigned k = 0;
    for (unsigned i = 0; i < n && m_BounceTable[i] <= index; ++i) {
        ++k;
    }
    return index >= k ? index - k : 0;
}

unsigned BallTrajectory::SampleIndexAtTime(float time) const
{
    float x = time * 50.0f;
    // Clamped before the conversion, since a float outside the range of unsigned has no defined
    // result; negative times and NaN become 0.
    x = x > 0.0f ? (x < 1.0e6f ? x : 1.0e6f) : 0.0f;
    unsigned step = static_cast<unsigned>(x);
    if (x - static_cast<float>(step) >= 0.5f) {
        ++step;
    }
    // Rounded to the nearest step, and it may lie beyond the last sample, so the caller has to
    // limit it.
    return StepToSampleIndex(step);
}

float BallTrajectory::TimeAtSample(unsigned index) const
{
    const unsigned k = SampleIndexToStep(index);
    const float t = GetSample(index).t;
    // A bounce sample lies t after the grid sample of its step.
    return static_cast<float>(k) * kSampleInterval + t;
}

Vec4 BallTrajectory::GetVelocityAtSample(unsigned index) const
{
    if (m_SampleCount == 0) {
        return Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    unsigned a = index;
    unsigned b = index + 1;
    // The last sample has no successor, so it and later indices use the last pair.
    if (index >= m_SampleCount) {
        a = m_SampleCount - 1;
        b = m_SampleCount;
    }
    const BallSample& sa = m_Samples[a];
    const BallSample& sb = m_Samples[b];
    // A bounce's t counts from the grid sample before it. With t at 0.005 and an interval of 0.02,
    // the bounce lies 0.005 after its predecessor and 0.015 before the next grid sample.
    float apart = kSampleInterval;
    if (sb.t != 0.0f) {
        apart = sb.t;
    } else if (sa.t != 0.0f) {
        apart = kSampleInterval - sa.t;
    }
    return Vec4{(sb.x - sa.x) / apart, (sb.y - sa.y) / apart, (sb.z - sa.z) / apart, 0.0f};
}

void BallTrajectory::FindClosestSample(const Vec4& p, int& outIndex, float& outDistance) const
{
    // A body without samples has nothing to search (it would read sample -1).
    if (m_SampleCount == 0) {
        outIndex = -1;
        outDistance = 3e20f;
        return;
    }
    // Squared distances are enough for comparing; the root is taken once at the end.
    const auto distance = [&](unsigned i) {
        const BallSample& s = m_Samples[i];
        const float dx = s.x - p.x;
        const float dy = s.y - p.y;
        const float dz = s.z - p.z;
        return dx * dx + dy * dy + dz * dz;
    };
    const unsigned count = m_SampleCount;
    float best = 3e20f;
    int bestIndex = -1;
    unsigned i = 0;
    // Strides by 10 until the distance stops falling, then looks at single samples in the 20
    // before that point. If 0, 10 and 20 get closer and 30 does not, samples 10 to 29 are
    // searched. It finds the first approach; a closer pass later in the flight is not looked for.
    for (; i < count + 10; i += 10) {
        bool last = false;
        if (i >= count) {
            // Pulls the last stride back inside the range: with a count of 25 the strides visit 0,
            // 10, 20 and 24.
            i = count - 1;
            last = true;
        }
        const float d = distance(i);
        if (d < best) {
            best = d;
            bestIndex = static_cast<int>(i);
        } else {
            break;
        }
        if (last) {
            break;
        }
    }
    for (unsigned j = i >= 20 ? i - 20 : 0; j < i; ++j) {
        const float d = distance(j);
        if (d < best) {
            best = d;
            bestIndex = static_cast<int>(j);
        }
    }
    outIndex = bestIndex;
    outDistance = std::sqrt(best);
}

float BallTrajectory::TimeOfClosestSample(const Vec4& point, float& outTime) const
{
    int index = -1;
    float distance = 0.0f;
    FindClosestSample(point, index, distance);
    // -1 stands for a body without samples; the return value repeats outTime.
    outTime = index < 0 ? -1.0f : static_cast<float>(index) * kSampleInterval;
    return outTime;
}

// Lifts or lowers the arc around sample s towards the given height, spreading the change over its
// neighbours between the bounces on either side, so that the arc shows no jump at s.
void BallTrajectory::InterpolateInBounceSegment(unsigned s, float height)
{
    if (s >= kSampleCapacity) {
        return;
    }
    const unsigned n = GetBounceEntryCount();
    unsigned nextEntry = 0;
    while (nextEntry < n && m_BounceTable[nextEntry] <= s) {
        ++nextEntry;
    }
    const bool hasNext = nextEntry < n;
    const unsigned next = hasNext ? m_BounceTable[nextEntry] : 0;
    // The stretch starts at the last bounce up to s, but not before the ball's current sample, so
    // heights already passed stay as they were.
    unsigned prev = m_CurrentSample;
    if (nextEntry > 0 && m_BounceTable[nextEntry - 1] >= m_CurrentSample) {
        prev = m_BounceTable[nextEntry - 1];
    }
    // Keeps the unsigned difference below from wrapping when s lies behind the ball.
    if (prev > s) {
        prev = s;
    }
    const unsigned nBack = s - prev == 0 ? 1 : s - prev;
    const float delta = height - m_pSampleArray[s].y;
    for (unsigned j = prev + 1; j < s; ++j) {
        // The share grows linearly: with prev 10, s 14 and a delta of 0.4, samples 11, 12 and 13
        // rise by 0.1, 0.2 and 0.3.
        m_pSampleArray[j].y += delta / static_cast<float>(nBack) * static_cast<float>(j - prev);
    }
    if (hasNext && next > s) {
        const unsigned nFwd = next - s;
        for (unsigned j = 0; s + j < next; ++j) {
            // Sample s gets the full delta at j = 0; the shift then runs linearly towards kRadius
            // at the next bounce, which is not moved itself.
            m_pSampleArray[s + j].y += delta - static_cast<float>(j) * (delta - kRadius) / static_cast<float>(nFwd);
        }
    }
}

Vec4 BallTrajectory::GetSamplePosition(unsigned index) const
{
    return ToVec(GetSample(index));
}

bool BallTrajectory::IsBounceSample(unsigned index) const
{
    return GetSample(index).t != 0.0f;
}

// ------------------------------------------------------------------ body steps

void BallTrajectory::ClearSamples()
{
    for (unsigned i = 0; i < kBounceCapacity; ++i) {
        m_BounceTable[i] = 0;
    }
    // The sample and spin arrays are not wiped; the zero counts are what marks the flight as
    // empty.
    m_SampleCount = 0;
    m_BounceCount = 0;
    m_CurrentSample = 0;
    m_Arrival = Arrival{};
}

void BallTrajectory::SetPosition(const Vec4& position)
{
    m_Position = Point(position);
}

void BallTrajectory::PlaceAtRest(const Vec4& position)
{
    m_Position = Point(position);
    ComeToRest();
    m_Fourth = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    ClearSamples();
    // AdvanceFrame leaves a ball alone that follows no flight.
    m_Following = 0;
}

void BallTrajectory::Reset()
{
    m_Position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    m_Fourth = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    ComeToRest();
    m_TimeStep = kSampleInterval;
    // A random orientation: an angle and an axis height from the second
    // generator, the axis's heading being the angle too.
    const float angle = AiRandom::gFloats.Scaled(kTwoPi);
    const float value = AiRandom::gFloats.Scaled(2.0f);
    const float h = value - 1.0f;
    // Completes a unit axis: a height of 0.6 leaves a ring of 0.8. The fmax guards the root
    // against a rounding result just below zero.
    const float ring = std::sqrt(std::fmax(0.0f, 1.0f - h * h));
    const float s = MathUtil::FastSin(angle * 0.5f);
    // A rotation quaternion: the axis times the sine of half the angle, with the cosine of half
    // the angle as w.
    m_Orientation = Vec4{ring * MathUtil::FastCos(angle) * s, h * s, ring * MathUtil::FastSin(angle) * s,
                         MathUtil::FastCos(angle * 0.5f)};
    ClearSamples();
    m_Following = 0;
    m_LastWoodwork = 0;
    m_NetHeard = false;
}

void BallTrajectory::SetCharacterBodies(BallCharacterBody* const* bodies, int count)
{
    // Only the pointer is kept, so the array must stay alive while it is set. A null array forces
    // the count to 0, which keeps the contact loop from reading it.
    m_pCharacters = bodies;
    m_CharacterCount = bodies != nullptr && count > 0 ? count : 0;
}

void BallTrajectory::SetNetColliders(BallNetCollider* const* nets, int count)
{
    m_pNets = nets;
    m_NetCount = nets != nullptr && count > 0 ? count : 0;
}

void BallTrajectory::WriteSample(unsigned& w, const Vec4& p, float t)
{
    // A full array leaves w unchanged, which is how Simulate notices that nothing was written.
    if (w >= kSampleCapacity) {
        return;
    }
    m_Samples[w] = BallSample{p.x, p.y, p.z, t};
    // Records the spin and state held at the moment of writing, so samples of a step are written
    // before its velocity update.
    m_Spins[w] = BallSpinRecord{m_Spin.x, m_Spin.y, m_Spin.z, m_State};
    ++w;
}

void BallTrajectory::AddBounce(unsigned index)
{
    const unsigned i = index > kLastSampleIndex ? kLastSampleIndex : index;
    // Once the table is full, further bounces overwrite its last slot while m_BounceCount goes on
    // counting, so that count is not a safe loop bound for the table.
    m_BounceTable[m_BounceCount < kBounceCapacity ? m_BounceCount : kBounceCapacity - 1] = i;
    ++m_BounceCount;
}

// Writes samples from index w on until the ball rests, the array is full or the target is met. dt
// is the length of the first step, shorter than usual when a flight goes on from a bounce. Each
// turn takes either a free step or a step up to a ground contact, with the rest of that step left
// for the next turn.
void BallTrajectory::Simulate(unsigned w, float dt, Tracking* tracking)
{
    if (w == 0) {
        WriteSample(w, m_Position, 0.0f);
    }
    // Zero-time contacts at a step's start repeat the step; they cannot go
    // on for ever, but the loop is bounded all the same.
    for (unsigned guard = 0; m_State != kAtRest; ++guard) {
        if (w >= kWriteLimit || guard > 8 * kSampleCapacity) {
            // The flight ends at rest on the ground.
            m_Position.y = kGround.offset;
            ComeToRest();
            if (w > 0) {
                m_Samples[w - 1].y = kGround.offset;
                m_Spins[w - 1] = BallSpinRecord{0.0f, 0.0f, 0.0f, kAtRest};
            }
            break;
        }
        const unsigned first = w;
        const Vec4 p = m_Position;
        const Vec4 e = Point(AddScaled(p, m_Velocity, dt));
        // A full step spans two sample intervals, so a grid time lies inside it and gets its own
        // sample. With an interval of 0.02, dt is 0.04 and gridFraction 0.5; a remainder of 0.015
        // has no grid time inside.
        const bool grid = dt > kSampleInterval + kTieTime;
        const float gridFraction = (dt - kSampleInterval) / dt;
        if (!FindGroundContact(dt)) {
            if (grid) {
                WriteSample(w, Lerp(p, e, gridFraction), 0.0f);
            }
            WriteSample(w, e, 0.0f);
            // The move uses the velocity from the step's start; only then is the velocity updated
            // for the next one.
            m_Position = e;
            UpdateVelocity(dt);
            dt = kSimulationStep;
        } else {
            const float remaining = m_Contact.remaining;
            // Time from the step's start to the contact.
            const float tc = dt - remaining;
            const Vec4 c = m_Contact.position;
            if (tc <= kTieTime) {
                // At the step's start: the sample is already there.
            } else if (remaining <= kTieTime) {
                // At the step's end, on the grid.
                if (grid) {
                    WriteSample(w, Lerp(p, e, gridFraction), 0.0f);
                }
                WriteSample(w, c, 0.0f);
            } else if (grid && std::fabs(tc - (dt - kSampleInterval)) <= kTieTime) {
                // On the grid time inside the step: a grid sample.
                WriteSample(w, c, 0.0f);
            } else {
                float offset;
                if (grid && tc > dt - kSampleInterval) {
                    // The contact lies past the inner grid time, so that grid sample goes first.
                    // With dt 0.04 and tc 0.025, the grid sample is at 0.02 and the bounce has
                    // offset 0.005.
                    WriteSample(w, Lerp(p, e, gridFraction), 0.0f);
                    offset = tc - (dt - kSampleInterval);
                } else {
                    // Time since the grid sample before the step's start.
                    const float phase = grid ? kSimulationStep - dt : kSampleInterval - dt;
                    // Phase is the time already used since the last grid sample. After a bounce at
                    // 0.005 the next dt is 0.035, so phase is 0.005, and a second contact 0.005
                    // later gets offset 0.01.
                    offset = phase + tc;
                }
                const unsigned index = w;
                WriteSample(w, c, offset);
                // No table entry when the array was full, or the table would name a sample that
                // was not written.
                if (w > index) {
                    AddBounce(index);
                }
            }
            if (tc > 0.0f) {
                // Brings the velocity up to the moment of contact, since Bounce works from it.
                UpdateVelocity(tc);
            }
            m_Position = c;
            Bounce();
            // Finishing the remainder first brings the flight back onto the grid; a remainder too
            // small to matter is dropped and a full step follows.
            dt = remaining > kTieTime ? remaining : kSimulationStep;
        }
        if (tracking != nullptr && TrackArrival(*tracking, first, w)) {
            // Samples beyond the arrival are given up; they will be simulated again from the
            // corrected path.
            w = m_Arrival.index + 1;
            break;
        }
    }
    // From here on this is the index of the last sample, not the number of samples.
    m_SampleCount = w > 0 ? w - 1 : 0;
    if (m_SampleCount > kLastSampleIndex) {
        m_SampleCount = kLastSampleIndex;
    }
    if (m_State == kAtRest && w > 0) {
        m_Spins[m_SampleCount] = BallSpinRecord{0.0f, 0.0f, 0.0f, kAtRest};
    }
}

// Tests the samples from first up to w that the latest step wrote, and returns true once the
// flight has arrived. The launch's kind and options select one rule, the first that applies in the
// order below, and m_Arrival receives the sample and its miss, the vector from the sample to the
// target.
bool BallTrajectory::TrackArrival(Tracking& tr, unsigned first, unsigned w)
{
    const BallLaunch& launch = m_Launch;
    Arrival& arrival = m_Arrival;
    const auto found = [&](unsigned index, const Vec4& point, bool flatMiss) {
        arrival.found = true;
        arrival.index = index > kLastSampleIndex ? kLastSampleIndex : index;
        arrival.miss = Direction(Sub(tr.target, point));
        if (flatMiss) {
            arrival.miss.y = 0.0f;
        }
        return true;
    };

    if (launch.m_Kind == BallLaunch::kToArrivalStep) {
        // The arrival step is a grid step, so bounces met so far move its index; the answer waits
        // until that sample exists.
        const unsigned k = StepToSampleIndex(static_cast<unsigned>(launch.m_ArrivalStep));
        if (w > 0 && w - 1 >= k) {
            return found(k, ToVec(m_Samples[k]), false);
        }
        return false;
    }

    const bool horizontal = launch.HasOption(BallLaunch::kHorizontalArrival);
    const bool height = launch.HasOption(BallLaunch::kHeightArrival);
    const bool kind2 = launch.m_Kind == BallLaunch::kTracked;
    if (horizontal || (kind2 && height && m_BounceCount == 0)) {
        for (unsigned i = first; i < w; ++i) {
            const Vec4 s = ToVec(m_Samples[i]);
            // Arrival is the first sample farther from the launch origin, measured flat, than the
            // arrival distance.
            if (HorizontalLength(Sub(s, tr.origin)) > launch.m_ArrivalDistance) {
                return found(i, s, horizontal);
            }
        }
        return false;
    }
    if (kind2 && height) {
        // The ball bounced before covering the distance, so the last sample before the first
        // bounce is taken.
        const unsigned before = m_BounceTable[0] > 0 ? m_BounceTable[0] - 1 : 0;
        return found(before, ToVec(m_Samples[before]), false);
    }
    if (height && launch.m_TargetOffset.y <= 0.00101f) {
        if (w < 3) {
            return false;
        }
        const float h = tr.target.y;
        // Starting at first still compares with the last sample of the previous step, so a fall
        // through the height between two steps is caught; index 0 has no predecessor.
        for (unsigned i = first > 1 ? first : 1; i < w; ++i) {
            const BallSample& a = m_Samples[i - 1];
            const BallSample& b = m_Samples[i];
            if (a.y > h && b.y <= h && b.y < a.y) {
                // The fraction of the way down to the target height: falling from 2.3 to 1.8
                // through 2.0 gives 0.6. The point and the time are interpolated with it, while
                // the arrival index is the sample still above.
                const float f = (a.y - h) / (a.y - b.y);
                const Vec4 point = Lerp(ToVec(a), ToVec(b), f);
                arrival.time = TimeAtSample(i - 1) + f * (TimeAtSample(i) - TimeAtSample(i - 1));
                return found(i - 1, point, false);
            }
        }
        return false;
    }
    if (height) {
        for (unsigned i = first; i < w; ++i) {
            const BallSample& s = m_Samples[i];
            // Samples on the ground do not count as an approach.
            if (!(s.y > kRadius)) {
                continue;
            }
            const float d = Distance(ToVec(s), tr.target);
            // Follows the distance while it falls; the first sample that is no closer makes the
            // best one so far the arrival.
            if (d < tr.bestDistance) {
                tr.bestDistance = d;
                tr.bestIndex = static_cast<int>(i);
            } else if (tr.bestIndex >= 0) {
                const unsigned best = static_cast<unsigned>(tr.bestIndex);
                return found(best, ToVec(m_Samples[best]), false);
            }
        }
        // The ball came down before the distance began to grow, so the sample before its first
        // bounce has to do.
        if (m_BounceCount > 0) {
            const unsigned before = m_BounceTable[0] > 0 ? m_BounceTable[0] - 1 : 0;
            return found(before, ToVec(m_Samples[before]), false);
        }
        return false;
    }
    const Pitch* pitch = Pitch::Instance();
    // Without an arrival option the flight arrives once it is past half the pitch's length along
    // x; the miss is then kept flat.
    const float halfLength = (pitch != nullptr ? pitch->length : kDefaultPitchLength) * 0.5f;
    for (unsigned i = first; i < w; ++i) {
        if (std::fabs(m_Samples[i].x) > halfLength) {
            return found(i, ToVec(m_Samples[i]), true);
        }
    }
    return false;
}

// Computes the complete flight at once, then puts the body back at its start. The launch is stored
// first because tracking and correction read it from m_Launch.
void BallTrajectory::StartFlight(const BallLaunch& launch)
{
    m_Launch = launch;
    ClearSamples();
    m_Following = 1;
    m_NetHeard = false;
    TakeLaunchState(launch);
    m_TimeStep = kSimulationStep;
    switch (launch.m_Kind) {
    case BallLaunch::kSimulate:
        Simulate(0, kSimulationStep, nullptr);
        break;
    case BallLaunch::kTracked:
    case BallLaunch::kToArrivalStep:
    case BallLaunch::kTrackedShot: {
        // Without a target there is nothing to track or correct, so the plain simulation stands.
        if (!launch.m_HasTarget) {
            Simulate(0, kSimulationStep, nullptr);
            break;
        }
        Tracking tracking;
        tracking.origin = Point(launch.m_Origin);
        tracking.target = launch.GetTarget();
        Simulate(0, kSimulationStep, &tracking);
        if (!m_Arrival.found && launch.m_Kind == BallLaunch::kToArrivalStep && m_SampleCount > 0) {
            // The ball stopped before its arrival step: it waits on the target.
            m_Arrival.found = true;
            m_Arrival.index = m_SampleCount;
            m_Arrival.miss = Direction(Sub(tracking.target, GetSamplePosition(m_SampleCount)));
        }
        if (m_Arrival.found) {
            CorrectToTarget();
        }
        break;
    }
    default:
        // Kinds 0, 4 and 6 leave the samples empty.
        break;
    }
    m_CurrentSample = 0;
    m_TimeStep = kSampleInterval;
    if (m_SampleCount > 0) {
        // The simulation ran ahead; the body itself is at the flight's start.
        TakeLaunchState(launch);
        m_Position = GetSamplePosition(0);
        // Taken from the first two samples, so a path bent towards its target also starts with the
        // matching velocity.
        m_Velocity = GetVelocityAtSample(0);
        m_TimeStep = kSampleInterval;
    }
}

// ------------------------------------------------------------------ target correction

void BallTrajectory::Bend(unsigned k)
{
    if (k == 0) {
        return;
    }
    const Vec4 target = m_Launch.GetTarget();
    // A copy, so the weights are measured from the end's old place even after samples have moved.
    const Vec4 end = ToVec(m_Samples[k]);
    Vec4 miss = Sub(target, end);
    miss.y = 0.0f;
    const float length = Distance(ToVec(m_Samples[0]), end);
    // A path that ends where it began would divide by zero.
    if (!(length > 0.0f)) {
        return;
    }
    for (unsigned j = 1; j <= k; ++j) {
        BallSample& s = m_Samples[j];
        const float f = 1.0f - Distance(ToVec(s), end) / length;
        s.x += miss.x * f;
        s.z += miss.z * f;
    }
}

void BallTrajectory::Shear(unsigned m)
{
    if (m == 0) {
        return;
    }
    // Unlike Bend, this spreads the miss by sample number and moves the height as well.
    const Vec4 d = Scale(m_Arrival.miss, 1.0f / static_cast<float>(m));
    for (unsigned j = 1; j <= m; ++j) {
        float f = static_cast<float>(j);
        if (j == m && m_Samples[j].t != 0.0f) {
            // A bounce at the end counts by its time: with m at 10 and t a quarter of the
            // interval, f is 9.25.
            f = static_cast<float>(m - 1) + m_Samples[j].t / kSampleInterval;
        }
        m_Samples[j].x += d.x * f;
        m_Samples[j].y += d.y * f;
        m_Samples[j].z += d.z * f;
    }
}

// Stretches or squeezes the path up to the sample before the arrival into n grid steps, adding the
// miss in proportion so that sample n ends on the target. The arrival index must be at least 2 and
// n at least 1, as both spans are divisors.
void BallTrajectory::Retime(unsigned n)
{
    const unsigned m = m_Arrival.index;
    const Vec4 target = m_Launch.GetTarget();
    const Vec4 miss = Direction(Sub(target, ToVec(m_Samples[m - 1])));
    m_Arrival.miss = miss;
    // Built aside, since the loop still reads old samples that a direct write would have replaced.
    BallSample samples[kSampleCapacity];
    BallSpinRecord spins[kSampleCapacity];
    const float span = static_cast<float>(m - 1);
    for (unsigned j = 1; j <= n; ++j) {
        // The new sample's place in old time. With m at 41 and n at 20 the span is 40, so sample
        // 10 reads old sample 20 and gets half the miss.
        const float tau = static_cast<float>(j) * (span / static_cast<float>(n)) * kSampleInterval;
        const float x = tau * 50.0f;
        unsigned a = static_cast<unsigned>(x);
        float f = x - static_cast<float>(a);
        if (a > m) {
            a = m;
        }
        const unsigned b = a + 1 > m ? m : a + 1;
        const Vec4 pa = AddScaled(ToVec(m_Samples[a]), miss, static_cast<float>(a) / span);
        const Vec4 pb = AddScaled(ToVec(m_Samples[b]), miss, static_cast<float>(b) / span);
        const Vec4 p = Lerp(pa, pb, f);
        // A t of 0 makes it a grid sample, even where the old one was a bounce.
        samples[j] = BallSample{p.x, p.y, p.z, 0.0f};
        const BallSpinRecord& sa = m_Spins[a];
        const BallSpinRecord& sb = m_Spins[b];
        spins[j] = BallSpinRecord{sa.x + (sb.x - sa.x) * f, sa.y + (sb.y - sa.y) * f, sa.z + (sb.z - sa.z) * f,
                                  f < 0.5f ? sa.state : sb.state};
    }
    for (unsigned j = 1; j <= n; ++j) {
        m_Samples[j] = samples[j];
        m_Spins[j] = spins[j];
    }
    // The retimed samples all lie on the grid.
    for (unsigned i = 0; i < kBounceCapacity; ++i) {
        m_BounceTable[i] = 0;
    }
    m_BounceCount = 0;
    m_Arrival.index = n;
}

// Moves an arrival height that lies inside the band out to the nearer edge, with earlier samples
// following in proportion. With a band from 1 to 2 and a height of 1.7, d is 0.3: the arrival
// rises to 2 and the sample halfway by 0.15.
void BallTrajectory::ApplyHeightBand(unsigned n)
{
    if (n == 0 || !(m_Launch.m_BandLow < m_Launch.m_BandHigh)) {
        return;
    }
    const float h = m_Samples[n].y;
    const float low = m_Launch.m_BandLow;
    const float high = m_Launch.m_BandHigh;
    if (!(h > low && h < high)) {
        return;
    }
    float d = low - h;
    if (std::fabs(low - h) > (high - low) * 0.5f) {
        d = high - h;
    }
    for (unsigned j = 1; j <= n; ++j) {
        m_Samples[j].y += static_cast<float>(j) * d / static_cast<float>(n);
    }
}

// Picks the way of moving the path onto the target from the launch's kind and options, then either
// ends the flight there or has the remainder simulated again.
void BallTrajectory::CorrectToTarget()
{
    const BallLaunch& launch = m_Launch;
    unsigned last = m_Arrival.index;
    // When the arrival sample is a bounce, steps back to the sample before it and takes a bounce
    // off the table, so the flight goes on from before the impact and can meet the ground anew.
    const auto dropTrailingBounce = [&]() {
        if (last > 0 && m_Samples[last].t != 0.0f) {
            --last;
            if (m_BounceCount > 0) {
                --m_BounceCount;
                if (m_BounceCount < kBounceCapacity) {
                    m_BounceTable[m_BounceCount] = 0;
                }
            }
        }
    };
    if (launch.m_Kind == BallLaunch::kToArrivalStep || launch.m_Kind == BallLaunch::kNoFlight) {
        Bend(last);
    } else if (launch.HasOption(BallLaunch::kCorrectAtArrivalSample)) {
        Bend(last);
        if (launch.HasOption(BallLaunch::kHeightBand)) {
            ApplyHeightBand(last);
        }
        dropTrailingBounce();
    } else if (launch.HasOption(BallLaunch::kHeightArrival)) {
        if (launch.m_ArrivalMode == 1 && !launch.HasOption(BallLaunch::kNoShear)) {
            Shear(last);
        } else if (last >= 2 && launch.m_ArrivalStep > 0) {
            unsigned n = static_cast<unsigned>(launch.m_ArrivalStep);
            // Leaves room in the arrays for the flight after the arrival.
            n = n < kWriteLimit - 2 ? n : kWriteLimit - 2;
            Retime(n);
            last = n;
        } else {
            Bend(last);
            dropTrailingBounce();
        }
    } else {
        Bend(last);
        dropTrailingBounce();
    }
    m_Arrival.index = last;
    if (launch.HasOption(BallLaunch::kEndAtTarget)) {
        m_Position = GetSamplePosition(last);
        ComeToRest();
        m_Spins[last] = BallSpinRecord{0.0f, 0.0f, 0.0f, kAtRest};
        // Cuts off what lay beyond the arrival; the rest record above lets AdvanceFrame read a
        // resting ball there.
        m_SampleCount = last;
        return;
    }
    ContinueFrom(last);
}

void BallTrajectory::ContinueFrom(unsigned last)
{
    // Bounces after the arrival belong to the flight that is simulated again.
    unsigned kept = 0;
    const unsigned n = GetBounceEntryCount();
    while (kept < n && m_BounceTable[kept] <= last) {
        ++kept;
    }
    for (unsigned i = kept; i < kBounceCapacity; ++i) {
        m_BounceTable[i] = 0;
    }
    m_BounceCount = kept;

    const BallSample& s = m_Samples[last];
    m_Position = ToVec(s);
    if (last >= 1) {
        // The samples have been moved, so the velocity comes from the last two of them rather than
        // from the first simulation.
        float apart = TimeAtSample(last) - TimeAtSample(last - 1);
        if (!(apart > 0.0f)) {
            apart = kSampleInterval;
        }
        m_Velocity = Direction(Scale(Sub(ToVec(s), ToVec(m_Samples[last - 1])), 1.0f / apart));
    }
    const BallSpinRecord& spin = m_Spins[last];
    m_Spin = Vec4{spin.x, spin.y, spin.z, 0.0f};
    m_AngularMomentum = Scale(m_Spin, m_Inertia);
    m_State = spin.state;
    if (m_State == kAtRest) {
        ComeToRest();
    } else if (m_State == kRolling || m_State == kSliding) {
        // A ball already on the ground must stay on it, so any vertical speed from the moved
        // samples is removed.
        m_pSurface = &kGround;
        m_Velocity.y = 0.0f;
    }
    // After a bounce only the rest of its interval is simulated first: with t at 0.005 and an
    // interval of 0.02 that is 0.015, which brings the next sample back onto the grid.
    const float dt = s.t != 0.0f ? kSampleInterval - s.t : kSimulationStep;
    Simulate(last + 1, dt, nullptr);
}

// ------------------------------------------------------------------ frame step

void BallTrajectory::TurnOrientation(float dt)
{
    const float rate = Length(m_Spin);
    if (!(rate > 0.0f) || !(dt > 0.0f)) {
        return;
    }
    float angle = rate * dt;
    // Brought into one turn: 7 radians become about 0.717.
    angle -= std::floor(angle / kTwoPi) * kTwoPi;
    const float s = MathUtil::FastSin(angle * 0.5f);
    const float c = MathUtil::FastCos(angle * 0.5f);
    const Vec4 axis = Scale(m_Spin, 1.0f / rate);
    const Vec4 d{axis.x * s, axis.y * s, axis.z * s, c};
    const Vec4& q = m_Orientation;
    // The turn is multiplied on the left, so the axis is one of the world, not of the ball.
    Vec4 r{d.w * q.x + d.x * q.w + d.y * q.z - d.z * q.y, d.w * q.y - d.x * q.z + d.y * q.w + d.z * q.x,
           d.w * q.z + d.x * q.y - d.y * q.x + d.z * q.w, d.w * q.w - d.x * q.x - d.y * q.y - d.z * q.z};
    // Scaled back to unit length so that rounding does not build up over many frames.
    const float len = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
    if (len > 0.0f) {
        r = Vec4{r.x / len, r.y / len, r.z / len, r.w / len};
    }
    m_Orientation = r;
}

// Replaces the stored flight with one starting from the body's present state; sample indices held
// by a caller no longer apply.
void BallTrajectory::RestartFlightFromState()
{
    BallLaunch launch;
    MakeLaunch(launch, m_Velocity);
    StartFlight(launch);
}

// How far (metres in a sample) a ball may come at a limb and still go free:
// less is a ball resting against it, not a touch.
constexpr float kOverlapCreep = 1e-4f;

// Sweeps one stretch of the path against the goal frame, the collision volume, the characters and
// the nets, and acts on the earliest contact only. Returns true when a contact has replaced the
// flight, after which the caller must not go on along the old samples.
bool BallTrajectory::MeetFrameContacts(const Vec4& from, const Vec4& to, float duration)
{
    const Vec4 move = Direction(Sub(to, from));
    const float moveLength = Length(move);
    if (!(moveLength > 0.0f)) {
        return false;
    }
    enum { kNone, kFrame, kVolume, kBody, kNet } which = kNone;
    // Contacts are fractions of the move from 0 to 1, so 2 means none yet. The comparisons are
    // strict: on a tie the obstacle tested first wins.
    float best = 2.0f;
    Vec4 normal{0.0f, 0.0f, 0.0f, 0.0f};
    int index = -1;
    int part = 0;
    Vec4 surfaceVelocity{0.0f, 0.0f, 0.0f, 0.0f};

    ContactCapsule capsules[BallGoalFrame::kCapsuleCount];
    if (BallGoalFrame::Build(capsules)) {
        for (int i = 0; i < BallGoalFrame::kCapsuleCount; ++i) {
            float t = 0.0f;
            Vec4 n;
            bool overlap = false;
            if (!BallGoalFrame::Sweep(from, move, m_Radius, capsules[i], t, n, overlap)) {
                continue;
            }
            // An overlap counts whatever was hit last, but only while the
            // ball moves further in; a sweep never takes the last capsule.
            if (overlap ? Dot(move, n) >= 0.0f : i + 1 == m_LastWoodwork) {
                continue;
            }
            if (t < best) {
                best = t;
                which = kFrame;
                normal = n;
                index = i;
                part = capsules[i].part;
            }
        }
    }

    // The volume is looked up again only when its generation changes; while none is found, the
    // search repeats at each call.
    if (m_pVolume == nullptr || m_VolumeGeneration != CollisionVolume::GetGeneration()) {
        m_pVolume = CollisionVolume::Find();
        m_VolumeGeneration = m_pVolume != nullptr ? CollisionVolume::GetGeneration() : ~0u;
    }
    CollisionVolume::Hit wall;
    int wallFaces = 0;
    if (m_pVolume != nullptr) {
        wallFaces = m_pVolume->Search(from, move, wall);
        if (wallFaces > 0 && wall.t < best) {
            best = wall.t;
            which = kVolume;
            normal = wall.normal;
        }
    }

    for (int i = 0; i < m_CharacterCount; ++i) {
        BallCharacterBody* body = m_pCharacters[i];
        float t = 0.0f;
        Vec4 n;
        int bodyPart = 0;
        Vec4 velocity;
        if (body != nullptr && body->SweepBall(from, move, m_Radius, t, n, bodyPart, velocity) && t >= 0.0f &&
            t <= 1.0f && t < best) {
            // A limb hits the ball only when the ball comes at it by more
            // than a creep; one moving out, or resting against it (inside or
            // just short of it), goes free, or a ball caught in a standing
            // player's legs is struck on the spot every frame and never
            // moves again.
            if (Dot(Sub(move, Scale(velocity, duration)), n) > -kOverlapCreep) {
                // The limb's speed times the duration is its own move: one retreating at 5 metres
                // a second goes 0.1 in 0.02 seconds, so a ball following by 0.1 closes by nothing
                // and passes.
                continue;
            }
            best = t;
            which = kBody;
            normal = n;
            index = i;
            part = bodyPart;
            surfaceVelocity = velocity;
        }
    }

    BallNetHit netHit;
    bool netMet = false;
    for (int i = 0; i < m_NetCount; ++i) {
        BallNetHit hit;
        if (m_pNets[i] != nullptr && m_pNets[i]->SweepBall(from, move, m_Radius, hit)) {
            netMet = true;
            if (hit.t >= 0.0f && hit.t <= 1.0f && hit.t < best) {
                best = hit.t;
                which = kNet;
                netHit = hit;
                index = i;
            }
        }
    }
    // A net the ball never reaches this frame is not pushed.
    if (netMet && which != kNet && m_pClearNetContacts != nullptr) {
        m_pClearNetContacts();
    }

    if (which == kNone) {
        return false;
    }
    m_ContactThisFrame = true;
    float along = best;
    if (which != kNet) {
        // Turns the back-off into a fraction of the move: for a move of 0.4 and a contact at 0.5,
        // along is 0.4975. A net supplies its own position and needs none.
        along = best - kContactBackOff / moveLength;
        along = along > 0.0f ? along : 0.0f;
    }
    const Vec4 at = which == kNet ? Point(netHit.position) : Point(AddScaled(from, move, along));
    TurnOrientation(duration * along);
    m_Position = at;
    // Saved because the bounce and the restart overwrite m_Velocity, while the events report the
    // speed of impact.
    const Vec4 incoming = m_Velocity;
    const float speed = Length(incoming);

    if (which == kNet) {
        // The net's response scaled by the impact: a speed of 20 with a factor of 1 multiplies it
        // by 4.
        Vec4 v = Scale(netHit.response, speed * netHit.factor / 5.0f);
        const float vs = Length(v);
        const float minimum = 1.7320508f;
        if (vs < minimum) {
            // Too slow a result is raised to the minimum in the same direction; a zero one takes
            // its direction from the unscaled response.
            v = vs > 0.0f ? Scale(v, minimum / vs) : Scale(Normalised(netHit.response), minimum);
        }
        const Vec4 impulse = Scale(Sub(v, incoming), m_Mass);
        // The change of momentum acting at the net's arm also turns the ball.
        m_Spin = AddScaled(m_Spin, Cross(netHit.arm, impulse), duration / m_Inertia);
        m_AngularMomentum = Scale(m_Spin, m_Inertia);
        m_Velocity = Direction(v);
        m_State = kAirborne;
        RestartFlightFromState();
        if (m_pListener != nullptr) {
            m_pListener->OnNetContact();
        }
        // The net is heard once a flight, however often the cloth holds it.
        if (!m_NetHeard) {
            m_NetHeard = true;
            BallEventRecord::Send(BallEventRecord::kNet, at, speed);
        }
        return true;
    }

    if (which == kVolume && Dot(move, normal) > 0.0f) {
        // Either face counts: the contact's normal faces the incoming ball.
        normal = Scale(normal, -1.0f);
        // The plane's offset changes sign with its normal, or it would describe another plane.
        wall.offset = -wall.offset;
    }
    if (which == kBody && (part == 8 || part == 13)) {
        Vec4 flat = normal;
        // A normal of (0.6, 0.8, 0) becomes about (0.98, 0.22, 0).
        flat.y /= 6.0f;
        flat = Normalised(flat);
        // Off the head the ball goes on more than up, unless that leaves it
        // hardly coming at the head at all (one dropping onto its top): the
        // bounce would then keep it falling into the head, met again on the
        // same spot every frame and hung there for good.
        const Vec4 closing = Sub(incoming, surfaceVelocity);
        // Both products are negative for an approaching ball. One dropping at 5 onto that normal
        // gives about -1.1 against -2, so the steep normal stays; one coming in flat at 5 gives
        // about -4.9 against -1.5 and uses the flat one.
        if (Dot(closing, flat) <= 0.5f * Dot(closing, normal)) {
            normal = flat;
        }
    }
    m_OwnSurface.normal = Direction(normal);
    m_OwnSurface.offset = which == kVolume ? wall.offset : Dot(normal, at);

    // Starts from an empty contact so that no handler or surface velocity of an earlier one
    // remains.
    m_Contact = BallContact{};
    m_Contact.found = true;
    m_Contact.remaining = duration * (1.0f - along);
    m_Contact.position = at;
    m_Contact.surface = &m_OwnSurface;
    m_Contact.rollable = false;
    m_Contact.part = part;

    BallCharacterBody* body = nullptr;
    switch (which) {
    case kFrame:
        m_Contact.kind = BallContact::kGoalFrame;
        // Stored as index plus one, so that 0 can mean no woodwork.
        m_LastWoodwork = index + 1;
        BallEventRecord::Send(part == 1 ? BallEventRecord::kPost : BallEventRecord::kCrossbar, at, speed);
        break;
    case kVolume:
        m_Contact.kind = BallContact::kCollisionVolume;
        UseSurfaceContactValues();
        for (int i = 0; i < wallFaces; ++i) {
            BallEventRecord::Send(BallEventRecord::kCollisionVolume, at, speed);
        }
        break;
    default:
        body = m_pCharacters[index];
        m_Contact.kind = BallContact::kCharacter;
        m_Contact.surfaceVelocity = Direction(surfaceVelocity);
        m_Contact.handler = body;
        // A surface restitution of 0.8 gives 0.384 here.
        m_Restitution = m_SurfaceRestitution * m_SurfaceRestitution * 0.6f;
        // The character hears of the contact twice: with 0 before the bounce and with 1 once the
        // new flight exists.
        body->DeliverBallContact(m_Contact, 0);
        break;
    }
    PrepareContactInertia(m_OwnSurface.normal);
    Bounce();
    // Copied because the restart simulates a new flight, whose ground contacts use m_Contact too.
    const BallContact contact = m_Contact;
    RestartFlightFromState();
    if (body != nullptr) {
        body->DeliverBallContact(contact, 1);
    } else if (which == kFrame && m_pListener != nullptr) {
        m_pListener->OnWoodwork(part);
    }
    return true;
}

// Reports the ball leaving the pitch, once for the move that takes it from inside to outside.
void BallTrajectory::CheckLineCrossing(const Vec4& from, const Vec4& to)
{
    const Pitch* pitch = Pitch::Instance();
    if (pitch == nullptr || m_pListener == nullptr) {
        return;
    }
    // Widened by the radius, so the ball counts as out only when all of it is past the line.
    const float hl = pitch->length * 0.5f + m_Radius;
    const float hw = pitch->width * 0.5f + m_Radius;
    const auto inside = [&](const Vec4& p) { return std::fabs(p.x) < hl && std::fabs(p.z) < hw; };
    if (!inside(from) || inside(to)) {
        return;
    }
    // 2 means this line was not crossed, so the other one is chosen below.
    float tx = 2.0f;
    float tz = 2.0f;
    if (std::fabs(to.x) >= hl && to.x != from.x) {
        tx = ((to.x > 0.0f ? hl : -hl) - from.x) / (to.x - from.x);
    }
    if (std::fabs(to.z) >= hw && to.z != from.z) {
        tz = ((to.z > 0.0f ? hw : -hw) - from.z) / (to.z - from.z);
    }
    // 0 is a line across x, 1 one across z. The smaller fraction was crossed first; with a bound
    // of 50.1, a move in x from 49 to 52 crosses at about 0.37.
    const int line = tx <= tz ? 0 : 1;
    const float t = tx <= tz ? tx : tz;
    m_pListener->OnLineCrossing(line, Point(Lerp(from, to, t)));
}

// Moves the ball on to the next grid sample, passing through any bounce samples before it in the
// same frame. With the ball at 4, a bounce at 5 and a grid sample at 6, one call covers both
// stretches.
void BallTrajectory::AdvanceFrame()
{
    m_ContactThisFrame = false;
    if (m_Following != 0 && m_SampleCount > 0 && m_CurrentSample < m_SampleCount) {
        const Vec4 start = m_Position;
        unsigned c = m_CurrentSample;
        bool contact = false;
        while (c < m_SampleCount) {
            const unsigned next = c + 1;
            float duration = TimeAtSample(next) - TimeAtSample(c);
            if (!(duration > 0.0f)) {
                duration = kSampleInterval;
            }
            // Spin and state come from the sample the stretch starts at, so a contact on the way
            // meets the ball as it was simulated there.
            const BallSpinRecord& spin = m_Spins[c];
            m_Spin = Vec4{spin.x, spin.y, spin.z, 0.0f};
            m_AngularMomentum = Scale(m_Spin, m_Inertia);
            m_State = spin.state;
            m_pSurface = &kGround;
            const Vec4 to = GetSamplePosition(next);
            m_Velocity = Direction(Scale(Sub(to, m_Position), 1.0f / duration));
            if (MeetFrameContacts(m_Position, to, duration)) {
                // c and the old samples are void now: the new flight has set the current sample to
                // 0.
                contact = true;
                break;
            }
            TurnOrientation(duration);
            m_Position = to;
            c = next;
            m_CurrentSample = c;
            // A t of 0 marks a grid sample, where the frame ends.
            if (m_Samples[next].t == 0.0f) {
                break;
            }
        }
        // Takes over the spin and state of the sample reached; after a contact the new flight has
        // already set them.
        if (!contact) {
            const BallSpinRecord& spin = m_Spins[c];
            m_Spin = Vec4{spin.x, spin.y, spin.z, 0.0f};
            m_AngularMomentum = Scale(m_Spin, m_Inertia);
            m_State = spin.state;
            if (c >= m_SampleCount) {
                // The end of the flight: it comes to rest there.
                ComeToRest();
                m_Following = 0;
            }
        }
        // Tests the frame's whole move from its start, so a line crossed between two short
        // stretches is not missed.
        CheckLineCrossing(start, m_Position);
    }
    if (!m_ContactThisFrame) {
        // The capsule last hit is skipped only while contacts follow in successive frames; one
        // frame without any makes it count again.
        m_LastWoodwork = 0;
    }
}
