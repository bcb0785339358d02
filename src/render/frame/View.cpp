/*
 * Runs the display: it lays out the frame, depth and display buffers in video memory, builds and
 * sends each frame's DMA chain, paces frames by the vertical blank and writes the GS display
 * registers, including fades. SetDisplayMode must come first, since buffer addresses, display
 * environments and the blank counter start there. RenderFrame then gathers the layers' chains in
 * drawing order and sends them, VBlankSync waits out the frame interval, and Flip shows the
 * picture or takes one step of a running transition. The blank callbacks share the counter and
 * thread state with the main and wait threads through atomics.
 */
#include "render/frame/View.h"

#include "foundation/Clock.h"
#include "foundation/SmallBlockAllocator.h"
#include "foundation/VBlank.h"
#include "platform/gs/Gs.h"
#include "platform/gs/GsLib.h"
#include "platform/kernel/Kernel.h"
#include "foundation/FrameNum.h"
#include "render/frame/DmaStream.h"
#include "render/frame/DrawList.h"
#include "render/frame/PacketMemory.h"
#include "render/frame/RenderLayer.h"
#include "render/images/TexManager.h"

#include <cstring>
#include <new>

// One blank of a 50 Hz picture; ApplyFrameInterval works it out again when the interval changes.
float SecondsPerFrame = 0.02f;

// Resets the GIF and sets the scan mode: bit 0 is interlace, bit 1 frame instead of field mode.
// The unnamed arguments have no effect.
void GraphicsReset(int, int interlace, int, int ffmd) {
    kvoGifWrite(KVO_GIF_CTRL, 1);
    kvoGsPrivWrite(KVO_GS_SMODE2, static_cast<std::uint64_t>((interlace & 1) | (ffmd & 1) << 1));
    kvoGsPrivWriteCsrField(false);
}

namespace {

// Fade levels are alpha with 12 fraction bits, so full is 1044480 and a shift right by 12 gives
// 255 back.
constexpr std::int32_t kFullAlpha = 255 * 4096;
// The first video clock and line of the visible PAL picture.
constexpr int kDisplayX = 656;
constexpr int kDisplayY = 72;

// The View's storage: built by ConstructInstance, never destroyed.
union ViewStorage {
    // Making the char the active member keeps the View's constructor from running at program
    // start; the empty destructor keeps its destructor from running at exit.
    constexpr ViewStorage() : m_Unused(0) {}
    ~ViewStorage() {}
    char m_Unused;
    View m_View;
};
constinit ViewStorage s_ViewStorage;

// Half-bytes per pixel by format, halved to bytes.
int BytesPerPixel(int psm) { return (psm & 2) ? 2 : 4; }
// A page is 8192 bytes and 64 pixels wide: 32 lines of 4-byte pixels or 64 lines of 2-byte ones.
int PageHeight(int psm) { return (psm & 2) ? 64 : 32; }

void StoreQuad(std::uint8_t* at, std::uint64_t low, std::uint64_t high) {
    std::memcpy(at, &low, 8);
    std::memcpy(at + 8, &high, 8);
}

// Packs DISPFB. Each field is masked to its width, so a value out of range wraps and cannot spill
// into its neighbour.
std::uint64_t DispFb(std::int64_t fbp, std::int64_t fbw, std::int64_t psm, std::int64_t dbx, std::int64_t dby) {
    return static_cast<std::uint64_t>(fbp & 0x1FF) | static_cast<std::uint64_t>(fbw & 0x3F) << 9 |
           static_cast<std::uint64_t>(psm & 0x1F) << 15 | static_cast<std::uint64_t>(dbx & 0x7FF) << 32 |
           static_cast<std::uint64_t>(dby & 0x7FF) << 43;
}

// Packs DISPLAY. The magnification fields hold the factor minus one, and the width and height are
// also given minus one.
std::uint64_t Display(std::int64_t dx, std::int64_t dy, std::int64_t magh, std::int64_t magv, std::int64_t dw,
                      std::int64_t dh) {
    return static_cast<std::uint64_t>(dx & 0xFFF) | static_cast<std::uint64_t>(dy & 0x7FF) << 12 |
           static_cast<std::uint64_t>(magh & 0xF) << 23 | static_cast<std::uint64_t>(magv & 3) << 27 |
           static_cast<std::uint64_t>(dw & 0xFFF) << 32 | static_cast<std::uint64_t>(dh & 0x7FF) << 44;
}

// The graphics library's default display environment: a 512-wide picture
// at the start of the visible PAL area, interlaced field mode.
GsDisplayEnv DefaultDisplayEnv(int psm, int width, int height, std::uint32_t fbp) {
    GsDisplayEnv env;
    env.pmode = 0x66;  // EN2, CRTMD, MMOD, AMOD... circuit 2 shows the frame
    env.smode2 = 1;    // interlaced, field mode
    // Rounds 2560 / width up, then takes off one. A width of 512 gives 3071 / 512, cut to 5, so 4;
    // the shown width is 512 * 5 - 1 = 2559 clocks. A width of 640 gives 3 and 2559 too.
    const int magh = static_cast<int>((width + 2559.0f) / static_cast<float>(width)) - 1;
    env.dispfb = DispFb(fbp, width / 64, psm, 0, 0);
    env.display = Display(kDisplayX, kDisplayY, magh, 0, width * (magh + 1) - 1, height - 1);
    env.bgcolor = 0;
    return env;
}

}  // namespace

// ------------------------------------------------------------- VramBuffer

VramBuffer::VramBuffer(std::uint32_t wordAddress, int width, int height, int psm, int zPsm, int zTest,
                       int doubleBuffered, int bothContexts) {
    Init(wordAddress, width, height, psm, zPsm, zTest, doubleBuffered, bothContexts);
}

VramBuffer::VramBuffer(std::uint32_t wordAddress, int width, int height, int psm, int doubleBuffered,
                       int bothContexts) {
    // No Z buffer: a depth method of 0 marks that throughout the class.
    Init(wordAddress, width, height, psm, 0, 0, doubleBuffered, bothContexts);
}

void VramBuffer::Init(std::uint32_t wordAddress, int width, int height, int psm, int zPsm, int zTest,
                      int doubleBuffered, int bothContexts) {
    // A page is 2048 words, so the shift turns the word address into a page number. An address
    // inside a page is rounded down.
    m_BasePage = wordAddress >> 11;
    m_Width = static_cast<std::uint16_t>(width);
    m_Height = static_cast<std::uint16_t>(height);
    m_Psm = static_cast<std::uint8_t>(psm);
    m_ZPsm = static_cast<std::uint8_t>(zPsm);
    m_ZTest = static_cast<std::uint8_t>(zTest);
    m_DoubleBuffered = doubleBuffered;
    m_BothContexts = bothContexts;
    std::memset(m_DrawEnv, 0, sizeof m_DrawEnv);
    BuildDrawEnvironment(0);
    if (doubleBuffered) BuildDrawEnvironment(1);
}

// Pages for one colour buffer, both sides rounded up: 512 by 448 takes 8 * 14 = 112 pages at 32
// bits and 8 * 7 = 56 at 16.
std::uint32_t VramBuffer::GetPageCount() const {
    return ((m_Width + 63u) / 64u) * ((m_Height + PageHeight(m_Psm) - 1u) / PageHeight(m_Psm));
}

std::uint32_t VramBuffer::GetByteSize() const {
    const std::uint32_t pixels = std::uint32_t(m_Width) * m_Height;
    // A second buffer doubles the colour part only, since both share one Z buffer. 512 by 448 with
    // two 32-bit buffers and 32-bit depth is 1835008 + 917504 = 2752512 bytes.
    std::uint32_t bytes = pixels * BytesPerPixel(m_Psm) * (m_DoubleBuffered ? 2 : 1);
    if (m_ZTest != 0) bytes += pixels * BytesPerPixel(m_ZPsm);
    return bytes;
}

// Writes the register packet for one buffer. Other methods patch it by byte offset: FRAME_1 at 64,
// ZBUF_1 at 80, FRAME_2 at 96 and ZBUF_2 at 112, so the order of the stores is fixed.
void VramBuffer::BuildDrawEnvironment(int buffer) {
    std::uint8_t* p = m_DrawEnv[buffer];
    const std::uint32_t pages = GetPageCount();
    // Set bits are protected from drawing: the alpha byte in 32-bit frames, nothing in 24-bit
    // ones, and the single alpha bit in 16-bit ones.
    const std::uint64_t fbmsk = m_Psm == KVO_GS_PSMCT32 ? 0xFF000000ull : (m_Psm == KVO_GS_PSMCT24 ? 0 : 0x80000000ull);
    const std::uint64_t frame = (m_BasePage + (buffer ? pages : 0)) | std::uint64_t(m_Width / 64) << 16 |
                                std::uint64_t(m_Psm) << 24 | fbmsk << 32;
    std::uint64_t zbuf;
    if (m_ZTest != 0) {
        // Depth follows the colour buffers: from page 0 with two buffers of 112 pages it starts at
        // page 224.
        m_ZPage = m_BasePage + pages * (m_DoubleBuffered ? 2 : 1);
        zbuf = m_ZPage | std::uint64_t(m_ZPsm & 0xF) << 24;
    } else {
        m_ZPage = 0;
        // Bit 32 masks depth writes, so drawing cannot touch page 0 as if it held depth.
        zbuf = 1ull << 32;
    }
    // Must equal the number of registers stored below the tag.
    const int nloop = m_BothContexts ? 7 : 5;
    StoreQuad(p, GifTagLow(nloop, true, 0, 1), kGifRegsAd);
    StoreQuad(p + 16, 1, KVO_GS_PRMODECONT);
    StoreQuad(p + 32, 1, KVO_GS_COLCLAMP);
    StoreQuad(p + 48, 0, KVO_GS_DTHE);
    StoreQuad(p + 64, frame, KVO_GS_FRAME_1);
    StoreQuad(p + 80, zbuf, KVO_GS_ZBUF_1);
    if (m_BothContexts) {
        StoreQuad(p + 96, frame, KVO_GS_FRAME_2);
        StoreQuad(p + 112, zbuf, KVO_GS_ZBUF_2);
    }
}

std::uint64_t VramBuffer::GetFrameValue(int buffer) const {
    std::uint64_t v;
    std::memcpy(&v, m_DrawEnv[buffer & 1] + 64, 8);
    return v;
}

void VramBuffer::SetFrameValue(int buffer, std::uint64_t value) {
    std::memcpy(m_DrawEnv[buffer & 1] + 64, &value, 8);
    // Without a second context, offset 96 lies past the end of the packet, so it is left alone.
    if (m_BothContexts) std::memcpy(m_DrawEnv[buffer & 1] + 96, &value, 8);
}

std::uint64_t VramBuffer::GetZbufValue() const {
    std::uint64_t v;
    // Buffer 0 can answer for both, because their ZBUF values are the same.
    std::memcpy(&v, m_DrawEnv[0] + 80, 8);
    return v;
}

// Moves the buffers to new pages by replacing the low 9 bits of the packets' FRAME and ZBUF
// values; widths, formats and masks stay. A RenderLayer copies FRAME when it is built, so set the
// pages before creating layers on this target.
void VramBuffer::SetBasePages(std::uint32_t framePage, std::uint32_t zPage) {
    const std::uint32_t pages = GetPageCount();
    m_BasePage = framePage;
    if (m_ZTest != 0) m_ZPage = zPage;
    for (int buffer = 0; buffer < (m_DoubleBuffered ? 2 : 1); ++buffer) {
        std::uint8_t* p = m_DrawEnv[buffer];
        const std::uint64_t fbp = (framePage + (buffer ? pages : 0)) & 0x1FF;
        // These are the offsets of FRAME_1 and FRAME_2; the matching ZBUF lies 16 bytes behind
        // each.
        for (int at : {64, 96}) {
            if (at == 96 && !m_BothContexts) continue;
            std::uint64_t v;
            std::memcpy(&v, p + at, 8);
            v = (v & ~0x1FFull) | fbp;
            std::memcpy(p + at, &v, 8);
            // Without a Z buffer, ZBUF keeps page 0 and its write mask.
            if (m_ZTest == 0) continue;
            std::memcpy(&v, p + at + 16, 8);
            v = (v & ~0x1FFull) | (zPage & 0x1FF);
            std::memcpy(p + at + 16, &v, 8);
        }
    }
}

// A double-buffered target follows the View's buffer index, even when it is not the View itself.
int VramBuffer::CurrentBuffer() const { return m_DoubleBuffered ? View::m_instance.m_BufferIndex : 0; }

// Copies part of the depth into the frame's alpha by drawing the Z buffer over the frame as a
// 16-bit texture. Seen as 16-bit pixels a 32-bit page has 64 lines, not 32, hence twice the height
// in lines.
void VramBuffer::CopyDepthToAlpha(DrawList& list) const {
    const std::uint32_t frameBase = static_cast<std::uint32_t>(GetFrameValue(CurrentBuffer()) & 0x1FF);
    if (m_Height < 512) {
        AddDepthToAlphaPass(list, m_ZPage * 32, frameBase, m_ZPage, 2u * m_Height);
        return;
    }
    // From 512 lines on, one pass would need a V of 16 * 1024 + 8 = 16392, more than the 14-bit
    // field holds, so the picture is drawn in two halves.
    const std::uint32_t pageHeight = PageHeight(m_Psm);
    const std::uint32_t width = (m_Width + 63u) / 64u * 64u;
    const std::uint32_t half = (m_Height / 2u + pageHeight - 1) / pageHeight * pageHeight;
    // The pages in half the picture: 512 * 256 * 8 / 16384 = 64 for a 32-bit frame. Both halves of
    // frame and depth are offset by this.
    const std::uint32_t n = width * half * (BytesPerPixel(m_Psm) * 2) / 16384u;
    AddDepthToAlphaPass(list, m_ZPage * 32, frameBase, m_ZPage, m_Height);
    AddDepthToAlphaPass(list, (m_ZPage + n) * 32, frameBase + n, m_ZPage + n, m_Height);
}

void VramBuffer::AddDepthToAlphaPass(DrawList& list, std::uint32_t textureBase, std::uint32_t frameBase,
                                     std::uint32_t zPage, std::uint32_t lines) const {
    const std::uint64_t w = m_Width, h = m_Height;
    const std::uint64_t ofx = (0x8000 - 8 * w) & 0xFFFF, ofy = (0x8000 - 8 * h) & 0xFFFF;
    list.OpenCnt(kVifNop, kVifDirect);
    list.OpenDirect();
    list.AppendGifTag(8, true, 0, 1, kGifRegsAd);
    // Bit 32 stops depth writes, so the pass does not change the buffer it is reading.
    list.AppendAd(KVO_GS_ZBUF_1, zPage | 0x31ull << 24 | 1ull << 32);
    list.AppendAd(KVO_GS_TEST_1, 0x30000);
    list.AppendAd(KVO_GS_XYOFFSET_1, ofx | ofy << 32);
    // The scissor is opened to twice the height for the 16-bit view; the last packet of the pass
    // sets the normal height again.
    list.AppendAd(KVO_GS_SCISSOR_1, (w - 1) << 16 | (2 * h - 1) << 48);
    // The depth may just have been drawn, so texels still in the texture cache could be stale.
    list.AppendAd(KVO_GS_TEXFLUSH, 0);
    list.AppendAd(KVO_GS_TEXA, 0x8000000000ull);
    list.AppendAd(KVO_GS_TEX1_1, 0);
    list.AppendAd(KVO_GS_TEX0_1, textureBase | (w / 64) << 14 | 0x32ull << 20 | 10ull << 26 | 10ull << 30 |
                                     1ull << 34 | 1ull << 35);
    const std::uint32_t strips = m_Width / 16;
    // Three set-up registers and four for each strip: a 512-wide target has 32 strips and a count
    // of 131.
    list.AppendGifTag(3 + 4 * strips, true, 0, 1, kGifRegsAd);
    // The frame is taken as 16-bit. The mask protects the lower byte of each 16-bit pixel, so on a
    // 32-bit frame the byte written is the alpha.
    list.AppendAd(KVO_GS_FRAME_1, frameBase | (w / 64) << 16 | 2ull << 24 | 0x3FFFull << 32);
    list.AppendAd(KVO_GS_PRIM, 0x116);
    list.AppendAd(KVO_GS_RGBAQ, 0x3F80000080808080ull);
    for (std::uint64_t k = 0; k < strips; ++k) {
        // Texel columns 0 to 7 of every 16 are drawn over columns 8 to 15. In the 16-bit view of
        // 32-bit pixels these hold the low and high halves, so the low half of the depth lands on
        // the high half of the colour.
        list.AppendAd(KVO_GS_UV, (256 * k + 8) | 8ull << 16);
        list.AppendAd(KVO_GS_XYZ2, ((ofx + 128 + 256 * k) & 0xFFFF) | ofy << 16);
        list.AppendAd(KVO_GS_UV, (256 * k + 136) | (16ull * lines + 8) << 16);
        list.AppendAd(KVO_GS_XYZ2, ((ofx + 256 + 256 * k) & 0xFFFF) | ((ofy + 16ull * lines) & 0xFFFF) << 16);
    }
    list.AppendGifTag(1, true, 0, 1, kGifRegsAd);
    // Of the state changed in this pass the scissor alone is put back; FRAME_1, ZBUF_1, TEST_1 and
    // the texture registers stay as set here until the next drawing sets its own.
    list.AppendAd(KVO_GS_SCISSOR_1, (w - 1) << 16 | (h - 1) << 48);
    list.CloseTag();
}

// ---------------------------------------------------- DisplayEnvironment

DisplayEnvironment::DisplayEnvironment() {
    for (int c = 0; c < 2; ++c) {
        // The defaults fit a 512-wide picture: 8 units of 64 pixels, shown five times wide, 512 *
        // 5 - 1 = 2559.
        m_Fbw[c] = 8;
        m_Magh[c] = 4;
        m_Dw[c] = 2559;
        m_Dh[c] = 511;
    }
}

// Fades step past their ends before they report that they are done, so the level is clamped here
// and not where it is stepped.
int DisplayEnvironment::Alpha() const {
    if (m_Current < 0) return 0;
    if (m_Current > kFullAlpha) return 255;
    return m_Current >> 12;
}

// Alpha goes into bits 8 to 15; GetFadeLevel reads it back from there.
std::uint64_t DisplayEnvironment::PmodeWith(int alpha) const {
    return static_cast<std::uint64_t>((m_En1 & 1) | (m_En2 & 1) << 1 | (m_Crtmd & 7) << 2 | (m_Mmod & 1) << 5 |
                                      (m_Amod & 1) << 6 | (m_Slbg & 1) << 7) |
           static_cast<std::uint64_t>(alpha & 0xFF) << 8;
}

// Shows the given frame with this environment's blend, then steps the fade. The registers take the
// level from before the step, so the first frame shows the starting level. Returns 0 once the fade
// has ended.
int DisplayEnvironment::ApplyTransition(const GsDisplayEnv& library) {
    kvoGsPrivWrite(KVO_GS_SMODE2, library.smode2);
    kvoGsPrivWrite(KVO_GS_BGCOLOR, library.bgcolor);
    const int alpha = Alpha();
    // With SLBG set, the frame on circuit 1 is blended against the background colour, which makes
    // a fade to or from it.
    if (m_Slbg) {
        kvoGsPrivWrite(KVO_GS_DISPFB1, library.dispfb);
        kvoGsPrivWrite(KVO_GS_DISPLAY1, library.display);
        kvoGsPrivWrite(KVO_GS_PMODE, PmodeWith(alpha));
    } else {
        // Otherwise the second picture goes on circuit 1 and the frame on circuit 2. Alpha is
        // inverted: level 0 writes 255 and the full level writes 0.
        kvoGsPrivWrite(KVO_GS_DISPFB1, DispFb(m_Fbp[1], m_Fbw[1], m_Psm[1], m_Dbx[1], m_Dby[1]));
        kvoGsPrivWrite(KVO_GS_DISPLAY1,
                       Display(m_Dx[1] + kDisplayX, m_Dy[1] + kDisplayY, m_Magh[1], m_Magv[1], m_Dw[1], m_Dh[1]));
        kvoGsPrivWrite(KVO_GS_DISPFB2, library.dispfb);
        kvoGsPrivWrite(KVO_GS_DISPLAY2, library.display);
        kvoGsPrivWrite(KVO_GS_PMODE, PmodeWith(255 - alpha));
    }
    return StepFade();
}

// Like ApplyTransition, but shows the buffers stored in this environment and leaves the scan mode
// and background colour alone.
int DisplayEnvironment::Apply() {
    const int alpha = Alpha();
    kvoGsPrivWrite(KVO_GS_DISPFB1, DispFb(m_Fbp[0], m_Fbw[0], m_Psm[0], m_Dbx[0], m_Dby[0]));
    kvoGsPrivWrite(KVO_GS_DISPLAY1,
                   Display(m_Dx[0] + kDisplayX, m_Dy[0] + kDisplayY, m_Magh[0], m_Magv[0], m_Dw[0], m_Dh[0]));
    if (!m_Slbg) {
        kvoGsPrivWrite(KVO_GS_DISPFB2, DispFb(m_Fbp[1], m_Fbw[1], m_Psm[1], m_Dbx[1], m_Dby[1]));
        kvoGsPrivWrite(KVO_GS_DISPLAY2,
                       Display(m_Dx[1] + kDisplayX, m_Dy[1] + kDisplayY, m_Magh[1], m_Magv[1], m_Dw[1], m_Dh[1]));
        kvoGsPrivWrite(KVO_GS_PMODE, PmodeWith(alpha));
    } else if (alpha >= 255) {
        // At full alpha no blend with the background is left, so both circuits show the same
        // buffer, the second one line lower.
        kvoGsPrivWrite(KVO_GS_DISPFB2, DispFb(m_Fbp[0], m_Fbw[0], m_Psm[0], m_Dbx[0], m_Dby[0]));
        kvoGsPrivWrite(KVO_GS_DISPLAY2, Display(m_Dx[0] + kDisplayX, m_Dy[0] + kDisplayY + 1, m_Magh[0], m_Magv[0],
                                                m_Dw[0], m_Dh[0]));
        kvoGsPrivWrite(KVO_GS_PMODE, 0xA123);
    } else {
        kvoGsPrivWrite(KVO_GS_PMODE, PmodeWith(alpha));
    }
    return StepFade();
}

void DisplayEnvironment::SetFrameBuffer(std::uint32_t byteAddress, int psm, int dbx, int dby, int width, int height) {
    m_Fbp[0] = byteAddress >> 13;
    m_Fbw[0] = width >> 6;
    // A format outside 0, 1, 2 and 10 is ignored and the former one stays.
    if (psm < 3 || psm == 10) m_Psm[0] = psm;
    m_Dbx[0] = dbx;
    m_Dby[0] = dby;
    const float ratio = (static_cast<float>(width) + 2559.0f) / static_cast<float>(width > 0 ? width : 1);
    // Sets the magnification of both pictures. A width of 640 gives 3199 / 640, cut to 4, so 3.
    // The divisor is at least 1, so a width of 0 does not divide by zero.
    m_Magh[0] = m_Magh[1] = static_cast<std::int64_t>(ratio) - 1;
    m_Dw[0] = width * (m_Magh[0] + 1) - 1;
    m_Dh[0] = height - 1;
}

void DisplayEnvironment::SetSecondFrameBuffer(std::uint32_t byteAddress, int psm, int dbx, int dby, int width,
                                              int height) {
    m_Fbp[1] = byteAddress >> 13;
    m_Fbw[1] = width >> 6;
    if (psm < 3 || psm == 10) m_Psm[1] = psm;
    m_Dbx[1] = dbx;
    m_Dby[1] = dby;
    // Uses the magnification already set, 4 by default, so a 128-wide picture gets 128 * 5 - 1 =
    // 639. Call SetFrameBuffer before this if it is to change the scale.
    m_Dw[1] = width * (m_Magh[1] + 1) - 1;
    m_Dh[1] = height - 1;
}

int FadeInEnvironment::StepFade() {
    // The test comes before the step. From 0 in steps of 4096, the levels 0 to 255 are each shown
    // once, and the next call, already past the end, returns 0.
    if (m_Current > m_End) return 0;
    m_Current += m_Step;
    return 1;
}

int FadeOutEnvironment::StepFade() {
    if (m_Current < m_End) return 0;
    m_Current += m_Step;
    return 1;
}

// A finished run leaves the step negative, so its sign is restored for the next rise.
void FadeInOutEnvironment::ResetFade() {
    m_Current = m_Start;
    if (m_Step < 0) m_Step = -m_Step;
}

int FadeInOutEnvironment::StepFade() {
    if (m_Step > 0) {
        m_Current += m_Step;
        // The sign of the step records the direction: at the peak it turns negative, and later
        // calls count down until the level is below m_End.
        if (m_Current >= m_Peak) m_Step = -m_Step;
        return 1;
    }
    if (m_Current < m_End) return 0;
    m_Current += m_Step;
    return 1;
}

// Swings between m_End and m_Upper for as long as m_Active is set. It does not end by itself;
// clearing m_Active makes the next call return 0.
int ImagePulseEnvironment::StepFade() {
    if (m_Active == 0) return 0;
    m_Current += m_Step;
    if ((m_Step > 0 && m_Current >= m_Upper) || (m_Step < 0 && m_Current <= m_End)) m_Step = -m_Step;
    return m_Active;
}

// ------------------------------------------------------------------- View

constinit View& View::m_instance = s_ViewStorage.m_View;
void (*View::ms_LobbyPoll)() = nullptr;

// Call this once, before the View is used. The constructor starts a thread and registers a
// callback, and a second call would do both again over the same storage.
void View::ConstructInstance() { new (&s_ViewStorage.m_View) View(); }

View::View() {
    m_FadeIn.m_Step = 4096;
    m_FadeIn.m_Start = 0;
    m_FadeIn.m_End = kFullAlpha;
    m_FadeOut.m_Step = -4096;
    m_FadeOut.m_Start = kFullAlpha;
    m_FadeOut.m_End = 0;
    m_Pulse.m_Step = 4096;
    m_Pulse.m_Upper = kFullAlpha;
    m_Pulse.m_Slbg = 0;
    m_FadeIn.ResetFade();
    m_FadeOut.ResetFade();
    m_Pulse.ResetFade();
    // The constructing thread is the one VBlankHandler wakes, so the View must be built on the
    // thread that will call VBlankSync.
    m_MainThread = kvoGetThreadId();
    m_WaitThread = kvoCreateThread(&View::VsyncWaitThreadMain, this, 127, 8192, "vsync wait");
    // An id of 0 or less means there is no wait thread; later wake-ups make the same test.
    if (m_WaitThread > 0) kvoStartThread(m_WaitThread);
    AddVBlankCallback(1, &View::VBlankHandler);
}

void View::VsyncWaitThreadMain(void* arg) {
    View* view = static_cast<View*>(arg);
    for (;;) {
        if (view->m_ThreadState.load() == kPolling && ms_LobbyPoll) ms_LobbyPoll();
        // Stopping takes two steps: this thread moves a stop request on to kGoingToSleep, and
        // VBlankHandler then sets kAsleep at the next blank.
        if (view->m_ThreadState.load() == kStopRequested) view->VsyncWaitThreadChangeState(kGoingToSleep);
        // The host thread sleeps until woken: by the next vertical blank
        // while it polls, so one poll a blank at most (the console's
        // lowest-priority thread would only run in the main thread's idle
        // time), else by the next change of state.
        kvoSleepThread();
    }
}

void View::VsyncWaitThreadChangeState(VSyncThreadState state) {
    m_ThreadState.store(state);
    // While the wait thread may run, both threads allocate under the
    // allocator's semaphore.
    if (state == kPolling) {
        // The semaphore is switched on before the thread is woken, so its first allocation is
        // already guarded. It stays on through the stopping states and goes off at kAsleep, when
        // the wait thread has stopped polling.
        SmallBlockAllocator::m_bUseSemaphore.store(1);
        if (m_WaitThread > 0) kvoWakeupThread(m_WaitThread);
    } else if (state == kAsleep) {
        SmallBlockAllocator::m_bUseSemaphore.store(0);
    }
}

int View::IncrementVsyncCount(int) {
    m_instance.m_VBlankCount.fetch_add(1);
    return 0;
}

int View::VBlankHandler(int) {
    View& view = m_instance;
    const int state = view.m_ThreadState.load();
    // When asleep, VBlankSync waits on the blank itself and needs no wake-up.
    if (state == kAsleep) return 0;
    kvoiWakeupThread(view.m_MainThread);
    if (state == kPolling && ms_LobbyPoll != nullptr && view.m_WaitThread > 0) kvoiWakeupThread(view.m_WaitThread);
    // This comes after the main thread's wake-up, so a main thread that went to sleep under the
    // old state is not left sleeping.
    if (state == kGoingToSleep) view.VsyncWaitThreadChangeState(kAsleep);
    return 0;
}

void View::SetDisplayMode(int layerWidth, int layerHeight, int width, int height, int videoMode, int pixelFormat,
                          int zFormat, int zTest, int displayMode, int displayPixelFormat, int fieldMode) {
    // 1.
    m_LayerWidth = static_cast<std::uint16_t>(layerWidth);
    m_LayerHeight = static_cast<std::uint16_t>(layerHeight);
    m_VideoMode = static_cast<std::uint8_t>(videoMode);
    gFrameNum.store(1);
    // The count starts one ahead of m_LastCount, so with an interval of 1 the first VBlankSync
    // does not wait.
    m_VBlankCount.store(1);
    m_LastCount = 0;
    m_BufferIndex = 0;
    // 2. A background-only picture over the graphics reset.
    kvoGsPrivWrite(KVO_GS_PMODE, 0xE7);
    kvoGsPrivWrite(KVO_GS_BGCOLOR, 0);
    kvoGsSyncV();
    RestoreVBlankHook();
    kvoGsPrivWrite(KVO_GS_PMODE, 0xE7);
    kvoGsSyncV();
    // 3.
    m_FieldMode = static_cast<std::uint8_t>(fieldMode);
    m_DisplayMode = static_cast<std::uint8_t>(displayMode);
    m_DisplayPsm = static_cast<std::uint8_t>(displayPixelFormat);
    m_Interlaced = 1;
    // 4.
    delete m_pDisplayBuffer;
    // Modes without a display buffer leave this null, and GetVramBytes and the next delete rely on
    // that.
    m_pDisplayBuffer = nullptr;
    switch (displayMode) {
    case 0:
        Init(0, width, height, pixelFormat, zFormat, zTest, 1, 1);
        // Environment 0 shows the second buffer, which starts one page count after the first, and
        // environment 1 shows the first. With buffer index 0 the picture shown is therefore the
        // buffer not being drawn.
        m_DisplayEnv[0] = DefaultDisplayEnv(pixelFormat, width, height, GetPageCount());
        m_DisplayEnv[1] = DefaultDisplayEnv(pixelFormat, width, height, m_BasePage);
        break;
    case 2:
    case 3:
    case 4:
    case 5: {
        // Modes 3 and 4 draw at double width and mode 4 also at double height, so a 512 by 224
        // picture is drawn at 1024 by 448 in mode 4.
        const int w = displayMode == 3 || displayMode == 4 ? (2 * width + 1) & ~1 : width;
        const int h = displayMode == 4 ? (2 * height + 1) & ~1 : height;
        Init(0, w, h, pixelFormat, zFormat, zTest, 0, 0);
        // The display buffer starts right behind the drawing and depth buffers. Its address is
        // given in words, hence the division by 4.
        m_pDisplayBuffer = new VramBuffer(GetByteSize() / 4, width, height, displayPixelFormat, 0, 0);
        // One environment is enough, as this single-buffered target keeps buffer index 0. 1835008
        // bytes of buffers put the picture at page 224.
        m_DisplayEnv[0] = DefaultDisplayEnv(displayPixelFormat, width, height, (GetByteSize() >> 13) & 0x1FF);
        break;
    }
    default:
        // Any other mode becomes 1, which sets up no buffers: Flip then leaves the display
        // registers alone and GetVramBytes returns 0.
        m_DisplayMode = 1;
        break;
    }
    // 5.
    if (!IsVBlankCallbackRegistered(0, &View::IncrementVsyncCount)) AddVBlankCallback(0, &View::IncrementVsyncCount);
}

std::uint32_t View::GetVramBytes() const {
    std::uint32_t bytes = m_DisplayMode == 1 ? 0 : GetByteSize();
    if (m_pDisplayBuffer) bytes += m_pDisplayBuffer->GetByteSize();
    return bytes;
}

void View::CreateMainLayer() {
    delete m_pMainLayer;
    // Centred in the View: a 512-wide layer in a 640-wide View starts at x 64.
    m_pMainLayer = new RenderLayer(*this, (m_Width - m_LayerWidth) / 2, (m_Height - m_LayerHeight) / 2, m_LayerWidth,
                                   m_LayerHeight);
    // The main layer is joined last, so a clear here would wipe out what the layers before it have
    // drawn.
    m_pMainLayer->m_Clear = 0;
}

// Appends at the tail, so layers are drawn in the order they were added. The list owns its nodes
// but not the layers: RemoveRenderLayer deletes the node alone, and a layer must be removed before
// it is destroyed.
void View::AddRenderLayer(RenderLayer* layer) {
    LayerNode** at = &m_pLayers;
    while (*at) at = &(*at)->next;
    *at = new LayerNode{layer, nullptr};
}

void View::RemoveRenderLayer(RenderLayer* layer) {
    for (LayerNode** at = &m_pLayers; *at; at = &(*at)->next) {
        if ((*at)->layer != layer) continue;
        LayerNode* gone = *at;
        *at = gone->next;
        delete gone;
        return;
    }
}

int View::CountRenderLayers() const {
    int n = 0;
    for (LayerNode* node = m_pLayers; node; node = node->next) ++n;
    return n;
}

void View::WaitForGraphicsIdle() { WaitForGraphicsDma(); }

void View::VBlankSync() {
    const bool stepped = kvoGetVBlankMode() == KvoVBlankMode::Stepped;
    // Before the display set-up nothing counts the blanks: the raw blank.
    const bool counted = IsVBlankCallbackRegistered(0, &View::IncrementVsyncCount) != 0;
    if (m_VsyncWait && counted) {
        // Waits for a number of blanks since the last frame. With a last count of 100 and an
        // interval of 2 it runs until 102; a frame that ended at 103 goes straight on. The loop
        // tests the count again after each wake-up, since a wake-up alone does not prove that the
        // interval is over.
        while (m_VBlankCount.load() < m_LastCount + m_Interval) {
            if (m_ThreadState.load() != kAsleep) {
                // Woken by the VBlank-end handler; headless, the wait itself
                // raises the blank first.
                if (stepped) kvoVBlankStep(1);
                kvoSleepThread();
            } else {
                kvoWaitVBlank();
            }
        }
    } else {
        kvoGsSyncV();
    }
    if (m_RequestedInterval != m_Interval) ApplyFrameInterval();
    // Takes the count as it is now, not last plus interval, so a late frame is not made up for by
    // shorter ones. gFrameNum therefore counts blanks, not frames drawn.
    m_LastCount = m_VBlankCount.load();
    gFrameNum.store(m_LastCount);
}

void View::ApplyFrameInterval() {
    // An interval below 1 is taken as 1.
    m_Interval = m_RequestedInterval < 1 ? 1 : m_RequestedInterval;
    // Whole division: an interval of 2 gives 25 frames and 0.04 seconds, while 3 gives 16 frames
    // and 0.0625. Above 50 it would be 0, so the next line keeps it at 1 and the reciprocal
    // finite.
    FramesPerSecond = static_cast<int>(50 / m_Interval);
    if (FramesPerSecond < 1) FramesPerSecond = 1;
    SecondsPerFrame = 1.0f / static_cast<float>(FramesPerSecond);
}

void View::UpdateField() {
    // The field bit matters when interlaced; otherwise the field is always 1.
    m_Field = m_Interlaced ? static_cast<int>((kvoGsPrivRead(KVO_GS_CSR) & KVO_GS_CSR_FIELD) != 0) : 1;
}

void View::FlipDisplay(const GsDisplayEnv& env) {
    kvoGsPrivWrite(KVO_GS_DISPFB1, env.dispfb);
    // One line lower on read circuit 1, blended over the frame at 94/255.
    kvoGsPrivWrite(KVO_GS_DISPLAY1, (env.display & ~(0x7FFull << 12)) | (((env.display >> 12) + 1) & 0x7FF) << 12);
    kvoGsPrivWrite(KVO_GS_PMODE, 0x23 | 94 << 8);
    kvoGsPrivWrite(KVO_GS_SMODE2, env.smode2);
    kvoGsPrivWrite(KVO_GS_DISPFB2, env.dispfb);
    kvoGsPrivWrite(KVO_GS_DISPLAY2, env.display);
    kvoGsPrivWrite(KVO_GS_BGCOLOR, env.bgcolor);
}

// Shows the current environment, or lets one transition write the registers in its place. A pulse
// goes before a fade-out and a fade-out before a fade-in. With the hold flag alone set nothing is
// written, so the screen stays as the fade-out left it.
void View::Flip() {
    ++m_Flips;
    const GsDisplayEnv& env = m_DisplayEnv[m_BufferIndex & 1];
    if (!m_FadingIn && !m_FadingOut && !m_HoldAfterFadeOut && !m_Pulsing) {
        if (m_DisplayMode != 1) FlipDisplay(env);
        return;
    }
    if (m_Pulsing) {
        if (m_Pulse.ApplyTransition(env)) return;
        m_FadingIn = m_FadingOut = m_HoldAfterFadeOut = m_Pulsing = 0;
        m_FadeIn.ResetFade();
        m_FadeOut.ResetFade();
        m_Pulse.ResetFade();
    } else if (m_FadingOut) {
        if (m_FadeOut.ApplyTransition(env)) return;
        m_FadingOut = 0;
        // The hold flag stays set and the fade is not rewound; the end of a later fade-in does
        // both.
        if (m_HoldAfterFadeOut) return;
        m_FadeOut.ResetFade();
    } else if (m_FadingIn) {
        if (m_FadeIn.ApplyTransition(env)) return;
        m_FadingIn = 0;
        m_HoldAfterFadeOut = 0;
        m_FadeIn.ResetFade();
        m_FadeOut.ResetFade();
    }
}

int View::FlipOnVBlank(int) {
    m_instance.Flip();
    if (m_instance.IsDoubleBuffered()) m_instance.ToggleBufferIndex();
    return 0;
}

void View::RenderFrame() {
    // 1. Textures placed since the last frame reach video memory first.
    TexManager::UploadPendingTextures();
    std::uint8_t* first = nullptr;
    std::uint8_t* second = nullptr;
    BuildFrameChains(&first, &second);
    // 7. The border outside a smaller main layer.
    if (m_pMainLayer && (m_pMainLayer->m_Width < m_Width || m_pMainLayer->m_Height < m_Height)) {
        // A temporary layer over the whole View clears the buffer, as the smaller main layer never
        // reaches the border. The packets are copied into the list, so the layer may go out of
        // scope once they are sent.
        RenderLayer whole(*this);
        DrawList list;
        list.BeginOnDrawHeap();
        list.OpenCnt(kVifNop, kVifDirect);
        list.OpenDirect();
        whole.AddDrawEnvironment(list, true, true);
        list.CloseTag();
        // Waits for the clear to finish before the frame's own chain is sent.
        SendFrameAndFlip(list.End(), nullptr, 1);
    }
    // 8, 9.
    m_pLastFrameChain = first;
    SendFrameAndFlip(first, second, 0);
    for (LayerNode* node = m_pLayers; node; node = node->next) node->layer->EmptySlots();
    if (m_pOverlayLayer) m_pOverlayLayer->EmptySlots();
    if (m_pMainLayer) m_pMainLayer->EmptySlots();
}

void (*View::ms_pWipeChains)(std::uint8_t**, std::uint8_t**) = nullptr;

// Fixes the drawing order: the View's registers, the listed layers, the wipes, the overlay and
// last the main layer. What is joined later is drawn over what came before.
void View::BuildFrameChains(std::uint8_t** firstOut, std::uint8_t** secondOut) {
    // 2. The View's own drawing environment.
    std::uint8_t* first = nullptr;
    std::uint8_t* second = nullptr;
    {
        DmaStream env;
        env.OpenOnDrawHeap();
        env.OpenCnt(kVifNop, kVifDirect);
        env.OpenDirect();
        env.AppendBytes(GetDrawEnvironment(CurrentBuffer()), GetDrawEnvironmentQwc() * 16);
        env.CloseTag();
        first = env.CloseAsDmaList();
    }
    // 3-5. The listed layers, then the overlay and the main layer.
    for (LayerNode* node = m_pLayers; node; node = node->next)
        node->layer->BuildDmaChains(&first, &second, m_BufferIndex, m_Field);
    // 4. The screen wipes.
    if (ms_pWipeChains != nullptr) {
        // The wipes fill chains of their own, which are then joined behind the layers.
        std::uint8_t* wipeFirst = nullptr;
        std::uint8_t* wipeSecond = nullptr;
        ms_pWipeChains(&wipeFirst, &wipeSecond);
        first = JoinDmaChains(first, wipeFirst);
        second = JoinDmaChains(second, wipeSecond);
    }
    if (m_pOverlayLayer) m_pOverlayLayer->BuildDmaChains(&first, &second, m_BufferIndex, m_Field);
    if (m_pMainLayer) m_pMainLayer->BuildDmaChains(&first, &second, m_BufferIndex, m_Field);
    *firstOut = first;
    *secondOut = second;
}

void View::SendFrameAndFlip(std::uint8_t* chain, std::uint8_t*, int wait) {
    // The channel must be idle before the GIF mode is changed and a new chain started.
    WaitForGraphicsDma();
    // Overrun heap space and dropped passes are counted separately, so one frame can add 2 to the
    // count.
    if (DrawPacketHeapUsed() > gPHeapSize) ++m_OverflowCount;
    if (gDroppedPasses != 0) {
        kvoPrintf("draw packets overflowed: %u passes dropped\n", gDroppedPasses);
        ++m_OverflowCount;
        gDroppedPasses = 0;
    }
    kvoGifWrite(KVO_GIF_MODE, 4);
    // The mask clears bits 28 to 30 of the address. A null chain sends nothing, but the frame
    // still counts as sent.
    if (chain) SendChainOnVif1(DmaChainStart(chain) & 0x8FFFFFFFu);
    ++m_FramesSent;
    if (wait) WaitForGraphicsDma();
}

void View::GetDisplayPosition(int* x, int* y) const {
    *x = static_cast<int>(m_DisplayEnv[0].display & 0xFFF);
    *y = static_cast<int>((m_DisplayEnv[0].display >> 12) & 0x7FF);
}

void View::SetDisplayPosition(int x, int y) {
    for (GsDisplayEnv& env : m_DisplayEnv)
        env.display = (env.display & ~0x7FFFFFull) | static_cast<std::uint64_t>(x & 0xFFF) |
                      static_cast<std::uint64_t>(y & 0x7FF) << 12;
}

void View::OffsetDisplayPosition(int dx, int dy) {
    for (GsDisplayEnv& env : m_DisplayEnv) {
        const int x = static_cast<int>(env.display & 0xFFF), y = static_cast<int>((env.display >> 12) & 0x7FF);
        // Each environment moves from its own position: 656, 72 with an offset of -8, 4 becomes
        // 648, 76. The masks make a result out of range wrap.
        env.display = (env.display & ~0x7FFFFFull) | static_cast<std::uint64_t>((x + dx) & 0xFFF) |
                      static_cast<std::uint64_t>((y + dy) & 0x7FF) << 12;
    }
}

// Turns alpha per frame into 12-bit fixed point; 5.1 becomes 20889. The current levels are not
// touched, so a fade in progress goes on from where it is at the new speed.
void View::SetFadeStep(float alphaPerFrame) {
    const auto step = static_cast<std::int32_t>(alphaPerFrame * 4096.0f);
    m_FadeIn.m_Step = step;
    m_FadeIn.m_Start = 0;
    m_FadeIn.m_End = kFullAlpha;
    m_FadeOut.m_Start = kFullAlpha;
    m_FadeOut.m_Step = -step;
    m_FadeOut.m_End = 0;
    m_Pulse.m_Step = step;
    m_Pulse.m_Start = 0;
    m_Pulse.m_End = 0;
    m_Pulse.m_Upper = kFullAlpha;
}

// Uses the frame time at the moment of the call: half a second at 0.02 is 10.2 per frame, or 25
// frames. A later change of interval alters the real duration.
void View::SetFadeDuration(float seconds) {
    // No duration: the whole way in one frame.
    SetFadeStep(seconds > 0.0f ? SecondsPerFrame * 255.0f / seconds : 255.0f);
}

void View::SetPulseImage(std::uint32_t vramAddress, int pixelFormat, int dbx, int dby, int width, int height, int x,
                         int y) {
    m_Pulse.SetSecondFrameBuffer(vramAddress, pixelFormat, dbx, dby, width, height);
    int dx, dy;
    GetDisplayPosition(&dx, &dy);
    // x is in picture pixels and is scaled to video clocks: 100 at magnification 4 is 500. The
    // display origin is taken off because ApplyTransition adds it again. The position is read
    // once, so moving the display later does not move the image.
    m_Pulse.SetSecondPosition(static_cast<int>(x * (m_Pulse.m_Magh[1] + 1)) + dx - kDisplayX, y + dy - kDisplayY);
}

void View::StartFadeIn() {
    // The pulse has to be stopped first, since Flip would otherwise go on serving it before the
    // fade.
    m_Pulse.m_Active = 0;
    m_Pulse.ResetFade();
    m_Pulsing = 0;
    m_FadeIn.ResetFade();
    m_FadingIn = 1;
}

void View::StartFadeOut(int hold) {
    m_Pulse.m_Active = 0;
    m_Pulse.ResetFade();
    m_Pulsing = 0;
    m_FadeOut.ResetFade();
    m_FadingOut = 1;
    // A non-zero hold keeps the faded screen after the last step, until a fade-in ends or the
    // transitions are cancelled.
    m_HoldAfterFadeOut = hold;
}

void View::StartImagePulse() {
    // Without this flag the first step would return 0 and Flip would end the pulse at once.
    m_Pulse.m_Active = 1;
    m_Pulse.ResetFade();
    m_Pulsing = 1;
}

void View::CancelTransitions() {
    m_FadingIn = m_FadingOut = m_HoldAfterFadeOut = m_Pulsing = 0;
    m_FadeIn.ResetFade();
    m_FadeOut.ResetFade();
    m_Pulse.ResetFade();
    m_Pulse.m_Active = 0;
}

int View::GetFadeLevel() {
    const std::uint64_t pmode = kvoGsPrivRead(KVO_GS_PMODE);
    // Bit 7 means the picture is blended with the background, as in a fade, and then the alpha is
    // the level. With any other blend the picture counts as fully shown.
    return (pmode & 0x80) ? static_cast<int>((pmode >> 8) & 0xFF) : 255;
}

void View::BlankDisplay() {
    kvoGsPrivWrite(KVO_GS_BGCOLOR, 0);
    // Switches off both read circuits. The picture returns when a later Flip writes PMODE again.
    kvoGsPrivWrite(KVO_GS_PMODE, 0);
}
