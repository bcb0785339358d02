// The game-level side of a network match: the pad assignment of the
// network game's controller slots and the player entities that the session
// server's snapshots refresh.
//
// The manager exists while a network match runs (the match process's
// network tasks make it); the controller queries read the local pads, or
// the network pads while the match data says a network match runs.
#pragma once

#include "foundation/MathUtil.h"

#include <cstdint>

struct NetErrorRecord;
class NetMessageManager;
class LocalPadDevice;
class NetworkPadDevice;
class PadDevice;
class SetPieceTakerMessage;

namespace NetworkGame {

// The team side (0 home, 1 none, 2 away), control configuration and option
// word of a pad in a network match: those of the game slot of that number.
int GetPadTeam(int pad);
int GetPadConfig(int pad);
int GetPadOption(int pad);

// The controller queries through which the match engine reads a pad: the
// local pad of that index or, in a network match, the network pad of that
// game slot. The handle is the address of the pad's controller number.
const int* GetControllerHandle(int pad);
// 0 none, 1 digital pad, 2 analogue pad, 3 analogue pad with pressure-
// sensitive buttons; 2 for every slot in a network match.
int GetControllerStatus(const int* handle);
// The 16-bit button word (a set bit is a button down); 0 without a pad.
unsigned short GetControllerButtons(const int* handle);
// 1 when a bit of the mask is down.
int IsControllerButtonDown(const int* handle, unsigned short mask);
// Analogue channel: 0 and 1 the right stick, 2 and 3 the left stick, 8-14
// the button pressures; 0 for a channel the pad does not have.
float GetControllerAnalog(const int* handle, int channel);
// The pad behind a handle: the network pad of its number in a network match,
// else the local pad; null for a foreign handle.
PadDevice* GetControllerPad(const int* handle);
// The pad objects by number 0-7; null outside.
LocalPadDevice* GetLocalPad(int pad);
NetworkPadDevice* GetNetworkPad(int pad);

// The latency of a controller, milliseconds: 0 outside network matches and
// for a slot played on this console, else its network pad's latency.
int GetRemoteControllerLatency(int pad);

// Fills and queues the in-game menu message (action, value) with this
// console's client id, and performs the action locally. This first version
// has no peer to send to: it keeps the last message.
void SendMenuMessage(int action, int value);
// The last message SendMenuMessage was given ({-1, -1} before any) and how
// many were given.
void GetLastMenuMessage(int* action, int* value, int* count);

// Installs the network game's answers to the game data's and the match
// engine's link (gamedata/NetworkMatchLink.h); the start-up calls it.
void InstallMatchLink();

class Manager {
public:
    // The manager of the running network match; null when none runs.
    static Manager* GetInstance();
    // Makes the manager of a network match (the one GetInstance answers)
    // and removes it.
    static Manager* Create();
    static void Destroy();
    // The network entity of the side's player; -1 when none.
    int FindPlayerEntity(int side, short playerId) const;
    // Re-applies the entity's record of the latest snapshot to it.
    void RefreshEntityFromSnapshot(int entity);
    // The entity index of the model's player; 63 when none.
    int GetPlayerEntityIndex(const void* model) const;
    // The penalty taker's meter as the consoles share it: the console whose
    // pad takes the kick sends its needle, the others store what they show
    // and read the needle's direction. This first version has no peer: a
    // sent value is kept as the one every console reads.
    // With the penalty message registered its values travel; without it
    // they are kept here.
    float GetPenaltyMeter() const;
    float GetPenaltyMeterDirection() const;
    void SendPenaltyMeter(float value, float direction);
    void SetPenaltyMeter(float value);
    // The value as both the meter and its previous value.
    void ResetPenaltyMeter(float value);
    void SetPenaltySyncActive(int active);
    // The serving console passes the set-piece direction on; a client's
    // camera reads the one it holds ({0, 0, 0, 1} before any).
    void SetSetPieceDirection(const Vec4& direction);
    Vec4 GetSetPieceDirection() const;

    // What the serving console's camera, cut-scene director, match and
    // sounds decide, and what a client reads back of it.
    // The camera mode: a change is sent at the end of the frame; modes 4-7
    // and 9-11 have the set piece's direction sent.
    void SetCameraMode(int mode);
    // A client: the oldest received mode not yet taken, else the last; a
    // cut-scene camera (30) outside a loaded or playing cut-scene gives the
    // default mode. 0 without the message.
    int GetCameraMode(int defaultMode, int cutsceneState);
    void SetCameraFocusPlayer(int index);
    int GetCameraFocusIndex() const;
    // A camera target (kinds as the target message's); sent every call.
    void SendCameraTarget(int kind, int group, int entity, int value, const float* position);
    void SendDirectorsChoice(int choice, int first, int second);
    // {choice, first, second, 0}; {9, 0, 0, 0} without the message.
    void GetDirectorsChoice(int out[4]) const;
    void SetAiFocusPlayer(const void* model);
    // The set-piece taker: the first call of a set piece sends him.
    void SendSetPieceTaker(const void* model);
    void RearmSetPieceTaker() { m_SetPieceTakerArmed = 1; }
    int GetSetPieceTakerIndex() const;
    int GetSetPieceTakerValue() const;
    int GetEntityGameSlot(int index) const;
    void OnSetPieceTakerReceived(const SetPieceTakerMessage& message);
    void SetPenaltyControlDirection(float direction);
    // 1 when the latch was clear (and is set now).
    int BeginSetPieceLatch();
    void ClearSetPieceLatch();
    void SetPenaltyPanelShown(int shown) { m_PenaltyPanelShown = shown; }
    // Sounds: a listed effect's start; a pair of values. True when queued.
    bool SendNetworkSound(int id, int value);
    bool SendSoundStart(int a, int b);
    // The crowd: a reaction of a side (kind 2, code 6) and a stadium sound's
    // animation (code 26); a playing slot of the sound takes the value.
    bool SendCrowdReaction(int sound, int value);
    bool SendSoundUpdate(int id, int value);
    // The serving console's game state changed (its bits).
    void NotifyGameStateChange(std::uint32_t bits);
    // A client: the game state the server's asks for, 0 when it is the
    // current one.
    std::uint32_t GetStateRequest(std::uint32_t current) const;
    // A received landing point: the marker shows for a while.
    void MarkAirLaunch() { m_AirLaunchCountdown = 21; }
    bool IsAirLaunchActive() const { return m_AirLaunchCountdown > 0; }
    Vec4 GetAirLaunchPosition() const;
    // The match ended at the network time: the clients' in-game menus read
    // the record.
    void RecordMatchEnded();
    // What the serving console tells the clients of: the restart taker's
    // model (the clients' cameras follow him), the network entity of the
    // camera's featured player (63 none) and the landing marker's countdown
    // (0 to 80). This first version sends nothing: it keeps the last ones.
    void ReportSetPieceTakerModel(const void* model) { m_SetPieceTakerModel = model; }
    void ReportFeaturedEntity(int entity) { m_FeaturedEntity = entity; }
    void SetLandingMarkerCountdown(int countdown) { m_LandingMarkerCountdown = countdown; }

    // Leaves the network game: a side lost its lead console or never had
    // one. The start of each frame then steps the leaving.
    void Quit();

    // The network states.
    enum : int {
        kStateNormal = 0,
        kStateRoleSwitched = 1,
        kStateJoinFailed = 2,
        kStateWaitingForRole = 3,
    };
    // The frame's network work before the match engine runs (gameState: the
    // match process's game-state bits). The game state to request, 0 none.
    std::uint32_t StartOfFrame(std::uint32_t gameState);
    // The frame's network work after the drawing: the messages go out.
    void EndOfFrame(std::uint32_t gameState);
    // A failure of the network: the state it gives, the in-game menu it
    // shows and whether the console starts leaving the session.
    void HandleNetworkError(const NetErrorRecord& record);
    // Drains the error queue; with handleAll every record is handled, else
    // only the last.
    void DrainErrors(bool handleAll);
    // This console takes the role host migration gave it.
    void BecomeServer();
    void BecomeClient();
    void SetErrorState(int value);
    // The frame's watch of the link and the voice: the stall indicator and
    // the connection-quality icon from the link's last rating (and, on a
    // client, a snapshot buffer carried on 60 frames or more), the talker
    // shown and this console's voice state (network-status events).
    void UpdateConnectionStatus();
    // Sends the network-status event 0 (on) or 1 (off) when it changes.
    void SetStallIndicator(int on);
    // Whether the link stalls: a bad last rating (2), or a client's buffer
    // carried on for 60 frames or more; icon: the connection-quality icon
    // (1 bad, 0 poor, -1 none).
    static bool IsStalled(int rating, bool client, int carried, int* icon);
    // After a change of the serving console during play: what was waiting
    // to go to the old server goes, and play is to restart from the clock
    // this console last showed (m_PendingRestart).
    void ResetAfterRoleChange();
    // The pending restart after a role change, cleared by the asking.
    bool TakePendingRestart()
    {
        const bool pending = m_PendingRestart != 0;
        m_PendingRestart = 0;
        return pending;
    }
    // The game slots follow the session table; the slots whose console went
    // during play are added to m_SlotsLeft.
    void ReassignGameSlots();
    template <typename Change>
    void NoteSlotsLeft(Change change);
    // The slots whose console left since the last asking (bit s: slot s).
    int TakeSlotsLeft()
    {
        const int left = m_SlotsLeft;
        m_SlotsLeft = 0;
        return left;
    }
    // A client shows the snapshot of this moment from its buffer.
    void ShowSnapshot(NetMessageManager& messages);
    // The network state's menu for a failure state 4-9; -1 none.
    static int MenuOfState(int state, bool totalLoss);

    int m_State = kStateNormal;
    int m_Running = 1;
    int m_QuitDone = 0;
    int m_RoleChangePending = 0;
    float m_ErrorTime = 0.0f;
    int m_StallShown = 0;
    std::uint8_t m_TalkerShown = 255;
    int m_VoiceState = 0;
    int m_IntroCutsceneStarted = 1;
    int m_IntroCutsceneDue = 0;
    int m_TimeoutPauseRequested = 0;
    // Role changes during play.
    int m_RoleChanges = 0;
    // Set by a role change during play until the match process restarts
    // play (the kick-off at the shown clock).
    int m_PendingRestart = 0;
    // The host migration's count of settled sessions at the last role
    // decision; a new count while a client means a new serving console.
    int m_SessionsSeen = -1;
    std::uint8_t m_SlotsLeft = 0;
    int m_SlotHolders[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    // A cut-scene plays on this console (the match process sets it each
    // frame): clients send no pads meanwhile.
    int m_CutscenePlaying = 0;

    // Set once every console may start a cut-scene.
    int m_StartFlag = 0;
    int m_QuitRequested = 0;
    // 1 once the network game has failed (a side without its lead slot).
    int m_ErrorState = 0;
    // The id of the cut-scene the server started, -1 none.
    int m_CutsceneId = -1;
    struct MatchEndedRecord {
        int flag = 0;
        float time = 0.0f;
    } m_MatchEnded;
    // The time every console of the session agrees on, in seconds.
    float m_NetworkTime = 0.0f;
    Vec4 m_SetPieceDirection{0.0f, 0.0f, 0.0f, 1.0f};
    const void* m_SetPieceTakerModel = nullptr;
    int m_FeaturedEntity = 63;
    int m_LandingMarkerCountdown = 0;
    // Set once a set-piece taker of the match has been sent or received; the
    // transport rates the link only from then on.
    int m_SetPieceTakerKnown = 0;
    int m_SetPieceTakerArmed = 1;
    int m_SetPieceLatch = 0;
    int m_PenaltyPanelShown = 0;
    int m_AirLaunchCountdown = 0;
    struct PenaltyRecord {
        float value = 0.0f;
        float direction = 1.0f;
        int syncActive = 0;
        int sent = 0;
    } m_Penalty;
};

}  // namespace NetworkGame
