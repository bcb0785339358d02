// The DMA channels: addresses, every tag id, CALL depth, TTE, and the
// errors that stop a chain.
#include "GsTestArena.h"

#include "platform/dma/DmaChainPrinter.h"
#include "support/DebugCapture.h"
#include "platform/kernel/Kernel.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::DebugCapture;

TEST(Dma, AddressesOfArenaAndScratchpad) {
    GsTestArena arena;
    EXPECT_EQ(ToDmaAddress(arena.base), 0u);
    EXPECT_EQ(ToDmaAddress(arena.base + 0x12340), 0x12340u);
    EXPECT_EQ(ToDmaAddress(kvoScratchpad() + 0x100), 0x80000100u);
    int local = 0;
    EXPECT_EQ(ToDmaAddress(&local), KVO_DMA_BAD_ADDRESS);
    EXPECT_EQ(ToDmaAddress(arena.base + GsTestArena::kBytes), KVO_DMA_BAD_ADDRESS);
    EXPECT_EQ(kvoDmaHostPointer(0x10, 16), arena.base + 0x10);
    EXPECT_EQ(kvoDmaHostPointer(GsTestArena::kBytes - 8, 16), nullptr);  // runs off the end
    EXPECT_EQ(kvoDmaHostPointer(0x80003FF0u, 16), kvoScratchpad() + 0x3FF0);
    EXPECT_EQ(kvoDmaHostPointer(0x80003FF0u, 32), nullptr);
    EXPECT_EQ(kvoDmaHostPointer(KVO_DMA_BAD_ADDRESS, 16), nullptr);
}

// Every tag id, on the to-scratchpad channel: the quadwords arrive in the
// order the chain gives, each carrying its letter.
TEST(Dma, EveryTagIdInChainOrder) {
    GsTestArena arena;
    auto letter = [&](char c) { return arena.Q(static_cast<std::uint64_t>(c)); };
    const std::uint32_t refData = letter('C');
    const std::uint32_t refsData = letter('D');
    const std::uint32_t refeData = letter('I');
    // Subroutines: sub1 calls sub2 (two levels), both return.
    const std::uint32_t sub2 = arena.Tag(KVO_DMA_RET, 1);
    letter('F');
    const std::uint32_t sub1 = arena.Tag(KVO_DMA_CALL, 1, sub2);
    letter('E');
    arena.Tag(KVO_DMA_RET, 1);
    letter('G');
    const std::uint32_t next = arena.Tag(KVO_DMA_REF, 1, refData);
    arena.Tag(KVO_DMA_REFS, 1, refsData);
    arena.Tag(KVO_DMA_CALL, 0, sub1);
    arena.Tag(KVO_DMA_END, 1);
    letter('H');
    const std::uint32_t start = arena.Tag(KVO_DMA_CNT, 1);
    letter('A');
    arena.Tag(KVO_DMA_NEXT, 1, next);
    letter('B');
    kvoDmaWrite(KVO_DMA_TO_SPR, KVO_DMA_SADR, 0);
    kvoDmaSendChain(KVO_DMA_TO_SPR, start, false);
    EXPECT_EQ(kvoDmaLastError(KVO_DMA_TO_SPR), "");
    std::string order;
    for (int i = 0; i < 8; ++i) order += static_cast<char>(kvoScratchpad()[i * 16]);
    EXPECT_EQ(order, "ABCDEFGH");

    // REFE: its data, then the end; a RET with nothing to return to ends too.
    const std::uint32_t refe = arena.Tag(KVO_DMA_REFE, 1, refeData);
    arena.Tag(KVO_DMA_CNT, 1);
    letter('X');
    const std::uint32_t ret = arena.Tag(KVO_DMA_RET, 1);
    letter('J');
    arena.Tag(KVO_DMA_CNT, 1);
    letter('Y');
    kvoDmaWrite(KVO_DMA_TO_SPR, KVO_DMA_SADR, 0);
    kvoDmaSendChain(KVO_DMA_TO_SPR, refe, false);
    kvoDmaSendChain(KVO_DMA_TO_SPR, ret, false);
    EXPECT_EQ(static_cast<char>(kvoScratchpad()[0]), 'I');
    EXPECT_EQ(static_cast<char>(kvoScratchpad()[16]), 'J');
    EXPECT_EQ(kvoDmaRead(KVO_DMA_TO_SPR, KVO_DMA_SADR), 32u);
    EXPECT_EQ(kvoDmaRead(KVO_DMA_TO_SPR, KVO_DMA_CHCR) & KVO_DMA_CHCR_STR, 0u);  // idle at once
}

TEST(Dma, ChainErrorsStopWithTheirReason) {
    struct Case {
        const char* name;
        const char* reason;
    };
    const Case cases[] = {
        {"tag outside", "tag address outside arena and scratchpad"},
        {"data outside", "data address outside arena and scratchpad"},
        {"third call", "a third CALL level"},
        {"loop", "more than 64 MiB in one transfer"},
        {"image unit chain", "transfer mode not modelled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GsTestArena arena;
        const std::string name = c.name;
        std::uint32_t start = 0;
        int channel = KVO_DMA_TO_SPR;
        if (name == "tag outside") {
            start = arena.Tag(KVO_DMA_NEXT, 0, 0x0FFFFFF0);
        } else if (name == "data outside") {
            start = arena.Tag(KVO_DMA_REF, 4, 0xFFFFFFF0u);
        } else if (name == "third call") {
            const std::uint32_t c3 = arena.Tag(KVO_DMA_RET, 0);
            const std::uint32_t c2 = arena.Tag(KVO_DMA_CALL, 0, c3);
            const std::uint32_t c1 = arena.Tag(KVO_DMA_CALL, 0, c2);
            start = arena.Tag(KVO_DMA_CALL, 0, c1);
        } else if (name == "loop") {
            start = arena.Here();
            arena.Tag(KVO_DMA_NEXT, 4, start);
        } else {
            channel = KVO_DMA_TO_IPU;
        }
        DebugCapture capture;
        kvoDmaSendChain(channel, start, false);
        const std::string& error = kvoDmaLastError(channel);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_NE(error.find("(ch " + std::to_string(channel) + ")"), std::string::npos) << error;
        EXPECT_NE(capture.text.find(error), std::string::npos);
        // The channel is idle and takes the next chain.
        EXPECT_EQ(kvoDmaRead(channel, KVO_DMA_CHCR) & KVO_DMA_CHCR_STR, 0u);
        if (channel == KVO_DMA_TO_SPR) {
            const std::uint32_t good = arena.Tag(KVO_DMA_END, 0);
            kvoDmaSendChain(channel, good, false);
            EXPECT_EQ(kvoDmaLastError(channel), "");
        }
    }
}

// TTE: on a VIF channel the tag's upper half is two VIF codes run before
// the data; on the GIF channel it is skipped.
TEST(Dma, TagTransferOnVifAndGif) {
    GsTestArena arena;
    const std::uint64_t markAndNop = 0x07000055ull;  // MARK 0x55, NOP
    const std::uint32_t vif = arena.Tag(KVO_DMA_END, 1, 0, markAndNop);
    arena.W(0x07000066u, 0, 0, 0);  // MARK 0x66 as data, NOPs
    kvoDmaSendChain(KVO_DMA_VIF1, vif, false);
    EXPECT_EQ(kvoVifRead(1, KVO_VIF_MARK), 0x66u);
    kvoVifWrite(1, KVO_VIF_MARK, 0);
    const std::uint32_t vif2 = arena.Tag(KVO_DMA_END, 0, 0, markAndNop);
    kvoDmaSendChain(KVO_DMA_VIF1, vif2, true);
    EXPECT_EQ(kvoVifRead(1, KVO_VIF_MARK), 0x55u);

    // GIF with TTE: an upper half that would be a GIF tag is not sent.
    const std::uint64_t wouldBeTag = 1 | (1ull << 60);
    const std::uint32_t gif = arena.Tag(KVO_DMA_END, 2, 0, wouldBeTag);
    arena.GifTag(1, true, 0, 1, 0xE);
    arena.AD(KVO_GS_FRAME_1, 0x77);
    kvoDmaSendChain(KVO_DMA_GIF, gif, true);
    EXPECT_EQ(kvoDmaLastError(KVO_DMA_GIF), "");
    EXPECT_EQ(Gs::Instance().ReadRegister(KVO_GS_FRAME_1), 0x77u);
    EXPECT_TRUE(Gs::Instance().GifPathIdle(KVO_GIF_PATH3));

    // The end of a transfer runs the channel's completion handlers while
    // they are enabled, after the data has arrived.
    static int s_Ends = 0;
    static std::uint64_t s_FrameAtEnd = 0;
    s_Ends = 0;
    const int handler = kvoAddDmacHandler(KVO_DMA_GIF, [](int, void*) {
        ++s_Ends;
        s_FrameAtEnd = Gs::Instance().ReadRegister(KVO_GS_FRAME_1);
        return 0;
    }, 0);
    const std::uint32_t again = arena.Tag(KVO_DMA_END, 2);
    arena.GifTag(1, true, 0, 1, 0xE);
    arena.AD(KVO_GS_FRAME_1, 0x99);
    kvoDmaSendChain(KVO_DMA_GIF, again, false);
    EXPECT_EQ(s_Ends, 0);
    kvoEnableDmac(KVO_DMA_GIF);
    kvoDmaSendChain(KVO_DMA_GIF, again, false);
    kvoDisableDmac(KVO_DMA_GIF);
    kvoRemoveDmacHandler(KVO_DMA_GIF, handler);
    EXPECT_EQ(s_Ends, 1);
    EXPECT_EQ(s_FrameAtEnd, 0x99u);
}

TEST(Dma, ChainPrinterNamesTagsCodesAndRegisters) {
    GsTestArena arena;
    const std::uint32_t start = arena.Tag(KVO_DMA_CNT, 3, 0, 0x50000003ull << 32);  // NOP, DIRECT 3
    arena.GifTag(2, true, 0, 1, 0xE);
    arena.AD(KVO_GS_BITBLTBUF, 0x10);
    arena.AD(KVO_GS_TRXDIR, 0);
    const std::uint32_t call = arena.Tag(KVO_DMA_CALL, 0, 0);
    arena.Tag(KVO_DMA_END, 0);
    const std::uint32_t sub = arena.Tag(KVO_DMA_RET, 1);
    arena.W(0x6C02800Au, 0, 0, 0);  // UNPACK V4-32, 2 vectors at 10, FLG: its data follows
    std::uint64_t callTag = kvoDmaTag(KVO_DMA_CALL, 0, sub);
    std::memcpy(arena.base + call, &callTag, 8);
    const std::string text = kvoDmaPrintChain(KVO_DMA_VIF1, start, true);
    for (const char* expected : {"CNT", "DIRECT 3", "GIF tag nloop 2 EOP PACKED", "BITBLTBUF = 0000000000000010",
                                 "TRXDIR =", "CALL", "RET", "UNPACK V4-32 num 2 addr 10 flg", "END"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // It only reads: nothing reached the GS.
    EXPECT_EQ(Gs::Instance().ReadRegister(KVO_GS_BITBLTBUF), 0u);
    // A bad chain ends with its reason.
    const std::uint32_t bad = arena.Tag(KVO_DMA_NEXT, 0, 0x0FFFFFF0);
    EXPECT_NE(kvoDmaPrintChain(KVO_DMA_VIF1, bad, false).find("tag address outside"), std::string::npos);
}

}  // namespace

namespace {

// Chains of random tags over random data, on every modelled channel, end
// with a message or at their end: never a crash, and the channel is idle.
TEST(Dma, RandomChainsStopCleanly) {
    for (std::uint32_t round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        GsTestArena arena;
        std::uint32_t seed = 12345 + round;
        auto next = [&] {
            seed = seed * 1664525u + 1013904223u;
            return seed;
        };
        for (std::size_t i = 0; i < 64 * 1024; i += 4) {
            const std::uint32_t r = next();
            std::memcpy(arena.base + i, &r, 4);
        }
        // Tags every 256 bytes with addresses inside the arena.
        for (std::uint32_t at = 0; at < 64 * 1024; at += 256) {
            arena.used = at;
            arena.Tag(static_cast<int>(next() & 7), next() & 7, next() & 0xFFF0, next());
        }
        DebugCapture capture;  // the messages are expected
        for (int channel : {KVO_DMA_VIF0, KVO_DMA_VIF1, KVO_DMA_GIF, KVO_DMA_TO_SPR}) {
            for (std::uint32_t start = 0; start < 64 * 1024; start += 4096) {
                kvoDmaSendChain(channel, start, (start / 4096) & 1);
                EXPECT_EQ(kvoDmaRead(channel, KVO_DMA_CHCR) & KVO_DMA_CHCR_STR, 0u);
            }
        }
        // And the units take a good chain afterwards.
        kvoDmaResetAll();
        arena.used = 128 * 1024;
        const std::uint32_t good = arena.Tag(KVO_DMA_END, 1);
        arena.W(0x07000009u, 0, 0, 0);
        kvoDmaSendChain(KVO_DMA_VIF1, good, false);
        EXPECT_EQ(kvoDmaLastError(KVO_DMA_VIF1), "");
        EXPECT_EQ(kvoVifRead(1, KVO_VIF_MARK), 9u);
    }
}

}  // namespace
