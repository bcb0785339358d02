// The message layer: packets built from queued messages, the reliable
// budget, pools, parsing received packets and running them at their frame,
// and the clock correction from the frames stamped on arriving messages.
#include "Network/BitStream.h"
#include "Network/NetMessage.h"
#include "Network/NetMessageManager.h"
#include "Network/NetMigrationServer.h"
#include "Network/Network.h"
#include "Network/NetworkFrameClock.h"
#include "platform/netkit/GasHub.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Exercises a message manager without a real network. The tests set this frame number by hand and
// the manager reads it through Frame; probe messages are queued, sent into a sink that records the
// packets, or fed back in as received bytes. What a probe reads is noted with the frame it ran at,
// so a test can tell when a message was executed as well as what it carried. Sending follows a
// fixed order: QueueCopy, ApplyBudget, SendFrame.
int gFrame = 0;
int Frame() { return gFrame; }

// A test type: a body of `bits` bits holding `value`; what it reads is kept.
class ProbeMessage : public NetMessage {
public:
    // The base class wants the priority second; here it comes last with a default, as the budget
    // test alone varies it.
    ProbeMessage(int type, int reliable, int waitForFrame, int replace, int priority = 2)
        : NetMessage(type, priority, reliable, 0, waitForFrame, replace)
    {
    }
    NetMessage* Clone() override
    {
        // The cast holds because Type fills a type's pool with probes and nothing else. Pooled
        // objects are reused, so value, bits and size must all be overwritten. The received list
        // is not copied and stays with the object that did the reading.
        auto* copy = static_cast<ProbeMessage*>(NetMessageManager::GetInstance()->AllocateFromPool(m_Type));
        if (!copy) return nullptr;
        copy->CopyBase(*this);
        copy->value = value;
        copy->bits = bits;
        copy->size = size;
        return copy;
    }
    void Update() override { ++updates; }
    void Write(BitStream& s) override
    {
        s.WriteBits(value, bits);
        // Pads with zero bytes up to size, starting after the bytes the value touches: 8 bits and
        // size 142 give 141 zeros, 13 bits and size 2 give none.
        for (int i = (bits + 7) / 8; i < size; ++i) s.WriteBits(0, 8);
    }
    void Read(BitStream& s, const NetMessageEntry& e, NetMessage*) override
    {
        std::uint64_t v = s.ReadBits(bits);
        // A body too short for the value leaves no entry, so the tests can count entries as
        // messages that were read in full.
        if (s.Failed()) return;
        received.push_back({v, e.m_Frame, gFrame});
    }
    // Counts the body alone. The 8 header bytes come on top, and Write must not produce more than
    // this.
    int Size() override { return size; }

    std::uint64_t value = 0;
    int bits = 8;
    int size = 1;
    int updates = 0;
    struct Got {
        std::uint64_t value;
        // The stamp is the frame from the message's entry, while the next field is the frame at
        // which it was run.
        int stamp;
        int at;
    };
    std::vector<Got> received;
};

struct Messages : ::testing::Test {
    NetMessageManager* mm = nullptr;
    struct Sent {
        int id;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Sent> sent;

    static void Sink(void* user, int id, const std::uint8_t* data, int size, bool)
    {
        // Copies the bytes, so a test can inspect them after SendFrame has returned.
        static_cast<Messages*>(user)->sent.push_back({id, std::vector<std::uint8_t>(data, data + size)});
    }
    void SetUp() override
    {
        // A global, so the frame left by the previous test has to be cleared.
        gFrame = 0;
        mm = NetMessageManager::Create();
        mm->SetFrameSource(&Frame);
        mm->SetPacketSink(&Sink, this);
    }
    void TearDown() override { NetMessageManager::Destroy(); }

    // Installs a pool of probes for the type and registers its first.
    ProbeMessage* Type(int type, int reliable, int wait = 0, int replace = 0, int priority = 2)
    {
        std::vector<std::unique_ptr<NetMessage>> objects;
        for (int i = 0; i < NetMessageManager::PoolCount(type); ++i)
            objects.push_back(std::make_unique<ProbeMessage>(type, reliable, wait, replace, priority));
        mm->InstallPool(type, std::move(objects));
        auto* reg = static_cast<ProbeMessage*>(mm->AllocateFromPool(type));
        mm->Register(reg);
        return reg;
    }
};

std::vector<std::uint8_t> Header(std::uint64_t frame, std::uint64_t cycles, std::uint64_t type, std::uint64_t length)
{
    // From the lowest bit: 25 bits of frame, 23 of cycles, 5 of type and 11 of body length, stored
    // low byte first. Type 3 with length 10 gives byte 6 as 3 | 2 << 5 = 0x43 and byte 7 as 10 >>
    // 3 = 1. Values are not masked, so one too wide would spill into the next field.
    std::uint64_t h = frame | cycles << 25 | type << 48 | length << 53;
    std::vector<std::uint8_t> b(8);
    for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(h >> (8 * i));
    return b;
}

TEST_F(Messages, HeaderBytesAndABodyOf13Bits)
{
    ProbeMessage* reliable = Type(3, 1);
    reliable->bits = 13;
    reliable->value = 0x1ABC;
    reliable->size = 2;
    gFrame = 5;
    mm->QueueCopy(reliable);
    mm->ApplyBudget();
    mm->SendFrame();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 102);
    // 8 header bytes plus 2 for the body: 13 bits take up two whole bytes.
    ASSERT_EQ(sent[0].bytes.size(), 10u);
    std::vector<std::uint8_t> head(sent[0].bytes.begin(), sent[0].bytes.begin() + 8);
    EXPECT_EQ(head, Header(5, 0, 3, 2));
    EXPECT_EQ(Header(5, 0, 3, 10), (std::vector<std::uint8_t>{0x05, 0, 0, 0, 0, 0, 0x43, 0x01}));

    // Two of them back to back: the receiver skips exactly the body.
    std::vector<std::uint8_t> two = sent[0].bytes;
    two.insert(two.end(), sent[0].bytes.begin(), sent[0].bytes.end());
    // Reading the first body uses 13 of its 16 bits. The second header is found only if the
    // receiver moves on by the length in the header and not by the bits read; otherwise it would
    // start 3 bits early.
    EXPECT_EQ(mm->ReceivePacket(two.data(), static_cast<int>(two.size()), 2), 1);
    mm->ReceiveAndExecute();
    ASSERT_EQ(reliable->received.size(), 2u);
    EXPECT_EQ(reliable->received[1].value, 0x1ABCu);
}

TEST_F(Messages, ReliableBudget)
{
    struct Case {
        const char* name;
        // In the first case 150 leaves 80 of the 230, so 100 does not fit but 60 still does,
        // making 210. A message that must wait does not block smaller ones behind it. In the
        // second, 100 + 70 + 60 uses the budget to the last byte.
        std::vector<int> costs;  // header included, in falling score order
        std::vector<int> sent;   // which were sent, in packet order
    } cases[] = {
        {"150, 100, 60: the 100 waits", {150, 100, 60}, {0, 2}},
        {"exactly 230 goes whole", {100, 70, 60}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        std::vector<ProbeMessage*> regs;
        for (std::size_t i = 0; i < c.costs.size(); ++i) {
            // Falling priority gives falling score.
            ProbeMessage* m = Type(static_cast<int>(2 + i), 1, 0, 0, static_cast<int>(3 - i));
            // The costs include the 8 header bytes, while size is the body alone.
            m->size = c.costs[i] - 8;
            m->value = i;
            mm->QueueCopy(m);
            regs.push_back(m);
        }
        mm->ApplyBudget();
        mm->SendFrame();
        ASSERT_EQ(sent.size(), 1u);
        BitStream r(sent[0].bytes.data(), static_cast<int>(sent[0].bytes.size()));
        std::vector<int> types;
        while (r.GetPosition() < static_cast<int>(sent[0].bytes.size()) && !r.Failed()) {
            // Steps over frame and cycles, 25 + 23 bits, to reach the type. The length read next
            // tells how far to skip to the following header.
            r.ReadBits(48);
            types.push_back(static_cast<int>(r.ReadBits(5)) - 2);
            r.SkipBytes(static_cast<int>(r.ReadBits(11)));
        }
        EXPECT_EQ(types, c.sent);
        EXPECT_EQ(mm->GetSendQueue().size(), c.costs.size() - c.sent.size());
        // What waits goes in a later frame.
        mm->ApplyBudget();
        mm->SendFrame();
        EXPECT_TRUE(mm->GetSendQueue().empty());
        // Empties the pools for the next case. This has to wait until the queue is empty, because
        // queued entries point at pool objects.
        for (int t = 2; t < 5; ++t) mm->InstallPool(t, {});
    }
}

TEST_F(Messages, PoolsAndReplacingTypes)
{
    ProbeMessage* penalty = Type(18, 0, 1, 1);
    // Pool order: 1, 2, 3, 4 after the registered 0; then exhausted; a
    // released one comes back first.
    std::vector<NetMessage*> got;
    // Together with the registered object these four use up the pool of five.
    for (int i = 0; i < 4; ++i) got.push_back(mm->AllocateFromPool(18));
    EXPECT_EQ(mm->AllocateFromPool(18), nullptr);
    // No pool was installed for type 24, which gives null just as an exhausted pool does.
    EXPECT_EQ(mm->AllocateFromPool(24), nullptr);
    mm->ReleaseToPool(got[2]);
    mm->ReleaseToPool(got[0]);
    // The object released last comes back first: got[0] was returned after got[2].
    EXPECT_EQ(mm->AllocateFromPool(18), got[0]);
    EXPECT_EQ(mm->AllocateFromPool(18), got[2]);
    // Leaves two objects free for the two copies below. If the first copy were not dropped, both
    // would be in use and the last allocation would give null.
    mm->ReleaseToPool(got[0]);
    mm->ReleaseToPool(got[1]);
    // A newer copy of a replacing type drops the waiting one.
    penalty->value = 1;
    mm->QueueCopy(penalty);
    penalty->value = 2;
    mm->QueueCopy(penalty);
    ASSERT_EQ(mm->GetSendQueue().size(), 1u);
    EXPECT_EQ(static_cast<ProbeMessage*>(mm->GetSendQueue()[0].m_pMessage)->value, 2u);
    EXPECT_NE(mm->AllocateFromPool(18), nullptr);  // the dropped copy is back
    EXPECT_STREQ(GetNetMessageTypeName(18), "PenaltyMessage");
    EXPECT_STREQ(GetNetMessageTypeName(22), "UnknownMessageType");
}

TEST_F(Messages, ReceivedPacketsAndTheirFaults)
{
    ProbeMessage* camera = Type(3, 1, 1);
    ProbeMessage* pad = Type(1, 0, 0);
    auto packet = [](std::vector<std::vector<std::uint8_t>> parts) {
        std::vector<std::uint8_t> p;
        for (auto& part : parts) p.insert(p.end(), part.begin(), part.end());
        return p;
    };
    std::vector<std::uint8_t> body{0x2A};
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int result;
        // Messages in front of a fault still run although the packet as a whole returns 0. That is
        // why a bad second header gives 0 and 1, while a length of 0 in the first header gives 0
        // and 0.
        int executed;
    } cases[] = {
        {"second header of type 31", packet({Header(0, 0, 1, 1), body, Header(0, 0, 31, 1), body}), 0, 1},
        {"length 0", packet({Header(0, 0, 1, 0), body}), 0, 0},
        {"body past the packet", packet({Header(0, 0, 1, 1), body, Header(0, 0, 1, 9), body}), 0, 1},
        {"header cut short", packet({Header(0, 0, 1, 1), body, {1, 2, 3}}), 0, 1},
        {"two whole", packet({Header(0, 0, 1, 1), body, Header(0, 0, 1, 1), body}), 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one probe, so the count has to start again for each.
        pad->received.clear();
        EXPECT_EQ(mm->ReceivePacket(c.bytes.data(), static_cast<int>(c.bytes.size()), 2), c.result);
        mm->ReceiveAndExecute();
        EXPECT_EQ(static_cast<int>(pad->received.size()), c.executed);
    }
    std::uint8_t one = 0;
    EXPECT_EQ(mm->ReceivePacket(nullptr, 5, 2), 1);
    // The buffer holds one byte while the size claims 1301, so the size must be turned down before
    // any data is read. The result is still 1, as it is for null data.
    EXPECT_EQ(mm->ReceivePacket(&one, 1301, 2), 1);

    // A camera state for frame 120 arriving at 118 runs at 120; a pad
    // message runs the frame it arrives.
    gFrame = 118;
    std::vector<std::uint8_t> both = packet({Header(120, 0, 3, 1), body, Header(118, 0, 1, 1), body});
    EXPECT_EQ(mm->ReceivePacket(both.data(), static_cast<int>(both.size()), 2), 1);
    pad->received.clear();
    // Goes one frame past 120, so a camera message that ran a second time would show up in the
    // count.
    for (; gFrame <= 121; ++gFrame) mm->ReceiveAndExecute();
    ASSERT_EQ(camera->received.size(), 1u);
    EXPECT_EQ(camera->received[0].at, 120);
    ASSERT_EQ(pad->received.size(), 1u);
    EXPECT_EQ(pad->received[0].at, 118);
}

TEST_F(Messages, ReceiveBuffersAndFarStamps)
{
    Type(3, 1, 1);
    std::vector<std::uint8_t> later = Header(50, 0, 3, 1);
    later.push_back(7);
    // Twenty packets for frame 50 hold every buffer; the 21st is dropped
    // until frame 50 has run.
    for (int i = 0; i < NetMessageManager::kReceiveBuffers; ++i)
        EXPECT_EQ(mm->ReceivePacket(later.data(), 9, 2), 1);
    EXPECT_EQ(mm->ReceivePacket(later.data(), 9, 2), 0);
    gFrame = 49;
    mm->ReceiveAndExecute();
    // One frame early nothing may be released: the waiting messages still need their buffers.
    EXPECT_EQ(mm->FreeReceiveBuffers(), 0);
    gFrame = 50;
    mm->ReceiveAndExecute();
    EXPECT_EQ(mm->FreeReceiveBuffers(), NetMessageManager::kReceiveBuffers);

    // On the serving console a stamp more than 250 frames ahead is dropped
    // and holds no buffer; one 250 ahead is kept.
    GasHub hub;
    // Declared after the hub it points to, so it is destroyed first.
    Network net(&hub);
    gpNetwork = &net;
    // Forces the serving state without a session, as the limit on stamps is checked for the
    // serving console.
    net.GetMigration()->ChangeState(NetMigrationServer::kServing);
    gFrame = 0;
    // 251 comes first because it must leave all buffers free; 250 then takes exactly one and keeps
    // it, since its frame is not reached.
    for (int ahead : {251, 250}) {
        std::vector<std::uint8_t> far = Header(static_cast<std::uint64_t>(ahead), 0, 3, 1);
        far.push_back(7);
        // Both stamps return 1, so the drop shows in the buffer and pending counts and not in this
        // result.
        EXPECT_EQ(mm->ReceivePacket(far.data(), 9, 2), 1);
        mm->ReceiveAndExecute();
        EXPECT_EQ(mm->FreeReceiveBuffers(), NetMessageManager::kReceiveBuffers - (ahead == 250 ? 1 : 0)) << ahead;
        EXPECT_EQ(mm->GetPending().size(), ahead == 250 ? 1u : 0u) << ahead;
    }
    // The global must not outlive the local network it points to, as TearDown still has the
    // manager to destroy.
    gpNetwork = nullptr;
}

TEST_F(Messages, ClockSamplesAndCorrection)
{
    gFrame = 100;
    mm->AddClockSample(104);
    gFrame = 131;
    mm->AddClockSample(135);
    // When the second sample arrives the first is 31 frames old and no longer kept. Twenty more in
    // the same frame then show that the list stops at 15.
    ASSERT_EQ(mm->GetClockSamples().size(), 1u);
    EXPECT_EQ(mm->GetClockSamples()[0].local, 131);
    for (int i = 0; i < 20; ++i) mm->AddClockSample(135);
    EXPECT_EQ(mm->GetClockSamples().size(), 15u);

    NetworkFrameClock* clock = NetworkFrameClock::Create();
    struct Case {
        // The expected values agree with the whole-number mean less 4: 43 / 5 gives 8 and so 4,
        // -11 / 5 gives -2 and so -6. A mean of 5 is close enough to be left alone, and four
        // samples are too few even when all are 9.
        std::vector<int> differences;
        int correction;  // 99: left alone
    } cases[] = {{{3, 4, 5, 6, 7}, 99}, {{8, 8, 9, 9, 9}, 4}, {{-1, -2, -2, -3, -3}, -6}, {{9, 9, 9, 9}, 99}};
    for (const Case& c : cases) {
        // A new manager drops the samples a case left behind. The frame source has to be set
        // again; the packet sink does not, as nothing is sent here.
        NetMessageManager::Destroy();
        mm = NetMessageManager::Create();
        mm->SetFrameSource(&Frame);
        // A marker that none of the corrections equals, so an untouched clock can be told from a
        // corrected one.
        clock->m_Correction = 99;
        for (int d : c.differences) mm->AddClockSample(gFrame + d);
        mm->SyncClock();
        EXPECT_EQ(clock->m_Correction, c.correction);
        // Samples are used up by a correction and otherwise kept for a later attempt.
        EXPECT_EQ(mm->GetClockSamples().empty(), c.correction != 99);
    }
    NetworkFrameClock::Destroy();
}

}  // namespace
