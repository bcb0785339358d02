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
//           [--slots S,... [--user NAME] [--pads FILE]]
//
// --slots names the game slots played on this console (0-3 home, 4-7 away;
// one side a console) and --user its user's name; local pad i plays for the
// side of the i-th slot, and --pads is the pads script that feeds the local
// pads. Each time the session settles the slots are assigned and a line per
// console says what it holds:
//   NETSLOTS console C slots 4,5 leads 4 names Bob (1),Bob (2)
// A client's unreliable record then carries its slots' input records, and
// the serving console plays them into its network pads; at the end every
// held slot is described:
//   NETPADS slot S console C team T pad P pairs N buttons B
// (P: this console's local pad bound to the slot, -1 none; N: the input
// pairs the serving console stored for the slot; B: the last button word of
// the slot's network pad, as the serving console played it.)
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
#include "common/HelpOption.h"
#include "Network/BitStream.h"
#include "Network/ControllerServer.h"
#include "Network/NetErrorQueue.h"
#include "Network/NetMessageManager.h"
#include "Network/NetMigrationServer.h"
#include "Network/Network.h"
#include "Network/NetworkConfig.h"
#include "Network/NetworkPadDevices.h"
#include "Network/netinterface/NetClientList.h"
#include "Network/netinterface/TPGASInterface.h"
#include "foundation/Controller.h"
#include "foundation/MemPool.h"
#include "foundation/PackFile.h"
#include "gamedata/MatchData.h"
#include "platform/host/HostConfig.h"
#include "platform/iop/pack/IopPackModule.h"
#include "platform/iop/stream/IopStreamModule.h"
#include "platform/kernel/Kernel.h"
#include "platform/pad/Pad.h"
#include "platform/pad/PadHost.h"

#include <chrono>
#include <filesystem>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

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

using NetworkGame::ControllerServer;

class NoPads : public PadSource {
public:
    void Sample(std::uint64_t, PadHostState&) override {}
};

struct Counts {
    // The last number seen per channel and sender.
    std::map<int, long> last[2];
    int inOrder[2] = {};
    NetClientList* clients = nullptr;
    // Input pairs stored per game slot (the serving console).
    int pairs[8] = {};
    int refused = 0;
};

constexpr int kPairBytes = 14;

// The input pairs of a client's slots after its unreliable record: their
// count, then 14 bytes each. The serving console stores a pair only for a
// slot the sender holds.
void TakePads(Counts* counts, const std::uint8_t* data, int length, int sender, long frame)
{
    if (length < 1) return;
    int n = data[0];
    if (length != 1 + n * kPairBytes) {
        ++counts->refused;
        return;
    }
    BitStream stream(const_cast<std::uint8_t*>(data + 1), length - 1);
    for (int i = 0; i < n; ++i) {
        NetworkGame::PadInputPair pair;
        ControllerServer::ReadRemoteInput(stream, pair);
        int slot = pair.m_Current.Slot();
        if (stream.Failed() || slot >= ControllerServer::kSlots || ControllerServer::GetSlotClientId(slot) != sender ||
            ControllerServer::IsSlotPlayedHere(slot)) {
            ++counts->refused;
            continue;
        }
        ControllerServer::StoreRemoteInput(ControllerServer::GetRemoteInputHistory(), slot,
                                           static_cast<std::uint32_t>(frame), pair);
        ++counts->pairs[slot];
    }
}

// A packet: the frame number (u32) and the channel (0 unreliable, 1
// reliable); an unreliable one may carry input pairs after it.
int OnPacket(void* user, const std::uint8_t* data, int length, int sender)
{
    auto* counts = static_cast<Counts*>(user);
    if (length < 5 || data[4] > 1 || (data[4] == 1 && length != 5)) return 1;
    long number = data[0] | (data[1] << 8) | (data[2] << 16) | (long(data[3]) << 24);
    int channel = data[4];
    if (length > 5 && gpNetwork && gpNetwork->GetMigration()->GetState() == NetMigrationServer::kServing)
        TakePads(counts, data + 5, length - 5, sender, number);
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

// "NETSLOTS console C slots A,B leads A names X,Y" for each console that
// holds slots.
void ShowSlots()
{
    std::map<int, std::vector<int>> held;
    for (int s = 0; s < ControllerServer::kSlots; ++s)
        if (ControllerServer::GetSlotClientId(s) != -1) held[ControllerServer::GetSlotClientId(s)].push_back(s);
    for (const auto& [console, slots] : held) {
        std::string list, leads, names;
        for (int s : slots) {
            list += (list.empty() ? "" : ",") + std::to_string(s);
            if (ControllerServer::GetSlot(s).m_Lead) leads += (leads.empty() ? "" : ",") + std::to_string(s);
            names += std::string(names.empty() ? "" : ",") + ControllerServer::GetSlotDisplayName(s);
        }
        std::printf("NETSLOTS console %d slots %s leads %s names %s\n", console, list.c_str(),
                    leads.empty() ? "-" : leads.c_str(), names.c_str());
    }
}

bool ParseSlots(const std::string& text, std::vector<int>* slots)
{
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        char* end = nullptr;
        long v = std::strtol(item.c_str(), &end, 10);
        if (item.empty() || *end || v < 0 || v >= ControllerServer::kSlots) return false;
        slots->push_back(static_cast<int>(v));
    }
    if (slots->empty()) return false;
    // One side a console.
    for (int s : *slots)
        if ((s < 4) != ((*slots)[0] < 4)) return false;
    return true;
}

void Drain(NetErrorQueue* errors)
{
    NetErrorRecord r{};
    while (errors->Pop(&r)) std::printf("NETERROR %d %d\n", r.m_Class, r.m_Code);
}

}  // namespace

const char kUsage[] =
    "usage: nettool --net 127.0.0.1:PORT [--password TEXT] [--mode N] [--consoles N] [--broadcast]\n"
    "               [--frames N | --seconds S] [--settled S] [--disc DIR]\n"
    "               [--slots S,... [--user NAME] [--pads FILE]]\n";

int main(int argc, char** argv)
{
    if (HelpAsked(argc, argv)) return ShowUsage(kUsage, true);
    std::string address = "127.0.0.1";
    int port = 0;
    std::string password = "nettool";
    int mode = -1;
    bool broadcast = false;
    int frames = 100;
    int consoles = -1;
    double seconds = -1;
    double settled = -1;
    std::vector<int> slots;
    std::string user = "nettool";
    std::string pads;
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
        } else if (a == "--slots" && next) {
            if (!ParseSlots(argv[++i], &slots))
                return std::fprintf(stderr, "nettool: --slots S,... (0-7, one side)\n"), 2;
        } else if (a == "--user" && next) {
            user = argv[++i];
        } else if (a == "--pads" && next) {
            pads = argv[++i];
        } else if (a == "--frames" && next) {
            frames = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "nettool: bad argument %s\n", a.c_str());
            return ShowUsage(kUsage, false);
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

    // The slots played here and the local pads that play them.
    const bool playsSlots = !slots.empty();
    if (playsSlots) {
        // Without a script no pad is plugged in (never the window's).
        if (!pads.empty())
            GetHostConfig().padsFile = pads;
        else
            PadHostSetSource(std::make_unique<NoPads>());
        InitNetworkPadDevices();
        BuildDefaultPadTables();
        kvoMtapInit();
        InitControllers(gController.m_ParseTables, AttachLocalPad, DetachLocalPad, SetLocalPadType);
        ControllerServer::ResetAllGameSlotData();
        for (std::size_t i = 0; i < slots.size(); ++i) {
            ControllerServer::AddLocalGameSlot(slots[i]);
            gMatchData.m_PadTeam[i] = slots[0] < 4 ? MatchData::PAD_TEAM_HOME : MatchData::PAD_TEAM_AWAY;
        }
        ControllerServer::CreateLocalSlotList();
        ControllerServer::CreateRemoteInputHistory();
    }
    static std::vector<std::unique_ptr<PadController>> controllers;
    if (playsSlots)
        for (int i = 0; i < 8; ++i) controllers.push_back(std::make_unique<PadController>(i));

    auto* network = new Network;
    gpNetwork = network;
    if (playsSlots) {
        NetClientInfo info;
        info.m_Side = slots[0] < 4 ? 0 : 1;
        std::snprintf(info.m_UserName, sizeof info.m_UserName, "%s", user.c_str());
        network->GetMigration()->SetLocalConsole(info, false);
    }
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
    bool assigned = false;
    auto showRole = [&] {
        if (!migration->IsStarted()) return;
        std::string role = DescribeRole(migration);
        if (role != lastRole) {
            std::printf("NETROLE %s\n", role.c_str());
            int state = migration->GetState();
            if (playsSlots && (state == NetMigrationServer::kServing || state == NetMigrationServer::kClient)) {
                // Each settled table: the consoles gone give their slots
                // up, and the slots are assigned afresh.
                int active = network->GetClients()->CountActiveClients();
                if (assigned) ControllerServer::HandleClientLeft(*migration, active);
                if (!ControllerServer::AssignGameSlots(*migration, active))
                    std::printf("NETSLOTS a side has no first slot\n");
                assigned = true;
                ShowSlots();
            }
        }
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
        // The unreliable record: the number, then on a client its slots' input.
        std::vector<std::uint8_t> unreliable(packet, packet + 5);
        unreliable[4] = 0;
        const bool serving = migration->IsStarted() && migration->GetState() == NetMigrationServer::kServing;
        if (playsSlots) {
            UpdateAllControllers();
            ControllerServer::RefreshLocalSlots();
            int n = static_cast<int>(ControllerServer::GetLocalSlots().size());
            if (!serving && assigned && n > 0) {
                unreliable.resize(5 + 1 + static_cast<std::size_t>(n) * kPairBytes);
                unreliable[5] = static_cast<std::uint8_t>(n);
                BitStream out(unreliable.data() + 6, n * kPairBytes);
                for (int i = 0; i < n; ++i) ControllerServer::WriteLocalInput(out, i);
            }
        }
        const int unreliableSize = static_cast<int>(unreliable.size());
        if (broadcast) {
            transport->QueueReliableBroadcast(TPGASInterface::kRecordReliable, 5, packet, 1, 1);
            transport->QueueUnreliableBroadcast(TPGASInterface::kRecordUnreliable, unreliableSize, unreliable.data(), 1,
                                                1);
        } else {
            NetClientList* clients = network->GetClients();
            for (NetClient* c = clients->Next(clients->First()); c; c = clients->Next(c)) {
                if (!c->m_Active) continue;
                transport->QueueReliableToClient(c->m_ClientId, TPGASInterface::kRecordReliable, 5, packet, 1, 1);
                transport->QueueUnreliableToClient(c->m_ClientId, TPGASInterface::kRecordUnreliable, unreliableSize,
                                                   unreliable.data(), 1, 1);
            }
        }
        if (!network->FlushBuffers()) Drain(network->GetErrors());
        kvoWaitVBlank();
        if (!network->IsEveryoneConnected()) Drain(network->GetErrors());
        played = f;
        showRole();
        if (playsSlots && serving) {
            ControllerServer::UpdateNetworkPads(ControllerServer::GetRemoteInputHistory(), static_cast<std::uint32_t>(f));
        }
        if (migration->IsStarted() && migration->GetState() == NetMigrationServer::kFailed) break;
    }
    // What the last frames left unread (a failed message stops a frame's reading).
    for (int i = 0; i < 16; ++i)
        if (!network->IsEveryoneConnected()) Drain(network->GetErrors());
    Drain(network->GetErrors());

    if (playsSlots) {
        for (int s = 0; s < ControllerServer::kSlots; ++s) {
            int console = ControllerServer::GetSlotClientId(s);
            if (console == -1) continue;
            std::printf("NETPADS slot %d console %d team %d pad %d pairs %d buttons 0x%04x\n", s, console,
                        ControllerServer::GetSlotPadTeam(s), ControllerServer::GetLocalPadPort(s), counts.pairs[s],
                        gNetworkPadDevices[s]->m_Buttons);
        }
        if (counts.refused > 0) std::printf("NETPADS refused %d\n", counts.refused);
    }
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
