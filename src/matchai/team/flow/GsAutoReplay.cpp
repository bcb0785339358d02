/*
 * Runs the game state that shows an automatic replay after a stoppage and then puts the match back
 * in order. Entry works out from the previous state which replay to request and which team it
 * belongs to; that team later decides whose pad may skip it. Update waits for a next state and
 * hands over to it. Exit undoes the presentation settings, resets players and team roles, and puts
 * the ball back on its spot. The team and player roles below keep everyone under a single role
 * without pad control meanwhile.
 */
#include "matchai/team/flow/GsAutoReplay.h"

#include "gamedata/MatchData.h"
#include "gamedata/X5GameSettings.h"
#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiExtra.h"
#include "match/AiGame.h"
#include "match/AiIncident.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/IncidentList.h"
#include "match/MatchPresentationLink.h"
#include "match/MatchProcessLink.h"
#include "matchai/team/AiOfficialGroup.h"
#include "matchai/team/EaOfficialAction.h"
#include "matchai/team/flow/GsCutscene.h"

namespace {

void SetInstantReplayBlock(bool on)
{
    if (MatchPresentationLink::Cutscenes* cutscenes = MatchPresentationLink::GetCutscenes()) {
        cutscenes->BlockInstantReplays(on);
    }
}

// Gives -1 for a missing player or one without a team, which the callers pass on as no team.
int TeamIndexOf(const AiPlayer* player)
{
    return player != nullptr && player->team != nullptr ? player->team->index : -1;
}

// The other team's index; -1 stays -1.
int OtherTeam(int team) { return team == 0 || team == 1 ? 1 - team : -1; }

// Null when there is no incident list or no decided record of that kind.
const AiIncident* FirstRecorded(int kind)
{
    const IncidentList* incidents = IncidentList::Instance();
    const IncidentList::DecidedRecord* record = incidents != nullptr ? incidents->Find(kind) : nullptr;
    return record != nullptr ? record->incident : nullptr;
}

}  // namespace

GsAutoReplay::GsAutoReplay(AiGame* owner) : AiGameState(owner) { SetClass(kClassId); }

// Both results are written in every case, and stay -1 for a previous state not handled here. A
// known state sets the kind even when no team can be found.
void GsAutoReplay::DecideReplayTeam(int previousStateId, int* team, int* kind) const
{
    *team = -1;
    *kind = -1;
    switch (previousStateId) {
    case AiClassId::GSBOOKING: {
        *kind = kBooking;
        // The incident this stoppage is for: the one decided last.
        const IncidentList* incidents = IncidentList::Instance();
        const IncidentList::DecidedRecord* newest = incidents != nullptr ? incidents->FindNewest() : nullptr;
        const AiIncident* incident = newest != nullptr ? newest->incident : nullptr;
        // The kind is checked before the cast to a player incident; other kinds leave the team at
        // -1. The replay goes to the offender's opponents: an offence by team 0 gives team 1.
        if (incident != nullptr && (incident->GetKind() == AiIncident::kDive || incident->GetKind() == AiIncident::kFoul ||
                                    incident->GetKind() == AiIncident::kHandball ||
                                    incident->GetKind() == AiIncident::kKeeperKick)) {
            *team = OtherTeam(TeamIndexOf(static_cast<const AiPlayerIncident*>(incident)->incidentPlayer));
        }
        break;
    }
    case AiClassId::GSGOALSCORED: {
        *kind = kGoal;
        const AiIncident* goal = FirstRecorded(AiIncident::kGoal);
        const AiPlayer* scorer = goal != nullptr ? goal->GetFirstPlayer() : nullptr;
        // A goal at the scorer's own end counts for the other side: scorer in team 1 gives team 0.
        // An unknown scorer stays -1.
        const int t = TeamIndexOf(scorer);
        *team = goal != nullptr && t != -1 && goal->IsAtPlayersOwnEnd() != 0 ? OtherTeam(t) : t;
        break;
    }
    case AiClassId::GSDEADBALL: {
        *kind = kDeadBall;
        const AiBall* ball = game->ball;
        // The first matching action in the history settles it. A tackle or dive gives the other
        // team, a shot the shooter's own: with a shot by team 0 at index 0 and a tackle at index
        // 1, the answer is team 0.
        for (int i = 0; ball != nullptr && i < ball->history.GetCount(); ++i) {
            const AiPlayerAction* entry = ball->history.At(i);
            if (IsA(entry, AiClassId::PATACKLE) != 0 || IsA(entry, AiClassId::PADELIBERATEDIVE) != 0) {
                *team = OtherTeam(TeamIndexOf(entry->GetPlayer()));
                break;
            }
            if (IsA(entry, AiClassId::PASHOT) != 0) {
                *team = TeamIndexOf(entry->GetPlayer());
                break;
            }
        }
        break;
    }
    default:
        break;
    }
}

void GsAutoReplay::Enter()
{
    RefreshCaptains(game);
    AiGameState::Enter();
    // The class is checked before the cast, since GetOfficial returns only the general extra type.
    if (AiExtra* referee = EaOfficialAction::GetOfficial(0); referee != nullptr && IsA(referee, AiClassId::OFFICIAL) != 0) {
        static_cast<AiOfficial*>(referee)->EndCurrentAction();
    }
    SetInstantReplayBlock(true);
    if (MatchPresentationLink::Wipes* wipes = MatchPresentationLink::GetWipes()) {
        wipes->SetReplayOverlay(true, 4, 6);
    }
    // Reset before the early returns below, so a team from an earlier replay cannot decide who may
    // skip.
    replayTeam = -1;
    const int previous = game->previousStateId;
    int kind = -1;
    if (IsNetworkMatch() == 0) {
        // With the setting off no replay is requested, but the block and overlay set above stay
        // until Exit.
        if (X5GameSettings::m_UserProfile.GetAutomaticReplays() != 1) {
            return;
        }
        DecideReplayTeam(previous, &replayTeam, &kind);
        MatchProcessLink::RequestReplay(kind, replayTeam);
        return;
    }
    // In a network match only a goal is replayed; after other states a wipe is started instead,
    // and the user's replay setting is not consulted.
    if (previous == AiClassId::GSGOALSCORED) {
        DecideReplayTeam(previous, &replayTeam, &kind);
        MatchProcessLink::RequestReplay(kind, replayTeam);
        return;
    }
    if (MatchPresentationLink::Wipes* wipes = MatchPresentationLink::GetWipes()) {
        wipes->SetEndOfCutscene(true);
        wipes->StartWipe(0);
    }
}

void GsAutoReplay::Update()
{
    AiGameState::Update();
    if (AiGameState* next = nextState) {
        nextState = nullptr;  // handed on, not deleted with this state
        next->MakeCurrent();  // this state is gone after the call
    }
}

// The order matters: players are reset and roles cleared first, then the lineups are refreshed,
// and the ball is placed last.
void GsAutoReplay::Exit()
{
    AiGameState::Exit();
    SetInstantReplayBlock(false);
    if (MatchPresentationLink::Wipes* wipes = MatchPresentationLink::GetWipes()) {
        wipes->SetReplayOverlay(false, 4, 5);
    }
    if (injuredPlayer != nullptr && injuredPlayer->team != nullptr) {
        injuredPlayer->team->ResetPlayerAfterReplay(injuredPlayer);
    }
    for (AiTeam* team : game->teams) {
        if (team != nullptr) {
            team->ResetPlayersAfterReplay();
            // The reset players belong to no team role: the restart's role
            // takes them all on an empty role chain.
            team->ClearTeamRoles();
        }
    }
    // A second loop, so that both teams are reset and without roles before either lineup is
    // refreshed.
    for (AiTeam* team : game->teams) {
        if (team != nullptr) {
            team->RefreshLineup();
        }
    }
    if (game->ball != nullptr) {
        // The restart reads its spot from the ball: it goes back where the
        // replay found it.
        const Vec4 spot = game->GetBallPosition();
        // The spot was copied by value beforehand, so the reset cannot change it.
        game->ResetBall();
        game->PlaceBallAt(spot);
    }
}

AiTeamRole* GsAutoReplay::CreateTeamRole(AiTeam* team) { return MakeTeamRole(team, AiClassId::TRAUTOREPLAY); }

// Answers 0 in a network match. If either side is missing or has no pads, or no team owns the
// replay, any pad may skip. Only with humans on both sides does the owner matter.
int GsAutoReplay::CanSkip(int padIndex) const
{
    if (IsNetworkMatch() != 0) {
        return 0;
    }
    for (const AiTeam* team : game->teams) {
        if (team == nullptr || team->HasPads() == 0) {
            return 1;
        }
    }
    if (replayTeam == -1) {
        return 1;
    }
    // An index outside 0 to 7 is never looked up and counts as a pad of no team. With replayTeam 0
    // only a home pad may skip, with 1 only an away pad.
    const int side = padIndex >= 0 && padIndex < 8 ? gMatchData.GetPadTeam(padIndex) : MatchData::PAD_TEAM_NONE;
    return side == (replayTeam == 0 ? MatchData::PAD_TEAM_HOME : MatchData::PAD_TEAM_AWAY) ? 1 : 0;
}

// The player role is a parameter so that the swap role can reuse the class with another one.
TrAutoReplay::TrAutoReplay(AiTeam* owner, int playerRole) : AiTeamRole(owner), playerRoleId(playerRole)
{
    SetClass(kClassId);
}

int TrAutoReplay::SelectPlayerRole(AiPlayer* player)
{
    (void)player;
    return playerRoleId;
}

// Null for any pad: nobody is controlled while this role is on.
AiPlayer* TrAutoReplay::ChoosePadPlayer(PadInputState* pad, int flag, const Vec4& direction)
{
    (void)pad;
    (void)flag;
    (void)direction;
    return nullptr;
}

// SetClass runs again after the base constructor, so the swap's own class id is the one that
// stays.
TrPlayerSwap::TrPlayerSwap(AiTeam* owner) : TrAutoReplay(owner, AiClassId::PRPLAYERSWAP) { SetClass(kClassId); }

// The given team role is the one this player role belongs to; OnGroupAssigned accepts that exact
// class and no other.
PrAutoReplay::PrAutoReplay(AiCharacter* owner, int teamRole) : AiPlayerRole(owner), teamRoleId(teamRole)
{
    SetClass(kClassId);
}

void PrAutoReplay::Enter()
{
    AiPlayerRole::Enter();
    // Cleared after the base entry, so that nothing the base does to the flags can leave stick
    // movement on.
    flags &= ~kStickMovement;
    const Vec4 at = owner->position;
    // Keeps the player on the spot and facing as he was, by aiming one facing vector ahead: at x
    // 10, z 5 with facing (1, 0) he looks towards x 11, z 5.
    owner->RequestMotionFacing(at, Vec4{at.x + owner->facing.x, 0.0f, at.z + owner->facing.z, 1.0f}, 0, 0);
}

int PrAutoReplay::OnGroupAssigned(AiTeamRole* teamRole) { return GetClassIdOf(teamRole) == teamRoleId ? 1 : 0; }

PrPlayerSwap::PrPlayerSwap(AiCharacter* owner) : PrAutoReplay(owner, AiClassId::TRPLAYERSWAP) { SetClass(kClassId); }
