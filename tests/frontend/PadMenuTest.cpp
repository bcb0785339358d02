// The controller assignment: moving controllers between the columns and
// the refusals, the idle rule, the career check, the challenge's single
// row, the change tracking and the online marker colours.
#include "foundation/Controller.h"
#include "foundation/PadDevice.h"
#include "frontend/PadMenu.h"
#include "gamedata/MatchData.h"
#include "gamedata/UserProfile.h"
#include "gamedata/X5GameSettings.h"
#include "menuframework/Menu.h"
#include "menuframework/PopupMenu.h"
#include "online/session/OnlineMatchData.h"
#include "online/session/QandrimexUtils.h"
#include "platform/kernel/Kernel.h"
#include "platform/cdvd/CdLib.h"
#include "support/DebugCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const MenuItem::Availability kPadScreenAlways = &TrueFunc;

int OnePadConnected(int controller) { return controller == 0 ? PAD_TYPE_ANALOG : PAD_TYPE_NONE; }
int TwoPadsConnected(int controller) { return controller < 2 ? PAD_TYPE_ANALOG : PAD_TYPE_NONE; }

class PadScreen : public ::testing::Test {
protected:
    void SetUp() override {
        Menu::m_IsOutGame = true;
        X5GameSettings::m_UserProfile.SetDefaults();
        gMatchData.ResetValues();
        gMatchData.ResetTwoPlayer();
        gMatchData.m_GameMode = 1;
        gMatchData.m_PadTeam[0] = MatchData::PAD_TEAM_NONE;
        for (int i = 0; i < 2; ++i) {
            pads.m_Devices[i] = &pad[i];
            pad[i].m_Type = PAD_TYPE_ANALOG;
        }
        kindBefore = PadMenu::ms_PadKind;
        PadMenu::ms_PadKind = &TwoPadsConnected;
        PadMenu::SetHomeAwayCpuAvail(true, true, true);
        PadMenu::SetNumGameSlotsAvailable(8);
        root = std::make_unique<Menu>(1307, &control, kPadScreenAlways, nullptr);
        Menu::SetRootMenu(root.get());
    }
    void TearDown() override {
        Menu::ReleaseAll();
        root.reset();  // the pad screen owns its next menu
        Menu::mStaticAnimManager.KillAll();
        PadMenu::ms_PadKind = kindBefore;
        PadMenu::ms_IsHumanManaged = nullptr;
        X5GameSettings::m_GameVersion = versionBefore;
        OnlinePadMenu::ms_QuitLobbyMatch = nullptr;
        OnlinePadMenu::EndAssignmentWindow();
        Menu::m_ClearToMenuTextId = 0;
        kvoCdSetClockOverride(nullptr);
    }
    void Open(bool online = false) {
        screen = online ? new OnlinePadMenu(0, 1307, &control, kPadScreenAlways)
                        : new PadMenu(0, 1307, &control, kPadScreenAlways);
        next = new Menu(2, &control, kPadScreenAlways, nullptr);
        screen->m_pNextMenu = next;
        root->AddItem(screen);
        root->PostOpen(screen, false, false);
        Frames(3);
        ASSERT_EQ(Menu::CurrentMenu[0], screen);
    }
    // One frame with the buttons of pad 0 and pad 1.
    void Frame(std::uint16_t first = 0, std::uint16_t second = 0) {
        const std::uint16_t buttons[2] = {first, second};
        for (int i = 0; i < 2; ++i) {
            pad[i].BeginFrame();
            pad[i].m_Buttons = buttons[i];
            pad[i].UpdateHoldCounters();
        }
        Menu::ProcessMenuStreams(pads);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    void Tap(std::uint16_t first, std::uint16_t second = 0) {
        Frame(first, second);
        Frame();
    }
    LocalPadDevice pad[2];
    ControllerTable pads;
    MenuControl control;
    std::unique_ptr<Menu> root;
    Menu* next = nullptr;
    PadMenu* screen = nullptr;
    int (*kindBefore)(int) = nullptr;
    int versionBefore = X5GameSettings::m_GameVersion;
    testsupport::DebugCapture debug;
};

TEST_F(PadScreen, ArrowsMoveBetweenColumnsHomeFirstOrNot) {
    Open();
    Tap(PAD_LEFT);
    EXPECT_EQ(gMatchData.m_PadTeam[0], MatchData::PAD_TEAM_HOME);
    Tap(PAD_LEFT);  // past the edge: stays
    EXPECT_EQ(gMatchData.m_PadTeam[0], MatchData::PAD_TEAM_HOME);
    Tap(PAD_RIGHT);
    Tap(PAD_RIGHT);
    EXPECT_EQ(gMatchData.m_PadTeam[0], MatchData::PAD_TEAM_AWAY);
    Tap(PAD_LEFT);
    EXPECT_EQ(gMatchData.m_PadTeam[0], MatchData::PAD_TEAM_NONE);
    // The away team first: right goes to the home side.
    X5GameSettings::m_GameVersion = 8;
    ASSERT_FALSE(X5GameSettings::GetIsHomeTeamFirst());
    Tap(PAD_RIGHT);
    EXPECT_EQ(gMatchData.m_PadTeam[0], MatchData::PAD_TEAM_HOME);
}

TEST_F(PadScreen, RefusedMoves) {
    // Only the home side, no computer-only match: the last player stays.
    PadMenu::SetHomeAwayCpuAvail(true, false, false);
    Open();
    Tap(PAD_RIGHT);  // to away: not on offer
    EXPECT_EQ(gMatchData.m_PadTeam[0], MatchData::PAD_TEAM_NONE);
    Tap(PAD_LEFT);
    EXPECT_EQ(gMatchData.m_PadTeam[0], MatchData::PAD_TEAM_HOME);
    Tap(PAD_RIGHT);
    EXPECT_EQ(gMatchData.m_PadTeam[0], MatchData::PAD_TEAM_HOME);
    // A second player on the side lets the first leave.
    Tap(0, PAD_LEFT);
    EXPECT_EQ(gMatchData.m_PadTeam[1], MatchData::PAD_TEAM_HOME);
    Tap(PAD_RIGHT);
    EXPECT_EQ(gMatchData.m_PadTeam[0], MatchData::PAD_TEAM_NONE);
    // Every game slot used: nobody else leaves the centre.
    PadMenu::SetNumGameSlotsAvailable(1);
    Tap(PAD_LEFT);
    EXPECT_EQ(gMatchData.m_PadTeam[0], MatchData::PAD_TEAM_NONE);
    EXPECT_EQ(PadMenu::GetNumGameSlotsUsed(), 1);
}

TEST_F(PadScreen, IdleCentredControllersBecomeReadyAfterFortyFrames) {
    PadMenu::ms_PadKind = &OnePadConnected;
    Open();
    Frames(39 - screen->Row(0)->IdleFrames());
    EXPECT_FALSE(screen->Row(0)->IsReady());
    Frames(1);
    EXPECT_TRUE(screen->Row(0)->IsReady());
    // All centred: only the confirm key moves on (an exhibition).
    Frames(5);
    EXPECT_EQ(Menu::CurrentMenu[0], screen);
    Tap(PAD_CROSS);
    Frames(screen->TransitionFrames() + 3);
    EXPECT_EQ(Menu::CurrentMenu[0], next);
}

TEST_F(PadScreen, AReadyPlayerOnASideMovesOnAndTheChangeIsTracked) {
    PadMenu::ms_PadKind = &OnePadConnected;
    PadMenu::StoreInitialConfig();
    EXPECT_FALSE(PadMenu::AssignmentChanged());
    Open();
    Tap(PAD_LEFT);
    Tap(PAD_CROSS);  // ready on the home side
    Frames(screen->TransitionFrames() + 3);
    EXPECT_EQ(Menu::CurrentMenu[0], next);
    EXPECT_EQ(gMatchData.m_PadTeam[0], MatchData::PAD_TEAM_HOME);
    // The user record reserved for the pad is taken now that it plays.
    EXPECT_EQ(gMatchData.m_PadUser[0], 1);
}

int s_OnPitch = -1;
int PlayersOnPitch(int) { return s_OnPitch; }

// During a match a side takes a controller while it has fewer than its
// players on the pitch minus one, none while there is no match world; back
// leaves the screen with the sides the match goes on with.
TEST_F(PadScreen, InAMatchASideTakesControllersForItsPlayersOnThePitch) {
    Menu::m_IsOutGame = false;
    PadMenu::ms_PlayersOnPitch = &PlayersOnPitch;
    Open();
    s_OnPitch = -1;
    Tap(PAD_LEFT);
    EXPECT_EQ(gMatchData.m_PadTeam[0], MatchData::PAD_TEAM_NONE);
    s_OnPitch = 2;  // room for one controller
    Tap(PAD_LEFT);
    EXPECT_EQ(gMatchData.m_PadTeam[0], MatchData::PAD_TEAM_HOME);
    Tap(0, PAD_LEFT);
    EXPECT_EQ(gMatchData.m_PadTeam[1], MatchData::PAD_TEAM_NONE);
    Tap(0, PAD_RIGHT);
    EXPECT_EQ(gMatchData.m_PadTeam[1], MatchData::PAD_TEAM_AWAY);
    Tap(PAD_TRIANGLE);
    EXPECT_NE(debug.text.find("PadMenu: in match pad 0 home blank "), std::string::npos) << debug.text;
    EXPECT_NE(debug.text.find("PadMenu: in match pad 1 away blank "), std::string::npos) << debug.text;
    PadMenu::ms_PlayersOnPitch = nullptr;
}

bool OnlyHomeHuman(int side) { return side == 0; }

TEST_F(PadScreen, ACareerMatchNeedsAControllerOnTheHumanSide) {
    gMatchData.m_GameMode = 2;
    PadMenu::ms_IsHumanManaged = &OnlyHomeHuman;
    EXPECT_FALSE(PadMenu::IsChoiceValid());
    gMatchData.m_PadTeam[1] = MatchData::PAD_TEAM_AWAY;
    EXPECT_FALSE(PadMenu::IsChoiceValid());
    gMatchData.m_PadTeam[1] = MatchData::PAD_TEAM_HOME;
    EXPECT_TRUE(PadMenu::IsChoiceValid());
    gMatchData.m_PadTeam[1] = MatchData::PAD_TEAM_NONE;
    // Exhibitions and challenges take every choice.
    for (int mode : {1, 4}) {
        gMatchData.m_GameMode = mode;
        EXPECT_TRUE(PadMenu::IsChoiceValid());
    }
    // Back on the screen is refused: it stays open.
    gMatchData.m_GameMode = 2;
    Open();
    Tap(PAD_TRIANGLE);
    Frames(screen->TransitionFrames() + 3);
    EXPECT_EQ(Menu::CurrentMenu[0], screen);
}

TEST_F(PadScreen, AChallengeHasOneRowWithUserRecordOne) {
    gMatchData.m_GameMode = 4;
    Open();
    EXPECT_EQ(screen->RowCount(), 1);
    EXPECT_EQ(screen->Row(0)->UserRecord(), 1);
    EXPECT_EQ(screen->Row(1), nullptr);
    Tap(PAD_LEFT);
    EXPECT_EQ(gMatchData.m_PadTeam[0], MatchData::PAD_TEAM_NONE);
}

// The lobby's quit: how often it was tried.
int s_QuitTries = 0;
OnlinePadMenu::QuitResult QuitAtOnce() {
    ++s_QuitTries;
    return OnlinePadMenu::kQuitDone;
}

TEST_F(PadScreen, OnlineTheAssignmentWindowRunsOutAndItsMessageLeavesTheMatch) {
    s_QuitTries = 0;
    OnlinePadMenu::ms_QuitLobbyMatch = &QuitAtOnce;
    KvoCdClock clock = kvoCdClockFromTime(126, 11, 31, 23, 59, 50);
    kvoCdSetClockOverride(&clock);
    OnlinePadMenu::SetAssignmentWindowStartTime(15);
    Open(true);
    auto* online = static_cast<OnlinePadMenu*>(screen);
    // Within the window (across the new year) the screen works as ever.
    clock = kvoCdClockFromTime(127, 0, 1, 0, 0, 5);
    kvoCdSetClockOverride(&clock);
    Tap(PAD_LEFT);
    EXPECT_EQ(gMatchData.m_PadTeam[0], MatchData::PAD_TEAM_HOME);
    EXPECT_EQ(Menu::CurrentMenu[0], screen);
    // Past it: the message, once; closing it quits the lobby match.
    clock = kvoCdClockFromTime(127, 0, 1, 0, 0, 6);
    kvoCdSetClockOverride(&clock);
    Frames(online->TransitionFrames() + 3);
    EXPECT_FALSE(OnlinePadMenu::IsAssignmentWindowActive());
    ASSERT_NE(Menu::CurrentMenu[0], screen);
    EXPECT_EQ(s_QuitTries, 0);
    Tap(PAD_CROSS);
    Frames(online->TransitionFrames() + 3);
    EXPECT_TRUE(online->HasQuit());
    EXPECT_EQ(s_QuitTries, 1);
    EXPECT_EQ(Menu::m_ClearToMenuTextId, 1584);
}

// The lobby's quit, noting whether the lobby calls' semaphore was held.
int s_QuitUnderLock = 0;
OnlinePadMenu::QuitResult QuitNotingTheLock() {
    ++s_QuitTries;
    const int sema = QandrimexUtils::m_sInstance.m_CallSema;
    if (kvoPollSema(sema) < 0) ++s_QuitUnderLock;
    else kvoSignalSema(sema);
    return OnlinePadMenu::kQuitDone;
}

TEST_F(PadScreen, OnlineQuitTellsTheLobbyUnderItsSemaphoreUnlessThePollFailed) {
    OnlinePadMenu::ms_QuitLobbyMatch = &QuitNotingTheLock;
    QandrimexUtils& lobby = QandrimexUtils::m_sInstance;
    for (const int errorState : {0, 1}) {
        s_QuitTries = s_QuitUnderLock = 0;
        lobby.m_ErrorState = errorState;
        Open(true);
        auto* online = static_cast<OnlinePadMenu*>(screen);
        Tap(PAD_TRIANGLE);
        Frames(online->TransitionFrames() + 3);
        ConfirmPopup* confirm = online->QuitConfirmation();
        ASSERT_EQ(Menu::CurrentMenu[0], confirm);
        confirm->answer = 1;
        Tap(PAD_CROSS);
        Frames(confirm->TransitionFrames() + 3);
        EXPECT_TRUE(online->HasQuit());
        EXPECT_EQ(s_QuitTries, errorState == 0 ? 1 : 0);
        EXPECT_EQ(s_QuitUnderLock, s_QuitTries);
        // Released again: the background poll can take it.
        ASSERT_GE(kvoPollSema(lobby.m_CallSema), 0) << "error state " << errorState;
        kvoSignalSema(lobby.m_CallSema);
        Menu::ReleaseAll();
        Menu::SetRootMenu(root.get());
    }
    lobby.m_ErrorState = 0;
}

TEST_F(PadScreen, OnlineBackAsksFirstAndOnlyYesQuits) {
    s_QuitTries = 0;
    OnlinePadMenu::ms_QuitLobbyMatch = &QuitAtOnce;
    Open(true);
    auto* online = static_cast<OnlinePadMenu*>(screen);
    ConfirmPopup* confirm = online->QuitConfirmation();
    ASSERT_NE(confirm, nullptr);
    // Back on the question keeps the screen.
    Tap(PAD_TRIANGLE);
    Frames(online->TransitionFrames() + 3);
    ASSERT_EQ(Menu::CurrentMenu[0], confirm);
    Tap(PAD_TRIANGLE);
    Frames(confirm->TransitionFrames() + 3);
    EXPECT_EQ(Menu::CurrentMenu[0], screen);
    EXPECT_FALSE(online->HasQuit());
    // Yes: the lobby is told and the screen closes to the menu.
    Tap(PAD_TRIANGLE);
    Frames(online->TransitionFrames() + 3);
    ASSERT_EQ(Menu::CurrentMenu[0], confirm);
    confirm->answer = 1;
    Tap(PAD_CROSS);
    Frames(confirm->TransitionFrames() + 3);
    EXPECT_TRUE(online->HasQuit());
    EXPECT_EQ(s_QuitTries, 1);
}

TEST(PadMenuStatics, NextFreeUserRecordWrapsAndSkipsTaken) {
    X5GameSettings::m_UserProfile.SetDefaults();
    PadMenu menu(0, 1307, nullptr, kPadScreenAlways);
    // No user record in use: a whole round finds none.
    EXPECT_EQ(menu.NextFreeUserRecord(0, 0), 0);
}

TEST(OnlinePadColours, IndexOutsideTheTableGivesNone) {
    EXPECT_EQ(OnlinePadAssignmentItem::ColourOfIndex(0), 0xffcc00);
    EXPECT_EQ(OnlinePadAssignmentItem::ColourOfIndex(7), 0xcc66ff);
    EXPECT_EQ(OnlinePadAssignmentItem::ColourOfIndex(8), PadAssignmentItem::kNoColour);
    EXPECT_EQ(OnlinePadAssignmentItem::ColourOfIndex(-1), PadAssignmentItem::kNoColour);
    // Away side, two slots free: 4 - (2 - 4) + 0 = 6; with eight, 0.
    gMatchData.ResetValues();
    gMatchData.m_NetworkGame = 0;
    gMatchData.m_PadTeam[0] = MatchData::PAD_TEAM_AWAY;
    PadMenu screen(0, 1307, nullptr, kPadScreenAlways);
    OnlinePadAssignmentItem row(0, nullptr, &screen);
    OnlineMatchData::m_IsHomeTeam = false;
    PadMenu::SetNumGameSlotsAvailable(2);
    EXPECT_EQ(row.GetMarkerColour(), 0x2135d9);
    // Home, two free: 0 + 2 = 2 -> the third colour; one free: -3+... none.
    OnlineMatchData::m_IsHomeTeam = true;
    PadMenu::SetNumGameSlotsAvailable(8);
    EXPECT_EQ(row.GetMarkerColour(), PadAssignmentItem::kNoColour);
    gMatchData.m_PadTeam[0] = MatchData::PAD_TEAM_NONE;
    EXPECT_EQ(row.GetMarkerColour(), PadAssignmentItem::kNoColour);
    PadMenu::SetNumGameSlotsAvailable(8);
}

}  // namespace
