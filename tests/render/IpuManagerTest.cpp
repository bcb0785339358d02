// The image manager's queue: pictures through it into block images and
// plain memory in every format, the start codes between pictures, a full
// finished ring, and transfers split at 1,000,064 bytes.
#include "foundation/MemPool.h"
#include "platform/dma/Dma.h"
#include "platform/dma/DmaAddress.h"
#include "platform/ipu/Ipu.h"
#include "render/frame/IPUManager.h"
#include "render/frame/IPURGBBlockImage.h"
#include "tools/mkipu/IpuEncoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Each channel is a smooth ramp, so lossy coding loses little and the 35 dB checks can pass. The
// seed shifts red by 10 a step and blue by 1, which tells two pictures apart. Keep sizes and seeds
// small, since the casts wrap at 256: at 48 x 32 with seed 5, red peaks at 30 + 94 + 50 = 174 and
// blue falls no lower than 180 - 47 - 31 + 5 = 107.
std::vector<std::uint8_t> Picture(int w, int h, int seed) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w * h * 3));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rgb[static_cast<std::size_t>((y * w + x) * 3)];
            p[0] = static_cast<std::uint8_t>(30 + x * 2 + seed * 10);
            p[1] = static_cast<std::uint8_t>(50 + y * 3);
            p[2] = static_cast<std::uint8_t>(180 - x - y + seed);
        }
    return rgb;
}

// A copy of bytes in the global heap (the DMA arena), in whole quadwords as
// the transfers read them.
struct HeapBytes {
    // Owned: freed by the destructor. Don't copy a HeapBytes, because the implicit copy would
    // share p and free it twice.
    unsigned char* p = nullptr;
    std::size_t n = 0;
    explicit HeapBytes(std::size_t bytes)
        : p(static_cast<unsigned char*>(MemAlign(128, (bytes + 15) & ~std::size_t{15}))), n(bytes) {
        // Clears the padding too, so the tail of the last quadword is defined: 20 bytes take 32,
        // and the last 12 stay zero.
        std::memset(p, 0, (bytes + 15) & ~std::size_t{15});
    }
    explicit HeapBytes(const std::vector<std::uint8_t>& v) : HeapBytes(v.size()) { std::memcpy(p, v.data(), v.size()); }
    ~HeapBytes() { Free(p); }
};

// Peak signal-to-noise ratio in dB between a row-order RGB picture and decoded macroblocks, over
// the three colour channels; alpha is left out. Width and height must be multiples of 16.
double Psnr(const std::vector<std::uint8_t>& rgb, const std::uint8_t* mbs, bool rgb16, int w, int h) {
    double err = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Macroblocks lie row by row, 256 pixels each. With w = 48, pixel (20, 17) is in
            // macroblock 1 * 3 + 1 = 4, at index 4 * 256 + 1 * 16 + 4 = 1044.
            const int mb = (y / 16) * (w / 16) + x / 16, i = mb * 256 + (y % 16) * 16 + x % 16;
            for (int c = 0; c < 3; ++c) {
                // A 16-bit pixel has red in its low five bits, then green, then blue. Adding 4
                // takes the middle of the eight values each level stands for: level 10 becomes 84,
                // within 80 to 87.
                const int got = rgb16 ? (((mbs[i * 2] | mbs[i * 2 + 1] << 8) >> (5 * c)) & 31) * 8 + 4 : mbs[i * 4 + c];
                const double d = got - rgb[static_cast<std::size_t>((y * w + x) * 3 + c)];
                err += d * d;
            }
        }
    // The floor keeps identical pictures from dividing by zero; they score about 138 dB.
    return 10 * std::log10(255.0 * 255.0 / std::max(err / (w * h * 3), 1e-9));
}

// The unit and the manager outlive a single test, so each test resets and initialises them again
// before it queues anything.
struct IpuManagerTest : ::testing::Test {
    void SetUp() override {
        Free(MemAlign(16, 16));  // the global heap, and with it the DMA arena
        kvoIpuResetAll();
        IPUManager::Initialise();
    }
    void TearDown() override { IPUManager::Reset(); }
};

// Whole macroblocks in both directions, 3 x 2 = 6, as the index sums here divide by 16 without
// rounding up.
constexpr int kW = 48, kH = 32;

}  // namespace

TEST_F(IpuManagerTest, PicturesReachTheirImageInEveryFormat) {
    const auto rgb = Picture(kW, kH, 0);
    const auto movie = ipuenc::EncodeMovie({rgb}, kW, kH, {});
    HeapBytes stream(movie);
    const int mbs = (kW / 16) * (kH / 16);
    for (unsigned format : {0u, 2u}) {
        SCOPED_TRACE(format);
        IPURGBBlockImage image(kW, kH, format, nullptr);
        // Decoding starts 16 bytes into the movie, so the byte count shrinks by the same 16.
        ASSERT_EQ(IPUManager::Decompress(stream.p + 16, static_cast<unsigned>(movie.size() - 16), kW, kH, image,
                                         nullptr, nullptr, nullptr),
                  0);
        EXPECT_EQ(image.m_Decoded, 0u);  // completed by the next Synchronise
        IPUManager::Synchronise();
        EXPECT_EQ(image.m_Decoded, 1u);
        // 35 dB allows a mean squared error of about 20.6, or roughly 4.5 levels a channel. The
        // 16-bit picture must meet it too, in spite of its lost low bits.
        EXPECT_GE(Psnr(rgb, image.m_pData, format == 2, kW, kH), 35.0);
    }
    // Format 20: the 32-bit picture handed over to the pack, each pixel the
    // nearest colour of the image's table.
    IPURGBBlockImage indexed(kW, kH, 20, nullptr);
    std::uint16_t table[16];
    // Red rises as green falls, with blue fixed: entry 0 is (0, 31, 16) and entry 15 is (30, 1,
    // 16). All entries differ.
    for (int i = 0; i < 16; ++i) table[i] = static_cast<std::uint16_t>((i * 2) | (31 - i * 2) << 5 | 16 << 10);
    std::memcpy(indexed.m_ColourTable, table, 32);
    ASSERT_EQ(IPUManager::Decompress(stream.p + 16, static_cast<unsigned>(movie.size() - 16), kW, kH, indexed,
                                     nullptr, nullptr, nullptr),
              0);
    IPUManager::Synchronise();
    EXPECT_EQ(indexed.m_Decoded, 1u);
    // The expected indices come from a direct decode of the same stream, not from the source
    // picture: coding loss could move a pixel to another nearest colour.
    std::vector<std::uint8_t> ref(static_cast<std::size_t>(mbs) * 1024);
    ASSERT_EQ(kvoIpuDecodePicture(movie.data() + 16, movie.size() - 16, false, ref.data(), mbs), mbs);
    for (int i = 0; i < mbs * 256; ++i) {
        int best = 0, bestDist = 1 << 30;
        for (int e = 0; e < 16; ++e) {
            int dist = 0;
            for (int c = 0; c < 3; ++c) {
                const int v = (table[e] >> (5 * c)) & 31;
                // Repeats the top bits in the low ones, so five bits cover the full range: 31
                // becomes 255 and 16 becomes 132.
                const int d = ref[static_cast<std::size_t>(i) * 4 + c] - ((v << 3) | (v >> 2));
                dist += d * d;
            }
            // The strict comparison gives a tie to the lower index, and the packed result has to
            // agree on that.
            if (dist < bestDist) bestDist = dist, best = e;
        }
        // Two pixels share a byte, the even one in the low half: pixel 5 is the high half of byte
        // 2.
        ASSERT_EQ((indexed.m_pData[i / 2] >> ((i & 1) * 4)) & 15, best) << i;
    }
    // Unsupported formats queue nothing.
    IPURGBBlockImage one(kW, kH, 1, nullptr), other(kW, kH, 7, nullptr);
    EXPECT_EQ(IPUManager::Decompress(stream.p, 16, kW, kH, one, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(IPUManager::Decompress(stream.p, 16, kW, kH, other, nullptr, nullptr, nullptr), 20);
    EXPECT_TRUE(IPUManager::FinishedRing().Empty());
}

TEST_F(IpuManagerTest, PlainMemoryGetsThePictureInRowOrder) {
    const auto rgb = Picture(kW, kH, 1);
    const auto movie = ipuenc::EncodeMovie({rgb}, kW, kH, {});
    HeapBytes stream(movie), out(kW * kH * 4), second(kW * kH * 4);
    ASSERT_EQ(IPUManager::Decompress(stream.p + 16, static_cast<unsigned>(movie.size() - 16), kW, kH, out.p, 0,
                                     nullptr, nullptr),
              0);
    // A second job into plain memory before the first has been completed
    // does not spoil the first's receive buffer.
    ASSERT_EQ(IPUManager::Decompress(stream.p + 16, static_cast<unsigned>(movie.size() - 16), kW, kH, second.p, 0,
                                     nullptr, nullptr),
              0);
    // One call completes both queued jobs, so neither buffer is compared before this point.
    IPUManager::Synchronise();
    const int mbs = (kW / 16) * (kH / 16);
    std::vector<std::uint8_t> ref(static_cast<std::size_t>(mbs) * 1024);
    ASSERT_EQ(kvoIpuDecodePicture(movie.data() + 16, movie.size() - 16, false, ref.data(), mbs), mbs);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // Finds the row-order pixel in the reference's macroblock order: (20, 17) is pixel 836
            // of the output but 1044 of the reference.
            const int mb = (y / 16) * (kW / 16) + x / 16, i = mb * 256 + (y % 16) * 16 + x % 16;
            ASSERT_EQ(std::memcmp(out.p + (y * kW + x) * 4, &ref[static_cast<std::size_t>(i) * 4], 4), 0) << x << "," << y;
            ASSERT_EQ(std::memcmp(second.p + (y * kW + x) * 4, &ref[static_cast<std::size_t>(i) * 4], 4), 0);
        }
}

namespace {
struct Feed {
    const unsigned char* next = nullptr;
    unsigned int bytes = 0;
    int calls = 0;
};
// Hands its block over once. A further call would give null and zero bytes, and the count shows
// whether one was made.
void FeedOnce(const unsigned char** data, unsigned int* bytes, void* arg) {
    auto* f = static_cast<Feed*>(arg);
    ++f->calls;
    *data = f->next;
    *bytes = f->bytes;
    f->next = nullptr;
    f->bytes = 0;
}
}  // namespace

TEST_F(IpuManagerTest, AStreamGoesOnPastItsStartCodesAndEndsAtTheLast) {
    const auto a = Picture(kW, kH, 2), b = Picture(kW, kH, 5);
    const auto movie = ipuenc::EncodeMovie({a, b}, kW, kH, {});
    HeapBytes stream(movie);
    // The first half is sent; the feed call-back gives the rest when it runs dry.
    const unsigned first = static_cast<unsigned>((movie.size() - 16) / 2) & ~15u;
    // The first part was rounded down to whole quadwords, so this remainder also starts on a
    // 16-byte boundary.
    Feed feed{stream.p + 16 + first, static_cast<unsigned>(movie.size() - 16 - first)};
    // Passed to the first Decompress and then given to the second in place of a data pointer, so
    // the two calls must keep this order.
    kvoIpuDmaEnv env;
    IPURGBBlockImage image(kW, kH, 0, nullptr);
    IPUManager::Decompress(stream.p + 16, first, kW, kH, image, FeedOnce, &feed, &env);
    IPUManager::Synchronise();
    EXPECT_GE(Psnr(a, image.m_pData, false, kW, kH), 35.0);
    // The same image takes the second picture, which is why the first is measured before this
    // call.
    IPUManager::Decompress(env, kW, kH, image, FeedOnce, &feed);
    IPUManager::Synchronise();
    EXPECT_GE(Psnr(b, image.m_pData, false, kW, kH), 35.0);
    EXPECT_EQ(feed.calls, 1);
    // The end code reset the unit: nothing is left in its FIFO.
    kvoIpuWrite(KVO_IPU_CMD, KVO_IPU_CMD_FDEC);
    EXPECT_NE(kvoIpuRead(KVO_IPU_CTRL) & KVO_IPU_CTRL_ERROR, 0u);
    // A damaged picture ends its job without leaving the output waiting.
    HeapBytes cut(std::vector<std::uint8_t>(movie.begin() + 16, movie.begin() + 16 + 64));
    IPUManager::Decompress(cut.p, 64, kW, kH, image, nullptr, nullptr, nullptr);
    // Checked before Synchronise, so the output must already be idle without its help.
    EXPECT_FALSE(IPUManager::OutputBusy());
    IPUManager::Synchronise();
}

TEST_F(IpuManagerTest, AFullFinishedRingIsCompletedBeforeTheNextJob) {
    const auto movie = ipuenc::EncodeMovie({Picture(16, 16, 3)}, 16, 16, {});
    HeapBytes stream(movie);
    std::vector<std::unique_ptr<IPURGBBlockImage>> images;
    // Runs to kIpuRingSize inclusive, one job more than the ring holds.
    for (int i = 0; i <= kIpuRingSize; ++i) {
        // Held by pointer so that an image keeps its address while the vector grows; queued jobs
        // still have to write to it.
        images.push_back(std::make_unique<IPURGBBlockImage>(16, 16, 0, nullptr));
        IPUManager::Decompress(stream.p + 16, static_cast<unsigned>(movie.size() - 16), 16, 16, *images.back(),
                               nullptr, nullptr, nullptr);
        if (i == kIpuRingSize - 1) {
            EXPECT_TRUE(IPUManager::FinishedRing().Full());
            EXPECT_EQ(images[0]->m_Decoded, 0u);
        }
    }
    // The hundred were completed when the 101st came; it waits in the ring.
    for (int i = 0; i < kIpuRingSize; ++i) EXPECT_EQ(images[static_cast<std::size_t>(i)]->m_Decoded, 1u) << i;
    EXPECT_EQ(IPUManager::FinishedRing().Count(), 1);
    IPUManager::Synchronise();
    EXPECT_EQ(images.back()->m_Decoded, 1u);
    EXPECT_TRUE(IPUManager::FinishedRing().Empty());
}

TEST(IpuJobRing, HoldsAHundredAndFreesASlotPerJobTaken) {
    IpuJobRing ring;
    std::vector<std::unique_ptr<IpuColourTableJob>> jobs;
    for (int i = 0; i < kIpuRingSize; ++i) {
        jobs.push_back(std::make_unique<IpuColourTableJob>());
        ASSERT_TRUE(ring.Push(jobs.back().get()));
    }
    EXPECT_TRUE(ring.Full());
    EXPECT_EQ(ring.Count(), kIpuRingSize);
    IpuColourTableJob extra;
    // A refused push must leave the ring as it was: the next Pop still gives the first job, and
    // the count drops to one below full.
    EXPECT_FALSE(ring.Push(&extra));
    EXPECT_EQ(ring.Pop(), jobs[0].get());
    EXPECT_EQ(ring.Count(), kIpuRingSize - 1);
    EXPECT_TRUE(ring.Push(&extra));
    // The late job comes out last, so order holds even after a freed slot is used again.
    for (int i = 1; i < kIpuRingSize; ++i) EXPECT_EQ(ring.Pop(), jobs[static_cast<std::size_t>(i)].get());
    EXPECT_EQ(ring.Pop(), &extra);
    EXPECT_TRUE(ring.Empty());
    EXPECT_EQ(ring.Pop(), nullptr);
}

TEST_F(IpuManagerTest, TransfersAreSplitAtTheLargestSize) {
    // The extra 32 bytes cover the second case, whose one odd byte is moved as a whole quadword.
    HeapBytes big(kIpuMaxTransferBytes + 32);
    const std::uint32_t base = ToDmaAddress(big.p);
    struct Case {
        std::uint32_t bytes;
        std::vector<std::uint32_t> chunks;  // quadwords of each transfer
    };
    // 1,000,064 bytes are exactly 62,504 quadwords; one byte more needs a second transfer of one
    // quadword.
    const Case cases[] = {{kIpuMaxTransferBytes, {62504}}, {kIpuMaxTransferBytes + 1, {62504, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // Output: the handler takes each finished chunk off and starts the next.
        IPUManager::StartOutput(big.p, c.bytes);
        for (std::size_t i = 0; i < c.chunks.size(); ++i) {
            ASSERT_TRUE(IPUManager::OutputBusy());
            EXPECT_EQ(kvoDmaRead(KVO_DMA_FROM_IPU, KVO_DMA_QWC), c.chunks[i]);
            // No data has arrived yet, so the address is still the chunk's start: the base, then
            // 1,000,064 bytes on.
            EXPECT_EQ(kvoDmaRead(KVO_DMA_FROM_IPU, KVO_DMA_MADR), base + i * kIpuMaxTransferBytes);
            EXPECT_EQ(IPUManager::OutputDmaHandler(KVO_DMA_FROM_IPU, nullptr), -1);
        }
        EXPECT_FALSE(IPUManager::OutputBusy());
        IPUManager::Reset();
        // Input: the rest of a block too large for one transfer follows when
        // the first has gone.
        IPUManager::SendToIpu(big.p, c.bytes);
        // Unlike the output, the input has already been taken when this is read, so the address
        // stands at the end of the chunk.
        EXPECT_EQ(kvoDmaRead(KVO_DMA_TO_IPU, KVO_DMA_MADR), base + c.chunks[0] * 16);
        if (c.chunks.size() > 1) {
            EXPECT_EQ(IPUManager::InputDmaHandler(KVO_DMA_TO_IPU, nullptr), -1);
            // The leftover byte went as one quadword, which puts the address 16 past the first
            // chunk.
            EXPECT_EQ(kvoDmaRead(KVO_DMA_TO_IPU, KVO_DMA_MADR), base + kIpuMaxTransferBytes + 16);
        }
        EXPECT_EQ(IPUManager::InputDmaHandler(KVO_DMA_TO_IPU, nullptr), 0);  // nothing more to feed
        IPUManager::Reset();
    }
}
