/*
 * Keeps the head count of attack and defence near what each third requires, and picks the flank a
 * third leans to. Now and then Update() looks at one of the two ends and moves at most one player
 * between it and midfield, through the swapper. BestCandidate() chooses that player by his sheet
 * third first and by score second. The flanks are settled on every call, whether or not a move was
 * due.
 */
#include "matchai/team/openplay/ThirdBalancer.h"

#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "matchai/team/openplay/OpenPlayContext.h"
#include "matchai/team/openplay/PlayerFormation.h"
#include "matchai/team/openplay/TeamTactics.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kAttributeForMoves = 19;

float Attribute(const AiPlayer* p)
{
    const std::uint8_t* a = p->GetAttributes();
    // A value of 80 gives 0.8; without attributes the player counts as middling.
    return a != nullptr ? static_cast<float>(a[kAttributeForMoves]) / 100.0f : 0.5f;
}

// The wanted band scores 1, the middle band 0.5 and the opposite one 0; the callers ask for 0
// going up and 2 going back.
float BandScore(int band, int best)
{
    return band == best ? 1.0f : band == 1 ? 0.5f : 0.0f;
}

}  // namespace

AiPlayer* ThirdBalancer::BestCandidate(TeamTactics& tactics, int source, int target, bool up)
{
    const float L = openplay::PitchLength();
    const float s = tactics.Sign();
    const float ownGoal = s * 0.5f * L;
    const float attackedGoal = -ownGoal;
    const float targetDepth = tactics.depths.GetDepth(tactics, target);
    const FormationThird& third = tactics.thirds[source];
    for (int step = 0; step < 3; ++step) {
        // Going up, players whose sheet third is attack are tried first, then midfield, then
        // defence; going back, the reverse. A later group is looked at only if the earlier one has
        // no free player, however well its players would score.
        const int sheetThird = up ? 2 - step : step;
        AiPlayer* best = nullptr;
        float bestScore = -9e20f;
        for (const FormationSlot& slot : third.slots) {
            AiPlayer* p = slot.player;
            PlayerFormation* f = p != nullptr ? p->formation : nullptr;
            if (f == nullptr || f->GetSheetThird() != sheetThird || !f->IsFree(false)) {
                continue;
            }
            float a;
            float b;
            if (up) {
                // Width shortens the distance going up and lengthens it going back, so wide
                // players are preferred for attack and central ones for defence.
                a = std::fabs(p->position.x - attackedGoal) - std::fabs(p->position.z) / 4.0f;
                b = std::fabs(targetDepth - attackedGoal);
            } else {
                a = std::fabs(p->position.x - ownGoal) + std::fabs(p->position.z) / 2.0f;
                b = std::fabs(targetDepth - ownGoal);
            }
            // Being beyond the target line earns nothing extra. With L = 100 and b = 30, a = 65
            // gives 1 - 35 / 70 = 0.5.
            a = std::clamp(a, b, L);
            const float closeness = L > b ? 1.0f - (a - b) / (L - b) : 1.0f;
            // Each set of weights adds up to 1. Going up with band 0, attribute 0.8 and closeness
            // 0.5 the score is 0.15 + 0.12 + 0.35 = 0.62. Going back, a low attribute counts in
            // the player's favour.
            const float score = up ? 0.15f * BandScore(f->defaultBand, 0) + 0.15f * Attribute(p) + 0.7f * closeness
                                   : 0.1f * BandScore(f->defaultBand, 2) + 0.1f * (1.0f - Attribute(p)) + 0.8f * closeness;
            if (score > bestScore) {
                bestScore = score;
                best = p;
            }
        }
        if (best != nullptr) {
            return best;
        }
    }
    return nullptr;
}

void ThirdBalancer::Update(TeamTactics& tactics)
{
    const float now = openplay::RunningTime();
    if (now >= nextTime) {
        nextTime = now + AiRandom::gFloats.Scaled(0.3f);
        if (AiRandom::gIntegers.Range(2) == 0) {
            // Both ends trade with midfield only, so midfield has no required count here and
            // absorbs the difference. Without a candidate nothing moves until a later try.
            const FormationThird& attack = tactics.thirds[2];
            const int required = attack.RequiredCount();
            if (attack.GetCount() < required) {
                if (AiPlayer* p = BestCandidate(tactics, 1, 2, true)) {
                    tactics.swapper.MoveToThird(tactics, p, 2);
                }
            } else if (attack.GetCount() > required) {
                if (AiPlayer* p = BestCandidate(tactics, 2, 1, false)) {
                    tactics.swapper.MoveToThird(tactics, p, 1);
                }
            }
        } else {
            const FormationThird& defence = tactics.thirds[0];
            const int required = defence.RequiredCount();
            if (defence.GetCount() > required) {
                if (AiPlayer* p = BestCandidate(tactics, 0, 1, true)) {
                    tactics.swapper.MoveToThird(tactics, p, 1);
                }
            } else if (defence.GetCount() < required) {
                if (AiPlayer* p = BestCandidate(tactics, 1, 0, false)) {
                    tactics.swapper.MoveToThird(tactics, p, 0);
                }
            }
        }
    }
    UpdateFlanks(tactics);
}

// When control and mode disagree, as when the team has the ball but still defends, neither branch
// applies and the flanks stay as they were.
void ThirdBalancer::UpdateFlanks(TeamTactics& tactics)
{
    const AiPlayer* controller = openplay::ControllingPlayer();
    if (controller == nullptr) {
        return;
    }
    const bool attacking = TacticalMode::IsAttacking(tactics.mode.mode);
    if (controller->team == tactics.team && attacking) {
        const PlayerFormation* f = controller->formation;
        int focus = -1;
        if (openplay::IsKeeper(controller)) {
            focus = 0;
        } else if (f != nullptr && f->GetCurrentThird() >= 0) {
            // From midfield the focus is attack; from defence or attack it is midfield.
            focus = f->GetCurrentThird() == 1 ? 2 : 1;
        }
        if (focus < 0) {
            return;
        }
        const float W = openplay::PitchWidth();
        const float zp = -tactics.Sign() * controller->position.z;
        // With W = 68 a centred third shifts once the controller is more than 18.7 from the middle
        // and returns at 15.3 or less, so small movements do not flip it.
        const float threshold = (tactics.thirds[focus].flank == 1 ? 0.55f : 0.45f) * 0.5f * W;
        const int flank = zp > threshold ? 2 : zp < -threshold ? 0 : 1;
        for (int t = 0; t < 3; ++t) {
            // Only the focus third leans; a third that loses the focus is centred and must pass
            // the wider threshold again.
            tactics.thirds[t].flank = t == focus ? flank : 1;
        }
    } else if (controller->team != tactics.team && !attacking) {
        for (FormationThird& t : tactics.thirds) {
            t.flank = 1;
        }
    }
}
