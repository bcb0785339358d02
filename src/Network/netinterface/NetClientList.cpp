/*
 * Keeps the clients of a session in a circular, doubly linked list closed by the sentinel m_Head,
 * so a walk ends when it comes back to that node. The list owns both its nodes and their clients:
 * nodes come from the small-block allocator, clients from new. Deactivation only clears a flag, so
 * client pointers handed out stay valid until the list is destroyed.
 */
#include "Network/netinterface/NetClientList.h"

#include "foundation/SmallBlockAllocator.h"

NetClientList::NetClientList()
{
    m_Head.next = &m_Head;
    m_Head.prev = &m_Head;
    m_Head.client = nullptr;
}

NetClientList::~NetClientList()
{
    Node* n = m_Head.next;
    while (n != &m_Head) {
        Node* next = n->next;
        delete n->client;
        SmallBlockAllocator::OutlineFree(n, sizeof(Node));
        n = next;
    }
}

// Appends at the tail, so the first client added stays first. Ids are not checked for duplicates:
// FindClient returns the earlier of two clients with the same id.
NetClient* NetClientList::AddClient(int id)
{
    void* memory = SmallBlockAllocator::Alloc(sizeof(Node));
    if (!memory) return nullptr;
    auto* n = static_cast<Node*>(memory);
    n->client = new NetClient(id);
    n->next = &m_Head;
    n->prev = m_Head.prev;
    m_Head.prev->next = n;
    m_Head.prev = n;
    return n->client;
}

NetClient* NetClientList::AddClientRecord(const int* record) { return record ? AddClient(record[0]) : nullptr; }

NetClient* NetClientList::FindClient(int id) const
{
    for (Node* n = m_Head.next; n != &m_Head; n = n->next)
        if (n->client->m_ClientId == id) return n->client;
    return nullptr;
}

NetClient* NetClientList::FindActiveClient(int id) const
{
    for (Node* n = m_Head.next; n != &m_Head; n = n->next)
        if (n->client->m_ClientId == id && n->client->m_Active == 1) return n->client;
    return nullptr;
}

bool NetClientList::DeactivateClient(int id)
{
    NetClient* c = FindClient(id);
    if (!c) return false;
    c->m_Active = 0;
    return true;
}

int NetClientList::CountActiveClients() const
{
    int count = 0;
    for (Node* n = m_Head.next; n != &m_Head; n = n->next) count += n->client->m_Active == 1 ? 1 : 0;
    return count;
}

NetClient* NetClientList::First() const { return m_Head.next == &m_Head ? nullptr : m_Head.next->client; }

NetClientList::Node* NetClientList::NodeOf(const NetClient* client) const
{
    for (Node* n = m_Head.next; n != &m_Head; n = n->next)
        if (n->client == client) return n;
    return nullptr;
}

// Looks the client up from the head at each step, so a full walk takes quadratic time. A client
// that is not in the list gives null.
NetClient* NetClientList::Next(const NetClient* client) const
{
    Node* n = NodeOf(client);
    if (!n || n->next == &m_Head) return nullptr;
    return n->next->client;
}
