// The VIF units: UNPACK formats with their cycle, sign and address modes,
// the double buffer, MSCAL dispatch to host routines, and the interrupt bit.
#include "GsTestArena.h"

#include "platform/kernel/Kernel.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using Qword = std::array<std::uint32_t, 4>;

Qword Vu1Qword(std::uint32_t address) {
    Qword q;
    std::memcpy(q.data(), kvoVuDataMemory(1) + address * 16, 16);
    return q;
}

bool Feed(int unit, std::vector<std::uint32_t> words, std::string* error = nullptr) {
    while (words.size() % 4) words.push_back(0);
    return kvoVifFeed(unit, words.data(), words.size(), error);
}

std::uint32_t Unpack(int format, std::uint32_t num, std::uint32_t address, bool usn = false, bool flg = false,
                     bool mask = false) {
    return (static_cast<std::uint32_t>(0x60 | format | (mask ? 0x10 : 0)) << 24) | (num << 16) | address |
           (usn ? 1u << 14 : 0) | (flg ? 1u << 15 : 0);
}

TEST(Vif, UnpackFormats) {
    const std::uint32_t kFill = 0xEEEEEEEEu;
    struct Case {
        const char* name;
        int format;
        bool usn;
        std::vector<std::uint32_t> data;
        Qword first, second;  // the two vectors written (untouched fields keep kFill)
    };
    const Case cases[] = {
        {"S-32", 0x0, false, {7, 8}, {7, 7, 7, 7}, {8, 8, 8, 8}},
        {"S-16 signed", 0x1, false, {0x0002FFFF}, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, {2, 2, 2, 2}},
        {"S-16 unsigned", 0x1, true, {0x0002FFFF}, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, {2, 2, 2, 2}},
        {"S-8", 0x2, false, {0x0000FF80}, {0xFFFFFF80, 0xFFFFFF80, 0xFFFFFF80, 0xFFFFFF80}, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},
        {"V2-32", 0x4, false, {1, 2, 3, 4}, {1, 2, kFill, kFill}, {3, 4, kFill, kFill}},
        {"V2-16", 0x5, false, {0x80000001, 0x00030004}, {1, 0xFFFF8000, kFill, kFill}, {4, 3, kFill, kFill}},
        {"V2-8", 0x6, true, {0x04030201}, {1, 2, kFill, kFill}, {3, 4, kFill, kFill}},
        {"V3-32", 0x8, false, {1, 2, 3, 4, 5, 6}, {1, 2, 3, kFill}, {4, 5, 6, kFill}},
        {"V3-16", 0x9, false, {0x00020001, 0x00040003, 0x00060005}, {1, 2, 3, kFill}, {4, 5, 6, kFill}},
        {"V3-8", 0xA, false, {0x04030201, 0x00000605}, {1, 2, 3, kFill}, {4, 5, 6, kFill}},
        {"V4-32", 0xC, false, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4}, {5, 6, 7, 8}},
        {"V4-16", 0xD, true, {0x00020001, 0xFFFF0003, 0x00060005, 0x00080007}, {1, 2, 3, 0xFFFF}, {5, 6, 7, 8}},
        {"V4-8 signed", 0xE, false, {0xFF030201, 0x08070605}, {1, 2, 3, 0xFFFFFFFF}, {5, 6, 7, 8}},
        {"V4-5", 0xF, false, {0x7C1F83E0}, {0, 0xF8, 0, 0x80}, {0xF8, 0, 0xF8, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GsTestArena arena;
        for (int q = 0; q < 8; ++q)
            for (int f = 0; f < 4; ++f) std::memcpy(kvoVuDataMemory(1) + q * 16 + f * 4, &kFill, 4);
        std::vector<std::uint32_t> words{0x01000101u, Unpack(c.format, 2, 3, c.usn)};
        words.insert(words.end(), c.data.begin(), c.data.end());
        std::string error;
        ASSERT_TRUE(Feed(1, words, &error)) << error;
        EXPECT_EQ(Vu1Qword(3), c.first);
        EXPECT_EQ(Vu1Qword(4), c.second);
        EXPECT_TRUE(kvoVifIdle(1));
    }
}

TEST(Vif, CycleModesFlgAndMask) {
    struct Case {
        const char* name;
        std::uint32_t cl, wl;
        bool flg;
        std::uint32_t num;
        std::vector<std::uint32_t> writtenAt;  // where vectors 1, 2, ... land (0: filled)
    };
    const Case cases[] = {
        // Skipping: vertex i's stream s at base + s + CL x i.
        {"skipping CL 3 WL 1", 3, 1, false, 3, {10, 13, 16}},
        {"skipping CL 4 WL 2", 4, 2, false, 4, {10, 11, 14, 15}},
        {"CL = WL", 2, 2, false, 3, {10, 11, 12}},
        {"TOPS-relative", 3, 1, true, 2, {60, 63}},
        // Filling: WL 3, CL 2: every third quadword gets no data.
        {"filling CL 2 WL 3", 2, 3, false, 5, {10, 11, 0, 13, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GsTestArena arena;
        kvoVifWrite(1, KVO_VIF_TOPS, 50);
        std::vector<std::uint32_t> words{0x01000000u | (c.wl << 8) | c.cl, Unpack(0x0, c.num, 10, false, c.flg)};
        std::uint32_t value = 1;
        for (std::uint32_t w : c.writtenAt)
            if (w) words.push_back(value++);
        std::string error;
        ASSERT_TRUE(Feed(1, words, &error)) << error;
        value = 1;
        for (std::size_t i = 0; i < c.writtenAt.size(); ++i) {
            if (!c.writtenAt[i]) {
                EXPECT_EQ(Vu1Qword(10 + static_cast<std::uint32_t>(i))[0], 0u) << "filled " << i;
                continue;
            }
            EXPECT_EQ(Vu1Qword(c.writtenAt[i])[0], value) << "vector " << i;
            ++value;
        }
    }
    // Mask and STROW/STCOL: field x from data, y from the row, z from the
    // column, w protected; STMOD 1 adds the row to data.
    GsTestArena arena;
    std::memset(kvoVuDataMemory(1), 0xAB, 16);
    ASSERT_TRUE(Feed(1, {0x30000000u, 100, 200, 300, 400, 0x31000000u, 7, 8, 9, 10, 0x20000000u,
                         0u | (1u << 2) | (2u << 4) | (3u << 6), 0x05000001u, Unpack(0x0, 1, 0, false, false, true), 5}));
    EXPECT_EQ(Vu1Qword(0), (Qword{105, 200, 7, 0xABABABABu}));
}

// OFFSET resets the double buffer (DBF 0, TOPS = BASE); MSCAL and MSCNT
// hand the batch at TOPS to the program (ITOPS) and flip to the other half.
TEST(Vif, DoubleBufferInBothOrders) {
    GsTestArena arena;
    std::vector<std::uint32_t> seen;
    kvoVuRegisterRoutine(1, 0, 1, [](const KvoVuCall& call, void* user) {
        static_cast<std::vector<std::uint32_t>*>(user)->push_back(call.itops);
    }, &seen);
    const std::uint64_t marker = kvoVuMarker(1, 0, 1);
    ASSERT_TRUE(Feed(1, {0, 0x4A010000u, static_cast<std::uint32_t>(marker), static_cast<std::uint32_t>(marker >> 32)}));
    // BASE then OFFSET, then OFFSET then BASE.
    ASSERT_TRUE(Feed(1, {0x03000032u, 0x020000F1u, 0x14000000u, 0x14000000u, 0x17000000u,
                         0x020000C1u, 0x03000032u, 0x14000000u, 0x14000000u}));
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{50, 291, 50, 50, 243}));
    EXPECT_EQ(kvoVifRead(1, KVO_VIF_TOPS), 50u);
}

TEST(Vif, MscalRunsTheRegisteredRoutine) {
    GsTestArena arena;
    struct Log {
        std::vector<std::string> calls;
    } log;
    kvoVuRegisterRoutine(1, 2, 44, [](const KvoVuCall& call, void* user) {
        auto* l = static_cast<Log*>(user);
        l->calls.push_back(std::string(call.resumed ? "cnt " : "cal ") + std::to_string(call.entry));
        if (call.resumed) return;
        // The routine reads its batch and sends a GIF packet on PATH1.
        std::uint64_t packet[4] = {1 | (1ull << 15) | (1ull << 60), 0xE, 0, KVO_GS_FRAME_1};
        std::memcpy(&packet[2], call.data + call.itops * 16, 4);
        kvoVu1Kick(packet, 2);
    }, &log);
    const std::uint64_t marker = kvoVuMarker(1, 2, 44);
    std::string error;
    ASSERT_TRUE(Feed(1, {0x4A010010u, 0, static_cast<std::uint32_t>(marker), static_cast<std::uint32_t>(marker >> 32),
                         0x03000020u, 0x02000010u, Unpack(0x0, 1, 0, false, true), 0x99,
                         0x14000010u, 0x17000000u}, &error)) << error;
    EXPECT_EQ(log.calls, (std::vector<std::string>{"cal 16", "cnt 16"}));
    EXPECT_EQ(Gs::Instance().ReadRegister(KVO_GS_FRAME_1), 0x99u);

    // No marker at the entry, or a marker nobody registered: the VIF stops
    // there (the MARK after it never runs) and the DMA reports it.
    for (std::uint32_t entry : {0x20u, 0x30u}) {
        SCOPED_TRACE(entry);
        const std::uint64_t other = kvoVuMarker(1, 2, 45);
        std::memcpy(kvoVuMicroMemory(1) + 0x30 * 8, &other, 8);
        kvoVifWrite(1, KVO_VIF_MARK, 0);
        const std::uint32_t chain = arena.Tag(KVO_DMA_END, 1);
        arena.W(0x14000000u | entry, 0x07000001u, 0, 0);
        kvoDmaSendChain(KVO_DMA_VIF1, chain, false);
        EXPECT_NE(kvoDmaLastError(KVO_DMA_VIF1).find("MSCAL into non-resident code"), std::string::npos);
        EXPECT_EQ(kvoVifRead(1, KVO_VIF_MARK), 0u);
    }
}

// The interrupt bit: STAT and CODE set, the cause-5 chain runs there and
// then, and a GIF chain its handler starts lands before the VIF's next
// DIRECT data.
struct IbitState {
    std::uint64_t frameSeen = 0;
    std::uint32_t code = 0, stat = 0;
} g_ibit;

int Vif1Handler(int, void*) {
    g_ibit.code = kvoVifRead(1, KVO_VIF_CODE);
    g_ibit.stat = kvoVifRead(1, KVO_VIF_STAT);
    g_ibit.frameSeen = Gs::Instance().ReadRegister(KVO_GS_FRAME_1);
    kvoDmaWrite(KVO_DMA_GIF, KVO_DMA_TADR, (kvoVifRead(1, KVO_VIF_MARK) << 16) | (g_ibit.code & 0xFFFF));
    kvoDmaWrite(KVO_DMA_GIF, KVO_DMA_CHCR, KVO_DMA_CHCR_DIR | KVO_DMA_CHCR_CHAIN | KVO_DMA_CHCR_STR);
    kvoVifWrite(1, KVO_VIF_FBRST, KVO_VIF_FBRST_STC);
    return 0;
}

TEST(Vif, InterruptBitRunsTheHandlerChainInPlace) {
    GsTestArena arena;
    g_ibit = IbitState{};
    // The upload batch: TEXFLUSH-like marker register TEST_1 = 5.
    const std::uint32_t batch = arena.Tag(KVO_DMA_END, 2);
    arena.GifTag(1, true, 0, 1, 0xE);
    arena.AD(KVO_GS_TEST_1, 5);
    // The draw list: MARK, FLUSHA with the i-bit, then a DIRECT that reads
    // what the batch left.
    const std::uint32_t chain = arena.Tag(KVO_DMA_END, 3);
    arena.W(0x07000000u | (batch >> 16), 0x93000000u | (batch & 0xFFFF), 0, 0x50000002u);
    arena.GifTag(1, true, 0, 1, 0xE);
    arena.AD(KVO_GS_FRAME_1, 0x42);
    const int id = kvoAddIntcHandler(KVO_INTC_VIF1, Vif1Handler, -1);
    kvoEnableIntc(KVO_INTC_VIF1);
    kvoDmaSendChain(KVO_DMA_VIF1, chain, false);
    kvoDisableIntc(KVO_INTC_VIF1);
    kvoRemoveIntcHandler(KVO_INTC_VIF1, id);
    EXPECT_EQ(kvoDmaLastError(KVO_DMA_VIF1), "");
    EXPECT_EQ(g_ibit.code, 0x93000000u | (batch & 0xFFFF));
    EXPECT_TRUE(g_ibit.stat & KVO_VIF_STAT_INT);
    EXPECT_EQ(g_ibit.frameSeen, 0u);  // the DIRECT after the marker had not run yet
    EXPECT_EQ(Gs::Instance().ReadRegister(KVO_GS_TEST_1), 5u);  // the batch ran inside the handler
    EXPECT_EQ(Gs::Instance().ReadRegister(KVO_GS_FRAME_1), 0x42u);
    EXPECT_EQ(kvoVifRead(1, KVO_VIF_STAT) & KVO_VIF_STAT_INT, 0u);
}

TEST(Vif, BadCodesStopTheUnit) {
    GsTestArena arena;
    for (std::uint32_t code : {0x08000000u, 0x63000000u, 0x50000001u /* on VIF0 */}) {
        SCOPED_TRACE(code);
        std::string error;
        const int unit = code == 0x50000001u ? 0 : 1;
        EXPECT_FALSE(Feed(unit, {code}, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(kvoVifIdle(unit));
        EXPECT_TRUE(Feed(unit, {0x07000003u}));  // takes codes again
    }
    // The draw lists' "MSKPATH3" word 0x05000000 is STMOD 0: harmless.
    kvoVifWrite(1, KVO_VIF_MODE, 2);
    EXPECT_TRUE(Feed(1, {0x05000000u}));
    EXPECT_EQ(kvoVifRead(1, KVO_VIF_MODE), 0u);
}

}  // namespace
