// The in-match panels: their timelines and the radar they hide, the score
// and statistic lines, the score bar's messages, status and shoot-out
// tally, its indicator rows, and the text box's wrapping.
#include "foundation/Clock.h"
#include "foundation/FrameNum.h"
#include "foundation/References.h"
#include "foundation/XmlDocument.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/UserProfile.h"
#include "gamedata/X5GameSettings.h"
#include "menuframework/Menu.h"
#include "presentation/OsdNodes.h"
#include "presentation/hud/ScorePanels.h"
#include "presentation/hud/TextBox.h"
#include "render/frame/DrawList.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

UnicodeString Text(const char* ascii) {
    UnicodeString s;
    s.BuildFromAsciiString(ascii);
    return s;
}

// Narrows each 16-bit unit to a char, so it suits the plain ASCII texts compared here; other
// characters would lose their upper byte.
std::string Ascii(const UnicodeString& s) {
    std::string out;
    for (int i = 0; i < s.GetLength(); ++i) out += char(s.GetBuffer()[i]);
    return out;
}

// A symbol whose stream is frames long, registered under the name, and a
// layout whose symbols hold one instance of it.
struct AnimatedLayout {
    MenuGraphicList symbol;
    MenuAnimStream stream;
    std::vector<std::uint8_t> image;
    // The number of stream frames is the length of the panel's intro. The symbol is registered
    // first, under the label that the layout's INSTANCE names, so that it can be found when a
    // panel resolves the layout.
    AnimatedLayout(const char* layoutName, int frames) {
        for (int i = 0; i < frames; ++i) stream.Push(MenuAnimFrame::Allocate());
        symbol.m_pStream = &stream;
        Menu::mMenuReferences.AddReference("hudtest_anim", &symbol, kMenuGraphicReference);
        // The compiled bytes are kept in a member so that the pointer given to AddLayout stays
        // good until the destructor clears the layouts.
        image = testsupport::CompileXml(
            "<LAYOUT><DEFAULTVALUES><POSITION>0.2,0.3</POSITION></DEFAULTVALUES><SYMBOLS><POSITION>0.2,0.3</POSITION>"
            "<SHAPES><INSTANCE><LABEL>hudtest_anim</LABEL><POSITION>0.2,0.3</POSITION></INSTANCE></SHAPES></SYMBOLS>"
            "</LAYOUT>");
        Menu::AddLayout(image.data(), std::uint32_t(image.size()), layoutName);
    }
    ~AnimatedLayout() {
        // Members die in reverse order, so the stream goes before the symbol. The pointer is
        // cleared first to keep the symbol from reaching a dead stream. The global reference is
        // then removed, as it points into this object.
        symbol.m_pStream = nullptr;
        Menu::mMenuReferences.RemoveByObject(&symbol);
        // Clears the whole set of layouts, not just this one, so two of these objects can't be
        // used independently.
        Menu::ClearLayoutFiles();
    }
};

struct Timing {
    int reversedDelay = -1;  // the outro's start
    int fadeOutDelay = -1;
    int animations = 0;
};

// Reads the timeline that Setup scheduled. The outro is the reversed trigger and the fade-out is
// the alpha animation that starts from 255. A field stays -1 if nothing matches; with several
// matches the last one counts.
Timing TimingOf(InfoPanel& panel) {
    Timing t;
    for (MenuAnim* a : panel.m_AnimManager.Animations()) {
        // The manager's list can hold empty slots, which must be neither counted nor read.
        if (a == nullptr) continue;
        ++t.animations;
        if (dynamic_cast<MenuTriggerAnim*>(a) && (a->m_Flags & kAnimReversed)) t.reversedDelay = a->m_Delay;
        if (auto* alpha = dynamic_cast<MenuAlphaAnim*>(a); alpha && alpha->m_From == 255) t.fadeOutDelay = a->m_Delay;
    }
    return t;
}

}  // namespace

TEST(HudPanels, TimelinesByDurationAndIntroLength) {
    struct Case {
        int intro, duration, animations, outro;
    };
    // Without symbols: fades and sounds only, the outro in the last frames;
    // no life at all schedules nothing; a life shorter than the intro
    // starts its outro at once.
    const Case cases[] = {{0, 20, 6, 20}, {0, 0, 0, -1}, {12, 30, 8, 18}, {12, 5, 8, 0}};
    for (const Case& c : cases) {
        // Both flags true set the suppression count back to zero, so nothing left by an earlier
        // test changes the counts below.
        SuppressRadar(true, true);
        AnimatedLayout layout("SimpleStatPanel", c.intro);
        // Takes the layout away again for the case without symbols; the panel must then build its
        // timeline with an intro of length 0.
        if (c.intro == 0) Menu::ClearLayoutFiles();
        SimpleStatPanel panel(std::uint32_t(c.duration));
        panel.Setup();
        const Timing t = TimingOf(panel);
        EXPECT_EQ(t.animations, c.animations) << "intro " << c.intro << " life " << c.duration;
        // The outro starts at the life minus the intro: 30 - 12 = 18 and 20 - 0 = 20. For 5 - 12
        // the result would be negative and is held at 0.
        EXPECT_EQ(t.fadeOutDelay, c.outro) << "intro " << c.intro << " life " << c.duration;
        if (c.intro > 0) {
            EXPECT_EQ(t.reversedDelay, c.outro);
        }
        // A panel with no life must not hide the radar, since no end would come to show it again.
        EXPECT_EQ(GetRadarSuppression(), c.duration ? 1 : 0);
    }
    SuppressRadar(true, true);
}

TEST(HudPanels, TextsFadeInAfterTheIntroAndOutAtTheEnd) {
    AnimatedLayout layout("SimpleStatPanel", 12);
    SimpleStatPanel panel(40);
    panel.Setup();
    MenuString& title = panel.m_Stat.Title();
    int frame = 0;
    // Runs the panel up to the given number of updates and returns the title's alpha. It can't go
    // back, so the calls must come with rising numbers.
    const auto until = [&](int last) {
        while (frame < last) panel.Update(), ++frame;
        return int(title.m_Cxf.aMul);
    };
    EXPECT_EQ(until(12), 0);  // invisible while the intro plays
    EXPECT_GT(until(13), 0);
    EXPECT_EQ(until(20), 255);  // whole 8 frames later
    // The outro starts at 40 - 12 = 28, the last frame at full alpha. The fade takes 8 frames like
    // the one at the start, so the text is gone at 36 while the panel runs on to 40.
    EXPECT_EQ(until(28), 255);
    EXPECT_EQ(until(36), 0);  // gone before the panel's last frame
    SuppressRadar(true, true);
}

// A symbol that notes where it is drawn.
struct HudPlaceRecorder : MenuGraphic {
    // The start values lie off the screen, so a symbol that was never drawn can't pass for one in
    // the right place.
    float x = -1.0f, y = -1.0f;
    void Draw(ViewPort*, DrawList&, TextureList*) override { x = m_Position.x, y = m_Position.y; }
};

TEST(HudPanels, SymbolsDrawWhereTheLayoutPutsThem) {
    // The layout's places are the screen's: the back at 0.2,0.3 stands
    // there (it once stood at twice that, off the screen's lower half).
    HudPlaceRecorder symbol;
    Menu::mMenuReferences.AddReference("hudtest_place", &symbol, kMenuGraphicReference);
    const std::vector<std::uint8_t> image = testsupport::CompileXml(
        "<LAYOUT><DEFAULTVALUES><POSITION>0.2,0.3</POSITION></DEFAULTVALUES><SYMBOLS><POSITION>0.2,0.3</POSITION>"
        "<SHAPES><INSTANCE><LABEL>hudtest_place</LABEL><POSITION>0.2,0.3</POSITION></INSTANCE></SHAPES></SYMBOLS>"
        "</LAYOUT>");
    Menu::AddLayout(image.data(), std::uint32_t(image.size()), "SimpleStatPanel");
    alignas(16) static std::uint8_t heap[16384];
    // Draws the panel once under a temporary root and returns where the recorder was drawn. The
    // draw list's memory is reused for each call.
    const auto drawnAt = [&](InfoPanel& panel) {
        MenuGraphicList screen;
        // The panel belongs to the test, so the root must not delete it. The Reset after drawing
        // unhooks it before the root goes.
        screen.RemoveFlag(MenuGraphic::kOwnsChildren);
        screen.Add(&panel);
        DrawList list;
        list.Begin(heap, nullptr, sizeof heap);
        symbol.x = symbol.y = -1.0f;
        screen.Draw(nullptr, list, nullptr);
        screen.Reset();
        return std::pair<float, float>(symbol.x, symbol.y);
    };
    SimpleStatPanel panel(40);
    panel.Setup();
    // Draws twice, because a place that is added to on each draw would be right the first time and
    // wrong the second.
    for (int frame = 0; frame < 2; ++frame) {
        const auto [x, y] = drawnAt(panel);
        EXPECT_NEAR(x, 0.2f, 1e-4f);
        EXPECT_NEAR(y, 0.3f, 1e-4f);
    }
    // The global table holds the address of a local symbol, so the entry must go before the
    // function returns.
    Menu::mMenuReferences.RemoveByObject(&symbol);
    Menu::ClearLayoutFiles();
    SuppressRadar(true, true);
}

TEST(HudPanels, OverlappingPanelsKeepTheRadarHiddenUntilTheLastEnds) {
    SuppressRadar(true, true);
    SimpleStatPanel shortOne(10), longOne(20);
    shortOne.Setup();
    longOne.Setup();
    // Suppression is a count and not a flag: each Setup adds one and each panel's end takes one
    // away.
    EXPECT_EQ(GetRadarSuppression(), 2);
    for (int i = 0; i < 10; ++i) shortOne.Update(), longOne.Update();
    EXPECT_EQ(GetRadarSuppression(), 1);
    // shortOne is updated past its end on purpose. It must not release again, or the count would
    // reach zero while longOne was still running, or go wrong after it.
    for (int i = 0; i < 10; ++i) shortOne.Update(), longOne.Update();
    EXPECT_EQ(GetRadarSuppression(), 0);
}

TEST(HudPanels, APanelTakenDownEarlyGivesTheRadarBack) {
    // The match's opening panel is replaced before its time runs out: the
    // radar came back only when the panel ran its whole life.
    SuppressRadar(true, true);
    {
        SimpleStatPanel early(150);
        // Only 20 of the 150 frames are played, so the release has to come from the destructor at
        // the end of the scope.
        early.Setup();
        for (int i = 0; i < 20; ++i) early.Update();
        EXPECT_EQ(GetRadarSuppression(), 1);
    }
    EXPECT_EQ(GetRadarSuppression(), 0);
    {
        SimpleStatPanel whole(10);
        whole.Setup();
        // Two updates more than the panel's life: the release at the end happens once, and the
        // further updates leave the count alone.
        for (int i = 0; i < 12; ++i) whole.Update();
        EXPECT_EQ(GetRadarSuppression(), 0);
        // Adds a suppression that isn't the panel's. If the destructor released a second time it
        // would take this one, and the count after the scope would be 0 and not 1.
        SuppressRadar(false, false);  // a menu covers the radar meanwhile
    }
    // The panel that ran its life released once, not again as it went.
    EXPECT_EQ(GetRadarSuppression(), 1);
    SuppressRadar(true, true);
}

TEST(HudPanels, ScoreLineWithLegsAndShootOut) {
    // The match record is global. The whole of it is saved and put back, so later tests see none
    // of the scores set here.
    const MatchAdmin saved = gMatchAdmin;
    struct Case {
        int home, away, leg, shootHome, shootAway;
        const char *homeText, *awayText;
    };
    int aggHome = 0, aggAway = 0, a = 0, b = 0;
    gMatchAdmin.m_HomeGoals = 1, gMatchAdmin.m_AwayGoals = 2;
    gMatchAdmin.m_LegFlag = 1, gMatchAdmin.m_LegNumber = 2;
    // The aggregate also depends on first-leg data that the test doesn't set, so the expected
    // texts are built from the function's result. The goals and the leg set above must match those
    // of the second-leg cases.
    gMatchAdmin.GetAggregateScores(aggHome, aggAway, a, b);
    const std::string legHome = "(" + std::to_string(aggHome) + ") 1", legAway = "2 (" + std::to_string(aggAway) + ")";
    // With a shoot-out the aggregate moves out of the brackets and the shoot-out goals take its
    // place: "(4)" before the home total and "(3)" after the away total.
    const std::string shootHome = "(4) " + std::to_string(aggHome), shootAway = std::to_string(aggAway) + " (3)";
    const Case cases[] = {
        {2, 1, 0, 0, 0, "2", "1"},
        {1, 2, 1, 0, 0, "1", "2"},  // the first leg has no brackets
        {1, 2, 2, 0, 0, legHome.c_str(), legAway.c_str()},
        {1, 2, 2, 4, 3, shootHome.c_str(), shootAway.c_str()},
    };
    for (const Case& c : cases) {
        gMatchAdmin.m_HomeGoals = std::uint8_t(c.home), gMatchAdmin.m_AwayGoals = std::uint8_t(c.away);
        gMatchAdmin.m_LegFlag = c.leg != 0, gMatchAdmin.m_LegNumber = std::uint8_t(c.leg);
        // Set for each case, zeros too, so that the shoot-out of one case can't show up in
        // another.
        gMatchAdmin.m_ShootoutGoals[0] = std::uint16_t(c.shootHome), gMatchAdmin.m_ShootoutGoals[1] = std::uint16_t(c.shootAway);
        GameStat stat;
        stat.SetScoreLine();
        EXPECT_EQ(Ascii(stat.HomeValue().m_Text), c.homeText);
        EXPECT_EQ(Ascii(stat.AwayValue().m_Text), c.awayText);
    }
    gMatchAdmin = saved;
}

TEST(HudPanels, PossessionAndTerritoryPercentages) {
    struct Case {
        unsigned home, away, middle;
        int possHome, possAway, terrHome, terrAway;
    };
    const Case cases[] = {{0, 0, 0, 0, 0, 0, 0}, {1, 2, 0, 33, 67, 33, 66}, {1, 19, 0, 5, 95, 5, 95}, {2, 2, 4, 50, 50, 25, 25}};
    // For 1 and 2, possession gives 33 and 67, which add up to 100, while territory drops the
    // fraction on both sides and gives 33 and 66. The middle counts in the territory total: 2 of 2
    // + 2 + 4 is 25. With no counts at all the results are 0, without a division.
    for (const Case& c : cases) {
        int h = -1, a = -1;
        GameStat::PossessionPercent(c.home, c.away, h, a);
        EXPECT_EQ(h, c.possHome);
        EXPECT_EQ(a, c.possAway);
        GameStat::TerritoryPercent(c.home, c.away, c.middle, h, a);
        EXPECT_EQ(h, c.terrHome);
        EXPECT_EQ(a, c.terrAway);
    }
    const MatchAdmin saved = gMatchAdmin;
    gMatchAdmin.m_EngineCounters[MatchAdmin::COUNTER_HOME_POSSESSION] = 1;
    gMatchAdmin.m_EngineCounters[MatchAdmin::COUNTER_AWAY_POSSESSION] = 19;
    GameStat stat;
    stat.SetPossessionLine();
    // The home value keeps its leading blank.
    EXPECT_EQ(Ascii(stat.HomeValue().m_Text), " 5%");
    EXPECT_EQ(Ascii(stat.AwayValue().m_Text), "95%");
    gMatchAdmin = saved;
}

namespace {
// A bar set up without a layout, showing only its pop-up area.
struct BarFixture {
    ScoreBarPanel bar;
    // Turns off the three display options, which lie four apart from kDisplayElements, so that
    // what reaches the frame list comes from the pop-up area.
    BarFixture() {
        for (int i = 0; i < 3; ++i) X5GameSettings::m_UserProfile.SetOptionWord(UserProfile::kDisplayElements + 4 * i, 0);
        ScoreBarPanel::SetMatchState(1, false);
        bar.Setup();
    }
    // Puts the options to 1 and not to the values they had before. The profile is global, so later
    // tests start with them on.
    ~BarFixture() {
        for (int i = 0; i < 3; ++i) X5GameSettings::m_UserProfile.SetOptionWord(UserProfile::kDisplayElements + 4 * i, 1);
    }
    // The pop-up line one's text after a frame at the given counter.
    std::string FrameAt(std::uint32_t frame) {
        // The bar takes its time from the global counter, so a test can jump to a frame instead of
        // updating through those between. Tests that use this set the counter back to 0 at their
        // end.
        gFrameNum = frame;
        bar.Update();
        bool shown = false;
        // The bar refills its frame list on Update, and a line is on show if its address is in
        // that list. "-" stands for a line that isn't drawn, which differs from an empty text.
        for (MenuGraphic* g : bar.m_FrameList.Children()) shown |= g == &bar.m_PopupLines[0];
        return shown ? Ascii(bar.m_PopupLines[0].m_Text) : std::string("-");
    }
};
}  // namespace

TEST(HudPanels, TickerMessagesQueueEightSecondsEachWithPauses) {
    BarFixture f;
    // The times are built from the frame rate, so the checks hold whatever rate the build uses.
    const std::uint32_t fps = std::uint32_t(FramesPerSecond);
    const std::uint32_t t0 = 10 * fps;
    f.bar.AddTickerMessage(Text("one"), Text(""));
    f.bar.AddTickerMessage(Text("two"), Text(""));
    f.bar.AddTickerMessage(Text("three"), Text(""));
    EXPECT_EQ(f.FrameAt(t0), "-");  // started: drawn from the next frame
    EXPECT_EQ(f.FrameAt(t0 + 1), "one");
    EXPECT_EQ(f.FrameAt(t0 + 8 * fps - 1), "one");
    EXPECT_EQ(f.FrameAt(t0 + 8 * fps), "-");
    EXPECT_EQ(f.FrameAt(t0 + 8 * fps + fps - 1), "-");  // a second's pause
    EXPECT_EQ(f.FrameAt(t0 + 9 * fps), "-");
    // Each message takes nine seconds, eight on show and one of pause. At t0 + 9 s the next one is
    // started, and like the first it is drawn one frame later.
    EXPECT_EQ(f.FrameAt(t0 + 9 * fps + 1), "two");
    // "one" has left the queue, while "two" still counts although it is on the screen: a message
    // gives up its place when it ends, not when it starts.
    EXPECT_EQ(f.bar.m_QueueCount, 2);
    // The ring holds seven: the eighth is dropped; lines are cut to 64.
    for (int i = 0; i < 6; ++i) f.bar.AddTickerMessage(Text(std::string(80, 'x').c_str()), Text(""));
    // Two were waiting and six are added, which would make eight; the last add finds the ring full
    // and changes nothing.
    EXPECT_EQ(f.bar.m_QueueCount, 7);
    // The queue is a ring, so the newest entry lies six places after the head, wrapped at seven.
    const int last = (f.bar.m_QueueHead + 6) % 7;
    EXPECT_EQ(f.bar.m_Queue[last][0][63], 'x');
    // The 64 characters end at index 63 and the terminator follows at 64, so a stored line needs
    // room for 65 units.
    EXPECT_EQ(f.bar.m_Queue[last][0][64], 0);
    gFrameNum = 0;
}

TEST(HudPanels, StatusMessageChoice) {
    BarFixture f;
    f.bar.SetStatusMessage(0, 115, 115, 0, 200, Text("waiting"), Text(""));
    f.bar.SetStatusMessage(10, 1, 2, 3, 4, Text("outside"), Text(""));
    f.bar.ShowStatusMessage(1);  // not set: nothing changes
    // -1 means that no status is shown. A number whose message was never set must leave this
    // alone.
    EXPECT_EQ(f.bar.m_CurrentStatus, -1);
    EXPECT_EQ(f.FrameAt(100), "-");
    f.bar.ShowStatusMessage(0);
    EXPECT_EQ(f.FrameAt(101), "waiting");
    // The colour comes from the message: 115 is the first of the four values given to
    // SetStatusMessage.
    EXPECT_EQ(f.bar.m_PopupLabel.m_Cxf.rMul, 115);
    f.bar.ShowStatusMessage(12);
    // An index out of range, 12, leaves the current message up. The -1 used further down is
    // different: it takes the message off.
    EXPECT_EQ(f.bar.m_CurrentStatus, 0);
    f.bar.SetStatusMessage(1, 115, 0, 0, 200, Text("lost"), Text(""));
    f.bar.ShowStatusMessage(1);
    EXPECT_EQ(f.FrameAt(102), "lost");  // the texts change at once
    f.bar.ShowStatusMessage(-1);
    EXPECT_EQ(f.FrameAt(103), "-");
    gFrameNum = 0;
}

TEST(HudPanels, ShootOutMarksAndSuddenDeath) {
    BarFixture f;
    f.bar.m_ShootOutStart = NDCPoint(0.1f, 0.2f);
    // Despite its name this is a second place and not a distance: the step between marks is 0.15 -
    // 0.1 = 0.05, and its y of 0.3 is the second row's height.
    f.bar.m_ShootOutSpace = NDCPoint(0.15f, 0.3f);
    f.bar.StartShootOut();
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(f.bar.m_Marks[0][i].m_Position.x, 0.1f + 0.05f * float(i));
        EXPECT_FLOAT_EQ(f.bar.m_Marks[0][i].m_Position.y, 0.2f);
        EXPECT_FLOAT_EQ(f.bar.m_Marks[1][i].m_Position.y, 0.3f);
    }
    // The sixth mark doesn't follow the others at five steps. It stands apart, 6.53 steps from the
    // start, for the kicks of sudden death.
    EXPECT_FLOAT_EQ(f.bar.m_Marks[1][5].m_Position.x, 0.1f + 6.53f * 0.05f);
    EXPECT_EQ(f.bar.m_ShootOutList.Count(), 14);
    // Kicks 0 to 4 fill the five regular marks. Kick 5 puts a tick on the sixth mark, and kick 6,
    // with the other result code, replaces it by a cross. The count therefore stops at 5 after
    // seven kicks.
    for (int kick = 0; kick < 7; ++kick) f.bar.AddShootOutKick(kick == 6 ? 3 : 9, 0);
    EXPECT_EQ(f.bar.m_KickCount[0], 5);
    EXPECT_TRUE(f.bar.m_Marks[0][5].HasLabel("penalty_cross"));
    EXPECT_TRUE(f.bar.m_Marks[0][4].HasLabel("penalty_tick"));
    EXPECT_TRUE(f.bar.m_ExtraBox.HasLabel("penalty_extra_box"));
    // The extra box is on show once the kicks go past the fifth.
    EXPECT_FALSE(f.bar.m_ExtraBox.m_Flags & MenuGraphic::kHidden);
    f.bar.EndShootOut();
    EXPECT_EQ(f.bar.m_ShootOutList.Count(), 0);
}

TEST(HudPanels, IndicatorRows) {
    MenuAnimManager anims;
    MenuGraphicList frame;
    // The indicators are members of the row objects, so the frame list must not delete what it is
    // given.
    frame.RemoveFlag(MenuGraphic::kOwnsChildren);
    StrategyIndicators strategy;
    strategy.SetPositions(NDCPoint(0.3f, 0.4f), NDCPoint(0.6f, 0.4f), NDCPoint(0.01f, -0.02f), NDCPoint(0.1f, 0.1f));
    // The third point is the icon's offset and the fourth is taken off the strategy's place: 0.3 -
    // 0.1 = 0.2 in x. The icon then stands at 0.2 + 0.01 = 0.21 and, in y, at 0.4 - 0.1 - 0.02 =
    // 0.28.
    EXPECT_FLOAT_EQ(strategy.m_Strategies[0].m_Position.x, 0.2f);
    EXPECT_FLOAT_EQ(strategy.m_Icons[0].m_Position.x, 0.21f);
    EXPECT_FLOAT_EQ(strategy.m_Icons[0].m_Position.y, 0.28f);
    strategy.Update(frame);
    EXPECT_EQ(frame.Count(), 0);  // no pop-up yet
    gFrameNum = 100;
    strategy.ShowStrategy(1, 4, anims);
    EXPECT_TRUE(strategy.m_Strategies[1].HasLabel("ss1"));
    strategy.ShowStrategy(1, 6, anims);  // an unknown kind keeps the label
    EXPECT_TRUE(strategy.m_Strategies[1].HasLabel("ss1"));
    strategy.Update(frame);
    EXPECT_EQ(frame.Count(), 2);
    // One frame past the two seconds that a pop-up lasts, counted from the frame at which it was
    // shown.
    gFrameNum = 100 + 2 * std::uint32_t(FramesPerSecond) + 1;
    frame.Reset();
    strategy.Update(frame);  // shown a last time, then it ends
    EXPECT_FALSE(strategy.IsActive(1));

    AutoSubIndicators subs;
    subs.SetRequested(0, 2);
    subs.Show(0, 2, anims);
    EXPECT_TRUE(subs.m_Requests[0].HasLabel("auto_sub1"));
    frame.Reset();
    subs.Update(frame);
    // A change that is only requested is drawn faint at this frame, 16 of 255. Confirming the same
    // change below makes it solid from the next Update.
    EXPECT_EQ(subs.m_Requests[0].m_OwnAlpha, 16);
    subs.SetConfirmed(0, 2);
    subs.Update(frame);
    EXPECT_EQ(subs.m_Requests[0].m_OwnAlpha, 255);
    // Showing 0 ends the row at once, without waiting for its time to run out.
    subs.Show(0, 0, anims);
    EXPECT_FALSE(subs.IsActive(0));

    FormationIndicators formation;
    formation.ShowFormation(0, 4, 4, 2, anims);
    EXPECT_EQ(Ascii(formation.m_Formations[0].m_Text), "4-4-2");
    gFrameNum = 0;
}

namespace {
// A box whose text measures 0.01 a character.
class MeasuredBox : public TextBox {
public:
    // The box starts at the origin, so its end point equals its width and height, and line places
    // can be read as distances from the top left.
    MeasuredBox(float width, float height, float lineHeight) {
        m_Template.m_Position = NDCPoint(0.0f, 0.0f);
        m_End = NDCPoint(width, height);
        m_LineHeight = lineHeight;
        m_VerticalJust = kTop;
    }
    // The lines must exist before they can be placed, so the order of the two steps is fixed. A
    // test sets its justification and line limits before calling this.
    void Build() {
        BuildLines();
        PlaceLines();
    }
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        for (int i = 0; i < LineCount(); ++i) out.push_back(Ascii(Line(i).m_Text));
        return out;
    }

protected:
    // Replaces the font's measure by a fixed width, so the breaks can be worked out by hand: a box
    // 0.075 wide holds seven characters.
    float MeasureLine(const unsigned short* text) override {
        int n = 0;
        while (text[n] != 0) ++n;
        return 0.01f * float(n);
    }
};
}  // namespace

TEST(HudPanels, TextBoxWrapsWordsAndBreaksLongOnes) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* text;
        float width;
        Lines lines;
    };
    const Case cases[] = {
        {"one two three", 0.075f, {"one two", "three", ""}},
        {"abcdefghijkl", 0.075f, {"abcdefg", "hijkl", ""}},
        {"a\n\nb", 0.5f, {"a", "", "b", ""}},
        {"wide", 0.005f, {"wide", ""}},  // not one character fits: it stays whole
    };
    for (const Case& c : cases) {
        // "one two" measures 0.07 and fits in 0.075; with "three" it would be 0.13, so the break
        // falls at the blank, which is dropped. The twelve letters have no blank and are cut after
        // seven. An empty line follows the text in each case, which the expected lists include.
        MeasuredBox box(c.width, 0.5f, 0.1f);
        const UnicodeString text = Text(c.text);
        box.AddString(text);
        box.Build();
        EXPECT_EQ(box.Lines(), c.lines) << c.text;
    }
    MeasuredBox empty(0.5f, 0.5f, 0.1f);
    empty.Build();
    // Without any string there is not even the empty closing line, so code that reads Line(0) must
    // check the count first.
    EXPECT_EQ(empty.LineCount(), 0);
}

TEST(HudPanels, TextBoxBufferIsCutAtItsEnd) {
    MeasuredBox box(0.05f, 0.5f, 0.1f);
    const UnicodeString text = Text(std::string(3000, 'x').c_str());
    box.AddString(text);
    box.Build();
    int units = 0;
    for (int i = 0; i < box.LineCount(); ++i) units += box.Line(i).m_Text.GetLength();
    // One unit of the buffer is kept for the terminator, so the lines together can hold at most
    // one less than its size.
    EXPECT_LE(units, TextBox::kBufferUnits - 1);
    // The text must be cut and not dropped: with about five characters to a line, more than 100
    // lines means that some 500 units were kept.
    EXPECT_GT(box.LineCount(), 100);
}

TEST(HudPanels, TextBoxJustification) {
    MeasuredBox box(0.5f, 0.5f, 0.1f);
    box.m_VerticalJust = TextBox::kCentre;
    const UnicodeString text = Text("fits");
    box.AddString(text);
    box.Build();
    ASSERT_EQ(box.LineCount(), 2);
    // The closing empty line is left out of the height that is centred: one line of 0.1 in a box
    // of 0.5 leaves 0.4, and half of it, 0.2, goes above. Counting both lines would give 0.15.
    EXPECT_FLOAT_EQ(box.Line(0).m_Position.y, (0.5f - 0.1f) * 0.5f);
    EXPECT_FLOAT_EQ(box.Line(1).m_Position.y, 0.1f + (0.5f - 0.1f) * 0.5f);

    MeasuredBox limited(0.5f, 0.5f, 0.1f);
    // Scrolls past "a" and shows two lines. The line list still holds four, "a", "b", "c" and the
    // empty one, but just two go on the draw list.
    limited.m_FirstLine = 1;
    limited.m_LineLimit = 2;
    const UnicodeString lines = Text("a\nb\nc");
    limited.AddString(lines);
    limited.Build();
    ASSERT_EQ(limited.LineCount(), 4);
    EXPECT_EQ(limited.m_AlphaList.Count(), 2);
    // Places are counted from the first line shown, so "b" moves to the top at 0 and "c" stands
    // one line height below it.
    EXPECT_FLOAT_EQ(limited.Line(1).m_Position.y, 0.0f);
    EXPECT_FLOAT_EQ(limited.Line(2).m_Position.y, 0.1f);
}
