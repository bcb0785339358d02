// The connection of a network match: joins the session of the match's
// network parameters, steps the transport every frame and leaves the
// session. Owns the host-migration state, the transport, the client list
// and the error queue.
#pragma once

#include <cstdint>

class GasHub;
class NetClientList;
class NetErrorQueue;
class NetMigrationServer;
class TPGASInterface;

class Network {
public:
    // Over the relay server; over an in-memory hub for tests.
    Network();
    explicit Network(GasHub* hub);
    ~Network();
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    // Joins the session of gMatchData's network parameters, four attempts
    // a second apart. The role written on success: 1 this console serves,
    // 0 client, 2 host migration chooses; another configured mode leaves
    // it as the caller set it.
    bool JoinSession(int* role);
    // The frame's step while connected: poll, receive, host migration.
    // False tells the caller to drain the error queue.
    bool IsEveryoneConnected();
    bool FlushBuffers();
    // One step of leaving; called every frame until done.
    bool GentleQuit(int* done);
    void ForceDisconnect();

    NetMigrationServer* GetMigration() const { return m_pMigration; }
    TPGASInterface* GetTransport() const { return m_pTransport; }
    NetClientList* GetClients() const { return m_pClients; }
    NetErrorQueue* GetErrors() const { return m_pErrors; }

private:
    void Build();

    NetMigrationServer* m_pMigration;
    TPGASInterface* m_pTransport;
    NetClientList* m_pClients;
    NetErrorQueue* m_pErrors;
    std::uint32_t m_QuitDeadline = 0;
};

// The connection of the running network match; null when none runs.
extern Network* gpNetwork;
