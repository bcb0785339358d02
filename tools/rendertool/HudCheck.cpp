// rendertool hud DIR: the match's on-screen panels drawn with the match's
// calls over a plain background into DIR/hud.png: the score bar at 2-1 and
// 12:34 with the controlled players' boxes, a booked home player's card, an
// injured away side, the three indicator rows and a ticker message; a
// second bar lower down with a shoot-out tally (ticks, crosses, the sudden
// death box) and a status message; the score panel at its hold, a shots
// line, a possession line and a text box of three strings. Prints
// "probe NAME X Y" for each and "probe background X Y"; fails unless every
// probe differs from the background.
//
// rendertool hud DIR --timeline NAME: frames 0 to D of the life of the
// panel (ScorePanel, GoalHome, GoalAway, SimpleStatPanel, PossessionPanel)
// into DIR/timeline_NNN.png; prints "timeline NAME frames D intro L", the
// probe on its title and the background, and "frame N title A PIXEL" for
// each frame; fails unless the title is invisible before the intro ends,
// whole 8 frames later and gone at the last frame.
#include "foundation/ChunkFile.h"
#include "foundation/Clock.h"
#include "foundation/FileLoad.h"
#include "foundation/FrameNum.h"
#include "foundation/MemPool.h"
#include "foundation/TextSystem.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/UserProfile.h"
#include "gamedata/X5GameSettings.h"
#include "menuframework/Menu.h"
#include "platform/dma/Dma.h"
#include "platform/gs/Gs.h"
#include "platform/gs/GsPng.h"
#include "presentation/hud/ScorePanels.h"
#include "presentation/hud/TextBox.h"
#include "render/frame/DrawList.h"
#include "render/frame/View.h"
#include "render/images/TexManager.h"
#include "render/text/FontManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kHudBackground = 0x80403020u;  // ABGR

// The answers of a network client, so that the bar shows a clock of the
// check's choosing; no player is under control.
class HudCheckNetwork : public HudNetwork {
public:
    bool IsNetworkMatch() const override { return true; }
    bool IsClient() const override { return true; }
    std::uint32_t SynchronisedFrame() const override { return std::uint32_t(gFrameNum); }
    void ServerClock(int& minutes, int& seconds, bool& timeUp) const override {
        minutes = 12, seconds = 34, timeUp = false;
    }
    int ControlledPlayer(int) const override { return -1; }
};

std::uint32_t HudFramePixel(View& view, int x, int y) {
    const std::uint32_t fbp = static_cast<std::uint32_t>(view.GetFrameValue(view.CurrentBuffer()) & 0x1FF);
    return Gs::Instance().Memory().ReadPixel(KVO_GS_PSMCT32, fbp * 32, 8, static_cast<std::uint32_t>(x),
                                             static_cast<std::uint32_t>(y)) &
           0xFFFFFF;
}

int HudPixelDifference(std::uint32_t a, std::uint32_t b) {
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8) d += std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF));
    return d;
}

// Where a graphic stands on screen outside drawing: its place plus every
// parent's.
void HudScreenPlace(const MenuGraphic& graphic, int& x, int& y) {
    float fx = 0.0f, fy = 0.0f;
    for (const MenuGraphic* at = &graphic; at != nullptr; at = at->GetParent()) fx += at->m_Position.x, fy += at->m_Position.y;
    x = int(fx * 512.0f), y = int(fy * 512.0f);
}

// One frame: the background, then the graphics through a view port as the
// match draws its panels; the frame is shown.
void HudDrawFrame(MenuGraphicList& graphics) {
    View& view = View::m_instance;
    static ViewPort* port = new ViewPort(view, 0, 0, 512, 512);
    DrawList list;
    list.BeginOnDrawHeap();
    list.OpenCnt(kVifFlush, kVifDirect);
    list.OpenDirect();
    list.AppendGifTag(9, true, 0, 1, kGifRegsAd);
    list.AppendAd(KVO_GS_FRAME_1, view.GetFrameValue(view.CurrentBuffer()));
    list.AppendAd(KVO_GS_ZBUF_1, view.GetZbufValue() | 1ull << 32);
    list.AppendAd(KVO_GS_TEST_1, 0x30000);
    list.AppendAd(KVO_GS_SCISSOR_1, std::uint64_t(511) << 16 | std::uint64_t(511) << 48);
    list.AppendAd(KVO_GS_XYOFFSET_1, 0);
    list.AppendAd(KVO_GS_PRIM, 6);
    list.AppendAd(KVO_GS_RGBAQ, kHudBackground);
    list.AppendAd(KVO_GS_XYZ2, 0);
    list.AppendAd(KVO_GS_XYZ2, std::uint64_t(512 * 16) | std::uint64_t(512 * 16) << 16);
    list.CloseTag();
    graphics.DrawInto(*port, list);
    view.SendFrameAndFlip(list.End(), nullptr, 1);
}

bool HudDump(const std::string& png) {
    View& view = View::m_instance;
    const std::uint32_t fbp = static_cast<std::uint32_t>(view.GetFrameValue(view.CurrentBuffer()) & 0x1FF);
    return kvoGsDumpVram(png, fbp * 32, 8, KVO_GS_PSMCT32, 0, 0, 512, 512);
}

struct HudResources {
    char* text = nullptr;
    void* chunks = nullptr;
    bool Load() {
        FontManager::m_fm.LoadMenuFonts();
        FontManager::m_fm.LoadPlayerFonts();
        MenuGraphic::SetFontManager(&FontManager::m_fm);
        TexManager::UploadPendingTextures();
        std::uint32_t size = 0;
        text = static_cast<char*>(LoadFile_func(nullptr, "text/english.dat", &size));
        InitialiseTextSystem(TEXT_SYSTEM_TABLE, size ? text : nullptr, size);
        ChunkFile::RegisterHandler(ChunkFile::Tag("mxml"), &Menu::LoadLayoutChunk);
        ChunkFile::RegisterHandler(ChunkFile::Tag("msym"), &Menu::LoadMenuSymbolChunk);
        chunks = ChunkFile::Load("ingame");
        if (chunks == nullptr) std::printf("error: the in-match chunk file did not load\n");
        return chunks != nullptr;
    }
    ~HudResources() {
        if (chunks != nullptr) Free(chunks);
        if (text != nullptr) Free(text);
    }
};

struct HudProbe {
    std::string name;
    int x, y;
};

std::uint16_t HudLife() { return std::uint16_t(3 * FramesPerSecond); }

int HudTimeline(const std::string& dir, const std::string& name) {
    std::unique_ptr<SimpleStatPanel> panel;
    if (name == "ScorePanel" || name == "GoalHome" || name == "GoalAway") {
        auto* score = new ScorePanel(HudLife());
        score->m_Mode = name == "ScorePanel" ? ScorePanel::kKickOff : ScorePanel::kGoal;
        score->m_Side = name == "GoalAway" ? 1 : 0;
        if (name != "ScorePanel") score->m_XmlName = name.c_str();
        UnicodeString title;
        title.BuildFromAsciiString("Friendly");
        score->SetTitle(title);
        panel.reset(score);
    } else if (name == "SimpleStatPanel") {
        panel = std::make_unique<SimpleStatPanel>(HudLife());
    } else if (name == "PossessionPanel") {
        panel = std::make_unique<PossessionPanel>(HudLife());
    } else {
        std::printf("error: no timeline for %s (ScorePanel, GoalHome, GoalAway, SimpleStatPanel, PossessionPanel)\n",
                    name.c_str());
        return 2;
    }
    panel->Setup();
    if (name == "SimpleStatPanel") panel->m_Stat.SetShotsLine();
    const int d = int(panel->m_Duration), l = int(panel->m_Symbols.AnimLen());
    std::printf("timeline %s frames %d intro %d\n", name.c_str(), d, l);
    MenuGraphicList screen;
    screen.RemoveFlag(MenuGraphic::kOwnsChildren);
    screen.Add(panel.get());
    MenuString& title = panel->m_Stat.Title();
    // The probe on the title: the pixel of its box that differs most from
    // the panel at its hold drawn without the title.
    for (int f = 0; f < l + 8; ++f) panel->Update();
    title.SetFlag(MenuGraphic::kHidden);
    HudDrawFrame(screen);
    title.CalcWH();
    int tx = 0, ty = 0;
    HudScreenPlace(title, tx, ty);
    const int tw = std::max(1, int(title.Width() * 512.0f)), th = std::max(1, int(title.Height() * 512.0f));
    // The title's place is its justified origin: look about it.
    std::vector<std::uint32_t> bare;
    const int x0 = std::max(0, tx - tw), y0 = std::max(0, ty - 2), x1 = std::min(511, tx + tw), y1 = std::min(511, ty + th + 4);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) bare.push_back(HudFramePixel(View::m_instance, x, y));
    title.RemoveFlag(MenuGraphic::kHidden);
    HudDrawFrame(screen);
    int px = tx, py = ty, best = -1;
    std::size_t i = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x, ++i)
            if (const int diff = HudPixelDifference(HudFramePixel(View::m_instance, x, y), bare[i]); diff > best)
                best = diff, px = x, py = y;
    const int bx = 500, by = 10;
    std::printf("probe panel %d %d\nprobe background %d %d\n", px, py, bx, by);

    // The life again from its start.
    screen.Reset();
    panel.reset();
    std::unique_ptr<SimpleStatPanel> again;
    if (name == "SimpleStatPanel")
        again = std::make_unique<SimpleStatPanel>(HudLife());
    else if (name == "PossessionPanel")
        again = std::make_unique<PossessionPanel>(HudLife());
    else {
        auto* score = new ScorePanel(HudLife());
        score->m_Mode = name == "ScorePanel" ? ScorePanel::kKickOff : ScorePanel::kGoal;
        score->m_Side = name == "GoalAway" ? 1 : 0;
        if (name != "ScorePanel") score->m_XmlName = name.c_str();
        UnicodeString t;
        t.BuildFromAsciiString("Friendly");
        score->SetTitle(t);
        again.reset(score);
    }
    again->Setup();
    if (name == "SimpleStatPanel") again->m_Stat.SetShotsLine();
    screen.Add(again.get());
    int failures = best > 24 ? 0 : 1;
    if (failures) std::printf("error: the title draws nothing at its hold\n");
    std::vector<std::uint32_t> at(std::size_t(d) + 1);
    std::vector<int> alpha(std::size_t(d) + 1);
    // Frame N is drawn after the panel's N + 1st step, as the match steps
    // its panels before it draws them.
    for (int f = 0; f <= d; ++f) {
        again->Update();
        HudDrawFrame(screen);
        char file[32];
        std::snprintf(file, sizeof file, "/timeline_%03d.png", f);
        if (!HudDump(dir + file)) ++failures;
        at[std::size_t(f)] = HudFramePixel(View::m_instance, px, py);
        alpha[std::size_t(f)] = again->m_Stat.Title().m_Cxf.aMul;
        std::printf("frame %d title %d 0x%06x\n", f, alpha[std::size_t(f)], at[std::size_t(f)]);
    }
    const std::uint32_t background = HudFramePixel(View::m_instance, bx, by);
    for (int f = 0; f < l && f <= d; ++f)
        if (alpha[std::size_t(f)] != 0) std::printf("error: the title shows at frame %d, in the intro\n", f), ++failures;
    if (l + 8 <= d && alpha[std::size_t(l + 8)] != 255)
        std::printf("error: the title is not whole at frame %d\n", l + 8), ++failures;
    if (alpha[std::size_t(d)] != 0) std::printf("error: the title is still there at frame %d\n", d), ++failures;
    if (l + 8 <= d && HudPixelDifference(at[std::size_t(l + 8)], at[std::size_t(d)]) <= 24)
        std::printf("error: the title's probe does not change between its hold and its end\n"), ++failures;
    std::printf("background 0x%06x\n%s\n", background, failures ? "timeline FAILED" : "timeline done");
    return failures ? 1 : 0;
}

}  // namespace

int HudCheck(const std::string& dir, const std::string& disc, const std::string& timeline,
             bool (*open)(const std::string&)) {
    std::filesystem::create_directories(dir);
    if (!open(disc)) return 1;
    HudResources resources;
    if (!resources.Load()) return 1;
    Hud::CreateProgramObjects();
    for (int i = 0; i < 3; ++i) X5GameSettings::m_UserProfile.SetOptionWord(UserProfile::kDisplayElements + 4 * i, 1);
    ScoreBarPanel::SetMatchState(1, false);
    if (!timeline.empty()) return HudTimeline(dir, timeline);

    HudCheckNetwork network;
    SetHudNetwork(&network);
    const MatchAdmin saved = gMatchAdmin;
    gMatchAdmin.m_HomeGoals = 2, gMatchAdmin.m_AwayGoals = 1;

    // The bar at the top; the second bar lower down for the shoot-out tally
    // and a status message.
    ScoreBarPanel top, low;
    top.Setup();
    low.Setup();
    const float lowDown = 0.25f;
    low.m_Position.y += lowDown;
    top.ChangeInjuredCount(1, 1);
    UnicodeString one, two, status, empty;
    one.BuildFromAsciiString("GOAL ELSEWHERE");
    two.BuildFromAsciiString("1-0");
    status.BuildFromAsciiString("WAITING");
    top.AddTickerMessage(one, two);
    low.SetStatusMessage(0, 115, 115, 0, 200, status, empty);
    low.ShowStatusMessage(0);
    low.StartShootOut();
    for (int kick : {1, 1, 3, 1, 1, 1}) low.AddShootOutKick(kick, 0);
    for (int kick : {1, 3}) low.AddShootOutKick(kick, 1);
    // The rows' pop-ups last two seconds from the frame they start.
    gFrameNum = 1011;
    MenuAnimManager rows;
    top.m_Strategy.ShowStrategy(0, 1, rows);
    top.m_TimeOut.Show(1, 1, rows);
    top.m_Formation.ShowFormation(0, 4, 4, 2, rows);

    // The lower-centre panels: the score panel at its place, the two lines
    // and the text box moved aside.
    ScorePanel score(HudLife());
    score.m_Mode = ScorePanel::kKickOff;
    UnicodeString title;
    title.BuildFromAsciiString("Friendly");
    score.SetTitle(title);
    score.Setup();
    SimpleStatPanel shots(HudLife()), possession(HudLife());
    shots.Setup();
    shots.m_Stat.SetShotsLine();
    possession.Setup();
    possession.m_Stat.SetPossessionLine();
    for (InfoPanel* p : {static_cast<InfoPanel*>(&shots), static_cast<InfoPanel*>(&possession)}) {
        p->m_Position.y -= 0.14f;
        p->m_Position.x += p == &shots ? 0.245f : -0.245f;
    }
    for (MenuString& g : shots.m_Stat.m_Graphics) g.Setup();
    for (MenuString& g : possession.m_Stat.m_Graphics) g.Setup();
    UnicodeString lines[3];
    lines[0].BuildFromAsciiString("The first string of the box.");
    lines[1].BuildFromAsciiString("A second, longer string that the box wraps onto two lines.");
    lines[2].BuildFromAsciiString("The third.");
    TextBox box;
    box.m_XmlName = "TextBox";
    for (const UnicodeString& s : lines) box.AddString(s);
    box.Setup();
    box.m_Position.y -= 0.225f;
    // The box's intro plays on the menu that shows it: here it stands open.
    if (const unsigned int intro = box.m_Symbols.AnimLen()) box.m_Symbols.SetFromFrame(intro - 1);

    MenuGraphicList screen;
    screen.RemoveFlag(MenuGraphic::kOwnsChildren);
    for (MenuGraphic* g : std::initializer_list<MenuGraphic*>{&top, &low, &score, &shots, &possession, &box}) screen.Add(g);
    // Thirty frames: the panels' intros over, the ticker on show, the
    // injury mark in its blink's shown half (bit 4 of the frame counter).
    for (int f = 0; f < 30; ++f) {
        gFrameNum = std::uint32_t(1011 + f);
        rows.Update();
        for (InfoPanel* p : std::initializer_list<InfoPanel*>{&score, &shots, &possession, &box}) p->Update();
        top.Update();
        low.Update();
        top.m_FrameList.Add(&top.m_YellowCards[0]);
        low.m_FrameList.Add(&low.m_ShootOutList);
        HudDrawFrame(screen);
    }
    const std::string png = dir + "/hud.png";
    int failures = HudDump(png) ? 0 : 1;

    std::vector<HudProbe> probes;
    const auto probe = [&](const char* name, const MenuGraphic* g) {
        if (g == nullptr) {
            std::printf("error: no %s\n", name);
            ++failures;
            return;
        }
        int x = 0, y = 0;
        HudScreenPlace(*g, x, y);
        probes.push_back({name, x + 3, y + 3});
    };
    probe("score_bar", top.m_pScoreBar);
    probe("time_bar", top.m_pTimeBar);
    probe("player1", top.m_pPlayerSymbols[0]);
    probe("player2", top.m_pPlayerSymbols[1]);
    probe("yellow_card", &top.m_YellowCards[0]);
    probe("injury", &top.m_InjuryIcons[1]);
    probe("strategy", &top.m_Strategy.m_Icons[0]);
    probe("timeout", &top.m_TimeOut.m_Icons[1]);
    probe("formation", &top.m_Formation.m_Icons[0]);
    probe("ticker", &top.m_PopupLabel);
    probe("status", &low.m_PopupLabel);
    probe("shootout_tick", &low.m_Marks[0][0]);
    probe("shootout_cross", &low.m_Marks[0][2]);
    probe("shootout_sudden_death", &low.m_ExtraBox);
    const auto back = [](InfoPanel& p) { return p.m_Symbols.Count() > 0 ? p.m_Symbols.Children()[0] : nullptr; };
    probe("score_panel", back(score));
    probe("shots_line", back(shots));
    probe("possession_line", back(possession));
    probe("text_box", back(box));
    const int bx = 500, by = 250;
    const std::uint32_t background = HudFramePixel(View::m_instance, bx, by);
    std::printf("probe background %d %d 0x%06x\n", bx, by, background);
    for (const HudProbe& p : probes) {
        const std::uint32_t v = HudFramePixel(View::m_instance, std::clamp(p.x, 0, 511), std::clamp(p.y, 0, 511));
        const bool differs = HudPixelDifference(v, background) > 24;
        std::printf("probe %s %d %d 0x%06x%s\n", p.name.c_str(), p.x, p.y, v, differs ? "" : " WRONG");
        if (!differs) ++failures;
    }
    std::printf("bar score %s clock %s\n", top.ScoreShown(), top.ClockShown());
    if (std::string(top.ScoreShown()) != "2-1" || std::string(top.ClockShown()) != "12:34") ++failures;
    screen.Reset();
    SetHudNetwork(nullptr);
    gMatchAdmin = saved;
    gFrameNum = 0;
    std::printf("wrote %s\n%s\n", png.c_str(), failures ? "hud FAILED" : "hud done");
    return failures ? 1 : 0;
}
