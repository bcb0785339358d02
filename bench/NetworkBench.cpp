// The transport's checksum over a full buffer, one frame of four consoles
// on the in-memory hub (queue, flush and receive), and one frame of the
// message layer: queued messages budgeted, packed, parsed and run.
#include "Network/BitStream.h"
#include "Network/Crc32.h"
#include "Network/MatchMessages.h"
#include "Network/NetMessage.h"
#include "Network/NetMessageManager.h"
#include "Network/NetErrorQueue.h"
#include "Network/Network.h"
#include "Network/NetworkConfig.h"
#include "Network/NetworkGame.h"
#include "Network/netinterface/TPGASInterface.h"
#include "gamedata/MatchData.h"
#include "platform/netkit/GasHub.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

// The buffer gets a fixed pattern, the low eight bits of i * 31, so byte 9 is 279 - 256 = 23. It
// is filled once, outside the timing.
static void BM_Crc32_1300(benchmark::State& state)
{
    std::vector<std::uint8_t> bytes(1300);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31);
    for (auto _ : state) benchmark::DoNotOptimize(CalcCrc32(bytes.data(), bytes.size()));
}
BENCHMARK(BM_Crc32_1300);

static void BM_TransportFrame(benchmark::State& state)
{
    // These settings live in globals that all four consoles share, so they are written before the
    // first one is built and joins.
    GetNetworkConfig()->m_ClientIdTimeout = 1000;
    GetNetworkConfig()->m_BroadCastIdTimeout = 1000;
    gMatchData.m_NetworkParams.SetAddress("127.0.0.1");
    gMatchData.m_NetworkParams.SetPassword("bench");
    gMatchData.m_NetworkParams.m_ServerPort = 2;
    GasHub hub;
    // Declared after the hub, so the consoles are destroyed before the hub whose address they were
    // given.
    std::vector<std::unique_ptr<Network>> consoles;
    for (int i = 0; i < 4; ++i) {
        consoles.push_back(std::make_unique<Network>(&hub));
        int role = 0;
        // SkipWithError does not leave the function: the remaining consoles are still built, and
        // the timed loop then runs no iteration.
        if (!consoles.back()->JoinSession(&role)) state.SkipWithError("no session");
    }
    std::uint8_t packet[200] = {};
    for (auto _ : state) {
        // All four consoles queue and flush before the first one receives. With both steps in one
        // loop, the first console would meet the later ones' packets a frame late.
        for (auto& n : consoles) {
            n->GetTransport()->QueueReliableBroadcast(102, sizeof packet, packet, 1, 1);
            n->GetTransport()->QueueUnreliableBroadcast(101, sizeof packet, packet, 1, 1);
            n->FlushBuffers();
        }
        for (auto& n : consoles) n->GetTransport()->ReceivePackets();
    }
}
BENCHMARK(BM_TransportFrame);

namespace {

// The manager takes its frame number through a plain function pointer, which can carry no state,
// hence the global. It is not reset, so it keeps counting when the library calls the benchmark
// again.
int gBenchFrame = 0;
int BenchFrame() { return gBenchFrame; }

// A message of a few packed fields, as the pad and state messages are.
class BenchMessage : public NetMessage {
public:
    BenchMessage(int type, int reliable) : NetMessage(type, 2, reliable, 0, 0, 0) {}
    // The copy comes from the manager's pool of the same type, not from the heap, so the pool must
    // be installed first and the result can be null. CopyBase handles the base part, and m_Sum is
    // left as the pooled object had it.
    NetMessage* Clone() override
    {
        NetMessage* copy = NetMessageManager::GetInstance()->AllocateFromPool(m_Type);
        if (copy) copy->CopyBase(*this);
        return copy;
    }
    void Update() override {}
    void Write(BitStream& s) override
    {
        // Six fields of 13 bits make 78 bits. The largest value is 5 * 77 = 385, well under the
        // 8191 that 13 bits hold.
        for (int i = 0; i < 6; ++i) s.WriteBits(static_cast<std::uint64_t>(i * 77), 13);
    }
    void Read(BitStream& s, const NetMessageEntry&, NetMessage*) override
    {
        std::uint64_t sum = 0;
        // Count and width must match Write, or the fields shift against each other. A whole body
        // adds 77 * (0 + 1 + 2 + 3 + 4 + 5) = 1155, while a stream that failed leaves m_Sum
        // untouched.
        for (int i = 0; i < 6; ++i) sum += s.ReadBits(13);
        if (!s.Failed()) m_Sum += sum;
    }
    // The 78 bits of Write rounded up to whole bytes; it has to change together with the fields.
    int Size() override { return 10; }
    std::uint64_t m_Sum = 0;
};

struct Packets {
    std::vector<std::vector<std::uint8_t>> sent;
    static void Sink(void* user, int, const std::uint8_t* data, int size, bool)
    {
        // The bytes are copied, so the packets can be played back after the manager has returned
        // from sending.
        static_cast<Packets*>(user)->sent.emplace_back(data, data + size);
    }
};

}  // namespace

static void BM_MessageFrame(benchmark::State& state)
{
    NetMessageManager* mm = NetMessageManager::Create();
    mm->SetFrameSource(&BenchFrame);
    mm->SetServerSource([] { return true; });
    Packets packets;
    mm->SetPacketSink(&Packets::Sink, &packets);
    // The game's camera, set-piece, cut-scene, sound, state and penalty
    // messages; pads, menus and energy as stand-ins of a few packed fields.
    NetworkGame::InstallMatchMessages(*mm);
    for (int t : {1, 8, 20}) {
        std::vector<std::unique_ptr<NetMessage>> objects;
        // The pool must be filled before AllocateFromPool below takes its first object for
        // registration. Type 8 is the one reliable type of the three.
        for (int i = 0; i < NetMessageManager::PoolCount(t); ++i)
            objects.push_back(std::make_unique<BenchMessage>(t, t == 8 ? 1 : 0));
        mm->InstallPool(t, std::move(objects));
        NetMessage* reg = mm->AllocateFromPool(t);
        reg->m_SendEnabled = 1;
        mm->Register(reg);
    }
    NetworkGame::Manager* game = NetworkGame::Manager::Create();
    game->SetPenaltySyncActive(1);
    const float point[4] = {100.0f, 50.0f, -200.0f, 1.0f};
    for (auto _ : state) {
        // The number moves on first, so that everything queued below already sees the new frame.
        ++gBenchFrame;
        // The arguments follow the frame number so that they vary: frame 13 gives camera mode 1,
        // state 1 and a meter of 13.
        game->SetCameraMode(static_cast<int>(gBenchFrame % 12));
        game->SendCameraTarget(5, 0, 63, 0, point);
        game->SendSoundStart(static_cast<int>(gBenchFrame), 1);
        game->NotifyGameStateChange(gBenchFrame % 2 ? 1 : 64);
        game->ResetPenaltyMeter(static_cast<float>(gBenchFrame % 100));
        mm->QueueCopy(mm->GetRegistered(8));
        mm->UpdateMessages();
        mm->EndFrame();
        // The packets caught by the sink go back into the same manager, which so plays sender and
        // receiver. They are cleared afterwards, or the next frame would deliver them again.
        for (auto& p : packets.sent) mm->ReceivePacket(p.data(), static_cast<int>(p.size()), 2);
        packets.sent.clear();
        mm->ReceiveAndExecute();
    }
    NetworkGame::Manager::Destroy();
    NetMessageManager::Destroy();
}
BENCHMARK(BM_MessageFrame);

#include "Network/ReplayMessage.h"
#include "Network/SnapshotBuffer.h"

namespace {

// 25 people (22 players, 3 officials' worth of players) spread over the
// pitch, some in view and near the ball.
std::unique_ptr<ReplayMessage> BenchSnapshot()
{
    auto m = std::make_unique<ReplayMessage>();
    m->ResetSnapshot();
    for (int n = 0; n < 25; ++n) {
        // The people fill two separate ranges of slots: n from 0 to 12 takes 0 to 12, and n from
        // 13 to 24 takes 26 to 37.
        const int i = n < 13 ? n : 26 + n - 13;
        NetEntityState& p = m->m_Persons[i];
        p.m_Active = 1;
        p.m_Position[0] = float(n * 400 - 5000);
        p.m_Position[2] = float((n * 700) % 6000 - 3000);
        p.m_Heading = float(n) * 0.2f - 2.0f;
        m->m_Views[i].hasEntity = 1;
        // Every third person is out of view, 9 of the 25. The two distances run against each
        // other, so whoever is nearest the camera (n = 0) is farthest from the ball.
        m->m_Views[i].inView = n % 3 != 0;
        m->m_Views[i].cameraDistance = float(n) * 2.0e6f;
        m->m_Views[i].ballDistance = float(25 - n) * 1.0e5f;
    }
    m->m_Ball.m_Position[0] = 100.0f;
    m->m_Ball.m_Position[1] = 11.0f;
    return m;
}

}  // namespace

// The serving console's snapshot: the level choice and the write of 25
// people into the frame's 768 bytes.
static void BM_SnapshotWrite(benchmark::State& state)
{
    auto m = BenchSnapshot();
    std::vector<std::uint8_t> body(ReplayMessage::kMaxBody);
    for (auto _ : state) {
        BitStream s(body.data(), int(body.size()));
        // Set again before each write, so every iteration starts from the same allowance whatever
        // the last write did to the field.
        m->m_Budget = ReplayMessage::kMaxBody;
        m->Write(s);
        benchmark::DoNotOptimize(s.GetPosition());
    }
}
BENCHMARK(BM_SnapshotWrite);

// A client's snapshot: each new body filed in the buffer, read back and
// blended with the one before it into the shown snapshot.
static void BM_SnapshotShow(benchmark::State& state)
{
    auto m = BenchSnapshot();
    std::vector<std::uint8_t> body(ReplayMessage::kMaxBody);
    BitStream w(body.data(), int(body.size()));
    // Written once before the loop: all entries point at these same bytes and differ in their
    // frame number.
    m->Write(w);
    const int length = w.GetPosition();
    auto shown = std::make_unique<ReplayMessage>();
    SnapshotBuffer* buffer = SnapshotBuffer::Create();
    int frame = 0;
    for (auto _ : state) {
        NetMessageEntry e;
        e.m_Type = ReplayMessage::kType;
        // The counter steps first and the entry takes the new value. On the second iteration the
        // entry is frame 6 and Interpolate is asked for 5, between the filed frames 3 and 6; on
        // the first there is no earlier body yet.
        e.m_Frame = frame += 3;
        e.m_pBody = body.data();
        e.m_Length = std::uint16_t(length);
        buffer->Add(e, frame - 2, 0);
        benchmark::DoNotOptimize(buffer->Interpolate(frame - 1, 0, *shown));
    }
    SnapshotBuffer::Destroy();
}
BENCHMARK(BM_SnapshotShow);
