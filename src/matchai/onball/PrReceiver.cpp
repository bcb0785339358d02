#include "matchai/onball/PrReceiver.h"

#include "match/AiBall.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/BallChaser.h"
#include "matchai/onball/PaPass.h"
#include "matchai/onball/TeamPassTracker.h"

PrReceiver::PrReceiver(AiCharacter* owner) : PrBallUser(owner) { SetClass(kClassId); }

PrReceiver::~PrReceiver() { LinkChaser(nullptr); }

void PrReceiver::LinkChaser(BallChaser* next)
{
    if (chaser == next) {
        return;
    }
    if (chaser != nullptr && chaser->receiverRole == this) {
        chaser->receiverRole = nullptr;
    }
    chaser = next;
    if (next != nullptr) {
        if (next->receiverRole != nullptr && next->receiverRole != this) {
            next->receiverRole->chaser = nullptr;
        }
        next->receiverRole = this;
    }
}

int PrReceiver::OnGroupAssigned(AiTeamRole* teamRole) { return IsA(teamRole, AiClassId::TRNORMALPLAY) != 0 ? 1 : 0; }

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

bool PrReceiver::TakeBallInReach()
{
    AiPlayer* player = GetPlayer();
    AiGame* game = gAiGame;
    // A pad's player is handed the ball by the ball chase's hand-over.
    if (player == nullptr || player->IsHumanControlled() != 0 || game == nullptr || game->ball == nullptr ||
        game->ball->state != AiBall::kLoose || game->GetBallPossessor() != nullptr) {
        return false;
    }
    const Vec4 ball = game->GetBallPosition();
    const Vec4 v = game->GetBallVelocity();
    const float dx = ball.x - player->position.x;
    const float dz = ball.z - player->position.z;
    if (dx * dx + dz * dz > kTakeReach * kTakeReach || ball.y > 1.0f ||
        v.x * v.x + v.y * v.y + v.z * v.z > kTakeSpeed * kTakeSpeed) {
        return false;
    }
    // He stops the ball where it is and owns it.
    game->PlaceBallAt(Vec4{ball.x, 0.0f, ball.z, 1.0f});
    game->ball->SetPossessor(player, 0);
    if (player->team != nullptr && player->team->passTracker != nullptr) {
        player->team->passTracker->OnTouch(player);
    }
    if (PrPossessor* role = new PrPossessor(player)) {
        role->Start();
    }
    return true;
}

void PrReceiver::Update()
{
    AiPlayer* player = GetPlayer();
    if (player == nullptr || TakeBallInReach()) {
        return;
    }
    const TeamPassTracker* tracker = player->team != nullptr ? player->team->passTracker : nullptr;
    const bool tracked = tracker != nullptr && tracker->IsTracking();
    const AiGame* game = gAiGame;
    const float sinceTouch = game != nullptr && game->ball != nullptr ? game->ball->GetTimeSinceTouched() : 0.0f;
    // A chaser of the ball chase keeps the role until the chase lets him go.
    const bool chasing = BallChase::IsParticipant(player) != 0;
    if (startTime >= 0.0f && AiNow() - startTime > kGiveUpSeconds && sinceTouch > 0.15f && !tracked && !chasing) {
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
