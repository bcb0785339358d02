// Pixel expanders: run-length bytes (runs, the escaped 0xFF, a short buffer,
// a stream cut short), and compressed pictures through the image unit into a
// buffer and into bitmaps of their format.
#include "foundation/MemPool.h"
#include "platform/gs/Gs.h"
#include "platform/ipu/Ipu.h"
#include "render/frame/IPUHugeMovie.h"
#include "render/frame/IPUManager.h"
#include "render/frame/PixelExpander.h"
#include "render/images/BitMap.h"
#include "tools/mkipu/IpuEncoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using Bytes = std::vector<unsigned char>;

TEST(PixelExpanders, RunLengthBytes) {
    struct Case {
        Bytes in, out;
    };
    const Case cases[] = {
        {{1, 2, 3}, {1, 2, 3}},
        {{0xFF, 0xFF, 7}, {0xFF, 7}},
        {{9, 0xFF, 4, 0x55, 9}, {9, 0x55, 0x55, 0x55, 0x55, 9}},
        {{0xFF, 0, 3, 8}, {8}},  // a run of none
        {{0xFF, 2, 0xFF}, {0xFF, 0xFF}},
        // An escape cut short by the end of the data ends it.
        {{5, 0xFF}, {5}},
        {{5, 0xFF, 3}, {5}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        RunLengthPixels rle;
        rle.TakeData(c.in.data(), static_cast<unsigned>(c.in.size()));
        ASSERT_EQ(rle.ExpandedSize(), c.out.size());
        Bytes buffer(c.out.size() + 4, 0xEE);
        EXPECT_EQ(rle.Expand(buffer.data(), static_cast<unsigned>(buffer.size())), 1);
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<long>(c.out.size())), c.out);
        EXPECT_EQ(buffer[c.out.size()], 0xEE);  // nothing written past the picture
        if (!c.out.empty()) {
            // A buffer one byte short fails and stays untouched.
            Bytes small(c.out.size() - 1, 0xEE);
            EXPECT_EQ(rle.Expand(small.data(), static_cast<unsigned>(small.size())), -1);
            EXPECT_EQ(small, Bytes(c.out.size() - 1, 0xEE));
        }
    }
    // Into a bitmap: all of its pixels, in its format (4 bits a pixel here).
    const Bytes in = {0xFF, 32, 0x21};
    RunLengthPixels rle;
    rle.TakeData(in.data(), 3);
    BitMap bitmap(true);
    bitmap.m_Width = 8;
    bitmap.m_Height = 8;
    bitmap.m_PixelFormat = KVO_GS_PSMT4;
    std::vector<std::uint8_t> texels(32, 0);
    bitmap.m_pTexels = texels.data();
    EXPECT_EQ(rle.Expand(bitmap), 1);
    EXPECT_EQ(texels, std::vector<std::uint8_t>(32, 0x21));
    bitmap.m_Height = 4;  // fewer pixels than the data expands to
    EXPECT_EQ(rle.Expand(bitmap), -1);
    bitmap.m_pTexels = nullptr;
}

TEST(PixelExpanders, StoredPixelsAndTheHugeMovieHaveNothingToDo) {
    unsigned char buffer[4] = {1, 2, 3, 4};
    StoredPixels stored;
    IPUHugeMovie movie;
    for (PixelExpander* e : {static_cast<PixelExpander*>(&stored), static_cast<PixelExpander*>(&movie)}) {
        EXPECT_EQ(e->TakeData(buffer, 4), 1);
        EXPECT_EQ(e->Expand(buffer, 0), 1);
        EXPECT_EQ(buffer[0], 1);
    }
}

namespace {

struct IpuPixelsTest : ::testing::Test {
    void SetUp() override {
        Free(MemAlign(16, 16));
        kvoIpuResetAll();
        IPUManager::Initialise();
    }
    void TearDown() override { IPUManager::Reset(); }
};

}  // namespace

TEST_F(IpuPixelsTest, APictureExpandsInRowOrderIntoABufferOrABitmapOfItsFormat) {
    constexpr int kW = 32, kH = 16;
    std::vector<std::uint8_t> rgb(kW * kH * 3);
    for (int i = 0; i < kW * kH; ++i) {
        rgb[static_cast<std::size_t>(i) * 3] = static_cast<std::uint8_t>(i % kW * 6);
        rgb[static_cast<std::size_t>(i) * 3 + 1] = static_cast<std::uint8_t>(i / kW * 12);
        rgb[static_cast<std::size_t>(i) * 3 + 2] = 90;
    }
    const auto movie = ipuenc::EncodeMovie({rgb}, kW, kH, {});
    auto* data = static_cast<unsigned char*>(MemAlign(128, (movie.size() + 15) & ~std::size_t{15}));
    std::memcpy(data, movie.data(), movie.size());
    IpuPixels pixels(kW, kH);
    pixels.TakeData(data + 16, static_cast<unsigned>(movie.size() - 16));

    for (int psm : {KVO_GS_PSMCT32, KVO_GS_PSMCT16}) {
        SCOPED_TRACE(psm);
        const bool rgb16 = psm == KVO_GS_PSMCT16;
        const std::size_t bpp = rgb16 ? 2 : 4;
        std::vector<std::uint8_t> ref(2 * (rgb16 ? 512 : 1024));
        ASSERT_EQ(kvoIpuDecodePicture(movie.data() + 16, movie.size() - 16, rgb16, ref.data(), 2), 2);
        auto* out = static_cast<unsigned char*>(MemAlign(128, kW * kH * 4));
        std::memset(out, 0, kW * kH * 4);
        if (psm == KVO_GS_PSMCT32) {
            EXPECT_EQ(pixels.Expand(out, kW * kH * 4 - 1), -1);  // too short: nothing queued
            EXPECT_TRUE(IPUManager::FinishedRing().Empty());
            EXPECT_EQ(pixels.Expand(out, kW * kH * 4), 1);
        } else {
            BitMap bitmap(true);
            bitmap.m_Width = kW;
            bitmap.m_Height = kH;
            bitmap.m_PixelFormat = static_cast<std::uint8_t>(psm);
            bitmap.m_pTexels = out;
            EXPECT_EQ(pixels.Expand(bitmap), 1);
            bitmap.m_pTexels = nullptr;
        }
        IPUManager::Synchronise();
        // Pixel (x, y) is texel (x % 16, y) of macroblock x / 16.
        int wrong = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                wrong += std::memcmp(out + (static_cast<std::size_t>(y) * kW + x) * bpp,
                                     ref.data() + (static_cast<std::size_t>(x / 16) * 256 + y * 16 + x % 16) * bpp,
                                     bpp) != 0;
        EXPECT_EQ(wrong, 0);
        Free(out);
    }
    Free(data);
}
