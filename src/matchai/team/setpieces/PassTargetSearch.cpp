/*
 * Picks the team mate a pass should go to, given the passer and a direction. Construction fixes
 * the direction, sets the angle, width and distance limits, then gathers the mates and sorts them
 * best first. Search takes the first one who fits the limits, while SearchWithPlan also builds a
 * pass plan for one mate after another until one is usable. Both leave the receiver's index and
 * the target point in the object, and a plan found this way stays owned by it until TakePlan hands
 * it over.
 */
#include "matchai/team/setpieces/PassTargetSearch.h"

#include "match/AiClassRegistry.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/PlayerAbilities.h"
#include "matchai/onball/BallUserBrain.h"
#include "matchai/onball/PaPass.h"
#include "matchai/onball/PassPlayPlan.h"
#include "matchai/team/openplay/MentalMap.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kSearchPi = 3.14159265f;
constexpr float kSearchHalfPi = 1.57079633f;
constexpr float kDegrees = kSearchPi / 180.0f;
constexpr int kPassingVision = 8;
// A plain pass without a range of its own reaches this far (m).
constexpr float kGroundFar = 45.0f;

// Better first: the candidate's offset from the direction, relative to the
// angle limit, weighs more than his distance; equal keys keep the index
// order.
float SortKey(const PassTargetSearch::Candidate& c, float angleLimit, float far)
{
    // With a limit of 0.5 rad and a far range of 40 m, a mate 0.1 rad off at 20 m scores 0.2 +
    // 0.25 = 0.45 and beats one 0.25 rad off at 10 m, who scores 0.5 + 0.125 = 0.625. The lower
    // bounds keep the divisors above zero.
    return c.offAngle / std::max(angleLimit, 1e-3f) + 0.5f * c.distance / std::max(far, 1.0f);
}

}  // namespace

PassTargetSearch::PassTargetSearch(PaPass* passAction, AiPlayer* from, const Vec4& along, BallUserBrain* mind)
    : pass(passAction), passer(from), brain(mind)
{
    team = passer != nullptr ? passer->team : nullptr;
    // The cap keeps every index within the kMates entries that SearchWithPlan reserves for its
    // order.
    mateCount = team != nullptr ? std::min<int>(team->players.size(), kMates) : 0;
    const float len = std::hypot(along.x, along.z);
    // A zero or non-finite direction falls back to the passer's facing, so the later angle and
    // width sums work on a unit vector.
    if (len > 0.0f && std::isfinite(len)) {
        direction = Vec4{along.x / len, 0.0f, along.z / len, 0.0f};
    } else if (passer != nullptr && std::hypot(passer->facing.x, passer->facing.z) > 0.0f) {
        const float f = std::hypot(passer->facing.x, passer->facing.z);
        direction = Vec4{passer->facing.x / f, 0.0f, passer->facing.z / f, 0.0f};
    }
    // Setup must come first, because Gather sorts by the angle limit and far radius it sets.
    Setup();
    Gather();
}

// Frees a plan that nobody took; after TakePlan the pointer is null and nothing is deleted.
PassTargetSearch::~PassTargetSearch() { delete plan; }

void PassTargetSearch::Setup()
{
    // Without a passer or abilities the vision is 0, which gives the narrowest windows.
    const float v = passer != nullptr && passer->abilities != nullptr
                        ? std::clamp(passer->abilities->Get(kPassingVision), 0.0f, 1.0f)
                        : 0.0f;
    mode = IsA(pass, AiClassId::PATHROUGHGROUNDPASS) != 0 ? 1 : 0;
    if (mode == 1) {
        // The wider the direction turns from his facing, the narrower the
        // lane he sees.
        float a = kSearchHalfPi;
        if (passer != nullptr) {
            const float f = std::hypot(passer->facing.x, passer->facing.z);
            if (f > 0.0f) {
                const float c = (passer->facing.x * direction.x + passer->facing.z * direction.z) / f;
                a = std::acos(std::clamp(c, -1.0f, 1.0f));
            }
        }
        // Up to 90 degrees off his facing costs nothing, and at 180 degrees the lane is down to
        // its minimum. At 135 degrees with vision 0.8, the share is 0.8 * 0.5 = 0.4 of the way
        // from minimum to maximum.
        a = std::clamp(a, kSearchHalfPi, kSearchPi);
        lateralRadius = kLateralMin + v * (1.0f - (a - kSearchHalfPi) / kSearchHalfPi) * (kLateralMax - kLateralMin);
        angleLimit = (kThroughAngleMin + v * (kThroughAngleMax - kThroughAngleMin)) * kDegrees;
        nearRadius2 = kNearPassDistance * kNearPassDistance;
        farRadius2 = kFarPassDistance * kFarPassDistance;
        return;
    }
    // A plain pass: its own range, and a window the passer's vision widens.
    float range[2] = {0.0f, kGroundFar};
    if (pass != nullptr) {
        // -9e20f marks an end of the range that was not set, which leaves the default in place.
        if (pass->targetRange[0] != -9e20f && pass->targetRange[0] >= 0.0f) {
            range[0] = pass->targetRange[0];
        }
        if (pass->targetRange[1] != -9e20f && pass->targetRange[1] > range[0]) {
            range[1] = pass->targetRange[1];
        }
    }
    // Kept squared, to match the squared distance that InWindows compares.
    nearRadius2 = range[0] * range[0];
    farRadius2 = range[1] * range[1];
    lateralRadius = kGroundLateralMin + v * (kGroundLateralMax - kGroundLateralMin);
    angleLimit = (kGroundAngleMin + v * (kGroundAngleMax - kGroundAngleMin)) * kDegrees;
}

// Rebuilds the list from nothing. Each candidate keeps his index in the team's player list, so
// sorting does not lose track of who he is.
void PassTargetSearch::Gather()
{
    candidateCount = 0;
    if (passer == nullptr || team == nullptr) {
        return;
    }
    const Vec4 from = passer->position;
    for (int i = 0; i < mateCount; ++i) {
        AiPlayer* mate = team->players[i];
        if (mate == nullptr || mate == passer || mate->IsInjured()) {
            continue;
        }
        Vec4 at = mate->position;
        // With a brain, the mate is judged where the passer believes he is, and one whose place he
        // does not know is left out.
        if (brain != nullptr) {
            at = brain->mentalMap.GetBelievedPosition(i, team->index, 0.0f);
            if (at.x == MentalMap::kUnknown || at.x == -9e20f) {
                continue;
            }
        }
        const float dx = at.x - from.x;
        const float dz = at.z - from.z;
        const float d = std::hypot(dx, dz);
        // Written as a negated test so that NaN is rejected too; a zero distance would break the
        // division below.
        if (!(d > 0.0f) || !std::isfinite(d)) {
            continue;
        }
        const float along = dx * direction.x + dz * direction.z;
        Candidate& c = candidates[candidateCount++];
        c.index = i;
        c.distance = d;
        // Rounding can push the ratio just past 1, where acos would give NaN.
        c.offAngle = std::acos(std::clamp(along / d, -1.0f, 1.0f));
        // The sideways distance from the pass line: with direction (1, 0), a mate 10 ahead and 3
        // across gives 3.
        c.lateral = std::fabs(dx * direction.z - dz * direction.x);
        c.keeper = mate->IsKeeper() != 0;
    }
    const float far = std::sqrt(farRadius2);
    std::stable_sort(candidates, candidates + candidateCount, [this, far](const Candidate& a, const Candidate& b) {
        return SortKey(a, angleLimit, far) < SortKey(b, angleLimit, far);
    });
}

bool PassTargetSearch::InWindows(const Candidate& c) const
{
    const float d2 = c.distance * c.distance;
    if (d2 < nearRadius2 || d2 > farRadius2 || !(c.offAngle < kSearchHalfPi)) {
        return false;
    }
    // Either window is enough. With limits of 10 degrees and 3 m, a mate 5 m away and 30 degrees
    // off passes on width (2.5 m), and one 30 m away and 8 degrees off passes on angle although he
    // is 4.2 m wide.
    return c.offAngle <= angleLimit || c.lateral <= lateralRadius;
}

AiPlayer* PassTargetSearch::Take(const Candidate& c, const Vec4& at)
{
    receiverIndex = c.index;
    target = at;
    return team->players[c.index];
}

AiPlayer* PassTargetSearch::Search()
{
    const Candidate* keeper = nullptr;
    for (int k = 0; k < candidateCount; ++k) {
        const Candidate& c = candidates[k];
        if (!InWindows(c)) {
            continue;
        }
        if (c.keeper) {
            // Only the best-placed keeper is remembered, and he is used when no outfield player
            // fits.
            keeper = keeper != nullptr ? keeper : &c;
            continue;
        }
        return Take(c, team->players[c.index]->position);
    }
    return keeper != nullptr ? Take(*keeper, team->players[keeper->index]->position) : nullptr;
}

AiPlayer* PassTargetSearch::SearchWithPlan()
{
    if (team == nullptr) {
        return nullptr;
    }
    // Inside the windows first, then the rest within 90 degrees and the
    // plan's reach of the direction; the keeper after the outfield players.
    int order[kMates];
    int n = 0;
    // The four rounds are outfield in the windows, outfield outside them, then the same two for
    // keepers. A candidate matches exactly one round, so the order cannot outgrow its array.
    for (int pass2 = 0; pass2 < 4; ++pass2) {
        const bool windows = pass2 % 2 == 0;
        const bool keepers = pass2 >= 2;
        for (int k = 0; k < candidateCount; ++k) {
            const Candidate& c = candidates[k];
            if (c.keeper != keepers || InWindows(c) != windows) {
                continue;
            }
            // Distance is not tested here, so a mate outside the near and far radii can still be
            // tried.
            if (!windows && !(c.offAngle < kSearchHalfPi && c.lateral <= kPlanReach)) {
                continue;
            }
            order[n++] = k;
        }
    }
    int built = 0;
    // Rejected plans count towards the limit as well, which bounds the work of one search.
    for (int k = 0; k < n && built < kMaxPlans; ++k) {
        const Candidate& c = candidates[order[k]];
        AiPlayer* mate = team->players[c.index];
        PassPlayPlan* tried = new PassPlayPlan(brain);
        if (tried == nullptr) {
            return nullptr;
        }
        ++built;
        tried->Init(mate, pass, -1.0f);
        tried->Build();
        const PlanProposal* first = tried->GetFirstProposal();
        // A plan without a proposal is still kept when its subject is available; the target is
        // then his position as clamped by the plan.
        if (first == nullptr && !tried->SubjectAvailable()) {
            delete tried;
            continue;
        }
        // A plan left from an earlier search is replaced only once a new one is accepted.
        delete plan;
        plan = tried;
        return Take(c, first != nullptr ? first->targetPoint : tried->ClampTarget(mate->position));
    }
    return nullptr;
}

// The caller becomes the owner and must delete the plan; a second call returns null.
PassPlayPlan* PassTargetSearch::TakePlan()
{
    PassPlayPlan* out = plan;
    plan = nullptr;
    return out;
}
