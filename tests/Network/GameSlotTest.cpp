// Game slots: who holds each slot from the settled session table, the
// names shown for them, and remote input played back from received pairs.
#include "MigrationSession.h"
#include "Network/ControllerServer.h"
#include "Network/NetMigrationServer.h"
#include "Network/Network.h"
#include "Network/NetworkConfig.h"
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
        net = std::make_unique<Network>(&hub);
        int role = 0;
        ASSERT_TRUE(net->JoinSession(&role));
    }
    void TearDown() override { ControllerServer::ResetAllGameSlotData(); }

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

TEST_F(Slots, ASideWithoutItsFirstSlotCannotPlay)
{
    const NetMigrationServer& m = Settle({{1, "home", 0, 0x06}, {2, "away", 1, 0x10}});
    EXPECT_FALSE(ControllerServer::AssignGameSlots(m, 2));
}

TEST_F(Slots, LeadSlotOfASideOnlyWhileItsConsoleIsActive)
{
    const NetMigrationServer& m = Settle({{1, "home", 0, 0x01}, {2, "away", 1, 0x30}});
    ASSERT_TRUE(ControllerServer::AssignGameSlots(m, 2));
    EXPECT_EQ(ControllerServer::FindLeadSlotOfSide(m, 0), 0);
    EXPECT_EQ(ControllerServer::FindLeadSlotOfSide(m, 1), 4);
    EXPECT_STREQ(ControllerServer::GetLeadUserNameOfSide(m, 1), "away");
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

}  // namespace
