// The cloth readers: two bytes of grid size (columns, rows, each taken
// modulo 32), then a compiled physics file (".cml") given to a cloth
// pinned along its first column, which is then stepped on VU0 and on the
// host a few times.
#include "foundation/MemPool.h"
#include "platform/kernel/Kernel.h"
#include "render/frame/PacketMemory.h"
#include "render/frame/VuMicrocodeManager.h"
#include "render/nodes/ClothGrid.h"

#include <cstdint>
#include <cstring>

namespace {

volatile float g_Sink;

void Quiet(const char*, std::size_t, void*) {}

void Setup() {
    static const bool done = [] {
        kvoSetDebugSink(&Quiet, nullptr);
        AllocateDrawPacketBuffers();
        AllocateUploadPacketBuffers(1);
        VuMicrocodeManager::Initialise();
        VuMicrocodeManager::CreateResidencyCaches();
        return true;
    }();
    (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Setup();
    if (size < 2) return 0;
    ClothGrid::ClearRegistry();
    auto* image = static_cast<std::uint8_t*>(MemAlign(64, (size + 63) & ~std::size_t{63}));
    auto* attach = static_cast<Matrix44*>(MemAlign(64, sizeof(Matrix44)));
    if (image == nullptr || attach == nullptr) {
        Free(image);
        Free(attach);
        return 0;
    }
    std::memcpy(image, data + 2, size - 2);
    *attach = Matrix44{};
    for (int i = 0; i < 4; ++i) attach->m[i][i] = 1.0f;
    {
        ClothGridNode cloth("fuzz.pim", "", static_cast<std::uint16_t>(data[0] % 32),
                            static_cast<std::uint16_t>(data[1] % 32), nullptr, nullptr, 7.6f, 7.6f);
        cloth.LoadPhysicsFromImage(image, size - 2);
        for (int r = 0; r < cloth.m_nRows; ++r) cloth.PinVertex(0, r);
        cloth.SetAttachMatrix(attach);
        cloth.SettleVertices(*attach);
        cloth.m_bActive = 1;
        for (int step = 0; step < 3; ++step) {
            ClothGrid::UpdateAll();
            cloth.StepOnHost();
        }
        if (cloth.Positions() != nullptr) g_Sink = cloth.Positions()[0].y;
    }
    Free(image);
    Free(attach);
    return 0;
}
