#include "matchai/onball/PrPossessor.h"

#include "match/AiCharacter.h"
#include "match/AiExtra.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "matchai/onball/BallUserBrain.h"
#include "matchai/onball/CollisionResponse.h"
#include "matchai/onball/PaAirPass.h"
#include "matchai/onball/PaGroundPass.h"
#include "matchai/onball/PaShot.h"
#include "matchai/onball/PaTackle.h"
#include "matchai/onball/PaTackled.h"
#include "matchai/onball/PrReceiver.h"
#include "matchai/onball/TeamPassTracker.h"

#include <cmath>

PrBallUser::PrBallUser(AiCharacter* owner) : AiPlayerRole(owner) { SetClass(AiClassId::PRBALLUSER); }

int PrBallUser::OnGroupAssigned(AiTeamRole* teamRole) { return IsA(teamRole, AiClassId::TRNORMALPLAYATT) != 0 ? 1 : 0; }

PrPossessor::PrPossessor(AiCharacter* owner) : PrBallUser(owner)
{
    SetClass(kClassId);
    kindCode = 7;
}

void PrPossessor::Enter()
{
    PrBallUser::Enter();
    if (AiPlayer* player = GetPlayer(); player != nullptr && !holdsBrain) {
        player->AcquireBallUserBrain();
        holdsBrain = player->ballUserBrain != nullptr;
    }
}

void PrPossessor::Exit()
{
    if (holdsBrain) {
        if (AiPlayer* player = GetPlayer()) {
            player->ReleaseBallUserBrain();
        }
        holdsBrain = false;
    }
    PrBallUser::Exit();
}

bool PrPossessor::PlayChosenPass(AiPlayer* player)
{
    if (!holdsBrain) {
        player->AcquireBallUserBrain();
        holdsBrain = player->ballUserBrain != nullptr;
    }
    BallUserBrain* brain = player->ballUserBrain;
    if (brain == nullptr) {
        return false;
    }
    AiPlayer* mate = brain->ChoosePassOption();
    if (mate == nullptr) {
        return false;
    }
    const float dx = mate->position.x - player->position.x;
    const float dz = mate->position.z - player->position.z;
    const float len = std::sqrt(dx * dx + dz * dz);
    if (len <= 0.0f) {
        return false;
    }
    PaGroundPass* pass = new PaGroundPass(player);
    if (pass == nullptr) {
        return false;
    }
    pass->AddRef();
    const bool planned = pass->PlanPass(Vec4{dx / len, 0.0f, dz / len, 0.0f}, 0.5f) != 0;
    if (planned) {
        brain->pendingPass = 1;
        pass->Start();
        // A pass to a receiver is announced to the team's pass tracker; it
        // waits for its kick.
        TeamPassTracker* tracker = player->team != nullptr ? player->team->passTracker : nullptr;
        if (pass->receiver != nullptr && tracker != nullptr && tracker->ShouldTrack(player, pass->receiver)) {
            pass->Announce(0, 1);
        }
    }
    pass->Release();
    return planned;
}

void PrPossessor::Update()
{
    AiPlayer* player = GetPlayer();
    if (player != nullptr && player->pad == nullptr && player->action == nullptr && startTime >= 0.0f &&
        AiNow() - startTime >= kHoldSeconds && gAiGame != nullptr && gAiGame->GetBallPossessor() == player &&
        gAiGame->GetGameStateId() == AiClassId::GSNORMALPLAY && PlayChosenPass(player)) {
        return;
    }
    if (owner->IsAtRestAtTarget() != 0) {
        owner->RequestStand(0, 0, 0);
    }
}

namespace {

AiObject* MakePossessor(AiObject* owner) { return new PrPossessor(static_cast<AiCharacter*>(owner)); }
AiObject* MakeReceiver(AiObject* owner) { return new PrReceiver(static_cast<AiCharacter*>(owner)); }
AiObject* MakeBallCollision(AiObject* owner) { return new PaBallCollision(static_cast<AiCharacter*>(owner)); }
AiObject* MakeCollisionResponse(AiObject* owner)
{
    return new PaCollisionResponse(static_cast<AiCharacter*>(owner), 0);
}
AiObject* MakeOfficialCollisionResponse(AiObject* owner)
{
    return new EaCollisionResponse(static_cast<AiExtra*>(owner), 0);
}

}  // namespace

void RegisterBallAiClasses()
{
    AiClassRegistry::InstallFactory(AiClassId::PRPOSSESSOR, MakePossessor);
    AiClassRegistry::InstallFactory(AiClassId::PRRECEIVER, MakeReceiver);
    RegisterPassClasses();
    RegisterShotClasses();
    AiClassRegistry::InstallFactory(AiClassId::PABALLCOLLISION, MakeBallCollision);
    AiClassRegistry::InstallFactory(AiClassId::PACOLLISIONRESPONSE, MakeCollisionResponse);
    AiClassRegistry::InstallFactory(AiClassId::EACOLLISIONRESPONSE, MakeOfficialCollisionResponse);
    RegisterTackleClasses();
    RegisterTackledClasses();
}
