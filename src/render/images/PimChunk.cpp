/*
 * Turns a picture from a chunk file into a streamed texture. The handler passes the entry's name
 * to LoadPimChunk, which looks for that name first, then copies the data, lets a BitMap parse the
 * copy and registers the result with TexManager.
 */
#include "render/images/PimChunk.h"

#include "foundation/ChunkFile.h"
#include "foundation/MemPool.h"
#include "platform/kernel/Kernel.h"
#include "render/images/BitMap.h"
#include "render/images/TexManager.h"

#include <cstring>

int LoadPimChunk(const void* data, std::uint32_t size, const char* name) {
    if (name == nullptr || *name == '\0') return -1;
    if (const int id = TexManager::GetTexId(name); id >= 0) return ~id;
    if (data == nullptr || size == 0) {
        kvoPrintf("pim chunk %s: empty\n", name);
        return -1;
    }
    // The size is rounded up to whole 64-byte blocks, so 100 bytes take 128.
    void* copy = MemAlign(64, (std::size_t{size} + 63) & ~std::size_t{63});
    if (copy == nullptr) return -1;
    std::memcpy(copy, data, size);
    auto* image = new BitMap(true);
    if (!image->InitFromPimData(copy, size)) {
        kvoPrintf("pim chunk %s: not a usable picture\n", name);
        delete image;
        return -1;
    }
    return TexManager::AddTex(image, name, Texture::kStreamed, Texture::kStreamed, nullptr, true);
}

void OnPimChunkLoaded(const void* data, const ChunkEntry& entry, std::uint32_t size, const char*) {
    LoadPimChunk(data, size, entry.Name());
}
