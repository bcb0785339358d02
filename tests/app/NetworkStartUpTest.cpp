// The start-up hands the game data and the match engine the network game:
// after it, a network match reads the network pads and the running manager
// is the engine's session.
#include "Network/NetworkGame.h"
#include "app/StaticInitialisers.h"
#include "gamedata/MatchData.h"
#include "gamedata/NetworkMatchLink.h"

#include <gtest/gtest.h>

namespace {

TEST(NetworkStartUpTest, TheStartUpInstallsTheNetworkGamesLink)
{
    RunStaticInitialisers();
    ASSERT_TRUE(NetworkMatchLink::IsInstalled());
    const int network = gMatchData.m_NetworkGame;
    gMatchData.m_NetworkGame = 1;
    // Every slot of a network match has its network pad.
    for (int pad = 0; pad < 8; ++pad)
        EXPECT_EQ(NetworkMatchLink::GetControllerStatus(NetworkMatchLink::GetControllerHandle(pad)), 2) << pad;
    EXPECT_EQ(NetworkMatchLink::GetSession(), nullptr);
    NetworkGame::Manager::Create();
    EXPECT_NE(NetworkMatchLink::GetSession(), nullptr);
    NetworkGame::Manager::Destroy();
    gMatchData.m_NetworkGame = network;
}

}  // namespace
