#pragma once
// What the game data and the match engine ask of the network game: the pad
// assignment and the pads of a network match, the running session's shared
// records, the team-change messages and the waiting time-outs. The network
// game installs its calls at start-up. Without them the answers are those of
// an idle network game: no pad plays for a team, there is no session, no pad
// of another console exists, and messages go nowhere; the local pads read as
// always. So the libraries below the network game work alone.
//
// Whether a match is a network match stays the match data's word
// (gMatchData.m_NetworkGame); these calls only carry what the network game
// knows.

#include "foundation/MathUtil.h"

#include <cstdint>

class PadDevice;

namespace NetworkMatchLink {

// The team-change messages: the five tactic values of a side (its restart
// takers and captain), the kinds, and the indices of kind 2 (pending
// substitutions).
constexpr int kTacticValues = 5;
enum { kKindSubstitutions = 2, kKindTaker = 4 };
enum { kSubsClear = 0, kSubsAdd = 2, kSubsAddMarked = 3, kSubsExecute = 5, kSubsApply = 6 };

// A pair of players travels as one 32-bit value, the first player's id in
// the high half.
constexpr std::uint32_t PackPair(short first, short second)
{
    return (std::uint32_t(std::uint16_t(first)) << 16) | std::uint16_t(second);
}

// The running network match's session as the engine reads and writes it.
class Session {
public:
    // Set once every console may start a cut-scene.
    virtual int GetStartFlag() const = 0;
    // The id of the cut-scene the server started, -1 none.
    virtual int GetCutsceneId() const = 0;
    // The match ended at the session's time.
    virtual void RecordMatchEnded() = 0;
    // The network entity of the side's player; -1 when none.
    virtual int FindPlayerEntity(int side, short playerId) const = 0;
    // Re-applies the entity's record of the latest snapshot to it.
    virtual void RefreshEntityFromSnapshot(int entity) = 0;
    // The entity index of the model's player; 63 when none.
    virtual int GetPlayerEntityIndex(const void* model) const = 0;
    // The penalty taker's meter as the consoles share it.
    virtual float GetPenaltyMeter() const = 0;
    virtual float GetPenaltyMeterDirection() const = 0;
    virtual void SendPenaltyMeter(float value, float direction) = 0;
    virtual void SetPenaltyMeter(float value) = 0;
    virtual void SetPenaltySyncActive(int active) = 0;
    // What the serving console passes on to the clients.
    virtual void SetSetPieceDirection(const Vec4& direction) = 0;
    virtual void ReportSetPieceTakerModel(const void* model) = 0;
    virtual void ReportFeaturedEntity(int entity) = 0;
    virtual void SetLandingMarkerCountdown(int countdown) = 0;
    // The serving console's camera mode, read back on a client (the camera
    // passes its own choice and the cut-scene manager's state).
    virtual void SetCameraMode(int mode) { (void)mode; }
    virtual int GetCameraMode(int ownMode, int cutsceneState) { (void)cutsceneState; return ownMode; }
    // The serving console's choice of camera (its id and start modes) and
    // the person its camera frames with a target kind, passed to the
    // clients.
    virtual void SendDirectorsChoice(int cameraId, int positionMode, int panMode)
    {
        (void)cameraId, (void)positionMode, (void)panMode;
    }
    virtual void SendTargetType(const void* model, int kind) { (void)model, (void)kind; }
    // A crowd reaction (its code) of a side the serving console triggers.
    virtual void SendCrowdReaction(int reaction, int side) { (void)reaction, (void)side; }
    // The serving console's cut-scenes: requested (or queued), started,
    // ended.
    virtual void OnCutsceneRequest(int id, bool queued) { (void)id, (void)queued; }
    virtual void OnCutsceneStart() {}
    virtual void OnCutsceneEnded() {}

protected:
    ~Session() = default;
};

// The network game's calls; a null entry answers as when none is installed.
struct Calls {
    // The team side (0 home, 1 none, 2 away), control configuration and
    // option word of a pad in a network match.
    int (*getPadTeam)(int pad);
    int (*getPadConfig)(int pad);
    int (*getPadOption)(int pad);
    // The device of the network game's slot (0-7); null when none.
    const PadDevice* (*getNetworkPad)(int pad);
    // The latency estimate of a controller, milliseconds.
    int (*getRemoteControllerLatency)(int pad);
    void (*sendMenuMessage)(int action, int value);
    // The running session; null when none runs.
    Session* (*getSession)();
    // The taker ids of roles 0-4 of the side's team manager, and the
    // messages for those that differ from the earlier ones.
    void (*getSetPieceTakers)(int side, short* values);
    void (*sendSetPieceTakerChanges)(int side, const short* earlier);
    // The server, before substitutions are carried out: each side's pending
    // ones.
    void (*sendPendingSubstitutions)();
    // One team-change message (data may be null for length 0).
    void (*sendTeamChange)(int side, int kind, int index, const void* data, int length);
    // A cut-scene of a network match is ending; play has stopped for a
    // restart in a network match.
    void (*onCutsceneEnd)(int cutsceneId);
    void (*onDeadBall)();
};

// nullptr removes the installed calls.
void Install(const Calls* calls);
bool IsInstalled();

// 1 (no team), 0 and 0 when none is installed.
int GetPadTeam(int pad);
int GetPadConfig(int pad);
int GetPadOption(int pad);
// 0 when none is installed.
int GetRemoteControllerLatency(int pad);
void SendMenuMessage(int action, int value);
Session* GetSession();
// Leaves values as they are when none is installed.
void GetSetPieceTakers(int side, short* values);
void SendSetPieceTakerChanges(int side, const short* earlier);
void SendPendingSubstitutions();
void SendTeamChange(int side, int kind, int index, const void* data, int length);
void OnCutsceneEnd(int cutsceneId);
void OnDeadBall();

// The controller queries through which the match engine reads a pad: the
// local pad of that index or, in a network match, the network game's pad of
// that slot. The handle is the address of the pad's controller number; null
// outside 0-7.
const int* GetControllerHandle(int pad);
// 0 none, 1 digital pad, 2 analogue pad, 3 analogue pad with pressure-
// sensitive buttons; 2 for every slot with a device in a network match.
int GetControllerStatus(const int* handle);
// The 16-bit button word (a set bit is a button down); 0 without a pad.
unsigned short GetControllerButtons(const int* handle);
// 1 when a bit of the mask is down.
int IsControllerButtonDown(const int* handle, unsigned short mask);
// Analogue channel: 0 and 1 the right stick, 2 and 3 the left stick, 8-14
// the button pressures; 0 for a channel the pad does not have.
float GetControllerAnalog(const int* handle, int channel);

}  // namespace NetworkMatchLink
