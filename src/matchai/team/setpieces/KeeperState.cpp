/*
 * Decides where the goalkeeper stands or runs, whether he should leave his goal for a carrier, and
 * which locomotion plan takes him there. GetTarget picks the guard or the rush position by the
 * current mode, and MoveTo and Stand turn a decision into a request to the player. A rush set by
 * SetRush lasts through one refreshing GetMode call, which MoveTo and Stand make, so it must be
 * set again to go on. The rush geometry also records in onLine whether he is near the ball's line
 * to the goal, which ChooseStance reads. ShouldRush counts rushDelay down across calls, so its
 * answer depends on earlier ones.
 */
#include "matchai/team/setpieces/KeeperState.h"

#include "anim/ServerSidePlan.h"
#include "match/AiBall.h"
#include "match/AiBehaviourBases.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/Pitch.h"
#include "match/PlayerAbilities.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/PaOneTime.h"
#include "matchai/team/setpieces/KeeperGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace keeper;
using Plan = MotionUnit::CServerSidePlan;

constexpr float kHalfPi = 1.5707963f;
// Caps the ball's distance in the guard depth. It is a fixed figure and does not follow the goal
// line the pitch reports.
constexpr float kHalfPitchLength = 51.901851f;
// Beyond this angle off the goal's axis the keeper guards the near post.
constexpr float kWideAngle = 1.2207962f;
constexpr float kQuarterPi = 0.7853981f;
// The guard depth's least term: how far in front of the line he stands at least.
constexpr float kLeastGuardDepth = 0.4f;
constexpr int kStateAgility = 23;
constexpr int kStateDecisionMaking = 18;

// The foot of the perpendicular from p onto the line through a along the
// unit direction d (ground plane).
Vec4 Foot(const Vec4& p, const Vec4& a, const Vec4& d)
{
    // There is no division by the length of d, so d must be a unit vector; a zero d gives back a
    // itself. With a at the origin, d = (1, 0) and p = (3, 4) in x and z, along is 3 and the foot
    // is (3, 0).
    const float along = (p.x - a.x) * d.x + (p.z - a.z) * d.z;
    return Vec4{a.x + d.x * along, 0.0f, a.z + d.z * along, 1.0f};
}

// The player's heading: his direction of motion, his facing while he
// stands.
Vec4 Heading(const AiCharacter* c)
{
    const float len = std::sqrt(c->velocity.x * c->velocity.x + c->velocity.z * c->velocity.z);
    if (len > 1e-4f) {
        return Vec4{c->velocity.x / len, 0.0f, c->velocity.z / len, 0.0f};
    }
    const float f = std::sqrt(c->facing.x * c->facing.x + c->facing.z * c->facing.z);
    if (f > 1e-6f) {
        return Vec4{c->facing.x / f, 0.0f, c->facing.z / f, 0.0f};
    }
    // Neither motion nor facing on the ground. In ShouldRush this makes the cosine to the goal 0,
    // an angle of 90 degrees, so such a carrier counts as not running at the goal.
    return Vec4{0.0f, 0.0f, 0.0f, 0.0f};
}

// The bisector of the angle the goal's posts make at the ball: the unit
// direction from the goal towards the ball.
Vec4 Bisector(const Vec4& ball, float lineX, float halfWidth)
{
    // Two directions of equal length add up to one that halves the angle between them, which is
    // why both are made unit vectors before the sum. For a ball straight in front of the goal the
    // z parts cancel and the axis is left.
    const Vec4 p1{lineX, 0.0f, halfWidth, 1.0f};
    const Vec4 p2{lineX, 0.0f, -halfWidth, 1.0f};
    const Vec4 u1 = GroundUnit(p1, ball);
    const Vec4 u2 = GroundUnit(p2, ball);
    const float bx = u1.x + u2.x;
    const float bz = u1.z + u2.z;
    const float len = std::sqrt(bx * bx + bz * bz);
    if (len < 1e-6f) {
        // On the goal line between the posts: straight out of the goal.
        return Vec4{lineX > 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f, 0.0f};
    }
    return Vec4{bx / len, 0.0f, bz / len, 0.0f};
}

}  // namespace

KeeperState::~KeeperState()
{
    if (pendingAction != nullptr) {
        pendingAction->Release();
        pendingAction = nullptr;
    }
}

// Puts the state back to its start and may be called again on a used one. It reads pendingAction
// before clearing it, so that pointer must already be null or an action still held.
void KeeperState::Init()
{
    markTargets[0] = markTargets[1] = -1;
    waitCounter = 2;
    concededCount = 0;
    // TrackScore compares the opponents' goals with this number, and RollSave raises it for each
    // save it lets fail. Starting from 0 with the opponents already on 2 makes the first
    // TrackScore add one to concededCount and then store 2.
    expectedGoals = 0;
    rush = 0;
    explicitRush = 0;
    onLine = 0;
    moving = 0;
    rushDelay = 0;
    learned = LearnedSave{};
    rolled = RolledSave{};
    slowBall = 0;
    beaten = 0;
    if (pendingAction != nullptr) {
        pendingAction->Release();
        pendingAction = nullptr;
    }
}

const AiTeam* KeeperState::Team() const { return player != nullptr ? player->team : nullptr; }

float KeeperState::Ability(int id) const
{
    // Without a player or his abilities each ability reads as 0.5, which ReloadRushDelay turns
    // into a delay of 25.
    return player != nullptr && player->abilities != nullptr ? player->abilities->GetBase(id) : 0.5f;
}

Vec4 KeeperState::GetGoalCentre() const
{
    const AiTeam* team = Team();
    const PitchGoal* goal = team != nullptr ? team->GetOwnGoal() : nullptr;
    return Vec4{goal != nullptr ? goal->goalLineX : 0.0f, 0.0f, 0.0f, 1.0f};
}

// While nobody possesses the ball, the receiver of the newest touch comes before the chaser. The
// keeper himself is turned into null only at the end, so when he is the receiver the answer is
// nobody, even if a chaser exists.
AiPlayer* KeeperState::GetPlayerOnBall(bool withChaser) const
{
    if (gAiGame == nullptr || gAiGame->ball == nullptr) {
        return nullptr;
    }
    const AiBall* ball = gAiGame->ball;
    AiPlayer* on = nullptr;
    if (ball->possessor == nullptr) {
        on = PaOneTime::ReceiverOf(gAiGame->GetBallNewestTouch());
    }
    if (on == nullptr) {
        on = ball->possessor;
    }
    if (on == nullptr && withChaser) {
        on = BallChase::GetActiveChaser();
    }
    return on == player ? nullptr : on;
}

// ---- modes ------------------------------------------------------------------------

void KeeperState::SetRush(int on)
{
    explicitRush = 1;
    rush = on != 0 ? 1 : 0;
}

// With refresh, a rush holds only if SetRush was called since the last refresh. After SetRush(1)
// the first GetMode(true) returns kRush and clears explicitRush; the second clears rush and falls
// back to a guard mode. Without refresh nothing changes.
int KeeperState::GetMode(bool refresh)
{
    if (refresh) {
        if (explicitRush == 0) {
            rush = 0;
        }
        explicitRush = 0;
    }
    if (rush != 0) {
        return kRush;
    }
    const AiTeam* team = Team();
    const PitchPenaltyArea* area = team != nullptr ? team->GetOwnGoalPoint() : nullptr;
    if (area != nullptr && player != nullptr && area->Contains(player->position, 0, 0.0f)) {
        return kGuardInArea;
    }
    return kGuardOutside;
}

Vec4 KeeperState::GetTarget()
{
    // Asks without refreshing, so that reading the target does not use up the rush request before
    // MoveTo sees it.
    return GetMode(false) == kRush ? GetRushPosition() : GetGuardPosition(false);
}

// ---- the guard position -------------------------------------------------------------

Vec4 KeeperState::GetGuardPosition(bool ignoreCarrier)
{
    const AiTeam* team = Team();
    const PitchGoal* goal = team != nullptr ? team->GetOwnGoal() : nullptr;
    // With no goal to guard he keeps his own position. A goal that was found also means team is
    // not null, which the read of team->end relies on.
    if (goal == nullptr || gAiGame == nullptr) {
        return player != nullptr ? player->position : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    }
    const float X = goal->goalLineX;
    const float absX = std::fabs(X);
    const float h = goal->goalWidth * 0.5f;
    const int end = team->end;
    Vec4 B = gAiGame->GetBallPosition();
    // A ball on or behind a goal line is brought 2 m inside it, so the bisector is taken from a
    // point in front of the goal.
    if (absX <= B.x) {
        B.x = absX - 2.0f;
    } else if (B.x <= -absX) {
        B.x = -absX + 2.0f;
    }
    const AiPlayer* on = GetPlayerOnBall(true);
    // A player on the ball is guarded against where he is heading, not where the ball is, unless
    // his action is a PACONTROL. This target is not brought inside the goal line, so the wide case
    // below still tests B.x. The ignoreCarrier flag affects only this choice; the step back from
    // him further down still applies.
    if (!ignoreCarrier && on != nullptr && IsA(on->action, AiClassId::PACONTROL) == 0) {
        B = on->target;
    }
    B = Ground(B);
    const Vec4 b = Bisector(B, X, h);
    // The angle between the bisector and the axis into the pitch, signed by
    // the y of b x axis.
    const float axisX = X > 0.0f ? -1.0f : 1.0f;
    const float cosTheta = std::clamp(b.x * axisX, -1.0f, 1.0f);
    const float crossY = b.z * axisX;
    const float theta = crossY < 0.0f ? -std::acos(cosTheta) : std::acos(cosTheta);

    Vec4 T{0.0f, 0.0f, 0.0f, 1.0f};
    // The wide case also keeps the division by b.x in the other branch away from zero: at
    // kWideAngle the cosine is still about 0.34, while a ball on the goal line outside the posts
    // would give 0.
    if (theta < -kWideAngle || theta > kWideAngle || std::fabs(B.x) > absX) {
        T.x = X > 0.0f ? X - 0.7f : X + 0.7f;
        if (B.z > h) {
            T.z = h;
        } else if (B.z < -h) {
            T.z = -h;
        } else {
            T.z = 0.0f;
            const AiBall* ball = gAiGame->ball;
            if (ball != nullptr && (ball->stateFlags & AiBall::kLeavesPitch) != 0) {
                // The ball is predicted to leave the pitch: he shifts towards an exit far from the
                // middle, but stops 0.7 m inside the post. An exit within that limit leaves him
                // central.
                const float pull = h - 0.7f;
                if (ball->exitPosition.z > pull) {
                    T.z = pull;
                } else if (ball->exitPosition.z < -pull) {
                    T.z = -pull;
                }
            }
        }
    } else {
        // k is 1 for a ball straight ahead and falls to about 0.22 at kWideAngle, so he stands
        // deeper the wider the ball is.
        const float k = (kHalfPi - std::fabs(theta)) / kHalfPi;
        const float d = std::min(GroundDist(B, Vec4{X, 0.0f, 0.0f, 1.0f}), kHalfPitchLength);
        // The distance term reaches 13.5 / 3.2, about 4.22, at the cap. Straight ahead he then
        // stands 0.4 + 1.5 + 4.22 = 6.12 m off his line; with a cross as the newest touch and the
        // ball within 50 m of him the term shrinks to 1.14 and the depth to 3.04 m.
        float s = (d / kHalfPitchLength) * 13.5f / 3.2f;
        const AiPlayerAction* newest = gAiGame->GetBallNewestTouch();
        if (IsA(newest, AiClassId::PACROSS) != 0 && player != nullptr &&
            GroundDistSq(gAiGame->GetBallPosition(), player->position) <= 2500.0f) {
            s = s / 3.7f;
        }
        const float D = kLeastGuardDepth + 1.5f * k + k * s;
        const float tx = end == 0 ? X + D : X - D;
        // Follows the bisector back from B until x equals tx, so he stays on the line that halves
        // the shooting angle, not on the one to the goal's centre.
        const float along = (tx - B.x) / (-b.x);
        T = Vec4{B.x - b.x * along, 0.0f, B.z - b.z * along, 1.0f};
    }
    // The limit is a squared distance: 3.0 means closer than about 1.73 m.
    if (on != nullptr && GroundDistSq(on->position, T) < 3.0f) {
        if (T.z < 1.5f) {
            T.x += end == 0 ? -2.0f : 2.0f;
        } else {
            T.z -= 1.5f;
        }
    }
    // The step back from a player on the ball stops short of the goal line:
    // a keeper guarding from behind it would take the ball over it.
    const float deepest = absX - kLeastGuardDepth;
    // With a goal line at -51.9, the wide case gives -51.2 and the step back -53.2; the clamp
    // brings him to -51.5.
    T.x = std::clamp(T.x, -deepest, deepest);
    return T;
}

// ---- the rush position ----------------------------------------------------------

Vec4 KeeperState::GetRushPosition()
{
    if (gAiGame == nullptr || player == nullptr) {
        return Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    }
    const AiPlayer* on = GetPlayerOnBall(true);
    if (on != nullptr && IsA(on->action, AiClassId::PACONTROL) == 0) {
        return RushPositionFrom(Ground(on->target), on);
    }
    return RushPositionFrom(Ground(gAiGame->GetBallPosition()), nullptr);
}

// Needs a player, which GetRushPosition checks before calling. Besides returning the point it
// updates onLine, unless there is no goal. The result lies on the bisector through B, at R, 3 m
// from B on the goal's side, or at a point on the way there.
Vec4 KeeperState::RushPositionFrom(const Vec4& B, const AiPlayer* flagged)
{
    const AiTeam* team = Team();
    const PitchGoal* goal = team != nullptr ? team->GetOwnGoal() : nullptr;
    if (goal == nullptr) {
        return B;
    }
    const Vec4 G{goal->goalLineX, 0.0f, 0.0f, 1.0f};
    const Vec4 b = Bisector(B, goal->goalLineX, goal->goalWidth * 0.5f);
    const Vec4 R{B.x - 3.0f * b.x, 0.0f, B.z - 3.0f * b.z, 1.0f};
    const Vec4 K = Ground(player->position);
    const float v = player->GetSpeed();
    const Vec4 toBall = GroundUnit(K, B);
    // Where he would be a tenth of a second from now if he ran at the ball at his present speed:
    // 0.6 m further on at 6 m/s.
    const Vec4 P{K.x + toBall.x * v / 10.0f, 0.0f, K.z + toBall.z * v / 10.0f, 1.0f};
    const Vec4 Q = Foot(P, R, b);
    const float e = GroundDist(Q, P);
    // Between 2 m and 3 m off the line onLine keeps its last value, so the stance does not flicker
    // around a single limit.
    if (e > 3.0f) {
        onLine = 0;
    } else if (e < 2.0f) {
        onLine = 1;
    }
    if (e < 1.0f) {
        return R;
    }
    const Vec4 Q2 = Foot(K, R, b);
    // With no player to time the run against, he first gets onto the line at its nearest point, as
    // long as that is closer to the goal than the ball is.
    if (flagged == nullptr) {
        return GroundDistSq(Q2, G) < GroundDistSq(B, G) ? Q2 : R;
    }
    // The distance the flagged player still has to run, less a tenth, limits how far up the line
    // the keeper aims. For a run of 10 m and e = 3, r is 9 and the point lies sqrt(81 - 9), about
    // 8.5 m, beyond Q2 towards the ball, unless R is nearer the goal.
    const float r = 0.9f * GroundDist(flagged->position, flagged->target);
    // Where the flagged player's run is too short to reach the keeper's
    // line (r < e) the point stays the foot Q2, on the line.
    const float reach = std::sqrt(std::max(0.0f, r * r - e * e));
    const Vec4 X{Q2.x + reach * b.x, 0.0f, Q2.z + reach * b.z, 1.0f};
    return GroundDistSq(R, G) < GroundDistSq(X, G) ? R : X;
}

// ---- the rush decision ----------------------------------------------------------

void KeeperState::ReloadRushDelay()
{
    // Better abilities mean a shorter wait, counted in calls of ShouldRush: an average of 0.75
    // gives 12.5, cut to 12, and an average of 1 gives 0.
    const float a = (Ability(kStateAgility) + Ability(kStateDecisionMaking)) / 2.0f;
    rushDelay = static_cast<std::int16_t>(std::trunc(50.0f * (1.0f - a)));
}

// Moves the carrier on in steps of 0.2 s along a straight course until the runner could have
// covered the distance to him. The time is therefore rounded up to a step: 10 m to a still carrier
// at 7 m/s needs 1.43 s and returns about 1.6. If the carrier leaves the pitch first, that time is
// returned with met false, so the time alone does not prove a meeting.
float KeeperState::EstimateRun(const AiPlayer* runner, const Vec4& ball, const Vec4& heading, float speed,
                               Vec4* meeting, bool* met, float giveUp)
{
    *met = false;
    const Pitch* pitch = Pitch::Instance();
    if (pitch == nullptr || !pitch->Contains(runner->position, 0, -50.0f)) {
        return 999.0f;
    }
    const float step = speed / 5.0f;
    const float dx = heading.x * step;
    const float dz = heading.z * step;
    // A carrier who does not move stays where the first step put him: the
    // pitch test and the runner's time to him are worked out once.
    const bool moves = dx != 0.0f || dz != 0.0f;
    Vec4 p = Ground(ball);
    float time = 0.0f;
    bool inside = true;
    float needed = INFINITY;
    // A carrier who does not move is met once the runner gets there; a runner
    // who cannot run never meets him: either ends by 999 s.
    while (time < 999.0f && time < giveUp) {
        if (moves || time == 0.0f) {
            p.x += dx;
            p.z += dz;
            inside = pitch->Contains(p, 0, 0.0f);
            needed = runner->runSpeed > 0.0f ? GroundDist(runner->position, p) / runner->runSpeed : INFINITY;
        }
        time += 0.2f;
        if (!inside) {
            return time;
        }
        if (needed <= time) {
            *meeting = p;
            *met = true;
            return time;
        }
    }
    // Also reached when giveUp ends the search early; 999 then says only that the runner is no
    // faster than that.
    return 999.0f;
}

bool KeeperState::ShouldRush()
{
    const AiTeam* team = Team();
    if (team == nullptr || gAiGame == nullptr || gAiGame->ball == nullptr || player == nullptr) {
        return false;
    }
    const AiBall* ball = gAiGame->ball;
    AiPlayer* carrier = ball->possessor;
    // Stays 0 for a player who already has the ball. It also stays 0 for a receiver unless the
    // active chaser is of his team and has a meeting point, whose clock time becomes seconds from
    // now.
    float tOpp = 0.0f;
    if (carrier == nullptr) {
        carrier = PaOneTime::ReceiverOf(gAiGame->GetBallNewestTouch());
        if (carrier != nullptr) {
            Vec4 point{};
            float meet = 0.0f;
            const AiPlayer* chaser = BallChase::GetActiveChaser();
            if (chaser != nullptr && chaser->team == carrier->team && BallChase::GetActiveMeetingPoint(&point, &meet)) {
                tOpp = meet - AiNow();
            }
        }
    }
    if (carrier == nullptr || carrier == player) {
        ReloadRushDelay();
        return false;
    }
    if (team->possessionMode == 0) {
        ReloadRushDelay();
        return false;
    }
    const PitchPenaltyArea* area = team->GetOwnGoalPoint();
    const Vec4 G = GetGoalCentre();
    const bool carrierInArea = area != nullptr && area->Contains(carrier->position, 0, 0.0f);
    // Within 5 m of the goal's centre and inside the area he goes at once, whatever the delay or
    // his team-mates.
    if (GroundDistSq(carrier->position, G) < 25.0f && carrierInArea) {
        return true;
    }

    const Vec4 heading = Heading(carrier);
    const float speed = carrier->GetSpeed();
    const Vec4 ballPos = gAiGame->GetBallPosition();
    Vec4 meetK{};
    bool keeperMeets = false;
    const float tK = EstimateRun(player, ballPos, heading, speed, &meetK, &keeperMeets);
    // EstimateRun returns no less than one step, so a tOpp of 0 always counts as beaten; no mate
    // is then timed, and only the cover test can hold the keeper back here.
    bool beaten = tOpp < tK;
    bool covered = false;
    const float keeperToCarrier = GroundDistSq(player->position, carrier->position);
    for (const AiPlayer* mate : team->players) {
        if (mate == player) {
            continue;
        }
        // A mate matters only by beating the keeper: none is run once one
        // has, and none beyond the keeper's own time.
        Vec4 unused{};
        bool metUnused = false;
        if (!beaten && EstimateRun(mate, ballPos, heading, speed, &unused, &metUnused, tK) < tK) {
            beaten = true;
        }
        // A mate covers when he is nearer to the carrier than the keeper is and nearer to the
        // keeper than the carrier is. With 20 m between those two, a mate 8 m from the carrier and
        // 13 m from the keeper qualifies.
        if (GroundDistSq(mate->position, carrier->position) < keeperToCarrier &&
            GroundDistSq(mate->position, player->position) < keeperToCarrier) {
            covered = true;
        }
    }
    if (covered && beaten) {
        ReloadRushDelay();
        return false;
    }

    // A carrier not running at the goal is left alone (the delay holds).
    const Vec4 toGoal = GroundUnit(carrier->position, G);
    const float cosA = std::clamp(heading.x * toGoal.x + heading.z * toGoal.z, -1.0f, 1.0f);
    if (std::acos(cosA) > kQuarterPi) {
        return false;
    }
    // A rush under way goes on while the carrier is in the area, without the range test or a new
    // delay.
    if (rush != 0 && carrierInArea) {
        return true;
    }

    const float axisX = G.x > 0.0f ? -1.0f : 1.0f;
    const Vec4 toBall = GroundUnit(G, ballPos);
    const float alpha = std::acos(std::clamp(toBall.x * axisX, -1.0f, 1.0f));
    // The range falls evenly from 36 m straight ahead to 0 along the goal line, before the cap of
    // 27.4 m: at 45 degrees it is 18 m. In the last 0.15 radians it is cut to 0.
    float range = (kHalfPi - std::fabs(alpha)) * 22.918312f;
    if (std::fabs(alpha) > kHalfPi - 0.15f) {
        range = 0.0f;
    }
    range = std::min(range, 27.4f);
    if (GroundDistSq(carrier->position, G) > range * range) {
        ReloadRushDelay();
        return false;
    }
    // meetK is filled only when keeperMeets is true, so that flag must be tested first.
    if (carrierInArea || (keeperMeets && area != nullptr && area->Contains(meetK, 0, -2.0f))) {
        // The value before the decrement decides. From 12, thirteen calls in a row answer no and
        // the fourteenth yes, provided no call between them reloads the delay.
        const std::int16_t before = rushDelay;
        rushDelay = static_cast<std::int16_t>(rushDelay - 1);
        return before < 0;
    }
    ReloadRushDelay();
    return false;
}

// ---- moving ---------------------------------------------------------------------

int KeeperState::ChooseStance()
{
    if (gAiGame == nullptr || player == nullptr) {
        return 0;
    }
    const AiTeam* team = Team();
    const PitchPenaltyArea* area = team != nullptr ? team->GetOwnGoalPoint() : nullptr;
    const Pitch* pitch = Pitch::Instance();
    const Vec4 ball = gAiGame->GetBallPosition();
    const float d2 = GroundDistSq(ball, player->position);
    const AiBall* b = gAiGame->ball;
    AiPlayer* on = nullptr;
    if (b != nullptr) {
        on = b->possessor == nullptr ? PaOneTime::ReceiverOf(gAiGame->GetBallNewestTouch()) : b->possessor;
    }
    const Vec4 G = GetGoalCentre();
    // The set stance is for a low ball within 15 m, not held by or on its way to his own side,
    // with the keeper in his area and the ball at least 0.2 m further from the goal's centre than
    // he is.
    if (d2 >= 24.0f * 24.0f || area == nullptr || !area->Contains(player->position, 0, 0.0f) || pitch == nullptr ||
        !pitch->Contains(ball, 0, 0.0f) || (on != nullptr && on->team == player->team) || ball.y > 1.5f ||
        d2 > 15.0f * 15.0f || GroundDist(ball, G) < GroundDist(player->position, G) + 0.2f) {
        return 0;
    }
    // Called only to bring onLine up to date; the position itself is not needed.
    GetRushPosition();
    return onLine != 0 ? kSetStance : 0;
}

void KeeperState::MoveTo(const Vec4& wanted)
{
    if (player == nullptr || gAiGame == nullptr) {
        return;
    }
    const AiBall* ball = gAiGame->ball;
    AiPlayer* on = nullptr;
    if (ball != nullptr) {
        on = PaOneTime::ReceiverOf(gAiGame->GetBallNewestTouch());
        if (on == nullptr) {
            on = ball->possessor;
        }
    }
    const PaOneTime* shot = IsA(on != nullptr ? on->action : nullptr, AiClassId::PASHOT) != 0
                                ? dynamic_cast<const PaOneTime*>(on->action)
                                : nullptr;
    if (shot != nullptr) {
        const Vec4 aim = shot->aimPoint;
        const Vec4 h = Heading(player);
        const float v = player->GetSpeed();
        const Vec4 ahead{player->position.x + h.x * v, 0.0f, player->position.z + h.z * v, 1.0f};
        // Compares his place one second ahead with his present one. If the shot is aimed 2 m to
        // his left and he runs right at 3 m/s, the gap would grow from 2 m to 5 m, so he stops
        // instead.
        if (GroundDistSq(ahead, aim) > GroundDistSq(player->position, aim)) {
            Stand();
            return;
        }
    }
    const int roleId = player->GetRoleId();
    AiCharacterBehaviour* active = player->GetActiveBehaviour();
    // In any role but these two, a behaviour less than a frame old is left alone. This return
    // comes before GetMode(true), so a rush request is still there for the next call.
    if (roleId != AiClassId::PRKEEPER && roleId != AiClassId::PRKEEPERRCV && active != nullptr &&
        active->GetTimeActive() < AiFrameTime()) {
        return;
    }
    const int mode = GetMode(true);
    const int variant = ChooseStance();
    bool due = false;
    if (player->motionPlan != nullptr && active != nullptr) {
        const int frames = static_cast<int>(active->GetTimeActive() / AiFrameTime());
        int current = 0;
        // A changed stance alone can bring a new plan, but only on every third frame of the active
        // behaviour. A plan without parameter 10 counts as changed.
        due = frames % 3 == 0 && (!player->motionPlan->GetParam(10, &current) || current != variant);
    }
    const Vec4 target = Ground(wanted);
    // Without a stance change, a target within 0.3 m (0.09 squared) of the present one brings no
    // new plan.
    if (!due && GroundDistSq(target, player->target) <= 0.09f) {
        return;
    }
    // Requests wait while his motion is locked, as every character's do.
    if (player->IsMotionLocked() != 0) {
        return;
    }
    moving = 1;
    // Must come before the plan is filled in, because the plan takes its destination from
    // player->target and not from wanted.
    player->RetargetIfMoved(target, 0.09f);
    Plan* plan = Plan::Create();
    if (plan == nullptr) {
        return;
    }
    plan->SetParam(0, Plan::kKindLocomotion);
    // Each field written directly is followed by its SetPresent flag; the values passed through
    // SetParam have none here.
    plan->owner = player;
    plan->SetPresent(Plan::kPresentOwner);
    plan->SetParam(10, variant);
    plan->destination = player->target;
    plan->SetPresent(Plan::kPresentDestination);
    const AiPlayerAction* newest = gAiGame->GetBallNewestTouch();
    if (mode != kGuardOutside || IsA(newest, AiClassId::PASHOT) != 0) {
        plan->SetParam(5, 2);
    }
    plan->speedFactor = 1.0f;
    plan->SetPresent(Plan::kPresentSpeedFactor);
    plan->Start();
    plan->Submit();
}

void KeeperState::Stand()
{
    if (player == nullptr) {
        return;
    }
    // The mode is not used; the call uses up the rush request just as MoveTo does.
    GetMode(true);
    moving = 0;
    player->RequestStand(ChooseStance(), 0, 0);
}

