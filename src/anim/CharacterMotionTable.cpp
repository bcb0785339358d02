#include "anim/CharacterMotionTable.h"

#include "platform/kernel/Kernel.h"

AiCharacter* CharacterMotionTable::ms_Slots[kSlots] = {};
int CharacterMotionTable::ms_Count = 0;

int CharacterMotionTable::FindSlot(const AiCharacter* character)
{
    for (int i = 0; i < ms_Count; ++i) {
        if (ms_Slots[i] == character) {
            return i;
        }
    }
    return -1;
}

void CharacterMotionTable::AddCharacter(AiCharacter* character)
{
    if (character == nullptr || FindSlot(character) >= 0) {
        return;
    }
    if (ms_Count >= kSlots) {
        kvoPrintf("CharacterMotionTable: no slot for another character\n");
        return;
    }
    ms_Slots[ms_Count++] = character;
}

void CharacterMotionTable::RemoveCharacter(AiCharacter* character)
{
    const int slot = FindSlot(character);
    if (slot < 0) {
        return;
    }
    for (int i = slot; i + 1 < ms_Count; ++i) {
        ms_Slots[i] = ms_Slots[i + 1];
    }
    ms_Slots[--ms_Count] = nullptr;
}

void CharacterMotionTable::Clear()
{
    for (AiCharacter*& c : ms_Slots) {
        c = nullptr;
    }
    ms_Count = 0;
}
