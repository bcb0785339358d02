/*
 * Joins a network session through the kit and moves framed records in both directions. Attach must
 * come before Connect and PollEvents, which use the statistics object it creates. Outgoing records
 * gather in per-client or broadcast buffers until FlushBuffers seals and sends them. Incoming
 * messages are drained by ReceivePackets, checked by ParseMessage and passed on to the migration
 * server or the message manager. PollEvents handles the kit's events and lets the latest
 * connection ratings decide whether the link is still usable.
 */
#include "Network/netinterface/TPGASInterface.h"

#include "Network/NetErrorQueue.h"
#include "Network/NetMessageManager.h"
#include "Network/NetMigrationServer.h"
#include "Network/NetStat.h"
#include "Network/NetworkClock.h"
#include "Network/NetworkConfig.h"
#include "Network/NetworkGame.h"
#include "Network/netinterface/NetClientList.h"
#include "platform/netkit/GasKit.h"

namespace {

constexpr const char* kSourceFile = "Network/netinterface/TPGASInterface.cpp";

// Shared by all transports of the process, unlike the pointers given to Attach.
int (*s_WaitingForNetwork)() = nullptr;
bool s_KitStarted = false;

bool IsWaitingForNetwork() { return s_WaitingForNetwork && s_WaitingForNetwork() != 0; }

// The size of a host-migration record of a kind, kind byte included; 0 for
// a kind there is none of.
int MigrationRecordSize(int kind)
{
    // ParseMessage steps over a record by this size, so a wrong number here would make it take a
    // byte inside the record for the next record's id.
    switch (kind) {
    case 51: case 52: case 56: case 57: case 58: return 1;
    case 53: return 33;
    case 54: return 258;
    case 55: return 2;
    default: return 0;
    }
}

}  // namespace

TPGASInterface::TPGASInterface() : m_pGas(gasCreateClient()) {}

TPGASInterface::TPGASInterface(GasHub* hub) : m_pGas(gasCreateHubClient(hub)) {}

TPGASInterface::~TPGASInterface()
{
    // The statistics object was built on m_pGas, so it goes first; left to the member's own
    // destructor, it would outlive the kit client.
    m_pStat.reset();
    gasDestroyClient(m_pGas);
}

void TPGASInterface::SetWaitingForNetworkQuery(int (*query)()) { s_WaitingForNetwork = query; }

// Callers pass __LINE__ themselves, since taken here it would name this function. Without an error
// queue the report is dropped.
void TPGASInterface::Report(int code, int line)
{
    if (m_pErrors) m_pErrors->Push(code, kSourceFile, line);
}

void TPGASInterface::Attach(NetClientList* clients, NetErrorQueue* errors, NetMigrationServer* migration)
{
    // The three pointers are kept but not owned. A second Attach replaces the statistics object,
    // and what it had gathered is lost.
    m_pClients = clients;
    m_pErrors = errors;
    m_pMigration = migration;
    m_pStat = std::make_unique<NetStat>(m_pGas, errors);
}

bool TPGASInterface::EnsureKitStarted(NetErrorQueue*)
{
    // The kit stand-in needs no start-up of its own.
    s_KitStarted = true;
    return s_KitStarted;
}

// Blocks through two waits with separate time limits: first for the kit to give this client its
// id, then for the session's broadcast id. The second wait polls, because the broadcast id arrives
// as a system message that ReadSystemMessages stores.
bool TPGASInterface::Connect(const char* address, std::uint16_t port, const char* password, std::uint16_t localPort)
{
    const NetworkConfig& config = *GetNetworkConfig();
    // The first non-zero local port sticks; later calls use it whatever they pass.
    if (m_LocalPort == 0) m_LocalPort = localPort;
    int r = gasConnect(m_pGas, address, port, password, m_LocalPort, config.m_GasConnectionTimeout);
    if (r != GASOK && r != GASWAITING && r != GASALREADYDONE) {
        Report(109, __LINE__);
        return false;
    }
    std::uint32_t d1 = gNetworkClock.GetMilliseconds() + static_cast<std::uint32_t>(config.m_ClientIdTimeout);
    for (;;) {
        int id = 0;
        // The status is read before the deadline is tested, so an id that is already there is
        // accepted even with a timeout of 0.
        if (gasStatus(m_pGas, &id) == GASOK) {
            m_OwnClientId = id;
            break;
        }
        if (d1 < gNetworkClock.GetMilliseconds()) {
            Report(108, __LINE__);
            return false;
        }
        gNetworkClock.Wait(1);
    }
    std::uint32_t d2 = gNetworkClock.GetMilliseconds() + static_cast<std::uint32_t>(config.m_BroadCastIdTimeout);
    for (;;) {
        if (d2 < gNetworkClock.GetMilliseconds()) {
            Report(110, __LINE__);
            return false;
        }
        PollEvents();
        // Client messages that arrive during this wait are released unparsed; an empty payload
        // ends the drain.
        for (;;) {
            GasPayload payload{nullptr, 0};
            int sender = 0;
            int read = ReadClientMessages(&payload, &sender);
            if (read != GASOK && read != GASEND) return false;
            if (payload.size == 0) break;
            gasReleasePayload(&payload);
        }
        if (m_BroadcastId != 0) {
            m_Connected = 1;
            m_pStat->Start();
            return true;
        }
        gNetworkClock.Wait(1);
    }
}

// To be called until *done is 1: the first call starts the kit's disconnect and sets the deadline,
// and m_Connected is cleared once that deadline has passed.
bool TPGASInterface::Disconnect(int* done)
{
    m_Disconnecting = 1;
    *done = 0;
    std::uint32_t now = gNetworkClock.GetMilliseconds();
    bool result = true;
    if (m_DisconnectDeadline == 0) {
        int r = gasDisconnect(m_pGas);
        m_DisconnectDeadline = now + static_cast<std::uint32_t>(GetNetworkConfig()->m_GasDisconnectIdleTime);
        // Zero means that no disconnect has begun, so a computed deadline of 0 becomes 1. The same
        // field keeps PollEvents and ReadSystemMessages from reconnecting a link that is being
        // closed.
        if (m_DisconnectDeadline == 0) m_DisconnectDeadline = 1;
        if (r != GASWAITING && r != GASNOTCONNECTED) {
            Report(r, __LINE__);
            result = false;
        }
    }
    if (result && m_DisconnectDeadline < gNetworkClock.GetMilliseconds()) {
        *done = 1;
        m_Connected = 0;
    }
    return result;
}

bool TPGASInterface::Reconnect() { return gasReconnect(m_pGas, GetNetworkConfig()->m_ResumeConnectionTimeout) == GASOK; }

// m_Connected holds from the end of Connect until Disconnect completes, so a link whose kit status
// is not GASOK in between still counts as connected.
bool TPGASInterface::IsConnected() { return gasStatus(m_pGas, nullptr) == GASOK || m_Connected != 0; }

bool TPGASInterface::PollEvents()
{
    switch (gasService(m_pGas, 1, 0)) {
    case GASOBJECT:
        ReadObjects();
        break;
    case GASMESSAGE:
        if (!ReadSystemMessages()) return false;
        break;
    case GASCONNECTIONFAILED:
        if (m_DisconnectDeadline == 0) {
            Report(GASCONNECTIONFAILED, __LINE__);
            if (!Reconnect()) {
                Report(111, __LINE__);
                return false;
            }
        }
        break;
    default:
        break;
    }
    // The order of the tests matters: Update is not called at all while the link is down or being
    // closed.
    if (!IsConnected() || m_Disconnecting || !m_pStat->Update()) return true;
    return CheckConnectionQuality();
}

// Drains the system messages until GAS_SYS_NOMORE. The breaks leave only the switch, so refusals,
// notices and unknown kinds do not end the drain. A failed broadcast id or reconnect does, with
// the messages behind it unread.
bool TPGASInterface::ReadSystemMessages()
{
    for (;;) {
        GasSystemMessage m{};
        gasReadSystemMessage(m_pGas, &m);
        switch (m.kind) {
        case GAS_SYS_NOMORE:
            return true;
        case GAS_SYS_BROADCASTID:
            if (m.result != GASOK) {
                Report(104, __LINE__);
                return false;
            }
            m_BroadcastId = m.value;
            break;
        case GAS_SYS_REFUSED:
            Report(121, __LINE__);
            break;
        case GAS_SYS_NOTICE:
            break;
        case GAS_SYS_LOST:
            if (m_DisconnectDeadline != 0) break;
            Report(GAS_SYS_LOST, __LINE__);
            if (!Reconnect()) {
                Report(111, __LINE__);
                return false;
            }
            break;
        default:
            Report(120, __LINE__);
            break;
        }
    }
}

// Object contents are not used: each payload is released as soon as it is read. An error ends the
// drain but is only reported, since the result is true on every path.
bool TPGASInterface::ReadObjects()
{
    for (;;) {
        GasPayload payload{nullptr, 0};
        int r = gasReadObject(m_pGas, &payload);
        if (r == GASEND) break;
        if (r != GASOK) {
            Report(r, __LINE__);
            break;
        }
        int released = gasReleasePayload(&payload);
        if (released != GASOK) {
            Report(released, __LINE__);
            break;
        }
    }
    return true;
}

int TPGASInterface::ReadClientMessages(GasPayload* payload, int* sender)
{
    *payload = GasPayload{nullptr, 0};
    return gasReadClientMessage(m_pGas, sender, payload);
}

bool TPGASInterface::ReceivePackets()
{
    for (;;) {
        GasPayload payload{nullptr, 0};
        int sender = 0;
        int r = ReadClientMessages(&payload, &sender);
        if (r != GASOK && r != GASEND) {
            Report(r, __LINE__);
            gasReleasePayload(&payload);
            return false;
        }
        if (payload.size == 0) {
            gasReleasePayload(&payload);
            return true;
        }
        bool stop = false;
        // Records are parsed in place and the payload is released right afterwards, so the
        // pointers handed to the migration server and the message manager hold only during those
        // calls.
        bool ok = ParseMessage(payload.data, payload.size, sender, &stop);
        gasReleasePayload(&payload);
        if (!ok) return false;
        if (stop) return true;
    }
}

bool TPGASInterface::ParseMessage(std::uint8_t* data, int size, int sender, bool* stop)
{
    // A stranger is turned away before its bytes are looked at: its faults
    // are not ours to report.
    if (m_pClients && m_pClients->m_SenderCheck && !m_pClients->FindActiveClient(sender)) {
        // Every stranger's message is counted but only the first is reported, so repeated ones do
        // not fill the error queue. Returning true lets ReceivePackets go on to the next message.
        ++m_StrangerMessages;
        if (!m_UnknownSenderReported) {
            Report(116, __LINE__);
            m_UnknownSenderReported = 1;
        }
        return true;
    }
    if (size < NetPacketBuffer::kHeaderBytes || size > NetPacketBuffer::kCapacity) {
        Report(101, __LINE__);
        return false;
    }
    NetPacketBuffer buffer(data, size, sender);
    if (!buffer.CheckHeader()) {
        Report(101, __LINE__);
        return false;
    }
    while (buffer.GetLength() < size) {
        std::uint8_t id = 0;
        buffer.ReadByte(&id);
        if (id == kRecordMigration) {
            // The cursor is kept before the record is passed over, so record[0] is the kind byte.
            // One byte must be left before it is read, and the whole record before record[1] is.
            // Kind 53, for example, takes 33 bytes from here, 34 with the id byte.
            const std::uint8_t* record = buffer.GetCursor();
            if (buffer.GetRemaining() < 1) {
                Report(117, __LINE__);
                return false;
            }
            int kind = record[0];
            int recordSize = MigrationRecordSize(kind);
            if (recordSize == 0) {
                Report(106, __LINE__);
                return false;
            }
            if (buffer.GetRemaining() < recordSize) {
                Report(117, __LINE__);
                return false;
            }
            // A second byte of 8 is accepted for kind 54 but refused for kind 55, which takes 0 to
            // 7.
            if ((kind == 54 && record[1] > 8) || (kind == 55 && record[1] >= 8)) {
                Report(106, __LINE__);
                return false;
            }
            buffer.ReadBytes(nullptr, recordSize);
            if (m_pMigration) m_pMigration->ReceiveRecord(record, recordSize, sender);
        } else if (id == kRecordUnreliable || id == kRecordReliable) {
            std::uint16_t length = 0;
            const std::uint8_t* packet = nullptr;
            if (buffer.ReadU16(&length)) packet = buffer.GetCursor();
            // With no destination, ReadBytes checks that length bytes are there and moves the
            // cursor to the next id. This comes before the sender is tested, so skipping a packet
            // leaves the loop at a record boundary.
            if (!packet || !buffer.ReadBytes(nullptr, length)) {
                // The record runs past the end of the message.
                Report(117, __LINE__);
                return false;
            }
            // A client plays what its server sends, nobody else's packets.
            if (m_pMigration && !m_pMigration->AcceptsPacketsFrom(sender)) continue;
            NetMessageManager* messages = NetMessageManager::GetInstance();
            // Only message packets are held back while the game waits; migration records are still
            // delivered. A 0 from ReceivePacket ends the receiving without an error, and the
            // records behind it in this message are not parsed.
            if (!IsWaitingForNetwork() && messages && messages->ReceivePacket(packet, length, sender) == 0) {
                *stop = true;
                return true;
            }
        } else {
            Report(117, __LINE__);
            return false;
        }
    }
    return true;
}

bool TPGASInterface::Queue(NetPacketBuffer& buffer, int& pending, int record, int length, const void* data,
                           int withLength, int withData)
{
    // The whole size is checked before the first write, so a refused record leaves the buffer
    // untouched. A buffer with only its header has 1300 - 6 = 1294 bytes left, so a record with
    // length and data can carry 1291: 1 + 2 + 1291 = 1294. One byte more is refused.
    int size = 1 + (withLength ? 2 : 0) + (withData ? length : 0);
    if (length < 0 || (withLength && length > 0xFFFF) || (withData && length > 0 && !data) ||
        size > buffer.GetRemaining()) {
        Report(112, __LINE__);
        return false;
    }
    buffer.WriteByte(static_cast<std::uint8_t>(record));
    if (withLength) buffer.WriteU16(static_cast<std::uint16_t>(length));
    if (withData) buffer.WriteBytes(data, length);
    pending = 1;
    return true;
}

bool TPGASInterface::QueueToClient(int clientId, bool reliable, int record, int length, const void* data,
                                   int withLength, int withData)
{
    NetClient* client = m_pClients ? m_pClients->FindActiveClient(clientId) : nullptr;
    if (!client) {
        Report(100, __LINE__);
        return false;
    }
    return reliable ? Queue(client->m_Reliable, client->m_ReliablePending, record, length, data, withLength, withData)
                    : Queue(client->m_Unreliable, client->m_UnreliablePending, record, length, data, withLength,
                            withData);
}

bool TPGASInterface::QueueReliableToClient(int clientId, int record, int length, const void* data, int withLength,
                                           int withData)
{
    return QueueToClient(clientId, true, record, length, data, withLength, withData);
}

bool TPGASInterface::QueueUnreliableToClient(int clientId, int record, int length, const void* data, int withLength,
                                             int withData)
{
    return QueueToClient(clientId, false, record, length, data, withLength, withData);
}

bool TPGASInterface::QueueReliableBroadcast(int record, int length, const void* data, int withLength, int withData)
{
    return Queue(m_ReliableBroadcast, m_ReliableBroadcastPending, record, length, data, withLength, withData);
}

bool TPGASInterface::QueueUnreliableBroadcast(int record, int length, const void* data, int withLength, int withData)
{
    return Queue(m_UnreliableBroadcast, m_UnreliableBroadcastPending, record, length, data, withLength, withData);
}

// The CRC covers the records queued so far, so it is written just before sending. The buffer is
// reset only after a successful send: a failed one keeps its records and pending flag, and the
// next flush seals and sends them again.
bool TPGASInterface::SendBuffer(NetPacketBuffer& buffer, int& pending, int clientId, int reliable)
{
    if (!pending) return true;
    buffer.SealHeader();
    if (!SendToClient(clientId, buffer.GetData(), buffer.GetLength(), reliable)) return false;
    buffer.Reset();
    pending = 0;
    return true;
}

bool TPGASInterface::FlushBuffers()
{
    if (m_pClients && m_pClients->First()) {
        // Starts behind the first client, which is this console itself. The first failed send ends
        // the flush and leaves the buffers not yet reached pending.
        for (NetClient* c = m_pClients->Next(m_pClients->First()); c; c = m_pClients->Next(c)) {
            if (!c->m_Active) continue;
            if (!SendBuffer(c->m_Reliable, c->m_ReliablePending, c->m_ClientId, 1)) return false;
            if (!SendBuffer(c->m_Unreliable, c->m_UnreliablePending, c->m_ClientId, 0)) return false;
        }
    }
    // Broadcast records queued before the id is known stay in their buffers until a later flush.
    if (m_BroadcastId != 0) {
        if (!SendBuffer(m_ReliableBroadcast, m_ReliableBroadcastPending, m_BroadcastId, 1)) return false;
        if (!SendBuffer(m_UnreliableBroadcast, m_UnreliableBroadcastPending, m_BroadcastId, 0)) return false;
    }
    return true;
}

bool TPGASInterface::SendToClient(int clientId, const std::uint8_t* data, int length, int reliable)
{
    // The broadcast id is accepted without a look-up; any other id must belong to an active
    // client.
    if (clientId != m_BroadcastId && !(m_pClients && m_pClients->FindActiveClient(clientId))) {
        Report(100, __LINE__);
        return false;
    }
    int r = gasSendToClient(m_pGas, clientId, GasPayload{const_cast<std::uint8_t*>(data), length}, reliable ? 1 : 0);
    if (r != GASOK) {
        Report(r, __LINE__);
        return false;
    }
    return true;
}

// Stores a rating of 0, 1 or 2 and returns true when the latest seven are all 2. One value above
// its limit is enough for the worse rating; a value equal to the limit is not above it. The ring
// starts as zeros, so at least seven ratings must be taken before the result can be true.
bool TPGASInterface::RateConnection()
{
    NetworkGame::Manager* manager = NetworkGame::Manager::GetInstance();
    if (!manager || !manager->m_SetPieceTakerKnown) return false;
    const NetworkConfig& config = *GetNetworkConfig();
    std::uint32_t loss0 = m_pStat->GetPacketLoss(0);
    std::uint32_t loss1 = m_pStat->GetPacketLoss(1);
    std::uint32_t latency = m_pStat->GetMeanLatency();
    auto over = [](std::uint32_t value, int limit) { return value > static_cast<std::uint32_t>(limit); };
    int rating = 0;
    if (over(loss0, config.m_ConnectionMaxPacketLoss) || over(loss1, config.m_ConnectionMaxPacketLoss) ||
        over(latency, config.m_ConnectionMaxLatency))
        rating = 2;
    else if (over(loss0, config.m_ConnectionPoorPacketLoss) || over(loss1, config.m_ConnectionPoorPacketLoss) ||
             over(latency, config.m_ConnectionPoorLatency))
        rating = 1;
    m_Ratings[m_RingPosition] = rating;
    m_RingPosition = static_cast<std::uint8_t>((m_RingPosition + 1) % kRingSize);
    // The position has already moved on to the oldest slot, the one left out. At position 3 the
    // slots read are 2, 1, 0, 7, 6, 5 and 4.
    for (int i = 1; i <= 7; ++i)
        if (m_Ratings[(m_RingPosition + kRingSize - i) % kRingSize] != 2) return false;
    return true;
}

bool TPGASInterface::CheckConnectionQuality()
{
    // One rating below 2 among the latest seven keeps the link. Otherwise the false result passes
    // through PollEvents to its caller, and error 113 is reported again at each further rating of
    // 2.
    if (!RateConnection()) return true;
    m_LinkCondition = 2;
    Report(113, __LINE__);
    return false;
}

// Adding kRingSize first keeps the index from going negative: at position 0 it is (0 + 8 - 1) % 8
// = 7.
int TPGASInterface::GetLastRating() const { return m_Ratings[(m_RingPosition + kRingSize - 1) % kRingSize]; }
