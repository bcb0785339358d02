// rendertool wipe DIR --id N: a red picture, grabbed, then blue ones under
// wipe N of the table until it ends, each frame as the display builds it
// (the listed layer, then the wipe's chain) into DIR/wipe_NNN.png; prints
// "wipe N frames F" and fails unless the first frame is red, the last blue
// and a middle one shows both, or when a frame shows what neither picture
// nor their mix holds (green).
//
// rendertool dof DIR --copies C: vertical stripes over a depth ramp (near
// on the left, far on the right), drawn with the depth-of-field pass of 1
// copy and of C copies into DIR/dof.png; the probes "near" and "far" print
// both colours. With more than one copy the far probe must have blurred and
// the near one must be as one copy draws it.
#include "platform/gs/Gs.h"
#include "platform/gs/GsPng.h"
#include "presentation/ScreenWipes.h"
#include "render/frame/DrawList.h"
#include "render/frame/PacketMemory.h"
#include "render/frame/RenderLayer.h"
#include "render/frame/View.h"
#include "render/images/TexManager.h"
#include "render/post/ScreenPost.h"
#include "render/shaders/ShaderLibrary.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::uint32_t BufferPixel(const View& view, int buffer, int x, int y) {
    const auto fbp = static_cast<std::uint32_t>(view.GetFrameValue(buffer) & 0x1FF);
    return Gs::Instance().Memory().ReadPixel(KVO_GS_PSMCT32, fbp * 32, 8, static_cast<std::uint32_t>(x),
                                             static_cast<std::uint32_t>(y)) &
           0xFFFFFF;
}

struct Tally {
    int red = 0, blue = 0, other = 0, green = 0;
    int placeholder = 0;  // the missing-picture magenta (a wipe's edge without WIPE_SIDE.pim)
};

Tally Count(const View& view, int buffer) {
    Tally t;
    for (int y = 4; y < 512; y += 8)
        for (int x = 4; x < 512; x += 8) {
            const std::uint32_t p = BufferPixel(view, buffer, x, y);
            const int r = int(p & 0xFF), g = int(p >> 8 & 0xFF), b = int(p >> 16 & 0xFF);
            if (g > 100 && g > 2 * r && g > 2 * b) ++t.green;
            if (r > 200 && b > 200 && g < 80) ++t.placeholder;
            if (r > 160 && b < 60) ++t.red;
            else if (b > 160 && r < 60) ++t.blue;
            else ++t.other;
        }
    return t;
}

bool Dump(const std::string& png, const View& view, int buffer) {
    const auto fbp = static_cast<std::uint32_t>(view.GetFrameValue(buffer) & 0x1FF);
    return kvoGsDumpVram(png, fbp * 32, 8, KVO_GS_PSMCT32, 0, 0, 512, 512);
}

}  // namespace

int WipeCheck(const std::string& dir, const std::string& disc, int id, bool (*open)(const std::string&)) {
    std::filesystem::create_directories(dir);
    if (id < 0 || id >= ScreenWipes::kWipeIds) {
        std::printf("error: wipe ids are 0-%d\n", ScreenWipes::kWipeIds - 1);
        return 2;
    }
    if (!open(disc)) return 1;
    View& view = View::m_instance;
    ScreenWipes* wipes = ScreenWipes::Create();
    wipes->AddWipe(id, ScreenWipes::kTableFiles[id], ScreenWipes::kTableSounds[id]);
    int failures = wipes->LoadWipes() == 1 ? 0 : 1;
    if (failures) std::printf("error: %s did not load\n", ScreenWipes::kTableFiles[id]);
    TexManager::UploadPendingTextures();
    RenderLayer layer(view, 0, 0, 512, 512);
    view.AddRenderLayer(&layer);

    Tally first, last;
    int frames = 0, both = 0, greenFrames = 0, placeholderCells = 0;
    const int kLimit = 400;
    for (int frame = 0; frame < kLimit; ++frame) {
        SwapDrawPacketBuffers();
        SwapUploadPacketBuffers();
        if (frame == 0) {
            layer.SetClearColour(0xE0, 0x10, 0x10);
        } else {
            layer.SetClearColour(0x10, 0x10, 0xE0);
            if (frame == 1 && !wipes->Start(id)) ++failures;
            wipes->Step();
        }
        const bool drawing = frame == 0 || wipes->IsActive();
        view.RenderFrame();
        const int buffer = view.CurrentBuffer();
        char name[64];
        std::snprintf(name, sizeof name, "/wipe_%03d.png", frame);
        if (!Dump(dir + name, view, buffer)) ++failures;
        const Tally t = Count(view, buffer);
        if (frame == 0) first = t;
        if (t.red > 0 && t.blue > 0) ++both;
        if (t.green > 0) {
            if (greenFrames == 0) std::printf("frame %d: %d cells of neither picture\n", frame, t.green);
            ++greenFrames;
        }
        // Purple where a fade mixes them.
        if (t.red == 0 && t.blue == 0 && t.other > 0) ++both;
        placeholderCells += t.placeholder;
        last = t;
        ++frames;
        if (view.IsDoubleBuffered()) view.ToggleBufferIndex();
        if (!drawing) break;
    }
    view.RemoveRenderLayer(&layer);
    std::printf("wipe %d frames %d\n", id, frames);
    if (placeholderCells > 0) std::printf("error: %d cells show the missing-picture placeholder\n", placeholderCells);
    std::printf("first red %d blue %d, last red %d blue %d, frames with both %d, grabs %d\n", first.red, first.blue,
                last.red, last.blue, both, wipes->GetGrab() ? wipes->GetGrab()->GetGrabs() : 0);
    const int cells = 64 * 64;
    if (first.red < cells * 9 / 10 || last.blue < cells * 9 / 10 || both == 0 || frames < 3 || frames >= kLimit ||
        greenFrames > 0 || placeholderCells > 0)
        ++failures;
    ScreenWipes::Destroy();
    std::printf("%s\n", failures ? "wipe FAILED" : "wipe done");
    return failures ? 1 : 0;
}

namespace {

// Stripes four pixels wide, alternately yellow and dark blue, each at the
// depth of a ramp from near (left) to far (right).
void DrawStripes(DrawList& list, const View& view) {
    const int buffer = view.CurrentBuffer();
    const std::uint64_t ofx = (0x8000 - 8 * 512) & 0xFFFF, ofy = ofx;
    list.OpenCnt(kVifFlush, kVifDirect);
    list.OpenDirect();
    list.AppendGifTag(6, true, 0, 1, kGifRegsAd);
    list.AppendAd(KVO_GS_FRAME_1, view.GetFrameValue(buffer));
    list.AppendAd(KVO_GS_ZBUF_1, view.GetZbufValue() & ~(1ull << 32));
    list.AppendAd(KVO_GS_TEST_1, 1ull << 16 | 1ull << 17);  // depth written, always passing
    list.AppendAd(KVO_GS_XYOFFSET_1, ofx | ofy << 32);
    list.AppendAd(KVO_GS_SCISSOR_1, 511ull << 16 | 511ull << 48);
    list.AppendAd(KVO_GS_PRIM, 6);
    constexpr int kStripes = 128;
    for (int s = 0; s < kStripes; ++s) {
        const std::uint64_t x0 = static_cast<std::uint64_t>(s * 4);
        const std::uint64_t z = 300000 - static_cast<std::uint64_t>(s) * (299000 / kStripes);
        const std::uint64_t colour = s % 2 ? 0x80602010ull : 0x8020E0F0ull;
        list.AppendGifTag(3, true, 0, 1, kGifRegsAd);
        list.AppendAd(KVO_GS_RGBAQ, 0x3F80000000000000ull | colour);
        list.AppendAd(KVO_GS_XYZ2, ((ofx + 16 * x0) & 0xFFFF) | (ofy & 0xFFFF) << 16 | z << 32);
        list.AppendAd(KVO_GS_XYZ2, ((ofx + 16 * (x0 + 4)) & 0xFFFF) | ((ofy + 16 * 512) & 0xFFFF) << 16 | z << 32);
    }
    list.CloseTag();
}

}  // namespace

int DofCheck(const std::string& dir, const std::string& disc, int copies, bool (*open)(const std::string&)) {
    std::filesystem::create_directories(dir);
    if (!open(disc)) return 1;
    View& view = View::m_instance;
    // The probes: the last column of a stripe, whose right neighbour is the
    // other colour (inside a tile: a tile's copies repeat its edge); near at
    // the left, far at the right.
    const int nearX = 59, farX = 443, y = 256;
    std::uint32_t plain[2] = {}, blurred[2] = {};
    int failures = 0;
    for (int pass = 0; pass < 2; ++pass) {
        SwapDrawPacketBuffers();
        SwapUploadPacketBuffers();
        DrawList list;
        list.BeginOnDrawHeap();
        DrawStripes(list, view);
        const int drawn = DepthOfField::Add(list, view, pass == 0 ? 1 : copies, 5);
        view.SendFrameAndFlip(list.End(), nullptr, 1);
        std::uint32_t* out = pass == 0 ? plain : blurred;
        out[0] = BufferPixel(view, view.CurrentBuffer(), nearX, y);
        out[1] = BufferPixel(view, view.CurrentBuffer(), farX, y);
        std::printf("copies %d: %d shifted copies drawn\n", pass == 0 ? 1 : copies, drawn);
    }
    const std::string png = dir + "/dof.png";
    if (!Dump(png, view, view.CurrentBuffer())) ++failures;
    const bool nearSame = plain[0] == blurred[0], farSame = plain[1] == blurred[1];
    std::printf("probe near %d %d 0x%06x (1 copy 0x%06x)%s\n", nearX, y, blurred[0], plain[0],
                nearSame ? "" : " WRONG");
    const bool farOk = copies > 1 ? !farSame : farSame;
    std::printf("probe far %d %d 0x%06x (1 copy 0x%06x)%s\n", farX, y, blurred[1], plain[1], farOk ? "" : " WRONG");
    if (!nearSame || !farOk) ++failures;
    std::printf("wrote %s\n%s\n", png.c_str(), failures ? "dof FAILED" : "dof done");
    return failures ? 1 : 0;
}
