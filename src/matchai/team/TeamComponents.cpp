#include "matchai/team/TeamComponents.h"

#include "match/AiBehaviourBases.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"

#include <cmath>

void* AiHeapObject::operator new(std::size_t bytes) noexcept { return AiAlloc(bytes); }
void AiHeapObject::operator delete(void* block) noexcept { AiFree(block); }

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

bool MarkingAssignment::CanTakeMark(const AiPlayer* opponent) const
{
    return opponent != nullptr && player != nullptr && player->IsKeeper() == 0 && player->team != opponent->team;
}

void MarkingAssignment::ComputeMarkCost(int index, const AiPlayer* opponent)
{
    if (index < 0 || index >= kOpponents || opponent == nullptr || player == nullptr) {
        return;
    }
    const float dx = opponent->position.x - player->position.x;
    const float dz = opponent->position.z - player->position.z;
    Entry& e = opponents[index];
    e.cost = std::sqrt(dx * dx + dz * dz);
    e.value = 1.0f / (1.0f + e.cost);
    e.valid = 1;
}
