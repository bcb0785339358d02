/*
 * Builds GIF packets as plain arrays of 64-bit words and appends them to a draw list. The
 * constructors fill a tag, a register list and then one value per listed register, so list and
 * values must keep the same order and count. The Add and Tile functions wrap such data in a block:
 * OpenCnt, OpenDirect, the data, then CloseTag. They return before opening the block when there is
 * nothing to draw. Positions are masked rather than clamped, so an out-of-range coordinate wraps.
 */
#include "render/nodes/SpritePackets.h"

#include "platform/gs/Gs.h"
#include "render/frame/DmaStream.h"

#include <bit>
#include <initializer_list>
#include <cstring>

// Read when a flat or gradient packet is constructed, so it must be set before that; a later
// change does not move packets already built.
DrawingAreaOffset gDrawingAreaOffset;

namespace {

constexpr int kRegList = 1;
// The GIF's no-operation register (not a GS register).
constexpr int kGifNop = 0xF;

// A REGLIST register list, first register in the lowest bits.
constexpr std::uint64_t Regs(std::initializer_list<int> regs) {
    std::uint64_t list = 0;
    int shift = 0;
    // Four bits per register: Regs({1, 5}) gives 0x51. Sixteen registers fill the word, and a
    // seventeenth would shift by 64, which is undefined.
    for (int r : regs) list |= static_cast<std::uint64_t>(r & 0xF) << shift, shift += 4;
    return list;
}

constexpr std::uint64_t Xyz(int x, int y, std::uint32_t z) {
    return static_cast<std::uint64_t>(x & 0xFFFF) | static_cast<std::uint64_t>(y & 0xFFFF) << 16 |
           static_cast<std::uint64_t>(z) << 32;
}
constexpr std::uint64_t Uv(int u, int v) {
    // Each axis keeps 14 bits, so the highest coordinate is 16383 (1023 15/16 texels) and 16384
    // wraps to 0.
    return static_cast<std::uint64_t>(u & 0x3FFF) | static_cast<std::uint64_t>(v & 0x3FFF) << 16;
}
std::uint64_t Rgbaq(std::uint32_t rgba, float q) {
    return rgba | static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(q)) << 32;
}
constexpr std::uint32_t Rgba(int r, int g, int b, int a) {
    return static_cast<std::uint32_t>(r & 0xFF) | static_cast<std::uint32_t>(g & 0xFF) << 8 |
           static_cast<std::uint32_t>(b & 0xFF) << 16 | static_cast<std::uint32_t>(a & 0xFF) << 24;
}
std::uint64_t St(float s, float t) {
    return std::bit_cast<std::uint32_t>(s) | static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(t)) << 32;
}

// RGBAQ comes third so that its value lands in q[4], the word SpriteGifPacket::Rgbaq() hands out.
// XYZ3 stores the first corner without drawing; XYZ2 stores the second and draws the sprite.
const std::uint64_t kSpriteRegs = Regs({KVO_GS_PRIM, KVO_GS_UV, KVO_GS_RGBAQ, KVO_GS_XYZ3, KVO_GS_UV, KVO_GS_XYZ2});

void FillSprite(SpriteGifPacket& p, std::uint64_t prim, std::uint32_t rgba, int x, int y, int w, int h,
                std::uint32_t z, int u, int v, int uw, int vh) {
    p.q[0] = GifTagLow(1, true, kRegList, 6);
    p.q[1] = kSpriteRegs;
    p.q[2] = prim;
    p.q[3] = Uv(u, v);
    p.q[4] = Rgbaq(rgba, 1.0f);
    p.q[5] = Xyz(x, y, z);
    p.q[6] = Uv(u + uw, v + vh);
    p.q[7] = Xyz(x + w, y + h, z);
}

}  // namespace

TileUv::TileUv(int x, int y, std::uint32_t z, int w, int h, int u, int v, int uw, int vh) : SpriteGifPacket{} {
    // 0x116 is kSprite | kTextured | kUv.
    FillSprite(*this, 0x116, 0x80808080u, x, y, w, h, z, u, v, uw, vh);
}

SpritePacket::SpritePacket(int x, int y, int w, int h, std::uint32_t z, int u, int v, int uw, int vh, int r, int g,
                           int b, int a)
    : SpriteGifPacket{} {
    FillSprite(*this, 0x156, Rgba(r, g, b, a), x, y, w, h, z, u, v, uw, vh);
}

SpritePacketFlags::SpritePacketFlags(std::uint64_t prim, int r, int g, int b, int x, int y, int w, int h,
                                     std::uint32_t z, int u, int v, int uw, int vh)
    : SpriteGifPacket{} {
    // The caller's bits are ORed in, so they can add to 0x116 but not clear it: kBlended gives
    // 0x156.
    FillSprite(*this, 0x116 | prim, Rgba(r, g, b, 0x80), x, y, w, h, z, u, v, uw, vh);
}

SpritePacketRgba::SpritePacketRgba(std::uint64_t prim, std::uint32_t rgba, int x, int y, int w, int h,
                                   std::uint32_t z, int u, int v, int uw, int vh)
    : SpriteGifPacket{} {
    FillSprite(*this, 0x116 | prim, rgba, x, y, w, h, z, u, v, uw, vh);
}

void SetSpriteAlpha(SpriteGifPacket& packet, int alpha) {
    // Only bits 24-31 change; the colour below them and Q above them stay as they were.
    packet.Rgbaq() = (packet.Rgbaq() & ~(0xFFull << 24)) | static_cast<std::uint64_t>(alpha & 0xFF) << 24;
}

QuadPacketStq::QuadPacketStq(std::uint64_t prim, const float q[4], const QuadCorner corners[4], std::uint32_t z,
                             const std::uint32_t colours[4], const float st[4][2])
    : qw{} {
    // The end-of-packet flag is false because the corners follow under a second tag. qw[3], the
    // NOP's value, keeps the zero from qw{}, as does the fourth word of each corner.
    qw[0] = GifTagLow(1, false, kRegList, 2);
    qw[1] = Regs({KVO_GS_PRIM, kGifNop});
    // 0x1C is kTriangleStrip | kGouraud | kTextured.
    qw[2] = 0x1C | prim;
    qw[4] = GifTagLow(1, true, kRegList, 16);
    qw[5] = Regs({KVO_GS_RGBAQ, KVO_GS_ST, KVO_GS_XYZ3, kGifNop, KVO_GS_RGBAQ, KVO_GS_ST, KVO_GS_XYZ3, kGifNop,
                  KVO_GS_RGBAQ, KVO_GS_ST, KVO_GS_XYZ2, kGifNop, KVO_GS_RGBAQ, KVO_GS_ST, KVO_GS_XYZ2, kGifNop});
    for (int i = 0; i < 4; ++i) {
        std::uint64_t* c = &qw[6 + 4 * i];
        c[0] = Rgbaq(colours[i], q[i]);
        // The GS divides S and T by Q for each pixel, so they go in multiplied: s = 1 with q = 0.5
        // is stored as 0.5 and comes back as 1.
        c[1] = St(st[i][0] * q[i], st[i][1] * q[i]);
        c[2] = Xyz(corners[i].x, corners[i].y, z);
    }
}

QuadPacketSt::QuadPacketSt(std::uint64_t prim, std::uint32_t rgba, const QuadCorner corners[4], std::uint32_t z)
    : qw{} {
    qw[0] = GifTagLow(1, true, kRegList, 10);
    qw[1] = Regs({KVO_GS_PRIM, KVO_GS_ST, KVO_GS_RGBAQ, KVO_GS_XYZ3, KVO_GS_ST, KVO_GS_XYZ3, KVO_GS_ST, KVO_GS_XYZ2,
                  KVO_GS_ST, KVO_GS_XYZ2});
    // 0x14 is a textured strip without Gouraud shading. RGBAQ is written once and holds for the
    // later corners, and its Q of 1 leaves S and T unchanged.
    qw[2] = 0x14 | prim;
    qw[3] = St(0.0f, 0.0f);
    qw[4] = Rgbaq(rgba, 1.0f);
    qw[5] = Xyz(corners[0].x, corners[0].y, z);
    qw[6] = St(1.0f, 0.0f);
    qw[7] = Xyz(corners[1].x, corners[1].y, z);
    qw[8] = St(0.0f, 1.0f);
    qw[9] = Xyz(corners[2].x, corners[2].y, z);
    qw[10] = St(1.0f, 1.0f);
    qw[11] = Xyz(corners[3].x, corners[3].y, z);
}

FlatSpritePacket::FlatSpritePacket(std::uint64_t prim, int x, int y, int w, int h, std::uint32_t z, int r, int g,
                                   int b, int a)
    : qw{} {
    const int ox = x + static_cast<int>(gDrawingAreaOffset.x), oy = y + static_cast<int>(gDrawingAreaOffset.y);
    qw[0] = GifTagLow(1, true, kRegList, 4);
    qw[1] = Regs({KVO_GS_PRIM, KVO_GS_RGBAQ, KVO_GS_XYZ3, KVO_GS_XYZ2});
    qw[2] = SpritePrim::kSprite | prim;
    qw[3] = Rgbaq(Rgba(r, g, b, a), 1.0f);
    qw[4] = Xyz(ox, oy, z);
    qw[5] = Xyz(ox + w, oy + h, z);
}

GradientQuadPacket::GradientQuadPacket(int x, int y, std::uint32_t z, const std::uint32_t colours[4], int w, int h)
    : qw{} {
    const int ox = x + static_cast<int>(gDrawingAreaOffset.x), oy = y + static_cast<int>(gDrawingAreaOffset.y);
    qw[0] = GifTagLow(1, true, kRegList, 9);
    // Nine values after the two tag words make 11, so qw[11] stays zero and pads the packet to
    // whole quadwords.
    qw[1] = Regs({KVO_GS_PRIM, KVO_GS_RGBAQ, KVO_GS_XYZ3, KVO_GS_RGBAQ, KVO_GS_XYZ3, KVO_GS_RGBAQ, KVO_GS_XYZ2,
                  KVO_GS_RGBAQ, KVO_GS_XYZ2});
    // 0x14C is kTriangleStrip | kGouraud | kBlended | kUv, with no kTextured.
    qw[2] = 0x14C;
    const QuadCorner corners[4] = {{ox, oy}, {ox + w, oy}, {ox, oy + h}, {ox + w, oy + h}};
    for (int i = 0; i < 4; ++i) {
        qw[3 + 2 * i] = Rgbaq(colours[i], 1.0f);
        qw[4 + 2 * i] = Xyz(corners[i].x, corners[i].y, z);
    }
}

void AddSpritePacket(DmaStream& list, const void* packet, std::uint32_t bytes) {
    list.OpenCnt(kVifFlush, kVifDirect);
    list.OpenDirect();
    // DIRECT counts in quadwords, so bytes must be a multiple of 16.
    list.AppendBytes(packet, bytes);
    list.CloseTag();
}

int TileSpritesHorizontally(DmaStream& list, int x0, int x1, int y, int height, std::uint32_t z, int tileWidth,
                            int textureWidth, int textureHeight, std::uint32_t rgba) {
    if (tileWidth <= 0 || x1 <= x0) return 0;
    const int n = (x1 - x0) / tileWidth;
    if (n == 0) return 0;
    // A strip of 1000 with tiles of 256 gives n = 3 and leaves the last 232 undrawn. A 64-texel
    // texture then steps by 1024 / 3 = 341, so the last tile ends at 1023, a sixteenth of a texel
    // short of the edge.
    const int uStep = textureWidth * 16 / n;
    list.OpenCnt(kVifFlush, kVifDirect);
    list.OpenDirect();
    for (int i = 0; i < n; ++i) {
        const SpritePacketRgba tile(0, rgba, x0 + i * tileWidth, y, tileWidth, height, z, i * uStep, 0, uStep,
                                    textureHeight * 16);
        list.AppendBytes(&tile, sizeof tile);
    }
    list.CloseTag();
    return n;
}

int TileFlatSprites(DmaStream& list, int x, int y, int length, int spacing, bool vertical, int w, int h,
                    std::uint32_t z, std::uint32_t rgba) {
    if (spacing <= 0 || length < spacing) return 0;
    // Length 100 and spacing 30 give three sprites, at 0, 30 and 60. The size w x h plays no part
    // in the count, so sprites larger than the spacing overlap.
    const int n = length / spacing;
    list.OpenCnt(kVifFlush, kVifDirect);
    list.OpenDirect();
    for (int i = 0; i < n; ++i) {
        const int at = i * spacing;
        const FlatSpritePacket dot(0, vertical ? x : x + at, vertical ? y + at : y, w, h, z,
                                   static_cast<int>(rgba & 0xFF), static_cast<int>(rgba >> 8 & 0xFF),
                                   static_cast<int>(rgba >> 16 & 0xFF), static_cast<int>(rgba >> 24));
        list.AppendBytes(&dot, sizeof dot);
    }
    list.CloseTag();
    return n;
}

void AddScissorPacket(DmaStream& list, std::uint32_t x0, std::uint32_t x1, std::uint32_t y0, std::uint32_t y1) {
    list.OpenCnt(kVifFlush, kVifDirect);
    list.OpenDirect();
    list.AppendGifTag(1, true, 0, 1, kGifRegsAd);
    // The fields are packed as x0, x1, y0, y1, 11 bits each, so 2048 wraps to 0.
    list.AppendAd(KVO_GS_SCISSOR_1, static_cast<std::uint64_t>(x0 & 0x7FF) | static_cast<std::uint64_t>(x1 & 0x7FF) << 16 |
                                        static_cast<std::uint64_t>(y0 & 0x7FF) << 32 |
                                        static_cast<std::uint64_t>(y1 & 0x7FF) << 48);
    list.CloseTag();
}

// Writes the whole of TEST_1, so the alpha tests are switched off along with the change of depth
// test. kDepthGreaterEqual gives 0x50000.
void AddDepthTestPacket(DmaStream& list, DepthTestMode mode) {
    list.OpenCnt(kVifFlush, kVifDirect);
    list.OpenDirect();
    list.AppendGifTag(1, true, 0, 1, kGifRegsAd);
    // ZTE on, ZTST 1 (always) or 2 (greater or equal).
    list.AppendAd(KVO_GS_TEST_1, 1ull << 16 | static_cast<std::uint64_t>(mode & 3) << 17);
    list.CloseTag();
}

void AddVertexPacket(DmaStream& list, std::uint64_t prim, const GifVertex* vertices, int count) {
    if (vertices == nullptr || count < 2) return;
    list.OpenCnt(kVifFlush, kVifDirect);
    list.OpenDirect();
    // PRIM goes under its own tag, not marked as the end of the packet, so that the next tag can
    // repeat just RGBAQ and XYZ2 count times. The tag's loop field has 15 bits, which limits count
    // to 32767.
    list.AppendGifTag(1, false, 0, 1, kGifRegsAd);
    list.AppendAd(KVO_GS_PRIM, prim);
    // REGLIST pairs: RGBAQ, XYZ2.
    list.AppendGifTag(static_cast<std::uint32_t>(count), true, 1, 2, KVO_GS_RGBAQ | KVO_GS_XYZ2 << 4);
    for (int i = 0; i < count; ++i) {
        const GifVertex& v = vertices[i];
        const std::uint64_t xyz = static_cast<std::uint64_t>(v.x & 0xFFFF) | static_cast<std::uint64_t>(v.y & 0xFFFF) << 16 |
                                  static_cast<std::uint64_t>(v.z) << 32;
        // One quadword per vertex, with 0x3F800000 (1.0f) as Q. gDrawingAreaOffset is not added
        // here.
        list.AppendQuadword(static_cast<std::uint64_t>(v.rgba) | 0x3F800000ull << 32, xyz);
    }
    list.CloseTag();
}
