#include "matchai/onball/PaPass.h"

#include "match/AiPlayer.h"
#include "match/BallPhysics.h"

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
