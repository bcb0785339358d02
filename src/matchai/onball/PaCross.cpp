/*
 * Plans a cross: picks one of three ball-flight styles, finds a team-mate who can meet the ball in
 * front of the attacked goal, and sets the launch target there. PlanPass binds the style's curve
 * rows first, since SetUpBands and TravelTime read them; the bands then give the windows and
 * flight times that FindTarget searches, high ball before low. The search narrows by stages:
 * ReceiverCandidates filters the team, RunReach estimates how far each man can run, and
 * TargetSearch places the meeting point. MakePlayPlan and ReplanForReceiver both set goalLineX
 * before searching, because the geometry below depends on it.
 */
#include "matchai/onball/PaCross.h"

#include "match/AiBall.h"
#include "match/AiBehaviourBases.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/PadInputState.h"
#include "match/Pitch.h"
#include "match/PlaneGeometry.h"
#include "match/SkillParam.h"
#include "matchai/onball/BallUserBrain.h"
#include "matchai/onball/CrossAssessment.h"

#include <algorithm>
#include <cmath>

// Style 0 is the ordinary cross; style 1 is driven lower and quicker, so
// its times are shorter and it carries a little less far for the same
// band; style 2 is floated higher and slower, with longer times.
const float PaCross::kCurveRows[kStyles][kRows][kRowValues] = {
    {
        // style 0, row 1: the low ball's travel time (s)
        {1.3f, 1.5f, 1.8f, 2.1f, 2.3f, 2.5f, 2.8f, 3.0f, 3.15f, 3.2f, 3.25f, 3.3f, 3.35f, 3.7f},
        // style 0, row 2: the high ball's distance (m)
        {6.0f, 8.0f, 13.0f, 18.0f, 23.0f, 27.5f, 32.5f, 37.5f, 43.0f, 48.0f, 53.0f, 58.0f, 63.0f, 68.0f},
        // style 0, row 3: the high ball's travel time (s)
        {1.0f, 1.1f, 1.5f, 1.8f, 2.0f, 2.2f, 2.55f, 2.75f, 2.9f, 3.0f, 3.05f, 3.1f, 3.15f, 3.2f},
        // style 0, row 4: the far value (m)
        {11.0f, 13.0f, 19.0f, 24.5f, 30.0f, 35.5f, 40.5f, 46.0f, 51.5f, 56.5f, 62.0f, 67.0f, 72.0f, 77.0f},
        // style 0, row 5: the far time (s)
        {2.4f, 2.5f, 2.9f, 3.2f, 3.4f, 3.6f, 3.9f, 4.1f, 4.3f, 4.5f, 4.7f, 4.85f, 5.05f, 5.3f},
    },
    {
        // style 1, row 1: low and driven, about four fifths of style 0's time
        {1.05f, 1.2f, 1.45f, 1.7f, 1.85f, 2.0f, 2.25f, 2.4f, 2.5f, 2.55f, 2.6f, 2.65f, 2.7f, 2.95f},
        // style 1, row 2: a flatter ball drops a little short of style 0's
        {5.5f, 7.5f, 12.0f, 17.0f, 21.5f, 26.0f, 31.0f, 35.5f, 41.0f, 46.0f, 50.5f, 55.5f, 60.5f, 65.0f},
        // style 1, row 3: the high ball's time, driven
        {0.8f, 0.9f, 1.2f, 1.45f, 1.6f, 1.75f, 2.05f, 2.2f, 2.3f, 2.4f, 2.45f, 2.5f, 2.5f, 2.55f},
        // style 1, row 4: the far value, a little short of style 0's
        {10.0f, 12.0f, 18.0f, 23.0f, 28.5f, 33.5f, 38.5f, 43.5f, 49.0f, 54.0f, 59.0f, 64.0f, 68.5f, 73.5f},
        // style 1, row 5: the far time, driven
        {1.9f, 2.0f, 2.3f, 2.55f, 2.7f, 2.9f, 3.1f, 3.3f, 3.45f, 3.6f, 3.75f, 3.9f, 4.05f, 4.25f},
    },
    {
        // style 2, row 1: floated, about six fifths of style 0's time
        {1.55f, 1.8f, 2.15f, 2.5f, 2.75f, 3.0f, 3.35f, 3.6f, 3.8f, 3.85f, 3.9f, 3.95f, 4.0f, 4.45f},
        // style 2, row 2: a lofted ball carries a little farther
        {6.5f, 8.5f, 14.0f, 19.0f, 24.5f, 29.0f, 34.0f, 39.5f, 45.0f, 50.0f, 55.5f, 60.5f, 66.0f, 71.0f},
        // style 2, row 3: the high ball's time, floated
        {1.2f, 1.3f, 1.8f, 2.15f, 2.4f, 2.65f, 3.05f, 3.3f, 3.5f, 3.6f, 3.65f, 3.7f, 3.8f, 3.85f},
        // style 2, row 4: the far value, a little beyond style 0's
        {12.0f, 14.0f, 20.0f, 26.0f, 31.5f, 37.5f, 42.5f, 48.5f, 54.0f, 59.5f, 65.0f, 70.5f, 75.5f, 81.0f},
        // style 2, row 5: the far time, floated
        {2.9f, 3.0f, 3.5f, 3.85f, 4.1f, 4.3f, 4.7f, 4.9f, 5.15f, 5.4f, 5.65f, 5.8f, 6.05f, 6.35f},
    },
};

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kCrossHalfPi = 1.57079633f;
constexpr float kDegree = 0.017453292f;
constexpr int kPassingAccuracy = 7;

float CrossGroundDistance(const Vec4& a, const Vec4& b)
{
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Two points at the same ground position give +x instead of a division by zero, so callers always
// get a unit vector.
Vec4 UnitGround(const Vec4& from, const Vec4& to)
{
    const float dx = to.x - from.x;
    const float dz = to.z - from.z;
    const float len = std::sqrt(dx * dx + dz * dz);
    return len > 0.0f ? Vec4{dx / len, 0.0f, dz / len, 0.0f} : Vec4{1.0f, 0.0f, 0.0f, 0.0f};
}

bool InRestart()
{
    const AiGame* game = gAiGame;
    return game != nullptr && IsA(game->gameState, AiClassId::GSSETPIECE) != 0;
}

// The least distance of the target from the goal point: 1 m for the worst
// passer, 6 m for the best.
float LeastDistanceFor(const AiPlayer* player)
{
    // Built on the first call and shared by every later one, so the 1 to 6 m range is the same for
    // all players.
    static const SkillParam least = [] {
        SkillParam p;
        p.Set(kPassingAccuracy, 1.0f, 6.0f, 0.0f, 1.0f);
        return p;
    }();
    return player != nullptr && player->abilities != nullptr ? least.Evaluate(*player->abilities) : least.VarForMinSkill;
}

bool Within(float v, const float w[2]) { return v >= w[0] && v <= w[1]; }

// Within needs the lower bound first, and a window measured towards negative z comes out reversed.
void Order(float w[2])
{
    if (w[0] > w[1]) {
        std::swap(w[0], w[1]);
    }
}

}  // namespace

// The provisional direction runs from the pass origin towards the middle of the attacked goal
// line, as far as the middle of the target range. PlanPass later hands this direction to the base
// plan.
PaCross::PaCross(AiCharacter* owner) : PaAirPass(owner)
{
    SetClass(AiClassId::PACROSS);
    motionCode = 22;
    SetRanges(nullptr);
    motionCode = 22;
    const Vec4 o = PassOrigin();
    const Vec4 g{AttackedGoalLineX(), 0.0f, 0.0f, 1.0f};
    const float m = 0.5f * (targetRange[0] + targetRange[1]);
    const Vec4 u = UnitGround(o, g);
    Vec4 p{o.x + u.x * m, 0.0f, o.z + u.z * m, 1.0f};
    // Multiplying by the attack sign makes one test serve both ends: a point beyond the attacked
    // goal line is pulled back onto it. The random shift follows this clamp and is not clamped
    // again.
    if ((p.x - g.x) * AttackSign() > 0.0f) {
        p.x = g.x;
    }
    p.x += AiRandom::gFloats.Scaled(1.0f) - 0.5f;
    crossDirection = UnitGround(o, p);
    crossDirection.w = 1.0f;
}

// A null pair means the default range and leaves motionCode alone. An explicit pair also sets
// motionCode to 16, which PlanPass then keeps whatever the target.
void PaCross::SetRanges(const float* pair)
{
    const float lo = pair != nullptr ? pair[0] : kDefaultRange[0];
    const float hi = pair != nullptr ? pair[1] : kDefaultRange[1];
    targetRange[0] = secondRange[0] = lo;
    targetRange[1] = secondRange[1] = hi;
    if (pair != nullptr) {
        motionCode = 16;
    }
}

// Without a pitch a length of 105 m is assumed, so the line lies at 52.5 or -52.5.
float PaCross::AttackedGoalLineX() const
{
    const Pitch* pitch = Pitch::Instance();
    const float half = pitch != nullptr ? 0.5f * pitch->length : 52.5f;
    return AttackSign() * half;
}

// The stick is mirrored for a crosser at negative z, so that a positive value points to his own
// side of the pitch on both flanks. At z = -20 a stick of 0.5 becomes -0.5, towards the far side,
// and gives style 2; within 0.33 of neutral the result is style 1.
int PaCross::StyleFromStick(float stickZ, float crosserZ)
{
    const float s = crosserZ < 0.0f ? -stickZ : stickZ;
    if (s < -0.33f) {
        return 2;
    }
    return s > 0.33f ? 0 : 1;
}

int PaCross::ChooseStyle()
{
    const AiPlayer* p = GetPasser();
    // -9e20 in x marks a stick that was never recorded. A recorded stick wins over the brain's
    // option even when it is neutral, which then means style 1.
    if (stickDirection.x != -9e20f) {
        return StyleFromStick(stickDirection.z, p != nullptr ? p->position.z : contactPoint.z);
    }
    const BallUserBrain* brain = p != nullptr ? p->ballUserBrain : nullptr;
    const CrossAssessment* option = brain != nullptr ? brain->GetCrossOption() : nullptr;
    return option != nullptr ? option->style : 1;
}

// w is how far the target lies past the pitch's long axis, seen from the crosser's side. With the
// contact at z = 25, a target at z = 8 gives -8 and code 21, one at z = -14 gives 14 and code 1,
// and one at z = 0 keeps the code passed in.
int PaCross::MotionCodeForTarget(int code, float targetZ, float contactZ)
{
    const float w = contactZ >= 0.0f ? -targetZ : targetZ;
    if (w < -5.0f) {
        return 21;
    }
    return w > 12.0f ? 1 : code;
}

// Distances past the end of the default range are read as that end, so the row is not read beyond
// it.
float PaCross::BandValue(const float* row, float distance)
{
    return TableTime(row, kRowValues, std::min(distance, kDefaultRange[1]));
}

// The direction argument is ignored in favour of crossDirection. Failing to find a receiver is not
// a failure of the plan: only a failing base plan returns 0.
int PaCross::PlanPass(const Vec4& direction, float power)
{
    (void)direction;
    const AiPlayer* p = GetPasser();
    // In a restart the power alone chooses between styles 2 and 1; the stick is neither read nor
    // recorded.
    if (InRestart()) {
        crossStyle = power > 0.8f ? 2 : 1;
    } else {
        if (p != nullptr && p->pad != nullptr) {
            stickDirection = Vec4{p->pad->leftStickX, 0.0f, p->pad->leftStickZ, 1.0f};
        }
        crossStyle = ChooseStyle();
    }
    // The rows must be bound before the base plan runs, because while they are null SetUpBands
    // falls back to style 1 and TravelTime to the air pass's own times.
    for (int r = 0; r < kRows; ++r) {
        curveRows[r] = kCurveRows[std::clamp(crossStyle, 0, kStyles - 1)][r];
    }
    if (PaPass::PlanPass(crossDirection, power) == 0) {
        return 0;
    }
    // The cross looks for its receiver in front of the goal; the target
    // along its own direction stays when it finds none.
    if (receiver == nullptr) {
        float t = TimeToKick();
        if (t == kLookAheadTime) {
            t = LookAhead();
        }
        // MakePlayPlan moves launchTarget to the receiver's meeting point, so passDirection has to
        // be turned to match it.
        if (MakePlayPlan(t) != 0) {
            receiverMode = kModeLookAgain;
            passDirection = UnitGround(contactPoint, launchTarget);
        }
    }
    if (motionCode != 16) {
        motionCode = MotionCodeForTarget(motionCode, launchTarget.z, contactPoint.z);
    }
    return 1;
}

void PaCross::ChooseTarget(Vec4& out, Vec4 direction)
{
    PaAirPass::ChooseTarget(out, direction);
    // Half the default range along the cross's direction can lie beyond the
    // goal line: the ball is aimed a metre inside the pitch instead.
    if (const Pitch* pitch = Pitch::Instance()) {
        pitch->KeepInside(out, 1.0f);
    }
}

// The base class's spread is replaced by the fixed one before the bands are set up, because the
// set-piece branch of SetUpBands reads aimSpread.
void PaCross::SetAimSpread(float power)
{
    PaPass::SetAimSpread(power);
    aimSpread = kAimSpread;
    SetUpBands();
}

// Turns the two ends of targetRange into distances and times of the current style. Index 0 belongs
// to the near end and 1 to the far end; FindTarget uses the pairs as window edges and averages the
// times.
void PaCross::SetUpBands()
{
    if (curveRows[0] == nullptr) {
        for (int r = 0; r < kRows; ++r) {
            curveRows[r] = kCurveRows[1][r];
        }
    }
    for (int i = 0; i < 2; ++i) {
        const float d = std::min(targetRange[i], kDefaultRange[1]);
        lowTimes[i] = RowTime(curveRows[0], curveRows[0], 0.0f, d);
        highDistances[i] = BandValue(curveRows[1], d);
        highTimes[i] = RowTime(curveRows[2], curveRows[2], 0.0f, d);
        row4Values[i] = BandValue(curveRows[3], d);
        row5Times[i] = RowTime(curveRows[4], curveRows[4], 0.0f, d);
    }
    const AiPlayer* p = GetPasser();
    leastDistance = LeastDistanceFor(p);
    // For a pad player's set piece the least distance comes from the aim, not from skill. The pass
    // direction, turned by a quarter of the spread, is followed to where it crosses z = 0, and the
    // distance from there to the goal line at the contact's end is taken. From (52.5, 34) with a
    // cotangent of 0.2 it crosses at x = 45.7, which leaves 6.8 m.
    if (IsA(this, AiClassId::PASETPIECECROSS) != 0 && p != nullptr && p->pad != nullptr) {
        const float sign = contactPoint.x * contactPoint.z > 0.0f ? 1.0f : -1.0f;
        const float a = WrapAnglePositive(PlaneDirection(passDirection.x, passDirection.z) + sign * 0.25f * aimSpread);
        // At these angles the line runs parallel to the long axis and has no single crossing with
        // z = 0, so the skill value stays.
        if (a != 0.0f && a != kPi) {
            const float x0 = contactPoint.x - contactPoint.z * std::tan(kCrossHalfPi - a);
            const Pitch* pitch = Pitch::Instance();
            const float half = pitch != nullptr ? 0.5f * pitch->length : 52.5f;
            if (std::fabs(x0) < half) {
                const float x = contactPoint.x < 0.0f ? -x0 : x0;
                leastDistance = std::max(0.0f, half - x);
            }
        }
    }
}

float PaCross::TravelTime(float distance)
{
    if (curveRows[0] == nullptr) {
        return PaAirPass::TravelTime(distance);
    }
    // A ball to the head flies the high ball's row, one to the feet the low.
    const float* row = launchTarget.y >= 1.0f ? curveRows[2] : curveRows[0];
    return RowTime(row, row, 0.0f, std::min(distance, kDefaultRange[1]));
}

// Gives the heading of the line through the contact point that TargetSearch crosses with each
// receiver's run. A pad player's set piece simply turns the pass direction by the spread;
// goalLineX must already be set for the other cases.
float PaCross::CrossHeading(float zMid) const
{
    const Vec4 c = contactPoint;
    const AiPlayer* p = GetPasser();
    const float pd = PlaneDirection(passDirection.x, passDirection.z);
    if (IsA(this, AiClassId::PASETPIECECROSS) != 0 && p != nullptr && p->pad != nullptr) {
        return AngleAdd(pd, c.x * c.z > 0.0f ? -aimSpread : aimSpread);
    }
    const float g = PlaneDirection(goalLineX - c.x, -c.z);
    float q;
    float k;
    float j;
    if (c.x > 0.0f && c.z > 0.0f) {
        q = kCrossHalfPi, k = 10.0f, j = 30.0f;
    } else if (c.x > 0.0f) {
        q = 3.0f * kCrossHalfPi, k = -10.0f, j = -30.0f;
    } else if (c.z < 0.0f) {
        q = kCrossHalfPi, k = -10.0f, j = -30.0f;
    } else {
        q = 3.0f * kCrossHalfPi, k = 10.0f, j = 30.0f;
    }
    const float c2 = AngleAdd(q, k * kDegree);
    const float c1 = AngleAdd(g, j * kDegree);
    float heading = std::fabs(AngleDifference(g, c2)) > 30.0f * kDegree ? c2 : c1;
    if (zMid * c.z < 0.0f) {
        const Pitch* pitch = Pitch::Instance();
        const float half = pitch != nullptr ? 0.5f * pitch->length : 52.5f;
        const float px = std::fabs(half - 20.0f) * (c.x < 0.0f ? -1.0f : 1.0f);
        const float a = PlaneDirection(px - c.x, zMid - c.z);
        if (std::fabs(AngleDifference(a, g)) < heading) {
            heading = a;
        }
    }
    return heading;
}

// Collects team-mates by two tests: their distance in x from the goal line must lie in playerBand,
// and they must stand in a 30 degree cone opening back from behind the goal. Returns how many were
// written to out, which must hold kMaxCandidates entries; further matches are dropped.
int PaCross::ReceiverCandidates(const float window[2], const float playerBand[2], AiPlayer** out) const
{
    const AiPlayer* crosser = GetPasser();
    if (crosser == nullptr || crosser->team == nullptr) {
        return 0;
    }
    const Vec4 c = contactPoint;
    const float zMid = 0.5f * (window[0] + window[1]);
    const float d = c.z > 0.0f ? -zMid : zMid;
    // The cone swings towards the far side as the window's middle moves past the centre, up to 15
    // degrees at 7 m. With the contact at z = 20 and the middle at z = -3.5, d is 3.5 and the
    // swing 7.5 degrees. A middle on the crosser's own side gives no swing.
    float offset = std::clamp(d, 0.0f, 7.0f) / 7.0f * 15.0f * kDegree;
    const float base = c.x > 0.0f ? kPi : 0.0f;
    if ((c.x > 0.0f && c.z < 0.0f) || (c.x <= 0.0f && c.z > 0.0f)) {
        offset = -offset;
    }
    const float centre = offset >= 0.0f ? AngleAdd(base, offset) : WrapAnglePositive(base + offset);
    AngularSector cone;
    // The apex lies a fifth of the half length beyond the goal line, 10.5 m on a 105 m pitch, so
    // the cone already has some width where it crosses the line.
    cone.apex = Vec4{1.2f * goalLineX, 0.0f, zMid, 1.0f};
    cone.interval = AngleInterval(WrapAnglePositive(centre - 15.0f * kDegree), WrapAnglePositive(centre + 15.0f * kDegree));
    int count = 0;
    for (AiPlayer* mate : crosser->team->players) {
        // A man already busy with a player action of his own is passed over, as are the injured
        // and the crosser.
        if (mate == nullptr || mate == crosser || mate->IsInjured() ||
            IsA(mate->GetActiveBehaviour(), AiClassId::PLAYERACTION) != 0) {
            continue;
        }
        if (!Within(std::fabs(mate->position.x - goalLineX), playerBand) || !cone.ContainsPoint(mate->position)) {
            continue;
        }
        if (count < kMaxCandidates) {
            out[count++] = mate;
        }
    }
    return count;
}

// Estimates where he can be when the ball arrives if he runs straight for t0, in two phases: up to
// the kick, then during the flight. It reads travelTime, so FindTarget must set that for the band
// before searching.
Vec4 PaCross::RunReach(const AiPlayer* him, const Vec4& t0) const
{
    const Vec4 p{him->position.x, 0.0f, him->position.z, 1.0f};
    const Vec4 u = UnitGround(p, t0);
    const float lambda = LookAhead();
    const float reaction = std::clamp(ReceiverReactionFor(him), 0.0f, lambda);
    const float vb = him->runSpeed;
    const float vt = him->runSpeed + him->sprintBonus;
    const float a = him->GetMotionLimitPositive();
    const Vec4 w = him->velocity;
    Vec4 r1 = p;
    float s1 = 0.0f;
    const AiPlayer* crosser = GetPasser();
    // With a pad crosser no ground is gained before the kick; only his present speed towards t0
    // counts. In a restart without a pad he starts the flight phase from a standstill.
    if (crosser != nullptr && crosser->pad != nullptr) {
        s1 = w.x * u.x + w.z * u.z;
    } else if (!InRestart()) {
        const float tau = std::max(0.0f, lambda - reaction);
        const float s = w.x * u.x + w.z * u.z;
        // A man already moving at 30% of his run speed or more holds his pace until the kick; a
        // slower one first accelerates to that 30%. With runSpeed 6, limit 4 and no speed, he
        // reaches 1.8 m/s in 0.45 s and covers about 1.4 m in one second.
        if (s >= 0.3f * vb) {
            r1 = Vec4{p.x + u.x * s * tau, 0.0f, p.z + u.z * s * tau, 1.0f};
            s1 = s;
        } else {
            const float t1 = a > 0.0f ? std::min((0.3f * vb - s) / a, tau) : 0.0f;
            const float e = s * t1 + 0.5f * a * t1 * t1 + std::max(0.0f, tau - t1) * 0.3f * vb;
            r1 = Vec4{p.x + u.x * e, 0.0f, p.z + u.z * e, 1.0f};
            s1 = s + a * t1;
        }
        const Pitch* pitch = Pitch::Instance();
        // The onside correction may move r1. When it reports a change he also loses his built-up
        // speed for the flight phase.
        if (CrossGroundDistance(r1, p) > 0.1f && (pitch == nullptr || pitch->Contains(r1, 0, 0.0f))) {
            if (KeepOnside(r1, p, him) != 0) {
                s1 = 0.0f;
            }
        }
    }
    const float T = travelTime;
    // He accelerates to his sprint speed and holds it for the rest of the flight. From 2 m/s to 8
    // m/s at 4 m/s² in a 2 s flight, he needs 1.5 s for 7.5 m and adds 4 m, 11.5 m in all before
    // the extra 0.35 m below.
    const float t2 = a > 0.0f ? std::clamp((vt - s1) / a, 0.0f, std::max(T, 0.0f)) : 0.0f;
    float e = s1 * t2 + 0.5f * a * t2 * t2 + std::max(0.0f, T - t2) * vt;
    const AiGame* game = gAiGame;
    if (game == nullptr || game->GetGameStateId() != AiClassId::GSTHROWIN) {
        e += 0.35f;
    }
    if (const Pitch* pitch = Pitch::Instance()) {
        // u has unit length, so the time to leave the pitch equals a distance in metres and can be
        // compared with e.
        e = std::min(e, pitch->TimeToLeaveWithMargin(r1, u, 1.0f));
    }
    return Vec4{r1.x + u.x * e, 0.0f, r1.z + u.z * e, 1.0f};
}

// Each meeting point lies on the line from a goal point G through the candidate, at a distance
// from G kept between r1 and r2. Those bounds only tighten, and a candidate is dropped once they
// would meet, which also keeps the bounds of each clamp in order. out is written only when a
// receiver is found.
AiPlayer* PaCross::TargetSearch(AiPlayer* const* candidates, int count, const float window[2],
                                const float targetWindow[2], Vec4& out) const
{
    const Pitch* pitch = Pitch::Instance();
    const float mouth = pitch != nullptr && pitch->goalMouth.halfGoalWidth > 0.0f ? pitch->goalMouth.halfGoalWidth
                                                                                   : 3.66f;
    const float zMid = 0.5f * (window[0] + window[1]);
    Ray crossLine;
    const float h = CrossHeading(zMid);
    crossLine.Set(Vec4{contactPoint.x, 0.0f, contactPoint.z, 1.0f}, Vec4{std::cos(h), 0.0f, std::sin(h), 0.0f});
    AiPlayer* best = nullptr;
    float bestScore = 9e20f;
    for (int i = 0; i < count; ++i) {
        AiPlayer* him = candidates[i];
        const Vec4 P{him->position.x, 0.0f, him->position.z, 1.0f};
        const float zc = std::clamp(P.z, -mouth, mouth);
        // He heads for the goal line straight ahead of him, limited to the goal mouth, if both his
        // z and the limited one lie in the window; otherwise for the window's middle.
        const Vec4 G{goalLineX, 0.0f, Within(P.z, window) && Within(zc, window) ? zc : zMid, 1.0f};
        const float L = CrossGroundDistance(P, G);
        if (L < targetWindow[0]) {
            continue;
        }
        float r1 = std::max(targetWindow[0], leastDistance);
        float r2 = std::max(targetWindow[1], leastDistance);
        Ray run;
        run.SetSegment(G, UnitGround(G, P), L);
        Vec4 x;
        // Where the cross line cuts his run, the target may not lie farther from goal than the
        // cut. 9e20 stands for no cut and leaves r2 as it is.
        const float e = Ray::IntersectLineWithSegment(crossLine, run, x) ? CrossGroundDistance(G, x) : 9e20f;
        if (e < r2) {
            if (e <= r1) {
                continue;
            }
            r2 = e;
        }
        const Vec4 back = UnitGround(G, P);
        float hh = std::clamp(0.5f * L, r1, r2);
        const Vec4 t0{G.x + back.x * hh, 0.0f, G.z + back.z * hh, 1.0f};
        const Vec4 reach = RunReach(him, t0);
        // f is the closest to goal he can get, counting 90% of his estimated run. With L = 20 and
        // bounds 6 to 11, a run of 12 m gives f = 9.2 and the 10 m target stands; a run of 10 m
        // gives 11 and drops him.
        const float f = L - 0.9f * CrossGroundDistance(P, reach);
        if (f > r1) {
            if (f >= r2) {
                continue;
            }
            r1 = f;
        }
        hh = std::clamp(hh, r1, r2);
        const Vec4 T{G.x + back.x * hh, 0.0f, G.z + back.z * hh, 1.0f};
        const Vec4 a = UnitGround(P, G);
        const Vec4 b = UnitGround(P, T);
        // T lies on the line through P and G, so the angle is about zero when he runs on towards
        // goal and half a turn when T is behind him. On equal scores the earlier candidate stays.
        const float score = std::fabs(AngleDifference(PlaneDirection(a.x, a.z), PlaneDirection(b.x, b.z)));
        if (score < bestScore) {
            bestScore = score;
            best = him;
            out = T;
        }
    }
    return best;
}

// The window and candidate count are recorded even when nobody is found.
AiPlayer* PaCross::SearchBand(const float window[2], const SearchBandLimits& band, Vec4& out)
{
    AiPlayer* candidates[kMaxCandidates];
    const int count = ReceiverCandidates(window, band.player, candidates);
    searchedWindow[0] = window[0];
    searchedWindow[1] = window[1];
    searchedCandidates = count;
    return TargetSearch(candidates, count, window, band.target, out);
}

// The windows are spans of z measured from the contact point towards the pass's side. From z = 30
// towards negative z, distances of 20 to 30 m give 10 to 0, which Order turns into 0 to 10.
// Without a receiver out is untouched, but travelTime and the searched values have changed.
AiPlayer* PaCross::FindTarget(Vec4& out)
{
    const float s = passDirection.z > 0.0f ? 1.0f : -1.0f;
    const float z0 = contactPoint.z;
    float low[2] = {z0 + s * targetRange[0], z0 + s * targetRange[1]};
    Order(low);
    searchedBand = -1;
    // The high band is tried only once SetUpBands has filled it; -9e20 marks values not yet set.
    if (highDistances[0] != -9e20f && highTimes[0] != -9e20f) {
        float high[2] = {z0 + s * highDistances[1], z0 + s * highDistances[0]};
        Order(high);
        travelTime = 0.5f * (highTimes[0] + highTimes[1]);
        if (AiPlayer* r = SearchBand(high, kHighBand, out)) {
            // The height also selects the curve row: TravelTime reads the high ball's times from 1
            // m upwards, so 2 m here and 0 m below keep band and flight time consistent.
            out.y = 2.0f;
            searchedBand = 0;
            return r;
        }
    }
    travelTime = 0.5f * (lowTimes[0] + lowTimes[1]);
    if (AiPlayer* r = SearchBand(low, kLowBand, out)) {
        out.y = 0.0f;
        searchedBand = 1;
        return r;
    }
    return nullptr;
}

int PaCross::MakePlayPlan(float time)
{
    (void)time;
    goalLineX = AttackedGoalLineX();
    receiverCheckTime = AiNow();
    // The search works on a copy, so launchTarget keeps its old value when no receiver is found.
    Vec4 target = launchTarget;
    AiPlayer* r = FindTarget(target);
    if (r == nullptr) {
        return 0;
    }
    launchTarget = target;
    TakeReceiver(r);
    return 1;
}

// Looks for a receiver afresh while the re-aim gate is open. If none is found the current one is
// released and 0 is returned; a closed gate changes nothing.
int PaCross::ReplanForReceiver(float time)
{
    if (!ReaimGateOpen()) {
        return 0;
    }
    goalLineX = AttackedGoalLineX();
    Vec4 target = launchTarget;
    AiPlayer* r = FindTarget(target);
    if (r != nullptr) {
        return ApplyNewTarget(target, r, nullptr, time);
    }
    ReleaseReceiver();
    receiverMode = 10;
    return 0;
}

// Without a game or ball the record is left untouched. Otherwise the contact point is refreshed to
// the ball's present position before the kick is prepared, since the launch starts there.
void PaCross::ComputeLaunch(BallLaunch& record)
{
    const AiGame* game = gAiGame;
    if (game == nullptr || game->ball == nullptr) {
        return;
    }
    contactPoint = game->GetBallPosition();
    PrepareKick();
    const float y = contactPoint.y;
    // A target from 1 cm below to 20 cm above the ball is levelled with it. With the ball at 0.11
    // m, a target at 0.2 m becomes 0.11 m, while one at 0 m or 2 m stays.
    if (launchTarget.y > y - 0.01f && launchTarget.y < y + 0.2f) {
        launchTarget.y = y;
    }
    PaPass::ComputeLaunch(record);
}

namespace {

// The cast is not checked at run time, so this class may only be created for an owner that is an
// AiCharacter.
AiObject* MakeCross(AiObject* owner) { return new PaCross(static_cast<AiCharacter*>(owner)); }

}  // namespace

// Must run before the registry is asked for a PACROSS, as this installs its factory.
void RegisterCrossClass() { AiClassRegistry::InstallFactory(AiClassId::PACROSS, MakeCross); }
