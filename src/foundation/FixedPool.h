// Per-class object pools of the animation engine and the motion layer.
//
// FixedPool<T> is one page of a pool: a slot array of T-sized slots and a map
// of two state bits per slot, in words of sixteen slots. A pool is a chain of
// pages; it hands out one slot or a run of adjacent slots (arrays), finds
// free slots with word-wide tests over groups of sixteen, and grows by a page
// when none of its pages can serve a request. Pages are never given back.
//
// A pooled class T provides the statics `g_Pool` (its first page) and
// `g_bFirstArrayElement`, and a delete operator that returns the object to
// the pool with FixedPool<T>::Free while g_bFirstArrayElement is 1 and does
// nothing while it is 0; deriving from FixedPooled<T> gives all three.
// Objects are built in the slots by the caller:
//
//     void* p = FixedPool<Card>::Alloc(Card::g_Pool, 1);
//     Card* card = new (p) Card;
//     ...
//     delete card;  // Card's delete operator returns the run
//
// Main thread only.
#pragma once

#include "foundation/HeapPoison.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

template <class T>
class FixedPool {
public:
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "slots are only default-aligned");

    // Slot states, two bits each.
    static constexpr std::uint32_t kFree = 0;
    static constexpr std::uint32_t kLastOfRun = 1;     // 01: in use, the last (or only) slot of its run
    static constexpr std::uint32_t kRunContinues = 3;  // 11: in use, the next slot belongs to the run
    static constexpr std::uint32_t kLowBits = 0x55555555u;

    // Capacity for a requested count: one group more than its whole groups.
    static constexpr std::uint32_t CapacityFor(std::uint32_t count) { return (count / 16 + 1) * 16; }

    // Makes the first page for count objects and stores it in T::g_Pool.
    static FixedPool* Init(std::uint32_t count) {
        T::g_Pool = MakePage(CapacityFor(count));
        return T::g_Pool;
    }

    // The first slot of a run of n adjacent free slots, searched from page
    // along the chain; the pool grows when no page can serve it. Null only
    // when the heap cannot supply a new page.
    static void* Alloc(FixedPool* page, std::uint32_t n) {
        if (!page || n == 0) return nullptr;
        FixedPool* last = page;
        for (FixedPool* p = page; p; p = p->m_pNext) {
            if (void* slot = p->AllocInPage(n)) return slot;
            last = p;
        }
        std::uint32_t capacity = last->m_Capacity < n ? CapacityFor(3 * n) : CapacityFor(last->m_Capacity);
        FixedPool* grown = MakePage(capacity);
        if (!grown) return nullptr;
        last->m_pNext = grown;
        return grown->AllocInPage(n);
    }

    // Releases the run that starts at p, destroying its second and later
    // elements; the caller's delete expression has destroyed the first.
    // Addresses outside every page of the chain, and slots that are not in
    // use, are ignored.
    static void Free(FixedPool* page, void* p) {
        FixedPool* owner = page;
        while (owner && !owner->Holds(p)) owner = owner->m_pNext;
        if (!owner) return;
        std::uint32_t slot = static_cast<std::uint32_t>(
            (static_cast<std::uint8_t*>(p) - owner->Storage()) / sizeof(T));
        if (owner->State(slot) == kFree) return;
        const std::uint32_t first = slot;
        T::g_bFirstArrayElement = 0;
        std::uint32_t length = 0;
        for (;;) {
            std::uint32_t state = owner->State(slot);
            owner->SetState(slot, kFree);
            if (length > 0) DestroyElement(owner->Slot(slot));
            ++length;
            if (state != kRunContinues || slot + 1 >= owner->m_Capacity) break;
            ++slot;
        }
        owner->m_Used -= length;
        HeapPoison(owner->Slot(first), std::size_t{length} * sizeof(T));
        T::g_bFirstArrayElement = 1;
    }

    std::uint32_t GetUsed() const { return m_Used; }
    std::uint32_t GetCapacity() const { return m_Capacity; }
    FixedPool* GetNext() const { return m_pNext; }
    // The two-bit state of a slot, and the state word of a group (tests).
    std::uint32_t State(std::uint32_t slot) const { return (m_pStates[slot / 16] >> (2 * (slot % 16))) & 3; }
    std::uint32_t StateWord(std::uint32_t group) const { return m_pStates[group]; }
    std::uint32_t GetResumeGroup() const { return m_ResumeGroup; }
    std::uint32_t GetResumeMask() const { return m_ResumeMask; }

    ~FixedPool() = delete;  // pages live for the rest of the run

private:
    FixedPool() = default;

    static FixedPool* MakePage(std::uint32_t capacity) {
        void* record = ::operator new(sizeof(FixedPool), std::nothrow);
        if (!record) return nullptr;
        auto* page = new (record) FixedPool;
        page->m_Capacity = capacity;
        page->m_pStorage = ::operator new[](std::size_t{capacity} * sizeof(T), std::nothrow);
        page->m_pStates = new (std::nothrow) std::uint32_t[capacity / 16]();
        if (!page->m_pStorage || !page->m_pStates) {
            ::operator delete[](page->m_pStorage);
            delete[] page->m_pStates;
            ::operator delete(record);
            return nullptr;
        }
        // Free slots are marked for the sanitizer build (HeapPoison.h).
        HeapPoison(page->m_pStorage, std::size_t{capacity} * sizeof(T));
        return page;
    }

    static void DestroyElement(T* element) {
        static_assert(requires { T::operator delete(static_cast<void*>(nullptr)); },
                      "a pooled class has its own delete operator");
        delete element;  // the class's delete operator does nothing now
    }

    std::uint8_t* Storage() const { return static_cast<std::uint8_t*>(m_pStorage); }
    T* Slot(std::uint32_t slot) const { return reinterpret_cast<T*>(Storage() + std::size_t{slot} * sizeof(T)); }
    bool Holds(const void* p) const {
        auto* b = static_cast<const std::uint8_t*>(p);
        return b >= Storage() && b < Storage() + std::size_t{m_Capacity} * sizeof(T);
    }
    void SetState(std::uint32_t slot, std::uint32_t state) {
        std::uint32_t shift = 2 * (slot % 16);
        m_pStates[slot / 16] = (m_pStates[slot / 16] & ~(3u << shift)) | (state << shift);
    }
    bool GroupFull(std::uint32_t group) const { return (m_pStates[group] & kLowBits) == kLowBits; }

    // The run search within this page, from the resume position.
    void* AllocInPage(std::uint32_t n) {
        if (m_Used + n >= m_Capacity) return nullptr;  // fewer than n + 1 free slots
        const std::uint32_t groups = m_Capacity / 16;
        const std::uint32_t startGroup = m_ResumeGroup;
        std::uint32_t slot = startGroup * 16 + ResumeSlot();
        bool wrapped = false;
        for (;;) {
            std::uint32_t group = slot / 16;
            if (wrapped && group == startGroup) return nullptr;
            if (GroupFull(group) || State(slot) != kFree) {
                // Skip a full group whole, an occupied slot by one.
                slot = GroupFull(group) ? (group + 1) * 16 : slot + 1;
            } else {
                // Count the free slots from here until n are found.
                std::uint32_t run = 0;
                while (run < n && slot + run < m_Capacity && State(slot + run) == kFree) ++run;
                if (run == n) return TakeRun(slot, n);
                slot += run;  // an occupied slot or the page's end interrupted the run
            }
            if (slot >= m_Capacity) {
                slot = 0;
                wrapped = true;
                if (groups == 0) return nullptr;
            }
        }
    }

    // The mask is 3 << (2 * slot): the slot is half its trailing zeros.
    std::uint32_t ResumeSlot() const { return static_cast<std::uint32_t>(std::countr_zero(m_ResumeMask)) / 2; }

    void* TakeRun(std::uint32_t first, std::uint32_t n) {
        std::uint32_t after = first + n;
        m_ResumeGroup = after >= m_Capacity ? 0 : after / 16;
        m_ResumeMask = after >= m_Capacity ? 3 : 3u << (2 * (after % 16));
        m_Used += n;
        for (std::uint32_t k = 0; k + 1 < n; ++k) SetState(first + k, kRunContinues);
        SetState(first + n - 1, kLastOfRun);
        HeapUnpoison(Slot(first), std::size_t{n} * sizeof(T));
        return Slot(first);
    }

    std::uint32_t m_Used = 0;
    std::uint32_t m_Capacity = 0;
    void* m_pStorage = nullptr;
    std::uint32_t* m_pStates = nullptr;
    std::uint32_t m_ResumeGroup = 0;
    std::uint32_t m_ResumeMask = 3;
    FixedPool* m_pNext = nullptr;
};

// The statics and the delete operator of a pooled class.
template <class T>
class FixedPooled {
public:
    static inline FixedPool<T>* g_Pool = nullptr;
    static inline int g_bFirstArrayElement = 1;

    static void operator delete(void* p) {
        if (g_bFirstArrayElement) FixedPool<T>::Free(g_Pool, p);
    }
};

// One object of a pooled class built in a slot of its pool; null without a
// pool or when the pool cannot serve it.
template <class T>
T* NewFromPool() {
    if (T::g_Pool == nullptr) return nullptr;
    void* slot = FixedPool<T>::Alloc(T::g_Pool, 1);
    return slot != nullptr ? new (slot) T : nullptr;
}
