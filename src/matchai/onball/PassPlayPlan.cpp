/*
 * Works out where one player, the subject, can meet a pass, and proposes target points for it. A
 * plan starts from a pass action or, without one, from the ball user's brain, which sets the kick
 * point, the ranges and the look-ahead time. Build then narrows the subject's reach circle by
 * range, direction and pitch, takes snapshots, adds the shadows of other players and makes
 * proposals from what is left. Refresh repeats the narrowing without players or proposals. The
 * steps share reach, blocked and openAngles and depend on their order. The set-piece plan splits
 * the work: narrowing on retarget, players and proposals in Build.
 */
#include "matchai/onball/PassPlayPlan.h"

#include "match/AiBall.h"
#include "match/AiGame.h"
#include "match/AiBehaviourBases.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/Pitch.h"
#include "match/PlayerAbilities.h"
#include "matchai/onball/BallUserBrain.h"
#include "matchai/onball/PaAirPass.h"
#include "matchai/onball/PaGroundPass.h"
#include "matchai/onball/PaPass.h"
#include "matchai/team/openplay/SectorCircleSearch.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kAimHalfWindow = 0.87266f;  // 50 degrees
// SetAim compares against this with ==, so a half width must be exactly this float to leave the
// arcs full.
constexpr float kNoLimit = 3.1415925f;

// The module's distance ranges (metres).
constexpr float kThroughRange[2] = {7.5f, 35.0f};
constexpr float kGroundRange[2] = {7.0f, 27.0f};
constexpr float kEitherRange[2] = {7.0f, 35.0f};
constexpr float kLoftedCloseRange[2] = {5.0f, 17.0f};
constexpr float kLoftedActingRange[2] = {12.625f, 70.0f};
constexpr float kLoftedRange[2] = {5.0f, 70.0f};

float Length3(const Vec4& a, const Vec4& b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

Vec4 Flat(Vec4 p)
{
    p.y = 0.0f;
    return p;
}

// False without a running game, so callers then fall through to their open-play branch.
bool InSetPiece()
{
    return gAiGame != nullptr && IsA(gAiGame->GetGameStateClass(), AiClassId::GSSETPIECE) != 0;
}

// Falls back to the pitch origin when there is no game or no ball.
Vec4 BallPosition()
{
    return gAiGame != nullptr && gAiGame->ball != nullptr ? gAiGame->ball->GetPosition() : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}

bool InPlayArea(const Vec4& p)
{
    const Pitch* pitch = Pitch::Instance();
    return pitch != nullptr && pitch->Contains(p, 0, 0.0f);
}

// Pulls p back along the line from `from` to where it leaves the field
// shrunk by the margin.
void ClipAlong(const Vec4& from, Vec4& p, float margin)
{
    // The vector handed to TimeToLeaveWithMargin spans the whole way to p, so t is a fraction of
    // that way. From x = 40 to x = 60 with the shrunk field ending at 51.5, t is 0.575 and p moves
    // back to 51.5. At t of 1 or more, p is already inside and stays.
    const Pitch* pitch = Pitch::Instance();
    if (pitch == nullptr) {
        return;
    }
    const Vec4 v{p.x - from.x, 0.0f, p.z - from.z, 0.0f};
    const float t = pitch->TimeToLeaveWithMargin(from, v, margin);
    if (t < 1.0f) {
        p.x = from.x + v.x * t;
        p.z = from.z + v.z * t;
    }
}

void KeepInField(Vec4& p, float margin)
{
    if (const Pitch* pitch = Pitch::Instance()) {
        pitch->KeepInside(p, margin);
    }
}

}  // namespace

SkillParam PassPlayPlan::ms_ReactionTime = [] {
    SkillParam p;
    p.Set(16, 0.1f, 0.3f, 0.0f, 1.0f);
    return p;
}();

PassPlayPlan::PassPlayPlan(BallUserBrain* owner) : brain(owner) {}

// ---------------------------------------------------------------- start

const AiPlayer* PassPlayPlan::Passer() const
{
    // The brain's player takes precedence over the action's passer; with neither the result is
    // null, which callers have to check.
    if (brain != nullptr) {
        return brain->player;
    }
    return passAction != nullptr ? passAction->GetPasser() : nullptr;
}

const AiPlayer* PassPlayPlan::GetKicker() const { return Passer(); }

// Factor that makes a gain in x positive towards the attacked goal. It uses the passer's team, the
// subject's if there is no passer, and 1 if no team is known.
float PassPlayPlan::AttackSign() const
{
    const AiPlayer* p = Passer() != nullptr ? Passer() : subject;
    return p != nullptr && p->team != nullptr ? -p->team->GetEndSign() : 1.0f;
}

bool PassPlayPlan::ServesThroughPass() const
{
    return passAction != nullptr && IsA(passAction, AiClassId::PATHROUGHGROUNDPASS) != 0;
}

// Chooses how FirstWindowCut narrows the plan. Through passes, lead passes and passes with a
// return plan block arcs by rays; the others replace the reach circle.
bool PassPlayPlan::UsesRayCut() const
{
    return passAction != nullptr && (ServesThroughPass() || passAction->leadPass != 0 || passAction->returnPlan != 0);
}

void PassPlayPlan::Init(AiPlayer* player, PaPass* action, float value)
{
    passAction = action;
    StartFor(player, IsA(action, AiClassId::PAGROUNDPASS) != 0 ? 0 : 1, value);
}

// The aim must be set after Init, because Init reopens both arcs to the full circle. Stops after
// Refresh, so the cuts and snapshots are current but no proposals are made.
void PassPlayPlan::Evaluate(AiPlayer* player, PaPass* action, float value, const Vec4& aimDirection,
                            float aimHalfWidth)
{
    Init(player, action, value);
    SetAim(aimDirection, aimHalfWidth);
    if (action != nullptr) {
        ComputeTravelTime();
        Refresh();
    }
}

// Takes the action's reference point, else the ball in a set piece, else the passer's position;
// with none of them the old point stays. Also reopens allowedArc, so a direction limit has to be
// set afterwards.
void PassPlayPlan::SetKickPoint()
{
    if (passAction != nullptr) {
        kickPoint = passAction->referencePoint;
    } else if (InSetPiece()) {
        kickPoint = BallPosition();
    } else if (const AiPlayer* p = Passer()) {
        kickPoint = p->position;
    }
    kickPoint.y = 0.0f;
    allowedArc = AngleInterval::Full();
}

void PassPlayPlan::StartFor(AiPlayer* player, int flag, float value)
{
    SetKickPoint();
    if (passAction != nullptr) {
        aimRange[0] = passAction->targetRange[0];
        aimRange[1] = passAction->targetRange[1];
        target = passAction->contactPoint;
    } else {
        // Without an action there is no aim range, so 0 to 9e20 lets every distance through.
        aimRange[0] = 0.0f;
        aimRange[1] = 9e20f;
        if (brain != nullptr) {
            target = brain->mentalMap.focus;
        }
    }
    target.y = 0.0f;
    aimWindow = AngleInterval::Full();
    Start(player, flag);
    SetLookAhead(value);
}

void PassPlayPlan::StartHook()
{
    // A range given by the action overrides the defaults below. Just its lower bound is tested, so
    // both bounds have to be filled in together.
    if (passAction != nullptr && passAction->targetRange[0] != kPlanUnset) {
        distanceRange[0] = passAction->targetRange[0];
        distanceRange[1] = passAction->targetRange[1];
        return;
    }
    const float* range = kEitherRange;
    // A pass along the ground gets 7.5 to 35 m in height mode 1, 7 to 27 m in mode 0 and 7 to 35 m
    // otherwise. For the rest a close opponent counts before canAct: 5 to 17 m with him near,
    // 12.625 to 70 m if the user can act, else 5 to 70 m.
    if (directPass == 0) {
        range = passHeightMode == 1 ? kThroughRange : passHeightMode == 0 ? kGroundRange : kEitherRange;
    } else if (brain != nullptr && brain->opponentClose != 0) {
        range = kLoftedCloseRange;
    } else if (brain != nullptr && brain->canAct != 0) {
        range = kLoftedActingRange;
    } else {
        range = kLoftedRange;
    }
    distanceRange[0] = range[0];
    distanceRange[1] = range[1];
}

void PassPlayPlan::SetAim(const Vec4& direction, float halfWidth)
{
    if (halfWidth == kNoLimit) {
        return;
    }
    // The two arcs have different apexes: allowedArc is seen from the kick point, aimWindow from
    // the target. A half width of 0.5 around heading 0 gives -0.5 to 0.5 for the first, while the
    // second has its fixed 50 degrees either side. A through pass keeps its aimWindow open.
    const float h = PlaneDirection(direction.x, direction.z);
    allowedArc = AngleInterval(AngleAdd(h, -halfWidth), AngleAdd(h, halfWidth));
    if (!ServesThroughPass()) {
        aimWindow = AngleInterval(AngleAdd(h, -kAimHalfWindow), AngleAdd(h, kAimHalfWindow));
    }
}

bool PassPlayPlan::PointsForward() const
{
    const AiPlayer* p = Passer();
    if (p == nullptr) {
        return false;
    }
    // Dot product of the line from target to subject with the line from the passer to the middle
    // of the attacked goal. A subject exactly square to that line gives 0 and does not count as
    // forward.
    const float gx = AttackedGoalX(p);
    const float ax = origin.x - target.x;
    const float az = origin.z - target.z;
    const float bx = gx - p->position.x;
    const float bz = -p->position.z;
    return ax * bx + az * bz > 0.0f;
}

// Height mode survives only if the flag is set and the subject lies forward; in the other cases it
// drops to 0.
void PassPlayPlan::TakeChance(int flag)
{
    if (flag == 0 || !PointsForward()) {
        passHeightMode = 0;
    }
}

void PassPlayPlan::SetLookAhead(float value)
{
    // The value -1 stands for the brain's time to the focus. Times below 0.2 s are replaced by the
    // passer's way to the ball at 13 m/s, but at least 0.2 s: 6.5 m away gives 0.5 s, 1 m away
    // gives 0.2 s.
    float t = value;
    if (value == -1.0f) {
        t = brain != nullptr ? brain->mentalMap.timeToFocus : 0.0f;
    }
    if (t < 0.2f) {
        const AiPlayer* p = Passer();
        const float d = p != nullptr ? PlanDistance(p->position, BallPosition()) : 0.0f;
        t = std::max(0.2f, d / 13.0f);
    }
    lookAhead = t;
}

void PassPlayPlan::Retarget(const Vec4& point, const Vec4* aimPoint, float value)
{
    bool noted = false;
    float heading = 0.0f;
    // A receiver who already has proposals keeps his running direction. The heading is taken
    // before Reset and Restart, while the old proposal counts can still be tested, and stored
    // after them so that neither call can disturb it.
    if (subject != nullptr && IsA(subject->role, AiClassId::PRRECEIVER) != 0 && (reachCount > 0 || leadCount > 0) &&
        aimPoint != nullptr) {
        heading = PlanHeading(subject->position, *aimPoint);
        noted = true;
    }
    Reset();
    Restart();
    if (noted) {
        fixedAngle = heading;
    }
    SetLookAhead(value);
    target = Flat(point);
}

// ---------------------------------------------------------------- reach

float PassPlayPlan::ReactionTime(const AiPlayer* player) const
{
    // Applies to the subject alone; everyone else gets 0. The cap at lookAhead keeps the
    // difference of lookAhead and reaction time, used by SetUpPlayerReach and MeetingPlace, from
    // going negative.
    if (player == nullptr || player != subject || player->abilities == nullptr) {
        return 0.0f;
    }
    const float t = std::max(0.0f, ms_ReactionTime.Evaluate(*player->abilities));
    return std::min(t, lookAhead);
}

void PassPlayPlan::SetUpPlayerReach(AiPlayer* player, const Vec4& position, const Vec4& v, float t, float f,
                                    ReachCircle& out)
{
    PlayPlan::SetUpPlayerReach(player, position, v, t, f, out);
    // Moves the finished circle on to where the player will be when the ball is played, assuming
    // he keeps his velocity. At 5 m/s with 0.5 s of look-ahead and 0.2 s of reaction it moves 1.5
    // m; for players other than the subject the full 0.5 s counts, so 2.5 m.
    const float ahead = lookAhead - ReactionTime(player);
    out.centre.x += v.x * ahead;
    out.centre.z += v.z * ahead;
}

void PassPlayPlan::Prepare(AiPlayer* player, Vec4& position, Vec4& v)
{
    // Plans with what the ball user remembers, not with the true state: position and velocity come
    // from his mental map when he knows the player. Without a brain, a team or a known entry the
    // base class supplies them.
    if (brain != nullptr && player->team != nullptr) {
        const int team = player->team->index & 1;
        const MentalMapEntry& e = brain->mentalMap.GetEntryValues(player->index, team);
        if (e.known != 0 && player->index >= 0 && player->index < MentalMap::kSlots) {
            position = brain->mentalMap.GetBelievedPosition(player->index, team);
            v = Vec4{e.vx, 0.0f, e.vz, 0.0f};
            return;
        }
    }
    PlayPlan::Prepare(player, position, v);
}

// The table is indexed by team 0 or 1 and player 0 to 10. Without a table, or for a player it has
// no slot for, the answer is yes, so nobody is dropped for lack of data.
bool PassPlayPlan::IsPlayerRelevant(const AiPlayer* player) const
{
    if (relevance == nullptr || player == nullptr || player->team == nullptr || player->index < 0 ||
        player->index >= 11) {
        return true;
    }
    return relevance[player->team->index & 1][player->index] != 0;
}

float PassPlayPlan::ReachScale(const AiPlayer* player) const
{
    const float base = PlayPlan::ReachScale(player);
    return passAction != nullptr && IsA(passAction, AiClassId::PAAIRPASS) != 0 ? 0.7f * base : base;
}

// ---------------------------------------------------------------- build

void PassPlayPlan::Build()
{
    ComputeTravelTime();
    UpdateSubjectReach();
    // Copied before the first cut, which may replace reach by a smaller circle; InSavedReach needs
    // the uncut one.
    savedReach = reach;
    FirstWindowCut(kickPoint, allowedArc, distanceRange);
    // The cut may have moved the centre of reach, and the angle is measured about that centre, so
    // it is taken afresh towards the action's launch target.
    if (FixedAngleSet() && passAction != nullptr) {
        fixedAngle = PlanHeading(reach.centre, passAction->launchTarget);
    }
    ApplyPassHeightMode();
    LimitToPitch(true);
    if (ServesThroughPass()) {
        ThroughBallStep();
    }
    CutByAllowedArc();
    // Taken before BuildCommon adds the shadows of players, so BestTarget and FallbackProposal can
    // work with the limits of range, direction and pitch alone.
    TakeSnapshots();
    BuildCommon();
}

void PassPlayPlan::Refresh()
{
    // Repeats the narrowing of Build for a running action, but without the travel time, which the
    // caller has to compute first, and without the pitch limit, players and proposals.
    if (passAction == nullptr) {
        return;
    }
    UpdateSubjectReach();
    savedReach = reach;
    FirstWindowCut(kickPoint, allowedArc, distanceRange);
    const AngleIntervalSet::Node* first = blocked.First();
    // When the first cut has blocked the whole circle, later cuts cannot open anything again. The
    // snapshots are still taken, so that readers see the blocked state and not an older one.
    if (first != nullptr && first->interval.IsFull()) {
        TakeSnapshots();
        return;
    }
    ApplyPassHeightMode();
    if (ServesThroughPass()) {
        ThroughBallStep();
    }
    CutByAllowedArc();
    TakeSnapshots();
}

void PassPlayPlan::BuildCommon()
{
    PrepareFromAction();
    ConsiderPlayers(false);
    if (OriginCovered()) {
        BlockAll();
    }
    ComputeShadowPoints();
    // From a kick point inside the reach circle there is no arc that spans the circle, and
    // PrepareFromAction leaves the sector at zero width, so lanes are computed just for a target
    // outside it.
    const bool seeLanes = reach.radius < travelDistance;
    if (seeLanes) {
        openAngles.Compute();
    }
    // LimitByPlayers can take arcs out of openAngles, so it runs after Compute and before
    // ApplyBlockedArcs reads the blocked lanes. ComputeFree follows both, as both add to blocked,
    // and the proposals need its result.
    LimitByPlayers();
    ApplyBlockedArcs();
    ComputeFree();
    if (seeLanes) {
        openAngles.Collect(0x7fffffff);
    }
    MakeProposals();
    FillProposalArcs();
}

void PassPlayPlan::PrepareFromAction()
{
    // Distances between which a ball in the air passes above players. Left at 0 to 0, it has every
    // player at a positive distance outside it, so BlockArc treats him as standing in the way.
    OpenAngleSet::Window window{0.0f, 0.0f};
    if (directPass == 1) {
        Vec4 from = target;
        // The start height is capped at the 2 m for which the crossings are sought, so the flight
        // does not begin above that height.
        from.y = std::min(BallPosition().y, 2.0f);
        float at[2];
        if (FlightArc::DistancesAtHeightForTime(from, reach.centre, travelTime, 2.0f, at)) {
            window = OpenAngleSet::Window{at[0], at[1]};
        }
    }
    AngleInterval sector(0.0f, 0.0f);
    if (travelDistance > reach.radius) {
        sector = CircleArcFrom(target, reach);
        sector.WidenUpTo(0.7853982f, kAiPi);
    }
    float t = 0.0f;
    if (directPass == 0) {
        t = PaGroundPass::FitTravelTime(0.5f, travelDistance, 0.0f);
    } else if (directPass == 1) {
        t = PaAirPass::LongPassTime(0.5f, travelDistance);
    }
    // Mean speed over the whole way: 20 m in 1.6 s gives 12.5 m/s. If no travel time could be
    // found, 15 m/s stands in and the division by zero is avoided.
    const float speed = t > 0.0f ? travelDistance / t : 15.0f;
    const OpenAngleView* view = brain != nullptr ? &brain->mentalMap : nullptr;
    openAngles.Setup(view, sector, window, subject != nullptr ? subject->index : -1, travelDistance, speed);
}

void PassPlayPlan::FirstWindowCut(const Vec4& point, const AngleInterval& window, const float range[2])
{
    // The same window is applied in one of two ways: as blocked arcs on the reach circle, or by
    // swapping the circle for one that fits the window.
    if (UsesRayCut()) {
        CutByWindowB(point, window, range);
    } else {
        CutByWindowA(point, window, range);
    }
}

void PassPlayPlan::CutByWindowA(const Vec4& point, const AngleInterval& window, const float range[2])
{
    const SectorCircleSearch::Circle disc{reach.centre, reach.radius};
    SectorCircleSearch search(disc, point, window.start, window.end, range[0], range[1], launchPoint);
    // The search looks for a circle within the old reach, the angle window and the distance range.
    // Finding none means no point can be used, so the whole circle is blocked.
    if (search.Run()) {
        reach.centre = search.GetBest().centre;
        reach.radius = search.GetBest().radius;
    } else {
        BlockAll();
    }
}

void PassPlayPlan::CutByWindowB(const Vec4& point, const AngleInterval& window, const float range[2])
{
    CutByRays(blocked, point, window);
    LimitToRange(blocked, point, range, reach, !UsesRayCut());
}

// Second cut, seen from the target instead of the kick point. Skipped without an action, where
// StartFor has left both the aim window and the aim range open.
void PassPlayPlan::CutByAllowedArc()
{
    if (passAction != nullptr) {
        FirstWindowCut(target, aimWindow, aimRange);
    }
}

void PassPlayPlan::ThroughBallStep()
{
    const float vx = origin.x - target.x;
    const float vz = origin.z - target.z;
    const float len = std::sqrt(vx * vx + vz * vz);
    if (len <= 0.0f) {
        return;
    }
    // Sideways vector of 2 m. With the target at (0, 0) and the subject at (10, 0), n is (0, 2),
    // so the two lines pass him at z = -2 and z = 2.
    const Vec4 n{-vz / len * 2.0f, 0.0f, vx / len * 2.0f, 0.0f};
    const Vec4 a{origin.x - n.x, 0.0f, origin.z - n.z, 1.0f};
    const Vec4 b{origin.x + n.x, 0.0f, origin.z + n.z, 1.0f};
    Ray ra;
    Ray rb;
    ra.Set(a, Vec4{a.x - target.x, 0.0f, a.z - target.z, 0.0f});
    rb.Set(b, Vec4{b.x - target.x, 0.0f, b.z - target.z, 0.0f});
    Vec4 pa[2];
    Vec4 pb[2];
    // Index 1 is the crossing farther along the ray. The arc between the two far crossings,
    // straight behind the subject as seen from the ball, is blocked, which pushes a through ball
    // to one side of his line. If either line misses the circle nothing is blocked.
    if (ra.IntersectCircleLine(reach, pa) == 2 && rb.IntersectCircleLine(reach, pb) == 2) {
        blocked.AddMerged(PointsToArc(pa[1], pb[1]), true, 0.0f);
    }
}

void PassPlayPlan::LimitByPlayers()
{
    // Turns each player into blocked arcs of the reach circle. Two views are combined: his shadow
    // s as seen from the centre of reach, and the lane he closes as seen from the kick point t.
    // Which arcs follow depends on how many lane edges cross the circle and whether he stands
    // before, within or beyond it.
    const Vec4 t = target;
    const Vec4 k = reach.centre;
    const float l = PlanDistance(t, k);
    const float toCentre = PlanHeading(t, k);
    auto add = [this](const AngleInterval& arc) { blocked.AddMerged(arc, true, 0.0f); };
    for (int i = 0; i < shadowCount; ++i) {
        const ShadowTriangle& triangle = shadows[i];
        const ReachCircle* circle = triangle.objects[1];
        if (circle == nullptr) {
            continue;
        }
        const AngleInterval s = AngularShadow::OfTriangle(k, triangle);
        const Vec4 p = circle->centre;
        const float r = circle->radius;
        const Vec4 w{p.x - t.x, 0.0f, p.z - t.z, 0.0f};
        // Level with or behind the kick point: only his own shadow.
        if (w.x * (k.x - t.x) + w.z * (k.z - t.z) <= 0.0f) {
            add(s);
            continue;
        }
        const float d = std::sqrt(w.x * w.x + w.z * w.z);
        // His radius shrinks in proportion when he is nearer to the kick point than the centre of
        // reach, so a player close to the ball does not close a huge angle. With r = 2, d = 10 and
        // l = 20 the radius counts as 1, about 5.7 degrees to each side.
        const float half = std::atan2(r * std::min(1.0f, l > 0.0f ? d / l : 1.0f), d);
        const float h = PlaneDirection(w.x, w.z);
        const AngleInterval lane(AngleAdd(h, -half), AngleAdd(h, half));
        Ray lo;
        Ray hi;
        ArcEdgeRays(t, lane, lo, hi);
        Vec4 a[2];
        Vec4 b[2];
        const bool loMeets = lo.IntersectCircleLine(reach, a) == 2;
        const bool hiMeets = hi.IntersectCircleLine(reach, b) == 2;
        const float wl = d;
        // No edge crosses the circle: either the lane covers all of it or it passes by. It covers
        // it when it contains the direction to the centre, and with the player nearer than the
        // centre nothing is left to play to.
        if (!loMeets && !hiMeets) {
            if (lane.Contains(toCentre) && wl < l) {
                BlockAll();
                return;
            }
            add(s);
            continue;
        }
        const Vec4* used = loMeets ? a : b;
        // Compares his distance with the near and the far crossing. If even the near one lies
        // beyond him he stands in front of the circle; if just the far one does, he stands level
        // with it; otherwise he is behind it and just his own shadow counts.
        const bool far = Length3(used[0], t) > wl;
        const bool exitBeyond = far || Length3(used[1], t) > wl;
        if (far) {
            BlockArc(lane, d);
        }
        if (loMeets && hiMeets) {
            if (far) {
                const float hA = PlanHeading(k, b[0]);
                const float lA = PlanHeading(k, a[0]);
                // Joins the near side of the lane with his shadow by taking the outer end on each
                // side, so no thin gap stays open between them.
                const float start = AngleDifference(hA, s.start) < 0.0f ? hA : s.start;
                const float end = AngleDifference(lA, s.end) > 0.0f ? lA : s.end;
                add(AngleInterval(start, end));
            } else {
                add(s);
            }
            if (exitBeyond) {
                // The lane also hides the far side of the circle, behind him as seen from the
                // ball.
                add(PointsToArc(a[1], b[1]));
            }
        } else if (loMeets) {
            if (far) {
                // With one edge crossing, the lane cuts off a cap of the circle, which runs from
                // the far to the near crossing of that edge.
                add(PointsToArc(a[1], a[0]));
                add(s);
            } else if (exitBeyond) {
                const float e = PlanHeading(k, a[1]);
                if (AngleDifference(e, s.start) > 0.0f) {
                    add(s);
                } else if (WrapAnglePositive(s.end - e) < WrapAnglePositive(s.start - e)) {
                    // Going up from e, the end of the shadow comes before its start, so e lies
                    // inside the shadow. An arc from e to s.end would then cover less than the
                    // shadow itself, and the whole circle is blocked instead.
                    BlockAll();
                    return;
                } else {
                    add(AngleInterval(e, s.end));
                }
            } else {
                add(s);
            }
        } else {
            if (far) {
                add(PointsToArc(b[0], b[1]));
                add(s);
            } else if (exitBeyond) {
                const float e = PlanHeading(k, b[1]);
                // Mirror image of the case above: here the shadow's start is kept and its end is
                // carried on to the exit point.
                if (AngleDifference(e, s.end) > 0.0f) {
                    if (WrapAnglePositive(e - s.start) < WrapAnglePositive(e - s.end)) {
                        BlockAll();
                        return;
                    }
                    add(AngleInterval(s.start, e));
                } else {
                    add(s);
                }
            } else {
                add(s);
            }
        }
    }
}

bool PassPlayPlan::BlockArc(const AngleInterval& arc, float value)
{
    const AngleInterval& sector = openAngles.GetSector();
    const OpenAngleSet::Window& window = openAngles.GetDistanceWindow();
    // A player inside the distance window has the ball above him and closes nothing: with a window
    // of 8 to 22 m one at 15 m is ignored, one at 5 m removes the arc. A sector without width
    // means no lanes were prepared.
    if (sector.Width() > 0.0f && (value < window.min || value > window.max) && arc.Intersects(sector)) {
        openAngles.RemoveBlocked(arc);
        return true;
    }
    return false;
}

void PassPlayPlan::ApplyBlockedArcs()
{
    // Translates lanes closed as seen from the target into arcs about the centre of reach. A lane
    // with two crossing edges hides a near and a far arc, with one edge a cap, and with none the
    // whole circle if the centre lies in it.
    const AngleIntervalSet& arcs = openAngles.GetBlocked();
    const float toCentre = PlanHeading(target, reach.centre);
    for (const AngleIntervalSet::Node* n = arcs.First(); n != nullptr; n = arcs.Next(n)) {
        Ray sLine;
        Ray eLine;
        ArcEdgeRays(target, n->interval, sLine, eLine);
        Vec4 s[2];
        Vec4 e[2];
        const bool sMeets = sLine.IntersectCircleLine(reach, s) == 2;
        const bool eMeets = eLine.IntersectCircleLine(reach, e) == 2;
        if (sMeets && eMeets) {
            // Near and far arcs take their ends in opposite order, because seen from the centre
            // the near side runs the other way round than from the target.
            blocked.AddMerged(PointsToArc(e[0], s[0]), true, 0.0f);
            blocked.AddMerged(PointsToArc(s[1], e[1]), true, 0.0f);
        } else if (sMeets) {
            blocked.AddMerged(PointsToArc(s[1], s[0]), true, 0.0f);
        } else if (eMeets) {
            blocked.AddMerged(PointsToArc(e[0], e[1]), true, 0.0f);
        } else if (n->interval.Contains(toCentre)) {
            BlockAll();
        }
    }
}

void PassPlayPlan::FillProposalArcs()
{
    for (int i = 0; i < leadCount; ++i) {
        leadProposals[i]->arc = openAngles.PickContaining(leadProposals[i]->heading);
    }
    // Lead proposals get their open lane for every kind of pass, reach proposals just for those
    // along the ground.
    if (directPass == 0) {
        for (int i = 0; i < reachCount; ++i) {
            reachProposals[i]->arc = openAngles.PickContaining(reachProposals[i]->heading);
        }
    }
}

// ---------------------------------------------------------------- proposals

int PassPlayPlan::CheckLeadReach(Vec4& point) const
{
    // Answers 1 if the point is in range, 0 if it was pulled back to the maximum distance, 2 if it
    // cannot be used. With a maximum of 35 m, a subject 30 m away and a point 42 m away, the point
    // moves to where his run crosses the 35 m circle.
    const float max = distanceRange[1];
    if (PlanDistance(target, origin) >= max) {
        return 2;
    }
    if (PlanDistance(target, point) < max) {
        return 1;
    }
    Ray segment;
    const Vec4 along{point.x - origin.x, 0.0f, point.z - origin.z, 0.0f};
    segment.SetSegment(origin, along, std::sqrt(along.x * along.x + along.z * along.z));
    Vec4 at[2];
    if (segment.IntersectCircle(ReachCircle{target, max}, at) != 1) {
        return 2;
    }
    point.x = at[0].x;
    point.z = at[0].z;
    return 0;
}

PlanProposal* PassPlayPlan::MakeProposal(const AngleInterval& arc, int kind, bool useComputedAngle,
                                         float marginDegrees)
{
    Vec4 point = PointInArc(arc, kind, useComputedAngle, marginDegrees);
    if (kind == 1) {
        const int answer = CheckLeadReach(point);
        // A shortened lead point is accepted for a running action but not while the brain is still
        // choosing. Null means no proposal, so callers have to test the result.
        if (answer == 2 || (answer == 0 && passAction == nullptr)) {
            return nullptr;
        }
    }
    KeepInField(point, 1.0f);
    AdjustTarget(point);
    return new PlanProposal(point, GetTarget(), kind);
}

Vec4 PassPlayPlan::PointAtAngle(float angle, int kind)
{
    Vec4 p = reach.PointAtAngle(angle);
    // For kind 1 the point on the circle just gives the direction; the result is where the subject
    // meets the ball on that run, kept 1.5 m inside the pitch.
    if (kind == 1) {
        p = MeetPoint(p);
        ClipAlong(origin, p, 1.5f);
    }
    return p;
}

PlanProposal* PassPlayPlan::MakeLeadProposal(const AngleInterval& arc)
{
    PlanProposal* proposal = MakeProposal(arc, 1, true, 1.0f);
    if (proposal == nullptr || passAction != nullptr) {
        return proposal;
    }
    const Vec4& p = proposal->targetPoint;
    // While the brain is choosing, a lead pass may be at most 33 m long and must gain at least
    // 0.75 m towards the attacked goal. Attacking towards +x, from x = 10 to x = 10.5 is too
    // little. The proposal belongs to this method until it is returned, hence the delete.
    if (PlanDistance(target, p) > 33.0f || (p.x - target.x) * AttackSign() < 0.75f) {
        delete proposal;
        return nullptr;
    }
    return proposal;
}

PlanProposal* PassPlayPlan::DirectProposal()
{
    // A pass straight to where the subject is, possible as long as that spot is still inside the
    // narrowed circle and the ball's start is in the play area.
    if (!(PlanDistance(origin, reach.centre) < reach.radius) || !InPlayArea(target)) {
        return nullptr;
    }
    Vec4 p = origin;
    ClipAlong(target, p, 1.0f);
    KeepInField(p, 1.0f);
    AdjustTarget(p);
    return new PlanProposal(p, GetTarget(), 0);
}

PlanProposal* PassPlayPlan::FallbackProposal()
{
    const AngleIntervalSet::Node* first = blockedSnapshot.First();
    if (first != nullptr && blockedSnapshot.Count() == 1 && first->interval.IsFull()) {
        return nullptr;
    }
    const Vec4 k = reach.centre;
    const float r = reach.radius;
    const float d = PlanDistance(k, target);
    const float ux = d > 0.0f ? (k.x - target.x) / d : 1.0f;
    const float uz = d > 0.0f ? (k.z - target.z) / d : 0.0f;
    // Three points on the edge of reach: the one facing the target and one to each side of it.
    const Vec4 tries[3] = {
        Vec4{k.x - ux * r, 0.0f, k.z - uz * r, 1.0f},
        Vec4{k.x - uz * r, 0.0f, k.z + ux * r, 1.0f},
        Vec4{k.x + uz * r, 0.0f, k.z - ux * r, 1.0f},
    };
    int best = 0;
    float bestGap = -1.0f;
    for (int i = 0; i < 3; ++i) {
        float nearest = 9e20f;
        for (int j = 0; j < playerCount; ++j) {
            const float dx = players[j].position.x - tries[i].x;
            const float dz = players[j].position.z - tries[i].z;
            nearest = std::min(nearest, dx * dx + dz * dz);
        }
        // The try whose nearest player is farthest away wins, compared in squared metres. The
        // strict comparison keeps the earlier one on ties, so without players the point facing the
        // target is taken.
        if (nearest > bestGap) {
            bestGap = nearest;
            best = i;
        }
    }
    Vec4 p = tries[best];
    const float from = PlanDistance(target, p);
    // A point too close to the target is moved out along the same line: at 4 m with a minimum of 7
    // m it ends up at 7 m. The pitch limits come afterwards and have the last word.
    if (from < distanceRange[0] && from > 0.0f) {
        p.x = target.x + (p.x - target.x) / from * distanceRange[0];
        p.z = target.z + (p.z - target.z) / from * distanceRange[0];
    }
    ClipAlong(target, p, 1.0f);
    KeepInField(p, 1.0f);
    AdjustTarget(p);
    return new PlanProposal(p, GetTarget(), 0);
}

void PassPlayPlan::MakeReachProposals()
{
    // A pass with directPass 1 has the direct proposal as its single one. Otherwise that comes
    // first if no player is inside and the blocked arcs are unchanged, and the fallback is tried
    // when nothing else was found.
    if (directPass == 1) {
        AppendProposal(0, DirectProposal());
        return;
    }
    if (playerInside == 0 && BlockedUnchanged()) {
        AppendProposal(0, DirectProposal());
    }
    PlayPlan::MakeReachProposals();
    if (reachCount == 0) {
        AppendProposal(0, FallbackProposal());
    }
}

// ---------------------------------------------------------------- targets

Vec4 PassPlayPlan::BestTarget()
{
    Vec4 p;
    if (passHeightMode == 1) {
        float angle = 0.0f;
        if (const AngleIntervalSet::Node* n = freeSnapshot.First()) {
            // Widest first, the first on equal widths.
            angle = n->interval.Middle();
        } else {
            // With no free arc in the snapshot, a fresh set holding just the window cut is tried,
            // which ignores the other limits. If that has no gap either, the subject is sent
            // towards the attacked goal.
            AngleIntervalSet cut;
            CutByWindow(cut);
            AngleIntervalSet gaps;
            gaps.AddGapsOf(cut);
            if (const AngleIntervalSet::Node* g = gaps.First()) {
                angle = g->interval.Middle();
            } else if (subject != nullptr) {
                angle = PlanHeading(subject->position, Vec4{AttackedGoalX(subject), 0.0f, 0.0f, 1.0f});
            }
        }
        p = PointAtAngle(angle, 1);
    } else {
        // Prefer the ball to his feet where he is; if the cuts have moved the circle away from
        // him, its centre is the point he can still reach.
        p = PlanDistance(origin, reach.centre) < reach.radius ? origin : reach.centre;
    }
    AdjustTarget(p);
    return p;
}

Vec4 PassPlayPlan::ClampTarget(const Vec4& point)
{
    // Height mode 1 recomputes the point even when it lies in reach, because it then has to be a
    // meeting point on a run.
    if (PlanDistance(point, reach.centre) < reach.radius && passHeightMode != 1) {
        return point;
    }
    Vec4 p = PointAtAngle(PreferredAngle(), passHeightMode);
    AdjustTarget(p);
    return p;
}

bool PassPlayPlan::InSavedReach(const Vec4& point) const { return Length3(savedReach.centre, point) < savedReach.radius; }

bool PassPlayPlan::InKickRange(const Vec4& point) const
{
    const float d = PlanDistance(kickPoint, point);
    // The centimetre of tolerance keeps points that were placed exactly on a range limit from
    // failing by rounding.
    return d >= distanceRange[0] - 0.01f && d <= distanceRange[1] + 0.01f;
}

bool PassPlayPlan::SubjectAvailable() const
{
    return subject != nullptr && subject->IsInjured() == 0 &&
           IsA(subject->GetActiveBehaviour(), AiClassId::PATACKLED) == 0;
}

Vec4 PassPlayPlan::AimPointForDirection(const Vec4& direction)
{
    // Finds the aim point for a run in the given direction: the meeting point on that run, held
    // back by the pitch edge and the distance range. It refreshes travel time and reach itself; if
    // the run does not cross the circle, the start value, origin plus direction, goes into the
    // final range checks.
    ComputeTravelTime();
    UpdateSubjectReach();
    const float len = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    const Vec4 u = len > 0.0f ? Vec4{direction.x / len, 0.0f, direction.z / len, 0.0f} : Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    Vec4 p{origin.x + direction.x, 0.0f, origin.z + direction.z, 1.0f};
    Ray ray;
    ray.Set(origin, u);
    Vec4 at[2];
    const int n = ray.IntersectCircle(reach, at);
    if (n > 0) {
        const Vec4 r = MeetPoint(at[n - 1]);
        float l = PlanDistance(r, origin);
        float edge = 9e20f;
        if (const Pitch* pitch = Pitch::Instance()) {
            // u has unit length, so the time returned is in metres and can be compared with l.
            edge = pitch->TimeToLeaveWithMargin(origin, u, 1.5f);
        }
        p = r;
        if (edge < l) {
            l = edge;
            p = Vec4{origin.x + u.x * l, 0.0f, origin.z + u.z * l, 1.0f};
        }
        // The segment against the min circle, then the max circle.
        Ray segment;
        segment.SetSegment(origin, u, l);
        const ReachCircle inner{target, distanceRange[0]};
        const ReachCircle outer{target, distanceRange[1]};
        const bool outsideInner = PlanDistance(origin, target) >= distanceRange[0];
        const int ni = segment.IntersectCircle(inner, at);
        // A run that starts outside the minimum distance and ends inside it stops at that circle.
        // One that starts within the maximum and leaves it stops at the edge, and one that comes
        // in from beyond and goes out again takes the exit.
        if (outsideInner && ni == 1) {
            p = at[0];
        } else {
            const bool insideOuter = PlanDistance(origin, target) < distanceRange[1];
            const int no = segment.IntersectCircle(outer, at);
            if (insideOuter && no >= 1) {
                p = at[0];
            } else if (!insideOuter && no == 2) {
                p = at[1];
            }
        }
    }
    const bool thrower = brain != nullptr && brain->player != nullptr &&
                         GetClassIdOf(brain->player->role) == AiClassId::PRTHROWINTAKER;
    // A throw-in taker keeps the full minimum; others may go 2 m below it, but not under 4 m: a
    // minimum of 7 m becomes 5 m, one of 5 m becomes 4 m.
    const float m = thrower ? distanceRange[0] : std::max(distanceRange[0] - 2.0f, 4.0f);
    const float dt = PlanDistance(target, p);
    const float ox = origin.x - target.x;
    const float oz = origin.z - target.z;
    const float ol = std::sqrt(ox * ox + oz * oz);
    const Vec4 back = ol > 0.0f ? Vec4{ox / ol, 0.0f, oz / ol, 0.0f} : Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    const bool throwIn = passAction != nullptr && IsA(passAction, AiClassId::PATHROWIN) != 0;
    if (dt < m) {
        bool done = false;
        // Too near: first try to keep the wanted direction and go out to the distance m along it.
        // If that is not allowed, crosses otherwise or would leave the pitch on a throw-in, the
        // point goes on the line from the target through the subject instead.
        if (passAction != nullptr && (!ServesThroughPass() || (passAction->passFlags & PaPass::kReturnPass) != 0)) {
            Ray line;
            line.Set(origin, u);
            if (line.IntersectCircle(ReachCircle{target, m}, at) == 1 && !(throwIn && !InPlayArea(at[0]))) {
                p = at[0];
                done = true;
            }
        }
        if (!done) {
            p = Vec4{target.x + back.x * m, 0.0f, target.z + back.z * m, 1.0f};
        }
    } else if (dt > distanceRange[1]) {
        p = Vec4{target.x + back.x * distanceRange[1], 0.0f, target.z + back.z * distanceRange[1], 1.0f};
    }
    if (throwIn && !InPlayArea(p)) {
        if (const Pitch* pitch = Pitch::Instance()) {
            const float lx = pitch->length * 0.5f - 0.5f;
            const float lz = pitch->width * 0.5f - 0.5f;
            p.x = std::clamp(p.x, -lx, lx);
            p.z = std::clamp(p.z, -lz, lz);
        }
    }
    return p;
}

float PassPlayPlan::InterceptDistanceOnLine(const Vec4& start, const Vec4& opponent, const Vec4& direction,
                                            float vr, float vo)
{
    const float dx = opponent.x - start.x;
    const float dz = opponent.z - start.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    const float phi = AngleDifference(PlaneDirection(dx, dz), PlaneDirection(direction.x, direction.z));
    // Distance a runner covers from start before the opponent can meet him, 9e20 for not at all;
    // direction must have unit length. At equal speeds both sides of the triangle are equal: an
    // opponent 10 m away and 60 degrees off the path meets him after 10 / (2 x 0.5) = 10 m. From
    // 90 degrees on he cannot.
    if (vr == vo) {
        return std::fabs(phi) < kAiPi * 0.5f ? d / (2.0f * std::cos(phi)) : 9e20f;
    }
    if (vo <= 0.0f || d <= 0.0f) {
        return 9e20f;
    }
    // Law of sines in the triangle of start, opponent and meeting point, giving the opponent's
    // turn off the direct line to the start.
    const float x = std::sin(phi) * vr / vo;
    // A slower opponent who cannot turn onto a course that meets the
    // runner's path never intercepts.
    if (std::fabs(x) > 1.0f) {
        return 9e20f;
    }
    const float theta = std::asin(x);
    Vec4 toStart{-dx / d, 0.0f, -dz / d, 0.0f};
    Vec4 v = toStart;
    MathUtil::RotateAboutY(v, theta);
    auto closing = [&](const Vec4& ov) {
        return Vec4{ov.x * vo - vr * direction.x, 0.0f, ov.z * vo - vr * direction.z, 0.0f};
    };
    Vec4 c = closing(v);
    // The sine has two solutions. If the relative velocity points away from the start the two are
    // not closing, so the other angle is taken.
    if (c.x * dx + c.z * dz > 0.0f) {
        v = toStart;
        MathUtil::RotateAboutY(v, kAiPi - theta);
        c = closing(v);
    }
    const float cl = std::sqrt(c.x * c.x + c.z * c.z);
    // The time is the gap divided by the closing speed, the result the runner's way in it: 20 m
    // apart and head-on at 6 and 4 m/s gives 2 s and 12 m.
    return cl > 0.0f ? vr * d / cl : 9e20f;
}

bool PassPlayPlan::LeadPointFor(Vec4& p)
{
    const float ox = p.x - origin.x;
    const float oz = p.z - origin.z;
    const float pl = std::sqrt(ox * ox + oz * oz);
    if (pl <= 0.0f || subject == nullptr) {
        return false;
    }
    const Vec4 u{ox / pl, 0.0f, oz / pl, 0.0f};
    float reachAlong = kThroughRange[1];
    if (const Pitch* pitch = Pitch::Instance()) {
        // The room ahead ends at 35 m, 5 m inside the pitch edge, or where the first opponent
        // beyond p could step in, whichever comes first.
        reachAlong = std::min(reachAlong, pitch->TimeToLeaveWithMargin(origin, u, 5.0f));
    }
    const AiPlayer* me = Passer();
    if (me != nullptr && me->team != nullptr && me->team->GetOpponents() != nullptr) {
        const float speed = me->runSpeed + me->sprintBonus;
        for (const AiPlayer* o : me->team->GetOpponents()->players) {
            if (o == nullptr) {
                continue;
            }
            const float at = InterceptDistanceOnLine(origin, o->position, u, speed, speed);
            if (at > pl && at < reachAlong) {
                reachAlong = at;
            }
        }
    }
    const Vec4 c{origin.x + u.x * reachAlong, 0.0f, origin.z + u.z * reachAlong, 1.0f};
    // Goes nine tenths of the way from p to that limit: with p at 10 m and the limit at 30 m, q
    // lies at 28 m.
    const Vec4 q{p.x + 0.9f * (c.x - p.x), 0.0f, p.z + 0.9f * (c.z - p.z), 1.0f};
    const float x = (PlanDistance(q, target) - 7.0f) / 33.0f;
    // Ball time rising evenly with distance: 0.7 s at 7 m, 2.2 s at 40 m.
    const float ball = 1.5f * x + 0.7f;
    const Vec4 m = MeetingPlace(p, lookAhead, ReactionTime(subject), ball);
    // The longer point is taken if the subject can run past it in the ball's time; otherwise p
    // stays unchanged.
    if (PlanDistance(q, origin) < PlanDistance(m, origin)) {
        p = q;
        return true;
    }
    return false;
}

Vec4 PassPlayPlan::MeetPoint(const Vec4& point) const
{
    const float rt = ReactionTime(subject);
    // The reaction time is added because MeetingPlace takes it off the first stage; together the
    // stages last lookAhead plus the ball's travel time.
    return MeetingPlace(point, lookAhead, rt, TravelTime(PlanDistance(target, point)) + rt);
}

// Runs the subject towards the point in two stages: a gentle start until the ball is played, then
// a sprint while it travels. The point gives the direction alone, so the result can lie short of
// it or beyond it.
Vec4 PassPlayPlan::MeetingPlace(const Vec4& point, float la, float rt, float time) const
{
    if (subject == nullptr) {
        return point;
    }
    const float dx = point.x - origin.x;
    const float dz = point.z - origin.z;
    const float dl = std::sqrt(dx * dx + dz * dz);
    const Vec4 u = dl > 0.0f ? Vec4{dx / dl, 0.0f, dz / dl, 0.0f} : Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    const float vmax = subject->runSpeed + subject->sprintBonus;
    const float a = subject->GetMotionLimitPositive();
    // Where he is when the ball is played.
    Vec4 pos = origin;
    Vec4 vel = velocity;
    if (subject->IsHumanControlled() != 0) {
        // He stays where he is, as he moves.
    } else if (InSetPiece()) {
        pos = subject->position;
        vel = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    } else {
        const float t1 = std::max(0.0f, la - rt);
        const float s = velocity.x * u.x + velocity.z * u.z;
        // He starts at no more than 30 percent of his run speed unless he is already faster. From
        // standing, with run speed 6, acceleration 3 and 1 s, he reaches 1.8 m/s after 0.6 s and
        // covers 0.54 + 0.72 = 1.26 m.
        const float c = 0.3f * subject->runSpeed;
        if (s >= c) {
            pos = Vec4{origin.x + u.x * s * t1, 0.0f, origin.z + u.z * s * t1, 1.0f};
            vel = Vec4{u.x * s, 0.0f, u.z * s, 0.0f};
        } else {
            const float ta = a > 0.0f ? std::min((c - s) / a, t1) : 0.0f;
            float d = s * ta + 0.5f * a * ta * ta;
            if (t1 > ta) {
                d += (t1 - ta) * c;
            }
            pos = Vec4{origin.x + u.x * d, 0.0f, origin.z + u.z * d, 1.0f};
            vel = Vec4{u.x * (s + a * ta), 0.0f, u.z * (s + a * ta), 0.0f};
        }
        Vec4 held = pos;
        // KeepOnside works on a copy, so his position stays. If it reports a change, he is taken
        // to wait there and starts the second stage from standing.
        if (PlanDistance(pos, origin) > 0.1f && InPlayArea(pos) && PaPass::KeepOnside(held, origin, subject) != 0) {
            vel = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
        }
    }
    // How far he runs in the time.
    const float s2 = vel.x * u.x + vel.z * u.z;
    // Speeds up to vmax, then holds it. With 2 m/s at the start, vmax 8, acceleration 4 and 3 s:
    // 7.5 m in the first 1.5 s and 12 m after, 19.5 m in all.
    const float ta = a > 0.0f ? std::min((vmax - s2) / a, time) : time;
    float d = s2 * ta + 0.5f * a * ta * ta;
    if (time > ta) {
        d += (time - ta) * vmax;
    }
    if (gAiGame == nullptr || gAiGame->GetGameStateId() != AiClassId::GSTHROWIN) {
        d += 0.35f;
    }
    if (const Pitch* pitch = Pitch::Instance()) {
        d = std::min(d, pitch->TimeToLeaveWithMargin(pos, u, 1.0f));
    }
    return Vec4{pos.x + u.x * d, 0.0f, pos.z + u.z * d, 1.0f};
}

// ---------------------------------------------------------------- set pieces

void SetPiecePassPlan::Build()
{
    // The cuts were already made by Retarget, so just players and proposals remain; repeating the
    // whole base Build would narrow the circle a second time.
    if (SubjectAvailable()) {
        BuildCommon();
    }
}

void SetPiecePassPlan::Retarget(const Vec4& point, const Vec4* aimPoint, float value)
{
    (void)aimPoint;
    // The aim point is dropped, so no earlier running direction is kept. The base call comes first
    // because it resets the plan and sets the new target from which Refresh cuts.
    PassPlayPlan::Retarget(point, nullptr, value);
    ComputeTravelTime();
    Refresh();
}

// Also requires the snapshots. Refresh returns before taking them when there is no action, and
// Build then leaves the plan without proposals.
bool SetPiecePassPlan::SubjectAvailable() const { return PassPlayPlan::SubjectAvailable() && snapshotsTaken; }
