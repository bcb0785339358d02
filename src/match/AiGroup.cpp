/*
 * Runs a set of characters as one unit: each update step is passed to the members in their stored
 * order. The group owns its members and deletes them with itself. It can also build a member's
 * default role and shut down those members that are extras.
 */
#include "match/AiGroup.h"

#include "match/AiBehaviourBases.h"
#include "match/AiExtra.h"

AiGroup::AiGroup(AiGame* owner) : game(owner) { SetClass(AiClassId::GROUP); }

AiGroup::~AiGroup()
{
    // The members go first, since Release gives up only the array that points to them.
    for (AiCharacter* member : members) {
        delete member;
    }
    members.Release();
}

void AiGroup::UpdateMovement()
{
    for (AiCharacter* member : members) {
        member->UpdateMovement();
    }
}

void AiGroup::UpdateBehaviour()
{
    for (AiCharacter* member : members) {
        member->UpdateBehaviour();
    }
}

void AiGroup::PostUpdate()
{
    for (AiCharacter* member : members) {
        member->PostUpdate();
    }
}

AiExtraRole* AiGroup::CreateDefaultRole(AiCharacter* member)
{
    if (IsA(member, AiClassId::EXTRA) == 0) {
        return nullptr;
    }
    AiObject* made = AiClassRegistry::Create(static_cast<AiExtra*>(member)->defaultRoleId, member);
    if (made == nullptr) {
        return nullptr;
    }
    // The registry builds whatever class the id names, so a result that is no extra role is
    // destroyed here and the caller gets null.
    if (IsA(made, AiClassId::EXTRAROLE) == 0) {
        delete static_cast<AiBehaviour*>(made);
        return nullptr;
    }
    return static_cast<AiExtraRole*>(made);
}

void AiGroup::Shutdown()
{
    for (AiCharacter* member : members) {
        if (IsA(member, AiClassId::EXTRA) != 0) {
            static_cast<AiExtra*>(member)->Shutdown();
        }
    }
}
