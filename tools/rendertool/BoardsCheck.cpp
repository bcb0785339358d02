// rendertool boards DIR: the pitch-side boards of the demo disc's
// "AdBoards.xml" and the stadium scoreboard play 2,000 scripted frames
// (kick-off at 00:00, the clock at 12:34, a home goal, the next kick-off, a
// stoppage, play again, time up). Every 25 frames (a step S) the animated
// adverts' pictures and the scoreboard's are written to DIR/board_S.png
// (the adverts one under the other) and DIR/scoreboard_S.png, and it
// prints "step S mode M pending P clock MM:SS score H-A" and per advert
// "advert K position X frame F hold H". It fails unless the score picture
// changes with the goal, the flash alternates modes 1 and 4, the clock's
// picture changes between two clocks, the scrolling advert moves and
// pauses and the interleaved one changes frame.
#include "foundation/EventManager.h"
#include "foundation/FileLoad.h"
#include "foundation/References.h"
#include "foundation/TextSystem.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "match/AiIncident.h"
#include "match/MatchFlowEvents.h"
#include "platform/gs/Gs.h"
#include "platform/gs/GsPng.h"
#include "render/frame/DrawList.h"
#include "render/frame/PacketMemory.h"
#include "render/frame/View.h"
#include "render/images/BitMap.h"
#include "render/images/RenderTarget.h"
#include "render/images/TexManager.h"
#include "render/images/Texture.h"
#include "render/nodes/FrameBufferImages.h"
#include "render/nodes/SpritePackets.h"
#include "render/text/FontManager.h"
#include "stadium/boards/AdBoards.h"
#include "stadium/scoreboard/Scoreboard.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace {

// Where each target was placed when its frame was drawn.
std::map<const RenderTarget*, std::uint32_t> s_Placed;

int s_Minutes = 0, s_Seconds = 0, s_Home = 0, s_Away = 0;

void ScriptClock(int& minutes, int& seconds) {
    minutes = s_Minutes;
    seconds = s_Seconds;
}
void ScriptGoals(int& home, int& away) {
    home = s_Home;
    away = s_Away;
}

std::uint64_t Digest(const BitMap* b) {
    if (b == nullptr || b->m_pTexels == nullptr) return 0;
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint32_t i = 0; i < b->m_TexelSize; ++i) h = (h ^ b->m_pTexels[i]) * 1099511628211ull;
    return h;
}

void SetName(unsigned short* out, const char* name) {
    int i = 0;
    for (; name[i] != '\0' && i < StaticTeamData::kNameChars - 1; ++i) out[i] = static_cast<unsigned char>(name[i]);
    out[i] = 0;
}

std::uint32_t PlacedAt(const RenderTarget& t) {
    const auto it = s_Placed.find(&t);
    return it != s_Placed.end() ? it->second : RenderTarget::kNone;
}

bool DumpTarget(const std::string& png, const RenderTarget& t) {
    if (PlacedAt(t) == RenderTarget::kNone) return false;
    return kvoGsDumpVram(png, PlacedAt(t) / 256, std::max(1u, t.m_Width / 64), t.m_PixelFormat, 0, 0,
                         int(t.m_Width), int(t.m_Height));
}

bool DumpTargets(const std::string& png, const std::vector<AnimatedAdvert*>& adverts) {
    if (adverts.empty()) return false;
    const int w = int(adverts[0]->m_pTarget->m_Width);
    int h = 0;
    for (const AnimatedAdvert* a : adverts) h += int(a->m_pTarget->m_Height);
    std::vector<std::uint8_t> rgba(std::size_t(w) * std::size_t(h) * 4, 0);
    GsMemory& mem = Gs::Instance().Memory();
    int y0 = 0;
    for (const AnimatedAdvert* a : adverts) {
        const RenderTarget& t = *a->m_pTarget;
        if (PlacedAt(t) == RenderTarget::kNone) return false;
        for (int y = 0; y < int(t.m_Height); ++y)
            for (int x = 0; x < w && x < int(t.m_Width); ++x) {
                const std::uint32_t c = mem.ReadPixel(t.m_PixelFormat, PlacedAt(t) / 256,
                                                      std::max(1u, t.m_Width / 64), std::uint32_t(x), std::uint32_t(y));
                std::uint8_t* o = rgba.data() + (std::size_t(y0 + y) * std::size_t(w) + std::size_t(x)) * 4;
                o[0] = std::uint8_t(c), o[1] = std::uint8_t(c >> 8), o[2] = std::uint8_t(c >> 16), o[3] = 255;
            }
        y0 += int(t.m_Height);
    }
    return kvoWritePngRgba(png, rgba.data(), w, h);
}

// One frame: every target drawn (its texture used on screen once), the
// adverts down the left, the scoreboard under them.
void DrawFrame(const std::vector<RenderTarget*>& targets) {
    View& view = View::m_instance;
    SwapDrawPacketBuffers();
    SwapUploadPacketBuffers();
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
    AddSpritePacket(list, FlatSpritePacket(0, 0, 0, 512 * 16, 512 * 16, 0, 0x30, 0x30, 0x30, 0x80));
    int y = 16;
    for (RenderTarget* t : targets) {
        Texture* texture = TexManager::GetTexture(t->m_TextureId);
        if (texture == nullptr) continue;
        texture->Draw(list, nullptr);
        s_Placed[t] = t->m_TexelAddress;
        AddSpritePacket(list, SpritePacketFlags(0, 128, 128, 128, 16 * 16, y * 16, int(t->m_Width) * 16,
                                                int(t->m_Height) * 16, 0, 0, 0, int(t->m_Width) * 16,
                                                int(t->m_Height) * 16));
        y += int(t->m_Height) + 8;
    }
    view.SendFrameAndFlip(list.End(), nullptr, 1);
    if (view.IsDoubleBuffered()) view.ToggleBufferIndex();
}

}  // namespace

int BoardsCheck(const std::string& dir, const std::string& disc, bool (*open)(const std::string&)) {
    std::filesystem::create_directories(dir);
    if (!open(disc)) return 1;
    FontManager::m_fm.LoadMenuFonts();
    TexManager::UploadPendingTextures();
    std::uint32_t size = 0;
    char* text = static_cast<char*>(LoadFile_func(nullptr, "text/english.dat", &size));
    InitialiseTextSystem(TEXT_SYSTEM_TABLE, size ? text : nullptr, size);
    // A long home name (cut after its separators) and a short away one.
    SetName(gMatchData.m_HomeTeam.m_FullName, "Northbridge Athletic-Rovers");
    SetName(gMatchData.m_AwayTeam.m_FullName, "Valdoro");
    int failures = 0;

    // The live picture (mode 3) is a copy of the display's frame buffer.
    if (gpFrameBufferImages == nullptr) new FrameBufferImages;  // kept in its global
    auto* boards = new AdBoards(AdBoards::kFile);
    auto* screen = new RenderTarget("scoreboard", 128, 256, KVO_GS_PSMCT32, 0, false);
    screen->RegisterTexture();
    References::AddReference("scoreboard.pim", 0, screen);
    Scoreboard::Hooks hooks;
    hooks.clock = &ScriptClock;
    hooks.goals = &ScriptGoals;
    Scoreboard::ms_Hooks = hooks;
    auto* board = new Scoreboard;
    std::vector<RenderTarget*> targets;
    for (AnimatedAdvert* a : boards->Adverts()) targets.push_back(a->m_pTarget);
    targets.push_back(screen);
    if (boards->Adverts().size() < 2) {
        std::printf("error: %zu animated adverts (2 expected)\n", boards->Adverts().size());
        ++failures;
    }

    const BitMap* clockPicture = board->m_Text[Scoreboard::kClock].bitmaps[1];
    const BitMap* scorePicture = board->m_Text[Scoreboard::kHomeScore].bitmaps[1];
    std::uint64_t scoreBefore = 0, scoreAfter = 0;
    std::set<std::uint64_t> clocks;
    std::set<int> flashModes;
    float firstPosition = -1.0f, lastPosition = -1.0f;
    bool scrollHeld = false;
    std::set<int> wipeFrames;
    int clockFrame = 0;  // frames since the clock last started
    for (int frame = 0; frame < 2000; ++frame) {
        // The script.
        if (frame == 0 || frame == 1500) {
            const MatchPhaseEvent e{0};
            gEventManager.m_PeriodEvents.Send(&e);
            clockFrame = 0;
        }
        if (frame == 200) s_Minutes = 12, s_Seconds = 34, clockFrame = (12 * 60 + 34) * 50;
        if (frame == 400) {
            scoreBefore = Digest(scorePicture);
            s_Home = 1;
            gMatchAdmin.m_HomeGoals = 1;
            IncidentReport goal;
            goal.teamIndex = 0;
            goal.eventKind = 7;
            goal.decision = 10;
            gEventManager.m_IncidentEvents.Send(&goal);
            scoreAfter = Digest(scorePicture);
        }
        if (frame == 900) gEventManager.m_KickOffEvents.Send(nullptr);
        if (frame == 1300) {
            const MatchPhaseEvent e{8};
            gEventManager.m_PeriodEvents.Send(&e);
        }
        if (frame == 1800) {
            const MatchPhaseEvent e{12};
            gEventManager.m_PeriodEvents.Send(&e);
        }
        if (frame != 200 && frame < 1300) {
            ++clockFrame;
            s_Minutes = clockFrame / 50 / 60;
            s_Seconds = clockFrame / 50 % 60;
        }
        boards->Update();
        board->Update();
        if (frame > 400 && frame < 1300) flashModes.insert(board->m_CurrentMode);
        clocks.insert(Digest(clockPicture));
        if (!boards->Adverts().empty()) {
            const AnimatedAdvert& a = *boards->Adverts()[0];
            if (firstPosition < 0.0f) firstPosition = a.m_Position;
            lastPosition = std::max(lastPosition, a.m_Position);
            scrollHeld = scrollHeld || a.m_Hold > 0;
        }
        if (boards->Adverts().size() > 1) wipeFrames.insert(boards->Adverts()[1]->m_Frame);
        DrawFrame(targets);
        if (frame % 25 != 0) continue;
        const int step = frame / 25;
        std::printf("step %d mode %d pending %d clock %02d:%02d score %u-%u\n", step, board->m_CurrentMode,
                    board->m_PendingMode, board->m_ShownMinutes, board->m_ShownSeconds, board->m_ShownHome,
                    board->m_ShownAway);
        for (std::size_t k = 0; k < boards->Adverts().size(); ++k) {
            const AnimatedAdvert& a = *boards->Adverts()[k];
            std::printf("advert %zu position %.1f frame %d hold %d\n", k, double(a.m_Position), int(a.m_Frame),
                        a.m_Hold);
        }
        // The adverts' pictures one under the other in one file.
        char name[64];
        std::snprintf(name, sizeof name, "/board_%d.png", step);
        // A target whose pages the streaming ring gave to a later picture
        // of the same frame has no place to be read from: noted, not failed.
        if (!DumpTargets(dir + name, boards->Adverts())) std::printf("note: %s not written (not in video memory)\n", name + 1);
        std::snprintf(name, sizeof name, "/scoreboard_%d.png", step);
        if (!DumpTarget(dir + name, *screen)) std::printf("note: %s not written (not in video memory)\n", name + 1);
    }
    const bool scoreChanged = scoreBefore != scoreAfter;
    const bool flashed = flashModes.count(1) != 0 && flashModes.count(4) != 0;
    std::printf("score picture %s with the goal; flash modes%s%s; clock pictures %zu; scroll %.1f to %.1f%s; "
                "wipe frames %zu\n",
                scoreChanged ? "changed" : "UNCHANGED", flashModes.count(1) ? " 1" : "", flashModes.count(4) ? " 4" : "",
                clocks.size(), double(firstPosition), double(lastPosition), scrollHeld ? " with pauses" : " WITHOUT PAUSES",
                wipeFrames.size());
    if (!scoreChanged || !flashed || clocks.size() < 2 || !(lastPosition > firstPosition) || !scrollHeld ||
        wipeFrames.size() < 2)
        ++failures;
    delete board;
    Scoreboard::ms_Hooks = Scoreboard::Hooks{};
    References::RemoveReference("scoreboard.pim", 0);
    delete screen;
    delete boards;
    std::printf("%s\n", failures ? "boards FAILED" : "boards done");
    return failures ? 1 : 0;
}
