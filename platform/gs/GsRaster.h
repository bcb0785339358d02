// The GS stand-in's rasteriser: the drawing state a primitive captures from
// the register file, the per-pixel pipeline (texture, fog, tests, blend,
// masks) and the two ways of walking a primitive's pixels. The reference
// walk evaluates every edge and attribute directly at each pixel and reads
// texels through local memory; the fast walk steps the same integer edge
// functions and plane equations by adds, skips 8 x 8 tiles wholly inside or
// outside, and reads texels from a decoded copy of each level; triangles of
// the common states (a plain 32-bit frame, one sampled level) take a span
// walk instead, a row's covered span four pixels at a time in SSE2 lanes.
// All produce the same bytes; a differential test holds them to it.
#pragma once

#include "platform/host/HostMemory.h"

#include <cstdint>
#include <memory>
#include <vector>

class GsMemory;

namespace gsraster {

// A 16-bit colour as 32 bits: 5 bits a channel at the top of each byte, the
// alpha bit as 0x80.
std::uint32_t Expand16(std::uint32_t v);

// A vertex as the queue holds it: 12.4 positions already less XYOFFSET.
struct Vertex {
    std::int32_t x, y;
    std::uint32_t z;
    std::uint32_t rgba;
    float s, t, q;
    std::int32_t u, v;  // 10.4 texels
    std::uint8_t f;
};

// One mip level of the sampled texture.
struct TexLevel {
    std::uint32_t tbp = 0, tbw = 0;
    int w = 1, h = 1;
    int wLog = 0, hLog = 0;
    const std::uint32_t* decoded = nullptr;  // w x h RGBA texels, when the fast walk has one
    std::uint64_t stamp = 0;                 // the pages' generations it was checked against
};

struct DrawState {
    int type = 0;
    bool iip = false, tme = false, fge = false, abe = false, fst = false;
    // Scissor, inclusive.
    int sx0 = 0, sx1 = 0, sy0 = 0, sy1 = 0;
    // Frame.
    int fpsm = 0, fbits = 32;
    std::uint32_t fbp = 0, fbw = 0, fbmsk = 0;
    // Z.
    int zpsm = 0, zbits = 32;
    std::uint32_t zbp = 0, zmax = 0;
    bool zRead = false, zWrite = false;
    // The frame's and Z buffer's page tables and page heights.
    const std::uint32_t* fTable = nullptr;
    const std::uint32_t* zTable = nullptr;
    int fPageHeight = 32, zPageHeight = 32;
    int ztst = 1;
    // TEST.
    bool ate = false, date = false, datm = false;
    int atst = 1, aref = 0, afail = 0;
    // Blend.
    int blendA = 0, blendB = 0, blendC = 0, blendD = 0, fix = 0;
    bool colclamp = true, fba = false;
    // Dithering of 16-bit frames: DTHE on, DIMX's entries (-4..3) by
    // row y & 3 and column x & 3.
    bool dthe = false;
    std::int8_t dimx[4][4] = {};
    std::uint32_t fogcol = 0;
    // Texture.
    int psm = 0, tfx = 0;
    bool tcc = false;
    int mmag = 0, mmin = 0, mxl = 0, lodL = 0, lodK = 0;
    bool fixedLod = false;  // LOD is the same at every pixel (K alone)
    int wms = 0, wmt = 0, minu = 0, maxu = 0, minv = 0, maxv = 0;
    std::uint32_t ta0 = 0, ta1 = 0;
    bool aem = false;
    TexLevel levels[7];
    std::uint32_t clut[256] = {};  // RGBA, TEXA applied
    std::uint64_t cacheGeneration = 0;  // of the texture cache when the levels were looked up
    std::uint64_t textureWrites = 0;    // the cache's count of writes into texture pages then
};

// Decoded texture levels, keyed by what they were decoded from and checked
// against the write generation of every page they cover. They stand for the
// GS's own memory, so they are held in host memory.
class TextureCache {
public:
    explicit TextureCache(const GsMemory& memory) : m_Memory(memory) {}
    // The decoded copy of a level, decoding it on a miss or when its pages
    // were written; *stamp receives the pages' generations it matches.
    const std::uint32_t* Level(const DrawState& s, int level, std::uint64_t* stamp);
    std::uint64_t LevelStamp(const DrawState& s, int level) const;
    // Changes when a flush or an eviction may have freed a decoded copy.
    std::uint64_t Generation() const { return (m_Epoch << 32) + m_Evictions; }
    // Counts writes into pages that a decoded level was read from.
    std::uint64_t TextureWrites() const { return m_TextureWrites; }
    void MarkPages(std::uint32_t firstByte, std::uint32_t bytes);
    // Marks the pages a rectangle of a buffer (pixels, inclusive) lies in.
    void MarkRect(int psm, std::uint32_t bp, std::uint32_t bw, int x0, int y0, int x1, int y1);
    // The same for a frame or Z buffer (pages 64 pixels wide).
    void MarkRows(std::uint32_t bp, std::uint32_t bw, int pageHeight, int x0, int y0, int x1, int y1) {
        MarkPageRect(bp, bw, 64, pageHeight, x0, y0, x1, y1);
    }
    void MarkPageRect(std::uint32_t bp, std::uint32_t pagesPerRow, int pageWidth, int pageHeight, int x0, int y0,
                      int x1, int y1);
    void Flush() { ++m_Epoch; }
    void Clear();

private:
    struct Entry {
        std::uint32_t tbp, tbw;
        int psm, w, h;
        std::uint32_t ta0, ta1;
        bool aem;
        std::uint32_t clut[256];
        std::uint64_t epoch;
        std::uint64_t stamp;  // sum of the covered pages' generations
        std::uint64_t lastUse;
        std::vector<std::uint32_t, HostMemory<std::uint32_t>> texels;
        // The bytes of the pages it was decoded from (small levels only):
        // pages written again with the same bytes need no new decode.
        std::vector<std::uint8_t, HostMemory<std::uint8_t>> pages;
    };
    bool SamePages(const Entry& e) const;
    void KeepPages(Entry& e) const;
    std::uint64_t Stamp(std::uint32_t tbp, std::uint32_t tbw, int psm, int w, int h) const;
    template <class F>
    static void ForEachPage(std::uint32_t tbp, std::uint32_t tbw, int psm, int w, int h, F&& f);

    const GsMemory& m_Memory;
    std::vector<std::unique_ptr<Entry>> m_Entries;
    std::uint32_t m_PageGen[512] = {};
    std::uint64_t m_Epoch = 1;
    std::uint64_t m_Use = 0;
    std::uint64_t m_Evictions = 0;
    std::uint64_t m_TextureWrites = 0;
    bool m_TexturePage[512] = {};
};

// Draws primitives into local memory.
class Rasterizer {
public:
    explicit Rasterizer(GsMemory& memory);
    // The primitives take the state to bring its decoded levels up to date.
    // True: every pixel by the reference walk (for comparison).
    void SetReference(bool on) { m_Reference = on; }
    bool Reference() const { return m_Reference; }
    TextureCache& Cache() { return m_Cache; }

    void Point(DrawState& s, const Vertex& a);
    void Line(DrawState& s, const Vertex& a, const Vertex& b);
    void Triangle(DrawState& s, const Vertex& a, const Vertex& b, const Vertex& c);
    void Sprite(DrawState& s, const Vertex& a, const Vertex& b);

    // A texel of a level, through local memory and the CLUT.
    static std::uint32_t ReadTexel(const GsMemory& memory, const DrawState& s, const TexLevel& level, int x, int y);

    // Marks the frame and Z pages a primitive's rectangle may write.
    void MarkDrawn(const DrawState& s, int x0, int y0, int x1, int y1);

private:
    void PrepareTexture(DrawState& s);
    template <bool Fast, bool Tme, bool Iip, bool Fge, bool Abe, bool Plain>
    void TriangleWalk(const DrawState& s, const Vertex* v, int x0, int y0, int x1, int y1);
    template <bool Tme, bool Iip, bool Fge, bool Abe, bool Bilinear>
    bool SpanWalk(const DrawState& s, const Vertex* v, int x0, int y0, int x1, int y1, int level);

    GsMemory& m_Memory;
    TextureCache m_Cache;
    bool m_Reference = false;
    // A sprite's per-column texture coordinates.
    std::vector<std::int32_t> m_SpriteU;
    std::vector<double> m_SpriteQ;
    std::vector<int> m_SpriteLod;
};

}  // namespace gsraster
