// A fixed-capacity history of reference-counted player actions, newest
// first. The history holds one reference to each entry; pushing onto a full
// history releases the oldest. The ball's touch history derives from it.
#pragma once

#include <cstddef>

class AiPlayerAction;

class RefHistory {
public:
    explicit RefHistory(int capacity);
    virtual ~RefHistory();
    RefHistory(const RefHistory&) = delete;
    RefHistory& operator=(const RefHistory&) = delete;

    static void* operator new(std::size_t bytes) noexcept;
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void* block) noexcept;
    static void operator delete(void*, void*) noexcept {}

    // The per-frame hook of the derived histories.
    virtual void Update() = 0;

    void PushFront(AiPlayerAction* action);
    // The position of the newest entry whose class IsA id; GetCount() (the
    // end position) when none does, when the history is empty, or when id
    // is not a player action class.
    int FindByClass(int id) const;
    // Releases every entry and empties the history.
    void Clear();

    int GetCount() const { return count; }
    int GetCapacity() const { return capacity; }
    AiPlayerAction* At(int position) const { return position >= 0 && position < count ? storage[position] : nullptr; }
    // The newest entry; null when the history is empty.
    AiPlayerAction* Front() const { return count > 0 ? storage[0] : nullptr; }

protected:
    AiPlayerAction** storage = nullptr;  // capacity + 1 slots
    int capacity = 0;
    int count = 0;
};
