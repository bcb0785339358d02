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
int CharacterMotionTable::ms_Order[kSlots] = {};
int CharacterMotionTable::ms_OrderCount = 0;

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
    ms_OrderCount = 0;
}

namespace {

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
    // The slots that noted a candidate (bit i: slot i), the only rows the
    // reports below have to go through.
    unsigned noting = 0;
    auto note = [&noting](int slot, int other, float closing, float d2) {
        noting |= 1u << slot;
        ms_Candidates[slot] |= 1u << other;
        ms_Contacts[slot][other] = Contact{ms_Slots[other], closing, d2};
    };
    // The characters that take part, with their ground places and velocities
    // read once (nothing below moves a character). A motion-locked one takes
    // no part, nor one without a finite place, which no distance test passes.
    struct Mover {
        int slot;
        float x, z, vx, vz;
    };
    Mover movers[kSlots];
    int moverCount = 0;
    unsigned looked = 0;  // the slots already looked at
    const auto take = [&](int slot) {
        const unsigned bit = 1u << slot;
        if ((looked & bit) != 0) {
            return;
        }
        looked |= bit;
        const AiCharacter* c = ms_Slots[slot];
        if (!c->IsMotionLocked() && std::isfinite(c->position.x) && std::isfinite(c->position.z)) {
            movers[moverCount++] = Mover{slot, c->position.x, c->position.z, c->velocity.x, c->velocity.z};
        }
    };
    // Sorted by x, from last frame's order (nearly sorted already: nobody
    // moves far in a frame), then whoever was not in it.
    for (int k = 0; k < ms_OrderCount; ++k) {
        if (ms_Order[k] < ms_Count) {
            take(ms_Order[k]);
        }
    }
    for (unsigned left = ((1u << ms_Count) - 1u) & ~looked; left != 0; left &= left - 1) {
        take(std::countr_zero(left));
    }
    for (int m = 1; m < moverCount; ++m) {
        if (!(movers[m - 1].x > movers[m].x)) {
            continue;  // already in its place, as most are
        }
        const Mover key = movers[m];
        int n = m;
        for (; n > 0 && movers[n - 1].x > key.x; --n) {
            movers[n] = movers[n - 1];
        }
        movers[n] = key;
    }
    ms_OrderCount = moverCount;
    // Each pair once. The notes of different pairs touch different entries,
    // so the order of the pairs does not matter.
    for (int m = 0; m < moverCount; ++m) {
        const Mover& p = movers[m];
        ms_Order[m] = p.slot;
        for (int n = m + 1; n < moverCount; ++n) {
            const Mover& q = movers[n];
            // 7 m or more further along x is out of reach (its squared
            // distance is 49 or more), and so is everybody after him.
            const float ex = q.x - p.x;
            if (ex >= 7.0f) {
                break;
            }
            // The squared distance the same whichever way round the pair is
            // taken (a difference the other way is its exact negation), so
            // tested before the pair is put in slot order.
            const float ez = q.z - p.z;
            const float d2 = ex * ex + ez * ez;
            if (d2 >= 49.0f) {
                continue;
            }
            // The pair as slot order gives it.
            const bool inSlotOrder = p.slot < q.slot;
            const Mover& a = inSlotOrder ? p : q;
            const Mover& b = inSlotOrder ? q : p;
            const float dx = b.x - a.x;
            const float dz = b.z - a.z;
            const float len = std::sqrt(d2);
            float ux = len > 0.0f ? dx / len : 0.0f;
            float uz = len > 0.0f ? dz / len : 0.0f;
            const float limit = d2 / 49.0f;
            const float closingA = a.vx * ux + a.vz * uz;
            if (d2 < 0.13f || closingA >= limit) {
                note(a.slot, b.slot, closingA, d2);
            }
            // b's approach is measured along the line from b back to a,
            // whether or not a moves.
            ux = -ux;
            uz = -uz;
            const float closingB = b.vx * ux + b.vz * uz;
            if (closingB >= limit) {
                note(b.slot, a.slot, closingB, d2);
            }
        }
    }
    for (unsigned rows = noting; rows != 0; rows &= rows - 1) {
        const int i = std::countr_zero(rows);
        if (i >= ms_Count) {
            break;
        }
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
