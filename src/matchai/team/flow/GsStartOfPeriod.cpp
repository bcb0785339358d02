/*
 * Opens a period: the teams change ends, the kick-off is queued and a cut-scene plays until Update
 * finds a reason to call TryFinish. Enter raises match phase 10; Exit raises 11 and then, for
 * periods 2 to 7, one more phase chosen by the period.
 */
#include "matchai/team/flow/GsStartOfPeriod.h"

#include "gamedata/MatchAdmin.h"
#include "match/AiGame.h"
#include "match/AiManager.h"
#include "match/AiTeam.h"

GsStartOfPeriod::GsStartOfPeriod(AiGame* owner) : GsCutscene(owner) { SetClass(kClassId); }

void GsStartOfPeriod::Enter()
{
    // Period 9 keeps the ends as they are and queues no kick-off, so nextState is left untouched.
    if (gMatchAdmin.m_Period != 9) {
        for (AiTeam* team : game->teams) {
            if (team != nullptr) {
                team->SwapEnds();
                team->RefreshThirds();
            }
        }
        if (nextState == nullptr) {
            nextState = MakeGameState(game, AiClassId::GSKICKOFF);
        }
    }
    GsCutscene::Enter();
    AiManager::RestartPeriod(game);
    RaiseMatchPhase(10);
}

void GsStartOfPeriod::Exit()
{
    GsCutscene::Exit();
    RaiseMatchPhase(11);
    switch (gMatchAdmin.m_Period) {
    case 2:
        RaiseMatchPhase(2);
        break;
    case 3:
    case 4:
    case 6:
        RaiseMatchPhase(4);
        break;
    case 5:
    case 7:
        RaiseMatchPhase(6);
        break;
    default:
        break;
    }
}

void GsStartOfPeriod::Update()
{
    GsCutscene::Update();
    // TryFinish can destroy this state, so the check after it reads the game through this local
    // and not through the member.
    AiGame* const world = game;
    bool tryFinish = false;
    if (IsNetworkMatch() != 0) {
        tryFinish = true;
    } else if (GetTimeActive() > kSkipIgnored) {
        bool human = false;
        for (const AiTeam* team : world->teams) {
            human = human || (team != nullptr && team->HasPads() != 0);
        }
        tryFinish = skipRequest != 0 || (!human && GetTimeActive() > kTimeOut);
    }
    if (tryFinish) {
        TryFinish();
        if (world->gameState != this) {
            return;  // finished: this state is gone
        }
    }
    // Cleared every frame, so a skip made before kSkipIgnored has passed is dropped, not saved up.
    skipRequest = 0;
}

int GsStartOfPeriod::Skip()
{
    skipRequest = 1;
    return 1;
}
