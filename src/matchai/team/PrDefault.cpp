#include "matchai/team/PrDefault.h"

#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/Pitch.h"

namespace {

// A 4-4-2 by team-sheet place: depth as a fraction of half the pitch from
// the halfway line towards the own goal, and the place across the pitch as a
// fraction of half its width.
struct Place {
    float depth;
    float across;
};
constexpr Place kPlaces[11] = {
    {0.92f, 0.0f},                                                  // keeper
    {0.62f, -0.70f}, {0.66f, -0.25f}, {0.66f, 0.25f}, {0.62f, 0.70f},  // defenders
    {0.34f, -0.70f}, {0.38f, -0.22f}, {0.38f, 0.22f}, {0.34f, 0.70f},  // midfield
    {0.08f, -0.18f}, {0.08f, 0.18f},                                // forwards
};
// Defending places are deeper, attacking ones further up the pitch.
constexpr float kPhaseShift[3] = {0.0f, 0.08f, -0.25f};

// Beyond this squared distance from his place a player walks back to it.
constexpr float kRetargetSquared = 4.0f;
constexpr float kWalkFactor = 0.5f;

}  // namespace

PrDefault::PrDefault(AiCharacter* owner) : AiPlayerRole(owner) { SetClass(AiClassId::PRDEFAULT); }

Vec4 PrDefault::HomePosition(const AiPlayer* player, int phase)
{
    const Pitch* pitch = Pitch::Instance();
    const float halfLength = pitch != nullptr ? 0.5f * pitch->length : 52.0f;
    const float halfWidth = pitch != nullptr ? 0.5f * pitch->width : 36.0f;
    const int i = player->index >= 0 && player->index < 11 ? player->index : 10;
    float depth = kPlaces[i].depth;
    if (i != 0) {
        depth += kPhaseShift[phase >= 0 && phase < 3 ? phase : 0];
    }
    const float sign = player->team != nullptr ? player->team->GetEndSign() : -1.0f;
    // Players start in their own half, keeping out of the centre circle.
    if (phase == 0 && depth < 0.2f) {
        depth = 0.2f;
    }
    return Vec4{sign * depth * halfLength, 0.0f, kPlaces[i].across * halfWidth * sign, 1.0f};
}

Vec4 PrDefault::GetOwnerTargetPosition()
{
    const AiPlayer* player = GetPlayer();
    return player != nullptr ? HomePosition(player, Phase()) : owner->target;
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
        HoldPlace(owner, PrDefault::HomePosition(player, 1));
    }
}
