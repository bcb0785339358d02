/*
 * Prebuilds the GS register packets that place, clip, clear and depth-test drawing in a rectangle
 * of a target buffer, and links them with the chains drawn into it. The constructor fills one
 * block per colour buffer; the setters then patch single words in the blocks, and BuildDmaChains
 * or AddDrawEnvironment copies the current block into the frame's packets. Because the blocks hold
 * copies of the target's frame value and of the rectangle, changing either later does not reach
 * them by itself. ReadBack goes the other way and fetches the layer's pixels from video memory.
 */
#include "render/frame/RenderLayer.h"

#include "platform/dma/Dma.h"
#include "platform/gs/Gs.h"
#include "render/frame/DmaStream.h"
#include "render/frame/DrawList.h"
#include "render/frame/PacketMemory.h"
#include "render/frame/View.h"

#include <algorithm>
#include <cstring>

namespace {

// The primitive coordinate centre, 2048 in 12.4 fixed point.
constexpr std::int32_t kCentre = 0x8000;

// The coordinates are inclusive: a 512 by 448 area is 0, 511, 0, 447.
std::uint64_t Scissor(std::uint64_t x0, std::uint64_t x1, std::uint64_t y0, std::uint64_t y1) {
    return x0 | x1 << 16 | y0 << 32 | y1 << 48;
}

// Method 2 gives 0x10000 | 0x40000 = 0x50000.
std::uint64_t TestValue(int zTest) {
    // ZTE 1 with the target's method; without a Z buffer, ALWAYS.
    return zTest != 0 ? 1ull << 16 | static_cast<std::uint64_t>(zTest & 3) << 17 : 0x30000ull;
}

}  // namespace

RenderLayer::RenderLayer(VramBuffer& target, int x, int y, int width, int height)
    : m_Target(target), m_X(static_cast<std::uint16_t>(x)), m_Y(static_cast<std::uint16_t>(y)),
      m_Width(static_cast<std::uint16_t>(width)), m_Height(static_cast<std::uint16_t>(height)) {
    // Half a size in 12.4 is size * 8. A width of 512 gives 28672 to 36864, which is 1792 to 2304
    // in pixels.
    m_Bounds[0] = kCentre - width * 8;
    m_Bounds[1] = kCentre - height * 8;
    m_Bounds[2] = kCentre + width * 8;
    m_Bounds[3] = kCentre + height * 8;
    std::memset(m_Blocks, 0, sizeof m_Blocks);
    // BuildBlock leaves the scissor words and the clear colour unset; the two setter calls below
    // fill them, so they must come after the memset.
    BuildBlock(0);
    if (target.m_DoubleBuffered) BuildBlock(1);
    SetClipToScreen(m_ClipToScreen);
    SetClearColour(0, 0, 0, 0x80);
}

RenderLayer::RenderLayer(VramBuffer& target) : RenderLayer(target, 0, 0, target.m_Width, target.m_Height) {}


// Fills one block from the target's current values. The count in each GIF tag must match the
// registers that follow it and the sizes from OffsetBytes and RegisterPacketBytes, or the GIF
// would take the next packet as register data.
void RenderLayer::BuildBlock(int buffer) {
    Block& b = m_Blocks[buffer];
    const std::uint64_t frame = m_Target.GetFrameValue(buffer);
    // The offset puts primitive coordinate 2048 on the layer's middle. For x 0 and width 512 it is
    // 0x8000 - 256 * 16 = 0x7000, so 2048 lands on pixel 256.
    const std::uint64_t ox = static_cast<std::uint64_t>(kCentre - ((m_X + m_Width / 2) * 16 & 0xFFF0));
    const std::uint64_t oy = static_cast<std::uint64_t>(kCentre - ((m_Y + m_Height / 2) * 16 & 0xFFF0));
    const bool both = m_Target.m_BothContexts != 0;
    b.offset[0] = GifTagLow(both ? 4 : 2, true, 0, 1);
    b.offset[1] = kGifRegsAd;
    b.offset[2] = ox | oy << 32;
    b.offset[3] = KVO_GS_XYOFFSET_1;
    // (SCISSOR_1 and SCISSOR_2 written by SetClipToScreen.)
    b.offset[6] = ox | oy << 32;
    b.offset[7] = KVO_GS_XYOFFSET_2;
    b.frame[0] = GifTagLow(both ? 2 : 1, true, 0, 1);
    b.frame[1] = kGifRegsAd;
    b.frame[2] = frame;
    b.frame[3] = KVO_GS_FRAME_1;
    b.frame[4] = frame;
    b.frame[5] = KVO_GS_FRAME_2;
    const std::uint64_t x0 = static_cast<std::uint64_t>(kCentre / 16 - m_Width / 2);
    const std::uint64_t y0 = static_cast<std::uint64_t>(kCentre / 16 - m_Height / 2);
    // Six registers: depth test to ALWAYS, sprite, colour, two corners, then the target's own test
    // again. The corners carry z 0, so where depth writes are on the clear also sets the depth to
    // 0.
    b.clear[0] = GifTagLow(6, true, 0, 1);
    b.clear[1] = kGifRegsAd;
    b.clear[2] = 0x30000;
    b.clear[3] = KVO_GS_TEST_1;
    b.clear[4] = 6;
    b.clear[5] = KVO_GS_PRIM;
    b.clear[7] = KVO_GS_RGBAQ;
    b.clear[8] = (16 * x0) | (16 * y0) << 16;
    b.clear[9] = KVO_GS_XYZ2;
    // For width 512 the corners are 16 * 1792 = 0x7000 and 16 * 2304 = 0x9000.
    b.clear[10] = (16 * (x0 + m_Width)) | (16 * (y0 + m_Height)) << 16;
    b.clear[11] = KVO_GS_XYZ2;
    b.clear[12] = TestValue(m_Target.m_ZTest);
    b.clear[13] = KVO_GS_TEST_1;
    // SetFrameMask changes this copy and not the first, so the clear is still drawn with the frame
    // value the block was built with.
    std::memcpy(b.frame2, b.frame, sizeof b.frame);
    b.test[0] = GifTagLow(both ? 2 : 1, true, 0, 1);
    b.test[1] = kGifRegsAd;
    b.test[2] = TestValue(m_Target.m_ZTest);
    b.test[3] = KVO_GS_TEST_1;
    b.test[4] = b.test[2];
    b.test[5] = KVO_GS_TEST_2;
}

std::uint32_t RenderLayer::OffsetBytes() const { return m_Target.m_BothContexts ? 5 * 16 : 3 * 16; }
std::uint32_t RenderLayer::RegisterPacketBytes() const { return m_Target.m_BothContexts ? 3 * 16 : 2 * 16; }

// Each component keeps its low 8 bits, so 256 becomes 0. Both blocks are patched, whichever is
// current.
void RenderLayer::SetClearColour(int r, int g, int b, int a) {
    const std::uint64_t rgbaq = static_cast<std::uint64_t>(r & 0xFF) | static_cast<std::uint64_t>(g & 0xFF) << 8 |
                                static_cast<std::uint64_t>(b & 0xFF) << 16 | static_cast<std::uint64_t>(a & 0xFF) << 24 |
                                0x3F800000ull << 32;  // Q 1.0
    for (Block& block : m_Blocks) block.clear[6] = rgbaq;
}

// Works out the scissor at the time of the call. With clipping on, a layer at x 100 and 512 wide
// on a 512 screen ends at min(611, 511) = 511; with it off, the whole screen is open.
void RenderLayer::SetClipToScreen(int on) {
    m_ClipToScreen = on;
    const View& view = View::m_instance;
    // While the View has no size yet, the target's size stands in for the screen.
    const int screenW = view.m_Width ? view.m_Width : m_Target.m_Width;
    const int screenH = view.m_Height ? view.m_Height : m_Target.m_Height;
    std::uint64_t value;
    if (on)
        value = Scissor(m_X, std::min(m_X + m_Width - 1, screenW - 1), m_Y, std::min(m_Y + m_Height - 1, screenH - 1));
    else
        value = Scissor(0, static_cast<std::uint64_t>(screenW - 1), 0, static_cast<std::uint64_t>(screenH - 1));
    for (Block& b : m_Blocks) {
        b.offset[4] = value;
        b.offset[5] = KVO_GS_SCISSOR_1;
        b.offset[8] = value;
        b.offset[9] = KVO_GS_SCISSOR_2;
    }
}

void RenderLayer::AddChain(std::uint8_t* chain, int slot) { m_pChain[slot & 1] = JoinDmaChains(m_pChain[slot & 1], chain); }

// Puts the environment behind the incoming first chain and slot 0 behind that, so the slot's
// drawing runs under this layer's registers. Slot 1 goes to the second chain without an
// environment.
void RenderLayer::BuildDmaChains(std::uint8_t** first, std::uint8_t** second, int bufferIndex, int) {
    const Block& b = m_Blocks[m_Target.m_DoubleBuffered ? (bufferIndex & 1) : 0];
    DmaStream env;
    env.OpenOnDrawHeap();
    env.OpenCnt(kVifNop, kVifDirect);
    env.OpenDirect();
    env.AppendBytes(b.offset, OffsetBytes());
    if (m_Clear) {
        env.AppendBytes(b.frame, RegisterPacketBytes());
        env.AppendBytes(b.clear, sizeof b.clear);
        env.AppendBytes(b.frame2, RegisterPacketBytes());
    }
    env.AppendBytes(b.test, RegisterPacketBytes());
    env.CloseTag();
    std::uint8_t* chain = env.CloseAsDmaList();
    *first = JoinDmaChains(JoinDmaChains(*first, chain), m_pChain[0]);
    // The slot must not survive the frame: its chain lies in packet memory that is written over
    // once the halves have swapped.
    m_pChain[0] = nullptr;
    *second = JoinDmaChains(*second, m_pChain[1]);
    m_pChain[1] = nullptr;
}

// Writes the same environment into an open draw list, with depth masking and test taken partly
// from the list, and returns the number of quadwords added.
std::uint32_t RenderLayer::AddDrawEnvironment(DrawList& list, bool withClear, bool) {
    std::uint8_t* from = list.m_pWrite;
    const int buffer = m_Target.CurrentBuffer();
    const Block& b = m_Blocks[m_Target.m_DoubleBuffered ? buffer : 0];
    // The target's packet with ZMSK from the draw list.
    std::uint8_t env[8 * 16];
    const std::uint32_t envQwc = m_Target.GetDrawEnvironmentQwc();
    std::memcpy(env, m_Target.GetDrawEnvironment(buffer), envQwc * 16);
    const std::uint64_t zmsk = list.m_DefaultZbuf & (1ull << 32);
    // Quadword 0 is the GIF tag. In the others the low 8 bytes are the value and the high 8 the
    // register number.
    for (std::uint32_t q = 1; q < envQwc; ++q) {
        std::uint64_t reg;
        std::memcpy(&reg, env + q * 16 + 8, 8);
        if (reg != KVO_GS_ZBUF_1 && reg != KVO_GS_ZBUF_2) continue;
        std::uint64_t v;
        std::memcpy(&v, env + q * 16, 8);
        // Without a Z buffer the ZBUF value keeps its own mask bit, so the list cannot switch
        // depth writes on.
        if (m_Target.m_ZTest != 0) v = (v & ~(1ull << 32)) | zmsk;
        std::memcpy(env + q * 16, &v, 8);
    }
    list.AppendBytes(env, envQwc * 16);
    list.m_Frame1 = m_Target.GetFrameValue(buffer);
    list.m_HasFrame1 = true;
    list.AppendBytes(b.offset, OffsetBytes());
    if (withClear) {
        list.AppendBytes(b.frame, RegisterPacketBytes());
        list.AppendBytes(b.clear, sizeof b.clear);
        list.AppendBytes(b.frame2, RegisterPacketBytes());
    }
    const bool both = m_Target.m_BothContexts != 0;
    list.AppendGifTag(both ? 2 : 1, true, 0, 1, kGifRegsAd);
    // The list's test with its depth method replaced: 0x30000 with method 2 becomes 0x50000. A
    // result of 0 would leave the depth test enable bit clear, so TestValue replaces it.
    std::uint64_t test = (list.m_DefaultTest & ~(3ull << 17)) | static_cast<std::uint64_t>(m_Target.m_ZTest & 3) << 17;
    if (test == 0) test = TestValue(m_Target.m_ZTest);
    list.AppendAd(KVO_GS_TEST_1, test);
    if (both) list.AppendAd(KVO_GS_TEST_2, test);
    return static_cast<std::uint32_t>((list.m_pWrite - from) / 16);
}

// The mask fills the upper 32 bits of FRAME; page, width and format in the lower half stay as they
// are.
void RenderLayer::SetFrameMask(std::uint32_t mask) {
    for (int buffer = 0; buffer < (m_Target.m_DoubleBuffered ? 2 : 1); ++buffer) {
        const std::uint64_t v = (m_Target.GetFrameValue(buffer) & 0xFFFFFFFFull) | static_cast<std::uint64_t>(mask) << 32;
        m_Target.SetFrameValue(buffer, v);
    }
    for (Block& b : m_Blocks) b.frame2[2] = b.frame2[4] = m_Target.GetFrameValue(0);
}

void RenderLayer::ReadBack(void* destination, std::uint32_t bytes) {
    const int buffer = m_Target.CurrentBuffer();
    const std::uint32_t fbp = static_cast<std::uint32_t>(m_Target.GetFrameValue(buffer) & 0x1FF);
    auto* out = static_cast<std::uint8_t*>(destination);
    if (out == nullptr || bytes == 0 || m_Height == 0) return;
    // The data is received straight into the destination. A destination the
    // DMA cannot reach takes it through the draw heap, in bands of rows that
    // fit there (a whole layer does not).
    const std::uint32_t rowBytes = std::max<std::uint32_t>(1, bytes / m_Height);
    // Whole quadwords only, so that nothing is written past the destination.
    const bool direct = DmaAddressOf(out) != 0 && (DmaAddressOf(out) & 15) == 0 && rowBytes % 16 == 0;
    std::uint32_t bandRows = m_Height;
    // More than 0x80000 bytes are fetched in two bands; 448 rows become 224 and 224.
    if (bytes > 0x80000) bandRows = (m_Height + 1) / 2;
    if (!direct) {
        // The 256 bytes held back cover the 96-byte packet and the 15 bytes of rounding. If not
        // even one row fits, the destination is left untouched.
        const std::uint32_t room = DrawPacketHeapFree() > 256 ? DrawPacketHeapFree() - 256 : 0;
        bandRows = std::min<std::uint32_t>(bandRows, room / rowBytes);
        if (bandRows == 0) return;
    }
    for (std::uint32_t row = 0; row < m_Height; row += bandRows) {
        const std::uint32_t rows = std::min<std::uint32_t>(bandRows, m_Height - row);
        const std::uint32_t partBytes = std::min(rows * rowBytes, bytes - row * rowBytes);
        DmaStream s;
        s.OpenOnDrawHeap();
        std::uint8_t* packet = s.m_pWrite;
        // The 5 counts the quadwords behind the VIF code: one GIF tag and four registers.
        s.AppendWords(kVifFlushA, kVifNop, kVifNop, kVifDirectHl | 5);
        s.AppendGifTag(4, true, 0, 1, kGifRegsAd);
        // The frame page is in units of 2048 words but the transfer base in units of 64, hence the
        // factor 32.
        s.AppendAd(KVO_GS_BITBLTBUF, static_cast<std::uint64_t>(fbp * 32) | static_cast<std::uint64_t>(m_Target.m_Width / 64) << 16 |
                                         static_cast<std::uint64_t>(m_Target.m_Psm) << 24);
        s.AppendAd(KVO_GS_TRXPOS, static_cast<std::uint64_t>(m_X) | static_cast<std::uint64_t>(m_Y + row) << 16);
        s.AppendAd(KVO_GS_TRXREG, m_Width | static_cast<std::uint64_t>(rows) << 32);
        s.AppendAd(KVO_GS_TRXDIR, 1);
        const std::uint32_t packetQwc = static_cast<std::uint32_t>((s.m_pWrite - packet) / 16);
        std::uint8_t* data = direct ? out + row * rowBytes : s.Reserve(partBytes + 15);
        if (!s.Overflowed() && data != nullptr) {
            SendNormalOnVif1(DmaAddressOf(packet), packetQwc);
            // The bus is turned only after the transfer packet has been sent, and turned back
            // after the data has arrived, because ordinary sends to the GS need the normal
            // direction.
            kvoGsPrivWrite(KVO_GS_BUSDIR, 1);
            kvoDmaSendNormal(KVO_DMA_VIF1, DmaAddressOf(data), (partBytes + 15) / 16, true);
            kvoGsPrivWrite(KVO_GS_BUSDIR, 0);
            // Copies the exact byte count, leaving out the padding that rounded the transfer up to
            // quadwords.
            if (!direct) std::memcpy(out + row * rowBytes, data, partBytes);
        }
        // The packet space is scratch: nothing of it stays in the heap.
        s.m_Close = nullptr;
        s.Close();
    }
}

// One loop of two A+D registers. The rectangle is {x0, x1, y0, y1}, inclusive, each cut to 11
// bits.
void SetScissorPair(std::uint64_t* packet, const std::uint16_t rect[4]) {
    const std::uint64_t v = Scissor(rect[0] & 0x7FF, rect[1] & 0x7FF, rect[2] & 0x7FF, rect[3] & 0x7FF);
    packet[0] = GifTagLow(1, true, 0, 2);
    packet[1] = kGifRegsAd | kGifRegsAd << 4;
    packet[2] = v;
    packet[3] = KVO_GS_SCISSOR_1;
    packet[4] = v;
    packet[5] = KVO_GS_SCISSOR_2;
}

// The same sum as in BuildBlock: {0, 0, 512, 448} gives 0x7000 and 0x7200.
void GetCentredOffset(const std::uint16_t rect[4], std::uint32_t* x, std::uint32_t* y) {
    *x = static_cast<std::uint32_t>(kCentre - ((rect[0] + rect[2] / 2) * 16 & 0xFFF0));
    *y = static_cast<std::uint32_t>(kCentre - ((rect[1] + rect[3] / 2) * 16 & 0xFFF0));
}
