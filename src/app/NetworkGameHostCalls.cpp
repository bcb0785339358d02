#include "app/NetworkGameHostCalls.h"

#include "Network/ControllerServer.h"
#include "Network/NetSituationDisplay.h"
#include "Network/NetworkFrameClock.h"
#include "Network/NetworkGameHost.h"
#include "app/GameManager.h"
#include "foundation/UnicodeString.h"
#include "frontend/InGameMenuState.h"
#include "gamedata/MatchData.h"
#include "gamedata/NetworkMatchLink.h"
#include "match/AiManager.h"
#include "match/MatchQuery.h"
#include "platform/kernel/Kernel.h"
#include "presentation/hud/ScorePanels.h"

#include <cstdio>

#include <vector>

namespace {

int NetworkHostMenuOpen() { return gInGameMenuOpen; }

void NetworkHostLeaveMenu()
{
    if (GameManager* process = GameManager::Current()) process->LeaveInGameMenu();
}

void NetworkHostShowMenu(int type)
{
    InGameMenuState::Instance().SetMenu(type);
    if (GameManager* process = GameManager::Current()) process->GetLog().Write("NETMENU", "%d", type);
}

// The match display's message line is the score bar's ticker; the message
// goes to the log too.
void NetworkHostShowMessage(const UnicodeString& text)
{
    std::vector<char> ascii(static_cast<std::size_t>(text.GetLength()) + 1);
    text.GetAsciiString(ascii.data());
    if (GameManager* process = GameManager::Current()) process->GetLog().Write("NETMESSAGE", "%s", ascii.data());
    kvoPrintf("%s\n", ascii.data());
    if (ScoreBarPanel* bar = Hud::GetScoreBar()) bar->AddTickerMessage(text, UnicodeString());
}

void NetworkHostRescanPads() { MatchQuery::RescanPads(); }

int NetworkHostMatchPaused() { return AiManager::gSuspended; }

// The connection-quality icon's value goes to the log when it changes (the
// stall indicator itself is the panels' network icon).
void NetworkHostQualityIcon(int value)
{
    static int s_Shown = -1;
    if (value == s_Shown) return;
    s_Shown = value;
    if (GameManager* process = GameManager::Current()) process->GetLog().Write("NETQUALITY", "%d", value);
}

const NetworkGameHost::Calls kNetworkHostCalls = {&NetworkHostMenuOpen,    &NetworkHostLeaveMenu,
                                                  &NetworkHostShowMenu,    &NetworkHostShowMessage,
                                                  &NetworkHostRescanPads,  &NetworkHostMatchPaused,
                                                  &NetworkHostQualityIcon};

// What the match's panels and score bar ask of the network game.
class MatchHudNetwork : public HudNetwork {
public:
    bool IsNetworkMatch() const override { return gMatchData.m_NetworkGame != 0; }
    bool IsServer() const override
    {
        return IsNetworkMatch() && gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] != 0;
    }
    bool IsClient() const override { return IsNetworkMatch() && !IsServer(); }
    // The counter sampled at the start of the game frame, as the network
    // game's own frame work reads it.
    std::uint32_t SynchronisedFrame() const override
    {
        const NetworkFrameClock* clock = NetworkFrameClock::GetInstance();
        return clock != nullptr ? std::uint32_t(clock->m_FrameAtStart) : 0u;
    }
    // The clock word of the last situation the server's snapshots carried.
    void ServerClock(int& minutes, int& seconds, bool& timeUp) const override
    {
        int up = 0;
        NetSituationDisplay::UnpackNetworkMatchTime(NetSituationDisplay::Get().m_Record.m_Clock, &minutes, &seconds,
                                                    &up);
        timeUp = up != 0;
    }
    // The snapshots refresh the client's players, the controlled ones with
    // them: the engine's own reading.
    int ControlledPlayer(int side) const override { return MatchQuery::GetFocusPlayerId(side); }
    void SetPenaltySyncActive(bool active) override
    {
        if (NetworkMatchLink::Session* session = NetworkMatchLink::GetSession())
            session->SetPenaltySyncActive(active ? 1 : 0);
    }
    int SlotOfClient(int clientId) const override { return NetworkGame::ControllerServer::FindSlotOfClientId(clientId); }
    bool SlotClientName(int slot, char* out, std::size_t size) const override
    {
        if (slot < 0 || slot >= NetworkGame::ControllerServer::kSlots || out == nullptr || size == 0) return false;
        const NetworkGame::GameSlotData& data = NetworkGame::ControllerServer::GetSlot(slot);
        if (data.m_ClientId < 0 || data.m_UserName[0] == 0) return false;
        std::snprintf(out, size, "%.*s", int(sizeof data.m_UserName), data.m_UserName);
        return true;
    }
};

MatchHudNetwork s_MatchHudNetwork;

}  // namespace

void InstallNetworkGameHost()
{
    NetworkGameHost::Install(&kNetworkHostCalls);
    SetHudNetwork(&s_MatchHudNetwork);
}
