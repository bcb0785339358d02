// The aiming of a pass: the planning entries (from a direction, to a
// team-mate, to a point, a return pass), the play plan a pass follows, the
// plan-less target, the re-aiming at each receiver check, the corrections
// at the kick (final target, travel time, steering clear of players the
// ball would run into) and the skill-dependent error of the kick's aim.
#include "anim/ServerSidePlan.h"
#include "gamedata/MatchData.h"
#include "match/AiBall.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/AngleInterval.h"
#include "match/Pitch.h"
#include "match/PlayerAbilities.h"
#include "matchai/onball/BallUserBrain.h"
#include "matchai/onball/PaPass.h"
#include "matchai/onball/PassPlayPlan.h"
#include "matchai/onball/TeamPassTracker.h"
#include "matchai/team/GsStates.h"

#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.57079633f;
constexpr float kTwoPi = 6.28318531f;
constexpr float kDegree = 0.017453292f;
constexpr float kTouchLineTurn = 0.10471976f;  // 6 degrees
constexpr int kPassingAccuracy = 7;
constexpr int kPassingVision = 8;

// The result lies in [0, 2 pi). The last test matters because adding 2 pi to a tiny negative angle
// can round to 2 pi itself, which is folded back to 0.
float Heading(float x, float z)
{
    float a = std::atan2(z, x);
    if (a < 0.0f) {
        a += kTwoPi;
    }
    return a >= kTwoPi ? 0.0f : a;
}

// Heights are ignored, so a target in the air and its spot on the ground count as the same
// distance.
float GroundDistance(const Vec4& a, const Vec4& b)
{
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Two points at the same ground position give the +x axis instead of a division by zero, so
// callers get a unit vector in that case too.
Vec4 UnitGround(const Vec4& from, const Vec4& to)
{
    const float dx = to.x - from.x;
    const float dz = to.z - from.z;
    const float len = std::sqrt(dx * dx + dz * dz);
    return len > 0.0f ? Vec4{dx / len, 0.0f, dz / len, 0.0f} : Vec4{1.0f, 0.0f, 0.0f, 0.0f};
}

Vec4 AtHeading(float a) { return Vec4{std::cos(a), 0.0f, std::sin(a), 0.0f}; }

// The kick motion's fast arc tangent: x + c1 x|x| + c2 x|x|^2 for |x| <= 1,
// the complement for larger values.
float FastAtan(float x)
{
    // At x = 1 the polynomial gives 1 - 0.1438 - 0.0708 = 0.7854, a quarter of pi, so the two
    // branches meet there without a jump.
    constexpr float c1 = -0.1438055f;
    constexpr float c2 = -0.0707964f;
    auto core = [](float v) {
        const float a = std::fabs(v);
        return v + c1 * v * a + c2 * v * a * a;
    };
    if (std::fabs(x) <= 1.0f) {
        return core(x);
    }
    const float r = core(1.0f / std::fabs(x));
    return x > 0.0f ? kHalfPi - r : -(kHalfPi - r);
}

// Clamped to 0..3 because PlanToReceiver uses it as an index into kDirectionScatter.
int DifficultyLevel()
{
    const int level = gMatchData.m_Difficulty;
    return level < 0 ? 0 : (level > 3 ? 3 : level);
}

// A missing player or missing abilities count as an average 0.5, so the error formulas still work
// without a passer.
float Ability(const AiPlayer* player, int id)
{
    return player != nullptr && player->abilities != nullptr ? player->abilities->GetBase(id) : 0.5f;
}

Vec4 TargetingBallPosition()
{
    const AiGame* game = gAiGame;
    return game != nullptr ? game->GetBallPosition() : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}

// The current game state's restart spot while a restart runs.
bool SetPieceSpot(Vec4* out)
{
    // The spot is written only when the result is true. Callers pass an uninitialised Vec4 and
    // must not read it after false. The class test also has to come before the cast to GsSetPiece.
    const AiGame* game = gAiGame;
    if (game == nullptr || IsA(game->gameState, AiClassId::GSSETPIECE) == 0) {
        return false;
    }
    *out = static_cast<const GsSetPiece*>(game->gameState)->GetRestartSpot();
    return true;
}

// Gives null both for no plan and for a plan of another class; callers treat the two alike.
PassPlayPlan* AsPassPlan(PlayPlan* plan) { return dynamic_cast<PassPlayPlan*>(plan); }

}  // namespace

// The parameter is set up once, on the first call, and then shared by all players. Without
// abilities the value for the least skill is used.
float AirScatterFor(const AiPlayer* player)
{
    static const SkillParam scatter = [] {
        SkillParam p;
        p.Set(kPassingAccuracy, 1.0f, 2.0f, 0.0f, 1.0f);
        return p;
    }();
    return player != nullptr && player->abilities != nullptr ? scatter.Evaluate(*player->abilities)
                                                             : scatter.VarForMinSkill;
}

// ------------------------------------------------------------ small operations

float PaPass::LookAhead() const
{
    const AiPlayer* p = GetPasser();
    if (p == nullptr || p->ballUserBrain == nullptr) {
        return 0.0f;
    }
    // A focus time that has already passed counts as zero, so the look-ahead is never negative.
    const float t = p->ballUserBrain->mentalMap.timeToFocus;
    return t > 0.0f ? t : 0.0f;
}

// The first source that exists wins: the restart spot, then the kick point as it stands when there
// is no passer, then the brain's focus. An x of -9e20 marks a focus that is not set, and the
// passer's own position stands in for it.
Vec4 PaPass::PassOrigin() const
{
    Vec4 spot;
    if (SetPieceSpot(&spot)) {
        return spot;
    }
    const AiPlayer* p = GetPasser();
    if (p == nullptr) {
        return contactPoint;
    }
    if (p->ballUserBrain == nullptr || p->ballUserBrain->mentalMap.focus.x == -9e20f) {
        return p->position;
    }
    return p->ballUserBrain->mentalMap.focus;
}

// Differs from PassOrigin only for scripted kinds, which start from the passer's position and not
// from his focus. The planning entries call it before they refresh contactPoint; without a passer
// it therefore takes the kick point left from before.
void PaPass::SetReferencePoint()
{
    Vec4 spot;
    const AiPlayer* p = GetPasser();
    if (SetPieceSpot(&spot)) {
        referencePoint = spot;
    } else if ((oneTimeFlags & kScriptedKind) != 0 && p != nullptr) {
        referencePoint = p->position;
    } else {
        referencePoint = PassOrigin();
    }
}

// Reads leadPass, so SetLeadFlag has to run first, as it does in PlanPass. A passer without a pad
// on the lowest difficulty gets no plan, whatever the pass. Otherwise ground passes use one,
// crosses do not, and the remaining air passes only when they are lead passes.
bool PaPass::UsesPlayPlan() const
{
    const AiPlayer* p = GetPasser();
    if ((p == nullptr || p->pad == nullptr) && DifficultyLevel() == 0) {
        return false;
    }
    if (!IsAirPass()) {
        return true;
    }
    if (IsCross()) {
        return false;
    }
    return leadPass != 0;
}

// The flag is cleared first, so every early return leaves it off. It is set only when the tracked
// pass went to this passer and came from the man now being played to. With a null argument that
// man is the current receiver, who must therefore be chosen before the call.
void PaPass::MarkReturnPass(AiPlayer* from)
{
    passFlags &= ~kReturnPass;
    const AiPlayer* p = GetPasser();
    const TeamPassTracker* tracker = p != nullptr && p->team != nullptr ? p->team->passTracker : nullptr;
    if (tracker == nullptr || !tracker->IsTracking() || tracker->receiver != p) {
        return;
    }
    const AiPlayer* expected = from != nullptr ? from : receiver;
    if (expected != nullptr && tracker->passer == expected) {
        passFlags |= kReturnPass;
    }
}

// The direction has to be a unit vector: x above 0.75 then means within about 41 degrees of the
// attacking direction.
void PaPass::SetLeadFlag(const Vec4& direction, float power)
{
    const float ax = AttackSign();
    leadPass = GetClassId() == AiClassId::PAAIRPASS && kickKind == 2 && power < 0.5f && direction.x * ax > 0.75f ? 1 : 0;
}

void PaPass::TurnTowardsAttack(float& a, float m) const
{
    const float b = AttackSign() > 0.0f ? 0.0f : kPi;
    const AngleInterval range(WrapAnglePositive(a - m), WrapAnglePositive(a + m));
    if (range.Contains(b)) {
        a = b;
        return;
    }
    const float lo = range.start;
    const float hi = range.end;
    a = std::fabs(AngleDifference(lo, b)) < std::fabs(AngleDifference(hi, b)) ? lo : hi;
}

// Starts from the vision ability and loses a share once the pass leaves the aimed direction by
// more than 90 degrees: 0.5 at 135 degrees, 1 at 180. The result is not allowed below zero, and
// without an aimed direction nothing is taken off.
float PaPass::PassErrorFactor() const
{
    float e = Ability(GetPasser(), kPassingVision);
    if (aimDirection.x != -9e20f) {
        const float dot = passDirection.x * aimDirection.x + passDirection.z * aimDirection.z;
        // Rounding can push the dot product of two unit vectors just past 1, where acos has no
        // value, hence the clamp.
        const float angle = std::acos(dot > 1.0f ? 1.0f : (dot < -1.0f ? -1.0f : dot));
        if (angle > kHalfPi) {
            e -= (angle - kHalfPi) / kHalfPi;
        }
    }
    return e < 0.0f ? 0.0f : e;
}

// Has to run before PlanContact, which the planning entries observe, so that the contact is
// planned with the final flags and kind.
void PaPass::ApplyInterceptionKindRule()
{
    if ((oneTimeFlags & kSlowPrediction) != 0 && (oneTimeFlags & kBit31) == 0) {
        oneTimeFlags &= ~kStrict;
        interceptionKind = 4;
    }
}

// ------------------------------------------------------------ the plan-less target

void PaPass::ChooseTarget(Vec4& out, Vec4 direction)
{
    // Finds a distance along the direction without looking at any team-mate: the middle of the
    // range for air passes, DistanceForRange for the others. The distance is then cut back so that
    // the ball stays clear of the pitch edge. out is read as well as written, since a throw-in
    // keeps the height it holds.
    float range[2];
    float r;
    if (IsAirPass()) {
        RangeForDirection(direction, range);
        r = 0.5f * (range[0] + range[1]);
    } else {
        // An unset lower limit becomes 0; left at -9e20 it would make the least distance below
        // meaningless.
        range[0] = targetRange[0] != -9e20f ? targetRange[0] : 0.0f;
        range[1] = targetRange[1];
        r = DistanceForRange(targetRange);
    }
    const float h = AiBall::kRadius;
    if (IsThroughPass()) {
        float a = Heading(direction.x, direction.z);
        TurnTowardsAttack(a, aimSpread);
        direction = AtHeading(a);
    }
    const AiPlayer* p = GetPasser();
    // Set-piece takers and crosses take the distance as it is and skip the cut at the pitch edge.
    if ((p != nullptr && IsA(p->role, AiClassId::PRSETPIECETAKER) != 0) || IsCross()) {
        out = Vec4{contactPoint.x + direction.x * r, IsA(this, AiClassId::PATHROWIN) != 0 ? out.y : h,
                   contactPoint.z + direction.z * r, 1.0f};
        return;
    }
    // The edge test is made at k times the pass distance and the result divided by k again, which
    // leaves room for the ball to run on. With k = 1.6 and r = 20 the test reaches 32 m; an edge
    // met at 24 m shortens the pass to 15 m.
    const float k = IsAirPass() ? 2.1f + AiRandom::gFloats.Scaled(0.3f) : 1.6f + AiRandom::gFloats.Scaled(0.1f);
    const float reach = r * k;
    const float least = k * range[0];
    if (const Pitch* pitch = Pitch::Instance()) {
        // KeepInside works on a copy, because it may move the point it is given and contactPoint
        // has to stay where it is. Its answer decides between a margin of 0 and 1 for the edge
        // test.
        Vec4 inner = contactPoint;
        const float margin = pitch->KeepInside(inner, 1.0f) ? 0.0f : 1.0f;
        int edge = 1;
        // The direction is a unit vector, so the time to leave the pitch is also the distance and
        // can be compared with reach.
        float e = pitch->TimeToLeave(edge, contactPoint, direction, margin);
        if (e < reach) {
            const bool touchLine = edge == 1;
            const bool along = std::fabs(direction.x) > 0.7f;
            // Only a pass running mostly along the edge it would cross is turned. The 6 degrees
            // bring it closer to parallel: towards a touch line, (0.8, 0.6) at heading 36.9
            // degrees goes to 30.9, and (0.8, -0.6) at 323.1 goes to 329.1.
            if ((touchLine && along) || (!touchLine && !along)) {
                const float sign = direction.x * direction.z > 0.0f ? 1.0f : -1.0f;
                const float turn = (touchLine ? -kTouchLineTurn : kTouchLineTurn) * sign;
                direction = AtHeading(Heading(direction.x, direction.z) + turn);
            }
            // Measured again after a possible turn, since the old distance belongs to the old
            // direction.
            e = pitch->TimeToLeave(edge, contactPoint, direction, margin);
        }
        // The least distance is tested first, so it wins over the pitch edge: a pass is never cut
        // below its range, even when the edge is nearer.
        e = e < least ? least : (e > reach ? reach : e);
        r = k > 0.0f ? e / k : r;
    }
    out = Vec4{contactPoint.x + direction.x * r, h, contactPoint.z + direction.z * r, 1.0f};
}

// ------------------------------------------------------------ play plans

void PaPass::CreatePlayPlan()
{
    // Plans for a receiver who is already known. receiver, contactPoint and launchTarget must be
    // set before the call, because launchTarget is what remains or gets clamped when the plan has
    // no proposal. The pass height has to be set between Init and Build so that the build uses it.
    AiPlayer* p = GetPasser();
    PassPlayPlan* made = new PassPlayPlan(p != nullptr ? p->ballUserBrain : nullptr);
    if (made == nullptr) {
        return;
    }
    SetPlayPlan(made, true);
    float t = TimeToKick();
    // TimeToKick answers kLookAheadTime when it has no time of its own; the brain's focus time
    // then takes its place.
    if (t == kLookAheadTime) {
        t = LookAhead();
    }
    made->Init(receiver, this, t);
    made->SetPassHeightFromAction(GetClassId(), leadPass);
    made->Build();
    TakePlanTarget(1, t);
}

// Lets the brain find the receiver from the direction, unlike CreatePlayPlan: the subject of the
// brain's plan becomes the receiver. When the last step fails, the plan and the receiver are
// already set, and PlanPass clears both before it falls back to ChooseTarget.
int PaPass::MakePlayPlan(float time)
{
    AiPlayer* p = GetPasser();
    if (p == nullptr || p->ballUserBrain == nullptr) {
        return 0;
    }
    PassPlayPlan* made = p->ballUserBrain->PlanPass(passDirection, this, launchTarget, 3);
    if (made == nullptr) {
        return 0;
    }
    SetPlayPlan(made, true);
    TakeReceiver(made->subject);
    made->Init(receiver, this, time);
    made->Build();
    return TakePlanTarget(0, time);
}

// The first proposal wins. Without one, the old target is either kept or clamped by the plan, and
// the clamp needs an available subject. Returns 0 only when no target could be taken, leaving
// launchTarget as it was.
int PaPass::TakePlanTarget(int refresh, float time)
{
    (void)time;
    PassPlayPlan* plan = AsPassPlan(playPlan);
    if (plan == nullptr) {
        return 0;
    }
    if (const PlanProposal* first = plan->GetFirstProposal()) {
        launchTarget = first->targetPoint;
    } else {
        // While the touch is still ahead, or there is no kick motion, the old target must lie in
        // the saved reach to be kept. Once the touch has come it is kept without that test, as
        // long as a refresh was asked for and planWord is not 1.
        const bool ahead = this->plan == nullptr || TimeToTouch() > 0.0f;
        const bool keep = refresh != 0 && plan->planWord != 1 && (!ahead || plan->InSavedReach(launchTarget));
        if (!keep) {
            if (!plan->SubjectAvailable()) {
                return 0;
            }
            launchTarget = plan->ClampTarget(launchTarget);
        }
    }
    // The result can be ignored, because the point is left unchanged when the receiver cannot get
    // there first.
    if (IsThroughPass()) {
        plan->LeadPointFor(launchTarget);
    }
    return 1;
}

// The same choice as TakePlanTarget, but written to out, so that ApplyNewTarget can still compare
// it with the current launchTarget. Here the old target is kept only inside the saved reach,
// whatever the time to the touch. After a return of 0 out holds nothing usable.
int PaPass::TakeTargetFrom(Vec4& out, PlayPlan* from, int refresh, float time) const
{
    (void)time;
    PassPlayPlan* plan = AsPassPlan(from);
    if (plan == nullptr) {
        return 0;
    }
    if (const PlanProposal* first = plan->GetFirstProposal()) {
        out = first->targetPoint;
    } else if (refresh != 0 && plan->planWord != 1 && plan->InSavedReach(launchTarget)) {
        out = launchTarget;
    } else {
        if (!plan->SubjectAvailable()) {
            return 0;
        }
        out = plan->ClampTarget(launchTarget);
    }
    if (IsThroughPass()) {
        plan->LeadPointFor(out);
    }
    return 1;
}

// ------------------------------------------------------------ planning entries

int PaPass::PlanContact()
{
    // Takes one of three ways. With kRoleRecord only the flight time is worked out and no kick
    // motion is made; a passer without the ball plans how to reach it; the possessor gets a kick
    // motion at once.
    interceptionTag |= 1u;
    if ((oneTimeFlags & kRoleRecord) != 0) {
        FlightTimeFor(GroundDistance(contactPoint, launchTarget));
        return 1;
    }
    if ((oneTimeFlags & kNotPossessor) != 0) {
        return PlanBallContact(0) != 0 && plan != nullptr ? 1 : 0;
    }
    // The kick point moves to the ball on the ground here, so a pass direction worked out earlier
    // may no longer fit; PlanPass computes it again afterwards.
    contactPoint = TargetingBallPosition();
    contactPoint.y = 0.0f;
    return BuildKickMotion(0.0f);
}

// Plans from a direction alone: the old receiver is dropped and the brain may find a new one.
// kPlanned is cleared at the start and set only at the very end, so after a return of 0 the pass
// does not count as planned.
int PaPass::PlanPass(const Vec4& d, float power)
{
    Vec4 direction = d;
    if (GetClassId() == AiClassId::PADEFENSIVECLEARANCE) {
        direction = Vec4{AttackSign(), 0.0f, 0.0f, 0.0f};
    }
    // Must come before UsesPlayPlan, which lets an air pass have a plan only when leadPass is set.
    SetLeadFlag(direction, power);
    receiver = nullptr;
    passFlags &= ~kPlanned;
    passDirection = direction;
    aimDirection = direction;
    const AiPlayer* p = GetPasser();
    passerVector = p != nullptr ? p->facing : passerVector;
    SetReferencePoint();
    receiverCheckTime = AiNow();
    contactPoint = PassOrigin();
    SetAimSpread(power);
    float t = TimeToKick();
    if (t == kLookAheadTime) {
        t = LookAhead();
    }
    const bool wanted = UsesPlayPlan();
    if (wanted && MakePlayPlan(t) != 0) {
        receiverMode = 0;
        // The mode steers the later receiver checks. Through and lead passes that have a receiver
        // stay with him; the others get kModeLookAgain, which makes RefreshTarget ask the brain
        // for a receiver again.
        if (!(receiver != nullptr && (IsThroughPass() || leadPass != 0))) {
            receiverMode += kModeLookAgain;
        }
        if (!IsAirPass()) {
            receiverMode += 12;
        }
    } else {
        // Also clears what a failed MakePlayPlan has left behind, so no receiver stays attached to
        // a target chosen without him.
        SetPlayPlan(nullptr, false);
        receiver = nullptr;
        ChooseTarget(launchTarget, direction);
        receiverMode = wanted ? 10 : kModeReaim;
    }
    AiPlayer* passer = GetPasser();
    // An announced pass fails as a whole unless the tracker accepts its receiver. For the others
    // the return-pass mark is set only now, because it compares the tracker's passer with the
    // receiver just found.
    if (IsAnnounced()) {
        TeamPassTracker* tracker = passer != nullptr && passer->team != nullptr ? passer->team->passTracker : nullptr;
        if (receiver == nullptr || tracker == nullptr || !tracker->ShouldTrack(passer, receiver)) {
            return 0;
        }
    } else {
        MarkReturnPass(nullptr);
    }
    ApplyInterceptionKindRule();
    if (PlanContact() == 0) {
        return 0;
    }
    // PlanContact makes no kick motion for such a pass, so its target is refreshed straight away;
    // ReaimGateOpen lets it through without a motion.
    if (playPlan != nullptr && (oneTimeFlags & kRoleRecord) != 0) {
        RefreshTarget(1, t);
    }
    // Both ends may have moved since the direction was given, so it is taken again from the final
    // kick point to the final target.
    passDirection = UnitGround(contactPoint, launchTarget);
    passFlags |= kPlanned;
    return 1;
}

// Without pads on the team the work goes on to PlanToPoint for throw-ins and to PlanToReceiver for
// the rest. Only a team with pads plans here, straight at the team-mate's position and with him as
// the fixed receiver.
int PaPass::PlanToTeamMate(AiPlayer* mate, float power)
{
    if (!IsAnnounced()) {
        MarkReturnPass(mate);
    }
    receiverMode = 12;
    SetReferencePoint();
    receiverCheckTime = AiNow();
    contactPoint = PassOrigin();
    AiPlayer* passer = GetPasser();
    if (mate == nullptr) {
        return 0;
    }
    if (passer == nullptr || passer->team == nullptr || passer->team->HasPads() == 0) {
        if (IsA(this, AiClassId::PATHROWIN) != 0) {
            Vec4 point = mate->position;
            if (const Pitch* pitch = Pitch::Instance()) {
                pitch->KeepInside(point, 1.0f);
            }
            if (IsThroughPass() || leadPass != 0) {
                // The attacked goal's centre. On a 105 m pitch that is x = 52.5 or -52.5, and the
                // point moves 1.5 m towards it, ahead of the team-mate.
                const float goalX = AttackSign() * 0.5f * (Pitch::Instance() ? Pitch::Instance()->length : 105.0f);
                const Vec4 towards = UnitGround(point, Vec4{goalX, 0.0f, 0.0f, 1.0f});
                point.x += towards.x * 1.5f;
                point.z += towards.z * 1.5f;
            }
            return PlanToPoint(mate, point);
        }
        // The brain's options come with its decisions; until they hold a
        // target point, the receiver's position.
        return PlanToReceiver(mate, mate->position, power);
    }
    TakeReceiver(mate);
    // Has to be set before CreatePlayPlan, which falls back on this target when the plan makes no
    // proposal.
    launchTarget = mate->position;
    passDirection = UnitGround(contactPoint, launchTarget);
    if (IsAnnounced()) {
        TeamPassTracker* tracker = passer->team->passTracker;
        if (tracker == nullptr || !tracker->ShouldTrack(passer, mate)) {
            return 0;
        }
    }
    CreatePlayPlan();
    ApplyInterceptionKindRule();
    if (PlanContact() == 0) {
        return 0;
    }
    passFlags |= kPlanned;
    return 1;
}

// Through and ground passes use the team-mate only to get a direction and then go through
// PlanPass, which drops the receiver and lets the brain pick one; he may turn out to be someone
// else. Only air passes keep the given man and point.
int PaPass::PlanToReceiver(AiPlayer* mate, const Vec4& point, float power)
{
    if (!IsAnnounced()) {
        MarkReturnPass(mate);
    }
    const AiPlayer* passer = GetPasser();
    if (mate == nullptr || passer == nullptr) {
        return 0;
    }
    const float s = kDirectionScatter[DifficultyLevel()] * kDegree;
    if (IsThroughPass()) {
        const Vec4 u = UnitGround(passer->position, mate->position);
        float a = Heading(u.x, u.z);
        // The random part depends on the difficulty; the fixed 0.15 rad, about 8.6 degrees, lets
        // the heading turn towards the attack even when that part is zero.
        TurnTowardsAttack(a, AiRandom::gFloats.Scaled(s) + 0.15f);
        return PlanPass(AtHeading(a), power);
    }
    if (!IsAirPass()) {
        // Aims halfway between where the team-mate stands and the wanted point.
        const Vec4 mid{0.5f * (mate->position.x + point.x), 0.0f, 0.5f * (mate->position.z + point.z), 1.0f};
        const Vec4 u = UnitGround(passer->position, mid);
        // Subtracting s centres the draw on zero, so the error can fall to either side of the
        // line.
        const float turn = AiRandom::gFloats.Scaled(2.0f * s) - s;
        return PlanPass(AtHeading(Heading(u.x, u.z) + turn), power);
    }
    TakeReceiver(mate);
    SetReferencePoint();
    receiverCheckTime = AiNow();
    passFlags &= ~kPlanned;
    launchTarget = point;
    receiverMode = 12;
    contactPoint = PassOrigin();
    passDirection = UnitGround(contactPoint, launchTarget);
    passerVector = passer->facing;
    // The brain's best pass candidates say whether this is a lead pass;
    // until its options are weighed, it is not.
    leadPass = 0;
    if (!(kickKind == 2 && leadPass != 0)) {
        const float f = GroundDistance(contactPoint, launchTarget);
        const Vec4 u = passDirection;
        // The ground vector at right angles to the pass. The error is applied separately along and
        // across the line, with its own random draw for each.
        const Vec4 n{u.z, 0.0f, -u.x, 0.0f};
        const float a = AirScatterFor(passer);
        // The centred part grows with distance: at 30 m the factor is 0.05 * 30 = 1.5 m for each
        // unit of scatter. The first draw is not centred and only makes the pass longer.
        const float along = AiRandom::gFloats.Scaled(2.0f) + (AiRandom::gFloats.Scaled(2.0f * a) - a) * 0.05f * f;
        const float side = (AiRandom::gFloats.Scaled(2.0f * a) - a) * 0.05f * f;
        launchTarget.x += u.x * along + n.x * side;
        launchTarget.z += u.z * along + n.z * side;
    }
    if (IsAnnounced()) {
        TeamPassTracker* tracker = passer->team != nullptr ? passer->team->passTracker : nullptr;
        if (tracker == nullptr || !tracker->ShouldTrack(const_cast<AiPlayer*>(passer), mate)) {
            return 0;
        }
    }
    CreatePlayPlan();
    if (playPlan == nullptr) {
        return 0;
    }
    ApplyInterceptionKindRule();
    if (PlanContact() == 0) {
        return 0;
    }
    if ((oneTimeFlags & kNotPossessor) != 0) {
        CopyPlanVectors();
    }
    passFlags |= kPlanned;
    return 1;
}

// Plays to exactly the given point: no play plan is made, leadPass is switched off, and kModeFixed
// marks the target as final. The kick motion is built directly, without PlanContact.
int PaPass::PlanToPoint(AiPlayer* mate, const Vec4& point)
{
    TakeReceiver(mate);
    SetReferencePoint();
    launchTarget = point;
    contactPoint = PassOrigin();
    const AiPlayer* passer = GetPasser();
    if (passer != nullptr) {
        passerVector = passer->facing;
    }
    passDirection = UnitGround(contactPoint, launchTarget);
    leadPass = 0;
    if (BuildKickMotion(0.0f) == 0) {
        return 0;
    }
    receiverMode = kModeFixed;
    passFlags |= kPlanned;
    return 1;
}

// returnPlan sends the later refreshes through RefreshReturnPassTarget. The plan is given its
// target with Retarget and is not built, and leadPass has to be set before Init hands this action
// to the plan.
int PaPass::PlanReturnPass(AiPlayer* mate, const Vec4& point)
{
    returnPlan = 1;
    if (IsAirPass()) {
        leadPass = 1;
    }
    if (!IsAnnounced()) {
        MarkReturnPass(mate);
    }
    TakeReceiver(mate);
    SetReferencePoint();
    passFlags &= ~kPlanned;
    contactPoint = PassOrigin();
    const AiPlayer* passer = GetPasser();
    if (passer != nullptr) {
        passerVector = passer->facing;
    }
    receiverCheckTime = AiNow();
    PassPlayPlan* made = new PassPlayPlan(passer != nullptr ? passer->ballUserBrain : nullptr);
    if (made == nullptr) {
        return 0;
    }
    SetPlayPlan(made, true);
    made->Init(mate, this, -1.0f);
    made->Retarget(point, nullptr, 0.0f);
    launchTarget = made->GetTarget();
    // The plan can come back without a target; the requested point is then used as it is.
    if (launchTarget.x == kPlanUnset) {
        launchTarget = point;
    }
    passDirection = UnitGround(contactPoint, launchTarget);
    receiverMode = 12;
    ApplyInterceptionKindRule();
    if (PlanContact() == 0) {
        return 0;
    }
    passFlags |= kPlanned;
    return 1;
}

// For a pass without a receiver. ChooseTarget sets the target, and kModeReaim makes CheckReceiver
// choose it anew without a plan.
int PaPass::PlanInDirection(const Vec4& direction)
{
    receiver = nullptr;
    passFlags &= ~kPlanned;
    passDirection = direction;
    aimDirection = direction;
    SetReferencePoint();
    receiverMode = kModeReaim;
    receiverCheckTime = AiNow();
    contactPoint = PassOrigin();
    if (const AiPlayer* passer = GetPasser()) {
        passerVector = passer->facing;
    }
    ChooseTarget(launchTarget, direction);
    ApplyInterceptionKindRule();
    if (PlanContact() == 0) {
        return 0;
    }
    passFlags |= kPlanned;
    return 1;
}

// ------------------------------------------------------------ re-aiming

bool PaPass::ReaimGateOpen() const
{
    // A pass with kRoleRecord has no kick motion to disturb, so it can be re-aimed at once. The
    // others need a motion whose touch is still to come and whose flag 11 is not set.
    if ((oneTimeFlags & kRoleRecord) != 0) {
        return true;
    }
    return plan != nullptr && GetPlanAnswers().getFlag(plan, 11) == 0 && TimeToTouch() > 0.0f;
}

// Return passes marked by the tracker are left alone, and so are modes that neither look again nor
// follow a plan.
void PaPass::CheckReceiver(float time)
{
    if ((receiverMode & (kModeLookAgain | kModeFollowPlan)) == 0 || receiverMode < 0 || (passFlags & kReturnPass) != 0) {
        return;
    }
    // Apart from kick kind 2, a kick has its motion replaced at most once by these checks:
    // ApplyNewTarget sets kMotionReplaced, and from then on the check ends here.
    if (kickKind != 2 && (passFlags & kMotionReplaced) != 0) {
        return;
    }
    receiverCheckTime = AiNow();
    if ((receiverMode & kModeReaim) != 0) {
        ReaimWithoutPlan(time);
    } else if (returnPlan != 0) {
        RefreshReturnPassTarget(time);
    } else {
        RefreshTarget(1, time);
    }
}

// The result says whether there is a receiver afterwards, not whether the target moved. AfterKick
// relies on that when it hands out the receiver's role.
int PaPass::RefreshTarget(int force, float time)
{
    if (time == kLookAheadTime) {
        time = LookAhead();
    }
    if ((receiverMode & kModeLookAgain) != 0) {
        if ((passFlags & kReturnPass) != 0) {
            return 1;
        }
        ReplanForReceiver(time);
    } else if ((receiverMode & kModeFollowPlan) != 0 && receiver != nullptr) {
        RefreshPlanTarget(force, time);
    }
    return receiver != nullptr ? 1 : 0;
}

// Works on the plan the action already has and makes one only when it is missing. When no target
// can be taken, launchTarget and the receiver stay as they were.
int PaPass::RefreshPlanTarget(int force, float time)
{
    if (!ReaimGateOpen()) {
        return 0;
    }
    PassPlayPlan* made = AsPassPlan(playPlan);
    if (made == nullptr) {
        AiPlayer* p = GetPasser();
        made = new PassPlayPlan(p != nullptr ? p->ballUserBrain : nullptr);
        if (made == nullptr) {
            return 0;
        }
        SetPlayPlan(made, true);
        made->SetPassHeightFromAction(GetClassId(), leadPass);
    }
    made->Init(receiver, this, time);
    made->Build();
    Vec4 q;
    if (TakeTargetFrom(q, made, force, time) == 0) {
        return 0;
    }
    return ApplyNewTarget(q, made->subject, made, time);
}

int PaPass::ReplanForReceiver(float time)
{
    if (!ReaimGateOpen()) {
        return 0;
    }
    AiPlayer* p = GetPasser();
    PassPlayPlan* made = p != nullptr && p->ballUserBrain != nullptr
                             ? p->ballUserBrain->PlanPass(aimDirection.x != -9e20f ? aimDirection : passDirection,
                                                          this, launchTarget, 3)
                             : nullptr;
    if (made == nullptr) {
        ReleaseReceiver();
        SetPlayPlan(nullptr, false);
        receiverMode = 10;
        return 0;
    }
    made->Build();
    Vec4 q;
    // The old target may be kept only when the brain picks the same receiver again; for another
    // man it has to be taken anew.
    if (TakeTargetFrom(q, made, made->subject == receiver ? 1 : 0, time) == 0) {
        // The new plan has not been handed to the action yet, so it has to be freed here.
        delete made;
        return 0;
    }
    return ApplyNewTarget(q, made->subject, made, time);
}

int PaPass::RefreshReturnPassTarget(float time)
{
    PassPlayPlan* made = AsPassPlan(playPlan);
    if (made == nullptr) {
        return 0;
    }
    if (time == kLookAheadTime) {
        time = LookAhead();
    }
    // With the gate closed the old target stands and counts as success, which keeps AfterKick from
    // going on to RefreshTarget. Only a missing plan gives 0 at this point.
    if (!ReaimGateOpen()) {
        return 1;
    }
    made->Init(receiver, this, time);
    const Vec4 offset = receiver != nullptr ? Vec4{launchTarget.x - receiver->position.x, 0.0f,
                                                   launchTarget.z - receiver->position.z, 0.0f}
                                            : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    made->Retarget(offset, nullptr, time);
    Vec4 q = made->GetTarget();
    if (q.x == kPlanUnset) {
        q = launchTarget;
    }
    return ApplyNewTarget(q, made->subject, made, time);
}

void PaPass::ReaimWithoutPlan(float time)
{
    if (!ReaimGateOpen()) {
        return;
    }
    // Starts from the present target because ChooseTarget keeps the height of a throw-in.
    Vec4 q = launchTarget;
    ChooseTarget(q, aimDirection.x != -9e20f ? aimDirection : passDirection);
    // Passing null for both the receiver and the plan means that a receiver still attached is
    // released once the target is accepted.
    ApplyNewTarget(q, nullptr, nullptr, time);
}

// Works as a whole or not at all: if the new kick motion cannot start, the target, receiver and
// play plan stay as they were, and a plan p that the action does not already hold is deleted. The
// caller must not use p after a return of 0.
int PaPass::ApplyNewTarget(const Vec4& q, AiPlayer* r, PlayPlan* p, float time)
{
    // A target that moved 0.5 m or less is taken over without touching the running kick motion.
    if (GroundDistance(q, launchTarget) > 0.5f && plan != nullptr) {
        // A new kick motion when the new direction leaves the kick's arc
        // (this motion engine reports no arc: any new direction does).
        Plan* copy = Plan::Create();
        bool valid = false;
        if (copy != nullptr) {
            // Only parameters present in the old motion are copied, so those not set there stay
            // unset in the new one.
            for (int id = 0; id < Plan::kParamCount; ++id) {
                int value = 0;
                if (plan->GetParam(id, &value)) {
                    copy->SetParam(id, value);
                }
            }
            copy->owner = plan->owner;
            copy->destination = plan->destination;
            copy->kickTarget = q;
            copy->SetPresent(Plan::kPresentKickTarget);
            // kLookAheadTime stands for an unknown time; no contact time is set then.
            if (time < kLookAheadTime) {
                copy->contactTime = AiNow() + time;
                copy->SetPresent(Plan::kPresentContactTime);
            }
            // This reference keeps the copy alive through Start. It is given back on both ways
            // out: in the failure branch, or after SetPlan has taken the motion over.
            copy->AddRef();
            valid = copy->Start();
        }
        if (!valid) {
            if (copy != nullptr) {
                copy->Release();
            }
            if (p != nullptr && p != playPlan) {
                delete p;
            }
            return 0;
        }
        SetPlan(copy);
        copy->Release();
        SubmitPlan();
        passFlags |= kMotionReplaced;
    }
    if (!IsCross() && p != playPlan) {
        SetPlayPlan(p, p != nullptr);
    }
    launchTarget = q;
    // The old receiver is released before the new one is taken. When the receiver stays the same,
    // neither step runs.
    if (receiver != nullptr && receiver != r) {
        ReleaseReceiver();
    }
    if (receiver == nullptr && r != nullptr) {
        TakeReceiver(r);
    }
    return 1;
}

// ------------------------------------------------------------ at the kick

void PaPass::AfterKick()
{
    // Fixes the final target in steps that build on one another: refresh, receiver's role and run,
    // a target without a receiver, stopping short, the distance limits, and last the own area at a
    // goal kick. The distance limits therefore also apply to a target that was pulled back.
    if ((oneTimeFlags & (kNoContact | kTimed)) != 0) {
        return;
    }
    int ok = 0;
    if (returnPlan != 0) {
        ok = RefreshReturnPassTarget(0.0f);
    }
    // Runs for ordinary passes and also for a return pass whose play plan is gone or whose refresh
    // failed.
    if (ok == 0) {
        ok = RefreshTarget(1, 0.0f);
    }
    if (ok != 0 && CanGiveReceiverRole() && IsOpenPlay()) {
        GiveReceiverRole();
    }
    if (IsReceiverValid()) {
        UpdateReceiverRun(0.0f);
    }
    const Vec4 ball = TargetingBallPosition();
    // The receiver was given up, so the ball goes into space: from the ball's present position,
    // along the direction first aimed at.
    if (receiver == nullptr && (passFlags & kReceiverReleased) != 0 && plan != nullptr) {
        const Vec4 d = aimDirection.x != -9e20f ? aimDirection : passDirection;
        float a = Heading(d.x, d.z);
        if (IsThroughPass()) {
            TurnTowardsAttack(a, aimSpread);
        }
        float range[2];
        RangeForDirection(d, range);
        const float r = IsAirPass() ? 0.5f * (range[0] + range[1]) : DistanceForRange(targetRange);
        launchTarget = Vec4{ball.x + std::cos(a) * r, launchTarget.y, ball.z + std::sin(a) * r, 1.0f};
    }
    // Moves the target 1.5 m back towards the kick point, so the ball comes up short of the
    // receiver's spot.
    if (receiver != nullptr && StopsShort()) {
        const Vec4 back = UnitGround(launchTarget, contactPoint);
        launchTarget.x += back.x * 1.5f;
        launchTarget.z += back.z * 1.5f;
    }
    if (!IsCross() && GetClassId() != AiClassId::PADEFENSIVECLEARANCE && targetRange[0] != -9e20f) {
        const float f = GroundDistance(contactPoint, launchTarget);
        if (f > targetRange[1] && f > 0.0f) {
            const Vec4 u = UnitGround(contactPoint, launchTarget);
            launchTarget.x = contactPoint.x + u.x * targetRange[1];
            launchTarget.z = contactPoint.z + u.z * targetRange[1];
        } else if (f < targetRange[0]) {
            // Along the line from the reference point through the target to
            // the circle of the least distance, the far crossing.
            const Vec4 from = referencePoint.x != -9e20f ? referencePoint : contactPoint;
            const Vec4 u = UnitGround(from, launchTarget);
            const float ox = from.x - contactPoint.x;
            const float oz = from.z - contactPoint.z;
            // Solves for the distance s from the reference point at which the line meets the
            // circle. With the kick point at 0, the reference at x = -3, the target at x = 2 and a
            // least distance of 5: b = -3, c = -16, disc = 25 and s = 8, so the target moves to x
            // = 5. A negative disc means the line misses the circle, and the target stays.
            const float b = ox * u.x + oz * u.z;
            const float c = ox * ox + oz * oz - targetRange[0] * targetRange[0];
            const float disc = b * b - c;
            if (disc >= 0.0f) {
                const float s = -b + std::sqrt(disc);
                launchTarget.x = from.x + u.x * s;
                launchTarget.z = from.z + u.z * s;
            }
        }
    }
    const AiGame* game = gAiGame;
    const AiPlayer* passer = GetPasser();
    if (game != nullptr && game->GetGameStateId() == AiClassId::GSGOALKICK && passer != nullptr &&
        passer->team != nullptr) {
        if (const PitchPenaltyArea* area = passer->team->GetOwnGoalPoint()) {
            PushOutOfArea(*area, contactPoint, launchTarget);
        }
    }
}

// A line parallel to the pass is skipped to avoid dividing by zero, and crossings behind the start
// do not count. From (0, 0) along (0.6, 0.8), a front line at x = 10 is met after 16.7 m and a
// side line at z = 20 after 25 m; the target goes to 17.7 m, about (10.6, 14.1). Without a
// crossing it stays.
void PaPass::PushOutOfArea(const PitchPenaltyArea& area, const Vec4& from, Vec4& target)
{
    if (!area.Contains(target, 0, 0.0f)) {
        return;
    }
    const Vec4 u = UnitGround(from, target);
    // Crossings with the front line and the side lines, the nearer beyond
    // the point, then 1 m further.
    float best = 9e20f;
    if (u.x != 0.0f) {
        const float s = (area.frontLineX - from.x) / u.x;
        if (s > 0.0f) {
            best = s;
        }
    }
    if (u.z != 0.0f) {
        const float half = std::fabs(area.halfWidth);
        for (const float side : {half, -half}) {
            const float s = (side - from.z) / u.z;
            if (s > 0.0f && s < best) {
                best = s;
            }
        }
    }
    if (best == 9e20f) {
        return;
    }
    target.x = from.x + u.x * (best + 1.0f);
    target.z = from.z + u.z * (best + 1.0f);
}

void PaPass::ReceiverArrivalTime()
{
    // -1 means the arrival time is not known; it stays so without a receiver, without a motion for
    // him, or without a speed.
    minTravelTime = -1.0f;
    if (receiver == nullptr || receiver->motionPlan == nullptr) {
        return;
    }
    Plan* run = receiver->motionPlan;
    // The receiver's own motion is pointed at the target first, so that the time asked for belongs
    // to this target.
    run->destination = launchTarget;
    float t = -1.0f;
    if (!GetPlanAnswers().getFloat(run, 7, &t)) {
        // This motion engine estimates none: the straight run at top speed.
        const float top = receiver->runSpeed + receiver->sprintBonus;
        t = top > 0.0f ? GroundDistance(receiver->position, launchTarget) / top : -1.0f;
    }
    if (t < 0.0f) {
        return;
    }
    minTravelTime = t;
    // A pass that is not played ahead of the receiver gets 0.2 s more: 12 m at 8 m/s makes 1.5 s,
    // and 1.7 s is stored.
    if (!(IsThroughPass() || leadPass != 0 || returnPlan != 0)) {
        minTravelTime += 0.2f;
    }
}

void PaPass::SetTravelTime()
{
    const float f = GroundDistance(contactPoint, launchTarget);
    // The receiver's time is renewed before GetTravelTime is asked, so it matches the present
    // launchTarget. Other kinds of pass leave it untouched.
    if (IsA(this, AiClassId::PAGROUNDPASS) != 0) {
        ReceiverArrivalTime();
    }
    travelTime = GetTravelTime(f);
}

// Turns the target around the ball when players would stand in its way within the first half
// second. It needs a positive travelTime, so SetTravelTime has to run first. Set pieces and
// throw-ins are not steered.
void PaPass::SteerClear()
{
    if (IsA(this, AiClassId::PASETPIECEAIRPASS) != 0 || IsA(this, AiClassId::PASETPIECEGROUNDPASS) != 0 ||
        IsA(this, AiClassId::PATHROWIN) != 0 || travelTime <= 0.0f) {
        return;
    }
    const AiPlayer* passer = GetPasser();
    if (passer == nullptr || passer->team == nullptr) {
        return;
    }
    Vec4 b = TargetingBallPosition();
    b.y = 0.0f;
    float a = Heading(launchTarget.x - b.x, launchTarget.z - b.z);
    // This motion engine reports no kick arc: the whole circle.
    AngleInterval arc = kickArc;
    bool steered = false;
    if (!arc.IsFull() && !arc.Contains(a)) {
        a = arc.ClampInside(a, 0.0f);
        steered = true;
    }
    const Vec4 u = AtHeading(a);
    AngleIntervalSet blocked;
    if (!arc.IsFull()) {
        // Everything outside the kick's arc, from its end round to its start, counts as blocked,
        // so the free gaps found later lie inside the arc.
        blocked.AddMerged(AngleInterval(arc.end, arc.start), true, 0.0f);
    }
    AngleInterval widened = arc;
    widened.Widen(0.1f);
    const float f = GroundDistance(b, launchTarget);
    // The ball is reckoned at 1.7 times its average speed for this early stretch: 20 m in 2 s
    // gives 17 m/s.
    const float speed = 1.7f * f / travelTime;
    float highFrom = 9e20f;
    float highTo = -9e20f;
    if (IsAirPass()) {
        // 4.905 t (T - t) = 2: the times the ball is 2 m up.
        const float T = travelTime;
        // The square root needs a flight of at least about 1.28 s; a shorter one never gets 2 m
        // up, and the empty range from 9e20 to -9e20 stays. For 30 m in 2 s the ball is above 2 m
        // between about 3.5 m and 26.5 m.
        const float disc = T * T - 4.0f * 2.0f / 4.905f;
        if (disc >= 0.0f) {
            const float r = std::sqrt(disc);
            highFrom = f / T * 0.5f * (T - r);
            highTo = f / T * 0.5f * (T + r);
        }
    }
    for (const AiTeam* team : {passer->team, passer->team->GetOpponents()}) {
        if (team == nullptr) {
            continue;
        }
        for (const AiPlayer* other : team->players) {
            if (other == passer || other == receiver) {
                continue;
            }
            const Vec4 w = other->velocity;
            const float along = (other->position.x - b.x) * u.x + (other->position.z - b.z) * u.z;
            const float vAlong = w.x * u.x + w.z * u.z;
            // A player moving along the line as fast as the ball is never caught up, and the
            // division below would be by zero.
            if (vAlong == speed) {
                continue;
            }
            // The time at which ball and player are level along the line. At 17 m/s, a player 6 m
            // ahead running away at 2 m/s is reached after 0.4 s and counts; one 9 m ahead takes
            // 0.6 s and does not.
            const float t = along / (speed - vAlong);
            if (!(t > 0.0f && t <= 0.5f)) {
                continue;
            }
            const Vec4 m{other->position.x + w.x * t, 0.0f, other->position.z + w.z * t, 1.0f};
            const float d = GroundDistance(b, m);
            const float phi = Heading(m.x - b.x, m.z - b.z);
            const float off = std::fabs(u.x * (m.z - b.z) - u.z * (m.x - b.x));
            // A player is left out only when he is both more than 1 m off the line and outside the
            // widened arc. One inside the arc still has to be blocked, or the pass could be turned
            // into him.
            if (off > 1.0f && !widened.Contains(phi)) {
                continue;
            }
            // The ball passes over players in the stretch where it is more than 2 m up.
            if (IsAirPass() && d >= highFrom && d <= highTo) {
                continue;
            }
            steered = true;
            // Blocks half a metre to each side of the player, which takes a wider angle the closer
            // he is: about 5.6 degrees each way at 5 m. A player on the ball itself blocks a
            // quarter turn each way.
            const float h = d > 0.0f ? FastAtan(0.5f / d) : kHalfPi;
            blocked.AddMerged(AngleInterval(WrapAnglePositive(phi - h), WrapAnglePositive(phi + h)), true, 0.0f);
        }
    }
    if (!steered) {
        return;
    }
    this->steered = 1;
    AngleIntervalSet free;
    free.AddGapsOf(blocked);
    const float a2 = free.NearestInside(a, 0.0f);
    // Measured from the target's real heading and not from a, which may already have been clamped
    // into the arc.
    const float turn = AngleDifference(a2, Heading(launchTarget.x - b.x, launchTarget.z - b.z));
    steerTurn = turn;
    const float c = std::cos(turn);
    const float s = std::sin(turn);
    const float dx = launchTarget.x - b.x;
    const float dz = launchTarget.z - b.z;
    // A pure rotation around the ball: the distance stays the same, so the travel time worked out
    // before still fits.
    launchTarget.x = b.x + dx * c - dz * s;
    launchTarget.z = b.z + dx * s + dz * c;
}

// ------------------------------------------------------------ the kick's aim

Vec4 PaPass::LaunchVelocity() const
{
    const Vec4 ball = TargetingBallPosition();
    const float L = GroundDistance(ball, launchTarget);
    // Without a travel time one second is assumed, which avoids dividing by zero.
    const float T = travelTime > 0.0f ? travelTime : 1.0f;
    const float speed = L / T;
    Vec4 dir = UnitGround(ball, launchTarget);
    if (IsAirPass() && L > 0.0f) {
        // Over level ground the rise must be 4.905 T per second against L / T forwards, so the
        // tangent is 4.905 T * T / L. For 30 m in 2 s that is 0.654, about 33 degrees.
        const float theta = FastAtan(4.905f * T * T / L);
        dir = Vec4{dir.x * std::cos(theta), std::sin(theta), dir.z * std::cos(theta), 0.0f};
    }
    return Vec4{dir.x * speed, dir.y * speed, dir.z * speed, 0.0f};
}

void PaPass::PrepareKick()
{
    const Vec4 v = LaunchVelocity();
    // The speed is taken from the exact launch velocity, before the error is applied; PerturbAim
    // changes only aimPoint. launchTarget and travelTime have to be final by now.
    kickSpeed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    PerturbAim(v);
}

// aimPoint is treated as a point around the launch velocity g, in the same units. Its offset from
// g is first capped and then scaled at random, so an aim that equals g stays exact.
void PaPass::PerturbAim(const Vec4& g)
{
    const float A = Ability(GetPasser(), kPassingAccuracy);
    float m;
    if (kickKind == 0 || kickKind == 5) {
        m = 0.1f;
    } else if (IsCross()) {
        m = 1.2f;
    } else if (IsAirPass()) {
        m = 1.0f;
    } else if (IsA(this, AiClassId::PAGROUNDPASS) != 0) {
        m = 1.2f;
    } else {
        m = 0.0f;
    }
    m *= A;
    Vec4 e{aimPoint.x - g.x, aimPoint.y - g.y, aimPoint.z - g.z, 0.0f};
    const float len = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
    // Shortens the offset to length m but keeps its direction. With m = 0 it vanishes and the aim
    // becomes g itself.
    if (len > m && len > 0.0f) {
        e = Vec4{e.x * m / len, e.y * m / len, e.z * m / len, 0.0f};
    }
    // The random scaling shrinks as accuracy grows: at A = 0.5 the factor lies within 0.15 of 1,
    // and at A = 1 it is exactly 1.
    const float k = 1.0f + (1.0f - A) * (AiRandom::gFloats.Scaled(0.6f) - 0.3f);
    aimPoint = Vec4{g.x + e.x * k, g.y + e.y * k, g.z + e.z * k, 1.0f};
    // A height range whose lower end is above its upper end means no limit.
    if (kickKind != 0 && kickKind != 5 && kickKind != 22 && aimHeightRange[0] <= aimHeightRange[1]) {
        bool clamped = false;
        if (aimPoint.y > aimHeightRange[1]) {
            aimPoint.y = aimHeightRange[1];
            clamped = true;
        } else if (aimPoint.y < aimHeightRange[0]) {
            aimPoint.y = aimHeightRange[0];
            clamped = true;
        }
        if (clamped && aimPoint.y == 0.0f) {
            aimPoint.x = 0.0f;
        }
    }
}
