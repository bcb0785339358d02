// Transfers between host and local memory: every format, odd sizes and
// positions, the wrap at 2048, the local-to-host path through the VIF1
// FIFO, and the GIF modes that carry them.
#include "GsTestArena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

void SetUpTransfer(int psm, std::uint32_t bp, std::uint32_t bw, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                   std::uint32_t h, int dir) {
    const std::uint64_t p = static_cast<std::uint64_t>(psm);
    if (dir == 0) GsWrite(KVO_GS_BITBLTBUF, (std::uint64_t{bp} << 32) | (std::uint64_t{bw} << 48) | (p << 56));
    else GsWrite(KVO_GS_BITBLTBUF, bp | (std::uint64_t{bw} << 16) | (p << 24));
    GsWrite(KVO_GS_TRXPOS, dir == 0 ? (std::uint64_t{x} << 32) | (std::uint64_t{y} << 48) : x | (std::uint64_t{y} << 16));
    GsWrite(KVO_GS_TRXREG, w | (std::uint64_t{h} << 32));
    GsWrite(KVO_GS_TRXDIR, static_cast<std::uint64_t>(dir));
}

// Host to local through a GIF IMAGE packet on PATH3 (by DMA), then back by
// TRXDIR 1 and the VIF1 receive DMA: the bytes come back as they went.
TEST(GsTransfer, RoundTripEveryFormatAcrossTheWrap) {
    for (int psm : kGsAllPsms) {
        SCOPED_TRACE(psm);
        GsTestArena arena;
        const std::uint32_t w = 13, h = 7, x = 2043, y = 2045;  // wraps both ways
        const std::size_t bytes = (std::size_t{w} * h * static_cast<std::size_t>(GsTransferBits(psm)) + 7) / 8;
        const std::uint32_t qwc = static_cast<std::uint32_t>((bytes + 15) / 16);
        std::vector<std::uint8_t> data(qwc * 16, 0);
        for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<std::uint8_t>(i * 37 + 11);
        if (GsTransferBits(psm) == 4 && (w * h) % 2) data[bytes - 1] &= 0x0F;  // half a byte of pixels
        SetUpTransfer(psm, 64, 32, x, y, w, h, 0);
        const std::uint32_t chain = arena.Tag(KVO_DMA_END, qwc + 1);
        arena.GifTag(qwc, true, 2, 0, 0);
        std::memcpy(arena.base + arena.used, data.data(), data.size());
        arena.used += data.size();
        kvoDmaSendChain(KVO_DMA_GIF, chain, false);
        ASSERT_EQ(kvoDmaLastError(KVO_DMA_GIF), "");
        EXPECT_TRUE(Gs::Instance().GifPathIdle(KVO_GIF_PATH3));

        // The first pixel landed at (x, y), the last at the wrapped corner.
        GsMemory& mem = Gs::Instance().Memory();
        if (GsTransferBits(psm) == 32) {
            std::uint32_t first;
            std::memcpy(&first, data.data(), 4);
            EXPECT_EQ(mem.ReadPixel(psm, 64, 32, x, y), first & GsGetPsmInfo(psm)->valueMask);
        }

        SetUpTransfer(psm, 64, 32, x, y, w, h, 1);
        const std::uint32_t back = arena.Here() + 4096;
        kvoDmaSendNormal(KVO_DMA_VIF1, back, qwc, true);
        ASSERT_EQ(kvoDmaLastError(KVO_DMA_VIF1), "");
        std::vector<std::uint8_t> got(arena.base + back, arena.base + back + bytes);
        EXPECT_EQ(got, std::vector<std::uint8_t>(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(bytes)));
    }
}

TEST(GsTransfer, PixelsLandWhereTheFormatPutsThem) {
    GsTestArena arena;
    GsMemory& mem = Gs::Instance().Memory();
    // CT24 takes 3 bytes a pixel, T4 two texels a byte (low nibble first),
    // and the data may arrive a register write at a time (HWREG).
    SetUpTransfer(KVO_GS_PSMCT24, 0, 1, 1, 2, 2, 1, 0);
    GsWrite(KVO_GS_HWREG, 0x0000'665544'332211ull);
    EXPECT_EQ(mem.ReadPixel(KVO_GS_PSMCT24, 0, 1, 1, 2), 0x332211u);
    EXPECT_EQ(mem.ReadPixel(KVO_GS_PSMCT24, 0, 1, 2, 2), 0x665544u);
    SetUpTransfer(KVO_GS_PSMT4, 32, 2, 0, 0, 4, 1, 0);
    GsWrite(KVO_GS_HWREG, 0x4321);
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(mem.ReadPixel(KVO_GS_PSMT4, 32, 2, i, 0), i + 1);
    // Local to local is refused; nothing moves.
    SetUpTransfer(KVO_GS_PSMCT32, 0, 1, 0, 0, 8, 8, 2);
    EXPECT_EQ(Gs::Instance().ReadBackPending(), 0u);
}

// Uploads of every format land where WritePixel puts each pixel: buffer
// widths that are odd or narrower than a page, rectangles that cross pages
// and the wrap, data arriving in pieces that split pixels.
TEST(GsTransfer, UploadsMatchWritingPixelByPixel) {
    const struct {
        std::uint32_t bw, x, y, w, h;
    } shapes[] = {{1, 0, 0, 9, 5}, {3, 61, 29, 70, 40}, {5, 2040, 3, 19, 66}, {2, 100, 2040, 33, 17}};
    for (int psm : kGsAllPsms) {
        for (const auto& sh : shapes) {
            SCOPED_TRACE(testing::Message() << "psm " << psm << " bw " << sh.bw << " at " << sh.x << "," << sh.y);
            GsTestArena arena;
            Gs& gs = Gs::Instance();
            GsMemory& mem = gs.Memory();
            std::uint8_t* bytes = mem.Data();
            for (std::size_t i = 0; i < KVO_GS_MEMORY_BYTES; ++i) bytes[i] = static_cast<std::uint8_t>(i * 29 + (i >> 13));
            std::vector<std::uint8_t> expected(bytes, bytes + KVO_GS_MEMORY_BYTES);
            const int bits = GsTransferBits(psm);
            const std::size_t count = std::size_t{sh.w} * sh.h, size = (count * static_cast<std::size_t>(bits) + 7) / 8;
            std::vector<std::uint8_t> data(size);
            for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 113 + 7 + (i >> 8));
            SetUpTransfer(psm, 96, sh.bw, sh.x, sh.y, sh.w, sh.h, 0);
            // Eight bytes a register write: 24-bit pixels straddle them.
            for (std::size_t at = 0; at < size; at += 8) {
                std::uint64_t word = 0;
                std::memcpy(&word, data.data() + at, std::min<std::size_t>(8, size - at));
                GsWrite(KVO_GS_HWREG, word);
            }
            std::vector<std::uint8_t> uploaded(bytes, bytes + KVO_GS_MEMORY_BYTES);
            std::memcpy(bytes, expected.data(), KVO_GS_MEMORY_BYTES);
            for (std::size_t k = 0; k < count; ++k) {
                std::uint32_t v = 0;
                if (bits == 4) v = (data[k / 2] >> (4 * (k & 1))) & 0xF;
                else for (int b = 0; b < bits / 8; ++b) v |= std::uint32_t{data[k * std::size_t(bits / 8) + std::size_t(b)]} << (8 * b);
                mem.WritePixel(psm, 96, sh.bw, sh.x + static_cast<std::uint32_t>(k % sh.w), sh.y + static_cast<std::uint32_t>(k / sh.w), v);
            }
            EXPECT_EQ(std::memcmp(uploaded.data(), bytes, KVO_GS_MEMORY_BYTES), 0);
        }
    }
}

// A transfer started while the last one had part of a pixel leaves that
// part behind: the new transfer's first pixel is its own bytes alone.
TEST(GsTransfer, ANewTransferDropsTheLastOnesPartPixel) {
    GsTestArena arena;
    GsMemory& mem = Gs::Instance().Memory();
    SetUpTransfer(KVO_GS_PSMCT24, 0, 1, 0, 0, 4, 1, 0);
    GsWrite(KVO_GS_HWREG, 0xEEDD'665544'332211ull);  // two pixels and two bytes of a third
    SetUpTransfer(KVO_GS_PSMCT24, 0, 1, 0, 0, 4, 1, 0);
    GsWrite(KVO_GS_HWREG, 0x0000'000100'000001ull);
    EXPECT_EQ(mem.ReadPixel(KVO_GS_PSMCT24, 0, 1, 0, 0), 0x000001u);
    EXPECT_EQ(mem.ReadPixel(KVO_GS_PSMCT24, 0, 1, 1, 0), 0x000100u);
}

TEST(GsTransfer, GifModesAndTagRules) {
    GsTestArena arena;
    Gs& gs = Gs::Instance();
    // REGLIST: two registers a quadword, an odd count leaves a half unused.
    // PRE writes PRIM in PACKED mode only. NLOOP 0 carries no data.
    const std::uint32_t chain = arena.Tag(KVO_DMA_END, 0);
    arena.GifTag(0, false, 0, 1, 0xE);                                  // NLOOP 0
    arena.GifTag(1, false, 1, 3, 0x153, true, 0x1FF);                   // REGLIST: UV, XYZ2, RGBAQ
    arena.Q(0x0000000000100020ull, 0x0000000040000000ull);              // UV, XYZ2
    arena.Q(0x00000000000000AAull, 0xDEADDEADDEADDEADull);              // RGBAQ, unused half
    arena.GifTag(1, true, 0, 1, 0xE, true, 0x006);                      // PACKED with PRE
    arena.AD(KVO_GS_FRAME_1, 0x1234);
    arena.SetQwc(chain, static_cast<std::uint32_t>((arena.used - chain) / 16 - 1));
    kvoDmaSendChain(KVO_DMA_GIF, chain, false);
    EXPECT_EQ(kvoDmaLastError(KVO_DMA_GIF), "");
    EXPECT_EQ(gs.ReadRegister(KVO_GS_UV), 0x0000000000100020ull);
    EXPECT_EQ(gs.ReadRegister(KVO_GS_RGBAQ) & 0xFFFFFFFF, 0xAAu);
    EXPECT_EQ(gs.ReadRegister(KVO_GS_PRIM), 0x006u);  // REGLIST's PRE ignored, PACKED's taken
    EXPECT_EQ(gs.ReadRegister(KVO_GS_FRAME_1), 0x1234u);
    EXPECT_TRUE(gs.GifPathIdle(KVO_GIF_PATH3));
    // A packet cut short leaves the path inside it until the GIF is reset.
    arena.used = 0;
    arena.GifTag(4, true, 0, 1, 0xE);
    gs.GifFeed(KVO_GIF_PATH2, arena.base, 1);
    EXPECT_FALSE(gs.GifPathIdle(KVO_GIF_PATH2));
    kvoGifWrite(KVO_GIF_CTRL, 1);
    EXPECT_TRUE(gs.GifPathIdle(KVO_GIF_PATH2));
    kvoGifWrite(KVO_GIF_MODE, 1);
    EXPECT_EQ(kvoGifRead(KVO_GIF_STAT), 1u);
    kvoGifWrite(KVO_GIF_MODE, 0);
}

// PACKED Q comes from ST and starts at 1.0 at each tag.
TEST(GsTransfer, PackedQFollowsSt) {
    GsTestArena arena;
    Gs& gs = Gs::Instance();
    const float s = 0.5f, t = 0.25f, q = 2.0f;
    std::uint32_t bits[3];
    std::memcpy(&bits[0], &s, 4);
    std::memcpy(&bits[1], &t, 4);
    std::memcpy(&bits[2], &q, 4);
    const std::uint32_t chain = arena.Tag(KVO_DMA_END, 0);
    arena.GifTag(1, false, 0, 2, 0x12);  // ST, RGBAQ
    arena.W(bits[0], bits[1], bits[2], 0);
    arena.W(1, 2, 3, 4);
    arena.GifTag(1, true, 0, 1, 0x1);  // RGBAQ alone: Q back to 1.0
    arena.W(5, 6, 7, 8);
    arena.SetQwc(chain, 5);
    const auto qOf = [&] {
        float f;
        const std::uint32_t b = static_cast<std::uint32_t>(gs.ReadRegister(KVO_GS_RGBAQ) >> 32);
        std::memcpy(&f, &b, 4);
        return f;
    };
    std::vector<float> seen;
    // Feed the packet piecewise to read Q between the tags.
    gs.GifFeed(KVO_GIF_PATH3, arena.base + chain + 16, 3);
    seen.push_back(qOf());
    EXPECT_EQ(gs.ReadRegister(KVO_GS_RGBAQ) & 0xFFFFFFFF, 0x04030201u);
    gs.GifFeed(KVO_GIF_PATH3, arena.base + chain + 64, 2);
    seen.push_back(qOf());
    EXPECT_EQ(seen, (std::vector<float>{2.0f, 1.0f}));
}

}  // namespace
