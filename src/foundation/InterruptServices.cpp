#include "foundation/InterruptServices.h"

Vif1InterruptRegisters gVif1InterruptRegisters;

namespace {

std::uint8_t s_aUseCount[KVO_INTC_COUNT];

bool ValidCause(int cause) { return cause >= 0 && cause < KVO_INTC_COUNT; }

}  // namespace

int AddInterruptHandler(int cause, KvoIntcHandler handler, int next, void* arg) {
    return kvoAddIntcHandler(cause, handler, next, arg);
}

// The counts are changed by the main thread and by vertical-blank code; the
// interrupt lock keeps a change and its enable or disable together.
void EnableInterruptCounted(int cause) {
    if (!ValidCause(cause)) return;
    KvoInterruptLock lock;
    if (++s_aUseCount[cause] == 1) kvoEnableIntc(cause);
}

void DisableInterruptCounted(int cause) {
    if (!ValidCause(cause)) return;
    KvoInterruptLock lock;
    if (s_aUseCount[cause] == 0) return;
    if (--s_aUseCount[cause] == 0) kvoDisableIntc(cause);
}

int GetInterruptUseCount(int cause) {
    if (!ValidCause(cause)) return 0;
    KvoInterruptLock lock;
    return s_aUseCount[cause];
}

int Vif1InterruptHandler(int, void* arg) {
    Vif1InterruptRegisters& regs = arg ? *static_cast<Vif1InterruptRegisters*>(arg) : gVif1InterruptRegisters;
    if (regs.vif1Stat & kVifStatErrors) kvoPrintf("Error interrupt\n");
    if (!(regs.vif1Stat & kVifStatInterrupt)) kvoPrintf("i-bit not detected on interrupt callback\n");

    const std::uint32_t code = regs.vif1Code;
    const std::uint32_t command = code >> 24;
    const std::uint32_t count = (code >> 16) & 0xFF;
    const std::uint32_t immediate = code & 0xFFFF;
    if (command == 0x80 && count == 0 && immediate == 0x1234) {
        // The marker: nothing to do.
    } else if (command == 0x93) {
        // Flush all, then the GIF chain at mark << 16 + immediate.
        regs.gifQwc = 0;
        regs.gifTadr = (regs.vif1Mark << 16) + immediate;
        regs.gifChcr = kGifChcrChainStart;
    } else {
        kvoPrintf("Interrupt on invalid instruction\n");
    }
    // Let VIF1 go on. Interrupts come back on when the kernel's handler chain
    // ends.
    regs.vif1Fbrst = kVifFbrstStallCancel;
    kvoSyncMemory();
    return 0;
}
