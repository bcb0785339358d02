// What the serving console decides and the clients repeat: the camera's
// mode, focus and targets, the director's camera choice, where a lofted
// ball lands, the set-piece taker and his aim, the penalty meter, the game
// state and the sounds. Each message keeps in its registered object the
// last value sent or received; the network game's hooks fill it on the
// serving console and its getters read it back on a client.
//
// What a received message does to the match (the camera, the cut-scenes,
// the sounds, the game state) goes through the match's calls below, which
// the match process installs; without them a message only keeps its values.
#pragma once

#include "Network/NetMessage.h"

#include <cstdint>
#include <deque>

class NetMessageManager;
class XmlNode;

namespace NetworkGame {

// The match's side of what the messages do. Every entry may be null.
struct MatchCalls {
    // The network index (players 0-51, 63 none) of a character model, and
    // back; the entity's position in centimetres.
    int (*entityIndexOfModel)(const void* model) = nullptr;
    const void* (*modelOfEntity)(int index) = nullptr;
    // The taker's kind of set piece (0-3), his two aim values and the kind-3
    // flag from his current action.
    void (*takerAim)(const void* model, int* kind, float* first, float* second) = nullptr;
    // The camera on a client: a target change (kind 0-6, group flag, the
    // entity's model or null, the integer value, the position x y z).
    void (*cameraTarget)(int kind, int group, const void* model, int value, const float* position) = nullptr;
    // The director's choice on a client: the camera with its two settings
    // and the shot index.
    void (*selectCamera)(int choice, int first, int second, int shot) = nullptr;
    // The cut-scene manager: its state (0 idle, 4 loaded, 5 playing) and
    // its requested cut-scene; Request, Queue, Start, End.
    int (*cutsceneState)() = nullptr;
    void (*cutsceneRequest)(int id, bool queued) = nullptr;
    void (*cutsceneStart)() = nullptr;
    void (*cutsceneEnd)() = nullptr;
    // One step of the people-asset queue; true when it is done.
    bool (*pumpPeopleAssets)() = nullptr;
    // The camera's default mode setting (30 while a cut-scene camera runs).
    int (*cameraDefaultMode)() = nullptr;
    // A sound event fired on a client (kind 0 start, 1 pair, 2 slot update).
    void (*soundEvent)(int kind, int a, int b, int c) = nullptr;
    // The serving console's match is in a set piece.
    bool (*isSetPiece)() = nullptr;
    // The game slot whose pad controls the entity, -1 none.
    int (*entitySlot)(int index) = nullptr;
    // The in-game wait menu moves on (a client's introduction cut-scene).
    void (*leaveWaitMenu)() = nullptr;
    // The energy (0 to 1) of the player at a squad place (0-10) of a side;
    // false when the place's player was sent off or there is none. Setting
    // it leaves a sent-off player alone.
    bool (*placeEnergy)(int side, int place, float* energy) = nullptr;
    void (*setPlaceEnergy)(int side, int place, float energy) = nullptr;
};
void SetMatchCalls(const MatchCalls& calls);
const MatchCalls& GetMatchCalls();

// The network game's log lines: the match process prints them with its own.
using LogSink = void (*)(const char* word, const char* text);
void SetLogSink(LogSink sink);
void Log(const char* word, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Whether this console serves the session (false without a message layer).
bool IsServing();
// Installs the pools of every message class in this file and of the
// cut-scene message, and registers their first objects.
void InstallMatchMessages(NetMessageManager& manager);

}  // namespace NetworkGame

// Where a lofted ball comes down (type 2).
class AirLaunchMessage : public NetMessage {
public:
    static constexpr int kType = 2;
    AirLaunchMessage() : NetMessage(kType, 2, 1, 0, 1, 0) {}
    NetMessage* Clone() override;
    void Update() override {}
    void Write(BitStream& stream) override;
    void Read(BitStream& stream, const NetMessageEntry& entry, NetMessage* registered) override;
    int Size() override { return 5; }

    int m_Index = 0;
    float m_X = 0.0f;
    float m_Z = 0.0f;
    int m_Received = 0;
};

// The camera's mode and focus player (type 3).
class CameraStateMessage : public NetMessage {
public:
    static constexpr int kType = 3;
    CameraStateMessage() : NetMessage(kType, 2, 1, 0, 1, 0) {}
    NetMessage* Clone() override;
    // The serving console queues a copy when either changed.
    void Update() override;
    void Write(BitStream& stream) override;
    void Read(BitStream& stream, const NetMessageEntry& entry, NetMessage* registered) override;
    int Size() override { return m_ModeChanged || m_FocusChanged ? 2 : 1; }
    void ClearChanged() { m_ModeChanged = m_FocusChanged = 0; }

    int m_Mode = 0;
    std::uint8_t m_Focus = 255;
    std::deque<int> m_Pending;
    int m_ModeChanged = 0;
    int m_FocusChanged = 0;
};

// A camera target (type 4): kind 0 cut or group reset, 1-3 an entity, 4 the
// fourth kind, 5 a position, 6 a value.
class TargetTypeMessage : public NetMessage {
public:
    static constexpr int kType = 4;
    TargetTypeMessage() : NetMessage(kType, 2, 1, 0, 1, 0) {}
    NetMessage* Clone() override;
    void Update() override {}
    void Write(BitStream& stream) override;
    void Read(BitStream& stream, const NetMessageEntry& entry, NetMessage* registered) override;
    int Size() override;
    // Never the same: every hook call sends.
    bool SameTarget(const TargetTypeMessage&) const { return false; }

    int m_Kind = 0;
    std::uint8_t m_Group = 0;
    std::uint8_t m_EntityFlag = 0;
    int m_Value = 0;
    std::uint8_t m_Entity = 63;
    float m_Position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

// The player the match AI focuses on (type 5).
class AiFocusPlayerMessage : public NetMessage {
public:
    static constexpr int kType = 5;
    AiFocusPlayerMessage() : NetMessage(kType, 1, 1, 0, 1, 0) {}
    NetMessage* Clone() override;
    void Update() override {}
    void Write(BitStream& stream) override;
    void Read(BitStream& stream, const NetMessageEntry& entry, NetMessage* registered) override;
    int Size() override { return 1; }
    void SetFocus(const void* model);

    const void* m_Entity = nullptr;
    std::uint8_t m_Index = 255;
};

// The set-piece taker and his aim (type 6).
class SetPieceTakerMessage : public NetMessage {
public:
    static constexpr int kType = 6;
    SetPieceTakerMessage() : NetMessage(kType, 2, 1, 0, 1, 0) {}
    NetMessage* Clone() override;
    void Update() override {}
    void Write(BitStream& stream) override;
    void Read(BitStream& stream, const NetMessageEntry& entry, NetMessage* registered) override;
    int Size() override { return 6; }
    // The serving console: the taker's fields from his action, a copy queued
    // when he is a player.
    void Capture(const void* model);

    const void* m_Entity = nullptr;
    int m_Index = 255;
    float m_Values[2] = {0.0f, 0.0f};
    int m_Kind = 0;
    int m_Kind3 = 0;
    int m_Small[2] = {0, 0};
};

// The set piece's direction (type 7), every third frame while enabled.
class SetPieceDirectionMessage : public NetMessage {
public:
    static constexpr int kType = 7;
    SetPieceDirectionMessage() : NetMessage(kType, 1, 0, 3, 1, 0) {}
    NetMessage* Clone() override;
    void Update() override {}
    void Write(BitStream& stream) override;
    void Read(BitStream& stream, const NetMessageEntry& entry, NetMessage* registered) override;
    int Size() override { return 2; }

    float m_Direction[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

// Sound events (type 16): a start of a listed effect, a pair of values or a
// slot update; five pending at most, one sent a frame.
class SoundMessage : public NetMessage {
public:
    static constexpr int kType = 16;
    static constexpr int kQueue = 5;
    static constexpr int kSounds = 71;
    static constexpr int kSlots = 5;
    enum : std::uint8_t { kStart = 0, kPair = 1, kSlotUpdate = 2, kNone = 4 };
    struct Event {
        std::uint8_t kind = kNone;
        std::uint8_t value = 0;
        std::uint16_t id = 0;
        std::uint16_t a = 0, b = 0;
        std::uint8_t slot[3] = {};
    };
    struct Slot {
        int state = 0;  // 2 playing
        int id = -1;
        int value = 0;
    };

    SoundMessage() : NetMessage(kType, 2, 1, 0, 1, 0) {}
    NetMessage* Clone() override;
    void Update() override;
    void Write(BitStream& stream) override;
    void Read(BitStream& stream, const NetMessageEntry& entry, NetMessage* registered) override;
    int Size() override;

    // The listed effects: the "NET_SOUND" elements' "Name" attributes of
    // the network sounds file, looked up in the effect names (by a lookup
    // the caller gives: -1 for a name outside the table, letter case not
    // minded). False without a document.
    static bool LoadSoundList(const XmlNode* root, int (*effectOfName)(const char*));
    static bool IsListed(int id) { return id >= 0 && id < kSounds && ms_Listed[id]; }
    static void ClearList();

    bool QueueStart(int id, int value);
    bool QueuePair(int a, int b);
    // A playing slot with the id takes the value; else a slot update with
    // the code (6 or 26) is queued.
    bool QueueSlotUpdate(int id, int value, int code);
    void Reset();

    Event m_Queue[kQueue];
    Event m_Current;  // the event a copy carries
    int m_Waiting = 0;
    Slot m_Slots[kSlots];

private:
    bool Put(const Event& e);
    static bool ms_Listed[kSounds];
};

// The serving console's game-state changes (type 17).
class StateChangeMessage : public NetMessage {
public:
    static constexpr int kType = 17;
    StateChangeMessage() : NetMessage(kType, 2, 1, 0, 1, 0) {}
    NetMessage* Clone() override;
    void Update() override {}
    void Write(BitStream& stream) override;
    void Read(BitStream& stream, const NetMessageEntry& entry, NetMessage* registered) override;
    int Size() override { return 1; }
    // Play (1), automatic replay (4) and paused (64) are sent; other bits
    // are not. True when a copy was queued.
    bool SetState(std::uint32_t bits);

    std::uint8_t m_Code = 2;
    // A client: the game state the server's says to be in.
    std::uint32_t m_Target = 64;
    int m_Received = 0;
};

// The penalty taker's meter (type 18), from the console that holds the
// taker's slot to the others.
class PenaltyMessage : public NetMessage {
public:
    static constexpr int kType = 18;
    PenaltyMessage() : NetMessage(kType, 2, 0, 2, 1, 1) {}
    NetMessage* Clone() override;
    void Update() override {}
    void Write(BitStream& stream) override;
    void Read(BitStream& stream, const NetMessageEntry& entry, NetMessage* registered) override;
    int Size() override { return 1; }
    void SetActive(int on);
    // The value applied: clamped, the direction of change, the previous.
    void Apply(float value);

    float m_Value = 0.0f;
    float m_Previous = 0.0f;
    float m_Direction = 0.0f;
    int m_Active = 0;
    int m_StopRequest = 0;
    // Refused values (from a console that does not hold the taker's slot).
    static int ms_Refused;
};

// The cut-scene director's camera choice (type 21).
class DirectorsChoiceMessage : public NetMessage {
public:
    static constexpr int kType = 21;
    DirectorsChoiceMessage() : NetMessage(kType, 2, 1, 0, 1, 0) {}
    NetMessage* Clone() override;
    void Update() override {}
    void Write(BitStream& stream) override;
    void Read(BitStream& stream, const NetMessageEntry& entry, NetMessage* registered) override;
    int Size() override { return 2; }
    void ClearOptions() { m_First = m_Second = 0; }

    int m_Choice = 9;
    std::uint8_t m_First = 0;
    std::uint8_t m_Second = 0;
    int m_Shot = 0;
};

// The players' energy as the serving console's match keeps it (type 20),
// sent every 150 frames: eleven places a side, 7 bits each in hundredths.
class EnergyStatsMessage : public NetMessage {
public:
    static constexpr int kType = 20;
    static constexpr int kPlaces = 11;
    EnergyStatsMessage() : NetMessage(kType, 0, 0, 150, 0, 0) {}
    NetMessage* Clone() override;
    // Sent by the serving console only.
    void Update() override;
    void Write(BitStream& stream) override;
    // A sent-off player's value is passed over.
    void Read(BitStream& stream, const NetMessageEntry& entry, NetMessage* registered) override;
    int Size() override { return 20; }

    int m_Received = 0;
};
