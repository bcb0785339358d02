/*
 * Picks the query builder for each motion kind, turns plan values into the codes and ranges a
 * query works with, and lets a running motion select again. The first two parts keep no state. The
 * re-selection callbacks share one path: they decide from the MotionState whether to stop or go
 * on, then let Choose refresh the targets, evaluate and select, with the end mode and value
 * recorded in the query. The stop and turn callbacks also latch a flag in the state, so their
 * answer depends on earlier calls. MoveTest is a separate read-only check of a candidate.
 */
#include "anim/MotionKinds.h"

#include "anim/MotionBase.h"
#include "anim/MotionParamType.h"
#include "anim/MotionQuery.h"
#include "anim/MotionRequest.h"
#include "anim/ServerSidePlan.h"

#include <bit>
#include <cmath>
#include <iterator>

namespace MotionUnit {

namespace {

constexpr float kKindsPi = 3.14159265f;

// The query of a locomotion plan, as the locomotion builder chooses it: the
// linesman's step, a move towards the move target, a turn to the face
// target, else slowing down.
CParamIdList* BuildLocomotionQuery(CServerSidePlan& plan, const RequestContext& c)
{
    // An absent parameter 10 reads as variant 0, so only an explicit 15 or 16 leads to the step
    // query.
    const int variant = plan.IsPresent(10) ? plan.GetParam(10) : 0;
    if (variant == 15 || variant == 16) {
        return BuildStepQuery(plan, c, 0.0f);
    }
    // A 3 in parameter 5 or 20 counts like an absent one; with 5 = 3 and 20 = 1 the second test
    // still gives the move query.
    if ((plan.IsPresent(5) && plan.GetParam(5) != 3) || (plan.IsPresent(20) && plan.GetParam(20) != 3)) {
        return BuildMoveToQuery(plan, c);
    }
    return BuildSlowDownQuery(plan, c);
}

// Indexed directly by kind, so row order matters: a row inserted in the middle would shift the
// builder of every later kind.
const MotionKindRow kRows[MotionKinds::kCount] = {
    {2, BuildKickQuery, "BuildKickQuery", "shot"},
    {2, BuildKickQuery, "BuildKickQuery", "pass"},
    {0, BuildKickQuery, "BuildKickQuery", "shot"},
    {0, BuildKickQuery, "BuildKickQuery", "pass"},
    {0, BuildDribbleTouchQuery, "BuildDribbleTouchQuery", "ball control with a touch"},
    {1, BuildLocomotionQuery, "locomotion", "locomotion"},
    {0, BuildKeeperSaveQuery, "BuildKeeperSaveQuery", "keeper save"},
    {0, BuildControlQuery, "BuildControlQuery", "ball control"},
    {3, BuildStandQuery, "BuildStandQuery", "stand"},
    {3, BuildKickQuery, "BuildKickQuery", "shot"},
    {0, BuildTackledQuery, "BuildTackledQuery", "tackled reaction"},
    {0, BuildTackleQuery, "BuildTackleQuery", "tackle"},
    {1, BuildLocomotionQuery, "locomotion", "stick-driven locomotion"},
    {2, BuildWallJumpQuery, "BuildWallJumpQuery", "wall jump"},
    {3, nullptr, "none", "none"},
    {2, BuildTackledQuery, "BuildTackledQuery", "tackled reaction"},
    {2, BuildTackleQuery, "BuildTackleQuery", "tackle"},
    {2, BuildStandQuery, "BuildStandQuery", "stand"},
    {2, BuildSkillMoveQuery, "BuildSkillMoveQuery", "skill move"},
    {0, BuildSkillMoveQuery, "BuildSkillMoveQuery", "skill move"},
    {2, BuildBallCollideQuery, "BuildBallCollideQuery", "ball collide"},
    {4, BuildKeeperBlockQuery, "BuildKeeperBlockQuery", "keeper block"},
    {4, BuildKeeperMissQuery, "BuildKeeperMissQuery", "keeper miss"},
    {0, BuildIncidentalQuery, "BuildIncidentalQuery", "incidental"},
    {2, BuildIncidentalQuery, "BuildIncidentalQuery", "incidental"},
    {0, BuildRefereeQuery, "BuildRefereeQuery", "referee signal"},
    {2, BuildRefereeQuery, "BuildRefereeQuery", "referee signal"},
    {2, BuildLinesmanQuery, "BuildLinesmanQuery", "linesman signal"},
};

int Lookup(const int* table, int size, int i, int other)
{
    return i >= 0 && i < size ? table[i] : other;
}

// Chooses the proposition (when the query has it), recomputes the targets
// from the motion state, evaluates and selects.
bool Choose(CParamIdList& q, const MotionState& s, int proposition)
{
    // A query with a single proposition that is asked for index 1 keeps its current proposition
    // instead of failing.
    if (proposition >= 0 && proposition < q.propositions.size()) {
        q.currentProposition = proposition;
    }
    if (q.propositions.empty()) {
        return false;
    }
    q.ComputeTargetsFromMotion(s);
    q.Current().Evaluate();
    return q.Select();
}

void Result(CParamIdList& q, int code, float value)
{
    // The value is stored as its float bit pattern, so a reader must cast the bits back, not
    // convert the integer.
    q.endMode = code;
    q.endValue = std::bit_cast<std::uint32_t>(value);
}

float FirstTargetAngle(const CParamIdList& q) { return q.targetAngle[0]; }

// With no targets this reads slot 0, so the index never becomes -1; with three it reads slot 2.
float LastTargetAngle(const CParamIdList& q) { return q.targetAngle[q.targetCount > 0 ? q.targetCount - 1 : 0]; }

}  // namespace

// Kind 14 yields a valid row whose build pointer is null, so a non-null row alone does not mean
// there is a builder to call.
const MotionKindRow* MotionKinds::Get(int kind) { return kind >= 0 && kind < kCount ? &kRows[kind] : nullptr; }

// ------------------------------------------------------------ plan-value maps

int FootCode(int foot) { return foot >= 0 && foot <= 11 ? foot & 1 : 0; }

// Variants may share a bit: 0, 14 and 21 all give 0x1. An unknown variant gives 0, a mask with no
// bit set.
int TagMask(int variant)
{
    static constexpr int kMasks[] = {0x1,    0x2,   0x2000, 0x2000,  0x2000000, 0x4000,  0x4,      0x20,   0x20,
                                     0x40,   0x80,  0x100,  0x200,   0x400,     0x1,     0x10,     0x10,   0x20000,
                                     0x80000, 0x800, 0x1000, 0x1,    0x1000000, 0x800,   0x400000, 0x8000};
    return Lookup(kMasks, static_cast<int>(std::size(kMasks)), variant, 0);
}

// The three DiveCode tables also hold 0 as a regular entry, so a result of 0 does not tell whether
// v was in range.
int DiveCodeA(int v)
{
    static constexpr int k[] = {1, 3, 2, 0};
    return Lookup(k, 4, v, 0);
}

int DiveCodeB(int v)
{
    static constexpr int k[] = {0, 1, 2, 0};
    return Lookup(k, 4, v, 0);
}

int DiveCodeD(int v)
{
    static constexpr int k[] = {2, 1, 0, 0};
    return Lookup(k, 4, v, 0);
}

int FourWayCode(int v) { return v >= 0 && v <= 4 ? 4 : 0; }

// The codes are shifted to start at index 0: code 40 becomes index 3 and gives 88.
int SkillMoveAction(int code)
{
    static constexpr int k[] = {16, 17, 15, 88, 18, 19};
    return Lookup(k, 6, code - 37, -1);
}

int SpeedClass(float speed) { return speed < 0.5f ? 0 : speed < 3.0f ? 1 : 2; }

// Counts whole eighths and caps them at 9: 0.5 gives 4, and 1.125 or more gives 9.
int HeightClass(float height)
{
    const int c = static_cast<int>(8.0f * height);
    return c < 0 ? 0 : c > 9 ? 9 : c;
}

int SideCode(float value) { return value < 0.0f ? 4 : value > 0.0f ? 2 : 0; }

void SpeedRangeByType(int type, float* low, float* high)
{
    // Types 2 and 4 stop 0.01 short of zero, so a value of exactly 0 falls outside them, while
    // types 3 and 5 include it.
    static constexpr float k[6][2] = {{0.0f, 0.0f}, {-1.0f, 1.0f}, {0.01f, 1.0f},
                                      {0.0f, 1.0f}, {-1.0f, -0.01f}, {-1.0f, 0.0f}};
    if (type >= 0 && type < 6) {
        *low = k[type][0];
        *high = k[type][1];
    }
}

int TackleAction(int code, int random)
{
    switch (code) {
    // Only this code uses the random number: remainders 0 to 25 give 34, so 125 gives 34 and 126
    // gives 36.
    case 24: return random % 100 < 26 ? 34 : 36;
    case 25: return 37;
    case 26: return 39;
    case 27: return 38;
    case 28: return 34;
    case 29: return 50;
    case 30: return 59;
    case 31: return 60;
    default: return 35;
    }
}

int PaceClass2(float x) { return x <= 0.02f ? 0 : 2; }

int PaceClass4(float x, float b)
{
    // Each threshold belongs to the lower class. With b = 8 the limits are 0.16, 1.2 and 6.4, so x
    // = 2 gives class 2.
    return x <= 0.02f * b ? 0 : x <= 0.15f * b ? 1 : x <= 0.8f * b ? 2 : 3;
}

int PaceClassKeeper(int form, float x)
{
    if (form == 2) {
        return x <= 0.02f ? 0 : 2;
    }
    // This form has no class 1 and its limits belong to the upper class: 0.15 gives 2 here but 1
    // from PaceClass4 with b = 1.
    return x < 0.15f ? 0 : x < 0.8f ? 2 : 3;
}

int LevelCode(int level)
{
    static constexpr int k[] = {4, 5, 6, 8, 9};
    return Lookup(k, 5, level, 4);
}

float RequestedSpeed(const CServerSidePlan& plan, float b)
{
    const float x = plan.speedFactor;
    if (plan.IsPresent(50) && plan.GetParam(50) != 0) {
        // Parameter 50 snaps the factor to fixed steps, and the 5.0 step does not scale with b.
        // For b = 8 and a factor of 0.5 this gives 5.0, where the plain product gives 4.0.
        return x >= 1.01f ? 1.03f * b : x >= 0.81f ? b : x >= 0.16f ? 5.0f : 0.0f;
    }
    return x * b;
}

float TurnTolerance(int kind) { return kind == 12 ? 0.3f * kKindsPi : 0.1f * kKindsPi; }

// ------------------------------------------------------------ re-selection

bool FirstStopCallback(CParamIdList& q, MotionState& s)
{
    // Once a stop has latched reselected, later calls answer false and leave the query untouched.
    if (s.reselected != 0) {
        return false;
    }
    int proposition = 1;
    if ((s.stopBits & 1u) != 0 && s.finishedByte != 0) {
        // Counter and latch are set before Choose runs, so a selection that fails still uses up
        // the attempt.
        ++s.reselectCount;
        s.reselected = 1;
        proposition = 0;
        if ((s.stopBits & 2u) != 0) {
            Result(q, 7, s.targetAngle);
        } else {
            Result(q, 3, 0.0f);
        }
    } else {
        Result(q, 3, 0.0f);
    }
    return Choose(q, s, proposition);
}

bool SecondStopCallback(CParamIdList& q, MotionState& s)
{
    if (s.reselected != 0) {
        return false;
    }
    int proposition = 1;
    if ((s.stopBits & 1u) != 0 && s.remainingDistance < 0.001f) {
        ++s.reselectCount;
        s.reselected = 1;
        proposition = 0;
        // The first target angle is read before Choose recomputes the targets, so it belongs to
        // the previous set of targets.
        Result(q, 7, (s.stopBits & 2u) != 0 ? s.targetAngle : FirstTargetAngle(q));
    } else {
        Result(q, 7, FirstTargetAngle(q));
    }
    return Choose(q, s, proposition);
}

bool MoveCallback(CParamIdList& q, MotionState& s)
{
    // Kept so that a failed selection can put back the end mode and value the running motion had.
    const int savedCode = q.endMode;
    const std::uint32_t savedValue = q.endValue;
    // A clip that does not continue falls back to the stored angle and a default point; this must
    // precede Choose, which derives the targets from the state.
    if (s.clipContinues == 0) {
        s.targetPoint = PolarVec2{};
        s.targetAngle = s.storedAngle;
    }
    int proposition = 1;
    // A finished motion stops in either case, but a short elapsed time stops it only when the clip
    // does not continue.
    if (s.finishedByte != 0 || (s.clipContinues == 0 && s.elapsed < s.elapsedLimit)) {
        Result(q, 7, FirstTargetAngle(q));
        proposition = 0;
    } else {
        Result(q, 2, 0.0f);
    }
    if (!Choose(q, s, proposition)) {
        q.endMode = savedCode;
        q.endValue = savedValue;
        return false;
    }
    return true;
}

bool StepCallback(CParamIdList& q, MotionState& s)
{
    if ((s.bits & 8u) != 0 && s.finishedByte != 0) {
        Result(q, 7, FirstTargetAngle(q));
        return Choose(q, s, 0);
    }
    // Going on leaves the end mode and value as they were.
    return Choose(q, s, 1);
}

bool TurnCallback(CParamIdList& q, MotionState& s)
{
    if (s.reselected != 0) {
        return false;
    }
    if ((s.stopBits & 1u) != 0 && s.finishedByte != 0) {
        ++s.reselectCount;
        s.reselected = 1;
        // A direction of exactly zero counts as positive and ends at pi.
        Result(q, 7, s.clipDirection >= 0.0f ? kKindsPi : 0.0f);
        return Choose(q, s, 0);
    }
    return Choose(q, s, 2);
}

bool DoneCallback(CParamIdList& q, MotionState& s)
{
    Result(q, 3, 0.0f);
    return Choose(q, s, 0);
}

bool LastTargetCallback(CParamIdList& q, MotionState& s)
{
    const bool chosen = Choose(q, s, 0);
    // Written after Choose so that the angle comes from the recomputed targets; it is written even
    // when the selection fails.
    Result(q, 7, LastTargetAngle(q));
    return chosen;
}

// ------------------------------------------------------------ the move test

int MoveTestBudget(int runningAction, int budget)
{
    // Only actions 99 to 109 are held to the given budget; the others get a number so large that
    // MoveTest hardly runs out.
    return runningAction < 99 || runningAction > 109 ? 1000000 : budget;
}

bool MoveTest(const MotionState& s)
{
    // The budget is tested first, so a spent one refuses even a clip at its stop marker.
    if (s.stepBudget <= 0) {
        return false;
    }
    if (s.clipTest == 1) {
        return true;  // the clip's stop marker accepts it
    }
    // Written as a negated range test so that a NaN candidate is refused too.
    if (!(s.candidateValue >= s.lowerBound && s.candidateValue <= s.upperBound)) {
        return false;
    }
    if (s.moveTestForm == 2) {
        // Clip test 2 waives the facing check but not the bounds above. Wrapping matters near pi:
        // 3.1 and -3.1 are only about 0.08 apart.
        return s.clipTest == 2 || std::fabs(wrappi(s.candidateAngle - s.facing)) <= 0.2f;
    }
    return true;
}

}  // namespace MotionUnit
