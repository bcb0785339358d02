// Host stand-in for the graphics library's vertical-sync services.
#include "platform/gs/GsLib.h"

#include "platform/gs/Gs.h"

#include <mutex>

namespace {

KvoIntcHandler s_vsyncHook = nullptr;
int s_vsyncHandlerId = -1;

}  // namespace

KvoIntcHandler kvoGsSetVSyncCallback(KvoIntcHandler handler) {
    KvoInterruptLock lock;
    KvoIntcHandler previous = s_vsyncHook;
    // Only a positive id counts as an installed handler, so the first call, starting from -1,
    // removes nothing. Replacing one function by another leaves the cause enabled throughout;
    // passing null disables it before the handler leaves the chain.
    if (s_vsyncHandlerId > 0) {
        if (!handler) kvoDisableIntc(KVO_INTC_VBLANK_START);
        kvoRemoveIntcHandler(KVO_INTC_VBLANK_START, s_vsyncHandlerId);
        s_vsyncHandlerId = -1;
    }
    // Hook and id change under the same interrupt lock, so they stay in step.
    s_vsyncHook = handler;
    if (handler) {
        s_vsyncHandlerId = kvoAddIntcHandler(KVO_INTC_VBLANK_START, handler, -1);
        kvoEnableIntc(KVO_INTC_VBLANK_START);
    } else {
        kvoDisableIntc(KVO_INTC_VBLANK_START);
    }
    return previous;
}

void kvoGsSyncV() { kvoWaitVBlank(); }

// The caller provides room for w * h values, packed without row padding. Coordinates past 2047
// wrap to the buffer's start.
void kvoGsStoreImage32(unsigned bp, unsigned bw, unsigned x, unsigned y, unsigned w, unsigned h, unsigned* out) {
    std::lock_guard<std::recursive_mutex> lock(GsMutex());
    const GsMemory& memory = Gs::Instance().Memory();
    const GsPsmInfo& info = *GsGetPsmInfo(KVO_GS_PSMCT32);
    // Each row's page base and line of the page table worked out once.
    GsRowAddress address;
    for (unsigned row = 0; row < h; ++row) {
        address.Start(KVO_GS_PSMCT32, bp, bw, y + row);
        for (unsigned col = 0; col < w; ++col) *out++ = memory.ReadPixelAt(info, address.At(x + col));
    }
}
