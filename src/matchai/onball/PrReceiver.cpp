#include "matchai/onball/PrReceiver.h"

#include "match/AiBall.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/BallChaser.h"
#include "matchai/onball/PaControl.h"
#include "matchai/onball/PaPass.h"
#include "matchai/onball/TeamPassTracker.h"
#include "match/PlayerAbilities.h"

#include <algorithm>
#include <new>

PrReceiver::PrReceiver(AiCharacter* owner) : PrBallUser(owner) { SetClass(kClassId); }

PrReceiver::~PrReceiver()
{
    LinkChaser(nullptr);
    delete touchHistory;
}

// ------------------------------------------------------------------ touch history

void PrReceiver::TouchHistory::Write(const TouchRecord& record)
{
    if (count == 0) {
        firstTime = AiNow();
    }
    records[writeIndex] = record;
    writeIndex = static_cast<std::uint8_t>((writeIndex + 1) % kSize);
    count = static_cast<std::uint8_t>(std::min(count + 1, kSize));
}

const PrReceiver::TouchRecord& PrReceiver::TouchHistory::Back(int back) const
{
    return records[((writeIndex - back) % kSize + kSize) % kSize];
}

void PrReceiver::RecordTouchOf(int kind, const Vec4& target, int sprint)
{
    if (touchHistory == nullptr) {
        touchHistory = new (std::nothrow) TouchHistory;
        if (touchHistory == nullptr) {
            return;
        }
    }
    TouchRecord record;
    record.kind = kind;
    record.target = target;
    record.sprint = static_cast<std::uint8_t>(sprint != 0 ? 1 : 0);
    touchHistory->Write(record);
}

bool PrReceiver::HasNoRecentKnockAhead() const
{
    if (touchHistory == nullptr) {
        return true;
    }
    const int n = std::min<int>(touchHistory->count, 4);
    for (int back = 2; back <= n; ++back) {
        if (touchHistory->Back(back).kind == 1) {
            return false;
        }
    }
    return true;
}

bool PrReceiver::HasManyKnockAheads() const
{
    if (touchHistory == nullptr) {
        // Until touches are recorded, the chase's own count.
        return knockAheads >= 3;
    }
    const int n = std::min<int>(touchHistory->count, 6);
    int found = 0;
    for (int back = 2; back <= n; ++back) {
        found += touchHistory->Back(back).kind == 1 ? 1 : 0;
    }
    return found >= 3;
}

float PrReceiver::ZigzagFactorOf(const TouchHistory* history, float a)
{
    if (history == nullptr || history->count < 2) {
        return 0.0f;
    }
    const float gain = 0.2f - 0.15f * a;
    const float loss = 0.3f + 0.3f * a;
    float sum = 0.0f;
    // Pairs (newer, older) from the latest back.
    for (int back = 1; back + 1 <= history->count; ++back) {
        const TouchRecord& newer = history->Back(back);
        const TouchRecord& older = history->Back(back + 1);
        const float c = newer.target.x * older.target.x + newer.target.y * older.target.y + newer.target.z * older.target.z;
        if (c <= 0.7f && newer.sprint == 0) {
            sum += (0.25f - 0.15f * ((c + 1.0f) * 0.5f - 0.15f) / 0.7f) * gain;
        } else {
            sum -= loss;
        }
        sum = std::clamp(sum, 0.0f, 1.0f);
    }
    return sum;
}

float PrReceiver::ZigzagFactor() const
{
    const AiPlayer* player = GetPlayer();
    const float dribbling = player != nullptr && player->abilities != nullptr ? player->abilities->GetBase(5) : 0.5f;
    return ZigzagFactorOf(touchHistory, dribbling);
}

// ------------------------------------------------------------------ move intents

void PrReceiver::RememberIntent(const Vec4& direction, int sprint, float speed)
{
    intentDirections[intentWrite] = direction;
    intentSprints[intentWrite] = sprint;
    intentSpeeds[intentWrite] = speed;
    intentWrite = (intentWrite + 1) % kIntents;
    intentCount = std::min(intentCount + 1, kIntents);
}

bool PrReceiver::ShouldRepostMove(float speed) const
{
    if (intentCount == 0) {
        return false;
    }
    if (speed > 0.00001f) {
        return true;
    }
    if (intentCount < 3) {
        return true;
    }
    for (int back = 1; back <= 3; ++back) {
        if (intentSpeeds[((intentWrite - back) % kIntents + kIntents) % kIntents] > 0.00001f) {
            return false;
        }
    }
    return true;
}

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
    // His first touch takes the ball under control; not the ball he has
    // just played himself.
    const AiPlayerAction* newest = game->GetBallNewestTouch();
    if (player->action != nullptr ||
        (newest != nullptr && newest->GetPlayer() == player && AiNow() - game->ball->touchTime < kOwnKickSeconds)) {
        return false;
    }
    if (player->team != nullptr && player->team->passTracker != nullptr) {
        player->team->passTracker->OnTouch(player);
    }
    return PaControl::TakeBallNow(player) != nullptr;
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
