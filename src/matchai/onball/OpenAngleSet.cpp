/*
 * Finds the directions within a sector that opponents cannot close before a ball of the given
 * speed passes them. Setup comes first and fixes the search; Compute then picks the opponents,
 * turns them into blocked arcs and joins those that nearly touch. Collect reads the blocked arcs
 * and fills the open set with the gaps, which PickContaining searches. Angles are radians, and
 * arcs may run across the zero direction.
 */
#include "matchai/onball/OpenAngleSet.h"

#include <cmath>

namespace {

constexpr float kOneDegree = 0.017453292f;
constexpr float kThirtyDegrees = 0.5235988f;
constexpr float kHalfPi = 1.5707964f;

float DirectionOf(float x, float z)
{
    float a = MathUtil::FastAtan2(z, x);
    if (a < 0.0f) {
        a += kAiTwoPi;
    }
    return a;
}

}  // namespace

OpenAngleSet::OpenAngleSet(AiHeap* heap) : blocked(heap), open(heap) {}

// Only the pointer to the view is kept, so the view must outlive the search.
void OpenAngleSet::Setup(const OpenAngleView* v, const AngleInterval& s, const Window& window, int excludedIndex,
                         float maxDist, float speed)
{
    view = v;
    sector = s;
    distanceWindow = window;
    excluded = excludedIndex;
    maxDistance = maxDist;
    ballSpeed = speed;
    removed = 0;
    // A set reused for another search starts empty: arcs of the earlier one
    // would otherwise pile up, and the candidate records overflow.
    count = 0;
    blocked.Clear();
    open.Clear();
}

void OpenAngleSet::CollectCandidates()
{
    count = 0;
    if (view == nullptr) {
        return;
    }
    // The stored record may lag behind the estimate, so the first test is wide: 30 degrees beyond
    // both ends of the sector, or any direction when nearer than 5 m. The estimated direction must
    // then lie in the sector itself.
    const AngleInterval search(AngleAdd(sector.start, -kThirtyDegrees), AngleAdd(sector.end, kThirtyDegrees));
    const int n = view->GetOpponentCount();
    const int team = view->GetOpponentTeamIndex();
    for (int i = 0; i < n && count < kMaxCandidates; ++i) {
        float distance = 0.0f;
        float direction = 0.0f;
        if (!view->GetOpponentRecord(i, &distance, &direction)) {
            continue;
        }
        if (!search.Contains(direction) && !(distance < 5.0f)) {
            continue;
        }
        Candidate& c = candidates[count];
        c.playerIndex = i;
        c.teamIndex = team;
        view->EstimateOpponent(i, &c.position, &c.velocity, &c.distance, &c.direction);
        if (sector.Contains(c.direction)) {
            // The slot is filled before the test but counted only when it passes; otherwise the
            // next opponent overwrites it. The loop's limit keeps the write inside the array.
            ++count;
        }
    }
}

// Works out how far the opponent can move to either side of the line of sight before the ball
// arrives. At 10 m and a ball speed of 20, t is 0.4 s; from rest with a limit of 10 and a vmax of
// 6.8 he covers 0.8 m, and 1.15 m with the margin.
AngleInterval OpenAngleSet::BlockingInterval(const Candidate& c) const
{
    const Vec4 p = view->GetViewPoint();
    const float ox = c.position.x - p.x;
    const float oy = c.position.y - p.y;
    const float oz = c.position.z - p.z;
    if (std::sqrt(ox * ox + oz * oz) < 0.4f) {
        return AngleInterval(0.0f, 0.0f);  // he meets nothing
    }
    const float len = std::sqrt(ox * ox + oy * oy + oz * oz);
    Vec4 n{ox / len, oy / len, oz / len, 0.0f};
    MathUtil::RotateAboutY(n, kHalfPi);

    const float reach = c.distance < maxDistance ? c.distance : maxDistance;
    float t = ballSpeed > 0.0f ? reach / ballSpeed - 0.1f : 0.0f;
    if (t < 0.0f) {
        t = 0.0f;
    }
    const float vmax = 0.85f * view->GetBaseTopSpeed(c.playerIndex);
    float v = c.velocity.x * n.x + c.velocity.y * n.y + c.velocity.z * n.z;
    // Clamping the sideways speed to vmax keeps the acceleration times below from turning
    // negative.
    v = v > vmax ? vmax : (v < -vmax ? -vmax : v);

    const float a = view->GetMotionLimitPositive(c.playerIndex);
    // He accelerates until vmax or until the time runs out, and covers any remaining time at vmax.
    // Without a positive limit the whole time counts as the first phase.
    float t1 = a > 0.0f ? (vmax - v) / a : t;
    t1 = t1 < t ? t1 : t;
    float dPlus = v * t1 + 0.5f * a * t1 * t1;
    if (t > t1) {
        dPlus += (t - t1) * vmax;
    }
    // This mirrors the other side with a negative limit, so dMinus usually comes out negative.
    const float b = view->GetMotionLimitNegative(c.playerIndex);
    float t2 = b < 0.0f ? (-vmax - v) / b : t;
    t2 = t2 < t ? t2 : t;
    float dMinus = v * t2 + 0.5f * b * t2 * t2;
    if (t > t2) {
        dMinus -= (t - t2) * vmax;
    }
    dPlus += 0.35f;
    dMinus -= 0.35f;
    // Index 0 is taken to be the keeper when the opponents have one, and he gets 0.2 m more on
    // both sides.
    if (c.playerIndex == 0 && view->OpponentsHaveKeeper()) {
        dPlus += 0.2f;
        dMinus -= 0.2f;
    }
    const float from = DirectionOf(c.position.x + dMinus * n.x - p.x, c.position.z + dMinus * n.z - p.z);
    const float to = DirectionOf(c.position.x + dPlus * n.x - p.x, c.position.z + dPlus * n.z - p.z);
    // The minus end is the start and the plus end the finish; swapped, the interval would describe
    // the rest of the circle.
    return AngleInterval(from, to);
}

void OpenAngleSet::RemoveBlocked(const AngleInterval& arc)
{
    blocked.AddMerged(arc, false, sector.start);
    ++removed;
}

void OpenAngleSet::Compute()
{
    CollectCandidates();
    const int team = view != nullptr ? view->GetTeamIndex() : -1;
    for (int i = 0; i < count; ++i) {
        const Candidate& c = candidates[i];
        // Opponents whose distance lies in the window, both ends included, block nothing.
        if (distanceWindow.min <= c.distance && c.distance <= distanceWindow.max) {
            continue;
        }
        const AngleInterval arc = BlockingInterval(c);
        const bool isExcluded = excluded >= 0 && c.playerIndex == excluded && c.teamIndex == team;
        if (arc.Intersects(sector) && c.distance <= maxDistance && !isExcluded) {
            RemoveBlocked(arc);
        }
    }
    if (blocked.Count() >= 2) {
        Merge();
    }
}

void OpenAngleSet::Merge()
{
    AngleIntervalSet::Node* cur = blocked.First();
    while (cur != nullptr) {
        AngleIntervalSet::Node* next = blocked.Next(cur);
        // Gaps under one degree are closed: an arc ending at 1.000 and one starting at 1.010
        // become one. Since cur stays put after a join, a whole chain collapses in one pass.
        while (next != nullptr && AngleDifferencePositive(next->interval.start, cur->interval.end) < kOneDegree) {
            cur->interval.end = next->interval.end;
            blocked.Remove(next);
            next = blocked.Next(cur);
        }
        cur = next;
    }
    if (blocked.Count() == 1) {
        AngleInterval& only = blocked.First()->interval;
        // Here the end of the only arc has come round to within a degree of its own start.
        if (AngleDifferencePositive(only.start, only.end) < kOneDegree) {
            only = AngleInterval::Full();  // everything is blocked
        }
    } else if (blocked.Count() > 1) {
        AngleIntervalSet::Node* first = blocked.First();
        AngleIntervalSet::Node* last = blocked.Last();
        // The list's two ends may also meet across the start of the circle. The last arc takes
        // over the first one's end before the first is removed.
        if (AngleDifferencePositive(first->interval.start, last->interval.end) < kOneDegree) {
            last->interval.end = first->interval.end;
            blocked.Remove(first);
        }
    }
}

void OpenAngleSet::Collect(int maxCount)
{
    open.Clear();
    if (blocked.IsEmpty()) {
        open.Append(sector);
        return;
    }
    const AngleIntervalSet::Node* first = blocked.First();
    const AngleIntervalSet::Node* last = blocked.Last();
    // A gap at the edge exists only if the arc stops short of it. For a sector from 1.0 to 2.0
    // with arcs 1.2 to 1.4 and 1.7 to 2.1, the gaps are 1.0 to 1.2 and 1.4 to 1.7, with none at
    // the end.
    if (sector.Contains(first->interval.start)) {
        open.Append(AngleInterval(sector.start, first->interval.start));
    }
    for (const AngleIntervalSet::Node* a = first; a != last; a = blocked.Next(a)) {
        const AngleIntervalSet::Node* b = blocked.Next(a);
        open.InsertByWidth(AngleInterval(a->interval.end, b->interval.start));
    }
    if (sector.Contains(last->interval.end)) {
        open.InsertByWidth(AngleInterval(last->interval.end, sector.end));
    }
    if (open.Count() > maxCount) {
        open.Truncate(maxCount);
    }
}

AngleInterval OpenAngleSet::PickContaining(float angle) const
{
    // A sector without width sets no restriction, so the full circle is returned.
    if (sector.Width() == 0.0f) {
        return AngleInterval::Full();
    }
    for (const AngleIntervalSet::Node* n = open.First(); n != nullptr; n = open.Next(n)) {
        if (n->interval.Contains(angle)) {
            return n->interval;
        }
    }
    // The second pass catches an angle that rounding has put just outside a gap; exact matches
    // have already won. If this fails too, the zero-width result means that no gap was found.
    for (const AngleIntervalSet::Node* n = open.First(); n != nullptr; n = open.Next(n)) {
        AngleInterval widened = n->interval;
        widened.Widen(1e-5f);
        if (widened.Contains(angle)) {
            return widened;
        }
    }
    return AngleInterval(0.0f, 0.0f);
}
