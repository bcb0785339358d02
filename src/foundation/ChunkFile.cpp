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
    static auto* handlers = new std::vector<Handler>;
    return *handlers;
}

void ChunkFile::RegisterHandler(std::uint32_t tag, ChunkHandler handler) { Handlers().push_back({handler, tag}); }

void ChunkFile::DispatchChunk(const ChunkEntry& entry, const void* data, const char* folder) {
    for (const Handler& h : Handlers())
        if (h.tag == entry.Tag()) {
            if (h.function) h.function(data, entry, entry.Size(), folder);
            return;
        }
}

void* ChunkFile::Load(const char* name) { return LoadImpl(name, "chunks/"); }

void* ChunkFile::LoadImpl(const char* name, const char* folder) {
    std::string base = std::string(folder ? folder : "") + (name ? name : "");
    std::uint32_t tableSize = 0;
    auto* table = static_cast<std::uint8_t*>(LoadFile_func(nullptr, (base + ".cft").c_str(), &tableSize));

    // The entries: up to the end entry, or to the last whole entry of the
    // table; one whose name is not terminated ends the table too.
    std::vector<const std::uint8_t*> entries;
    std::vector<std::uint64_t> ends;
    std::uint64_t offset = 0;
    for (std::uint32_t at = 0; table && at + F::kEntrySize <= tableSize; at += F::kEntrySize) {
        const std::uint8_t* e = table + at;
        if (e[F::kNameOffset] == 0) break;
        if (!std::memchr(e + F::kNameOffset, 0, F::kNameSize)) {
            kvoPrintf("ChunkFile: %s.cft: entry %zu has no name end\n", base.c_str(), entries.size());
            break;
        }
        offset += Get32(e + F::kSizeOffset);
        entries.push_back(e);
        ends.push_back(offset);
    }

    std::string dataName = base + ".cnk";
    std::uint32_t dataSize = GetFileSize(dataName.c_str());
    std::uint32_t rounded = 0;
    void* data = nullptr;
    int handle = LoadFileAsyncStart(nullptr, dataName.c_str(), &rounded, &data, true);
    std::size_t next = 0;
    if (handle >= 0) {
        auto* bytes = static_cast<const std::uint8_t*>(data);
        int rc;
        for (;;) {
            std::uint32_t arrived = 0;
            rc = LoadFileAsyncPoll(handle, &arrived);
            if (rc != 0) break;
            while (next < entries.size() && ends[next] <= arrived) {
                DispatchChunk(ChunkEntry(entries[next]), bytes + (ends[next] - ChunkEntry(entries[next]).Size()),
                              folder);
                ++next;
            }
            kvoDelayThread(20);
        }
        if (rc == 1) {
            while (next < entries.size() && ends[next] <= dataSize) {
                DispatchChunk(ChunkEntry(entries[next]), bytes + (ends[next] - ChunkEntry(entries[next]).Size()),
                              folder);
                ++next;
            }
            if (next < entries.size())
                kvoPrintf("ChunkFile: %s: %zu entries reach past its %u bytes\n", dataName.c_str(),
                          entries.size() - next, dataSize);
        } else {
            kvoPrintf("ChunkFile: reading %s failed\n", dataName.c_str());
        }
    }
    Free(table);
    return data;
}
