/*
 * Sets up the kicks that restart play from a dead ball and builds their motions. A constructor
 * fixes what differs between the kicks (class id, flags, distance range or cross style), and Enter
 * then runs the base pass's Enter and clears kPreview after it. When a motion is wanted,
 * BuildKickMotion picks a kick style and goes through KickMotion, or AirKickMotion where the
 * flight time is needed too. Both end in KickMotionAt, which fills a plan and attaches it to the
 * action only if the plan starts.
 */
#include "matchai/onball/RestartKicks.h"

#include "anim/ServerSidePlan.h"
#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/BallPhysics.h"

#include <algorithm>
#include <cmath>

namespace RestartKick {

void TakeBall(PaOneTime& kick)
{
    kick.oneTimeFlags &= ~(PaOneTime::kNotPossessor | PaOneTime::kPreview | PaOneTime::kPrepare);
}

int KickMotion(PaPass& pass, float time, int kickStyle)
{
    const AiGame* game = gAiGame;
    const Vec4 ball = game != nullptr ? game->GetBallPosition() : pass.contactPoint;
    Vec4 target = pass.launchTarget;
    if (game != nullptr && game->GetGameStateId() == AiClassId::GSCORNER) {
        // In a corner the pass's own target is replaced: a ball at x = -52 is aimed at (-35, 0,
        // 0), and one at x = 0 counts as the positive side.
        target = Vec4{ball.x < 0.0f ? -kCornerAimX : kCornerAimX, 0.0f, 0.0f, 1.0f};
    }
    // Only a time strictly between 0 and kLookAheadTime is passed on; -1 tells KickMotionAt to
    // leave the plan without a contact time.
    const float contact = time > 0.0f && time < PaPass::kLookAheadTime ? time : -1.0f;
    return KickMotionAt(pass, target, pass.HeightClass(), pass.motionStyle, contact, kickStyle);
}

int KickMotionAt(PaOneTime& action, const Vec4& target, int heightClass, int motionStyle, float time, int kickStyle)
{
    using Plan = MotionUnit::CServerSidePlan;
    Plan* kick = Plan::Create();
    if (kick == nullptr) {
        // Without a plan the action is left untouched and the caller gets 0.
        return 0;
    }
    const AiGame* game = gAiGame;
    const Vec4 ball = game != nullptr ? game->GetBallPosition() : action.contactPoint;
    kick->SetParam(0, 1);
    kick->owner = action.owner;
    // A SetPresent call goes with the field filled just before it, so a field added here needs its
    // own flag.
    kick->SetPresent(Plan::kPresentOwner);
    kick->SetParam(1, action.kickKind);
    kick->kickTarget = target;
    kick->SetPresent(Plan::kPresentKickTarget);
    // No restart reads a routine file yet.
    kick->SetParam(21, 0);
    kick->SetParam(19, heightClass);
    kick->destination = ball;
    kick->SetPresent(Plan::kPresentDestination);
    kick->SetParam(10, motionStyle);
    kick->SetParam(2, kickStyle);
    if (time > 0.0f) {
        // The caller's time counts from now, while the plan holds a point on the AI clock.
        kick->contactTime = AiNow() + time;
        kick->SetPresent(Plan::kPresentContactTime);
    }
    // This reference spans Start and SetPlan and is paired with the Release below on both
    // outcomes; a return added in between would leak it.
    kick->AddRef();
    const bool valid = kick->Start();
    // A rejected plan leaves the action's earlier plan and flags as they were. An accepted one
    // clears kContactOver and kSubmitted, so that the state of a previous kick doesn't carry over.
    if (valid) {
        action.SetPlan(kick);
        action.oneTimeFlags |= PaOneTime::kContactPlanned;
        action.oneTimeFlags &= ~(PaOneTime::kContactOver | PaOneTime::kSubmitted);
    }
    kick->Release();
    return valid ? 1 : 0;
}

int AirKickMotion(PaPass& pass, float time, int kickStyle)
{
    const int built = KickMotion(pass, time, kickStyle);
    if (built != 0) {
        // The flight time comes from the ground distance alone, height ignored: offsets of 30 and
        // 40 m give 50 m. It is measured to launchTarget even in a corner, where the motion itself
        // aims elsewhere.
        const float dx = pass.launchTarget.x - pass.contactPoint.x;
        const float dz = pass.launchTarget.z - pass.contactPoint.z;
        pass.travelTime = pass.TravelTime(std::sqrt(dx * dx + dz * dz));
        pass.PrepareKick();
    }
    return built;
}

// The sign of a decides whether the term rises or falls from b as d grows: d = 10, a = -50, b = 3
// gives 1. The test for 0 avoids the division.
float QuadraticRating(float d, float a, float b) { return a != 0.0f ? d * d / a + b : b; }

}  // namespace RestartKick

namespace {

// Kick style 10 or 11 by the taker's preferred foot (10 without one).
int FootStyle(const PaPass& pass)
{
    const AiPlayer* p = pass.GetPasser();
    const std::uint8_t* a = p != nullptr ? p->GetAttributes() : nullptr;
    // Only the lowest bit of the first attribute byte counts.
    return a != nullptr && (a[0] & 1u) != 0 ? 11 : 10;
}

}  // namespace

PaSetPieceGroundPass::PaSetPieceGroundPass(AiCharacter* owner) : PaGroundPass(owner)
{
    // Runs after the base constructor, so the most derived class sets the id that stays.
    SetClass(AiClassId::PASETPIECEGROUNDPASS);
    RestartKick::TakeBall(*this);
    targetRange[0] = secondRange[0] = kRange[0];
    targetRange[1] = secondRange[1] = kRange[1];
}

void PaSetPieceGroundPass::Enter()
{
    PaGroundPass::Enter();
    oneTimeFlags &= ~kPreview;
}

int PaSetPieceGroundPass::BuildKickMotion(float time) { return RestartKick::KickMotion(*this, time, FootStyle(*this)); }

PaKickOffPass::PaKickOffPass(AiCharacter* owner) : PaSetPieceGroundPass(owner)
{
    SetClass(AiClassId::PAKICKOFFPASS);
    // Play code 9: the kick-off pass, on which the fans start to sing.
    motionCode = 9;
    if (gAiGame != nullptr && gAiGame->ball != nullptr) {
        // Taken at construction, not in Enter. Without a ball it stays -1, and Kick then counts
        // any touch time above -1 as a later one.
        startTouchTime = gAiGame->ball->touchTime;
    }
}

int PaKickOffPass::BuildKickMotion(float time) { return RestartKick::KickMotion(*this, time, 11); }

void PaKickOffPass::ComputeLaunch(BallLaunch& record)
{
    AiGame* game = gAiGame;
    if (game == nullptr || game->ball == nullptr) {
        return;
    }
    const Vec4 control{0.125f, 0.5f, 0.0f, 0.0f};
    // If no flight can be predicted, the ordinary ground pass launch fills the record instead.
    if (!BallPhysics::PredictPassFlight(record, launchTarget, control, 0, game->ball->body, travelTime)) {
        PaGroundPass::ComputeLaunch(record);
    }
}

void PaKickOffPass::Kick()
{
    const AiGame* game = gAiGame;
    // Both conditions are needed: a later touch by the taker himself doesn't stop the kick. The
    // base Kick still runs, with kNoContact set.
    if (game != nullptr && game->ball != nullptr && game->ball->touchTime > startTouchTime &&
        game->GetBallLastToucher() != owner) {
        oneTimeFlags |= kNoContact;
    }
    PaSetPieceGroundPass::Kick();
}

PaSetPieceAirPass::PaSetPieceAirPass(AiCharacter* owner) : PaAirPass(owner)
{
    SetClass(AiClassId::PASETPIECEAIRPASS);
    RestartKick::TakeBall(*this);
    SetKind(2);
    const AiPlayer* p = GetPasser();
    // The goal kick's range follows from the taker's role at construction, not from the action's
    // class; other takers keep the range PaAirPass gave.
    if (p != nullptr && IsA(p->role, AiClassId::PRGOALKICKTAKER) != 0) {
        targetRange[0] = secondRange[0] = RestartKick::kGoalKickRange[0];
        targetRange[1] = secondRange[1] = RestartKick::kGoalKickRange[1];
    }
}

void PaSetPieceAirPass::Enter()
{
    PaAirPass::Enter();
    oneTimeFlags &= ~kPreview;
}

int PaSetPieceAirPass::BuildKickMotion(float time) { return RestartKick::AirKickMotion(*this, time, FootStyle(*this)); }

PaSetPieceCross::PaSetPieceCross(AiCharacter* owner) : PaCross(owner)
{
    SetClass(AiClassId::PASETPIECECROSS);
    RestartKick::TakeBall(*this);
    SetKind(2);
    SetCrossMode(kRestartMode);
}

void PaSetPieceCross::SetCrossMode(int mode)
{
    // A mode outside the table is moved to the nearest style, so the row lookup below stays in
    // bounds.
    crossStyle = std::clamp(mode, 0, kStyles - 1);
    for (int r = 0; r < kRows; ++r) {
        curveRows[r] = kCurveRows[crossStyle][r];
    }
}

void PaSetPieceCross::Enter()
{
    PaCross::Enter();
    oneTimeFlags &= ~kPreview;
}

int PaSetPieceCross::BuildKickMotion(float time) { return RestartKick::AirKickMotion(*this, time, FootStyle(*this)); }

PaGoalKick::PaGoalKick(AiCharacter* owner) : PaSetPieceAirPass(owner) { SetClass(AiClassId::PAGOALKICK); }

PaThrowIn::PaThrowIn(AiCharacter* owner) : PaAirPass(owner)
{
    SetClass(AiClassId::PATHROWIN);
    RestartKick::TakeBall(*this);
    SetKind(2);
}

void PaThrowIn::Enter()
{
    PaAirPass::Enter();
    oneTimeFlags &= ~kPreview;
}

void PaThrowIn::Update()
{
    // The ball is held again on each update before the base class runs, and no longer once
    // HasKicked is true.
    if (!HasKicked() && owner != nullptr) {
        owner->HoldBall();
    }
    PaAirPass::Update();
}

// Uses KickMotion, not AirKickMotion, so travelTime isn't set and the kick isn't prepared at this
// point.
int PaThrowIn::BuildKickMotion(float time) { return RestartKick::KickMotion(*this, time, 10); }

float PaThrowIn::TravelTime(float distance)
{
    // A short throw flies a little under its distance in tenths of a
    // second; a long one (beyond 12 m) half as fast again.
    const float time = distance * 0.06f + 0.3f;
    // The time jumps at the limit: exactly 12 m takes 1.02 s, 13 m takes 1.08 * 1.5 = 1.62 s.
    return distance * distance > kLongThrowSquared ? time * 1.5f : time;
}
