// Memory of strings, lists, delegates and message buffers.
//
// A request of up to 128 bytes is rounded up to a multiple of 8 and served
// from one of sixteen free lists, one per size; an empty list is refilled by
// carving from 32 KB pages taken from the global heap. Larger requests go to
// Malloc and Free. The caller gives the size again when it frees a block, so
// blocks carry no header, and a free block holds only its link (its size is
// its list's).
//
// Two page sets: the first serves start-up, the second everything after the
// application state machine's first update; at each change between front end
// and match the second set's empty pages go back to the heap and a reserve is
// made again. The allocator takes its semaphore only while
// m_bUseSemaphore is set (the display's vertical-sync wait thread may then
// allocate too); otherwise it belongs to the main thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class SmallBlockAllocator {
public:
    static constexpr std::size_t kMaxSmallSize = 128;
    static constexpr int kListCount = 16;
    static constexpr std::size_t kPageSpace = 0x8000;

    struct FreeBlock {
        FreeBlock* next;
    };
    // A page: this header of four words, then kPageSpace bytes of blocks.
    struct Page {
        Page* next;
        Page* prev;
        std::size_t remaining;  // bytes not carved yet
        std::uint8_t* cursor;   // where the next block is carved
    };
    struct PageList {
        Page* first;
        Page* last;
        Page* cursor;  // first page from which carving is tried; null: from the first
    };

    // A block of at least size bytes (0 counts as 8): 8-aligned, 16-aligned
    // for sizes above 8 when freshly carved. Null when the heap cannot
    // supply a page or a large block.
    static void* Alloc(std::size_t size);
    // Returns the block p of the given size (the size it was allocated with).
    static void OutlineFree(void* p, std::size_t size);

    // Clears both free-list arrays and creates the semaphore (InitMemory).
    static void CreateSemaphore();
    static void SelectFirstPageSet();
    static void SelectSecondPageSet();
    // Appends new pages to the second set until they hold bytes.
    static void ReservePages(std::size_t bytes);
    // Gives the current set's unused pages back to the heap.
    static void ReleaseEmptyPages();

    // Set by the display while its vertical-sync wait thread works.
    static inline std::atomic<int> m_bUseSemaphore{0};
    static inline int m_nSemaphore = -1;
    // Bytes handed out from the lists now, and the most so far.
    static inline std::size_t ms_CurrentAllocated = 0;
    static inline std::size_t ms_PeakAllocated = 0;

    // Inspection (tests, statistics).
    static int CountPages();
    static int CountFreeBlocks(std::size_t blockSize);

private:
    static void* AllocFromPages(std::size_t r);
    static void* CarvePage(Page* page, std::size_t r);
    static void AdvanceCursor();
    static void PushFree(void* p, std::size_t r);

    static inline FreeBlock* ms_FirstFreeLists[kListCount] = {};
    static inline FreeBlock* ms_SecondFreeLists[kListCount] = {};
    static inline PageList ms_FirstPages = {};
    static inline PageList ms_SecondPages = {};

public:
    // The current set: its free-list array and its page list.
    static inline FreeBlock** ms_FreeList = ms_FirstFreeLists;
    static inline PageList* ms_pCurrentPages = &ms_FirstPages;
};

// The allocator of the program's character strings and linked lists.
template <class T>
class SmallBlockAllocTemplate {
public:
    using value_type = T;
    static_assert(alignof(T) <= 8, "small blocks are only 8-byte aligned");

    SmallBlockAllocTemplate() noexcept = default;
    template <class U>
    SmallBlockAllocTemplate(const SmallBlockAllocTemplate<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) return nullptr;
        return static_cast<T*>(SmallBlockAllocator::Alloc(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { SmallBlockAllocator::OutlineFree(p, n * sizeof(T)); }

    template <class U>
    bool operator==(const SmallBlockAllocTemplate<U>&) const noexcept {
        return true;
    }
};
