#include "matchai/team/setpieces/PrKeeperRcv.h"

#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/Pitch.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/BallChaser.h"
#include "matchai/onball/PaAirPass.h"
#include "matchai/onball/PaGroundPass.h"
#include "matchai/team/setpieces/KeeperGeometry.h"
#include "matchai/team/setpieces/KeeperState.h"
#include "matchai/team/setpieces/PaKeeperActions.h"

#include <cmath>

namespace {

// The keeper's height until the squad records carry one.
constexpr float kPlayerHeight = 1.85f;

bool ClassIs(int classId, int ancestor) { return classId >= 0 && IsA(AiClassRegistry::Get(classId), ancestor) != 0; }

void StartAndDrop(AiPlayerAction* action)
{
    action->Start();
    action->Release();
}

}  // namespace

PrKeeperRcv::PrKeeperRcv(AiCharacter* owner) : PrReceiver(owner)
{
    SetClass(kClassId);
    kindCode = 5;
}

bool PrKeeperRcv::HandlingAllowed(const BackPass& f)
{
    if (!f.touched || f.byOpponent) {
        return true;
    }
    if (f.releaseKind != 0) {
        // Set loose off a team-mate: only not when he was diving for a foul.
        return f.releaseKind == AiBall::kTouchSetLoose ? !f.diving : true;
    }
    if (f.newestClass < 0) {
        return true;
    }
    if (ClassIs(f.newestClass, AiClassId::PAKEEPERSAVE) || ClassIs(f.newestClass, AiClassId::PAKEEPERCROSS)) {
        return true;
    }
    if (ClassIs(f.newestClass, AiClassId::PAONETIME) && f.playedTouch) {
        return f.touchKind == 0 || f.touchKind == 5 || (f.touchKind == 4 && f.contactHeight >= 0.75f * f.playerHeight);
    }
    return false;
}

PrKeeperRcv::BackPass PrKeeperRcv::ReadBackPass(const AiPlayer* keeper)
{
    BackPass f;
    if (keeper == nullptr || gAiGame == nullptr || gAiGame->ball == nullptr) {
        return f;
    }
    const AiBall* ball = gAiGame->ball;
    const AiPlayer* last = ball->lastToucher;
    f.touched = last != nullptr;
    f.byOpponent = last != nullptr && last->team != keeper->team;
    f.releaseKind = ball->touchKind < 0 ? 0 : ball->touchKind;
    f.diving = last != nullptr && IsA(last->action, AiClassId::PADELIBERATEDIVE) != 0;
    const AiPlayerAction* newest = gAiGame->GetBallNewestTouch();
    f.newestClass = newest != nullptr ? newest->GetClassId() : -1;
    if (IsA(newest, AiClassId::PAONETIME) != 0) {
        const auto* touch = static_cast<const PaOneTime*>(newest);
        f.playedTouch = (touch->oneTimeFlags & PaOneTime::kKicked) != 0;
        f.touchKind = touch->kickKind;
        f.contactHeight = touch->contactPoint.y;
    }
    f.playerHeight = kPlayerHeight;
    return f;
}

bool PrKeeperRcv::MayHandleBall(const AiPlayer* keeper) { return HandlingAllowed(ReadBackPass(keeper)); }

bool PrKeeperRcv::GoesForBallWithHands(const AiPlayer* keeper)
{
    if (keeper == nullptr || keeper->team == nullptr || gAiGame == nullptr || gAiGame->ball == nullptr ||
        !MayHandleBall(keeper)) {
        return false;
    }
    // Only a ball in play that somebody played and nobody has.
    const AiBall* ball = gAiGame->ball;
    if (ball->possessor != nullptr || ball->lastToucher == nullptr || (ball->stateFlags & AiBall::kOutOfPlay) != 0) {
        return false;
    }
    const PitchPenaltyArea* area = keeper->team->GetOwnGoalPoint();
    if (area == nullptr) {
        return false;
    }
    if (area->Contains(gAiGame->GetBallPosition(), 0, 0.0f)) {
        return true;
    }
    // The ball's predicted flight through the area.
    const BallTrajectory& body = gAiGame->ball->body;
    for (unsigned i = body.m_CurrentSample; i <= body.m_SampleCount && body.m_SampleCount > 0; i += 2) {
        if (area->Contains(body.GetSamplePosition(i), 0, 0.0f)) {
            return true;
        }
    }
    return false;
}

void PrKeeperRcv::Enter()
{
    PrReceiver::Enter();
    if (AiPlayer* p = GetPlayer()) {
        p->EnsureTackleBrain();
    }
    mayAct = 1;
    done = 0;
    gateFired = 0;
}

void PrKeeperRcv::Exit()
{
    AiPlayer* p = GetPlayer();
    if (p != nullptr && p->tackleBrain != nullptr &&
        (gAiGame == nullptr || IsA(gAiGame->gameState, AiClassId::GSNORMALPLAY) == 0)) {
        p->ReleaseTackleBrain();
    }
    PrReceiver::Exit();
}

bool PrKeeperRcv::JoinsChaseAsFieldPlayer() const
{
    const AiPlayer* p = GetPlayer();
    if (p == nullptr || p->action != nullptr || startTime < 0.0f || AiNow() - startTime < 3.0f * AiFrameTime() ||
        MayHandleBall()) {
        return false;
    }
    const BallChase* chase = BallChase::Instance();
    return chase == nullptr || (chase->slots[0] == nullptr && chase->slots[1] == nullptr);
}

bool PrKeeperRcv::HasGivenUpBall()
{
    AiPlayer* p = GetPlayer();
    if (p == nullptr) {
        return false;
    }
    if (gateFired != 0 || p->TryTackle() != 0) {
        gateFired = 0;
        return true;
    }
    return false;
}

AiPlayerAction* PrKeeperRcv::ChooseCollect()
{
    AiPlayer* p = GetPlayer();
    KeeperState* state = p != nullptr ? p->keeperState : nullptr;
    if (state == nullptr || gAiGame == nullptr) {
        return nullptr;
    }
    if (startTime >= 0.0f && AiNow() - startTime < 2.0f * AiFrameTime() &&
        std::fabs(gAiGame->GetBallPosition().x) < 25.0f) {
        return nullptr;
    }
    if (IsA(state->pendingAction, AiClassId::PAKEEPERCROSS) == 0) {
        if (AiPlayerAction* cross = state->ChooseCrossAction()) {
            return cross;
        }
    }
    if (AiPlayerAction* chosen = state->ChooseSave(mayAct != 0)) {
        if (IsA(chosen, AiClassId::PAKEEPERSAVE) != 0) {
            return chosen;
        }
        // A block or a miss waits for the keeper role.
        if (state->pendingAction != nullptr) {
            state->pendingAction->Release();
        }
        state->pendingAction = chosen;
        done = 1;
        gateFired = 1;
        return chosen;
    }
    return state->ChooseReaction();
}

AiPlayerAction* PrKeeperRcv::ChooseFootPlay()
{
    AiPlayer* p = GetPlayer();
    const Pitch* pitch = Pitch::Instance();
    const PitchGoal* goal = p != nullptr && p->team != nullptr ? p->team->GetOwnGoal() : nullptr;
    if (p == nullptr || pitch == nullptr || goal == nullptr || gAiGame == nullptr || gAiGame->ball == nullptr) {
        return nullptr;
    }
    AiBall* ball = gAiGame->ball;
    ball->UpdateIfStale();
    const Vec4 e = ball->exitPosition;
    const bool intoGoal = (ball->stateFlags & AiBall::kLeavesPitch) != 0 && (e.x > 0.0f) == (goal->goalLineX > 0.0f) &&
                          std::fabs(e.x) > pitch->length * 0.5f && std::fabs(e.z) < goal->goalWidth * 0.5f;
    if (!intoGoal) {
        return nullptr;
    }
    // Leaning from his run towards the attack by a random amount.
    const float len = std::sqrt(p->velocity.x * p->velocity.x + p->velocity.z * p->velocity.z);
    const Vec4 h = len > 1e-4f ? Vec4{p->velocity.x / len, 0.0f, p->velocity.z / len, 0.0f}
                               : Vec4{p->facing.x, 0.0f, p->facing.z, 0.0f};
    const float A = goal->goalLineX > 0.0f ? -1.0f : 1.0f;
    const float u = AiRandom::gFloats.Scaled(5.0f);
    const Vec4 aim = keeper::GroundUnit(Vec4{0.0f, 0.0f, 0.0f, 1.0f}, Vec4{h.x + u * A, 0.0f, h.z, 1.0f});
    auto* air = new PaAirPass(p);
    air->AddRef();
    air->targetRange[0] = air->secondRange[0] = 30.0f;
    air->targetRange[1] = air->secondRange[1] = 50.0f;
    air->skillFactor = 0.7f;
    if (air->PlanPass(aim, 1.0f) != 0) {
        return air;
    }
    air->Release();
    auto* ground = new PaGroundPass(p);
    ground->AddRef();
    ground->targetRange[0] = ground->secondRange[0] = 30.0f;
    ground->targetRange[1] = ground->secondRange[1] = 50.0f;
    if (ground->PlanPass(aim, 1.0f) != 0) {
        return ground;
    }
    ground->Release();
    return nullptr;
}

void PrKeeperRcv::Update()
{
    AiPlayer* p = GetPlayer();
    KeeperState* state = p != nullptr ? p->keeperState : nullptr;
    if (state == nullptr || gAiGame == nullptr || gAiGame->ball == nullptr || p->action != nullptr) {
        return;
    }
    AiBall* ball = gAiGame->ball;
    if (ball->lastToucher == nullptr || (ball->stateFlags & AiBall::kOutOfPlay) != 0) {
        return;
    }
    // The block or miss chosen earlier starts when the keeper role takes
    // over; it starts here when no other role does.
    if (done != 0 && state->pendingAction != nullptr) {
        AiPlayerAction* pending = state->pendingAction;
        state->pendingAction = nullptr;
        StartAndDrop(pending);
        return;
    }
    // A restart shot passing wide of him: he stands for a moment.
    if (IsA(gAiGame->GetBallNewestTouch(), AiClassId::PASETPIECESHOT) != 0 &&
        (ball->stateFlags & AiBall::kLeavesPitch) != 0 && ball->exitTime - AiNow() > 1.0f &&
        state->ViewBallPath().distance > 1.5f) {
        if (startTime >= 0.0f && AiNow() - startTime < 0.1f) {
            state->Stand();
            return;
        }
    }
    // Nothing coming for him any more and no chase holding him: back to the
    // keeper role.
    if (BallChase::IsParticipant(p) == 0 && !state->BallComesToKeeper()) {
        p->RefreshRole();
        return;
    }
    const bool handles = MayHandleBall();
    // A chase for his hands that the ball no longer allows (it has left his
    // area and will not come back through it) is given up: the ball is the
    // field players' again, and he goes back to his goal instead of
    // standing out there as its only chaser.
    if (const BallChaser* chaser = BallChase::ChaserOf(p);
        chaser != nullptr && chaser->Has(BallChaser::kKeeperHandles) && !GoesForBallWithHands(p)) {
        gateFired = 1;
        state->MoveTo(state->GetTarget());
        return;
    }
    if (AiPlayerAction* chosen = handles ? ChooseCollect() : ChooseFootPlay()) {
        if (done != 0) {
            // Kept for the keeper role.
            p->RefreshRole();
            return;
        }
        StartAndDrop(chosen);
        return;
    }
    if (!handles && TakeBallInReach()) {
        return;
    }
    if (done != 0) {
        return;
    }
    if (p->team != nullptr && p->team->HasPads() == 0) {
        state->SetRush(state->ShouldRush() ? 1 : 0);
    }
    // The ball chase runs him to a ball he goes for. When its search finds
    // no point for his hands (a ball come to rest) he follows the ball as
    // any chaser does: nobody else moves him, and a ball at rest beside a
    // standing keeper would stop the match.
    if (BallChase::IsParticipant(p) == 0) {
        state->MoveTo(state->GetTarget());
    } else if (const BallChaser* chaser = BallChase::ChaserOf(p); chaser != nullptr && chaser->Has(BallChaser::kNoMeetingPoint)) {
        const Vec4 at = gAiGame->GetBallPosition();
        if (p->RetargetIfMoved(at, 0.66f) != 0 || p->velocity.x * p->velocity.x + p->velocity.z * p->velocity.z < 0.01f) {
            p->RequestMoveTowards(0, 0, 6, 0, 0.7f, 1, nullptr, at);
        }
    }
    if (++frameCount >= kRethinkFrames) {
        frameCount = 0;
    }
}
