#include "matchai/team/PrDefault.h"

#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "matchai/team/openplay/PlayerFormation.h"

namespace {

// Beyond this squared distance from his place a player walks back to it.
constexpr float kRetargetSquared = 4.0f;
constexpr float kWalkFactor = 0.5f;

}  // namespace

PrDefault::PrDefault(AiCharacter* owner) : AiPlayerRole(owner) { SetClass(AiClassId::PRDEFAULT); }

Vec4 PrDefault::FormationTarget(const AiPlayer* player)
{
    const PlayerFormation* f = player->formation;
    if (f == nullptr || f->GetTarget().x < -1e20f) {
        return player->position;
    }
    return f->GetTarget();
}

Vec4 PrDefault::GetOwnerTargetPosition()
{
    const AiPlayer* player = GetPlayer();
    return player != nullptr ? FormationTarget(player) : owner->target;
}

namespace {

void HoldPlace(AiCharacter* owner, const Vec4& place)
{
    if (owner->RetargetIfMoved(place, kRetargetSquared) != 0) {
        owner->RequestMove(0, 0, 0, 0, kWalkFactor);
    } else if (owner->IsAtRestAtTarget() != 0) {
        owner->RequestStand(0, 0, 0);
    }
}

}  // namespace

void PrDefault::Update() { HoldPlace(owner, GetOwnerTargetPosition()); }

PrDefaultDef::PrDefaultDef(AiCharacter* owner) : PrDefault(owner) { SetClass(kClassId); }

PrDefaultAtt::PrDefaultAtt(AiCharacter* owner) : PrDefault(owner) { SetClass(kClassId); }

PrKeeper::PrKeeper(AiCharacter* owner) : AiPlayerRole(owner)
{
    SetClass(kClassId);
    kindCode = 4;
}

void PrKeeper::Update()
{
    const AiPlayer* player = GetPlayer();
    if (player != nullptr) {
        HoldPlace(owner, PrDefault::FormationTarget(player));
    }
}
