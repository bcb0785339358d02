/*
 * Rates how dangerous the opponents are to the team's own goal and finds a marker for a dangerous
 * one whom nobody marks. BeginFrame opens a frame and Update then works once: it measures goal
 * distances for the whole table, scores one opponent in turn, has players recompute their costs
 * for him and chooses a marker from those figures. The order counts, since the score reads the
 * ball opponent and the choice accepts only figures marked current. An opponent's index in the
 * table is also the index under which the players' MarkingAssignment objects keep his cost and
 * value.
 */
#include "matchai/onball/TeamMarking.h"

#include "foundation/XmlNode.h"
#include "gamedata/MatchData.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/Pitch.h"
#include "match/PlayerAbilities.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/BallUserOption.h"
#include "matchai/team/MarkingAssignment.h"

#include <algorithm>
#include <cmath>

// Shared by both teams' tables. Until LoadThreatScore runs the distances are zero, and Term then
// gives 0 for the goal part and the ball part, so a score comes from abilities and holding the
// ball alone.
TeamMarking::ThreatTunables TeamMarking::ms_Threat;

// Being noexcept, a null from AiAlloc makes the new expression yield null without running the
// constructor, so the creator has to allow for null.
void* TeamMarking::operator new(std::size_t bytes) noexcept { return AiAlloc(bytes); }
void TeamMarking::operator delete(void* block) noexcept { AiFree(block); }

namespace {

// Minimum and maximum distance for kinds 0 to 4. MarkingDistance slides from the second number to
// the first as the threat goes from 0 to 1.
constexpr float kMarkingDistances[5][2] = {{2.0f, 4.0f}, {4.5f, 7.5f}, {5.0f, 9.0f}, {1.0f, 2.0f}, {1.0f, 2.0f}};

// An empty range gives 0 instead of a division by zero; Term tests for that case itself and
// doesn't use the 0.
float Inverse(float lo, float hi) { return hi != lo ? 1.0f / (hi - lo) : 0.0f; }

// 1 at or below lo, 0 at or beyond hi, linear between; for lo = hi, 1 below
// lo and 0 otherwise.
float Term(float d, float lo, float hi, float inv)
{
    if (hi == lo) {
        return d < lo ? 1.0f : 0.0f;
    }
    // With lo 10, hi 30 and inv 0.05, a distance of 15 gives 1 - 5 * 0.05 = 0.75. inv must belong
    // to the same lo and hi, or the result can leave 0..1.
    return 1.0f - (std::clamp(d, lo, hi) - lo) * inv;
}

float Ground(const Vec4& a, const Vec4& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

// The present values are passed as fallbacks. The inverses come last because they need both ends
// of a range; code that changes a distance must renew them too.
void TeamMarking::LoadThreatScore(const XmlNode* group)
{
    ThreatTunables& t = ms_Threat;
    t.ballMin = ReadTextChild(group, "BallMinDist", t.ballMin);
    t.ballMax = ReadTextChild(group, "BallMaxDist", t.ballMax);
    t.goalMin = ReadTextChild(group, "GoalMinDist", t.goalMin);
    t.goalMax = ReadTextChild(group, "GoalMaxDist", t.goalMax);
    t.ballInv = Inverse(t.ballMin, t.ballMax);
    t.goalInv = Inverse(t.goalMin, t.goalMax);
}

// The table is cleared before the null test, so null opponents leave it empty and Update returns
// at once. Players past the eleventh get no entry. Marks the team's players hold are left alone
// here; ResetAssignments clears those.
void TeamMarking::BindPlayers(AiTeam* opponents)
{
    for (Entry& e : entries) {
        e = Entry{};
    }
    entryCount = 0;
    if (opponents == nullptr) {
        return;
    }
    for (AiPlayer* p : opponents->players) {
        if (entryCount < kEntries) {
            entries[entryCount++].opponent = p;
        }
    }
    turn = 0;
}

// Forgets scores and marks but keeps which opponent sits at which index. With both thresholds at
// 1, a threat would have to pass 1.05 to draw a marker until RefreshThresholds has run.
// lastPossession survives, so the time without the ball runs on through a restart.
void TeamMarking::ResetAssignments()
{
    if (team != nullptr) {
        for (AiPlayer* p : team->players) {
            if (p != nullptr && p->marking != nullptr) {
                p->marking->Reset();
            }
        }
    }
    for (Entry& e : entries) {
        e.threat = -1.0f;
        e.lastThreatTime = -9e20f;
    }
    turn = 0;
    frameCounter = 0;
    ballOpponent = nullptr;
    markThreshold = 1.0f;
    coverThreshold = 1.0f;
    defensiveAssist = false;
    assister = nullptr;
    assistTarget = nullptr;
}

void TeamMarking::Restart(int mode)
{
    ResetAssignments();
    // The reset doesn't touch the mode. While it is not 0, Update refreshes distances and
    // directions but scores nobody.
    setPieceMode = mode;
    active = true;
}

void TeamMarking::Stop()
{
    ResetAssignments();
    active = false;
}

// Has to run before Update in a frame, since it lowers the flag that blocks a second Update. While
// this team is the last possessor the time stamp moves along with now, so the time
// RefreshThresholds measures starts when possession passes to the other side.
void TeamMarking::BeginFrame()
{
    updatedThisFrame = false;
    if (team != nullptr && team->game != nullptr && team->game->lastPossessionTeam == team->index) {
        lastPossession = AiNow();
    }
}

Vec4 TeamMarking::OwnGoalCentre() const
{
    const Pitch* pitch = Pitch::Instance();
    // The & 1 keeps the index at 0 or 1. Without a pitch or a team the point falls back to the
    // origin.
    const float x = pitch != nullptr && team != nullptr ? pitch->goals[team->end & 1].goalLineX : 0.0f;
    return Vec4{x, 0.0f, 0.0f, 1.0f};
}

// A null query gives -1 even when an entry holds a null opponent.
int TeamMarking::IndexOf(const AiPlayer* opponent) const
{
    for (int i = 0; i < entryCount; ++i) {
        if (entries[i].opponent == opponent && opponent != nullptr) {
            return i;
        }
    }
    return -1;
}

// -1 can mean not in the table, not yet scored, or a keeper ThreatScore rules out; the caller
// can't tell these apart.
float TeamMarking::GetThreat(const AiPlayer* opponent) const
{
    const int i = IndexOf(opponent);
    return i >= 0 ? entries[i].threat : -1.0f;
}

float TeamMarking::GetGoalDistance(const AiPlayer* opponent) const
{
    const int i = IndexOf(opponent);
    return i >= 0 ? entries[i].goalDistance : 0.0f;
}

// Scales the unit direction from the goal centre to the opponent. The result is an offset, not a
// position, and a negative distance points back towards the goal.
Vec4 TeamMarking::PointOnGoalLine(const AiPlayer* opponent, float distance) const
{
    const int i = IndexOf(opponent);
    const Vec4 d = i >= 0 ? entries[i].direction : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    return Vec4{d.x * distance, 0.0f, d.z * distance, 0.0f};
}

// Kind 0 at threat 0.5 gives 4 - 0.5 * 2 = 3. A threat of -1 goes past the maximum, here to 6, so
// a caller who needs the range kept must clamp.
float TeamMarking::MarkingDistance(int kind, const AiPlayer* opponent) const
{
    const int k = std::clamp(kind, 0, 4);
    const float lo = kMarkingDistances[k][0];
    const float hi = kMarkingDistances[k][1];
    return hi - GetThreat(opponent) * (hi - lo);
}

// A marker counts only while his figures for this opponent are current. Update therefore calls
// RefreshCosts first, which renews them for the players already on him; otherwise they would be
// missed and another marker sent.
int TeamMarking::CountMarkers(const AiPlayer* opponent) const
{
    const int i = IndexOf(opponent);
    int n = 0;
    if (team == nullptr || i < 0) {
        return 0;
    }
    for (const AiPlayer* p : team->players) {
        const MarkingAssignment* m = p != nullptr ? p->marking : nullptr;
        if (m != nullptr && m->IsCurrent(i) && m->mark == opponent) {
            ++n;
        }
    }
    return n;
}

// Searches only the other players who already have this opponent as their mark. The cheapest is
// told to take him if he costs strictly less than current, so a tie changes nothing.
void TeamMarking::FindBetterMarker(AiPlayer* current, const AiPlayer* opponent)
{
    const int i = IndexOf(opponent);
    if (team == nullptr || i < 0 || current == nullptr || current->marking == nullptr) {
        return;
    }
    AiPlayer* best = nullptr;
    float bestCost = 9e20f;
    for (AiPlayer* p : team->players) {
        MarkingAssignment* m = p != nullptr ? p->marking : nullptr;
        if (p == current || m == nullptr || m->mark != opponent || !m->CanTakeMark(opponent)) {
            continue;
        }
        if (m->GetMarkCost(i) < bestCost) {
            bestCost = m->GetMarkCost(i);
            best = p;
        }
    }
    if (best != nullptr && current->marking->GetMarkCost(i) > bestCost) {
        best->marking->TakeMark(entries[i].opponent, i);
    }
}

// Compares current with the best-valued other player who may take the opponent and has current
// figures, whether or not he marks him now. If that player's value is at least as high, he goes to
// mode 0 and the answer is 1; otherwise he goes to mode 1 and the answer is 0. Asking therefore
// changes another player's state. With no such player the answer is 0.
int TeamMarking::ShouldKeepMark(AiPlayer* current, const AiPlayer* opponent)
{
    const int i = IndexOf(opponent);
    if (team == nullptr || i < 0 || current == nullptr || current->marking == nullptr) {
        return 0;
    }
    AiPlayer* best = nullptr;
    float bestValue = -9e20f;
    for (AiPlayer* p : team->players) {
        MarkingAssignment* m = p != nullptr ? p->marking : nullptr;
        if (p == current || m == nullptr || !m->CanTakeMark(opponent) || !m->IsCurrent(i)) {
            continue;
        }
        if (m->GetMarkValue(i) > bestValue) {
            bestValue = m->GetMarkValue(i);
            best = p;
        }
    }
    if (best == nullptr) {
        return 0;
    }
    if (bestValue >= current->marking->GetMarkValue(i)) {
        if (best->marking->mode != 0) {
            best->marking->SetMode(0);
        }
        return 1;
    }
    if (best->marking->mode != 1) {
        best->marking->SetMode(1);
    }
    return 0;
}

void TeamMarking::RecomputeCosts(const AiPlayer* opponent)
{
    const int i = IndexOf(opponent);
    if (team == nullptr || i < 0) {
        return;
    }
    // Every player who tracks him, the one who has just let him go among
    // them: his score must lose the bonus of the current mark.
    for (AiPlayer* p : team->players) {
        if (p != nullptr && p->marking != nullptr && p->marking->IsCurrent(i)) {
            p->marking->ComputeMarkCost(i, opponent);
        }
    }
}

// Needs no table index, so it also answers for a player who has no entry.
bool TeamMarking::IsMarkedInMode0(const AiPlayer* opponent) const
{
    if (team == nullptr || opponent == nullptr) {
        return false;
    }
    for (const AiPlayer* p : team->players) {
        if (p != nullptr && p->marking != nullptr && p->marking->mode == 0 && p->marking->mark == opponent) {
            return true;
        }
    }
    return false;
}

// Unlike ShouldKeepMark, this compares values without asking whether they are current. The first
// of equal values wins.
AiPlayer* TeamMarking::BestMarkerOf(const AiPlayer* opponent, const AiPlayer* exclude) const
{
    const int i = IndexOf(opponent);
    AiPlayer* best = nullptr;
    float bestValue = -9e20f;
    if (team == nullptr || i < 0) {
        return nullptr;
    }
    for (AiPlayer* p : team->players) {
        if (p == nullptr || p == exclude || p->marking == nullptr || p->marking->mark != opponent) {
            continue;
        }
        if (p->marking->GetMarkValue(i) > bestValue) {
            bestValue = p->marking->GetMarkValue(i);
            best = p;
        }
    }
    return best;
}

AiPlayer* TeamMarking::ClosestPlayerTo(const Vec4& point) const
{
    AiPlayer* best = nullptr;
    float bestDistance = 9e20f;
    if (team == nullptr) {
        return nullptr;
    }
    for (AiPlayer* p : team->players) {
        if (p == nullptr || p->IsKeeper() != 0 || p->IsLyingOnGround() != 0) {
            continue;
        }
        const float d = Ground(p->GetPosition(), point);
        if (d < bestDistance) {
            bestDistance = d;
            best = p;
        }
    }
    return best;
}

// The goal-side shift is a fixed 3.5 along the line to the goal centre: for an opponent 14 away, a
// quarter of the way. The d > 0 test avoids dividing by zero on the centre itself. The look-ahead
// adds 0.3 of his motion, so a motion of 5 moves the point by 1.5.
Vec4 TeamMarking::MarkingPoint(const Entry& entry, bool goalSide, bool lookAhead) const
{
    if (entry.opponent == nullptr) {
        return OwnGoalCentre();
    }
    Vec4 p = entry.opponent->GetPosition();
    if (goalSide) {
        const Vec4 g = OwnGoalCentre();
        const float d = Ground(p, g);
        if (d > 0.0f) {
            p.x += (g.x - p.x) / d * 3.5f;
            p.z += (g.z - p.z) / d * 3.5f;
        }
    }
    if (lookAhead) {
        p.x += 0.3f * entry.opponent->motionVector.x;
        p.z += 0.3f * entry.opponent->motionVector.z;
    }
    return p;
}

// Starts from the active chaser if he is an opponent, otherwise from the ball, then steps 5 along
// x towards the own goal.
Vec4 TeamMarking::CoverPoint(bool withLookAhead) const
{
    AiPlayer* chaser = BallChase::GetActiveChaser();
    const bool opponentChases = chaser != nullptr && team != nullptr && chaser->team != team;
    Vec4 p = opponentChases ? chaser->GetPosition()
                            : (team != nullptr && team->game != nullptr ? team->game->GetBallPosition()
                                                                        : Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    // Towards the own goal along the pitch.
    const float towardsOwn = team != nullptr ? team->GetEndSign() : 1.0f;
    p.x += 5.0f * towardsOwn;
    if (withLookAhead && opponentChases) {
        const Vec4 v = chaser->motionVector;
        const float len = std::sqrt(v.x * v.x + v.z * v.z);
        // The factor grows with the motion's length up to 1 at 10, so the shift grows with its
        // square: a length of 4 shifts by 1.6, one of 8 by 6.4.
        const float f = std::clamp(len, 0.0f, 10.0f) / 10.0f;
        p.x += v.x * f;
        p.z += v.z * f;
    }
    p.y = 0.0f;
    return p;
}

void TeamMarking::RefreshDefensiveAssist()
{
    // Set before mayAssist is used, because the lambda reads the member. It depends on
    // ballOpponent, which Update refreshes just before.
    assistTarget = defensiveAssist ? ballOpponent : nullptr;
    if (assistTarget == nullptr || team == nullptr) {
        assister = nullptr;
        return;
    }
    auto mayAssist = [this](AiPlayer* p) {
        return p != nullptr && p->pad == nullptr && p->IsKeeper() == 0 && p->IsLyingOnGround() == 0 &&
               p->marking != nullptr && p->marking->CanTakeMark(assistTarget);
    };
    // mayAssist rejects null, so the team can be read after it. Keeping the present assister stops
    // the job from jumping between two players at nearly the same distance.
    if (mayAssist(assister) && assister->team == team) {
        return;
    }
    assister = nullptr;
    float best = 9e20f;
    const Vec4 at = assistTarget->GetPosition();
    for (AiPlayer* p : team->players) {
        if (!mayAssist(p)) {
            continue;
        }
        const float d = Ground(p->GetPosition(), at);
        if (d < best) {
            best = d;
            assister = p;
        }
    }
}

// The offset is zeroed before the tests, so it is valid whatever the mode; the pointer must not be
// null.
float TeamMarking::GetSetPieceOffset(int mode, const AiPlayer* opponent, Vec4* offset) const
{
    *offset = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    if (mode != 3 || IndexOf(opponent) < 0) {
        return 0.0f;
    }
    // An unscored opponent (threat -1) counts as no threat.
    const float value = std::clamp(MarkingDistance(mode, opponent), kMarkingDistances[3][0], kMarkingDistances[3][1]);
    const Vec4 towardsGoal = PointOnGoalLine(opponent, -value);
    *offset = Vec4{towardsGoal.x, 0.0f, towardsGoal.z, 0.0f};
    return value;
}

// Tries the possessor, then the owner of the ball's flight, then the first opponent in the
// receiver role. A later source is asked only when the earlier ones name nobody, so a team-mate in
// possession ends the search and leaves ballOpponent null.
void TeamMarking::RefreshBallOpponent()
{
    ballOpponent = nullptr;
    AiGame* game = team != nullptr ? team->game : nullptr;
    if (game == nullptr) {
        return;
    }
    AiPlayer* holder = game->GetBallPossessor();
    if (holder == nullptr) {
        holder = game->GetBallFlightOwner();
    }
    if (holder == nullptr) {
        for (int i = 0; i < entryCount; ++i) {
            if (entries[i].opponent != nullptr && entries[i].opponent->GetRoleId() == AiClassId::PRRECEIVER) {
                holder = entries[i].opponent;
                break;
            }
        }
    }
    if (holder != nullptr && holder->team != team) {
        ballOpponent = holder;
    }
}

// The weights add up to 1. An opponent inside goalMin but beyond ballMax, with an ability mean of
// 0.5, scores 0.6 + 0.05 = 0.65; with the ball at his feet he gains 0.2 and 0.1 and reaches 0.95.
float TeamMarking::ThreatScore(const AiPlayer* opponent) const
{
    if (opponent == nullptr) {
        return -1.0f;
    }
    const int busy = opponent->GetActiveBehaviourId();
    // A keeper gets -1, below any threshold while pressing is in 0..1, and so draws no marker. One
    // who is the ball opponent is still scored unless he is in the keeper possessor behaviour.
    if (busy == AiClassId::PRKEEPERPOSSESSOR || (busy == AiClassId::PRKEEPER && opponent != ballOpponent)) {
        return -1.0f;
    }
    const ThreatTunables& t = ms_Threat;
    const Vec4 at = opponent->GetPosition();
    const float g = Term(Ground(at, OwnGoalCentre()), t.goalMin, t.goalMax, t.goalInv);
    const Vec4 ball = team != nullptr && team->game != nullptr ? team->game->GetBallPosition() : at;
    const float b = Term(Ground(at, ball), t.ballMin, t.ballMax, t.ballInv);
    float s = 0.0f;
    if (opponent->abilities != nullptr) {
        const PlayerAbilities& a = *opponent->abilities;
        s = (a.GetBase(15) + a.GetBase(9) + a.GetBase(16) + a.GetBase(10) + a.GetBase(5)) * 0.2f;
    }
    const float o = opponent == ballOpponent ? 1.0f : 0.0f;
    return 0.6f * g + 0.2f * b + 0.1f * s + 0.1f * o;
}

void TeamMarking::UpdateThreat(int index)
{
    if (index >= 0 && index < entryCount && entries[index].opponent != nullptr) {
        entries[index].threat = ThreatScore(entries[index].opponent);
    }
}

// At a = 0 the time part rises between 10 and 30 seconds without the ball, at a = 1 between 3 and
// 12, and with pads between about 5.3 and 17.9.
void TeamMarking::RefreshThresholds()
{
    const float a = team != nullptr && team->HasPads() != 0
                        ? 0.67f
                        : static_cast<float>(std::clamp<int>(gMatchData.m_Difficulty, 0, 3)) / 3.0f;
    const float t = AiNow() - lastPossession;
    const float lo = 10.0f - 7.0f * a;
    const float hi = 30.0f - 18.0f * a;
    const float d = hi == lo ? (t < lo ? 0.0f : 1.0f) : std::clamp((t - lo) / (hi - lo), 0.0f, 1.0f);
    // Pressing sets the floor and time fills the rest: 0.5 for both gives e = 0.75, a cover
    // threshold of 0.1875 and a mark threshold of 0.1375. At e = 1 both fall to -0.05.
    const float e = pressing + (1.0f - pressing) * d;
    coverThreshold = 0.9f - 0.95f * e;
    markThreshold = 0.7f - 0.75f * e;
}

// Works in three bands around markThreshold. At 0.05 below it or lower nothing is computed; within
// the margin only players already marking him are renewed; above it the nearest players get costs
// too, as candidates for AssignMarker.
void TeamMarking::RefreshCosts(int i)
{
    Entry& entry = entries[i];
    if (team == nullptr || entry.threat <= markThreshold - 0.05f) {
        return;
    }
    for (AiPlayer* p : team->players) {
        MarkingAssignment* m = p != nullptr ? p->marking : nullptr;
        if (m != nullptr && m->mark == entry.opponent && !m->IsCurrent(i)) {
            m->ComputeMarkCost(i, entry.opponent);
        }
    }
    const float now = AiNow();
    if (entry.threat <= markThreshold + 0.05f || entry.lastThreatTime == now) {
        return;
    }
    entry.lastThreatTime = now;
    const Vec4 point = MarkingPoint(entry, true, true);
    const int n = team->players.size();
    const int wanted = std::min(n - 1, 3);
    bool taken[kEntries] = {};
    for (int k = 0; k < wanted; ++k) {
        int nearest = -1;
        float nearestD2 = 9e20f;
        for (int j = 0; j < n && j < kEntries; ++j) {
            AiPlayer* p = team->players[j];
            if (taken[j] || p == nullptr || p->marking == nullptr) {
                continue;
            }
            const float dx = p->position.x - point.x;
            const float dz = p->position.z - point.z;
            const float d2 = dx * dx + dz * dz;
            if (d2 < nearestD2) {
                nearestD2 = d2;
                nearest = j;
            }
        }
        // The nearest player gets a cost at any distance, so that a far-off opponent still has a
        // candidate. The second and third must be within 30, whose square is 900.
        if (nearest < 0 || (k > 0 && nearestD2 >= 900.0f)) {
            break;
        }
        taken[nearest] = true;
        team->players[nearest]->marking->ComputeMarkCost(i, entry.opponent);
    }
}

// Expects a non-null team and costs just renewed by RefreshCosts, both of which Update sees to.
// The highest value among the remaining candidates wins.
void TeamMarking::AssignMarker(int i)
{
    if (markingMode != 2 && markingMode != 3) {
        return;
    }
    Entry& entry = entries[i];
    const bool onBall = entry.opponent == ballOpponent;
    AiPlayer* best = nullptr;
    float bestValue = -9e20f;
    for (AiPlayer* p : team->players) {
        MarkingAssignment* m = p != nullptr ? p->marking : nullptr;
        if (m == nullptr || p->IsHumanControlled() != 0 || !m->IsCurrent(i) || !m->CanTakeMark(entry.opponent)) {
            continue;
        }
        // A player in this behaviour is considered only for the opponent on the ball.
        if (!onBall && p->GetActiveBehaviourId() == AiClassId::PRPWBMARKER) {
            continue;
        }
        // A player who marks another man is left to his own choice: taken off
        // him, he would leave that man unmarked for the next turn to give
        // him back, and swap between the two every few frames.
        if (m->mark != nullptr && m->mark != entry.opponent) {
            continue;
        }
        if (m->GetMarkValue(i) > bestValue) {
            bestValue = m->GetMarkValue(i);
            best = p;
        }
    }
    if (best != nullptr) {
        best->marking->TakeMark(onBall ? ballOpponent : entry.opponent, i);
    }
}

void TeamMarking::Update()
{
    // The entryCount test also protects the modulo below from a zero divisor.
    if (!active || updatedThisFrame || team == nullptr || team->players.size() < 1 || entryCount < 1) {
        return;
    }
    const Vec4 goal = OwnGoalCentre();
    for (int i = 0; i < entryCount; ++i) {
        Entry& e = entries[i];
        if (e.opponent == nullptr) {
            continue;
        }
        const Vec4 at = e.opponent->GetPosition();
        e.goalDistance = Ground(at, goal);
        // An opponent exactly on the goal centre keeps his last direction, which avoids a division
        // by zero.
        if (e.goalDistance > 0.0f) {
            e.direction = Vec4{(at.x - goal.x) / e.goalDistance, 0.0f, (at.z - goal.z) / e.goalDistance, 0.0f};
        }
    }
    if (setPieceMode == 0) {
        // The ball opponent comes first because both the assist and the threat score read it; the
        // thresholds must be ready before costs are refreshed.
        RefreshBallOpponent();
        RefreshDefensiveAssist();
        RefreshThresholds();
        const int i = turn % entryCount;
        Entry& e = entries[i];
        if (e.opponent != nullptr) {
            UpdateThreat(i);
            for (AiPlayer* p : team->players) {
                if (p != nullptr && p->marking != nullptr) {
                    // Must precede RefreshCosts: done afterwards, it would throw away the fresh
                    // figures that CountMarkers and AssignMarker ask for.
                    p->marking->SetStale(i);
                }
            }
            RefreshCosts(i);
            if (e.threat > markThreshold + 0.05f && CountMarkers(e.opponent) == 0) {
                AssignMarker(i);
            }
        }
        // Moves on past an empty entry as well. With 11 entries an opponent's turn comes round
        // every 11 scoring updates.
        turn = (i + 1) % entryCount;
    }
    if (++frameCounter >= 10) {
        frameCounter = 0;
    }
    updatedThisFrame = true;
}
