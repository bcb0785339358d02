#include "foundation/InterruptServices.h"

#include "platform/dma/Dma.h"
#include "platform/vu/Vif.h"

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

int Vif1InterruptHandler(int, void*) {
    const std::uint32_t stat = kvoVifRead(1, KVO_VIF_STAT);
    if (stat & kVifStatErrors) kvoPrintf("Error interrupt\n");
    if (!(stat & KVO_VIF_STAT_INT)) kvoPrintf("i-bit not detected on interrupt callback\n");

    const std::uint32_t code = kvoVifRead(1, KVO_VIF_CODE);
    const std::uint32_t command = code >> 24;
    const std::uint32_t count = (code >> 16) & 0xFF;
    const std::uint32_t immediate = code & 0xFFFF;
    if (command == 0x80 && count == 0 && immediate == 0x1234) {
        // The marker: nothing to do.
    } else if (command == 0x93) {
        // Flush all, then the GIF chain at mark << 16 + immediate.
        kvoDmaWrite(KVO_DMA_GIF, KVO_DMA_QWC, 0);
        kvoDmaWrite(KVO_DMA_GIF, KVO_DMA_TADR, (kvoVifRead(1, KVO_VIF_MARK) << 16) + immediate);
        kvoDmaWrite(KVO_DMA_GIF, KVO_DMA_CHCR, KVO_DMA_CHCR_DIR | KVO_DMA_CHCR_CHAIN | KVO_DMA_CHCR_STR);
    } else {
        kvoPrintf("Interrupt on invalid instruction\n");
    }
    // Let VIF1 go on. Interrupts come back on when the kernel's handler chain
    // ends.
    kvoVifWrite(1, KVO_VIF_FBRST, KVO_VIF_FBRST_STC);
    kvoSyncMemory();
    return 0;
}
