// The match engine's own heap: one fixed area reserved by the match process,
// handed out in 16-byte granules, released whole when the match ends.
//
// Blocks are kept in one address-ordered doubly linked list of small records
// addressed by 16-bit indices; a table of 1 KB pages finds the block of a
// pointer on Free without walking the list. All records come from a fixed
// store, so the heap never allocates after construction. A bit per granule
// marks where a free block starts, so the first-fit search of Alloc visits
// the free blocks only.
//
// Exhaustion (no free block large enough from the cursor on, or no spare
// record for a split) is reported on the debug channel and answered with
// null; the heap is left unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

class AiHeap {
public:
    static constexpr std::uint16_t kNone = 0xffff;
    static constexpr int kRecordCount = 768;
    static constexpr std::uint32_t kGranule = 16;
    static constexpr std::uint32_t kPageSize = 1024;
    // The console's area was sized for 32-bit objects; host objects are about
    // twice as large, so the host area is twice that size.
    static constexpr std::uint32_t kConsoleAreaSize = 245760;
    static constexpr std::uint32_t kAreaSize = 2 * kConsoleAreaSize;
    // 15 bits of granules per block: the largest area one block can cover.
    static constexpr std::uint32_t kMaxAreaSize = 0x7fffu * kGranule;

    struct BlockRecord {
        std::uint16_t next;
        std::uint16_t prev;
        std::uint16_t offset;       // granules from base
        std::uint16_t sizeAndUsed;  // bits 0-14 size in granules, bit 15 used

        std::uint32_t SizeGranules() const { return sizeAndUsed & 0x7fffu; }
        bool IsUsed() const { return (sizeAndUsed & 0x8000u) != 0; }
    };

    struct PageEntry {
        std::uint16_t block;       // a block starting in this page, kNone if none
        std::uint16_t pageOffset;  // its start within the page, 0..1023
    };

    static std::uint32_t GetAreaSize();

    // Builds the heap over the area and makes it the instance. The area stays
    // the caller's; it must be 16-byte aligned.
    static AiHeap* Create(void* area, std::uint32_t size);
    // Resets and deletes the instance and clears the pointer.
    static void Destroy();
    static AiHeap* Instance() { return ms_pInstance; }

    AiHeap(void* area, std::uint32_t size);
    ~AiHeap();
    AiHeap(const AiHeap&) = delete;
    AiHeap& operator=(const AiHeap&) = delete;

    void* Alloc(std::uint32_t bytes);
    void Free(void* pointer);
    // Blocks in use.
    int CountUsedBlocks() const;
    // Returns every record to the free stack and forgets the area.
    void Reset();

    // Hooks the match task and the match process call; nothing to check.
    static void FrameCheck() {}
    static void PreDestroyCheck() {}

    // Read access for checks and tests.
    std::uint8_t* GetBase() const { return m_base; }
    std::uint32_t GetSize() const { return m_size; }
    std::uint16_t GetHead() const { return m_head; }
    std::uint16_t GetCursor() const { return m_cursor; }
    std::uint16_t GetTopUsed() const { return m_topUsed; }
    int GetFreeRecordCount() const { return m_freeTop + 1; }
    const BlockRecord& GetRecord(std::uint16_t index) const { return *m_records[index]; }
    int GetPageCount() const { return m_pageCount; }
    const PageEntry& GetPage(int page) const { return m_pages[page]; }

private:
    std::uint16_t TakeRecord();
    void GiveRecord(std::uint16_t index);
    void EnterInPageTable(std::uint16_t index);
    bool Split(std::uint16_t index, std::uint32_t bytes);
    void Merge(std::uint16_t first, std::uint16_t second);
    BlockRecord& Rec(std::uint16_t index) { return *m_records[index]; }
    // The free-start marks: set for the free block `index`, cleared for a
    // block at that offset that is used or merged away.
    void MarkFree(std::uint16_t index);
    void UnmarkFree(std::uint16_t offset);
    // The offset of the first free block at or after `offset`, kNone if none.
    std::uint32_t NextFreeStart(std::uint32_t offset) const;

    std::uint8_t* m_base = nullptr;
    std::uint32_t m_size = 0;
    std::uint16_t m_head = kNone;
    std::uint16_t m_cursor = kNone;
    std::uint16_t m_topUsed = kNone;
    BlockRecord* m_records[kRecordCount];
    int m_freeTop = -1;
    BlockRecord m_recordStore[kRecordCount];
    std::uint16_t m_freeRecords[kRecordCount];
    PageEntry* m_pages = nullptr;
    int m_pageCount = 0;
    static constexpr std::uint32_t kGranuleLimit = 0x8000u;
    std::uint64_t m_freeStarts[kGranuleLimit / 64] = {};
    std::uint16_t m_freeBlockAt[kGranuleLimit];  // valid where a free start is marked

    static AiHeap* ms_pInstance;
};

// A stack of pointers to fixed-size slots (the input mapping's record pools):
// Take pops the slot given back last, Give pushes one back.
//
// A pool made with a growth step adds another block of that many slots (from
// the program's heap) when Take finds it empty; without one, or when no block
// can be had, an empty pool answers Take with null. Blocks the pool added are
// freed by Release; the slots given to Init stay the caller's.
class SlotPool {
public:
    SlotPool() = default;
    ~SlotPool() { Release(); }
    SlotPool(const SlotPool&) = delete;
    SlotPool& operator=(const SlotPool&) = delete;

    // `capacity` slots of `stride` bytes from `first` (null: a block from the
    // heap, which needs a growth step); `growBy` slots more whenever the pool
    // runs empty (0: never). False when nothing could be stacked.
    bool Init(int capacity, int stride, void* first, int growBy = 0);
    void* Take();
    // Answers the count after; null, and a slot given back to a full pool,
    // are refused.
    int Give(void* slot);
    void Release();

    bool IsInitialised() const { return m_slots != nullptr; }
    int GetCapacity() const { return m_capacity; }
    int GetCount() const { return m_count; }

private:
    bool Grow();
    void StackSlots(std::uint8_t* first, int count, std::size_t stride);

    int m_capacity = 0;
    int m_count = 0;
    void** m_slots = nullptr;
    int m_growBy = 0;
    std::size_t m_growStride = 0;
    // Blocks the pool added, linked through their first word.
    void* m_ownedBlocks = nullptr;
};
