/*
 * Agrees among the consoles of a session which one serves, and replaces it when it falls silent or
 * leaves. ReceiveRecord only queues incoming records; Update drains that inbox in the function of
 * the current state, and ChangeState resets what the next state needs. An election by hello
 * records picks a console to collect the others' records; it settles and broadcasts a table whose
 * first entry serves, and alive records then pass between server and clients. Attach must come
 * before Start, and Start before Update does anything. The table's order also fixes the
 * succession, so every console should hold the same copy.
 */
#include "Network/NetMigrationServer.h"

#include "Network/ControllerServer.h"
#include "Network/NetErrorQueue.h"
#include "Network/NetworkClock.h"
#include "Network/NetworkConfig.h"
#include "Network/netinterface/NetClientList.h"
#include "Network/netinterface/TPGASInterface.h"
#include "gamedata/MatchData.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kMigrationSource = "Network/netinterface/NetMigrationServer.cpp";
constexpr std::uint32_t kHelloPeriod = 500;
// Period in milliseconds for the records sent outside the election: client records, setup notices
// and alive records.
constexpr std::uint32_t kMigrationPeriod = 1000;
// One kind byte, one console count byte, then a full set of records whether used or not, so a
// table has one fixed size that receivers can check.
constexpr int kTableBytes = 2 + NetMigrationServer::kMaxConsoles * NetSessionRecord::kBytes;

// Stores the low byte first whatever the machine's byte order: 0x12345678 becomes 78 56 34 12.
void PutRecordWord(std::uint8_t* out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t GetRecordWord(const std::uint8_t* in)
{
    // The top byte is widened to unsigned before its shift, because shifting a value of 128 or
    // more by 24 would overflow a signed int.
    return in[0] | (in[1] << 8) | (in[2] << 16) | (std::uint32_t(in[3]) << 24);
}

}  // namespace

// Fixed layout, low byte first: id at 0, role at 4, eligibility at 8, side at 12, name from 16,
// slot mask at 30. Read must use the same offsets.
void NetSessionRecord::Write(std::uint8_t* out) const
{
    // Clears the gaps, such as bytes 5 to 7, so no stale stack bytes go out with the record.
    std::memset(out, 0, kBytes);
    PutRecordWord(out, static_cast<std::uint32_t>(m_ClientId));
    out[4] = m_Role;
    PutRecordWord(out + 8, static_cast<std::uint32_t>(m_Eligible));
    PutRecordWord(out + 12, static_cast<std::uint32_t>(m_Info.m_Side));
    std::memcpy(out + 16, m_Info.m_UserName, sizeof m_Info.m_UserName);
    out[29] = 0;
    out[30] = m_Info.m_SlotMask;
}

NetSessionRecord NetSessionRecord::Read(const std::uint8_t* in)
{
    NetSessionRecord r;
    r.m_ClientId = static_cast<std::int32_t>(GetRecordWord(in));
    r.m_Role = in[4];
    r.m_Eligible = static_cast<std::int32_t>(GetRecordWord(in + 8));
    r.m_Info.m_Side = static_cast<std::int32_t>(GetRecordWord(in + 12));
    std::memcpy(r.m_Info.m_UserName, in + 16, sizeof r.m_Info.m_UserName);
    // The name comes from another console and may lack its terminator, so the last character is
    // forced to zero.
    r.m_Info.m_UserName[sizeof r.m_Info.m_UserName - 1] = 0;
    r.m_Info.m_SlotMask = in[30];
    return r;
}

void NetMigrationServer::Attach(NetClientList* clients, NetErrorQueue* errors, TPGASInterface* transport)
{
    m_pClients = clients;
    m_pErrors = errors;
    m_pTransport = transport;
}

// Does nothing until Attach has supplied both a client list and a transport. The election itself
// begins in the first Update, through m_FirstUpdate.
void NetMigrationServer::Start()
{
    if (!m_pClients || !m_pTransport) return;
    m_OwnId = m_pTransport->GetOwnClientId();
    // An empty list gets this console as its first entry, the one SyncClientList leaves untouched.
    if (!m_pClients->First()) m_pClients->AddClient(m_OwnId);
    m_pConfig = GetNetworkConfig();
    m_ImAliveTimeout = static_cast<std::uint32_t>(m_pConfig->m_MigratingImAliveTimeout);
    m_ClientSetupTimeout = static_cast<std::uint32_t>(m_pConfig->m_MigratingSetupServerTimeout);
    m_ServerSetupTimeout = static_cast<std::uint32_t>(m_pConfig->m_MigratingSetupClientTimeout);
    m_ElectionTimeout = static_cast<std::uint32_t>(m_pConfig->m_MigratingConnectionStateTimeout);
    m_Expected = gMatchData.m_NetworkParams.m_ExpectedConsoles;
    m_Started = 1;
    m_FirstUpdate = 1;
    m_pTransport->SetLinkCondition(0);
}

void NetMigrationServer::SetLocalConsole(const NetClientInfo& info, bool preferred)
{
    // Copied here and put into the own record by FillClientInfo, so a later change shows up the
    // next time that record is filled.
    m_LocalInfo = info;
    m_LocalInfo.m_UserName[sizeof m_LocalInfo.m_UserName - 1] = 0;
    m_Preferred = preferred ? 1 : 0;
}

bool NetMigrationServer::IsPreferredConsole(bool isManager, bool isHomeTeam, std::uint32_t homeManagerUserId,
                                            std::uint32_t matchId)
{
    if (!isManager) return false;
    // Both managers work out the same parity, so exactly one of the home and away managers is
    // preferred. With user 5 and match 6 the sum is 16, even, and the home manager gets true; with
    // match 7 it is 17 and the away manager does.
    bool evenMatch = ((2 * homeManagerUserId + matchId) & 1) == 0;
    return isHomeTeam == evenMatch;
}

// Returns a pointer into m_Table, or null for an unknown id. The entry is overwritten when a table
// is taken, settled or shortened, so the pointer should not be kept across an Update.
const NetClientInfo* NetMigrationServer::FindClientInfo(int clientId) const
{
    int entries = m_pClients ? std::min(m_pClients->CountActiveClients(), static_cast<int>(kMaxConsoles)) : 0;
    for (int i = 0; i < entries; ++i)
        if (m_Table[i].m_ClientId == clientId) return &m_Table[i].m_Info;
    return nullptr;
}

bool NetMigrationServer::AcceptsPacketsFrom(int sender) const
{
    // Only a settled client restricts senders, to its server; in the other states every sender
    // passes.
    return !m_Started || m_State != kClient || sender == m_ServerId;
}

std::uint32_t NetMigrationServer::Now() const { return m_Now ? m_Now() : gNetworkClock.GetMilliseconds(); }

// Answering true also restarts the period, so call it only when the send will follow. A state
// change makes the next call true at once; otherwise a send at 1000 with a period of 500 is
// refused at 1499 and allowed at 1500.
bool NetMigrationServer::Due(std::uint32_t period)
{
    std::uint32_t now = Now();
    if (!m_StateChanged && now - m_LastSend < period) return false;
    m_StateChanged = 0;
    m_LastSend = now;
    return true;
}

// The unsigned difference stays right when the millisecond counter wraps: since 0xFFFFFF00 and now
// 0x100 give 512. A difference equal to the timeout has not expired yet.
bool NetMigrationServer::Expired(std::uint32_t since, std::uint32_t timeout) const { return Now() - since > timeout; }

void NetMigrationServer::Report(int code, int line)
{
    if (m_pErrors) m_pErrors->Push(code, kMigrationSource, line);
}

// Enters kFailed, for which Update returns false on each call until Start is called again. The
// false result lets callers fail and return in one statement.
bool NetMigrationServer::Fail(int code, int line)
{
    Report(code, line);
    ChangeState(kFailed);
    return false;
}

void NetMigrationServer::SendToAll(const std::uint8_t* record, int size)
{
    m_pTransport->QueueReliableBroadcast(TPGASInterface::kRecordMigration, size, record, 0, 1);
}

void NetMigrationServer::SendToServer(const std::uint8_t* record, int size)
{
    // The console that collects the records has no need to send to itself.
    if (m_ServerId == m_OwnId) return;
    m_pTransport->QueueReliableToClient(m_ServerId, TPGASInterface::kRecordMigration, size, record, 0, 1);
}

void NetMigrationServer::SendKind(std::uint8_t kind, bool toServer)
{
    if (toServer)
        SendToServer(&kind, 1);
    else
        SendToAll(&kind, 1);
}

void NetMigrationServer::SendTable()
{
    std::uint8_t record[kTableBytes];
    record[0] = kTable;
    record[1] = static_cast<std::uint8_t>(m_Expected);
    // Blank entries are sent too, so a receiver overwrites its whole table and keeps no leftovers
    // from a longer one.
    for (int i = 0; i < kMaxConsoles; ++i) m_Table[i].Write(record + 2 + i * NetSessionRecord::kBytes);
    SendToAll(record, kTableBytes);
}

void NetMigrationServer::FillOwnRecord()
{
    int link = m_pTransport->GetLinkCondition();
    // Eligibility is only raised here. Any other link condition leaves the value the record
    // already had.
    if (link == 0 || link == 1) m_Own.m_Eligible = 1;
    m_Own.m_Role = m_Preferred ? NetSessionRecord::kRolePreferred : NetSessionRecord::kRoleNone;
    m_Own.m_ClientId = m_OwnId;
    FillClientInfo();
}

void NetMigrationServer::FillClientInfo()
{
    // The slots played here, every slot's holder forgotten until the table
    // is settled.
    NetworkGame::ControllerServer::ClearAllGameSlotClients();
    m_Own.m_Info = m_LocalInfo;
    m_Own.m_Info.m_SlotMask = NetworkGame::ControllerServer::GetLocalSlotMask();
    // A console with no local slots plays for neither side, marked by -1.
    if (m_Own.m_Info.m_SlotMask == 0) m_Own.m_Info.m_Side = -1;
}

// Makes the client list match the first m_Expected table entries, so m_Expected and m_Table must
// both be set before the call.
void NetMigrationServer::SyncClientList()
{
    auto inTable = [this](int id) {
        for (int i = 0; i < m_Expected && i < kMaxConsoles; ++i)
            if (m_Table[i].m_ClientId == id) return true;
        return false;
    };
    // The walk starts after the first entry, which is therefore never deactivated.
    NetClient* first = m_pClients->First();
    for (NetClient* c = first ? m_pClients->Next(first) : nullptr; c; c = m_pClients->Next(c))
        if (!inTable(c->m_ClientId)) m_pClients->DeactivateClient(c->m_ClientId);
    for (int i = 0; i < m_Expected && i < kMaxConsoles; ++i)
        if (!m_pClients->FindClient(m_Table[i].m_ClientId)) m_pClients->AddClient(m_Table[i].m_ClientId);
    // From here on only the consoles of the table are listened to.
    m_pClients->m_SenderCheck = 1;
}

int NetMigrationServer::FindOwnEntry() const
{
    for (int i = 0; i < m_Expected && i < kMaxConsoles; ++i)
        if (m_Table[i].m_ClientId == m_OwnId) return i;
    return -1;
}

// Checks nothing itself: callers must already have verified the record's length and that its count
// is at most kMaxConsoles.
bool NetMigrationServer::TakeTable(const std::uint8_t* record)
{
    m_Expected = record[1];
    for (int i = 0; i < kMaxConsoles; ++i) m_Table[i] = NetSessionRecord::Read(record + 2 + i * NetSessionRecord::kBytes);
    return true;
}

void NetMigrationServer::ReceiveRecord(const std::uint8_t* record, int size, int sender)
{
    // Counts arrivals before any check, so refused records are included.
    ++m_RecordsReceived;
    if (!m_Started || !record || size < 1 || size > static_cast<int>(sizeof(Inbound::bytes))) return;
    // A console sends a handful a second; a flood is not kept.
    if (m_Inbox.size() >= kMaxInbox) return;
    Inbound in{};
    std::memcpy(in.bytes, record, static_cast<std::size_t>(size));
    in.length = size;
    in.sender = sender;
    m_Inbox.push_back(in);
}

// Raises m_StateChanged so the new state's first periodic record goes out without waiting.
// Entering the current state again is allowed and restarts its timers and counts.
void NetMigrationServer::ChangeState(std::uint8_t state)
{
    m_State = state;
    m_StateChanged = 1;
    std::uint32_t now = Now();
    switch (state) {
    case kElection:
        // This console takes part as the first id, so hellos from two others bring the count to 3.
        m_ElectionIds[0] = m_OwnId;
        m_ElectionCount = 1;
        m_ElectionStart = now;
        m_ResultTaken = 0;
        break;
    case kServerSetup:
        m_CountA = m_CountB = 0;
        m_Own = NetSessionRecord{};
        m_SetupStep = 0;
        m_Collected = 1;
        m_Own.m_ClientId = m_OwnId;
        FillClientInfo();
        // With link condition 0 this console heads list A, before any client's record arrives, and
        // so becomes table entry 0 unless a preferred console displaces it.
        if (m_pTransport->GetLinkCondition() == 0) {
            m_Own.m_Eligible = 1;
            m_ListA[m_CountA++] = m_Own;
        }
        m_ServerSetupStart = now;
        break;
    case kClientSetup: m_ClientSetupStart = now; break;
    case kServing:
        // Entry 0 is the server itself. Each client starts with a fresh time, so none is dropped
        // over a stale one.
        for (int i = 1; i < m_Expected && i < kMaxConsoles; ++i) m_Heard[i] = {m_Table[i].m_ClientId, now};
        if (!m_pConfig || !m_pConfig->m_RunNetworkTest) ++m_Established;
        break;
    case kClient:
        m_ServerHeard = now;
        // Entry 0 is the current server; ServerLost steps on from here to entry 1.
        m_FailoverIndex = 0;
        if (!m_pConfig || !m_pConfig->m_RunNetworkTest) ++m_Established;
        break;
    default: break;
    }
}

bool NetMigrationServer::Update()
{
    // Not having started is no failure, so the result is true; false means that a state function
    // gave up or the state is kFailed.
    if (!m_Started) return true;
    if (m_FirstUpdate) {
        m_FirstUpdate = 0;
        ChangeState(kElection);
    }
    switch (m_State) {
    case kElection: return UpdateElection();
    case kServerSetup: return UpdateServerSetup();
    case kClientSetup: return UpdateClientSetup();
    case kServing: return UpdateServing();
    case kClient: return UpdateClient();
    default: return false;
    }
}

bool NetMigrationServer::UpdateElection()
{
    if (Due(kHelloPeriod)) SendKind(kHello, false);
    if (Expired(m_ElectionStart, m_ElectionTimeout)) {
        if (m_ElectionCount < 2) return Fail(115, __LINE__);
        // Goes on with the consoles that were heard: expecting 4 but knowing 3, it sets 3, tells
        // the others and starts a new round.
        m_Expected = m_ElectionCount;
        std::uint8_t record[2] = {kCount, m_ElectionCount};
        SendToAll(record, 2);
        ChangeState(kElection);
        return true;
    }
    while (!m_Inbox.empty()) {
        Inbound in = m_Inbox.front();
        m_Inbox.erase(m_Inbox.begin());
        if (in.bytes[0] == kCount && in.length >= 2) {
            if (in.bytes[1] > kMaxConsoles) return Fail(106, __LINE__);
            // A count equal to the own one is ignored; otherwise consoles repeating the same
            // number would keep restarting each other.
            if (in.bytes[1] != m_Expected) {
                m_Expected = in.bytes[1];
                ChangeState(kElection);
                return true;
            }
        } else if (in.bytes[0] == kHello) {
            // Hellos repeat every period, so a sender already listed must not be counted twice.
            if (std::find(m_ElectionIds, m_ElectionIds + m_ElectionCount, in.sender) == m_ElectionIds + m_ElectionCount) {
                if (m_ElectionCount >= kMaxConsoles) {
                    Report(105, __LINE__);
                    return false;
                }
                m_ElectionIds[m_ElectionCount++] = in.sender;
            }
            if (m_ElectionCount == m_Expected && !m_ResultTaken) {
                // Hellos are sent only during the election, so one more goes out before leaving
                // it, for consoles still counting.
                SendKind(kHello, false);
                std::uint32_t server = static_cast<std::uint32_t>(m_OwnId);
                // The lowest id wins, compared as unsigned so that a negative id ranks last: 7, 3
                // and 9 give 3. Consoles that know the same ids reach the same answer without a
                // vote.
                for (int i = 0; i < m_ElectionCount; ++i)
                    server = std::min(server, static_cast<std::uint32_t>(m_ElectionIds[i]));
                m_ServerId = static_cast<int>(server);
                m_ResultTaken = 1;
                // The winner collects the records and settles the table; a preferred console may
                // still take over the serving.
                if (m_ServerId == m_OwnId) {
                    ChangeState(kServerSetup);
                } else {
                    if (!m_pClients->FindClient(m_ServerId)) m_pClients->AddClient(m_ServerId);
                    ChangeState(kClientSetup);
                }
                return true;
            }
        }
    }
    return true;
}

bool NetMigrationServer::UpdateServerSetup()
{
    if (m_SetupStep == 0) {
        auto settle = [this] {
            int k = 0;
            // Eligible consoles come first, so entry 0 can serve if anyone can. List A of 5, 8 and
            // list B of 6 give 5, 8, 6 and then blanks.
            for (int i = 0; i < m_CountA; ++i) m_Table[k++] = m_ListA[i];
            for (int i = 0; i < m_CountB; ++i) m_Table[k++] = m_ListB[i];
            for (; k < kMaxConsoles; ++k) m_Table[k] = NetSessionRecord{};
            m_SetupStep = 1;
            SyncClientList();
        };
        if (Expired(m_ServerSetupStart, m_ServerSetupTimeout)) {
            // Must precede settle, because SyncClientList reads m_Expected to know how many
            // entries count.
            m_Expected = m_Collected;
            if (m_Expected < 2) return Fail(115, __LINE__);
            settle();
        } else {
            while (!m_Inbox.empty()) {
                Inbound in = m_Inbox.front();
                m_Inbox.erase(m_Inbox.begin());
                if (in.bytes[0] == kCount && in.length >= 2) {
                    if (in.bytes[1] > kMaxConsoles) return Fail(106, __LINE__);
                    if (in.bytes[1] != m_Expected) {
                        m_Expected = in.bytes[1];
                        ChangeState(kElection);
                    }
                    return true;
                }
                if (in.bytes[0] != kClientRecord || in.length < 1 + NetSessionRecord::kBytes) continue;
                NetSessionRecord r = NetSessionRecord::Read(in.bytes + 1);
                // A console speaks for itself only.
                if (r.m_ClientId != in.sender) continue;
                auto known = [&r](const NetSessionRecord* list, int count) {
                    for (int i = 0; i < count; ++i)
                        if (list[i].m_ClientId == r.m_ClientId) return true;
                    return false;
                };
                // Clients resend their record each period until a table arrives, so repeats are
                // normal and the first one is kept.
                if (known(m_ListA, m_CountA) || known(m_ListB, m_CountB) || r.m_ClientId == m_OwnId) continue;
                if (m_CountA + m_CountB >= kMaxConsoles) continue;
                if (r.m_Eligible)
                    m_ListA[m_CountA++] = r;
                else
                    m_ListB[m_CountB++] = r;
                m_Collected = static_cast<std::uint8_t>(m_CountA + m_CountB);
                if (m_Collected == m_Expected) {
                    settle();
                    break;
                }
            }
            if (m_SetupStep == 0) {
                // Tells waiting clients that setup goes on; each one restarts its setup timeout on
                // hearing it.
                if (Due(kMigrationPeriod)) SendKind(kSetupRunning, false);
                return true;
            }
        }
    }

    // The table is settled: the preferred console serves when there is one.
    for (int i = 0; i < m_Expected && i < kMaxConsoles; ++i) {
        if (m_Table[i].m_Role == NetSessionRecord::kRolePreferred) {
            // The displaced console takes the other's place: 5, 8, 6 with 6 preferred becomes 6,
            // 8, 5.
            std::swap(m_Table[0], m_Table[i]);
            break;
        }
    }
    // Reached when no console is eligible, or when the preferred one just moved to the front is
    // not.
    if (!m_Table[0].m_Eligible) {
        Report(114, __LINE__);
        SendKind(kSetupFailed, false);
        ChangeState(kFailed);
        return false;
    }
    // The server and client roles replace the preferred mark, which has done its work by now.
    for (int i = 0; i < m_Expected && i < kMaxConsoles; ++i)
        m_Table[i].m_Role = i == 0 ? NetSessionRecord::kRoleServer : NetSessionRecord::kRoleClient;
    m_ServerId = m_Table[0].m_ClientId;
    SendTable();
    int own = FindOwnEntry();
    // The role number is passed on as the state, so the role and state constants must keep
    // matching values. This console becomes a client if another one was moved to the front.
    if (own >= 0) ChangeState(m_Table[own].m_Role);
    return true;
}

bool NetMigrationServer::UpdateClientSetup()
{
    // Refreshed on each call, so the record sent below carries the current slots and link
    // condition.
    FillOwnRecord();
    if (Due(kMigrationPeriod)) {
        std::uint8_t record[1 + NetSessionRecord::kBytes];
        record[0] = kClientRecord;
        m_Own.Write(record + 1);
        SendToServer(record, sizeof record);
    }
    if (Expired(m_ClientSetupStart, m_ClientSetupTimeout)) {
        // The silent console is counted out and the rest elect again: 3 expected becomes 2, while
        // 2 becomes 1 and fails.
        --m_Expected;
        if (m_Expected < 2) return Fail(115, __LINE__);
        ChangeState(kElection);
        return true;
    }
    while (!m_Inbox.empty()) {
        Inbound in = m_Inbox.front();
        m_Inbox.erase(m_Inbox.begin());
        switch (in.bytes[0]) {
        case kCount:
            if (in.length < 2) break;
            if (in.bytes[1] > kMaxConsoles) return Fail(106, __LINE__);
            if (in.bytes[1] == m_Expected) return true;
            m_Expected = in.bytes[1];
            ChangeState(kElection);
            return true;
        case kTable: {
            // The table of the console this one sets up towards, no other's.
            if (in.length < kTableBytes || in.sender != m_ServerId) break;
            if (in.bytes[1] > kMaxConsoles) return Fail(106, __LINE__);
            TakeTable(in.bytes);
            int own = FindOwnEntry();
            if (own < 0) return Fail(102, __LINE__);
            std::uint8_t role = m_Table[own].m_Role;
            // The role comes from the network and is about to be used as a state, so any other
            // value is refused first.
            if (role != NetSessionRecord::kRoleServer && role != NetSessionRecord::kRoleClient)
                return Fail(102, __LINE__);
            // The server may be a different console from the one that collected the records.
            m_ServerId = m_Table[0].m_ClientId;
            SyncClientList();
            ChangeState(role);
            return true;
        }
        case kSetupRunning:
            if (in.sender == m_ServerId) m_ClientSetupStart = Now();
            break;
        case kSetupFailed: return Fail(114, __LINE__);
        default: break;
        }
    }
    return true;
}

bool NetMigrationServer::UpdateServing()
{
    if (Due(kMigrationPeriod)) SendKind(kImAlive, false);
    while (!m_Inbox.empty()) {
        Inbound in = m_Inbox.front();
        m_Inbox.erase(m_Inbox.begin());
        if (in.bytes[0] != kImAlive && in.bytes[0] != kLeaving) continue;
        // Starts at 1 because entry 0 is this console. Records from senders outside the table
        // match nothing and are dropped.
        for (int i = 1; i < m_Expected && i < kMaxConsoles; ++i) {
            if (m_Table[i].m_ClientId != in.sender) continue;
            if (in.bytes[0] == kImAlive) {
                m_Heard[i] = {in.sender, Now()};
                break;
            }
            // A leaving console is removed without waiting for its timeout. The call returns at
            // once because removal shifts the entries; the rest of the inbox waits for the next
            // Update.
            return RemoveEntry(i);
        }
    }
    for (int i = 1; i < m_Expected && i < kMaxConsoles; ++i)
        if (Expired(m_Heard[i].time, m_ImAliveTimeout)) return RemoveEntry(i);
    return true;
}

bool NetMigrationServer::RemoveEntry(int i)
{
    Report(119, __LINE__);
    if (!m_pClients->DeactivateClient(m_Table[i].m_ClientId)) {
        Report(106, __LINE__);
        return false;
    }
    // Closes the gap and keeps the order, which is the order of succession: S, A, B, C without A
    // becomes S, B, C.
    for (int k = i; k + 1 < kMaxConsoles; ++k) {
        m_Table[k] = m_Table[k + 1];
        m_Heard[k] = m_Heard[k + 1];
    }
    m_Table[kMaxConsoles - 1] = NetSessionRecord{};
    --m_Expected;
    if (m_Expected < 2) return Fail(115, __LINE__);
    // Clients need the shortened table, since they choose the next server from their own copy.
    SendTable();
    // Entering the state again restarts the timeout of every remaining client.
    ChangeState(kServing);
    return true;
}

bool NetMigrationServer::UpdateClient()
{
    if (Due(kMigrationPeriod)) SendKind(kImAlive, true);
    while (!m_Inbox.empty()) {
        Inbound in = m_Inbox.front();
        m_Inbox.erase(m_Inbox.begin());
        switch (in.bytes[0]) {
        case kImAlive:
        case kLeaving:
            if (in.sender != m_ServerId) {
                Report(103, __LINE__);
                // Returns false but stays in kClient, unlike Fail, so a later Update carries on
                // from here.
                return false;
            }
            if (in.bytes[0] == kLeaving) return ServerLost();
            // Only an alive record from the server renews this time; a table does not.
            m_ServerHeard = Now();
            break;
        case kTable:
            if (in.length < kTableBytes || in.sender != m_ServerId) break;
            if (in.bytes[1] > kMaxConsoles) {
                Report(106, __LINE__);
                return false;
            }
            Report(119, __LINE__);
            TakeTable(in.bytes);
            SyncClientList();
            break;
        default: break;
        }
    }
    if (Expired(m_ServerHeard, m_ImAliveTimeout)) return ServerLost();
    return true;
}

// Picks the successor from the table each client already holds, so equal tables lead to the same
// console without an election.
bool NetMigrationServer::ServerLost()
{
    Report(118, __LINE__);
    --m_Expected;
    ++m_FailoverIndex;
    if (m_Expected < 2) return Fail(115, __LINE__);
    // The first loss looks at entry 1, and the clamp keeps the index inside the table.
    const NetSessionRecord& next = m_Table[std::min<int>(m_FailoverIndex, kMaxConsoles - 1)];
    if (!next.m_Eligible) {
        Report(114, __LINE__);
        return false;
    }
    // Must come before m_ServerId is overwritten, as it still names the lost server.
    m_pClients->DeactivateClient(m_ServerId);
    m_ServerId = next.m_ClientId;
    // The chosen console collects the others' records itself; the rest set
    // up towards it.
    ChangeState(m_ServerId == m_OwnId ? kServerSetup : kClientSetup);
    return true;
}
