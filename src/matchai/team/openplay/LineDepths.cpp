/*
 * Places a team's defence, midfield and attack along the pitch, separately for its defending and
 * attacking shapes. Compute first settles whether the keeper holds the ball, since the attacking
 * defence line depends on it, and then chooses between open play, a free kick and the other
 * stoppages. In open play each team reads the other's stored depths, so results depend on what the
 * opponents last computed. Depths are x positions: multiplied by the end sign s, a larger value is
 * nearer the team's own goal.
 */
#include "matchai/team/openplay/LineDepths.h"

#include "match/AiBehaviourBases.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "matchai/team/openplay/DefensiveLineUtil.h"
#include "matchai/team/openplay/OpenPlayContext.h"
#include "matchai/team/openplay/TeamShape.h"
#include "matchai/team/openplay/TeamTactics.h"

#include <algorithm>
#include <cmath>

namespace {

float ClampDepth(float x)
{
    const float h = 0.5f * openplay::PitchLength();
    return std::clamp(x, -h, h);
}

// The goal-side-most of two depths for a team defending the s end.
float GoalSideMost(float a, float b, float s) { return a * s >= b * s ? a : b; }

}  // namespace

void LineDepths::Unset(int shape)
{
    for (float& d : depth[shape]) {
        d = openplay::kUnset;
    }
}

float LineDepths::GetDepth(const TeamTactics& tactics, int third) const
{
    // An invalid third gives the unset value, which users recognise as being below -1e20.
    return third >= 0 && third < 3 ? depth[tactics.CurrentShape()][third] : openplay::kUnset;
}

float LineDepths::AttackingDefenceLine(AiTeam* team) const
{
    const float L = openplay::PitchLength();
    const float s = team->GetEndSign();
    const float ownGoal = s * 0.5f * L;
    float D = DefensiveLineUtil::GetLineDistance(openplay::ReferencePoint(), ownGoal, team->strategy, true);
    const AiPlayer* controller = openplay::ControllingPlayer();
    if (controller != nullptr && controller->team == team &&
        !(openplay::IsKeeper(controller) && keeperHoldsBall)) {
        // Keeps the line at least 7.5 metres behind a team-mate on the ball, though this limit
        // never forces it closer than 14 metres to the goal. A controller 30 metres out caps D at
        // 22.5, one 18 metres out at 14; a smaller D from the curve stands.
        D = std::min(D, std::max(std::fabs(controller->position.x - ownGoal) - 7.5f, 14.0f));
    }
    return ClampDepth((0.5f * L - D) * s);
}

float LineDepths::DefendingDefenceLine(AiTeam* team) const
{
    const float L = openplay::PitchLength();
    const float s = team->GetEndSign();
    const float D = DefensiveLineUtil::GetLineDistance(openplay::ReferencePoint(), s * 0.5f * L, team->strategy, false);
    return ClampDepth((0.5f * L - D) * s);
}

void LineDepths::NormalPlay(TeamTactics& tactics, AiTeam* team)
{
    const float s = team->GetEndSign();
    const Vec4 P = openplay::ReferencePoint();
    const AiTeam* opponents = team->GetOpponents();
    const TeamTactics* theirs = TeamTactics::Of(opponents);

    // The attacking shape.
    float* a = depth[kAttacking];
    a[0] = AttackingDefenceLine(team);
    // One metre to our side of the opponents' defence line, in whichever shape they are now.
    float attack = theirs != nullptr ? theirs->depths.GetDepth(*theirs, 0) + s : a[0];
    if (attack * s > a[0] * s) {
        attack = a[0];
    }
    a[2] = ClampDepth(attack);
    const float G = std::fabs(a[0] - a[2]);
    float f = 0.0f;
    if (G > 0.0f) {
        // How far the point 5 metres behind the reference point has moved from the defence line
        // towards the attack line.
        f = std::clamp((a[0] - (P.x + 5.0f * s)) * s / G, 0.0f, 1.0f);
    }
    const float g = std::min(0.5f * G, 17.0f);
    // Midfield slides forward with the ball. With s = 1, lines at 30 and -30 and the ball at -5, G
    // is 60, g is 17 and f is 0.5, so it stands 17 + 23 x 0.5 = 28.5 metres ahead, at 1.5. In a
    // gap of 34 or less it stays in the middle.
    const float fromDefence = G > 0.0f ? g + (std::max(G - 20.0f, g) - g) * f : 0.0f;
    a[1] = ClampDepth(a[0] - fromDefence * s);

    // The defending shape.
    float* d = depth[kDefending];
    d[0] = DefendingDefenceLine(team);
    TeamShape* shape = team->shape;
    // With the defence at 40, the ball at -10 and a rating of 0.5, k is 48 x 0.5 = 24: midfield is
    // held to 20 metres ahead and attack to 30.
    const float k = (std::fabs(d[0] - P.x) - 2.0f) * (shape != nullptr ? shape->GetDefensiveAttackingness() : 0.5f);
    d[1] = d[0] - std::clamp(k, 15.0f, 20.0f) * s;
    d[2] = d[0] - std::clamp(k, 30.0f, 60.0f) * s;
    if (theirs != nullptr && theirs->depths.depth[kAttacking][1] > -1e20f) {
        // The opponents' midfield can only push ours back towards our goal, to 2 metres behind
        // theirs, never forward.
        d[1] = GoalSideMost(d[1], theirs->depths.depth[kAttacking][1] + 2.0f * s, s);
    }
    if (opponents != nullptr && opponents->shape != nullptr) {
        d[2] = GoalSideMost(d[2], opponents->shape->GetPlayerValue() + 2.0f * s, s);
    }
    // Keep the lines in order from the own goal out.
    if (d[2] * s > d[1] * s) {
        // Attack is checked before midfield so that a push passes right through: depths of 40, 20
        // and 45 with s = 1 all end at 45.
        d[1] = d[2];
    }
    if (d[1] * s > d[0] * s) {
        d[0] = d[1];
    }
    for (int t = 0; t < 3; ++t) {
        d[t] = ClampDepth(d[t]);
    }
    (void)tactics;
}

void LineDepths::Compute(TeamTactics& tactics)
{
    AiTeam* team = tactics.team;
    const float s = team->GetEndSign();
    const int state = openplay::ShapeStateId(true);
    const bool normal = state == AiClassId::GSNORMALPLAY;

    // Whether our keeper holds the ball in his hands.
    AiPlayer* toucher = gAiGame != nullptr ? gAiGame->GetBallLastToucher() : nullptr;
    // A new last toucher clears the flag, and it can be set only from the next call with the same
    // toucher. Once set, it stays until the toucher changes or open play ends, whatever the
    // keeper's behaviour becomes.
    if (!normal || toucher != lastHolder) {
        keeperHoldsBall = false;
    }
    if (normal && toucher != nullptr && toucher == lastHolder && toucher->team == team && openplay::IsKeeper(toucher) &&
        toucher->GetActiveBehaviourId() == AiClassId::PRKEEPERPOSSESSOR) {
        keeperHoldsBall = true;
    }
    lastHolder = toucher;

    const int current = tactics.CurrentShape();
    const int other = 1 - current;
    if (normal) {
        NormalPlay(tactics, team);
    } else if (openplay::StateIs(state, AiClassId::GSFREEKICK)) {
        if (team->possessionMode != 0) {
            const AiTeam* opponents = team->GetOpponents();
            const Vec4 P = openplay::ReferencePoint();
            float line = P.x + 10.0f * s;
            if (opponents != nullptr && opponents->shape != nullptr) {
                line = GoalSideMost(line, opponents->shape->GetMostAdvancedX(), s);
            }
            depth[kDefending][0] = ClampDepth(line + 2.0f * s);
            // Midfield and attack are filled only when unset, so lines already held going into the
            // free kick stay where they are; the defence line is renewed on each call.
            if (depth[kDefending][1] < -1e20f) {
                depth[kDefending][1] = ClampDepth(depth[kDefending][0] * 0.5f);
                depth[kDefending][2] = ClampDepth(s);
            }
            Unset(kAttacking);
        } else {
            Unset(kDefending);
        }
    } else if (openplay::StateIs(state, AiClassId::GSCUTSCENE) || openplay::StateIs(state, AiClassId::GSKICKOFF) ||
               openplay::StateIs(state, AiClassId::GSGOALKICK)) {
        Unset(other);
        // Until the set-piece roles hand over their lines, a shape that has
        // none yet takes the stoppage lines below.
        if (depth[current][0] < -1e20f) {
            StoppageLines(team, current);
        }
    } else {
        // Unlike the kick-off group above, these stoppages recompute the lines on each call, and
        // only the current shape keeps any.
        StoppageLines(team, current);
        Unset(other);
    }
}

void LineDepths::StoppageLines(AiTeam* team, int current)
{
    const float s = team->GetEndSign();
    {
        float* d = depth[current];
        d[0] = current == kAttacking ? AttackingDefenceLine(team) : DefendingDefenceLine(team);
        d[1] = ClampDepth(d[0] * 0.5f);
        d[2] = ClampDepth(s);
    }
}
