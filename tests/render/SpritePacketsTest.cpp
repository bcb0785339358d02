// The 2D kit's packets word for word, and the tiling's counts, steps and
// refusals.
#include "platform/gs/Gs.h"
#include "render/frame/DmaStream.h"
#include "render/nodes/SpritePackets.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

namespace {

// Q fills the high half of an RGBAQ word, so OR-ing this onto a 32-bit colour gives the whole
// word.
constexpr std::uint64_t kOne = 0x3F800000ull << 32;  // Q = 1.0

// Packs x in bits 0-15, y in bits 16-31 and z from bit 32. Nothing is masked, so x and y must stay
// below 65536 or they spill into the next field.
std::uint64_t Xyz(std::uint64_t x, std::uint64_t y, std::uint64_t z) { return x | y << 16 | z << 32; }

// A stream over a local buffer.
struct Stream {
    alignas(16) std::uint8_t bytes[8192] = {};
    DmaStream s;
    Stream() { s.Open(bytes, sizeof bytes, nullptr); }
    // The quadword halves written after the first CNT tag.
    std::vector<std::uint64_t> Words() const {
        // The copy begins at the buffer's first byte, so w[0] and w[1] are the CNT tag itself and
        // packet words start at w[2].
        std::vector<std::uint64_t> w((s.m_pWrite - bytes) / 8);
        std::memcpy(w.data(), bytes, w.size() * 8);
        return w;
    }
};

TEST(SpritePackets, SixRegisterSpritesWordForWord) {
    const std::uint64_t regs = 0x53D130ull;  // PRIM, UV, RGBAQ, XYZ3, UV, XYZ2
    // NLOOP 1, end of packet, REGLIST format, 6 registers. REGLIST packs two 64-bit registers into
    // a quadword, so tag and data come to 4 quadwords, the 8 words compared below.
    const std::uint64_t tag = 1 | 1ull << 15 | 1ull << 58 | 6ull << 60;
    struct Case {
        const char* name;
        SpriteGifPacket packet;
        std::uint64_t prim, rgbaq;
    };
    // PRIM 0x156 is a textured, blended sprite with UV coordinates. 0x116 lacks the blend bit, and
    // adding 1 << 9 for the second context gives 0x316. Where no alpha is passed, 0x80 is
    // expected.
    const Case cases[] = {
        {"SpritePacket", SpritePacket(100, 200, 16, 8, 5, 0, 0, 256, 128, 1, 2, 3, 4), 0x156, 0x04030201 | kOne},
        {"TileUv", TileUv(100, 200, 5, 16, 8, 0, 0, 256, 128), 0x116, 0x80808080u | kOne},
        {"SpritePacketFlags", SpritePacketFlags(1u << 9, 1, 2, 3, 100, 200, 16, 8, 5, 0, 0, 256, 128), 0x316,
         0x80030201u | kOne},
        {"SpritePacketRgba", SpritePacketRgba(1u << 9, 0x11223344u, 100, 200, 16, 8, 5, 0, 0, 256, 128), 0x316,
         0x11223344u | kOne},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t expect[8] = {tag,           regs,          c.prim, 0, c.rgbaq, Xyz(100, 200, 5),
                                         256 | 128 << 16, Xyz(116, 208, 5)};
        for (int i = 0; i < 8; ++i) EXPECT_EQ(c.packet.q[i], expect[i]) << "word " << i;
    }
    // The register list the constant above spells.
    EXPECT_EQ(regs & 0xF, unsigned(KVO_GS_PRIM));
    EXPECT_EQ(regs >> 20 & 0xF, unsigned(KVO_GS_XYZ2));

    SpritePacket p(0, 0, 16, 16, 0, 0, 0, 16, 16, 0x80, 0x70, 0x60, 0x50);
    // Only the colour's top byte changes: 0x50607080 becomes 0x20607080, and Q in the high half
    // stays 1.0.
    SetSpriteAlpha(p, 0x20);
    EXPECT_EQ(p.q[4], 0x20607080u | kOne);
}

TEST(SpritePackets, QuadsAndFlatShapesWordForWord) {
    const QuadCorner corners[4] = {{16, 32}, {48, 32}, {16, 64}, {48, 64}};
    const QuadPacketSt st(1u << 6, 0x80FF0000u, corners, 9);
    // 0x54 is a textured triangle strip plus the blend bit passed in. The first two corners go to
    // XYZ3, which queues a vertex without drawing; the third and fourth go to XYZ2 and complete a
    // triangle each.
    const std::uint64_t stExpect[12] = {
        1 | 1ull << 15 | 1ull << 58 | 10ull << 60, 0x5252D2D120ull,  // PRIM ST RGBAQ XYZ3 ST XYZ3 ST XYZ2 ST XYZ2
        0x54, 0, 0x80FF0000u | kOne,
        Xyz(16, 32, 9), 0x3F800000ull, Xyz(48, 32, 9), 0x3F800000ull << 32, Xyz(16, 64, 9),
        0x3F8000003F800000ull, Xyz(48, 64, 9)};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(st.qw[i], stExpect[i]) << "St word " << i;

    const float q[4] = {1.0f, 0.5f, 2.0f, 1.0f};
    const std::uint32_t colours[4] = {1, 2, 3, 4};
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const QuadPacketStq stq(0, q, corners, 7, colours, uv);
    // The corners' 16 registers fill the next tag's descriptor, so PRIM needs a tag of its own,
    // and that tag must leave the packet open.
    EXPECT_EQ(stq.qw[0], 1ull | 1ull << 58 | 2ull << 60);  // PRIM and NOP, no end of packet
    EXPECT_EQ(stq.qw[2], 0x1Cu);
    EXPECT_EQ(stq.qw[4], 1ull | 1ull << 15 | 1ull << 58);  // 16 registers
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stq.qw[6 + 4 * i], colours[i] | std::uint64_t(std::bit_cast<std::uint32_t>(q[i])) << 32);
        // The GS divides S and T by Q, so the packet must hold them multiplied by it: corner 2 has
        // uv (0, 1) and q 2.0, giving S 0 and T 2.0.
        EXPECT_EQ(stq.qw[7 + 4 * i], std::bit_cast<std::uint32_t>(uv[i][0] * q[i]) |
                                         std::uint64_t(std::bit_cast<std::uint32_t>(uv[i][1] * q[i])) << 32);
        EXPECT_EQ(stq.qw[8 + 4 * i], Xyz(corners[i].x, corners[i].y, 7));
        EXPECT_EQ(stq.qw[5] >> (16 * i + 8) & 0xF, i < 2 ? unsigned(KVO_GS_XYZ3) : unsigned(KVO_GS_XYZ2));
    }

    // Flat and gradient shapes carry the drawing area's offset.
    gDrawingAreaOffset = {1000, 2000};
    const FlatSpritePacket flat(1u << 6, 10, 20, 30, 40, 3, 1, 2, 3, 4);
    const std::uint64_t flatExpect[6] = {1 | 1ull << 15 | 1ull << 58 | 4ull << 60, 0x5D10, 0x46, 0x04030201 | kOne,
                                         Xyz(1010, 2020, 3), Xyz(1040, 2060, 3)};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(flat.qw[i], flatExpect[i]) << "flat word " << i;
    const std::uint32_t corner[4] = {0xA, 0xB, 0xC, 0xD};
    const GradientQuadPacket g(10, 20, 3, corner, 30, 40);
    EXPECT_EQ(g.qw[0], 1 | 1ull << 15 | 1ull << 58 | 9ull << 60);
    EXPECT_EQ(g.qw[1], 0x5151D1D10ull);
    EXPECT_EQ(g.qw[2], 0x14Cu);
    const std::uint64_t at[4] = {Xyz(1010, 2020, 3), Xyz(1040, 2020, 3), Xyz(1010, 2060, 3), Xyz(1040, 2060, 3)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g.qw[3 + 2 * i], corner[i] | kOne);
        EXPECT_EQ(g.qw[4 + 2 * i], at[i]);
    }
    // The offset is a global, so it is cleared for the tests that follow. The checks above are
    // EXPECTs, which do not return early and skip this.
    gDrawingAreaOffset = {};
}

TEST(SpritePackets, TilingCountsStepsAndRefusals) {
    {
        Stream st;
        // 100 units in tiles of 30: three tiles, each a third of 64 texels.
        EXPECT_EQ(TileSpritesHorizontally(st.s, 0, 100, 5, 10, 1, 30, 64, 16, 0x80808080u), 3);
        const std::vector<std::uint64_t> w = st.Words();
        ASSERT_EQ(w.size(), 2u + 3 * 8);
        EXPECT_EQ(w[0] & 0xFFFF, 3u * 4);  // the CNT's quadwords
        for (int i = 0; i < 3; ++i) {
            const std::uint64_t* p = &w[2 + 8 * i];
            EXPECT_EQ(p[3], std::uint64_t(i * 341));                           // u = i * 64 * 16 / 3
            EXPECT_EQ(p[5], Xyz(std::uint64_t(i * 30), 5, 1));
            // 1024 / 3 rounds down to a step of 341 sixteenths of a texel, so the last tile ends
            // at 682 + 341 = 1023, one short of the full width.
            EXPECT_EQ(p[6], std::uint64_t(i * 341 + 341) | std::uint64_t(256) << 16);
        }
    }
    {
        Stream st;
        EXPECT_EQ(TileFlatSprites(st.s, 0, 0, 100, 25, true, 4, 4, 0, 0x80FFFFFFu), 4);
        const std::vector<std::uint64_t> w = st.Words();
        ASSERT_EQ(w.size(), 2u + 4 * 6);
        // Word 4 of a six-word flat packet is its first corner. With the direction flag true, x
        // stays 0 and y runs 0, 25, 50, 75.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(w[2 + 6 * i + 4], Xyz(0, std::uint64_t(25 * i), 0));
    }
    // A width or spacing of 0 (or below), or less than one tile, writes nothing.
    struct Refusal {
        int tile, length;
    };
    for (const Refusal r : {Refusal{0, 100}, Refusal{-4, 100}, Refusal{30, 20}, Refusal{30, 0}}) {
        Stream st;
        EXPECT_EQ(TileSpritesHorizontally(st.s, 0, r.length, 0, 10, 0, r.tile, 64, 16, 0), 0);
        EXPECT_EQ(TileFlatSprites(st.s, 0, 0, r.length, r.tile, false, 4, 4, 0, 0), 0);
        // Zero bytes means that not even a CNT tag was left behind, so a refused call adds nothing
        // to the stream.
        EXPECT_EQ(st.s.BytesUsed(), 0u) << r.tile << " " << r.length;
    }
}

}  // namespace
