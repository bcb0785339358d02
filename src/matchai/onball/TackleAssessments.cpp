/*
 * Rates how good each kind of tackle would be for a defender against an attacker, and how angry
 * the opponents' tackles have made a player. Rate stores the players and calls Evaluate, which for
 * a tackle first tries three vetoes on positions and then combines weighted criteria whose
 * measurements come from GetInput. Curves, kind parameters and decision aids are static and shared
 * by all instances. They are filled by loaders that RegisterTackleAssessmentTunables ties to group
 * names, so that registration has to come before the groups are read.
 */
#include "matchai/onball/TackleAssessments.h"

#include "foundation/XmlNode.h"
#include "gamedata/MatchData.h"
#include "match/AiBall.h"
#include "match/AiBehaviourBases.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/AiTunables.h"
#include "match/MatchStatsRecorder.h"
#include "match/Pitch.h"
#include "matchai/onball/BallUserOption.h"

#include <cmath>

RatingCurve* TackleKindAssessment::ms_Tables[kKinds][kCriteria] = {};
TackleKindParams TackleKindAssessment::ms_Params[kKinds];
RatingCurve* TacklingAngerAssessment::ms_Table[kCriteria] = {};

namespace {

constexpr float kDegToRad = 0.017453292f;

// The position in this list is the kind index. It must agree with kParamElements below and with
// the template arguments used at registration, and the two keeper kinds must stay at 4 and 5,
// because Evaluate tells them by their index.
const char* const kTableGroups[TackleKindAssessment::kKinds] = {
    "DeliberateFoulTackleAssessment", "BlockTackleAssessment",  "HookTackleAssessment",
    "SlideTackleAssessment",          "GKGrabTackleAssessment", "GKKnockAwayTackleAssessment"};
const char* const kParamElements[TackleKindAssessment::kKinds] = {"DeliberateFoulTackle", "BlockTackle",
                                                                   "HookTackle",           "SlideTackle",
                                                                   "GKGrabTackle",         "GKKnockAwayTackle"};

// Squared distance on the ground, height ignored; callers compare it with a squared limit or take
// the root themselves.
float Ground2(const Vec4& a, const Vec4& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

float Cross(float ax, float az, float bx, float bz) { return ax * bz - az * bx; }

float Speed(const AiPlayer* p) { return std::sqrt(p->velocity.x * p->velocity.x + p->velocity.z * p->velocity.z); }

// The angle between a heading and the direction from one point to another.
float AngleOff(const Vec4& heading, const Vec4& from, const Vec4& to)
{
    const float dx = to.x - from.x;
    const float dz = to.z - from.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    const float h = std::sqrt(heading.x * heading.x + heading.z * heading.z);
    if (d <= 0.0f || h <= 0.0f) {
        // A player without a heading, or two points in the same place, count as looking straight
        // at the target.
        return 0.0f;
    }
    float c = (heading.x * dx + heading.z * dz) / (d * h);
    // Rounding can push the cosine slightly past 1, for which acos returns NaN.
    c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
    return std::acos(c);
}

// The loader callback receives just the node, so the kind is built into the function: one instance
// for each table.
template <int K>
void LoadTableGroup(const XmlNode* group)
{
    TackleKindAssessment::LoadTable(K, group);
}

}  // namespace

// ============================================================ vetoes

bool TackleKindAssessment::GoalSideVeto(const Vec4& defender, const Vec4& ball, float goalLineX, float goalWidth)
{
    // Strictly farther up-field than the defender: no veto.
    if (std::fabs(ball.x - goalLineX) > std::fabs(defender.x - goalLineX)) {
        return false;
    }
    // P lies 7 m in front of the goal line on the field side, and a and b run from P to the two
    // posts. For a goal line at -50, P is at -43.
    const float towardsField = goalLineX > 0.0f ? -1.0f : 1.0f;
    const float px = goalLineX + towardsField * kGoalSideDepth;
    const float ax = goalLineX - px;
    const float az = -goalWidth * 0.5f;
    const float bx = goalLineX - px;
    const float bz = goalWidth * 0.5f;
    const float cx = ball.x - px;
    const float cz = ball.z;
    // The wedge between the two posts seen from P (narrower than pi): the
    // ball's direction lies between them, bounds included.
    const float ab = Cross(ax, az, bx, bz);
    const float ac = Cross(ax, az, cx, cz);
    const float cb = Cross(cx, cz, bx, bz);
    // The sign of ab depends on the end: positive for a goal at positive x, negative at the other,
    // hence the two mirrored tests. With the line at -50 and a width of 7.32, a ball at (-48, 1)
    // gives ac -25.3 and cb -11.3, both negative like ab, so it is in the wedge. The final dot
    // product turns away a ball exactly at P, where both cross products are zero.
    if (ab >= 0.0f) {
        return ac >= 0.0f && cb >= 0.0f && (cx * (ax + bx) + cz * (az + bz)) > 0.0f;
    }
    return ac <= 0.0f && cb <= 0.0f && (cx * (ax + bx) + cz * (az + bz)) > 0.0f;
}

bool TackleKindAssessment::KeeperReachVeto(bool keeperRole, bool ballInPlayOrPossessed, const Vec4& defender,
                                           const Vec4& ball)
{
    // Compared as squares, 49 for the 7 m reach; a ball at exactly 7 m is not vetoed.
    return keeperRole && ballInPlayOrPossessed && Ground2(defender, ball) > kKeeperReach * kKeeperReach;
}

bool TackleKindAssessment::ObstructedBy(const Vec4& defender, const Vec4& ball, const Vec4& other)
{
    if (!(Ground2(defender, other) < Ground2(defender, ball))) {
        return false;
    }
    const float dx = ball.x - defender.x;
    const float dz = ball.z - defender.z;
    const float len = std::sqrt(dx * dx + dz * dz);
    if (len <= 0.0f) {
        return false;
    }
    // The cross product divided by the length is the distance from the line. With the defender at
    // the origin, the ball at (4, 0) and the other player at (2, 0.5), it is 0.5, which obstructs.
    const float off = std::fabs(Cross(dx, dz, other.x - defender.x, other.z - defender.z)) / len;
    return off < kObstructionWidth;
}

// ============================================================ the kind ratings

RatingCurve* const* TackleKindAssessment::GetCriteria() const
{
    // An index out of range falls back to table 0, the same rule as in Params, so curves and
    // parameters stay matched.
    return ms_Tables[kindIndex < 0 || kindIndex >= kKinds ? 0 : kindIndex];
}

float TackleKindAssessment::Rate(AiPlayer* defenderPlayer, AiPlayer* attackerPlayer)
{
    defender = defenderPlayer;
    attacker = attackerPlayer;
    return Evaluate();
}

float TackleKindAssessment::Evaluate()
{
    // Cleared before the first return, so that a call without players or game does not show the
    // rating or veto of an earlier one.
    rating = 0.0f;
    lastVeto = 0;
    if (defender == nullptr || attacker == nullptr || gAiGame == nullptr) {
        return rating;
    }
    const Vec4 ball = gAiGame->GetBallPosition();
    const Vec4& me = defender->position;
    const bool keeperKind = kindIndex >= 4;
    const Pitch* pitch = Pitch::Instance();
    // The keeper kinds skip the goal-side veto. Without a pitch or a team there is no goal to
    // measure from, and the veto is skipped as well.
    if (!keeperKind && pitch != nullptr && defender->team != nullptr) {
        const PitchGoal& goal = pitch->goals[defender->team->end & 1];
        if (GoalSideVeto(me, ball, goal.goalLineX, goal.goalWidth)) {
            lastVeto = 1;
            return rating;
        }
    }
    const AiTeam* world = gAiGame->teams[0];
    // Mode 1 on teams[0] marks a ball nobody holds; GetInput reads the same flag for criterion 3.
    const bool free = world != nullptr && world->possessionMode == 1;
    if (KeeperReachVeto(IsA(defender->role, AiClassId::PRKEEPER) != 0,
                        free || gAiGame->GetBallPossessor() != nullptr, me, ball)) {
        lastVeto = 2;
        return rating;
    }
    if (attacker->team != nullptr) {
        for (const AiPlayer* mate : attacker->team->players) {
            // The attacker himself is left out, since he may well stand on the line to the ball
            // without being an obstruction.
            if (mate != attacker && ObstructedBy(me, ball, mate->position)) {
                lastVeto = 3;
                return rating;
            }
        }
    }
    // Must be set before the criteria are evaluated, because GetInput reads it for criteria 2, 4
    // and 5. A vetoed evaluation leaves the old value in place.
    defenderBallDistance = std::sqrt(Ground2(me, ball));
    float r[kCriteria];
    float w[kCriteria];
    for (int i = 0; i < kCriteria; ++i) {
        w[i] = Importance(i);
        // A criterion with no importance is not evaluated and enters as 0 with weight 0.
        r[i] = w[i] != 0.0f ? EvaluateCriterion(i) : 0.0f;
    }
    float ar, aw, br, bw, kr, kw, dr, dw, er, ew, fr, fw, gr, gw, hr, hw;
    // The situation comes first: goal distance or ball distance advantage (0, 4), joined with the
    // time since the last touch (1, 3), gives k. The angles (6, 7) and speeds (9, 8) are averaged
    // into f, which the ball distance (5) then scales to g. The result is g or k. Each call's
    // output weight goes into the next, so rating and weight must stay paired.
    CombineRatingsOr(r[0], r[4], w[0], w[4], &ar, &aw);
    CombineRatingsOr(r[1], r[3], w[1], w[3], &br, &bw);
    CombineRatingsOr(ar, br, aw, bw, &kr, &kw);
    CombineRatingsMean(r[6], r[7], w[6], w[7], &dr, &dw);
    CombineRatingsMean(r[9], r[8], w[9], w[8], &er, &ew);
    CombineRatingsMean(dr, er, dw, ew, &fr, &fw);
    CombineRatingsProduct(fr, r[5], fw, w[5], &gr, &gw);
    CombineRatingsOr(gr, kr, gw, kw, &hr, &hw);
    rating = hr;
    return rating;
}

float TackleKindAssessment::GetInput(int criterion)
{
    const Vec4 ball = gAiGame != nullptr ? gAiGame->GetBallPosition() : Vec4{};
    const TackleKindParams& p = Params(kindIndex);
    switch (criterion) {
    case 0: {
        const Pitch* pitch = Pitch::Instance();
        if (pitch == nullptr || defender->team == nullptr) return 0.0f;
        const PitchGoal& goal = pitch->goals[defender->team->end & 1];
        // Distance from the attacker to the centre of the goal at the defender's end, which lies
        // at z 0.
        return std::sqrt(Ground2(attacker->position, Vec4{goal.goalLineX, 0.0f, 0.0f, 1.0f}));
    }
    case 1: {
        const AiPlayer* carrier = gAiGame != nullptr ? gAiGame->GetBallPossessor() : nullptr;
        // Counts while the attacker has the ball; with another carrier the input is 0.
        return carrier == attacker ? gAiGame->GetBallTimeSinceTouched() : 0.0f;
    }
    case 2:
    case 5: return defenderBallDistance;
    case 3: {
        // The ball has been free since its last touch.
        const AiTeam* world = gAiGame != nullptr ? gAiGame->teams[0] : nullptr;
        return world != nullptr && world->possessionMode == 1 ? gAiGame->GetBallTimeSinceTouched() : 0.0f;
    }
    // Positive when the defender is nearer: an attacker 3 m and a defender 2 m from the ball give
    // 1.
    case 4: return std::sqrt(Ground2(attacker->position, ball)) - defenderBallDistance;
    // Criteria 6 to 9 are passed through the kind's own trapezoid first, so their curves receive a
    // rating instead of an angle or a speed.
    case 6: return p.attackerAngle.Rate(AngleOff(attacker->facing, attacker->position, defender->position));
    case 7: return p.defenderAngle.Rate(AngleOff(defender->facing, defender->position, ball));
    case 8: return p.defenderSpeed.Rate(Speed(defender));
    case 9: return p.attackerSpeed.Rate(Speed(attacker));
    default: return 0.0f;
    }
}

void TackleKindAssessment::LoadTable(int kind, const XmlNode* group)
{
    if (kind >= 0 && kind < kKinds) {
        ReadRatingsAndImportance(group, ms_Tables[kind], kCriteria, nullptr);
    }
}

void TackleKindAssessment::LoadParams(const XmlNode* group)
{
    if (group == nullptr) {
        return;
    }
    for (int k = 0; k < kKinds; ++k) {
        const XmlNode* e = group->SelectSingleNode(kParamElements[k]);
        // A missing element leaves that kind's parameters as they were, and so does a missing
        // child below, so a group may hold just some of the kinds.
        if (e == nullptr) {
            continue;
        }
        TackleKindParams& p = ms_Params[k];
        if (const XmlNode* a = e->SelectSingleNode("Attacker")) {
            p.attackerAngle.Load(a, "Angle", true);
            p.attackerSpeed.Load(a, "Speed", false);
        }
        if (const XmlNode* d = e->SelectSingleNode("Defender")) {
            p.defenderAngle.Load(d, "Angle", true);
            p.defenderSpeed.Load(d, "Speed", false);
        }
        if (const XmlNode* r = e->SelectSingleNode("RecoveryTime")) {
            p.recoveryTime.Load(r);
        }
    }
}

// ============================================================ anger

float TacklingAngerAssessment::Rate(AiPlayer* who)
{
    player = who;
    return Evaluate();
}

float TacklingAngerAssessment::Evaluate()
{
    // The five criteria are joined by OR; without a player the anger is 0.
    rating = player != nullptr ? OrAllCriteria(kCriteria) : 0.0f;
    return rating;
}

float TacklingAngerAssessment::GetInput(int criterion)
{
    const MatchStatsRecorder* r = MatchStatsRecorder::Instance();
    if (r == nullptr || player == nullptr || player->team == nullptr) {
        return 0.0f;
    }
    // The other side's tally: team index 0 reads 1 and 1 reads 0.
    const TeamTackleTally& t = r->GetTackleTally(1 - player->team->index);
    switch (criterion) {
    // The criteria do not follow the tally's own order: kinds 1 to 3 come first, then kind 0, then
    // the fouls. Curves in the group must be listed in this order.
    case 0: return t.kinds[1];
    case 1: return t.kinds[2];
    case 2: return t.kinds[3];
    case 3: return t.kinds[0];
    case 4: return t.fouls;
    default: return 0.0f;
    }
}

float TacklingAngerAssessment::GetParameter(int criterion)
{
    (void)criterion;
    const std::uint8_t* a = player != nullptr ? player->GetAttributes() : nullptr;
    const float temper = a != nullptr ? static_cast<float>(a[24]) : 0.0f;
    // The same parameter serves all criteria. It grows with temper and with the length of the
    // half: temper 50 gives 1.5 at 5 minutes a half and 3 at 10. Without attributes temper counts
    // as 0.
    return (temper * 0.01f + 1.0f) * (static_cast<float>(gMatchData.m_MinutesPerHalf) * 0.2f);
}

void TacklingAngerAssessment::Load(const XmlNode* group) { ReadRatingsAndImportance(group, ms_Table, kCriteria, nullptr); }

// ============================================================ the decision aids

TackleDecisionAids& TackleDecisionAids::Get()
{
    // Built on the first call, so a loader can run without any earlier setup.
    static TackleDecisionAids aids;
    return aids;
}

void TackleDecisionAids::LoadDontLook(const XmlNode* g)
{
    TackleDecisionAids& a = Get();
    a.distance = ReadTextChild(g, "Distance", a.distance);
    a.keeperDistance = ReadTextChild(g, "KeeperDistance", a.keeperDistance);
    // The text holds degrees, the field radians. The current value is turned into degrees as the
    // default and the result turned back, so a missing child keeps the angle. The cosine is
    // refreshed each time to stay in step: 60 degrees gives 0.5.
    a.facingBallAngle = ReadTextChild(g, "FacingBallAngle_Degs", a.facingBallAngle / kDegToRad) * kDegToRad;
    a.facingBallCos = std::cos(a.facingBallAngle);
    a.attInTheWayAngle = ReadTextChild(g, "AttInTheWayAngle_Degs", a.attInTheWayAngle / kDegToRad) * kDegToRad;
    a.attInTheWayCos = std::cos(a.attInTheWayAngle);
}

void TackleDecisionAids::LoadFooled(const XmlNode* g)
{
    TackleDecisionAids& a = Get();
    if (g == nullptr) {
        return;
    }
    // Just the cosine is kept here, so there is no angle to offer as a default. The child's
    // presence is tested first, or a missing one would overwrite the cosine with 1, that of 0
    // degrees.
    if (g->SelectSingleNode("HeadingTowardsDefenderAngle") != nullptr) {
        a.headingTowardsDefenderCos = std::cos(ReadTextChild(g, "HeadingTowardsDefenderAngle", 0.0f) * kDegToRad);
    }
    if (g->SelectSingleNode("ChangeDirectionAngle") != nullptr) {
        a.changeDirectionCos = std::cos(ReadTextChild(g, "ChangeDirectionAngle", 0.0f) * kDegToRad);
    }
}

void RegisterTackleAssessmentTunables()
{
    // Each name's index must equal its template argument, or a group would fill another kind's
    // table.
    RegisterTunables(kTableGroups[0], LoadTableGroup<0>);
    RegisterTunables(kTableGroups[1], LoadTableGroup<1>);
    RegisterTunables(kTableGroups[2], LoadTableGroup<2>);
    RegisterTunables(kTableGroups[3], LoadTableGroup<3>);
    RegisterTunables(kTableGroups[4], LoadTableGroup<4>);
    RegisterTunables(kTableGroups[5], LoadTableGroup<5>);
    RegisterTunables("BaseTackleBrain", TackleKindAssessment::LoadParams);
    RegisterTunables("TacklingAngerAssessment", TacklingAngerAssessment::Load);
    RegisterTunables("DontLookATwatAssessment", TackleDecisionAids::LoadDontLook);
    RegisterTunables("FooledTackleAssessment", TackleDecisionAids::LoadFooled);
}
