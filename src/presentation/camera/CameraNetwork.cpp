/*
 * Sends the current camera choice and the framed model over the network match session, which
 * happens only when this console serves a network match and a session exists; otherwise both calls
 * return without effect.
 */
#include "presentation/camera/CameraNetwork.h"

#include "platform/kernel/Kernel.h"
#include "gamedata/MatchData.h"
#include "gamedata/NetworkMatchLink.h"

namespace CameraNetwork {

namespace {

// Set by the first refused id and cleared by ResetWarnings, so a camera chosen again and again
// prints one line.
bool s_TooLargeTold = false;

NetworkMatchLink::Session* ServingSession() { return IsServer() ? NetworkMatchLink::GetSession() : nullptr; }

}  // namespace

bool IsClient() { return gMatchData.m_NetworkGame != 0 && gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] == 0; }

bool IsServer() { return gMatchData.m_NetworkGame != 0 && gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] != 0; }

void TellChoice(const CameraSettings& settings) {
    NetworkMatchLink::Session* session = ServingSession();
    if (session == nullptr) return;
    // A negative id is refused like 64 is: nothing is sent for it.
    if (settings.cameraId < 0 || settings.cameraId > 63) {
        if (!s_TooLargeTold) {
            kvoPrintf("camera %d cannot be told to the other consoles (ids 0-63); they choose it themselves\n",
                      int(settings.cameraId));
            s_TooLargeTold = true;
        }
        return;
    }
    session->SendDirectorsChoice(settings.cameraId, settings.positionMode, settings.panMode);
}

void TellTarget(const void* model, int kind) {
    if (model == nullptr) return;
    if (NetworkMatchLink::Session* session = ServingSession()) session->SendTargetType(model, kind);
}

void ResetWarnings() { s_TooLargeTold = false; }

}  // namespace CameraNetwork
