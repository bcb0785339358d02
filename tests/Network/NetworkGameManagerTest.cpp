// The network game's manager: what a failure of each class shows and
// whether the console leaves, a role taken twice, and the statistics update
// that carries the score line to the clients.
#include "Network/BitStream.h"
#include "Network/GameplayStatsSync.h"
#include "Network/NetErrorQueue.h"
#include "Network/NetMessageManager.h"
#include "Network/NetworkGame.h"
#include "Network/NetworkGameHost.h"
#include "Network/OnlineMatchMessages.h"
#include "Network/VoiceChat.h"
#include "foundation/EventManager.h"
#include "foundation/StorableHandlerMaker.h"
#include "match/MatchFlowEvents.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> g_menus;

NetErrorRecord Error(int errorClass, int code)
{
    NetErrorRecord record{};
    record.m_Class = errorClass;
    record.m_Code = code;
    return record;
}

const NetworkGameHost::Calls kHost = {
    [] { return 0; }, [] {}, [](int type) { g_menus.push_back(type); }, [](const UnicodeString&) {}, [] {},
    [] { return 0; },
    nullptr,
};

struct ManagerTest : ::testing::Test {
    NetworkGame::Manager* manager = nullptr;
    void SetUp() override
    {
        g_menus.clear();
        NetworkGameHost::Install(&kHost);
        manager = NetworkGame::Manager::Create();
    }
    void TearDown() override
    {
        NetworkGame::Manager::Destroy();
        NetworkGameHost::Install(nullptr);
        gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] = 1;
        gMatchData.m_NetworkFlags[MatchData::NETWORK_RUNS_LOGIC] = 1;
    }
};

TEST_F(ManagerTest, ErrorClassesChooseMenuErrorStateAndLeaving)
{
    struct Case {
        int errorClass;
        int state;
        int menu;
        int errorState;
        int running;
    } cases[] = {
        {0, 8, 26, 0, 0}, {1, 5, 27, 1, 0}, {2, 5, 27, 1, 0}, {3, 6, 28, 0, 0},
        {4, 7, 29, 1, 0}, {5, 4, 29, 0, 1},  // the session stays in use while another takes over
        {7, 9, 30, 1, 0}, {12, 8, 26, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errorClass);
        manager = NetworkGame::Manager::Create();
        g_menus.clear();
        manager->HandleNetworkError(Error(c.errorClass, 100));
        EXPECT_EQ(manager->m_State, c.state);
        ASSERT_EQ(g_menus.size(), 1u);
        EXPECT_EQ(g_menus[0], c.menu);
        EXPECT_EQ(manager->m_ErrorState, c.errorState);
        EXPECT_EQ(manager->m_Running, c.running);
    }
    EXPECT_EQ(NetworkGame::Manager::MenuOfState(4, true), 27);
    EXPECT_EQ(NetworkGame::Manager::MenuOfState(7, true), 27);
}

TEST_F(ManagerTest, ALaterFailureShowsItsMenuOnlyWhileNoNetworkScreenIsUp)
{
    manager->HandleNetworkError(Error(3, 101));
    manager->HandleNetworkError(Error(1, 102));
    EXPECT_EQ(g_menus, (std::vector<int>{28, 27}));
    // The error state is set now: further records are ignored.
    manager->HandleNetworkError(Error(0, 103));
    EXPECT_EQ(g_menus.size(), 2u);
}

TEST_F(ManagerTest, BecomingTheServerTwiceChangesNothingMore)
{
    gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] = 0;
    gMatchData.m_NetworkFlags[MatchData::NETWORK_RUNS_LOGIC] = 0;
    manager->m_State = NetworkGame::Manager::kStateWaitingForRole;
    manager->BecomeServer();
    EXPECT_EQ(manager->m_State, NetworkGame::Manager::kStateRoleSwitched);
    EXPECT_EQ(gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER], 1);
    EXPECT_EQ(gMatchData.m_NetworkFlags[MatchData::NETWORK_RUNS_LOGIC], 1);
    EXPECT_TRUE(g_menus.empty());  // the role was open: no notice
    EXPECT_EQ(manager->m_IntroCutsceneStarted, 0);
    manager->m_State = 0;
    manager->m_RoleChangePending = 1;
    manager->BecomeServer();
    EXPECT_EQ(manager->m_State, 0);
    EXPECT_TRUE(g_menus.empty());

    // A client whose server went during play shows the notice; the error
    // state stays clear, so later failures still show their screens.
    gMatchData.m_NetworkGame = 1;
    manager->BecomeClient();
    gMatchData.m_NetworkGame = 0;
    EXPECT_EQ(gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER], 0);
    EXPECT_EQ(gMatchData.m_NetworkFlags[MatchData::NETWORK_RUNS_LOGIC], 0);
    EXPECT_EQ(g_menus, (std::vector<int>{29}));
    EXPECT_EQ(manager->m_ErrorState, 0);
    EXPECT_EQ(manager->m_RoleChanges, 1);
    EXPECT_TRUE(manager->TakePendingRestart());
    // Its server goes too (the failure comes first), and it takes over during
    // play: the notice again, play goes on and restarts here.
    manager->HandleNetworkError(Error(5, 100));
    manager->BecomeServer();
    EXPECT_EQ(g_menus, (std::vector<int>{29, 29, 29}));
    EXPECT_EQ(manager->m_ErrorState, 0);
    EXPECT_EQ(manager->m_StartFlag, 1);
    EXPECT_EQ(manager->m_RoleChanges, 2);
    EXPECT_TRUE(manager->TakePendingRestart());
    EXPECT_FALSE(manager->TakePendingRestart());
}

// The score line from the serving console's figures to a client's.
// The link's watch: when the stall indicator and the quality icon show.
TEST(ConnectionStatus, ABadRatingOrSixtyCarriedFramesStall)
{
    struct Case {
        int rating;
        bool client;
        int carried;
        bool stalled;
        int icon;
    } cases[] = {
        {0, true, 60, true, 1},   {0, true, 59, false, -1}, {1, true, 59, false, 0}, {2, false, 0, true, 1},
        {0, false, 60, false, -1},  // the serving console carries nothing on
    };
    for (const Case& c : cases) {
        int icon = 99;
        EXPECT_EQ(NetworkGame::Manager::IsStalled(c.rating, c.client, c.carried, &icon), c.stalled) << c.rating << c.carried;
        EXPECT_EQ(icon, c.icon) << c.rating << " " << c.carried;
    }
}

// The panels hear of the stall, the talker and this console's voice state
// once for each change.
TEST_F(ManagerTest, TheNetworkIconsHearEachChangeOnce)
{
    static std::vector<std::pair<int, int>> heard;
    heard.clear();
    StorableHandler listener;
    StorableHandlerMaker::ConstructFunctionHandler(listener, [](const void* e) {
        const auto* status = static_cast<const NetworkStatusEvent*>(e);
        heard.emplace_back(status->code, status->value);
    });
    HandlerList::Add(gEventManager.m_NetworkStatusEvents, listener);
    manager->SetStallIndicator(1);
    manager->SetStallIndicator(1);
    manager->SetStallIndicator(0);
    VoiceTalkState& talk = VoiceControlMessage::ms_Talk;
    talk.Reset();
    VoiceChat::Get().m_Device = 0;  // a headset is open
    // Without a session this console's id is 0: client 3 talks, then this
    // console waits for its turn, then talks (its own talk shows no talker).
    talk.m_Ids[0] = 0;
    talk.m_Ids[1] = 3;
    talk.m_Count = 2;
    talk.m_Talker = 3;
    talk.m_States[0] = 1;
    manager->UpdateConnectionStatus();
    manager->UpdateConnectionStatus();
    talk.m_Talker = 0;
    talk.m_States[0] = 2;
    manager->UpdateConnectionStatus();
    talk.m_States[0] = 4;
    talk.m_Talker = -1;
    manager->UpdateConnectionStatus();
    // Without a headset nobody shows as talking.
    talk.m_Talker = 3;
    VoiceChat::Get().m_Device = -1;
    manager->UpdateConnectionStatus();
    HandlerList::Remove(gEventManager.m_NetworkStatusEvents, listener);
    talk.Reset();
    const std::vector<std::pair<int, int>> expected = {{0, 255}, {1, 255}, {7, 3},   {4, 255},
                                                       {7, 255}, {5, 255}, {6, 255}};
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(NetworkGameHost::GetConnectionQualityIcon(), -1);
}

TEST(StatisticsUpdate, TheScoreTravelsAtItsWidth)
{
    struct Case {
        int home, away;
        int bits;  // of the body
    } cases[] = {
        {1, 0, 4 + 17 + 4 + 3},
        {3, 2, 4 + 17 + 4 + 3 + 3},
        {8, 2, 4 + 17 + 4 + 8 + 8},  // 8 goals: both goal fields at 8 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home);
        gMatchAdmin.m_HomeGoals = 0;
        gMatchAdmin.m_AwayGoals = 0;
        GameplayStatsUpdateMessage sent;
        GameplayStatsUpdateMessage::ResetCopy();
        gMatchAdmin.m_HomeGoals = std::uint8_t(c.home);
        gMatchAdmin.m_AwayGoals = std::uint8_t(c.away);
        ASSERT_TRUE(sent.BuildChanges());
        EXPECT_EQ(sent.m_BitCount, c.bits);
        std::uint8_t body[16] = {};
        BitStream w(body, sizeof body);
        sent.Write(w);
        EXPECT_EQ(w.GetByteCount() * 8 + w.GetBitOffset(), c.bits);
        // Nothing changed since: nothing to send.
        EXPECT_FALSE(sent.BuildChanges());

        gMatchAdmin.m_HomeGoals = 0;
        gMatchAdmin.m_AwayGoals = 0;
        GameplayStatsUpdateMessage got;
        BitStream r(body, (c.bits + 7) / 8);
        got.Read(r, NetMessageEntry{}, &got);
        EXPECT_EQ(gMatchAdmin.m_HomeGoals, c.home);
        EXPECT_EQ(gMatchAdmin.m_AwayGoals, c.away);

        // Cut short: the figures stay.
        gMatchAdmin.m_HomeGoals = 0;
        BitStream cut(body, 2);
        got.Read(cut, NetMessageEntry{}, &got);
        EXPECT_EQ(gMatchAdmin.m_HomeGoals, 0);
    }
    gMatchAdmin.m_HomeGoals = 0;
    gMatchAdmin.m_AwayGoals = 0;
}

TEST(StatisticsUpdate, APlayerIndexPastTheRecordsEndsTheSection)
{
    // flags 2 (player section), index 55, then what would be a record.
    std::uint8_t body[8] = {};
    BitStream w(body, sizeof body);
    w.WriteBits(2, 4);
    w.WriteBits(55, 6);
    w.WriteBits(0x3FF, 10);
    GameplayStatsUpdateMessage got;
    BitStream r(body, 2);
    got.Read(r, NetMessageEntry{}, &got);
    // Two bytes hold the flags and the index: the section ended there.
    EXPECT_FALSE(r.Failed());
}

}  // namespace
