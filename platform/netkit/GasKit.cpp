/*
 * Runs the client side of a relayed session over an interchangeable link, either a TCP connection
 * or an in-memory hub. The link collects frames; the client's Pump takes them over and Take turns
 * them into state changes, queued messages and loss counts, which the gas calls then report or
 * pop. A connect just starts the join: the client counts as connected once a welcome frame has
 * been pumped in. The TCP link is also driven from the vertical-blank step hook, which either
 * keeps consoles in lockstep or paces them to wall time.
 */
#include "platform/netkit/GasKit.h"

#include "platform/kernel/Kernel.h"
#include "platform/net/LoopbackSocket.h"
#include "platform/netkit/GasFrames.h"
#include "platform/netkit/GasHub.h"
#include "tools/common/DataFormats.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace F = DataFormat::GasFrame;

namespace {

// Cut to 32 bits, so the value wraps after about 49 days. Callers therefore compare times by the
// signed difference of two readings instead of by their size.
std::uint32_t NowMs()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

// ----------------------------------------------------------------- back ends

// What a back end does for the kit: carries frames to and from the relay.
class GasLink {
public:
    // The client owns its link through this base type; destroying it has to reach the derived
    // destructor, whose Close leaves the session.
    virtual ~GasLink() = default;
    // Starts joining; GASWAITING, or the code of the failure.
    virtual int Open(std::uint16_t port, const std::string& password, int timeoutMs) = 0;
    virtual bool Send(const GasWireFrame& frame) = 0;
    // Moves what has arrived into in; false once the link is lost.
    virtual bool Receive(std::vector<GasWireFrame>& in) = 0;
    virtual void Close() = 0;
    // GASOK with the latest round trip; GASWAITING before the first.
    virtual int Latency(int* ms) = 0;
};

// The relay client: frames over loopback TCP to tools/gasd. In lockstep the
// stepped blank reports each finished frame and waits for the next tick.
class GasRelayLink final : public GasLink {
public:
    // The static lists hold plain pointers to links. Close takes this one out of them, so the step
    // hook does not call a destroyed object.
    ~GasRelayLink() override { Close(); }

    int Open(std::uint16_t port, const std::string& password, int timeoutMs) override
    {
        // Reopening starts from a clean state: leftover bytes or frames of the former connection
        // would otherwise be read as part of the new one.
        Close();
        m_Socket = LoopbackNet::Connect(port, std::max(timeoutMs, 1));
        if (m_Socket < 0) return GASCONNECTIONFAILED;
        // Has to come before the join is sent, since Send refuses a lost link.
        m_Lost = false;
        GasWireFrame join;
        join.kind = F::kJoin;
        join.payload.assign(password.begin(), password.end());
        // A sent join is not yet a membership; the relay's welcome or refusal arrives later
        // through Receive.
        return Send(join) ? GASWAITING : GASCONNECTIONFAILED;
    }

    bool Send(const GasWireFrame& frame) override
    {
        if (m_Socket < 0 || m_Lost) return false;
        m_Out.clear();
        // An oversized payload fails this call but leaves the link usable, while a failed socket
        // write below marks it lost until the next Open.
        if (!AppendGasFrame(m_Out, frame)) return false;
        if (!LoopbackNet::SendAll(m_Socket, m_Out.data(), m_Out.size())) m_Lost = true;
        return !m_Lost;
    }

    bool Receive(std::vector<GasWireFrame>& in) override
    {
        Pump();
        // Frames that came in before a loss are still handed over, together with the false result.
        for (GasWireFrame& f : m_Inbox) in.push_back(std::move(f));
        m_Inbox.clear();
        return !m_Lost && m_Socket >= 0;
    }

    void Close() override
    {
        // Leaves both hook lists first, so no later blank reports or waits for this link. The
        // leave frame is a best effort: on a lost link Send does nothing and the socket is closed
        // all the same.
        SetLockstep(false);
        SetPaced(false);
        if (m_Socket >= 0) {
            GasWireFrame leave;
            leave.kind = F::kLeave;
            Send(leave);
            LoopbackNet::Close(m_Socket);
        }
        m_Socket = -1;
        m_Stream.clear();
        m_Inbox.clear();
    }

    // Each call sends a new ping with the current time but returns the result of a pong already
    // read by Pump. The first call therefore gives GASWAITING, and later ones lag behind by at
    // least one exchange.
    int Latency(int* ms) override
    {
        GasWireFrame ping;
        ping.kind = F::kPing;
        PutGasU32(ping.payload, NowMs());
        Send(ping);
        if (m_LatencyMs < 0) return GASWAITING;
        *ms = m_LatencyMs;
        return GASOK;
    }

private:
    // Reads what the socket holds into frames; the relay's own frames
    // (ticks, pongs) are handled here, the rest go to the inbox.
    void Pump()
    {
        if (m_Socket < 0 || m_Lost) return;
        // A failed read does not end the call: complete frames already in the stream are still
        // parsed below.
        if (!LoopbackNet::ReadAvailable(m_Socket, m_Stream)) m_Lost = true;
        std::size_t at = 0;
        for (;;) {
            GasWireFrame f;
            std::size_t used = 0;
            GasFrameRead r = ReadGasFrame(m_Stream.data() + at, m_Stream.size() - at, f, &used);
            // The incomplete tail stays in m_Stream and is completed by a later read.
            if (r == GasFrameRead::kNeedMore) break;
            // The stream has no marker to find the next frame by, so nothing after a malformed one
            // can be read and the link is given up.
            if (r == GasFrameRead::kBad) {
                m_Lost = true;
                break;
            }
            at += used;
            std::uint32_t word = 0;
            if (f.kind == F::kTick) {
                if (GetGasU32(f.payload, 0, &word)) m_Tick = word;
            } else if (f.kind == F::kPong) {
                // The pong is taken to carry the ping's time: sent at 1000 and answered at 1035
                // gives 35 ms. Unsigned subtraction stays right when the clock wraps in between.
                if (GetGasU32(f.payload, 0, &word)) m_LatencyMs = static_cast<int>(NowMs() - word);
            } else {
                // A first payload byte of 1 selects lockstep; an empty payload or another value
                // selects pacing, so one of the two is on after a welcome. The frame still goes to
                // the inbox, because the client takes its own id from it.
                if (f.kind == F::kWelcome) {
                    bool lockstep = !f.payload.empty() && f.payload[0] == 1;
                    SetLockstep(lockstep);
                    SetPaced(!lockstep);
                }
                m_Inbox.push_back(std::move(f));
            }
        }
        // Erased once after the loop, so several frames in one read do not each shift the buffer.
        m_Stream.erase(m_Stream.begin(), m_Stream.begin() + static_cast<std::ptrdiff_t>(at));
    }

    // One finished frame: report it; then wait for the tick of the next.
    void ReportFrame()
    {
        if (m_Socket < 0 || m_Lost) return;
        GasWireFrame report;
        report.kind = F::kFrame;
        PutGasU32(report.payload, m_Frame);
        // Remembers whether the report went out; AwaitTick does not wait for a tick when this
        // frame was not reported.
        m_Reported = Send(report);
    }

    // Blocks until the relay's tick passes the reported frame, then moves to the next. After the
    // report of frame 0 it waits for tick 1, and m_Frame becomes 1. A tick that is already further
    // ahead ends the wait at once.
    void AwaitTick()
    {
        if (!m_Reported) return;
        m_Reported = false;
        std::uint32_t deadline = NowMs() + static_cast<std::uint32_t>(ms_LockstepTimeoutMs);
        while (!m_Lost && m_Tick < m_Frame + 1) {
            // The signed difference turns zero or negative at the deadline, even across a clock
            // wrap.
            std::int32_t left = static_cast<std::int32_t>(deadline - NowMs());
            if (left <= 0) {
                m_Lost = true;  // the relay or a member stopped answering
                break;
            }
            // Waits no longer than the time left. The bytes that arrive may be part of a frame or
            // another kind of frame, so the loop checks the tick again after each Pump.
            LoopbackNet::WaitReadable(m_Socket, left);
            Pump();
        }
        ++m_Frame;
    }

    // Adds or removes this link once; a repeated call with the same value changes nothing. The
    // counters restart just on entry, so a second welcome during lockstep does not reset a running
    // count.
    void SetLockstep(bool on)
    {
        std::lock_guard<std::mutex> lock(ms_Mutex);
        auto it = std::find(ms_Lockstep.begin(), ms_Lockstep.end(), this);
        if (on && it == ms_Lockstep.end()) {
            ms_Lockstep.push_back(this);
            m_Frame = 0;
            m_Tick = 0;
            kvoAddVBlankStepHook(&StepAll);
        } else if (!on && it != ms_Lockstep.end()) {
            ms_Lockstep.erase(it);
            // The hook serves all links in the list, so it goes when the last one leaves.
            if (ms_Lockstep.empty()) kvoRemoveVBlankStepHook(&StepAll);
        }
    }

    static void StepAll()
    {
        // Works on a copy taken under the lock. The calls below run without it, because their Pump
        // can reach SetLockstep or SetPaced, which take the same non-recursive mutex and would
        // deadlock.
        std::vector<GasRelayLink*> links;
        {
            std::lock_guard<std::mutex> lock(ms_Mutex);
            links = ms_Lockstep;
        }
        // Every link reports before any waits: consoles of one process
        // (tests) wait for each other's reports.
        for (GasRelayLink* l : links) l->ReportFrame();
        for (GasRelayLink* l : links) l->AwaitTick();
    }

    // Without lockstep a stepped blank of a connected console keeps to
    // 50 a second of wall time, so the relay's delays and the time-outs
    // mean what they say.
    void SetPaced(bool on)
    {
        // Shares its mutex with the lockstep list and follows the same rule: the hook stays until
        // the list is empty.
        std::lock_guard<std::mutex> lock(ms_Mutex);
        auto it = std::find(ms_Paced.begin(), ms_Paced.end(), this);
        if (on && it == ms_Paced.end()) {
            ms_Paced.push_back(this);
            kvoAddVBlankStepHook(&Pace);
        } else if (!on && it != ms_Paced.end()) {
            ms_Paced.erase(it);
            if (ms_Paced.empty()) kvoRemoveVBlankStepHook(&Pace);
        }
    }

    static void Pace()
    {
        // Shared by all paced links, since the hook runs per blank and not per link. Zero means
        // that no blank has been timed yet.
        static std::uint32_t s_Last = 0;
        std::uint32_t now = NowMs();
        // With the last blank at 1000 and now 1012, 8 ms remain and 8000 is passed to the delay.
        // At 1035 the result is -15 and there is no sleep.
        std::int32_t wait = 20 - static_cast<std::int32_t>(now - s_Last);
        if (s_Last != 0 && wait > 0 && wait <= 20) kvoDelayThread(static_cast<unsigned>(wait) * 1000u);
        // Read again after the sleep, so the next interval starts here and a late blank is not
        // made up for by shorter ones.
        s_Last = NowMs();
    }

public:
    // One value for all relay links, read at the start of each wait, so a change takes effect from
    // the next frame on.
    static inline int ms_LockstepTimeoutMs = kGasLockstepTimeoutMs;

private:

    // Guards the two lists below, not the links they point to.
    static inline std::mutex ms_Mutex;
    static inline std::vector<GasRelayLink*> ms_Lockstep;
    static inline std::vector<GasRelayLink*> ms_Paced;

    // Negative while no connection is open.
    int m_Socket = -1;
    bool m_Lost = false;
    // Bytes received but not yet parsed, possibly ending in part of a frame.
    std::vector<std::uint8_t> m_Stream;
    std::vector<std::uint8_t> m_Out;
    // Frames meant for the client, kept until Receive collects them. Ticks and pongs do not get
    // here.
    std::vector<GasWireFrame> m_Inbox;
    // The frame being reported in lockstep; m_Tick holds the latest tick received from the relay.
    std::uint32_t m_Frame = 0;
    std::uint32_t m_Tick = 0;
    bool m_Reported = false;
    // Negative until the first pong has been read.
    int m_LatencyMs = -1;
};

// The in-memory hub's link: frames go straight into the hub's session.
class GasHubLink final : public GasLink {
public:
    // The hub is not owned by the link.
    explicit GasHubLink(GasHub* hub) : m_Hub(hub) {}
    ~GasHubLink() override { Close(); }

    int Open(std::uint16_t port, const std::string& password, int) override
    {
        Close();
        m_Port = port;
        m_Password = password;
        m_Lost = false;
        // The hub puts the welcome or refusal into m_Inbox during this call, so the outcome
        // reaches the client through Receive, as with the relay. A refused join leaves m_Id at 0.
        m_Id = m_Hub->Join(port, password, this);
        return GASWAITING;
    }

    bool Send(const GasWireFrame& frame) override
    {
        GasSession* s = m_Id > 0 && !m_Lost ? m_Hub->FindSession(m_Port, m_Password) : nullptr;
        if (!s) return false;
        // Just data and leave frames have an effect here; other kinds are accepted and dropped, as
        // there is no server to answer them.
        if (frame.kind == F::kData) s->Route(m_Id, frame.peer, frame.reliable != 0, frame.payload.data(), frame.payload.size());
        if (frame.kind == F::kLeave) Close();
        return true;
    }

    bool Receive(std::vector<GasWireFrame>& in) override
    {
        for (GasWireFrame& f : m_Inbox) in.push_back(std::move(f));
        m_Inbox.clear();
        return !m_Lost;
    }

    void Close() override
    {
        // The id is cleared after leaving, so closing twice leaves the session once.
        if (m_Id > 0) m_Hub->Leave(m_Port, m_Password, m_Id);
        m_Id = 0;
    }

    int Latency(int* ms) override
    {
        if (m_Id <= 0) return GASNOTCONNECTED;
        *ms = m_Hub->LatencyOf(m_Port, m_Password, m_Id);
        return GASOK;
    }

    // The hub's side.
    void Deliver(const GasWireFrame& f) { m_Inbox.push_back(f); }
    void Refuse()
    {
        GasWireFrame f;
        f.kind = F::kRefused;
        m_Inbox.push_back(f);
    }
    // Clearing the id matters as much as the flag: the hub frees the member's slot, and a later
    // Close with the old id could remove a newer member that was given the same one.
    void Cut()
    {
        m_Lost = true;
        m_Id = 0;
    }
    void Welcome(int id)
    {
        GasWireFrame f;
        f.kind = F::kWelcome;
        f.peer = static_cast<std::uint8_t>(id);
        m_Inbox.push_back(f);
    }

private:
    GasHub* m_Hub;
    std::uint16_t m_Port = 0;
    std::string m_Password;
    int m_Id = 0;
    bool m_Lost = false;
    std::vector<GasWireFrame> m_Inbox;
};

// ----------------------------------------------------------------- the hub

GasHub::~GasHub()
{
    // Links can outlive the hub. Cut clears their id, after which Send, Latency and Close no
    // longer touch the hub pointer.
    for (auto& [key, e] : m_Sessions)
        for (GasHubLink* l : e.links)
            if (l) l->Cut();
}

void GasHub::Step()
{
    for (auto& [key, e] : m_Sessions) e.session->Advance();
}

GasSession* GasHub::FindSession(std::uint16_t port, const std::string& password)
{
    auto it = m_Sessions.find(Key{port, password});
    return it == m_Sessions.end() ? nullptr : it->second.session.get();
}

int GasHub::Join(std::uint16_t port, const std::string& password, GasHubLink* link)
{
    // Creates the entry on the first join. Map elements keep their address when others are added,
    // so the pointer captured by the session's callback stays valid while the entry exists.
    Entry& e = m_Sessions[Key{port, password}];
    if (!e.session) {
        Entry* entry = &e;
        // Turns a session's member number into the link that receives the frame; a slot without a
        // link drops it. The seed comes from the hub's seed and the port, so equal runs repeat
        // their losses.
        e.session = std::make_unique<GasSession>(
            [entry](int member, const GasWireFrame& f) {
                if (GasHubLink* l = entry->links[member]) l->Deliver(f);
            },
            m_Seed + port);
    }
    int id = e.session->Join();
    if (id == 0) {
        link->Refuse();
        return 0;
    }
    // Has to be set before SendSystem, whose frame finds the link through this slot. The welcome
    // goes first, so the client is connected before it reads the broadcast id.
    e.links[id] = link;
    link->Welcome(id);
    e.session->SendSystem(id, GAS_SYS_BROADCASTID, GasSession::kBroadcastId);
    return id;
}

void GasHub::Leave(std::uint16_t port, const std::string& password, int member)
{
    auto it = m_Sessions.find(Key{port, password});
    if (it == m_Sessions.end() || member < 1 || member > GasSession::kMaxMembers) return;
    // The session sends its notices to the remaining members during this call, through their own
    // slots.
    it->second.session->Leave(member);
    it->second.links[member] = nullptr;
}

void GasHub::Cut(std::uint16_t port, const std::string& password, int member)
{
    auto it = m_Sessions.find(Key{port, password});
    if (it == m_Sessions.end() || member < 1 || member > GasSession::kMaxMembers) return;
    // The link is cut while its pointer is still in the slot; Leave clears it.
    if (GasHubLink* l = it->second.links[member]) l->Cut();
    Leave(port, password, member);
}

int GasHub::LatencyOf(std::uint16_t port, const std::string& password, int)
{
    GasSession* s = FindSession(port, password);
    // A delay of 3 frames reads as 60 ms; an unknown session reads as 0.
    return s ? s->GetDelay() * 20 : 0;
}

// ---------------------------------------------------------------- the kit

struct GasClientObject {
    std::unique_ptr<GasLink> link;
    // A lost client may reconnect with the stored port and password. One that left, or that has
    // not yet joined, needs gasConnect.
    enum class State { kIdle, kJoining, kConnected, kLost, kLeft } state = State::kIdle;
    int ownId = 0;
    std::uint16_t port = 0;
    std::string password;
    // Set when a join or connection fails, and cleared by the gasService call that reports it, so
    // each failure is told once.
    bool failedToReport = false;
    std::deque<GasSystemMessage> system;
    struct Message {
        int sender;
        std::vector<std::uint8_t> bytes;
    };
    std::deque<Message> messages;
    std::uint32_t nextSequence = 0;
    // Live counters since the last reset, and the records of the last update.
    std::uint32_t sent = 0, received = 0, lost = 0;
    // Index 0 is outgoing, 1 incoming. These are snapshots and change in gasUpdateStatistics, not
    // with each message.
    GasTrafficRecord records[2] = {};

    void Pump()
    {
        if (!link || state == State::kIdle || state == State::kLeft) return;
        std::vector<GasWireFrame> in;
        bool alive = link->Receive(in);
        // Frames are taken before the loss is judged, so messages that arrived ahead of it are
        // kept. A refusal among them has already set kLost, and the test below then leaves the
        // state alone.
        for (GasWireFrame& f : in) Take(f);
        if (!alive && (state == State::kJoining || state == State::kConnected)) {
            state = State::kLost;
            failedToReport = true;
        }
    }

    void Take(GasWireFrame& f)
    {
        std::uint32_t word = 0;
        switch (f.kind) {
        case F::kWelcome:
            ownId = f.peer;
            state = State::kConnected;
            nextSequence = 0;  // the relay numbers a member's messages from its join
            break;
        case F::kRefused:
            state = State::kLost;
            failedToReport = true;
            break;
        case F::kSystem:
            // One byte of kind and four of value; a shorter payload is ignored.
            if (f.payload.size() >= 5 && GetGasU32(f.payload, 1, &word))
                system.push_back(GasSystemMessage{GASOK, f.payload[0], static_cast<int>(word)});
            break;
        case F::kData:
            if (!GetGasU32(f.payload, 0, &word)) break;
            // Sequence numbers show the messages the relay lost on the way.
            if (word > nextSequence) lost += word - nextSequence;
            // If 3 is expected and 5 arrives, two messages count as lost and 6 is expected next.
            nextSequence = word + 1;
            ++received;
            messages.push_back(Message{f.peer, std::vector<std::uint8_t>(f.payload.begin() + F::kDataSequenceBytes,
                                                                         f.payload.end())});
            break;
        default:
            break;
        }
    }
};

namespace {

// Guards the set of payload blocks handed out and not yet released, which all clients share.
std::mutex s_PayloadMutex;
std::set<std::uint8_t*> s_Payloads;

bool RefusedText(const char* text)
{
    return text == nullptr || text[0] == '\0' || std::strcmp(text, "INVALID_PASSWORD_ENTERED") == 0 ||
           std::strcmp(text, "INVALID_SESSION_NAME_ENTERED") == 0;
}

}  // namespace

GasClientObject* gasCreateClient()
{
    auto* gas = new GasClientObject;
    gas->link = std::make_unique<GasRelayLink>();
    return gas;
}

GasClientObject* gasCreateHubClient(GasHub* hub)
{
    auto* gas = new GasClientObject;
    gas->link = std::make_unique<GasHubLink>(hub);
    return gas;
}

// Destroying the link closes it, so a connected client also leaves its session. Payloads already
// handed out stay valid and still need releasing.
void gasDestroyClient(GasClientObject* gas) { delete gas; }

int gasConnect(GasClientObject* gas, const char* address, std::uint16_t port, const char* password,
               std::uint16_t, int timeoutMs)
{
    if (!gas) return GASREFUSED;
    if (gas->state == GasClientObject::State::kConnected || gas->state == GasClientObject::State::kJoining)
        return GASALREADYDONE;
    // The null check in RefusedText runs before strlen. A password of 64 characters passes, one of
    // 65 is refused.
    if (!LoopbackNet::IsLoopbackAddress(address) || RefusedText(password) || std::strlen(password) > 64)
        return GASREFUSED;
    // Kept for gasReconnect, which takes no address or password of its own.
    gas->port = port;
    gas->password = password;
    int r = gas->link->Open(port, gas->password, timeoutMs);
    // On failure the state stays as it was, so the caller may simply connect again.
    if (r != GASWAITING) return r;
    gas->state = GasClientObject::State::kJoining;
    return GASWAITING;
}

// Also moves the connection along: polling this call is enough to notice the welcome or a loss.
int gasStatus(GasClientObject* gas, int* clientId)
{
    if (!gas) return GASNOTCONNECTED;
    gas->Pump();
    if (gas->state == GasClientObject::State::kConnected) {
        if (clientId) *clientId = gas->ownId;
        return GASOK;
    }
    return gas->state == GasClientObject::State::kJoining ? GASWAITING : GASNOTCONNECTED;
}

int gasDisconnect(GasClientObject* gas)
{
    if (!gas || gas->state != GasClientObject::State::kConnected) return GASNOTCONNECTED;
    gas->link->Close();
    // Pump stops for a client that left, but messages queued before can still be read.
    gas->state = GasClientObject::State::kLeft;
    return GASWAITING;
}

// Blocks until joined, refused or out of time, unlike gasConnect. A client still joining starts
// over with a new connection.
int gasReconnect(GasClientObject* gas, int timeoutMs)
{
    if (!gas || gas->state == GasClientObject::State::kIdle || gas->state == GasClientObject::State::kLeft)
        return GASNOTCONNECTED;
    if (gas->state == GasClientObject::State::kConnected) return GASOK;
    if (gas->link->Open(gas->port, gas->password, timeoutMs) != GASWAITING) return GASCONNECTIONFAILED;
    gas->state = GasClientObject::State::kJoining;
    // Counted from after Open, so time spent connecting comes on top of it.
    std::uint32_t deadline = NowMs() + static_cast<std::uint32_t>(std::max(timeoutMs, 0));
    for (;;) {
        // Runs at least once even with a timeout of 0, which is enough for the hub, whose welcome
        // is already waiting.
        gas->Pump();
        if (gas->state == GasClientObject::State::kConnected) return GASOK;
        if (gas->state != GasClientObject::State::kJoining || static_cast<std::int32_t>(deadline - NowMs()) <= 0)
            break;
        kvoDelayThread(1000);
    }
    gas->state = GasClientObject::State::kLost;
    // The return value reports this failure, so gasService does not report it again.
    gas->failedToReport = false;
    return GASCONNECTIONFAILED;
}

// Names the most urgent event without consuming a message: first a failure, then system messages,
// then client messages. The same code comes back until the matching read call empties its queue.
int gasService(GasClientObject* gas, int, int)
{
    if (!gas) return GASNOTCONNECTED;
    gas->Pump();
    if (gas->failedToReport) {
        gas->failedToReport = false;
        return GASCONNECTIONFAILED;
    }
    if (!gas->system.empty()) return GASMESSAGE;
    if (!gas->messages.empty()) return GASCLIENTMESSAGE;
    return GASNOACTIVITY;
}

int gasReadSystemMessage(GasClientObject* gas, GasSystemMessage* message)
{
    if (!gas || !message) return GASNOTCONNECTED;
    // An empty queue is not an error: the result is still GASOK and the kind says there is no
    // more.
    if (gas->system.empty()) {
        *message = GasSystemMessage{GASOK, GAS_SYS_NOMORE, 0};
    } else {
        *message = gas->system.front();
        gas->system.pop_front();
    }
    return GASOK;
}

int gasReadObject(GasClientObject* gas, GasPayload* payload)
{
    if (!gas || !payload) return GASNOTCONNECTED;
    *payload = GasPayload{nullptr, 0};
    return GASEND;  // the relay hands out no objects
}

int gasReadClientMessage(GasClientObject* gas, int* sender, GasPayload* payload)
{
    if (!gas || !payload) return GASNOTCONNECTED;
    *payload = GasPayload{nullptr, 0};
    // Reads the link just when the queue has run dry, so queued messages are handed out first and
    // in order.
    if (gas->messages.empty()) gas->Pump();
    if (gas->messages.empty()) return GASEND;
    GasClientObject::Message m = std::move(gas->messages.front());
    gas->messages.pop_front();
    // An empty message still gets a block, so its data is not null and it is released like the
    // others.
    auto* copy = new std::uint8_t[m.bytes.empty() ? 1 : m.bytes.size()];
    std::copy(m.bytes.begin(), m.bytes.end(), copy);
    {
        std::lock_guard<std::mutex> lock(s_PayloadMutex);
        s_Payloads.insert(copy);
    }
    *payload = GasPayload{copy, static_cast<int>(m.bytes.size())};
    if (sender) *sender = m.sender;
    return GASOK;
}

int gasReleasePayload(GasPayload* payload)
{
    if (!payload || !payload->data) return GASOK;
    {
        std::lock_guard<std::mutex> lock(s_PayloadMutex);
        // Erasing from the set proves that the block is still out. A foreign pointer, or a copy of
        // a payload already released, is not found and is not deleted.
        if (s_Payloads.erase(payload->data) == 0) return GASBADPAYLOAD;
    }
    delete[] payload->data;
    *payload = GasPayload{nullptr, 0};
    return GASOK;
}

int gasSendToClient(GasClientObject* gas, int clientId, GasPayload payload, int reliable)
{
    if (!gas || gas->state != GasClientObject::State::kConnected) return GASNOTCONNECTED;
    // The limit leaves room for the sequence number put in front of the message on its way to the
    // receiver.
    if (payload.size < 0 || (payload.size > 0 && !payload.data) ||
        payload.size > static_cast<int>(F::kMaxPayload - F::kDataSequenceBytes))
        return GASTOOLARGE;
    if (clientId < 1 || clientId > 127) return GASNOTCONNECTED;
    GasWireFrame f;
    f.kind = F::kData;
    f.peer = static_cast<std::uint8_t>(clientId);
    f.reliable = reliable ? 1 : 0;
    f.payload.assign(payload.data, payload.data + payload.size);
    if (!gas->link->Send(f)) {
        // Lets the client notice a lost link at once instead of at its next service call.
        gas->Pump();
        return GASNOTCONNECTED;
    }
    // Counts calls, so a broadcast adds one however many members receive it.
    ++gas->sent;
    return GASOK;
}

int gasLatency(GasClientObject* gas, int* milliseconds)
{
    if (!gas || gas->state != GasClientObject::State::kConnected || !milliseconds) return GASNOTCONNECTED;
    return gas->link->Latency(milliseconds);
}

int gasResetStatistics(GasClientObject* gas, int)
{
    if (!gas) return GASNOTCONNECTED;
    // The records keep their old values until the next gasUpdateStatistics.
    gas->sent = gas->received = gas->lost = 0;
    return GASOK;
}

int gasUpdateStatistics(GasClientObject* gas)
{
    if (!gas) return GASNOTCONNECTED;
    gas->records[0] = GasTrafficRecord{};
    gas->records[0].words[8] = gas->sent;
    gas->records[1] = GasTrafficRecord{};
    // Lost messages count as packets too: 97 received and 3 lost give 100 in word 8 and 3 in word
    // 10.
    gas->records[1].words[8] = gas->received + gas->lost;
    gas->records[1].words[10] = gas->lost;
    return GASOK;
}

void gasSetLockstepTimeout(int milliseconds)
{
    GasRelayLink::ms_LockstepTimeoutMs = milliseconds > 0 ? milliseconds : kGasLockstepTimeoutMs;
}

int gasTrafficStatistics(GasClientObject* gas, int direction, GasTrafficRecord* record)
{
    if (!gas || !record || direction < 0 || direction > 1) return GASNOTCONNECTED;
    *record = gas->records[direction];
    return GASOK;
}
