// DMA addresses of the host: the program's heap arena and the scratchpad
// are the only memory a DMA tag may name. An arena address is the offset
// into the arena (below 2^28, as the console's 28-bit addresses); a
// scratchpad address is 0x80000000 | offset.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::uint32_t KVO_DMA_SPR_BIT = 0x80000000u;
constexpr std::uint32_t KVO_DMA_BAD_ADDRESS = 0xFFFFFFFFu;
constexpr std::size_t KVO_DMA_ARENA_LIMIT = std::size_t{1} << 28;

// The arena the heap lives in (the start-up sets it when it builds the
// heap; tests set their own). At most 256 MiB.
void kvoDmaSetArena(void* base, std::size_t bytes);

// The DMA address of p, or KVO_DMA_BAD_ADDRESS when p lies in neither the
// arena nor the scratchpad.
std::uint32_t ToDmaAddress(const void* p);

// The host memory behind bytes at a DMA address, or null when any of them
// lies outside the arena and the scratchpad.
std::uint8_t* kvoDmaHostPointer(std::uint32_t address, std::size_t bytes);
