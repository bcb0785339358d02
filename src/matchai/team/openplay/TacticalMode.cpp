/*
 * Decides which of four modes a team plays in, from possession, the ball's distance to the own
 * goal line and how long possession has disagreed with the mode. Update() first settles the
 * family, then the normal or full variant inside it, so one call can change both. Mode changes go
 * through SetMode(), which keeps the clocks, except the first choice out of kUnset in Reset(). In
 * normal play Update() leaves an unset mode alone, so Reset() has to come first.
 */
#include "matchai/team/openplay/TacticalMode.h"

#include "match/AiBehaviourBases.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "matchai/team/openplay/OpenPlayContext.h"
#include "matchai/team/openplay/PlayerDistanceTable.h"

#include <cmath>

namespace {

// The distance from the controlling player to the nearest player of the
// other side, 9e20 when the table cannot tell.
float NearestOtherSide(const AiPlayer* controller)
{
    PlayerDistanceTable* table = gAiGame != nullptr ? gAiGame->distanceTable : nullptr;
    float d = 9e20f;
    // A missing table or controller leaves 9e20, which the tests in Update() read as nobody being
    // near.
    if (table != nullptr && controller != nullptr) {
        table->FindNearestOpponent(controller, &d);
    }
    return d;
}

}  // namespace

float TacticalMode::HoldTime(int strategy, bool attackingFamily)
{
    if (attackingFamily) {
        // Strategy 4 holds an attack for 5 s but a defence for 1 s, strategy 5 the reverse;
        // strategy 3 gives up either after 1 s.
        return strategy == 4 ? 5.0f : (strategy == 3 || strategy == 5) ? 1.0f : 3.0f;
    }
    return strategy == 5 ? 5.0f : (strategy == 3 || strategy == 4) ? 1.0f : 3.0f;
}

void TacticalMode::SetMode(int next, float now)
{
    if (next == mode) {
        return;
    }
    // switchTime marks changes of family only; normal to full attack leaves it, and so does
    // leaving kUnset.
    if (mode != kUnset && IsAttacking(next) != IsAttacking(mode)) {
        switchTime = now;
    }
    mode = next;
    // A change within the family restarts the hold clock as well.
    lastAgreeTime = now;
}

void TacticalMode::SwitchFamily(int next, float spread, float now)
{
    spreadTime = spread;
    SetMode(next, now);
}

// A reset restarts the clocks of the family in use; a team with no mode yet
// takes the family of its possession at once, so every team role finds a
// mode to work with.
void TacticalMode::Reset(AiTeam* team)
{
    const float now = openplay::RunningTime();
    if (mode == kUnset) {
        mode = team != nullptr && team->possessionMode == 0 ? kNormalAttack : kNormalDefend;
        switchTime = now;
        spreadTime = 1.0f;
    }
    lastAgreeTime = now;
    Update(team);
}

void TacticalMode::Update(AiTeam* team)
{
    if (team == nullptr) {
        return;
    }
    const float now = openplay::RunningTime();
    const float L = openplay::PitchLength();
    const float s = team->GetEndSign();
    const Vec4 ball = openplay::BallPosition();
    // Distance along x from the own goal line: 0 on it, L at the far end.
    const float d = std::fabs(s * 0.5f * L - ball.x);
    const int possession = team->possessionMode;

    if (openplay::StateId() != AiClassId::GSNORMALPLAY) {
        // Outside normal play possession decides without any hold, and possession 2 counts as
        // defending.
        SetMode(possession == 0 ? kNormalAttack : kNormalDefend, now);
        // SetMode() returns early when the mode is unchanged, so the clock is refreshed here too.
        lastAgreeTime = now;
    } else if (mode != kUnset) {
        const bool attacking = IsAttacking(mode);
        if ((attacking && possession == 0) || (!attacking && possession == 1)) {
            lastAgreeTime = now;
        } else if (possession != 2) {
            // Possession 2 never gets here: the family stays, but lastAgreeTime is not refreshed,
            // so that time counts towards the hold.
            const AiPlayer* possessor = gAiGame != nullptr ? gAiGame->GetBallPossessor() : nullptr;
            const AiPlayer* controller = openplay::ControllingPlayer();
            const float towardsOwnGoal = openplay::BallVelocity().x * s;
            const bool held = openplay::BallIsControlled() && now - lastAgreeTime > HoldTime(team->strategy, attacking);
            if (attacking) {
                // With L = 100, an attack ends at once below 50, or below 75 if an opponent
                // controls the ball with 10 or more clear around him.
                const bool lost = (possessor != nullptr && possessor->team != team && openplay::IsKeeper(possessor)) ||
                                  towardsOwnGoal > 6.0f || d < 0.5f * L ||
                                  (d < 0.75f * L && controller != nullptr && controller->team != team &&
                                   !(NearestOtherSide(controller) < 10.0f));
                if (lost) {
                    SwitchFamily(kNormalDefend, 1.0f, now);
                } else if (held) {
                    SwitchFamily(kNormalDefend, 2.5f, now);
                }
            } else {
                // The mirror case: with L = 100, 75 is enough alone, 25 needs a controlling
                // team-mate with 7.5 clear.
                const bool won = (possessor != nullptr && possessor->team == team && openplay::IsKeeper(possessor)) ||
                                 -towardsOwnGoal > 6.0f || d >= 0.75f * L ||
                                 (d >= 0.25f * L && controller != nullptr && controller->team == team &&
                                  !(NearestOtherSide(controller) < 7.5f));
                if (won) {
                    SwitchFamily(kNormalAttack, 1.0f, now);
                } else if (held) {
                    SwitchFamily(kNormalAttack, 2.0f, now);
                }
            }
        }
    }
    // Within the family, with hysteresis on the ball's distance.
    if (mode == kNormalAttack && d > 0.5f * L) {
        // With L = 100, full attack starts above 50 and ends below 40; full defence starts below
        // 50 and ends above 60. The gaps stop a ball near halfway from flipping the mode.
        SetMode(kFullAttack, now);
    } else if (mode == kFullAttack && d < 0.4f * L) {
        SetMode(kNormalAttack, now);
    } else if (mode == kNormalDefend && d < 0.5f * L) {
        SetMode(kFullDefend, now);
    } else if (mode == kFullDefend && d > 0.6f * L) {
        SetMode(kNormalDefend, now);
    }
}
