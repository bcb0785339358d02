// The base of every message consoles exchange in a network match. Each type
// (0-23) has a fixed pool of objects; the registered object of a type is
// its live state on this console. A message writes its body to a bit
// stream and reads a received body back, applying it to the match.
#pragma once

#include <cstdint>

class BitStream;
class NetMessage;

// One message in the send queue, the ready list or the received list.
struct NetMessageEntry {
    int m_Frame = 0;
    int m_Cycles = 0;
    int m_Score = 0;
    int m_Sender = 0;
    NetMessage* m_pMessage = nullptr;     // null for received entries
    const std::uint8_t* m_pBody = nullptr;  // null for entries being sent
    std::uint16_t m_Length = 0;
    std::uint8_t m_Type = 0;
};

class NetMessage {
public:
    static constexpr int kTypeCount = 24;

    NetMessage(int type, int priority, int reliable, std::uint16_t interval, int waitForFrame, int replaceQueued)
        : m_Type(type), m_Priority(priority), m_Reliable(reliable), m_Interval(interval),
          m_WaitForFrame(waitForFrame), m_ReplaceQueued(replaceQueued)
    {
    }
    virtual ~NetMessage() = default;

    // A copy in a free object of the type's pool (null when it is empty).
    virtual NetMessage* Clone() = 0;
    // The registered object's work at the end of every frame.
    virtual void Update() = 0;
    virtual void Write(BitStream& stream) = 0;
    // Reads a received body and applies it; a read that ran past the body
    // leaves the stream failed and must change nothing.
    virtual void Read(BitStream& stream, const NetMessageEntry& entry, NetMessage* registered) = 0;
    // The body's size in bytes as Write produces it.
    virtual int Size() = 0;
    // The bytes the frame leaves for a message that fits itself to them
    // (the snapshot), set just before it is written.
    virtual void SetByteBudget(int bytes) { (void)bytes; }

    // Copies the base fields (for Clone).
    void CopyBase(const NetMessage& from)
    {
        m_SendEnabled = from.m_SendEnabled;
        m_Priority = from.m_Priority;
        m_Reliable = from.m_Reliable;
        m_Frame = from.m_Frame;
        m_Cycles = from.m_Cycles;
        m_Interval = from.m_Interval;
        m_WaitForFrame = from.m_WaitForFrame;
        m_ReplaceQueued = from.m_ReplaceQueued;
        m_LastQueuedFrame = from.m_LastQueuedFrame;
    }

    int m_SendEnabled = 0;
    int m_Type;
    int m_Priority;
    int m_Reliable;
    int m_Frame = 0;
    int m_Cycles = 0;
    std::uint16_t m_Interval;
    int m_WaitForFrame;
    int m_ReplaceQueued;
    int m_LastQueuedFrame = -1;
};

// The diagnostic name of a type; "UnknownMessageType" outside 0-21.
const char* GetNetMessageTypeName(int type);
