// Host stand-in for the graphics library's vertical-sync services.
#pragma once

#include "platform/kernel/Kernel.h"

// The graphics library's vertical-blank-start hook: one function. Setting a
// function removes the previous hook's handler of cause 2, installs the new
// one at the end of the kernel's chain for cause 2 and enables cause 2;
// setting none disables cause 2 and removes the handler. Returns the
// previous function (none at start).
KvoIntcHandler kvoGsSetVSyncCallback(KvoIntcHandler handler);

// Waits for the next vertical blank.
void kvoGsSyncV();

// The graphics library's store of a rectangle of local memory to the host
// (a local-to-host transfer): w x h 32-bit pixels of the PSMCT32 buffer at
// block bp, width bw (in 64 pixels), from (x, y), row after row into out.
void kvoGsStoreImage32(unsigned bp, unsigned bw, unsigned x, unsigned y, unsigned w, unsigned h, unsigned* out);
