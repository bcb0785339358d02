// A group of characters; the officials' group derives from it.
#pragma once

#include "match/AiObject.h"
#include "match/AiVector.h"

#include <cstdint>

class AiCharacter;
class AiExtraRole;
class AiGame;

class AiGroup : public AiObject {
public:
    explicit AiGroup(AiGame* owner);
    // Slot 0: deletes every member, frees the vector.
    virtual ~AiGroup();

    // Slot 1: builds the group's members.
    virtual void Load(int groupIndex) = 0;
    // Slots 2 to 4: slot 1, 2 and 3 of every member.
    virtual void UpdateMovement();
    virtual void UpdateBehaviour();
    virtual void PostUpdate();
    // Slot 5: a new default role for the member (by its default role id).
    virtual AiExtraRole* CreateDefaultRole(AiCharacter* member);
    // Slot 6: the match's game state changed.
    virtual void OnGameStateChanged(int stateId) { (void)stateId; }

    // AiExtra::Shutdown for every member.
    void Shutdown();
    void SetIndex(int groupIndex) { index = groupIndex; }

    std::uint32_t word = 0;
    int index = -1;
    AiGame* game;
    AiVector<AiCharacter*> members;
};
