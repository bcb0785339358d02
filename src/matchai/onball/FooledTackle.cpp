/*
 * Remembers the latest ball control that turned the ball sharply and arms the nearest eligible
 * opponent close to the touch. The eligibility test and the arming are function pointers, so this
 * code needs no knowledge of how a tackle brain works. ArmAtControl writes the shared record of
 * the turn, LastChange hands it out and Reset clears it. Reset leaves the installed pointers as
 * they are.
 */
#include "matchai/onball/FooledTackle.h"

#include "anim/ServerSidePlan.h"
#include "match/AiGame.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "matchai/onball/PaOneTime.h"
#include "matchai/onball/TackleAssessments.h"

#include <cmath>

namespace FooledTackle {

namespace {

constexpr float kReach2 = 16.0f;  // 4 m

bool HasBrain(const AiPlayer* p) { return p->tackleBrain != nullptr; }
void NoArm(AiPlayer*) {}

Eligible g_Eligible = HasBrain;
Arm g_Arm = NoArm;
BallDirectionChange g_Last;

}  // namespace

// A null argument puts the default back for that pointer, so neither one is ever null when
// ArmAtControl calls it.
void Install(Eligible eligible, Arm arm)
{
    g_Eligible = eligible != nullptr ? eligible : HasBrain;
    g_Arm = arm != nullptr ? arm : NoArm;
}

bool TurnsBall(const Vec4& v, const Vec4& d, float changeCos)
{
    const float vl = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const float dl = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A ball at rest or a touch without direction has no angle to compare, and this also avoids
    // dividing by zero.
    if (vl <= 0.0f || dl <= 0.0f) {
        return false;
    }
    return (v.x * d.x + v.y * d.y + v.z * d.z) / (vl * dl) < changeCos;
}

AiPlayer* ArmAtControl(PaOneTime* control)
{
    if (control == nullptr || gAiGame == nullptr || (control->oneTimeFlags & PaOneTime::kContactPlanned) == 0 ||
        control->plan == nullptr) {
        return nullptr;
    }
    if (!TurnsBall(gAiGame->GetBallVelocity(), control->touchDirection,
                   TackleDecisionAids::Get().changeDirectionCos)) {
        return nullptr;
    }
    // The turn is recorded before the opponents are looked at, so LastChange reports it even when
    // nobody is armed.
    g_Last.direction = Vec4{control->touchDirection.x, control->touchDirection.y, control->touchDirection.z, 0.0f};
    g_Last.point = Vec4{control->touchPosition.x, 0.0f, control->touchPosition.z, 1.0f};
    g_Last.time = AiNow();
    g_Last.set = true;
    const AiPlayer* controller = control->GetPlayer();
    const AiTeam* them = controller != nullptr && controller->team != nullptr ? controller->team->GetOpponents() : nullptr;
    if (them == nullptr) {
        return nullptr;
    }
    AiPlayer* nearest = nullptr;
    float best = kReach2;
    for (AiPlayer* o : them->players) {
        const float dx = o->position.x - g_Last.point.x;
        const float dz = o->position.z - g_Last.point.z;
        const float d2 = dx * dx + dz * dz;
        // Starting from the squared reach makes the limit and the nearest search one test; an
        // opponent exactly 4 m away is out.
        if (d2 < best && g_Eligible(o)) {
            best = d2;
            nearest = o;
        }
    }
    if (nearest != nullptr) {
        g_Arm(nearest);
    }
    return nearest;
}

const BallDirectionChange& LastChange() { return g_Last; }

void Reset() { g_Last = BallDirectionChange{}; }

}  // namespace FooledTackle
