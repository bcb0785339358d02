// Video memory for pictures: where mip levels and CLUTs go within a
// picture's pages, the register packet that selects it, the arenas and the
// streaming areas.
#include "platform/gs/Gs.h"
#include "platform/gs/GsMemory.h"
#include "render/frame/DmaStream.h"
#include "render/images/BitMap.h"
#include "render/images/TexManager.h"
#include "render/images/Texture.h"
#include "render/images/VramImage.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(VramLayout, MipLevelsPackIntoTheFreeBlocksOfTheirPageGroup) {
    // 64 x 64 PSMCT32 with two levels: 3 pages, level 2 beside level 1.
    const VramLayout mips(64, 64, KVO_GS_PSMCT32, 2, 0xFF);
    EXPECT_EQ(mips.m_PageCount, 3);
    ASSERT_EQ(mips.m_Levels.size(), 3u);
    EXPECT_EQ(mips.m_Levels[0].m_Address, 0u);
    EXPECT_EQ(mips.m_Levels[0].m_Tbw, 1);
    EXPECT_EQ(mips.m_Levels[1].m_Address, 2u * 8192);
    EXPECT_EQ(mips.m_Levels[1].m_Tbw, 1);
    EXPECT_EQ(mips.m_Levels[2].m_Address, 2u * 8192 + kvoGsBlockOffset(KVO_GS_PSMCT32, 4, 0));
    EXPECT_EQ(mips.m_Levels[2].m_X, 32);
    EXPECT_EQ(mips.m_Levels[2].m_Y, 0);

    // 72 x 40 leaves 7 columns and 3 rows of blocks, room for 36 x 20 (5 by
    // 3), but read from a start block in either the GS would not find the
    // level's blocks where the group's layout puts them: a page group of
    // its own.
    const VramLayout wide(72, 40, KVO_GS_PSMCT32, 1, 0xFF);
    EXPECT_EQ(wide.m_PageCount, 5);
    EXPECT_EQ(wide.m_Levels[1].m_X, 0);
    EXPECT_EQ(wide.m_Levels[1].m_Y, 0);
    EXPECT_EQ(wide.m_Levels[1].m_Address, 4u * 8192);

    // 256 x 256 PSMT8 fills its 8 pages: the 32-bit CLUT takes a ninth.
    const VramLayout t8(256, 256, KVO_GS_PSMT8, 0, KVO_GS_PSMCT32);
    EXPECT_EQ(t8.m_ClutOffset, 65536u);
    EXPECT_EQ(t8.m_PageCount, 9);
    // A 64 x 64 PSMT8 leaves the right half of its page: the CLUT goes there.
    const VramLayout half(64, 64, KVO_GS_PSMT8, 0, KVO_GS_PSMCT32);
    EXPECT_EQ(half.m_PageCount, 1);
    EXPECT_EQ(half.m_ClutOffset, kvoGsBlockOffset(KVO_GS_PSMT8, 4, 0));
}

TEST(VramImage, RegisterPacketsByFormat) {
    // 100 x 33: TW 7, TH 6; PSMCT32 needs no TEXA, so NLOOP 2.
    const VramImage plain(100, 33, 0x2000, KVO_GS_PSMCT32, kVramNone, 0, 0);
    EXPECT_EQ(plain.Nloop(), 2);
    EXPECT_EQ(plain.Tex0() >> 26 & 0xF, 7u);
    EXPECT_EQ(plain.Tex0() >> 30 & 0xF, 6u);
    EXPECT_EQ(plain.Tex0() & 0x3FFF, 0x20u);
    EXPECT_EQ(plain.Tex0() >> 37 & 0x3FFF, 0u);  // the none CLUT block is written as 0
    EXPECT_EQ(plain.Tex0() >> 61, 1u);           // CLD 1
    EXPECT_EQ(plain.Tex1() & kTex1EnvMask, ShaderTexEnvAttribs{}.m_Tex1 & kTex1EnvMask);

    // PSMCT16 with mip levels: TEX1, TEX0, MIPTBP1, MIPTBP2, TEXA.
    BitMap image(true);
    image.m_Width = image.m_Height = 64;
    image.m_PixelFormat = KVO_GS_PSMCT16;
    image.m_ClutFormat = 0xFF;
    image.m_MipLevels = 2;
    image.m_TexelVramAddress = 0x10000;
    const VramImage mips(image, nullptr, 1);
    EXPECT_EQ(mips.Nloop(), 5);
    EXPECT_EQ(mips.m_Packet[1][1], std::uint64_t(KVO_GS_TEX1_2));  // context 1 is the second
    EXPECT_EQ(mips.m_Packet[5][1], std::uint64_t(KVO_GS_TEXA));
    EXPECT_EQ(mips.m_Packet[5][0], 0x80u | 1u << 15 | 28ull << 32);  // TA0, AEM from flags bit 1, TA1
    const std::uint64_t mip1 = mips.m_Packet[3][0];
    EXPECT_EQ(mip1 & 0x3FFF, 0x100u + mips.m_Layout.m_Levels[1].m_Address / 256);
    EXPECT_EQ(mip1 >> 40 & 0x3FFF, 0u);  // level 3 does not exist
    EXPECT_EQ(mips.m_Packet[4][0], 0u);

    // Moving it moves every level; the settings keep the rest of TEX1.
    VramImage moved = mips;
    moved.SetTexelAddress(0x20000);
    EXPECT_EQ(moved.m_Packet[3][0] & 0x3FFF, 0x200u + mips.m_Layout.m_Levels[1].m_Address / 256);
    ShaderTexEnvAttribs nearest{0, 0};
    moved.ApplyTexEnv(&nearest);
    EXPECT_EQ(moved.Tex1() & kTex1EnvMask, 0u);
    EXPECT_EQ(moved.MipLevels(), 2);
}

TEST(VramArenas, PlacementsAndStreamingLayouts) {
    TexManager::Init(0x100000, 0x200000, 0x100000);
    // Mode 1: 768 KB of streaming room, resident textures after it.
    TexManager::SetVramLayout(1);
    const StreamingArea& a1 = TexManager::GetStreamingArea(1);
    const StreamingArea& a0 = TexManager::GetStreamingArea(0);
    const std::uint32_t s = a1.m_Start;
    EXPECT_EQ(a1.m_EndPlus1, s + 0x40000 + 1);
    EXPECT_EQ(a0.m_Start, s + 0x40000);
    EXPECT_EQ(a0.m_Middle, s + 0x40000 + 0x40000);
    EXPECT_EQ(gTextureArena.m_Next, s + 0xC0000);
    // Mode 0: everything up to the CLUT arena is streaming room.
    TexManager::SetVramLayout(0);
    EXPECT_EQ(TexManager::GetStreamingArea(0).m_Start, s);
    EXPECT_EQ(TexManager::GetStreamingArea(1).m_EndPlus1, kClutArenaStart + 1);
    EXPECT_EQ(AllocateInArena(gTextureArena, 256, 256), kVramNone);

    // An arena at its top refuses everything after.
    VramArena full{kVramTop, 0, kVramTop + 1, 0};
    EXPECT_EQ(AllocateInArena(full, 8192, 8192), kVramNone);
    EXPECT_EQ(AllocateInArena(full, 0x100, 256), kVramNone);
    VramArena cluts{kClutArenaStart, kClutArenaStart, kVramTop + 1, kClutArenaStart};
    EXPECT_EQ(AllocateInArena(cluts, 1024, 256), kClutArenaStart);
    EXPECT_EQ(AllocateInArena(cluts, 64, 256), kClutArenaStart + 1024);
}

TEST(VramImage, SelectionInTheOtherContextWritesItsRegisters) {
    BitMap image(true);
    image.m_Width = image.m_Height = 64;
    image.m_PixelFormat = KVO_GS_PSMCT16;
    image.m_ClutFormat = 0xFF;
    image.m_MipLevels = 1;
    const VramImage first(image, nullptr, 0);
    std::uint8_t buffer[16 * 16] = {};
    DmaStream stream;
    stream.Open(buffer, sizeof buffer, nullptr);
    EXPECT_EQ(first.Select(stream, TexEnv::kRawGs, 1), first.Nloop() + 2);
    const std::uint64_t want[5] = {KVO_GS_TEX1_2, KVO_GS_TEX0_2, KVO_GS_MIPTBP1_2, KVO_GS_MIPTBP2_2, KVO_GS_TEXA};
    for (int i = 0; i < 5; ++i) {
        std::uint64_t address, data, own;
        std::memcpy(&data, buffer + 32 + 16 * i, 8);
        std::memcpy(&address, buffer + 40 + 16 * i, 8);
        own = first.m_Packet[1 + i][0];
        EXPECT_EQ(address, want[i]) << i;
        EXPECT_EQ(data, own) << i;
    }
    EXPECT_EQ(first.m_Packet[2][1], std::uint64_t(KVO_GS_TEX0_1));  // its own packet is unchanged
}

TEST(VramArenas, PicturesPlaceTheirOwnCluts) {
    // 256-byte aligned, sized by the formats; the none address once full.
    VramArena texels{0, 0, kVramTop + 1, 0};
    VramArena cluts{kVramTop - 0x500, kVramTop - 0x500, kVramTop + 1, kVramTop - 0x500};
    const VramArenaPair pair{&texels, &cluts};
    BitMap t4(true), t8(true);
    t4.m_PixelFormat = KVO_GS_PSMT4, t4.m_ClutFormat = KVO_GS_PSMCT16;
    t8.m_PixelFormat = KVO_GS_PSMT8, t8.m_ClutFormat = KVO_GS_PSMCT32;
    t4.AllocateClutVram(pair);
    EXPECT_EQ(t4.m_ClutVramAddress, kVramTop - 0x500);
    EXPECT_EQ(cluts.m_Next, kVramTop - 0x500 + 32);
    t8.AllocateClutVram(pair);
    EXPECT_EQ(t8.m_ClutVramAddress, kVramTop - 0x400);
    t8.AllocateClutVram(pair);  // 1 KiB more does not fit
    EXPECT_EQ(t8.m_ClutVramAddress, kVramNone);
    EXPECT_EQ(texels.m_Next, 0u);
}

TEST(StreamingAreas, PlacementsNeverStraddleTheMiddleOrPassTheEnd) {
    StreamingArea area{0x100000, 0x100000, 0x100000 + 0x40000 + 1, 0x100000 + 0x20000};
    EXPECT_EQ(area.Allocate(0x18000), 0x100000u);
    EXPECT_EQ(area.Allocate(0x10000), 0x120000u);  // would straddle: at the middle
    EXPECT_EQ(area.Allocate(0x10000), 0x130000u);
    EXPECT_EQ(area.Allocate(0x10000), 0x100000u);  // would pass the end: at the start
    EXPECT_EQ(area.Allocate(0x20001), kVramNone);  // more than half the area
    StreamingArea none{kVramNone, kVramNone, kVramNone, kVramNone};
    EXPECT_EQ(none.Allocate(8192), kVramNone);
}

}  // namespace

namespace {

// Every level of a picture written where the layout puts it in its page
// group and read back from the level's own address reads what was written.
TEST(VramLayout, EveryMipLevelReadsBackFromItsOwnAddress) {
    struct Case {
        int width, height, psm, levels;
    };
    for (const Case c : {Case{100, 33, KVO_GS_PSMCT32, 3}, Case{64, 64, KVO_GS_PSMCT32, 2},
                         Case{72, 40, KVO_GS_PSMCT32, 1}, Case{100, 33, KVO_GS_PSMCT16, 3},
                         Case{128, 100, KVO_GS_PSMT8, 3}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " psm " + std::to_string(c.psm));
        const VramLayout layout(c.width, c.height, c.psm, c.levels, 0xFF);
        GsMemory& mem = Gs::Instance().Memory();
        int w = c.width, h = c.height;
        for (std::size_t i = 0; i < layout.m_Levels.size(); ++i, w /= 2, h /= 2) {
            const VramLayout::Level& l = layout.m_Levels[i];
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    mem.WritePixel(c.psm, l.m_GroupBase / 256, l.m_Tbw, l.m_X + x, l.m_Y + y,
                                   static_cast<std::uint32_t>(i * 40503u + y * 131u + x) & 0xFF);
        }
        w = c.width;
        h = c.height;
        for (std::size_t i = 0; i < layout.m_Levels.size(); ++i, w /= 2, h /= 2) {
            const VramLayout::Level& l = layout.m_Levels[i];
            int wrong = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    wrong += mem.ReadPixel(c.psm, l.m_Address / 256, l.m_Tbw, x, y) !=
                             (static_cast<std::uint32_t>(i * 40503u + y * 131u + x) & 0xFF);
            EXPECT_EQ(wrong, 0) << "level " << i;
        }
    }
}

}  // namespace
