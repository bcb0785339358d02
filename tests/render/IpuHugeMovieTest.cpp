// The huge movie from a pack: pacing at the game's frame rate, a movie that
// fits its buffers read once and looping from the first, the end of a movie
// that does not loop, its strip textures, and a movie larger than its
// buffers streamed through the loader.
#include "foundation/Clock.h"
#include "foundation/MemPool.h"
#include "foundation/PackFile.h"
#include "platform/ipu/Ipu.h"
#include "render/frame/IPUHugeMovie.h"
#include "render/frame/IPUManager.h"
#include "render/images/BitMap.h"
#include "render/images/TexManager.h"
#include "support/TestPack.h"
#include "tools/mkipu/IpuEncoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::uint8_t> Picture(int w, int h, int n, bool noisy = false) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w * h * 3));
    std::uint32_t seed = 12345u + static_cast<std::uint32_t>(n);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rgb[static_cast<std::size_t>((y * w + x) * 3)];
            p[0] = static_cast<std::uint8_t>(20 + n * 5);
            p[1] = static_cast<std::uint8_t>(40 + x / 2 + y);
            p[2] = static_cast<std::uint8_t>(200 - y);
            if (noisy && (x >= 16 || y >= 16)) {  // the first macroblock stays clean
                seed = seed * 1664525u + 1013904223u;
                p[1] = static_cast<std::uint8_t>(seed >> 24);
            }
        }
    return rgb;
}

std::string Movie(int w, int h, int count, bool noisy = false) {
    std::vector<std::vector<std::uint8_t>> pictures;
    for (int i = 0; i < count; ++i) pictures.push_back(Picture(w, h, i, noisy));
    const auto bytes = ipuenc::EncodeMovie(pictures, w, h, {});
    return std::string(bytes.begin(), bytes.end());
}

// Mean of the first macroblock's red channel: tells the pictures apart.
int Red(const IPURGBBlockImage& image) {
    int sum = 0;
    for (int i = 0; i < 256; ++i) sum += image.m_pData[i * 4];
    return sum / 256;
}

struct HugeMovieTest : ::testing::Test {
    void SetUp() override {
        Free(MemAlign(16, 16));
        kvoIpuResetAll();
        IPUManager::Initialise();
    }
    void TearDown() override {
        IPUManager::Reset();
        TexManager::RemoveAllTextures();
    }
};

}  // namespace

TEST_F(HugeMovieTest, AFittingMovieIsReadOnceAndLoopsFromItsFirstBuffer) {
    ASSERT_EQ(FramesPerSecond, 50);
    testsupport::TestPack pack({{"screens/fit.ipm", Movie(32, 48, 30)}});
    ASSERT_TRUE(pack.Mounted());
    char name[] = "screens/fit.ipm";
    IPUHugeMovie* movie = IPUHugeMovie::CreateFromFile(name, 0, 0);
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->m_Width, 32u);
    EXPECT_EQ(movie->m_Height, 48u);
    EXPECT_EQ(movie->m_FrameCount, 30u);
    EXPECT_EQ(movie->m_VramImage.Tex0() >> 26 & 0xFF, 5u | 5u << 4);  // 32 x 32
    EXPECT_EQ(movie->m_VramImage.m_TexelBlock, VramImage::kNoneBlock);
    // Strips of two macroblock rows: the last of a 48-line picture is 16 lines.
    ASSERT_EQ(movie->m_StripTextures.size(), 2u);
    EXPECT_NE(TexManager::GetNamedTexture("IpuHugeMovie_00"), nullptr);
    EXPECT_EQ(TexManager::GetTexId("IpuHugeMovie_02"), movie->m_StripTextures[1]);
    EXPECT_EQ(movie->m_StripImages[0]->Height(), 32u);
    EXPECT_EQ(movie->m_StripImages[1]->Height(), 16u);
    // Each strip is a block image over the picture's own rows.
    EXPECT_EQ(movie->m_StripImages[1]->m_pData, movie->m_pImage->m_pData + 2 * 2 * 1024);

    movie->m_Loop = 1;
    // At 50 frames a second a 30-picture-a-second movie decodes on 3 frames of 5.
    int decodes = 0;
    std::vector<int> reds;
    for (int frame = 0; frame < 55; ++frame) {
        EXPECT_EQ(movie->Play(), 1);
        const int queued = IPUManager::FinishedRing().Count();
        IPUManager::Synchronise();
        if (queued > 0) {
            ++decodes;
            reds.push_back(Red(*movie->m_pImage));
        }
        if (frame == 4) {
            EXPECT_EQ(decodes, 3);
        }
    }
    EXPECT_EQ(decodes, 33);
    // Picture n has red 20 + 5n; after the thirtieth, the first again.
    ASSERT_EQ(reds.size(), 33u);
    for (int i = 0; i < 33; ++i) EXPECT_NEAR(reds[static_cast<std::size_t>(i)], 20 + 5 * (i % 30), 3) << i;
    EXPECT_EQ(movie->m_FileReads, 1u);
    delete movie;
}

TEST_F(HugeMovieTest, AMovieThatDoesNotLoopEnds) {
    testsupport::TestPack pack({{"screens/short.ipm", Movie(16, 16, 3)}});
    ASSERT_TRUE(pack.Mounted());
    char name[] = "screens/short.ipm";
    IPUHugeMovie* movie = IPUHugeMovie::CreateFromFile(name, 2, 0);
    ASSERT_NE(movie, nullptr);
    int frames = 0;
    while (movie->Play() == 1 && frames < 100) {
        IPUManager::Synchronise();
        ++frames;
    }
    EXPECT_EQ(movie->m_FrameIndex, 3u);
    EXPECT_EQ(frames, 5);  // three pictures at 30 a second
    EXPECT_EQ(movie->Play(), 0);
    delete movie;
    char missing[] = "screens/none.ipm";
    EXPECT_EQ(IPUHugeMovie::CreateFromFile(missing, 0, 0), nullptr);
}

TEST_F(HugeMovieTest, ALargerMovieStreamsThroughTheLoader) {
    // Noisy pictures of 96 x 64: far more than ten 32 KB buffers.
    const std::string bytes = Movie(96, 64, 40, true);
    ASSERT_GT(bytes.size(), 10u * 0x8000);
    testsupport::TestPack pack({{"screens/big.ipm", bytes}});
    ASSERT_TRUE(pack.Mounted());
    char name[] = "screens/big.ipm";
    IPUHugeMovie* movie = IPUHugeMovie::CreateFromFile(name, 0, 0);
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->m_BufferCount, 10u);
    std::vector<int> reds;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (movie->m_FrameIndex < 40 && std::chrono::steady_clock::now() < until) {
        if (movie->Play() == 0) {
            PackFinishPendingReads();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        const int queued = IPUManager::FinishedRing().Count();
        IPUManager::Synchronise();
        if (queued > 0) reds.push_back(Red(*movie->m_pImage));
    }
    ASSERT_EQ(reds.size(), 40u);
    for (int i = 0; i < 40; ++i) EXPECT_NEAR(reds[static_cast<std::size_t>(i)], 20 + 5 * i, 3) << i;
    EXPECT_GT(movie->m_FileReads, 1u);
    delete movie;
}

TEST_F(HugeMovieTest, ALargerMovieLoopsFromTheBufferThatHoldsItsStart) {
    const std::string bytes = Movie(96, 64, 40, true);
    testsupport::TestPack pack({{"screens/big.ipm", bytes}});
    ASSERT_TRUE(pack.Mounted());
    char name[] = "screens/big.ipm";
    IPUHugeMovie* movie = IPUHugeMovie::CreateFromFile(name, 0, 0);
    ASSERT_NE(movie, nullptr);
    movie->m_Loop = 1;
    std::vector<int> reds;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (reds.size() < 46 && std::chrono::steady_clock::now() < until) {
        if (movie->Play() == 0) {
            PackFinishPendingReads();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        const int queued = IPUManager::FinishedRing().Count();
        IPUManager::Synchronise();
        if (queued > 0) reds.push_back(Red(*movie->m_pImage));
    }
    ASSERT_EQ(reds.size(), 46u);
    // The second time round shows the pictures from the first again.
    for (int i = 40; i < 46; ++i) EXPECT_NEAR(reds[static_cast<std::size_t>(i)], 20 + 5 * (i - 40), 3) << i;
    EXPECT_NE(movie->m_IndexOfStart, 0);
    delete movie;
}
