/*
 * Loads a resource table and its data file, and hands resources out while the data is still being
 * read. LoadImpl builds a ChunkTable whose running end offsets tell DispatchAvailable which
 * entries have arrived in full; each of those goes through DispatchChunk to its handler, in table
 * order. Handlers must therefore be registered before the load, since an entry is offered once and
 * not again.
 */
#include "foundation/ChunkFile.h"

#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "platform/kernel/Kernel.h"
#include "tools/common/DataFormats.h"

#include <cstring>
#include <string>

namespace {
namespace F = DataFormat::Chunk;

std::uint32_t Get32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
}  // namespace

const char* ChunkEntry::Name() const { return reinterpret_cast<const char*>(m_Bytes + F::kNameOffset); }
std::uint32_t ChunkEntry::Size() const { return Get32(m_Bytes + F::kSizeOffset); }
std::uint32_t ChunkEntry::Tag() const { return Get32(m_Bytes + F::kTagOffset); }

std::vector<ChunkFile::Handler>& ChunkFile::Handlers() {
    // Made at first use and never deleted, so handlers can be registered from static constructors
    // in any order.
    static auto* handlers = new std::vector<Handler>;
    return *handlers;
}

void ChunkFile::RegisterHandler(std::uint32_t tag, ChunkHandler handler) { Handlers().push_back({handler, tag}); }

void ChunkFile::DispatchChunk(const ChunkEntry& entry, const void* data, const char* folder) {
    for (const Handler& h : Handlers())
        if (h.tag == entry.Tag()) {
            // A null handler still claims its tag: the entry is passed over and later handlers are
            // not tried.
            if (h.function) h.function(data, entry, entry.Size(), folder);
            return;
        }
}

void* ChunkFile::Load(const char* name) { return LoadImpl(name, "chunks/"); }

ChunkTable::ChunkTable(const void* table, std::uint32_t size) {
    // The entries: up to the end entry, or to the last whole entry of the
    // table; one whose name is not terminated ends the table too.
    const auto* bytes = static_cast<const std::uint8_t*>(table);
    // 64 bits wide so that the sum of 32-bit sizes does not wrap. Sizes 100 and 50 give the ends
    // 100 and 150, and DispatchAvailable finds the second start as 150 - 50 = 100.
    std::uint64_t offset = 0;
    for (std::uint32_t at = 0; bytes && at + F::kEntrySize <= size; at += F::kEntrySize) {
        const std::uint8_t* e = bytes + at;
        if (e[F::kNameOffset] == 0) break;
        if (!std::memchr(e + F::kNameOffset, 0, F::kNameSize)) {
            kvoPrintf("ChunkFile: entry %zu has no name end\n", m_Entries.size());
            break;
        }
        offset += Get32(e + F::kSizeOffset);
        m_Entries.push_back(e);
        m_Ends.push_back(offset);
    }
}

std::size_t ChunkFile::DispatchAvailable(const ChunkTable& table, const void* data, std::uint64_t available,
                                         const char* folder, std::size_t next) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (; next < table.Count() && table.End(next) <= available; ++next) {
        ChunkEntry entry = table.Entry(next);
        DispatchChunk(entry, bytes + (table.End(next) - entry.Size()), folder);
    }
    return next;
}

void* ChunkFile::LoadImpl(const char* name, const char* folder) {
    std::string base = std::string(folder ? folder : "") + (name ? name : "");
    std::uint32_t tableSize = 0;
    auto* tableBlock = static_cast<std::uint8_t*>(LoadFile_func(nullptr, (base + ".cft").c_str(), &tableSize));
    if (tableSize == 0) kvoPrintf("ChunkFile: cannot read %s.cft\n", base.c_str());
    // An unreadable table gives no entries, but the data is still loaded and returned.
    ChunkTable table(tableBlock, tableSize);

    std::string dataName = base + ".cnk";
    std::uint32_t dataSize = GetFileSize(dataName.c_str());
    std::uint32_t rounded = 0;
    void* data = nullptr;
    int handle = LoadFileAsyncStart(nullptr, dataName.c_str(), &rounded, &data, true);
    if (handle < 0 && table.Count() != 0) kvoPrintf("ChunkFile: cannot read %s\n", dataName.c_str());
    if (handle >= 0) {
        std::size_t next = 0;
        int rc;
        for (;;) {
            std::uint32_t arrived = 0;
            rc = LoadFileAsyncPoll(handle, &arrived);
            if (rc != 0) break;
            next = DispatchAvailable(table, data, arrived, folder, next);
            kvoDelayThread(20);
        }
        if (rc == 1) {
            // Catches what arrived since the last poll, measured against the file's own size.
            next = DispatchAvailable(table, data, dataSize, folder, next);
            if (next < table.Count())
                kvoPrintf("ChunkFile: %s: %zu entries reach past its %u bytes\n", dataName.c_str(),
                          table.Count() - next, dataSize);
        } else {
            // Resources handed out before the failure stay handed out, and the block is still
            // returned.
            kvoPrintf("ChunkFile: reading %s failed\n", dataName.c_str());
        }
    }
    // The entries point into this block, so it goes only after the last dispatch, and a handler
    // must not keep the entry it was given.
    Free(tableBlock);
    return data;
}
