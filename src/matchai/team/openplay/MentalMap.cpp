/*
 * Holds what one player believes about where everyone else is, and answers questions from that
 * memory instead of the real positions. Remember stores a sighting, Forget drops those that have
 * grown too old, and Believe carries a remembered position forward in time. UpdateFocus picks the
 * point the player's thinking centres on and the line from there to the goal he attacks;
 * distances, bearings and the limit on opponents' movement depend on it, so it has to run before
 * they are asked for. A snapshot freezes the nearby opponents for longer use.
 */
#include "matchai/team/openplay/MentalMap.h"

#include "foundation/XmlNode.h"
#include "match/AiBehaviourBases.h"
#include "match/AiGame.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/PlayerAbilities.h"
#include "matchai/onball/BallChase.h"
#include "matchai/team/openplay/OpenPlayContext.h"

#include <cmath>
#include <new>

namespace {

constexpr float kTwoPi = 6.28318531f;
const Vec4 kUnknownPosition{MentalMap::kUnknown, MentalMap::kUnknown, MentalMap::kUnknown, 1.0f};

float Ground(float x, float z) { return std::sqrt(x * x + z * z); }

// Only the lowest bit of the team number counts, so a lookup cannot leave the two teams.
AiTeam* TeamAt(int team) { return gAiGame != nullptr ? gAiGame->teams[team & 1] : nullptr; }

AiPlayer* PlayerAt(int slot, int team)
{
    AiTeam* t = TeamAt(team);
    return t != nullptr && slot >= 0 && slot < t->players.size() ? t->players[slot] : nullptr;
}

}  // namespace

SkillParam MentalMap::ms_ForgetTime;

// Being noexcept, this lets a failed allocation make the new expression yield null without running
// the constructor, which MakeSnapshot relies on.
void* OpponentSnapshot::operator new(std::size_t bytes) noexcept { return AiAlloc(bytes); }
void OpponentSnapshot::operator delete(void* block) noexcept { AiFree(block); }

MentalMap::~MentalMap() { delete snapshot; }

MentalMap::MentalMap(const MentalMap& other) { *this = other; }

MentalMap& MentalMap::operator=(const MentalMap& other)
{
    if (this == &other) {
        return *this;
    }
    for (int t = 0; t < kTeams; ++t) {
        for (int s = 0; s < kSlots; ++s) {
            entries[t][s] = other.entries[t][s];
        }
    }
    timeToFocus = other.timeToFocus;
    focus = other.focus;
    goalVector = other.goalVector;
    goalLength = other.goalLength;
    goalDirection = other.goalDirection;
    segmentStart = other.segmentStart;
    segmentLength = other.segmentLength;
    forgetTime = other.forgetTime;
    referenceBearing = other.referenceBearing;
    owner = other.owner;
    // The snapshot has a single owner and is not copied; sharing the pointer would free it twice.
    delete snapshot;
    snapshot = nullptr;
    return *this;
}

int MentalMap::OwnerTeam() const
{
    const AiPlayer* p = owner != nullptr ? owner->player : nullptr;
    // Without an owner or a team, team 0 counts as his own.
    return p != nullptr && p->team != nullptr ? (p->team->index & 1) : 0;
}

bool MentalMap::HasPlayer(int slot, int team) const { return PlayerAt(slot, team) != nullptr; }

void MentalMap::Load(const XmlNode* group)
{
    // Reset first, so a load without a group returns to the built-in values.
    ms_ForgetTime = SkillParam();
    ms_ForgetTime.Set(-1, 3.0f, 3.0f, 0.0f, 1.0f);
    if (group != nullptr) {
        ms_ForgetTime.Load(group->SelectSingleNode("ForgetTime"));
    }
}

void MentalMap::RefreshForgetTime()
{
    const AiPlayer* p = owner != nullptr ? owner->player : nullptr;
    forgetTime = p != nullptr && p->abilities != nullptr ? ms_ForgetTime.Evaluate(*p->abilities) : ms_ForgetTime.VarForMinSkill;
    UpdateFocus();
}

void MentalMap::UpdateFocus()
{
    const AiPlayer* p = owner != nullptr ? owner->player : nullptr;
    const Vec4 own = p != nullptr ? p->position : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    // Kept so that the jump can be measured at the end, after the focus has been overwritten.
    const Vec4 previous = focus;
    Vec4 point;
    float time = 0.0f;
    if (BallChase::GetActiveMeetingPoint(&point, &time)) {
        // A meeting time of 1e20 or more means there is none. A usable time is on the match clock,
        // so the current time is taken off: a meeting at 12.5 seen from 11.7 is 0.8 seconds away.
        if (time < 1e20f) {
            focus = point;
            timeToFocus = time - AiNow();
        } else {
            focus = own;
            timeToFocus = 0.0f;
        }
    } else {
        timeToFocus = 0.0f;
        focus = openplay::StateIs(openplay::StateId(), AiClassId::GSSETPIECE) ? openplay::BallPosition() : own;
    }
    focus.y = 0.0f;
    focus.w = 1.0f;
    if (timeToFocus < 0.0f) {
        timeToFocus = 0.0f;
    }
    // The goal the owner attacks: the opponents' own goal.
    const float s = p != nullptr && p->team != nullptr ? p->team->GetEndSign() : -1.0f;
    const float goalX = -s * 0.5f * openplay::PitchLength();
    // With s = 1 and a pitch 105 long the attacked goal is at -52.5, so a focus at (10, 5) gives
    // the vector (-62.5, -5), about 62.7 metres.
    goalVector = Vec4{goalX - focus.x, 0.0f, -focus.z, 0.0f};
    goalLength = Ground(goalVector.x, goalVector.z);
    goalDirection = goalLength > 0.0f ? Vec4{goalVector.x / goalLength, 0.0f, goalVector.z / goalLength, 0.0f}
                                      : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    segmentStart = focus;
    segmentLength = goalLength;
    // The first focus raises no flag because there is nothing to compare it with. The metre is
    // measured from the previous call, so small moves do not add up.
    if (owner != nullptr && previous.x > -1e20f && Ground(focus.x - previous.x, focus.z - previous.z) > 1.0f) {
        owner->focusChanged = true;
    }
}

void MentalMap::Remember(int slot, int team, const Vec4& position, const Vec4& velocity, float distance, float bearing)
{
    MentalMapEntry& e = entries[team & 1][Clamp(slot)];
    // Read before the flags are overwritten: only a team-mate coming back into memory raises the
    // change flag, not each new sighting of him.
    const bool wasKnown = e.known != 0;
    e.known = e.sighted = e.moving = 1;
    e.x = position.x;
    e.z = position.z;
    e.vx = velocity.x;
    e.vz = velocity.z;
    e.distance = distance;
    e.bearing = bearing;
    e.timeSeen = AiNow();
    if (!wasKnown && (team & 1) == OwnerTeam() && owner != nullptr) {
        owner->teamMateChanged = true;
    }
}

// Leaves the sighting time alone, so refreshing the distance and bearing does not keep a memory
// alive.
void MentalMap::SetBearing(int slot, int team, float distance, float bearing)
{
    MentalMapEntry& e = entries[team & 1][Clamp(slot)];
    e.distance = distance;
    e.bearing = bearing;
}

void MentalMap::Forget()
{
    const float now = AiNow();
    for (int t = 0; t < kTeams; ++t) {
        // Stops at the first slot without a player, so later slots are not aged.
        for (int s = 0; s < kSlots && HasPlayer(s, t); ++s) {
            MentalMapEntry& e = entries[t][s];
            if (e.known == 0 || now - e.timeSeen < forgetTime) {
                continue;
            }
            // Only the flag is dropped. The position, velocity and time remain, so Believe can
            // still project a forgotten player while FindNearestOpponent skips him. With a forget
            // time of 3, a sighting at 10.0 goes at 13.0.
            e.known = 0;
            if (t == OwnerTeam() && owner != nullptr && owner->forgotTeamMate != nullptr) {
                owner->forgotTeamMate(owner, s);
            }
        }
    }
}

Vec4 MentalMap::Extrapolate(const MentalMapEntry& e, float lookAhead, float speedLimit) const
{
    if (lookAhead == 0.0f && e.moving == 0) {
        return Vec4{e.x, 0.0f, e.z, 1.0f};
    }
    float vx = e.vx;
    float vz = e.vz;
    const float speed = Ground(vx, vz);
    // Scales both parts alike, so the limit shortens the path without turning it.
    if (speed > speedLimit && speed > 0.0f) {
        vx *= speedLimit / speed;
        vz *= speedLimit / speed;
    }
    // The time since the sighting counts as well as the look-ahead: seen 0.5 seconds ago at x = 5
    // with vx = 4, a look-ahead of 0.1 gives 5 + 4 x 0.6 = 7.4.
    const float t = AiNow() - e.timeSeen + lookAhead;
    return Vec4{e.x + vx * t, 0.0f, e.z + vz * t, 1.0f};
}

Vec4 MentalMap::Believe(int slot, int team, float lookAhead, float speedLimit) const
{
    const MentalMapEntry& e = entries[team & 1][Clamp(slot)];
    if (e.timeSeen < -1e20f) {
        return kUnknownPosition;
    }
    const Vec4 P = Extrapolate(e, lookAhead, speedLimit);
    if ((team & 1) == OwnerTeam()) {
        return P;
    }
    const AiPlayer* me = owner != nullptr ? owner->player : nullptr;
    const AiTeam* theirs = TeamAt(team);
    const bool keeper = slot == 0 && theirs != nullptr && theirs->GetKeeper() != nullptr;
    // Measured from where the opponent was last seen, not from the projected place. Without an
    // owning player it is huge, so only the keeper goes on to the crossing test.
    const float fromMe = me != nullptr ? Ground(e.x - me->position.x, e.z - me->position.z) : 9e20f;
    if (!keeper && fromMe >= 15.0f) {
        return P;
    }
    // A near opponent (or their keeper) is not believed to have crossed the
    // line from the focus to the goal: where his path meets it he stays.
    const float rx = e.x;
    const float rz = e.z;
    const float dx = P.x - rx;
    const float dz = P.z - rz;
    const float sx = goalVector.x;
    const float sz = goalVector.z;
    const float denom = dx * sz - dz * sx;
    // Parallel paths and an opponent who has not moved give a denominator near 0 and no single
    // crossing point.
    if (std::fabs(denom) < 1e-9f || segmentLength < -1e20f) {
        return P;
    }
    const float qx = segmentStart.x - rx;
    const float qz = segmentStart.z - rz;
    // Both fractions come from cross products. With the focus at (0, 0), the goal vector (-50, 0)
    // and a path from (-10, 5) to (-10, -5), the denominator is -500, u is 0.5 and v is 0.2, so he
    // is held at (-10, 0). A v outside 0 to 1 crosses beyond the segment's ends, and a u above 1
    // has not reached the line yet.
    const float u = (qx * sz - qz * sx) / denom;  // along R -> P
    const float v = (qx * dz - qz * dx) / denom;  // along the segment
    if (v < 0.0f || v > 1.0f || u > 1.0f) {
        return P;
    }
    if (u < 0.0f) {
        return Vec4{rx, 0.0f, rz, 1.0f};
    }
    return Vec4{rx + u * dx, 0.0f, rz + u * dz, 1.0f};
}

Vec4 MentalMap::GetBelievedPosition(int slot, int team, float lookAhead) const { return Believe(slot, team, lookAhead, 9e20f); }

Vec4 MentalMap::GetBelievedPositionLimited(int slot, int team, float lookAhead) const
{
    const AiPlayer* p = PlayerAt(slot, team);
    // An empty slot gets a limit too large to matter.
    return Believe(slot, team, lookAhead, p != nullptr ? p->GetMotionLimitPositive() : 9e20f);
}

Vec4 MentalMap::FindNearestOpponent(const Vec4& point) const
{
    const int t = OpponentTeam();
    Vec4 best = kUnknownPosition;
    float bestDistance = 9e20f;
    for (int s = 0; s < kSlots; ++s) {
        const MentalMapEntry& e = entries[t][s];
        // The 15 metres apply to the stored distance, while the comparison below uses the believed
        // position's distance to the given point. If nobody qualifies, the unknown position is
        // returned.
        if (e.known == 0 || e.distance > 15.0f) {
            continue;
        }
        const Vec4 at = GetBelievedPosition(s, t);
        const float d = Ground(at.x - point.x, at.z - point.z);
        if (d < bestDistance) {
            bestDistance = d;
            best = at;
        }
    }
    return best;
}

float MentalMap::GetBearingDifference(int slot, int team) const
{
    return std::fabs(AngleDifference(referenceBearing, entries[team & 1][Clamp(slot)].bearing));
}

Vec4 MentalMap::GetActualPosition(int slot, int team) const
{
    const AiPlayer* p = PlayerAt(slot, team);
    return p != nullptr ? p->position : kUnknownPosition;
}

void MentalMap::FromFocus(const Vec4& point, float* distance, float* bearing) const
{
    const float dx = point.x - focus.x;
    const float dz = point.z - focus.z;
    *distance = Ground(dx, dz);
    float a = std::atan2(dz, dx);
    if (a < 0.0f) {
        a += kTwoPi;
    }
    *bearing = a;
}

// The map keeps ownership: the pointer is valid until the next call, an assignment to the map or
// its destruction. Null means the allocation failed.
const OpponentSnapshot* MentalMap::MakeSnapshot()
{
    delete snapshot;
    snapshot = new OpponentSnapshot;
    if (snapshot == nullptr) {
        return nullptr;
    }
    OpponentSnapshot& shot = *snapshot;
    shot.focus = focus;
    shot.goalVector = goalVector;
    shot.goalAngle = std::atan2(goalVector.z, goalVector.x);
    if (shot.goalAngle < 0.0f) {
        shot.goalAngle += kTwoPi;
    }
    shot.nearest = -1;
    float best = 9e20f;
    const int t = OpponentTeam();
    const float now = AiNow();
    // Running downwards with a strict comparison, the higher slot wins when two distances are
    // equal.
    for (int s = kSlots - 1; s >= 0; --s) {
        const float range = s == 0 ? 35.0f : 25.0f;
        AiPlayer* p = PlayerAt(s, t);
        // A coarse filter on the stored distance, with 6 metres to spare because the believed
        // position may be nearer. The exact range is tested below: an outfield opponent stored at
        // 30 metres passes here but becomes known only if now under 25.
        if (p == nullptr || !(entries[t][s].distance < range + 6.0f)) {
            continue;
        }
        MentalMapEntry& e = shot.entries[s];
        const Vec4 at = GetBelievedPosition(s, t);
        const float speed = p->GetSpeed();
        e.x = at.x;
        e.z = at.z;
        // Velocity follows the real facing and speed of the moment, while the position stays the
        // believed one.
        e.vx = p->facing.x * speed;
        e.vz = p->facing.z * speed;
        e.timeSeen = now;
        FromFocus(at, &e.distance, &e.bearing);
        if (e.distance < range) {
            e.known = 1;
            if (e.distance < best) {
                best = e.distance;
                shot.nearest = s;
            }
        }
    }
    return snapshot;
}

// ---------------------------------------------------------------- open-angle view

int MentalMap::GetOpponentCount() const
{
    const AiTeam* t = TeamAt(OpponentTeam());
    if (t == nullptr) {
        return 0;
    }
    return t->players.size() < kSlots ? t->players.size() : kSlots;
}

bool MentalMap::GetOpponentRecord(int i, float* distance, float* direction) const
{
    if (i < 0 || i >= kSlots) {
        return false;
    }
    const MentalMapEntry& e = entries[OpponentTeam()][i];
    // On false neither output is written, so callers have to test the result first.
    if (e.known == 0 || e.sighted == 0) {
        return false;
    }
    *distance = e.distance;
    *direction = e.bearing;
    return true;
}

// Projects the opponent to when the focus is reached, plus a tenth of a second: with 0.8 seconds
// left he is looked for 0.9 ahead. Distance and direction are then measured from the focus to that
// projected place, unlike the stored values GetOpponentRecord returns.
void MentalMap::EstimateOpponent(int i, Vec4* position, Vec4* velocity, float* distance, float* direction) const
{
    const int team = OpponentTeam();
    const MentalMapEntry& e = entries[team][Clamp(i)];
    *position = GetBelievedPosition(i, team, (timeToFocus > 0.0f ? timeToFocus : 0.0f) + 0.1f);
    *velocity = e.moving != 0 ? Vec4{e.vx, 0.0f, e.vz, 0.0f} : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    FromFocus(*position, distance, direction);
}

float MentalMap::GetBaseTopSpeed(int i) const
{
    const AiPlayer* p = PlayerAt(i, OpponentTeam());
    // An empty slot gives 0, as in the two limits below, so it reads as someone who cannot move.
    return p != nullptr ? p->runSpeed : 0.0f;
}

float MentalMap::GetMotionLimitPositive(int i) const
{
    const AiPlayer* p = PlayerAt(i, OpponentTeam());
    return p != nullptr ? p->GetMotionLimitPositive() : 0.0f;
}

float MentalMap::GetMotionLimitNegative(int i) const
{
    const AiPlayer* p = PlayerAt(i, OpponentTeam());
    return p != nullptr ? p->GetMotionLimitNegative() : 0.0f;
}

bool MentalMap::OpponentsHaveKeeper() const
{
    const AiTeam* t = TeamAt(OpponentTeam());
    return t != nullptr && t->GetKeeper() != nullptr;
}
