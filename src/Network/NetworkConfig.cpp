/*
 * Fills the settings record from XML by way of a table that gives each element name its field's
 * offset, kind and size. LoadNetworkConfig hands every NETWORK element under the root to ReadNode,
 * which looks up each child's name in the table and lets Store convert and write the value.
 * Elements are applied in file order, and m_Loaded keeps a loaded record from being read again.
 */
#include "Network/NetworkConfig.h"

#include "foundation/FileLoad.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "platform/kernel/Kernel.h"

#include <cstddef>
#include <cstring>

NetworkConfig gNetworkConfig = {};

namespace {

constexpr const char* kConfigFile = "network/networkconfig.xml";

enum class KeyKind { kInt, kPort, kFloat, kText };

struct Key {
    const char* name;
    std::size_t offset;
    KeyKind kind;
    std::size_t size;  // text fields
};

// The macro argument is both the XML element's name and the field's name after m_, so renaming a
// field also changes the key looked for in the file. NET_INT(ClientServerMode) reads the element
// "ClientServerMode" into m_ClientServerMode.
#define NET_INT(name) Key{#name, offsetof(NetworkConfig, m_##name), KeyKind::kInt, 0}
#define NET_TEXT(name) Key{#name, offsetof(NetworkConfig, m_##name), KeyKind::kText, sizeof(NetworkConfig::m_##name)}

// A new setting needs an entry here as well as its field; without one its element is skipped like
// an unknown name. Entries that are not made by a macro have a kind the macros do not cover.
const Key kKeys[] = {
    NET_TEXT(LobbyIPAddress),
    Key{"LobbyPort", offsetof(NetworkConfig, m_LobbyPort), KeyKind::kPort, 0},
    NET_TEXT(SessionName),
    NET_INT(ClientServerMode),
    NET_INT(MigratingImAliveTimeout),
    NET_INT(MigratingSetupServerTimeout),
    NET_INT(MigratingSetupClientTimeout),
    NET_INT(MigratingConnectionStateTimeout),
    NET_INT(MigratingExpectedNoClients),
    NET_INT(MigratingQuitIdleTime),
    NET_INT(NetStatRunStatistics),
    NET_INT(NetStatStatisticsSamplePeriod),
    NET_INT(NetStatPrintStatistics),
    NET_INT(NetStatAnalyzeConnectionTimePeriod),
    NET_INT(NetStatMinKbitPerSecUplink),
    NET_INT(NetStatMinKbitPerSecDownlink),
    Key{"NetStatMaxPacketLossAllowed", offsetof(NetworkConfig, m_NetStatMaxPacketLossAllowed), KeyKind::kFloat, 0},
    NET_INT(NetStatMaxLatencyToGAS),
    NET_INT(NetworkReplayUseComp),
    NET_INT(NetworkReplayUseCulling),
    NET_INT(NetworkReplayDefaultRes),
    NET_INT(NetworkReplayPrintStats),
    NET_TEXT(NetworkReplayUseQuatSet),
    NET_INT(ConnectionMaxLatency),
    NET_INT(ConnectionMaxPacketLoss),
    NET_INT(ConnectionPoorLatency),
    NET_INT(ConnectionPoorPacketLoss),
    NET_INT(GasConnectionTimeout),
    NET_INT(ClientIdTimeout),
    NET_INT(BroadCastIdTimeout),
    NET_INT(ResumeConnectionTimeout),
    NET_INT(GentleQuitTimeout),
    NET_INT(GasDisconnectIdleTime),
    NET_INT(RunNetworkTest),
    NET_INT(RunNetworkTestNumTimes),
    NET_INT(NistNet),
    NET_INT(MigSrvTestCase),
    NET_INT(MigSrvTestQuit),
    NET_INT(MigSrvTestCompareClientManagers),
    NET_INT(MigSrvTestGenerateBandwidth),
    NET_INT(MigSrvTestBroadCastReliableDelay),
    NET_INT(MigSrvTestBroadCastUnreliableDelay),
    NET_INT(MigSrvTestSendToServerReliableDelay),
    NET_INT(MigSrvTestSendToServerUnreliableDelay),
    NET_INT(MigSrvTestBroadCastDataSize),
    NET_INT(MigSrvTestSendToServerDataSize),
};

#undef NET_INT
#undef NET_TEXT

// Writes through a raw offset, so the key's kind must match the field's type: an int written to
// the 16-bit port would run over the bytes behind it.
void Store(NetworkConfig* config, const Key& key, const XmlNode* node)
{
    auto* field = reinterpret_cast<unsigned char*>(config) + key.offset;
    switch (key.kind) {
    case KeyKind::kInt: {
        int v = node->NodeIntValue();
        std::memcpy(field, &v, sizeof v);
        break;
    }
    case KeyKind::kPort: {
        // Only the low 16 bits are kept, so 65,537 becomes 1.
        auto v = static_cast<std::uint16_t>(node->NodeIntValue() & 0xFFFF);
        std::memcpy(field, &v, sizeof v);
        break;
    }
    case KeyKind::kFloat: {
        float v = node->NodeFloatValue();
        std::memcpy(field, &v, sizeof v);
        break;
    }
    case KeyKind::kText: {
        // Clearing first removes a longer earlier text and supplies the terminator, as the copy
        // below stops one byte short of the field. The 16-byte lobby address keeps at most 15
        // characters, and a null text leaves the field empty.
        std::memset(field, 0, key.size);
        const char* text = node->NodeStringValue();
        if (text) {
            std::size_t n = std::strlen(text);
            std::memcpy(field, text, n < key.size - 1 ? n : key.size - 1);
        }
        break;
    }
    }
}

}  // namespace

NetworkConfig* GetNetworkConfig() { return &gNetworkConfig; }

void NetworkConfig::ReadNode(const XmlNode* node)
{
    if (!node) return;
    for (XmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
        const char* name = child->NodeName();
        if (!name) continue;
        for (const Key& key : kKeys) {
            if (std::strcmp(name, key.name) == 0) {
                Store(this, key, child);
                break;
            }
        }
    }
}

void LoadNetworkConfig(NetworkConfig* config)
{
    // A null record and one already loaded are both left alone.
    if (!config || config->m_Loaded) return;
    if (!Exists(kConfigFile)) {
        kvoPrintf("Network: %s not on the disc, the network settings stay 0\n", kConfigFile);
        return;
    }
    XmlFile file(kConfigFile);
    if (XmlNode* root = file.RootNode()) {
        for (XmlNode* child = root->FirstChild(); child; child = child->NextSibling()) {
            const char* name = child->NodeName();
            if (name && std::strcmp(name, "NETWORK") == 0) config->ReadNode(child);
        }
    }
    // Set once the file has been found, even when it had no root or no NETWORK element, so later
    // calls do not open it again.
    config->m_Loaded = 1;
}
