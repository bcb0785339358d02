/*
 * Registers a start routine whose only effect is to set the flag that IopStreamModuleStarted
 * reports.
 */
#include "platform/iop/stream/IopStreamModule.h"

#include "platform/sif/Sif.h"

#include <atomic>

namespace {

std::atomic<bool> s_Started{false};

int ModuleStart(int, const char*) {
    s_Started = true;
    return 0;
}

}  // namespace

void IopStreamModuleRegister() { kvoSifRegisterHostModule("STREAM.IRX", ModuleStart); }

bool IopStreamModuleStarted() { return s_Started; }
