// Game slots: who holds each slot from the settled session table, the
// names shown for them, and remote input played back from received pairs.
#include "MigrationSession.h"
#include "Network/BitStream.h"
#include "Network/ControllerMessage.h"
#include "Network/ControllerServer.h"
#include "Network/NetMessageManager.h"
#include "Network/NetMigrationServer.h"
#include "Network/Network.h"
#include "Network/NetworkConfig.h"
#include "Network/NetworkGame.h"
#include "Network/NetworkGameHost.h"
#include "Network/NetworkPadDevices.h"
#include "Network/ServerControllerMessage.h"
#include "foundation/Controller.h"
#include "foundation/TextSystem.h"
#include "foundation/UnicodeString.h"
#include "gamedata/NetworkMatchLink.h"
#include "Network/netinterface/NetClientList.h"
#include "Network/netinterface/TPGASInterface.h"
#include "gamedata/MatchData.h"
#include "platform/netkit/GasHub.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using NetworkGame::ControllerServer;
using NetworkGame::RemoteInputHistory;

// What the network game asked of the match process.
struct HostRecord {
    int menuOpen = 0;
    int paused = 0;
    int left = 0;
    int rescans = 0;
    std::vector<int> menus;
    std::vector<std::string> messages;
} g_host;

const NetworkGameHost::Calls kHostCalls = {
    [] { return g_host.menuOpen; },
    [] { ++g_host.left; },
    [](int type) { g_host.menus.push_back(type); },
    [](const UnicodeString& text) {
        std::vector<char> ascii(static_cast<std::size_t>(text.GetLength()) + 1);
        text.GetAsciiString(ascii.data());
        g_host.messages.emplace_back(ascii.data());
    },
    [] { ++g_host.rescans; },
    [] { return g_host.paused; },
    nullptr,
};

struct Holder {
    int id;
    const char* name;
    int side;
    std::uint8_t mask;
};

// A console whose host migration took a settled table of these holders
// (this console is the first of them).
struct Slots : ::testing::Test {
    GasHub hub;
    std::unique_ptr<Network> net;

    void SetUp() override
    {
        SetUpMigrationSession(2);
        ControllerServer::ResetAllGameSlotData();
        InitNetworkPadDevices();
        for (NetworkPadDevice* pad : gNetworkPadDevices) pad->m_PadTeam = 1, pad->m_MenuOpen = 0;
        g_host = HostRecord{};
        NetworkGameHost::Install(&kHostCalls);
        net = std::make_unique<Network>(&hub);
        int role = 0;
        ASSERT_TRUE(net->JoinSession(&role));
    }
    void TearDown() override
    {
        ControllerServer::ResetAllGameSlotData();
        ControllerServer::DestroyLocalSlotList();
        ControllerServer::DestroyRemoteInputHistory();
        NetworkGame::Manager::Destroy();
        NetworkGameHost::Install(nullptr);
        for (int i = 0; i < 8; ++i) {
            gController[i]->m_Type = PAD_TYPE_NONE;
            gController[i]->m_Buttons = 0;
            gMatchData.m_PadTeam[i] = 1;
        }
    }

    const NetMigrationServer& Settle(const std::vector<Holder>& holders)
    {
        NetMigrationServer& m = *net->GetMigration();
        m.Update();
        m.ChangeState(NetMigrationServer::kClientSetup);
        std::uint8_t table[258] = {54, static_cast<std::uint8_t>(holders.size())};
        for (std::size_t i = 0; i < holders.size(); ++i) {
            NetSessionRecord r;
            r.m_ClientId = i == 0 ? net->GetTransport()->GetOwnClientId() : holders[i].id;
            r.m_Role = i == 0 ? 4 : 3;
            r.m_Eligible = 1;
            r.m_Info.m_Side = holders[i].side;
            std::strcpy(r.m_Info.m_UserName, holders[i].name);
            r.m_Info.m_SlotMask = holders[i].mask;
            r.Write(table + 2 + 32 * i);
        }
        m.ReceiveRecord(table, 258, 0);
        m.Update();
        return m;
    }
};

TEST_F(Slots, DisplayNamesAndLeads)
{
    struct Case {
        std::vector<Holder> holders;
        std::vector<std::string> names;  // slots 0-7
    } cases[] = {
        {{{1, "ABCDEFGH", 0, 0x03}, {2, "ABCDEFXY", 1, 0x10}},
         {"ABCDEF.1 (1)", "ABCDEF.1 (2)", "", "", "ABCDEF.2", "", "", ""}},
        {{{1, "ABCDEF", 0, 0x01}, {2, "ABCDEFG", 1, 0x10}}, {"ABCDEF", "", "", "", "ABCDEF.", "", "", ""}},
        {{{1, "Abcdefghijklm", 0, 0x0F}, {2, "Abcdefzzz", 1, 0xF0}},
         {"Abcdef.1 (1)", "Abcdef.1 (2)", "Abcdef.1 (3)", "Abcdef.1 (4)", "Abcdef.2 (1)", "Abcdef.2 (2)",
          "Abcdef.2 (3)", "Abcdef.2 (4)"}},
    };
    for (const Case& c : cases) {
        const NetMigrationServer& m = Settle(c.holders);
        ASSERT_EQ(m.GetState(), NetMigrationServer::kClient);
        EXPECT_TRUE(ControllerServer::AssignGameSlots(m, 2));
        for (int s = 0; s < 8; ++s) EXPECT_EQ(ControllerServer::GetSlotDisplayName(s), c.names[s]) << s;
        EXPECT_EQ(ControllerServer::GetLeadMask(), 0x11);
        EXPECT_EQ(ControllerServer::GetSlotPadTeam(0), 0);
        EXPECT_EQ(ControllerServer::GetSlotPadTeam(4), 2);
        EXPECT_EQ(ControllerServer::FindSlotOfClientId(2), 4);
        EXPECT_EQ(ControllerServer::FindSlotOfClientId(9), 255);
        SetUp();
    }
}

TEST_F(Slots, ASideWithoutItsFirstSlotEndsTheNetworkGame)
{
    NetworkGame::Manager* manager = NetworkGame::Manager::Create();
    g_host.menuOpen = 1;
    const NetMigrationServer& m = Settle({{1, "home", 0, 0x06}, {2, "away", 1, 0x10}});
    EXPECT_FALSE(ControllerServer::AssignGameSlots(m, 2));
    EXPECT_EQ(g_host.left, 1);
    EXPECT_EQ(g_host.menus, std::vector<int>{29});
    EXPECT_EQ(manager->m_QuitRequested, 1);
    EXPECT_EQ(manager->m_ErrorState, 1);

    // Slot 0 claimed twice, slot 4 by nobody.
    SetUp();
    EXPECT_FALSE(ControllerServer::AssignGameSlots(Settle({{1, "home", 0, 0x01}, {2, "away", 1, 0x21}}), 2));
    EXPECT_EQ(g_host.menus, std::vector<int>{29});

    // Both first slots held: the game goes on.
    SetUp();
    manager = NetworkGame::Manager::Create();
    EXPECT_TRUE(ControllerServer::AssignGameSlots(Settle({{1, "home", 0, 0x01}, {2, "away", 1, 0x10}}), 2));
    EXPECT_TRUE(g_host.menus.empty());
    EXPECT_EQ(manager->m_ErrorState, 0);
}

// The text table with text 2078, the notice that a user left.
void LoadUserLeftText()
{
    static std::vector<unsigned short> units = [] {
        std::vector<unsigned short> u(2078, 0);
        for (char c : std::string("%userName has left (%userName)")) u.push_back(static_cast<unsigned char>(c));
        u.push_back(0);
        u.push_back('#');
        return u;
    }();
    ASSERT_TRUE(InitialiseTextSystem(TEXT_SYSTEM_TABLE, reinterpret_cast<char*>(units.data()), units.size() * 2));
}

TEST_F(Slots, AConsoleLeaving)
{
    LoadUserLeftText();
    struct Case {
        std::vector<Holder> holders;  // the third console is the one that left
        int leftSlot;
        std::vector<int> menus;
        std::vector<std::string> messages;
    } cases[] = {
        // Not a lead slot: its user's name is shown and play goes on.
        {{{1, "Ann", 0, 0x01}, {2, "Bob", 1, 0x10}, {3, "Cy", 1, 0x20}}, 5, {}, {"Cy has left (Cy)"}},
        // The away lead's console: the network game ends.
        {{{1, "Ann", 0, 0x01}, {3, "Cy", 1, 0x20}, {2, "Bob", 1, 0x10}}, 4, {29}, {}},
    };
    for (const Case& c : cases) {
        SetUp();
        NetworkGame::Manager* manager = NetworkGame::Manager::Create();
        RemoteInputHistory* history = ControllerServer::CreateRemoteInputHistory();
        const NetMigrationServer& m = Settle(c.holders);
        ASSERT_TRUE(ControllerServer::AssignGameSlots(m, 3));
        history->Store(c.leftSlot, 10, {});
        gNetworkPadDevices[c.leftSlot]->m_MenuOpen = 1;

        ControllerServer::HandleClientLeft(m, 2);
        EXPECT_EQ(g_host.menus, c.menus) << c.leftSlot;
        EXPECT_EQ(g_host.messages, c.messages) << c.leftSlot;
        EXPECT_EQ(manager->m_ErrorState, c.menus.empty() ? 0 : 1);
        EXPECT_EQ(ControllerServer::GetSlotClientId(c.leftSlot), -1);
        EXPECT_EQ(ControllerServer::GetSlotDisplayName(c.leftSlot), std::string());
        EXPECT_EQ(gNetworkPadDevices[c.leftSlot]->m_PadTeam, 1);
        EXPECT_EQ(gNetworkPadDevices[c.leftSlot]->m_MenuOpen, 0);
        EXPECT_FALSE(history->IsValid(c.leftSlot));
        // The consoles still in the session keep their slots.
        EXPECT_EQ(ControllerServer::GetSlotClientId(0), net->GetTransport()->GetOwnClientId());
        EXPECT_EQ(ControllerServer::GetSlotClientId(9 - c.leftSlot), 2 + (c.leftSlot == 4));
        TearDown();
    }
}

// A record of slot 4 whose pad team and menu bit are given, its four axes
// all at full deflection.
NetworkGame::PadInputPair Record(std::uint16_t buttons, int team, bool menu)
{
    NetworkGame::PadInputPair pair;
    for (NetworkGame::PadInputRecord* r : {&pair.m_Current, &pair.m_Previous}) {
        r->m_Bytes[0] = static_cast<std::uint8_t>(buttons);
        r->m_Bytes[1] = static_cast<std::uint8_t>(buttons >> 8);
        r->m_Bytes[2] = static_cast<std::uint8_t>(4 | team << 5 | (menu ? 0x80 : 0));
        for (int a = 3; a < 7; ++a) r->m_Bytes[a] = 255;
    }
    return pair;
}

TEST_F(Slots, NetworkPadsPlayTeamRecordsAndClearTheRest)
{
    struct Case {
        int team;
        bool menu, paused;
        bool applied;
        int slotTeam;  // the slot's pad team afterwards
        int rescans;
    } cases[] = {
        {2, false, false, true, 2, 0},
        {0, false, false, true, 0, 0},
        {1, false, false, false, 1, 0},
        {2, true, false, false, 2, 0},
        // Paused: the menu's console has no team until it closes it.
        {2, true, true, false, 1, 1},
        {1, false, true, false, 1, 1},
    };
    NetworkPadDevice& pad = *gNetworkPadDevices[4];
    for (const Case& c : cases) {
        SetUp();
        ASSERT_TRUE(ControllerServer::AssignGameSlots(Settle({{1, "home", 0, 0x01}, {2, "away", 1, 0x10}}), 2));
        ASSERT_EQ(pad.m_PadTeam, 2);
        g_host.paused = c.paused ? 1 : 0;
        RemoteInputHistory* history = ControllerServer::CreateRemoteInputHistory();
        pad.m_Buttons = PAD_SELECT;
        pad.m_pChannels[1] = -0.5f;
        ControllerServer::StoreRemoteInput(history, 4, 500, Record(PAD_CROSS | PAD_START, c.team, c.menu));
        ControllerServer::UpdateNetworkPads(history, 900);
        EXPECT_EQ(pad.m_Buttons, c.applied ? PAD_CROSS | PAD_START : 0) << c.team << c.menu << c.paused;
        EXPECT_FLOAT_EQ(pad.m_pChannels[1], c.applied ? 1.0f : 0.0f);
        EXPECT_EQ(pad.m_Pressed, c.applied ? PAD_CROSS | PAD_START : 0);
        EXPECT_EQ(pad.m_PadTeam, c.team);
        EXPECT_EQ(pad.m_MenuOpen, c.menu ? 1 : 0);
        EXPECT_EQ(ControllerServer::GetSlotPadTeam(4), c.slotTeam) << c.team << c.menu << c.paused;
        EXPECT_EQ(g_host.rescans, c.rescans) << c.team << c.menu << c.paused;
        // The slot of this console has no entry (not played here) and a
        // slot without a record keeps its pad as it was.
        EXPECT_EQ(gNetworkPadDevices[0]->m_Buttons, 0);
        TearDown();
    }
}

TEST_F(Slots, LocalSlotsBindAFreeTeamPadAndSendItsInput)
{
    ControllerServer::AddLocalGameSlot(4);
    ControllerServer::AddLocalGameSlot(5);
    ControllerServer::CreateLocalSlotList();
    ASSERT_TRUE(ControllerServer::AssignGameSlots(Settle({{1, "away", 1, 0x30}, {2, "home", 0, 0x01}}), 2));
    ASSERT_EQ(ControllerServer::GetLocalSlots().size(), 2u);
    EXPECT_EQ(ControllerServer::GetLocalSlots()[0].m_Current.m_Bytes[2], 4 | 0xA0);

    // Pad 0 is connected but plays for nobody; pads 2 and 3 play away.
    for (int port : {0, 2, 3}) gController[port]->m_Type = PAD_TYPE_ANALOG;
    gMatchData.m_PadTeam[0] = 1;
    gMatchData.m_PadTeam[2] = gMatchData.m_PadTeam[3] = 2;
    gController[2]->m_pChannels[0] = gController[2]->m_pChannels[1] = 0.0f;
    gController[2]->m_Buttons = PAD_CROSS;
    gController[2]->m_pChannels[2] = 1.0f;
    gController[2]->m_pChannels[3] = -1.0f;
    ControllerServer::RefreshLocalSlots();
    EXPECT_EQ(ControllerServer::GetLocalPadPort(4), 2);
    EXPECT_EQ(ControllerServer::GetLocalPadPort(5), 3);
    EXPECT_EQ(ControllerServer::GetLocalPadPort(0), -1);
    EXPECT_EQ(ControllerServer::GetLocalPadForSlot(4), gController[2]);
    EXPECT_EQ(NetworkGame::GetConnectedLocalPadForSlot(4), gController[2]);
    const NetworkGame::LocalSlotEntry& slot4 = ControllerServer::GetLocalSlots()[0];
    const std::uint8_t expected[7] = {0x40, 0, 4 | 2 << 5, 127, 127, 255, 0};
    EXPECT_EQ(std::memcmp(slot4.m_Current.m_Bytes, expected, 7), 0);
    EXPECT_EQ(slot4.m_Previous.m_Bytes[2], 4 | 0xA0);

    // The pair travels as 14 bytes, current record first.
    std::uint8_t bytes[14];
    BitStream out(bytes, 14);
    ControllerServer::WriteLocalInput(out, 0);
    EXPECT_FALSE(out.Failed());
    EXPECT_EQ(out.GetPosition(), 14);
    NetworkGame::PadInputPair pair;
    BitStream in(bytes, 14);
    ControllerServer::ReadRemoteInput(in, pair);
    EXPECT_FALSE(in.Failed());
    EXPECT_EQ(std::memcmp(pair.m_Current.m_Bytes, expected, 7), 0);
    BitStream cut(bytes, 13);
    ControllerServer::ReadRemoteInput(cut, pair);
    EXPECT_TRUE(cut.Failed());

    // The pad pulled out: no pad, no team, and the in-game menu's bit.
    gController[2]->m_Type = PAD_TYPE_NONE;
    g_host.menuOpen = 1;
    ControllerServer::RefreshLocalSlots();
    EXPECT_EQ(ControllerServer::GetLocalPadPort(4), -1);
    EXPECT_EQ(NetworkGame::GetConnectedLocalPadForSlot(4), nullptr);
    EXPECT_EQ(slot4.m_Current.m_Bytes[2], 4 | 1 << 5 | 0x80);
    EXPECT_EQ(slot4.m_Current.m_Bytes[0], 0);
    EXPECT_EQ(slot4.m_Previous.m_Bytes[2], 4 | 2 << 5);
    // Pad 3 stays with slot 5; back in, pad 2 is free for slot 4 again.
    gController[2]->m_Type = PAD_TYPE_ANALOG;
    ControllerServer::RefreshLocalSlots();
    EXPECT_EQ(ControllerServer::GetLocalPadPort(4), 2);
    EXPECT_EQ(ControllerServer::GetLocalPadPort(5), 3);

    // The serving console plays its own slots from their previous record.
    ControllerServer::UpdateNetworkPads(nullptr, 100);
    EXPECT_EQ(gNetworkPadDevices[4]->m_MenuOpen, 1);
    EXPECT_EQ(gNetworkPadDevices[4]->m_Buttons, 0);
    gController[2]->m_pChannels[2] = gController[2]->m_pChannels[3] = 0.0f;
}

// Packets of the message layer, kept for a second manager.
struct Wire {
    std::vector<std::vector<std::uint8_t>> packets;
    static void Sink(void* user, int, const std::uint8_t* data, int size, bool)
    {
        static_cast<Wire*>(user)->packets.emplace_back(data, data + size);
    }
};

bool g_serving = false;
std::vector<int> s_Refused;

TEST_F(Slots, LeadsGoDownAndPadSettingsComeUpInTheServerControllerMessage)
{
    NetMessageManager* mm = NetMessageManager::Create();
    Wire wire;
    mm->SetPacketSink(&Wire::Sink, &wire);
    mm->SetFrameSource([] { return 40; });
    mm->SetServerSource([] { return g_serving; });
    ServerControllerMessage::InstallAndRegister(*mm);
    auto flush = [&] {
        mm->ApplyBudget();
        mm->SendFrame();
    };
    ControllerServer::CreateRemoteInputHistory();
    ControllerServer::CreateLocalSlotList();
    ControllerServer::AddLocalGameSlot(0);
    const NetMigrationServer& m = Settle({{1, "home", 0, 0x03}, {2, "away", 1, 0x30}});
    const int own = net->GetTransport()->GetOwnClientId();

    // A client reports the settings of its slots' pads when it takes its
    // slots; they are read when the message is written.
    ASSERT_TRUE(ControllerServer::AssignGameSlots(m, 2));
    ASSERT_EQ(mm->GetSendQueue().size(), 1u);
    gController[0]->m_Type = PAD_TYPE_ANALOG;
    gMatchData.m_PadTeam[0] = 0;
    gMatchData.m_PadConfig[0] = 2;
    gMatchData.m_PadOption[0] = 1;
    ControllerServer::RefreshLocalSlots();
    ASSERT_EQ(ControllerServer::GetLocalPadPort(0), 0);
    flush();
    ASSERT_EQ(wire.packets.size(), 1u);
    const std::vector<std::uint8_t> up = wire.packets.back();

    // The serving console: a side without a lead gets its first slot, and
    // the clients are told.
    g_serving = true;
    for (int s = 0; s < 8; ++s) ControllerServer::SetLeadSlot(s, s == 5);
    EXPECT_TRUE(ControllerServer::EnsureLeadSlots());
    EXPECT_EQ(ControllerServer::GetLeadMask(), 0x21);
    EXPECT_FALSE(ControllerServer::EnsureLeadSlots());
    flush();
    ASSERT_EQ(wire.packets.size(), 2u);
    const std::vector<std::uint8_t> down = wire.packets.back();

    // A client takes the mask for the slots that are held.
    g_serving = false;
    for (int s = 0; s < 8; ++s) ControllerServer::SetLeadSlot(s, s == 4);
    ASSERT_EQ(mm->ReceivePacket(down.data(), static_cast<int>(down.size()), 1), 1);
    mm->ReceiveAndExecute();
    EXPECT_EQ(ControllerServer::GetLeadMask(), 0x21);

    // The serving console stores a console's settings for its own slots only.
    g_serving = true;
    for (int sender : {2, own}) {
        ASSERT_EQ(mm->ReceivePacket(up.data(), static_cast<int>(up.size()), sender), 1);
        mm->ReceiveAndExecute();
        EXPECT_EQ(ControllerServer::GetSlotPadConfig(0), sender == own ? 2 : 0) << sender;
        EXPECT_EQ(ControllerServer::GetSlotPadOption(0), sender == own ? 1 : 0) << sender;
    }
    // In a network match the match data answers by slot from here.
    NetworkGame::InstallMatchLink();
    gMatchData.m_NetworkGame = 1;
    EXPECT_EQ(gMatchData.GetPadConfig(0), 2);
    EXPECT_EQ(gMatchData.GetPadOption(0), 1);
    EXPECT_EQ(gMatchData.GetPadTeam(4), 2);
    gMatchData.m_NetworkGame = 0;
    NetworkMatchLink::Install(nullptr);

    g_serving = false;
    gMatchData.m_PadConfig[0] = 0;
    gMatchData.m_PadOption[0] = 0;
    NetMessageManager::Destroy();
}

TEST_F(Slots, LeadSlotOfASideOnlyWhileItsConsoleIsActive)
{
    const NetMigrationServer& m = Settle({{1, "home", 0, 0x01}, {2, "away", 1, 0x30}});
    ASSERT_TRUE(ControllerServer::AssignGameSlots(m, 2));
    EXPECT_EQ(ControllerServer::FindLeadSlotOfSide(m, 0), 0);
    EXPECT_EQ(ControllerServer::FindLeadSlotOfSide(m, 1), 4);
    EXPECT_STREQ(ControllerServer::GetLeadUserNameOfSide(m, 1), "away");
    // The side of this console's lead slot, once it plays one.
    EXPECT_EQ(ControllerServer::GetLocalLeadSide(m), -1);
    ControllerServer::AddLocalGameSlot(0);
    EXPECT_EQ(ControllerServer::GetLocalLeadSide(m), 0);
    ASSERT_NE(m.FindClientInfo(2), nullptr);
    EXPECT_EQ(m.FindClientInfo(2)->m_SlotMask, 0x30);
    // The away console gone from the client list: only this console's
    // entry is searched, and the away side has no lead.
    NetClientList* clients = net->GetClients();
    for (NetClient* c = clients->First(); c; c = clients->Next(c))
        if (c->m_ClientId == 2) c->m_Active = 0;
    ASSERT_EQ(clients->CountActiveClients(), 1);
    EXPECT_EQ(ControllerServer::FindLeadSlotOfSide(m, 0), 0);
    EXPECT_EQ(ControllerServer::FindLeadSlotOfSide(m, 1), -1);
    EXPECT_EQ(ControllerServer::GetLeadUserNameOfSide(m, 1), nullptr);
    EXPECT_EQ(m.FindClientInfo(2), nullptr);
    EXPECT_EQ(ControllerServer::FindLeadSlotOfSide(m, 2), -1);
}

TEST_F(Slots, SlotsPlayedHereGoIntoThisConsolesRecord)
{
    ControllerServer::AddLocalGameSlot(4);
    ControllerServer::AddLocalGameSlot(5);
    EXPECT_EQ(ControllerServer::GetLocalSlotMask(), 0x30);
    ControllerServer::ClearAllGameSlotClients();
    EXPECT_TRUE(ControllerServer::IsSlotPlayedHere(5));
    ControllerServer::ResetAllGameSlotData();
    EXPECT_FALSE(ControllerServer::IsSlotPlayedHere(5));
}

TEST(RemoteInputHistory, StoringAndPlayback)
{
    auto pair = [](std::uint8_t current, std::uint8_t previous) {
        NetworkGame::PadInputPair p;
        p.m_Current.m_Bytes[0] = current;
        p.m_Previous.m_Bytes[0] = previous;
        return p;
    };
    NetworkGame::RemoteInputHistory h;
    EXPECT_EQ(h.Lookup(0, 10), nullptr);
    h.Store(0, 200, pair(200, 199));
    h.Store(0, 202, pair(202, 201));
    // Playback starts one frame behind the newest pair: target F - offset - 1.
    const NetworkGame::PadInputRecord* r = h.Lookup(0, 1000);  // offset 798, target 201
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->m_Bytes[0], 201);
    r = h.Lookup(0, 1001);  // target 202
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->m_Bytes[0], 202);
    EXPECT_EQ(h.Lookup(0, 1002), nullptr);  // target 203: none, playback restarts

    // 1,000 frames ahead is stored; more than 350 behind both clears them.
    h.Store(0, 1202, pair(12, 11));
    EXPECT_NE(h.Lookup(0, 5000), nullptr);
    h.Store(0, 2000, pair(20, 19));
    h.Store(0, 800, pair(8, 7));  // 800 + 350 < 1202: both cleared, this one dropped
    h.Store(0, 850, pair(8, 7));  // nothing left to be older than: stored
    r = h.Lookup(0, 5001);
    EXPECT_EQ(r, nullptr);  // the old playback target finds nothing, and restarts
    r = h.Lookup(0, 5002);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->m_Bytes[0], 7);
    EXPECT_TRUE(h.IsValid(0));
    h.Forget(0);
    EXPECT_FALSE(h.IsValid(0));

    NetworkGame::PadInputRecord rec;
    rec.m_Bytes[2] = 4 | 1 << 5 | 0x80;
    EXPECT_EQ(rec.Slot(), 4);
    EXPECT_EQ(rec.PadTeam(), 1);
    EXPECT_TRUE(rec.MenuOpen());
    EXPECT_EQ(NetworkGame::PadInputRecord::EncodeAxis(-1.0f), 0);
    EXPECT_EQ(NetworkGame::PadInputRecord::EncodeAxis(1.0f), 255);
    EXPECT_EQ(NetworkGame::PadInputRecord::EncodeAxis(0.0f), 127);
    EXPECT_FLOAT_EQ(NetworkGame::PadInputRecord::DecodeAxis(255), 1.0f);
}

// The serving console plays a client's pads only for the slots that client
// holds: a slot field of 8 or more, a slot of this console or of another
// console is refused.
TEST_F(Slots, AClientsPadsArePlayedOnlyForItsOwnSlots)
{
    NetMessageManager* mm = NetMessageManager::Create();
    mm->SetFrameSource([] { return 40; });
    mm->SetServerSource([] { return g_serving; });
    ControllerMessage* registered = ControllerMessage::InstallAndRegister(*mm);
    ControllerServer::CreateRemoteInputHistory();
    ControllerServer::CreateLocalSlotList();
    ControllerServer::AddLocalGameSlot(0);
    ASSERT_TRUE(ControllerServer::AssignGameSlots(Settle({{1, "home", 0, 0x01}, {2, "away", 1, 0x30}}), 2));
    ControllerMessage::ms_OnRefused = [](int slot, int) { s_Refused.push_back(slot); };
    s_Refused.clear();
    // A body of records for these slot fields (bits 0-4 of the third byte).
    auto body = [](std::vector<int> slots, std::uint32_t latencyCode) {
        std::vector<std::uint8_t> bytes(2 + 14 * slots.size() + 4);
        BitStream w(bytes.data(), static_cast<int>(bytes.size()));
        w.WriteBits(slots.size(), 8);
        w.WriteBits(latencyCode, 8);
        for (int slot : slots) {
            std::uint8_t pair[14] = {0x10, 0, static_cast<std::uint8_t>(slot | 2 << 5)};
            for (std::uint8_t b : pair) w.WriteBits(b, 8);
        }
        bytes.resize(static_cast<std::size_t>(w.GetPosition()));
        return bytes;
    };
    auto read = [&](std::vector<std::uint8_t> bytes, int sender) {
        BitStream r(bytes.data(), static_cast<int>(bytes.size()));
        NetMessageEntry entry;
        entry.m_Sender = sender;
        entry.m_Frame = 40;
        registered->Read(r, entry, registered);
    };
    struct Case {
        int slot, sender;
        bool played;
    } cases[] = {
        {4, 2, true}, {5, 2, true},             // the sender's own slots
        {4, 3, false},                          // a slot another console holds
        {0, 2, false},                          // this console's slot
        {9, 2, false}, {31, 2, false},          // no such slot
        {6, 2, false},                          // nobody's slot
    };
    g_serving = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        ControllerMessage::ms_Records = ControllerMessage::ms_Refused = 0;
        s_Refused.clear();
        read(body({c.slot}, 251), c.sender);
        EXPECT_EQ(ControllerMessage::ms_Records, c.played ? 1 : 0);
        EXPECT_EQ(ControllerMessage::ms_Refused, c.played ? 0 : 1);
        EXPECT_EQ(s_Refused, c.played ? std::vector<int>{} : std::vector<int>{c.slot});
    }
    // The latency comes with the records, four frames more and capped.
    EXPECT_EQ(gNetworkPadDevices[4]->m_Latency, 1000);
    read(body({4}, 10), 2);
    EXPECT_EQ(gNetworkPadDevices[4]->m_Latency, 40 + 80);
    // A body that ends before its count of records: what came whole plays.
    ControllerMessage::ms_Records = ControllerMessage::ms_Refused = 0;
    std::vector<std::uint8_t> cut = body({4, 5}, 10);
    cut.resize(cut.size() - 3);
    read(cut, 2);
    EXPECT_EQ(ControllerMessage::ms_Records, 1);
    EXPECT_EQ(ControllerMessage::ms_Refused, 1);
    // A client never plays pads it receives.
    g_serving = false;
    ControllerMessage::ms_Records = 0;
    read(body({4}, 10), 2);
    EXPECT_EQ(ControllerMessage::ms_Records, 0);
    ControllerMessage::ms_OnRefused = nullptr;
    NetMessageManager::Destroy();
}

TEST(ControllerMessageLatency, TheEstimateTravelsInQuartersCappedAtOneSecond)
{
    EXPECT_EQ(ControllerMessage::EncodeLatency(0), 1u);
    EXPECT_EQ(ControllerMessage::EncodeLatency(2000), 251u);
    EXPECT_EQ(ControllerMessage::DecodeLatency(251, 0, 0.02f), 1000u);
    EXPECT_EQ(ControllerMessage::DecodeLatency(26, 20, 0.02f), 104u + 20u + 80u);
}

}  // namespace
