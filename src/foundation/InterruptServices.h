// Installing interrupt handlers, enabling and disabling interrupt causes
// with a use count (several users may share a cause), and the handler of the
// VIF1 interrupt, through which the renderer's DMA chains ask the main
// processor to start a GIF DMA chain in the middle of a VIF1 transfer.
#pragma once

#include "platform/kernel/Kernel.h"

#include <cstdint>

// Installs handler for the cause with the kernel's handler call and returns
// its result (the handler id, or -1).
int AddInterruptHandler(int cause, KvoIntcHandler handler, int next, void* arg = nullptr);
// Adds one to the cause's use count; the cause is enabled when it becomes 1.
void EnableInterruptCounted(int cause);
// Takes one off; the cause is disabled when it becomes 0. A disable without
// an enable is ignored.
void DisableInterruptCounted(int cause);
// The cause's use count (0 for a cause the controller does not have).
int GetInterruptUseCount(int cause);

// The VIF1 and GIF DMA channel registers that the VIF1 interrupt handler
// reads and writes. The DMA model of the renderer fills the VIF1 side when a
// VIF code with the interrupt bit stops a transfer, and starts the GIF chain
// the handler sets up.
struct Vif1InterruptRegisters {
    // VIF1 status: bit 11 interrupt, bits 12 and 13 the two error bits.
    std::uint32_t vif1Stat = 0;
    // The VIF code that raised the interrupt: immediate in bits 0-15, count
    // in bits 16-23, command in bits 24-31.
    std::uint32_t vif1Code = 0;
    std::uint32_t vif1Mark = 0;
    // Last value written to the reset register (8 cancels the stall).
    std::uint32_t vif1Fbrst = 0;
    // GIF DMA channel: control (bit 0 direction, bits 2-3 mode, bit 8 start),
    // transfer count and tag address.
    std::uint32_t gifChcr = 0;
    std::uint32_t gifQwc = 0;
    std::uint32_t gifTadr = 0;
};

// The registers of the program's one VIF1 unit and GIF channel.
extern Vif1InterruptRegisters gVif1InterruptRegisters;

constexpr std::uint32_t kVifStatInterrupt = 1u << 11;
constexpr std::uint32_t kVifStatErrors = (1u << 12) | (1u << 13);
constexpr std::uint32_t kVifFbrstStallCancel = 8;
constexpr std::uint32_t kGifChcrChainStart = 1u | (1u << 2) | (1u << 8);

// The VIF1 interrupt (cause 5). arg: the registers to use, null for
// gVif1InterruptRegisters. Returns 0.
int Vif1InterruptHandler(int cause, void* arg);
