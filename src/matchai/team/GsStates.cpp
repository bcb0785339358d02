#include "matchai/team/GsStates.h"

#include "match/AiGame.h"
#include "match/AiManager.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/EventManager.h"
#include "match/IncidentList.h"
#include "match/MatchClock.h"
#include "match/Pitch.h"
#include "match/RestartConfig.h"
#include "matchai/team/PrDefault.h"
#include "matchai/team/openplay/PlayerFormation.h"
#include "matchai/team/openplay/TeamTactics.h"

namespace {

float HalfLength()
{
    const Pitch* pitch = Pitch::Instance();
    return pitch != nullptr ? 0.5f * pitch->length : 52.5f;
}

float HalfWidth()
{
    const Pitch* pitch = Pitch::Instance();
    return pitch != nullptr ? 0.5f * pitch->width : 34.0f;
}

float SignOf(float v) { return v < 0.0f ? -1.0f : 1.0f; }

}  // namespace

GsPenalty::GsPenalty(AiGame* owner) : GsSetPiece(owner) { SetClass(kClassId); }

AiTeamRole* GsPenalty::CreateTeamRole(AiTeam* forTeam) { return MakeTeamRole(forTeam, AiClassId::TRPENALTY); }

Vec4 GsPenalty::AdjustSpot(const Vec4&) const { return Vec4{AttackSign() * (HalfLength() - 11.0f), 0.0f, 0.0f, 1.0f}; }

GsGoalKick::GsGoalKick(AiGame* owner) : GsSetPiece(owner) { SetClass(kClassId); }

AiTeamRole* GsGoalKick::CreateTeamRole(AiTeam* forTeam) { return MakeTeamRole(forTeam, AiClassId::TRGOALKICK); }

Vec4 GsGoalKick::AdjustSpot(const Vec4&) const { return Vec4{-AttackSign() * (HalfLength() - 5.5f), 0.0f, 0.0f, 1.0f}; }

GsFreeKick::GsFreeKick(AiGame* owner) : GsSetPiece(owner) { SetClass(kClassId); }

AiTeamRole* GsFreeKick::CreateTeamRole(AiTeam* forTeam) { return MakeTeamRole(forTeam, AiClassId::TRFREEKICK); }

Vec4 GsFreeKick::AdjustSpot(const Vec4& spot) const
{
    Vec4 inside = spot;
    if (const Pitch* pitch = Pitch::Instance()) {
        pitch->KeepInside(inside, 1.0f);
    }
    return inside;
}

GsCorner::GsCorner(AiGame* owner) : GsSetPiece(owner) { SetClass(kClassId); }

AiTeamRole* GsCorner::CreateTeamRole(AiTeam* forTeam) { return MakeTeamRole(forTeam, AiClassId::TRCORNER); }

Vec4 GsCorner::AdjustSpot(const Vec4& spot) const
{
    const float z = SignOf(spot.z) * (HalfWidth() - 0.5f);
    return Vec4{AttackSign() * (HalfLength() - 0.5f), 0.0f, z, 1.0f};
}

GsThrowIn::GsThrowIn(AiGame* owner) : GsSetPiece(owner) { SetClass(kClassId); }

AiTeamRole* GsThrowIn::CreateTeamRole(AiTeam* forTeam) { return MakeTeamRole(forTeam, AiClassId::TRTHROWIN); }

Vec4 GsThrowIn::AdjustSpot(const Vec4& ball) const
{
    const float limit = HalfLength() - 1.0f;
    const float x = ball.x < -limit ? -limit : (ball.x > limit ? limit : ball.x);
    return Vec4{x, 0.0f, SignOf(ball.z) * (HalfWidth() - 0.5f), 1.0f};
}
