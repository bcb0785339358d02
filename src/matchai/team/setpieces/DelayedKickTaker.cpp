/*
 * Steps a delayed restart's taker each frame: aim, brain and readiness run even while no kick is
 * allowed, and a decision that starts nothing is tried again next frame, with the nearest-mate
 * kick as its fallback.
 */
#include "matchai/team/setpieces/DelayedKickTaker.h"

#include "match/AiPlayer.h"
#include "matchai/onball/BallUserBrain.h"
#include "matchai/team/setpieces/TrSetPiece.h"

void PrDelayedKickTaker::Update()
{
    const TrSetPiece* role = SetPieceRole();
    if (role == nullptr || role->phase == 2) {
        UnbindInput();
        return;
    }
    PublishAim();
    AiPlayer* p = GetPlayer();
    if (p->ballUserBrain != nullptr) {
        p->ballUserBrain->Update();
    }
    UpdateReadiness(TrSetPiece::kReadyDelay);
    if (ready == 0 || role->phase != 0 || p->action != nullptr || GetTimeActive() <= kThinkDelay ||
        MayKick() == 0) {
        return;
    }
    if (DecideDelayedKick() == 0 && AiNow() - readyTime > kFallbackDelay) {
        KickToNearestMate();
    }
}
