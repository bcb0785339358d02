// The program's heap pools and their front ends.
//
// A CMemPool manages one region as a segregated-fit allocator: free blocks
// sit in up to twelve size classes by powers of two, each class list sorted
// from the largest block to the smallest. A request takes the smallest
// fitting block of the first class that can serve it and splits off what is
// left when more than kSplitWaste bytes would be wasted; a released block
// merges with its free neighbours at once. Blocks that the graphics hardware
// may still read carry a release delay (SetBlockType) and return to the free
// lists only once gFrameNum has advanced by it.
//
// Every block, free or allocated, and every sentinel starts with a header of
// kHeader bytes; a block's size counts only its payload. The word right
// before every address the pool returns holds the address of its header.
//
// The global pool, CMemPoolGlobal::globalHeap, serves Malloc, MemAlign, Free,
// Realloc and (in the game binary) the global operators new and delete. It
// is one host allocation, reserved once by InitMemory at start-up, or with
// kFirstUseHeapBytes on the first Malloc when nothing called InitMemory
// (tests).
#pragma once

#include "foundation/IntrusiveList.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

class CMemPool {
public:
    // Header of every block and sentinel. The fields take 48 bytes on a
    // 64-bit host; the last word is the back-pointer of a payload that starts
    // right after its header.
    struct BlockHeader {
        BlockHeader* prev;  // previous block in address order
        BlockHeader* next;  // next block in address order
        union {
            BlockHeader* fwd;           // next (smaller) block of the class list while free
            std::uintptr_t releaseFrame;  // while on the deferred list
        };
        union {
            BlockHeader* bwd;     // previous (larger) block of the class list while free
            void* deferredLink;   // while on the deferred list
        };
        std::int32_t size;         // payload bytes; negated while allocated; -1 in sentinels
        std::uint16_t slack;       // payload bytes of an allocated block beyond the request
        std::uint8_t headerSize;   // kHeader in blocks, 0 in sentinels
        std::uint8_t releaseDelay; // gFrameNum steps before a release takes effect
        const char* name;          // "Sentinel" in sentinels, null in blocks
        std::uintptr_t reserved;
        BlockHeader* backPointer;  // the word before a payload that starts here
    };

    static constexpr std::size_t kHeader = 64;
    // An unsplit block may waste up to this many bytes in front of or behind
    // the request; a split leaves a free block of more than 16 bytes.
    static constexpr std::size_t kSplitWaste = kHeader + 16;
    static constexpr int kMaxClasses = 12;
    // Requests are rounded up to at least this: block headers must stay
    // 16-byte aligned on the host.
    static constexpr std::size_t kMinGranularity = 16;
    // Fit-test results.
    static constexpr int kNoFit = 0;
    static constexpr int kFitWhole = 1;
    static constexpr int kSplitFront = 4;
    static constexpr int kSplitTail = 8;

    struct Statistics {
        std::uint32_t regionBytes;
        std::uint32_t freeBytes;        // payloads of free blocks
        std::uint32_t usedBytes;        // everything else: allocated payloads and every header
        std::uint32_t slackBytes;       // bytes inside allocated blocks beyond the requests
        std::uint32_t allocatedBlocks;
        std::uint32_t freeBlocks;
        std::uint32_t deferredBlocks;   // allocated blocks waiting for their release frame
        std::uint32_t allocationCalls;  // counted by Malloc, MemAlign and operator new
        std::uint32_t releaseCalls;     // counted by Free and operator delete
        std::uint32_t largestFreeBlock;
    };

    static_assert(sizeof(BlockHeader) == kHeader);

    constexpr CMemPool() {}
    virtual ~CMemPool();
    CMemPool(const CMemPool&) = delete;
    CMemPool& operator=(const CMemPool&) = delete;

    // Takes size bytes (rounded down to a multiple of 64; 0 selects
    // kDefaultHeapBytes) as one host allocation, aligns the start to 64 and
    // lays out a region of size - 64 bytes there. False when the host
    // refuses the memory or the pool already has a region.
    bool Init(std::size_t size, const char* name);
    // Lays out a region over memory the caller owns (base 64-byte aligned,
    // size a multiple of 64, at most kMaxRegionBytes). The pool must be fresh.
    void SetRegion(void* base, std::size_t size, const char* name = nullptr);

    // A block of at least size bytes at an address aligned to the base
    // alignment, or null (after "ALLOC FAIL..." on the debug channel).
    void* Allocate(std::size_t size);
    // The same with the given alignment (a power of two; 0 for the base
    // alignment) in place of the base alignment. The alignment is used
    // under the pool's lock, so another thread's allocation never sees it.
    void* Allocate(std::size_t size, std::size_t alignment);
    // Releases the block whose payload address is p; null is ignored.
    void Deallocate(void* p);

    // Store the new value (a power of two) and return the old one.
    std::size_t SetBaseAlignment(std::size_t alignment);
    std::size_t SetGranularity(std::size_t granularity);
    // Stores the release delay of the allocated block p (2 for blocks that
    // DMA transfers read).
    void SetBlockType(void* p, int delay);
    // Releases the deferred blocks that are due, or all of them with force.
    void ReleaseDeferred(bool force);
    // While off, blocks with a release delay are released at once.
    void EnableDeferredRelease(bool on);

    // Size class of a payload size: floor(log2 size) clamped to 4..15,
    // minus 4, and at most the last class of the region.
    int SizeClass(std::size_t size) const;
    int ClassCount() const { return m_ClassCount; }

    Statistics GetStatistics() const;
    bool IsReady() const { return m_Ready.load(std::memory_order_acquire); }
    // True when p lies inside the region.
    bool Contains(const void* p) const;
    // Bytes usable from p, an allocated block's payload address, to the end
    // of its payload.
    std::size_t UsableSize(const void* p) const;
    const char* GetName() const { return m_pName; }
    const std::uint8_t* GetRegionBase() const { return m_pRegionBase; }

    // Allocate (with an alignment, 0 for the base alignment) and Deallocate
    // for the front ends, which count their calls.
    void* AllocateCounted(std::size_t size, std::size_t alignment);
    void DeallocateCounted(void* p);

    // Walks the region and the class lists and checks their links, order,
    // tiling and statistics (tests and debugging). False on the first fault.
    bool CheckHeap() const;

    static constexpr std::size_t kDefaultHeapBytes = 256u << 20;
    // The global heap of a program that allocates without calling
    // InitMemory first (the test programs): smaller, since the leak checker
    // of the sanitizer builds reads the whole region at exit.
    static constexpr std::size_t kFirstUseHeapBytes = 32u << 20;
    // Offsets into the global heap must fit the 28-bit DMA address.
    static constexpr std::size_t kMaxRegionBytes = 256u << 20;

protected:
    // The global heap lives for the whole run: its destructor leaves it be.
    bool m_bPermanent = false;

private:
    BlockHeader* Sentinel(int sizeClass) const;
    static BlockHeader* HeaderOf(const void* p);
    int FitBlock(const BlockHeader* block, std::size_t r, std::size_t alignment) const;
    BlockHeader* TakeBlock(int sizeClass, std::size_t r, std::size_t alignment);
    BlockHeader* SplitBlock(BlockHeader* block, int mask, std::size_t r, std::size_t alignment);
    // size: the caller's request; r: it rounded to the granularity.
    void* MarkAllocated(BlockHeader* block, std::size_t size, std::size_t r, std::size_t alignment);
    void Unlink(BlockHeader* block);
    void File(BlockHeader* block);
    void ReleaseBlock(BlockHeader* block);
    void ReleaseDeferredLocked(bool force);
    void* AllocateLocked(std::size_t size, std::size_t alignment);
    void DeallocateLocked(void* p);

    const char* m_pName = nullptr;
    std::uint8_t* m_pRegionBase = nullptr;   // the first class sentinel
    BlockHeader* m_pFirstBlock = nullptr;
    IntrusiveList m_Deferred{};              // linked through the headers' bwd words
    std::uint32_t m_LastSweepFrame = 0;
    std::size_t m_BaseAlignment = 16;
    std::size_t m_Granularity = 16;
    int m_ClassCount = 0;
    std::uint32_t m_FreeBytes = 0;
    std::uint32_t m_UsedBytes = 0;
    std::uint32_t m_SlackBytes = 0;
    std::uint32_t m_AllocatedBlocks = 0;
    std::uint32_t m_FreeBlocks = 0;
    std::uint32_t m_AllocationCalls = 0;
    std::uint32_t m_ReleaseCalls = 0;
    bool m_bDeferredRelease = true;
    // The pool's lock, taken by every allocation and release. It is a host
    // mutex rather than a kernel semaphore: the kernel stand-in allocates
    // through operator new while holding its own locks, and in the game
    // operator new comes here.
    mutable std::mutex m_Lock;
    std::atomic<bool> m_Ready{false};
    std::size_t m_RegionBytes = 0;
    void* m_pHostBlock = nullptr;            // what Init took from the host
};

class CMemPoolGlobal : public CMemPool {
public:
    constexpr CMemPoolGlobal() { m_bPermanent = true; }
    // "Global Heap": the program's heap. Never destroyed.
    static CMemPoolGlobal& globalHeap;
};

// Builds the global heap ("Global Heap", regionBytes of host memory, 0 for
// kDefaultHeapBytes), creates the small-block allocator's semaphore and selects
// its first page set. The start-up calls it once, first of all; later calls
// change nothing. True when the heap is ready.
bool InitMemory(std::size_t regionBytes = 0);
// On the console this marks the lowest bytes of the main thread's stack.
// The host stack grows on demand and its lowest bytes are not mapped, so
// there is nothing to mark.
void MarkStackGuard();

// Front ends of the global heap.
void* Malloc(std::size_t size);                          // 16-byte aligned, or null
void* MemAlign(std::size_t alignment, std::size_t size);  // alignment first
void Free(void* p);                                       // null is ignored
// Allocates size bytes, copies the old block's contents (as much as fits)
// and frees it. Null p allocates; size 0 frees and returns null. On failure
// the old block stays as it was and null is returned.
void* Realloc(void* p, std::size_t size);

// Operator new and new[] with an alignment, for texture and image data;
// released with operator delete and delete[].
void* NewAligned(std::size_t size, std::size_t alignment);
void* NewArrayAligned(std::size_t size, std::size_t alignment);

// What the game's global operators new and delete call. Before the heap is
// built (static objects of libraries made before main) a request goes to the
// host's allocator; a release finds by address where the block came from.
void* HeapOperatorNew(std::size_t size, std::size_t alignment);
void HeapOperatorDelete(void* p);
// What the throwing forms of operator new call: their callers never test
// for null, so a request the heap cannot serve stops the program with the
// crash screen's out-of-memory report (ReportOutOfMemory). The nothrow forms
// and Malloc keep returning null.
void* HeapOperatorNewOrStop(std::size_t size, std::size_t alignment);
