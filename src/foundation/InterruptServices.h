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

// VIF1 status: the two error bits.
constexpr std::uint32_t kVifStatErrors = (1u << 12) | (1u << 13);

// The VIF1 interrupt (cause 5): reads VIF1's STAT, CODE and MARK and writes
// the GIF channel and VIF1's FBRST through the platform's registers, so a
// GIF chain it starts runs before the VIF goes on. Returns 0.
int Vif1InterruptHandler(int cause, void* arg);
