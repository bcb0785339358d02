// The network game as the game data and the match engine reach it through
// their link: the manager as the running session, the pads of a network
// match, and the team-change messages the team managers hand it.
#include "Network/ControllerServer.h"
#include "Network/NetworkGame.h"
#include "Network/NetworkPadDevices.h"
#include "Network/OnlineMatchMessages.h"
#include "Network/OnlineTeamManager.h"
#include "gamedata/FormationCatalogue.h"
#include "gamedata/records/PlayerMatchStats.h"
#include "foundation/Controller.h"
#include "gamedata/NetworkMatchLink.h"
#include "match/TeamFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace teamtest;

namespace {

struct InstalledLink {
    InstalledLink() { NetworkGame::InstallMatchLink(); }
    ~InstalledLink()
    {
        NetworkMatchLink::Install(nullptr);
        NetworkGame::Manager::Destroy();
        gMatchData.m_NetworkGame = 0;
    }
};

TEST(NetworkGameLinkTest, TheManagerIsTheSessionWhileItExists)
{
    EXPECT_EQ(NetworkMatchLink::GetSession(), nullptr);  // nothing installed
    InstalledLink link;
    EXPECT_EQ(NetworkMatchLink::GetSession(), nullptr);  // no manager
    NetworkGame::Manager* manager = NetworkGame::Manager::Create();
    NetworkMatchLink::Session* session = NetworkMatchLink::GetSession();
    ASSERT_NE(session, nullptr);
    manager->m_StartFlag = 1;
    manager->m_CutsceneId = 7;
    EXPECT_EQ(session->GetStartFlag(), 1);
    EXPECT_EQ(session->GetCutsceneId(), 7);
    session->SendPenaltyMeter(30.0f, -1.0f);
    session->SetPenaltySyncActive(1);
    EXPECT_EQ(manager->m_Penalty.sent, 1);
    EXPECT_EQ(manager->m_Penalty.syncActive, 1);
    EXPECT_FLOAT_EQ(session->GetPenaltyMeter(), 30.0f);
    EXPECT_FLOAT_EQ(session->GetPenaltyMeterDirection(), -1.0f);
    int model = 0;
    session->ReportSetPieceTakerModel(&model);
    session->ReportFeaturedEntity(12);
    session->SetLandingMarkerCountdown(40);
    session->SetSetPieceDirection(Vec4{0.6f, 0.0f, 0.8f, 1.0f});
    EXPECT_EQ(manager->m_SetPieceTakerModel, &model);
    EXPECT_EQ(manager->m_FeaturedEntity, 12);
    EXPECT_EQ(manager->m_LandingMarkerCountdown, 40);
    EXPECT_FLOAT_EQ(manager->GetSetPieceDirection().x, 0.6f);
    manager->m_NetworkTime = 5400.0f;
    session->RecordMatchEnded();
    EXPECT_EQ(manager->m_MatchEnded.flag, 1);
    EXPECT_FLOAT_EQ(manager->m_MatchEnded.time, 5400.0f);

    // The menu message reaches the network game.
    int action = 0, value = 0, before = 0, after = 0;
    NetworkGame::GetLastMenuMessage(&action, &value, &before);
    NetworkMatchLink::SendMenuMessage(13, 255);
    NetworkGame::GetLastMenuMessage(&action, &value, &after);
    EXPECT_EQ(action, 13);
    EXPECT_EQ(value, 255);
    EXPECT_EQ(after, before + 1);

    NetworkGame::Manager::Destroy();
    EXPECT_EQ(NetworkMatchLink::GetSession(), nullptr);
}

TEST(NetworkGameLinkTest, APadReadsTheLocalDeviceOrInANetworkMatchTheNetworkOne)
{
    InitNetworkPadDevices();
    ASSERT_NE(gController[2], nullptr);
    ASSERT_NE(gNetworkPadDevices[2], nullptr);
    LocalPadDevice& local = *gController[2];
    NetworkPadDevice& remote = *gNetworkPadDevices[2];
    local.m_Type = PAD_TYPE_PRESSURE;
    local.m_Buttons = PAD_CROSS;
    local.m_pChannels[0] = 0.5f;
    remote.m_Buttons = PAD_UP;
    remote.m_pChannels[0] = -0.25f;

    struct Case {
        bool network, installed;
        int status;
        unsigned short buttons;
        float stick;
    };
    const Case cases[] = {
        {false, false, PAD_TYPE_PRESSURE, PAD_CROSS, 0.5f},
        {false, true, PAD_TYPE_PRESSURE, PAD_CROSS, 0.5f},
        {true, true, PAD_TYPE_ANALOG, PAD_UP, -0.25f},
        // No network game: no pad of another console exists.
        {true, false, 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        gMatchData.m_NetworkGame = c.network ? 1 : 0;
        if (c.installed) NetworkGame::InstallMatchLink();
        const int* handle = NetworkMatchLink::GetControllerHandle(2);
        EXPECT_EQ(NetworkMatchLink::GetControllerStatus(handle), c.status) << c.network << c.installed;
        EXPECT_EQ(NetworkMatchLink::GetControllerButtons(handle), c.buttons) << c.network << c.installed;
        EXPECT_FLOAT_EQ(NetworkMatchLink::GetControllerAnalog(handle, 0), c.stick) << c.network << c.installed;
        // The network game's own queries give the same answers.
        EXPECT_EQ(NetworkGame::GetControllerStatus(NetworkGame::GetControllerHandle(2)), c.status);
        EXPECT_EQ(NetworkGame::IsControllerButtonDown(handle, c.buttons), c.buttons != 0 ? 1 : 0);
        const PadDevice* pad = c.network ? static_cast<PadDevice*>(&remote) : &local;
        EXPECT_EQ(NetworkGame::GetControllerPad(handle), pad) << c.network << c.installed;
        NetworkMatchLink::Install(nullptr);
    }
    // A remote controller's latency; none for a slot played here or in a
    // local match.
    remote.m_Latency = 120;
    EXPECT_EQ(NetworkGame::GetRemoteControllerLatency(2), 120);
    NetworkGame::ControllerServer::AddLocalGameSlot(2);
    EXPECT_EQ(NetworkGame::GetRemoteControllerLatency(2), 0);
    NetworkGame::ControllerServer::ResetAllGameSlotData();
    remote.m_Latency = 0;
    gMatchData.m_NetworkGame = 0;
    EXPECT_EQ(NetworkGame::GetRemoteControllerLatency(2), 0);
    EXPECT_EQ(NetworkGame::GetControllerPad(nullptr), nullptr);
    EXPECT_EQ(NetworkMatchLink::GetControllerHandle(8), nullptr);
    EXPECT_EQ(NetworkMatchLink::GetControllerStatus(nullptr), 0);
    local.m_Buttons = 0;
    local.m_pChannels[0] = 0.0f;
    remote.m_Buttons = 0;
    remote.m_pChannels[0] = 0.0f;
}

struct Sent {
    int side, kind, index;
    std::uint32_t pair;  // 0: no data
    bool operator==(const Sent&) const = default;
};

std::vector<Sent> SentMessages()
{
    std::vector<Sent> out;
    for (const OnlineTeamManager::Message& m : OnlineTeamManager::GetSentMessages()) {
        const std::uint32_t pair = m.length == 4 ? std::uint32_t(m.data[0]) | std::uint32_t(m.data[1]) << 8 |
                                                       std::uint32_t(m.data[2]) << 16 | std::uint32_t(m.data[3]) << 24
                                                 : 0u;
        out.push_back(Sent{m.side, m.kind, m.index, pair});
    }
    return out;
}

class NetworkTeamChangeTest : public TeamTest {
protected:
    void SetUp() override
    {
        TeamTest::SetUp();
        MakeSheet(gMatchData.m_HomeTeam, 1, 4, 4, 2, Squad442(), 100);
        MakeSheet(gMatchData.m_AwayTeam, 2, 4, 4, 2, Squad442(), 200);
        OnlineTeamManager::ClearSentMessages();
    }
    void TearDown() override
    {
        OnlineTeamManager::ClearSentMessages();
        gMatchData.m_NetworkFlags[0] = 0;
        TeamTest::TearDown();
    }
    InstalledLink m_Link;
};

TEST_F(NetworkTeamChangeTest, TheServersPendingSubstitutionsAreEachSidesClearThenItsPairs)
{
    gMatchData.m_SubstitutionsAllowed = 3;
    StartMatch(false);
    const short offA = Away().GetPlayer(5, false)->m_PlayerId, onA = Away().GetPlayer(12, false)->m_PlayerId;
    const short offB = Away().GetPlayer(6, false)->m_PlayerId, onB = Away().GetPlayer(13, false)->m_PlayerId;
    ASSERT_NE(Away().RequestSubstitution(offA, onA, SUBSTITUTION_USER), 0);
    ASSERT_NE(Away().RequestSubstitution(offB, onB, SUBSTITUTION_KEEPER), 0);
    NetworkMatchLink::SendPendingSubstitutions();
    // Home has nothing pending: only the away side's clear and its two
    // pairs, the keeper's marked.
    EXPECT_EQ(SentMessages(), (std::vector<Sent>{{1, 2, 0, 0u},
                                                 {1, 2, 2, OnlineTeamManager::PackPair(offA, onA)},
                                                 {1, 2, 3, OnlineTeamManager::PackPair(offB, onB)}}));
    EXPECT_EQ(OnlineTeamManager::PackPair(offA, onA), std::uint32_t(std::uint16_t(offA)) << 16 | std::uint16_t(onA));
}

TEST_F(NetworkTeamChangeTest, TheServerSendsTheSwapForADismissedKeeper)
{
    gMatchData.m_SubstitutionsAllowed = 3;
    StartMatch(false);
    gMatchData.m_NetworkGame = 1;
    gMatchData.m_NetworkFlags[0] = 1;
    SetPlayerEnergy(0, 103, 0.05f);
    Home().GetPlayerData(100)->SetStatByType(PlayerMatchStats::STAT_RED_CARDS, 1);
    Home().OnPlayerSentOff(100);
    const short keeper = Home().GetPlayer(0, false)->m_PlayerId;
    ASSERT_NE(keeper, 100);
    const std::vector<Sent> sent = SentMessages();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], (Sent{0, OnlineTeamManager::kKindSubstitutions, OnlineTeamManager::kSubsAdd,
                             OnlineTeamManager::PackPair(keeper, 100)}));
    // Then only changed takers.
    for (std::size_t i = 1; i < sent.size(); ++i) EXPECT_EQ(sent[i].kind, OnlineTeamManager::kKindTaker);
}

}  // namespace

namespace {

// The default sub-formations' codes of a formation kind, as a client sends
// them with kind 3.
std::vector<std::uint8_t> FormationBody(int kind)
{
    static const int kNumbers[8][3] = {{5, 3, 2}, {5, 4, 1}, {3, 4, 3}, {3, 5, 2}, {4, 2, 4}, {4, 3, 3}, {4, 4, 2}, {4, 5, 1}};
    std::vector<std::uint8_t> body;
    for (int third = 0; third < 3; ++third) {
        const SubFormation* sub = gFormationCatalogue.FindDefaultSubFormation(third, kNumbers[kind][third]);
        const std::uint16_t code = sub ? OnlineTeamManager::EncodeSubFormation(sub->m_Flags) : 0x3FF;
        body.push_back(std::uint8_t(code));
        body.push_back(std::uint8_t(code >> 8));
    }
    return body;
}

bool g_teamServing = true;
bool g_teamPause = true;

}  // namespace

// Formations between the consoles: the kinds of the numbers, the codes of
// the flags, a client's change taken back until the server echoes it, and
// the server applying a client's formation only in a time-out pause, for
// the sender's side.
TEST_F(NetworkTeamChangeTest, FormationsTravelAsKindAndCodes)
{
    struct Kind {
        int defenders, midfielders, kind;
    };
    for (const Kind& k : std::vector<Kind>{{5, 3, 0}, {5, 4, 1}, {3, 4, 2}, {3, 5, 3}, {4, 2, 4}, {4, 3, 5},
                                           {4, 4, 6}, {4, 5, 7}, {4, 1, 5}, {2, 4, 6}})
        EXPECT_EQ(OnlineTeamManager::FormationKindOf(k.defenders, k.midfielders), k.kind) << k.defenders << k.midfielders;
    const std::uint8_t flags[5] = {0, 1, 2, 1, 255};
    EXPECT_EQ(OnlineTeamManager::EncodeSubFormation(flags), 0b0001100111);
    std::uint8_t back[5];
    OnlineTeamManager::DecodeSubFormation(0b0001100111, back);
    EXPECT_TRUE(std::equal(back, back + 5, flags));

    StartMatch(false);
    OnlineTeamManager::Roles roles;
    roles.serving = [] { return g_teamServing; };
    roles.pauseRequested = [] { return g_teamPause; };
    roles.sideOfClient = [](int id) { return id == 2 ? 1 : -1; };
    roles.serverId = [] { return 1; };
    OnlineTeamManager::SetRoles(roles);
    OnlineTeamManager* teams = OnlineTeamManager::Create();
    ASSERT_EQ(OnlineTeamManager::GetFormationKind(1), 6);
    std::uint16_t before[3];
    OnlineTeamManager::GetSubFormationCodes(1, before);

    // A client (away) changes to 4-3-3 in its time-out: it sends kind 3 with
    // the kind and the codes and is back at 4-4-2 until the echo.
    g_teamServing = false;
    teams->Reset(1);
    teams->TakeSnapshot();
    ASSERT_TRUE(OnlineTeamManager::SetFormationKind(1, 5, false));
    teams->SendChanges();
    ASSERT_FALSE(SentMessages().empty());
    EXPECT_EQ(SentMessages()[0], (Sent{1, OnlineTeamManager::kKindFormation, 5, 0u}));
    EXPECT_EQ(OnlineTeamManager::GetFormationKind(1), 6);
    std::uint16_t after[3];
    OnlineTeamManager::GetSubFormationCodes(1, after);
    EXPECT_TRUE(std::equal(after, after + 3, before));

    // The server: outside a pause nothing; in one the sender's side (away,
    // whatever the header says) takes it and the change is echoed.
    g_teamServing = true;
    OnlineTeamManager::ClearSentMessages();
    const std::vector<std::uint8_t> body = FormationBody(5);
    g_teamPause = false;
    teams->ApplyMessage(PackChangeHeader(0, OnlineTeamManager::kKindFormation, 5), body.data(), 2);
    EXPECT_EQ(OnlineTeamManager::GetFormationKind(1), 6);
    g_teamPause = true;
    teams->ApplyMessage(PackChangeHeader(0, OnlineTeamManager::kKindFormation, 5), body.data(), 2);
    EXPECT_EQ(OnlineTeamManager::GetFormationKind(1), 5);
    EXPECT_EQ(OnlineTeamManager::GetFormationKind(0), 6);
    EXPECT_EQ(SentMessages(), (std::vector<Sent>{{1, OnlineTeamManager::kKindFormation, 5, 0u}}));
    // Kind 7 announces 5-3-2; a kind outside 0-7 changes nothing.
    teams->ApplyMessage(PackChangeHeader(1, OnlineTeamManager::kKindFormationAnnounced, 0), nullptr, 2);
    EXPECT_EQ(OnlineTeamManager::GetFormationKind(1), 0);
    EXPECT_FALSE(OnlineTeamManager::SetFormationKind(1, 8, true));

    // Sendings-off: the server sends a second booking (4) and a red card
    // (5) as kind 6 with the player; a booking, a client or a side outside
    // 0-1 sends nothing.
    OnlineTeamManager::ClearSentMessages();
    for (int category : {3, 4, 5, 9}) OnlineTeamManager::OnPlayerEvent(1, category, 0x1234);
    OnlineTeamManager::OnPlayerEvent(2, 5, 7);
    g_teamServing = false;
    OnlineTeamManager::OnPlayerEvent(0, 5, 7);
    const std::vector<OnlineTeamManager::Message>& sent = OnlineTeamManager::GetSentMessages();
    ASSERT_EQ(sent.size(), 2u);
    for (const OnlineTeamManager::Message& m : sent) {
        EXPECT_EQ(m.kind, OnlineTeamManager::kKindSentOff);
        EXPECT_EQ(m.side, 1);
        EXPECT_EQ(m.length, 2);
        EXPECT_EQ(m.data[0] | m.data[1] << 8, 0x1234);
    }
    g_teamServing = true;

    OnlineTeamManager::Destroy();
    OnlineTeamManager::SetRoles({});
}
