// rendertool sprites: the 2D kit's packets drawn on the software graphics
// path: a textured strip tiled from a striped picture, a whole-picture
// sprite, a row of flat dots, a gradient bar, a textured quad and the
// disc's marker slots 0-24 in a row (as the match loads them), over a grey
// background. Prints "probe NAME X Y 0xRRGGBB" for each, checks them
// and writes DIR/sprites.png.
#include "platform/dma/Dma.h"
#include "platform/gs/Gs.h"
#include "platform/gs/GsPng.h"
#include "render/frame/DrawList.h"
#include "render/frame/View.h"
#include "render/images/BitMap.h"
#include "render/images/TexManager.h"
#include "render/images/Texture.h"
#include "render/nodes/Markers.h"
#include "render/nodes/SpritePackets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr int kPicture = 64;  // the striped picture: 64 x 16, eight stripes
const std::uint32_t kStripes[8] = {0x0000E0, 0x00E000, 0xE00000, 0x00E0E0,
                                   0xE000E0, 0xE0E000, 0xFFFFFF, 0x804000};

// 12.4 from pixels.
int P(int pixels) { return pixels * 16; }

struct SpriteProbe {
    const char* name;
    int x, y;
    std::uint32_t expect;  // kNotBackground: anything but the background
};
constexpr std::uint32_t kBackground = 0x404040, kNotBackground = 0xFFFFFFFF;

bool Near(std::uint32_t a, std::uint32_t b) {
    if (b == kNotBackground) return !Near(a, kBackground);
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > 24) return false;
    return true;
}

}  // namespace

int SpriteCheck(const std::string& dir, const std::string& disc, bool (*open)(const std::string&)) {
    std::filesystem::create_directories(dir);
    if (!open(disc)) return 1;
    View& view = View::m_instance;
    LoadMarkerTextures();

    // The striped picture, a texture of its own.
    auto* stripes = new BitMap(true);
    stripes->m_Width = kPicture;
    stripes->m_Height = 16;
    stripes->m_PixelFormat = KVO_GS_PSMCT32;
    stripes->m_ClutFormat = 0xFF;
    stripes->AllocateTextureData();
    stripes->m_TexelSize = MemBytes(kPicture, 16, KVO_GS_PSMCT32);
    for (int i = 0; i < kPicture * 16; ++i) {
        const std::uint32_t c = kStripes[i % kPicture / 8] | 0x80000000u;
        std::memcpy(stripes->m_pTexels + i * 4, &c, 4);
    }
    Texture* picture = TexManager::GetTexture(TexManager::AddTex(stripes, "sprite_stripes.pim", Texture::kStreamed, Texture::kStreamed));
    // A palette strip (256 x 8, a colour ramp in its 256-entry CLUT) twice:
    // registered, so that the weather tint reaches it, and a copy of its own
    // the tint does not see.
    BitMap palettes[2] = {BitMap(true), BitMap(true)};
    for (BitMap& image : palettes) {
        image.m_Width = 256;
        image.m_Height = 8;
        image.m_PixelFormat = KVO_GS_PSMT8;
        image.m_ClutFormat = KVO_GS_PSMCT32;
        image.AllocateTextureData();
        image.m_TexelSize = MemBytes(256, 8, KVO_GS_PSMT8);
        image.m_ClutSize = 1024;
        image.m_ColourCount = 256;
        for (int i = 0; i < 256 * 8; ++i) image.m_pTexels[i] = static_cast<std::uint8_t>(i % 256);
        for (int i = 0; i < 256; ++i) {
            const std::uint32_t c = 0x80000000u | std::uint32_t(i) | std::uint32_t(255 - i / 2) << 8 | 0x60u << 16;
            std::memcpy(image.m_pClut + i * 4, &c, 4);
        }
    }
    Texture* tinted = TexManager::GetTexture(
        TexManager::AddTex(palettes[0], "sprite_ramp.pim", Texture::kStreamed, Texture::kStreamed, nullptr));
    Texture untinted("sprite_ramp_copy.pim", palettes[1], Texture::kStreamed, Texture::kStreamed, nullptr);
    TexManager::m_WeatherTint = {1, 64, 128, 0};
    TexManager::ApplyWeatherTint(1);

    DrawList list;
    list.BeginOnDrawHeap();
    list.OpenCnt(kVifFlush, kVifDirect);
    list.OpenDirect();
    list.AppendGifTag(6, true, 0, 1, kGifRegsAd);
    list.AppendAd(KVO_GS_FRAME_1, view.GetFrameValue(view.CurrentBuffer()));
    list.AppendAd(KVO_GS_ZBUF_1, view.GetZbufValue() | 1ull << 32);
    list.AppendAd(KVO_GS_TEST_1, 0);
    list.AppendAd(KVO_GS_SCISSOR_1, 511ull << 16 | 511ull << 48);
    list.AppendAd(KVO_GS_XYOFFSET_1, 0);
    list.AppendAd(KVO_GS_ALPHA_1, 0);
    list.CloseTag();
    gDrawingAreaOffset = {};

    AddSpritePacket(list, FlatSpritePacket(0, 0, 0, P(512), P(512), 0, 0x40, 0x40, 0x40, 0x80));
    picture->Draw(list, nullptr);
    // Eight tiles of 32 pixels, each showing the next stripe.
    const int tiles = TileSpritesHorizontally(list, P(32), P(288), P(48), P(32), 0, P(32), kPicture, 16, 0x80808080u);
    const int none = TileSpritesHorizontally(list, P(32), P(288), P(96), P(32), 0, 0, kPicture, 16, 0x80808080u);
    AddSpritePacket(list, SpritePacket(P(32), P(112), P(256), P(32), 0, 0, 0, P(kPicture), P(16), 0x80, 0x80, 0x80,
                                       0x80));
    const QuadCorner quad[4] = {{P(320), P(48)}, {P(480), P(48)}, {P(320), P(144)}, {P(480), P(144)}};
    AddSpritePacket(list, QuadPacketSt(0, 0x80808080u, quad, 0));
    const int dots = TileFlatSprites(list, P(32), P(176), P(256), P(32), false, P(16), P(16), 0, 0x8000E0E0u);
    const int noDots = TileFlatSprites(list, P(32), P(208), P(256), 0, false, P(16), P(16), 0, 0x8000E0E0u);
    const std::uint32_t ramp[4] = {0x800000E0u, 0x8000E000u, 0x800000E0u, 0x8000E000u};
    AddSpritePacket(list, GradientQuadPacket(P(32), P(240), 0, ramp, P(256), P(32)));
    untinted.Draw(list, nullptr);
    AddSpritePacket(list, TileUv(P(32), P(368), 0, P(256), P(16), 0, 0, P(256), P(8)));
    if (tinted != nullptr) tinted->Draw(list, nullptr);
    AddSpritePacket(list, TileUv(P(32), P(392), 0, P(256), P(16), 0, 0, P(256), P(8)));
    // The marker slots 0-24, 16 pixels each, 20 apart from x = 16 (centres).
    int markers = 0;
    for (int slot = 0; slot < kMarkerSlots; ++slot)
        markers += DrawMarker(Marker(float(P(16 + 20 * slot)), float(P(320)), 0, float(P(8)), float(P(8)),
                                     0x80808080u, slot, 3),
                              list, 0)
                       ? 1
                       : 0;

    view.SendFrameAndFlip(list.End(), nullptr, 1);
    int failures = 0;
    if (!kvoDmaLastError(KVO_DMA_VIF1).empty()) {
        std::printf("error: %s\n", kvoDmaLastError(KVO_DMA_VIF1).c_str());
        ++failures;
    }
    std::printf("tiles %d, with a tile width of 0: %d; dots %d, with a spacing of 0: %d; markers %d of %d\n", tiles,
                none, dots, noDots, markers, kMarkerSlots);
    if (tiles != 8 || none != 0 || dots != 8 || noDots != 0 || markers != kMarkerSlots - 2) ++failures;

    const SpriteProbe probes[] = {
        {"strip_first", 48, 64, kStripes[0]},  {"strip_last", 272, 64, kStripes[7]},
        {"strip_none", 160, 112 - 8, kBackground}, {"sprite_third", 32 + 80, 128, kStripes[2]},
        {"quad_first", 325, 96, kStripes[0]},  {"quad_last", 475, 96, kStripes[7]},
        {"dot_first", 40, 184, 0x00E0E0},      {"dot_gap", 56, 184, kBackground},
        {"dot_none", 40, 216, kBackground},       {"gradient_left", 34, 256, 0x0000E0},
        {"gradient_right", 286, 256, 0x00E000},
        {"marker_0", 16, 320, kNotBackground},  {"marker_8", 16 + 160, 320, kBackground},
        {"marker_12", 16 + 240, 320, kBackground}, {"marker_gap", 16 + 10, 320, kBackground},
        {"marker_24", 16 + 480, 320, kNotBackground},
        {"tint_before", 32 + 128, 376, kNotBackground}, {"tint_after", 32 + 128, 400, kNotBackground},
    };
    GsMemory& mem = Gs::Instance().Memory();
    const std::uint32_t fbp = static_cast<std::uint32_t>(view.GetFrameValue(view.CurrentBuffer()) & 0x1FF);
    for (const SpriteProbe& p : probes) {
        const std::uint32_t c = mem.ReadPixel(KVO_GS_PSMCT32, fbp * 32, 8, static_cast<std::uint32_t>(p.x),
                                              static_cast<std::uint32_t>(p.y)) &
                                0xFFFFFF;
        const bool ok = Near(c, p.expect);
        std::printf("probe %s %d %d 0x%06x%s\n", p.name, p.x, p.y, c, ok ? "" : " WRONG");
        if (!ok) ++failures;
    }
    // The tinted strip is darker than the untinted one.
    const auto Lightness = [&](int y) {
        int sum = 0;
        for (int x = 32; x < 288; x += 8) {
            const std::uint32_t c = mem.ReadPixel(KVO_GS_PSMCT32, fbp * 32, 8, static_cast<std::uint32_t>(x),
                                                  static_cast<std::uint32_t>(y));
            sum += int(c & 0xFF) + int(c >> 8 & 0xFF) + int(c >> 16 & 0xFF);
        }
        return sum;
    };
    const int before = Lightness(376), after = Lightness(400);
    std::printf("tint: strip lightness %d untinted, %d tinted at lightness scale 64%s\n", before, after,
                after * 10 < before * 7 ? "" : " NOT DARKER");
    if (!(after * 10 < before * 7)) ++failures;
    const std::string png = dir + "/sprites.png";
    if (!kvoGsDumpVram(png, fbp * 32, 8, KVO_GS_PSMCT32, 0, 0, 512, 512)) ++failures;
    FreeMarkerTextures();
    TexManager::RemoveAllTextures();
    std::printf("wrote %s\n%s\n", png.c_str(), failures ? "sprites FAILED" : "sprites done");
    return failures ? 1 : 0;
}
