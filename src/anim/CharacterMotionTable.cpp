#include "anim/CharacterMotionTable.h"

#include "match/AiCharacter.h"
#include "match/AiClassRegistry.h"
#include "platform/kernel/Kernel.h"

#include <bit>
#include <cmath>

AiCharacter* CharacterMotionTable::ms_Slots[kSlots] = {};
int CharacterMotionTable::ms_Count = 0;
CharacterMotionTable::Contact CharacterMotionTable::ms_Contacts[kSlots][kSlots] = {};
unsigned CharacterMotionTable::ms_Candidates[kSlots] = {};
unsigned CharacterMotionTable::ms_Handled[kSlots] = {};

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

namespace {

float Dot(const Vec4& v, float ux, float uz) { return v.x * ux + v.z * uz; }

bool IsMarkedPlayer(const AiCharacter* c) { return IsA(c, AiClassId::PLAYER) != 0 && c->playerMark != 0; }

}  // namespace

int CharacterMotionTable::TestPair(AiCharacter* first, AiCharacter* second)
{
    if (first->IsMotionLocked() || second->IsMotionLocked()) {
        return -1;
    }
    const float dx = first->position.x - second->position.x;
    const float dz = first->position.z - second->position.z;
    const float dist = std::sqrt(dx * dx + dz * dz);
    const float reach = std::sqrt(first->GetCachedModelValue()) + std::sqrt(second->GetCachedModelValue());
    const float half = 0.5f * (first->GetSpeed() + second->GetSpeed());
    if (dist < reach) {
        return 0;
    }
    if (dist < half && ((first->contactFlags != 0 && IsMarkedPlayer(first)) ||
                        (second->contactFlags != 0 && IsMarkedPlayer(second)))) {
        return 1;
    }
    return -1;
}

void CharacterMotionTable::CheckContacts(ReportHandler handler)
{
    for (int i = 0; i < ms_Count; ++i) {
        ms_Candidates[i] = 0;
        ms_Handled[i] = 0;
    }
    auto note = [](int slot, int other, float closing, float d2) {
        ms_Candidates[slot] |= 1u << other;
        ms_Contacts[slot][other] = Contact{ms_Slots[other], closing, d2};
    };
    for (int i = 0; i < ms_Count; ++i) {
        AiCharacter* a = ms_Slots[i];
        if (a->IsMotionLocked()) {
            continue;
        }
        for (int j = i + 1; j < ms_Count; ++j) {
            AiCharacter* b = ms_Slots[j];
            if (b->IsMotionLocked()) {
                continue;
            }
            const float dx = b->position.x - a->position.x;
            const float dz = b->position.z - a->position.z;
            const float d2 = dx * dx + dz * dz;
            if (d2 >= 49.0f) {
                continue;
            }
            const float len = std::sqrt(d2);
            float ux = len > 0.0f ? dx / len : 0.0f;
            float uz = len > 0.0f ? dz / len : 0.0f;
            const float limit = d2 / 49.0f;
            const float closingA = Dot(a->velocity, ux, uz);
            if (d2 < 0.13f || closingA >= limit) {
                note(i, j, closingA, d2);
            }
            // j's approach is measured along the line from j back to i,
            // whether or not i moves.
            ux = -ux;
            uz = -uz;
            const float closingB = Dot(b->velocity, ux, uz);
            if (closingB >= limit) {
                note(j, i, closingB, d2);
            }
        }
    }
    for (int i = 0; i < ms_Count; ++i) {
        // Only the candidates not yet handled, in slot order.
        for (unsigned left = ms_Candidates[i] & ~ms_Handled[i]; left != 0; left &= left - 1) {
            const int j = std::countr_zero(left);
            const unsigned bit = 1u << j;
            if (j >= ms_Count || (ms_Candidates[i] & bit) == 0 || (ms_Handled[i] & bit) != 0) {
                continue;
            }
            ms_Handled[i] |= bit;
            ms_Handled[j] |= 1u << i;
            AiCharacter* first = ms_Slots[i];
            AiCharacter* second = ms_Contacts[i][j].character;
            const int kind = TestPair(first, second);
            if (kind >= 0 && handler != nullptr) {
                handler(CharacterContactReport{0, first, second, kind});
            }
        }
    }
}
