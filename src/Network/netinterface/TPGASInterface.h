// The transport of a network match over the network kit: joins the session,
// polls the kit every frame, frames the records that leave in per-client
// and broadcast buffers (a 6-byte header with the CRC-32 of the records),
// checks and parses the messages that arrive, and judges the link from the
// connection statistics. Every failure is a report in the error queue.
//
// Records: id 100 a host-migration record (a kind byte and its fixed
// content), 101 an unreliable and 102 a reliable message packet (a 16-bit
// length, then the packet).
#pragma once

#include "Network/netinterface/NetByteBuffer.h"

#include <cstdint>
#include <memory>

struct GasClientObject;
struct GasPayload;
class GasHub;
class NetClientList;
class NetErrorQueue;
class NetMigrationServer;
class NetStat;

class TPGASInterface {
public:
    enum : int { kRecordMigration = 100, kRecordUnreliable = 101, kRecordReliable = 102 };
    static constexpr int kRingSize = 8;

    // Over the relay server (the kit's relay client).
    TPGASInterface();
    // Over an in-memory hub (tests).
    explicit TPGASInterface(GasHub* hub);
    ~TPGASInterface();
    TPGASInterface(const TPGASInterface&) = delete;
    TPGASInterface& operator=(const TPGASInterface&) = delete;

    void Attach(NetClientList* clients, NetErrorQueue* errors, NetMigrationServer* migration);
    // The kit's start-up, once per process; error 107 when it fails.
    static bool EnsureKitStarted(NetErrorQueue* errors);

    bool Connect(const char* address, std::uint16_t port, const char* password, std::uint16_t localPort);
    bool Disconnect(int* done);
    bool Reconnect();
    bool IsConnected();

    bool PollEvents();
    bool ReceivePackets();

    // Each appends the id byte, the 16-bit length when withLength is set
    // and length bytes of data when withData is set. A record that does not
    // fit the buffer is refused with error 112; a client id that is no
    // active client with error 100.
    bool QueueReliableToClient(int clientId, int record, int length, const void* data, int withLength, int withData);
    bool QueueUnreliableToClient(int clientId, int record, int length, const void* data, int withLength, int withData);
    bool QueueReliableBroadcast(int record, int length, const void* data, int withLength, int withData);
    bool QueueUnreliableBroadcast(int record, int length, const void* data, int withLength, int withData);
    bool FlushBuffers();
    bool SendToClient(int clientId, const std::uint8_t* data, int length, int reliable);

    // One received client message: the kit's result, the payload {null, 0}
    // when none is waiting.
    int ReadClientMessages(GasPayload* payload, int* sender);
    bool ReadSystemMessages();
    bool ReadObjects();

    bool CheckConnectionQuality();
    bool RateConnection();
    int GetLastRating() const;

    int GetOwnClientId() const { return m_OwnClientId; }
    int GetBroadcastId() const { return m_BroadcastId; }
    int GetLinkCondition() const { return m_LinkCondition; }
    void SetLinkCondition(int condition) { m_LinkCondition = condition; }
    NetStat* GetStat() const { return m_pStat.get(); }
    // Messages turned away because no console of the session sent them.
    int GetStrangerMessages() const { return m_StrangerMessages; }
    NetPacketBuffer& GetReliableBroadcast() { return m_ReliableBroadcast; }
    NetPacketBuffer& GetUnreliableBroadcast() { return m_UnreliableBroadcast; }
    int IsReliableBroadcastPending() const { return m_ReliableBroadcastPending; }

    // What tells the transport that the game waits for the network (its
    // message packets are then passed over); none installed: never.
    static void SetWaitingForNetworkQuery(int (*query)());

private:
    bool Queue(NetPacketBuffer& buffer, int& pending, int record, int length, const void* data, int withLength,
               int withData);
    bool QueueToClient(int clientId, bool reliable, int record, int length, const void* data, int withLength,
                       int withData);
    bool SendBuffer(NetPacketBuffer& buffer, int& pending, int clientId, int reliable);
    // Parses one received message; false ends the receiving of this frame.
    bool ParseMessage(std::uint8_t* data, int size, int sender, bool* stop);
    void Report(int code, int line);

    NetPacketBuffer m_ReliableBroadcast;
    NetPacketBuffer m_UnreliableBroadcast;
    int m_ReliableBroadcastPending = 0;
    int m_UnreliableBroadcastPending = 0;
    std::unique_ptr<NetStat> m_pStat;
    NetClientList* m_pClients = nullptr;
    NetErrorQueue* m_pErrors = nullptr;
    NetMigrationServer* m_pMigration = nullptr;
    GasClientObject* m_pGas;
    int m_BroadcastId = 0;
    int m_OwnClientId = 0;
    int m_Connected = 0;
    int m_LinkCondition = 3;
    int m_UnknownSenderReported = 0;
    int m_StrangerMessages = 0;
    std::uint32_t m_DisconnectDeadline = 0;
    std::uint16_t m_LocalPort = 0;
    int m_Disconnecting = 0;
    int m_Ratings[kRingSize] = {};
    std::uint8_t m_RingPosition = 0;
};
