#include "matchai/team/GsStates.h"

#include "match/AiGame.h"
#include "match/AiManager.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/EventManager.h"
#include "match/IncidentList.h"
#include "match/Pitch.h"
#include "match/SetPieceConfig.h"
#include "matchai/team/PrDefault.h"
#include "matchai/team/openplay/PlayerFormation.h"
#include "matchai/team/openplay/TeamTactics.h"

AiGameState* MakeGameState(AiGame* game, int classId)
{
    AiObject* made = AiClassRegistry::Create(classId, game);
    if (made != nullptr && IsA(made, AiClassId::GAMESTATE) == 0) {
        delete static_cast<AiBehaviour*>(made);
        return nullptr;
    }
    return static_cast<AiGameState*>(made);
}

namespace {

AiTeamRole* MakeTeamRole(AiTeam* team, int classId)
{
    AiObject* made = AiClassRegistry::Create(classId, team);
    if (made != nullptr && IsA(made, AiClassId::TEAMROLE) == 0) {
        delete static_cast<AiBehaviour*>(made);
        return nullptr;
    }
    return static_cast<AiTeamRole*>(made);
}

// Normal play made by a state: it takes the match-start settings' option.
void HandToNormalPlay(AiGame* game)
{
    AiGameState* play = MakeGameState(game, AiClassId::GSNORMALPLAY);
    if (play == nullptr) {
        return;
    }
    const SetPieceConfig* config = SetPieceConfig::Instance();
    if (config != nullptr && (config->normalPlayOptions & 1) != 0) {
        play->stateFlags |= AiGameState::kNormalPlayOption;
    }
    play->MakeCurrent();
}

// The state's pending next state becomes current, else normal play; the
// state is gone after the call.
void HandOn(AiGameState* state)
{
    if (AiGameState* next = state->nextState) {
        state->nextState = nullptr;  // handed on, not deleted with this state
        next->MakeCurrent();
        return;
    }
    HandToNormalPlay(state->game);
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

// Both teams in their kick-off places, the ball on the centre spot.
void LineUpForKickOff(AiGame* game)
{
    const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f};
    game->PlaceBallAt(centre);
    for (AiTeam* team : game->teams) {
        if (team == nullptr) {
            continue;
        }
        TeamTactics* tactics = TeamTactics::Of(team);
        if (tactics == nullptr) {
            continue;
        }
        tactics->depths.Compute(*tactics);
        tactics->Refresh();
        for (AiPlayer* p : team->players) {
            if (p->formation != nullptr) {
                p->PlaceAt(p->formation->KickOffPlace(), centre, 9, 0);
            }
        }
    }
}

}  // namespace

GsCutscene::GsCutscene(AiGame* owner) : AiGameState(owner) { SetClass(AiClassId::GSCUTSCENE); }

GsStartOfMatch::GsStartOfMatch(AiGame* owner) : GsCutscene(owner) { SetClass(kClassId); }

void GsStartOfMatch::Enter()
{
    GsCutscene::Enter();
    LineUpForKickOff(game);
}

void GsStartOfMatch::Update()
{
    if (GetTimeActive() >= kHandOverSeconds) {
        HandToNormalPlay(game);  // this state is gone after the call
    }
}

AiTeamRole* GsStartOfMatch::CreateTeamRole(AiTeam* team) { return MakeTeamRole(team, AiClassId::TRCUTSCENE); }

GsNormalPlay::GsNormalPlay(AiGame* owner) : AiGameState(owner) { SetClass(kClassId); }

AiTeamRole* GsNormalPlay::CreateTeamRole(AiTeam* team)
{
    const int classId = team->possessionMode == 0 ? AiClassId::TRNORMALPLAYATT : AiClassId::TRNORMALPLAYDEF;
    return MakeTeamRole(team, classId);
}

GsSetPiece::GsSetPiece(AiGame* owner) : AiGameState(owner) { SetClass(AiClassId::GSSETPIECE); }

void GsSetPiece::Enter()
{
    AiGameState::Enter();
    game->PlaceBallAt(GetRestartSpot());
}

void GsSetPiece::Update()
{
    if (GetTimeActive() >= kWaitSeconds) {
        HandOn(this);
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

GsKickOff::GsKickOff(AiGame* owner) : GsSetPiece(owner) { SetClass(kClassId); }

void GsKickOff::Enter()
{
    AiGameState::Enter();
    LineUpForKickOff(game);
}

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

GsStoppage::GsStoppage(AiGame* owner, int classId, float wait) : GsCutscene(owner), waitSeconds(wait)
{
    SetClass(classId);
    stateFlags |= kFlagBit1;  // the displayed clock stops
}

void GsStoppage::Update()
{
    if (GetTimeActive() >= waitSeconds) {
        HandOn(this);
    }
}

AiTeamRole* GsStoppage::CreateTeamRole(AiTeam* forTeam) { return MakeTeamRole(forTeam, AiClassId::TRCUTSCENE); }

GsBooking::GsBooking(AiGame* owner) : GsStoppage(owner, kClassId, 1.5f) {}

GsGoalScored::GsGoalScored(AiGame* owner) : GsStoppage(owner, kClassId, 2.0f) {}

GsEndOfPeriod::GsEndOfPeriod(AiGame* owner) : GsStoppage(owner, kClassId, 2.0f) {}

void GsEndOfPeriod::Update()
{
    if (GetTimeActive() < waitSeconds) {
        return;
    }
    if (nextState != nullptr) {
        HandOn(this);
        return;
    }
    AiManager::RestartPeriod(game);
    for (AiTeam* team : game->teams) {
        if (team != nullptr) {
            team->SwapEnds();
            team->RefreshThirds();
        }
    }
    if (AiGameState* kickOff = MakeGameState(game, AiClassId::GSKICKOFF)) {
        kickOff->MakeCurrent();
    }
}

GsEndOfMatch::GsEndOfMatch(AiGame* owner) : GsStoppage(owner, kClassId, 0.0f) {}

void GsEndOfMatch::Update()
{
    if (!endSent) {
        endSent = true;
        const std::int32_t endOfMatch = 14;
        gEventManager.m_PeriodEvents.Send(&endOfMatch);
    }
}

GsDeadBall::GsDeadBall(AiGame* owner) : AiGameState(owner) { SetClass(kClassId); }

void GsDeadBall::Update()
{
    if (GetTimeActive() >= kWaitSeconds) {
        HandOn(this);
    }
}

AiTeamRole* GsDeadBall::CreateTeamRole(AiTeam* team) { return MakeTeamRole(team, AiClassId::TRCUTSCENE); }
