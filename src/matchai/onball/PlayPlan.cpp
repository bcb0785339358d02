/*
 * Works out where on the rim of a player's reachable circle a ball could be met, and turns the
 * open stretches of that rim into proposals. The base class turns position, speed and travel time
 * into a reach circle, then collects the angles closed off by other players' circles and the pitch
 * lines in a blocked set, whose gaps form the free set. The derived plan adds pass timing,
 * stretches the circle along the line to the target, narrows the angles to windows and owns the
 * resulting proposals. The steps share member state, so order matters: travel time before reach,
 * reach before the other players, their shadows before the free set, and that before reach
 * proposals.
 */
#include "matchai/onball/PlayPlan.h"

#include "match/AiBehaviourBases.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/MatchClock.h"
#include "match/Pitch.h"
#include "match/PlayerAbilities.h"
#include "matchai/onball/PaAirPass.h"
#include "matchai/onball/PaGroundPass.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPlanDegree = 0.017453292f;
constexpr float kQuarter = 0.7853982f;      // 45 degrees
constexpr float kWindowFloor = 0.87266f;    // 50 degrees

// A null on either side counts as no opposing keeper, so SetUpPlayerReach can call this before a
// subject is set.
bool IsOpposingKeeper(const AiPlayer* player, const AiPlayer* subject)
{
    return player != nullptr && IsA(player->role, AiClassId::PRKEEPER) != 0 && subject != nullptr &&
           player->team != subject->team;
}

}  // namespace

// Height is ignored: only x and z count, here and in PlanHeading.
float PlanDistance(const Vec4& a, const Vec4& b)
{
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    return std::sqrt(dx * dx + dz * dz);
}

float PlanHeading(const Vec4& a, const Vec4& b) { return PlaneDirection(b.x - a.x, b.z - a.z); }

Vec4 PlanDirection(float angle) { return Vec4{MathUtil::FastCos(angle), 0.0f, MathUtil::FastSin(angle), 0.0f}; }

void ArcEdgeRays(const Vec4& from, const AngleInterval& arc, Ray& first, Ray& second)
{
    first.Set(from, PlanDirection(arc.start));
    second.Set(from, PlanDirection(arc.end));
}

// The low bit of the team's end selects the opposite goal: end 0 gives goals[1], end 1 gives
// goals[0]. Without a pitch, player or team the result is 0, so callers then aim at the middle of
// the pitch.
float AttackedGoalX(const AiPlayer* player)
{
    const Pitch* pitch = Pitch::Instance();
    if (pitch == nullptr || player == nullptr || player->team == nullptr) {
        return 0.0f;
    }
    return pitch->goals[1 - (player->team->end & 1)].goalLineX;
}

// ---------------------------------------------------------------- proposals

void* PlanProposal::operator new(std::size_t bytes) noexcept { return AiAlloc(bytes); }
// Blocks come from AiAlloc and must go back through AiFree. As the matching operator new is
// noexcept, a null block makes the new expression yield null without running the constructor.
void PlanProposal::operator delete(void* block) noexcept { AiFree(block); }

// Distance and heading run from the second argument to the first, so swapping the two points turns
// the heading round.
PlanProposal::PlanProposal(const Vec4& point, const Vec4& from, int k)
    : targetPoint(point), distance(PlanDistance(from, point)), heading(PlanHeading(from, point)),
      madeAt(MatchClock::GetMatchTime()), kind(k)
{
}

// ---------------------------------------------------------------- base

void* PlayPlanBase::operator new(std::size_t bytes) noexcept { return AiAlloc(bytes); }
void PlayPlanBase::operator delete(void* block) noexcept { AiFree(block); }

PlayPlanBase::PlayPlanBase() = default;

PlayPlanBase::~PlayPlanBase() = default;

// A null player clears the subject but leaves the previous origin and velocity in place.
void PlayPlanBase::SetSubject(AiPlayer* player)
{
    subject = player;
    if (player != nullptr) {
        Prepare(player, origin, velocity);
    }
}

// Rereads position and speed of the same subject, for a plan that is kept while the player moves
// on.
void PlayPlanBase::Restart()
{
    if (subject != nullptr) {
        Prepare(subject, origin, velocity);
    }
}

// Subject, origin, velocity and reach survive a reset; the travel values and angle sets have to be
// built up again.
void PlayPlanBase::Reset()
{
    playerCount = 0;
    shadowCount = 0;
    travelTime = 0.0f;
    travelDistance = 0.0f;
    fixedAngle = kPlanUnset;
    blocked.Clear();
    free.Clear();
    blockedSnapshot.Clear();
    freeSnapshot.Clear();
}

// Velocity is built from facing times speed, so the player is taken to move where he faces.
void PlayPlanBase::Prepare(AiPlayer* player, Vec4& position, Vec4& v)
{
    position = player->position;
    const float speed = player->GetSpeed();
    v = Vec4{player->facing.x * speed, 0.0f, player->facing.z * speed, 0.0f};
}

// Adds a record only for a player near enough to matter. False means the table is full or the
// player is too far off, and then playerCount is unchanged.
bool PlayPlanBase::ConsiderPlayer(AiPlayer* player)
{
    if (playerCount >= kMaxPlayers) {
        return false;
    }
    Vec4 position;
    Vec4 v;
    Prepare(player, position, v);
    // Compares the gap between the player and the rim of the subject's circle with 1.6 radii. With
    // both radii at 10, a player up to 26 from the centre is kept.
    if (PlanDistance(position, reach.centre) - reach.radius > 1.6f * GetReach().radius) {
        return false;
    }
    PlanPlayerRecord& record = players[playerCount++];
    // Slots are reused between runs, so values from an earlier player are wiped first.
    record = PlanPlayerRecord{};
    record.player = player;
    record.position = position;
    record.velocity = v;
    SetUpRecordReach(record);
    return true;
}

// Other players get 1% more time than the subject, which makes their circles slightly generous.
// travelTime must be current when players are added, as records are not recomputed here later.
void PlayPlanBase::SetUpRecordReach(PlanPlayerRecord& record)
{
    SetUpPlayerReach(record.player, record.position, record.velocity, travelTime * 1.01f, 1.0f, record.reach);
}

void PlayPlanBase::UpdateSubjectReach() { SetUpPlayerReach(subject, origin, velocity, travelTime, 1.0f, reach); }

void PlayPlanBase::SetPlayerRadius(const AiPlayer* player, ReachCircle& circle, float radius)
{
    (void)player;
    circle.radius = radius;
}

// Finds the furthest points the player can get to ahead and behind along his line of movement
// within the time, and lays a circle across both. With top speed 8, current speed 4, limits 4 and
// -6 and 3 time units in total, forward is 6 + 16 = 22 and backward is -4 - 8 = -12. The centre
// then lies 5 ahead of him and the radius is 17 before scaling.
void PlayPlanBase::SetUpPlayerReach(AiPlayer* player, const Vec4& position, const Vec4& v, float t, float f,
                                    ReachCircle& out)
{
    if (player == nullptr) {
        out.centre = position;
        SetPlayerRadius(player, out, 0.0f);
        return;
    }
    const float vmax = (player->runSpeed + player->sprintBonus) * SpeedFactor() * f;
    // Capping the current speed at vmax keeps the time needed to reach top speed from going
    // negative.
    const float u = std::min(std::sqrt(v.x * v.x + v.z * v.z), vmax);
    const float tt = t + ReactionTime(player);
    // Forward: accelerate to top speed, then hold it.
    const float ap = player->GetMotionLimitPositive();
    // A limit of zero or less would break the division, so the whole time is then treated as one
    // phase. The braking limit below is guarded the same way, with the sign reversed.
    float ta = ap > 0.0f ? std::min((vmax - u) / ap, tt) : tt;
    float forward = u * ta + 0.5f * ap * ta * ta;
    if (ta < tt) {
        forward += (tt - ta) * vmax;
    }
    // Backward: brake and run back at top speed.
    const float an = player->GetMotionLimitNegative();
    float tb = an < 0.0f ? std::min((-vmax - u) / an, tt) : tt;
    float backward = u * tb + 0.5f * an * tb * tb;
    if (tb < tt) {
        backward -= (tt - tb) * vmax;
    }
    Vec4 d = v;
    // A player who is standing still has no direction of movement, so facing supplies the axis; if
    // that is zero too, the x axis is used.
    if (d.x * d.x + d.z * d.z < 0.00001f) {
        d = player->facing;
    }
    const float len = std::sqrt(d.x * d.x + d.z * d.z);
    const float ux = len > 0.0f ? d.x / len : 1.0f;
    const float uz = len > 0.0f ? d.z / len : 0.0f;
    const float mid = 0.5f * (forward + backward);
    out.centre = Vec4{position.x + ux * mid, 0.0f, position.z + uz * mid, 1.0f};
    float radius = 0.5f * (forward - backward) * ReachScale(player);
    if (IsOpposingKeeper(player, subject)) {
        // Added after ReachScale, so the keeper's extra reach is the same whatever the scale.
        radius += 1.2f;
    }
    SetPlayerRadius(player, out, radius);
}

// Only circles that cross the subject's rim twice cast a shadow. The slot at shadowCount is
// scratch space until then: without two crossings the count stays put and the next player
// overwrites it.
void PlayPlanBase::ComputeShadowPoints()
{
    shadowCount = 0;
    for (int i = 0; i < playerCount; ++i) {
        PlanPlayerRecord& record = players[i];
        record.crossings = ReachCircle::Intersect(reach, record.reach, shadows[shadowCount]);
        if (record.crossings == 2) {
            ++shadowCount;
        }
    }
}

void PlayPlanBase::AddShadows() { AngularShadow::AddTriangles(reach.centre, shadows, shadowCount, blocked); }

// Catches what the shadows cannot: a larger circle that swallows the whole reach never crosses its
// rim. With radii 12 and 8 and centres 3 apart, 3 < 4, so the reach is covered.
bool PlayPlanBase::OriginCovered() const
{
    for (int i = 0; i < playerCount; ++i) {
        const ReachCircle& c = players[i].reach;
        if (c.radius > reach.radius && PlanDistance(c.centre, reach.centre) < c.radius - reach.radius) {
            return true;
        }
    }
    return false;
}

// Does not follow later changes to blocked, so it has to run again after each cut that should
// count.
void PlayPlanBase::ComputeFree()
{
    free.Clear();
    free.AddGapsOf(blocked);
}

// A fixed angle wins over the computed one, and the arc's middle is the last choice. Whichever is
// chosen gets clamped into the arc with the margin, given in degrees, and AdjustTarget may still
// move the point afterwards.
Vec4 PlayPlanBase::PointInArc(const AngleInterval& arc, int kind, bool useComputedAngle, float marginDegrees)
{
    float angle = FixedAngleSet() ? fixedAngle : useComputedAngle ? PreferredAngle() : arc.Middle();
    angle = arc.ClampInside(angle, marginDegrees * kPlanDegree);
    Vec4 point = PointAtAngle(angle, kind);
    AdjustTarget(point);
    return point;
}

// The caller receives a newly allocated proposal and has to delete it or hand it on to an owner.
PlanProposal* PlayPlanBase::MakeProposal(const AngleInterval& arc, int kind, bool useComputedAngle,
                                         float marginDegrees)
{
    const Vec4 point = PointInArc(arc, kind, useComputedAngle, marginDegrees);
    return new PlanProposal(point, GetTarget(), kind);
}

Vec4 PlayPlanBase::PointAtAngle(float angle, int kind)
{
    (void)kind;
    return reach.PointAtAngle(angle);
}

// Keeps 2 units inside the goal line; sign is 1 or -1 for the two ends. A length of 100 gives 48
// and -48, and a missing pitch gives 0.
float PlayPlanBase::EndLimit(int sign) const
{
    const Pitch* pitch = Pitch::Instance();
    return pitch != nullptr ? (pitch->length * 0.5f - 2.0f) * static_cast<float>(sign) : 0.0f;
}

float PlayPlanBase::PreferredAngle() const
{
    const Vec4 goal{AttackedGoalX(subject), 0.0f, 0.0f, 1.0f};
    return PlanHeading(reach.centre, goal);
}

// Compares node by node in list order, so equal arcs stored in a different order count as a
// change. The count check comes first so that both lists end together in the loop.
bool PlayPlanBase::BlockedUnchanged() const
{
    if (blocked.Count() != blockedSnapshot.Count()) {
        return false;
    }
    const AngleIntervalSet::Node* b = blockedSnapshot.First();
    for (const AngleIntervalSet::Node* a = blocked.First(); a != nullptr; a = blocked.Next(a), b = blockedSnapshot.Next(b)) {
        if (!(a->interval == b->interval)) {
            return false;
        }
    }
    return true;
}

void PlayPlanBase::BlockAll()
{
    blocked.Clear();
    blocked.Append(AngleInterval::Full());
}

// Picks the player whose circle holds the point deepest inside its rim, or null if none does. A
// point exactly on a rim does not count, and on a tie the later record wins because the loop runs
// backwards.
AiPlayer* PlayPlanBase::PlayerReachingPoint(const Vec4& point) const
{
    AiPlayer* best = nullptr;
    float margin = 0.0f;
    for (int i = playerCount - 1; i >= 0; --i) {
        const float m = players[i].reach.radius - PlanDistance(players[i].reach.centre, point);
        if (m > 0.0f && (best == nullptr || m > margin)) {
            best = players[i].player;
            margin = m;
        }
    }
    return best;
}

// Reads freeSnapshot, so TakeSnapshots must have run. The gain is the distance to goal saved:
// going from 30 away to 22 away gives 8, and a negative value means the point is further off.
Vec4 PlayPlanBase::BestPointTowardsGoal(float& gain) const
{
    const Vec4 goal{AttackedGoalX(subject), 0.0f, 0.0f, 1.0f};
    const float angle = freeSnapshot.NearestInside(PlanHeading(reach.centre, goal), 0.0f);
    const Vec4 point = reach.PointAtAngle(angle);
    gain = PlanDistance(GetReachCentre(), goal) - PlanDistance(point, goal);
    return point;
}

// Rebuilds the table from scratch, opponents first, so team mates are the ones dropped when it
// fills up. The subject's reach and travelTime must be set beforehand, since both the distance
// test and the records use them.
void PlayPlanBase::ConsiderPlayers(bool includeTeamMates)
{
    playerCount = 0;
    playerInside = 0;
    if (subject == nullptr || subject->team == nullptr) {
        return;
    }
    const AiTeam* opponents = subject->team->GetOpponents();
    if (opponents != nullptr) {
        for (AiPlayer* p : opponents->players) {
            if (p == nullptr || !IsPlayerRelevant(p) || !ConsiderPlayer(p)) {
                continue;
            }
            const ReachCircle& c = players[playerCount - 1].reach;
            // An opponent circle wholly inside the reach crosses no rim and casts no shadow, so
            // this flag is how its presence is recorded. Team mates do not set it.
            if (playerInside == 0 && PlanDistance(c.centre, reach.centre) < reach.radius - c.radius) {
                playerInside = 1;
            }
        }
    }
    if (includeTeamMates) {
        for (AiPlayer* p : subject->team->players) {
            if (p != nullptr && p != subject && IsA(p->GetActiveBehaviour(), AiClassId::PRDEFAULT) == 0) {
                ConsiderPlayer(p);
            }
        }
    }
}

// Blocks the rim beyond lines drawn 2 units inside the pitch. With the flag, a subject already
// past such a line moves it out to half a unit inside his own position. At width 68 the side line
// is 32; a subject at z = 33 shifts it to 32.5, on both sides.
void PlayPlanBase::LimitToPitch(bool flag)
{
    const Pitch* pitch = Pitch::Instance();
    if (pitch == nullptr) {
        return;
    }
    const float halfWidth = pitch->width * 0.5f;
    const float halfLength = pitch->length * 0.5f;
    float side = halfWidth - 2.0f;
    if (flag) {
        const float z = std::fabs(origin.z) - 0.5f;
        if (z < halfWidth && z > side) {
            side = z;
        }
    }
    CutBeyondLine(false, side);
    CutBeyondLine(false, -side);
    for (int sign = 1; sign >= -1; sign -= 2) {
        float limit = EndLimit(sign);
        if (flag) {
            const float x = origin.x - 0.5f * static_cast<float>(sign);
            // Multiplying by sign lets one test serve both ends, so only the line at the subject's
            // own end moves, and only while the result is still on the pitch.
            if ((x - limit) * static_cast<float>(sign) > 0.0f && std::fabs(x) < halfLength) {
                limit = x;
            }
        }
        CutBeyondLine(true, limit);
    }
}

// Blocks the part of the rim on the far side of a line, seen from the middle of the pitch. For a
// side line at 32 with centre 30 and radius 4, asin(0.5) is 30 degrees, so 30 to 150 is blocked.
// For an end line at 48 with centre 46 and radius 4, acos(0.5) is 60 degrees, so 300 to 60 is
// blocked.
void PlayPlanBase::CutBeyondLine(bool alongX, float at)
{
    const float c = alongX ? reach.centre.x : reach.centre.z;
    const float r = reach.radius;
    // The whole circle lies beyond the line, so no part of the rim is usable.
    if (std::fabs(at) <= std::fabs(c) - r) {
        BlockAll();
        return;
    }
    // Leaves when the line misses the circle. It also keeps the asin and acos arguments inside -1
    // to 1 and the radius above zero.
    if (!(c - r < at && at < c + r) || r <= 0.0f) {
        return;
    }
    auto wrap = [](float a) { return a < 0.0f ? a + kAiTwoPi : a >= kAiTwoPi ? a - kAiTwoPi : a; };
    if (!alongX) {
        const float a = std::asin((at - c) / r);
        const float b = wrap(kAiPi - a);
        const float aw = wrap(a);
        blocked.AddMerged(at > 0.0f ? AngleInterval(aw, b) : AngleInterval(b, aw), true, 0.0f);
    } else {
        const float a = std::acos((at - c) / r);
        const float b = wrap(-a);
        const float aw = wrap(a);
        blocked.AddMerged(at > 0.0f ? AngleInterval(b, aw) : AngleInterval(aw, b), true, 0.0f);
    }
}

void PlayPlanBase::CopySet(AngleIntervalSet& to, const AngleIntervalSet& from)
{
    to.Clear();
    for (const AngleIntervalSet::Node* n = from.First(); n != nullptr; n = from.Next(n)) {
        to.Append(n->interval);
    }
}

// The free snapshot is derived from the copied blocked set rather than from free, so the two
// snapshots match even if ComputeFree has not run since the last cut.
void PlayPlanBase::TakeSnapshots()
{
    snapshotsTaken = true;
    CopySet(blockedSnapshot, blocked);
    freeSnapshot.Clear();
    freeSnapshot.AddGapsOf(blockedSnapshot);
}

// Gives the angles a circle covers as seen from a point, bounded by its two tangents. Radius 5 at
// distance 10 covers 30 degrees to each side. From inside or on the rim every direction is
// covered, and that early return also keeps asin in range.
AngleInterval PlayPlanBase::CircleArcFrom(const Vec4& from, const ReachCircle& circle)
{
    const float d = PlanDistance(from, circle.centre);
    const float h = PlanHeading(from, circle.centre);
    if (d <= circle.radius || d <= 0.0f) {
        return AngleInterval::Full();
    }
    const float half = std::asin(circle.radius / d);
    return AngleInterval(AngleAdd(h, -half), AngleAdd(h, half));
}

// The order of the points matters: the arc runs from a to b, and swapping them gives the rest of
// the circle.
AngleInterval PlayPlanBase::PointsToArc(const Vec4& a, const Vec4& b) const
{
    return AngleInterval(PlanHeading(reach.centre, a), PlanHeading(reach.centre, b));
}

// ---------------------------------------------------------------- play plan

PlayPlan::~PlayPlan() { DestroyProposals(); }

void PlayPlan::ResetDirectionRecord(DirectionRecord& record)
{
    record.count = 0;
    record.lowBound = 0.0f;
    record.highBound = 0.0f;
    record.window = nullptr;
    record.word = 0;
    record.upperLimit = 9e20f;
    record.intervalsA.clear();
    record.countA = 0;
    record.intervalsB.clear();
    record.countB = 0;
    record.lastWord = 0;
}

// The plan owns its proposals, so pointers obtained from GetProposal or GetFirstProposal are dead
// after this. Zeroed counts make a repeated call harmless.
void PlayPlan::DestroyProposals()
{
    for (int i = 0; i < leadCount; ++i) {
        delete leadProposals[i];
        leadProposals[i] = nullptr;
    }
    for (int i = 0; i < reachCount; ++i) {
        delete reachProposals[i];
        reachProposals[i] = nullptr;
    }
    leadCount = 0;
    reachCount = 0;
}

void PlayPlan::Reset()
{
    DestroyProposals();
    ResetDirectionRecord(directions);
    PlayPlanBase::Reset();
}

// The base call has to come first because it refreshes origin. The target must already be set for
// the distance to mean anything.
void PlayPlan::SetSubject(AiPlayer* player)
{
    PlayPlanBase::SetSubject(player);
    travelDistance = PlanDistance(origin, target);
}

void PlayPlan::Restart()
{
    PlayPlanBase::Restart();
    travelDistance = PlanDistance(origin, target);
}

void PlayPlan::Start(AiPlayer* player, int flag)
{
    // Has to precede SetSubject: Reset zeroes travelDistance, which SetSubject then fills in.
    Reset();
    if (player != nullptr) {
        SetSubject(player);
    } else {
        travelDistance = 0.0f;
    }
    directPass = flag;
    fixedAngle = kPlanUnset;
    StartHook();
}

// Time and distance depend on each other: UpdateSubjectReach uses this time and then measures
// travelDistance anew from the moved centre, so a further call here works from the updated
// distance.
void PlayPlan::ComputeTravelTime() { travelTime = TravelTime(travelDistance); }

float PlayPlan::TravelTime(float distance) const
{
    const AiPlayer* kicker = GetKicker();
    if (directPass == 1) {
        float skill = 0.5f;
        const std::uint8_t* a = kicker != nullptr && kicker->abilities != nullptr ? kicker->GetAttributes() : nullptr;
        if (a != nullptr) {
            // Averages two ability values onto a 0 to 1 scale if each goes up to 100: 80 and 60
            // give 0.7. Without a kicker or abilities the middle value 0.5 stands.
            skill = 0.005f * static_cast<float>(a[10] + a[11]);
        }
        return PaAirPass::LongPassTime(skill, distance);
    }
    // The through pass derives from the ground pass and shares its time.
    return PaGroundPass::TravelTime(kicker, distance, 0.0f);
}

// With passHeightMode 0 the subject is credited with only three quarters of his top speed.
void PlayPlan::UpdateSubjectReach()
{
    SetUpPlayerReach(subject, origin, velocity, travelTime, passHeightMode == 0 ? 0.75f : 1.0f, reach);
    // Saved before ExtendReach moves the centre, because the forward window is cut from this
    // unshifted point.
    launchPoint = reach.centre;
    ExtendReach();
    travelDistance = PlanDistance(reach.centre, target);
}

// Stretches the circle along the line from target through its centre, weighing the ball's average
// speed against the subject's. Distances are measured from target. With d = 20, r = 6, ball speed
// 24 and run speed 8, run is 2, the near end 15.5 and the far end 28. The new centre is at 21.75,
// the radius 6.25 and reachShift 1.75. It needs travelDistance from before the move, hence its
// place in UpdateSubjectReach.
void PlayPlan::ExtendReach()
{
    reachShift = 0.0f;
    if (subject == nullptr || travelTime <= 0.0f) {
        return;
    }
    const Vec4 c = reach.centre;
    const float d = PlanDistance(target, c);
    const float r = reach.radius;
    const float vb = travelDistance / travelTime;
    const float vs = subject->runSpeed * SpeedFactor();
    if (d <= 0.0f || vb <= 0.0f || r <= 0.0f) {
        return;
    }
    const float m = std::min(r, d);
    const float tm = m / vb;
    const float run = std::min(r, vs * tm);
    // When target lies deep inside the circle, the circle stays as it is and reachShift remains 0.
    if (!(d > r - run)) {
        return;
    }
    const float k = vs / (vs + vb);
    const float nearEnd = d - (m - r + run) * k + (run - r);
    // A ball no faster than the subject sets no bound on the extra distance, so the 1.8 radii cap
    // on the far end decides alone.
    const float extra = vb > vs ? tm * vs : 9e20f;
    const float farEnd = d + std::min(r + extra, 1.8f * r);
    const float along = 0.5f * (farEnd + nearEnd);
    reach.radius = 0.5f * (farEnd - nearEnd);
    reach.centre = Vec4{target.x + (c.x - target.x) / d * along, 0.0f, target.z + (c.z - target.z) / d * along, 1.0f};
    reachShift = along - d;
}

// Mode 0 leads to reach proposals only and mode 1 to lead proposals only, while -1 makes
// ApplyPassHeightMode block the whole rim. Other class ids leave the current mode alone.
void PlayPlan::SetPassHeightFromAction(int classId, int flag)
{
    switch (classId) {
    case AiClassId::PAAIRPASS:
    case AiClassId::PAKEEPERAIRPASS:
    case AiClassId::PASETPIECEAIRPASS:
    case AiClassId::PATHROWIN:
        passHeightMode = flag != 0 ? 1 : -1;
        break;
    case AiClassId::PAGROUNDPASS:
    case AiClassId::PAKEEPERGROUNDPASS:
    case AiClassId::PASETPIECEGROUNDPASS:
        passHeightMode = 0;
        break;
    case AiClassId::PATHROUGHGROUNDPASS:
        passHeightMode = 1;
        break;
    default:
        break;
    }
}

// Changes blocked, so it only affects free and the snapshots if it runs before they are built.
void PlayPlan::ApplyPassHeightMode()
{
    if (passHeightMode == -1) {
        BlockAll();
    } else if (passHeightMode == 1) {
        CutByWindow(blocked);
    }
}

// Overlaps 90 degrees around the heading to goal with 90 degrees straight up the pitch. If the
// goal lies at 60 degrees, 15 to 105 meets 315 to 45 in 15 to 45; that is only 30 wide, so it
// grows to 5 to 55. With no overlap at all, the direction to goal wins.
AngleInterval PlayPlan::ForwardWindow() const
{
    const Vec4 goal{AttackedGoalX(subject), 0.0f, 0.0f, 1.0f};
    const float h = PlanHeading(launchPoint, goal);
    const AngleInterval toGoal(AngleAdd(h, -kQuarter), AngleAdd(h, kQuarter));
    const float b = goal.x >= 0.0f ? 0.0f : kAiPi;
    const AngleInterval ahead(AngleAdd(b, -kQuarter), AngleAdd(b, kQuarter));
    if (!toGoal.Intersects(ahead)) {
        return toGoal;
    }
    AngleInterval window;
    AngleInterval::Intersection(window, toGoal, ahead);
    if (window.Width() < kWindowFloor) {
        window.SetWidthAroundMiddle(kWindowFloor);
    }
    return window;
}

void PlayPlan::CutByWindow(AngleIntervalSet& set) const { CutByRays(set, launchPoint, ForwardWindow()); }

// Adds to the set the part of the rim outside the wedge that the window opens from the point. From
// the circle's own centre with a window of 0 to 90 degrees, each ray crosses once and 90 to 360 is
// added.
void PlayPlan::CutByRays(AngleIntervalSet& set, const Vec4& point, const AngleInterval& window) const
{
    // An unlimited window cuts nothing (its two rays would be one).
    if (window.IsFull()) {
        return;
    }
    Ray first;
    Ray second;
    ArcEdgeRays(point, window, first, second);
    Vec4 p[2];
    Vec4 q[2];
    const int n1 = first.IntersectCircle(reach, p);
    const int n2 = second.IntersectCircle(reach, q);
    // Neither ray touches the circle, so it lies entirely inside or entirely outside the wedge,
    // and the heading to its centre settles which.
    if (n1 == 0 && n2 == 0) {
        if (!window.Contains(PlanHeading(point, reach.centre))) {
            set.Clear();
            set.Append(AngleInterval::Full());
        }
        return;
    }
    // Where an arc needs a crossing of the other ray and that ray misses
    // the circle, the window edge's heading (taken from the reach centre)
    // stands in for it.
    if (n1 == 1) {
        const float end = PlanHeading(reach.centre, p[0]);
        const float start = n2 >= 1 ? PlanHeading(reach.centre, q[0]) : window.end;
        set.AddMerged(AngleInterval(start, end), true, 0.0f);
    } else if (n1 == 2) {
        set.AddMerged(PointsToArc(p[0], p[1]), true, 0.0f);
    }
    if (n2 == 2) {
        const float end = n1 >= 1 ? PlanHeading(reach.centre, p[0]) : window.start;
        // Runs from the second ray's far crossing round to the first ray's near one, so it also
        // closes the near rim between the rays. This relies on the crossings being ordered nearest
        // first.
        set.AddMerged(AngleInterval(PlanHeading(reach.centre, q[1]), end), true, 0.0f);
    }
}

// Keeps the rim between two distances from the point. Rim inside the inner distance is always cut,
// but an outer crossing is cut only when flag is set.
void PlayPlan::LimitToRange(AngleIntervalSet& set, const Vec4& point, const float range[2], const ReachCircle& circle,
                            bool flag)
{
    ShadowTriangle triangle;
    const ReachCircle inner{point, range[0]};
    const bool innerCrosses = ReachCircle::Intersect(circle, inner, triangle) == 2;
    if (innerCrosses) {
        set.AddMerged(AngularShadow::OfTriangle(circle.centre, triangle), true, 0.0f);
    }
    const ReachCircle outer{point, range[1]};
    const bool outerCrosses = ReachCircle::Intersect(circle, outer, triangle) == 2;
    if (outerCrosses && flag) {
        const AngleInterval inside = AngularShadow::OfTriangle(circle.centre, triangle);
        // Swapping start and end turns the arc within the outer distance into its complement, the
        // part too far away.
        set.AddMerged(AngleInterval(inside.end, inside.start), true, 0.0f);
    }
    // With no crossings the rim is treated as one piece, and the distance to its centre decides
    // between blocking everything and nothing.
    if (!innerCrosses && !outerCrosses) {
        const float d = PlanDistance(circle.centre, point);
        if (d < range[0] || d > range[1]) {
            if (&set == &blocked) {
                BlockAll();
            } else {
                set.Clear();
                set.Append(AngleInterval::Full());
            }
        }
    }
}

// Opens the window around the heading back to target, at least 45 degrees to each side. A shift of
// 1.75 on radius 6.25 gives about 16 degrees and is raised to 45; a shift of 5 gives about 53. A
// shift as large as the radius gives 90, which keeps asin in range.
AngleInterval PlayPlan::TargetWindow() const
{
    const float h = PlanHeading(reach.centre, target);
    float half = reach.radius > 0.0f && reachShift < reach.radius ? std::asin(std::max(0.0f, reachShift) / reach.radius)
                                                                   : kAiPi * 0.5f;
    half = std::max(half, kQuarter);
    return AngleInterval(AngleAdd(h, -half), AngleAdd(h, half));
}

// Uses free as ComputeFree left it. One free arc can meet the window in two separate pieces, so
// both are checked and empty ones dropped.
void PlayPlan::MakeReachProposals()
{
    const AngleInterval window = TargetWindow();
    AngleIntervalSet working;
    for (const AngleIntervalSet::Node* n = free.First(); n != nullptr; n = free.Next(n)) {
        AngleInterval parts[2];
        n->interval.IntersectionParts(parts[0], parts[1], window);
        for (const AngleInterval& part : parts) {
            if (part.Width() <= 0.0f) {
                continue;
            }
            if (FixedAngleSet()) {
                working.InsertByDistance(part, fixedAngle);
            } else {
                working.InsertByWidth(part);
            }
        }
    }
    int made = 0;
    for (const AngleIntervalSet::Node* n = working.First(); n != nullptr && made < 2; n = working.Next(n)) {
        // A null proposal is not counted, so the next arc gets its turn until two have been
        // stored.
        if (AppendProposal(0, MakeReachProposal(n->interval))) {
            ++made;
        }
    }
}

// Cuts a copy by the forward window, so blocked keeps its arcs for the reach proposals. It takes
// the gaps itself and does not depend on free.
void PlayPlan::MakeLeadProposals()
{
    AngleIntervalSet cut;
    CopySet(cut, blocked);
    CutByWindow(cut);
    AngleIntervalSet working;
    working.AddGapsOf(cut);
    int made = 0;
    for (const AngleIntervalSet::Node* n = working.First(); n != nullptr && made < 2; n = working.Next(n)) {
        if (AppendProposal(1, MakeLeadProposal(n->interval))) {
            ++made;
        }
    }
}

void PlayPlan::MakeProposals()
{
    if (passHeightMode != 0) {
        MakeLeadProposals();
    }
    if (passHeightMode != 1) {
        MakeReachProposals();
    }
}

// Takes ownership in every case: the proposal is either stored or, when the list is full, deleted.
// Callers must not touch it after a false return.
bool PlayPlan::AppendProposal(int list, PlanProposal* proposal)
{
    if (proposal == nullptr) {
        return false;
    }
    PlanProposal** to = list == 0 ? reachProposals : leadProposals;
    int& count = list == 0 ? reachCount : leadCount;
    if (count >= kMaxProposals) {
        delete proposal;
        return false;
    }
    to[count++] = proposal;
    return true;
}

// The plan keeps ownership; an index out of range or an unknown list gives null.
PlanProposal* PlayPlan::GetProposal(int list, int index) const
{
    if (index < 0) {
        return nullptr;
    }
    if (list == 0) {
        return index < reachCount ? reachProposals[index] : nullptr;
    }
    if (list == 1) {
        return index < leadCount ? leadProposals[index] : nullptr;
    }
    return nullptr;
}

// Lead proposals come first where the mode allows them, with reach proposals as the fallback; mode
// 1 has no fallback.
PlanProposal* PlayPlan::GetFirstProposal() const
{
    if (passHeightMode != 0 && leadCount > 0) {
        return leadProposals[0];
    }
    if (passHeightMode != 1 && reachCount > 0) {
        return reachProposals[0];
    }
    return nullptr;
}

// Wider arcs are picked more often: with widths 3 and 1, a draw up to 3 takes the first and
// anything above takes the second. A single entry is returned without using up a random number.
PlanProposal* PlayPlan::PickWeighted(PlanProposal* const* list, int count)
{
    if (count <= 0) {
        return nullptr;
    }
    if (count == 1) {
        return list[0];
    }
    float sum = 0.0f;
    for (int i = 0; i < count; ++i) {
        sum += list[i]->arc.Width();
    }
    const float r = AiRandom::gFloats.Scaled(sum);
    float running = 0.0f;
    for (int i = 0; i < count; ++i) {
        running += list[i]->arc.Width();
        if (running >= r) {
            return list[i];
        }
    }
    // Covers a draw that comes out above the summed widths, so a non-empty list still yields an
    // entry.
    return list[count - 1];
}
