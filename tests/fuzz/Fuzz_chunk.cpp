// Chunk tables: each input is a 2-byte table length, the ".cft" table and
// the ".cnk" data; the entries are dispatched as the data arrives in halves
// and then whole, to handlers that read every byte they are given.
#include "foundation/ChunkFile.h"
#include "foundation/RunStream.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

volatile std::uint32_t g_Sink;

void ReadAll(const void* data, const ChunkEntry& entry, std::uint32_t size, const char* folder) {
    const auto* b = static_cast<const std::uint8_t*>(data);
    std::uint32_t sum = std::uint32_t(std::strlen(entry.Name()) + std::strlen(folder));
    for (std::uint32_t i = 0; i < size; ++i) sum += b[i];
    g_Sink = sum;
}

void Unpack(const void* data, const ChunkEntry&, std::uint32_t size, const char*) {
    std::uint32_t out = RunStreamSize(data, size);
    if (out > (1u << 20)) return;
    std::vector<std::uint8_t> buffer(out);
    RunStreamDecompress(data, size, buffer.data(), buffer.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ChunkFile::RegisterHandler(ChunkFile::Tag(".pim"), ReadAll);
    ChunkFile::RegisterHandler(ChunkFile::Tag("mxml"), ReadAll);
    ChunkFile::RegisterHandler(ChunkFile::Tag(".bmp"), ReadAll);
    ChunkFile::RegisterHandler(ChunkFile::Tag("comp"), Unpack);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    std::size_t tableSize = std::size_t(data[0] | data[1] << 8);
    if (tableSize > size - 2) tableSize = size - 2;
    // Exact-size copies, so that a read past either ends in the sanitizer.
    std::vector<std::uint8_t> table(data + 2, data + 2 + tableSize);
    std::vector<std::uint8_t> chunk(data + 2 + tableSize, data + size);
    ChunkTable t(table.data(), std::uint32_t(table.size()));
    std::size_t next = ChunkFile::DispatchAvailable(t, chunk.data(), chunk.size() / 2, "chunks/", 0);
    ChunkFile::DispatchAvailable(t, chunk.data(), chunk.size(), "chunks/", next);
    return 0;
}
