/*
 * Steers a player through one attacking run, and holds another player while the ball chase has
 * him. For the runner, entry copies the movement's chosen run into runTarget and starts a
 * locomotion plan; Update then follows the run as its point moves. A standingSince of zero means
 * the run is on, and the end of the motion stamps the time there, which sends Update down its
 * waiting branch. Exit takes back the registration with the team that entry made. The effect role
 * instead reports to the chase whenever it ends or must give way, with chaseLink telling whether
 * there is a link.
 */
#include "matchai/team/PrRunner.h"

#include "anim/ServerSidePlan.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/Pitch.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/PlayPlan.h"
#include "matchai/team/AttackingMovement.h"
#include "matchai/team/PrDefault.h"
#include "matchai/team/TeamAttackingMovement.h"

namespace {

// A new destination when it lies 0.66 square metres (dx² + dz²) or more
// from the present one.
constexpr float kDestinationTolerance2 = 0.66f;

}  // namespace

// ---- the runner -------------------------------------------------------------------

PrRunner::PrRunner(AiCharacter* owner) : AiPlayerRole(owner), avoid(static_cast<AiPlayer*>(owner))
{
    SetClass(kClassId);
    kindCode = 0;
}

void PrRunner::Enter()
{
    AiPlayerRole::Enter();
    SetUpRun();
}

// Undoes the entry: the player's movement is reset and he leaves the team's runner list, which
// would otherwise still name a player who no longer holds this role.
void PrRunner::Exit()
{
    AiPlayerRole::Exit();
    AiPlayer* p = GetPlayer();
    if (p == nullptr) {
        return;
    }
    if (p->attackingMovement != nullptr) {
        p->attackingMovement->Reset();
    }
    if (p->team != nullptr && p->team->attackingMovement != nullptr) {
        p->team->attackingMovement->RemoveRunner(p);
    }
}

// With no current run the target is the player's own position. The avoidance is updated before the
// motion starts because StartRunMotion reads its state. The player joins the team's runners even
// when no new motion was needed.
void PrRunner::SetUpRun()
{
    standingSince = 0.0f;
    AiPlayer* p = GetPlayer();
    if (p == nullptr) {
        return;
    }
    const PlanProposal* run = p->attackingMovement != nullptr ? p->attackingMovement->GetCurrentRun() : nullptr;
    runTarget = run != nullptr ? run->targetPoint : p->position;
    avoid.Update(runTarget);
    if (p->RetargetIfMoved(runTarget, kDestinationTolerance2) != 0) {
        StartRunMotion();
    }
    if (p->team != nullptr && p->team->attackingMovement != nullptr) {
        p->team->attackingMovement->AddRunner(p);
    }
}

// Without a pitch the target is left as it is.
void PrRunner::ClampTarget()
{
    if (const Pitch* pitch = Pitch::Instance()) {
        pitch->ClampToField(runTarget, 1.0f, 0.5f, 1.0f);
    }
}

// Clamping comes first because the plan's destination, its move point and the player's own target
// are all copied from runTarget.
void PrRunner::StartRunMotion()
{
    ClampTarget();
    MotionUnit::CServerSidePlan* plan = MotionUnit::CServerSidePlan::Create();
    if (plan == nullptr) {
        return;
    }
    plan->SetParam(0, MotionUnit::CServerSidePlan::kKindLocomotion);
    plan->owner = owner;
    plan->SetPresent(MotionUnit::CServerSidePlan::kPresentOwner);
    plan->destination = runTarget;
    plan->SetPresent(MotionUnit::CServerSidePlan::kPresentDestination);
    plan->movePoint = runTarget;
    plan->SetPresent(MotionUnit::CServerSidePlan::kPresentTargetPoint);
    plan->SetParam(10, 0);
    plan->SetParam(45, 0);
    // The factor's presence bit is the plan's option bit 0x10 (bit 4 of its
    // second presence word).
    plan->speedFactor = 1.0f;
    plan->SetPresent(MotionUnit::CServerSidePlan::kPresentSpeedFactor);
    // A run is made at a sprint: both sprint flags of the player.
    owner->status |= AiCharacter::Sprinting | AiCharacter::SprintRequested;
    if (avoid.state == TeamMateAvoid::kBackOff || avoid.state == TeamMateAvoid::kHold) {
        plan->SetParam(5, 2);
    }
    // Written even if the plan then fails to start; RefreshIfAvoiding later checks this target.
    owner->target = runTarget;
    // The plan leaves this method one way or the other: submitted once started, released when it
    // could not start.
    if (plan->Start()) {
        plan->Submit();
    } else {
        plan->Release();
    }
}

// The new role is only parked in deferredRole here, not entered. An earlier parked role is deleted
// first so that it does not leak, and if the registry makes nothing, that earlier one stays.
int PrRunner::UpdateControlled()
{
    AiPlayer* p = GetPlayer();
    if (p != nullptr && p->teamRole != nullptr) {
        AiObject* made = AiClassRegistry::Create(p->teamRole->SelectPlayerRole(p), p);
        if (made != nullptr && IsA(made, AiClassId::PLAYERROLE) != 0) {
            delete p->deferredRole;
            p->deferredRole = static_cast<AiPlayerRole*>(made);
        } else if (made != nullptr) {
            // Not a player role, so it cannot be parked and is destroyed through its behaviour
            // base.
            delete static_cast<AiBehaviour*>(made);
        }
    }
    return 1;
}

// Works on a copy of the target, so the avoidance cannot alter the player's own. The caller must
// already know that the player exists.
void PrRunner::RefreshIfAvoiding()
{
    AiPlayer* p = GetPlayer();
    Vec4 destination = p->target;
    avoid.Update(destination);
    if (avoid.state != TeamMateAvoid::kNone) {
        p->RefreshRole();
    }
}

// While standing, the role lasts only as long as the movement wants the player to stay in space.
// While running, a false UpdateRun means there is no run change to follow, so only the avoidance
// is checked; a true one with no current run gives the role up.
void PrRunner::Update()
{
    AiPlayer* p = GetPlayer();
    if (p == nullptr || p->attackingMovement == nullptr) {
        return;
    }
    AttackingMovement* movement = p->attackingMovement;
    if (!IsRunning()) {
        if (!movement->ShouldStayInSpace(standingSince)) {
            p->RefreshRole();
            return;
        }
        RefreshIfAvoiding();
        return;
    }
    if (!movement->UpdateRun()) {
        RefreshIfAvoiding();
        return;
    }
    const PlanProposal* run = movement->GetCurrentRun();
    if (run == nullptr) {
        p->RefreshRole();
        return;
    }
    const float dx = run->targetPoint.x - runTarget.x;
    const float dz = run->targetPoint.z - runTarget.z;
    // Small shifts of the run's point are ignored: 0.7 by 0.7 metres gives 0.98 and keeps the old
    // target, 0.8 by 0.8 gives 1.28 and moves it. RetargetIfMoved then applies its own tolerance
    // before a new motion starts.
    if (dx * dx + dz * dz > 1.0f) {
        runTarget = run->targetPoint;
        avoid.Update(runTarget);
        if (p->RetargetIfMoved(runTarget, kDestinationTolerance2) != 0) {
            StartRunMotion();
        }
    }
}

int PrRunner::OnMotionPlanEnded(int code)
{
    if (code == 0) {
        standingSince = AiNow();
    }
    return 0;
}

// Refuses only in live play while the team's possessionMode is 2; a runner without a player or
// team accepts.
int PrRunner::AcceptsTeamRoleChange(const AiClassInfo*, float)
{
    if (PrDefault::IsDeadBallOrCutscene()) {
        return 1;
    }
    const AiPlayer* p = GetPlayer();
    return p != nullptr && p->team != nullptr && p->team->possessionMode == 2 ? 0 : 1;
}

int PrRunner::OnGroupAssigned(AiTeamRole* teamRole)
{
    // Kept as it has always been: the team role's class is compared with a
    // player role's id (the default attacker's), which no team role has, so
    // a runner is always re-selected when his team role changes.
    return GetClassIdOf(teamRole) == AiClassId::PRDEFAULTATT ? 1 : 0;
}

// ---- the effect role ------------------------------------------------------------------

PrEffect::PrEffect(AiCharacter* owner) : AiPlayerRole(owner)
{
    SetClass(kClassId);
    flags |= kExited;
}

// Leaves chaseLink as it stands; in this class only ClearChaseLink zeroes it.
void PrEffect::ReleaseFromChase()
{
    if (BallChase* chase = BallChase::Instance()) {
        chase->ReleaseCrossPick(GetPlayer(), 0);
        chase->Remove(GetPlayer(), 0);
    }
}

void PrEffect::RebindInput()
{
    AiPlayerRole::RebindInput();
    if (chaseLink != 0) {
        ReleaseFromChase();
    }
}

// A linked player is handed back through the chase; only an unlinked one asks for a new role
// himself.
int PrEffect::OnMotionPlanEnded(int)
{
    owner->RequestStand(0, 0, 0);
    if (chaseLink != 0) {
        ReleaseFromChase();
    } else if (AiPlayer* p = GetPlayer()) {
        p->RefreshRole();
    }
    return 1;
}

int PrEffect::AcceptsTeamRoleChange(const AiClassInfo*, float)
{
    if (PrDefault::IsDeadBallOrCutscene()) {
        if (chaseLink != 0) {
            ReleaseFromChase();
        }
        flags &= ~kLocked;
    }
    return 1;
}

// Asking has a side effect: for a set piece or cutscene role the lock is dropped and the chase
// released before the answer is given. Other classes are left to the base rule.
int PrEffect::AllowsRoleChange(int classId)
{
    const AiClassInfo* cls = AiClassRegistry::Get(classId);
    if (IsA(cls, AiClassId::PRSETPIECE) != 0 || IsA(cls, AiClassId::PRCUTSCENE) != 0) {
        flags &= ~kLocked;
        if (chaseLink != 0) {
            ReleaseFromChase();
        }
        return 1;
    }
    return AiPlayerRole::AllowsRoleChange(classId);
}

int PrEffect::OnGroupAssigned(AiTeamRole* teamRole) { return IsA(teamRole, AiClassId::TRNORMALPLAY); }

// Link and lock go together; a lock held without a link is not touched.
void PrEffect::ClearChaseLink()
{
    if (chaseLink != 0) {
        chaseLink = 0;
        flags &= ~kLocked;
    }
}
