/*
 * Keeps counted references to actions in a plain array, with the newest at index 0. PushFront
 * shifts the entries up one place and adds a reference; eviction and Clear give references back. A
 * failed allocation turns the history into one of capacity 0, which ignores pushes.
 */
#include "match/RefHistory.h"

#include "match/AiBehaviourBases.h"

#include <cstring>

void* RefHistory::operator new(std::size_t bytes) noexcept { return AiAlloc(bytes); }
void RefHistory::operator delete(void* block) noexcept { AiFree(block); }

RefHistory::RefHistory(int entries) : capacity(entries > 0 ? entries : 0)
{
    const std::size_t bytes = sizeof(AiPlayerAction*) * static_cast<std::size_t>(capacity + 1);
    storage = static_cast<AiPlayerAction**>(AiAlloc(bytes));
    if (storage != nullptr) {
        std::memset(storage, 0, bytes);
    } else {
        capacity = 0;
    }
}

RefHistory::~RefHistory()
{
    Clear();
    AiFree(storage);
    storage = nullptr;
}

void RefHistory::PushFront(AiPlayerAction* action)
{
    if (capacity == 0 || action == nullptr) {
        return;
    }
    if (count >= capacity) {
        AiPlayerAction* oldest = storage[capacity - 1];
        storage[capacity - 1] = nullptr;
        if (oldest != nullptr) {
            oldest->Release();
        }
    }
    if (count > 0) {
        // The last slot is never shifted out: with capacity 3 and count 3, two entries move, and
        // slot 2 was released above.
        const int moved = count < capacity - 1 ? count : capacity - 1;
        for (int i = moved; i > 0; --i) {
            storage[i] = storage[i - 1];
        }
    }
    storage[0] = action;
    action->AddRef();
    count = count + 1 < capacity ? count + 1 : capacity;
}

int RefHistory::FindByClass(int id) const
{
    // An id outside the player action classes cannot match, so the scan is skipped.
    if (count == 0 || IsA(AiClassRegistry::Get(id), AiClassId::PLAYERACTION) == 0) {
        return count;
    }
    for (int i = 0; i < count; ++i) {
        if (IsA(storage[i], id) != 0) {
            return i;
        }
    }
    return count;
}

void RefHistory::Clear()
{
    for (int i = 0; i < capacity; ++i) {
        AiPlayerAction* entry = storage[i];
        // The slot is cleared before Release, so it never points at an entry already given up.
        storage[i] = nullptr;
        if (entry != nullptr) {
            entry->Release();
        }
    }
    count = 0;
}
