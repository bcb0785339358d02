// The demo disc mounted once for the benchmarks that read it (GAME_DISC_DIR,
// else "disc" in the working folder).
#pragma once

#include "foundation/PackFile.h"
#include "platform/host/HostConfig.h"
#include "platform/iop/pack/IopPackModule.h"
#include "platform/iop/stream/IopStreamModule.h"

#include <cstdlib>

inline bool MountBenchDisc()
{
    static const bool mounted = [] {
        const char* disc = std::getenv("GAME_DISC_DIR");
        GetHostConfig().discDir = disc != nullptr ? disc : "disc";
        IopPackModuleRegister();
        IopStreamModuleRegister();
        return InitPackFileSystem(PACK_MEDIA_DVD, PACK_MEDIA_DVD, "cdrom0:\\KOBROOT\\MODULES\\IOPRP280.IMG;1", nullptr,
                                  nullptr) == 0 &&
               OpenPackFile("\\KOBROOT\\pack_ee.pak") == 0;
    }();
    return mounted;
}
