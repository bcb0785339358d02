// gstool: checks of the software graphics path.
//   gstool selftest DIR   uploads a colour-bar card through VIF1 (DIRECTHL
//                         and IMAGE), draws it as sprites into a 32-bit and a
//                         16-bit frame over a Z-tested clear, prints the
//                         chains, reads the card back and writes
//                         DIR/display.png (the 32-bit frame as displayed),
//                         DIR/ct16.png and DIR/card.png.
//   gstool raster DIR     draws DIR/features.png, a sheet of labelled cells
//                         (primitives, every texture format, filtering, mip
//                         levels, wrap modes, blending, alpha test, fog), and
//                         compares the fast and reference rasterisers.
#include "common/HelpOption.h"
#include "platform/dma/Dma.h"
#include "platform/dma/DmaAddress.h"
#include "platform/dma/DmaChainPrinter.h"
#include "platform/gs/Gs.h"
#include "platform/gs/GsDisplay.h"
#include "platform/gs/GsPng.h"
#include "GsFeatureSheet.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kCard = 64;
constexpr std::uint32_t kFramePage = 0;     // 512 x 512 CT32
constexpr std::uint32_t kFrame16Page = 128; // 512 x 512 CT16
constexpr std::uint32_t kZPage = 192;       // 512 x 512 Z32
constexpr std::uint32_t kCardBlock = 320 * 32;

// Quadwords written into the DMA arena.
struct Packet {
    std::uint8_t* base;
    std::size_t qwc = 0;
    explicit Packet(std::uint8_t* at) : base(at) {}
    std::uint8_t* Here() { return base + qwc * 16; }
    void Q(std::uint64_t lo, std::uint64_t hi) {
        std::memcpy(Here(), &lo, 8);
        std::memcpy(Here() + 8, &hi, 8);
        ++qwc;
    }
    void AD(int reg, std::uint64_t value) { Q(value, static_cast<std::uint64_t>(reg)); }
    void GifTag(std::uint32_t nloop, bool eop, int flg, int nreg, std::uint64_t regs) {
        Q(nloop | (eop ? 1ull << 15 : 0) | (static_cast<std::uint64_t>(flg) << 58) |
              (static_cast<std::uint64_t>(nreg & 15) << 60),
          regs);
    }
};

std::uint32_t CardColour(int x) {
    static constexpr std::uint32_t kBars[8] = {0xFFFFFF, 0x00FFFF, 0xFFFF00, 0x00FF00,
                                               0xFF00FF, 0x0000FF, 0xFF0000, 0x000000};  // 0xBBGGRR
    return kBars[(x / 8) & 7] | 0x80000000u;
}

// A sprite: PRIM, RGBAQ, two corners (with UV when textured).
void Sprite(Packet& p, int x0, int y0, int x1, int y1, std::uint32_t z, std::uint32_t rgba, bool textured) {
    p.GifTag(1, false, 0, 1, 0xE);
    p.AD(KVO_GS_PRIM, 6 | (textured ? 0x110 : 0));
    p.GifTag(1, false, 0, textured ? 5 : 3, textured ? 0x53531 : 0x551);
    // RGBAQ in PACKED form: a channel a word.
    p.Q((rgba & 0xFF) | (static_cast<std::uint64_t>((rgba >> 8) & 0xFF) << 32),
        ((rgba >> 16) & 0xFF) | (static_cast<std::uint64_t>(rgba >> 24) << 32));
    if (textured) {
        p.Q(0, 0);  // UV (0, 0)
        p.Q(static_cast<std::uint64_t>(x0 + 2048) * 16 | (static_cast<std::uint64_t>(y0 + 2048) * 16 << 32), z);
        p.Q(static_cast<std::uint64_t>(kCard * 16) | (static_cast<std::uint64_t>(kCard * 16) << 32), 0);
        p.Q(static_cast<std::uint64_t>(x1 + 2048) * 16 | (static_cast<std::uint64_t>(y1 + 2048) * 16 << 32), z);
    } else {
        p.Q(static_cast<std::uint64_t>(x0 + 2048) * 16 | (static_cast<std::uint64_t>(y0 + 2048) * 16 << 32), z);
        p.Q(static_cast<std::uint64_t>(x1 + 2048) * 16 | (static_cast<std::uint64_t>(y1 + 2048) * 16 << 32), z);
    }
}

void DrawingEnvironment(Packet& p, std::uint32_t framePage, int psm, std::uint64_t test, bool zWrite) {
    p.GifTag(7, false, 0, 1, 0xE);
    p.AD(KVO_GS_FRAME_1, framePage | (8ull << 16) | (static_cast<std::uint64_t>(psm) << 24));
    p.AD(KVO_GS_ZBUF_1, kZPage | (static_cast<std::uint64_t>(KVO_GS_PSMZ32 & 0xF) << 24) | (zWrite ? 0 : 1ull << 32));
    p.AD(KVO_GS_TEST_1, test);
    p.AD(KVO_GS_XYOFFSET_1, (2048ull * 16) | ((2048ull * 16) << 32));
    p.AD(KVO_GS_SCISSOR_1, 511ull << 16 | (511ull << 48));
    p.AD(KVO_GS_TEX0_1, kCardBlock | (1ull << 14) | (6ull << 26) | (6ull << 30) | (1ull << 34) | (1ull << 35));
    p.AD(KVO_GS_TEXFLUSH, 0);
}

constexpr std::uint64_t kZAlways = (1ull << 16) | (1ull << 17);
constexpr std::uint64_t kZGequal = (1ull << 16) | (2ull << 17);

int SelfTest(const std::string& dir) {
    std::filesystem::create_directories(dir);
    // The DMA arena: where a game's heap would be.
    constexpr std::size_t kArena = 4u << 20;
    std::uint8_t* arena = static_cast<std::uint8_t*>(std::aligned_alloc(64, kArena));
    std::memset(arena, 0, kArena);
    kvoDmaSetArena(arena, kArena);
    Gs::Instance().Reset(true);
    kvoDmaResetAll();

    // 1. The card, uploaded on VIF1: a CNT tag whose upper half holds NOP
    //    and DIRECTHL, the GIF transfer set-up and the IMAGE data, then END.
    std::vector<std::uint32_t> card(kCard * kCard);
    for (int y = 0; y < kCard; ++y)
        for (int x = 0; x < kCard; ++x) card[static_cast<std::size_t>(y * kCard + x)] = CardColour(x);
    Packet up(arena);
    const std::uint32_t imageQwc = kCard * kCard * 4 / 16;
    const std::uint32_t directQwc = 6 + imageQwc;
    up.Q(kvoDmaTag(KVO_DMA_CNT, directQwc, 0), (0x51000000ull | directQwc) << 32);
    up.GifTag(4, false, 0, 1, 0xE);
    up.AD(KVO_GS_BITBLTBUF, (static_cast<std::uint64_t>(kCardBlock) << 32) | (1ull << 48));
    up.AD(KVO_GS_TRXPOS, 0);
    up.AD(KVO_GS_TRXREG, kCard | (static_cast<std::uint64_t>(kCard) << 32));
    up.AD(KVO_GS_TRXDIR, 0);
    up.GifTag(imageQwc, true, 2, 0, 0);
    std::memcpy(up.Here(), card.data(), card.size() * 4);
    up.qwc += imageQwc;
    up.Q(kvoDmaTag(KVO_DMA_END, 0, 0), 0);

    // 2. The drawing, on the GIF channel: for each frame a clear that writes
    //    Z 0, the card at Z 100 (passes GEQUAL), and a red sprite at Z 50
    //    over the card's right half (fails, so the card stays whole).
    Packet draw(arena + up.qwc * 16 + 1024);
    const std::size_t drawTag = draw.qwc;
    draw.Q(0, 0);  // CNT, filled in below
    struct FramePass {
        std::uint32_t page;
        int psm;
    };
    for (const FramePass& f : {FramePass{kFramePage, KVO_GS_PSMCT32}, FramePass{kFrame16Page, KVO_GS_PSMCT16}}) {
        DrawingEnvironment(draw, f.page, f.psm, kZAlways, true);
        Sprite(draw, 0, 0, 512, 512, 0, 0x80402010u, false);
        DrawingEnvironment(draw, f.page, f.psm, kZGequal, true);
        Sprite(draw, 0, 0, kCard, kCard, 100, 0x80808080u, true);
        Sprite(draw, kCard / 2, 0, kCard * 2, kCard, 50, 0x800000FFu, false);
    }
    draw.GifTag(0, true, 0, 1, 0xE);  // NLOOP 0 with EOP closes the packet
    const std::uint64_t cnt = kvoDmaTag(KVO_DMA_CNT, static_cast<std::uint32_t>(draw.qwc - drawTag - 1), 0);
    std::memcpy(draw.base + drawTag * 16, &cnt, 8);
    draw.Q(kvoDmaTag(KVO_DMA_END, 0, 0), 0);

    std::printf("upload chain (VIF1, TTE):\n%s", kvoDmaPrintChain(KVO_DMA_VIF1, ToDmaAddress(up.base), true).c_str());
    std::string drawListing = kvoDmaPrintChain(KVO_DMA_GIF, ToDmaAddress(draw.base), false);
    std::printf("draw chain (GIF):\n%s", drawListing.c_str());

    kvoDmaSendChain(KVO_DMA_VIF1, ToDmaAddress(up.base), true);
    kvoDmaSendChain(KVO_DMA_GIF, ToDmaAddress(draw.base), false);
    int failures = 0;
    for (int ch : {KVO_DMA_VIF1, KVO_DMA_GIF})
        if (!kvoDmaLastError(ch).empty()) {
            std::printf("error: %s\n", kvoDmaLastError(ch).c_str());
            ++failures;
        }
    std::printf("sprites drawn %llu\n", static_cast<unsigned long long>(Gs::Instance().m_SpritesDrawn));

    // 3. Read the card back: a local-to-host transfer sent on VIF1, then
    //    the VIF1 FIFO received into memory.
    Packet rb(arena + (2u << 20));
    // FLUSHA, NOP, NOP, DIRECTHL 5: the data starts at the next quadword.
    rb.Q(0x13000000ull, 0x51000005ull << 32);
    rb.GifTag(4, true, 0, 1, 0xE);
    rb.AD(KVO_GS_BITBLTBUF, kCardBlock | (1ull << 16));
    rb.AD(KVO_GS_TRXPOS, 0);
    rb.AD(KVO_GS_TRXREG, kCard | (static_cast<std::uint64_t>(kCard) << 32));
    rb.AD(KVO_GS_TRXDIR, 1);
    kvoDmaSendNormal(KVO_DMA_VIF1, ToDmaAddress(rb.base), static_cast<std::uint32_t>(rb.qwc));
    kvoGsPrivWrite(KVO_GS_BUSDIR, 1);
    std::uint8_t* back = arena + (3u << 20);
    kvoDmaSendNormal(KVO_DMA_VIF1, ToDmaAddress(back), imageQwc, true);
    kvoGsPrivWrite(KVO_GS_BUSDIR, 0);
    std::size_t diff = card.size();
    for (std::size_t i = 0; i < card.size(); ++i) {
        std::uint32_t v;
        std::memcpy(&v, back + i * 4, 4);
        if (v != card[i]) {
            diff = i;
            break;
        }
    }
    if (diff == card.size()) {
        std::printf("readback identical\n");
    } else {
        std::uint32_t v;
        std::memcpy(&v, back + diff * 4, 4);
        std::printf("readback differs at (%zu, %zu): %08x, uploaded %08x\n", diff % kCard, diff / kCard, v, card[diff]);
        ++failures;
    }

    // 4. Show the 32-bit frame: circuit 2 only, the default environment.
    kvoGsPrivWrite(KVO_GS_PMODE, 0x2 | (1u << 5) | (0xFFu << 8));
    kvoGsPrivWrite(KVO_GS_DISPFB2, kFramePage | (8ull << 9));
    kvoGsScanOut();
    const std::uint8_t* canvas = kvoGsCanvas();
    int wrong = 0;
    for (int y = 0; y < kCard; ++y)
        for (int x = 0; x < kCard; ++x) {
            const std::uint8_t* px = canvas + (y * KVO_CANVAS_WIDTH + x) * 4;
            const std::uint32_t c = CardColour(x);
            if (px[0] != (c & 0xFF) || px[1] != ((c >> 8) & 0xFF) || px[2] != ((c >> 16) & 0xFF)) ++wrong;
        }
    std::printf("display: card 1:1 at the top left%s (%d pixels differ)\n", wrong ? " NOT shown" : "", wrong);
    if (wrong) ++failures;
    bool written = kvoWritePngRgba(dir + "/display.png", canvas, KVO_CANVAS_WIDTH, KVO_CANVAS_HEIGHT);
    written = kvoGsDumpVram(dir + "/ct16.png", kFrame16Page * 32, 8, KVO_GS_PSMCT16, 0, 0, 512, 512) && written;
    written = kvoGsDumpVram(dir + "/card.png", kCardBlock, 1, KVO_GS_PSMCT32, 0, 0, kCard, kCard) && written;
    std::printf("wrote %s/display.png, ct16.png, card.png%s\n", dir.c_str(), written ? "" : " (FAILED)");
    if (!written) ++failures;
    kvoDmaSetArena(nullptr, 0);
    std::free(arena);
    std::printf("%s\n", failures ? "selftest FAILED" : "selftest passed");
    return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* const usage = "usage: gstool selftest DIR | gstool raster DIR\n";
    if (HelpAsked(argc, argv)) return ShowUsage(usage, true);
    if (argc == 3 && std::string(argv[1]) == "selftest") return SelfTest(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "raster") return kvoGsToolRaster(argv[2]);
    return ShowUsage(usage, false);
}
