/*
 * Decides when a player sets off on a run off the ball, and keeps that run up to date. The team
 * state's Update finds the ball holder the runs play off and passes a turn round the squad; a
 * player's component considers or re-checks a run only on his turn. ConsiderRun leads from the
 * wish to run to a plan, and the chosen run is a pointer into that plan, so the two are dropped
 * together.
 */
#include "matchai/team/AttackingMovement.h"

#include "match/AiBehaviourBases.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "matchai/onball/RunPlayPlan.h"
#include "matchai/team/MarkingAssignment.h"
#include "matchai/team/TeamAttackingMovement.h"
#include "matchai/team/openplay/PlayerFormation.h"

#include <algorithm>
#include <cmath>

namespace {

int IndexInTeam(const AiPlayer* player)
{
    if (player == nullptr || player->team == nullptr) {
        return -1;
    }
    const int n = player->team->players.size();
    for (int i = 0; i < n; ++i) {
        if (player->team->players[i] == player) {
            return i;
        }
    }
    return -1;
}

}  // namespace

// ---- the team state -----------------------------------------------------------------

TeamAttackingMovement::~TeamAttackingMovement()
{
    while (first != nullptr) {
        Node* n = first;
        first = n->next;
        AiFree(n);
    }
}

// The possessor, or failing him the owner of the ball in flight, counts only if he is on this
// team. Otherwise the first team-mate in the receiver role stands in, even while an opponent has
// the ball. With nobody found the holder stays null and CanConsiderRun refuses.
void TeamAttackingMovement::FindBallHolder()
{
    ballHolder = nullptr;
    if (team == nullptr || gAiGame == nullptr) {
        return;
    }
    AiPlayer* p = gAiGame->GetBallPossessor();
    if (p == nullptr) {
        p = gAiGame->GetBallFlightOwner();
    }
    if (p != nullptr) {
        ballHolder = p->team == team ? p : nullptr;
        if (ballHolder != nullptr) {
            return;
        }
    }
    for (AiPlayer* q : team->players) {
        if (q != nullptr && q->GetRoleId() == AiClassId::PRRECEIVER) {
            ballHolder = q;
            return;
        }
    }
}

void TeamAttackingMovement::Update()
{
    FindBallHolder();
    const int n = team != nullptr ? team->players.size() : 0;
    // The turn runs from 0 to n inclusive, and n matches no player's index: with 11 players, each
    // one's turn returns every twelfth update.
    if (++turn > n) {
        turn = 0;
    }
}

// Appends without looking for an existing entry, so a player added twice needs two removals. A
// failed allocation leaves the list as it was.
void TeamAttackingMovement::AddRunner(AiPlayer* player)
{
    Node* n = static_cast<Node*>(AiAlloc(sizeof(Node)));
    if (n == nullptr) {
        return;
    }
    n->next = nullptr;
    n->prev = last;
    n->player = player;
    if (last != nullptr) {
        last->next = n;
    } else {
        first = n;
    }
    last = n;
    ++runnerCount;
}

void TeamAttackingMovement::RemoveRunner(AiPlayer* player)
{
    for (Node* n = first; n != nullptr; n = n->next) {
        if (n->player != player) {
            continue;
        }
        (n->prev != nullptr ? n->prev->next : first) = n->next;
        (n->next != nullptr ? n->next->prev : last) = n->prev;
        AiFree(n);
        --runnerCount;
        return;
    }
}

bool TeamAttackingMovement::IsRunner(const AiPlayer* player) const
{
    for (const Node* n = first; n != nullptr; n = n->next) {
        if (n->player == player) {
            return true;
        }
    }
    return false;
}

// ---- the player's component ---------------------------------------------------------

AttackingMovement::~AttackingMovement() { DestroyPlan(); }

void AttackingMovement::DestroyPlan()
{
    // The current run points into the plan, so it must not outlive it; the callers set list
    // themselves.
    delete plan;
    plan = nullptr;
    currentRun = nullptr;
}

void AttackingMovement::Bind()
{
    teamState = player != nullptr && player->team != nullptr ? player->team->attackingMovement : nullptr;
    cover = -1.0f;
    resetTime = -9e20f;
    running.player = player;
    running.movement = this;
    staying.player = player;
    staying.movement = this;
}

float AttackingMovement::GetCover()
{
    // -1 marks a cover not yet computed. The search starts from 0, so a stored result never looks
    // like that mark: covers of 0.3 and 0.7 give 0.7, no opponents give 0.
    if (cover != -1.0f) {
        return cover;
    }
    float best = 0.0f;
    const AiTeam* opponents = player != nullptr && player->team != nullptr ? player->team->GetOpponents() : nullptr;
    if (opponents != nullptr) {
        for (AiPlayer* o : opponents->players) {
            if (o != nullptr && o->marking != nullptr) {
                best = std::max(best, o->marking->EvaluateCover(player, 1.0f));
            }
        }
    }
    cover = best;
    return cover;
}

bool AttackingMovement::HasTurn() const
{
    return teamState != nullptr && teamState->turn == IndexInTeam(player);
}

bool AttackingMovement::CanConsiderRun() const
{
    return teamState != nullptr && teamState->ballHolder != nullptr && player->IsInjured() == 0;
}

bool AttackingMovement::WantsToRun()
{
    if (player->formation != nullptr) {
        const Vec4 t = player->formation->GetTarget();
        const float dx = t.x - player->position.x;
        const float dz = t.z - player->position.z;
        // More than 10 m from his formation target he does not run: 8 m and 7 m off give 113, over
        // 100. An x of -1e20 or less skips the test.
        if (t.x > -1e20f && dx * dx + dz * dz > 100.0f) {
            return false;
        }
    }
    lastRunning = running.Evaluate();
    return lastRunning >= 0.6f;
}

bool AttackingMovement::PlanRun()
{
    DestroyPlan();
    plan = new RunPlayPlan;
    if (plan == nullptr) {
        return false;
    }
    AiPlayer* holder = teamState->ballHolder;
    runReference = holder;
    plan->StartRun(holder, player, 0);
    plan->Build();
    // List 1 is tried only when list 0 offers nothing. The list's number is kept because UpdateRun
    // looks in the same one.
    if (PlanProposal* r = plan->GetProposal(0, 0)) {
        currentRun = r;
        list = 0;
        return true;
    }
    if (PlanProposal* r = plan->GetProposal(1, 0)) {
        currentRun = r;
        list = 1;
        return true;
    }
    DestroyPlan();
    list = -1;
    return false;
}

bool AttackingMovement::ConsiderRun()
{
    if (!HasTurn()) {
        return false;
    }
    cover = -1.0f;
    if (!CanConsiderRun()) {
        return false;
    }
    // The runs considered play off the team's ball holder; the wish to run
    // already rates the player's angle from him to the goal.
    runReference = teamState->ballHolder;
    // The force is used up here even if no run is then found. It skips the formation distance too,
    // but not the turn or the injury check.
    if (force != 0) {
        force = 0;
    } else if (!WantsToRun()) {
        return false;
    }
    return PlanRun();
}

bool AttackingMovement::UpdateRun()
{
    if (!HasTurn() || plan == nullptr || currentRun == nullptr || teamState == nullptr) {
        return false;
    }
    // The plan's re-check of the run from where the runner is now (the
    // re-check frees the old runs).
    const Vec4 aim = currentRun->targetPoint;
    if (!plan->Continue(teamState->ballHolder, aim, plan->passHeightMode)) {
        return false;
    }
    plan->Build();
    // The rebuilt list may be empty: this call still answers true, and the null run makes the next
    // one answer false.
    currentRun = list >= 0 ? plan->GetProposal(list, 0) : nullptr;
    return true;
}

bool AttackingMovement::ShouldStayInSpace(float value)
{
    if (player->IsInOffsidePosition(nullptr) != 0) {
        return false;
    }
    // The assessment reads its input from this field, so it is set before Evaluate.
    staying.spaceSince = value;
    return staying.Evaluate() >= 0.065f;
}

void AttackingMovement::Reset()
{
    resetTime = AiNow();
    lastRunning = -1.0f;
    list = -1;
    DestroyPlan();
}
