// The transport's checksum over a full buffer, and one frame of four
// consoles on the in-memory hub: queue, flush and receive.
#include "Network/Crc32.h"
#include "Network/NetErrorQueue.h"
#include "Network/Network.h"
#include "Network/NetworkConfig.h"
#include "Network/netinterface/TPGASInterface.h"
#include "gamedata/MatchData.h"
#include "platform/netkit/GasHub.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

static void BM_Crc32_1300(benchmark::State& state)
{
    std::vector<std::uint8_t> bytes(1300);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31);
    for (auto _ : state) benchmark::DoNotOptimize(CalcCrc32(bytes.data(), bytes.size()));
}
BENCHMARK(BM_Crc32_1300);

static void BM_TransportFrame(benchmark::State& state)
{
    GetNetworkConfig()->m_ClientIdTimeout = 1000;
    GetNetworkConfig()->m_BroadCastIdTimeout = 1000;
    gMatchData.m_NetworkParams.SetAddress("127.0.0.1");
    gMatchData.m_NetworkParams.SetPassword("bench");
    gMatchData.m_NetworkParams.m_ServerPort = 2;
    GasHub hub;
    std::vector<std::unique_ptr<Network>> consoles;
    for (int i = 0; i < 4; ++i) {
        consoles.push_back(std::make_unique<Network>(&hub));
        int role = 0;
        if (!consoles.back()->JoinSession(&role)) state.SkipWithError("no session");
    }
    std::uint8_t packet[200] = {};
    for (auto _ : state) {
        for (auto& n : consoles) {
            n->GetTransport()->QueueReliableBroadcast(102, sizeof packet, packet, 1, 1);
            n->GetTransport()->QueueUnreliableBroadcast(101, sizeof packet, packet, 1, 1);
            n->FlushBuffers();
        }
        for (auto& n : consoles) n->GetTransport()->ReceivePackets();
    }
}
BENCHMARK(BM_TransportFrame);
