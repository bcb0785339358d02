/*
 * Runs an official's update steps and owns its role, its action and a waiting role. The action,
 * when there is one, takes the place of the role as the active behaviour that is updated and
 * queried. A role change requested during an action waits in pendingRole until EndAction finds no
 * follow-up action. Roles are deleted by the official, while actions are reference counted.
 */
#include "match/AiExtra.h"

#include "match/AiBehaviourBases.h"
#include "match/AiGame.h"
#include "match/AiGroup.h"
#include "matchai/onball/CollisionResponse.h"

AiExtra::AiExtra(AiGroup* owner) : group(owner) { SetClass(AiClassId::EXTRA); }

void AiExtra::UpdateMovement() { UpdateMotionState(); }

void AiExtra::UpdateBehaviour()
{
    PrepareMotion();
    if (AiExtraBehaviour* active = GetActiveBehaviour()) {
        active->Update();
    }
}

void AiExtra::PostUpdate() { TrackHeading(); }

void AiExtra::OnBallContact(int code, float value)
{
    (void)value;
    EaBallCollision* record = nullptr;
    const AiGameState* state = gAiGame != nullptr ? gAiGame->gameState : nullptr;
    if (state != nullptr && (state->stateFlags & AiGameState::kNormalPlayOption) != 0 &&
        (status & BallContactDelivered) == 0) {
        record = new EaBallCollision(this);
        if (record != nullptr) {
            record->SetContactCode(code);
        }
    }
    if (gAiGame != nullptr) {
        // The game is told of the touch even when no record was made, so it has to accept null.
        gAiGame->OnBallOfficialTouch(record);
    } else {
        delete record;
    }
}

int AiExtra::MotionQuery(const float*, const int*)
{
    AiExtraBehaviour* active = GetActiveBehaviour();
    return active != nullptr ? active->QueryMotion() : 0;
}

void AiExtra::ApplyMotionConstraints() { ConfineToPitch(); }

int AiExtra::RequestIdle()
{
    if (AiExtraBehaviour* active = GetActiveBehaviour()) {
        return active->Idle();
    }
    return AiCharacter::RequestIdle();
}

void AiExtra::SetOfficialParams(int officialIndex, int parameter)
{
    index = officialIndex;
    officialParam = parameter;
}

void AiExtra::SetRole(AiExtraRole* next)
{
    if (next == nullptr || next == role) {
        return;
    }
    // A role cannot change under a running action. The new one is parked, and an earlier one still
    // waiting is deleted because nothing else here would free it.
    if (action != nullptr) {
        if (pendingRole != nullptr && pendingRole != next) {
            delete pendingRole;
        }
        pendingRole = next;
        return;
    }
    const float now = AiNow();
    if (AiExtraRole* old = role) {
        lastRoleId = old->GetClassId();
        lastBehaviourId = lastRoleId;
        old->endTime = now;
        old->Exit();
        role = nullptr;
        delete old;
    }
    // Without this, role and pendingRole would own the same object and Shutdown would delete it
    // twice.
    if (pendingRole == next) {
        pendingRole = nullptr;
    }
    role = next;
    next->startTime = now;
    next->Enter();
}

void AiExtra::StartAction(AiExtraAction* next)
{
    if (next == nullptr) {
        return;
    }
    const float now = AiNow();
    if (action != nullptr) {
        RetireCurrentAction(*this, action, now);
    }
    if (role != nullptr && role->active == 0) {
        role->OnActionStarted();
    }
    action = next;
    next->startTime = now;
    next->Enter();
    // This reference belongs to the action pointer; Shutdown gives it back through Release.
    next->AddRef();
}

void AiExtra::EndAction()
{
    AiExtraAction* ending = action;
    if (ending == nullptr) {
        return;
    }
    // Taken out before the action is retired, as the ending action may be gone afterwards.
    AiExtraAction* follow = ending->followUp;
    ending->followUp = nullptr;
    RetireCurrentAction(*this, action, AiNow());
    if (follow != nullptr) {
        StartAction(follow);
    } else if (pendingRole != nullptr) {
        // Works only because action is empty by now; otherwise SetRole would park the role again.
        SetRole(pendingRole);
    } else if (role != nullptr) {
        role->OnActionsEnded();
    }
}

void AiExtra::SetPendingRole(AiExtraRole* next)
{
    if (pendingRole != nullptr && pendingRole != next) {
        delete pendingRole;
    }
    pendingRole = next;
}

AiExtraBehaviour* AiExtra::GetActiveBehaviour() const
{
    if (action != nullptr) {
        return action;
    }
    return role;
}

void AiExtra::Shutdown()
{
    delete pendingRole;
    pendingRole = nullptr;
    if (AiExtraAction* a = action) {
        // Cleared before the release, so that code run while the action is torn down no longer
        // finds it as the current one.
        action = nullptr;
        a->flags &= ~1u;
        a->Release();
    }
    delete role;
    role = nullptr;
}
