#include "matchai/team/GsStates.h"

#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/SetPieceConfig.h"
#include "matchai/team/PrDefault.h"

namespace {

// A new state of the class for the game; null when it cannot be made.
AiGameState* MakeState(AiGame* game, int classId)
{
    AiObject* made = AiClassRegistry::Create(classId, game);
    if (made != nullptr && IsA(made, AiClassId::GAMESTATE) == 0) {
        delete static_cast<AiBehaviour*>(made);
        return nullptr;
    }
    return static_cast<AiGameState*>(made);
}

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
    AiGameState* play = MakeState(game, AiClassId::GSNORMALPLAY);
    if (play == nullptr) {
        return;
    }
    const SetPieceConfig* config = SetPieceConfig::Instance();
    if (config != nullptr && (config->normalPlayOptions & 1) != 0) {
        play->stateFlags |= AiGameState::kNormalPlayOption;
    }
    play->MakeCurrent();
}

}  // namespace

GsCutscene::GsCutscene(AiGame* owner) : AiGameState(owner) { SetClass(AiClassId::GSCUTSCENE); }

GsStartOfMatch::GsStartOfMatch(AiGame* owner) : GsCutscene(owner) { SetClass(kClassId); }

void GsStartOfMatch::Enter()
{
    GsCutscene::Enter();
    game->PlaceBallAt(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f};
    for (AiTeam* team : game->teams) {
        if (team == nullptr) {
            continue;
        }
        for (AiPlayer* p : team->players) {
            p->PlaceAt(PrDefault::HomePosition(p, 0), centre, 9, 0);
        }
    }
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

GsDeadBall::GsDeadBall(AiGame* owner) : AiGameState(owner) { SetClass(kClassId); }

void GsDeadBall::Update()
{
    if (GetTimeActive() < kWaitSeconds) {
        return;
    }
    if (AiGameState* next = nextState) {
        nextState = nullptr;  // handed on, not deleted with this state
        next->MakeCurrent();
        return;
    }
    HandToNormalPlay(game);
}

AiTeamRole* GsDeadBall::CreateTeamRole(AiTeam* team) { return MakeTeamRole(team, AiClassId::TRCUTSCENE); }
