// Vertical-blank call-backs: two lists of four slots, each served by one
// handler. List 0 runs at the start of the vertical blank, through the
// graphics library's vertical-sync hook; list 1 at its end, through a kernel
// interrupt handler of its own. A list's hook is switched on when the list
// gains its first call-back and off when it loses its last.
//
// Call-backs run in interrupt context, in slot order: short, no waiting, no
// allocation. The lists are changed on the main thread and read by the
// dispatchers without a lock; every slot is one word written in one store.
#pragma once

// Called with the interrupt cause (2 start, 3 end of the vertical blank).
using VBlankCallback = int (*)(int cause);

constexpr int kVBlankListSlots = 4;

// `list` 0, 1, or 2 for both (list 0 first).
// Puts the function into the first empty slot of each list named. A full
// list keeps its four: the function is not added, and the refusal goes to
// the debug channel. The same function may be added twice (it then runs
// twice per blank).
void AddVBlankCallback(int list, VBlankCallback function);
// Clears the first slot that holds the function in each list named.
void RemoveVBlankCallback(int list, VBlankCallback function);
// 1 when a slot of list 0 or 1 holds the function, else 0.
int IsVBlankCallbackRegistered(int list, VBlankCallback function);
// Puts list 0's dispatcher back into the graphics library's hook when
// list 0 is hooked; called after every reset of the graphics library.
void RestoreVBlankHook();

// The two dispatchers (interrupt handlers of causes 2 and 3).
int VBlankStartDispatch(int cause, void* arg);
int VBlankEndDispatch(int cause, void* arg);

// Inspection (tests).
int GetVBlankCallbackCount(int list);
int GetVBlankEndHandlerId();
