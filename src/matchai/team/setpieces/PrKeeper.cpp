/*
 * Drives a goalkeeper who is not holding the ball, mostly by asking his KeeperState and acting on
 * the first answer that applies. Update is a fixed order of priority: a running block, a reaction,
 * a ball coming to him, a tackle, and last the rush flag and his position. PrKeeperRcv takes over
 * when the ball comes to him, and it can leave a block or miss in the KeeperState's pendingAction
 * for Enter to start here.
 */
#include "matchai/team/setpieces/PrKeeper.h"

#include "anim/ServerSidePlan.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/Pitch.h"
#include "matchai/team/setpieces/KeeperState.h"
#include "matchai/team/setpieces/PrKeeperRcv.h"

PrKeeper::PrKeeper(AiCharacter* owner) : AiPlayerRole(owner)
{
    SetClass(kClassId);
    kindCode = 4;
}

KeeperState* PrKeeper::State() const
{
    const AiPlayer* p = GetPlayer();
    return p != nullptr ? p->keeperState : nullptr;
}

void PrKeeper::Enter()
{
    AiPlayerRole::Enter();
    AiPlayer* p = GetPlayer();
    if (p == nullptr) {
        return;
    }
    p->EnsureTackleBrain();
    KeeperState* state = State();
    // The pointer is cleared before Start, so nothing that runs inside Start can find the action
    // and start it twice. Release then gives up the reference the state was holding.
    if (state != nullptr && state->pendingAction != nullptr) {
        AiPlayerAction* pending = state->pendingAction;
        state->pendingAction = nullptr;
        pending->Start();
        pending->Release();
    }
}

void PrKeeper::Exit()
{
    AiPlayer* p = GetPlayer();
    // During normal play the tackle brain outlives the role, since he may only be changing to the
    // receiving role. Without a game it is released too.
    if (p != nullptr && p->tackleBrain != nullptr &&
        (gAiGame == nullptr || IsA(gAiGame->gameState, AiClassId::GSNORMALPLAY) == 0)) {
        p->ReleaseTackleBrain();
    }
    AiPlayerRole::Exit();
}

int PrKeeper::UpdateControlled()
{
    AiPlayer* p = GetPlayer();
    if (p != nullptr && p->team != nullptr && p->pad != nullptr) {
        p->team->TransferPadTo(p->pad, 0, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    }
    return 1;
}

void PrKeeper::Update()
{
    AiPlayer* p = GetPlayer();
    KeeperState* state = State();
    if (p == nullptr || state == nullptr || p->team == nullptr) {
        return;
    }
    // A block runs its course.
    if (p->motionPlan != nullptr && p->motionPlan->GetParam(0) == MotionUnit::CServerSidePlan::kKindKeeperBlock) {
        return;
    }
    if (AiPlayerAction* reaction = state->ChooseReaction()) {
        reaction->Start();
        reaction->Release();
        return;
    }
    // A ball coming to him: the receiving role collects it.
    if (state->BallComesToKeeper()) {
        if (auto* receiving = new PrKeeperRcv(p)) {
            receiving->Start();
        }
        return;
    }
    if (p->TryTackle() != 0) {
        return;
    }
    const AiTeam* team = p->team;
    // Without pads the rush is decided afresh on every frame that gets this far. With pads it is
    // only cleared, in possession modes 0 and 2, and otherwise stays as it was set.
    if (team->HasPads() == 0) {
        state->SetRush(state->ShouldRush() ? 1 : 0);
    } else if (team->possessionMode == 0 || team->possessionMode == 2) {
        // The human's "KEEPERPANIC" rush holds only while the opponents
        // have the ball.
        state->SetRush(0);
    }
    state->MoveTo(state->GetTarget());
}

int PrKeeper::OnMotionPlanEnded(int flag)
{
    (void)flag;
    if (KeeperState* state = State()) {
        state->Stand();
    }
    return 1;
}

int PrKeeper::AllowsBallContact(void* contact)
{
    (void)contact;
    const AiPlayer* p = GetPlayer();
    const Pitch* pitch = Pitch::Instance();
    // With no player, team or pitch to test against, contact is allowed. A missing penalty area
    // drops only that half of the test.
    if (p == nullptr || p->team == nullptr || pitch == nullptr) {
        return 1;
    }
    const PitchPenaltyArea* area = p->team->GetOwnGoalPoint();
    return pitch->Contains(p->position, 0, 0.0f) && (area == nullptr || !area->Contains(p->position, 0, 0.0f)) ? 1
                                                                                                              : 0;
}

Vec4 PrKeeper::GetOwnerTargetPosition()
{
    KeeperState* state = State();
    return state != nullptr ? state->GetTarget() : owner->target;
}

int PrKeeper::OnGroupAssigned(AiTeamRole* teamRole) { return IsA(teamRole, AiClassId::TRNORMALPLAY); }
