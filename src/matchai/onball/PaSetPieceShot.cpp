/*
 * Plays a kick at a resting ball with a target, speed and curl given by the caller. StartAt makes
 * the shot, stores the curl as its spin, has PlanAt pick the kick style and build the motion, and
 * starts the shot only if that motion exists. LaunchBall later reads the ball's position afresh
 * and passes the stored values to PaShot's FillFlight, which fills the launch record the ball
 * takes.
 */
#include "matchai/onball/PaSetPieceShot.h"

#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/PlayerSelector.h"
#include "matchai/onball/KickStyle.h"
#include "matchai/onball/RestartKicks.h"

PaSetPieceShot::PaSetPieceShot(AiCharacter* owner) : PaShot(owner) { SetClass(kClassId); }

bool PaSetPieceShot::PlanAt(const Vec4& target, float speedMs)
{
    launchTarget = target;
    launchTarget.w = 1.0f;
    speed = speedMs;
    accuracy = 1.0f;
    kickStyle = ChooseKickStyle(GetShooter(), launchTarget, 1);
    // The ball is dead at his feet: the kick motion runs him up to it.
    RestartKick::TakeBall(*this);
    if (gAiGame != nullptr) {
        contactPoint = gAiGame->GetBallPosition();
    }
    return RestartKick::KickMotionAt(*this, launchTarget, HeightClass(), 5, -1.0f, kickStyle) != 0;
}

bool PaSetPieceShot::StartAt(AiPlayer* player, const Vec4& target, float speedMs, float curlSide, float curlHeight)
{
    if (player == nullptr) {
        return false;
    }
    auto* shot = new PaSetPieceShot(player);
    // This reference holds the shot through planning and is given back on both paths, so a failed
    // plan leaves no reference behind.
    shot->AddRef();
    shot->spin.x = curlSide;
    shot->spin.y = curlHeight;
    const bool planned = shot->PlanAt(target, speedMs);
    if (planned) {
        shot->Start();
    }
    shot->Release();
    return planned;
}

void PaSetPieceShot::LaunchBall()
{
    AiGame* game = gAiGame;
    if (game == nullptr || game->ball == nullptr) {
        return;
    }
    oneTimeFlags |= kLaunched;
    PlayerSelector::OnBallPlayed();
    contactPoint = game->GetBallPosition();
    // FillFlight uses the game and its ball without a test of its own, which is why both are
    // checked at the top.
    FillFlight(contactPoint);
    game->ball->Launch(this, launchRecord);
    ++ms_Launches;
    AfterLaunch();
    RecordQuality();
}

namespace {
AiObject* MakeSetPieceShot(AiObject* owner) { return new PaSetPieceShot(static_cast<AiCharacter*>(owner)); }
}  // namespace

void RegisterSetPieceShotClass() { AiClassRegistry::InstallFactory(AiClassId::PASETPIECESHOT, MakeSetPieceShot); }
