#include "matchai/team/flow/GsStartOfMatch.h"

#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "gamedata/NetworkMatchLink.h"
#include "gamedata/Stadiums.h"
#include "gamedata/StatsDatabase.h"
#include "match/AiGame.h"
#include "match/MatchPresentationLink.h"

GsStartOfMatch::GsStartOfMatch(AiGame* owner) : GsCutscene(owner) { SetClass(kClassId); }

void GsStartOfMatch::Enter()
{
    if (nextState == nullptr) {
        nextState = MakeGameState(game, AiClassId::GSKICKOFF);
    }
    GsCutscene::Enter();
    walkOutRaised = openingRaised = false;
}

void GsStartOfMatch::Update()
{
    // The state is entered while the match loads, before the sound listens:
    // the walk-out is told on the first frame the match runs, the opening
    // cut-scene once it plays (a match without cut-scenes has none).
    if (!walkOutRaised) {
        walkOutRaised = true;
        RaiseCutsceneEvent(2, 0);  // the teams walk out
    }
    if (!openingRaised && cutsceneId != -1) {
        const MatchPresentationLink::Cutscenes* cutscenes = MatchPresentationLink::GetCutscenes();
        if (cutscenes != nullptr && cutscenes->GetState() == 5) {
            openingRaised = true;
            RaiseCutsceneEvent(1, 0);  // the opening cutscene: the commentator's introduction
        }
    }
    GsCutscene::Update();
}

void GsStartOfMatch::Exit()
{
    GsCutscene::Exit();
    RaiseMatchPhase(0);
}

int GsStartOfMatch::IsReadyToStart()
{
    if (IsNetworkMatch() == 0) {
        return 0;
    }
    const NetworkMatchLink::Session* manager = NetworkMatchLink::GetSession();
    return manager != nullptr && manager->GetStartFlag() != 0 ? 1 : 0;
}

int GsStartOfMatch::CutsceneIdFor(int v1, int v2, int v3, bool international, int gameType, bool specialRound)
{
    if (v1 == 0) {
        return 0;
    }
    if (v2 != 0) {
        return 2;
    }
    if (v1 == 1 || v3 != 0) {
        return 1;
    }
    const bool exhibition = gameType == 1 || gameType == 5;
    if (international) {
        return exhibition ? 6 : (specialRound ? 8 : 4);
    }
    return exhibition ? 3 : (specialRound ? 5 : 4);
}

int GsStartOfMatch::GetCutsceneId()
{
    // The stadium record holds only the first value: the other two read 0.
    const int v1 = Stadiums::GetPickedCutsceneId();
    const bool international = gStatsDatabase.IsInternationalTeam(gMatchData.m_HomeTeam.m_TeamId) ||
                               gStatsDatabase.IsInternationalTeam(gMatchData.m_AwayTeam.m_TeamId);
    return CutsceneIdFor(v1, 0, 0, international, gMatchData.m_GameMode, gMatchAdmin.IsFinalStageRound());
}
