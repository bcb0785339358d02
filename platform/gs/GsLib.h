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
