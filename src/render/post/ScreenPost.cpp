#include "render/post/ScreenPost.h"

#include "platform/gs/Gs.h"
#include "platform/gs/GsLib.h"
#include "render/frame/DrawList.h"
#include "render/frame/View.h"
#include "render/images/BitMap.h"
#include "render/images/TexManager.h"
#include "render/images/Texture.h"

#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------- FrameGrab

FrameGrab::FrameGrab(const char* name) : m_Name(name) {
    m_pRow = static_cast<std::uint32_t*>(std::malloc(sizeof(std::uint32_t) * kFrameSize));
    Register();
}

void FrameGrab::Register() {
    m_pImage = new BitMap(false);
    m_pImage->m_Width = m_pImage->m_Height = kSize;
    m_pImage->m_PixelFormat = KVO_GS_PSMCT16;
    m_pImage->m_MipLevels = 0;
    m_pImage->AllocateTextureData();
    m_pImage->m_TexelSize = MemBytes(kSize, kSize, KVO_GS_PSMCT16);
    if (m_pImage->m_pTexels != nullptr) std::memset(m_pImage->m_pTexels, 0, m_pImage->m_TexelSize);
    // The texture owns the image from here.
    m_TextureId = TexManager::AddTex(m_pImage, m_Name.c_str(), Texture::kStreamedOnce, Texture::kStreamedOnce);
    m_pTexture = TexManager::GetTexture(m_TextureId);
}

bool FrameGrab::EnsureRegistered() {
    // A texture manager started again (a tool's second view) took the
    // texture and its image with the rest.
    if (m_TextureId >= 0 && TexManager::GetTexture(m_TextureId) == m_pTexture &&
        TexManager::GetTexId(m_Name.c_str()) == m_TextureId)
        return false;
    Register();
    return true;
}

FrameGrab::~FrameGrab() {
    if (m_TextureId >= 0 && TexManager::GetTexture(m_TextureId) == m_pTexture) TexManager::RemoveTex(m_TextureId);
    std::free(m_pRow);
}

void FrameGrab::PrepareForFrame() {
    // The picture goes with the frame's packets, placed afresh: the
    // streaming areas keep nothing from one frame to the next.
    if (m_pTexture != nullptr) m_pTexture->MarkNotResident();
}

void FrameGrab::Grab(const VramBuffer& display, int buffer) {
    auto* texels = reinterpret_cast<std::uint16_t*>(m_pImage->m_pTexels);
    if (texels == nullptr || m_pRow == nullptr) return;
    const auto fbp = static_cast<unsigned>(display.GetFrameValue(buffer) & 0x1FF);
    const unsigned width = display.m_Width >= kFrameSize ? kFrameSize : display.m_Width;
    const unsigned height = display.m_Height >= kFrameSize ? kFrameSize : display.m_Height;
    for (int y = 0; y < kSize; ++y) {
        // Every other pixel of every other line: a wipe moves too fast to
        // show the difference from a filtered copy, at a quarter of the reads.
        const unsigned sy = static_cast<unsigned>(y) * height / kSize;
        kvoGsStoreImage32(fbp * 32, display.m_Width / 64, 0, sy, width, 1, m_pRow);
        for (int x = 0; x < kSize; ++x) {
            const std::uint32_t p = m_pRow[static_cast<unsigned>(x) * width / kSize];
            texels[y * kSize + x] = static_cast<std::uint16_t>((p >> 3 & 0x1F) | (p >> 11 & 0x1F) << 5 |
                                                               (p >> 19 & 0x1F) << 10 | 0x8000);
        }
    }
    ++m_Grabs;
}

std::uint32_t FrameGrab::Texel(int x, int y) const {
    const auto* texels = reinterpret_cast<const std::uint16_t*>(m_pImage->m_pTexels);
    if (texels == nullptr || x < 0 || y < 0 || x >= kSize || y >= kSize) return 0;
    const std::uint32_t t = texels[y * kSize + x];
    return (t & 0x1F) << 3 | (t >> 5 & 0x1F) << 11 | (t >> 10 & 0x1F) << 19;
}

// ------------------------------------------------------------- DepthOfField

namespace DepthOfField {

const std::uint8_t kOffsets[kEntries][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 0}, {0, 2}, {2, 1}, {1, 2},
                                            {2, 2}, {3, 0}, {0, 3}, {3, 1}, {1, 3}, {3, 2}, {2, 3}, {3, 3}};

namespace {

// Row 5 is the cut-scenes' row. The others move the depths at which the
// copies start to blur by half a row's step each: lower rows blur only what
// is further off, higher rows (the replays' row 6) reach nearer.
const std::uint32_t kRow5[kEntries] = {0,      58823,  62500,  66666,  71428,  76923,  83333,  90909,
                                       100000, 111111, 125000, 142857, 166666, 200000, 250000, 333333};

}  // namespace

std::uint32_t Depth(int row, int entry) {
    if (entry < 0 || entry >= kEntries) return 0;
    if (row < 0) row = 0;
    if (row >= kRows) row = kRows - 1;
    double v = kRow5[entry];
    for (int r = row; r < 5; ++r) v /= 1.5;
    for (int r = 5; r < row; ++r) v *= 1.5;
    return static_cast<std::uint32_t>(v);
}

int Add(DrawList& list, const VramBuffer& display, int copies, int row) {
    if (copies <= 1) return 0;
    if (copies > kEntries) copies = kEntries;
    const int buffer = display.CurrentBuffer();
    const std::uint64_t frame = display.GetFrameValue(buffer);
    const std::uint64_t fbp = frame & 0x1FF;
    const std::uint64_t w = display.m_Width, h = display.m_Height;
    const std::uint64_t ofx = (0x8000 - 8 * w) & 0xFFFF, ofy = (0x8000 - 8 * h) & 0xFFFF;
    const int columns = static_cast<int>(w) / kTileWidth, rows = static_cast<int>(h) / kTileHeight;
    list.OpenCnt(kVifFlush, kVifDirect);
    list.OpenDirect();
    list.AppendGifTag(9, true, 0, 1, kGifRegsAd);
    list.AppendAd(KVO_GS_FRAME_1, frame);
    // Depth tested (greater or equal: the picture's own depth at or beyond
    // the copy's), never written.
    list.AppendAd(KVO_GS_ZBUF_1, display.GetZbufValue() | 1ull << 32);
    list.AppendAd(KVO_GS_TEST_1, 1ull << 16 | 2ull << 17);
    list.AppendAd(KVO_GS_XYOFFSET_1, ofx | ofy << 32);
    list.AppendAd(KVO_GS_SCISSOR_1, (w - 1) << 16 | (h - 1) << 48);
    list.AppendAd(KVO_GS_ALPHA_1, 0x44);  // (Cs - Cd) As + Cd
    list.AppendAd(KVO_GS_TEX1_1, 0);
    list.AppendAd(KVO_GS_CLAMP_1, 1 | 1 << 2);  // a shift past the tile's edge repeats its edge
    list.AppendAd(KVO_GS_PRIM, 0x156);          // sprite, textured, blended, UV
    int drawn = 0;
    // Tile by tile, each its own 64 x 128 texture of the buffer being drawn
    // (its colour as it is), so that a tile's copies share one small picture.
    for (int ty = 0; ty < rows; ++ty)
        for (int tx = 0; tx < columns; ++tx) {
            const std::uint64_t x0 = static_cast<std::uint64_t>(tx * kTileWidth);
            const std::uint64_t y0 = static_cast<std::uint64_t>(ty * kTileHeight);
            const std::uint64_t page = fbp + (y0 / 32) * (w / 64) + x0 / 64;
            list.AppendGifTag(2 + 5 * static_cast<std::uint32_t>(copies - 1), true, 0, 1, kGifRegsAd);
            list.AppendAd(KVO_GS_TEXFLUSH, 0);
            list.AppendAd(KVO_GS_TEX0_1, page * 32 | (w / 64) << 14 | 6ull << 26 | 7ull << 30 | 1ull << 35);
            for (int k = 1; k < copies; ++k) {
                const std::uint8_t* o = kOffsets[copies - k];
                const std::uint64_t z = Depth(row, k);
                const std::uint64_t alpha = 128 / static_cast<std::uint64_t>(k + 1);
                const std::uint64_t u0 = std::uint64_t{o[0]} * 16 + 8, v0 = std::uint64_t{o[1]} * 16 + 8;
                list.AppendAd(KVO_GS_RGBAQ, 0x3F80000000808080ull | alpha << 24);
                list.AppendAd(KVO_GS_UV, u0 | v0 << 16);
                list.AppendAd(KVO_GS_XYZ2, ((ofx + 16 * x0) & 0xFFFF) | ((ofy + 16 * y0) & 0xFFFF) << 16 | z << 32);
                list.AppendAd(KVO_GS_UV, (u0 + 16 * kTileWidth) | (v0 + 16 * kTileHeight) << 16);
                list.AppendAd(KVO_GS_XYZ2, ((ofx + 16 * (x0 + kTileWidth)) & 0xFFFF) |
                                               ((ofy + 16 * (y0 + kTileHeight)) & 0xFFFF) << 16 | z << 32);
            }
        }
    drawn = copies - 1;
    list.CloseTag();
    return drawn;
}

}  // namespace DepthOfField
