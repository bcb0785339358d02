#include "app/NetworkGameHostCalls.h"

#include "Network/ControllerServer.h"
#include "Network/NetSituationDisplay.h"
#include "Network/NetworkFrameClock.h"
#include "Network/NetworkGameHost.h"
#include "Network/OnlineTeamManager.h"
#include "Network/OnlineTimeoutManager.h"
#include "app/GameManager.h"
#include "foundation/UnicodeString.h"
#include "frontend/InGameMenuState.h"
#include "frontend/OnlineKobAlertString.h"
#include "foundation/TextSystem.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchManager.h"
#include "gamedata/StaticTeamData.h"
#include "presentation/hud/InfoPanel.h"
#include "sound/SoundInterface.h"
#include "app/Task.h"
#include "gamedata/MatchData.h"
#include "gamedata/NetworkMatchLink.h"
#include "match/AiManager.h"
#include "match/MatchQuery.h"
#include "platform/kernel/Kernel.h"
#include "presentation/hud/ScorePanels.h"

#include <cstdio>

#include <string>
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

int NetworkHostMenuType() { return gInGameMenuOpen ? InGameMenuState::Instance().GetType() : 0; }

// A menu the network game opens on every console (a time-out's, a
// complaint's) opens as a pause would, without stopping play.
void NetworkHostOpenMenu(int type)
{
    GameManager* process = GameManager::Current();
    if (process == nullptr) return;
    // The menu answers the pad of this console's first lead slot.
    const int slot = NetworkGame::ControllerServer::GetFirstLocalLeadSlot();
    const int port = slot >= 0 ? NetworkGame::ControllerServer::GetLocalPadPort(slot) : -1;
    if (port >= 0) gPauseController = std::uint8_t(port);
    InGameMenuState::Instance().SetMenu(type);
    process->EnterInGameMenu();
}

const NetworkGameHost::Calls kNetworkHostCalls = {&NetworkHostMenuOpen,    &NetworkHostLeaveMenu,
                                                  &NetworkHostShowMenu,    &NetworkHostShowMessage,
                                                  &NetworkHostRescanPads,  &NetworkHostMatchPaused,
                                                  &NetworkHostQualityIcon, &NetworkHostMenuType,
                                                  &NetworkHostOpenMenu};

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

// ----------------------------------------------------- the time-outs' calls

bool TimeoutMenuOpen() { return gInGameMenuOpen != 0; }

int TimeoutMenuShown()
{
    const int type = InGameMenuState::Instance().GetType();
    return type == InGameMenuState::kTimeout || type == InGameMenuState::kTimeoutPause ? type : 0;
}

bool TimeoutReplayRunning()
{
    const GameManager* process = GameManager::Current();
    return process != nullptr && process->GetState() == GAMESTATE_INSTANT_REPLAY;
}

int TimeoutClockMinute()
{
    int minutes = 0, seconds = 0;
    MatchQuery::GetClockMinutesSeconds(minutes, seconds);
    return minutes;
}

int TimeoutMatchPeriod() { return gMatchAdmin.m_Period; }

int TimeoutShownMinute()
{
    int minutes = 0, seconds = 0, up = 0;
    NetSituationDisplay::UnpackNetworkMatchTime(NetSituationDisplay::Get().m_Record.m_Clock, &minutes, &seconds, &up);
    return minutes;
}

std::string AsciiOf(const UnicodeString& text)
{
    std::vector<char> ascii(static_cast<std::size_t>(text.GetLength()) + 1);
    text.GetAsciiString(ascii.data());
    return ascii.data();
}

const char* TimeoutTeamName(int side)
{
    static std::string s_Names[2];
    const StaticTeamData* team = gMatchManager.GetTeamManager(side & 1).GetTeamData();
    if (team == nullptr) return side == 0 ? "HOME" : "AWAY";
    UnicodeString name;
    name.BuildFromUnicodeString(team->m_FullName);
    s_Names[side & 1] = AsciiOf(name);
    return s_Names[side & 1].c_str();
}

std::string TimeoutGameText(int id) { return AsciiOf(GetText(TextID(id))); }

void TimeoutMusicMessage(int code)
{
    if (Sound::Interface* sound = Sound::Interface::Instance()) sound->PostMusicMessage(code);
}

// The score bar's time-out row: what is asked for, until it is granted or
// withdrawn.
void TimeoutIndicatorShown(int side, int requested, int confirmed)
{
    ScoreBarPanel* bar = Hud::GetScoreBar();
    if (bar == nullptr) return;
    bar->m_TimeOut.SetRequested(side, requested);
    bar->m_TimeOut.SetConfirmed(side, confirmed);
    bar->m_TimeOut.Show(side, requested, Hud::AnimManager());
}

void TimeoutAlertShown(const std::string& text)
{
    UnicodeString line;
    line.BuildFromAsciiString(text.c_str());
    OnlineKobAlertString::ShowInGameTimeOutText(line);
}

void InstallTimeoutCalls()
{
    OnlineTimeoutManager::Calls calls;
    calls.menuOpen = &TimeoutMenuOpen;
    calls.timeoutMenuShown = &TimeoutMenuShown;
    calls.replayRunning = &TimeoutReplayRunning;
    calls.clockMinute = &TimeoutClockMinute;
    calls.matchPeriod = &TimeoutMatchPeriod;
    calls.shownMinute = &TimeoutShownMinute;
    calls.teamName = &TimeoutTeamName;
    calls.gameText = &TimeoutGameText;
    calls.postMusicMessage = &TimeoutMusicMessage;
    calls.showIndicator = &TimeoutIndicatorShown;
    calls.showAlert = &TimeoutAlertShown;
    OnlineTimeoutManager::SetCalls(calls);
    // A formation change from another console: the match team's thirds, and
    // an announced one on the score bar while no menu is open.
    OnlineTeamManager::Roles roles;
    roles.refreshThirds = [](int side) { MatchQuery::RefreshTeamThirds(side); };
    roles.announceFormation = [](int side, int defenders, int midfielders, int attackers) {
        ScoreBarPanel* bar = Hud::GetScoreBar();
        if (bar != nullptr && !gInGameMenuOpen)
            bar->m_Formation.ShowFormation(side, defenders, midfielders, attackers, Hud::AnimManager());
    };
    OnlineTeamManager::SetRoles(roles);
}

}  // namespace

void InstallNetworkGameHost()
{
    NetworkGameHost::Install(&kNetworkHostCalls);
    SetHudNetwork(&s_MatchHudNetwork);
    InstallTimeoutCalls();
}
