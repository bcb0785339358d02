/*
 * Holds the functions to run at the start and end of the vertical blank in two fixed tables of
 * atomic slots and calls them from the interrupt. AddVBlankCallback fills a slot and raises the
 * list's count; the step from 0 to 1 switches the hook on through EnableVBlankList, and the step
 * back to 0 in RemoveVBlankCallback switches it off. At the blank, the matching dispatcher has
 * Dispatch walk its table.
 */
#include "foundation/VBlank.h"

#include "foundation/InterruptServices.h"
#include "platform/gs/GsLib.h"
#include "platform/kernel/Kernel.h"

#include <atomic>

namespace {

// A null entry is a free slot.
std::atomic<VBlankCallback> s_Slots[2][kVBlankListSlots] = {};
int s_Count[2] = {0, 0};
int s_List0Hooked = 0;
int s_List1Enabled = 0;
int s_List1HandlerId = -1;

bool AnySlotSet(int list) {
    for (const auto& slot : s_Slots[list])
        if (slot.load(std::memory_order_relaxed) != nullptr) return true;
    return false;
}

bool Names(int list, int which) { return list == which || list == 2; }

void InstallVBlankHook(int list) {
    if (list == 0) {
        kvoGsSetVSyncCallback(VBlankStartDispatch);
    } else if (s_List1HandlerId == -1) {
        // Held off while the handler is added, so its id is stored before it can run.
        kvoDisableIntc(KVO_INTC_VBLANK_END);
        s_List1HandlerId = AddInterruptHandler(KVO_INTC_VBLANK_END, VBlankEndDispatch, 0);
        kvoEnableIntc(KVO_INTC_VBLANK_END);
    }
}

void RemoveVBlankHook(int list) {
    if (list == 0) {
        kvoGsSetVSyncCallback(nullptr);
    } else if (s_List1HandlerId != -1) {
        kvoRemoveIntcHandler(KVO_INTC_VBLANK_END, s_List1HandlerId);
        s_List1HandlerId = -1;
    }
}

void EnableVBlankList(int list) {
    // Looks at the slots, not the count, so the caller must have stored the function already.
    if (Names(list, 0) && AnySlotSet(0)) {
        InstallVBlankHook(0);
        s_List0Hooked = 1;
    }
    if (Names(list, 1) && AnySlotSet(1)) {
        InstallVBlankHook(1);
        // Runs once per step from 0 to 1 and is paired with DisableInterruptCounted on the way
        // back.
        EnableInterruptCounted(KVO_INTC_VBLANK_END);
        s_List1Enabled = 1;
    }
}

void DisableVBlankList(int list) {
    if (Names(list, 0)) {
        RemoveVBlankHook(0);
        s_List0Hooked = 0;
    }
    if (Names(list, 1)) {
        // The kernel handler stays installed; the use count keeps it from running.
        s_List1Enabled = 0;
        DisableInterruptCounted(KVO_INTC_VBLANK_END);
    }
}

int Dispatch(int list, int cause) {
    for (const auto& slot : s_Slots[list]) {
        // Read once into a local: a second read could give null if the slot were cleared between
        // the test and the call.
        VBlankCallback function = slot.load(std::memory_order_acquire);
        if (function != nullptr) function(cause);
    }
    kvoSyncMemory();
    // The console re-enabled interrupts here; the host's handlers run under
    // the interrupt lock, which the kernel releases after the chain.
    return 0;
}

}  // namespace

int VBlankStartDispatch(int cause, void*) { return Dispatch(0, cause); }

int VBlankEndDispatch(int cause, void*) { return Dispatch(1, cause); }

void AddVBlankCallback(int list, VBlankCallback function) {
    if (function == nullptr) return;
    for (int l = 0; l < 2; ++l) {
        if (!Names(list, l)) continue;
        int slot = 0;
        while (slot < kVBlankListSlots && s_Slots[l][slot].load(std::memory_order_relaxed) != nullptr) ++slot;
        if (slot == kVBlankListSlots) {
            kvoPrintf("AddVBlankCallback: list %d is full, call-back not added\n", l);
            // With list 2, a full list 0 still lets list 1 take the function.
            continue;
        }
        // The slot first, then the count and the hook.
        s_Slots[l][slot].store(function, std::memory_order_release);
        if (s_Count[l]++ == 0) EnableVBlankList(l);
    }
}

void RemoveVBlankCallback(int list, VBlankCallback function) {
    // Null would match a free slot and lower the count for nothing.
    if (function == nullptr) return;
    for (int l = 0; l < 2; ++l) {
        if (!Names(list, l)) continue;
        // Later slots do not move up, so the next add fills the gap: A, B, C without B and then
        // with D runs as A, D, C.
        for (auto& slot : s_Slots[l]) {
            if (slot.load(std::memory_order_relaxed) != function) continue;
            // The slot first, then the hook.
            slot.store(nullptr, std::memory_order_release);
            if (--s_Count[l] == 0) DisableVBlankList(l);
            break;
        }
    }
}

int IsVBlankCallbackRegistered(int list, VBlankCallback function) {
    if ((list != 0 && list != 1) || function == nullptr) return 0;
    for (const auto& slot : s_Slots[list])
        if (slot.load(std::memory_order_relaxed) == function) return 1;
    return 0;
}

void RestoreVBlankHook() {
    if (s_List0Hooked) kvoGsSetVSyncCallback(VBlankStartDispatch);
}

int GetVBlankCallbackCount(int list) { return list == 0 || list == 1 ? s_Count[list] : 0; }

int GetVBlankEndHandlerId() { return s_List1HandlerId; }
