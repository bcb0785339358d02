#include "Network/NetworkGame.h"

#include "gamedata/NetworkMatchLink.h"

namespace NetworkGame {

int GetPadTeam(int) { return 1; }
int GetPadConfig(int) { return 0; }
int GetPadOption(int) { return 0; }

int GetRemoteControllerLatency(int) { return 0; }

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
