// The match's moments on screen: which panel each event brings and its
// gates (the panels setting, the in-game menu), the booking held for its
// cut-scene, the meters' states and slots, the penalty meter's frame, the
// statistics' scorer lines and middle share, the injury mark's count and
// the chance draws.
#include "foundation/EventManager.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchManager.h"
#include "gamedata/UserProfile.h"
#include "gamedata/X5GameSettings.h"
#include "match/AiIncident.h"
#include "match/MatchFlowEvents.h"
#include "presentation/hud/HudPanels.h"
#include "presentation/hud/HudTriggers.h"
#include "presentation/hud/ScorePanels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Narrows each character with a cast, so the result can be compared reliably only where the text
// is plain ASCII, such as minutes, commas and brackets.
std::string HudTestAscii(const UnicodeString& s) {
    std::string out;
    for (int i = 0; i < s.GetLength(); ++i) out += char(s.GetBuffer()[i]);
    return out;
}

// A match's HUD: the trigger state subscribed, the panels setting and the
// menu as the case wants them; what the queue holds is read back.
struct HudMatch {
    // The state has to exist before the handlers are subscribed, because the subscription takes it
    // by reference. The setting, the menu flag and the trigger state are all global, so two
    // fixtures must not overlap.
    explicit HudMatch(bool panels = true, bool menuOpen = false) {
        Hud::CreateProgramObjects();
        X5GameSettings::m_UserProfile.SetOptionWord(UserProfile::kInfoPanels, panels ? 1 : 0);
        ScoreBarPanel::SetMatchState(1, menuOpen);
        Hud::CreateHudTriggerState();
        Hud::SubscribeHudHandlers(*Hud::GetTriggerState());
    }
    // Undoes the constructor in reverse: the handlers are unsubscribed while their state still
    // exists, and only then is it deleted. The menu flag and the panels setting go back to closed
    // and on, so a case that changed them does not leak into the next test.
    ~HudMatch() {
        if (HudTriggerState* state = Hud::GetTriggerState()) Hud::UnsubscribeHudHandlers(*state);
        Hud::DeleteHudTriggerState();
        ScoreBarPanel::SetMatchState(1, false);
        X5GameSettings::m_UserProfile.SetOptionWord(UserProfile::kInfoPanels, 1);
    }
    // The layouts of the panels queued, in their order.
    static std::vector<std::string> Queued() {
        // Reads the live queue without advancing it. Animations with no target, or whose target is
        // no information panel, are skipped, and the IsA test must come before the static_cast,
        // which checks nothing itself.
        std::vector<std::string> names;
        for (const MenuAnim* a : Hud::AnimManager().Animations())
            if (a != nullptr && a->m_pTarget != nullptr && a->m_pTarget->IsA(HudIds::kInfoPanel))
                names.push_back(static_cast<const InfoPanel*>(a->m_pTarget)->m_XmlName);
        return names;
    }
    // The report lives on the stack and is sent by pointer. Tests look at the queue or the pending
    // booking straight after this returns, so they rely on the handlers running inside Send.
    static void Incident(int kind, int decision, int side = 0, short player = 7) {
        IncidentReport r;
        r.eventKind = kind;
        r.decision = decision;
        r.teamIndex = side;
        r.playerId = player;
        gEventManager.m_IncidentEvents.Send(&r);
    }
    static void MatchState(int kind) {
        MatchStateEvent e;
        e.kind = kind;
        gEventManager.m_MatchStateEvents.Send(&e);
    }
};

}  // namespace

TEST(HudTriggers, EventsQueueTheirPanelsBehindTheGates) {
    struct Case {
        const char* what;
        bool panels, menu;
        int kind, decision;
        std::vector<std::string> queued;
    };
    const Case cases[] = {
        {"offside names the player", true, false, 1, 2, {"SimpleNamePanel"}},
        {"a handball names the player", true, false, 6, 2, {"SimpleNamePanel"}},
        {"a goal kick shows nothing", true, false, 0, 8, {}},
        {"the goal's score panel ignores the setting", false, false, 7, 10, {"GoalHome"}},
        {"no name panel with the setting off", false, false, 1, 2, {}},
        {"no goal panel with the menu open", true, true, 7, 10, {}},
        {"the abandoned match", true, false, 4, 9, {"AbandonPanel"}},
    };
    // The fixture is rebuilt for each row, so a panel queued by one row must be gone before the
    // next is judged: the goal kick row expects an empty queue right after the handball row filled
    // it.
    for (const Case& c : cases) {
        HudMatch match(c.panels, c.menu);
        HudMatch::Incident(c.kind, c.decision);
        EXPECT_EQ(HudMatch::Queued(), c.queued) << c.what;
    }
    // An away goal's panel has the away layout.
    HudMatch match;
    // Side 1 is what selects the away layout; the rows above use the default side 0 and get
    // GoalHome for the same kind and decision.
    HudMatch::Incident(7, 10, 1);
    EXPECT_EQ(HudMatch::Queued(), std::vector<std::string>{"GoalAway"});
}

TEST(HudTriggers, BookingWaitsForItsCutsceneAndIsDroppedUnderTheMenu) {
    {
        HudMatch match;
        HudMatch::Incident(4, 3, 0, 11);
        // The booking is stored in the trigger state, not queued, until a match state event
        // releases it. Decision 3 is stored as card kind 1, whose label is checked at the end of
        // this test.
        EXPECT_TRUE(HudMatch::Queued().empty());
        ASSERT_NE(Hud::GetTriggerState()->pendingBooking, nullptr);
        EXPECT_EQ(Hud::GetTriggerState()->pendingBooking->m_Kind, 1);
        HudMatch::MatchState(6);
        EXPECT_EQ(HudMatch::Queued(), std::vector<std::string>{"BookingPanel"});
        EXPECT_EQ(Hud::GetTriggerState()->pendingBooking, nullptr);
        // A second set piece shows it no more.
        HudMatch::MatchState(7);
        // The size stays 1 rather than dropping to 0 because no HUD update runs here, so the first
        // panel is still queued.
        EXPECT_EQ(HudMatch::Queued().size(), 1u);
    }
    {
        HudMatch match;
        HudMatch::Incident(4, 5, 1, 11);
        ScoreBarPanel::SetMatchState(1, true);
        HudMatch::MatchState(7);
        ScoreBarPanel::SetMatchState(1, false);
        // The menu is closed again before this second event. A booking merely postponed by the
        // menu would appear now; the empty queue shows that the first event discarded it.
        HudMatch::MatchState(7);
        EXPECT_TRUE(HudMatch::Queued().empty());
    }
    EXPECT_STREQ(BookingPanel::CardLabel(1), "yellowcard");
    EXPECT_STREQ(BookingPanel::CardLabel(2), "yellredcard");
    EXPECT_STREQ(BookingPanel::CardLabel(3), "redcard");
}

TEST(HudTriggers, QueuedPanelsPlayOneAfterAnother) {
    HudMatch match;
    HudMatch::Incident(1, 2);
    HudMatch::Incident(4, 2);
    // This is a reference to the manager's own list, not a copy. At least two entries are required
    // before indexing, since the next check reads both.
    const auto& anims = Hud::AnimManager().Animations();
    ASSERT_GE(anims.size(), 2u);
    // The second waits for the whole first.
    EXPECT_EQ(anims[1]->m_Delay, anims[0]->m_Delay + anims[0]->m_Length);
}

TEST(HudTriggers, MeterStatesFollowTheirTable) {
    struct Step {
        int from, to, result;
    };
    // Where the result equals the starting state and differs from the requested one, the change is
    // refused: {0, 3, 0} stays at 0. State 4 gives way to 0 in these rows but refuses 1 and 2.
    const Step steps[] = {
        {0, 1, 1}, {0, 2, 2}, {0, 3, 0}, {0, 4, 0}, {1, 3, 1}, {1, 2, 2}, {1, 4, 4}, {2, 3, 3},
        {2, 2, 2}, {2, 4, 4}, {3, 2, 2}, {3, 4, 4}, {3, 1, 3}, {4, 0, 0}, {4, 2, 4}, {4, 1, 4},
    };
    for (const Step& s : steps) {
        ShootingPanel meter(10, 0);
        // Reach the starting state through allowed steps.
        const int paths[5][3] = {{-1, -1, -1}, {1, -1, -1}, {2, -1, -1}, {2, 3, -1}, {1, 4, -1}};
        for (int p : paths[s.from])
            if (p >= 0) meter.SetState(p);
        ASSERT_EQ(meter.GetState(), s.from);
        // A non-zero marker makes a reset visible. Entering state 2 must clear it, even from 2
        // itself, while the refused {4, 2, 4} is left out of that check.
        meter.m_Value = 0.5f;
        meter.SetState(s.to);
        EXPECT_EQ(meter.GetState(), s.result) << s.from << " -> " << s.to;
        if (s.to == 2 && s.result == 2) {
            EXPECT_EQ(meter.m_Value, 0.0f);
        }
    }
}

TEST(HudTriggers, MeterEventsUseTheSlotsAndCloseTheEarlierMeter) {
    HudMatch match;
    PowerMeterEvent e;
    e.meter = 1;
    e.stage = 0;
    gEventManager.m_ShotPowerEvents.Send(&e);
    // Keep the use of this pointer in mind when adding checks: once the updates below have run,
    // the first meter may be deleted. After that, the test works through the second pointer and
    // the slot.
    MeterPanel* first = Hud::ShootingSlot(1);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->m_XmlName, "ShootingPanel_Right");
    EXPECT_EQ(first->GetState(), MeterPanel::kShown);
    e.stage = 2;
    gEventManager.m_ShotPowerEvents.Send(&e);
    EXPECT_EQ(first->GetState(), MeterPanel::kCharging);
    // A new press while the first still shows: the first goes, the slot
    // holds the new one and keeps it when the first is deleted.
    e.stage = 0;
    gEventManager.m_ShotPowerEvents.Send(&e);
    MeterPanel* second = Hud::ShootingSlot(1);
    EXPECT_NE(second, first);
    // Ten updates give the closing meter time to finish and be removed. Its removal must not clear
    // the slot, which by now belongs to the second meter.
    for (int i = 0; i < 10; ++i) Hud::UpdateHud();
    EXPECT_EQ(Hud::ShootingSlot(1), second);
    // The kick releases and closes it; its slot empties once it is gone.
    e.stage = 1;
    gEventManager.m_ShotPowerEvents.Send(&e);
    EXPECT_EQ(second->GetState(), MeterPanel::kClosed);
    for (int i = 0; i < 10; ++i) Hud::UpdateHud();
    EXPECT_EQ(Hud::ShootingSlot(1), nullptr);
    // A pass meter's own slot.
    e.stage = 2;
    e.meter = 0;
    // Stage 2 arrives here with no stage 0 before it for this meter, and must still leave a
    // charging meter in the slot.
    gEventManager.m_PassPowerEvents.Send(&e);
    ASSERT_NE(Hud::PassingSlot(0), nullptr);
    EXPECT_EQ(Hud::PassingSlot(0)->GetState(), MeterPanel::kCharging);
}

// A shooting meter shown, charged and held, closing after the delay.
static MeterPanel* HeldShootingMeter(int delay) {
    Hud::ShowShootingPanel(0);
    MeterPanel* meter = Hud::ShootingSlot(0);
    if (meter == nullptr) return nullptr;
    // The delay is set before the meter starts holding, so the countdown begins from the caller's
    // value. Charging comes first because a meter that is merely shown does not go straight to
    // holding.
    meter->m_DelayBeforeClose = delay;
    meter->SetState(MeterPanel::kCharging);
    meter->SetState(MeterPanel::kHolding);
    return meter;
}

TEST(HudTriggers, HeldMeterClosesAfterItsDelay) {
    HudMatch match;
    MeterPanel* meter = HeldShootingMeter(3);
    ASSERT_NE(meter, nullptr);
    // With a delay of 3, the meter still holds after three updates and closes on the fourth. The
    // panel itself outlives that change, so its state can be read before the further updates
    // remove it.
    for (int i = 0; i < 4; ++i) Hud::UpdateHud();
    EXPECT_EQ(meter->GetState(), MeterPanel::kClosed);
    for (int i = 0; i < 10; ++i) Hud::UpdateHud();
    EXPECT_EQ(Hud::ShootingSlot(0), nullptr);
}

// A cut-scene shows each of its pictures for two frames: on the second the
// panels hold still, so their animations move on at the pictures' rate.
TEST(HudTriggers, APictureHeldByACutsceneHoldsThePanelsStill) {
    HudMatch match;
    MeterPanel* meter = HeldShootingMeter(3);
    ASSERT_NE(meter, nullptr);
    Hud::UpdateHud(false);
    const std::size_t shown = Hud::PanelList().Children().size();
    EXPECT_NE(shown, 0u);
    // Twenty held frames far exceed the delay of 3, so a countdown that ran on held frames would
    // have closed the meter by now.
    for (int i = 0; i < 20; ++i) Hud::UpdateHud(true);
    EXPECT_EQ(meter->GetState(), MeterPanel::kHolding);
    // The held frames draw what the last one did.
    EXPECT_EQ(Hud::PanelList().Children().size(), shown);
    // Every other frame held: the three steps left take six frames.
    for (int i = 0; i < 4; ++i) Hud::UpdateHud(i % 2 == 1);
    // Of those four frames, i = 0 and i = 2 advance the panels. With the update before the held
    // run that makes three steps, one short of closing; the final unheld update is the fourth.
    EXPECT_EQ(meter->GetState(), MeterPanel::kHolding);
    Hud::UpdateHud(true);
    Hud::UpdateHud(false);
    EXPECT_EQ(meter->GetState(), MeterPanel::kClosed);
}

TEST(HudTriggers, PenaltyMeterFrameIsKeptInsideItsAnimation) {
    // Values from 0.10 to 0.20 spread over the frames. With 11 frames the last index is 10, so
    // 0.15, halfway along, gives 5. Values outside the range stop at the first or last frame, and
    // a count of zero gives frame 0.
    EXPECT_EQ(PenaltyShotPanel::TargetFrame(0.15f, 11), 5u);
    EXPECT_EQ(PenaltyShotPanel::TargetFrame(0.10f, 11), 0u);
    EXPECT_EQ(PenaltyShotPanel::TargetFrame(0.20f, 11), 10u);
    EXPECT_EQ(PenaltyShotPanel::TargetFrame(0.02f, 11), 0u);
    EXPECT_EQ(PenaltyShotPanel::TargetFrame(0.45f, 11), 10u);
    EXPECT_EQ(PenaltyShotPanel::TargetFrame(0.15f, 0), 0u);
}

TEST(HudTriggers, PenaltyAimShowsAtOnceAndFinishes) {
    HudMatch match;
    PenaltyMeterEvent e;
    e.kind = 0;
    e.speed = 40.0f;
    e.bandWidth = 15.0f;
    gEventManager.m_PenaltyMeterEvents.Send(&e);
    PenaltyShotPanel* panel = Hud::PenaltyShotSlot();
    ASSERT_NE(panel, nullptr);
    // The event carries hundredths: a band width of 15 becomes 0.15 and a speed of 40 becomes
    // 0.40.
    EXPECT_FLOAT_EQ(panel->m_Target, 0.15f);
    EXPECT_FLOAT_EQ(panel->m_SecondValue, 0.40f);
    panel->m_DelayBeforeClose = 2;
    e.kind = 1;
    gEventManager.m_PenaltyMeterEvents.Send(&e);
    for (int i = 0; i < 3; ++i) Hud::UpdateHud();
    // The short delay lets three updates finish the panel. Its slot is empty by then, so the
    // earlier pointer must not be used any more.
    EXPECT_EQ(Hud::PenaltyShotSlot(), nullptr);
}

TEST(HudTriggers, IconsShowOnceAndHideSafely) {
    HudMatch match;
    // Nothing occupies this slot yet, so hiding must cope with an empty one.
    Hud::HideHudIcon(Hud::kSpeakingSlot);
    NetworkStatusEvent e;
    e.code = 0;
    gEventManager.m_NetworkStatusEvents.Send(&e);
    HudIcon* icon = Hud::IconSlotOf(Hud::kConnectionErrorSlot);
    ASSERT_NE(icon, nullptr);
    gEventManager.m_NetworkStatusEvents.Send(&e);
    // Repeating the event must keep the existing icon, not replace it with another.
    EXPECT_EQ(Hud::IconSlotOf(Hud::kConnectionErrorSlot), icon);
    e.code = 5;
    gEventManager.m_NetworkStatusEvents.Send(&e);
    EXPECT_NE(Hud::IconSlotOf(Hud::kSpeakingSlot), nullptr);
    e.code = 4;
    gEventManager.m_NetworkStatusEvents.Send(&e);
    // Code 4 does two things: it removes the speaking icon that code 5 brought and shows the
    // waiting one.
    EXPECT_EQ(Hud::IconSlotOf(Hud::kSpeakingSlot), nullptr);
    EXPECT_NE(Hud::IconSlotOf(Hud::kWaitingSlot), nullptr);
    // A bubble's end while none shows does nothing; a talker makes one.
    e.code = 7;
    // 255 stands for no talker, while a value such as 2 names one and creates the bubble.
    e.value = 255;
    gEventManager.m_NetworkStatusEvents.Send(&e);
    EXPECT_EQ(Hud::IconSlotOf(Hud::kBubbleSlot), nullptr);
    e.value = 2;
    gEventManager.m_NetworkStatusEvents.Send(&e);
    EXPECT_NE(Hud::IconSlotOf(Hud::kBubbleSlot), nullptr);
    e.value = 255;
    gEventManager.m_NetworkStatusEvents.Send(&e);
    EXPECT_EQ(Hud::IconSlotOf(Hud::kBubbleSlot), nullptr);
    char name[32];
    // The name is cut at its first space. One without a space is cut after 16 characters, well
    // inside this 32-byte buffer.
    SpeechBubble::ShortName("Pat Smith", name, sizeof name);
    EXPECT_STREQ(name, "Pat");
    SpeechBubble::ShortName("abcdefghijklmnopqrstu", name, sizeof name);
    EXPECT_STREQ(name, "abcdefghijklmnop");
}

TEST(HudTriggers, InjuryMarkNeverCountsBelowNone) {
    HudMatch match;
    ScoreBarPanel bar;
    // The HUD is given the address of a local bar, so it must be cleared again before the bar goes
    // out of scope.
    Hud::SetScoreBar(&bar);
    PlayerInjuredEvent e{};
    e.m_Side = 1;
    e.m_Injured = 0;
    gEventManager.m_InjuryEvents.Send(&e);
    // Two recoveries with nobody marked would give -2 in a plain counter. The later injury then
    // has to read 1, which shows that no hidden debt was kept.
    gEventManager.m_InjuryEvents.Send(&e);
    EXPECT_EQ(bar.m_Injured[1], 0);
    e.m_Injured = 1;
    gEventManager.m_InjuryEvents.Send(&e);
    EXPECT_EQ(bar.m_Injured[1], 1);
    Hud::SetScoreBar(nullptr);
}

TEST(HudTriggers, ChanceBoundsAndStatisticPanelsOncePerMatch) {
    // The draws are random, so the bounds are tried repeatedly: 0 must fail and 100 must succeed
    // on each attempt.
    for (int i = 0; i < 50; ++i) {
        EXPECT_FALSE(Hud::HudChance(0));
        EXPECT_TRUE(Hud::HudChance(100));
    }
    HudMatch match;
    HudTriggerState& state = *Hud::GetTriggerState();
    // Fewer than two shots never show the shots panel.
    for (int i = 0; i < 40; ++i) EXPECT_FALSE(Hud::MaybeShowShotsPanel(state, 1));
    // A refused request must leave the flag clear, or the panel would count as already shown once
    // enough shots had been taken.
    EXPECT_FALSE(state.flags & HudTriggerState::kShotsShown);
}

TEST(HudTriggers, SubstitutionLayoutFollowsThePairs) {
    StaticPlayerData a, b, c, d;
    // The third outgoing player is null although a third incoming one is given, so that pair does
    // not count. The two complete pairs choose the layout whose name ends in 2.
    const StaticPlayerData* off[3] = {&a, &b, nullptr};
    const StaticPlayerData* on[3] = {&c, &d, &a};
    SubstitutionPanel1 panel(10);
    panel.SetSubstitutions(off, on);
    EXPECT_EQ(panel.m_PairCount, 2);
    EXPECT_STREQ(panel.m_XmlName, "SubstitutionPanel2");
}

TEST(HudTriggers, ScorerLinesAndTheMiddleShare) {
    gMatchAdmin.m_HomeGoals = 7;
    for (int g = 0; g < 7; ++g) gMatchAdmin.m_GoalLists[0][g] = MatchAdmin::PackGoal(9, 10 * (g + 1), 0, 0);
    gMatchAdmin.m_AwayGoals = 2;
    gMatchAdmin.m_GoalLists[1][0] = MatchAdmin::PackGoal(5, 33, 1, 0);
    gMatchAdmin.m_GoalLists[1][1] = MatchAdmin::PackGoal(6, 80, 0, 1);
    // Players unknown to the teams: the lines hold the minutes alone.
    const std::vector<UnicodeString> home = GameStatsPanel::ScorerLines(0);
    ASSERT_EQ(home.size(), 2u);
    // Seven goals by one player, at minutes 10 to 70, break after five. The first line keeps its
    // trailing comma because more minutes follow.
    EXPECT_EQ(HudTestAscii(home[0]), " 10, 20, 30, 40, 50,");
    EXPECT_EQ(HudTestAscii(home[1]), " 60, 70");
    const std::vector<UnicodeString> away = GameStatsPanel::ScorerLines(1);
    ASSERT_EQ(away.size(), 2u);
    // Each of the two away scorers gets a line, and either of the last two PackGoal arguments puts
    // a bracket after the minute. Just the start of it is matched, leaving the text inside
    // unchecked.
    EXPECT_NE(HudTestAscii(away[0]).find(" 33 ("), std::string::npos);
    EXPECT_NE(HudTestAscii(away[1]).find(" 80 ("), std::string::npos);
    gMatchAdmin.m_AwayGoals = 0;
    // The packed goals are still in the list here; the goal count alone decides how many are read.
    EXPECT_TRUE(GameStatsPanel::ScorerLines(1).empty());
    gMatchAdmin.m_HomeGoals = 0;
    for (auto& side : gMatchAdmin.m_GoalLists)
        for (std::uint32_t& goal : side) goal = 0;
    // The middle takes what the other two leave of 100, so the three shares add up: 1, 1, 1 gives
    // 100 - 33 - 33 = 34, and no play at all gives 100.
    EXPECT_EQ(GameStatsPanel::MiddleShare(0, 0, 0), 100);
    EXPECT_EQ(GameStatsPanel::MiddleShare(30, 30, 40), 40);
    EXPECT_EQ(GameStatsPanel::MiddleShare(1, 1, 1), 34);
}

TEST(HudTriggers, HalfTimeStatisticsNeverEndTheMatch) {
    // Static storage lets the lambda count without capturing anything. The separate reset below
    // matters if the test is repeated in one process, as the initialiser runs only once.
    static int requests = 0;
    requests = 0;
    GameStatsPanel::SetMenusRequest([] { ++requests; });
    {
        GameStatsPanel panel(10, true);
        panel.Setup();
        // No end-of-match state runs: the panel counts on and asks nothing.
        for (int i = 0; i < 16 * 50; ++i) panel.Update();
        panel.Close();
        // An update after closing is tried as well, since the end of the panel is another point
        // where the menus could be requested. The panel is destroyed before the callback is
        // removed.
        panel.Update();
    }
    GameStatsPanel::SetMenusRequest(nullptr);
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(Hud::GameStatsTitle() != 0, true);
}
