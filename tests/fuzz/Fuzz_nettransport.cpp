// One received message through the transport's checks and record parser,
// its host-migration records handed to a running migration in the state
// the first byte picks.
#include "Network/NetErrorQueue.h"
#include "Network/NetMigrationServer.h"
#include "Network/NetMessageManager.h"
#include "Network/Network.h"
#include "Network/NetworkConfig.h"
#include "Network/netinterface/NetClientList.h"
#include "Network/netinterface/TPGASInterface.h"
#include "gamedata/MatchData.h"
#include "platform/netkit/GasHub.h"

#include <cstdint>
#include <vector>

namespace {
// Adds up the record's bytes through a volatile, so the compiler can't drop the reads and a length
// that runs past the data is really read. The result depends on the length alone: 3, 10 or 17
// bytes return 0, and 4 bytes return 1, so the caller meets both answers.
int Take(void*, const std::uint8_t* data, int length, int)
{
    volatile std::uint8_t sum = 0;
    for (int i = 0; i < length; ++i) sum = static_cast<std::uint8_t>(sum + data[i]);
    return length % 7 != 3;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The hub and both consoles are static, so they are built on the first input and carry their
    // state into the later ones.
    static GasHub hub;
    static Network* a = nullptr;
    static Network* b = nullptr;
    if (!a) {
        // The settings go in before either Network is constructed, and both consoles share them.
        GetNetworkConfig()->m_ClientIdTimeout = 1000;
        GetNetworkConfig()->m_BroadCastIdTimeout = 1000;
        gMatchData.m_NetworkParams.SetAddress("127.0.0.1");
        gMatchData.m_NetworkParams.SetPassword("fuzz");
        gMatchData.m_NetworkParams.m_ServerPort = 1;
        gMatchData.m_NetworkParams.m_ExpectedConsoles = 3;
        GetNetworkConfig()->m_ClientServerMode = 3;
        GetNetworkConfig()->m_MigratingImAliveTimeout = 3000;
        GetNetworkConfig()->m_MigratingSetupServerTimeout = 4000;
        GetNetworkConfig()->m_MigratingSetupClientTimeout = 4000;
        GetNetworkConfig()->m_MigratingConnectionStateTimeout = 5000;
        a = new Network(&hub);
        b = new Network(&hub);
        int role = 0;
        if (!a->JoinSession(&role) || !b->JoinSession(&role)) __builtin_trap();
        NetMessageManager::Create()->SetPacketHandler(&Take, nullptr);
    }
    if (size < 1 || size > 4096) return 0;
    NetMigrationServer* migration = a->GetMigration();
    migration->Update();
    // The remainder keeps the state within 0 to 4, so a first byte of 13 picks state 3. Update
    // runs before this, on whatever state the previous input left.
    migration->ChangeState(static_cast<std::uint8_t>(data[0] % 5));
    a->GetClients()->m_SenderCheck = 0;
    // The message carries b's client id as its sender and a's as its receiver. The selector byte
    // is left out, so a one-byte input delivers an empty body.
    hub.FindSession(1, "fuzz")->DeliverForged(b->GetTransport()->GetOwnClientId(), a->GetTransport()->GetOwnClientId(),
                                             std::vector<std::uint8_t>(data + 1, data + size));
    while (!a->GetTransport()->ReceivePackets()) {}
    a->GetTransport()->ReceivePackets();
    for (int i = 0; i < 3; ++i) migration->Update();
    a->GetTransport()->FlushBuffers();
    // What a sent goes to b, which reads it and drops its records.
    while (!b->GetTransport()->ReceivePackets()) {}
    // The error queue lives as long as a does, so it is emptied here to keep one input's records
    // from piling up into the next.
    NetErrorRecord r{};
    while (a->GetErrors()->Pop(&r)) {}
    return 0;
}
