/*
 * Turns a contact into a motion and keeps the action that carries it alive for as long as the
 * contact lasts. A new contact goes through Start, which asks the shared registry for a sidestep
 * or a bump, and later contacts go through Restart, which builds again and refreshes the timer
 * that Update counts down. A bump plan is reference-counted: the response holds one reference from
 * BuildResponse until Exit or its destructor. The ball-contact actions build no motion; SetKind
 * fills in their data, and the player's one waits for his motion to end.
 */
#include "matchai/onball/CollisionResponse.h"

#include "anim/ServerSidePlan.h"
#include "match/AiClassRegistry.h"
#include "match/AiExtra.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/InputTrigger.h"
#include "match/MatchClock.h"

#include <cmath>
#include <new>

using Plan = MotionUnit::CServerSidePlan;

CollisionResponseRegistry* CollisionResponseRegistry::ms_pInstance = nullptr;

namespace {

float GroundLength(float x, float z) { return std::sqrt(x * x + z * z); }

int SwitchPlayerEvent(InputEventHandler* listener, const InputTrigger& trigger);
int BallSwitchPlayerEvent(InputEventHandler* listener, const InputTrigger& trigger);

// The pad of the player goes to another player of his team.
void HandOverPad(AiPlayer* player, const InputTrigger& trigger)
{
    // Without a player, a team or a pad there is nothing to hand over and the press is dropped,
    // though both OnSwitchPlayer callers still return 1.
    if (player != nullptr && player->team != nullptr && player->pad != nullptr) {
        player->team->TransferPadTo(player->pad, 1, trigger.direction);
    }
}

int SwitchPlayerEvent(InputEventHandler* listener, const InputTrigger& trigger)
{
    // The cast is unchecked. It holds because PaCollisionResponse registers this function with
    // itself as the listener; another class needs its own function, as the ball collision has.
    return static_cast<PaCollisionResponse*>(listener)->OnSwitchPlayer(trigger);
}

int BallSwitchPlayerEvent(InputEventHandler* listener, const InputTrigger& trigger)
{
    return static_cast<PaBallCollision*>(listener)->OnSwitchPlayer(trigger);
}

void ReleaseHeld(Plan*& plan)
{
    // Clearing the pointer makes a second call harmless, which matters because Exit and then the
    // destructor both come through here.
    if (plan != nullptr) {
        plan->Release();
        plan = nullptr;
    }
}

// The response's motion, for a player and an extra alike: mode 1 a bump,
// held in held and set as the responder's motion; else a sidestep. Whether
// it started.
bool BuildResponse(const CollisionResponseRegistry& builders, int mode, AiCharacter* responder, AiCharacter* other,
                   Plan*& held)
{
    if (mode == 1) {
        // held is overwritten without a release, so it must be empty on entry: Restart releases
        // first, and Start counts on a response that has not been started yet. In sidestep mode
        // held is not touched.
        held = builders.BuildBump(responder, other);
        if (held == nullptr) {
            return false;
        }
        // This is the response's own reference, given back by ReleaseHeld. It is taken before the
        // plan is passed on to the responder.
        held->AddRef();
        responder->SetMotionPlan(held);
        return true;
    }
    return builders.BuildSidestep(responder, other);
}

}  // namespace

// ---- the shared builders -------------------------------------------------------

CollisionResponseRegistry* CollisionResponseRegistry::Instance()
{
    // A failed allocation leaves the pointer null, so callers must test the result; the next call
    // tries again.
    if (ms_pInstance == nullptr) {
        if (void* block = AiAlloc(sizeof(CollisionResponseRegistry))) {
            ms_pInstance = new (block) CollisionResponseRegistry;
        }
    }
    return ms_pInstance;
}

void CollisionResponseRegistry::Destroy()
{
    if (ms_pInstance != nullptr) {
        // The object was built by placement new in a block from AiAlloc, so its destructor is
        // called by hand and the block goes back through AiFree; a plain delete would not match.
        // With the pointer null, a later Instance makes a new registry.
        ms_pInstance->~CollisionResponseRegistry();
        AiFree(ms_pInstance);
        ms_pInstance = nullptr;
    }
}

bool CollisionResponseRegistry::BuildSidestep(AiCharacter* responder, AiCharacter* other) const
{
    if (responder == nullptr || other == nullptr) {
        return false;
    }
    const float speed = responder->GetSpeed();
    // Written as a negated comparison so that a speed that is not a number is turned down as well.
    if (!(speed > kStandingSpeed)) {
        return false;
    }
    // These two refusals apply to players only; an extra goes straight on to the geometry.
    if (IsA(responder, AiClassId::PLAYER) != 0) {
        const AiPlayer* p = static_cast<const AiPlayer*>(responder);
        if (p->IsBallChaseParticipant() != 0) {
            return false;
        }
        const AiCharacterBehaviour* active = p->GetActiveBehaviour();
        if (active != nullptr && (active->flags & AiCharacterBehaviour::kLocked) != 0) {
            return false;
        }
    }
    // The run planned for the next second: facing times speed, with the
    // sprint bonus when sprinting.
    float planned = speed;
    if (responder->IsSprinting() != 0) {
        planned += responder->sprintBonus;
    }
    const Vec4 from = responder->position;
    const float vx = responder->facing.x * planned;
    const float vz = responder->facing.z * planned;
    // The clearance is the sum of the two square roots: values of 0.25 and 0.25 give 0.5 + 0.5 =
    // 1.0. A negative value counts as 0, which keeps the root defined.
    const float clearance = std::sqrt(std::fmax(responder->GetCachedModelValue(), 0.0f)) +
                            std::sqrt(std::fmax(other->GetCachedModelValue(), 0.0f));
    // The side: the relative position crossed with the up vector.
    const float rx = other->position.x - from.x;
    const float rz = other->position.z - from.z;
    const float rl = GroundLength(rx, rz);
    // Two characters on the same spot give no direction to step off in, and the divisions below
    // would be by zero.
    if (rl <= 0.0f) {
        return false;
    }
    // A unit vector at right angles to the line between the two. With the other 2 m away along +x,
    // r is (2, 0) and the side is (0, 1), so the first detour lies one clearance along +z from the
    // responder.
    const float sx = -rz / rl;
    const float sz = rx / rl;
    Vec4 detour{from.x + sx * clearance, 0.0f, from.z + sz * clearance, 1.0f};
    // When the planned run passes the other nearer than the clearance, the
    // detour is pushed out to the clearance radius from him.
    const float v2 = vx * vx + vz * vz;
    // t is the part of the one-second run at which it comes nearest to the other. At 0 or below he
    // is beside or behind, at 1 or above the run ends before reaching that point, and the first
    // detour stands. From the origin with v = (4, 0), the other at (2, 0.3) and clearance 1, t is
    // 8 / 16 = 0.5, the miss is 0.3, and the detour becomes (2, -0.7).
    const float t = v2 > 0.0f ? (rx * vx + rz * vz) / v2 : 0.0f;
    if (t > 0.0f && t < 1.0f) {
        const float cx = from.x + vx * t - other->position.x;
        const float cz = from.z + vz * t - other->position.z;
        const float c = GroundLength(cx, cz);
        if (c < clearance) {
            // A run straight through the other has a miss of 0 and no direction of its own, so the
            // side vector stands in.
            const float ox = c > 0.0f ? cx / c : sx;
            const float oz = c > 0.0f ? cz / c : sz;
            detour = Vec4{other->position.x + ox * clearance, 0.0f, other->position.z + oz * clearance, 1.0f};
        }
    }
    responder->target = detour;
    // The move is requested at the present speed; the sprint bonus only lengthened the run used
    // for the geometry above.
    responder->RequestMoveTowards(1, responder->IsSprinting(), 0, 0, speed, 1, other, detour);
    return true;
}

Plan* CollisionResponseRegistry::BuildBump(AiCharacter* responder, AiCharacter* other) const
{
    if (responder == nullptr || other == nullptr || responder->IsMotionLocked() != 0) {
        return nullptr;
    }
    Plan* plan = Plan::Create();
    if (plan == nullptr) {
        return nullptr;
    }
    // The bump follows what the responder is doing now: a current locomotion gives a bumped run,
    // while any other kind, or no motion at all, gives the stand.
    const int kind = responder->motionPlan != nullptr ? responder->motionPlan->GetParam(0) : Plan::kKindStand;
    // The contact side relative to the heading: -90 or +90 degrees.
    const float rx = other->position.x - responder->position.x;
    const float rz = other->position.z - responder->position.z;
    // The sign of the cross product picks the side. Facing (1, 0) with the other at (0, 1) gives
    // 1, so side 1; an exact 0, with the other straight ahead or behind, falls to side 2.
    const int side = responder->facing.x * rz - responder->facing.z * rx > 0.0f ? 1 : 2;
    plan->owner = responder;
    plan->SetPresent(Plan::kPresentOwner);
    if (kind == Plan::kKindLocomotion) {
        plan->SetParam(0, Plan::kKindLocomotion);
        plan->SetParam(45, side);
        const float factor = responder->IsSprinting() != 0 ? 0.8f : 0.15f;
        plan->speedFactor = factor;
        plan->SetPresent(Plan::kPresentSpeedFactor);
        // The bumped run keeps heading for the responder's existing target, so the bump does not
        // change where he is going.
        plan->destination = responder->target;
    } else {
        plan->SetParam(0, Plan::kKindStand);
        plan->SetParam(10, 14);
    }
    if (!plan->Start()) {
        // Nobody holds the plan yet, so a reference is taken and given straight back to let go of
        // it. On success the plan is returned without this, and BuildResponse takes the lasting
        // reference.
        plan->AddRef();
        plan->Release();
        return nullptr;
    }
    plan->Submit();
    return plan;
}

bool CollisionResponseTimer::Step()
{
    // The update that sees a refresh only resets the count. The following ones without a contact
    // count 1, 2, 3 and 4, and the one that reaches 4 returns true.
    if (refreshed) {
        refreshed = false;
        idleFrames = 0;
        return false;
    }
    return ++idleFrames >= kEndAfter;
}

// ---- PaCollisionResponse ------------------------------------------------------

PaCollisionResponse::PaCollisionResponse(AiCharacter* owner, int responseMode)
    : AiPlayerAction(owner), mode(responseMode)
{
    SetClass(kClassId);
}

// Covers a response that was started but never reached Exit, which would otherwise keep its plan
// reference.
PaCollisionResponse::~PaCollisionResponse() { ReleasePlan(); }

void PaCollisionResponse::ReleasePlan() { ReleaseHeld(responsePlan); }

bool PaCollisionResponse::Start(AiCharacter* other)
{
    against = other;
    // Set before the build, so the first Update after a start resets the count and does not add to
    // it.
    timer.refreshed = true;
    const CollisionResponseRegistry* builders = CollisionResponseRegistry::Instance();
    if (builders == nullptr) {
        return false;
    }
    return BuildResponse(*builders, mode, owner, other, responsePlan);
}

void PaCollisionResponse::Restart(AiCharacter* other)
{
    against = other;
    if (const CollisionResponseRegistry* builders = CollisionResponseRegistry::Instance()) {
        // The old plan must go first, since BuildResponse overwrites the pointer and its reference
        // would be lost. The result of the build is ignored: if no new motion can be made, the
        // response still runs on until its timer or the motion ends it.
        ReleasePlan();
        BuildResponse(*builders, mode, owner, other, responsePlan);
    }
    timer.refreshed = true;
}

void PaCollisionResponse::Enter()
{
    AiPlayerAction::Enter();
    // BuildSidestep refuses a player whose active behaviour carries kLocked. While this response
    // is that behaviour, a Restart in mode 0 therefore keeps the detour already under way and only
    // renews the timer.
    flags |= 0x1u | kLocked;
}

void PaCollisionResponse::Exit()
{
    ReleasePlan();
    flags &= ~kLocked;
    // A sidestep holds no plan that could be released, so its effect on the owner's motion is
    // undone through the motion hold.
    if (mode == 0) {
        owner->ClearMotionHold();
    }
    AiPlayerAction::Exit();
}

void PaCollisionResponse::Update()
{
    if (timer.Step()) {
        End();
    }
}

int PaCollisionResponse::OnMotionPlanEnded(int flag)
{
    (void)flag;
    // The end of the motion finishes the response at once, even while contacts are still
    // refreshing the timer.
    End();
    return 1;
}

void PaCollisionResponse::RegisterInputEvents(InputBinding* binding)
{
    AiPlayerAction::RegisterInputEvents(binding);
    Register(binding, "SWITCHPLAYER", this, SwitchPlayerEvent);
}

int PaCollisionResponse::OnSwitchPlayer(const InputTrigger& trigger)
{
    HandOverPad(GetPlayer(), trigger);
    return 1;
}

// ---- EaCollisionResponse ------------------------------------------------------

EaCollisionResponse::EaCollisionResponse(AiExtra* owner, int responseMode) : AiExtraAction(owner), mode(responseMode)
{
    SetClass(kClassId);
}

EaCollisionResponse::~EaCollisionResponse() { ReleasePlan(); }

void EaCollisionResponse::ReleasePlan() { ReleaseHeld(responsePlan); }

bool EaCollisionResponse::Start(AiCharacter* other)
{
    against = other;
    timer.refreshed = true;
    const CollisionResponseRegistry* builders = CollisionResponseRegistry::Instance();
    if (builders == nullptr) {
        return false;
    }
    return BuildResponse(*builders, mode, owner, other, responsePlan);
}

// Follows the player's version, but BuildSidestep has no lock test for extras, so in mode 0 each
// new contact can set a fresh detour.
void EaCollisionResponse::Restart(AiCharacter* other)
{
    against = other;
    if (const CollisionResponseRegistry* builders = CollisionResponseRegistry::Instance()) {
        ReleasePlan();
        BuildResponse(*builders, mode, owner, other, responsePlan);
    }
    timer.refreshed = true;
}

void EaCollisionResponse::Exit()
{
    ReleasePlan();
    if (mode == 0) {
        owner->ClearMotionHold();
    }
    AiExtraAction::Exit();
}

void EaCollisionResponse::Update()
{
    // This class handles no end of motion itself; here it is the idle count that finishes the
    // action, through the owner.
    if (timer.Step()) {
        FinishOwnerAction();
    }
}

// ---- ball collisions ------------------------------------------------------------

PaBallCollision::PaBallCollision(AiCharacter* owner) : AiPlayerAction(owner) { SetClass(kClassId); }

void PaBallCollision::SetKind(int collisionKind)
{
    kind = collisionKind;
    startValue = 0.0f;
    // The clock is read once so that both stamps start out exactly equal.
    stampA = AiNow();
    stampB = stampA;
    // The hold-off is set here and not in Enter, so entering the action without SetKind leaves the
    // owner without it.
    owner->SetHoldOffTime(0.2f);
}

void PaBallCollision::Enter()
{
    AiPlayerAction::Enter();
    // The lock also makes BuildSidestep turn this player down while the reaction is his active
    // behaviour.
    flags |= kLocked;
}

void PaBallCollision::Exit()
{
    flags &= ~kLocked;
    AiPlayerAction::Exit();
}

int PaBallCollision::OnMotionPlanEnded(int flag)
{
    (void)flag;
    End();
    return 1;
}

void PaBallCollision::RegisterInputEvents(InputBinding* binding)
{
    AiPlayerAction::RegisterInputEvents(binding);
    Register(binding, "SWITCHPLAYER", this, BallSwitchPlayerEvent);
}

int PaBallCollision::OnSwitchPlayer(const InputTrigger& trigger)
{
    HandOverPad(GetPlayer(), trigger);
    return 1;
}

EaBallCollision::EaBallCollision(AiExtra* owner) : AiExtraAction(owner) { SetClass(kClassId); }

// An extra's reaction keeps no time stamps, so only the kind, the start value and the hold-off are
// set.
void EaBallCollision::SetKind(int collisionKind)
{
    kind = collisionKind;
    startValue = 0.0f;
    owner->SetHoldOffTime(0.2f);
}
