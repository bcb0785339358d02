// Host stand-in for the graphics library's vertical-sync services.
#include "platform/gs/GsLib.h"

namespace {

KvoIntcHandler s_vsyncHook = nullptr;
int s_vsyncHandlerId = -1;

}  // namespace

KvoIntcHandler kvoGsSetVSyncCallback(KvoIntcHandler handler) {
    KvoInterruptLock lock;
    KvoIntcHandler previous = s_vsyncHook;
    if (s_vsyncHandlerId > 0) {
        if (!handler) kvoDisableIntc(KVO_INTC_VBLANK_START);
        kvoRemoveIntcHandler(KVO_INTC_VBLANK_START, s_vsyncHandlerId);
        s_vsyncHandlerId = -1;
    }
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
