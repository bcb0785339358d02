// The loading icon: the disc's picture placed and uploaded when a match is
// asked for from the front end, and pulsed by the display's second circuit
// from where it lies in video memory.
#include "app/ProgramManager.h"
#include "platform/dma/Dma.h"
#include "platform/gs/Gs.h"
#include "platform/kernel/Kernel.h"
#include "platform/vu/Vif.h"
#include "render/frame/PacketMemory.h"
#include "render/frame/View.h"
#include "render/frame/VuMicrocodeManager.h"
#include "render/images/BitMap.h"
#include "render/images/TexManager.h"

#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A 64 x 64 PSMCT32 ".pim" of one colour.
std::string Icon(std::uint32_t rgba) {
    std::string d(16, '\0');
    d[6] = 64, d[8] = 64, d[10] = 1, d[13] = char(0x80), d[14] = char(0x80), d[15] = 88;
    // Each texel is appended lowest byte first, so 0x80336699 is stored as 99 66 33 80 and a
    // little-endian 32-bit read gives the same value back.
    for (int i = 0; i < 64 * 64; ++i)
        for (int c = 0; c < 4; ++c) d.push_back(char(rgba >> (8 * c)));
    return d;
}

TEST(LoadingIcon, IsUploadedAndPulsedFromItsVideoMemory) {
    kvoSetVBlankMode(KvoVBlankMode::Stepped);
    View::ConstructInstance();
    View& view = View::m_instance;
    // The GS and DMA state is shared by the whole process, so it is reset before the view and the
    // texture manager build on it.
    Gs::Instance().Reset(true);
    kvoDmaResetAll();
    view.SetDisplayMode(512, 512, 512, 512, 3, 0, 0x30, 2, 0, 1, 0);
    view.CreateMainLayer();
    AllocateDrawPacketBuffers();
    AllocateUploadPacketBuffers(1);
    VuMicrocodeManager::Initialise();
    VuMicrocodeManager::CreateResidencyCaches();
    // The start of texture memory is rounded up to a whole 8192-byte page: 8193 bytes in use would
    // give 16384. The Z page number is turned into bytes by the same unit.
    TexManager::Init((view.GetVramBytes() + 8191) & ~8191u, view.m_ZPage * 8192, 0x100000);
    TexManager::SetVramLayout(0);  // the front end's
    TexManager::InstallUploadInterrupt();
    testsupport::TestPack pack({{"resources/demo_loading_icon.pim", Icon(0x80336699u)}});
    ASSERT_TRUE(pack.Mounted());

    ProgramServices& services = ProgramServices::Program();
    services.SendLoadingIcon();
    const Texture* icon = TexManager::GetNamedTexture("LoadingIcon");
    ASSERT_NE(icon, TexManager::GetPlaceholder());
    ASSERT_TRUE(icon->IsPlaced());
    const std::uint32_t address = icon->GetBitMap()->m_TexelVramAddress;
    // The GS counts texture bases in 256-byte blocks and buffer widths in units of 64 pixels,
    // hence the division and the 1 for a 64-wide icon.
    EXPECT_EQ(Gs::Instance().Memory().ReadPixel(KVO_GS_PSMCT32, address / 256, 1, 40, 50), 0x80336699u);
    services.PulseLoadingIcon();
    // Frame buffer bases count 8192-byte pages, so the same address is divided by 8192 here.
    EXPECT_EQ(std::uint64_t(view.m_Pulse.m_Fbp[1]), address / 8192);
    EXPECT_EQ(view.m_Pulse.m_Active, 1);
    services.FreeLoadingIcon();
    EXPECT_EQ(TexManager::GetTexId("LoadingIcon"), -1);
    view.CancelTransitions();
    TexManager::RemoveAllTextures();
    VuMicrocodeManager::DestroyResidencyCaches();
    FreeDrawPacketBuffers();
    FreeUploadPacketBuffers();
}

}  // namespace
