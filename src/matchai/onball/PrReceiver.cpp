#include "matchai/onball/PrReceiver.h"

#include "match/AiBall.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "matchai/onball/PaPass.h"
#include "matchai/onball/TeamPassTracker.h"

PrReceiver::PrReceiver(AiCharacter* owner) : PrBallUser(owner) { SetClass(kClassId); }

void PrReceiver::SetPass(PaPass* from)
{
    pass = from;
    RefreshPassData();
}

void PrReceiver::RefreshPassData()
{
    if (pass != nullptr) {
        passTarget = pass->launchTarget;
        passTravelTime = pass->travelTime;
    }
    lastRefreshTime = AiNow();
}

void PrReceiver::Update()
{
    AiPlayer* player = GetPlayer();
    if (player == nullptr) {
        return;
    }
    const TeamPassTracker* tracker = player->team != nullptr ? player->team->passTracker : nullptr;
    const bool tracked = tracker != nullptr && tracker->IsTracking();
    const AiGame* game = gAiGame;
    const float sinceTouch = game != nullptr && game->ball != nullptr ? game->ball->GetTimeSinceTouched() : 0.0f;
    if (startTime >= 0.0f && AiNow() - startTime > kGiveUpSeconds && sinceTouch > 0.15f && !tracked) {
        player->RefreshRole();
    }
}

void PrReceiver::OnPossessionChange(int gained)
{
    if (gained != 1) {
        if (AiPlayer* player = GetPlayer()) {
            player->RefreshRole();
        }
    }
}
