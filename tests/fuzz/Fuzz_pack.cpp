// The pack directory: each input is a whole pack file, opened through the
// pack file system and the IOP's pack module, then looked up under the
// names the seed packs hold and read.
#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "foundation/PackFile.h"
#include "platform/host/HostConfig.h"
#include "platform/iop/pack/IopPackModule.h"
#include "platform/iop/stream/IopStreamModule.h"
#include "platform/kernel/Kernel.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Host path of the pack file, set once at start-up and rewritten for each input.
std::string g_Pack;

void Quiet(const char*, std::size_t, void*) {}

// Both slash styles, names with and without an extension, an empty name and one with a device
// prefix, so the lookup meets each form.
const char* const kNames[] = {
    "a.bin", "x\\1.pim", "x\\3.pim", "x\\12.pim", "textures\\kits\\home.pim", "textures/kits/away.pim",
    "stats\\stats.cml", "readme", "t", "", "anim\\2.taf", "data\\x.pim", "deep\\path\\file.lyr2",
    "chunks\\kit.cft", "cdrom0:\\A.BIN",
};

}  // namespace

// libFuzzer calls this once before the first input. mkdtemp replaces the X's in place, which is
// why dir is a writable array and not a pointer to a literal.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kvoSetDebugSink(Quiet, nullptr);
    char dir[] = "/tmp/game-fuzz-pack-XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    std::string root = dir;
    mkdir((root + "/KOBROOT").c_str(), 0700);
    mkdir((root + "/host").c_str(), 0700);
    // With the disc directory at root, the game path opened for each input leads to the file
    // g_Pack names, so the two must be changed together.
    GetHostConfig().discDir = root;
    GetHostConfig().hostDir = root + "/host";
    g_Pack = root + "/KOBROOT/pack_ee.pak";
    IopPackModuleRegister();
    IopStreamModuleRegister();
    if (InitPackFileSystem(PACK_MEDIA_DVD, PACK_MEDIA_DVD, "cdrom0:\\KOBROOT\\MODULES\\IOPRP280.IMG;1", nullptr,
                           nullptr) != 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Opening with "wb" cuts off the previous input's bytes, and closing the file before
    // OpenPackFile flushes the new ones.
    std::FILE* f = std::fopen(g_Pack.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    if (OpenPackFile("\\KOBROOT\\pack_ee.pak") != 0) return 0;
    for (const char* name : kNames) {
        for (int mode = PACK_FIND; mode <= PACK_POSITION; ++mode) PackLookup(name, mode, 64);
        std::uint32_t bytes = PackGetFileSize(name, 1);
        // The size comes from the input's own directory and can claim anything, so empty entries
        // and those above 1 MiB (1048576 bytes) are not loaded.
        if (bytes == 0 || bytes > (1u << 20)) continue;
        std::uint32_t got = 0;
        Free(LoadFile_func(nullptr, name, &got));
    }
    return 0;
}
