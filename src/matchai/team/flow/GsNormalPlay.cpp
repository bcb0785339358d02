/*
 * Runs open play: possession decides each team's role, and ball events stop or start the ball
 * chase. The ball's throw-in flag is shared by Update and UpdateWorld: whichever handles it first
 * clears it and cancels the queued motions, so the other does not repeat the work for that throw.
 * MakeNormalPlay creates the state and adds an option from the set-piece settings.
 */
#include "matchai/team/flow/GsNormalPlay.h"

#include "match/AiBall.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/Pitch.h"
#include "match/RestartConfig.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/PaControl.h"
#include "matchai/onball/TackleSystem.h"
#include "matchai/team/flow/GsCutscene.h"

namespace {

// The end margin of the pitch inside which a throw-in counts as back in.
constexpr float kEndMargin = 1.0f;

// A null except spares nobody.
void CancelQueuedMotions(AiGame* game, const AiPlayer* except)
{
    for (AiTeam* team : game->teams) {
        if (team == nullptr) {
            continue;
        }
        for (AiPlayer* player : team->players) {
            if (player != except) {
                player->CancelPendingMotions();
            }
        }
    }
}

}  // namespace

AiGameState* MakeNormalPlay(AiGame* game)
{
    AiGameState* play = MakeGameState(game, AiClassId::GSNORMALPLAY);
    const SetPieceConfig* config = SetPieceConfig::Instance();
    // Only the lowest bit counts: options of 3 set the flag, options of 2 do not.
    if (play != nullptr && config != nullptr && (config->normalPlayOptions & 1) != 0) {
        play->stateFlags |= AiGameState::kNormalPlayOption;
    }
    return play;
}

GsNormalPlay::GsNormalPlay(AiGame* owner) : AiGameState(owner) { SetClass(kClassId); }

void GsNormalPlay::Update()
{
    AiGameState::Update();
    AiBall* ball = game->ball;
    if (ball == nullptr || ball->GetThrowInFlag() == 0) {
        return;
    }
    const Pitch* pitch = Pitch::Instance();
    // A pitch length of 105 gives 52.5 - 1 = 51.5, so a ball at x = 51.6 leaves the flag up for a
    // later frame. Only x is tested, not the distance from the touchline.
    const float limit = (pitch != nullptr ? 0.5f * pitch->length : 52.5f) - kEndMargin;
    const float x = game->GetBallPosition().x;
    if (x > -limit && x < limit) {
        ball->SetThrowInFlag(0);
        CancelQueuedMotions(game, game->GetBallFlightOwner());
    }
}

AiTeamRole* GsNormalPlay::CreateTeamRole(AiTeam* team)
{
    switch (team->possessionMode) {
    case 0:
        return MakeTeamRole(team, AiClassId::TRNORMALPLAYATT);
    case 2: {
        // The flip starts from the role held at the time of the call, so asking again once the new
        // role is in place turns the team back.
        const int first = GetClassIdOf(team->GetNewestTeamRole());
        if (first == AiClassId::TRNORMALPLAYATT) {
            return MakeTeamRole(team, AiClassId::TRNORMALPLAYDEF);
        }
        if (first == AiClassId::TRNORMALPLAYDEF) {
            return MakeTeamRole(team, AiClassId::TRNORMALPLAYATT);
        }
        // Neither: the team keeps the role it has (no new one). A team
        // without any role defends.
        return first == 0 ? MakeTeamRole(team, AiClassId::TRNORMALPLAYDEF) : nullptr;
    }
    default:
        // 1, and a mode not yet worked out: the team defends.
        return MakeTeamRole(team, AiClassId::TRNORMALPLAYDEF);
    }
}

void GsNormalPlay::UpdateWorld(void* word)
{
    AiGameState::UpdateWorld(word);
    AiPlayerAction* newest = game->GetBallNewestTouch();
    // A control of another make (no PaControl object) has no pending bit.
    const auto* control = dynamic_cast<const PaControl*>(newest);
    // A control without a pending bit ends the handling here: the tackle system is not told, and a
    // raised throw-in flag stays up for Update to deal with.
    if (IsA(newest, PaControl::kClassId) != 0 && (control == nullptr || !control->IsPending())) {
        if (BallChase* chase = BallChase::Instance()) {
            chase->Stop();
        }
        return;
    }
    if (TackleSystem* tackles = TackleSystem::Instance()) {
        tackles->OnPossessionChange(game->GetBallPossessor());
    }
    if (game->ball != nullptr && game->ball->GetThrowInFlag() != 0) {
        game->ball->SetThrowInFlag(0);
        // Unlike in Update, the owner of the ball's flight is not spared, so the thrower's queued
        // motions go too.
        CancelQueuedMotions(game, nullptr);
    }
    if (BallChase* chase = BallChase::Instance()) {
        chase->Start();
    }
}

AiCharacter* GsNormalPlay::GetFocusCharacter()
{
    // With neither a possessor nor ball state 2, the result is null and there is no focus.
    if (AiPlayer* possessor = game->GetBallPossessor()) {
        return possessor;
    }
    // The held ball's holder is the owner of its flight.
    return game->GetBallState() == 2 ? game->GetBallFlightOwner() : nullptr;
}
