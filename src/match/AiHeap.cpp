/*
 * Manages a fixed memory area in 16-byte granules, and separately a pool of equal-sized slots. The
 * heap keeps its block records outside the area, linked in address order: Alloc takes the first
 * free block that fits and splits it, Free merges a block with its free neighbours. A bitmap of
 * free starts speeds up the search, and a table with one entry per kilobyte leads Free from an
 * address to its record. SlotPool hands out slots from a stack and can add blocks of them when it
 * runs dry.
 */
#include "match/AiHeap.h"

#include "foundation/HeapPoison.h"
#include "foundation/MemPool.h"

#include "platform/kernel/Kernel.h"

#include <cstring>
#include <new>

AiHeap* AiHeap::ms_pInstance = nullptr;

std::uint32_t AiHeap::GetAreaSize()
{
    return kAreaSize;
}

AiHeap* AiHeap::Create(void* area, std::uint32_t size)
{
    ms_pInstance = new AiHeap(area, size);
    return ms_pInstance;
}

void AiHeap::Destroy()
{
    if (ms_pInstance == nullptr) {
        return;
    }
    // Reset comes first so that the area is unpoisoned and all records are returned before the
    // object goes.
    ms_pInstance->Reset();
    delete ms_pInstance;
    ms_pInstance = nullptr;
}

AiHeap::AiHeap(void* area, std::uint32_t size)
{
    if (size > kMaxAreaSize) {
        kvoPrintf("AiHeap: area of %u bytes cut to %u\n", size, kMaxAreaSize);
        size = kMaxAreaSize;
    }
    m_base = static_cast<std::uint8_t*>(area);
    m_size = size;
    m_head = kNone;
    m_cursor = kNone;
    m_topUsed = kNone;

    for (int i = 0; i < kRecordCount; ++i) {
        m_recordStore[i] = BlockRecord{kNone, kNone, 0, 0};
        m_records[i] = &m_recordStore[i];
        m_freeRecords[i] = static_cast<std::uint16_t>(i);
    }
    // The free records form a stack, and m_freeTop is the index of its top entry, so -1 means
    // empty.
    m_freeTop = kRecordCount - 1;

    // The extra entry covers a last, partly filled page: 5000 bytes give 4 + 1 entries, and byte
    // 4999 falls in entry 4.
    m_pageCount = static_cast<int>(size >> 10) + 1;
    m_pages = new PageEntry[m_pageCount];
    for (int i = 0; i < m_pageCount; ++i) {
        m_pages[i] = PageEntry{kNone, 0};
    }

    // With no area or less than one granule there is no block and the cursor stays at kNone, so
    // every Alloc fails in an orderly way.
    if (m_base == nullptr || (size >> 4) == 0) {
        return;  // nothing to hand out
    }
    // The heap starts as one free block that spans all whole granules.
    const std::uint16_t first = TakeRecord();
    BlockRecord& r = Rec(first);
    r.offset = 0;
    r.sizeAndUsed = static_cast<std::uint16_t>(size >> 4);
    m_head = first;
    m_cursor = first;
    EnterInPageTable(first);
    MarkFree(first);
    // Free space is marked for the sanitizer build (HeapPoison.h).
    HeapPoison(m_base, m_size);
}

AiHeap::~AiHeap()
{
    if (m_base != nullptr) {
        HeapUnpoison(m_base, m_size);
    }
    delete[] m_pages;
}

std::uint16_t AiHeap::TakeRecord()
{
    if (m_freeTop < 0) {
        return kNone;
    }
    return m_freeRecords[m_freeTop--];
}

void AiHeap::GiveRecord(std::uint16_t index)
{
    m_freeRecords[++m_freeTop] = index;
}

// Sets the block's bit in the map and notes its record at the same offset. An entry of
// m_freeBlockAt means something only while its bit is set, which is why UnmarkFree leaves it
// alone.
void AiHeap::MarkFree(std::uint16_t index)
{
    const std::uint32_t offset = Rec(index).offset;
    m_freeStarts[offset >> 6] |= std::uint64_t{1} << (offset & 63u);
    m_freeBlockAt[offset] = index;
}

void AiHeap::UnmarkFree(std::uint16_t offset)
{
    m_freeStarts[offset >> 6] &= ~(std::uint64_t{1} << (offset & 63u));
}

std::uint32_t AiHeap::NextFreeStart(std::uint32_t offset) const
{
    const std::uint32_t words = ((m_size >> 4) + 63u) >> 6;
    std::uint32_t w = offset >> 6;
    if (w >= words) {
        return kNone;
    }
    // Masks off the starts below the offset. For offset 70 this is word 1 with its lowest 6 bits
    // cleared; if bit 12 is then the first one set, the result is 64 + 12 = 76.
    std::uint64_t bits = m_freeStarts[w] & (~std::uint64_t{0} << (offset & 63u));
    while (bits == 0) {
        if (++w >= words) {
            return kNone;
        }
        bits = m_freeStarts[w];
    }
    return (w << 6) + static_cast<std::uint32_t>(__builtin_ctzll(bits));
}

// Each page entry keeps the lowest block start entered for that page, so Free can begin there and
// walk forward.
void AiHeap::EnterInPageTable(std::uint16_t index)
{
    const std::uint32_t start = Rec(index).offset * kGranule;
    PageEntry& e = m_pages[start >> 10];
    const std::uint16_t within = static_cast<std::uint16_t>(start & (kPageSize - 1));
    if (e.block == kNone || e.pageOffset > within) {
        e.block = index;
        e.pageOffset = within;
    }
}

void* AiHeap::Alloc(std::uint32_t bytes)
{
    // A zero request still takes one granule: a block of size 0 would share
    // its address with the next block and Free could not tell them apart.
    if (bytes == 0) {
        bytes = 1;
    }
    if (bytes > kMaxAreaSize) {
        kvoPrintf("AiHeap: request of %u bytes cannot be met\n", bytes);
        return nullptr;
    }
    // Rounds up to whole granules: 20 bytes become 32.
    const std::uint32_t request = (bytes + 15) & ~15u;

    // The first free block from the cursor on that is large enough.
    std::uint16_t index = kNone;
    // The cursor stands on the lowest free block, so this search misses none and takes the first
    // fit by address.
    for (std::uint32_t at = m_cursor != kNone ? NextFreeStart(Rec(m_cursor).offset) : kNone; at != kNone;
         at = NextFreeStart(at + 1)) {
        const std::uint16_t candidate = m_freeBlockAt[at];
        const std::uint32_t blockBytes = Rec(candidate).SizeGranules() * kGranule;
        if (request < blockBytes) {
            // Splitting needs a spare record. Without one the request fails, even though the block
            // itself is large enough.
            if (!Split(candidate, request)) {
                kvoPrintf("AiHeap: out of block records (%u bytes)\n", bytes);
                return nullptr;
            }
            index = candidate;
            break;
        }
        if (request == blockBytes) {
            index = candidate;
            break;
        }
    }
    if (index == kNone) {
        kvoPrintf("AiHeap: exhausted, no free block of %u bytes\n", request);
        return nullptr;
    }

    BlockRecord& r = Rec(index);
    // The top bit of sizeAndUsed is the used flag; the lower 15 bits hold the size in granules.
    r.sizeAndUsed |= 0x8000u;
    UnmarkFree(r.offset);
    if (m_topUsed == kNone || Rec(m_topUsed).offset < r.offset) {
        m_topUsed = index;
    }
    EnterInPageTable(index);
    // An exact fit can use up the cursor's own block, so the cursor moves on to the next free one,
    // or to kNone if the heap is full.
    if (m_cursor != kNone && Rec(m_cursor).IsUsed()) {
        std::uint16_t c = m_cursor;
        while (c != kNone && Rec(c).IsUsed()) {
            c = Rec(c).next;
        }
        m_cursor = c;
    }
    std::uint8_t* block = m_base + static_cast<std::uint32_t>(r.offset) * kGranule;
    // Only the bytes asked for are opened, so in the sanitizer build a touch of the rounding tail
    // is still caught.
    HeapUnpoison(block, bytes);
    return block;
}

// Cuts the block down to the given size, which must be a smaller multiple of the granule, and puts
// the rest behind it as a new free block. Cutting 32 bytes from a block of 10 granules at offset 4
// leaves 2 granules there and 8 at offset 6.
bool AiHeap::Split(std::uint16_t index, std::uint32_t bytes)
{
    const std::uint16_t rest = TakeRecord();
    if (rest == kNone) {
        return false;
    }
    BlockRecord& r = Rec(index);
    const std::uint32_t granules = bytes / kGranule;
    const std::uint32_t oldSize = r.SizeGranules();
    r.sizeAndUsed = static_cast<std::uint16_t>((r.sizeAndUsed & 0x8000u) | granules);

    BlockRecord& q = Rec(rest);
    q.sizeAndUsed = static_cast<std::uint16_t>(oldSize - granules);
    q.offset = static_cast<std::uint16_t>(r.offset + granules);
    q.prev = index;
    q.next = r.next;
    if (r.next != kNone) {
        Rec(r.next).prev = rest;
    }
    r.next = rest;
    // The front part is about to be used, so the rest becomes the lowest free block.
    if (m_cursor == index) {
        m_cursor = rest;
    }
    if (!q.IsUsed()) {
        MarkFree(rest);
    }
    return true;
}

void AiHeap::Free(void* pointer)
{
    if (pointer == nullptr) {
        return;
    }
    const std::uint8_t* p = static_cast<const std::uint8_t*>(pointer);
    if (m_base == nullptr || p < m_base || p >= m_base + m_size) {
        kvoPrintf("AiHeap: free of a pointer outside the heap\n");
        return;
    }
    const std::uint32_t d = static_cast<std::uint32_t>(p - m_base);
    const PageEntry& e = m_pages[d >> 10];
    std::uint16_t index = kNone;
    if (e.block != kNone) {
        // The address lies before the first block entered for its page, so only the block just
        // ahead of that one can match.
        if ((d & (kPageSize - 1)) < e.pageOffset) {
            index = Rec(e.block).prev;
            // The address must be the exact start of a block; a pointer into the middle of one is
            // refused.
            if (index != kNone && Rec(index).offset * kGranule != d) {
                index = kNone;
            }
        } else {
            index = e.block;
            while (index != kNone && Rec(index).offset * kGranule < d) {
                index = Rec(index).next;
            }
            if (index != kNone && Rec(index).offset * kGranule != d) {
                index = kNone;
            }
        }
    }
    if (index == kNone || !Rec(index).IsUsed()) {
        kvoPrintf("AiHeap: free of a pointer that is not an allocated block\n");
        return;
    }

    BlockRecord& r = Rec(index);
    HeapPoison(m_base + static_cast<std::uint32_t>(r.offset) * kGranule, r.SizeGranules() * kGranule);
    r.sizeAndUsed &= 0x7fffu;
    MarkFree(index);
    if (m_cursor == kNone || r.offset < Rec(m_cursor).offset) {
        m_cursor = index;
    }
    // The highest used block is being freed, so the search goes back to the nearest one still in
    // use.
    if (m_topUsed == index) {
        std::uint16_t t = r.prev;
        while (t != kNone && !Rec(t).IsUsed()) {
            t = Rec(t).prev;
        }
        m_topUsed = t;
    }
    // The following block is merged first: merging into the previous one gives this block's record
    // away, and its links could not be used afterwards.
    if (r.next != kNone && !Rec(r.next).IsUsed()) {
        Merge(index, r.next);
    }
    if (r.prev != kNone && !Rec(r.prev).IsUsed()) {
        Merge(r.prev, index);
    }
}

// Joins second, the direct successor, into first and returns its record. Everything that may still
// refer to second, namely the cursor, the free map, the page table and the neighbour's link, has
// to be redirected before that record is cleared.
void AiHeap::Merge(std::uint16_t first, std::uint16_t second)
{
    if (m_cursor == second) {
        m_cursor = first;
    }
    BlockRecord& a = Rec(first);
    BlockRecord& b = Rec(second);
    if (!b.IsUsed()) {
        UnmarkFree(b.offset);
    }

    const std::uint32_t start = b.offset * kGranule;
    PageEntry& e = m_pages[start >> 10];
    // If second was the page's entry, the next block on the same page takes over, or else the
    // previous one. With neither on that page the entry becomes empty.
    if (e.block == second && e.pageOffset == (start & (kPageSize - 1))) {
        const std::uint32_t page = start >> 10;
        if (b.next != kNone && ((Rec(b.next).offset * kGranule) >> 10) == page) {
            e.block = b.next;
            e.pageOffset = static_cast<std::uint16_t>((Rec(b.next).offset * kGranule) & (kPageSize - 1));
        } else if (b.prev != kNone && ((Rec(b.prev).offset * kGranule) >> 10) == page) {
            e.block = b.prev;
            e.pageOffset = static_cast<std::uint16_t>((Rec(b.prev).offset * kGranule) & (kPageSize - 1));
        } else {
            e.block = kNone;
            e.pageOffset = 0;
        }
    }

    a.sizeAndUsed = static_cast<std::uint16_t>((a.sizeAndUsed & 0x8000u) | (a.SizeGranules() + b.SizeGranules()));
    a.next = b.next;
    if (b.next != kNone) {
        Rec(b.next).prev = first;
    }
    b = BlockRecord{kNone, kNone, 0, 0};
    GiveRecord(second);
}

void AiHeap::Reset()
{
    if (m_head != kNone) {
        // Every next link is read before its record is cleared, and the head goes last because the
        // walk starts from it.
        std::uint16_t index = Rec(m_head).next;
        while (index != kNone) {
            const std::uint16_t next = Rec(index).next;
            Rec(index) = BlockRecord{kNone, kNone, 0, 0};
            GiveRecord(index);
            index = next;
        }
        Rec(m_head) = BlockRecord{kNone, kNone, 0, 0};
        GiveRecord(m_head);
    }
    m_head = kNone;
    m_cursor = kNone;
    m_topUsed = kNone;
    if (m_base != nullptr) {
        HeapUnpoison(m_base, m_size);  // the area goes back to its owner usable
    }
    // With no base, Free refuses every pointer and the destructor does not unpoison the area
    // again.
    m_base = nullptr;
    for (int i = 0; i < m_pageCount; ++i) {
        m_pages[i] = PageEntry{kNone, 0};
    }
    for (std::uint64_t& word : m_freeStarts) {
        word = 0;
    }
}

namespace {

// A block a pool added: the link, then the slots on a 16-byte boundary.
constexpr std::size_t kSlotBlockHeader = 16;

}  // namespace

// Sets the pool up afresh and drops whatever it held before. With storage in first, the slots come
// from there at the given stride, and growBy says how many to add when they run out, 0 for none.
// Without storage the pool allocates its own and grows by capacity each time.
bool SlotPool::Init(int capacity, int stride, void* first, int growBy)
{
    Release();
    if (capacity <= 0 || stride <= 0) {
        return false;
    }
    m_growBy = growBy > 0 ? growBy : 0;
    // Slots in added blocks are spaced in multiples of 16: a stride of 20 becomes 32.
    m_growStride = (static_cast<std::size_t>(stride) + 15u) & ~static_cast<std::size_t>(15u);
    if (first == nullptr) {
        m_growBy = capacity;
        return Grow();
    }
    m_slots = static_cast<void**>(Malloc(sizeof(void*) * static_cast<std::size_t>(capacity)));
    if (m_slots == nullptr) {
        return false;
    }
    m_capacity = capacity;
    StackSlots(static_cast<std::uint8_t*>(first), capacity, static_cast<std::size_t>(stride));
    return true;
}

void SlotPool::StackSlots(std::uint8_t* first, int count, std::size_t stride)
{
    // The slots come off in storage order.
    for (int i = count; i-- > 0;) {
        // The last slot is pushed first: of three slots, 2, 1 and 0 go on the stack, and Take
        // returns slot 0 first.
        m_slots[m_count++] = first + static_cast<std::size_t>(i) * stride;
    }
}

bool SlotPool::Grow()
{
    if (m_growBy <= 0) {
        return false;
    }
    const int capacity = m_capacity + m_growBy;
    void** slots = static_cast<void**>(Malloc(sizeof(void*) * static_cast<std::size_t>(capacity)));
    std::uint8_t* block =
        static_cast<std::uint8_t*>(Malloc(kSlotBlockHeader + m_growStride * static_cast<std::size_t>(m_growBy)));
    // Both allocations must succeed before the pool changes, so a failed growth leaves it as it
    // was.
    if (slots == nullptr || block == nullptr) {
        Free(slots);
        Free(block);
        return false;
    }
    if (m_slots != nullptr) {
        std::memcpy(slots, m_slots, sizeof(void*) * static_cast<std::size_t>(m_count));
        Free(m_slots);
    }
    m_slots = slots;
    m_capacity = capacity;
    // The start of each added block holds the address of the block added before it; Release
    // follows this chain.
    std::memcpy(block, &m_ownedBlocks, sizeof(void*));
    m_ownedBlocks = block;
    StackSlots(block + kSlotBlockHeader, m_growBy, m_growStride);
    return true;
}

void* SlotPool::Take()
{
    if (m_count <= 0 && !Grow()) {
        // A pool of fixed size runs out silently; the message is for pools that were meant to
        // grow.
        if (m_growBy > 0) {
            kvoPrintf("SlotPool: no slot left and no room to add %d more\n", m_growBy);
        }
        return nullptr;  // exhausted
    }
    --m_count;
    return m_slots[m_count];
}

// Returns the number of free slots after the call. The slot must have come from Take and be given
// back once.
int SlotPool::Give(void* slot)
{
    if (slot == nullptr) {
        return m_count;
    }
    if (m_count >= m_capacity) {
        kvoPrintf("SlotPool: slot given back to a full pool\n");
        return m_count;
    }
    m_slots[m_count] = slot;
    ++m_count;
    return m_count;
}

// Frees the stack and the blocks the pool added, so slots still in use from those blocks become
// invalid. Storage passed to Init stays with its owner.
void SlotPool::Release()
{
    Free(m_slots);
    m_slots = nullptr;
    while (m_ownedBlocks != nullptr) {
        void* next = nullptr;
        // The link lies inside the block, so it is read before the block is freed.
        std::memcpy(&next, m_ownedBlocks, sizeof(void*));
        Free(m_ownedBlocks);
        m_ownedBlocks = next;
    }
    m_capacity = 0;
    m_count = 0;
    m_growBy = 0;
    m_growStride = 0;
}

// Walks the whole list in address order, free blocks included; after Reset there is no head and
// the count is 0.
int AiHeap::CountUsedBlocks() const
{
    int n = 0;
    for (std::uint16_t i = GetHead(); i != kNone; i = GetRecord(i).next) {
        if (GetRecord(i).IsUsed()) {
            ++n;
        }
    }
    return n;
}
