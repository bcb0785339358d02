// The message layer of a network match. Messages are queued during the
// frame; at its end the reliable ones are held to a byte budget and packed
// into packet 102 and the rest into packet 101, each message an 8-byte
// header (frame 25 bits, cycles 23, type 5, body length 11) and its body.
// Received packets are parsed into a pending list and executed at the
// start of a frame, a message that waits for its frame only once this
// console's network frame has reached its stamp. The frames stamped on
// arriving messages also tell a client how far its frame clock lags.
//
// A user may install a packet handler (the network console tool): it then
// takes every packet in place of the message parser.
#pragma once

#include "Network/NetMessage.h"

#include <cstdint>
#include <memory>
#include <vector>

class NetMessageManager {
public:
    using PacketHandler = int (*)(void* user, const std::uint8_t* data, int length, int sender);

    static constexpr int kPacketBytes = 1300;
    static constexpr int kReceiveBuffers = 20;
    static constexpr int kReliableBudget = 230;
    static constexpr int kHeaderBytes = 8;
    static constexpr int kMaxSamples = 15;
    // A message stamped further ahead of the serving console's own frame
    // would hold its receive buffer for ever.
    static constexpr int kMaxFramesAhead = 250;

    static NetMessageManager* Create();
    static void Destroy();
    static NetMessageManager* GetInstance();

    void SetPacketHandler(PacketHandler handler, void* user)
    {
        m_Handler = handler;
        m_pUser = user;
    }

    // The objects of a type's pool, made by the type's owner (its pool
    // count of them). The manager owns them from here on.
    void InstallPool(int type, std::vector<std::unique_ptr<NetMessage>> objects);
    static int PoolCount(int type);
    NetMessage* AllocateFromPool(int type);
    void ReleaseToPool(NetMessage* message);
    void Register(NetMessage* message);
    bool IsRegistered(const NetMessage* message) const;
    NetMessage* GetRegistered(int type) const;

    void QueueCopy(NetMessage* message);
    void Enqueue(NetMessage* message);
    void UpdateMessages();
    void EndFrame();
    void ApplyBudget();
    void SendFrame();

    // 1 when the packet was taken whole or ignored, 0 when dropped or only
    // partly parsed.
    int ReceivePacket(const std::uint8_t* data, int length, int sender);
    void ReceiveAndExecute();
    void SyncClock();
    void AddClockSample(int remoteFrame);

    void BeginMessage(NetMessage* message, class BitStream& stream);
    void EndMessage(class BitStream& stream);

    // The frame and cycles messages are stamped with (the frame clock's
    // sample at the start of the game frame; a test may set its own).
    void SetFrameSource(int (*frame)()) { m_FrameSource = frame; }
    // Whether this console serves the session (host migration's serving
    // state unless a test sets its own answer).
    bool IsSessionServer() const;
    // Received packets whose message headers were refused.
    int GetRefusedCount() const { return m_Refused; }
    void SetServerSource(bool (*serving)()) { m_ServerSource = serving; }
    // Where finished packets go (the transport unless a test sets one):
    // id 101/102, bytes, size, whether broadcast.
    using PacketSink = void (*)(void* user, int id, const std::uint8_t* data, int size, bool broadcast);
    void SetPacketSink(PacketSink sink, void* user)
    {
        m_Sink = sink;
        m_pSinkUser = user;
    }

    struct ClockSample {
        int remote;
        int local;
        int difference;
    };
    const std::vector<NetMessageEntry>& GetSendQueue() const { return m_Queue; }
    const std::vector<NetMessageEntry>& GetPending() const { return m_Pending; }
    const std::vector<ClockSample>& GetClockSamples() const { return m_Samples; }
    int FreeReceiveBuffers() const { return static_cast<int>(m_FreeBuffers.size()); }

    NetMessageManager();
    ~NetMessageManager();
    NetMessageManager(const NetMessageManager&) = delete;
    NetMessageManager& operator=(const NetMessageManager&) = delete;

private:
    struct Pool {
        std::vector<std::unique_ptr<NetMessage>> objects;
        std::vector<std::uint8_t> free;
        int next = 0;
    };
    int CurrentFrame() const;
    int CurrentCycles() const;
    void Send(int id, const std::uint8_t* data, int size, bool broadcast);

    Pool m_Pools[NetMessage::kTypeCount];
    NetMessage* m_Registered[NetMessage::kTypeCount] = {};
    std::vector<NetMessageEntry> m_Queue;
    std::vector<NetMessageEntry> m_Ready;
    std::vector<NetMessageEntry> m_Pending;
    std::uint8_t m_Buffers[kReceiveBuffers][kPacketBytes];
    int m_ReuseFrame[kReceiveBuffers] = {};
    bool m_InUse[kReceiveBuffers] = {};
    std::vector<int> m_FreeBuffers;
    std::vector<ClockSample> m_Samples;
    int m_Broadcast = 0;
    int m_LastExecutedFrame = 0;
    int m_Refused = 0;
    int m_MessageStart = -1;
    int m_LengthByte = -1;
    int m_LengthBit = 0;

    PacketHandler m_Handler = nullptr;
    void* m_pUser = nullptr;
    int (*m_FrameSource)() = nullptr;
    bool (*m_ServerSource)() = nullptr;
    PacketSink m_Sink = nullptr;
    void* m_pSinkUser = nullptr;
};

// A message class's pool of T objects installed in the manager, and its
// first object registered; the registered one.
template <typename T>
T* InstallMessagePool(NetMessageManager& manager)
{
    std::vector<std::unique_ptr<NetMessage>> objects;
    for (int i = 0; i < NetMessageManager::PoolCount(T::kType); ++i) objects.push_back(std::make_unique<T>());
    manager.InstallPool(T::kType, std::move(objects));
    auto* registered = static_cast<T*>(manager.AllocateFromPool(T::kType));
    manager.Register(registered);
    return registered;
}

// A free object of T's pool with the base fields of from; null when the
// pool is empty or no manager runs.
template <typename T>
T* AllocateMessageCopy(const T& from)
{
    NetMessageManager* manager = NetMessageManager::GetInstance();
    auto* copy = manager ? static_cast<T*>(manager->AllocateFromPool(T::kType)) : nullptr;
    if (copy) copy->CopyBase(from);
    return copy;
}

