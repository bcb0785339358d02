// The in-game menus: the menu each type builds and how the chains link, the
// pause menu's resume and quit (and who forfeits a season match), the
// countdowns on the network frame clock and the questions' answers.
#include "foundation/Controller.h"
#include "foundation/PadDevice.h"
#include "frontend/ChallengeScreens.h"
#include "frontend/InGameMenu.h"
#include "frontend/InGameMenuLink.h"
#include "frontend/InGameMenuNotices.h"
#include "frontend/InGameMenuScreens.h"
#include "frontend/InGameMenuState.h"
#include "frontend/MenuSetup.h"
#include "frontend/PadMenu.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "gamedata/NetworkMatchLink.h"
#include "gamedata/UserProfile.h"
#include "gamedata/X5GameSettings.h"
#include "menuframework/TablePopupMenu.h"
#include "menuframework/TextEntry.h"
#include "gamedata/records/SeasonAdmin.h"
#include "menuframework/Menu.h"
#include "Network/NetworkFrameClock.h"
#include "support/DebugCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the menus asked of the match process and the network game.
struct InGameAsked {
    int play = 0, enter = 0, leave = 0, restart = 0, replayFrames = 0, replay = 0, menus = 0, frontEnd = 0, endTimeout = 0, localTimeout = 0;
    bool teamsAllowed = false, mayCallTimeout = false, connected = false;
    std::vector<int> actions;
};
InGameAsked* s_pAsked = nullptr;

const InGameMenuLink::Calls kTestInGameCalls = {
    [] { ++s_pAsked->play; },
    [] { ++s_pAsked->enter; },
    [] { ++s_pAsked->leave; },
    [] { ++s_pAsked->restart; },
    [] { return s_pAsked->replayFrames; },
    [] { ++s_pAsked->replay; },
    [] { ++s_pAsked->menus; },
    [] { ++s_pAsked->frontEnd; },
    [] { return s_pAsked->teamsAllowed; },
    nullptr,
    [] { return s_pAsked->mayCallTimeout; },
    [] { ++s_pAsked->localTimeout; },
    [] { ++s_pAsked->endTimeout; },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    [] { return s_pAsked->connected; },
};

NetworkMatchLink::Calls TestNetworkCalls() {
    NetworkMatchLink::Calls calls{};
    calls.sendMenuMessage = [](int action, int value) {
        if (value == 255) s_pAsked->actions.push_back(action);
    };
    return calls;
}
const NetworkMatchLink::Calls kTestNetworkCalls = TestNetworkCalls();

class InGameMenus : public ::testing::Test {
protected:
    void SetUp() override {
        s_pAsked = &asked;
        InGameMenuLink::Install(&kTestInGameCalls);
        NetworkMatchLink::Install(&kTestNetworkCalls);
        Menu::m_IsOutGame = false;
        gMatchData.ResetValues();
        gMatchData.m_GameMode = 1;
        gMatchData.m_NetworkGame = 0;
        for (int i = 0; i < 2; ++i) {
            pads.m_Devices[i] = &pad[i];
            pad[i].m_Type = PAD_TYPE_ANALOG;
        }
        clock = NetworkFrameClock::Create();
        clock->m_Frame = 1000;
        gPauseController = 0;
    }
    void TearDown() override {
        InGameMenuState::Destroy();
        Menu::ReleaseAll();
        NetworkFrameClock::Destroy();
        NetworkMatchLink::Install(nullptr);
        InGameMenuLink::Install(nullptr);
        s_pAsked = nullptr;
        gpSeason = nullptr;
        Menu::m_IsOutGame = true;
        PauseMenu::m_HasQuitExhibition = 0;
    }
    InGameMenuState& State() { return InGameMenuState::Instance(); }
    Menu* Root() { return gMenuSetup.GetInGameRootMenu(); }
    Menu* Current() { return Menu::CurrentMenu[0]; }
    // One frame of the in-game menus with pad 0's buttons held; the
    // network clock moves a frame.
    void Frame(std::uint16_t buttons = 0) {
        pad[0].BeginFrame();
        pad[0].m_Buttons = buttons;
        pad[0].UpdateHoldCounters();
        ++clock->m_Frame;
        InGameMenuState::Frame(pads);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    void Tap(std::uint16_t buttons) {
        Frame(buttons);
        Frame();
    }
    void Open(int type) {
        State().SetMenu(type);
        State().Enter(0);
        Frames(2);
    }

    InGameAsked asked;
    LocalPadDevice pad[2];
    ControllerTable pads;
    NetworkFrameClock* clock = nullptr;
    testsupport::DebugCapture debug;
};

TEST_F(InGameMenus, TypesWithoutAMenuOfTheirOwnOpenThePauseMenuAndTypesOneAndTwoAreKept) {
    for (int type : {9, 25, 28, 31, -1}) {
        State().SetMenu(0);
        State().SetMenu(type);
        EXPECT_EQ(State().GetType(), 1) << type;
        ASSERT_NE(Root(), nullptr) << type;
        EXPECT_TRUE(Root()->IsA(PauseMenu::m_Info.GetId())) << type;
    }
    // Asked again, the pause menu stays the one built; the network pause
    // menu replaces it and is replaced in turn.
    Menu* pause = Root();
    State().SetMenu(1);
    EXPECT_EQ(Root(), pause);
    State().SetMenu(2);
    ASSERT_NE(Root(), pause);
    EXPECT_TRUE(Root()->IsA(OnlinePauseMenu::m_Info.GetId()));
    EXPECT_EQ(static_cast<InGameMenu*>(Root())->BackgroundAlpha(), 85);
    Menu* online = Root();
    State().SetMenu(2);
    EXPECT_EQ(Root(), online);
    State().SetMenu(1);
    EXPECT_TRUE(Root()->IsA(PauseMenu::m_Info.GetId()));
    // Type 0 records that nothing is on show and installs nothing.
    pause = Root();
    State().SetMenu(0);
    EXPECT_EQ(State().GetType(), 0);
    EXPECT_EQ(Root(), pause);
    EXPECT_NE(debug.text.find("InGameMenu: set 0 blank"), std::string::npos);
}

TEST_F(InGameMenus, ChainsLinkTheirMenusWithBackLockedBehind) {
    // A time-out with team management: statistics, the team, statistics.
    asked.teamsAllowed = true;
    State().SetMenu(4);
    Menu* stats = Root();
    ASSERT_TRUE(stats->IsA(InGameStatsMenu::m_Info.GetId()));
    EXPECT_EQ(stats->m_BackMode, 1);
    Menu* teams = stats->m_pNextMenu;
    ASSERT_NE(teams, nullptr);
    EXPECT_TRUE(teams->IsA(OnlineTeamManagementMenu::m_Info.GetId()));
    EXPECT_EQ(teams->GetParent(), stats);
    EXPECT_EQ(teams->m_BackMode, 1);
    Menu* after = teams->m_pNextMenu;
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(after->IsA(InGameStatsMenu::m_Info.GetId()));
    EXPECT_EQ(after->GetParent(), teams);
    EXPECT_EQ(after->m_BackMode, 1);
    EXPECT_EQ(after->m_pNextMenu, nullptr);
    // Accept opens the team; the time-out's end closes it by itself onto
    // the statistics after it, where accept does nothing before full time
    // and Back is locked.
    State().Enter(0);
    Frames(3);
    Tap(PAD_CROSS);
    Frames(2);
    ASSERT_EQ(Current(), teams);
    asked.teamsAllowed = false;
    Frames(3);
    ASSERT_EQ(Current(), after);
    Tap(PAD_CROSS);
    Tap(PAD_TRIANGLE);
    Frames(2);
    EXPECT_EQ(Current(), after);
    EXPECT_EQ(asked.menus + asked.leave, 0);
    // Without team management the statistics stand alone, and as the root
    // of a plain statistics screen Back resumes play.
    State().SetMenu(4);
    EXPECT_EQ(Root()->m_pNextMenu, nullptr);
    State().SetMenu(3);
    State().Enter(0);
    Frames(2);
    Tap(PAD_TRIANGLE);
    EXPECT_EQ(asked.play, 1);
    EXPECT_EQ(asked.leave, 1);
    // The network pause after the time-out offer, or alone.
    asked.mayCallTimeout = true;
    State().SetMenu(5);
    ASSERT_NE(Root()->m_pNextMenu, nullptr);
    EXPECT_TRUE(Root()->m_pNextMenu->IsA(OnlinePauseMenu::m_Info.GetId()));
    asked.mayCallTimeout = false;
    State().SetMenu(5);
    EXPECT_TRUE(Root()->IsA(OnlinePauseMenu::m_Info.GetId()));
    // The waiting screen with its notice behind.
    State().SetMenu(6);
    ASSERT_TRUE(Root()->IsA(WaitingForClientsMenu::m_Info.GetId()));
    ASSERT_NE(Root()->m_pNextMenu, nullptr);
    EXPECT_EQ(Root()->m_pNextMenu->m_BackMode, 1);
}

TEST_F(InGameMenus, StartResumesFromAnyEntryAndBackOnTheRootDoesNothing) {
    Open(1);
    ASSERT_EQ(Current(), Root());
    Tap(PAD_TRIANGLE);
    EXPECT_EQ(Current(), Root());
    EXPECT_EQ(asked.leave, 0);
    // The replay entry: the replay asked for with two recorded frames,
    // refused with one.
    asked.replayFrames = 2;
    Tap(PAD_DOWN);
    ASSERT_EQ(Root()->GetSelected()->m_TitleId, PauseMenu::kReplayText);
    asked.replayFrames = 1;
    Tap(PAD_CROSS);
    EXPECT_EQ(asked.replay, 0);
    asked.replayFrames = 2;
    Tap(PAD_CROSS);
    EXPECT_EQ(asked.replay, 1);
    Tap(PAD_DOWN);
    Tap(PAD_START);
    EXPECT_EQ(asked.leave, 1);
    EXPECT_EQ(asked.play, 1);
    // The resume entry does the same; in a network match play comes back
    // through the network game.
    State().SetMenu(0);
    gMatchData.m_NetworkGame = 1;
    Open(1);
    Tap(PAD_CROSS);
    EXPECT_EQ(asked.leave, 2);
    EXPECT_EQ(asked.play, 1);
}

TEST_F(InGameMenus, QuitAsksThenLeavesAndASeasonMatchIsForfeitedByTheQuittingSide) {
    // A challenge has no restart; a friendly has both questions.
    gMatchData.m_GameMode = 4;
    State().SetMenu(1);
    EXPECT_EQ(static_cast<PauseMenu*>(Root())->RestartConfirm(), nullptr);
    State().SetMenu(0);
    gMatchData.m_GameMode = 1;
    Open(1);
    auto* pause = static_cast<PauseMenu*>(Root());
    ASSERT_NE(pause->RestartConfirm(), nullptr);
    ASSERT_NE(pause->QuitConfirm(), nullptr);
    pause->QuitConfirm()->answer = 1;
    pause->QuitConfirm()->answered = 1;
    Frame();
    EXPECT_EQ(asked.menus, 1);
    EXPECT_EQ(asked.leave, 1);
    EXPECT_EQ(PauseMenu::m_HasQuitExhibition, 1);
    EXPECT_FALSE(pause->QuitConfirm()->YesSelected());

    // A career match quit at its end is not advanced again; the quitter
    // concedes.
    State().SetMenu(0);
    gMatchData.m_GameMode = 3;
    gMatchData.m_PadTeam[0] = MatchData::PAD_TEAM_HOME;
    gMatchAdmin.ResetMatchRecord();
    gMatchAdmin.m_Period = 8;
    Open(1);
    pause = static_cast<PauseMenu*>(Root());
    EXPECT_EQ(pause->RestartConfirm(), nullptr);
    pause->QuitConfirm()->answer = 1;
    pause->QuitConfirm()->answered = 1;
    Frame();
    EXPECT_EQ(gMatchAdmin.m_Period, 8);
    EXPECT_GT(gMatchAdmin.m_AwayGoals, gMatchAdmin.m_HomeGoals);
    EXPECT_EQ(asked.menus, 2);

    // Who quits a season match: the pad's side, and a centred or unknown
    // controller the side a person manages (home when both are).
    SeasonAdmin season;
    gpSeason = &season;
    gMatchAdmin.m_HomeTeamId = 10;
    gMatchAdmin.m_AwayTeamId = 20;
    struct Case {
        int team;
        int controller;
        std::vector<std::uint16_t> humans;
        int side;
    };
    const Case cases[] = {
        {MatchData::PAD_TEAM_HOME, 0, {20}, 0}, {MatchData::PAD_TEAM_AWAY, 0, {10}, 1},
        {MatchData::PAD_TEAM_NONE, 0, {20}, 1}, {MatchData::PAD_TEAM_NONE, 0, {10, 20}, 0},
        {MatchData::PAD_TEAM_AWAY, 8, {20}, 1}, {MatchData::PAD_TEAM_AWAY, 9, {10}, 0},
    };
    for (const Case& c : cases) {
        gMatchData.m_PadTeam[0] = c.team;
        season.SetHumanTeams(TeamIdSet(c.humans.begin(), c.humans.end()));
        EXPECT_EQ(PauseMenu::QuitSide(c.controller), c.side) << c.team << " " << c.controller;
    }
}

TEST_F(InGameMenus, ACountdownShowsItsSecondsAndLeavesOnItsFirstFrameAtZeroUnlessAMenuIsStacked) {
    UnicodeString twice;
    twice.Append("%time and %time");
    UnicodeString expected;
    expected.Append("4 and %time");
    EXPECT_TRUE(InGameMessageWithTime(twice, 4) == expected);

    Open(7);
    auto* box = static_cast<CountdownTextBoxMenu*>(Root());
    const int start = clock->m_Frame - 2;
    std::vector<int> shown;
    while (asked.leave == 0 && clock->m_Frame - start < 400) {
        if (shown.empty() || shown.back() != box->SecondsLeft()) shown.push_back(box->SecondsLeft());
        Frame();
    }
    // The box never shows 0: the frame that computes it leaves.
    EXPECT_EQ(shown, (std::vector<int>{5, 4, 3, 2, 1}));
    EXPECT_EQ(asked.leave, 1);
    EXPECT_EQ(clock->m_Frame - start, 250);

    // The notice behind the waiting screen stands over it: when its time
    // is up it stays until the network game moves on.
    State().SetMenu(6);
    State().Enter(0);
    Frames(2);
    State().AdvanceWaitingScreen();
    Frames(3);
    ASSERT_NE(Current(), Root());
    ASSERT_EQ(Current(), Root()->m_pNextMenu);
    clock->m_Frame += 11 * 50;
    Frames(3);
    EXPECT_EQ(asked.leave, 1);
    EXPECT_EQ(Current(), Root()->m_pNextMenu);
}

TEST_F(InGameMenus, UnansweredQuestionsCountDownToNoAndTheAnswersSendTheirActions) {
    struct Case {
        int type;
        bool yes;
        int action;
    };
    const Case cases[] = {{15, false, 12}, {16, true, 7}, {19, true, 5}, {20, false, 12}, {15, true, 3}};
    for (const Case& c : cases) {
        asked.actions.clear();
        State().SetMenu(0);
        Open(c.type);
        auto* question = static_cast<InGameQuestionMenu*>(Root())->Question();
        ASSERT_NE(question, nullptr) << c.type;
        ASSERT_EQ(Current(), question) << c.type;
        if (c.yes) {
            Tap(PAD_RIGHT);  // to Yes
            Tap(PAD_CROSS);
        } else {
            // Nobody answers: after 15 seconds the answer stands at No.
            clock->m_Frame += 15 * 50;
            Frame();
        }
        Frames(4);
        EXPECT_EQ(asked.actions, std::vector<int>{c.action}) << c.type;
    }
}

TEST_F(InGameMenus, TheRestartNoticeRestartsTheMatchAndLeavesNoMenuOnShow) {
    Open(10);
    auto* question = static_cast<InGameQuestionMenu*>(Root())->Question();
    ASSERT_EQ(Current(), question);
    Tap(PAD_RIGHT);
    Tap(PAD_CROSS);
    Frames(4);
    EXPECT_EQ(asked.restart, 1);
    EXPECT_EQ(State().GetType(), 0);
    EXPECT_EQ(asked.menus, 0);
    // No leaves for the front end.
    State().SetMenu(10);
    State().Enter(0);
    Frames(2);
    Tap(PAD_CROSS);
    Frames(4);
    EXPECT_EQ(asked.menus, 1);
}

TEST_F(InGameMenus, AnAbandonedMatchGoesBackToTheFrontEndWithTheLobbyToldOnlyWhenConnected) {
    Open(26);
    clock->m_Frame += 10 * 50;
    Frames(2);
    EXPECT_EQ(asked.frontEnd, 1);
    Frames(5);
    EXPECT_EQ(asked.frontEnd, 1);  // once
}

}  // namespace

namespace {

// The challenge's result: the name entry in front while the score enters the
// table, the result stored once however often its screen opens again, the
// high scores listing it, and quit asking for the front end.
TEST_F(InGameMenus, TheChallengeResultEntersTheTableOnceAndListsIt) {
    X5GameSettings::m_UserProfile.ClearHighScores();
    gMatchAdmin.m_HomeGoals = 1;
    gMatchAdmin.m_AwayGoals = 2;
    State().SetMenu(12);
    EXPECT_EQ(State().GetType(), 12);
    auto* entry = dynamic_cast<TextEntryMenu*>(Root());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_BackMode, 1);
    auto* result = dynamic_cast<X5ChallengeResultMenu*>(entry->m_pNextMenu);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetParent(), entry);
    State().Enter(0);
    Frames(3);
    const char* typed = "Robin O'Neill";  // longer than the ten a name holds
    for (const char* c = typed; *c != 0; ++c) entry->AddChar(static_cast<unsigned short>(*c));
    entry->Finish();
    Frames(30);
    ASSERT_EQ(Current(), result);
    // The name entry under the result is not drawn with it.
    EXPECT_FALSE(Menu::IsOnDisplay(0, entry));
    EXPECT_TRUE(Menu::IsOnDisplay(0, result));
    const UserProfile& profile = X5GameSettings::m_UserProfile;
    ASSERT_EQ(profile.GetNumHighScores(), 1);
    EXPECT_STREQ(profile.GetHighScore(0).m_Name, "Robin O'Ne");
    EXPECT_EQ(profile.GetHighScore(0).m_ScoreByte0, 2);  // the second team's goals first
    EXPECT_EQ(profile.GetHighScore(0).m_ScoreByte1, 1);
    // Text 616 without a "!" leaves the congratulation empty.
    if (GetText(616).GetLength() > 0) {
        UnicodeString bang;
        bang.Append("!");
        unsigned short at = 0;
        if (!GetText(616).Find(bang, at)) {
            EXPECT_EQ(result->WellPlayed()->m_Text.GetLength(), 0);
        }
    }
    // With no sound driver there is no answer: the boxes stay empty.
    EXPECT_FALSE(result->IsShown());
    EXPECT_EQ(result->PasswordCharacters()->Count(), 0);
    // Built by hand, the twelve characters stand at the template's place
    // when the layout gives no spacing.
    result->ShowPassword();
    ASSERT_EQ(result->PasswordCharacters()->Count(), 12);
    for (MenuGraphic* c : result->PasswordCharacters()->Children())
        EXPECT_EQ(c->m_Position.x, result->PasswordCharacters()->First()->m_Position.x);
    // The high scores, and back: the table lists the one entry, and the
    // result is not stored again.
    MenuItem* scores = result->FirstItem()->m_pNext;
    ASSERT_NE(scores, nullptr);
    Tap(PAD_DOWN);
    ASSERT_EQ(result->GetSelected(), scores);
    Tap(PAD_CROSS);
    Frames(30);
    auto* table = dynamic_cast<ChallengeHighScoreMenu*>(Current());
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->Table(), nullptr);
    EXPECT_EQ(table->Table()->GetNumRows(), 1);
    EXPECT_NE(debug.text.find("challenge: high score 1 Robin O'Ne 2 - 1 0"), std::string::npos) << debug.text;
    Tap(PAD_TRIANGLE);
    Frames(30);
    ASSERT_EQ(Current(), result);
    EXPECT_EQ(profile.GetNumHighScores(), 1);
    // Quit goes to the front end.
    Tap(PAD_DOWN);
    Tap(PAD_CROSS);
    Frames(2);
    EXPECT_EQ(asked.menus, 1);
    X5GameSettings::m_UserProfile.SetDefaults();
}

TEST_F(InGameMenus, AnEmptyHighScoreTableShowsOnlyTheHeadingsAndAFullOneSkipsTheName) {
    X5GameSettings::m_UserProfile.ClearHighScores();
    ChallengeHighScoreMenu* alone = nullptr;
    {
        auto* menu = new ChallengeHighScoreMenu(0, 609, &gMenuSetup.GetItemControl(), &TrueFunc, "ChallengeHighScoreMenu");
        gMenuSetup.SetInGameRootMenu(menu);
        alone = menu;
    }
    ASSERT_NE(alone->Table(), nullptr);
    EXPECT_EQ(alone->Table()->GetNumRows(), 0);
    // Ten better scores: the result comes without the name entry.
    HighScoreEntry better{};
    better.m_Score = 5000;
    for (int i = 0; i < UserProfile::kHighScores; ++i) X5GameSettings::m_UserProfile.InsertHighScore(better);
    State().SetMenu(12);
    EXPECT_NE(dynamic_cast<X5ChallengeResultMenu*>(Root()), nullptr);
    // Continue plays the challenge again from its kick-off.
    State().Enter(0);
    Frames(30);
    Tap(PAD_CROSS);
    Frames(2);
    EXPECT_EQ(asked.restart, 1);
    // The restart leaves the menu; the screen does not leave it again.
    EXPECT_EQ(asked.leave, 0);
    EXPECT_EQ(asked.menus, 0);
    X5GameSettings::m_UserProfile.SetDefaults();
}

}  // namespace
