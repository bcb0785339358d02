// The developers' network configuration: time-outs, thresholds and test
// switches of the network code, read from "network/networkconfig.xml" on
// the disc when it is there. Every value the file does not give stays 0
// (every text empty).
#pragma once

#include <cstdint>

class XmlNode;

struct NetworkConfig {
    char m_LobbyIPAddress[16];
    std::uint16_t m_LobbyPort;
    char m_SessionName[128];
    int m_ClientServerMode;  // 1 serve, 2 client, 3 host migration decides
    int m_MigratingImAliveTimeout;
    int m_MigratingSetupServerTimeout;
    int m_MigratingSetupClientTimeout;
    int m_MigratingConnectionStateTimeout;
    int m_MigratingExpectedNoClients;
    int m_MigratingQuitIdleTime;
    int m_NetStatRunStatistics;
    int m_NetStatStatisticsSamplePeriod;
    int m_NetStatPrintStatistics;
    int m_NetStatAnalyzeConnectionTimePeriod;
    int m_NetStatMinKbitPerSecUplink;
    int m_NetStatMinKbitPerSecDownlink;
    float m_NetStatMaxPacketLossAllowed;
    int m_NetStatMaxLatencyToGAS;
    int m_NetworkReplayUseComp;
    int m_NetworkReplayUseCulling;
    int m_NetworkReplayDefaultRes;
    int m_NetworkReplayPrintStats;
    char m_NetworkReplayUseQuatSet[28];
    int m_ConnectionMaxLatency;
    int m_ConnectionMaxPacketLoss;
    int m_ConnectionPoorLatency;
    int m_ConnectionPoorPacketLoss;
    int m_GasConnectionTimeout;
    int m_ClientIdTimeout;
    int m_BroadCastIdTimeout;
    int m_ResumeConnectionTimeout;
    int m_GentleQuitTimeout;
    int m_GasDisconnectIdleTime;
    int m_RunNetworkTest;
    int m_RunNetworkTestNumTimes;
    int m_NistNet;
    int m_MigSrvTestCase;
    int m_MigSrvTestQuit;
    int m_MigSrvTestCompareClientManagers;
    int m_MigSrvTestGenerateBandwidth;
    int m_MigSrvTestBroadCastReliableDelay;
    int m_MigSrvTestBroadCastUnreliableDelay;
    int m_MigSrvTestSendToServerReliableDelay;
    int m_MigSrvTestSendToServerUnreliableDelay;
    int m_MigSrvTestBroadCastDataSize;
    int m_MigSrvTestSendToServerDataSize;
    int m_Loaded;

    // Reads the keys of one "NETWORK" element: a key given twice keeps its
    // last value, an unknown key is passed over.
    void ReadNode(const XmlNode* node);
};

extern NetworkConfig gNetworkConfig;

NetworkConfig* GetNetworkConfig();
// Reads "network/networkconfig.xml" into the record when it is not yet
// loaded and the file exists; without the file nothing changes (a debug
// line says so) and a later call tries again.
void LoadNetworkConfig(NetworkConfig* config);
