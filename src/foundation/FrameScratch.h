// The frame scratch stack: free scratch memory of the frame, taken in blocks
// above a moving top and given back in reverse order. Skeleton evaluation
// takes 16 KB per call and per parent it evaluates on the way, so the stack
// holds as many blocks as the deepest attachment chain needs.
#pragma once

#include <cstdint>

namespace FrameScratch {

constexpr std::uint32_t kBlockSize = 16 * 1024;
constexpr std::uint32_t kBlocks = 8;  // an attachment chain up to 7 deep

// A 64-aligned block of size bytes above the top, which moves past it; null
// when the stack cannot hold it (nothing is taken).
void* Take(std::uint32_t size);
// Gives back the block taken last (the top returns to it).
void Restore(void* block);
// Bytes in use (tests).
std::uint32_t Used();

}  // namespace FrameScratch
