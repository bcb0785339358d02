// The developers' network configuration, read from the disc when present.
// Its reader is not built yet, so nothing is loaded and every value stays 0.
#pragma once

struct NetworkConfig {
    int m_Loaded;
};

extern NetworkConfig gNetworkConfig;

NetworkConfig* GetNetworkConfig();
// Reads "network/networkconfig.xml" into the record when it is not yet loaded.
void LoadNetworkConfig(NetworkConfig* config);
