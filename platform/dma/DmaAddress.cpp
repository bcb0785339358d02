/*
 * Translates between host pointers and the 32-bit addresses used in DMA tags. The scratchpad is
 * told apart by the top bit, and other addresses are offsets into one arena, which must be set
 * before they can resolve.
 */
#include "platform/dma/DmaAddress.h"

#include "platform/kernel/Kernel.h"

#include <atomic>

namespace {
std::atomic<std::uint8_t*> s_ArenaBase{nullptr};
std::atomic<std::size_t> s_ArenaBytes{0};
}  // namespace

void kvoDmaSetArena(void* base, std::size_t bytes) {
    if (bytes > KVO_DMA_ARENA_LIMIT) bytes = KVO_DMA_ARENA_LIMIT;
    // The size drops to 0 first, so a reader that sees the new base cannot pair it with the old
    // size.
    s_ArenaBytes.store(0);
    s_ArenaBase.store(static_cast<std::uint8_t*>(base));
    s_ArenaBytes.store(base ? bytes : 0);
}

std::uint32_t ToDmaAddress(const void* p) {
    const auto a = reinterpret_cast<std::uintptr_t>(p);
    const auto spr = reinterpret_cast<std::uintptr_t>(kvoScratchpad());
    if (a >= spr && a < spr + KVO_SCRATCHPAD_SIZE) return KVO_DMA_SPR_BIT | static_cast<std::uint32_t>(a - spr);
    const auto base = reinterpret_cast<std::uintptr_t>(s_ArenaBase.load());
    const std::size_t bytes = s_ArenaBytes.load();
    if (base && a >= base && a < base + bytes) return static_cast<std::uint32_t>(a - base);
    return KVO_DMA_BAD_ADDRESS;
}

std::uint8_t* kvoDmaHostPointer(std::uint32_t address, std::size_t bytes) {
    if (address & KVO_DMA_SPR_BIT) {
        const std::uint32_t offset = address & ~KVO_DMA_SPR_BIT;
        if (offset > KVO_SCRATCHPAD_SIZE || bytes > KVO_SCRATCHPAD_SIZE - offset) return nullptr;
        return kvoScratchpad() + offset;
    }
    std::uint8_t* base = s_ArenaBase.load();
    const std::size_t size = s_ArenaBytes.load();
    // Subtracting avoids the overflow that address + bytes could have. In an arena of 0x1000
    // bytes, 32 bytes at 0xFF0 fail because only 16 are left.
    if (!base || address > size || bytes > size - address) return nullptr;
    return base + address;
}
