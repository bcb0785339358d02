/*
 * Serves small blocks from per-size free lists and carves pages when a list is empty. Alloc pops a
 * list or goes through AllocFromPages to CarvePage; OutlineFree pushes the block back, and pages
 * return to the heap only through ReleaseEmptyPages. Lists and pages are reached through the
 * current-set pointers, so selecting a set redirects later calls. A block freed after a switch
 * therefore joins the current set's list, even if the other set's page holds it.
 */
#include "foundation/SmallBlockAllocator.h"

#include "foundation/HeapPoison.h"
#include "foundation/MemPool.h"
#include "platform/kernel/Kernel.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kPageBlockBytes = sizeof(SmallBlockAllocator::Page) + SmallBlockAllocator::kPageSpace;
// A header of 32 bytes keeps the block space 16-aligned when the page itself is.
static_assert(sizeof(SmallBlockAllocator::Page) == 32);

std::uint8_t* Space(SmallBlockAllocator::Page* page) {
    return reinterpret_cast<std::uint8_t*>(page + 1);
}

// Rounds up to a multiple of 8, so 13 becomes 16; 0 becomes 8 because a free block must hold its
// link.
std::size_t RoundSize(std::size_t size) { return size == 0 ? 8 : (size + 7) & ~std::size_t{7}; }

// Takes the semaphore for the length of a call while the wait thread may
// use the allocator.
class SemaphoreScope {
public:
    // The flag is read once and remembered, so the destructor signals exactly when the constructor
    // waited, even if the flag changes during the call.
    SemaphoreScope() : m_bTaken(SmallBlockAllocator::m_bUseSemaphore.load() != 0) {
        if (m_bTaken) kvoWaitSema(SmallBlockAllocator::m_nSemaphore);
    }
    ~SemaphoreScope() {
        if (m_bTaken) kvoSignalSema(SmallBlockAllocator::m_nSemaphore);
    }
    SemaphoreScope(const SemaphoreScope&) = delete;
    SemaphoreScope& operator=(const SemaphoreScope&) = delete;

private:
    bool m_bTaken;
};

}  // namespace

void* SmallBlockAllocator::Alloc(std::size_t size) {
    SemaphoreScope scope;
    if (size > kMaxSmallSize) return Malloc(size);
    std::size_t r = RoundSize(size);
    // List i holds blocks of (i + 1) * 8 bytes: 24 bytes use index 2. The reference lets the pop
    // below update the array itself.
    FreeBlock*& head = ms_FreeList[r / 8 - 1];
    void* block;
    if (head) {
        block = head;
        head = head->next;
    } else {
        block = AllocFromPages(r);
        if (!block) return nullptr;
    }
    // Counts the rounded size, as OutlineFree subtracts it; blocks above kMaxSmallSize are not
    // counted.
    ms_CurrentAllocated += r;
    if (ms_CurrentAllocated > ms_PeakAllocated) ms_PeakAllocated = ms_CurrentAllocated;
    // Free blocks and uncarved space are marked for the sanitizer (this
    // file is built without its checks); the caller owns what it asked for.
    HeapUnpoison(block, size);
    return block;
}

void SmallBlockAllocator::OutlineFree(void* p, std::size_t size) {
    if (!p) return;
    SemaphoreScope scope;
    // The size alone decides between heap and list, so a wrong one would send the block to the
    // wrong place.
    if (size > kMaxSmallSize) {
        Free(p);
        return;
    }
    std::size_t r = RoundSize(size);
    ms_CurrentAllocated -= r;
    PushFree(p, r);
}

void SmallBlockAllocator::PushFree(void* p, std::size_t r) {
    FreeBlock* block = static_cast<FreeBlock*>(p);
    FreeBlock*& head = ms_FreeList[r / 8 - 1];
    block->next = head;
    head = block;
    // Poisoned after the link is written into the block's first bytes.
    HeapPoison(block, r);
}

void SmallBlockAllocator::CreateSemaphore() {
    // Emptying the lists forgets the blocks on them, so this belongs before any allocation. The
    // semaphore is created only once.
    std::fill(std::begin(ms_FirstFreeLists), std::end(ms_FirstFreeLists), nullptr);
    std::fill(std::begin(ms_SecondFreeLists), std::end(ms_SecondFreeLists), nullptr);
    if (m_nSemaphore < 0) m_nSemaphore = kvoCreateSema(1, 10);
}

// The page list and the free lists must change together, because AllocFromPages files leftovers in
// the current lists.
void SmallBlockAllocator::SelectFirstPageSet() {
    ms_pCurrentPages = &ms_FirstPages;
    ms_FreeList = ms_FirstFreeLists;
}

void SmallBlockAllocator::SelectSecondPageSet() {
    ms_pCurrentPages = &ms_SecondPages;
    ms_FreeList = ms_SecondFreeLists;
}

// Moves the cursor past pages with nothing left to carve.
void SmallBlockAllocator::AdvanceCursor() {
    PageList& list = *ms_pCurrentPages;
    // A null cursor restarts at the first page; if no page has space left, the cursor ends up null
    // again.
    Page* page = list.cursor ? list.cursor : list.first;
    while (page && page->remaining == 0) page = page->next;
    list.cursor = page;
}

void* SmallBlockAllocator::CarvePage(Page* page, std::size_t r) {
    std::size_t alignment = r >= 16 ? 16 : 8;
    std::uintptr_t cursor = reinterpret_cast<std::uintptr_t>(page->cursor);
    // With the cursor at offset 8 and r = 24, the block starts at 16: the gap is 8, need is 32,
    // and the skipped 8 bytes are filed below.
    std::uintptr_t a = (cursor + alignment - 1) & ~static_cast<std::uintptr_t>(alignment - 1);
    std::size_t gap = a - cursor;
    std::size_t need = gap + r;
    if (need > page->remaining) {
        // A page with 64 bytes or more left stays open, since a smaller request may still fit. A
        // rest of 40 bytes goes to the 40-byte list.
        if (page->remaining > 0 && page->remaining < 64) {
            // Too little for most requests: file the rest and close the page.
            PushFree(page->cursor, RoundSize(page->remaining));
            page->cursor += page->remaining;
            page->remaining = 0;
        }
        return nullptr;
    }
    page->remaining -= need;
    page->cursor += need;
    // The cursor stays a multiple of 8 from a 16-aligned start: the gap is
    // 0 or 8 bytes, and 8 bytes make a block of the 8-byte list.
    if (gap == 8) PushFree(reinterpret_cast<void*>(cursor), 8);
    return reinterpret_cast<void*>(a);
}

void* SmallBlockAllocator::AllocFromPages(std::size_t r) {
    PageList& list = *ms_pCurrentPages;
    bool passedFull = false;
    // A page that cannot fit this request is passed over but keeps its space; the cursor moves
    // only when some page has been used up.
    for (Page* page = list.cursor ? list.cursor : list.first; page; page = page->next) {
        if (void* block = CarvePage(page, r)) {
            if (passedFull) AdvanceCursor();
            return block;
        }
        if (page->remaining == 0) passedFull = true;
    }
    Page* page = static_cast<Page*>(MemAlign(16, kPageBlockBytes));
    if (!page) return nullptr;
    page->next = nullptr;
    page->prev = list.last;
    page->remaining = kPageSpace;
    page->cursor = Space(page);
    HeapPoison(page->cursor, kPageSpace);
    if (list.last)
        list.last->next = page;
    else
        list.first = page;
    list.last = page;
    if (!list.cursor || passedFull) AdvanceCursor();
    // Cannot fail: a new page starts 16-aligned, so there is no gap, and its space far exceeds the
    // largest small block.
    return CarvePage(page, r);
}

void SmallBlockAllocator::ReservePages(std::size_t bytes) {
    PageList& list = ms_SecondPages;
    // Counts only the pages added here, not space already free: 40000 bytes append two pages. If
    // the heap runs out, those already appended stay.
    for (std::size_t reserved = 0; reserved < bytes; reserved += kPageSpace) {
        Page* page = static_cast<Page*>(MemAlign(16, kPageBlockBytes));
        if (!page) break;
        page->next = nullptr;
        page->prev = list.last;
        page->remaining = kPageSpace;
        page->cursor = Space(page);
        HeapPoison(page->cursor, kPageSpace);
        if (list.last)
            list.last->next = page;
        else
            list.first = page;
        list.last = page;
    }
    // Repeats AdvanceCursor's walk because that works on the current set, which need not be the
    // second.
    Page* page = list.cursor ? list.cursor : list.first;
    while (page && page->remaining == 0) page = page->next;
    list.cursor = page;
}

void SmallBlockAllocator::ReleaseEmptyPages() {
    PageList& list = *ms_pCurrentPages;
    int count = CountPages();
    if (count == 0) return;

    // One map per page, a byte per 8-byte unit of its block space: 1 in use,
    // 0 free. Everything carved starts in use, the uncarved rest is free.
    struct Range {
        std::uintptr_t start, cursor;
        Page* page;
        std::uint8_t* map;
        bool unused;
    };
    constexpr std::size_t kUnits = kPageSpace / 8;
    // The scratch arrays come from the global heap, so taking them does not disturb the lists
    // being examined. If either is refused, the set stays as it was.
    Range* ranges = static_cast<Range*>(Malloc(count * sizeof(Range)));
    std::uint8_t* maps = static_cast<std::uint8_t*>(Malloc(count * kUnits));
    if (!ranges || !maps) {
        Free(ranges);
        Free(maps);
        return;
    }
    int n = 0;
    for (Page* page = list.first; page; page = page->next, ++n) {
        Range& range = ranges[n];
        range.start = reinterpret_cast<std::uintptr_t>(Space(page));
        range.cursor = reinterpret_cast<std::uintptr_t>(page->cursor);
        range.page = page;
        range.map = maps + n * kUnits;
        range.unused = false;
        std::size_t carved = (range.cursor - range.start) / 8;
        std::memset(range.map, 1, carved);
        std::memset(range.map + carved, 0, kUnits - carved);
    }
    // Sorted by address so that find can search by halves: the last page starting at or below the
    // pointer is the only candidate, and it counts only below that page's carve cursor.
    std::sort(ranges, ranges + count, [](const Range& a, const Range& b) { return a.start < b.start; });
    auto find = [&](const void* p) -> Range* {
        std::uintptr_t a = reinterpret_cast<std::uintptr_t>(p);
        Range* it = std::upper_bound(ranges, ranges + count, a,
                                     [](std::uintptr_t v, const Range& r) { return v < r.start; });
        if (it == ranges) return nullptr;
        --it;
        return a < it->cursor ? it : nullptr;
    };

    // Free blocks of the set's lists mark their units free; blocks of other
    // memory are left alone.
    for (int i = 0; i < kListCount; ++i) {
        for (FreeBlock* b = ms_FreeList[i]; b; b = b->next) {
            if (Range* range = find(b)) {
                std::size_t unit = (reinterpret_cast<std::uintptr_t>(b) - range->start) / 8;
                // A block on list i covers i + 1 units: a 24-byte block at offset 48 clears units
                // 6 to 8.
                std::memset(range->map + unit, 0, std::min<std::size_t>(i + 1, kUnits - unit));
            }
        }
    }
    int unusedCount = 0;
    for (int k = 0; k < count; ++k) {
        Range& range = ranges[k];
        // A page without a unit in use can go, including one never carved.
        range.unused = std::find(range.map, range.map + kUnits, 1) == range.map + kUnits;
        if (range.unused) ++unusedCount;
    }

    if (unusedCount == count) {
        for (Page* page = list.first; page;) {
            // Read before Free, which ends the page's life.
            Page* next = page->next;
            Free(page);
            page = next;
        }
        list = PageList{};
        std::fill(ms_FreeList, ms_FreeList + kListCount, nullptr);
    } else if (unusedCount > 0) {
        // Drop the free blocks that lie in unused pages from the lists, then
        // the pages themselves.
        for (int i = 0; i < kListCount; ++i) {
            // Walking by the address of the link removes a list's head and its inner blocks alike.
            // This must precede freeing the pages, since the links lie inside them.
            FreeBlock** link = &ms_FreeList[i];
            while (*link) {
                Range* range = find(*link);
                if (range && range->unused)
                    *link = (*link)->next;
                else
                    link = &(*link)->next;
            }
        }
        for (int k = 0; k < count; ++k) {
            if (!ranges[k].unused) continue;
            Page* page = ranges[k].page;
            if (page->prev)
                page->prev->next = page->next;
            else
                list.first = page->next;
            if (page->next)
                page->next->prev = page->prev;
            else
                list.last = page->prev;
            // If the next page is unused too, its own turn moves the cursor on again.
            if (list.cursor == page) list.cursor = page->next;
            Free(page);
        }
        AdvanceCursor();
    }
    Free(maps);
    Free(ranges);
}

int SmallBlockAllocator::CountPages() {
    int count = 0;
    for (Page* page = ms_pCurrentPages->first; page; page = page->next) ++count;
    return count;
}

int SmallBlockAllocator::CountFreeBlocks(std::size_t blockSize) {
    // Other sizes have no list of their own, and 0 or a size above the maximum would index outside
    // the array.
    if (blockSize == 0 || blockSize > kMaxSmallSize || blockSize % 8 != 0) return 0;
    int count = 0;
    for (FreeBlock* b = ms_FreeList[blockSize / 8 - 1]; b; b = b->next) ++count;
    return count;
}
