#include "Network/NetMigrationServer.h"

#include "Network/netinterface/NetClientList.h"
#include "Network/netinterface/TPGASInterface.h"

void NetMigrationServer::Attach(NetClientList* clients, NetErrorQueue*, TPGASInterface* transport)
{
    m_pClients = clients;
    m_pTransport = transport;
}

void NetMigrationServer::Start()
{
    if (m_Started || !m_pClients || !m_pTransport) return;
    m_Started = 1;
    if (!m_pClients->First()) m_pClients->AddClient(m_pTransport->GetOwnClientId());
}

void NetMigrationServer::ReceiveRecord(const std::uint8_t*, int, int) { ++m_RecordsReceived; }
