// gasd: the relay server of the network kit stand-in. Consoles (the game,
// tools/nettool) connect over loopback TCP, join a session by its password
// and have their messages passed to one member or to every other member.
//
//   gasd [--bind 127.0.0.1] [--port N] [--control N] [--ports-file FILE]
//        [--members N] [--lockstep] [--loss PCT] [--delay FRAMES]
//        [--max-seconds N] [--exit-when-empty] [--write-corpus DIR]
//
// Port 0 (the default) takes any free port; --ports-file gets "PORT CONTROL"
// once both listen. Only 127.0.0.1 is served. In lockstep every member
// reports each finished frame and waits for the tick of the next, which is
// given once every member has reported and the frame's messages (after the
// delay) are delivered; ticks start once --members members are in.
// The control port takes one line per command: list, loss PCT, delay N,
// cut ID, hostile KIND FROM TO [TICK] (KIND badcrc, short, oversized,
// badrecord, wrongslot, badlength: a forged message after the next real one
// from FROM to TO from tick TICK on; FROM 99 is a stranger, whose message
// comes at tick TICK), quit. wrongslot is a pad message for slots 31 and 0,
// badlength a message whose length runs past its packet.
#include "Network/BitStream.h"
#include "common/HelpOption.h"
#include "platform/net/LoopbackSocket.h"
#include "platform/netkit/GasFrames.h"
#include "platform/netkit/GasSession.h"
#include "tools/common/DataFormats.h"

#include <poll.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace F = DataFormat::GasFrame;

namespace {

// A single-threaded relay in one poll loop: `main` fills the options, then either writes the
// corpus seeds or hands over to `Relay::Run`. `Member` cuts a console's bytes into frames and
// `Control` cuts a command connection's into lines. Joins, data and frame reports go to the
// session's `GasSession`, whose output comes back through the callback to `Send`. In lockstep
// `GrantTicks` advances the routing when reports arrive or a member leaves; otherwise a 20 ms
// timer in `Run` does. Handlers don't close sockets themselves: they set `closing`, and `Run` does
// the leaving, closing and erasing in one place. The packet builders serve both the forged
// messages and the seeds.
struct Options {
    std::string bind = LoopbackNet::kLoopbackAddress;
    int port = 0;
    int control = 0;
    std::string portsFile;
    int members = 1;
    bool lockstep = false;
    int loss = 0;
    int delay = 0;
    int maxSeconds = 600;
    bool exitWhenEmpty = false;
    std::string corpus;
};

// The transport's checksum: zlib's CRC-32, complemented.
std::uint32_t TransportCrc(const std::uint8_t* data, std::size_t n)
{
    // zlib's CRC of no bytes is 0, whose complement is 0xFFFFFFFF, so the short cut gives the same
    // value without handing zlib the pointer of an empty vector, which may be null.
    return n == 0 ? 0xFFFFFFFFu : ~static_cast<std::uint32_t>(crc32_z(0L, data, n));
}

// A transport message: 2 zero bytes, the CRC of the records, the records.
std::vector<std::uint8_t> Message(const std::vector<std::uint8_t>& records)
{
    std::vector<std::uint8_t> m(6, 0);
    std::uint32_t crc = TransportCrc(records.data(), records.size());
    // Lowest byte first, into bytes 2 to 5: a CRC of 0x11223344 is stored as 44 33 22 11. Bytes 0
    // and 1 keep the zeros of the fill.
    for (int i = 0; i < 4; ++i) m[2 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    m.insert(m.end(), records.begin(), records.end());
    return m;
}

// A record is its id, the packet's size as 16 bits with the low byte first, then the packet. Seven
// bytes under id 102 give 102, 7, 0 and the seven, ten in all. The size must fit 16 bits; higher
// bits would be dropped.
std::vector<std::uint8_t> PacketRecord(std::uint8_t id, const std::vector<std::uint8_t>& packet)
{
    std::vector<std::uint8_t> r{id, static_cast<std::uint8_t>(packet.size() & 0xFF),
                                static_cast<std::uint8_t>(packet.size() >> 8)};
    r.insert(r.end(), packet.begin(), packet.end());
    return r;
}

enum class Hostile { kBadCrc, kShort, kOversized, kBadRecord, kWrongSlot, kBadLength };

// A sender id no console of a session has.
constexpr int kStranger = 99;

// A message packet as the game writes one: the header (frame 25 bits, cycles
// 23, type 5, body length 11) at a byte boundary, then the body.
std::vector<std::uint8_t> GamePacket(int type, const std::vector<std::uint8_t>& body, int statedLength)
{
    // 25 + 23 + 5 + 11 bits make 64, so the header fills exactly 8 bytes and the body starts at
    // byte 8.
    std::vector<std::uint8_t> packet(8 + body.size());
    BitStream w(packet.data(), static_cast<int>(packet.size()));
    w.WriteBits(0, 25);
    w.WriteBits(0, 23);
    w.WriteBits(static_cast<std::uint64_t>(type), 5);
    // The stated length is a parameter of its own, apart from the body's size, so that a caller
    // can make the two disagree. The field's 11 bits hold up to 2047.
    w.WriteBits(static_cast<std::uint64_t>(statedLength), 11);
    w.WriteBytes(body.data(), static_cast<int>(body.size()));
    return packet;
}

// A pad message (type 1) whose records name these game slots.
std::vector<std::uint8_t> PadBody(const std::vector<int>& slots)
{
    // Two leading bytes (count and latency code) and 14 for each slot: slots 31 and 0 give 2 + 28
    // = 30 bytes.
    std::vector<std::uint8_t> body(2 + 14 * slots.size());
    BitStream w(body.data(), static_cast<int>(body.size()));
    w.WriteBits(slots.size(), 8);
    w.WriteBits(1, 8);  // the latency code
    for (int slot : slots) {
        // Two halves of seven bytes, both carrying the slot in their third byte and differing in
        // the first. The mask keeps five bits, so 31 is the highest slot that can be named.
        std::uint8_t pair[14] = {0x40, 0, static_cast<std::uint8_t>(slot & 0x1F), 128, 128, 128, 128,
                                 0,    0, static_cast<std::uint8_t>(slot & 0x1F), 128, 128, 128, 128};
        w.WriteBytes(pair, 14);
    }
    return body;
}

bool ParseHostile(const char* text, Hostile* out)
{
    static const std::pair<const char*, Hostile> kinds[] = {
        {"badcrc", Hostile::kBadCrc},       {"short", Hostile::kShort},         {"oversized", Hostile::kOversized},
        {"badrecord", Hostile::kBadRecord}, {"wrongslot", Hostile::kWrongSlot}, {"badlength", Hostile::kBadLength}};
    // The match is exact, case included. On an unknown word `*out` is left as it was, so the
    // caller must test the result before using it.
    for (const auto& [name, kind] : kinds)
        if (std::strcmp(text, name) == 0) return *out = kind, true;
    return false;
}

// Only `kBadCrc` looks at the real message; the other kinds are built from nothing. That is why a
// stranger's message, which has no real one to follow, can be forged from an empty vector.
std::vector<std::uint8_t> Forge(Hostile kind, const std::vector<std::uint8_t>& real)
{
    switch (kind) {
    case Hostile::kBadCrc: {
        // Fewer than 6 bytes cannot hold the two zero bytes and the CRC, so a small message with
        // one empty record 102 takes the place of the real one.
        std::vector<std::uint8_t> m = real.size() >= 6 ? real : Message({102, 0, 0});
        // Inverts the lowest CRC byte and leaves the records alone, so a message whose checksum
        // was right now fails on the checksum and nothing else.
        m[2] ^= 0xFF;
        return m;
    }
    case Hostile::kShort:
        // Five bytes, one less than the 6 that come before the records.
        return {0, 0, 1, 2, 3};
    case Hostile::kOversized: {
        // The filler is the total less the 6 bytes of `Message` and the 3 of the record header:
        // 1292 bytes, which make a finished message of 1301.
        std::vector<std::uint8_t> packet(1301 - 6 - 3, 0x55);
        return Message(PacketRecord(101, packet));
    }
    case Hostile::kBadRecord: {
        // A complete empty record 102, then an id 103 followed by one byte where `PacketRecord`
        // writes two for the size. The CRC is taken over these bytes too, so the checksum matches
        // and the record itself is what is wrong.
        std::vector<std::uint8_t> records = PacketRecord(102, {});
        records.push_back(103);
        records.push_back(0);
        return Message(records);
    }
    case Hostile::kWrongSlot: {
        // The length stated is the true 30 bytes, so the slots are the only odd thing about this
        // packet.
        const std::vector<std::uint8_t> body = PadBody({31, 0});
        return Message(PacketRecord(101, GamePacket(1, body, static_cast<int>(body.size()))));
    }
    case Hostile::kBadLength: {
        // One slot makes a body of 16 bytes, while the game header claims 2000. The record around
        // it still states the packet's true size of 24, so the mismatch shows only once the game
        // header is read.
        const std::vector<std::uint8_t> body = PadBody({4});
        return Message(PacketRecord(101, GamePacket(1, body, 2000)));
    }
    }
    return {};
}

// One accepted socket, of a console or of the control port. `stream` keeps the bytes that don't
// yet make a whole frame or line. `member` is 0 until a join succeeds, and `session` is the key
// into the relay's sessions from then on. `closing` is a request that `Run` carries out at the end
// of its pass.
struct Connection {
    int socket = -1;
    std::vector<std::uint8_t> stream;
    std::string session;
    int member = 0;
    bool control = false;
    bool closing = false;
};

// The arrays are indexed by member number, which starts at 1, hence the extra element. The
// `members` pointers own nothing: `Run` owns the connections, and `Leave` must clear a pointer
// before its connection is erased.
struct Session {
    std::unique_ptr<GasSession> routing;
    Connection* members[F::kMaxMembers + 1] = {};
    bool started = false;      // lockstep: ticks run (and the broadcast id is known)
    std::uint32_t granted = 0; // the last tick given
    // The tick at which the member joined. Members count frames from their own join, while
    // `granted` and `reported` use the session's count; the base converts between them. A member
    // who joins at tick 40 has base 40: its report 0 is stored as 40, and tick 41 is sent to it as
    // 1.
    std::uint32_t base[F::kMaxMembers + 1] = {};
    // The last frame the member finished, in the session's count. It is signed and 64 bits wide so
    // that -1 can mean no report yet and adding the base cannot wrap.
    long long reported[F::kMaxMembers + 1] = {};
};

// A forged message waiting for the next real one from one member to another.
struct Armed {
    Hostile kind;
    int from;
    int to;
    // The lowest granted tick at which the entry may fire; 0 sets no limit. Outside lockstep
    // `granted` stays 0, so there only entries with 0 can match.
    std::uint32_t tick = 0;
};

class Relay {
public:
    explicit Relay(const Options& o) : m_Options(o) {}

    int Run();

private:
    void Send(Connection* c, const GasWireFrame& f)
    {
        // The routing may address a member number with no connection behind it, so a null target
        // is simply dropped, as is anything for a connection about to close.
        if (!c || c->closing) return;
        std::vector<std::uint8_t> bytes;
        AppendGasFrame(bytes, f);
        // A failed send sets the flag and goes no further, because callers may be in the middle of
        // a loop over members or inside the routing; dropping the member here would change what
        // they are walking.
        if (!LoopbackNet::SendAll(c->socket, bytes.data(), bytes.size())) c->closing = true;
    }

    // Finds the session of a password, making it on first use. A new session takes the loss and
    // delay in force now, which control commands may have changed since the start.
    Session& SessionOf(const std::string& password)
    {
        Session& s = m_Sessions[password];
        if (!s.routing) {
            // Both callbacks keep this pointer. It stays valid because a `std::map` does not move
            // its elements and no session is ever erased from it.
            Session* sp = &s;
            s.routing = std::make_unique<GasSession>(
                [this, sp](int member, const GasWireFrame& f) { Send(sp->members[member], f); }, 0x5eed);
            s.routing->SetLoss(m_Loss);
            s.routing->SetDelay(RoutingDelay());
            s.routing->SetDelivered([this, sp](int from, int to, const std::vector<std::uint8_t>& message) {
                // At most one armed entry fires for a delivered message, the earliest armed that
                // fits. The list belongs to the relay and not to a session, so whichever session
                // first delivers a matching pair uses the entry up.
                for (std::size_t i = 0; i < m_Hostile.size(); ++i) {
                    // A copy, since the erase below destroys the element. The entry goes before
                    // the forged message is delivered, so it cannot fire a second time.
                    Armed a = m_Hostile[i];
                    if (a.from != from || a.to != to || sp->granted < a.tick) continue;
                    m_Hostile.erase(m_Hostile.begin() + static_cast<std::ptrdiff_t>(i));
                    sp->routing->DeliverForged(from, to, Forge(a.kind, message));
                    std::printf("gasd: forged a message from %d to %d\n", from, to);
                    break;
                }
            });
        }
        return s;
    }

    void Join(Connection* c, const GasWireFrame& f)
    {
        std::string password(f.payload.begin(), f.payload.end());
        // A second join on the same connection is refused like a bad password, and the connection
        // then ends, which also takes out the member it already had.
        if (c->member != 0 || password.empty() || password.size() > 64) {
            GasWireFrame no;
            no.kind = F::kRefused;
            // The refusal has to go out before `closing` is set, since `Send` drops whatever is
            // meant for a closing connection.
            Send(c, no);
            c->closing = true;
            return;
        }
        Session& s = SessionOf(password);
        int id = s.routing->Join();
        if (id == 0) {
            GasWireFrame no;
            no.kind = F::kRefused;
            Send(c, no);
            c->closing = true;
            return;
        }
        c->session = password;
        c->member = id;
        s.members[id] = c;
        s.base[id] = s.granted;
        // Holds the session's ticks back until the newcomer has reported its first frame.
        s.reported[id] = -1;
        ++m_EverJoined;
        std::printf("gasd: member %d joined (members %d)\n", id, s.routing->MemberCount());
        GasWireFrame welcome;
        welcome.kind = F::kWelcome;
        welcome.peer = static_cast<std::uint8_t>(id);
        welcome.payload.push_back(m_Options.lockstep ? 1 : 0);
        // The welcome goes out ahead of the broadcast id, so the console knows its member number
        // and the mode first.
        Send(c, welcome);
        if (!m_Options.lockstep) {
            s.routing->SendSystem(id, 75, F::kBroadcastId);
        } else if (s.started) {
            // A latecomer to running ticks gets the broadcast id alone; the others had theirs when
            // the ticks started.
            s.routing->SendSystem(id, 75, F::kBroadcastId);
        } else if (s.routing->MemberCount() >= m_Options.members) {
            s.started = true;
            std::printf("gasd: %d members in, ticks start\n", s.routing->MemberCount());
            // Earlier members have had only their welcome so far, so the id goes to all member
            // numbers and not just to the one who completed the group. With `--members 2` the
            // first console waits here for the second.
            for (int m = 1; m <= F::kMaxMembers; ++m) s.routing->SendSystem(m, 75, F::kBroadcastId);
        }
    }

    // Does nothing for a connection that never joined, so `Run` can call it for whatever it
    // closes.
    void Leave(Connection* c)
    {
        if (c->member == 0) return;
        auto it = m_Sessions.find(c->session);
        if (it != m_Sessions.end()) {
            Session& s = it->second;
            s.routing->Leave(c->member);
            s.members[c->member] = nullptr;
            std::printf("gasd: member %d left (members %d)\n", c->member, s.routing->MemberCount());
            // The one who left may be the one the others waited for. At tick 10, with member 1
            // having reported 10 and member 2 only 9, the departure of member 2 lets tick 11 go
            // out at once.
            GrantTicks(s);
        }
        c->member = 0;
    }

    // Gives every tick that all members' reports allow.
    void GrantTicks(Session& s)
    {
        if (!m_Options.lockstep || !s.started) return;
        for (;;) {
            bool any = false;
            for (int m = 1; m <= F::kMaxMembers; ++m) {
                if (!s.members[m]) continue;
                any = true;
                // A tick needs a report of the last one from every member present: after tick 10,
                // a single member still at 9 stops the grant.
                if (s.reported[m] < static_cast<long long>(s.granted)) return;
            }
            // Without members nothing would hold the loop back and it would grant ticks forever.
            if (!any) return;
            ++s.granted;
            // The routing advances before the ticks are sent, so the messages it hands out now are
            // on each member's connection ahead of the tick that lets it go on.
            s.routing->Advance();
            // A stranger's message comes at its tick.
            for (std::size_t i = 0; i < m_Hostile.size();) {
                const Armed a = m_Hostile[i];
                if (a.from != kStranger || s.granted < a.tick) {
                    ++i;
                    continue;
                }
                // `i` stays put after the erase, because the next entry has moved into this place.
                m_Hostile.erase(m_Hostile.begin() + static_cast<std::ptrdiff_t>(i));
                s.routing->DeliverForged(kStranger, a.to, Forge(a.kind, {}));
                std::printf("gasd: forged a message from a stranger to %d\n", a.to);
            }
            for (int m = 1; m <= F::kMaxMembers; ++m) {
                if (!s.members[m]) continue;
                GasWireFrame tick;
                tick.kind = F::kTick;
                // Back to the member's own count: tick 41 is 1 for a member whose base is 40.
                PutGasU32(tick.payload, s.granted - s.base[m]);
                Send(s.members[m], tick);
            }
        }
    }

    void Frame(Connection* c, const GasWireFrame& f)
    {
        // Until a join has given the connection a member number, any other frame ends it.
        if (c->member == 0) return c->closing = true, void();
        // A nonzero member number means `Join` has made this session, so the lookup finds it and
        // does not create one.
        Session& s = m_Sessions[c->session];
        if (f.kind == F::kData) {
            // The sender is the member number of the connection; the frame's `peer` only names the
            // target. A console therefore cannot send in another's name.
            s.routing->Route(c->member, f.peer, f.reliable != 0, f.payload.data(), f.payload.size());
        } else if (f.kind == F::kFrame) {
            std::uint32_t n = 0;
            if (!GetGasU32(f.payload, 0, &n)) return c->closing = true, void();
            s.reported[c->member] = static_cast<long long>(n) + s.base[c->member];
            GrantTicks(s);
        } else if (f.kind == F::kPing) {
            GasWireFrame pong;
            pong.kind = F::kPong;
            pong.payload = f.payload;
            Send(c, pong);
        } else if (f.kind == F::kLeave) {
            // A polite leave takes the same path as a broken connection: the sweep in `Run` calls
            // `Leave`.
            c->closing = true;
        } else {
            c->closing = true;  // a kind only the relay sends
        }
    }

    void Member(Connection* c)
    {
        if (!LoopbackNet::ReadAvailable(c->socket, c->stream)) c->closing = true;
        // Whole frames are stepped over with this offset and erased together at the end, rather
        // than moving the rest of the buffer for each. With 20 bytes and a first frame of 15, the
        // last 5 stay for the next read.
        std::size_t at = 0;
        // A failed read or a handler that sets `closing` stops the loop, so frames already
        // received after that point are not carried out.
        while (!c->closing) {
            GasWireFrame f;
            std::size_t used = 0;
            GasFrameRead r = ReadGasFrame(c->stream.data() + at, c->stream.size() - at, f, &used);
            if (r == GasFrameRead::kNeedMore) break;
            if (r == GasFrameRead::kBad) {
                std::printf("gasd: a malformed frame, the connection ends\n");
                c->closing = true;
                break;
            }
            at += used;
            if (f.kind == F::kJoin) Join(c, f);
            else Frame(c, f);
        }
        c->stream.erase(c->stream.begin(), c->stream.begin() + static_cast<std::ptrdiff_t>(at));
    }

    void Reply(Connection* c, const std::string& text)
    {
        if (!LoopbackNet::SendAll(c->socket, text.data(), text.size())) c->closing = true;
    }

    void Command(Connection* c, const std::string& line)
    {
        // The scans read at most 31 characters, which leaves room for the terminating zero. A
        // blank line matches no word and gets no reply.
        char word[32] = {}, kind[32] = {};
        int a = 0, b = 0;
        if (std::sscanf(line.c_str(), "%31s", word) != 1) return;
        std::string w = word;
        if (w == "list") {
            std::string out;
            for (auto& [password, s] : m_Sessions)
                for (int m = 1; m <= F::kMaxMembers; ++m)
                    if (s.members[m])
                        out += "member " + std::to_string(m) + " frame " + std::to_string(s.reported[m] + 1) + "\n";
            out += "members " + std::to_string(Count()) + " loss " + std::to_string(m_Loss) + " delay " +
                   std::to_string(m_Delay) + "\n";
            Reply(c, out);
        } else if (w == "loss" && std::sscanf(line.c_str(), "%*s %d", &a) == 1 && a >= 0 && a <= 100) {
            // Kept for sessions made later, then given to those that exist. A missing or
            // out-of-range number fails the condition above and ends in the error reply; `%*s`
            // skips the command word without counting it.
            m_Loss = a;
            for (auto& [p, s] : m_Sessions) s.routing->SetLoss(a);
            Reply(c, "ok\n");
        } else if (w == "delay" && std::sscanf(line.c_str(), "%*s %d", &a) == 1 && a >= 0 && a <= 500) {
            m_Delay = a;
            for (auto& [p, s] : m_Sessions) s.routing->SetDelay(RoutingDelay());
            Reply(c, "ok\n");
        } else if (w == "cut" && std::sscanf(line.c_str(), "%*s %d", &a) == 1) {
            // Member numbers repeat between sessions, so the cut takes this number in all of them.
            // The reply is "ok" even if nobody has it.
            for (auto& [p, s] : m_Sessions)
                if (a >= 1 && a <= F::kMaxMembers && s.members[a]) s.members[a]->closing = true;
            Reply(c, "ok\n");
        } else if (int tick = 0;
                   w == "hostile" && std::sscanf(line.c_str(), "%*s %31s %d %d %d", kind, &a, &b, &tick) >= 3) {
            Hostile h;
            if (!ParseHostile(kind, &h)) return Reply(c, "error: unknown kind\n");
            // The scan needs kind, from and to; the tick may be left out and is then 0. A negative
            // one is turned away here because the cast below would make it a huge unsigned tick.
            if (tick < 0) return Reply(c, "error: tick\n");
            m_Hostile.push_back(Armed{h, a, b, static_cast<std::uint32_t>(tick)});
            Reply(c, "ok\n");
        } else if (w == "quit") {
            // `Run` tests this at the top of its loop, so the current pass, with this reply, is
            // still completed.
            m_Quit = true;
            Reply(c, "ok\n");
        } else {
            Reply(c, "error: " + line + "\n");
        }
    }

    void Control(Connection* c)
    {
        if (!LoopbackNet::ReadAvailable(c->socket, c->stream)) c->closing = true;
        // Unlike `Member`, this does not look at `closing`: whole commands received before the far
        // end hung up are still carried out.
        for (;;) {
            auto nl = std::find(c->stream.begin(), c->stream.end(), '\n');
            if (nl == c->stream.end()) break;
            std::string line(c->stream.begin(), nl);
            c->stream.erase(c->stream.begin(), nl + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            Command(c, line);
        }
        // What is left holds no newline; an unfinished line of more than 4096 bytes ends the
        // connection instead of growing on.
        if (c->stream.size() > 4096) c->closing = true;
    }

    // In lockstep a frame's messages are handed on with the tick that ends
    // the frame (a member still joining reads none of them), after the delay.
    int RoutingDelay() const { return m_Delay + (m_Options.lockstep ? 1 : 0); }

    int Count() const
    {
        int n = 0;
        for (auto& [p, s] : m_Sessions) n += s.routing->MemberCount();
        return n;
    }

    Options m_Options;
    std::map<std::string, Session> m_Sessions;
    // Loss and delay in force now: they start from the options and change by command, while
    // `m_Options` keeps the starting values.
    int m_Loss = 0;
    int m_Delay = 0;
    std::vector<Armed> m_Hostile;
    // Counts joins and is never lowered, so `--exit-when-empty` can tell a relay nobody has joined
    // yet from one everybody has left.
    int m_EverJoined = 0;
    bool m_Quit = false;
};

int Relay::Run()
{
    m_Loss = m_Options.loss;
    m_Delay = m_Options.delay;
    std::uint16_t port = 0, control = 0;
    int listener = LoopbackNet::Listen(m_Options.bind.c_str(), static_cast<std::uint16_t>(m_Options.port), &port);
    // The control port is tried only once the first listener is up. Both calls give back the port
    // really taken, which matters when 0 was asked for.
    int controller =
        listener < 0 ? -1 : LoopbackNet::Listen(m_Options.bind.c_str(), static_cast<std::uint16_t>(m_Options.control), &control);
    if (listener < 0 || controller < 0) {
        std::fprintf(stderr, "gasd: cannot listen on %s (only %s is served)\n", m_Options.bind.c_str(),
                     LoopbackNet::kLoopbackAddress);
        return 1;
    }
    std::printf("gasd: listening on %s port %u control %u%s\n", LoopbackNet::kLoopbackAddress, port, control,
                m_Options.lockstep ? " (lockstep)" : "");
    std::fflush(stdout);
    if (!m_Options.portsFile.empty()) {
        // Written under another name and then renamed, so a script waiting for the file doesn't
        // find it half written. The unnamed stream is closed at the end of its statement, before
        // the rename.
        std::string tmp = m_Options.portsFile + ".tmp";
        std::ofstream(tmp) << port << ' ' << control << '\n';
        std::filesystem::rename(tmp, m_Options.portsFile);
    }
    using clock = std::chrono::steady_clock;
    auto start = clock::now();
    auto nextFrame = start;
    std::vector<std::unique_ptr<Connection>> connections;
    const char* why = "quit";
    while (!m_Quit) {
        // Rebuilt each pass: entries 0 and 1 are the listeners, and connection k sits at entry k +
        // 2.
        std::vector<pollfd> polls{{listener, POLLIN, 0}, {controller, POLLIN, 0}};
        for (auto& c : connections) polls.push_back({c->socket, POLLIN, 0});
        // The wait ends after 10 ms even without traffic, so that the frame timer and the limits
        // below are still looked at.
        poll(polls.data(), polls.size(), 10);
        for (int which = 0; which < 2; ++which) {
            if (!(polls[static_cast<std::size_t>(which)].revents & POLLIN)) continue;
            int s = LoopbackNet::Accept(which == 0 ? listener : controller);
            if (s < 0) continue;
            auto c = std::make_unique<Connection>();
            c->socket = s;
            c->control = which == 1;
            // Appended behind the polled connections, so the indices of `polls` still fit. The
            // loop below runs to the size of `polls` and leaves newcomers to the next pass.
            connections.push_back(std::move(c));
        }
        for (std::size_t i = 2; i < polls.size(); ++i) {
            // Any event counts, not just `POLLIN`: poll reports hang-ups and errors unasked, and
            // the read is where they come to light.
            if (!polls[i].revents) continue;
            Connection* c = connections[i - 2].get();
            if (c->control) Control(c);
            else Member(c);
        }
        for (auto& c : connections) {
            if (!c->closing) continue;
            // Leaving may send ticks to the others and mark one of them as closing. If that one
            // stands earlier in the list, the next pass takes it.
            Leave(c.get());
            LoopbackNet::Close(c->socket);
            c->socket = -1;
        }
        std::erase_if(connections, [](const std::unique_ptr<Connection>& c) { return c->socket < 0; });
        auto now = clock::now();
        if (!m_Options.lockstep && now >= nextFrame) {
            // Counted from now and not from the missed time, so a slow pass is not followed by a
            // burst of frames to catch up.
            nextFrame = now + std::chrono::milliseconds(20);
            for (auto& [p, s] : m_Sessions) s.routing->Advance();
        }
        if (now - start >= std::chrono::seconds(m_Options.maxSeconds)) {
            why = "the longest run is over";
            break;
        }
        if (m_Options.exitWhenEmpty && m_EverJoined > 0 && Count() == 0) {
            why = "every member has left";
            break;
        }
    }
    std::printf("gasd: ending (%s)\n", why);
    for (auto& c : connections) LoopbackNet::Close(c->socket);
    LoopbackNet::Close(listener);
    LoopbackNet::Close(controller);
    return 0;
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> Frames(const std::vector<GasWireFrame>& frames)
{
    std::vector<std::uint8_t> out;
    for (const GasWireFrame& f : frames) AppendGasFrame(out, f);
    return out;
}

// Field order follows the wire frame's use here: kind, target or source, payload, and a reliable
// flag that is off unless given.
GasWireFrame Make(std::uint8_t kind, std::uint8_t peer, std::vector<std::uint8_t> payload, std::uint8_t reliable = 0)
{
    GasWireFrame f;
    f.kind = kind;
    f.peer = peer;
    f.reliable = reliable;
    f.payload = std::move(payload);
    return f;
}

// Seeds for the fuzz targets: streams of relay frames, and transport
// messages as a console receives them.
int WriteCorpus(const std::string& dir)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(fs::path(dir) / "gasframes", ec);
    fs::create_directories(fs::path(dir) / "nettransport", ec);
    fs::create_directories(fs::path(dir) / "netmessages", ec);
    if (ec) {
        std::fprintf(stderr, "gasd: cannot make %s\n", dir.c_str());
        return 1;
    }
    std::vector<std::uint8_t> packet{1, 0, 0, 0, 'n', 'e', 't'};
    std::vector<std::uint8_t> good = Message(PacketRecord(102, packet));
    std::vector<std::uint8_t> frame{7, 0, 0, 0};
    fs::path g = fs::path(dir) / "gasframes";
    WriteFile(g / "join", Frames({Make(F::kJoin, 0, {'p', 'w'})}));
    // A console's side of a whole connection, with the join first because `Frame` ends a
    // connection that sends anything else before it.
    WriteFile(g / "session", Frames({Make(F::kJoin, 0, {'p', 'w'}), Make(F::kData, F::kBroadcastId, good, 1),
                                     Make(F::kFrame, 0, frame), Make(F::kPing, 0, frame), Make(F::kLeave, 0, {})}));
    // The other direction: apart from data, these are kinds a console receives and the relay would
    // answer by closing.
    WriteFile(g / "relayed", Frames({Make(F::kWelcome, 1, {1}), Make(F::kSystem, 0, {75, 127, 0, 0, 0}),
                                     Make(F::kData, 2, {0, 0, 0, 0, 1, 2, 3}), Make(F::kTick, 0, frame)}));
    // A transport seed starts with the host-migration state (0-4) the
    // console is in when the message arrives.
    fs::path t = fs::path(dir) / "nettransport";
    auto seed = [&t](const char* name, std::uint8_t state, std::vector<std::uint8_t> bytes) {
        // `bytes` is a copy, so the state put in front does not end up in the caller's message,
        // which several seeds share.
        bytes.insert(bytes.begin(), state);
        WriteFile(t / name, bytes);
    };
    seed("reliable", 4, good);
    // Two records are joined before `Message` is called, so one CRC covers both.
    std::vector<std::uint8_t> both = PacketRecord(101, packet);
    std::vector<std::uint8_t> more = PacketRecord(102, {9, 9});
    both.insert(both.end(), more.begin(), more.end());
    seed("mixed", 3, Message(both));
    seed("migration", 0, Message({100, 51, 100, 55, 3, 100, 52}));
    // A session table of the sender (console 2, serving) and this console.
    std::vector<std::uint8_t> k54{100, 54, 2};
    // Three leading bytes and a table of 256. The values set below form two entries 32 bytes
    // apart, at offsets 3 and 35; the rest stays zero.
    k54.resize(3 + 256, 0);
    k54[3] = 2, k54[7] = 3, k54[11] = 1;
    k54[35] = 1, k54[39] = 4, k54[43] = 1;
    // The same table is seeded for two different states of the receiving console.
    seed("migration54", 2, Message(k54));
    seed("migration54client", 4, Message(k54));
    // The sender's own record for the server set-up.
    std::vector<std::uint8_t> k53{100, 53, 2};
    // The 2 above is already the first byte of the 32-byte record, which starts at offset 2.
    // Offset 10 is therefore byte 8 of the record, the same place as offset 11 in the table above.
    k53.resize(2 + 32, 0);
    k53[10] = 1;
    seed("migration53", 1, Message(k53));
    seed("migration52", 3, Message({100, 52, 100, 57}));
    seed("migration56", 2, Message({100, 56, 100, 58}));
    seed("badcrc", 0, Forge(Hostile::kBadCrc, good));
    seed("short", 0, Forge(Hostile::kShort, good));
    seed("oversized", 0, Forge(Hostile::kOversized, good));
    seed("badrecord", 0, Forge(Hostile::kBadRecord, good));
    seed("wrongslot", 3, Forge(Hostile::kWrongSlot, good));
    seed("badlength", 3, Forge(Hostile::kBadLength, good));
    // Message packets: 8-byte headers (frame 25 bits, cycles 23, type 5,
    // length 11) each before its body.
    auto header = [](std::uint64_t frame, std::uint64_t cycles, std::uint64_t type, std::uint64_t length) {
        // The layout of `GamePacket`, packed by shifts: 25, 25 + 23 = 48 and 48 + 5 = 53. Values
        // are not masked, so each must fit its field. Type 1 with length 2 makes byte 6 equal to 1
        // | 2 << 5 = 0x41.
        std::uint64_t h = frame | cycles << 25 | type << 48 | length << 53;
        std::vector<std::uint8_t> b(8);
        for (int i = 0; i < 8; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(h >> (8 * i));
        return b;
    };
    fs::path m = fs::path(dir) / "netmessages";
    std::vector<std::uint8_t> messages;
    for (std::uint64_t type : {1, 3, 18, 0}) {
        std::vector<std::uint8_t> h = header(100 + type, 5000, type, 4);
        messages.insert(messages.end(), h.begin(), h.end());
        // Body bytes that tell the messages apart: type 3 gives 48 to 51. Type 18 starts at 288,
        // which the cast cuts to 32.
        for (int i = 0; i < 4; ++i) messages.push_back(static_cast<std::uint8_t>(type * 16 + i));
    }
    WriteFile(m / "frame", messages);
    std::vector<std::uint8_t> bad = header(3, 0, 1, 2);
    bad.insert(bad.end(), {1, 2});
    // 31 is the highest type five bits can hold. This header states a body of 2 bytes and is the
    // end of the file: 8 + 2 + 8 = 18 bytes.
    std::vector<std::uint8_t> bad2 = header(3, 0, 31, 2);
    bad.insert(bad.end(), bad2.begin(), bad2.end());
    WriteFile(m / "type31", bad);
    // The game slots' message: the lead mask 0x21 going down to a client,
    // and a console's pad settings of slot 0 going up to the serving console
    // (the fuzz target takes a packet of odd size as the serving console's).
    std::vector<std::uint8_t> leads = header(50, 0, 19, 2);
    // 0x42 is the mask 0x21 moved up by one bit. The packet has 8 + 2 = 10 bytes, an even size;
    // the settings below have 8 + 5 = 13, an odd one.
    leads.insert(leads.end(), {0x42, 0x00});
    WriteFile(m / "leadmask", leads);
    std::vector<std::uint8_t> settings = header(50, 0, 19, 5);
    settings.insert(settings.end(), {0x0D, 0x00, 0x00, 0x00, 0x00});
    WriteFile(m / "padsettings", settings);
    // A match-state snapshot with no person in it (toggle, ball, control and
    // situation records, a count of 0), then one claiming 31 records.
    std::vector<std::uint8_t> snapshot = header(60, 0, 0, 44);
    snapshot.resize(snapshot.size() + 44, 0);
    WriteFile(m / "snapshot", snapshot);
    // Body byte 42 starts at bit 336, so bits 341 to 343 are its top three (0xE0) and bits 344 and
    // 345 the low two of byte 43 (0x03). All five set make 31.
    snapshot[8 + 42] = 0xE0;  // the 5-bit count at bits 341-345
    snapshot[8 + 43] = 0x03;
    snapshot.resize(snapshot.size() + 40, 0x5A);
    // The body has grown from 44 to 84 bytes, so the header's length must follow. Its low three
    // bits sit above the type in byte 6, where 0x1F keeps the type, and the rest in byte 7: 84
    // gives 4 and 10, and 10 * 8 + 4 = 84.
    snapshot[6] = static_cast<std::uint8_t>((snapshot[6] & 0x1F) | ((84 & 7) << 5));
    snapshot[7] = static_cast<std::uint8_t>(84 >> 3);
    WriteFile(m / "snapshotfull", snapshot);
    std::printf("gasd: seeds written to %s\n", dir.c_str());
    return 0;
}

bool ParseInt(const char* text, int low, int high, int* out)
{
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    // Empty text, anything after the number ("12x") and values out of range are refused, with
    // `*out` untouched. A number too long for a `long` is clamped by `strtol` to its limit, which
    // lies outside the ranges used here.
    if (!text[0] || *end || v < low || v > high) return false;
    *out = static_cast<int>(v);
    return true;
}

}  // namespace

const char kUsage[] =
    "usage: gasd [--bind 127.0.0.1] [--port N] [--control N] [--ports-file FILE]\n"
    "            [--members N] [--lockstep] [--loss PCT] [--delay FRAMES]\n"
    "            [--max-seconds N] [--exit-when-empty] [--write-corpus DIR]\n";

int main(int argc, char** argv)
{
    // Looked for before anything is parsed, so `--help` gives the usage and status 0 even beside a
    // wrong argument.
    if (HelpAsked(argc, argv)) return ShowUsage(kUsage, true);
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Null for the last argument. The two flags are tested before this is, so they may stand
        // last; an option that takes a value may not.
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = true;
        if (a == "--lockstep") o.lockstep = true;
        else if (a == "--exit-when-empty") o.exitWhenEmpty = true;
        else if (!next) ok = false;
        else if (a == "--bind") o.bind = argv[++i];
        else if (a == "--port") ok = ParseInt(argv[++i], 0, 65535, &o.port);
        else if (a == "--control") ok = ParseInt(argv[++i], 0, 65535, &o.control);
        else if (a == "--ports-file") o.portsFile = argv[++i];
        else if (a == "--members") ok = ParseInt(argv[++i], 1, F::kMaxMembers, &o.members);
        else if (a == "--loss") ok = ParseInt(argv[++i], 0, 100, &o.loss);
        else if (a == "--delay") ok = ParseInt(argv[++i], 0, 500, &o.delay);
        else if (a == "--max-seconds") ok = ParseInt(argv[++i], 1, 86400, &o.maxSeconds);
        else if (a == "--write-corpus") o.corpus = argv[++i];
        else ok = false;
        if (!ok) {
            std::fprintf(stderr, "gasd: bad argument %s\n", a.c_str());
            return ShowUsage(kUsage, false);
        }
    }
    // Writing seeds is a run of its own: no port is opened and the relay's options have no effect.
    if (!o.corpus.empty()) return WriteCorpus(o.corpus);
    // Into a pipe or file, stdout would otherwise be held back in blocks; by lines, a script can
    // follow the relay's messages as they come. It has to be set before the first output.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    return Relay(o).Run();
}
