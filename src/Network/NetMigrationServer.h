// Host migration: which console serves the session. This first version
// holds no election yet: Start puts this console first in the client list,
// Update has nothing to do and the records of the other consoles are
// counted and passed over.
#pragma once

#include <cstdint>

class NetClientList;
class NetErrorQueue;
class TPGASInterface;

class NetMigrationServer {
public:
    void Attach(NetClientList* clients, NetErrorQueue* errors, TPGASInterface* transport);
    void Start();
    bool Update() { return true; }
    // One record of another console (kind byte first).
    void ReceiveRecord(const std::uint8_t* record, int size, int sender);

    int GetRecordsReceived() const { return m_RecordsReceived; }
    bool IsStarted() const { return m_Started != 0; }

private:
    NetClientList* m_pClients = nullptr;
    TPGASInterface* m_pTransport = nullptr;
    int m_Started = 0;
    int m_RecordsReceived = 0;
};
