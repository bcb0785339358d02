#include "Network/NetworkGame.h"

#include "Network/ControllerServer.h"
#include "Network/NetworkPadDevices.h"
#include "foundation/Controller.h"
#include "gamedata/MatchData.h"
#include "gamedata/NetworkMatchLink.h"

namespace NetworkGame {

int GetPadTeam(int pad) { return ControllerServer::GetSlotPadTeam(pad); }
int GetPadConfig(int pad) { return ControllerServer::GetSlotPadConfig(pad); }
int GetPadOption(int pad) { return ControllerServer::GetSlotPadOption(pad); }

int GetRemoteControllerLatency(int pad)
{
    if (gMatchData.m_NetworkGame == 0 || ControllerServer::IsSlotPlayedHere(pad)) return 0;
    const NetworkPadDevice* device = GetNetworkPad(pad);
    return device ? device->m_Latency : 0;
}

LocalPadDevice* GetLocalPad(int pad) { return gController[pad]; }
NetworkPadDevice* GetNetworkPad(int pad) { return pad >= 0 && pad < 8 ? gNetworkPadDevices[pad] : nullptr; }

PadDevice* GetControllerPad(const int* handle)
{
    for (int pad = 0; pad < 8; ++pad) {
        if (handle != GetControllerHandle(pad)) continue;
        if (gMatchData.m_NetworkGame != 0) return GetNetworkPad(pad);
        return GetLocalPad(pad);
    }
    return nullptr;
}

// The pads are read by the game data's controller queries, which ask the
// network game's link for the network pads of a network match.
const int* GetControllerHandle(int pad) { return NetworkMatchLink::GetControllerHandle(pad); }
int GetControllerStatus(const int* handle) { return NetworkMatchLink::GetControllerStatus(handle); }
unsigned short GetControllerButtons(const int* handle) { return NetworkMatchLink::GetControllerButtons(handle); }
int IsControllerButtonDown(const int* handle, unsigned short mask)
{
    return NetworkMatchLink::IsControllerButtonDown(handle, mask);
}
float GetControllerAnalog(const int* handle, int channel) { return NetworkMatchLink::GetControllerAnalog(handle, channel); }

namespace {
Manager* s_pManager = nullptr;
int s_MenuAction = -1;
int s_MenuValue = -1;
int s_MenuMessages = 0;
}  // namespace

void SendMenuMessage(int action, int value)
{
    s_MenuAction = action;
    s_MenuValue = value;
    ++s_MenuMessages;
}

void GetLastMenuMessage(int* action, int* value, int* count)
{
    *action = s_MenuAction;
    *value = s_MenuValue;
    *count = s_MenuMessages;
}

Manager* Manager::GetInstance() { return s_pManager; }

Manager* Manager::Create()
{
    Destroy();
    s_pManager = new Manager;
    return s_pManager;
}

void Manager::Destroy()
{
    delete s_pManager;
    s_pManager = nullptr;
}

void Manager::RecordMatchEnded()
{
    m_MatchEnded.flag = 1;
    m_MatchEnded.time = m_NetworkTime;
}
int Manager::FindPlayerEntity(int, short) const { return -1; }
void Manager::RefreshEntityFromSnapshot(int) {}
int Manager::GetPlayerEntityIndex(const void*) const { return 63; }
float Manager::GetPenaltyMeter() const { return m_Penalty.value; }

}  // namespace NetworkGame
