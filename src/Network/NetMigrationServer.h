// Host migration: which console serves the session. The consoles elect the
// smallest client id, that console collects a record of every console and
// sends the settled session table (entry 0 serves), and from then on the
// server and its clients watch each other with I'm-alive records. A client
// that stops answering is dropped from the table; when the server goes, the
// table's next console takes the session over and the others set up
// towards it. Control records travel as transport records of id 100.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class NetClientList;
class NetErrorQueue;
class TPGASInterface;
struct NetworkConfig;

// What a console tells the others about itself: its players' side, its
// user's name and the game slots it plays.
struct NetClientInfo {
    std::int32_t m_Side = -1;  // 0 home, 1 away, -1 not yet set
    char m_UserName[14] = {};
    std::uint8_t m_SlotMask = 0;
    std::uint8_t m_Spare = 0;

    bool HasSlot(int slot) const { return slot >= 0 && slot < 8 && (m_SlotMask >> slot & 1) != 0; }
};

// One console of the session table; 32 bytes on the wire, little-endian.
struct NetSessionRecord {
    enum : std::uint8_t { kRoleNone = 0, kRoleServer = 3, kRoleClient = 4, kRolePreferred = 7 };
    static constexpr int kBytes = 32;

    std::int32_t m_ClientId = 0;
    std::uint8_t m_Role = kRoleNone;
    std::int32_t m_Eligible = 0;
    NetClientInfo m_Info;

    void Write(std::uint8_t* out) const;
    static NetSessionRecord Read(const std::uint8_t* in);
};

class NetMigrationServer {
public:
    enum : std::uint8_t {
        kElection = 0,
        kServerSetup = 1,
        kClientSetup = 2,
        kServing = 3,
        kClient = 4,
        kFailed = 5,
        kNotStarted = 6
    };
    enum : std::uint8_t {
        kHello = 51,
        kImAlive = 52,
        kClientRecord = 53,
        kTable = 54,
        kCount = 55,
        kSetupRunning = 56,
        kLeaving = 57,
        kSetupFailed = 58
    };
    static constexpr int kMaxConsoles = 8;
    // Records kept waiting at most; more are dropped.
    static constexpr std::size_t kMaxInbox = 256;

    NetMigrationServer() = default;
    virtual ~NetMigrationServer() = default;
    NetMigrationServer(const NetMigrationServer&) = delete;
    NetMigrationServer& operator=(const NetMigrationServer&) = delete;

    void Attach(NetClientList* clients, NetErrorQueue* errors, TPGASInterface* transport);
    // After joining with host migration: this console becomes the client
    // list's first client and the expected count comes from the match's
    // network parameters.
    void Start();
    // Every frame; false when this console must give up the session.
    bool Update();
    // One control record of another console (kind byte first).
    void ReceiveRecord(const std::uint8_t* record, int size, int sender);
    void ChangeState(std::uint8_t state);

    // What this console describes itself with in the client set-up: its
    // players' side, user and slots, and whether it is the one to serve.
    void SetLocalConsole(const NetClientInfo& info, bool preferred);
    // The console preferred to serve: a team manager's, the home one's when
    // the match id is even and the away one's when it is odd.
    static bool IsPreferredConsole(bool isManager, bool isHomeTeam, std::uint32_t homeManagerUserId,
                                   std::uint32_t matchId);

    // Whether a message packet from this sender is to be read: a client
    // reads only the session server's.
    bool AcceptsPacketsFrom(int sender) const;

    std::uint8_t GetState() const { return m_State; }
    int GetServerId() const { return m_ServerId; }
    int GetOwnId() const { return m_OwnId; }
    int GetExpectedCount() const { return m_Expected; }
    const NetSessionRecord& GetTableEntry(int i) const { return m_Table[i]; }
    // The client info of the table entry holding this client id, among as
    // many entries as the client list has active consoles; null when none.
    const NetClientInfo* FindClientInfo(int clientId) const;
    bool IsStarted() const { return m_Started != 0; }
    int GetRecordsReceived() const { return m_RecordsReceived; }
    // Counts each time the session was (re)established with this console
    // serving or as a client; the network game's start of frame reads it.
    int GetEstablishedCount() const { return m_Established; }

    // The millisecond clock (the network clock unless a test sets one).
    void SetClock(std::uint32_t (*now)()) { m_Now = now; }

private:
    struct Inbound {
        std::uint8_t bytes[512];
        int length;
        int sender;
    };

    std::uint32_t Now() const;
    bool Due(std::uint32_t period);
    bool Expired(std::uint32_t since, std::uint32_t timeout) const;
    void Report(int code, int line);
    bool Fail(int code, int line);
    void SendToAll(const std::uint8_t* record, int size);
    void SendToServer(const std::uint8_t* record, int size);
    void SendKind(std::uint8_t kind, bool toServer);
    void SendTable();
    void FillOwnRecord();
    void FillClientInfo();
    void SyncClientList();
    int FindOwnEntry() const;
    bool TakeTable(const std::uint8_t* record);

    bool UpdateElection();
    bool UpdateServerSetup();
    bool UpdateClientSetup();
    bool UpdateServing();
    bool UpdateClient();
    bool RemoveEntry(int i);
    bool ServerLost();

    NetSessionRecord m_Own;
    NetSessionRecord m_Table[kMaxConsoles];
    TPGASInterface* m_pTransport = nullptr;
    NetClientList* m_pClients = nullptr;
    NetErrorQueue* m_pErrors = nullptr;
    int m_Started = 0;
    int m_FirstUpdate = 0;
    int m_ServerId = 0;
    int m_OwnId = 0;
    std::uint32_t m_ImAliveTimeout = 0;
    std::uint32_t m_ClientSetupTimeout = 0;
    std::uint32_t m_ServerSetupTimeout = 0;
    std::uint32_t m_ElectionTimeout = 0;
    int m_Expected = 0;
    std::uint32_t m_ServerHeard = 0;
    std::uint32_t m_ClientSetupStart = 0;
    std::uint32_t m_ServerSetupStart = 0;
    std::uint32_t m_ElectionStart = 0;
    struct Heard {
        int clientId;
        std::uint32_t time;
    } m_Heard[kMaxConsoles] = {};
    std::uint8_t m_FailoverIndex = 0;
    std::uint8_t m_Collected = 0;
    const NetworkConfig* m_pConfig = nullptr;
    std::uint8_t m_State = kNotStarted;
    std::uint8_t m_SetupStep = 0;
    std::vector<Inbound> m_Inbox;
    int m_StateChanged = 0;
    std::uint32_t m_LastSend = 0;
    int m_ElectionIds[kMaxConsoles] = {};
    std::uint8_t m_ElectionCount = 0;
    int m_ResultTaken = 0;
    NetSessionRecord m_ListA[kMaxConsoles];
    NetSessionRecord m_ListB[kMaxConsoles];
    int m_CountA = 0;
    int m_CountB = 0;

    NetClientInfo m_LocalInfo;
    int m_Preferred = 0;
    int m_RecordsReceived = 0;
    int m_Established = 0;
    std::uint32_t (*m_Now)() = nullptr;
};
