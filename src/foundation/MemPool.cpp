/*
 * Carves one memory region into blocks laid end to end and serves allocations from it. Each block
 * sits in an address-order chain, and while it is free also in a size-sorted class list. An
 * allocation rounds the request, finds a class whose largest block fits, takes a block from that
 * list, splits it and marks it by negating its size; a release turns the sign back, merges and
 * files the block again. Blocks with a release delay wait on a third list, which the first
 * allocation in a new frame sweeps. The helpers whose names end in Locked, and the block helpers
 * below them, rely on the caller holding the pool's mutex. The free functions at the end route
 * C-style calls and operator new to the one global pool.
 */
#include "foundation/MemPool.h"

#include "foundation/CrashScreen.h"
#include "foundation/HeapPoison.h"
#include "foundation/SmallBlockAllocator.h"
#include "platform/dma/DmaAddress.h"
#include "platform/kernel/Kernel.h"
#include "foundation/FrameNum.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

using BlockHeader = CMemPool::BlockHeader;

constexpr std::size_t kH = CMemPool::kHeader;
const char s_szSentinel[] = "Sentinel";

bool IsPowerOfTwo(std::size_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Correct only for powers of two, since the mask clears the low bits: 0x1048 with alignment 64
// becomes 0x1087 and is then masked to 0x1080. Alignment 1 returns v unchanged.
std::uintptr_t AlignUp(std::uintptr_t v, std::size_t alignment) {
    return (v + alignment - 1) & ~static_cast<std::uintptr_t>(alignment - 1);
}

std::uintptr_t Addr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

BlockHeader* HeaderAt(std::uintptr_t address) { return reinterpret_cast<BlockHeader*>(address); }

// Headers are marked for the sanitizer (HeapPoison.h) while this file is
// built without its checks: headers are written field by field, never
// through memset or memcpy, which the sanitizer checks wherever they run.
void InitHeader(BlockHeader* h, std::int32_t size, std::uint8_t headerSize, const char* name) {
    h->prev = nullptr;
    h->next = nullptr;
    h->fwd = nullptr;
    h->bwd = nullptr;
    h->size = size;
    h->slack = 0;
    h->headerSize = headerSize;
    h->releaseDelay = 0;
    h->name = name;
    h->reserved = 0;
    h->backPointer = nullptr;
}

// The word before a payload: the address of the payload's header.
BlockHeader*& BackPointer(std::uintptr_t payload) {
    // For a payload right behind its header this word is the header's own backPointer field. For a
    // payload moved up by alignment it lies in the gap between the header and the payload.
    return *reinterpret_cast<BlockHeader**>(payload - sizeof(BlockHeader*));
}

// The program break: on the host one allocation per request.
void* AdvanceHeapBreak(std::size_t bytes) { return std::malloc(bytes); }

// A union does not destroy its members by itself, so the empty destructor keeps the heap usable by
// static destructors that still free memory at exit. The constexpr constructor lets the storage be
// ready before dynamic initialisation runs.
union GlobalHeapStorage {
    CMemPoolGlobal heap;
    constexpr GlobalHeapStorage() : heap() {}
    ~GlobalHeapStorage() {}
};
constinit GlobalHeapStorage s_GlobalHeapStorage;

std::once_flag s_GlobalHeapOnce;

// Threads that arrive while another is building wait in call_once, so they return to a finished
// heap. Only the first caller's regionBytes counts, and a failed Init uses up the flag as well.
void BuildGlobalHeap(std::size_t regionBytes) {
    std::call_once(s_GlobalHeapOnce, [regionBytes] {
        CMemPool& heap = CMemPoolGlobal::globalHeap;
        // Everything the graphics chain hands to DMA lives in the heap: its
        // region is the DMA arena.
        if (heap.Init(regionBytes, "Global Heap"))
            kvoDmaSetArena(const_cast<std::uint8_t*>(heap.GetRegionBase()), heap.GetStatistics().regionBytes);
    });
}

CMemPool& GlobalHeap() {
    if (!CMemPoolGlobal::globalHeap.IsReady()) BuildGlobalHeap(CMemPool::kFirstUseHeapBytes);
    return CMemPoolGlobal::globalHeap;
}

}  // namespace

// Bound at constant initialisation, so static constructors elsewhere can already allocate through
// it.
constinit CMemPoolGlobal& CMemPoolGlobal::globalHeap = s_GlobalHeapStorage.heap;

// ------------------------------------------------------------------ CMemPool

CMemPool::~CMemPool() {
    if (m_bPermanent) return;
    // A region over the caller's memory goes back to it usable.
    if (m_pRegionBase) HeapUnpoison(m_pRegionBase, m_RegionBytes);
    // Null when the region came from SetRegion directly, and then free does nothing.
    std::free(m_pHostBlock);
}

bool CMemPool::Init(std::size_t size, const char* name) {
    if (IsReady() || m_pRegionBase) return false;
    if (size == 0) size = kDefaultHeapBytes;
    // The extra 64 bytes are what aligning the start may consume, so a request of that size still
    // yields a region of kMaxRegionBytes.
    if (size > kMaxRegionBytes + 64) {
        kvoPrintf("CMemPool::Init: %s limited to %zu bytes\n", name ? name : "pool",
                  kMaxRegionBytes);
        size = kMaxRegionBytes + 64;
    }
    size &= ~static_cast<std::size_t>(63);
    // The limit is 128 + 14 * 64 = 1024 bytes. It leaves a region of at least 960 bytes, enough
    // for SetRegion to accept, so the success returned below holds.
    if (size < 128 + (kMaxClasses + 2) * kH) return false;
    void* block = AdvanceHeapBreak(size);
    if (!block) {
        kvoPrintf("CMemPool::Init: no host memory for %s (%zu bytes)\n", name ? name : "pool", size);
        return false;
    }
    m_pHostBlock = block;
    // Moving the start up costs less than 64 bytes, which is why the region is 64 bytes shorter
    // than the host block.
    void* base = reinterpret_cast<void*>(AlignUp(Addr(block), 64));
    SetRegion(base, size - 64, name);
    return true;
}

void CMemPool::SetRegion(void* base, std::size_t size, const char* name) {
    std::lock_guard<std::mutex> lock(m_Lock);
    // Unsuitable arguments leave the pool untouched and not ready; callers can tell only through
    // IsReady.
    if (m_pRegionBase || !base || (Addr(base) & 63) != 0) return;
    if (size > kMaxRegionBytes) size = kMaxRegionBytes;
    size &= ~static_cast<std::size_t>(63);

    // Classes: as many as the largest possible block needs, at most twelve
    // (twelve for any region of 32 KB or more).
    int log2 = 0;
    while ((std::size_t{2} << log2) <= size) ++log2;
    // The highest class index is log2 - 4, so the count is one more. A region of 1024 bytes has
    // log2 = 10 and gets 7 classes.
    int classes = log2 - 3;
    if (classes > kMaxClasses) classes = kMaxClasses;
    if (classes < 1) classes = 1;
    if (size < (classes + 2) * kH + 32) return;

    if (name) m_pName = name;
    m_pRegionBase = static_cast<std::uint8_t*>(base);
    m_RegionBytes = size;
    m_ClassCount = classes;

    for (int c = 0; c < classes; ++c) {
        BlockHeader* s = Sentinel(c);
        // The size of -1 makes a sentinel look allocated, so ReleaseBlock never merges across it
        // and the list searches never take it for a fitting block. Linked to itself, it stands for
        // an empty list.
        InitHeader(s, -1, 0, s_szSentinel);
        s->fwd = s;
        s->bwd = s;
    }
    BlockHeader* last = Sentinel(classes - 1);
    // The region holds the class sentinels, then the first block, then the end sentinel in the
    // last 64 bytes. With 1024 bytes and 7 classes the first header is at offset 448, its payload
    // is 1024 - 9 * 64 = 448 bytes, and the end sentinel is at 960.
    BlockHeader* first = HeaderAt(Addr(base) + classes * kH);
    BlockHeader* end = HeaderAt(Addr(base) + size - kH);
    InitHeader(first, static_cast<std::int32_t>(size - (classes + 2) * kH), kH, nullptr);
    InitHeader(end, -1, 0, s_szSentinel);
    // The last class sentinel doubles as the block before the first one, so prev and next of a
    // real block are never null and merging needs no boundary tests.
    last->next = first;
    first->prev = last;
    first->next = end;
    end->prev = first;
    m_pFirstBlock = first;

    m_FreeBytes = 0;
    // The whole region starts out as used and the first payload is then moved over, which keeps
    // free plus used equal to the region size. Headers stay on the used side.
    m_UsedBytes = static_cast<std::uint32_t>(size);
    m_FreeBlocks = 0;
    // A fresh region's one block is filed under the last class.
    BlockHeader* s = Sentinel(classes - 1);
    // Linked by hand because File would choose the class by size: a 448-byte block belongs to
    // class 4, while the last class of that region is 6. Allocation searches upwards from the
    // request's class, so it finds the block either way.
    first->fwd = s;
    first->bwd = s;
    s->fwd = first;
    s->bwd = first;
    m_FreeBytes += static_cast<std::uint32_t>(first->size);
    m_UsedBytes -= static_cast<std::uint32_t>(first->size);
    ++m_FreeBlocks;

    m_Deferred = IntrusiveList{};
    // List nodes are header addresses, and this offset tells the list code where in the header the
    // link sits.
    m_Deferred.m_LinkOffset = static_cast<std::int16_t>(offsetof(BlockHeader, deferredLink));
    m_LastSweepFrame = gFrameNum;
    // Nothing of a fresh region belongs to a caller.
    HeapPoison(base, size);
    // Comes last: the release store pairs with the acquire load in IsReady, so a thread that sees
    // the pool ready also sees the finished layout without taking the lock.
    m_Ready.store(true, std::memory_order_release);
}

CMemPool::BlockHeader* CMemPool::Sentinel(int sizeClass) const {
    return HeaderAt(Addr(m_pRegionBase) + sizeClass * kH);
}

CMemPool::BlockHeader* CMemPool::HeaderOf(const void* p) { return BackPointer(Addr(p)); }

// A size of 100 has log2 6 and gives class 2; sizes below 32, zero included, give class 0. Without
// a region the limit is the full twelve classes.
int CMemPool::SizeClass(std::size_t size) const {
    int log2 = size == 0 ? 0 : static_cast<int>(std::bit_width(size)) - 1;
    log2 = std::clamp(log2, 4, 15);
    int c = log2 - 4;
    int last = m_ClassCount > 0 ? m_ClassCount - 1 : kMaxClasses - 1;
    return c > last ? last : c;
}

// Take a payload at 0x1040 of 448 bytes and alignment 256, so a is 0x1100 and the gap is 192. A
// request of 112 leaves 144 behind it, and both sides exceed 80: the result is kSplitFront |
// kSplitTail. A request of 192 leaves only 64 behind it, so just the front is split.
int CMemPool::FitBlock(const BlockHeader* block, std::size_t r, std::size_t alignment) const {
    std::uintptr_t p = Addr(block) + kH;
    std::uintptr_t a = AlignUp(p, alignment);
    std::uintptr_t end = p + static_cast<std::uintptr_t>(block->size);
    // The order matters: with a past end, the unsigned difference would wrap to a huge value and
    // pass as a fit.
    if (a > end || end - a < r) return kNoFit;
    std::size_t gap = a - p;
    std::size_t m = end - a - r;
    if (m <= kSplitWaste && gap <= kSplitWaste) return kFitWhole;
    return (m > kSplitWaste ? kSplitTail : 0) | (gap > kSplitWaste ? kSplitFront : 0);
}

// Must run while block->size still holds the value it was filed with, because the counters are
// adjusted by it. The circular list makes the first, last and only block all work the same way.
void CMemPool::Unlink(BlockHeader* block) {
    block->bwd->fwd = block->fwd;
    block->fwd->bwd = block->bwd;
    m_FreeBytes -= static_cast<std::uint32_t>(block->size);
    m_UsedBytes += static_cast<std::uint32_t>(block->size);
    --m_FreeBlocks;
}

// Files a free block in its class list, after any blocks of the same size.
// The place is searched from both ends of the list at once.
void CMemPool::File(BlockHeader* block) {
    BlockHeader* s = Sentinel(SizeClass(static_cast<std::size_t>(block->size)));
    const std::int32_t size = block->size;
    BlockHeader* front = s->fwd;
    BlockHeader* back = s->bwd;
    BlockHeader* at;  // insert before this one: the first smaller block, or the sentinel
    // Both walks lead to the same place, so the nearer end decides the cost. Filing 256 into 512,
    // 256, 128: after one step the back walk meets the 256 and the new block goes in before the
    // 128.
    for (;;) {
        if (front == s || front->size < size) {
            at = front;
            break;
        }
        if (back->size >= size) {
            at = back->fwd;
            break;
        }
        front = front->fwd;
        back = back->bwd;
    }
    block->fwd = at;
    block->bwd = at->bwd;
    at->bwd->fwd = block;
    at->bwd = block;
    m_FreeBytes += static_cast<std::uint32_t>(block->size);
    m_UsedBytes -= static_cast<std::uint32_t>(block->size);
    ++m_FreeBlocks;
}

// The caller must have checked that the largest block of this class fits; that keeps the list from
// being empty and ends the walk towards larger blocks. Wanting 200 from 512, 256, 128 selects the
// 256.
CMemPool::BlockHeader* CMemPool::TakeBlock(int sizeClass, std::size_t r, std::size_t alignment) {
    BlockHeader* s = Sentinel(sizeClass);
    const std::int64_t want = static_cast<std::int64_t>(r);
    // The smallest block of at least r bytes (among equal sizes the most
    // recently filed), searched from both ends of the list at once.
    BlockHeader* front = s->fwd;
    BlockHeader* back = s->bwd;
    BlockHeader* block;
    for (;;) {
        if (front == s || front->size < want) {
            block = front->bwd;
            break;
        }
        if (back->size >= want) {
            block = back;
            break;
        }
        front = front->fwd;
        back = back->bwd;
    }
    // Its alignment gap may make it too small: step to larger blocks. The
    // largest is known to fit.
    int fit;
    while ((fit = FitBlock(block, r, alignment)) == kNoFit) block = block->bwd;
    // Taken off the list before the split, since SplitBlock changes the size that the counters and
    // the sort order depend on.
    Unlink(block);
    if (fit != kFitWhole) block = SplitBlock(block, fit, r, alignment);
    return block;
}

// Expects an unlinked block, files the leftovers and returns the part to hand out. With a payload
// at 0x1040 of 448 bytes, r = 112 and alignment 256, the tail header goes to 0x1170 with 80 bytes,
// the front keeps 128, and the returned block has its header at 0x10C0 and exactly 112. Two new
// headers account for the other 128 bytes.
CMemPool::BlockHeader* CMemPool::SplitBlock(BlockHeader* block, int mask, std::size_t r,
                                            std::size_t alignment) {
    std::uintptr_t p = Addr(block) + kH;
    std::uintptr_t a = AlignUp(p, alignment);
    if (mask & kSplitTail) {
        std::uintptr_t end = p + static_cast<std::uintptr_t>(block->size);
        // The new header is written into what was payload. Since r is a multiple of at least 16,
        // its address stays 16-byte aligned.
        BlockHeader* tail = HeaderAt(a + r);
        InitHeader(tail, static_cast<std::int32_t>(end - (a + r) - kH), kH, nullptr);
        block->size = static_cast<std::int32_t>(a + r - p);
        tail->prev = block;
        tail->next = block->next;
        block->next->prev = tail;
        block->next = tail;
        File(tail);
    }
    if (mask & kSplitFront) {
        // Computed again because a tail split has just shortened the block.
        std::uintptr_t end = p + static_cast<std::uintptr_t>(block->size);
        // Placed so that the payload begins exactly at a; MarkAllocated then aligns to the same
        // address and finds no gap.
        BlockHeader* taken = HeaderAt(a - kH);
        InitHeader(taken, static_cast<std::int32_t>(end - a), kH, nullptr);
        block->size = static_cast<std::int32_t>(a - kH - p);
        taken->prev = block;
        taken->next = block->next;
        block->next->prev = taken;
        block->next = taken;
        File(block);
        block = taken;
    }
    return block;
}

void* CMemPool::MarkAllocated(BlockHeader* block, std::size_t size, std::size_t r, std::size_t alignment) {
    std::uintptr_t p = Addr(block) + kH;
    std::uintptr_t a = AlignUp(p, alignment);
    std::uintptr_t end = p + static_cast<std::uintptr_t>(block->size);
    // Counts the alignment gap and the unused end, but not the rounding from size to r. FitBlock
    // lets each side reach at most 80 bytes, so the sum of at most 160 fits the 16-bit field.
    std::size_t slack = (a - p) + (end - a - r);
    block->slack = static_cast<std::uint16_t>(slack);
    block->releaseDelay = 0;
    m_SlackBytes += static_cast<std::uint32_t>(slack);
    ++m_AllocatedBlocks;
    // The negative size is the allocated mark that neighbours test when they merge.
    block->size = -block->size;
    BackPointer(a) = block;
    // The caller owns exactly the bytes it asked for.
    HeapUnpoison(reinterpret_cast<void*>(a), size);
    return reinterpret_cast<void*>(a);
}

void* CMemPool::AllocateLocked(std::size_t size, std::size_t alignment) {
    if (!m_pRegionBase) return nullptr;
    // The sweep records the current frame, so it runs at most once per frame here, however many
    // allocations follow.
    if (m_Deferred.m_pHead && m_LastSweepFrame != gFrameNum) ReleaseDeferredLocked(false);
    // Also keeps the rounding and alignment sums below from overflowing on huge requests.
    if (size > m_RegionBytes || alignment > m_RegionBytes) return nullptr;
    std::size_t g = m_Granularity < kMinGranularity ? kMinGranularity : m_Granularity;
    // An empty request still gets a block and an address of its own.
    if (size == 0) size = 1;
    // With g = 16 a request of 100 becomes 112.
    std::size_t r = (size + g - 1) & ~(g - 1);
    for (int c = SizeClass(r); c < m_ClassCount; ++c) {
        BlockHeader* s = Sentinel(c);
        // The list head is the largest block, so one test settles whether the class can serve the
        // request. Higher classes are tried next, and null is returned only when none of them
        // fits.
        if (s->fwd == s || FitBlock(s->fwd, r, alignment) == kNoFit) continue;
        BlockHeader* block = TakeBlock(c, r, alignment);
        return MarkAllocated(block, size, r, alignment);
    }
    return nullptr;
}

void* CMemPool::Allocate(std::size_t size) { return Allocate(size, 0); }

void* CMemPool::Allocate(std::size_t size, std::size_t alignment) {
    void* result = nullptr;
    if (alignment == 0 || IsPowerOfTwo(alignment)) {
        // The lock ends with this scope, so the failure message is printed without holding it.
        std::lock_guard<std::mutex> lock(m_Lock);
        result = AllocateLocked(size, alignment ? alignment : m_BaseAlignment);
    }
    if (!result) kvoPrintf("ALLOC FAIL...\n");
    return result;
}

void* CMemPool::AllocateCounted(std::size_t size, std::size_t alignment) {
    void* result = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Counted before the outcome is known, so failed and rejected requests are included.
        ++m_AllocationCalls;
        if (alignment == 0 || IsPowerOfTwo(alignment))
            result = AllocateLocked(size, alignment ? alignment : m_BaseAlignment);
    }
    if (!result) kvoPrintf("ALLOC FAIL...\n");
    return result;
}

// Merges by address and then files the result once. Releasing 112 bytes between free blocks of 128
// and 80 gives 112 + 64 + 80 = 256, then 128 + 64 + 256 = 448, as each absorbed header turns into
// payload.
void CMemPool::ReleaseBlock(BlockHeader* block) {
    block->size = -block->size;
    m_SlackBytes -= block->slack;
    block->slack = 0;
    block->releaseDelay = 0;
    --m_AllocatedBlocks;
    BlockHeader* next = block->next;
    if (next->size > 0) {
        // The neighbour leaves its class list first, because the merge changes its size or
        // swallows its header.
        Unlink(next);
        block->size += static_cast<std::int32_t>(kH) + next->size;
        block->next = next->next;
        next->next->prev = block;
    }
    BlockHeader* prev = block->prev;
    if (prev->size > 0) {
        Unlink(prev);
        prev->size += static_cast<std::int32_t>(kH) + block->size;
        prev->next = block->next;
        block->next->prev = prev;
        block = prev;
    }
    File(block);
    // Covers the header and the whole merged payload, including the headers that were absorbed.
    HeapPoison(block, kH + static_cast<std::size_t>(block->size));
}

void CMemPool::Deallocate(void* p) {
    if (!p) return;
    std::lock_guard<std::mutex> lock(m_Lock);
    DeallocateLocked(p);
}

void CMemPool::DeallocateCounted(void* p) {
    std::lock_guard<std::mutex> lock(m_Lock);
    ++m_ReleaseCalls;
    if (p) DeallocateLocked(p);
}

void CMemPool::DeallocateLocked(void* p) {
    BlockHeader* h = HeaderOf(p);
    if (h->releaseDelay != 0 && m_bDeferredRelease) {
        // Shares its word with fwd, which is unused because an allocated block is on no class
        // list. A delay of 2 set in frame 100 makes the block due in frame 102. Until then its
        // size stays negative, so neighbours do not merge with it.
        h->releaseFrame = static_cast<std::uint32_t>(gFrameNum + h->releaseDelay);
        // The hardware may still read the payload until the release; the
        // list (checked code) reads the header's link.
        HeapUnpoison(&h->deferredLink, sizeof h->deferredLink);
        h->deferredLink = m_Deferred.m_pHead;
        m_Deferred.m_pHead = h;
        ++m_Deferred.m_Count;
        h->releaseDelay = 0;
        return;
    }
    ReleaseBlock(h);
}

void CMemPool::ReleaseDeferredLocked(bool force) {
    const std::uint32_t now = gFrameNum;
    m_LastSweepFrame = now;
    void* prev = nullptr;
    void* node = m_Deferred.m_pHead;
    while (node) {
        BlockHeader* h = static_cast<BlockHeader*>(node);
        // The signed difference survives wrap-around of the frame counter: a block freed at
        // 0xFFFFFFFF with delay 2 is due at frame 1, and at frame 0 the difference is -1, so it
        // keeps waiting.
        std::int32_t due = static_cast<std::int32_t>(now - static_cast<std::uint32_t>(h->releaseFrame));
        if (force || due >= 0) {
            // The unlink has to precede ReleaseBlock, because File writes its class links over the
            // same two header words. prev stays as it is, since the node after it has changed.
            node = IntrusiveListUnlink(&m_Deferred, node, prev);
            ReleaseBlock(h);
        } else {
            prev = node;
            node = h->deferredLink;
        }
    }
}

void CMemPool::ReleaseDeferred(bool force) {
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_pRegionBase) ReleaseDeferredLocked(force);
}

// Blocks already queued stay on the list when this is switched off; later sweeps release them when
// due.
void CMemPool::EnableDeferredRelease(bool on) {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_bDeferredRelease = on;
}

// A value that is not a power of two, 0 included, changes nothing, so passing 0 just reads the
// current setting.
std::size_t CMemPool::SetBaseAlignment(std::size_t alignment) {
    std::lock_guard<std::mutex> lock(m_Lock);
    std::size_t old = m_BaseAlignment;
    if (IsPowerOfTwo(alignment)) m_BaseAlignment = alignment;
    return old;
}

// Values below kMinGranularity are stored and returned, but AllocateLocked rounds to 16
// regardless.
std::size_t CMemPool::SetGranularity(std::size_t granularity) {
    std::lock_guard<std::mutex> lock(m_Lock);
    std::size_t old = m_Granularity;
    if (IsPowerOfTwo(granularity)) m_Granularity = granularity;
    return old;
}

void CMemPool::SetBlockType(void* p, int delay) {
    if (!p) return;
    std::lock_guard<std::mutex> lock(m_Lock);
    // Only the low 8 bits are kept. MarkAllocated resets the delay to 0, so it has to be set again
    // for each new allocation.
    HeaderOf(p)->releaseDelay = static_cast<std::uint8_t>(delay);
}

// Needs no lock because base and size stay fixed once the pool is ready. The range includes
// headers and sentinels, so true does not mean that p is a payload address.
bool CMemPool::Contains(const void* p) const {
    if (!IsReady()) return false;
    std::uintptr_t a = Addr(p);
    return a >= Addr(m_pRegionBase) && a < Addr(m_pRegionBase) + m_RegionBytes;
}

// The size is negative while the block is allocated, hence the negation. Measuring from p leaves
// out an alignment gap: a payload of 256 bytes with p 64 bytes into it gives 192.
std::size_t CMemPool::UsableSize(const void* p) const {
    BlockHeader* h = HeaderOf(p);
    std::uintptr_t end = Addr(h) + kH + static_cast<std::uintptr_t>(-static_cast<std::int64_t>(h->size));
    return end - Addr(p);
}

CMemPool::Statistics CMemPool::GetStatistics() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    Statistics s{};
    s.regionBytes = static_cast<std::uint32_t>(m_RegionBytes);
    s.freeBytes = m_FreeBytes;
    s.usedBytes = m_UsedBytes;
    s.slackBytes = m_SlackBytes;
    s.allocatedBlocks = m_AllocatedBlocks;
    s.freeBlocks = m_FreeBlocks;
    s.deferredBlocks = m_Deferred.m_Count;
    s.allocationCalls = m_AllocationCalls;
    s.releaseCalls = m_ReleaseCalls;
    if (m_pRegionBase) {
        for (int c = m_ClassCount - 1; c >= 0; --c) {
            BlockHeader* sentinel = Sentinel(c);
            // Lists run from large to small, so the head alone represents its class.
            if (sentinel->fwd != sentinel && static_cast<std::uint32_t>(sentinel->fwd->size) > s.largestFreeBlock)
                s.largestFreeBlock = static_cast<std::uint32_t>(sentinel->fwd->size);
        }
    }
    return s;
}

bool CMemPool::CheckHeap() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_pRegionBase) return false;
    const std::uintptr_t base = Addr(m_pRegionBase);
    const BlockHeader* end = HeaderAt(base + m_RegionBytes - kH);
    if (end->size != -1 || end->headerSize != 0) return false;

    // Address order: the blocks tile the region from the last class sentinel
    // to the end sentinel, and no two free blocks touch.
    std::uint64_t freeBytes = 0, slack = 0;
    std::uint32_t freeBlocks = 0, allocated = 0;
    const BlockHeader* prev = Sentinel(m_ClassCount - 1);
    for (const BlockHeader* b = m_pFirstBlock; b != end; b = b->next) {
        if (b->prev != prev || b->headerSize != kH) return false;
        std::int64_t size = b->size;
        std::uint64_t payload = size > 0 ? static_cast<std::uint64_t>(size) : static_cast<std::uint64_t>(-size);
        // Requiring next to start exactly where this payload ends proves the tiling and also makes
        // the walk move to higher addresses.
        if (Addr(b) + kH + payload != Addr(b->next)) return false;
        if (size > 0) {
            if (prev != Sentinel(m_ClassCount - 1) && prev->size > 0) return false;
            freeBytes += payload;
            ++freeBlocks;
        } else {
            ++allocated;
            slack += b->slack;
        }
        prev = b;
    }
    if (end->prev != prev) return false;

    // Class lists: circular, sorted from the largest down, holding every
    // free block once.
    std::uint32_t listed = 0;
    for (int c = 0; c < m_ClassCount; ++c) {
        const BlockHeader* s = Sentinel(c);
        const BlockHeader* last = s;
        for (const BlockHeader* b = s->fwd; b != s; b = b->fwd) {
            if (b->bwd != last || b->size <= 0) return false;
            if (last != s && last->size < b->size) return false;
            // Also stops the walk if damaged links form a loop that never returns to the sentinel.
            if (++listed > freeBlocks) return false;
            last = b;
        }
        if (s->bwd != last) return false;
    }
    return listed == freeBlocks && freeBlocks == m_FreeBlocks && freeBytes == m_FreeBytes &&
           allocated == m_AllocatedBlocks && slack == m_SlackBytes &&
           std::uint64_t{m_FreeBytes} + m_UsedBytes == m_RegionBytes;
}

// --------------------------------------------------------------- front ends

bool InitMemory(std::size_t regionBytes) {
    static std::once_flag s_once;
    // Read before building, so the message below appears only when this call came too late to set
    // the size.
    bool builtBefore = CMemPoolGlobal::globalHeap.IsReady();
    BuildGlobalHeap(regionBytes);
    if (builtBefore && regionBytes != 0)
        kvoPrintf("InitMemory: the global heap was built before; its size stays\n");
    std::call_once(s_once, [] {
        SmallBlockAllocator::CreateSemaphore();
        SmallBlockAllocator::SelectFirstPageSet();
        MarkStackGuard();
    });
    return CMemPoolGlobal::globalHeap.IsReady();
}

void MarkStackGuard() {}

void* Malloc(std::size_t size) { return GlobalHeap().AllocateCounted(size, 0); }

void* MemAlign(std::size_t alignment, std::size_t size) {
    // The alignment goes into the allocation itself: the base alignment is
    // never changed, so an allocation on another thread cannot see it.
    if (alignment == 0) alignment = 1;
    // With 0 replaced by 1 the pool's base alignment is not consulted; payloads still start on 16
    // bytes because headers do.
    return GlobalHeap().AllocateCounted(size, alignment);
}

void Free(void* p) {
    if (!p) return;
    // Uses the heap directly instead of GlobalHeap(), since a pointer from Malloc means it was
    // built already.
    CMemPoolGlobal::globalHeap.DeallocateCounted(p);
}

// The block is never resized in place, so the old and new blocks exist together for a moment. The
// new one starts with no release delay, while the old one still honours its own when freed.
void* Realloc(void* p, std::size_t size) {
    if (!p) return Malloc(size);
    if (size == 0) {
        Free(p);
        return nullptr;
    }
    void* block = Malloc(size);
    if (!block) return nullptr;
    std::size_t old = CMemPoolGlobal::globalHeap.UsableSize(p);
    // The copy may read the old block's slack, freed just after.
    HeapUnpoison(p, old);
    std::memcpy(block, p, old < size ? old : size);
    Free(p);
    return block;
}

void* NewAligned(std::size_t size, std::size_t alignment) {
    if (!IsPowerOfTwo(alignment)) return nullptr;
    return ::operator new(size, std::align_val_t(alignment), std::nothrow);
}

void* NewArrayAligned(std::size_t size, std::size_t alignment) {
    if (!IsPowerOfTwo(alignment)) return nullptr;
    return ::operator new[](size, std::align_val_t(alignment), std::nothrow);
}

void* HeapOperatorNew(std::size_t size, std::size_t alignment) {
    if (!IsPowerOfTwo(alignment)) return nullptr;
    if (!CMemPoolGlobal::globalHeap.IsReady()) {
        if (size == 0) size = 1;
        if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
        // aligned_alloc expects a size that is a multiple of the alignment: 100 with 64 becomes
        // 128.
        return std::aligned_alloc(alignment, (size + alignment - 1) & ~(alignment - 1));
    }
    // Up to 16 the pool's default base alignment is enough; stricter requests carry their own.
    return alignment <= 16 ? Malloc(size) : MemAlign(alignment, size);
}

void* HeapOperatorNewOrStop(std::size_t size, std::size_t alignment) {
    void* p = HeapOperatorNew(size, alignment);
    if (!p) ReportOutOfMemory(size, alignment);
    return p;
}

void HeapOperatorDelete(void* p) {
    if (!p) return;
    // Contains is false while the heap is not ready, so blocks from the host's allocator reach
    // std::free whether they are deleted before or after the heap is built.
    if (CMemPoolGlobal::globalHeap.Contains(p))
        Free(p);
    else
        std::free(p);
}
