#include "gamedata/NetworkMatchLink.h"

#include "foundation/Controller.h"
#include "foundation/PadDevice.h"
#include "gamedata/MatchData.h"

#include <functional>

namespace NetworkMatchLink {

namespace {

const Calls* s_Calls = nullptr;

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
        return s_Calls != nullptr && s_Calls->getNetworkPad != nullptr ? s_Calls->getNetworkPad(pad) : nullptr;
    }
    return gController[pad];
}

}  // namespace

void Install(const Calls* calls) { s_Calls = calls; }
bool IsInstalled() { return s_Calls != nullptr; }

int GetPadTeam(int pad)
{
    return s_Calls != nullptr && s_Calls->getPadTeam != nullptr ? s_Calls->getPadTeam(pad) : MatchData::PAD_TEAM_NONE;
}

int GetPadConfig(int pad)
{
    return s_Calls != nullptr && s_Calls->getPadConfig != nullptr ? s_Calls->getPadConfig(pad) : 0;
}

int GetPadOption(int pad)
{
    return s_Calls != nullptr && s_Calls->getPadOption != nullptr ? s_Calls->getPadOption(pad) : 0;
}

int GetRemoteControllerLatency(int pad)
{
    return s_Calls != nullptr && s_Calls->getRemoteControllerLatency != nullptr
               ? s_Calls->getRemoteControllerLatency(pad)
               : 0;
}

void SendMenuMessage(int action, int value)
{
    if (s_Calls != nullptr && s_Calls->sendMenuMessage != nullptr) s_Calls->sendMenuMessage(action, value);
}

Session* GetSession() { return s_Calls != nullptr && s_Calls->getSession != nullptr ? s_Calls->getSession() : nullptr; }

void GetTacticValues(int side, short* values)
{
    if (s_Calls != nullptr && s_Calls->getTacticValues != nullptr) s_Calls->getTacticValues(side, values);
}

void SendTacticChanges(int side, const short* earlier)
{
    if (s_Calls != nullptr && s_Calls->sendTacticChanges != nullptr) s_Calls->sendTacticChanges(side, earlier);
}

void SendPendingSubstitutions()
{
    if (s_Calls != nullptr && s_Calls->sendPendingSubstitutions != nullptr) s_Calls->sendPendingSubstitutions();
}

void SendTeamChange(int side, int kind, int index, const void* data, int length)
{
    if (s_Calls != nullptr && s_Calls->sendTeamChange != nullptr) s_Calls->sendTeamChange(side, kind, index, data, length);
}

void OnCutsceneEnd(int cutsceneId)
{
    if (s_Calls != nullptr && s_Calls->onCutsceneEnd != nullptr) s_Calls->onCutsceneEnd(cutsceneId);
}

void OnDeadBall()
{
    if (s_Calls != nullptr && s_Calls->onDeadBall != nullptr) s_Calls->onDeadBall();
}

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

}  // namespace NetworkMatchLink
