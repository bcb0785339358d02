#include "matchai/team/TeamComponents.h"

#include "match/AiBehaviourBases.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"

void* AiHeapObject::operator new(std::size_t bytes) noexcept { return AiAlloc(bytes); }
void AiHeapObject::operator delete(void* block) noexcept { AiFree(block); }

void TeamShape::Rebuild()
{
    ordered.clear();
    if (team == nullptr) {
        computed = 1;
        return;
    }
    // Depth: how far a player stands towards the goal the team defends.
    const float sign = team->GetEndSign();
    for (AiPlayer* p : team->players) {
        const float depth = p->position.x * sign;
        int at = 0;
        while (at < ordered.size() && ordered[at]->position.x * sign >= depth) {
            ++at;
        }
        ordered.insert(at, p);
    }
    if (ordered.size() >= 2) {
        value = ordered[1]->position.x;
    } else if (ordered.size() == 1) {
        value = ordered[0]->position.x;
    } else {
        value = 0.0f;
    }
    computed = 1;
}

const AiVector<AiPlayer*>& TeamShape::GetOrderedPlayers()
{
    if (computed == 0) {
        Rebuild();
    }
    return ordered;
}

float TeamShape::GetPlayerValue(int key)
{
    (void)key;
    if (computed == 0) {
        Rebuild();
    }
    return value;
}

void MarkingAssignment::ForgetMark()
{
    mark = nullptr;
    markIndex = -1;
    for (Entry& e : opponents) {
        e = Entry{};
    }
}

void MarkingAssignment::OnRoleEnter(MarkingAssignment* assignment)
{
    if (assignment == nullptr) {
        return;
    }
    const AiPlayer* p = assignment->player;
    const AiPlayerRole* r = p->pendingRole != nullptr ? p->pendingRole : p->role;
    if (IsA(r, AiClassId::PRMARKER) != 0 || IsA(r, AiClassId::PRSETPEICEMARKER) != 0) {
        return;
    }
    assignment->ForgetMark();
}

void MarkingAssignment::OnActionEnter(MarkingAssignment* assignment)
{
    if (assignment == nullptr || assignment->mark == nullptr) {
        return;
    }
    if (IsA(assignment->player->GetActiveBehaviour(), AiClassId::PABLOCKTACKLE) != 0) {
        return;
    }
    assignment->ForgetMark();
}
