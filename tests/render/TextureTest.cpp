// The texture registry (ids, names, aliases, variants), placement and the
// upload batches that reach video memory before the draws that sample them;
// the player markers drawn from their textures.
#include "RenderFixture.h"
#include "support/TestPack.h"

#include "platform/gs/GsMemory.h"
#include "render/frame/DrawList.h"
#include "render/images/BitMap.h"
#include "render/images/TexManager.h"
#include "render/nodes/Markers.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// An 8 x 8 PSMCT32 image whose texel (x, y) is (32 x + seed, 32 y, seed).
BitMap* Picture(int seed, int size = 8) {
    auto* image = new BitMap(true);
    image->m_Width = image->m_Height = std::uint16_t(size);
    image->m_PixelFormat = KVO_GS_PSMCT32;
    image->m_ClutFormat = 0xFF;
    image->AllocateTextureData();
    image->m_TexelSize = MemBytes(std::uint32_t(size), std::uint32_t(size), KVO_GS_PSMCT32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            std::uint8_t* p = image->m_pTexels + (y * size + x) * 4;
            p[0] = std::uint8_t(x * 32 + seed), p[1] = std::uint8_t(y * 32), p[2] = std::uint8_t(seed), p[3] = 0x80;
        }
    return image;
}

// Nearest sampling, the texture's colour as it is.
const ShaderTexEnvAttribs kDecal{0, 1ull << 34 | 1ull << 35};

class Textures : public TexturedRenderTest {
protected:

    // A sprite of the selected texture over [x, x + size) x [0, size) of the
    // frame buffer at page 0, 512 wide, nearest, no depth test.
    static void Sprite(DrawList& list, int x, int size) {
        list.OpenCnt(kVifFlush, kVifDirect);
        list.OpenDirect();
        list.AppendGifTag(9, true, 0, 1, kGifRegsAd);
        list.AppendAd(KVO_GS_FRAME_1, 8ull << 16);
        list.AppendAd(KVO_GS_SCISSOR_1, 511ull << 16 | 511ull << 48);
        list.AppendAd(KVO_GS_ZBUF_1, 1ull << 32);
        list.AppendAd(KVO_GS_TEST_1, 0);
        list.AppendAd(KVO_GS_PRIM, 6 | 1 << 4 | 1 << 8);
        list.AppendAd(KVO_GS_UV, 0);
        list.AppendAd(KVO_GS_XYZ2, std::uint64_t(x * 16));
        list.AppendAd(KVO_GS_UV, std::uint64_t(size * 16) | std::uint64_t(size * 16) << 16);
        list.AppendAd(KVO_GS_XYZ2, std::uint64_t((x + size) * 16) | std::uint64_t(size * 16) << 16);
        list.CloseTag();
    }
    static std::uint32_t Shown(int x, int y) { return Gs::Instance().Memory().ReadPixel(KVO_GS_PSMCT32, 0, 8, x, y); }
    static std::uint32_t Texel(int seed, int x, int y) {
        return std::uint32_t(x * 32 + seed) | std::uint32_t(y * 32) << 8 | std::uint32_t(seed) << 16 | 0x80u << 24;
    }
};

TEST_F(Textures, IdsAreReusedLastFreedFirst) {
    const int a = TexManager::AddTex(Picture(1), "a");
    const int b = TexManager::AddTex(Picture(2), "b");
    const int c = TexManager::AddTex(Picture(3), "c");
    TexManager::RemoveTex(a);
    TexManager::RemoveTex(c);
    EXPECT_EQ(TexManager::AddTex(Picture(4), "d"), c);
    EXPECT_EQ(TexManager::AddTex(Picture(5), "e"), a);
    EXPECT_NE(b, a);
    EXPECT_EQ(TexManager::GetTexId("a"), -1);
    EXPECT_EQ(TexManager::GetNamedTexture("a"), TexManager::GetPlaceholder());
    EXPECT_EQ(TexManager::GetPotentiallyNullNamedTexture("a"), nullptr);
}

TEST_F(Textures, NamesIgnoreCaseAliasesMatchExactly) {
    const int ball = TexManager::AddTex(Picture(1), "BALL");
    const int other = TexManager::AddTex(Picture(2), "OTHER");
    EXPECT_EQ(TexManager::GetTexId("Ball"), ball);
    EXPECT_EQ(TexManager::SetTextureAlias("Ball", "ball2"), ball);
    EXPECT_EQ(TexManager::GetTexId("BALL2"), ball);
    TexManager::RemoveTextureAlias("BALL2");  // not the same alias name
    EXPECT_EQ(TexManager::GetTexId("ball2"), ball);
    EXPECT_EQ(TexManager::SetTextureAlias("OTHER", "ball2"), other);  // one entry, pointing at the second
    EXPECT_EQ(TexManager::GetTexId("ball2"), other);
    EXPECT_EQ(TexManager::SetTextureAlias("missing", "x"), -1);
    EXPECT_EQ(TexManager::SetTextureAlias("BALL", "a-name-of-twenty-four-ch"), -1);  // over 23 characters
    TexManager::RemoveTex(other);
    EXPECT_EQ(TexManager::GetTexId("ball2"), -1);

    // A full table refuses a new name and keeps the ones it has.
    for (int i = 0; i < TexManager::kAliases; ++i)
        EXPECT_EQ(TexManager::SetTextureAlias("BALL", ("alias" + std::to_string(i)).c_str()), ball) << i;
    EXPECT_EQ(TexManager::SetTextureAlias("BALL", "one-more"), -1);
    EXPECT_EQ(TexManager::GetTexId("one-more"), -1);
    EXPECT_EQ(TexManager::GetTexId("alias47"), ball);
}

TEST_F(Textures, VariantsShareTheImageAndDifferInSettings) {
    const int id = TexManager::AddTex(Picture(1), "t");
    Texture* t = TexManager::GetTexture(id);
    EXPECT_EQ(TexManager::FindTexVariant(id, nullptr), t);
    EXPECT_EQ(TexManager::FindTexVariant(id, &kDecal), nullptr);
    Texture* decal = TexManager::AddTexVariant(id, &kDecal);
    ASSERT_NE(decal, nullptr);
    EXPECT_EQ(TexManager::FindTexVariant(id, &kDecal), decal);
    EXPECT_EQ(decal->GetBitMap(), t->GetBitMap());
    EXPECT_EQ(decal->m_Registers.Tex0() & 0x3FFF, t->m_Registers.Tex0() & 0x3FFF);
    TexManager::RemoveTex(id);  // both go; the shared record once
    EXPECT_EQ(TexManager::GetTexture(id), nullptr);
}

TEST_F(Textures, ResidentUploadsLandBeforeTheFrameDrawsThem) {
    TexManager::SetVramLayout(1);  // the front end's layout leaves no resident room
    const int id = TexManager::AddTex(Picture(3), "resident", Texture::kResident, Texture::kResident, &kDecal);
    Texture* t = TexManager::GetTexture(id);
    ASSERT_TRUE(t->IsPlaced());
    TexManager::UploadPendingTextures();
    EXPECT_EQ(t->m_NeedsUpload, 0u);
    DrawList list;
    list.BeginOnDrawHeap();
    t->Draw(list, nullptr);
    Sprite(list, 0, 8);
    View::m_instance.SendFrameAndFlip(list.End(), nullptr, 1);
    EXPECT_EQ(Shown(5, 6), Texel(3, 5, 6));
}

TEST_F(Textures, StreamedUploadsRunFromTheirBatchMarkerAndOnlyWhenNeeded) {
    const int a = TexManager::AddTex(Picture(7), "a", Texture::kStreamed, Texture::kStreamed, &kDecal);
    const int b = TexManager::AddTex(Picture(9), "b", Texture::kStreamed, Texture::kStreamed, &kDecal);
    Texture* ta = TexManager::GetTexture(a);
    Texture* tb = TexManager::GetTexture(b);
    EXPECT_FALSE(ta->IsPlaced());
    DrawList list;
    list.BeginOnDrawHeap();
    ta->Draw(list, nullptr);
    Sprite(list, 0, 8);
    ta->Draw(list, nullptr);  // placed and uploaded already: no second upload
    Sprite(list, 16, 8);
    EXPECT_EQ(list.m_UploadCount, 1u);
    std::uint8_t* firstMarker = list.m_pLastBatchMarker;
    ASSERT_NE(firstMarker, nullptr);
    // b uploads on every draw: its second draw needs a batch of its own,
    // whose marker lies close behind a's; a's is padded with 24 quadwords.
    tb->m_AlwaysUpload = 1;
    tb->Draw(list, nullptr);
    Sprite(list, 32, 8);
    tb->Draw(list, nullptr);
    Sprite(list, 48, 8);
    EXPECT_EQ(list.m_UploadCount, 2u);
    std::uint64_t tag;
    std::memcpy(&tag, firstMarker, 8);
    EXPECT_EQ(tag & 0xFFFF, 24u);
    EXPECT_EQ(tag >> 28 & 7, std::uint64_t(kDmaRef));
    std::uint32_t vif[2];
    std::memcpy(vif, firstMarker + 8, 8);
    EXPECT_EQ(vif[1] >> 24, 0x93u);  // FLUSHA with the interrupt bit
    View::m_instance.SendFrameAndFlip(list.End(), nullptr, 1);
    EXPECT_EQ(kvoDmaLastError(KVO_DMA_VIF1), "");
    for (int x : {0, 16}) EXPECT_EQ(Shown(x + 2, 3), Texel(7, 2, 3)) << x;
    for (int x : {32, 48}) EXPECT_EQ(Shown(x + 2, 3), Texel(9, 2, 3)) << x;
}

TEST_F(Textures, StreamedOnceTexturesUploadInsideTheDrawListOnce) {
    const int id = TexManager::AddTex(Picture(5), "once", Texture::kStreamedOnce, Texture::kStreamedOnce, &kDecal);
    Texture* t = TexManager::GetTexture(id);
    DrawList list;
    list.BeginOnDrawHeap();
    t->Draw(list, nullptr);
    Sprite(list, 0, 8);
    const std::uint32_t afterFirst = list.BytesUsed();
    t->Draw(list, nullptr);  // placed: only the selection
    EXPECT_EQ(list.BytesUsed() - afterFirst, 4u * 16);
    Sprite(list, 16, 8);
    EXPECT_EQ(list.m_UploadCount, 1u);  // the one upload, in the list itself
    EXPECT_EQ(list.m_pLastBatchMarker, nullptr);
    View::m_instance.SendFrameAndFlip(list.End(), nullptr, 1);
    EXPECT_EQ(kvoDmaLastError(KVO_DMA_VIF1), "");
    for (int x : {0, 16}) EXPECT_EQ(Shown(x + 6, 1), Texel(5, 6, 1)) << x;
}

// More pictures than a streaming area holds, drawn in one list and again:
// each sprite shows its own picture. (Streamed-once pictures used to switch
// halves after every upload, so the third overwrote the first while the
// first still counted as placed and was drawn with the third's texels.)
struct Crowded {
    const char* name;
    Texture::StreamingClassification first, second;  // alternate pictures' classes
};
class CrowdedAreas : public Textures, public ::testing::WithParamInterface<Crowded> {};

TEST_P(CrowdedAreas, EveryDrawShowsItsOwnPicture) {
    TexManager::SetVramLayout(1);  // the match's: area 0 holds eight 64 KB pictures
    constexpr int kPictures = 10;
    std::vector<Texture*> pictures;
    for (int i = 0; i < kPictures; ++i) {
        const auto cls = i % 2 == 0 ? GetParam().first : GetParam().second;
        pictures.push_back(TexManager::GetTexture(
            TexManager::AddTex(Picture(i * 3 + 1, 128), ("p" + std::to_string(i)).c_str(), cls, cls, &kDecal)));
    }
    for (int frame = 0; frame < 2; ++frame) {
        DrawList list;
        list.BeginOnDrawHeap();
        // Each picture twice, in order and then in reverse, as kit groups of
        // two passes would draw them.
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < kPictures; ++i) {
                const int p = pass == 0 ? i : kPictures - 1 - i;
                pictures[std::size_t(p)]->Draw(list, nullptr);
                Sprite(list, (pass * kPictures + p) * 12, 8);
            }
        View::m_instance.SendFrameAndFlip(list.End(), nullptr, 1);
        EXPECT_EQ(kvoDmaLastError(KVO_DMA_VIF1), "");
        for (int pass = 0; pass < 2; ++pass)
            for (int p = 0; p < kPictures; ++p)
                EXPECT_EQ(Shown((pass * kPictures + p) * 12 + 2, 3), Texel(p * 3 + 1, 2, 3))
                    << "frame " << frame << " pass " << pass << " picture " << p;
    }
}

INSTANTIATE_TEST_SUITE_P(Classes, CrowdedAreas,
                         ::testing::Values(Crowded{"Once", Texture::kStreamedOnce, Texture::kStreamedOnce},
                                           Crowded{"Streamed", Texture::kStreamed, Texture::kStreamed},
                                           Crowded{"Mixed", Texture::kStreamed, Texture::kStreamedOnce}),
                         [](const ::testing::TestParamInfo<Crowded>& info) { return std::string(info.param.name); });

TEST_F(Textures, TexturesWithoutRoomOrPictureDrawThePlaceholder) {
    // A streamed texture larger than half its area, and a file that is not a
    // picture: both select the placeholder, and nothing is uploaded for them.
    const int big = TexManager::AddTex(Picture(1, 1024), "big", Texture::kStreamed, Texture::kStreamed, &kDecal);
    const int bigOnce =
        TexManager::AddTex(Picture(2, 1024), "bigOnce", Texture::kStreamedOnce, Texture::kStreamedOnce, &kDecal);
    auto* empty = new BitMap(false);  // the data stays the test's
    std::uint8_t junk[8] = {};
    empty->InitFromPimData(junk, sizeof junk);
    const int broken = TexManager::AddTex(empty, "broken");
    const std::uint64_t placeholder = TexManager::GetPlaceholder()->m_Registers.Tex0() & 0x3FFF;
    for (int id : {big, bigOnce, broken}) {
        DrawList list;
        list.BeginOnDrawHeap();
        TexManager::GetTexture(id)->Draw(list, nullptr);
        EXPECT_EQ(list.m_UploadCount, 0u) << id;
        const std::vector<RegWrite> writes = ChainRegisterWrites(DmaChainStart(list.End()));
        bool selected = false;
        for (const RegWrite& w : writes)
            if (w.reg == KVO_GS_TEX0_1) selected = (w.value & 0x3FFF) == placeholder;
        EXPECT_TRUE(selected) << id;
    }
    EXPECT_FALSE(TexManager::GetTexture(big)->IsPlaced());
    EXPECT_FALSE(TexManager::GetTexture(bigOnce)->IsPlaced());
    EXPECT_TRUE(TexManager::GetTexture(bigOnce)->m_RefusalReported);
}

// The front end names the match's shader textures while its layout has no
// resident room; the match's layout places them, variants at the first's
// address, and a refusal leaves room for the smaller textures after it.
TEST_F(Textures, ResidentTexturesRefusedForRoomArePlacedByALayoutWithRoom) {
    TexManager::SetVramLayout(0);
    const int id = TexManager::AddTex(Picture(3), "late", Texture::kResident, Texture::kResident, &kDecal);
    Texture* variant = TexManager::AddTexVariant(id, nullptr);
    ASSERT_NE(variant, nullptr);
    EXPECT_FALSE(TexManager::GetTexture(id)->IsPlaced());
    TexManager::SetVramLayout(1);
    Texture* first = TexManager::GetTexture(id);
    ASSERT_TRUE(first->IsPlaced());
    EXPECT_TRUE(variant->IsPlaced());
    EXPECT_EQ(variant->m_Registers.Tex0() & 0x3FFF, first->m_Registers.Tex0() & 0x3FFF);

    VramArena arena{0x1000, 0x1000, 0x3001, 0x1000};
    EXPECT_EQ(AllocateInArena(arena, 0x4000, 256), kVramNone);
    EXPECT_EQ(AllocateInArena(arena, 0x1000, 256), 0x1000u);
    EXPECT_EQ(arena.m_Next, 0x2000u);
}

TEST_F(Textures, TheLodBiasAtThreePointFiveKeepsEachTexturesOwnK) {
    auto* image = Picture(1, 16);
    image->BuildMipMaps(2);
    const int id = TexManager::AddTex(image, "mipped");
    Texture* t = TexManager::GetTexture(id);
    TexManager::CollectMipmappedTextures();
    const std::uint64_t before = t->m_Registers.Tex1();
    TexManager::UpdateLodBias(3.5f);
    EXPECT_EQ(t->m_Registers.Tex1(), before);
    TexManager::UpdateLodBias(7.0f);  // one step further: K - 1.0
    EXPECT_EQ(t->m_Registers.Tex1() >> 32 & 0xFFF, std::uint64_t((t->m_K - 16) & 0xFFF));
}

}  // namespace

namespace {

// Every level of a resident picture reads back from video memory, through
// the base pointer and width its registers sample with, as the texels it was
// made from: uploads and sampling agree on each format's buffer width.
struct LaidOut {
    int psm, width, height, mips;
};
class UploadsMatchSampling : public Textures, public ::testing::WithParamInterface<LaidOut> {};

TEST_P(UploadsMatchSampling, EveryLevelReadsBackWhereTheRegistersPoint) {
    const LaidOut c = GetParam();
    auto* image = new BitMap(true);
    image->m_Width = std::uint16_t(c.width);
    image->m_Height = std::uint16_t(c.height);
    image->m_PixelFormat = std::uint8_t(c.psm);
    image->m_ClutFormat = IsIndexedPsm(c.psm) ? KVO_GS_PSMCT32 : 0xFF;
    image->m_MipLevels = std::uint8_t(c.mips);
    image->AllocateTextureData();
    image->m_TexelSize = MemBytes(std::uint32_t(c.width), std::uint32_t(c.height), c.psm);
    const std::uint32_t bytes = image->TexelBlockBytes();
    for (std::uint32_t i = 0; i < bytes; ++i) image->m_pTexels[i] = std::uint8_t(i * 7 + i / 251);
    TexManager::SetVramLayout(1);
    Texture* t = TexManager::GetTexture(TexManager::AddTex(image, "laid-out"));
    ASSERT_TRUE(t->IsPlaced());
    TexManager::UploadPendingTextures();

    const std::uint64_t tex0 = t->m_Registers.Tex0();
    const std::uint64_t miptbp[2] = {t->m_Registers.m_Miptbp1 >= 0 ? t->m_Registers.m_Packet[t->m_Registers.m_Miptbp1][0] : 0,
                                     t->m_Registers.m_Miptbp2 >= 0 ? t->m_Registers.m_Packet[t->m_Registers.m_Miptbp2][0] : 0};
    const std::uint8_t* level = image->m_pTexels;
    int w = c.width, h = c.height;
    for (int l = 0; l <= c.mips; ++l, w /= 2, h /= 2) {
        std::uint32_t tbp = std::uint32_t(tex0 & 0x3FFF), tbw = std::uint32_t(tex0 >> 14 & 0x3F);
        if (l > 0) {
            const std::uint64_t v = miptbp[(l - 1) / 3] >> (20 * ((l - 1) % 3));
            tbp = std::uint32_t(v & 0x3FFF);
            tbw = std::uint32_t(v >> 14 & 0x3F);
        }
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint32_t i = std::uint32_t(y * w + x);
                std::uint32_t want;
                if (c.psm == KVO_GS_PSMT8) want = level[i];
                else if (c.psm == KVO_GS_PSMT4) want = level[i / 2] >> (i % 2 * 4) & 0xF;
                else std::memcpy(&want, level + i * 4, 4);
                wrong += Gs::Instance().Memory().ReadPixel(c.psm, tbp, tbw, std::uint32_t(x), std::uint32_t(y)) != want;
            }
        EXPECT_EQ(wrong, 0) << "level " << l;
        if (c.psm == KVO_GS_PSMT8 || c.psm == KVO_GS_PSMT4) {
            EXPECT_EQ(tbw % 2, 0u) << "whole 128-pixel pages, level " << l;
        }
        level += MemBytes(std::uint32_t(w), std::uint32_t(h), c.psm);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, UploadsMatchSampling,
                         ::testing::Values(LaidOut{KVO_GS_PSMT8, 64, 128, 0}, LaidOut{KVO_GS_PSMT4, 64, 256, 0},
                                           LaidOut{KVO_GS_PSMT8, 192, 128, 0}, LaidOut{KVO_GS_PSMT4, 320, 256, 0},
                                           LaidOut{KVO_GS_PSMT8, 64, 128, 1}, LaidOut{KVO_GS_PSMCT32, 64, 64, 2}));

}  // namespace

namespace {

// A 16 x 16 T8 ".pim" whose texel p of frame f is f * 80 + p % 80; CLUT
// entry j holds j in every byte.
std::string StripFrame(int frame, int width = 16) {
    std::string d(16 + 1024 + std::size_t(width) * 16, '\0');
    d[4] = 3;  // T8 with a 32-bit CLUT
    d[6] = char(width);
    d[8] = 16;
    d[10] = 1;
    d[15] = 1;
    for (int j = 0; j < 1024; ++j) d[16 + std::size_t(j)] = char(j / 4);
    for (int p = 0; p < width * 16; ++p) d[16 + 1024 + std::size_t(p)] = char(frame * 80 + p % 80);
    return d;
}

TEST_F(Textures, StripsJoinTheirFramesAndUploadTheOneShown) {
    testsupport::TestPack pack({{"strip/a.pim", StripFrame(0)},
                                {"strip/b.pim", StripFrame(1)},
                                {"strip/c.pim", StripFrame(2)},
                                {"strip/wide.pim", StripFrame(1, 32)},
                                {"strip/short.pim", StripFrame(1).substr(0, 600)}});
    ASSERT_TRUE(pack.Mounted());
    TexManager::SetVramLayout(1);
    const char* frames[] = {"strip\\a.pim", "strip\\b.pim", "strip\\c.pim"};
    Texture* t = TexManager::GetTexture(TexManager::LoadNamedTexture(frames, 3, "strip"));
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->HasPicture());
    const BitMap* image = t->GetBitMap();
    EXPECT_EQ(image->m_Height, 48);
    EXPECT_EQ(t->m_pImage->m_WindowHeight, 16);
    EXPECT_EQ(t->m_Registers.Tex0() >> 30 & 0xF, 4u);  // registers for one frame
    EXPECT_EQ(image->m_pClut[8 * 4], 16);              // the first file's CLUT, in CSM1 order once
    for (int f = 0; f < 3; ++f) EXPECT_EQ(image->m_pTexels[f * 256 + 85], std::uint8_t(f * 80 + 5)) << f;

    auto shownFrame = [&] {
        const std::uint64_t tex0 = t->m_Registers.Tex0();
        int frame = -1, mixed = 0;
        for (int p = 0; p < 256; ++p) {
            const std::uint32_t v = Gs::Instance().Memory().ReadPixel(KVO_GS_PSMT8, std::uint32_t(tex0 & 0x3FFF),
                                                                     std::uint32_t(tex0 >> 14 & 0x3F),
                                                                     std::uint32_t(p % 16), std::uint32_t(p / 16));
            const int f = int(v) / 80;
            if (frame < 0) frame = f;
            mixed += f != frame || int(v) % 80 != p % 80;
        }
        return mixed == 0 ? frame : -1;
    };
    TexManager::UploadPendingTextures();
    EXPECT_EQ(shownFrame(), 0);
    t->m_pImage->m_WindowY = 32;  // show the third frame
    t->UploadNow();
    EXPECT_EQ(shownFrame(), 2);
    t->m_pImage->m_WindowY = 40;  // past the last frame: nothing is read or sent
    t->UploadNow();
    EXPECT_EQ(shownFrame(), 2);

    // A frame of another size or an unusable one leaves a texture that draws
    // the placeholder; a missing file registers nothing.
    const char* mismatched[] = {"strip\\a.pim", "strip\\wide.pim"};
    const char* cut[] = {"strip\\a.pim", "strip\\short.pim"};
    const char* missing[] = {"strip\\a.pim", "strip\\none.pim"};
    for (const char* const* list : {mismatched, cut}) {
        Texture* bad = TexManager::GetTexture(TexManager::LoadNamedTexture(list, 2, "bad"));
        ASSERT_NE(bad, nullptr);
        EXPECT_FALSE(bad->HasPicture());
        EXPECT_FALSE(bad->IsPlaced());
    }
    EXPECT_EQ(TexManager::LoadNamedTexture(missing, 2, "missing"), -1);
}

TEST_F(Textures, DrawingInTheSecondContextSelectsItsRegisters) {
    Texture* t = TexManager::GetTexture(TexManager::AddTex(Picture(2), "two", Texture::kStreamed,
                                                            Texture::kStreamed, &kDecal));
    auto* empty = new BitMap(false);
    Texture* broken = TexManager::GetTexture(TexManager::AddTex(empty, "broken"));
    const std::uint64_t placeholder = TexManager::GetPlaceholder()->m_Registers.Tex0() & 0x3FFF;
    for (Texture* drawn : {t, broken}) {
        DrawList list;
        list.BeginOnDrawHeap();
        drawn->DrawWithContext(list, nullptr, TexEnv::kViaVif1, 1);
        int first = 0, second = 0;
        for (const RegWrite& w : ChainRegisterWrites(DmaChainStart(list.End()))) {
            first += w.reg == KVO_GS_TEX0_1 || w.reg == KVO_GS_TEX1_1;
            if (w.reg == KVO_GS_TEX0_2) {
                ++second;
                if (drawn == broken) {
                    EXPECT_EQ(w.value & 0x3FFF, placeholder);
                }
            }
        }
        EXPECT_EQ(first, 0);
        EXPECT_EQ(second, 1);
    }
}

TEST_F(Textures, CopiesForTheOtherAreaAndRefreshedAddresses) {
    Texture* t = TexManager::GetTexture(TexManager::AddTex(Picture(6), "six", Texture::kStreamed,
                                                            Texture::kStreamed, &kDecal));
    DrawList list;
    list.BeginOnDrawHeap();
    t->Draw(list, nullptr);
    Sprite(list, 0, 8);
    {
        // The copy shares the picture but is placed, and uploaded, in area 1.
        Texture copy(*t, 1);
        EXPECT_EQ(t->m_pImage->m_UseCount, 2);
        EXPECT_FALSE(copy.IsPlaced());
        copy.Draw(list, nullptr);
        Sprite(list, 16, 8);
        const StreamingArea& area = TexManager::GetStreamingArea(1);
        const std::uint32_t at = copy.m_Registers.m_TexelBlock * 256;
        EXPECT_GE(at, area.m_Start);
        EXPECT_LT(at, area.m_EndPlus1);
        EXPECT_TRUE(t->IsPlaced());
        View::m_instance.SendFrameAndFlip(list.End(), nullptr, 1);
        for (int x : {0, 16}) EXPECT_EQ(Shown(x + 3, 4), Texel(6, 3, 4)) << x;
    }
    EXPECT_EQ(t->m_pImage->m_UseCount, 1);

    // A picture placed by other code: the registers take the image's addresses.
    BitMap* image = t->GetBitMap();
    image->m_TexelVramAddress = 0x300000;
    image->m_ClutVramAddress = 0x3F0100;
    t->RefreshVramAddresses();
    EXPECT_EQ(t->m_Registers.Tex0() & 0x3FFF, 0x3000u);
    EXPECT_EQ(t->m_Registers.m_ClutBlock, 0x3F01u);
    EXPECT_EQ(t->m_PlacementStamp, kVramNone);
}

// Player markers: which are drawn (empty slots and corners off the GS's
// range are not), where their corners go, and the table's loading.
class Markers : public Textures {
protected:
    void SetUp() override {
        Textures::SetUp();
        gMarkerTextures[0] = TexManager::GetTexture(TexManager::AddTex(Picture(1), "ring"));
    }
    void TearDown() override {
        FreeMarkerTextures();
        Textures::TearDown();
    }
    // The corners of the last QuadPacketStq in the list's bytes (XYZ words).
    static std::vector<std::uint64_t> LastQuadCorners(const DrawList& list) {
        const std::uint8_t* end = list.m_pWrite;
        std::vector<std::uint64_t> xyz;
        // The packet is the last 22 words; corner i's XYZ is word 8 + 4 i.
        for (int i = 0; i < 4; ++i) {
            std::uint64_t v;
            std::memcpy(&v, end - 22 * 8 + (8 + 4 * i) * 8, 8);
            xyz.push_back(v);
        }
        return xyz;
    }
};

TEST_F(Markers, DrawnOnlyOnAFilledSlotInsideTheCoordinateRange) {
    struct Case {
        const char* name;
        float x, y, half;
        int slot, mode;
        bool drawn;
    };
    const Case cases[] = {
        {"mode 3 about its place", 32000, 32000, 160, 0, 3, true},
        {"empty slot 8", 32000, 32000, 160, 8, 3, false},
        {"empty slot 12", 32000, 32000, 160, 12, 3, false},
        {"a slot past the table", 32000, 32000, 160, 200, 3, false},
        {"right corners at 65520", 65520 - 160, 32000, 160, 0, 3, false},
        {"just inside", 65519 - 160, 32000, 160, 0, 3, true},
        {"left corners below 0", 100, 32000, 160, 0, 3, false},
        {"mode 0 about the origin: negative corners", 32000, 32000, 160, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawList list;
        list.BeginOnDrawHeap();
        const std::uint32_t before = list.BytesUsed();
        EXPECT_EQ(DrawMarker(Marker(c.x, c.y, 0, c.half, c.half, 0x80FFFFFFu, c.slot, c.mode), list, 7), c.drawn);
        if (!c.drawn) {
            EXPECT_EQ(list.BytesUsed(), before);
        }
        list.End();
    }
}

TEST_F(Markers, CornersRotateAboutThePlace) {
    DrawList list;
    list.BeginOnDrawHeap();
    Marker m(16000, 8000, 0, 320, 160, 0x80FFFFFFu, 0, 3);
    ASSERT_TRUE(DrawMarker(m, list, 5));
    const auto Xyz = [](int x, int y) { return std::uint64_t(x) | std::uint64_t(y) << 16 | 5ull << 32; };
    EXPECT_EQ(LastQuadCorners(list), (std::vector<std::uint64_t>{Xyz(15680, 7840), Xyz(16320, 7840),
                                                                 Xyz(15680, 8160), Xyz(16320, 8160)}));
    // A quarter turn: (-w, -h) goes to (h, -w).
    m.m_Angle = 90.0f;
    ASSERT_TRUE(DrawMarker(m, list, 5));
    const std::vector<std::uint64_t> turned = LastQuadCorners(list);
    EXPECT_NEAR(double(turned[0] & 0xFFFF), 16160, 1);
    EXPECT_NEAR(double(turned[0] >> 16 & 0xFFFF), 7680, 1);
    list.End();
}

TEST_F(Markers, LoadingFillsNamedSlotsAndLeavesTheEmptyOnes) {
    FreeMarkerTextures();
    LoadMarkerTextures();
    // A loaded slot's texture is registered under the slot's name.
    for (int i = 0; i < kMarkerSlots; ++i) {
        if (gMarkerTextures[i] == nullptr) continue;
        ASSERT_NE(MarkerTextureName(i), nullptr) << i;
        EXPECT_EQ(TexManager::GetPotentiallyNullNamedTexture(MarkerTextureName(i)), gMarkerTextures[i]) << i;
    }
    EXPECT_EQ(gMarkerTextures[8], nullptr);
    EXPECT_EQ(gMarkerTextures[12], nullptr);
    FreeMarkerTextures();
    for (int i = 0; i < kMarkerSlots; ++i) {
        EXPECT_EQ(gMarkerTextures[i], nullptr) << i;
        if (MarkerTextureName(i) != nullptr) {
            EXPECT_EQ(TexManager::GetPotentiallyNullNamedTexture(MarkerTextureName(i)), nullptr) << i;
        }
    }
    EXPECT_EQ(MarkerTextureName(8), nullptr);
    EXPECT_EQ(MarkerTextureName(12), nullptr);
    EXPECT_STREQ(MarkerTextureName(21), "ziconpass_backgnd.pim");
    EXPECT_EQ(MarkerTextureName(25), nullptr);
}

}  // namespace
