/*
 * Plays the break's cut-scene, chosen from the period in gMatchAdmin, and stops the ball chase on
 * entry. For the shoot-out it also casts the next taker and the keeper facing him, both found from
 * the side due to kick next. A next state that is already pending is kept; otherwise a start of
 * period is made.
 */
#include "matchai/team/flow/GsEndOfPeriod.h"

#include "gamedata/MatchAdmin.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/PlayerAbilities.h"
#include "matchai/onball/BallChase.h"

namespace {
constexpr int kPenaltyFlair = 37;
}

GsEndOfPeriod::GsEndOfPeriod(AiGame* owner) : GsCutscene(owner) { SetClass(kClassId); }

int GsEndOfPeriod::PeriodCode() { return gMatchAdmin.m_Period; }

int GsEndOfPeriod::CutsceneIdFor(int period)
{
    switch (period) {
    case 2:
        return 9;
    case 3:
    case 4:
    case 6:
        return 14;
    case 5:
    case 7:
        return 15;
    case 9:
        return 16;
    default:
        return -1;
    }
}

void GsEndOfPeriod::Enter()
{
    GsCutscene::Enter();
    if (BallChase* chase = BallChase::Instance()) {
        chase->Stop();
    }
}

AiPlayer* GsEndOfPeriod::ChooseActor(int kind)
{
    if (kind != 51 && kind != 52) {
        return GsCutscene::ChooseActor(kind);
    }
    int side = 0;
    int round = 0;
    gMatchAdmin.GetNextPenaltyKick(&side, &round, true);
    AiTeam* kicking = game->teams[side == 1 ? 1 : 0];
    if (kicking == nullptr) {
        return nullptr;
    }
    if (kind == 52) {
        AiTeam* opponents = kicking->GetOpponents();
        return Take(opponents != nullptr ? opponents->GetKeeper() : nullptr);
    }
    AiPlayer* best = nullptr;
    // Starting below zero lets a player with a flair of 0 be chosen. The strict comparison keeps
    // the earlier player on a tie: 60, 75, 75 picks the second. If nobody qualifies, best stays
    // null.
    float bestFlair = -1.0f;
    for (AiPlayer* player : kicking->players) {
        if (player == nullptr || player->IsInjured() || player->abilities == nullptr) {
            continue;
        }
        const float flair = player->abilities->GetDerived(kPenaltyFlair);
        if (flair > bestFlair) {
            bestFlair = flair;
            best = player;
        }
    }
    return Take(best);
}

void GsEndOfPeriod::PrepareNextState()
{
    if (nextState == nullptr) {
        nextState = MakeGameState(game, AiClassId::GSSTARTOFPERIOD);
    }
}
