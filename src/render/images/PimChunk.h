// ".pim" pictures delivered inside chunk files: each becomes a texture
// registered under its entry's name.
#pragma once

#include <cstdint>

class ChunkEntry;

// A texture of that name already registered: the bitwise complement of its
// id, and nothing is loaded. Otherwise the picture (copied; the chunk's data
// may go) made a texture under the name and its new id; -1, with a debug
// line, for data that is no usable picture.
int LoadPimChunk(const void* data, std::uint32_t size, const char* name);
// The chunk-file handler of ".pim" entries.
void OnPimChunkLoaded(const void* data, const ChunkEntry& entry, std::uint32_t size, const char* folder);
