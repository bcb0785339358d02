// Kits: one 256 x 256 part composed from its layers with the badge blended
// twice and two sponsor slots, then reduced to 256 colours (budget 15 ms);
// the likeness of two composed kits (budget 1 ms); a generic face composed
// from the disc's layers (budget 1 ms).
#include "people/appearance/GenericHead.h"
#include "people/appearance/Kit.h"
#include "people/appearance/LayerTemplateWriter.h"

#include "BenchDisc.h"
#include "foundation/ChunkFile.h"
#include "foundation/MemPool.h"
#include "gamedata/StatsRecords.h"
#include "platform/gs/GsMemory.h"
#include "render/NeuQuantizer.h"
#include "render/ResourceTypes.h"
#include "render/images/BitMap.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Folds in the base; group 0: the shirt and stripes, group 1 the shorts,
// group 2 a collar.
std::vector<std::uint8_t> ShirtTemplate() {
    LayerTemplateSource s;
    s.width = s.height = 256;
    s.base.resize(256 * 256 * 3);
    // The same value goes into all three channels, so the base is grey, between 180 and 220.
    for (int i = 0; i < 256 * 256; ++i)
        std::memset(&s.base[std::size_t(i) * 3], int(200 + 20 * std::sin(i % 256 * 0.09 + i / 256 * 0.05)), 3);
    // Turns a function of x and y into a coverage mask, row by row: i = 600 is x = 88, y = 2.
    auto mask = [](auto shape) {
        LayerTemplateMask m;
        m.coverage.resize(256 * 256);
        for (int i = 0; i < 256 * 256; ++i) m.coverage[std::size_t(i)] = std::uint8_t(shape(i % 256, i / 256));
        return m;
    };
    // The stripes cover the first 8 of every 16 columns: x = 20 gives 4 and is covered, x = 28
    // gives 12 and is not. The shirt ends at row 153 and the shorts start at 154, so the two masks
    // fill the texture without overlapping.
    s.groups.push_back({mask([](int, int y) { return y < 154 ? 255 : 0; }),
                        mask([](int x, int y) { return y < 154 && x % 16 < 8 ? 255 : 0; })});
    s.groups.push_back({mask([](int, int y) { return y >= 154 ? 255 : 0; })});
    // The modulus repeats the collar in both halves of the texture, at columns 41 to 87 and 169 to
    // 215 of the top eight rows.
    s.groups.push_back({mask([](int x, int y) { return y < 8 && x % 128 > 40 && x % 128 < 88 ? 255 : 0; })});
    return WriteLayerTemplate(s);
}

SingleKitData StripedKit(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    SingleKitData kit;
    // Slots not set below stay zero. The caller's colour goes into the first slot alone, so two
    // kits made here differ in that colour only.
    std::memset(kit.m_Layers, 0, sizeof kit.m_Layers);
    kit.m_Layers[0][0] = LayerData{0, r, g, b};
    kit.m_Layers[0][1] = LayerData{1, 250, 250, 250};
    kit.m_Layers[2][0] = LayerData{0, 20, 20, 20};
    kit.m_Layers[3][0] = LayerData{0, 250, 250, 250};
    return kit;
}

void BM_CreateKitPart(benchmark::State& state) {
    const std::vector<std::uint8_t> templ = ShirtTemplate();
    const SingleKitData kit = StripedKit(200, 20, 30);
    std::uint8_t palette[256][4];
    for (int i = 0; i < 256; ++i) {
        palette[i][0] = std::uint8_t(i);
        palette[i][1] = std::uint8_t(255 - i);
        palette[i][2] = std::uint8_t(i / 2);
        palette[i][3] = i == 0 ? 128 : 100;
    }
    // The loop leaves entry 0 with a green of 255; this makes it black while keeping its own
    // fourth value of 128.
    palette[0][0] = palette[0][1] = palette[0][2] = 0;
    std::vector<std::uint8_t> badge(32 * 32), sponsor(256 * 256);
    // Since 7 is odd, the product runs through all 256 indices, so the badge's 1024 texels use
    // each palette entry four times.
    for (std::size_t i = 0; i < badge.size(); ++i) badge[i] = std::uint8_t(i * 7 % 256);
    for (std::size_t i = 0; i < sponsor.size(); ++i) sponsor[i] = (i % 256 > 60 && i % 256 < 190 && i / 256 > 70 && i / 256 < 100) ? 200 : 0;
    for (auto _ : state) {
        Kit::KitPartParams p;
        p.m_pKits[0] = p.m_pKits[1] = &kit;
        p.m_pTemplate = reinterpret_cast<const char*>(templ.data());
        p.m_TemplateSize = templ.size();
        // The part is wanted in full colour, because the badges and sponsors are still to be
        // blended in. The reduction to 256 colours follows by hand below.
        p.m_NoReduction = 1;
        LayerTexture* part = Kit::CreateKitPart(p);
        // The badge twice and both sponsor slots, as the team's files give them.
        Kit::BlendImage(*part, badge.data(), palette, 32, 0, 0, 31, 31, 69, 32);
        Kit::BlendImage(*part, badge.data(), palette, 32, 0, 0, 31, 31, 74, 224);
        // The two sponsor slots divide the image at row 154, the same row that parts the shirt
        // mask from the shorts mask.
        Kit::BlendImage(*part, sponsor.data(), palette, 256, 0, 0, 255, 153, 0, 0);
        Kit::BlendImage(*part, sponsor.data(), palette, 256, 0, 154, 255, 255, 0, 0);
        NeuQuantRegion badges[2];
        // The regions repeat the places where the badges were blended, (69, 32) and (74, 224), as
        // offsets into the 256-wide image: the first is 69 + 32 * 256 = 8261. The 32 texels of a
        // badge row and the 224 skipped after it make one full row. If a badge is moved, both
        // places must change.
        badges[0] = {69 + 32 * 256, 32, 256 - 32, 32, &badges[1]};
        badges[1] = {74 + 224 * 256, 32, 256 - 32, 32, nullptr};
        NeuQuantizer quantizer(256, 8);
        quantizer.Quantize(part->m_pOutput, 256 * 256, 5, badges);
        // Source and destination are the same buffer, so the mapped result replaces the colours
        // and they cannot be read afterwards.
        quantizer.MapPixels(part->m_pOutput, part->m_pOutput, 256 * 256);
        benchmark::DoNotOptimize(part->m_pOutput[1000]);
        delete part;
    }
}
BENCHMARK(BM_CreateKitPart)->Unit(benchmark::kMillisecond);

void BM_KitsDistance(benchmark::State& state) {
    const std::vector<std::uint8_t> templ = ShirtTemplate();
    LayerTexture* parts[2];
    for (int t = 0; t < 2; ++t) {
        // The first kit's main colour is (200, 20, 30) and the second's (30, 20, 200), with
        // everything else equal. The kit lives for one pass of the loop; after it only the part's
        // output is used.
        const SingleKitData kit = StripedKit(t ? 30 : 200, 20, t ? 200 : 30);
        Kit::KitPartParams p;
        p.m_pKits[0] = p.m_pKits[1] = &kit;
        p.m_pTemplate = reinterpret_cast<const char*>(templ.data());
        p.m_TemplateSize = templ.size();
        p.m_NoReduction = 1;
        parts[t] = Kit::CreateKitPart(p);
    }
    // The output can be read as colours because the parts were made without reduction.
    const auto* a = reinterpret_cast<const RawColour*>(parts[0]->m_pOutput);
    const auto* b = reinterpret_cast<const RawColour*>(parts[1]->m_pOutput);
    for (auto _ : state) benchmark::DoNotOptimize(Kit::KitsDistance(a, a, b, b, Kit::KIT_CLASH_SHIRTS, false));
    delete parts[0];
    delete parts[1];
}
BENCHMARK(BM_KitsDistance)->Unit(benchmark::kMillisecond);

// A white face with hair and a beard from the demo disc's layers, into a
// 256 x 128 paletted texture.
void BM_CreatePlayerFace(benchmark::State& state) {
    if (!MountBenchDisc()) {
        state.SkipWithError("no demo disc");
        return;
    }
    // The layers stay registered for the whole run.
    static void* const layers = [] {
        // This body runs on the first call only; later runs reuse the loaded layers. The
        // registries and both handlers have to be there before the load.
        CreateResourceRegistries();
        ChunkFile::RegisterHandler(ChunkFile::Tag("hbmp"), LoadHeadBmpChunk);
        ChunkFile::RegisterHandler(ChunkFile::Tag("hact"), LoadHeadActChunk);
        return ChunkFile::Load("genericheadtextures");
    }();
    GenericHeadInfo info;
    info.m_Face = 4;
    info.m_HairStyle = 2;
    info.m_HairColour = 1;
    info.m_FacialHair = 1;
    BitMap face(true);
    face.m_Width = 256;
    face.m_Height = 128;
    face.m_PixelFormat = KVO_GS_PSMT8;
    face.m_ClutFormat = KVO_GS_PSMCT32;
    // The call takes no arguments, so the dimensions and both formats must be set before it.
    face.AllocateTextureData();
    face.m_TexelSize = MemBytes(256, 128, KVO_GS_PSMT8);
    face.m_ClutSize = ClutMemBytes(KVO_GS_PSMT8, KVO_GS_PSMCT32);
    // An untimed trial run. If it fails, the error makes the library skip the timed loop, so no
    // return is needed.
    if (!CreatePlayerFace(info, face)) state.SkipWithError("the face's layers are missing");
    for (auto _ : state) {
        benchmark::DoNotOptimize(CreatePlayerFace(info, face));
        benchmark::DoNotOptimize(face.m_pTexels[1000]);
        // No frames pass here: hand back the work images' blocks now.
        state.PauseTiming();
        CMemPoolGlobal::globalHeap.ReleaseDeferred(true);
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(layers);
}
BENCHMARK(BM_CreatePlayerFace)->Unit(benchmark::kMillisecond);

}  // namespace
