/*
 * Starts play from the centre spot and watches for the first touch. Enter settles the kicking team
 * first, because the possession modes and the restart record depend on it, then places the ball
 * and tells the listeners and the referee. Update moves both team roles to phase 2 at the first
 * touch and hands on to the next state; until then it puts a fruitless kick back to phase 0.
 */
#include "matchai/team/setpieces/GsKickOff.h"

#include "gamedata/MatchAdmin.h"
#include "match/AiGame.h"
#include "match/AiIncident.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/AiTimeUpIncident.h"
#include "match/MatchEventRecords.h"
#include "foundation/EventManager.h"
#include "match/IncidentList.h"
#include "matchai/team/setpieces/TrKickOff.h"

namespace {

const Vec4 kCentre{0.0f, 0.0f, 0.0f, 1.0f};

}  // namespace

GsKickOff::GsKickOff(AiGame* owner) : GsSetPiece(owner) { SetClass(kClassId); }

// A goal by side 0 gives side 1, an own goal by side 0 gives side 0. Without a scorer, periods 1,
// 3, 4 and 6 go to the first kick-off team and other codes to its opponents; a firstKickOffTeam
// other than 1 counts as 0.
int GsKickOff::KickOffSide(int scorerSide, int ownGoal, int period, int firstKickOffTeam)
{
    if (scorerSide == 0 || scorerSide == 1) {
        // The team that conceded.
        return ownGoal != 0 ? scorerSide : 1 - scorerSide;
    }
    const int first = firstKickOffTeam == 1 ? 1 : 0;
    const bool firstHalf = period == 1 || period == 3 || period == 4 || period == 6;
    return firstHalf ? first : 1 - first;
}

void GsKickOff::ResolveKickOffTeam()
{
    int scorerSide = -1;
    int ownGoal = 0;
    const IncidentList* incidents = IncidentList::Instance();
    const IncidentList::DecidedRecord* record = incidents != nullptr ? incidents->Find(AiIncident::kGoal) : nullptr;
    if (record != nullptr && record->incident != nullptr) {
        const AiPlayer* scorer = record->incident->GetFirstPlayer();
        if (scorer != nullptr && scorer->team != nullptr) {
            scorerSide = scorer->team->index;
            ownGoal = record->incident->IsAtPlayersOwnEnd();
        }
    }
    const int side = KickOffSide(scorerSide, ownGoal, int(gMatchAdmin.m_Period), game->kickOffTeam);
    team = game->teams[side];
}

void GsKickOff::Enter()
{
    // Goes past GsSetPiece::Enter, which would take the spot from the newest incident or the ball
    // instead of the centre.
    AiGameState::Enter();
    ResolveKickOffTeam();
    game->ResetBall();
    game->PlaceBallAt(kCentre);
    for (AiTeam* t : game->teams) {
        if (t != nullptr) {
            t->SetPossessionMode(t == team ? 0 : 1, 0);
        }
    }
    MarkRestart();
    // The kick-off notification list (the scoreboard) hears of it.
    gEventManager.m_KickOffEvents.Send(nullptr);
    // The referee whistles the kick-off with the period's start code.
    const int start = AiTimeUpIncident::PeriodEventCode(int(gMatchAdmin.m_Period)) - 1;
    SendRefereeSignal(start >= 0 && start <= 6 ? start : 0);
}

void GsKickOff::Update()
{
    // The kick-off pass has touched the ball: play is on.
    if (game->GetBallNewestTouch() != nullptr) {
        TrKickOff::SetPhaseOfBoth(2);
        HandOn();
        return;
    }
    // A kick-off pass that ended without striking the ball: the kick-off
    // waits again and the taker plays it again.
    const TrSetPiece* role = TrKickOff::Of(team);
    // Reached only while no touch is recorded, so a pass that did strike the ball is not played
    // twice.
    if (role != nullptr && role->phase == 1 && role->taker != nullptr && role->taker->action == nullptr) {
        TrKickOff::SetPhaseOfBoth(0);
    }
}

AiTeamRole* GsKickOff::CreateTeamRole(AiTeam* forTeam) { return MakeTeamRole(forTeam, AiClassId::TRKICKOFF); }

AiCharacter* GsKickOff::GetFocusCharacter()
{
    const TrSetPiece* role = TrKickOff::Of(team);
    return role != nullptr ? role->taker : nullptr;
}
