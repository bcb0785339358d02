// Host stand-in for the DMA controller's channels VIF0 (0), VIF1 (1),
// GIF (2), from-scratchpad (8) and to-scratchpad (9), driven through their
// registers by name. The model is synchronous: writing CHCR with STR runs
// the transfer to its end on the calling thread, then the channel's enabled
// completion handlers in place; waits return at once and status reads idle. A chain that goes wrong stops with a message on the
// debug channel naming the channel, the tag and the reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum : int {
    KVO_DMA_VIF0 = 0, KVO_DMA_VIF1 = 1, KVO_DMA_GIF = 2, KVO_DMA_FROM_IPU = 3, KVO_DMA_TO_IPU = 4,
    KVO_DMA_FROM_SPR = 8, KVO_DMA_TO_SPR = 9, KVO_DMA_CHANNELS = 10,
};
enum : int { KVO_DMA_CHCR, KVO_DMA_MADR, KVO_DMA_QWC, KVO_DMA_TADR, KVO_DMA_ASR0, KVO_DMA_ASR1, KVO_DMA_SADR, KVO_DMA_REG_COUNT };

// CHCR fields.
constexpr std::uint32_t KVO_DMA_CHCR_DIR = 1u << 0;   // 1: from memory
constexpr std::uint32_t KVO_DMA_CHCR_CHAIN = 1u << 2; // MOD 1
constexpr std::uint32_t KVO_DMA_CHCR_TTE = 1u << 6;
constexpr std::uint32_t KVO_DMA_CHCR_TIE = 1u << 7;
constexpr std::uint32_t KVO_DMA_CHCR_STR = 1u << 8;

// Tag ids.
enum : int { KVO_DMA_REFE, KVO_DMA_CNT, KVO_DMA_NEXT, KVO_DMA_REF, KVO_DMA_REFS, KVO_DMA_CALL, KVO_DMA_RET, KVO_DMA_END };

// A source-chain tag: QWC, id, IRQ and address.
constexpr std::uint64_t kvoDmaTag(int id, std::uint32_t qwc, std::uint32_t address, bool irq = false) {
    return (qwc & 0xFFFFull) | (static_cast<std::uint64_t>(id & 7) << 28) | (irq ? 1ull << 31 : 0) |
           (static_cast<std::uint64_t>(address) << 32);
}

// The most data one kick may move: beyond this the chain is taken for a loop.
constexpr std::uint64_t KVO_DMA_KICK_LIMIT = 64ull << 20;

void kvoDmaWrite(int channel, int reg, std::uint32_t value);
std::uint32_t kvoDmaRead(int channel, int reg);
const char* kvoDmaChannelName(int channel);
const char* kvoDmaTagName(int id);

// The library calls, over the registers.
// Normal mode: qwc quadwords at address (to-memory for VIF1 direction 0).
void kvoDmaSendNormal(int channel, std::uint32_t address, std::uint32_t qwc, bool toMemory = false);
// Source chain from the tag at address; tte sends each tag's upper half.
void kvoDmaSendChain(int channel, std::uint32_t address, bool tte);
// Waits for the channel: always idle at once here. Returns 0.
int kvoDmaWait(int channel);
// The message of the last transfer that stopped on an error ("" if none);
// cleared at each kick.
const std::string& kvoDmaLastError(int channel);

// Resets the channels, both VIF units and the GS's GIF paths (tests).
void kvoDmaResetAll();
