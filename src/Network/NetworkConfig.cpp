#include "Network/NetworkConfig.h"

NetworkConfig gNetworkConfig = {};

NetworkConfig* GetNetworkConfig() { return &gNetworkConfig; }

void LoadNetworkConfig(NetworkConfig*) {}
