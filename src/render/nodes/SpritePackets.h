// The 2D kit: GIF packets for one sprite or quad each, written straight
// into a draw list by the scoreboard, the boards, the on-screen display and
// the menus, and the tiling of strips built on them.
//
// Every packet is whole quadwords: a GIF tag (end of packet, REGLIST) and
// its register values. Positions are GS primitive coordinates in 12.4
// fixed point (16 bits per axis) with a 32-bit Z; UV is in 12.4 texels.
// Callers reserve the packet's room in the draw list inside an open
// DIRECT (AddSpritePacket does both for one packet).
#pragma once

#include <cstdint>

class DmaStream;

// PRIM bits the builders start from.
namespace SpritePrim {
constexpr std::uint64_t kSprite = 6;
constexpr std::uint64_t kTriangleStrip = 4;
constexpr std::uint64_t kGouraud = 1u << 3;
constexpr std::uint64_t kTextured = 1u << 4;
constexpr std::uint64_t kBlended = 1u << 6;
constexpr std::uint64_t kUv = 1u << 8;
}  // namespace SpritePrim

// The offset FlatSpritePacket and GradientQuadPacket add to their
// positions: the drawing area's XYOFFSET (12.4) of the layer drawn into.
struct DrawingAreaOffset {
    std::uint32_t x = 0, y = 0;
};
extern DrawingAreaOffset gDrawingAreaOffset;

// A textured sprite: PRIM, UV, RGBAQ, XYZ3, UV, XYZ2 (64 bytes).
struct alignas(16) SpriteGifPacket {
    std::uint64_t q[8];
    // The RGBAQ word (colour low, Q high).
    std::uint64_t& Rgbaq() { return q[4]; }
};
static_assert(sizeof(SpriteGifPacket) == 64);

// Grey 0x80808080, PRIM 0x116.
struct TileUv : SpriteGifPacket {
    TileUv(int x, int y, std::uint32_t z, int w, int h, int u, int v, int uw, int vh);
};
// PRIM 0x156 (blended), colour R, G, B, A.
struct SpritePacket : SpriteGifPacket {
    SpritePacket(int x, int y, int w, int h, std::uint32_t z, int u, int v, int uw, int vh, int r, int g, int b,
                 int a);
};
// PRIM 0x116 | prim, colour R, G, B and alpha 0x80.
struct SpritePacketFlags : SpriteGifPacket {
    SpritePacketFlags(std::uint64_t prim, int r, int g, int b, int x, int y, int w, int h, std::uint32_t z, int u,
                      int v, int uw, int vh);
};
// PRIM 0x116 | prim, the RGBA word as given.
struct SpritePacketRgba : SpriteGifPacket {
    SpritePacketRgba(std::uint64_t prim, std::uint32_t rgba, int x, int y, int w, int h, std::uint32_t z, int u,
                     int v, int uw, int vh);
};
// Replaces the alpha byte of a sprite packet's RGBAQ.
void SetSpriteAlpha(SpriteGifPacket& packet, int alpha);

struct QuadCorner {
    int x, y;
};

// A perspective-textured quad: PRIM (with a NOP, under its own tag: REGLIST
// takes at most 16 registers), then per corner RGBAQ
// (with Q), ST (S x Q, T x Q), XYZ3 for the first two corners and XYZ2 for
// the last two, NOP. Corners in strip order: top left, top right, bottom
// left, bottom right.
struct alignas(16) QuadPacketStq {
    QuadPacketStq(std::uint64_t prim, const float q[4], const QuadCorner corners[4], std::uint32_t z,
                  const std::uint32_t colours[4], const float st[4][2]);
    std::uint64_t qw[4 + 18];
};
// A textured quad over the whole texture: PRIM, then ST (0, 0) XYZ3,
// (1, 0) XYZ3, (0, 1) XYZ2, (1, 1) XYZ2 with one colour.
struct alignas(16) QuadPacketSt {
    QuadPacketSt(std::uint64_t prim, std::uint32_t rgba, const QuadCorner corners[4], std::uint32_t z);
    std::uint64_t qw[2 + 10];
};
// An untextured sprite: PRIM, RGBAQ, XYZ3, XYZ2, offset by the drawing area.
struct alignas(16) FlatSpritePacket {
    FlatSpritePacket(std::uint64_t prim, int x, int y, int w, int h, std::uint32_t z, int r, int g, int b, int a);
    std::uint64_t qw[2 + 4];
};
// A blended quad with a colour per corner (top left, top right, bottom
// left, bottom right), offset by the drawing area.
struct alignas(16) GradientQuadPacket {
    GradientQuadPacket(int x, int y, std::uint32_t z, const std::uint32_t colours[4], int w, int h);
    std::uint64_t qw[2 + 10];
};

// Appends one packet inside a CNT block with VIF FLUSH and DIRECT.
void AddSpritePacket(DmaStream& list, const void* packet, std::uint32_t bytes);
template <class Packet>
void AddSpritePacket(DmaStream& list, const Packet& packet) {
    AddSpritePacket(list, &packet, sizeof(Packet));
}

// (x1 - x0) / tileWidth sprites from x0 along the row, each showing the
// next 1/n of the texture's width (textureWidth in texels). A tile width
// of 0 or a strip shorter than one tile draws nothing. Returns the sprites
// drawn.
int TileSpritesHorizontally(DmaStream& list, int x0, int x1, int y, int height, std::uint32_t z, int tileWidth,
                            int textureWidth, int textureHeight, std::uint32_t rgba);
// length / spacing flat sprites of w x h from (x, y), advancing by the
// spacing along x (vertical: along y). A spacing of 0 draws nothing.
int TileFlatSprites(DmaStream& list, int x, int y, int length, int spacing, bool vertical, int w, int h,
                    std::uint32_t z, std::uint32_t rgba);

// The scissor rectangle (SCISSOR_1, pixels of the frame, inclusive) in a
// block of its own.
void AddScissorPacket(DmaStream& list, std::uint32_t x0, std::uint32_t x1, std::uint32_t y0, std::uint32_t y1);
// The depth test of what follows (TEST_1 with the depth test on).
enum DepthTestMode : int { kDepthAlways = 1, kDepthGreaterEqual = 2 };
void AddDepthTestPacket(DmaStream& list, DepthTestMode mode);

// A vertex of the vector writers: 12.4 position, 24-bit depth, RGBA.
struct GifVertex {
    int x, y;
    std::uint32_t z;
    std::uint32_t rgba;
};
// One primitive (PRIM as given: line, line strip, triangle strip or fan,
// plus the shading and blend bits) through the vertices in order: RGBAQ and
// XYZ2 per vertex, in a block of its own. Fewer than two vertices write
// nothing.
void AddVertexPacket(DmaStream& list, std::uint64_t prim, const GifVertex* vertices, int count);
namespace SpritePrim {
constexpr std::uint64_t kLine = 1;
constexpr std::uint64_t kLineStrip = 2;
constexpr std::uint64_t kTriangleFan = 5;
}  // namespace SpritePrim
