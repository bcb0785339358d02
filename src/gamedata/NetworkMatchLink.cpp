/*
 * Passes requests to the network game through one installed call table, with an idle answer for
 * each question, and reads pads for the match engine. A controller handle is an address inside
 * s_ControllerNumbers, which DeviceOf turns back into a pad number before choosing the network
 * slot's device or the local pad. The status, button and analogue queries all go through DeviceOf,
 * so a foreign handle or a missing pad reads as 0.
 */
#include "gamedata/NetworkMatchLink.h"

#include "foundation/CallTable.h"
#include "foundation/Controller.h"
#include "foundation/PadDevice.h"
#include "gamedata/MatchData.h"

#include <functional>

namespace NetworkMatchLink {

namespace {

constinit CallTable<Calls> s_Calls;

// The addresses matter as much as the values: an element's address is the handle given out, and
// its value is the pad number read back.
const int s_ControllerNumbers[8] = {0, 1, 2, 3, 4, 5, 6, 7};

bool InNetworkMatch() { return gMatchData.m_NetworkGame != 0; }

// The device behind a handle; null for a foreign handle or a missing pad.
const PadDevice* DeviceOf(const int* handle)
{
    // std::less orders even pointers into unrelated objects, for which the built-in < gives no
    // specified result.
    const std::less<const int*> before;
    if (handle == nullptr || before(handle, &s_ControllerNumbers[0]) || before(&s_ControllerNumbers[7], handle)) {
        return nullptr;
    }
    const int pad = *handle;
    if (InNetworkMatch()) {
        return s_Calls.Ask(&Calls::getNetworkPad, nullptr, pad);
    }
    return gController[pad];
}

}  // namespace

void Install(const Calls* calls) { s_Calls.Install(calls); }
bool IsInstalled() { return s_Calls.IsInstalled(); }

// The fallback is PAD_TEAM_NONE and not 0, because 0 would put the pad on the home side.
int GetPadTeam(int pad) { return s_Calls.Ask(&Calls::getPadTeam, MatchData::PAD_TEAM_NONE, pad); }
int GetPadConfig(int pad) { return s_Calls.Ask(&Calls::getPadConfig, 0, pad); }
int GetPadOption(int pad) { return s_Calls.Ask(&Calls::getPadOption, 0, pad); }
int GetRemoteControllerLatency(int pad) { return s_Calls.Ask(&Calls::getRemoteControllerLatency, 0, pad); }
void SendMenuMessage(int action, int value) { s_Calls.Call(&Calls::sendMenuMessage, action, value); }
Session* GetSession() { return s_Calls.Ask(&Calls::getSession, nullptr); }
void GetSetPieceTakers(int side, short* values) { s_Calls.Call(&Calls::getSetPieceTakers, side, values); }
void SendSetPieceTakerChanges(int side, const short* earlier) { s_Calls.Call(&Calls::sendSetPieceTakerChanges, side, earlier); }
void SendPendingSubstitutions() { s_Calls.Call(&Calls::sendPendingSubstitutions); }

void SendTeamChange(int side, int kind, int index, const void* data, int length)
{
    s_Calls.Call(&Calls::sendTeamChange, side, kind, index, data, length);
}

void OnCutsceneEnd(int cutsceneId) { s_Calls.Call(&Calls::onCutsceneEnd, cutsceneId); }
void OnDeadBall() { s_Calls.Call(&Calls::onDeadBall); }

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
    // Channels run from 0 to m_ChannelCount - 1: with a count of 4, channel 4 already reads as 0.
    if (device == nullptr || device->m_pChannels == nullptr || channel < 0 ||
        static_cast<std::uint32_t>(channel) >= device->m_ChannelCount) {
        return 0.0f;
    }
    return device->m_pChannels[channel];
}

}  // namespace NetworkMatchLink
