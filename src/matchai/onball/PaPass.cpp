#include "matchai/onball/PaPass.h"

#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/BallPhysics.h"
#include "matchai/team/openplay/TeamShape.h"

#include <cmath>

PaPass::PaPass(AiCharacter* owner) : PaOneTime(owner) { SetClass(AiClassId::PAPASS); }

AiPlayer* PaPass::GetPasser() const
{
    return IsA(owner, AiClassId::PLAYER) != 0 ? static_cast<AiPlayer*>(owner) : nullptr;
}

float PaPass::GetTravelTime(float distance) { return distance / 20.0f; }

void PaPass::SetSpin() { spin = Vec4{0.0f, 0.0f, 0.0f, 0.0f}; }

bool PaPass::PlanFlight(BallLaunch& launch, BallTrajectory& body)
{
    const float dx = launchTarget.x - contactPoint.x;
    const float dz = launchTarget.z - contactPoint.z;
    travelTime = GetTravelTime(std::sqrt(dx * dx + dz * dz));
    SetSpin();
    return BallPhysics::PredictPassFlight(launch, launchTarget, spin, 0, body, travelTime);
}

int PaPass::KeepOnside(Vec4& p, Vec4 f, const AiPlayer* player)
{
    if (player == nullptr || player->team == nullptr) {
        return 0;
    }
    const AiTeam* opponents = player->team->GetOpponents();
    if (opponents == nullptr || opponents->shape == nullptr) {
        return 0;
    }
    const float sign = -player->team->GetEndSign();
    const float line = opponents->shape->GetPlayerValue() - sign;
    if (!((p.x - line) * sign > 0.0f)) {
        return 0;
    }
    if ((f.x - line) * sign > 0.0f) {
        f.x = 2.0f * line - f.x;
    }
    const float dx = p.x - f.x;
    if (dx == 0.0f) {
        return 0;
    }
    const float t = (line - f.x) / dx;
    p.x = line;
    p.y = f.y + (p.y - f.y) * t;
    p.z = f.z + (p.z - f.z) * t;
    return 1;
}
