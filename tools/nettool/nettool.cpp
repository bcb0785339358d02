// nettool: a network console without a match. It joins a session on the
// relay server (tools/gasd) through the game's transport and, every frame,
// queues one numbered reliable and one numbered unreliable record, flushes,
// steps one vertical blank (in lockstep the relay's tick), polls and
// receives. Every error the transport queues is printed as
// "NETERROR class code"; the last line sums the run up:
//   nettool: id I state S server V table A,B,C frames F reliable R unreliable U errors 101:3,117:1
// (S, V, table: host migration's state, the serving console and the
// session table; R, U: records received in order.) With host migration a
// line "NETROLE state S server V table A,B,C" is printed at every change of
// state, and the run ends early when the session failed (state 5).
//
//   nettool --net 127.0.0.1:PORT [--password TEXT] [--mode N] [--consoles N] [--broadcast]
//           [--frames N | --seconds S] [--settled S] [--disc DIR]
//
// --consoles is the number of consoles host migration expects (the
// configuration's MigratingExpectedNoClients unless given); --seconds runs
// for that much wall-clock time in place of a number of frames. --settled
// ends the run S seconds after the session settled with every expected
// console (the serving one stays 2S, so that its clients end before they see
// it go); --seconds or --frames stays the longest run.
//
// The network configuration comes from the disc's
// "network/networkconfig.xml" (the demo disc of the build tree unless
// --disc names another); --mode overrides its ClientServerMode (0 keeps the
// role and joins no host election).
#include "Network/NetErrorQueue.h"
#include "Network/NetMessageManager.h"
#include "Network/NetMigrationServer.h"
#include "Network/Network.h"
#include "Network/NetworkConfig.h"
#include "Network/netinterface/NetClientList.h"
#include "Network/netinterface/TPGASInterface.h"
#include "foundation/MemPool.h"
#include "foundation/PackFile.h"
#include "gamedata/MatchData.h"
#include "platform/host/HostConfig.h"
#include "platform/iop/pack/IopPackModule.h"
#include "platform/iop/stream/IopStreamModule.h"
#include "platform/kernel/Kernel.h"

#include <chrono>
#include <filesystem>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

// Reads the network configuration from the disc as the game's start-up does.
bool LoadFromDisc(const std::string& disc)
{
    if (!std::filesystem::is_directory(disc)) return false;
    GetHostConfig().discDir = disc;
    IopPackModuleRegister();
    IopStreamModuleRegister();
    if (InitPackFileSystem(PACK_MEDIA_DVD, PACK_MEDIA_DVD, "cdrom0:\\KOBROOT\\MODULES\\IOPRP280.IMG;1", nullptr,
                           nullptr) != 0 ||
        OpenPackFile("\\KOBROOT\\pack_ee.pak") != 0)
        return false;
    LoadNetworkConfig(GetNetworkConfig());
    return GetNetworkConfig()->m_Loaded != 0;
}

struct Counts {
    // The last number seen per channel and sender.
    std::map<int, long> last[2];
    int inOrder[2] = {};
    NetClientList* clients = nullptr;
};

// A packet: the frame number (u32) and the channel (0 unreliable, 1 reliable).
int OnPacket(void* user, const std::uint8_t* data, int length, int sender)
{
    auto* counts = static_cast<Counts*>(user);
    if (length != 5 || data[4] > 1) return 1;
    long number = data[0] | (data[1] << 8) | (data[2] << 16) | (long(data[3]) << 24);
    int channel = data[4];
    auto it = counts->last[channel].find(sender);
    if (it == counts->last[channel].end() || number > it->second) {
        counts->last[channel][sender] = number;
        ++counts->inOrder[channel];
    }
    if (counts->clients && !counts->clients->FindClient(sender)) counts->clients->AddClient(sender);
    return 1;
}

// "state S server V table A,B,C" of host migration ("-" for an empty table).
std::string DescribeRole(const NetMigrationServer* m)
{
    std::string table;
    if (m->GetState() == NetMigrationServer::kServing || m->GetState() == NetMigrationServer::kClient ||
        m->GetState() == NetMigrationServer::kFailed) {
        for (int i = 0; i < m->GetExpectedCount() && i < NetMigrationServer::kMaxConsoles; ++i) {
            if (!table.empty()) table += ',';
            table += std::to_string(m->GetTableEntry(i).m_ClientId);
        }
    }
    if (table.empty()) table = "-";
    return "state " + std::to_string(m->GetState()) + " server " + std::to_string(m->GetServerId()) + " table " +
           table;
}

void Drain(NetErrorQueue* errors)
{
    NetErrorRecord r{};
    while (errors->Pop(&r)) std::printf("NETERROR %d %d\n", r.m_Class, r.m_Code);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string address = "127.0.0.1";
    int port = 0;
    std::string password = "nettool";
    int mode = -1;
    bool broadcast = false;
    int frames = 100;
    int consoles = -1;
    double seconds = -1;
    double settled = -1;
    std::string disc = (std::filesystem::path(argv[0]).parent_path() / ".." / "disc").lexically_normal().string();
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--broadcast") {
            broadcast = true;
        } else if (a == "--net" && next) {
            std::string v = argv[++i];
            auto colon = v.rfind(':');
            if (colon == std::string::npos) return std::fprintf(stderr, "nettool: --net ADDRESS:PORT\n"), 2;
            address = v.substr(0, colon);
            port = std::atoi(v.c_str() + colon + 1);
        } else if (a == "--password" && next) {
            password = argv[++i];
        } else if (a == "--mode" && next) {
            mode = std::atoi(argv[++i]);
        } else if (a == "--disc" && next) {
            disc = argv[++i];
        } else if (a == "--consoles" && next) {
            consoles = std::atoi(argv[++i]);
        } else if (a == "--seconds" && next) {
            seconds = std::atof(argv[++i]);
        } else if (a == "--settled" && next) {
            settled = std::atof(argv[++i]);
        } else if (a == "--frames" && next) {
            frames = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "nettool: bad argument %s\n", a.c_str());
            return 2;
        }
    }
    if (port <= 0 || port > 65535 || frames < 0) return std::fprintf(stderr, "nettool: --net 127.0.0.1:PORT\n"), 2;
    setvbuf(stdout, nullptr, _IOLBF, 0);
    InitMemory();
    kvoSetVBlankMode(KvoVBlankMode::Stepped);
    if (!LoadFromDisc(disc)) {
        std::fprintf(stderr, "nettool: no network configuration on the disc %s\n", disc.c_str());
        return 1;
    }
    if (mode >= 0) GetNetworkConfig()->m_ClientServerMode = mode;
    if (consoles < 0) consoles = GetNetworkConfig()->m_MigratingExpectedNoClients;
    if (consoles < 0 || consoles > 255) return std::fprintf(stderr, "nettool: --consoles 0-255\n"), 2;
    gMatchData.m_NetworkParams.m_ExpectedConsoles = static_cast<std::uint8_t>(consoles);

    gMatchData.m_NetworkParams.SetAddress(address.c_str());
    gMatchData.m_NetworkParams.SetPassword(password.c_str());
    gMatchData.m_NetworkParams.SetSessionName("nettool");
    gMatchData.m_NetworkParams.m_ServerPort = static_cast<std::uint16_t>(port);

    auto* network = new Network;
    gpNetwork = network;
    Counts counts;
    counts.clients = network->GetClients();
    NetMessageManager::Create()->SetPacketHandler(&OnPacket, &counts);
    int role = -1;
    if (!network->JoinSession(&role)) {
        Drain(network->GetErrors());
        char reports[256];
        network->GetErrors()->DescribeReports(reports, sizeof reports);
        std::printf("nettool: id 0 state 6 server 0 table - frames 0 reliable 0 unreliable 0 errors %s\n", reports);
        return 1;
    }
    TPGASInterface* transport = network->GetTransport();
    if (!network->GetClients()->First()) network->GetClients()->AddClient(transport->GetOwnClientId());
    std::printf("nettool: joined as %d (role %d)\n", transport->GetOwnClientId(), role);

    NetMigrationServer* migration = network->GetMigration();
    std::string lastRole;
    auto showRole = [&] {
        if (!migration->IsStarted()) return;
        std::string role = DescribeRole(migration);
        if (role != lastRole) std::printf("NETROLE %s\n", role.c_str());
        lastRole = role;
    };
    const auto started = std::chrono::steady_clock::now();
    auto settledAt = started;
    bool isSettled = false;
    auto elapsed = [](std::chrono::steady_clock::time_point since) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    };
    auto running = [&](int f) {
        if (settled >= 0 && migration->IsStarted()) {
            int state = migration->GetState();
            bool now = (state == NetMigrationServer::kServing || state == NetMigrationServer::kClient) &&
                       migration->GetExpectedCount() == consoles;
            if (now && !isSettled) settledAt = std::chrono::steady_clock::now();
            isSettled = now;
            if (now && elapsed(settledAt) >= (state == NetMigrationServer::kServing ? 2 * settled : settled))
                return false;
        }
        if (seconds < 0) return f <= frames;
        return elapsed(started) < seconds;
    };
    int played = 0;
    for (int f = 1; running(f); ++f) {
        std::uint8_t packet[5] = {static_cast<std::uint8_t>(f), static_cast<std::uint8_t>(f >> 8),
                                  static_cast<std::uint8_t>(f >> 16), static_cast<std::uint8_t>(f >> 24), 1};
        if (broadcast) {
            transport->QueueReliableBroadcast(TPGASInterface::kRecordReliable, 5, packet, 1, 1);
            packet[4] = 0;
            transport->QueueUnreliableBroadcast(TPGASInterface::kRecordUnreliable, 5, packet, 1, 1);
        } else {
            NetClientList* clients = network->GetClients();
            for (NetClient* c = clients->Next(clients->First()); c; c = clients->Next(c)) {
                if (!c->m_Active) continue;
                packet[4] = 1;
                transport->QueueReliableToClient(c->m_ClientId, TPGASInterface::kRecordReliable, 5, packet, 1, 1);
                packet[4] = 0;
                transport->QueueUnreliableToClient(c->m_ClientId, TPGASInterface::kRecordUnreliable, 5, packet, 1, 1);
            }
        }
        if (!network->FlushBuffers()) Drain(network->GetErrors());
        kvoWaitVBlank();
        if (!network->IsEveryoneConnected()) Drain(network->GetErrors());
        played = f;
        showRole();
        if (migration->IsStarted() && migration->GetState() == NetMigrationServer::kFailed) break;
    }
    // What the last frames left unread (a failed message stops a frame's reading).
    for (int i = 0; i < 16; ++i)
        if (!network->IsEveryoneConnected()) Drain(network->GetErrors());
    Drain(network->GetErrors());

    char reports[256];
    network->GetErrors()->DescribeReports(reports, sizeof reports);
    std::printf("nettool: id %d %s frames %d reliable %d unreliable %d errors %s\n", transport->GetOwnClientId(),
                DescribeRole(migration).c_str(), played, counts.inOrder[1], counts.inOrder[0], reports);
    int done = 0;
    for (int i = 0; i < 200 && !done; ++i) {
        if (!network->GentleQuit(&done)) break;
        kvoDelayThread(5000);
    }
    NetMessageManager::Destroy();
    gpNetwork = nullptr;
    delete network;
    return 0;
}
