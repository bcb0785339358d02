/*
 * Ends the match in stages that Update steps through: cut-scene, pause, wait, handed over. Enter
 * settles the trophy team, then a concession, then the cut-scene id, all before the base Enter
 * runs, so GetCutsceneId already has its answer by then. PrepareNextState makes no next state here
 * but moves the stage on to the pause. Skip leaves its request in skipRequest, which Update reads
 * in the wait and clears at the end of each frame.
 */
#include "matchai/team/flow/GsEndOfMatch.h"

#include "gamedata/records/SeasonAdmin.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "gamedata/NetworkMatchLink.h"
#include "match/AiGame.h"
#include "match/AiTeam.h"
#include "match/MatchClock.h"
#include "match/MatchQuery.h"
#include "match/PadInputState.h"
#include "matchai/onball/BallChase.h"

namespace {

// The end of the match on the period list (after whatever ended it).
constexpr int kEndOfMatchPhase = 14;

}  // namespace

GsEndOfMatch::GsEndOfMatch(AiGame* owner) : GsCutscene(owner) { SetClass(kClassId); }

int GsEndOfMatch::FindTrophyTeam() const
{
    const int gameType = gMatchData.m_GameMode;
    if (!gMatchAdmin.IsTrophyDecidedByMatch() || gameType == 1 || gameType == 5 || gameType == 4) {
        return 0;
    }
    // Kind 2 takes the winner of the match; every other kind takes the league leader, who need not
    // have won this match.
    const unsigned team = gMatchAdmin.GetCompetitionKind() == 2 ? gMatchAdmin.GetWinningTeamId()
                                                                 : gMatchAdmin.GetLeagueLeaderTeamId();
    return gpSeason != nullptr && gpSeason->IsHumanTeam(short(team)) ? int(team) : 0;
}

int GsEndOfMatch::CutsceneIdFor(bool trophy, bool conceded, int winningSide)
{
    // The order of the tests is the priority: a trophy with winning side 1 gives 18, not 11, and a
    // concession gives 17 whoever won.
    if (trophy) {
        return 18;
    }
    if (conceded) {
        return 17;
    }
    switch (winningSide) {
    case 0:
    case 1:
        return 11;
    case 2:
        return 10;
    default:
        return -1;
    }
}

void GsEndOfMatch::Enter()
{
    // This has to come first: a trophy team rules out the concession below, so ConcedeMatch is not
    // called even when concedingSide is set.
    trophyTeam = FindTrophyTeam();
    trophyPresentation = trophyTeam != 0 ? 1 : 0;
    // Worked out once: the concession is recorded here and nowhere else.
    const bool conceded = trophyTeam == 0 && concedingSide != -1;
    if (conceded) {
        gMatchAdmin.ConcedeMatch(concedingSide);
    }
    decidedCutsceneId = CutsceneIdFor(trophyTeam != 0, conceded, game->GetEndOfMatchRule());
    GsCutscene::Enter();
    if (BallChase* chase = BallChase::Instance()) {
        chase->Stop();
    }
    MatchQuery::SetMatchEnded(true);
    stage = kCutscene;
}

int GsEndOfMatch::GetStateTeamIndex()
{
    const int side = game->GetEndOfMatchRule();
    return side == 0 || side == 1 ? side : 2;
}

int GsEndOfMatch::CanSkip(int teamIndex)
{
    (void)teamIndex;
    // While a trophy is presented, the cut-scene stage cannot be skipped, but the pause and the
    // wait after it can. Without a trophy the answer is 1 at every stage.
    return stage > kCutscene || trophyPresentation == 0 ? 1 : 0;
}

int GsEndOfMatch::Skip()
{
    endRequest = 1;
    skipRequest = 1;
    for (AiTeam* team : game->teams) {
        if (team != nullptr && team->GetNewestTeamRole() != nullptr) {
            team->GetNewestTeamRole()->AbortActions();
        }
    }
    return 1;
}

void GsEndOfMatch::PrepareNextState()
{
    // Update measures the pause from this stamp, so it is taken as the stage changes.
    stageStamp = MatchClock::GetMatchTime();
    RaiseMatchPhase(10);
    stage = kPausing;
}

bool GsEndOfMatch::HumansOnSides() const
{
    for (const AiTeam* team : game->teams) {
        if (team == nullptr) {
            continue;
        }
        for (const PadInputState* pad : team->pads) {
            // A missing pad gets index 8, just outside the valid 0 to 7, and so reads as side 1,
            // which counts as being on neither team.
            const int index = pad != nullptr ? pad->padIndex : 8;
            const int side = index >= 0 && index < 8 ? gMatchData.GetPadTeam(index) : 1;
            if (side != 1) {
                return true;
            }
        }
    }
    return false;
}

GsEndOfMatch::HandOver GsEndOfMatch::HandOverFor(int gameType, int seasonMode)
{
    // The game type is tested before the season mode: type 2 with season mode 1 still goes to the
    // front end, while type 0 with mode 1 goes to the season menu.
    if (gameType == 4) {
        return kToChallengeResult;
    }
    if (gameType == 2 || gameType == 3) {
        return kToFrontEnd;
    }
    return seasonMode == 1 ? kToSeasonMenu : kToFrontEnd;
}

void GsEndOfMatch::HandOverMatch()
{
    RaiseMatchPhase(11);
    MatchProcessLink::HandOverMatch(HandOverFor(gMatchData.m_GameMode, gpSeason != nullptr ? gpSeason->m_Mode : 0));
}

void GsEndOfMatch::Update()
{
    if (endSent == 0) {
        // Sent on the first frame, after the period's end was reported.
        endSent = 1;
        RaiseMatchPhase(kEndOfMatchPhase);
    }
    switch (stage) {
    case kCutscene:
        GsCutscene::Update();
        break;
    case kPausing:
        // The stage changes within this branch, so the network record and the menu message go out
        // once.
        if (MatchClock::GetMatchTime() - stageStamp > kPause) {
            stageStamp = MatchClock::GetMatchTime();
            if (IsNetworkMatch() != 0) {
                if (NetworkMatchLink::Session* manager = NetworkMatchLink::GetSession()) {
                    manager->RecordMatchEnded();
                }
                NetworkMatchLink::SendMenuMessage(13, 255);
            }
            stage = kWaiting;
        }
        break;
    case kWaiting:
        // The time-out counts GetTimeActive, not the time since stageStamp, and applies only with
        // no human on a side. With one there, the wait lasts until a skip.
        if (skipRequest != 0 || (!HumansOnSides() && GetTimeActive() > kHumanWait)) {
            stage = kHandedOver;
            HandOverMatch();
        }
        break;
    default:
        break;
    }
    // A request lives for one Update, so a skip made during the cut-scene or the pause does not
    // carry over and end the wait.
    skipRequest = 0;
}
