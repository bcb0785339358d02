/*
 * Checks that DMA streams close into chains that can be joined, nested and sent. Small readers
 * pick the id and quadword count out of raw tags, and a walker turns a stretch of stream memory
 * into a list of tags to compare whole. A stream is opened, filled and closed before its chain is
 * used: closing gives the END tag, from which DmaChainStart finds where the chain begins. Two of
 * the cases also run the chain on VIF1 and read the channel's error.
 */
#include "RenderFixture.h"

#include "render/frame/DrawList.h"

namespace {

using Streams = RenderTest;

std::uint64_t Low(const std::uint8_t* q) {
    std::uint64_t v;
    std::memcpy(&v, q, 8);
    return v;
}
// In a DMA tag this half carries two VIF codes, the first in bits 0-31 and the second in bits
// 32-63.
std::uint64_t High(const std::uint8_t* q) {
    std::uint64_t v;
    std::memcpy(&v, q + 8, 8);
    return v;
}
int Id(const std::uint8_t* tag) { return static_cast<int>((Low(tag) >> 28) & 7); }
std::uint32_t Qwc(const std::uint8_t* tag) { return static_cast<std::uint32_t>(Low(tag) & 0xFFFF); }

struct Tag {
    int id;
    std::uint32_t qwc;
    bool operator==(const Tag&) const = default;
};

// The tags of a stream's bytes in order, stepping over CNT data.
std::vector<Tag> Tags(const std::uint8_t* from, const std::uint8_t* to) {
    std::vector<Tag> out;
    while (from < to) {
        out.push_back({Id(from), Qwc(from)});
        // CNT data sits right behind its tag while a REF's data lies elsewhere, so only CNT adds
        // its count: a CNT of 5 moves 96 bytes, a REF of 0x7FFF just 16.
        from += 16 * (1 + (Id(from) == kDmaCnt ? Qwc(from) : 0));
    }
    return out;
}

TEST_F(Streams, AnEmptyStreamClosesAsAnEndTagPointingAtItself) {
    DmaStream s;
    s.OpenOnDrawHeap();
    std::uint8_t* start = s.m_pStart;
    std::uint8_t* tag = s.CloseAsDmaList();
    EXPECT_EQ(tag, start);
    EXPECT_EQ(Id(tag), kDmaEnd);
    EXPECT_EQ(DmaChainStart(tag), DmaAddressOf(tag));
    EXPECT_EQ(gPHeap, start + 16);  // the heap advanced past the tag
}

// A stream opened where its heap half has no room even for the END tag
// writes nothing past it and gives no chain.
TEST_F(Streams, AStreamWithoutRoomForItsEndTagGivesNoChain) {
    std::uint8_t area[32];
    std::memset(area, 0xAB, sizeof area);
    DmaStream s;
    // 8 bytes cannot hold a 16-byte tag. The 0xAB fill shows up a changed byte anywhere in the
    // area, also past the 8 allowed.
    s.Open(area, 8, nullptr);
    s.AppendWords(1, 2, 3, 4);
    EXPECT_EQ(s.CloseAsDmaList(), nullptr);
    for (std::uint8_t b : area) EXPECT_EQ(b, 0xAB);
}

TEST_F(Streams, JoiningRunsTheFirstChainThenTheSecond) {
    DmaStream a, b;
    a.OpenOnDrawHeap();
    a.OpenCnt(kVifNop, kVifNop);
    a.AppendWords(0, 0, 0, 0);
    a.CloseTag();
    std::uint8_t* ha = a.CloseAsDmaList();
    b.OpenOnDrawHeap();
    std::uint8_t* hb = b.CloseAsDmaList();
    EXPECT_EQ(JoinDmaChains(nullptr, hb), hb);
    // Checked before the real join, because joining changes b's recorded start to a's.
    EXPECT_EQ(DmaChainStart(hb), DmaAddressOf(hb));
    std::uint8_t* joined = JoinDmaChains(ha, hb);
    EXPECT_EQ(joined, hb);
    // Before its END tag, a holds one CNT tag and one quadword of data, 32 bytes.
    EXPECT_EQ(DmaChainStart(hb), DmaAddressOf(ha) - 32);  // a's start
    EXPECT_EQ(Id(ha), kDmaNext);
    EXPECT_EQ(static_cast<std::uint32_t>(Low(ha) >> 32), DmaAddressOf(hb));
    SendChainOnVif1(DmaChainStart(joined));
    EXPECT_TRUE(kvoDmaLastError(KVO_DMA_VIF1).empty()) << kvoDmaLastError(KVO_DMA_VIF1);
}

TEST_F(Streams, ImageUploadsSendTexelsByRefInChunks) {
    struct Case {
        std::uint32_t bytes;
        std::vector<Tag> tags;
    } cases[] = {
        {0, {{kDmaCnt, 5}}},
        {16 * 0x7FFF + 32, {{kDmaCnt, 5}, {kDmaCnt, 1}, {kDmaRef, 0x7FFF}, {kDmaCnt, 1}, {kDmaRef, 2}, {kDmaCnt, 1}}},
    };
    // The second case is 0x7FFF + 2 quadwords. A GIF tag's NLOOP has 15 bits, so one tag covers at
    // most 0x7FFF quadwords of image data and the last 2 need another tag and REF.
    for (const Case& c : cases) {
        DmaStream s;
        s.OpenOnUploadHeap();
        std::uint8_t* from = s.m_pWrite;
        AddImageUpload(s, gPHeap, c.bytes, 512, 256, 0x100000, KVO_GS_PSMCT32, 0, c.bytes != 0);
        EXPECT_EQ(Tags(from, s.m_pWrite), c.tags) << c.bytes;
        s.Close();
    }
    // The register packet of a level: BITBLTBUF with the aligned width.
    DmaStream s;
    s.OpenOnUploadHeap();
    std::uint8_t* from = s.m_pWrite;
    AddImageUpload(s, gPHeap, 0, 100, 10, 0x2000, KVO_GS_PSMT8, 1, false);
    EXPECT_EQ(Tags(from, s.m_pWrite), (std::vector<Tag>{{kDmaCnt, 5}, {kDmaCnt, 5}}));
    // BITBLTBUF comes after the CNT and GIF tags, hence 32 bytes in. Width 100 rounds up to 128,
    // which is 2 units of 64. The next level's packet starts 96 bytes on, past one tag and 5
    // quadwords.
    EXPECT_EQ(Low(from + 32), (0x2000ull / 256) << 32 | 2ull << 48 | 0x13ull << 56);
    EXPECT_EQ(Low(from + 96 + 32), (0x2000ull / 256) << 32 | 2ull << 48 | 0x13ull << 56);  // 0 bytes: same place
    s.Close();
}

TEST_F(Streams, TheDrawListPrologueAndItsFlushA) {
    DrawList list;
    list.BeginOnDrawHeap();
    std::uint8_t* start = list.m_pStart;
    std::uint8_t* chain = list.End();
    // The walk stops at chain, which is the END tag, so that tag is not in the list.
    EXPECT_EQ(Tags(start, chain),
              (std::vector<Tag>{{kDmaRef, 0}, {kDmaCnt, 1}, {kDmaCnt, 3}, {kDmaCnt, 1}, {kDmaCnt, 2}}));
    EXPECT_EQ(High(start), static_cast<std::uint64_t>(kVifFlushA) << 32);
    EXPECT_EQ(High(start + 16), kVifBase50 | static_cast<std::uint64_t>(kVifOffset241) << 32);
    EXPECT_EQ(ChainRegisterWrites(DmaChainStart(chain)),
              (std::vector<RegWrite>{{KVO_GS_TEXA, 0x4000008080ull}, {KVO_GS_CLAMP_1, 0}}));
    SendChainOnVif1(DmaChainStart(chain));
    ASSERT_TRUE(kvoDmaLastError(KVO_DMA_VIF1).empty()) << kvoDmaLastError(KVO_DMA_VIF1);
    // The GIF template reached VU1 quadwords 25-26.
    const std::uint8_t* vu = kvoVuDataMemory(1);
    EXPECT_EQ(Low(vu + 25 * 16), GifTagLow(1, true, 0, 1));
    EXPECT_EQ(Low(vu + 26 * 16 + 8) & 0xFF, static_cast<std::uint64_t>(KVO_GS_XYOFFSET_1));
}

TEST_F(Streams, ADrawListInsideAParentBecomesPartOfItsChain) {
    DmaStream parent;
    parent.OpenOnDrawHeap();
    std::uint8_t* parentStart = parent.m_pStart;
    parent.OpenCnt(kVifNop, kVifNop);
    parent.AppendWords(0, 0, 0, 0);
    parent.CloseTag();
    std::uint8_t* before = parent.m_pWrite;
    DrawList inner;
    inner.OpenInDmaStream(parent);
    inner.OpenCnt(kVifNop, kVifNop);
    inner.AppendWords(0, 0, 0, 0);
    inner.CloseTag();
    EXPECT_EQ(inner.CloseInDmaStream(), 1);
    EXPECT_EQ(parent.m_pWrite, before + 48);  // its FLUSHA placeholder and its tag, no END
    std::uint8_t* chain = parent.CloseAsDmaList();
    EXPECT_EQ(Tags(parentStart, chain + 16),
              (std::vector<Tag>{{kDmaCnt, 1}, {kDmaRef, 0}, {kDmaCnt, 1}, {kDmaEnd, 0}}));
    // A sub-list that runs out drops its parent's pass whole.
    DmaStream small;
    small.Open(gPHeap, 64, nullptr);
    DrawList big;
    big.OpenInDmaStream(small);
    // The placeholder and these four quadwords need 80 bytes, but the parent has only 64.
    for (int i = 0; i < 4; ++i) big.AppendWords(0, 0, 0, 0);
    big.CloseInDmaStream();
    EXPECT_TRUE(small.Overflowed());
    std::uint8_t* empty = small.CloseAsDmaList();
    EXPECT_EQ(DmaChainStart(empty), DmaAddressOf(empty));
    // The overflow above was deliberate, so the global count is cleared for later tests.
    gDroppedPasses = 0;
}

}  // namespace
