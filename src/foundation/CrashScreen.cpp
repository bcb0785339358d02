#include "foundation/CrashScreen.h"

#include "platform/kernel/Kernel.h"

const int ExceptionHandlerEnabled = 0;

void InstallExceptionHandlers(int, int, int) {
    // The handlers and their diagnostic screen exist only behind the setting.
    if (!ExceptionHandlerEnabled) kvoPrintf("Exception Handler not enabled\n");
}
