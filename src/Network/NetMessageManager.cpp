/*
 * Moves frame-stamped messages between consoles through fixed pools, a send queue and receive
 * buffers. Outgoing messages pass from Enqueue through EndFrame, where ApplyBudget picks what may
 * leave and SendFrame packs one reliable and one unreliable packet. Incoming packets are copied
 * and split by ReceivePacket, then ReceiveAndExecute hands the bodies that are due to the
 * registered object of their type. The frame stamps of received messages also feed SyncClock,
 * which corrects the local frame clock.
 */
#include "Network/NetMessageManager.h"

#include "Network/BitStream.h"
#include "Network/NetMigrationServer.h"
#include "Network/Network.h"
#include "Network/NetworkFrameClock.h"
#include "Network/netinterface/TPGASInterface.h"

#include <algorithm>
#include <cstring>

namespace {

NetMessageManager* s_pInstance = nullptr;

// Indexed by message type: type 1 may have 40 objects, type 23 only 2. InstallPool cuts a longer
// list down to this count.
constexpr int kPoolCounts[NetMessage::kTypeCount] = {5, 40, 5, 5, 5, 5, 5, 5, 5, 10, 5, 5,
                                                     30, 6, 5, 10, 20, 5, 5, 10, 5, 5, 5, 2};
constexpr int kReplayType = 0;
constexpr int kVoiceType = 14;
constexpr int kReplayBudget = 768;

const char* const kTypeNames[22] = {"ReplayMessage",
                                    "ControllerMessage",
                                    "AirLaunchMessage",
                                    "CameraStateMessage",
                                    "TargetTypeMessage",
                                    "AiFocusPlayerMessage",
                                    "SetPieceTakerMessage",
                                    "SetPieceDirectionMessage",
                                    "MenuMessage",
                                    "TimeoutMessage",
                                    "GameplayStatsUpdateMessage",
                                    "GameplayStatsLowPriorityUpdateMessage",
                                    "OnlineTeamManagerMessage",
                                    "CutsceneMessage",
                                    "VoiceMessage",
                                    "VoiceControlMessage",
                                    "SoundMessage",
                                    "StateChangeMessage",
                                    "PenaltyMessage",
                                    "ServerControllerMessage",
                                    "EnergyStatsMessage",
                                    "DirectorsChoiceMessage"};

}  // namespace

const char* GetNetMessageTypeName(int type)
{
    // Types 22 and 23 are valid for pools and packets but have no entry in the table, so they get
    // the fallback name.
    return type >= 0 && type < 22 ? kTypeNames[type] : "UnknownMessageType";
}

NetMessageManager* NetMessageManager::Create()
{
    if (!s_pInstance) s_pInstance = new NetMessageManager;
    return s_pInstance;
}

void NetMessageManager::Destroy()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}

NetMessageManager* NetMessageManager::GetInstance() { return s_pInstance; }

NetMessageManager::NetMessageManager()
{
    std::memset(m_Buffers, 0, sizeof m_Buffers);
    // Handed out 0, 1, 2, ... first.
    for (int i = kReceiveBuffers - 1; i >= 0; --i) m_FreeBuffers.push_back(i);
}

NetMessageManager::~NetMessageManager() = default;

int NetMessageManager::PoolCount(int type) { return type >= 0 && type < NetMessage::kTypeCount ? kPoolCounts[type] : 0; }

void NetMessageManager::InstallPool(int type, std::vector<std::unique_ptr<NetMessage>> objects)
{
    if (type < 0 || type >= NetMessage::kTypeCount) return;
    Pool& p = m_Pools[type];
    if (static_cast<int>(objects.size()) > kPoolCounts[type]) objects.resize(static_cast<std::size_t>(kPoolCounts[type]));
    p.objects = std::move(objects);
    p.free.clear();
    p.next = 0;
    // The previous objects are destroyed with the old list, so the registration is cleared and the
    // caller has to register an object again after installing.
    m_Registered[type] = nullptr;
}

NetMessage* NetMessageManager::AllocateFromPool(int type)
{
    if (type < 0 || type >= NetMessage::kTypeCount) return nullptr;
    Pool& p = m_Pools[type];
    // Returned objects are reused first, the last one returned before the others; next counts the
    // objects handed out for the first time. A reused object keeps its old field values, so the
    // caller has to set what it needs.
    if (!p.free.empty()) {
        int index = p.free.back();
        p.free.pop_back();
        return p.objects[static_cast<std::size_t>(index)].get();
    }
    if (p.next >= static_cast<int>(p.objects.size())) return nullptr;
    return p.objects[static_cast<std::size_t>(p.next++)].get();
}

void NetMessageManager::ReleaseToPool(NetMessage* message)
{
    if (!message || message->m_Type < 0 || message->m_Type >= NetMessage::kTypeCount) return;
    Pool& p = m_Pools[message->m_Type];
    for (std::size_t i = 0; i < p.objects.size(); ++i) {
        if (p.objects[i].get() != message) continue;
        // An object already in the free list, or one never handed out, is not added, since a
        // double entry would give the same object to two users.
        if (std::find(p.free.begin(), p.free.end(), i) == p.free.end() && static_cast<int>(i) < p.next)
            p.free.push_back(static_cast<std::uint8_t>(i));
        return;
    }
}

void NetMessageManager::Register(NetMessage* message)
{
    if (message && message->m_Type >= 0 && message->m_Type < NetMessage::kTypeCount)
        m_Registered[message->m_Type] = message;
}

bool NetMessageManager::IsRegistered(const NetMessage* message) const
{
    return message && message->m_Type >= 0 && message->m_Type < NetMessage::kTypeCount &&
           m_Registered[message->m_Type] == message;
}

NetMessage* NetMessageManager::GetRegistered(int type) const
{
    return type >= 0 && type < NetMessage::kTypeCount ? m_Registered[type] : nullptr;
}

int NetMessageManager::CurrentFrame() const
{
    if (m_FrameSource) return m_FrameSource();
    return gpNetworkFrameClock ? gpNetworkFrameClock->m_FrameAtStart : 0;
}

int NetMessageManager::CurrentCycles() const
{
    return gpNetworkFrameClock ? static_cast<int>(gpNetworkFrameClock->m_CyclesIntoFrame) : 0;
}

bool NetMessageManager::IsSessionServer() const
{
    if (m_ServerSource) return m_ServerSource();
    // Without an injected source, a console counts as the server only while its migration state is
    // kServing; with no network it does not.
    return gpNetwork && gpNetwork->GetMigration()->GetState() == NetMigrationServer::kServing;
}

void NetMessageManager::QueueCopy(NetMessage* message)
{
    if (!message) return;
    // The copy freezes the values of this moment, so later changes to the registered object do not
    // alter what is sent. When the pool is empty Clone gives null and nothing is queued.
    NetMessage* copy = message->Clone();
    if (copy) Enqueue(copy);
}

void NetMessageManager::Enqueue(NetMessage* message)
{
    if (!message) return;
    // The stamp tells the receiver in which frame to apply the message. On a registered object it
    // also keeps EndFrame from queueing it twice in one frame.
    message->m_Frame = message->m_LastQueuedFrame = CurrentFrame();
    message->m_Cycles = CurrentCycles();
    NetMessageEntry e;
    e.m_Frame = message->m_Frame;
    e.m_Cycles = message->m_Cycles;
    e.m_Type = static_cast<std::uint8_t>(message->m_Type);
    e.m_pMessage = message;
    if (message->m_ReplaceQueued) {
        // A message marked for replacement pushes out an older queued one of its type and joins at
        // the end with the newest values. The old object goes back to its pool unless it is the
        // registered one, which must stay in use.
        auto old = std::find_if(m_Queue.begin(), m_Queue.end(),
                                [&](const NetMessageEntry& q) { return q.m_Type == e.m_Type; });
        if (old != m_Queue.end()) {
            if (!IsRegistered(old->m_pMessage)) ReleaseToPool(old->m_pMessage);
            m_Queue.erase(old);
        }
    }
    m_Queue.push_back(e);
}

void NetMessageManager::UpdateMessages()
{
    for (NetMessage* m : m_Registered)
        if (m) m->Update();
}

void NetMessageManager::EndFrame()
{
    // The server sends to all clients, a client to the server alone. A due voice message turns
    // broadcasting on for the whole unreliable packet of the frame, on a client too.
    m_Broadcast = IsSessionServer() ? 1 : 0;
    int frame = CurrentFrame();
    bool queued = false;
    for (NetMessage* m : m_Registered) {
        if (!m || !m->m_SendEnabled || m->m_LastQueuedFrame == frame) continue;
        int interval = m->m_Interval;
        // The last test catches a multiple that was missed: with interval 3 and last queued in
        // frame 6, frame 9 is due by the remainder, and if 9 was skipped, frame 10 is due because
        // 4 is more than 3. A message not yet queued has -1 here, so with interval 150 it is due
        // at once in frame 1000.
        bool due = interval == 0 || frame % interval == 0 || frame - m->m_LastQueuedFrame > interval;
        if (!due) continue;
        Enqueue(m);
        queued = true;
        if (m->m_Type == kVoiceType) m_Broadcast = 1;
    }
    // Copies waiting in the queue do not start a send by themselves; they leave in a frame in
    // which a registered message falls due.
    if (!queued) return;
    ApplyBudget();
    SendFrame();
}

void NetMessageManager::ApplyBudget()
{
    int frame = CurrentFrame();
    std::vector<NetMessageEntry> reliable;
    for (const NetMessageEntry& e : m_Queue) {
        if (e.m_pMessage && e.m_pMessage->m_Reliable)
            reliable.push_back(e);
        else
            m_Ready.push_back(e);
    }
    m_Queue.clear();
    int sum = 0;
    for (NetMessageEntry& e : reliable) {
        // Waiting raises the score by one a frame, so low priorities get their turn: priority 1
        // after 10 frames scores 19 and beats a fresh priority 2 with 18. The budget relies on
        // Size matching what Write produces.
        e.m_Score = 9 * e.m_pMessage->m_Priority + (frame - e.m_Frame);
        sum += e.m_pMessage->Size() + kHeaderBytes;
    }
    if (sum <= kReliableBudget) {
        m_Ready.insert(m_Ready.end(), reliable.begin(), reliable.end());
        return;
    }
    // Indices are sorted instead of the entries, so that what is left over can go back in queue
    // order. The stable sort lets the earlier queued message win a tie.
    std::vector<std::size_t> order(reliable.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return reliable[a].m_Score > reliable[b].m_Score; });
    std::vector<bool> taken(reliable.size(), false);
    int total = 0;
    for (std::size_t i : order) {
        if (total == kReliableBudget) break;
        int cost = reliable[i].m_pMessage->Size() + kHeaderBytes;
        // Passing over instead of stopping lets a smaller message further down the order fill the
        // remaining bytes.
        if (total + cost > kReliableBudget) continue;
        total += cost;
        taken[i] = true;
        m_Ready.push_back(reliable[i]);
    }
    // What was passed over waits, in queue order, with its stamp.
    for (std::size_t i = 0; i < reliable.size(); ++i)
        if (!taken[i]) m_Queue.push_back(reliable[i]);
}

void NetMessageManager::BeginMessage(NetMessage* message, BitStream& stream)
{
    // Header and body both start on a byte boundary. The four header fields take 25 + 23 + 5 + 11
    // = 64 bits, or 8 bytes.
    stream.PadToByte();
    m_MessageStart = stream.GetPosition();
    int frame = message ? message->m_Frame : 0;
    int cycles = message ? message->m_Cycles : 0;
    // A null message gets type 24, one past the valid range, which ReceivePacket refuses.
    int type = message ? message->m_Type : NetMessage::kTypeCount;
    stream.WriteBits(static_cast<std::uint32_t>(frame), 25);
    stream.WriteBits(static_cast<std::uint32_t>(cycles), 23);
    stream.WriteBits(static_cast<std::uint32_t>(type), 5);
    // The body length is not known yet, so its place is remembered and filled with zero until
    // EndMessage writes the real value over it.
    m_LengthByte = stream.GetByteCount();
    m_LengthBit = stream.GetBitOffset();
    stream.WriteBits(0, 11);
    stream.PadToByte();
}

void NetMessageManager::EndMessage(BitStream& stream)
{
    stream.PadToByte();
    // The length counts whole bytes after the header: a message starting at 0 whose body ends at
    // 13 has length 5. It has to fit in 11 bits, that is at most 2047.
    int length = stream.GetPosition() - (m_MessageStart + kHeaderBytes);
    if (m_LengthByte >= 0) stream.WriteBitsAt(static_cast<std::uint32_t>(length) & 0x7FF, 11, m_LengthByte, m_LengthBit);
    m_MessageStart = m_LengthByte = -1;
    m_LengthBit = 0;
}

void NetMessageManager::Send(int id, const std::uint8_t* data, int size, bool broadcast)
{
    // An installed sink takes the packet in place of the transport, so this path works without a
    // network object.
    if (m_Sink) {
        m_Sink(m_pSinkUser, id, data, size, broadcast);
        return;
    }
    if (!gpNetwork) return;
    TPGASInterface* t = gpNetwork->GetTransport();
    int server = gpNetwork->GetMigration()->GetServerId();
    if (id == TPGASInterface::kRecordReliable) {
        if (broadcast)
            t->QueueReliableBroadcast(id, size, data, 1, 1);
        else
            t->QueueReliableToClient(server, id, size, data, 1, 1);
    } else if (broadcast) {
        t->QueueUnreliableBroadcast(id, size, data, 1, 1);
    } else {
        t->QueueUnreliableToClient(server, id, size, data, 1, 1);
    }
}

void NetMessageManager::SendFrame()
{
    if (m_Ready.empty()) return;
    std::uint8_t packet[kPacketBytes];
    BitStream stream(packet, kPacketBytes);
    std::vector<NetMessageEntry> rest;
    for (const NetMessageEntry& e : m_Ready) {
        NetMessage* m = e.m_pMessage;
        NetMessage* reg = GetRegistered(e.m_Type);
        // The registered object of the type decides which packet a message joins; a type without
        // one goes with the unreliable messages.
        if (!reg || !reg->m_Reliable) {
            rest.push_back(e);
            continue;
        }
        if (!m) continue;
        BeginMessage(m, stream);
        m->Write(stream);
        EndMessage(stream);
        // The object may return to its pool only after Write, since a new user could overwrite its
        // fields. The registered object is sent directly and is kept.
        if (!IsRegistered(m)) ReleaseToPool(m);
    }
    m_Ready.clear();
    bool server = IsSessionServer();
    int reliableSize = stream.GetPosition();
    // A stream that ran past the packet's end is not sent at all, since its last message would be
    // cut short.
    if (reliableSize > 0 && !stream.Failed()) Send(TPGASInterface::kRecordReliable, packet, reliableSize, server);

    // The same array now holds the unreliable packet, so Send must have finished with the reliable
    // bytes when it returns.
    stream.Reset(packet, kPacketBytes);
    NetMessage* replay = nullptr;
    for (const NetMessageEntry& e : rest) {
        NetMessage* m = e.m_pMessage;
        if (!m) continue;
        if (m->m_Type == kReplayType) {
            // Held back until the other messages are written, because its size depends on the
            // bytes they leave.
            replay = m;
            continue;
        }
        BeginMessage(m, stream);
        m->Write(stream);
        EndMessage(stream);
    }
    if (replay) {
        BeginMessage(replay, stream);
        // The snapshot fits itself to what is left of the frame's bytes.
        replay->SetByteBudget(kReplayBudget - stream.GetPosition() - reliableSize);
        // The budget already counts this message's header: after 100 reliable bytes and 60
        // unreliable ones, the position is 68 and 768 - 68 - 100 leaves 600 bytes for the body.
        replay->Write(stream);
        EndMessage(stream);
    }
    if (stream.GetPosition() > 0 && !stream.Failed())
        Send(TPGASInterface::kRecordUnreliable, packet, stream.GetPosition(), m_Broadcast != 0);
}

int NetMessageManager::ReceivePacket(const std::uint8_t* data, int length, int sender)
{
    // An installed handler replaces the whole parsing and its result is passed on. Otherwise 0
    // means that no buffer was free or a header was refused; an empty or oversized packet is
    // dropped with 1.
    if (m_Handler) return m_Handler(m_pUser, data, length, sender);
    if (!data || length <= 0 || length > kPacketBytes) return 1;
    if (m_FreeBuffers.empty()) return 0;
    int index = m_FreeBuffers.back();
    m_FreeBuffers.pop_back();
    std::uint8_t* buffer = m_Buffers[index];
    // Pending entries point into this buffer instead of owning their bodies, so the bytes must
    // stay unchanged until ReceiveAndExecute releases the buffer.
    std::memcpy(buffer, data, static_cast<std::size_t>(length));
    int now = CurrentFrame();
    m_ReuseFrame[index] = now;
    m_InUse[index] = true;
    bool server = IsSessionServer();
    BitStream stream(buffer, length);
    while (stream.GetPosition() < length) {
        stream.PadToByte();
        int frame = static_cast<int>(stream.ReadBits(25));
        int cycles = static_cast<int>(stream.ReadBits(23));
        int type = static_cast<int>(stream.ReadBits(5));
        int bodyLength = static_cast<int>(stream.ReadBits(11));
        stream.PadToByte();
        // A header cut short, a type nobody sends or a body past the packet:
        // the rest of the packet is refused.
        if (stream.Failed() || type >= NetMessage::kTypeCount || bodyLength == 0 || bodyLength >= kPacketBytes ||
            bodyLength > length - stream.GetPosition()) {
            // Messages split off before the bad header stay pending, and the buffer stays in use
            // until ReceiveAndExecute gives it back.
            ++m_Refused;
            return 0;
        }
        NetMessageEntry e;
        e.m_Frame = frame;
        e.m_Cycles = cycles;
        e.m_Type = static_cast<std::uint8_t>(type);
        e.m_Length = static_cast<std::uint16_t>(bodyLength);
        e.m_pBody = stream.GetCurrent();
        e.m_Sender = sender;
        stream.SkipBytes(bodyLength);
        // On the server a message stamped too far ahead is dropped before it can hold the buffer
        // or distort the clock samples. The body has already been skipped, so the loop goes on
        // with the next header.
        if (server && frame - now > kMaxFramesAhead) continue;
        m_Pending.push_back(e);
        AddClockSample(frame);
        // The buffer is held at least until the latest frame among its messages.
        if (frame > m_ReuseFrame[index]) m_ReuseFrame[index] = frame;
    }
    return 1;
}

void NetMessageManager::ReceiveAndExecute()
{
    int frame = CurrentFrame();
    std::vector<NetMessageEntry> waiting;
    for (const NetMessageEntry& e : m_Pending) {
        NetMessage* reg = GetRegistered(e.m_Type);
        if (!reg) continue;
        // Such a message waits until the local clock reaches its stamp: one stamped 120 and
        // received in frame 116 runs four frames later. Types without the flag run at the next
        // call.
        if (reg->m_WaitForFrame && frame < e.m_Frame) {
            waiting.push_back(e);
            continue;
        }
        BitStream stream(const_cast<std::uint8_t*>(e.m_pBody), e.m_Length);
        // The stamp is set before Read, so the message can use its sender's frame and cycles while
        // it is applied.
        reg->m_Frame = e.m_Frame;
        reg->m_Cycles = e.m_Cycles;
        reg->Read(stream, e, reg);
    }
    m_Pending = std::move(waiting);
    for (int i = 0; i < kReceiveBuffers; ++i) {
        if (m_InUse[i] && m_ReuseFrame[i] <= frame) {
            // An entry still waiting holds a bare pointer into the buffer; handing the buffer out
            // now would let a new packet overwrite that body.
            bool used = std::any_of(m_Pending.begin(), m_Pending.end(), [&](const NetMessageEntry& e) {
                return e.m_pBody >= m_Buffers[i] && e.m_pBody < m_Buffers[i] + kPacketBytes;
            });
            if (used) continue;
            m_ReuseFrame[i] = 0;
            m_InUse[i] = false;
            m_FreeBuffers.push_back(i);
        }
    }
    m_LastExecutedFrame = frame;
}

void NetMessageManager::AddClockSample(int remoteFrame)
{
    int local = CurrentFrame();
    // Samples older than 30 local frames go first, then the oldest beyond kMaxSamples, so the mean
    // follows recent packets.
    std::erase_if(m_Samples, [&](const ClockSample& s) { return s.local < local - 30; });
    m_Samples.push_back({remoteFrame, local, remoteFrame - local});
    while (static_cast<int>(m_Samples.size()) > kMaxSamples) m_Samples.erase(m_Samples.begin());
}

void NetMessageManager::SyncClock()
{
    if (m_Samples.size() < 5) return;
    long long sum = 0;
    for (const ClockSample& s : m_Samples) sum += s.difference;
    int mean = static_cast<int>(sum / static_cast<long long>(m_Samples.size()));
    // The aim is for messages to arrive about 4 frames before their stamp, and a mean from 2 to 6
    // is left alone to avoid constant small corrections. A mean of 9 sets a correction of 5, a
    // mean of 1 sets -3.
    if (mean >= 2 && mean <= 6) return;
    if (gpNetworkFrameClock) gpNetworkFrameClock->m_Correction = mean - 4;
    // These differences were measured before the correction, so keeping them would count the same
    // error again. At least five new samples are needed before the next one.
    m_Samples.clear();
}
