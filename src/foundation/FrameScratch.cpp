/*
 * Hands out blocks of one static array by raising an offset, and frees by lowering it again.
 */
#include "foundation/FrameScratch.h"

#include <cstdint>

namespace FrameScratch {

namespace {

alignas(64) std::uint8_t s_Memory[kBlocks * kBlockSize];
std::uint32_t s_Top = 0;

}  // namespace

void* Take(std::uint32_t size)
{
    const std::uint32_t rounded = (size + 63u) & ~63u;
    // The first test catches wrap-around: 0xFFFFFFFF + 63 rounds to 0, which would otherwise fit.
    if (rounded < size || rounded > sizeof s_Memory - s_Top) {
        return nullptr;
    }
    void* block = s_Memory + s_Top;
    s_Top += rounded;
    return block;
}

void Restore(void* block)
{
    auto* p = static_cast<std::uint8_t*>(block);
    if (p >= s_Memory && p <= s_Memory + s_Top) {
        s_Top = static_cast<std::uint32_t>(p - s_Memory);
    }
}

std::uint32_t Used() { return s_Top; }

}  // namespace FrameScratch
