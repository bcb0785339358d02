#include "matchai/onball/PaTackle.h"

#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "matchai/onball/TeamMarking.h"

#include <cmath>

PaTackle::PaTackle(AiCharacter* owner, AiPlayer* tackleTarget) : PaOneTime(owner), target(tackleTarget)
{
    SetClass(kClassId);
}

bool PaTackle::SetUpFromPad(int inputWord, int classId, const TackleStance& roleStance, float offset)
{
    AiPlayer* p = GetPlayer();
    if (p == nullptr || gAiGame == nullptr || p->IsMotionLocked() != 0 || p->IsInjured() != 0 ||
        p->IsLyingOnGround() != 0) {
        return false;
    }
    inputState = inputWord;
    kind = classId;
    stance = roleStance;
    timeOffset = offset > 0.0f ? offset : 0.0f;
    // The opponent on the ball, as the team's marking table knows him.
    if (target == nullptr && p->team != nullptr && p->team->marking != nullptr) {
        target = p->team->marking->ballOpponent;
    }
    if (target == nullptr) {
        AiPlayer* holder = gAiGame->GetBallPossessor();
        target = holder != nullptr && holder->team != p->team ? holder : nullptr;
    }
    tacklePoint = target != nullptr ? target->GetPosition() : gAiGame->GetBallPosition();
    const float dx = tacklePoint.x - p->position.x;
    const float dz = tacklePoint.z - p->position.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    direction = d > 0.0f ? Vec4{dx / d, 0.0f, dz / d, 0.0f} : Vec4{p->facing.x, 0.0f, p->facing.z, 0.0f};
    // A remote pad's press was made its latency ago.
    const float left = kDuration - timeOffset;
    deadline = AiNow() + (left > 0.0f ? left : 0.0f);
    return true;
}

void PaTackle::Update()
{
    AiPlayer* p = GetPlayer();
    if (p == nullptr || deadline < 0.0f || AiNow() >= deadline) {
        // Ending retires (and may delete) this action: nothing follows.
        End();
        return;
    }
    if (target != nullptr) {
        tacklePoint = target->GetPosition();
    }
    owner->target = Vec4{tacklePoint.x, 0.0f, tacklePoint.z, 1.0f};
    owner->RequestMoveTowards(0, 1, 0, 0, 1.0f, 1, nullptr, owner->target);
}

PaBlockTackle::PaBlockTackle(AiCharacter* owner) : PaTackle(owner, nullptr) { SetClass(kClassId); }
PaHookTackle::PaHookTackle(AiCharacter* owner) : PaTackle(owner, nullptr) { SetClass(kClassId); }
PaSlideTackle::PaSlideTackle(AiCharacter* owner) : PaTackle(owner, nullptr) { SetClass(kClassId); }
PaDeliberateFoul::PaDeliberateFoul(AiCharacter* owner) : PaTackle(owner, nullptr) { SetClass(kClassId); }

namespace {

template <class T>
AiObject* MakeTackle(AiObject* owner)
{
    return new T(static_cast<AiCharacter*>(owner));
}

}  // namespace

void RegisterTackleClasses()
{
    AiClassRegistry::InstallFactory(PaBlockTackle::kClassId, MakeTackle<PaBlockTackle>);
    AiClassRegistry::InstallFactory(PaHookTackle::kClassId, MakeTackle<PaHookTackle>);
    AiClassRegistry::InstallFactory(PaSlideTackle::kClassId, MakeTackle<PaSlideTackle>);
    AiClassRegistry::InstallFactory(PaDeliberateFoul::kClassId, MakeTackle<PaDeliberateFoul>);
}
