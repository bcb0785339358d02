#include "Network/NetworkGame.h"

#include "Network/NetworkPadDevices.h"
#include "foundation/Controller.h"
#include "gamedata/MatchData.h"

#include <cstdint>
#include <functional>

namespace NetworkGame {

int GetPadTeam(int) { return 1; }
int GetPadConfig(int) { return 0; }
int GetPadOption(int) { return 0; }

namespace {

const int s_ControllerNumbers[8] = {0, 1, 2, 3, 4, 5, 6, 7};

bool InNetworkMatch() { return gMatchData.m_NetworkGame != 0; }

// The device behind a handle; null for a foreign handle or a missing pad.
const PadDevice* DeviceOf(const int* handle)
{
    const std::less<const int*> before;
    if (handle == nullptr || before(handle, &s_ControllerNumbers[0]) || before(&s_ControllerNumbers[7], handle)) {
        return nullptr;
    }
    const int pad = *handle;
    if (InNetworkMatch()) {
        return gNetworkPadDevices[pad];
    }
    return gController[pad];
}

}  // namespace

int GetRemoteControllerLatency(int) { return 0; }

const int* GetControllerHandle(int pad)
{
    return pad >= 0 && pad < 8 ? &s_ControllerNumbers[pad] : nullptr;
}

int GetControllerStatus(const int* handle)
{
    const PadDevice* device = DeviceOf(handle);
    if (device == nullptr) {
        return 0;
    }
    if (InNetworkMatch()) {
        return 2;
    }
    return device->m_Type;
}

unsigned short GetControllerButtons(const int* handle)
{
    const PadDevice* device = DeviceOf(handle);
    return device != nullptr ? device->m_Buttons : 0;
}

int IsControllerButtonDown(const int* handle, unsigned short mask)
{
    return (GetControllerButtons(handle) & mask) != 0 ? 1 : 0;
}

float GetControllerAnalog(const int* handle, int channel)
{
    const PadDevice* device = DeviceOf(handle);
    if (device == nullptr || device->m_pChannels == nullptr || channel < 0 ||
        static_cast<std::uint32_t>(channel) >= device->m_ChannelCount) {
        return 0.0f;
    }
    return device->m_pChannels[channel];
}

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
