// Render targets: reading their descriptions, placement and the addresses
// of their buffers and levels, the packets that draw into them, their mip
// levels rendered from level 0, and their use as textures (drawn once a
// frame, the screen's layer resumed after).
#include "RenderFixture.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"
#include "render/frame/DrawList.h"
#include "render/frame/RenderLayer.h"
#include "render/images/RenderTarget.h"
#include "render/images/TexManager.h"
#include "render/images/Texture.h"
#include "support/TestFiles.h"

#include <memory>
#include <string>

namespace {

class RenderTargets : public TexturedRenderTest {
protected:
    static std::unique_ptr<RenderTarget> FromXml(const std::string& children) {
        std::vector<std::uint8_t> image = testsupport::CompileXml("<RENDERED_TEXTURE>" + children + "</RENDERED_TEXTURE>");
        XmlDocument doc;
        if (!doc.Attach(image.data(), image.size())) return nullptr;
        return std::unique_ptr<RenderTarget>(RenderTarget::CreateFromXml(doc.RootNode()));
    }
};

// Fills the target's layer with one colour.
void FillTarget(void* user, RenderTarget& target, DrawList& list, TextureList*) {
    const std::uint32_t rgb = *static_cast<const std::uint32_t*>(user);
    const std::uint64_t half = std::uint64_t(target.m_Width) * 8, halfH = std::uint64_t(target.m_Height) * 8;
    list.OpenCnt(kVifFlush, kVifDirect);
    list.OpenDirect();
    list.AppendGifTag(4, true, 0, 1, kGifRegsAd);
    list.AppendAd(KVO_GS_PRIM, 6);
    list.AppendAd(KVO_GS_RGBAQ, rgb | 0x80000000ull);
    list.AppendAd(KVO_GS_XYZ2, (0x8000 - half) | (0x8000 - halfH) << 16);
    list.AppendAd(KVO_GS_XYZ2, (0x8000 + half) | (0x8000 + halfH) << 16);
    list.CloseTag();
}

TEST_F(RenderTargets, DescriptionsAreCheckedAndReadAsTheyStand) {
    struct Case {
        const char* children;
        bool made;
        int psm, mips, zFormat;
        bool useZ;
    };
    const Case cases[] = {
        {"<NAME>t</NAME><WIDTH>64</WIDTH><HEIGHT>32</HEIGHT><PIXEL_FORMAT>KVO_GS_PSMCT32</PIXEL_FORMAT>", true, 0, 0,
         48, false},
        // Names of children ignore case; an unknown format is 16-bit.
        {"<name>t</name><width>64</width><height>32</height><pixel_format>RGB</pixel_format>", true, 2, 0, 48, false},
        {"<NAME>t</NAME><WIDTH>64</WIDTH><HEIGHT>32</HEIGHT><PIXEL_FORMAT>KVO_GS_PSMCT16S</PIXEL_FORMAT>"
         "<USE_Z_BUFFER/>",
         true, 10, 0, 48, true},
        {"<NAME>t</NAME><WIDTH>64</WIDTH><HEIGHT>32</HEIGHT><PIXEL_FORMAT>KVO_GS_PSMCT16</PIXEL_FORMAT>"
         "<USE_Z_BUFFER>1</USE_Z_BUFFER>",
         true, 2, 0, 50, true},
        // More levels than the size allows are cut: 32 high gives 16 and 8.
        {"<NAME>t</NAME><WIDTH>64</WIDTH><HEIGHT>32</HEIGHT><PIXEL_FORMAT>KVO_GS_PSMCT32</PIXEL_FORMAT>"
         "<MIPMAP_LEVELS>9</MIPMAP_LEVELS>",
         true, 0, 2, 48, false},
        // Missing elements and sizes outside 8..1024 make no target.
        {"<WIDTH>64</WIDTH><HEIGHT>32</HEIGHT><PIXEL_FORMAT>KVO_GS_PSMCT32</PIXEL_FORMAT>", false, 0, 0, 0, false},
        {"<NAME>t</NAME><HEIGHT>32</HEIGHT><PIXEL_FORMAT>KVO_GS_PSMCT32</PIXEL_FORMAT>", false, 0, 0, 0, false},
        {"<NAME>t</NAME><WIDTH>64</WIDTH><PIXEL_FORMAT>KVO_GS_PSMCT32</PIXEL_FORMAT>", false, 0, 0, 0, false},
        {"<NAME>t</NAME><WIDTH>64</WIDTH><HEIGHT>32</HEIGHT>", false, 0, 0, 0, false},
        {"<NAME>t</NAME><WIDTH>4</WIDTH><HEIGHT>32</HEIGHT><PIXEL_FORMAT>KVO_GS_PSMCT32</PIXEL_FORMAT>", false, 0, 0, 0,
         false},
        {"<NAME>t</NAME><WIDTH>64</WIDTH><HEIGHT>2048</HEIGHT><PIXEL_FORMAT>KVO_GS_PSMCT32</PIXEL_FORMAT>", false, 0,
         0, 0, false},
        {"<NAME>t</NAME><WIDTH>x</WIDTH><HEIGHT>32</HEIGHT><PIXEL_FORMAT>KVO_GS_PSMCT32</PIXEL_FORMAT>", false, 0, 0,
         0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.children);
        const std::unique_ptr<RenderTarget> t = FromXml(c.children);
        ASSERT_EQ(t != nullptr, c.made);
        if (!t) continue;
        EXPECT_STREQ(t->m_Name, "t");
        EXPECT_EQ(t->m_Width, 64u);
        EXPECT_EQ(t->m_Height, 32u);
        EXPECT_EQ(t->m_PixelFormat, c.psm);
        EXPECT_EQ(t->m_MipLevels, c.mips);
        EXPECT_EQ(t->m_UseZ, c.useZ);
        EXPECT_EQ(t->m_ZFormat, c.zFormat);
        EXPECT_EQ(t->m_ByteSize, 64u * 32u * (c.psm == 0 ? 4u : 2u));
        EXPECT_FALSE(t->IsPlaced());
        EXPECT_EQ(t->m_pMipChain != nullptr, c.mips != 0);
    }
}

TEST_F(RenderTargets, PlacementPointsTheBuffersLayersAndLevelsAtTheirPages) {
    RenderTarget t("placed", 64, 64, KVO_GS_PSMCT32, 2, true);
    VramArena arena{0x101000, 0x100000, 0x200000, 0x100000};
    t.PlaceInArena(arena);
    // Rounded up to a page; the arena moves past every page of the slot.
    ASSERT_EQ(t.m_TexelAddress, 0x102000u);
    EXPECT_EQ(arena.m_Next, 0x102000u + t.m_Image.m_Layout.m_PageCount * 8192u);
    EXPECT_EQ(t.m_Image.m_TexelBlock, 0x102000u / 256);
    const std::uint32_t page = 0x102000 / 8192;
    EXPECT_EQ(t.m_Buffer.GetFrameValue(0) & 0x1FF, page);
    EXPECT_EQ(t.m_Buffer.GetZbufValue() & 0x1FF, (0x102000 + t.m_Image.m_Layout.m_ExtraOffset) / 8192);
    EXPECT_EQ(t.m_Buffer.GetZbufValue() >> 24 & 0xF, 0u);  // 32-bit Z
    for (const RenderLayer::Block& b : t.m_pLayer->m_Blocks) {
        EXPECT_EQ(b.frame[2] & 0x1FF, page);
        EXPECT_EQ(b.frame2[2] & 0x1FF, page);
    }
    for (int i = 1; i <= 2; ++i) {
        const std::uint32_t levelPage = (0x102000 + t.m_Image.m_Layout.m_Levels[std::size_t(i)].m_GroupBase) / 8192;
        EXPECT_EQ(t.m_pLevelBuffers[i - 1].GetFrameValue(0) & 0x1FF, levelPage) << i;
        EXPECT_EQ(t.m_pLevelLayers[i - 1]->m_Blocks[0].frame[2] & 0x1FF, levelPage) << i;
        EXPECT_EQ(t.m_pLevelLayers[i - 1]->m_Width, 64 >> i);
    }
    EXPECT_EQ(t.m_pMipChain->m_TexelBlock, 0x102000u / 256);
    // Forgotten: no address, the buffers back at page 0.
    t.ForgetPlacement();
    EXPECT_FALSE(t.IsPlaced());
    EXPECT_EQ(t.m_Buffer.GetFrameValue(0) & 0x1FF, 0u);
    // Past the arena's limit: not placed.
    VramArena small{0x100000, 0x100000, 0x104000, 0x100000};
    t.PlaceInArena(small);
    EXPECT_FALSE(t.IsPlaced());
}

TEST_F(RenderTargets, UploadAndMipPacketsAreWrittenOnlyWhenAsked) {
    RenderTarget plain("plain", 32, 32, KVO_GS_PSMCT32, 0, false);
    EXPECT_EQ(plain.BuildMipLevels(1), 1);
    DrawList list;
    list.BeginOnDrawHeap();
    std::uint8_t* before = list.m_pWrite;
    plain.AddUploadPackets(list, 0);
    plain.DrawMipLevels(list, 1);
    EXPECT_EQ(list.m_pWrite, before);
    plain.AddUploadPackets(list, 1);
    EXPECT_EQ(list.m_pWrite - before, 32);  // the tag and an empty GIF packet
    EXPECT_EQ(plain.m_pMipChain, nullptr);
    EXPECT_EQ(plain.m_pLevelLayers, nullptr);
    list.End();
}

TEST_F(RenderTargets, ATargetTextureDrawsItsPictureAndLevelsOncePerFrameThenResumesTheScreen) {
    View& view = View::m_instance;
    RenderTarget t("picture", 64, 64, KVO_GS_PSMCT32, 2, false);
    std::uint32_t colour = 0x2060A0;
    t.SetDrawCallback(&FillTarget, &colour);
    t.RegisterTexture();
    Texture* texture = TexManager::GetTexture(t.m_TextureId);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(TexManager::GetPotentiallyNullNamedTexture("PICTURE.pim"), texture);
    // Streamed: placed when first drawn.
    EXPECT_FALSE(texture->IsPlaced());
    std::uint32_t page = 0;
    const auto targetFrames = [&](const std::vector<RegWrite>& writes) {
        int n = 0;
        for (const RegWrite& w : writes) n += w.reg == KVO_GS_FRAME_1 && (w.value & 0x1FF) == page;
        return n;
    };
    int once = 0;
    for (int draws : {1, 2}) {
        const VramBuffer& screenBuffer = view.GetMainLayer()->m_Target;
        const std::uint64_t screen = screenBuffer.GetFrameValue(screenBuffer.CurrentBuffer());
        DrawList list;
        list.BeginOnDrawHeap();
        for (int i = 0; i < draws; ++i) texture->Draw(list, nullptr);
        ASSERT_TRUE(t.IsPlaced());
        page = t.m_TexelAddress / 8192;
        // Frame masks now apply to the screen's layer again.
        EXPECT_EQ(list.CurrentFrameValue(), screen);
        std::uint8_t* chain = list.End();
        const std::vector<RegWrite> writes = ChainRegisterWrites(DmaChainStart(chain));
        if (draws == 1) once = targetFrames(writes);
        EXPECT_GT(once, 0);
        EXPECT_EQ(targetFrames(writes), once) << draws;  // the second draw of a frame adds nothing
        std::uint64_t lastFrame = 0;
        for (const RegWrite& w : writes)
            if (w.reg == KVO_GS_FRAME_1) lastFrame = w.value;
        EXPECT_EQ(lastFrame, screen);
        view.SendFrameAndFlip(chain, nullptr, 1);
    }
    // The picture and both levels hold the colour (levels made from level 0).
    GsMemory& mem = Gs::Instance().Memory();
    const auto& levels = t.m_Image.m_Layout.m_Levels;
    EXPECT_EQ(mem.ReadPixel(KVO_GS_PSMCT32, t.m_TexelAddress / 256, 1, 10, 20) & 0xFFFFFF, colour);
    for (std::size_t i = 1; i < levels.size(); ++i)
        EXPECT_EQ(mem.ReadPixel(KVO_GS_PSMCT32, (t.m_TexelAddress + levels[i].m_Address) / 256, levels[i].m_Tbw, 1, 1) &
                      0xFFFFFF,
                  colour)
            << i;
}

}  // namespace

// Streamed pictures placed later in a frame can take a drawn target's pages
// (the streaming area wraps round). Drawn from again in that frame, the
// target is placed anew and must be drawn again there, not sampled from
// pages that hold another picture.
struct CountedFill {
    std::uint32_t rgb = 0;
    int calls = 0;
};
void CountedFillTarget(void* user, RenderTarget& target, DrawList& list, TextureList* textures) {
    auto* fill = static_cast<CountedFill*>(user);
    ++fill->calls;
    FillTarget(&fill->rgb, target, list, textures);
}

TEST_F(RenderTargets, ATargetWrittenOverInItsFrameIsDrawnAgainWhereItIsPlacedNext) {
    View& view = View::m_instance;
    CountedFill mine{0x2060A0};
    RenderTarget t("mine", 64, 64, KVO_GS_PSMCT32, 0, false);
    t.SetDrawCallback(&CountedFillTarget, &mine);
    t.RegisterTexture();
    Texture* texture = TexManager::GetTexture(t.m_TextureId);
    ASSERT_NE(texture, nullptr);
    DrawList list;
    list.BeginOnDrawHeap();
    texture->Draw(list, nullptr);
    ASSERT_TRUE(t.IsPlaced());
    EXPECT_EQ(mine.calls, 1);
    // Other streamed targets of another colour until one lands on its pages.
    CountedFill other{0x10F010};
    std::vector<std::unique_ptr<RenderTarget>> others;
    while (t.IsPlaced() && others.size() < 64) {
        others.push_back(std::make_unique<RenderTarget>(("other" + std::to_string(others.size())).c_str(), 64, 64,
                                                        KVO_GS_PSMCT32, 0, false));
        others.back()->SetDrawCallback(&CountedFillTarget, &other);
        others.back()->RegisterTexture();
        TexManager::GetTexture(others.back()->m_TextureId)->Draw(list, nullptr);
    }
    ASSERT_FALSE(t.IsPlaced()) << "the streaming area never wrapped round";
    // Sampled again in the same frame: placed and drawn again.
    texture->Draw(list, nullptr);
    ASSERT_TRUE(t.IsPlaced());
    EXPECT_EQ(mine.calls, 2);
    texture->Draw(list, nullptr);
    EXPECT_EQ(mine.calls, 2);  // once a placement
    view.SendFrameAndFlip(list.End(), nullptr, 1);
    GsMemory& mem = Gs::Instance().Memory();
    for (int y : {0, 31, 63})
        for (int x : {0, 40, 63}) EXPECT_EQ(mem.ReadPixel(KVO_GS_PSMCT32, t.m_TexelAddress / 256, 1, x, y) & 0xFFFFFF, mine.rgb);
}
