/*
 * Ties transport, host migration, client list and error queue together for one match connection.
 * JoinSession connects and reports the role, IsEveryoneConnected then drives each frame, and
 * GentleQuit is repeated until it reports done or its deadline forces the disconnect. The four
 * objects are built and destroyed together and share the same client list and error queue.
 */
#include "Network/Network.h"

#include "Network/NetErrorQueue.h"
#include "Network/NetMigrationServer.h"
#include "Network/NetworkClock.h"
#include "Network/NetworkConfig.h"
#include "Network/netinterface/NetClientList.h"
#include "Network/netinterface/TPGASInterface.h"
#include "gamedata/MatchData.h"

Network* gpNetwork = nullptr;

namespace {
constexpr const char* kSourceFile = "Network/Network.cpp";
constexpr int kJoinAttempts = 4;
}  // namespace

Network::Network() : m_pMigration(new NetMigrationServer), m_pTransport(new TPGASInterface) { Build(); }

Network::Network(GasHub* hub) : m_pMigration(new NetMigrationServer), m_pTransport(new TPGASInterface(hub))
{
    Build();
}

void Network::Build()
{
    m_pClients = new NetClientList;
    m_pErrors = new NetErrorQueue;
    // Migration and transport each get a pointer to the other, so both must exist before Build
    // runs; the constructors' initializers see to that.
    m_pMigration->Attach(m_pClients, m_pErrors, m_pTransport);
    m_pTransport->Attach(m_pClients, m_pErrors, m_pMigration);
    m_QuitDeadline = 0;
}

Network::~Network()
{
    delete m_pMigration;
    delete m_pTransport;
    delete m_pClients;
    delete m_pErrors;
}

bool Network::JoinSession(int* role)
{
    if (!TPGASInterface::EnsureKitStarted(m_pErrors)) {
        m_pErrors->Push(107, kSourceFile, __LINE__);
        return false;
    }
    const NetworkParams& params = gMatchData.m_NetworkParams;
    bool joined = false;
    // Marks where this join's reports start, so that a success removes only those: with 2 queued
    // before and 4 now, the newest 2 go.
    const int before = m_pErrors->Count();
    for (int attempt = 0; attempt < kJoinAttempts && !joined; ++attempt) {
        joined = m_pTransport->Connect(params.m_ServerAddress, params.m_ServerPort, params.m_Password, 0);
        if (!joined) gNetworkClock.Wait(1000);
    }
    if (!joined) {
        // The report of the last attempt is the one that stays.
        m_pErrors->DropOldest(kJoinAttempts - 1);
        return false;
    }
    // A later attempt joined: what the failed ones reported (a session that
    // had not started while the others were still on their way) must not
    // end the match once it plays.
    m_pErrors->DropNewest(m_pErrors->Count() - before);
    switch (GetNetworkConfig()->m_ClientServerMode) {
    case 1: *role = 1; break;
    case 2: *role = 0; break;
    case 3:
        m_pMigration->Start();
        *role = 2;
        break;
    default: break;
    }
    return true;
}

bool Network::IsEveryoneConnected()
{
    // The order matters and a failure cuts it short: when polling fails, neither the packets nor
    // the migration are handled in this frame.
    return m_pTransport->PollEvents() && m_pTransport->ReceivePackets() && m_pMigration->Update();
}

bool Network::FlushBuffers() { return m_pTransport->FlushBuffers(); }

bool Network::GentleQuit(int* done)
{
    *done = 1;
    std::uint32_t now = gNetworkClock.GetMilliseconds();
    if (m_QuitDeadline == 0) {
        m_QuitDeadline = now + static_cast<std::uint32_t>(GetNetworkConfig()->m_GentleQuitTimeout);
        // 0 means that leaving has not begun, so a deadline that happens to be 0 is moved to 1.
        // With a time-out of 0 the deadline equals now and the disconnect is forced in the same
        // call.
        if (m_QuitDeadline == 0) m_QuitDeadline = 1;
    }
    if (m_QuitDeadline <= now) {
        ForceDisconnect();
        return true;
    }
    int disconnected = 0;
    // A failed step returns false with done still at 1 from above.
    if (!m_pTransport->Disconnect(&disconnected)) return false;
    if (!m_pTransport->PollEvents()) return false;
    *done = disconnected;
    return true;
}

void Network::ForceDisconnect()
{
    int done = 0;
    m_pTransport->Disconnect(&done);
}
