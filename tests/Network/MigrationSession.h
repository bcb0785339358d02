// The network set-up of the host-migration tests: a session on the
// in-memory hub joined with host migration and the demo disc's time-outs.
#pragma once

#include "Network/NetworkConfig.h"
#include "gamedata/MatchData.h"

#include <cstdint>
#include <cstring>

inline void SetUpMigrationSession(int expectedConsoles)
{
    std::memset(GetNetworkConfig(), 0, sizeof(NetworkConfig));
    NetworkConfig* c = GetNetworkConfig();
    c->m_ClientIdTimeout = 1000;
    c->m_BroadCastIdTimeout = 1000;
    c->m_ClientServerMode = 3;
    c->m_MigratingImAliveTimeout = 3000;
    c->m_MigratingSetupServerTimeout = 4000;
    c->m_MigratingSetupClientTimeout = 4000;
    c->m_MigratingConnectionStateTimeout = 5000;
    gMatchData.m_NetworkParams.SetAddress("127.0.0.1");
    gMatchData.m_NetworkParams.SetPassword("pw");
    gMatchData.m_NetworkParams.m_ServerPort = 7000;
    gMatchData.m_NetworkParams.m_ExpectedConsoles = static_cast<std::uint8_t>(expectedConsoles);
}
