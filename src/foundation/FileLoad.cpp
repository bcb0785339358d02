/*
 * Loads whole pack files, either waiting for the read or returning a handle that LoadFileAsyncPoll
 * turns into a simple state. The waiting loads that return a block, and the two queries Exists and
 * GetFileSize, try the override list before the pack; the other loads go straight to the pack.
 * Each load takes its size from CheckedFileSize before it allocates or reads, and queues the read
 * through QueueWholeFile.
 */
#include "foundation/FileLoad.h"

#include "foundation/MemPool.h"
#include "foundation/PackFile.h"
#include "foundation/SmallBlockAllocator.h"
#include "platform/kernel/Kernel.h"

#include <cstring>
#include <list>
#include <string>

namespace {

// Tries while the read queue is full before a load gives up.
constexpr int kQueueFullTries = 20000;

struct FileOverride {
    // Compared with the part of a requested name after its last slash, so an entry matches only
    // when stored without a directory.
    std::string name;
    void* data;
    std::uint32_t size;
};

// While this is false FindOverride returns before touching the list, so the list is not even
// created.
bool s_OverrideEnabled = false;
// Made on first use and never deleted, so no destructor runs for it at exit.
std::list<FileOverride, SmallBlockAllocTemplate<FileOverride>>& Overrides() {
    static auto* list = new std::list<FileOverride, SmallBlockAllocTemplate<FileOverride>>;
    return *list;
}

bool EqualNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = (*a >= 'A' && *a <= 'Z') ? char(*a - 'A' + 'a') : *a;
        char y = (*b >= 'A' && *b <= 'Z') ? char(*b - 'A' + 'a') : *b;
        if (x != y) return false;
    }
    // Both strings must end together: "ab" against "abc" leaves the loop with no difference found
    // and is still unequal.
    return *a == *b;
}

const FileOverride* FindOverride(const char* name) {
    if (!s_OverrideEnabled || !name) return nullptr;
    const char* slash = std::strrchr(name, '/');
    const char* part = slash ? slash + 1 : name;
    for (const FileOverride& f : Overrides())
        if (EqualNoCase(f.name.c_str(), part)) return &f;
    return nullptr;
}

// Sizes already on a multiple stay as they are: 64 gives 64, 65 gives 128, 0 gives 0.
std::uint32_t RoundUp64(std::uint32_t size) { return (size + 63u) & ~63u; }

// A block for size bytes; an empty file gets 64 zero bytes, so that a
// reader that looks before testing the size finds nothing.
void* NewBlock(std::uint32_t size) {
    void* block = MemAlign(64, size ? RoundUp64(size) : 64);
    if (block && !size) std::memset(block, 0, 64);
    return block;
}

// The pack size of the name; 0 (with a debug line) when the directory
// claims more than the pack can hold, so that nothing is allocated for it.
std::uint32_t CheckedFileSize(const char* name) {
    if (!name) return 0;
    std::uint32_t bytes = PackGetFileSize(name, 1);
    if (bytes > PackLargestFileSize()) {
        kvoPrintf("LoadFile: %s claims %u bytes, more than the pack holds\n", name, bytes);
        return 0;
    }
    return bytes;
}

// Queues the whole file, again while the queue is full.
int QueueWholeFile(const char* name, void* destination) {
    // Starting from the full code lets the loop run its first try. Any other answer, a handle or
    // another error, ends it at once; if the queue stays full for all tries, the full code itself
    // is returned.
    int handle = PACK_QUEUE_FULL;
    for (int t = 0; t < kQueueFullTries && handle == PACK_QUEUE_FULL; ++t) {
        handle = PackReadFileAsync(name, destination);
        if (handle == PACK_QUEUE_FULL) kvoDelayThread(50);
    }
    return handle;
}

// Reads the whole file into destination and waits; true when it arrived.
bool ReadWholeFile(const char* name, void* destination) {
    int handle = QueueWholeFile(name, destination);
    if (handle < 0) {
        kvoPrintf("LoadFile: %s cannot be read (%d)\n", name, handle);
        return false;
    }
    PackWaitAll(0);
    // -1 means the read is still running, so the loop ends on 0 or on a failure code.
    int rc;
    while ((rc = PackPollRead(handle, nullptr)) == -1) kvoDelayThread(50);
    if (rc != 0) kvoPrintf("LoadFile: reading %s failed (%d)\n", name, rc);
    return rc == 0;
}

}  // namespace

void* LoadFile_func(const char* tag, const char* name) {
    std::uint32_t size = 0;
    return LoadFile_func(tag, name, &size);
}

void* LoadFile_func(const char*, const char* name, std::uint32_t* size) {
    // Cleared first, so that each empty block returned below goes with a size of 0.
    if (size) *size = 0;
    if (const FileOverride* f = FindOverride(name)) {
        if (size) *size = f->size;
        return f->data;
    }
    std::uint32_t bytes = CheckedFileSize(name);
    void* block = NewBlock(bytes);
    if (!block) {
        // Never null: the callers test the size, not the block.
        kvoPrintf("LoadFile: no memory for the %u bytes of %s\n", bytes, name);
        // A large request can fail where these 64 bytes still fit.
        return NewBlock(0);
    }
    // A null name and a refused size also end here, with the zeroed block that NewBlock made for
    // size 0.
    if (bytes == 0) return block;
    if (!ReadWholeFile(name, block)) {
        // Never hand out a block of unread bytes: an empty one instead.
        Free(block);
        return NewBlock(0);
    }
    if (size) *size = bytes;
    return block;
}

// Fills the buffer with the unrounded file size, so the caller must have room for that many bytes.
// A failed read returns 0, and the buffer's contents then mean nothing.
std::uint32_t LoadFile_func(const char*, const char* name, void* buffer) {
    std::uint32_t bytes = CheckedFileSize(name);
    if (bytes == 0 || !buffer) return 0;
    return ReadWholeFile(name, buffer) ? bytes : 0;
}

int LoadFileAsyncStart(const char*, const char* name, std::uint32_t* size, void** buffer, bool allocate) {
    const bool found = name && PackFindFile(name);
    const std::uint32_t claimed = found ? PackGetFileSize(name, 1) : 0;
    const std::uint32_t bytes = found ? CheckedFileSize(name) : 0;
    if (size) *size = RoundUp64(bytes);
    // The two sizes differ only when CheckedFileSize refused the claim. A file that is really
    // empty has 0 in both and goes on to be queued.
    if (!found || bytes != claimed) {
        if (allocate && buffer) *buffer = NewBlock(0);
        return found ? PACK_BAD_SIZE : PACK_NOT_FOUND;
    }
    void* destination = buffer ? *buffer : nullptr;
    if (allocate) {
        destination = NewBlock(bytes);
        if (buffer) *buffer = destination;
        if (!destination) return LOAD_NO_MEMORY;
    }
    int handle = destination ? QueueWholeFile(name, destination) : PACK_BAD_ALIGNMENT;
    if (handle < 0 && allocate) {
        // No read was queued into the block, so it can be released here; the null stored next
        // keeps the caller from freeing it again.
        Free(destination);
        if (buffer) *buffer = nullptr;
    }
    return handle;
}

int LoadFileAsyncPoll(int handle, std::uint32_t* result) {
    std::uint32_t arrived = 0;
    int rc = PackPollRead(handle, &arrived);
    // Codes below -1 are failures, for which the byte count is reported as 0; a running read
    // reports what has arrived.
    if (result) *result = rc < -1 ? 0 : arrived;
    if (rc == -1) return 0;
    return rc == 0 ? 1 : -1;
}

int Exists(const char* name) {
    if (!name || !*name) return 0;
    std::string n = name;
    std::size_t len = n.size();
    // The length test comes first because len - 4 would wrap for shorter names. Changing one
    // letter is enough, and its case is kept: "menu.XML" becomes "menu.CML".
    if (len >= 4 && n[len - 4] == '.' && (n[len - 3] == 'x' || n[len - 3] == 'X') &&
        (n[len - 2] == 'm' || n[len - 2] == 'M') && (n[len - 1] == 'l' || n[len - 1] == 'L'))
        n[len - 3] = n[len - 3] == 'X' ? 'C' : 'c';
    if (FindOverride(n.c_str())) return 1;
    return PackFindFile(n.c_str()) != 0 ? 1 : 0;
}

std::uint32_t GetFileSize(const char* name) {
    if (const FileOverride* f = FindOverride(name)) return f->size;
    // This is the directory's own figure, without the limit that CheckedFileSize applies to loads.
    return name ? PackGetFileSize(name, 1) : 0;
}

void CopyFileNamePart(const char* path, char* out, std::size_t outSize) {
    if (!path || !out || outSize == 0) return;
    const char* part = path;
    for (const char* c = path; *c; ++c)
        if (*c == '\\' || *c == '/') part = c + 1;
    // A path that ends in a separator leaves out untouched, without even a NUL, so the caller must
    // preset it.
    if (!*part) return;
    std::size_t n = std::strlen(part);
    // One byte is kept for the NUL: "stadium.cml" with an outSize of 8 copies 7 characters,
    // "stadium".
    if (n >= outSize) n = outSize - 1;
    std::memcpy(out, part, n);
    out[n] = 0;
}

bool IsFileOverrideEnabled() { return s_OverrideEnabled; }
