/*
 * Turns controller input and match events into motion requests, roles and actions for one
 * character. Each update offers a padded player's behaviour to UpdateControlled first and falls
 * back to Update. ApplyStickMovement reads the pad, the flags and the running plan, and changes
 * the motion just when the stick asks for something new. Roles and actions share this base: Start
 * hands them to the player, Enter binds their input and Exit unbinds it. Sprint and switch events
 * reach a role through two free functions registered with the input system.
 */
#include "match/AiBehaviourBases.h"

#include "anim/ServerSidePlan.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/PadInputState.h"
#include "matchai/onball/PrPossessor.h"
#include "matchai/onball/TackleBrain.h"
#include "matchai/team/TeamComponents.h"

#include <cmath>

namespace {

using Plan = MotionUnit::CServerSidePlan;

// The cast holds because RegisterInputEvents below registers these functions with an AiPlayerRole
// as the listener.
int SprintEvent(InputEventHandler* listener, const InputTrigger& trigger)
{
    return static_cast<AiPlayerRole*>(listener)->OnSprint(trigger);
}

int SwitchPlayerEvent(InputEventHandler* listener, const InputTrigger& trigger)
{
    return static_cast<AiPlayerRole*>(listener)->OnSwitchPlayer(trigger);
}

}  // namespace

// ---- AiCharacterBehaviour ---------------------------------------------------

AiCharacterBehaviour::AiCharacterBehaviour(AiCharacter* character) : InputEventHandler(this), owner(character) {}

// The class record is tested before the cast, so an owner that is not a player, such as an
// official, gives null and callers must test for it.
AiPlayer* AiCharacterBehaviour::GetPlayer() const
{
    return IsA(owner, AiClassId::PLAYER) != 0 ? static_cast<AiPlayer*>(owner) : nullptr;
}

// A non-zero answer from UpdateControlled means the frame is dealt with and Update is skipped;
// zero lets Update run even though a pad is attached.
void AiCharacterBehaviour::UpdateBehaviour()
{
    const AiPlayer* player = GetPlayer();
    if (player != nullptr && player->pad != nullptr && UpdateControlled() != 0) {
        return;
    }
    Update();
}

void AiCharacterBehaviour::BindInput() { InputEventHandler::Bind(); }

void AiCharacterBehaviour::RebindInput()
{
    UnbindInput();
    BindInput();
}

void AiCharacterBehaviour::ReleaseInput() { UnbindInput(); }

int AiCharacterBehaviour::OnCharacterCollision(AiCharacter* other)
{
    (void)other;
    return 0;
}

int AiCharacterBehaviour::OnMotionPlanEnded(int flag)
{
    (void)flag;
    return 0;
}

// Only a value of exactly 1 counts as a gain; any other value makes the player choose his role
// afresh. A behaviour that is already a possessor role stays in place on a gain.
void AiCharacterBehaviour::OnPossessionChange(int gained)
{
    AiPlayer* player = GetPlayer();
    if (player == nullptr) {
        return;
    }
    if (gained == 1) {
        if (IsA(this, AiClassId::PRPOSSESSOR) != 0) {
            return;
        }
        // This behaviour may be the role the possessor's role replaces: it
        // must not be touched after the start.
        if (PrPossessor* possessor = new PrPossessor(player)) {
            possessor->Start();
        }
        return;
    }
    player->RefreshRole();
}

void AiCharacterBehaviour::EnableInput() { InputEventHandler::EnableInput(); }

void AiCharacterBehaviour::ApplyStickMovement()
{
    AiPlayer* player = GetPlayer();
    if (player == nullptr || player->pad == nullptr) {
        return;
    }
    if (owner->IsMotionLocked() || (flags & kStickMovement) == 0) {
        return;
    }
    const float x = player->pad->leftStickX;
    const float z = player->pad->leftStickZ;
    Plan* running = owner->motionPlan;
    const int kind = running != nullptr ? running->GetParam(0) : 28;
    // Leaving here for a centred stick also keeps the division by length below from being 0/0.
    if (x == 0.0f && z == 0.0f) {
        if (kind != Plan::kKindStand) {
            owner->RequestStand(0, 0, 0);
        }
        return;
    }
    Vec4 d{x, 0.0f, z, 0.0f};
    // Deflection scales the speed up to 0.8: a length of 0.5 gives 0.4, and a corner of (1, 1) has
    // length 1.41, giving 1.13, which is capped at 0.8. Sprinting sets 1.0 whatever the
    // deflection.
    const float length = std::sqrt(x * x + z * z);
    float s = 0.8f * length;
    if (s > 0.8f) {
        s = 0.8f;
    }
    if (owner->IsSprinting()) {
        s = 1.0f;
    }
    d.x /= length;
    d.z /= length;

    // Without direct steering, an answer of 0 from GetStickDistance means r is the distance to go
    // along d. With d = (0.6, 0.8) and r = 5 the point lies 3 along x and 4 along z from the
    // character. Any other answer falls through to a stick plan.
    if (owner->directSteering == 0) {
        float r = 0.0f;
        if (GetStickDistance(d, &r) == 0) {
            if (std::fabs(r) <= 0.1f) {
                owner->RequestStand(0, 0, 0);
                return;
            }
            const Vec4 point{owner->position.x + d.x * r, owner->position.y, owner->position.z + d.z * r, 1.0f};
            // The minimum is a squared distance, so the target must shift by about 0.81 before a
            // new move is requested; smaller changes leave the motion alone.
            if (owner->RetargetIfMoved(point, 0.66f) != 0) {
                owner->RequestMove(0, 0, 0, 0, s);
            }
            return;
        }
    }

    // Keeps the running stick plan when the wish has hardly changed, which saves a new plan each
    // frame. A change of sprint state always passes on to a new one. A speed of 0.60 against 0.63
    // is kept, against 0.70 it is not; a dot of 0.99 allows a turn of about 8 degrees. A plan with
    // no direction has dot 0 and so cannot match.
    if (owner->WasSprintingLastFrame() == owner->IsSprinting() && running != nullptr && kind == Plan::kKindStick &&
        AcceptsRunningPlan(running) != 0) {
        const float planSpeed = running->IsPresent(Plan::kPresentSpeedFactor) ? running->speedFactor : 0.0f;
        float dot = 0.0f;
        if (running->IsPresent(Plan::kPresentDirection)) {
            dot = d.x * running->direction.x + d.z * running->direction.z;
        }
        if (std::fabs(planSpeed - s) <= 0.05f && dot >= 0.99f) {
            return;
        }
    }

    Plan* plan = Plan::Create();
    if (plan == nullptr) {
        return;
    }
    plan->SetParam(0, Plan::kKindStick);
    plan->owner = owner;
    plan->SetPresent(Plan::kPresentOwner);
    plan->direction = d;
    plan->SetPresent(Plan::kPresentDirection);
    plan->SetPresent(Plan::kPresentSpeedFactor);
    // An injury overrides both stick deflection and sprint, and AdjustStickPlan gets no say in
    // this plan.
    if (owner->IsInjured()) {
        plan->SetParam(10, 21);
        plan->speedFactor = 0.15f;
    } else {
        plan->SetParam(10, 0);
        plan->speedFactor = s;
        // Must come before Resolve and Activate, so that the plan is complete when they run.
        AdjustStickPlan(plan);
    }
    plan->Resolve();
    plan->Activate();
}

// ---- AiPlayerRole -----------------------------------------------------------

AiPlayerRole::AiPlayerRole(AiCharacter* character) : AiCharacterBehaviour(character)
{
    SetClass(AiClassId::PLAYERROLE);
    linkRecord.role = this;
}

void AiPlayerRole::Enter()
{
    BindInput();
    if (AiPlayer* player = GetPlayer()) {
        if (player->marking != nullptr) {
            MarkingAssignment::OnRoleEnter(player->marking);
        }
    }
}

void AiPlayerRole::Exit() { UnbindInput(); }

// The base ignores which class wants to take over; the lock flag alone decides.
int AiPlayerRole::AllowsRoleChange(int classId)
{
    (void)classId;
    return (flags & kLocked) != 0 ? 0 : 1;
}

void AiPlayerRole::InheritInputState(AiPlayerRole* other)
{
    if (other != nullptr && other != this) {
        TakeBindingsFrom(*other);
    }
}

Vec4 AiPlayerRole::GetOwnerTargetPosition() { return owner->target; }

// The Sprinting bit set here is what makes ApplyStickMovement use full speed.
int AiPlayerRole::OnSprint(const InputTrigger& trigger)
{
    (void)trigger;
    owner->status |= AiCharacter::Sprinting | AiCharacter::SprintRequested;
    return 0;
}

void AiPlayerRole::RegisterInputEvents(InputBinding* binding)
{
    AiCharacterBehaviour::RegisterInputEvents(binding);
    Register(binding, "SPRINT", this, SprintEvent);
    Register(binding, "SWITCHPLAYER", this, SwitchPlayerEvent);
}

// Passes the pad to the team along with the direction of the trigger. The answer is 1 even when
// there is no player or team to act on it.
int AiPlayerRole::OnSwitchPlayer(const InputTrigger& trigger)
{
    AiPlayer* player = GetPlayer();
    if (player != nullptr && player->team != nullptr) {
        player->team->TransferPadTo(player->pad, 1, trigger.direction);
    }
    return 1;
}

void AiPlayerRole::Start()
{
    if (AiPlayer* player = GetPlayer()) {
        player->SetRole(this);
    }
}

// ---- AiPlayerAction ---------------------------------------------------------

AiPlayerAction::AiPlayerAction(AiCharacter* character) : AiCharacterBehaviour(character)
{
    SetClass(AiClassId::PLAYERACTION);
    kindCode = 9;
    flags &= ~kExited;
}

void AiPlayerAction::Enter()
{
    BindInput();
    // With this flag clear ApplyStickMovement returns at once, so the stick does not disturb the
    // action's motion unless the flag is set again.
    flags &= ~kStickMovement;
    if (AiPlayer* player = GetPlayer()) {
        MarkingAssignment::OnActionEnter(player->marking);
    }
}

void AiPlayerAction::Exit()
{
    UnbindInput();
    if (AiPlayer* player = GetPlayer()) {
        if (player->tackleBrain != nullptr) {
            BaseTackleBrain::OnActionEnded(player->tackleBrain);
        }
    }
    flags |= kExited;
}

int AiPlayerAction::IsInterruptible() { return (flags & kLocked) != 0 ? 0 : 1; }

void AiPlayerAction::Start()
{
    if (AiPlayer* player = GetPlayer()) {
        player->StartAction(this);
    }
}

// Acts only while this is still the player's current action, so a late call from a replaced action
// cannot end its successor.
void AiPlayerAction::End()
{
    if (AiPlayer* player = GetPlayer()) {
        if (player->action == this) {
            player->EndAction();
        }
    }
}

// The last release deletes the object, so it must live on the heap and the caller must not touch
// it afterwards.
void AiPlayerAction::Release()
{
    if (--refCount <= 0) {
        delete this;
    }
}
