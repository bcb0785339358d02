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

// The state's pending next state becomes current, else normal play; the
// state is gone after the call.
void HandOn(AiGameState* state)
{
    if (AiGameState* next = state->nextState) {
        state->nextState = nullptr;  // handed on, not deleted with this state
        next->MakeCurrent();
        return;
    }
    if (AiGameState* play = MakeNormalPlay(state->game)) {
        play->MakeCurrent();
    }
}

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

GsSetPiece::GsSetPiece(AiGame* owner) : AiGameState(owner) { SetClass(AiClassId::GSSETPIECE); }

void GsSetPiece::MarkRestart()
{
    game->lastRestartTeam = team != nullptr ? team->index : -1;
    game->lastRestartTime = MatchClock::GetMatchTime();
}

void GsSetPiece::HandOn() { ::HandOn(this); }

void GsSetPiece::Enter()
{
    AiGameState::Enter();
    MarkRestart();
    game->PlaceBallAt(GetRestartSpot());
}

void GsSetPiece::Update()
{
    if (GetTimeActive() >= kWaitSeconds) {
        HandOn();
    }
}

AiTeamRole* GsSetPiece::CreateTeamRole(AiTeam* forTeam) { return MakeTeamRole(forTeam, AiClassId::TRCUTSCENE); }

Vec4 GsSetPiece::GetRestartSpot() const
{
    Vec4 spot = game->GetBallPosition();
    spot.y = 0.0f;
    if (const Pitch* pitch = Pitch::Instance()) {
        pitch->KeepInside(spot, 1.0f);
    }
    return spot;
}

float GsSetPiece::AttackSign() const { return team != nullptr ? -team->GetEndSign() : 1.0f; }

GsPenalty::GsPenalty(AiGame* owner) : GsSetPiece(owner) { SetClass(kClassId); }

Vec4 GsPenalty::GetRestartSpot() const { return Vec4{AttackSign() * (HalfLength() - 11.0f), 0.0f, 0.0f, 1.0f}; }

GsGoalKick::GsGoalKick(AiGame* owner) : GsSetPiece(owner) { SetClass(kClassId); }

Vec4 GsGoalKick::GetRestartSpot() const { return Vec4{-AttackSign() * (HalfLength() - 5.5f), 0.0f, 0.0f, 1.0f}; }

GsFreeKick::GsFreeKick(AiGame* owner) : GsSetPiece(owner) { SetClass(kClassId); }

GsCorner::GsCorner(AiGame* owner) : GsSetPiece(owner) { SetClass(kClassId); }

Vec4 GsCorner::GetRestartSpot() const
{
    const float z = SignOf(game->GetBallPosition().z) * (HalfWidth() - 0.5f);
    return Vec4{AttackSign() * (HalfLength() - 0.5f), 0.0f, z, 1.0f};
}

GsThrowIn::GsThrowIn(AiGame* owner) : GsSetPiece(owner) { SetClass(kClassId); }

Vec4 GsThrowIn::GetRestartSpot() const
{
    const Vec4 ball = game->GetBallPosition();
    const float limit = HalfLength() - 1.0f;
    const float x = ball.x < -limit ? -limit : (ball.x > limit ? limit : ball.x);
    return Vec4{x, 0.0f, SignOf(ball.z) * (HalfWidth() - 0.5f), 1.0f};
}

GsPenaltyShootout::GsPenaltyShootout(AiGame* owner) : GsSetPiece(owner) { SetClass(kClassId); }

void GsPenaltyShootout::Update()
{
    if (filed == 0 && GetTimeActive() >= kWaitSeconds) {
        filed = 1;
        if (IncidentList* incidents = IncidentList::Instance()) {
            incidents->FileTimeUp();
        }
    }
}

Vec4 GsPenaltyShootout::GetRestartSpot() const { return Vec4{HalfLength() - 11.0f, 0.0f, 0.0f, 1.0f}; }
