// Decoded macroblocks into video memory: the direct upload chain of a job
// with a video memory address, and a texture over a block image (a movie
// strip over part of a picture) drawn through its own upload chains.
#include "RenderFixture.h"

#include "foundation/MemPool.h"
#include "platform/gs/GsMemory.h"
#include "platform/ipu/Ipu.h"
#include "render/frame/DrawList.h"
#include "render/frame/IPUManager.h"
#include "render/frame/IPURGBBlockImage.h"
#include "render/images/TexManager.h"
#include "tools/mkipu/IpuEncoder.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

// Texel (x, y) of macroblock m: every one different.
std::uint32_t Texel(int psm, std::uint32_t m, std::uint32_t x, std::uint32_t y) {
    const std::uint32_t v = m << 8 | y << 4 | x;
    return psm == KVO_GS_PSMCT16 ? v & 0x7FFF : v | 0x80000000u;
}

void FillMacroblocks(IPURGBBlockImage& image) {
    const int psm = static_cast<int>(image.m_PixelFormat);
    const std::uint32_t bpp = psm == KVO_GS_PSMCT16 ? 2 : 4;
    for (std::uint32_t m = 0; m < image.m_Columns * image.m_Rows; ++m)
        for (std::uint32_t i = 0; i < 256; ++i) {
            const std::uint32_t v = Texel(psm, m, i % 16, i / 16);
            std::memcpy(image.m_pData + m * image.m_BytesPerMacroblock + i * bpp, &v, bpp);
        }
}

// Pixels of a buffer in video memory that differ from macroblock
// `firstMacroblock` on, placed row by row.
int WrongPixels(int psm, std::uint32_t vramAddress, std::uint32_t columns, std::uint32_t rows,
                std::uint32_t firstMacroblock) {
    const GsMemory& mem = Gs::Instance().Memory();
    const std::uint32_t bw = std::max<std::uint32_t>(1, (columns * 16 + 63) / 64);
    int wrong = 0;
    for (std::uint32_t y = 0; y < rows * 16; ++y)
        for (std::uint32_t x = 0; x < columns * 16; ++x) {
            const std::uint32_t m = firstMacroblock + (y / 16) * columns + x / 16;
            wrong += mem.ReadPixel(psm, vramAddress / 256, bw, x, y) != Texel(psm, m, x % 16, y % 16);
        }
    return wrong;
}

// Draws the texture 1:1 as a 64 x 32 sprite at the frame's top left
// (page 0, 512 wide, 32-bit), decal.
void DrawAtTopLeft(Texture* t) {
    DrawList list;
    list.BeginOnDrawHeap();
    t->Draw(list, nullptr);
    list.OpenCnt(kVifFlush, kVifDirect);
    list.OpenDirect();
    list.AppendGifTag(9, true, 0, 1, kGifRegsAd);
    list.AppendAd(KVO_GS_FRAME_1, 8ull << 16);
    list.AppendAd(KVO_GS_SCISSOR_1, 511ull << 16 | 511ull << 48);
    list.AppendAd(KVO_GS_ZBUF_1, 1ull << 32);
    list.AppendAd(KVO_GS_TEST_1, 0);
    list.AppendAd(KVO_GS_PRIM, 6 | 1 << 4 | 1 << 8);
    list.AppendAd(KVO_GS_UV, 0);
    list.AppendAd(KVO_GS_XYZ2, 0);
    list.AppendAd(KVO_GS_UV, 64ull * 16 | (32ull * 16) << 16);
    list.AppendAd(KVO_GS_XYZ2, 64ull * 16 | (32ull * 16) << 16);
    list.CloseTag();
    View::m_instance.SendFrameAndFlip(list.End(), nullptr, 1);
    EXPECT_EQ(kvoDmaLastError(KVO_DMA_VIF1), "");
    EXPECT_EQ(kvoDmaLastError(KVO_DMA_GIF), "");
}

class BlockUpload : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        View& view = View::m_instance;
        TexManager::Init((view.GetVramBytes() + 8191) & ~8191u, view.m_ZPage * 8192, 0x100000);
        TexManager::InitStreamingLayout();
        TexManager::InstallUploadInterrupt();
        kvoIpuResetAll();
        IPUManager::Initialise();
    }
    void TearDown() override {
        IPUManager::Reset();
        TexManager::RemoveAllTextures();
        RenderTest::TearDown();
    }
};

}  // namespace

TEST_F(BlockUpload, DirectUploadPutsEveryMacroblockInItsPlace) {
    constexpr std::uint32_t kVram = 0x200000;
    // 32-bit and 16-bit; a buffer under 64 pixels still has width 1.
    for (int psm : {KVO_GS_PSMCT32, KVO_GS_PSMCT16})
        for (std::uint32_t columns : {3u, 5u}) {
            SCOPED_TRACE(psm * 10 + static_cast<int>(columns));
            Gs::Instance().Memory().Clear();
            IPURGBBlockImage image(columns * 16, 32, static_cast<unsigned>(psm), nullptr);
            FillMacroblocks(image);
            EXPECT_NE(BuildBlockImageUploadChain(image.m_pData, kVram, columns, 2, static_cast<std::uint32_t>(psm)),
                      0u);
            EXPECT_EQ(kvoDmaLastError(KVO_DMA_GIF), "");
            EXPECT_EQ(WrongPixels(psm, kVram, columns, 2, 0), 0);
        }
}

TEST_F(BlockUpload, AJobWithAVideoMemoryAddressSendsItsPictureThereOnCompletion) {
    constexpr int kW = 32, kH = 32;
    std::vector<std::uint8_t> rgb(kW * kH * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(40 + (i * 7) % 160);
    const auto movie = ipuenc::EncodeMovie({rgb}, kW, kH, {});
    auto* stream = static_cast<unsigned char*>(MemAlign(128, (movie.size() + 15) & ~std::size_t{15}));
    std::memcpy(stream, movie.data(), movie.size());
    std::vector<std::uint8_t> ref(4 * 1024);
    ASSERT_EQ(kvoIpuDecodePicture(movie.data() + 16, movie.size() - 16, false, ref.data(), 4), 4);

    Gs::Instance().Memory().Clear();
    auto* job = new IpuPictureJob;
    job->m_pInput = stream + 16;
    job->m_InputBytes = static_cast<std::uint32_t>(movie.size() - 16);
    job->m_Columns = job->m_Rows = 2;
    job->m_VramAddress = 0x300000;
    IPUManager::QueueJob(job, false);
    IPUManager::Synchronise();
    int wrong = 0;
    for (std::uint32_t y = 0; y < 32; ++y)
        for (std::uint32_t x = 0; x < 32; ++x) {
            std::uint32_t want;
            std::memcpy(&want, &ref[((y / 16 * 2 + x / 16) * 256 + y % 16 * 16 + x % 16) * 4], 4);
            wrong += Gs::Instance().Memory().ReadPixel(KVO_GS_PSMCT32, 0x300000 / 256, 1, x, y) != want;
        }
    EXPECT_EQ(wrong, 0);
    Free(stream);
}

TEST_F(BlockUpload, AStripTextureDrawsItsRowsOfThePicture) {
    // Streamed (placed by the block image itself when drawn) and resident
    // (placed in the texture arena, uploaded with the pending textures);
    // 16-bit decodes, whose alpha bit is 0, show at alpha 0x80.
    struct Case {
        int psm;
        Texture::StreamingClassification texels;
    };
    for (const Case& c : {Case{KVO_GS_PSMCT32, Texture::kStreamed}, Case{KVO_GS_PSMCT16, Texture::kResident}}) {
        SCOPED_TRACE(c.psm);
        Gs::Instance().Memory().Clear();
        // A picture of 4 x 4 macroblocks; the strip shows rows 2 and 3.
        IPURGBBlockImage picture(64, 64, static_cast<unsigned>(c.psm), nullptr);
        FillMacroblocks(picture);
        IPURGBBlockImage strip(64, 32, static_cast<unsigned>(c.psm),
                               picture.m_pData + 2 * 4 * picture.m_BytesPerMacroblock);
        const ShaderTexEnvAttribs decal{0, 1ull << 34 | 1ull << 35};
        if (c.texels == Texture::kResident) TexManager::SetVramLayout(1);
        const int id = TexManager::AddTex(strip, "strip", c.texels, Texture::kResident, &decal);
        // The texture goes before the images it shows.
        struct Removed {
            int id;
            ~Removed() { TexManager::RemoveTex(id); }
        } removed{id};
        Texture* t = TexManager::GetTexture(id);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->HasPicture());
        EXPECT_EQ(t->m_pImage->m_TransparencyKind, 5);
        TexManager::UploadPendingTextures();
        DrawAtTopLeft(t);
        ASSERT_TRUE(t->IsPlaced());
        EXPECT_EQ(strip.m_TexelAddress, t->m_Registers.m_TexelBlock * 256);
        // In video memory and on the frame: macroblocks 8 to 15.
        EXPECT_EQ(WrongPixels(c.psm, strip.m_TexelAddress, 4, 2, 8), 0);
        int wrong = 0;
        for (std::uint32_t y = 0; y < 32; ++y)
            for (std::uint32_t x = 0; x < 64; ++x) {
                const std::uint32_t shown = Gs::Instance().Memory().ReadPixel(KVO_GS_PSMCT32, 0, 8, x, y);
                std::uint32_t want = Texel(c.psm, 8 + (y / 16) * 4 + x / 16, x % 16, y % 16);
                if (c.psm == KVO_GS_PSMCT16)
                    want = (want & 31) << 3 | (want >> 5 & 31) << 11 | (want >> 10 & 31) << 19 | 0x80u << 24;
                for (int b = 0; b < 4; ++b) {
                    const int d = static_cast<int>(shown >> (8 * b) & 0xFF) - static_cast<int>(want >> (8 * b) & 0xFF);
                    if (d < 0 || d > 7) {
                        ++wrong;
                        break;
                    }
                }
            }
        EXPECT_EQ(wrong, 0);
        // Forgetting the texture's residency forgets the image's placement.
        t->MarkNotResident();
        EXPECT_EQ(strip.m_TexelAddress, kIpuNoAddress);
    }
}

TEST_F(BlockUpload, AFourBitImageDrawsThroughItsColourTable) {
    // 4-bit indices (as the pack leaves them, the first pixel of a byte in
    // its low half) shown through the image's 16-colour table, the texels
    // streamed or resident, the table resident.
    for (Texture::StreamingClassification texels : {Texture::kStreamed, Texture::kResident}) {
        SCOPED_TRACE(texels);
        Gs::Instance().Memory().Clear();
        // In DMA-visible memory, as the game's images are: the upload
        // reads the colour table where it lies.
        void* storage = MemAlign(16, sizeof(IPURGBBlockImage));
        IPURGBBlockImage& image = *new (storage) IPURGBBlockImage(64, 32, 20, nullptr);
        ASSERT_EQ(image.m_BytesPerMacroblock, 128u);
        auto index = [](std::uint32_t m, std::uint32_t x, std::uint32_t y) { return (m * 5 + x + 3 * y) & 15; };
        for (std::uint32_t m = 0; m < 8; ++m)
            for (std::uint32_t i = 0; i < 256; i += 2)
                image.m_pData[m * 128 + i / 2] =
                    static_cast<unsigned char>(index(m, i % 16, i / 16) | index(m, i % 16 + 1, i / 16) << 4);
        // Colour c: red 2c, green 31 - c, blue c, in 16 bits.
        for (std::uint32_t c = 0; c < 16; ++c) {
            const std::uint16_t v = static_cast<std::uint16_t>(2 * c | (31 - c) << 5 | c << 10);
            std::memcpy(image.m_ColourTable + 2 * c, &v, 2);
        }
        const ShaderTexEnvAttribs decal{0, 1ull << 34 | 1ull << 35};
        if (texels == Texture::kResident) TexManager::SetVramLayout(1);
        const int id = TexManager::AddTex(image, "indexed", texels, Texture::kResident, &decal);
        struct Removed {
            int id;
            IPURGBBlockImage& image;
            ~Removed() {
                TexManager::RemoveTex(id);
                image.~IPURGBBlockImage();
                Free(&image);
            }
        } removed{id, image};
        Texture* t = TexManager::GetTexture(id);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->m_Indexed);
        TexManager::UploadPendingTextures();
        DrawAtTopLeft(t);
        ASSERT_TRUE(t->IsPlaced());
        int wrong = 0;
        for (std::uint32_t y = 0; y < 32; ++y)
            for (std::uint32_t x = 0; x < 64; ++x) {
                const std::uint32_t c = index((y / 16) * 4 + x / 16, x % 16, y % 16);
                const std::uint32_t want = (2 * c) << 3 | (31 - c) << 11 | c << 19 | 0x80u << 24;
                wrong += Gs::Instance().Memory().ReadPixel(KVO_GS_PSMCT32, 0, 8, x, y) != want;
            }
        EXPECT_EQ(wrong, 0);
    }
}
