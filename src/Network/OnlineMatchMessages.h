// What the consoles of a network match share besides the match itself:
// time-out requests and countdowns (type 9), team changes (12), voice
// packets (14), the arbitration of who may speak (15) and the crowd's state
// (23). A change header byte carries the side (bit 0), the change kind
// (bits 1-4) and an index (bits 5-7).
#pragma once

#include "Network/NetMessage.h"

#include <cstdint>

class NetMessageManager;

inline std::uint8_t PackChangeHeader(int side, int kind, int index)
{
    return static_cast<std::uint8_t>((side & 1) | (kind & 15) << 1 | (index & 7) << 5);
}

// Installs the five classes' pools and registers their first objects.
void InstallOnlineMatchMessages(NetMessageManager& manager);

class TimeoutMessage : public NetMessage {
public:
    static constexpr int kType = 9;
    TimeoutMessage() : NetMessage(kType, 2, 1, 2, 1, 0) {}
    static void Send(int side, int kind, int index, int value);
    static int SizeOfKind(int kind);
    NetMessage* Clone() override;
    void Update() override;
    void Write(BitStream& stream) override;
    void Read(BitStream& stream, const NetMessageEntry& entry, NetMessage* registered) override;
    int Size() override { return SizeOfKind(m_Header >> 1 & 15); }

    std::uint8_t m_Header = 0;
    std::uint8_t m_Value = 0;
};

class OnlineTeamManagerMessage : public NetMessage {
public:
    static constexpr int kType = 12;
    static constexpr int kLineupValues = 11;
    OnlineTeamManagerMessage() : NetMessage(kType, 2, 1, 2, 1, 0) {}
    static void Send(int side, int kind, int index, const std::uint8_t* data, int length);
    static int SizeOf(int kind, int index);
    NetMessage* Clone() override;
    void Update() override {}
    void Write(BitStream& stream) override;
    void Read(BitStream& stream, const NetMessageEntry& entry, NetMessage* registered) override;
    int Size() override { return SizeOf(m_Header >> 1 & 15, m_Header >> 5 & 7); }

    std::uint8_t m_Header = 0;
    // Kind 1: the 11 values packed two a byte, the first in the low nibble.
    std::uint8_t m_Data[6] = {};
};

class VoiceMessage : public NetMessage {
public:
    static constexpr int kType = 14;
    static constexpr int kMaxPackets = 3;
    static constexpr int kMaxPacketBytes = 66;
    VoiceMessage() : NetMessage(kType, 1, 0, 3, 0, 0) {}
    NetMessage* Clone() override;
    void Update() override;
    void Write(BitStream& stream) override;
    void Read(BitStream& stream, const NetMessageEntry& entry, NetMessage* registered) override;
    int Size() override;

    std::uint8_t m_Packets[kMaxPackets][kMaxPacketBytes] = {};
    int m_Lengths[kMaxPackets] = {};
    int m_Count = 0;
    // Packets refused (a count above 3, a length above 66 or of 0).
    static int ms_Refused;
};

// Who may speak: one table per console.
struct VoiceTalkState {
    enum : int { kAsk = 1, kTalking = 2, kAskStop = 3, kSilent = 4 };
    static constexpr int kClients = 8;
    static constexpr int kTurnMilliseconds = 10000;

    int m_Talker = -1;
    unsigned m_TurnEnd = 0;
    int m_States[kClients] = {};
    int m_Ids[kClients] = {};
    int m_Count = 0;
    int m_ControlEnabled = 1;
    int m_Arbitration = 1;
    int m_TalkHeld = 0;

    void Reset();
    // The client's slot (a new one while fewer than 8 are listed); -1 none.
    int Find(int client);
    int StateOf(int client);
    // Sets the client's state as the arbitration does; own is this console.
    void Set(int client, int state, int own, unsigned now);
    // The server's decision of the frame: the client it changed, -1 none.
    int Decide(unsigned now);
};

class VoiceControlMessage : public NetMessage {
public:
    static constexpr int kType = 15;
    VoiceControlMessage() : NetMessage(kType, 2, 1, 0, 0, 0) {}
    NetMessage* Clone() override;
    void Update() override;
    void Write(BitStream& stream) override;
    void Read(BitStream& stream, const NetMessageEntry& entry, NetMessage* registered) override;
    int Size() override { return 1; }
    static void Send(int client, int state);

    int m_Client = 0;
    int m_State = 0;

    static VoiceTalkState ms_Talk;
    // The console's client id and the network clock (tests set their own).
    static int (*ms_OwnId)();
    static unsigned (*ms_Now)();
    // The pad word of this console's first game slot, -1 when it plays none.
    static int (*ms_PadButtons)();
    // The serving console's client id for the voice and crowd messages a
    // client hears (null: host migration's).
    static int (*ms_ServerId)();
};

class CrowdStateMessage : public NetMessage {
public:
    static constexpr int kType = 23;
    CrowdStateMessage() : NetMessage(kType, 1, 0, 6, 0, 0) {}
    NetMessage* Clone() override;
    void Update() override;
    void Write(BitStream& stream) override;
    void Read(BitStream& stream, const NetMessageEntry& entry, NetMessage* registered) override;
    int Size() override { return 1; }

    int m_Step = 0;
    int m_Side = 0;
    int m_Value = 0;
    // The three crowd values of each side of the crowd; the crowd's calls
    // read and set them where installed.
    static float ms_Values[2][3];
    static float (*ms_GetValue)(int side, int which);
    static void (*ms_SetValue)(int side, int which, float value);
    // Whether the cut-scene manager plays a cut-scene (state 5).
    static bool (*ms_CutscenePlaying)();
};
