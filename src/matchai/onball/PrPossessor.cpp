/*
 * Turns the wishes of the player on the ball into started actions, by two paths. A pad's player
 * goes through UpdateControlled, which fires overdue charges and then starts the standing request;
 * a computer's player goes through Update and ActOnDecision, which plays an owed return pass or
 * the brain's chosen option. Both first test whether the ball has rolled out of reach, so no
 * action is begun for a ball he no longer has. Both end in the same starters for passes, shots,
 * touches and special moves, with the role's lock dropped on the way. The end of the code
 * registers the factories those starters build from.
 */
#include "matchai/onball/PrPossessor.h"

#include "match/AiBall.h"
#include "match/AiCharacter.h"
#include "match/AiClassRegistry.h"
#include "match/AiExtra.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/AiTimer.h"
#include "match/PadInputState.h"
#include "match/Pitch.h"
#include "matchai/onball/BallUserBrain.h"
#include "matchai/onball/BallUserOption.h"
#include "matchai/onball/CollisionResponse.h"
#include "matchai/onball/DribbleOptions.h"
#include "matchai/onball/PaAirPass.h"
#include "matchai/onball/PaControl.h"
#include "matchai/onball/PaGroundPass.h"
#include "matchai/onball/PaShot.h"
#include "matchai/onball/PaSetPieceShot.h"
#include "matchai/onball/PaSpecialPass.h"
#include "matchai/onball/PaTackle.h"
#include "matchai/onball/PaTackled.h"
#include "matchai/onball/PrReceiver.h"
#include "matchai/onball/TeamPassTracker.h"

#include <cmath>

namespace {

// Gives the flat direction between two points, ignoring height: from (0, 0) to (3, 4) it is (0.6,
// 0.8). Two equal points give the zero vector instead of a division by zero.
Vec4 Unit(const Vec4& from, const Vec4& to)
{
    const float dx = to.x - from.x;
    const float dz = to.z - from.z;
    const float len = std::hypot(dx, dz);
    return len > 0.0f ? Vec4{dx / len, 0.0f, dz / len, 0.0f} : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
}

// Picks the goal at the other end from the team's own: end 0 reads goals[1], end 1 reads goals[0].
// Without a pitch or a team the answer is 0.
float PossessorAttackedGoalX(const AiPlayer* player)
{
    const Pitch* pitch = Pitch::Instance();
    return pitch != nullptr && player->team != nullptr ? pitch->goals[1 - (player->team->end & 1)].goalLineX : 0.0f;
}

}  // namespace

PrPossessor::PrPossessor(AiCharacter* owner) : PrBallUser(owner)
{
    SetClass(kClassId);
    kindCode = 7;
}

void PrPossessor::Enter()
{
    PrBallUser::Enter();
    AiPlayer* player = GetPlayer();
    if (player == nullptr) {
        return;
    }
    const TeamPassTracker* tracker = player->team != nullptr ? player->team->passTracker : nullptr;
    // He owes a return only if the tracker holds a pass kind and names him as its receiver; a ball
    // won in any other way leaves the flag as it was.
    if (tracker != nullptr && tracker->passKind != -1 && tracker->receiver == player) {
        possessorFlags |= kOwesReturn;
    }
    // Possession is claimed only when someone else, or no one, holds it, so entering the role
    // again does not repeat the change.
    if (gAiGame != nullptr && gAiGame->ball != nullptr && gAiGame->GetBallPossessor() != player) {
        gAiGame->ball->SetPossessor(player, 0);
    }
}

// A gain (1) leaves the role and its lock alone. Any other value unlocks first, so the base class
// already sees an unlocked role when it handles the loss.
void PrPossessor::OnPossessionChange(int gained)
{
    if (gained == 1) {
        return;
    }
    flags &= ~kLocked;
    PrBallUser::OnPossessionChange(gained);
}

int PrPossessor::AllowsRoleChange(int classId)
{
    // In open play the role answers as any role does (its team may take
    // it from a player knocked off the ball while it is not locked).
    const AiGameState* state = gAiGame != nullptr ? gAiGame->gameState : nullptr;
    if (IsA(state, AiClassId::GSDEADBALL) == 0 && IsA(state, AiClassId::GSCUTSCENE) == 0) {
        return AiPlayerRole::AllowsRoleChange(classId);
    }
    flags &= ~kLocked;
    // The ball is let go only if it is his; otherwise a stopped role would wipe out the possession
    // of another player.
    if (gAiGame->ball != nullptr && gAiGame->GetBallPossessor() == GetPlayer()) {
        gAiGame->ball->SetPossessor(nullptr, 0);
    }
    return 1;
}

// The lock falls even when there is no game or ball, so the role cannot stay locked for want of
// one.
void PrPossessor::ReleaseBall()
{
    flags &= ~kLocked;
    if (gAiGame != nullptr && gAiGame->ball != nullptr) {
        gAiGame->ball->SetLoose();
    }
}

// Drops the debt of a return pass, after which ActOnDecision goes straight to the brain's option.
void PrPossessor::ClearTrackedReceiver()
{
    possessorFlags &= ~kOwesReturn;
}

bool PrPossessor::LetRunawayBallGo()
{
    const AiPlayer* player = GetPlayer();
    AiBall* ball = gAiGame != nullptr ? gAiGame->ball : nullptr;
    // A running action rules the test out, because a touch or a kick may push the ball ahead on
    // purpose. The ball must also be his, in nobody's flight and not held, and the game in normal
    // play.
    if (player == nullptr || ball == nullptr || player->action != nullptr || ball->possessor != player ||
        ball->flightOwner != nullptr || ball->state == AiBall::kHeld ||
        gAiGame->GetGameStateId() != AiClassId::GSNORMALPLAY) {
        return false;
    }
    const Vec4 at = ball->GetPosition();
    // Distance is measured on the ground only, and exactly 4 m still counts as his. A ball 2 m and
    // 3 m off along the two axes (3.6 m) stays; one 3 m and 3 m off (4.2 m) goes loose.
    if (std::hypot(at.x - player->position.x, at.z - player->position.z) <= kRunawayDistance) {
        return false;
    }
    ReleaseBall();
    return true;
}

// Order matters here: the base update and the overdue charges come before StartRequestedAction, so
// the request that stands after them is the one started in this same update.
int PrPossessor::UpdateControlled()
{
    if (LetRunawayBallGo()) {
        return 1;
    }
    PrBallUser::UpdateControlled();
    // The grace is counted in frames and turned into seconds. With a frame of 1/60 s it is about
    // 0.083 s, so a charge with a threshold of 1 s fires by itself once 1.083 s have passed.
    const float late = kAutoFireFrames * AiFrameTime();
    if (AiTimer* shot = ShotTimer(); shot != nullptr && shot->IsRunning() && shot->GetElapsed() > shot->GetHoldThreshold() + late) {
        FireShotButton();
    }
    if (AiTimer* air = AirPassTimer(); air != nullptr && air->IsRunning() && air->GetElapsed() > air->GetHoldThreshold() + late) {
        FireAirPass();
    }
    StartRequestedAction();
    return 1;
}

// Decides only while no action of his is running, so a touch or kick under way is not replaced by
// a new choice at each update.
void PrPossessor::Update()
{
    if (LetRunawayBallGo()) {
        return;
    }
    AiPlayer* player = GetPlayer();
    if (player != nullptr && player->action == nullptr && gAiGame != nullptr && gAiGame->GetBallPossessor() == player &&
        gAiGame->GetGameStateId() == AiClassId::GSNORMALPLAY && ActOnDecision()) {
        return;
    }
    // Reached when nothing was started. Standing is asked for only once he rests at his target,
    // which leaves a run still under way alone.
    if (owner->IsAtRestAtTarget() != 0) {
        owner->RequestStand(0, 0, 0);
    }
}

// Builds an action by class id and starts it without any planning, for actions that need no aim or
// receiver. False means that nothing was started and the lock is unchanged.
bool PrPossessor::StartClassOf(int classId)
{
    AiPlayer* player = GetPlayer();
    AiObject* made = AiClassRegistry::Create(classId, player);
    if (made == nullptr) {
        return false;
    }
    // The registry can build any kind of object, so the type is checked before the cast. No
    // reference has been taken yet, which is why the object is deleted here and not released.
    if (IsA(made, AiClassId::PLAYERACTION) == 0) {
        delete made;
        return false;
    }
    auto* action = static_cast<AiPlayerAction*>(made);
    // This reference is held across Start and dropped right after it, so the action cannot vanish
    // while this method still uses it.
    action->AddRef();
    flags &= ~kLocked;
    action->Start();
    action->Release();
    return true;
}

// A pass is planned before it is started. When the plan answers 0 the method returns false with
// the lock and the brain untouched, so the caller may try again at a later update.
bool PrPossessor::StartPass(int classId, AiPlayer* mate, const Vec4& point, float power)
{
    AiPlayer* player = GetPlayer();
    AiObject* made = AiClassRegistry::Create(classId, player);
    if (made == nullptr) {
        return false;
    }
    if (IsA(made, AiClassId::PAPASS) == 0) {
        delete made;
        return false;
    }
    auto* pass = static_cast<PaPass*>(made);
    pass->AddRef();
    int planned = 0;
    if (mate != nullptr) {
        planned = pass->PlanToReceiver(mate, point, power);
    } else {
        // Without a team-mate only the direction of the point is used; how far away it lies has no
        // effect, and the power goes to the plan as given.
        planned = pass->PlanPass(Unit(player->position, point), power);
    }
    if (planned != 0) {
        flags &= ~kLocked;
        if (BallUserBrain* brain = player->ballUserBrain) {
            // The brain is marked before Start, so it already knows of the pass while the kick
            // begins.
            brain->pendingPass = 1;
        }
        pass->Start();
        TeamPassTracker* tracker = player->team != nullptr ? player->team->passTracker : nullptr;
        // The receiver is read from the pass and not from the mate argument, because planning
        // without a mate may itself have found one. A pass with no receiver is not announced to
        // the team.
        if (pass->receiver != nullptr && tracker != nullptr && tracker->ShouldTrack(player, pass->receiver)) {
            pass->Announce(0, 1);
        }
    }
    pass->Release();
    return planned != 0;
}

// Carries out the current request if it is an action; moves are left to the movement code. The
// kind of class decides the starter: special move, shot, dive, and otherwise a pass.
bool PrPossessor::StartRequestedAction()
{
    AiPlayer* player = GetPlayer();
    BallUserRequest* r = currentRequest;
    if (player == nullptr || r == nullptr || r->classId == 0 || r->isMove != 0) {
        return false;
    }
    bool started = false;
    // The request's target is a direction, while a pass wants a point, so one is laid 20 m out
    // along it. From (10, 5) with direction (0.6, 0.8) it is (22, 21). It serves only when the
    // request has no auxTarget.
    const Vec4 point{player->position.x + 20.0f * r->target.x, 0.0f, player->position.z + 20.0f * r->target.z, 1.0f};
    // The range test relies on the special pass class ids lying in one unbroken run between these
    // two.
    if (r->classId >= AiClassId::PASPECIALPASS && r->classId <= AiClassId::PAFELVARRO) {
        flags &= ~kLocked;
        started = PaSpecialPass::StartFor(player, r->classId, r->target) != nullptr;
    } else if (r->classId == AiClassId::PASHOT) {
        // A computer's request names no aim (the never or the unset
        // vector); a human's aims along his stick with the shot timer's
        // charge.
        if (r->target.x == 9e20f || r->target.x == BallUserRequest::kUnset) {
            // The unset vector asks for the lob variant (1), as a kLobShot option does in
            // ActOnDecision; the 9e20 vector asks for the plain shot (0).
            started = PaShot::StartComputerShot(player, r->target.x == BallUserRequest::kUnset ? 1 : 0);
        } else {
            const AiTimer* timer = ShotTimer();
            // A negative start time means the timer holds no charge, and the shot then goes out
            // with charge 0.
            const float charge = timer != nullptr && timer->startTime >= 0.0f ? ChargeOf(timer) : 0.0f;
            started = PaShot::StartAimedShot(player, r->target, 0, charge);
        }
    } else if (r->classId == AiClassId::PADELIBERATEDIVE) {
        started = StartClassOf(r->classId);
    } else {
        float power = r->power;
        if ((r->classId == AiClassId::PAAIRPASS || r->classId == AiClassId::PACROSS) && AirPassTimer() != nullptr &&
            AirPassTimer()->startTime >= 0.0f) {
            // For air passes and crosses a charge on the pad's timer replaces the power written in
            // the request.
            power = ChargeOf(AirPassTimer());
        }
        started = StartPass(r->classId, r->receiver, r->auxTarget.x != BallUserRequest::kUnset ? r->auxTarget : point, power);
    }
    // Requests are cleared only after a start. One whose action could not begin stays current and
    // is tried again at the next update.
    if (started) {
        r->busy = 0;
        currentRequest = nullptr;
        queuedRequest = nullptr;
    }
    return started;
}

// Needs a player, which Update has checked before calling. False lets Update fall through to its
// stand request.
bool PrPossessor::ActOnDecision()
{
    AiPlayer* player = GetPlayer();
    // The return pass of a one-two comes first; while the passer has not
    // asked for it, the brain's option goes on (a computer passer never
    // asks, and the possessor must not stand on the ball waiting).
    if ((possessorFlags & kOwesReturn) != 0 && PlayReturnPass()) {
        // The debt is cleared only once the return has really started; if the pass could not be
        // planned, it is tried again at the next decision.
        possessorFlags &= ~kOwesReturn;
        return true;
    }
    BallUserBrain* brain = player->ballUserBrain;
    BallUserOption* option = brain != nullptr ? brain->GetChosenOption() : nullptr;
    if (option == nullptr) {
        return false;
    }
    const Vec4 target = option->GetTargetPoint();
    switch (option->kind) {
    case BallUserOptionKind::kShot:
    case BallUserOptionKind::kLobShot:
        // A lob chooses its own target.
        return PaShot::StartComputerShot(player, option->kind == BallUserOptionKind::kLobShot ? 1 : 0);
    case BallUserOptionKind::kClearance:
        // The aim is the attacked goal line at his own z, so the clearance goes straight up the
        // pitch: from (-30, 12) towards (52, 12) the direction is (1, 0).
        return StartPass(AiClassId::PADEFENSIVECLEARANCE, nullptr,
                         Vec4{PossessorAttackedGoalX(player), 0.0f, player->position.z, 1.0f}, 1.0f);
    case BallUserOptionKind::kKeepBall:
    case BallUserOptionKind::kBeatPlayer:
    case BallUserOptionKind::kDribbleTowardsGoal: {
        // The cast holds because these three kinds are the ones treated as dribble options; a kind
        // added to this group must be a DribbleOption too.
        const auto& dribble = static_cast<const DribbleOption&>(*option);
        if (dribble.moveKind == 3 && dribble.skillMoveClass != 0) {
            flags &= ~kLocked;
            return PaSpecialPass::StartFor(player, dribble.skillMoveClass, Unit(player->position, dribble.target)) != nullptr;
        }
        // An x of 9e20 marks a dribble without a target, which starts nothing. Move kind 2 is the
        // sprinting touch; the other positive kinds go without sprint.
        if (dribble.moveKind > 0 && dribble.target.x != 9e20f) {
            return DribbleTouch(Unit(player->position, dribble.target), dribble.moveKind == 2 ? 1 : 0, dribble.speed);
        }
        return false;
    }
    case BallUserOptionKind::kGroundPass: {
        AiPlayer* mate = option->targetPlayer;
        const int classId = IsThroughBall(player, mate, target) ? AiClassId::PATHROUGHGROUNDPASS : AiClassId::PAGROUNDPASS;
        return StartPass(classId, mate, target, 0.5f);
    }
    case BallUserOptionKind::kAirPassToHead:
    case BallUserOptionKind::kAirPassToFeet:
        return StartPass(AiClassId::PAAIRPASS, option->targetPlayer, target, 0.5f);
    case BallUserOptionKind::kDive:
        // He goes down in the box, as his dive request would have him.
        return StartClassOf(AiClassId::PADELIBERATEDIVE);
    case BallUserOptionKind::kCross:
        // The cross option names no team-mate (its target is the crosser
        // himself): the cross finds its receiver in front of the goal.
        return StartPass(AiClassId::PACROSS, option->targetPlayer != player ? option->targetPlayer : nullptr,
                         Vec4{PossessorAttackedGoalX(player), 0.0f, 0.0f, 1.0f}, 1.0f);
    default:
        return false;
    }
}

// Plays the ball back to the passer once he has asked for it. False covers both no request yet and
// a plan that failed, so the caller keeps the debt.
bool PrPossessor::PlayReturnPass()
{
    AiPlayer* player = GetPlayer();
    TeamPassTracker* tracker = player != nullptr && player->team != nullptr ? player->team->passTracker : nullptr;
    if (tracker == nullptr || tracker->returnRequested == 0 || tracker->passer == nullptr) {
        return false;
    }
    AiPlayer* passer = tracker->passer;
    // The return answers in kind: a tracked kind 0 comes back as a through ball on the ground,
    // kind 1 as an air pass, and other kinds are not returned.
    const int classId = tracker->passKind == 0   ? AiClassId::PATHROUGHGROUNDPASS
                        : tracker->passKind == 1 ? AiClassId::PAAIRPASS
                                                 : 0;
    if (classId == 0) {
        return false;
    }
    const Vec4 run = passer->target;
    // The pass leads the passer to where he is running. A target within about 0.32 m of the origin
    // (0.1 squared) counts as no run, and the ball is played to where he stands.
    const Vec4 point = run.x * run.x + run.z * run.z < 0.1f ? passer->position : run;
    return StartPass(classId, passer, point, 1.0f);
}

bool PrPossessor::DribbleTouch(const Vec4& direction, int sprint, float speed)
{
    AiPlayer* player = GetPlayer();
    // Written as a negated test so that a speed that is not a number is refused along with zero
    // and negative ones.
    if (player == nullptr || !(speed > 0.0f)) {
        return false;
    }
    // A running action (the touch before, a kick) keeps the ball until it
    // ends.
    if (player->action != nullptr) {
        // True here means that the ball is being dealt with, not that a new touch began; callers
        // then leave the movement alone.
        return true;
    }
    PaControl* control = new PaControl(player);
    if (control == nullptr) {
        return false;
    }
    control->AddRef();
    control->SetTouchFromRequest(direction, sprint, speed);
    control->Setup(1, 0, 2, 1);
    flags &= ~kLocked;
    control->Start();
    control->Release();
    return true;
}

// Watches how long the stick has been held steady and then plays a dribble touch at 0.8 of its
// deflection. In all other cases the ordinary stick movement applies.
void PrPossessor::ApplyStickMovement()
{
    AiPlayer* player = GetPlayer();
    const PadInputState* pad = player != nullptr ? player->pad : nullptr;
    const bool charging = (ShotTimer() != nullptr && ShotTimer()->IsRunning()) ||
                          (AirPassTimer() != nullptr && AirPassTimer()->IsRunning());
    if (pad == nullptr || charging || (pad->leftStickX == 0.0f && pad->leftStickZ == 0.0f)) {
        // While a charge runs, or with a centred stick, the steady time is wiped, so the wait
        // begins anew afterwards.
        stickSteadySince = -1.0f;
        PrBallUser::ApplyStickMovement();
        return;
    }
    const float m = std::hypot(pad->leftStickX, pad->leftStickZ);
    // The division is sound because a stick centred on both axes has already returned above.
    const Vec4 u{pad->leftStickX / m, 0.0f, pad->leftStickZ / m, 0.0f};
    const int sprint = player->IsSprinting();
    const float now = AiNow();
    if (stickSteadySince == -1.0f || sprint != lastSprint || std::fabs(m - lastStickMagnitude) >= 0.2f ||
        u.x * lastStickDirection.x + u.z * lastStickDirection.z < 0.85f) {
        // The comparison is with the stick as it was when the steady time began, not with the last
        // frame, so a slow drift adds up and restarts the wait. A product under 0.85 is a turn of
        // more than about 32 degrees.
        lastSprint = sprint;
        stickSteadySince = now;
        lastStickMagnitude = m;
        lastStickDirection = u;
    } else if (now - stickSteadySince >= kSteadyStick && DribbleTouch(u, sprint, m * 0.8f)) {
        // The steady time is not reset by a touch, so with an unchanged stick the next one can
        // follow as soon as the present action ends.
        return;
    }
    // Until the dribble touch plays, the stick moves him as any player.
    PrBallUser::ApplyStickMovement();
}

namespace {

// These factories cast the owner without a check, so each class id must be created with an owner
// of the type its factory expects.
AiObject* MakePossessor(AiObject* owner) { return new PrPossessor(static_cast<AiCharacter*>(owner)); }
AiObject* MakeReceiver(AiObject* owner) { return new PrReceiver(static_cast<AiCharacter*>(owner)); }
AiObject* MakeBallCollision(AiObject* owner) { return new PaBallCollision(static_cast<AiCharacter*>(owner)); }
AiObject* MakeCollisionResponse(AiObject* owner)
{
    return new PaCollisionResponse(static_cast<AiCharacter*>(owner), 0);
}
// Officials are AiExtra objects and not AiCharacter players as far as this factory goes, hence a
// class of their own with its own cast.
AiObject* MakeOfficialCollisionResponse(AiObject* owner)
{
    return new EaCollisionResponse(static_cast<AiExtra*>(owner), 0);
}

}  // namespace

// StartClassOf and StartPass find their actions by class id in this table, so this has to run
// before any possessor acts.
void RegisterBallAiClasses()
{
    AiClassRegistry::InstallFactory(AiClassId::PRPOSSESSOR, MakePossessor);
    AiClassRegistry::InstallFactory(AiClassId::PRRECEIVER, MakeReceiver);
    RegisterPassClasses();
    RegisterShotClasses();
    RegisterSetPieceShotClass();
    AiClassRegistry::InstallFactory(AiClassId::PABALLCOLLISION, MakeBallCollision);
    AiClassRegistry::InstallFactory(AiClassId::PACOLLISIONRESPONSE, MakeCollisionResponse);
    AiClassRegistry::InstallFactory(AiClassId::EACOLLISIONRESPONSE, MakeOfficialCollisionResponse);
    RegisterTackleClasses();
    RegisterTackledClasses();
}
