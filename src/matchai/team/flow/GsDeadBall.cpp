#include "matchai/team/flow/GsDeadBall.h"

#include "gamedata/NetworkMatchLink.h"
#include "gamedata/X5GameSettings.h"
#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiExtra.h"
#include "match/AiGame.h"
#include "match/AiIncident.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/IncidentList.h"
#include "match/MatchPresentationLink.h"
#include "match/Pitch.h"
#include "match/RestartConfig.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/PaOneTime.h"
#include "matchai/team/AiOfficialGroup.h"
#include "matchai/team/EaOfficialAction.h"
#include "matchai/team/GsStates.h"
#include "matchai/team/openplay/PlayerFormation.h"
#include "matchai/team/flow/GsAutoReplay.h"
#include "matchai/team/flow/GsCutscene.h"

#include <cmath>

namespace {

// The shoot-out's match phase, raised when the match starts with one.
constexpr int kShootoutPhase = 8;
// The replay follows a shot aimed nearer the goal-line centre than this.
constexpr float kReplayShotRange = 40.0f;

AiBall* Ball(AiGame* game) { return game != nullptr ? game->ball : nullptr; }

// The official of the group's index when he is giving a signal.
AiExtra* Signalling(int index)
{
    AiExtra* official = EaOfficialAction::GetOfficial(index);
    return official != nullptr && IsA(official->GetActiveBehaviour(), AiClassId::EAOFFICIALACTION) != 0 ? official
                                                                                                        : nullptr;
}

// The first official of the indices who is signalling, null when none is.
AiExtra* FirstSignalling(std::initializer_list<int> indices)
{
    for (int index : indices) {
        if (AiExtra* official = Signalling(index)) {
            return official;
        }
    }
    return nullptr;
}

bool HasOfficials() { return EaOfficialAction::GetOfficial(0) != nullptr; }

}  // namespace

GsDeadBall::GsDeadBall(AiGame* owner) : AiGameState(owner) { SetClass(kClassId); }

GsDeadBall* GsDeadBall::Current()
{
    AiGameState* state = gAiGame != nullptr ? gAiGame->gameState : nullptr;
    return IsA(state, AiClassId::GSDEADBALL) != 0 ? static_cast<GsDeadBall*>(state) : nullptr;
}

GsSetPiece* GsDeadBall::PendingSetPiece() const
{
    return IsA(nextState, AiClassId::GSSETPIECE) != 0 ? static_cast<GsSetPiece*>(nextState) : nullptr;
}

void GsDeadBall::Enter()
{
    stateFlags |= kNoPause;
    // The displayed clock stands still through a shoot-out: the pause
    // before each kick stops it as the kicks themselves do.
    if (GetNextStateId() == AiClassId::GSPENALTYSHOOTOUT) {
        stateFlags |= kFlagBit1;
    }
    replayFollows = DecideReplay();
    if (matchStart != 0) {
        if (GetNextStateId() == AiClassId::GSPENALTYSHOOTOUT) {
            RaiseMatchPhase(kShootoutPhase);
        } else if (Ball(game) != nullptr) {
            game->ResetBall();
            // A match that starts with a restart takes it where the start
            // settings place the ball (for a corner, goal kick or penalty:
            // the quadrant, which the restart turns into its spot).
            if (const SetPieceConfig* config = SetPieceConfig::Instance()) {
                game->PlaceBallAt(config->GetStartBallPosition());
            }
            // Nobody has lined up for a kick-off: each player starts from
            // his kick-off place (the keeper in front of his goal), not
            // from the centre spot, and walks to the restart from there.
            const Vec4 ball = game->GetBallPosition();
            for (AiTeam* side : game->teams) {
                if (side == nullptr) {
                    continue;
                }
                // No team role has run yet, so nobody holds a formation
                // slot: a kick-off place comes from the team sheet's.
                side->RefreshThirds();
                for (AiPlayer* player : side->players) {
                    if (player != nullptr && player->formation != nullptr) {
                        player->PlaceAt(player->formation->KickOffPlace(), ball, 9, 0);
                    }
                }
            }
        }
    }
    AiGameState::Enter();
}

void GsDeadBall::Exit()
{
    stateFlags &= ~kNoPause;
    RefreshCaptains(game);
    AiGameState::Exit();
}

int GsDeadBall::DecideReplay()
{
    int restart = GetNextStateId();
    if (restart == AiClassId::GSSUBSTITUTION) {
        restart = nextState->GetNextStateId();
    }
    if (restart != AiClassId::GSCORNER && restart != AiClassId::GSGOALKICK) {
        return 0;
    }
    if (X5GameSettings::m_UserProfile.GetAutomaticReplays() == 0) {
        return 0;
    }
    const AiBall* ball = Ball(game);
    const AiPlayerAction* latest = ball != nullptr ? ball->history.Front() : nullptr;
    if (latest == nullptr) {
        return 0;
    }
    if (IsA(latest, AiClassId::PAKEEPERSAVE) != 0) {
        return 1;
    }
    if (IsA(latest, AiClassId::PASHOT) == 0) {
        return 0;
    }
    // The goal the shot attacked: that of the opponents of the team that
    // last had the ball; when nobody had it, of the shooter's opponents.
    const AiPlayer* possessor = AiIncident::LastPossessor();
    if (possessor == nullptr) {
        possessor = latest->GetPlayer();
    }
    const AiTeam* opponents = possessor != nullptr && possessor->team != nullptr ? possessor->team->GetOpponents()
                                                                                  : nullptr;
    const PitchGoal* goal = opponents != nullptr ? opponents->GetOwnGoal() : nullptr;
    if (goal == nullptr) {
        return 0;
    }
    const Vec4 aim = static_cast<const PaOneTime*>(latest)->aimPoint;
    const float dx = aim.x - goal->goalLineX;
    return std::sqrt(dx * dx + aim.z * aim.z) < kReplayShotRange ? 1 : 0;
}

int GsDeadBall::WipeFor() const
{
    // A replay decided on entry goes in ahead of the restart, so it counts
    // here although it is inserted later.
    if (replayFollows != 0 || GetNextStateId() == AiClassId::GSAUTOREPLAY) {
        return kReplayWipe;
    }
    return GetNextStateId() == AiClassId::GSSUBSTITUTION ? -1 : kRestartWipe;
}

void GsDeadBall::Update()
{
    AiGameState::Update();
    GsSetPiece* setPiece = PendingSetPiece();
    if (setPiece != nullptr) {
        setPiece->UpdateRoutineLoad();
    }
    if (GetTimeActive() < kMinSeconds) {
        return;
    }
    if (AiExtra* referee = EaOfficialAction::GetOfficial(0)) {
        if (referee->action != nullptr) {
            if (referee->action->GetTimeActive() <= kSignalCap) {
                return;
            }
            if (IsA(referee, AiClassId::OFFICIAL) != 0) {
                static_cast<AiOfficial*>(referee)->EndCurrentAction();
            } else {
                referee->EndAction();
            }
        }
    }
    if (setPiece != nullptr && setPiece->IsRoutineLoaded() == 0) {
        return;
    }
    AbortTeamActions(game);
    if (wipeStarted == 0) {
        wipeStarted = 1;
        if (MatchPresentationLink::Wipes* wipes = MatchPresentationLink::GetWipes()) {
            wipes->SetEndOfCutscene(false);
            const int wipe = WipeFor();
            if (wipe >= 0) {
                wipes->StartWipe(wipe);
            }
        }
        return;
    }
    if (EveryPlayerHasRole(game) == 0) {
        return;
    }
    if (BallChase* chase = BallChase::Instance()) {
        chase->Stop();
    }
    if (IsNetworkMatch() != 0 && timeoutNotified == 0) {
        NetworkMatchLink::OnDeadBall();
        timeoutNotified = 1;
        return;
    }
    if (replayFollows != 0) {
        if (AiGameState* replay = new GsAutoReplay(game)) {
            replay->nextState = nextState;
            nextState = replay;
        }
    }
    InsertQueuedSubstitutionAfter(this);
    if (AiGameState* next = nextState) {
        nextState = nullptr;  // handed on, not deleted with this state
        next->MakeCurrent();  // this state is gone after the call
    } else if (AiGameState* play = MakeNormalPlay(game)) {
        play->MakeCurrent();
    }
}

AiTeamRole* GsDeadBall::CreateTeamRole(AiTeam* team) { return MakeTeamRole(team, AiClassId::TRDEADBALL); }

AiCharacter* GsDeadBall::GetFocusCharacter()
{
    if (matchStart != 0) {
        const AiTeam* home = game->teams[0];
        return home != nullptr && !home->players.empty() ? home->players[0] : nullptr;
    }
    if (swapMode != 0) {
        return newTaker;
    }
    const int restart = GetNextStateId();
    switch (restart) {
    case AiClassId::GSPENALTY:
    case AiClassId::GSPENALTYSHOOTOUT:
        return AiIncident::LastPossessor();
    case AiClassId::GSCORNER:
    case AiClassId::GSGOALKICK:
        return CornerFocus(restart);
    case AiClassId::GSFREEKICK:
        return FreeKickFocus();
    case AiClassId::GSTHROWIN:
        return ThrowInFocus();
    default:
        return nullptr;
    }
}

AiCharacter* GsDeadBall::CornerFocus(int restart)
{
    // The shooter when the newest ball play was a shot.
    AiPlayer* shooter = nullptr;
    if (const AiBall* ball = Ball(game)) {
        for (int i = 0; i < ball->history.GetCount(); ++i) {
            const AiPlayerAction* entry = ball->history.At(i);
            if (IsA(entry, AiClassId::PASHOT) != 0 || IsA(entry, AiClassId::PAPASS) != 0 ||
                IsA(entry, AiClassId::PACONTROL) != 0) {
                shooter = IsA(entry, AiClassId::PASHOT) != 0 ? entry->GetPlayer() : nullptr;
                break;
            }
        }
    }
    const GsSetPiece* setPiece = PendingSetPiece();
    const AiTeam* restartTeam = setPiece != nullptr ? setPiece->team : nullptr;
    const AiTeam* opponents = restartTeam != nullptr ? restartTeam->GetOpponents() : nullptr;
    if (HasOfficials()) {
        const int r = AiRandom::gIntegers.Range(8);
        AiExtra* signalling = r == 0 ? FirstSignalling({1, 2, 0}) : r == 1 ? FirstSignalling({2, 0})
                                                                 : r == 2 ? FirstSignalling({0}) : nullptr;
        if (signalling != nullptr) {
            return signalling;
        }
        if (restart == AiClassId::GSGOALKICK) {
            return shooter != nullptr ? static_cast<AiCharacter*>(shooter) : EaOfficialAction::GetOfficial(0);
        }
        return opponents != nullptr ? opponents->GetKeeper() : nullptr;
    }
    if (restart == AiClassId::GSGOALKICK) {
        return shooter != nullptr ? shooter : (restartTeam != nullptr ? restartTeam->GetKeeper() : nullptr);
    }
    return opponents != nullptr ? opponents->GetKeeper() : nullptr;
}

AiCharacter* GsDeadBall::FreeKickFocus()
{
    const bool officials = HasOfficials();
    if (officials) {
        const int r = AiRandom::gIntegers.Range(7);
        if (r == 6) {
            return EaOfficialAction::GetOfficial(0);
        }
        AiExtra* signalling = r == 0 ? FirstSignalling({1, 2}) : r == 1 ? FirstSignalling({2}) : nullptr;
        if (signalling != nullptr) {
            return signalling;
        }
    }
    // The incident rule.
    const IncidentList* incidents = IncidentList::Instance();
    const IncidentList::DecidedRecord* record = incidents != nullptr ? incidents->FindNewest() : nullptr;
    const AiIncident* incident = record != nullptr ? record->incident : nullptr;
    const int kind = incident != nullptr ? incident->GetKind() : 0;
    if (kind == AiIncident::kDive || kind == AiIncident::kFoul || kind == AiIncident::kHandball) {
        const auto* foul = static_cast<const AiPlayerIncident*>(incident);
        if (foul->incidentPlayer != nullptr) {
            if (AiRandom::gFloats.Scaled(100.0f) > 50.0f || kind == AiIncident::kHandball) {
                return foul->incidentPlayer;
            }
            return foul->otherPlayer;
        }
    }
    if (officials) {
        return EaOfficialAction::GetOfficial(0);
    }
    if (kind == AiIncident::kOffside) {
        return incident->GetFirstPlayer();
    }
    const AiTeam* home = game->teams[0];
    return home != nullptr ? home->GetKeeper() : nullptr;
}

AiCharacter* GsDeadBall::ThrowInFocus()
{
    if (HasOfficials()) {
        const int r = AiRandom::gIntegers.Range(6);
        AiExtra* signalling = r == 0   ? FirstSignalling({1, 2, 0})
                              : r == 1 ? FirstSignalling({2, 0})
                              : r == 2 ? FirstSignalling({0})
                                       : nullptr;
        if (signalling != nullptr) {
            return signalling;
        }
    }
    return AiIncident::LastPossessor();
}
