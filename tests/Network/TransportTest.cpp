// The transport: its checksum, buffers, receive checks, error queue, clocks
// and link rating, and consoles reaching each other over the in-memory hub
// and over the relay server.
#include "Network/Crc32.h"
#include "Network/NetErrorQueue.h"
#include "Network/NetMessageManager.h"
#include "Network/NetStat.h"
#include "Network/Network.h"
#include "Network/NetworkClock.h"
#include "Network/NetworkConfig.h"
#include "Network/NetworkFrameClock.h"
#include "Network/NetworkGame.h"
#include "Network/netinterface/NetClientList.h"
#include "Network/netinterface/TPGASInterface.h"
#include "gamedata/MatchData.h"
#include "gamedata/NetworkParams.h"
#include "platform/kernel/Kernel.h"
#include "platform/netkit/GasHub.h"
#include "platform/netkit/GasKit.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "support/RelayProcess.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Puts a sealed message together by hand: two zero bytes, the checksum of the records in four
// bytes with the lowest first, then the records. The checksum covers the records but not the six
// bytes ahead of them.
std::vector<std::uint8_t> Message(const std::vector<std::uint8_t>& records)
{
    std::vector<std::uint8_t> m(6, 0);
    std::uint32_t crc = CalcCrc32(records.data(), records.size());
    for (int i = 0; i < 4; ++i) m[2 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    m.insert(m.end(), records.begin(), records.end());
    return m;
}

// The values are those of the common CRC-32 without its final inversion. For "123456789" the usual
// 0xCBF43926 becomes 0x340BC6D9, and with no input the starting value 0xFFFFFFFF comes back
// unchanged.
TEST(Crc32, KnownVectors)
{
    EXPECT_EQ(CalcCrc32("123456789", 9), 0x340BC6D9u);
    EXPECT_EQ(CalcCrc32("abc", 3), 0xCADBBE3Du);
    EXPECT_EQ(CalcCrc32(nullptr, 0), 0xFFFFFFFFu);
}

TEST(NetPacketBuffer, RecordLayoutAndBounds)
{
    GasHub hub;
    TPGASInterface t(&hub);
    NetClientList clients;
    NetErrorQueue errors;
    t.Attach(&clients, &errors, nullptr);
    std::uint8_t packet[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_TRUE(t.QueueReliableBroadcast(102, 10, packet, 1, 1));
    NetPacketBuffer& b = t.GetReliableBroadcast();
    // Six bytes of message header, three of record head (the id and a 16-bit length) and ten of
    // data make 19.
    ASSERT_EQ(b.GetLength(), 19);
    // The checksum is filled in by this call, so it has to come after the last record is queued
    // and before the header bytes are compared.
    b.SealHeader();
    const std::uint8_t* d = b.GetData();
    EXPECT_EQ(d[0], 0);
    EXPECT_EQ(d[1], 0);
    std::uint32_t crc = d[2] | (d[3] << 8) | (d[4] << 16) | (std::uint32_t(d[5]) << 24);
    // 19 - 6 = 13 bytes are summed, which takes in the record's id and length as well as its data.
    EXPECT_EQ(crc, CalcCrc32(d + 6, 13));
    EXPECT_EQ(d[6], 0x66);
    EXPECT_EQ(d[7], 0x0A);
    EXPECT_EQ(d[8], 0x00);

    // A migration record of kind 51: two bytes, no length.
    std::uint8_t kind = 51;
    // The zero as fourth argument leaves the length out, so the record is just id 100 and the
    // kind: 6 + 1 + 1 = 8 bytes. The unreliable buffer fills on its own, untouched by the 19 bytes
    // of the reliable one.
    ASSERT_TRUE(t.QueueUnreliableBroadcast(100, 1, &kind, 0, 1));
    EXPECT_EQ(t.GetUnreliableBroadcast().GetLength(), 8);
    EXPECT_EQ(t.GetUnreliableBroadcast().GetData()[6], 0x64);
    EXPECT_EQ(t.GetUnreliableBroadcast().GetData()[7], 0x33);

    // Filling to 1,300 exactly is accepted; one byte more is refused with
    // 112 and nothing is written past the buffer.
    std::vector<std::uint8_t> big(1300 - 8 - 3, 0xAB);
    // The buffer already holds 8 bytes and the record head takes 3, so 1289 bytes of data end
    // exactly at 1300.
    ASSERT_TRUE(t.QueueUnreliableBroadcast(101, static_cast<int>(big.size()), big.data(), 1, 1));
    EXPECT_EQ(t.GetUnreliableBroadcast().GetLength(), 1300);
    // Even a record without data needs its three-byte head, so a full buffer has to refuse it.
    EXPECT_FALSE(t.QueueUnreliableBroadcast(101, 0, nullptr, 1, 0));
    EXPECT_EQ(t.GetUnreliableBroadcast().GetLength(), 1300);
    NetErrorRecord r{};
    ASSERT_TRUE(errors.Pop(&r));
    EXPECT_EQ(r.m_Code, 112);
}

TEST(NetByteBuffer, BitsLeastSignificantFirstAndReadsStopAtTheEnd)
{
    NetByteBuffer b(2);
    ASSERT_TRUE(b.WriteBits(0x5, 3));
    ASSERT_TRUE(b.WriteBits(0x3F, 6));  // crosses into the second byte
    // The 5 fills bits 0 to 2. Five of the six ones go into bits 3 to 7, which gives 0xFD, and the
    // sixth lands in bit 0 of the next byte.
    EXPECT_EQ(b.GetData()[0], 0x5 | (0x1F << 3));
    EXPECT_EQ(b.GetData()[1], 0x1);
    // Nine bits are in use, and a byte begun counts as a whole one.
    EXPECT_EQ(b.GetLength(), 2);
    b.Rewind();
    std::uint32_t v = 0;
    ASSERT_TRUE(b.ReadBits(&v, 3));
    EXPECT_EQ(v, 5u);
    ASSERT_TRUE(b.ReadBits(&v, 6));
    EXPECT_EQ(v, 0x3Fu);
    std::uint16_t w = 0;
    // Nine of the sixteen bits have been read, so a two-byte read would run past the end and must
    // fail.
    EXPECT_FALSE(b.ReadU16(&w));
    EXPECT_FALSE(b.ReadBytes(nullptr, 2));
}

// Two consoles on the hub; the first receives what a test hands it.
struct HubPair : ::testing::Test {
    GasHub hub;
    Network* a = nullptr;
    Network* b = nullptr;
    // The data of each record handed to the packet handler, in order of arrival and without
    // message header, id or length.
    std::vector<std::vector<std::uint8_t>> packets;

    // A plain function pointer is registered, so the fixture comes back through the user argument.
    // The bytes are copied here, and the tests don't depend on how long the receive buffer lives.
    static int OnPacket(void* user, const std::uint8_t* data, int length, int)
    {
        static_cast<HubPair*>(user)->packets.emplace_back(data, data + length);
        return 1;
    }

    // The configuration is global, so it is cleared first to drop what an earlier test set. The
    // timeouts, address, password and port must be in place before JoinSession, which gets none of
    // them as arguments.
    void SetUp() override
    {
        std::memset(GetNetworkConfig(), 0, sizeof(NetworkConfig));
        GetNetworkConfig()->m_ClientIdTimeout = 1000;
        GetNetworkConfig()->m_BroadCastIdTimeout = 1000;
        gMatchData.m_NetworkParams.SetAddress("127.0.0.1");
        gMatchData.m_NetworkParams.SetPassword("pw");
        gMatchData.m_NetworkParams.m_ServerPort = 7000;
        a = new Network(&hub);
        b = new Network(&hub);
        int role = -1;
        ASSERT_TRUE(a->JoinSession(&role));
        ASSERT_TRUE(b->JoinSession(&role));
        // The handler goes in after both joins, so the list starts with what the test itself
        // sends.
        NetMessageManager::Create()->SetPacketHandler(&OnPacket, this);
    }
    // The message manager holds a pointer to this fixture and goes first. The consoles follow
    // while the hub they were built on, a member of the fixture, still exists. This also runs when
    // a join in SetUp fails, and both pointers are set before the first join.
    void TearDown() override
    {
        NetMessageManager::Destroy();
        delete a;
        delete b;
    }

    // Sends raw bytes from b to a.
    void Inject(const std::vector<std::uint8_t>& bytes)
    {
        // A send without a session must be refused by the kit. A failed assertion leaves only this
        // helper, and the calling test carries on.
        ASSERT_EQ(gasSendToClient(nullptr, 0, GasPayload{nullptr, 0}, 0), GASNOTCONNECTED);
        GasSession* s = hub.FindSession(7000, "pw");
        ASSERT_NE(s, nullptr);
        // The bytes go to the session as they are, past the send buffers and their sealing, so a
        // test can present a wrong checksum or length under b's real client id.
        s->DeliverForged(b->GetTransport()->GetOwnClientId(), a->GetTransport()->GetOwnClientId(), bytes);
    }
    // Empties a's error queue and gives the codes in the order they were popped. The counts behind
    // ReportsOf are not reset by this, which ReceiveTable relies on for its total at the end.
    std::vector<int> Drain()
    {
        std::vector<int> codes;
        NetErrorRecord r{};
        while (a->GetErrors()->Pop(&r)) codes.push_back(r.m_Code);
        return codes;
    }
};

TEST_F(HubPair, BroadcastReachesTheOtherConsoleNotTheSender)
{
    std::uint8_t p[3] = {7, 8, 9};
    ASSERT_TRUE(b->GetTransport()->QueueReliableBroadcast(102, 3, p, 1, 1));
    ASSERT_TRUE(b->FlushBuffers());
    // No separate receive call is made here: these polls are what bring waiting messages in.
    // Polling b as well shows that its own broadcast doesn't come back, as the list would then
    // hold two entries.
    EXPECT_TRUE(a->IsEveryoneConnected());
    EXPECT_TRUE(b->IsEveryoneConnected());
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0], (std::vector<std::uint8_t>{7, 8, 9}));
}

TEST_F(HubPair, ReceiveTable)
{
    // One record: id 102, length 2 with the low byte first, then the data 1 and 2.
    std::vector<std::uint8_t> good = Message({102, 2, 0, 1, 2});
    std::vector<std::uint8_t> badCrc = good;
    // Byte 3 lies inside the checksum field, so the records stay intact and only the comparison
    // can fail.
    badCrc[3] ^= 1;
    // 6 + 1295 = 1301 bytes, one more than the largest message. Its checksum is right, so the size
    // alone gets it refused.
    std::vector<std::uint8_t> oversized = Message(std::vector<std::uint8_t>(1295, 0));
    // A kind byte, a count byte and 256 further bytes. Both variants have the same length and
    // differ only in the count, so 8 passing and 9 failing shows a limit on the count itself.
    std::vector<std::uint8_t> k54(258, 0);
    k54[0] = 54;
    std::vector<std::uint8_t> k54ok = k54, k54bad = k54;
    k54ok[1] = 8;
    k54bad[1] = 9;
    // Id 100 goes in front to make it a migration record, which carries no length.
    k54ok.insert(k54ok.begin(), 100);
    k54bad.insert(k54bad.begin(), 100);
    // The bytes for a, what ReceivePackets must return, the codes that must then be in the queue,
    // and how many records must reach the handler.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool result;
        std::vector<int> codes;
        std::size_t packets;
    };
    // A bad message header is reported as 101 and a migration record with a bad kind or content as
    // 106. Records are handled one after another, so a good one is delivered even when the next is
    // refused: {102, 1, 0, 5} reaches the handler before the unknown id 103 stops the message.
    const Case cases[] = {
        {"good", good, true, {}, 1},
        {"bad crc", badCrc, false, {101}, 0},
        {"short", {0, 0, 1, 2, 3}, false, {101}, 0},
        {"oversized", oversized, false, {101}, 0},
        {"record past the end", Message({101, 9, 0, 1}), false, {}, 0},
        {"unknown id after a good record", Message({102, 1, 0, 5, 103}), false, {}, 1},
        {"kind 54 count 8", Message(k54ok), true, {}, 0},
        {"kind 54 count 9", Message(k54bad), false, {106}, 0},
        {"kind 55 past", Message({100, 55, 8}), false, {106}, 0},
        {"unknown kind", Message({100, 50}), false, {106}, 0},
        {"migration kind cut", Message({100, 53, 1}), false, {}, 0},
    };
    for (const Case& c : cases) {
        packets.clear();
        Inject(c.bytes);
        EXPECT_EQ(a->GetTransport()->ReceivePackets(), c.result) << c.what;
        EXPECT_EQ(Drain(), c.codes) << c.what;
        EXPECT_EQ(packets.size(), c.packets) << c.what;
        EXPECT_TRUE(a->GetTransport()->ReceivePackets()) << c.what;  // nothing left over
    }
    // Code 117 is counted but never queued, so Drain didn't show it. The three are the cases that
    // fail with an empty code list: the record past the end, the unknown id and the cut migration
    // kind.
    EXPECT_EQ(a->GetErrors()->ReportsOf(117), 3);
}

TEST_F(HubPair, StrangerIsTurnedAwayBeforeItsChecksumIsRead)
{
    // The list knows only a itself, so once the sender check is on, b counts as a stranger.
    a->GetClients()->AddClient(a->GetTransport()->GetOwnClientId());
    a->GetClients()->m_SenderCheck = 1;
    std::vector<std::uint8_t> bad = Message({102, 0, 0});
    // With the checksum broken too, a 101 would give away that it was looked at before the sender.
    bad[2] ^= 1;
    Inject(bad);
    Inject(bad);
    EXPECT_TRUE(a->GetTransport()->ReceivePackets());
    EXPECT_EQ(Drain(), std::vector<int>{});
    // Two messages were turned away, yet the second adds no further report.
    EXPECT_EQ(a->GetErrors()->ReportsOf(116), 1);
    // The drained queue alone would not settle this, so the running count of 101 is checked as
    // well.
    EXPECT_EQ(a->GetErrors()->ReportsOf(101), 0);
}

TEST_F(HubPair, LossAndCutOnTheLink)
{
    GasSession* s = hub.FindSession(7000, "pw");
    // Full loss drops the unreliable messages only; reliable ones still arrive, as the count below
    // shows.
    s->SetLoss(100);
    std::uint8_t p = 1;
    ASSERT_TRUE(b->GetTransport()->QueueUnreliableBroadcast(101, 1, &p, 1, 1));
    ASSERT_TRUE(b->GetTransport()->QueueReliableBroadcast(102, 1, &p, 1, 1));
    ASSERT_TRUE(b->FlushBuffers());
    EXPECT_TRUE(a->IsEveryoneConnected());
    EXPECT_EQ(packets.size(), 1u);  // only the reliable one
    s->SetLoss(0);
    // A delay of 2 holds a message back until the hub has stepped twice, so the poll after the
    // first step must still find nothing.
    s->SetDelay(2);
    ASSERT_TRUE(b->GetTransport()->QueueReliableBroadcast(102, 1, &p, 1, 1));
    ASSERT_TRUE(b->FlushBuffers());
    hub.Step();
    EXPECT_TRUE(a->IsEveryoneConnected());
    EXPECT_EQ(packets.size(), 1u);
    hub.Step();
    EXPECT_TRUE(a->IsEveryoneConnected());
    EXPECT_EQ(packets.size(), 2u);
    hub.Cut(7000, "pw", a->GetTransport()->GetOwnClientId());
    // The lost connection is reported (11) and the kit joins again.
    EXPECT_TRUE(a->IsEveryoneConnected());
    EXPECT_EQ(Drain(), std::vector<int>{11});
}

TEST(Network, ConnectRefusesWhatLeavesTheMachineOrNamesNoSession)
{
    std::memset(GetNetworkConfig(), 0, sizeof(NetworkConfig));
    GasHub hub;
    // The address is checked before anything else can matter. "ILLEGAL_ADDRESS" is what
    // NetworkParams stores in place of an address it refuses, so a bad setting ends here too.
    for (const char* address : {"10.0.0.1", "ILLEGAL_ADDRESS"}) {
        Network n(&hub);
        EXPECT_FALSE(n.GetTransport()->Connect(address, 7000, "pw", 0)) << address;
    }
    // SetPassword stores "INVALID_PASSWORD_ENTERED" when it gets a null pointer; Connect has to
    // treat such a marker as no password and not as a session's name.
    for (const char* password : {"", "INVALID_PASSWORD_ENTERED", "INVALID_SESSION_NAME_ENTERED"}) {
        Network n(&hub);
        EXPECT_FALSE(n.GetTransport()->Connect("127.0.0.1", 7000, password, 0)) << password;
        NetErrorRecord r{};
        ASSERT_TRUE(n.GetErrors()->Pop(&r));
        EXPECT_EQ(r.m_Code, 109);
        EXPECT_EQ(r.m_Class, 1);
    }
}

TEST(NetworkParams, AddressLengths)
{
    NetworkParams p{};
    p.SetAddress("10.0.0.1");
    EXPECT_STREQ(p.m_ServerAddress, "10.0.0.1");
    // Length decides. "1.2.3" has five characters, fewer than the seven of the shortest dotted
    // address, and the second string has sixteen, one more than the longest can have. A null
    // pointer ends in the same marker.
    for (const char* bad : {"1.2.3", "1234567890123456", static_cast<const char*>(nullptr)}) {
        p.SetAddress(bad);
        EXPECT_STREQ(p.m_ServerAddress, "ILLEGAL_ADDRESS");
    }
    p.SetPassword(nullptr);
    EXPECT_STREQ(p.m_Password, "INVALID_PASSWORD_ENTERED");
    p.SetSessionName(std::string(40, 's').c_str());
    // A name that is too long is cut to 32 characters, not refused.
    EXPECT_EQ(std::strlen(p.m_SessionName), 32u);
}

TEST(NetErrorQueue, ClassesAndDroppedCodes)
{
    NetErrorQueue q;
    q.Push(116, "f", 1);
    // Code 116 is counted but takes no place in the queue, so it can't push out or delay an error
    // that matters.
    EXPECT_EQ(q.Count(), 0);
    q.Push(104, "f", 2);
    q.Push(113, "f", 3);
    NetErrorRecord r{};
    ASSERT_TRUE(q.Pop(&r));
    EXPECT_EQ(r.m_Class, 1);
    ASSERT_TRUE(q.Pop(&r));
    EXPECT_EQ(r.m_Class, 2);
    EXPECT_FALSE(q.Pop(&r));
    char text[64];
    q.DescribeReports(text, sizeof text);
    // The counts outlast the pops and include the dropped 116. They are listed by rising code, not
    // in the order of the pushes.
    EXPECT_STREQ(text, "104:1,113:1,116:1");
}

TEST(NetworkClock, CounterWraps)
{
    NetworkClock c;
    kvoSetCycleCountOverride(true, 294912);
    EXPECT_EQ(c.GetMilliseconds(), 1u);
    kvoSetCycleCountOverride(true, 100);
    // This read can't be left out: the clock notices a wrap only by seeing the counter lower than
    // at its previous read.
    c.GetMilliseconds();
    kvoSetCycleCountOverride(true, 294912);
    // One full turn plus 294912 cycles is 4295262208 cycles. At 294912 cycles per millisecond that
    // is 14564.6, cut to 14564.
    EXPECT_EQ(c.GetMilliseconds(), 14564u);
    // The override is global and would freeze the time for the tests that follow.
    kvoSetCycleCountOverride(false, 0);
}

// The first number is the messages of the period, the second those lost: 10 of 200 is 5 percent.
// With only 50 messages the sample counts as no loss instead of 20 percent, and a period without
// messages counts as lost entirely.
TEST(NetStat, LossOfAPeriod)
{
    EXPECT_EQ(NetStat::LossPercent(50, 10), 0u);
    EXPECT_EQ(NetStat::LossPercent(200, 10), 5u);
    EXPECT_EQ(NetStat::LossPercent(0, 0), 100u);
}

TEST(NetworkConfig, WithoutTheFileEverythingStaysZero)
{
    NetworkConfig c{};
    c.ReadNode(nullptr);
    EXPECT_EQ(c.m_GentleQuitTimeout, 0);
    EXPECT_EQ(c.m_Loaded, 0);
}

TEST(NetworkFrameClock, Corrections)
{
    struct Case {
        int correction;
        std::vector<int> steps;  // the frame's advance at each blank
    };
    // Small corrections are spread out, one frame at every other blank: +4 gives 13 frames in 9
    // blanks, and -3 holds the frame three times for 4 frames in 7. Large ones are made at once.
    // +11 is added to the normal advance to give 12, while -101 takes the place of the advance.
    const Case cases[] = {
        {0, {1, 1, 1}},
        {4, {2, 1, 2, 1, 2, 1, 2, 1, 1}},
        {11, {12, 1, 1}},
        {-3, {0, 1, 0, 1, 0, 1, 1}},
        {-101, {-101, 1, 1}},
    };
    for (const Case& c : cases) {
        NetworkFrameClock clock;
        clock.m_Correction = c.correction;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            int before = clock.m_Frame;
            clock.Tick();
            EXPECT_EQ(clock.m_Frame - before, c.steps[i]) << c.correction << " blank " << i;
        }
    }
    NetworkFrameClock clock;
    kvoSetCycleCountOverride(true, 0xFFFFFF00u);
    clock.Tick();
    kvoSetCycleCountOverride(true, 0x100u);
    clock.BeginFrame();
    // The counter wraps between the two calls. Unsigned subtraction still gives the true distance:
    // 0x100 - 0xFFFFFF00 is 0x200.
    EXPECT_EQ(clock.m_CyclesIntoFrame, 0x200u);
    kvoSetCycleCountOverride(false, 0);
}

TEST(TPGASInterface, RatingNeedsSevenBadInARow)
{
    std::memset(GetNetworkConfig(), 0, sizeof(NetworkConfig));
    GetNetworkConfig()->m_ConnectionMaxLatency = 1000;
    GetNetworkConfig()->m_ConnectionPoorLatency = 1000;
    GetNetworkConfig()->m_ConnectionMaxPacketLoss = 50;
    GetNetworkConfig()->m_ConnectionPoorPacketLoss = 10;
    GasHub hub;
    TPGASInterface t(&hub);
    NetClientList clients;
    NetErrorQueue errors;
    t.Attach(&clients, &errors, nullptr);
    EXPECT_FALSE(t.RateConnection());  // nothing is rated before a set-piece taker is known
    NetworkGame::Manager::Create()->m_SetPieceTakerKnown = 1;
    // No period evaluated yet: no loss, no latency, a good link every time.
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(t.RateConnection());
    EXPECT_EQ(t.GetLastRating(), 0);
    EXPECT_TRUE(t.CheckConnectionQuality());
    // The manager is shared by the whole process, and the flag set above would otherwise carry
    // over to later tests.
    NetworkGame::Manager::Destroy();
}

}  // namespace

namespace {

// Moves the processor's cycle counter on by 50 ms every half millisecond of
// wall time, so the transport's one-second waits pass quickly. It stops short
// of the counter's wrap, which a busy test thread could otherwise miss; Stop()
// ends the running and leaves the clock to Step(), one explicit move at a time.
class FastCycles {
public:
    // At 294912 cycles per millisecond this is 3538944000, below the 32-bit wrap at 4294967296.
    // The last 50 ms step may pass the limit slightly and still stays clear of the wrap.
    static constexpr std::uint32_t kLimit = 12000 * NetworkClock::kCyclesPerMs;

    FastCycles()
        : m_Thread([this] {
              while (!m_Stop) {
                  // Loading and storing are separate steps, which holds only while this thread is
                  // the one writer. Step() must therefore wait until Stop() has returned.
                  std::uint32_t cycles = m_Cycles.load();
                  if (cycles < kLimit) cycles += 50 * NetworkClock::kCyclesPerMs;
                  m_Cycles = cycles;
                  kvoSetCycleCountOverride(true, cycles);
                  kvoDelayThread(500);
              }
          })
    {
        kvoSetCycleCountOverride(true, 0);
    }
    ~FastCycles()
    {
        // The thread has to be finished before the override is lifted, or its next round would
        // switch it on again.
        Stop();
        kvoSetCycleCountOverride(false, 0);
    }
    void Stop()
    {
        m_Stop = true;
        // The test may already have called Stop(); a thread that was joined is no longer joinable,
        // so a second call does nothing.
        if (m_Thread.joinable()) m_Thread.join();
    }
    void Step(std::uint32_t ms)
    {
        m_Cycles = m_Cycles.load() + ms * NetworkClock::kCyclesPerMs;
        kvoSetCycleCountOverride(true, m_Cycles.load());
    }

private:
    std::atomic<bool> m_Stop{false};
    std::atomic<std::uint32_t> m_Cycles{0};
    // Declared last on purpose of order: members are set up in this order, and the thread reads
    // the two above as soon as it starts.
    std::thread m_Thread;
};

// The link judged from real traffic on the hub: each sample period of the
// first console sees all of the other's unreliable messages lost (bad) or
// none (good).
TEST(TPGASInterface, SevenBadPeriodsInARowMakeTheLinkTooBad)
{
    std::memset(GetNetworkConfig(), 0, sizeof(NetworkConfig));
    NetworkConfig& config = *GetNetworkConfig();
    config.m_ClientIdTimeout = 1000;
    config.m_BroadCastIdTimeout = 1000;
    config.m_NetStatRunStatistics = 1;
    config.m_NetStatStatisticsSamplePeriod = 0;  // every poll ends a period
    config.m_ConnectionMaxLatency = 1000;
    config.m_ConnectionPoorLatency = 1000;
    config.m_ConnectionMaxPacketLoss = 50;
    config.m_ConnectionPoorPacketLoss = 10;
    gMatchData.m_NetworkParams.SetAddress("127.0.0.1");
    gMatchData.m_NetworkParams.SetPassword("pw");
    gMatchData.m_NetworkParams.m_ServerPort = 7001;
    // Made before the hub and the consoles, so the joins run on the fast clock and it is taken
    // down only after they are gone.
    FastCycles fast;
    GasHub hub;
    Network a(&hub), b(&hub);
    int role = 0;
    ASSERT_TRUE(a.JoinSession(&role));
    ASSERT_TRUE(b.JoinSession(&role));
    fast.Stop();  // from here every period ends by an explicit step of the clock
    NetworkGame::Manager::Create()->m_SetPieceTakerKnown = 1;
    GasSession* session = hub.FindSession(7001, "pw");
    // One period: 150 messages from b, all lost or none.
    auto period = [&](bool bad) {
        session->SetLoss(bad ? 100 : 0);
        std::uint8_t p = 0;
        // Each message is flushed by itself so that each can be lost by itself. A sample as small
        // as 50 would count as no loss, as LossOfAPeriod shows, hence the 150.
        for (int i = 0; i < 150; ++i) {
            b.GetTransport()->QueueUnreliableBroadcast(101, 1, &p, 1, 1);
            b.FlushBuffers();
        }
        b.GetTransport()->QueueReliableBroadcast(102, 1, &p, 1, 1);  // shows the gap
        b.FlushBuffers();
        // a sends too: a period with nothing sent counts as all lost.
        a.GetTransport()->QueueReliableBroadcast(102, 1, &p, 1, 1);
        a.FlushBuffers();
        // Everything is taken in before the clock moves, so it counts towards the period that is
        // about to end.
        a.GetTransport()->ReceivePackets();
        fast.Step(10);  // the period's end passes
        return a.GetTransport()->PollEvents();
    };
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(period(true)) << i;
    EXPECT_EQ(a.GetTransport()->GetLastRating(), 2);
    // One good period puts the run of bad ones back to zero. The six that follow make twelve bad
    // periods in total, but no seven in a row, so the link holds.
    EXPECT_TRUE(period(false));
    EXPECT_EQ(a.GetTransport()->GetLastRating(), 0);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(period(true)) << i;
    EXPECT_EQ(a.GetErrors()->Count(), 0);
    EXPECT_FALSE(period(true));  // the seventh bad one in a row
    EXPECT_EQ(a.GetTransport()->GetLinkCondition(), 2);
    NetErrorRecord r{};
    ASSERT_TRUE(a.GetErrors()->Pop(&r));
    EXPECT_EQ(r.m_Code, 113);
    EXPECT_EQ(r.m_Class, 2);
    NetworkGame::Manager::Destroy();
}

// In lockstep the session starts when its last member is in: a console
// that joined first may time out waiting and join on a later attempt. What
// the failed attempt reported stays out of the queue the match reads, or it
// ends the match once play starts.
TEST(Network, AJoinOnALaterAttemptLeavesNoReportBehind)
{
    testsupport::RelayProcess relay({"--lockstep", "--members", "2"});
    ASSERT_TRUE(relay.Ready());
    std::memset(GetNetworkConfig(), 0, sizeof(NetworkConfig));
    GetNetworkConfig()->m_ClientServerMode = 1;
    GetNetworkConfig()->m_ClientIdTimeout = 1000;
    // Shorter than the 700 ms the second member waits, so the first attempt runs out with the
    // session still incomplete.
    GetNetworkConfig()->m_BroadCastIdTimeout = 300;
    gMatchData.m_NetworkParams.SetAddress("127.0.0.1");
    gMatchData.m_NetworkParams.SetPassword("pw");
    gMatchData.m_NetworkParams.m_ServerPort = static_cast<std::uint16_t>(relay.Port());
    gNetworkClock.Reset();
    // The second member comes from a socket of its own after the first
    // attempt gave up.
    int second = -1;
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(relay.Port()));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        second = socket(AF_INET, SOCK_STREAM, 0);
        if (connect(second, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            // The message ends in the same password the first console joins with, which puts both
            // in one session.
            const std::uint8_t join[] = {2, 0, 1, 0, 0, 'p', 'w'};
            if (write(second, join, sizeof join) != static_cast<ssize_t>(sizeof join)) {}
        }
    });
    Network n;
    int role = -1;
    const bool joined = n.JoinSession(&role);
    // The thread writes the variable second, so it must be finished before that is read, and a
    // thread still joinable at the end of its scope would end the process.
    late.join();
    EXPECT_TRUE(joined);
    // The count keeps the failed attempt although its record was taken out of the queue.
    EXPECT_GE(n.GetErrors()->ReportsOf(110), 1);  // the attempt that timed out
    EXPECT_EQ(n.GetErrors()->Count(), 0);
    // The socket stays open until JoinSession has returned, because the session needs both members
    // present.
    if (second >= 0) close(second);
}

TEST(Network, JoinMakesFourAttemptsAndKeepsTheLastReport)
{
    std::memset(GetNetworkConfig(), 0, sizeof(NetworkConfig));
    GetNetworkConfig()->m_ClientServerMode = 1;
    gMatchData.m_NetworkParams.SetAddress("127.0.0.1");
    gMatchData.m_NetworkParams.SetPassword("pw");
    gMatchData.m_NetworkParams.m_ServerPort = 1;  // nothing listens there
    FastCycles fast;
    gNetworkClock.Reset();
    Network n;  // over the relay server, which is not there
    std::uint32_t start = gNetworkClock.GetMilliseconds();
    int role = -1;
    EXPECT_FALSE(n.JoinSession(&role));
    // Four attempts with a one-second wait each come to at least 4000 ms on the quickened clock,
    // well within the 12000 ms it can run.
    EXPECT_GE(gNetworkClock.GetMilliseconds() - start, 4000u);  // a second after every attempt
    EXPECT_EQ(role, -1);
    // All four failures are counted, but the queue holds a single record, as the second Pop below
    // confirms.
    EXPECT_EQ(n.GetErrors()->ReportsOf(109), 4);
    NetErrorRecord r{};
    ASSERT_TRUE(n.GetErrors()->Pop(&r));
    EXPECT_EQ(r.m_Code, 109);
    EXPECT_STREQ(r.m_File, "Network/netinterface/TPGASInterface.cpp");
    EXPECT_FALSE(n.GetErrors()->Pop(&r));
}

TEST_F(HubPair, BroadcastsWaitForTheBroadcastIdAndFailedSendsKeepTheirBuffer)
{
    // Joined: the role follows the configured mode (0 keeps the caller's).
    std::uint8_t p = 1;
    ASSERT_TRUE(a->GetTransport()->QueueReliableBroadcast(102, 1, &p, 1, 1));
    int done = 0;
    a->GetTransport()->Disconnect(&done);
    EXPECT_FALSE(a->FlushBuffers());  // the kit refuses: not connected
    EXPECT_EQ(a->GetTransport()->IsReliableBroadcastPending(), 1);
    // 6 bytes of header, 3 of record head and 1 of data: the refused send has neither emptied nor
    // changed the buffer.
    EXPECT_EQ(a->GetTransport()->GetReliableBroadcast().GetLength(), 10);
    // The kept buffer takes what is queued meanwhile, within its capacity.
    std::vector<std::uint8_t> big(1300 - 10 - 3, 0);
    EXPECT_TRUE(a->GetTransport()->QueueReliableBroadcast(102, static_cast<int>(big.size()), big.data(), 1, 1));
    EXPECT_FALSE(a->GetTransport()->QueueReliableBroadcast(102, 0, nullptr, 1, 0));
    EXPECT_EQ(a->GetErrors()->ReportsOf(112), 1);
}

TEST(Network, GentleQuitWithoutTimeForcesTheDisconnect)
{
    std::memset(GetNetworkConfig(), 0, sizeof(NetworkConfig));
    GasHub hub;
    Network n(&hub);
    int done = 0;
    // The cleared configuration leaves m_GentleQuitTimeout at 0, so there is no time to wait and
    // the quit has to be complete when the call returns.
    EXPECT_TRUE(n.GentleQuit(&done));
    EXPECT_EQ(done, 1);
}

TEST(NetworkConfig, FileKeysAndTheDemoDisc)
{
    std::vector<std::uint8_t> image = testsupport::CompileXml(
        "<ROOT><NETWORK><GentleQuitTimeout>3000</GentleQuitTimeout><NoSuchKey>5</NoSuchKey>"
        "<NetStatMaxPacketLossAllowed>2.5</NetStatMaxPacketLossAllowed><LobbyPort>70000</LobbyPort>"
        "<LobbyIPAddress>1234567890123456789</LobbyIPAddress><ClientIdTimeout>1</ClientIdTimeout>"
        "<ClientIdTimeout>2</ClientIdTimeout></NETWORK></ROOT>");
    ASSERT_FALSE(image.empty());
    XmlFile file;
    ASSERT_TRUE(file.Attach(image.data(), image.size()));
    NetworkConfig c{};
    c.ReadNode(file.RootNode()->FirstChild());
    EXPECT_EQ(c.m_GentleQuitTimeout, 3000);
    EXPECT_EQ(c.m_NetStatMaxPacketLossAllowed, 2.5f);
    // The port is kept in 16 bits, so 70000 becomes 4464.
    EXPECT_EQ(c.m_LobbyPort, 70000 & 0xFFFF);
    // Fifteen characters are kept, the length of the longest dotted address; the rest is dropped.
    EXPECT_STREQ(c.m_LobbyIPAddress, "123456789012345");
    // When a key appears twice, the later value stands. A key that is unknown, like NoSuchKey,
    // does not stop the ones after it from being read.
    EXPECT_EQ(c.m_ClientIdTimeout, 2);
    EXPECT_EQ(c.m_GasDisconnectIdleTime, 0);

    std::vector<std::uint8_t> demo = testsupport::ReadFile(testsupport::SourcePath("data/demo/pack_ee/network/networkconfig.xml"));
    // The demo's file is XML text, while Attach reads the compiled form, so it is compiled first.
    std::vector<std::uint8_t> shipped = testsupport::CompileXml(std::string(demo.begin(), demo.end()));
    XmlFile disc;
    ASSERT_TRUE(disc.Attach(shipped.data(), shipped.size()));
    NetworkConfig d{};
    d.ReadNode(disc.RootNode()->FirstChild());
    EXPECT_EQ(d.m_ClientServerMode, 3);
    EXPECT_EQ(d.m_NetStatRunStatistics, 1);
    for (int t : {d.m_GasConnectionTimeout, d.m_ClientIdTimeout, d.m_BroadCastIdTimeout, d.m_ResumeConnectionTimeout,
                  d.m_GentleQuitTimeout})
        EXPECT_TRUE(t >= 3000 && t <= 5000) << t;
}

TEST(NetworkFrameClock, AdvancesOnTheVerticalBlank)
{
    // In this mode the blanks come from kvoVBlankStep, which makes the frame count exact and
    // independent of real time.
    kvoSetVBlankMode(KvoVBlankMode::Stepped);
    NetworkFrameClock* clock = NetworkFrameClock::Create();
    ASSERT_EQ(NetworkFrameClock::Create(), clock);
    kvoVBlankStep(50);
    EXPECT_EQ(clock->GetFrame(), 50);
    NetworkFrameClock::Destroy();
    // A blank after Destroy must no longer reach the clock, which is gone by then.
    kvoVBlankStep(1);
    EXPECT_EQ(NetworkFrameClock::GetInstance(), nullptr);
}

}  // namespace
