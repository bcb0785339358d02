// Host migration over the in-memory hub: who is elected to serve, the
// settled session table, consoles that stop answering and the hand-over
// when the serving console goes.
#include "MigrationSession.h"
#include "Network/NetErrorQueue.h"
#include "Network/NetMigrationServer.h"
#include "Network/Network.h"
#include "Network/NetworkConfig.h"
#include "Network/netinterface/NetClientList.h"
#include "Network/netinterface/TPGASInterface.h"
#include "gamedata/MatchData.h"
#include "platform/netkit/GasHub.h"
#include "platform/netkit/GasKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Runs several consoles as Network objects on one in-memory hub, with time as a plain counter.
// Join adds consoles and hands each one this clock, Run sends, delivers, polls and moves the
// counter on by 20 ms a frame, and the tests then compare states, tables and error codes. Time
// stands still outside Run, so a wait is always a number of frames: 150 frames are 3000 ms.
std::uint32_t gFakeMs = 1;
std::uint32_t FakeNow() { return gFakeMs; }

struct Consoles : ::testing::Test {
    std::unique_ptr<GasHub> hub = std::make_unique<GasHub>();
    std::vector<std::unique_ptr<Network>> nets;

    void Reset()
    {
        // The networks hold a raw pointer to the hub, so they must go before it is replaced. The
        // member order gives the same sequence when the fixture is destroyed.
        nets.clear();
        hub = std::make_unique<GasHub>();
    }

    void SetUp() override
    {
        // The counter is a global and would otherwise carry on from the previous test.
        gFakeMs = 1;
        SetUpMigrationSession(2);
    }

    // Joins `joined` consoles expecting `expected` and keeps those whose
    // client ids are listed (the others leave at once).
    void Join(int joined, int expected, std::vector<int> keep = {})
    {
        gMatchData.m_NetworkParams.m_ExpectedConsoles = static_cast<std::uint8_t>(expected);
        for (int i = 0; i < joined; ++i) {
            auto n = std::make_unique<Network>(hub.get());
            int role = -1;
            ASSERT_TRUE(n->JoinSession(&role));
            // A failed ASSERT leaves Join alone; the calling test runs on with the consoles joined
            // so far.
            ASSERT_EQ(role, 2);
            n->GetMigration()->SetClock(&FakeNow);
            nets.push_back(std::move(n));
        }
        if (keep.empty()) return;
        // Erasing destroys the Network but does not renumber the rest: the survivors keep their
        // client ids and their order in nets.
        std::erase_if(nets, [&](const std::unique_ptr<Network>& n) {
            return std::find(keep.begin(), keep.end(), Id(*n)) == keep.end();
        });
    }
    static int Id(const Network& n) { return n.GetTransport()->GetOwnClientId(); }
    static NetMigrationServer& M(const Network& n) { return *n.GetMigration(); }

    // Runs every console for `frames` frames of 20 ms.
    void Run(int frames)
    {
        for (int f = 0; f < frames; ++f) {
            // All consoles send before the hub steps and all are polled after it, so the outcome
            // of a frame does not hang on a console's place in nets.
            for (auto& n : nets) n->FlushBuffers();
            hub->Step();
            // Called for its effect, not its answer: this poll is what moves a console's migration
            // on.
            for (auto& n : nets) n->IsEveryoneConnected();
            gFakeMs += 20;
        }
    }
    std::vector<int> Table(const Network& n) const
    {
        std::vector<int> t;
        // The length comes from the console's own expected count, so comparing tables also checks
        // that the count shrank when a console was lost.
        for (int i = 0; i < M(n).GetExpectedCount(); ++i) t.push_back(M(n).GetTableEntry(i).m_ClientId);
        return t;
    }
    // The pointer stays owned by nets and dies with Kill or Reset. An id that is no longer run
    // gives null.
    Network* Find(int id)
    {
        for (auto& n : nets)
            if (Id(*n) == id) return n.get();
        return nullptr;
    }
    // The serving console goes without a word: its link is cut and it is
    // no longer run.
    void Kill(int id)
    {
        // Port and password are those set by SetUpMigrationSession; together with the id they pick
        // the link to cut. Any id will do, a client's as well as the server's.
        hub->Cut(7000, "pw", id);
        std::erase_if(nets, [&](const std::unique_ptr<Network>& n) { return Id(*n) == id; });
    }
    static std::vector<int> Codes(Network& n)
    {
        std::vector<int> codes;
        // Popping empties the queue, so codes can be read once. Tests call this without using the
        // result to discard what came before the event they check.
        NetErrorRecord r{};
        while (n.GetErrors()->Pop(&r)) codes.push_back(r.m_Code);
        return codes;
    }
    static bool Has(const std::vector<int>& codes, int code)
    {
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    }
    // Every console settled: one serving, the others its clients, one table.
    void ExpectSettled(int server, const std::vector<int>& table)
    {
        // Looks at consoles still in nets, so one that was killed or moved out is not held to the
        // table.
        for (auto& n : nets) {
            SCOPED_TRACE(Id(*n));
            EXPECT_EQ(M(*n).GetState(), Id(*n) == server ? NetMigrationServer::kServing : NetMigrationServer::kClient);
            EXPECT_EQ(M(*n).GetServerId(), server);
            EXPECT_EQ(Table(*n), table);
        }
    }
};

TEST_F(Consoles, SmallestIdServesAndTheTableFollowsTheRecordsOrder)
{
    Join(9, 3, {7, 3, 9});
    ASSERT_EQ(nets.size(), 3u);
    Run(150);
    ASSERT_NE(Find(3), nullptr);
    // Just the server's place is fixed here. The order of 7 and 9 is left open, but all three
    // consoles must agree on it.
    EXPECT_EQ(Table(*Find(3))[0], 3);
    ExpectSettled(3, Table(*Find(3)));
    EXPECT_EQ(Table(*Find(3)).size(), 3u);
    for (auto& n : nets) {
        EXPECT_EQ(n->GetClients()->m_SenderCheck, 1);
        EXPECT_TRUE(Codes(*n).empty());
    }
}

TEST_F(Consoles, PreferredConsoleTakesTheServeOver)
{
    // The away manager's console is preferred when the match id is odd.
    EXPECT_TRUE(NetMigrationServer::IsPreferredConsole(true, false, 4, 7));
    // With the second argument true, 7 refuses and 8 accepts, so the parity of the last argument
    // decides. The check with the first argument false fails even for 7.
    EXPECT_FALSE(NetMigrationServer::IsPreferredConsole(true, true, 4, 7));
    EXPECT_TRUE(NetMigrationServer::IsPreferredConsole(true, true, 4, 8));
    EXPECT_FALSE(NetMigrationServer::IsPreferredConsole(false, false, 4, 7));

    Join(3, 3);
    NetClientInfo away;
    away.m_Side = 1;
    std::strcpy(away.m_UserName, "awayboss");
    // Must come before Run, where the election happens. Without it console 1, the smallest id,
    // would serve.
    M(*Find(3)).SetLocalConsole(away, true);
    Run(150);
    std::vector<int> table = Table(*Find(3));
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0], 3);
    ExpectSettled(3, table);
    EXPECT_STREQ(M(*Find(1)).GetTableEntry(0).m_Info.m_UserName, "awayboss");
    // It plays no game slot, so it names no side.
    EXPECT_EQ(M(*Find(1)).GetTableEntry(0).m_Info.m_Side, -1);
}

TEST_F(Consoles, ElectionWithTwoOfThreeRestartsForTwo)
{
    Join(2, 3);
    // 8000 ms instead of the usual 3000, as the wait for the third console must run out before two
    // can settle.
    Run(400);
    ExpectSettled(1, {1, 2});
}

TEST_F(Consoles, LoneConsoleGivesUpWith115)
{
    Join(1, 2);
    Run(300);
    EXPECT_EQ(M(*nets[0]).GetState(), NetMigrationServer::kFailed);
    EXPECT_TRUE(Has(Codes(*nets[0]), 115));
    EXPECT_FALSE(nets[0]->IsEveryoneConnected());
}

TEST_F(Consoles, SilentClientIsRemovedFromTheTable)
{
    Join(3, 3);
    Run(150);
    ExpectSettled(1, {1, 2, 3});
    // Discards the codes of the set-up, so a 119 found below belongs to the removal.
    for (auto& n : nets) Codes(*n);
    Kill(3);
    // 5000 ms, well past the 3000 ms set as m_MigratingImAliveTimeout.
    Run(250);
    ExpectSettled(1, {1, 2});
    for (auto& n : nets) EXPECT_TRUE(Has(Codes(*n), 119)) << Id(*n);
}

TEST_F(Consoles, ServerLossHandsTheSessionToTheNextConsole)
{
    for (int count : {3, 4}) {
        SCOPED_TRACE(count);
        // A new hub for each count, since the pass before ends with a cut link. The clock is not
        // reset: the second pass starts at 15001 ms.
        Reset();
        Join(count, count);
        Run(150);
        std::vector<int> table = Table(*Find(1));
        // Stops here on a short table, because entries 0 and 1 are used below.
        ASSERT_EQ(static_cast<int>(table.size()), count);
        ExpectSettled(1, table);
        for (auto& n : nets) Codes(*n);
        Kill(table[0]);
        Run(600);
        std::vector<int> rest(table.begin() + 1, table.end());
        // The heir is the second entry of the old table, and the others keep their order behind
        // it.
        ExpectSettled(table[1], rest);
        for (auto& n : nets) {
            // Kept in a variable because both checks need the same list and a second read would
            // find the queue empty.
            std::vector<int> codes = Codes(*n);
            EXPECT_TRUE(Has(codes, 118)) << Id(*n);
            EXPECT_FALSE(Has(codes, 115)) << Id(*n);
        }
    }
}

TEST_F(Consoles, LastConsoleAfterServerLossFailsWith115)
{
    Join(2, 2);
    Run(150);
    ExpectSettled(1, {1, 2});
    Kill(1);
    // With three consoles a loss leads to a hand-over; here nobody is left to serve, so console 2,
    // now nets[0], must fail.
    Run(300);
    EXPECT_EQ(M(*nets[0]).GetState(), NetMigrationServer::kFailed);
    EXPECT_TRUE(Has(Codes(*nets[0]), 115));
}

TEST_F(Consoles, RecordsFromOutsideTheSettledTable)
{
    Join(3, 2);
    // Console 3 joined but is not expected: the first two settle without it.
    std::unique_ptr<Network> stranger = std::move(nets[2]);
    // The move left a null pointer in nets, which Run and ExpectSettled would dereference.
    nets.pop_back();
    Run(150);
    ExpectSettled(1, {1, 2});
    // Its I'm-alive, table and packets are turned away once the table is settled.
    std::uint8_t table[258] = {54, 2};
    NetSessionRecord r;
    r.m_ClientId = 3;
    r.m_Role = 3;
    r.Write(table + 2);
    r.m_ClientId = 2;
    r.m_Role = 4;
    r.Write(table + 34);
    stranger->GetTransport()->QueueReliableBroadcast(100, 258, table, 0, 1);
    std::uint8_t alive = 52;
    stranger->GetTransport()->QueueReliableBroadcast(100, 1, &alive, 0, 1);
    // Run no longer covers this console, so it has to be flushed by hand before the hub can
    // deliver anything.
    stranger->FlushBuffers();
    Run(5);
    ExpectSettled(1, {1, 2});
    EXPECT_FALSE(M(*Find(2)).AcceptsPacketsFrom(3));
    EXPECT_TRUE(M(*Find(2)).AcceptsPacketsFrom(1));
    EXPECT_TRUE(M(*Find(1)).AcceptsPacketsFrom(2));
}

TEST_F(Consoles, CountAboveEightFailsTheSession)
{
    Join(2, 2);
    Run(150);
    ExpectSettled(1, {1, 2});
    // The server's own table record, with a count of 9, as the client gets it.
    std::uint8_t table[258] = {54, 9};
    M(*Find(2)).ReceiveRecord(table, 258, 1);
    EXPECT_FALSE(Find(2)->IsEveryoneConnected());
    EXPECT_TRUE(Has(Codes(*Find(2)), 106));

    std::uint8_t count[2] = {55, 9};
    Join(1, 2);
    Network& late = *nets.back();
    M(late).ReceiveRecord(count, 2, 1);
    // The result of the first poll is left open; after the second the session must have failed.
    late.IsEveryoneConnected();
    EXPECT_FALSE(late.IsEveryoneConnected());
    EXPECT_EQ(M(late).GetState(), NetMigrationServer::kFailed);
    EXPECT_TRUE(Has(Codes(late), 106));
}

TEST(NetSessionRecord, WireLayout)
{
    NetSessionRecord r;
    r.m_ClientId = 0x01020304;
    r.m_Role = 7;
    r.m_Eligible = 1;
    r.m_Info.m_Side = -1;
    // Thirteen letters and the terminator fill the 14 name bytes from 16 to 29, which is why b[29]
    // must be 0 and the slot mask starts at 30.
    std::strcpy(r.m_Info.m_UserName, "ABCDEFGHIJKLM");
    r.m_Info.m_SlotMask = 0x11;
    std::uint8_t b[32];
    r.Write(b);
    const std::uint8_t head[16] = {4, 3, 2, 1, 7, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(b, head, 16), 0);
    EXPECT_EQ(b[29], 0);
    EXPECT_EQ(b[30], 0x11);
    EXPECT_EQ(b[31], 0);
    // An unterminated name from the wire stays within its field.
    std::memset(b + 16, 'x', 14);
    NetSessionRecord back = NetSessionRecord::Read(b);
    EXPECT_EQ(back.m_ClientId, 0x01020304);
    EXPECT_EQ(std::strlen(back.m_Info.m_UserName), 13u);
    // 0x11 has bits 0 and 4 set, so slots 0 and 4 are present while 1 and 8 are not.
    EXPECT_TRUE(back.m_Info.HasSlot(0));
    EXPECT_TRUE(back.m_Info.HasSlot(4));
    EXPECT_FALSE(back.m_Info.HasSlot(1));
    EXPECT_FALSE(back.m_Info.HasSlot(8));
}

}  // namespace
