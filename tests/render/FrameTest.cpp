/*
 * Drives View, RenderLayer, VramBuffer and DmaStream through building and sending frames, then
 * checks what reached the hardware side. Chain tests walk the built DMA list and compare its
 * register writes in order, pixel tests send the list and read GS memory, and the fade and pacing
 * tests read PMODE and the blank counter after each step. The tests work on the one shared
 * View::m_instance, so a pointer, flag or debug sink that a test swaps out is put back once it has
 * served.
 */
#include "RenderFixture.h"

#include "foundation/Clock.h"
#include "foundation/MemPool.h"
#include "render/frame/DrawList.h"
#include "render/frame/RenderLayer.h"

#include <string>

namespace {

using Frame = RenderTest;

// Gives the XYOFFSET value expected for a layer at (x, y) of size w x h. The GS subtracts the
// offset from primitive coordinates in 1/16 pixel, so this value puts coordinate 0x8000 (2048.0)
// on the layer's centre. For (64, 0, 64, 64) the centre is x 96, y 32: ox = 0x8000 - 0x600 =
// 0x7A00 and oy = 0x8000 - 0x200 = 0x7E00.
std::uint64_t XyOffset(int x, int y, int w, int h) {
    const std::uint64_t ox = 0x8000 - ((x + w / 2) * 16 & 0xFFF0), oy = 0x8000 - ((y + h / 2) * 16 & 0xFFF0);
    return ox | oy << 32;
}

// Keeps just the XYOFFSET_1 values, in chain order. The layers compared this way differ in
// position or size, so the list of offsets shows which layer comes where.
std::vector<std::uint64_t> Offsets(const std::vector<RegWrite>& writes) {
    std::vector<std::uint64_t> out;
    for (const RegWrite& w : writes)
        if (w.reg == KVO_GS_XYOFFSET_1) out.push_back(w.value);
    return out;
}

// The four layers have different centres, so their offsets tell them apart. The main layer is the
// fixture's own and covers 512 x 512; it must come last although it was there before the others
// were added.
TEST_F(Frame, JoinsTheViewThenTheListedLayersThenTheOverlayThenTheMainLayer) {
    View& view = View::m_instance;
    RenderLayer a(view, 0, 0, 64, 64), b(view, 64, 0, 64, 64), overlay(view, 128, 0, 64, 64);
    view.AddRenderLayer(&a);
    view.AddRenderLayer(&b);
    view.m_pOverlayLayer = &overlay;
    // A chain handed to layer a lands right behind a's environment.
    DmaStream mine;
    // The stream is built from the outside in: DMA tag, DIRECT code, GIF tag, then the register
    // write. The tag has to be closed before CloseAsDmaList hands over the list that AddChain
    // takes.
    mine.OpenOnDrawHeap();
    mine.OpenCnt(kVifNop, kVifDirect);
    mine.OpenDirect();
    mine.AppendGifTag(1, true, 0, 1, kGifRegsAd);
    mine.AppendAd(KVO_GS_FOGCOL, 0x123456);
    mine.CloseTag();
    a.AddChain(mine.CloseAsDmaList());

    std::uint8_t *first = nullptr, *second = nullptr;
    view.BuildFrameChains(&first, &second);
    const std::vector<RegWrite> writes = ChainRegisterWrites(DmaChainStart(first));
    ASSERT_GE(writes.size(), 7u);
    EXPECT_EQ(writes[0].reg, KVO_GS_PRMODECONT);  // the View's environment first
    EXPECT_EQ(Offsets(writes), (std::vector<std::uint64_t>{XyOffset(0, 0, 64, 64), XyOffset(64, 0, 64, 64),
                                                           XyOffset(128, 0, 64, 64), XyOffset(0, 0, 512, 512)}));
    // FOGCOL marks the chain given to layer a, and b's offset marks where the next layer begins.
    // Index 0 is PRMODECONT, so a fog index still at 0 means the write was never found.
    std::size_t fog = 0, bOffset = 0;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        if (writes[i].reg == KVO_GS_FOGCOL) fog = i;
        if (writes[i] == RegWrite{KVO_GS_XYOFFSET_1, XyOffset(64, 0, 64, 64)}) bOffset = i;
    }
    EXPECT_GT(fog, 0u);
    EXPECT_LT(fog, bOffset);
    EXPECT_EQ(second, nullptr);
}

// The main layer is part of each frame even with an empty layer list, so it is taken out for the
// build. It is put back before the checks because the View is shared with the other tests.
TEST_F(Frame, WithoutLayersSendsOnlyTheViewsEnvironment) {
    View& view = View::m_instance;
    RenderLayer* main = view.m_pMainLayer;
    view.m_pMainLayer = nullptr;
    std::uint8_t *first = nullptr, *second = nullptr;
    view.BuildFrameChains(&first, &second);
    view.m_pMainLayer = main;
    EXPECT_EQ(Registers(ChainRegisterWrites(DmaChainStart(first))),
              (std::vector<int>{KVO_GS_PRMODECONT, KVO_GS_COLCLAMP, KVO_GS_DTHE, KVO_GS_FRAME_1, KVO_GS_ZBUF_1,
                                KVO_GS_FRAME_2, KVO_GS_ZBUF_2}));
}

TEST_F(Frame, ALayerWithoutClearSendsOnlyItsOffsetAndTest) {
    View& view = View::m_instance;
    RenderLayer layer(view, 0, 0, 128, 128);
    layer.m_Clear = 0;
    std::uint8_t *first = nullptr, *second = nullptr;
    layer.BuildDmaChains(&first, &second, 0, 1);
    // The View's buffer sets both drawing contexts.
    EXPECT_EQ(Registers(ChainRegisterWrites(DmaChainStart(first))),
              (std::vector<int>{KVO_GS_XYOFFSET_1, KVO_GS_SCISSOR_1, KVO_GS_XYOFFSET_2, KVO_GS_SCISSOR_2,
                                KVO_GS_TEST_1, KVO_GS_TEST_2}));
    // Clearing adds ten writes to the six above, 16 in all: both FRAME registers before and after,
    // TEST_1 twice, and PRIM, RGBAQ and two XYZ2 for the rectangle. The next test spells out the
    // same sequence.
    layer.m_Clear = 1;
    first = nullptr;
    layer.BuildDmaChains(&first, &second, 0, 1);
    EXPECT_EQ(ChainRegisterWrites(DmaChainStart(first)).size(), 16u);
}

// A target that sets both drawing contexts gets the second context's
// registers in every packet; a target without Z tests ALWAYS.
TEST_F(Frame, BothContextsGetTheirRegistersAndNoZTestsAlways) {
    // The two targets differ only in the last argument, and with it in whether the second
    // context's registers are sent.
    VramBuffer both(0, 128, 128, KVO_GS_PSMCT32, 0, 1), one(0, 128, 128, KVO_GS_PSMCT32, 0, 0);
    RenderLayer two(both, 0, 0, 128, 128), single(one, 0, 0, 128, 128);
    std::uint8_t *first = nullptr, *second = nullptr;
    two.BuildDmaChains(&first, &second, 0, 1);
    const std::vector<RegWrite> writes = ChainRegisterWrites(DmaChainStart(first));
    EXPECT_EQ(Registers(writes),
              (std::vector<int>{KVO_GS_XYOFFSET_1, KVO_GS_SCISSOR_1, KVO_GS_XYOFFSET_2, KVO_GS_SCISSOR_2,
                                KVO_GS_FRAME_1, KVO_GS_FRAME_2, KVO_GS_TEST_1, KVO_GS_PRIM, KVO_GS_RGBAQ,
                                KVO_GS_XYZ2, KVO_GS_XYZ2, KVO_GS_TEST_1, KVO_GS_FRAME_1, KVO_GS_FRAME_2,
                                KVO_GS_TEST_1, KVO_GS_TEST_2}));
    // 0x30000 sets bit 16, which enables the Z test, and puts 1 (ALWAYS) in the two-bit method
    // field from bit 17. The loop covers the TEST writes around the clear as well as the final
    // ones.
    for (const RegWrite& w : writes) {
        if (w.reg == KVO_GS_TEST_1 || w.reg == KVO_GS_TEST_2) {
            EXPECT_EQ(w.value, 0x30000u);
        }
    }
    first = nullptr;
    single.BuildDmaChains(&first, &second, 0, 1);
    // Five fewer than the 16 above: XYOFFSET_2, SCISSOR_2, TEST_2 and the two FRAME_2 writes drop
    // out.
    EXPECT_EQ(ChainRegisterWrites(DmaChainStart(first)).size(), 11u);
}

// SCISSOR holds inclusive edges, packed as x0, x1, y0, y1 at bits 0, 16, 32 and 48. The first case
// would end at 400 + 200 - 1 = 599 in both directions and is cut to 511; the second fits and ends
// at 10 + 30 - 1 = 39 and 20 + 40 - 1 = 59. With clipping off the scissor is the whole 512 x 512
// screen, whatever the layer's rectangle.
TEST_F(Frame, ClipToScreenStopsAtTheScreensLastPixel) {
    struct Case {
        int x, y, w, h, on;
        std::uint64_t scissor;
    } cases[] = {
        {400, 300, 200, 300, 1, 400 | 511ull << 16 | 300ull << 32 | 511ull << 48},
        {10, 20, 30, 40, 1, 10 | 39ull << 16 | 20ull << 32 | 59ull << 48},
        {400, 300, 200, 300, 0, 511ull << 16 | 511ull << 48},
    };
    for (const Case& c : cases) {
        RenderLayer layer(View::m_instance, c.x, c.y, c.w, c.h);
        layer.SetClipToScreen(c.on);
        EXPECT_EQ(layer.m_Blocks[0].offset[4], c.scissor) << c.x << "," << c.on;
        EXPECT_EQ(layer.m_Blocks[1].offset[4], c.scissor);
    }
}

// Layers draw in the order they were added, so inner must follow whole to stay visible. It covers
// x 100 to 163 and y 50 to 81: the reads take its first and last pixels and then (164, 82), just
// outside.
TEST_F(Frame, ClearedLayersReachVideoMemoryAndReadBackEqualsIt) {
    View& view = View::m_instance;
    RenderLayer whole(view), inner(view, 100, 50, 64, 32);
    whole.SetClearColour(16, 24, 48);
    inner.SetClearColour(200, 100, 50);
    view.AddRenderLayer(&whole);
    view.AddRenderLayer(&inner);
    view.RenderFrame();
    EXPECT_TRUE(kvoDmaLastError(KVO_DMA_VIF1).empty()) << kvoDmaLastError(KVO_DMA_VIF1);
    const std::uint32_t fbp = view.m_BasePage;  // buffer index 0 draws into colour buffer 0
    GsMemory& mem = Gs::Instance().Memory();
    // Red is in the lowest byte: 16, 24, 48 reads as 0x301810. The mask leaves alpha out. Memory
    // is addressed in blocks, 32 to a page, and the width 8 counts units of 64 pixels.
    EXPECT_EQ(mem.ReadPixel(KVO_GS_PSMCT32, fbp * 32, 8, 5, 5) & 0xFFFFFF, 0x301810u);
    EXPECT_EQ(mem.ReadPixel(KVO_GS_PSMCT32, fbp * 32, 8, 100, 50) & 0xFFFFFF, 0x3264C8u);
    EXPECT_EQ(mem.ReadPixel(KVO_GS_PSMCT32, fbp * 32, 8, 163, 81) & 0xFFFFFF, 0x3264C8u);
    EXPECT_EQ(mem.ReadPixel(KVO_GS_PSMCT32, fbp * 32, 8, 164, 82) & 0xFFFFFF, 0x301810u);

    std::vector<std::uint32_t> back(64 * 32);
    // The size is in bytes: 64 x 32 x 4 = 8192. The comparison below includes alpha, since the
    // read must return the pixels unchanged.
    inner.ReadBack(back.data(), static_cast<std::uint32_t>(back.size() * 4));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(back[y * 64 + x], mem.ReadPixel(KVO_GS_PSMCT32, fbp * 32, 8, 100 + x, 50 + y)) << x << "," << y;
}

// Z written straight into video memory, then the copy through a draw list.
void RunDepthToAlpha(VramBuffer& buffer, std::uint32_t z, int* passes, int* strips) {
    GsMemory& mem = Gs::Instance().Memory();
    const std::uint32_t fbp = static_cast<std::uint32_t>(buffer.GetFrameValue(buffer.CurrentBuffer()) & 0x1FF);
    for (int y = 0; y < buffer.m_Height; ++y)
        for (int x = 0; x < buffer.m_Width; ++x) {
            // Z rises by one per column, so a copy that takes its depth from the wrong place can
            // show up as a wrong alpha. The colour's alpha starts at 0x11, which the copy has to
            // replace.
            mem.WritePixel(KVO_GS_PSMZ32, buffer.m_ZPage * 32, buffer.m_Width / 64, x, y, z + x);
            mem.WritePixel(KVO_GS_PSMCT32, fbp * 32, buffer.m_Width / 64, x, y, 0x11223344u);
        }
    DrawList list;
    list.BeginOnDrawHeap();
    buffer.CopyDepthToAlpha(list);
    std::uint8_t* chain = list.End();
    const std::vector<RegWrite> writes = ChainRegisterWrites(DmaChainStart(chain));
    *passes = *strips = 0;
    // A PRIM write counts as a pass. Each strip is given by two corners, hence half the XYZ2
    // writes. The counts come from the built chain; video memory changes only once the chain is
    // sent below.
    for (const RegWrite& w : writes) {
        if (w.reg == KVO_GS_PRIM) ++*passes;
        if (w.reg == KVO_GS_XYZ2) ++*strips;
    }
    *strips /= 2;
    View::m_instance.SendFrameAndFlip(chain, nullptr, 1);
    EXPECT_TRUE(kvoDmaLastError(KVO_DMA_VIF1).empty()) << kvoDmaLastError(KVO_DMA_VIF1);
}

TEST_F(Frame, DepthToAlphaTakesZBits8To15AndKeepsTheColour) {
    struct Case {
        int size, passes, strips;
    } cases[] = {{256, 1, 16}, {512, 2, 64}};
    for (const Case& c : cases) {
        VramBuffer buffer(0, c.size, c.size, KVO_GS_PSMCT32, KVO_GS_PSMZ32, 2, 0, 0);
        int passes = 0, strips = 0;
        RunDepthToAlpha(buffer, 0x3456, &passes, &strips);
        EXPECT_EQ(passes, c.passes) << c.size;
        EXPECT_EQ(strips, c.strips) << c.size;
        GsMemory& mem = Gs::Instance().Memory();
        // The rows straddle the middle of the buffer and the columns straddle an 8-pixel boundary,
        // where a copy made in pieces could leave a seam.
        for (int y : {0, c.size / 2 - 1, c.size / 2, c.size - 1})
            for (int x : {0, 7, 8, 100, c.size - 1}) {
                const std::uint32_t px = mem.ReadPixel(KVO_GS_PSMCT32, 0, c.size / 64, x, y);
                // At x = 0, z is 0x3456 and alpha 0x34; at x = 511, z is 0x3655 and alpha 0x36.
                // The colour 0x223344 stays, so that last pixel reads 0x36223344.
                const std::uint32_t z = 0x3456 + x;
                ASSERT_EQ(px, ((z >> 8) & 0xFF) << 24 | 0x223344u) << c.size << ": " << x << "," << y;
            }
    }
}

// Reads the ALP field, bits 8 to 15 of PMODE, which is the blend weight that the fades step.
int Alp() { return static_cast<int>((kvoGsPrivRead(KVO_GS_PMODE) >> 8) & 0xFF); }

TEST_F(Frame, FadeOutHoldsUntilTheFadeInAndThePulseRunsUntilCancelled) {
    View& view = View::m_instance;
    view.SetFadeStep(51.0f);  // five frames each way
    view.StartFadeOut(1);
    std::vector<int> alphas;
    for (int i = 0; i < 8; ++i) {
        view.Flip();
        alphas.push_back(Alp());
    }
    // The first flip shows the starting 255 and each later one takes off 51, so 0 arrives on the
    // sixth flip and stays there.
    EXPECT_EQ(alphas, (std::vector<int>{255, 204, 153, 102, 51, 0, 0, 0}));
    EXPECT_FALSE(view.IsTransitionRunning());
    const std::uint64_t held = kvoGsPrivRead(KVO_GS_PMODE);
    view.Flip();
    EXPECT_EQ(kvoGsPrivRead(KVO_GS_PMODE), held);  // held: nothing written
    view.StartFadeIn();
    alphas.clear();
    for (int i = 0; i < 7; ++i) {
        view.Flip();
        alphas.push_back(Alp());
    }
    EXPECT_EQ(alphas, (std::vector<int>{0, 51, 102, 153, 204, 255, 255}));
    view.Flip();  // plain flip: the frame with its line-lower blend
    EXPECT_EQ(kvoGsPrivRead(KVO_GS_PMODE), 0x23u | 94u << 8);

    view.StartImagePulse();
    // Thirty flips are far more than a fade of this step needs, so a pulse that ended by itself
    // would be caught.
    for (int i = 0; i < 30; ++i) view.Flip();
    EXPECT_TRUE(view.IsPulsing());
    EXPECT_EQ(kvoGsPrivRead(KVO_GS_PMODE) & 0x80, 0u);  // blends with the second image
    view.CancelTransitions();
    view.Flip();
    EXPECT_EQ(kvoGsPrivRead(KVO_GS_PMODE), 0x23u | 94u << 8);
}

TEST_F(Frame, PacingFollowsTheIntervalWithoutCatchingUp) {
    View& view = View::m_instance;
    // Lines the View up with a blank first, so that the waits measured below start from a known
    // point.
    view.VBlankSync();
    view.m_RequestedInterval = 2;
    std::uint64_t before = kvoVBlankCount();
    view.VBlankSync();  // the new interval takes effect after this wait
    // 50 blanks per second over an interval of 2 gives 25 frames, each 1 / 25 = 0.04 seconds.
    EXPECT_EQ(FramesPerSecond, 25);
    EXPECT_FLOAT_EQ(SecondsPerFrame, 0.04f);
    before = kvoVBlankCount();
    view.VBlankSync();
    EXPECT_EQ(kvoVBlankCount(), before + 2);
    // A late frame: five blanks went by; no wait, and no catch-up after.
    kvoVBlankStep(5);
    before = kvoVBlankCount();
    view.VBlankSync();
    EXPECT_EQ(kvoVBlankCount(), before);
    view.VBlankSync();
    EXPECT_EQ(kvoVBlankCount(), before + 2);
    // Without the vsync-wait flag: the next blank, whatever the interval.
    view.m_VsyncWait = 0;
    before = kvoVBlankCount();
    view.VBlankSync();
    EXPECT_EQ(kvoVBlankCount(), before + 1);
    view.m_VsyncWait = 1;
    // An interval below 1 is taken as 1 (50 / 0 would divide by zero).
    view.m_RequestedInterval = 0;
    view.VBlankSync();
    EXPECT_EQ(FramesPerSecond, 50);
    EXPECT_EQ(view.m_Interval, 1u);
}

// The same layer may be listed more than once, with a node for each addition. From a, b, a the
// first removal leaves b, a; the second removal of b finds nothing and changes nothing.
TEST_F(Frame, RemoveRenderLayerUnlinksTheFirstNodeOnly) {
    View& view = View::m_instance;
    RenderLayer a(view), b(view);
    view.RemoveRenderLayer(&a);  // absent: nothing happens
    EXPECT_EQ(view.CountRenderLayers(), 0);
    view.AddRenderLayer(&a);
    view.AddRenderLayer(&b);
    view.AddRenderLayer(&a);
    view.RemoveRenderLayer(&a);
    ASSERT_EQ(view.CountRenderLayers(), 2);
    EXPECT_EQ(view.m_pLayers->layer, &b);
    EXPECT_EQ(view.m_pLayers->next->layer, &a);
    view.RemoveRenderLayer(&b);
    view.RemoveRenderLayer(&b);
    EXPECT_EQ(view.CountRenderLayers(), 1);
}

TEST_F(Frame, DisplayPositionWrapsWithinItsFields) {
    View& view = View::m_instance;
    view.SetDisplayPosition(4000, 2000);
    view.OffsetDisplayPosition(200, 100);
    int x, y;
    view.GetDisplayPosition(&x, &y);
    // The fields are 12 bits for x and 11 for y: 4200 wraps to 104 and 2100 to 52. The next offset
    // brings both to -1, which wraps to the largest value of each field.
    EXPECT_EQ(x, (4000 + 200) & 0xFFF);
    EXPECT_EQ(y, (2000 + 100) & 0x7FF);
    view.OffsetDisplayPosition(-x - 1, -y - 1);
    view.GetDisplayPosition(&x, &y);
    EXPECT_EQ(x, 0xFFF);
    EXPECT_EQ(y, 0x7FF);
}

TEST_F(Frame, AStreamThatRunsOutDropsItsPassAndTheFrameSaysSo) {
    View& view = View::m_instance;
    std::string said;
    // The sink gets a pointer to the local string, so it has to be unset before this test returns.
    kvoSetDebugSink(
        [](const char* text, std::size_t length, void* user) { static_cast<std::string*>(user)->append(text, length); },
        &said);
    DmaStream small;
    std::uint8_t* at = gPHeap;
    // 64 bytes hold four quadwords, while the eight register writes alone need eight, so the
    // stream must run out.
    small.Open(at, 64, nullptr);
    small.OpenCnt(kVifNop, kVifDirect);
    small.OpenDirect();
    for (int i = 0; i < 8; ++i) small.AppendAd(KVO_GS_FOGCOL, 1);
    small.CloseTag();
    EXPECT_TRUE(small.Overflowed());
    std::uint8_t* chain = small.CloseAsDmaList();
    EXPECT_EQ(chain, at);  // an empty chain: END at the start, pointing at itself
    EXPECT_EQ(DmaChainStart(chain), DmaAddressOf(at));
    const std::uint32_t overflows = view.m_OverflowCount;
    view.SendFrameAndFlip(chain, nullptr, 1);
    // A second, empty frame shows that the overflow is reported once: the text appears a single
    // time and the count rises by one over both sends.
    view.SendFrameAndFlip(nullptr, nullptr, 1);
    kvoSetDebugSink(nullptr, nullptr);
    EXPECT_EQ(said, "draw packets overflowed: 1 passes dropped\n");
    EXPECT_EQ(view.m_OverflowCount, overflows + 1);
    EXPECT_TRUE(kvoDmaLastError(KVO_DMA_VIF1).empty());
}

}  // namespace

// A whole 512 x 512 layer is more than the draw heap holds: it is received
// straight into a destination the DMA reaches, else in bands.
TEST_F(Frame, AWholeLayerReadsBackIntoAnyDestination) {
    View& view = View::m_instance;
    RenderLayer whole(view);
    whole.SetClearColour(10, 200, 30);
    view.AddRenderLayer(&whole);
    view.RenderFrame();
    const std::uint32_t bytes = 512 * 512 * 4;
    auto* dma = static_cast<std::uint32_t*>(MemAlign(64, bytes));
    ASSERT_NE(dma, nullptr);
    std::vector<std::uint32_t> host(512 * 512, 0);
    // Both destinations start at zero, so a ReadBack that wrote nothing would fail against the
    // non-zero colour. First and last pixel are checked to show that the transfer spans the whole
    // 1 MiB.
    std::memset(dma, 0, bytes);
    whole.ReadBack(dma, bytes);
    whole.ReadBack(host.data(), bytes);
    const std::uint32_t fbp = view.m_BasePage;
    const std::uint32_t want = Gs::Instance().Memory().ReadPixel(KVO_GS_PSMCT32, fbp * 32, 8, 511, 511);
    EXPECT_EQ(want & 0xFFFFFF, 0x1EC80Au);
    EXPECT_EQ(dma[0], want);
    EXPECT_EQ(dma[512 * 512 - 1], want);
    EXPECT_EQ(host[0], want);
    EXPECT_EQ(host[512 * 512 - 1], want);
    Free(dma);
}
