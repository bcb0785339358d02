// The consoles of the session as this console knows them. The first client
// is always this console itself; a client that leaves keeps its record with
// the active flag cleared.
#pragma once

#include "Network/netinterface/NetByteBuffer.h"

class NetClient {
public:
    explicit NetClient(int id) : m_ClientId(id) {}

    int m_Active = 1;
    int m_ClientId;
    char m_Name[32] = {};
    NetPacketBuffer m_Reliable;
    NetPacketBuffer m_Unreliable;
    int m_ReliablePending = 0;
    int m_UnreliablePending = 0;
};

class NetClientList {
public:
    NetClientList();
    ~NetClientList();
    NetClientList(const NetClientList&) = delete;
    NetClientList& operator=(const NetClientList&) = delete;

    NetClient* AddClient(int id);
    // A host-migration client record: its first word is the client id.
    NetClient* AddClientRecord(const int* record);
    NetClient* FindClient(int id) const;
    NetClient* FindActiveClient(int id) const;
    bool DeactivateClient(int id);
    int CountActiveClients() const;

    // Walking: the first node's client (null when empty), then each next
    // until null.
    NetClient* First() const;
    NetClient* Next(const NetClient* client) const;

    // Set when the session's client list is settled: messages from
    // consoles outside it are refused from then on.
    int m_SenderCheck = 0;

private:
    struct Node {
        Node* next;
        Node* prev;
        NetClient* client;
    };
    Node* NodeOf(const NetClient* client) const;
    Node m_Head;
};
