/*
 * Keeps the members of one relay session and passes messages between them, with optional loss and
 * delay. Route hands each receiver to RouteOne, which drops the message, holds it for Advance or
 * delivers it through Hand. Each receiver has its own sequence count, which rises for lost
 * messages as well, so gaps can be counted at the far end.
 */
#include "platform/netkit/GasSession.h"

#include "tools/common/DataFormats.h"

#include <algorithm>

// The seed is made odd because xorshift would stay at zero forever.
GasSession::GasSession(Deliver deliver, std::uint32_t seed) : m_Deliver(std::move(deliver)), m_Random(seed | 1u) {}

// Gives the lowest free id, or 0 when the session is full. A reused slot starts fresh, without the
// former member's sequence, loss or delay.
int GasSession::Join()
{
    for (int id = 1; id <= kMaxMembers; ++id) {
        if (!m_Members[id].in) {
            m_Members[id] = Member{};
            m_Members[id].in = true;
            return id;
        }
    }
    return 0;
}

void GasSession::Leave(int id)
{
    if (!IsMember(id)) return;
    // Cleared first, so the notices below skip the leaver. Messages held for it are dropped, or a
    // newcomer with the same id would get them; those it sent are still delivered.
    m_Members[id].in = false;
    std::erase_if(m_Held, [id](const Held& h) { return h.to == id; });
    // The others hear of it as a notice (kind 93, the member's id).
    for (int other = 1; other <= kMaxMembers; ++other) SendSystem(other, 93, id);
}

bool GasSession::IsMember(int id) const { return id >= 1 && id <= kMaxMembers && m_Members[id].in; }

int GasSession::MemberCount() const
{
    int n = 0;
    for (int id = 1; id <= kMaxMembers; ++id) n += m_Members[id].in ? 1 : 0;
    return n;
}

void GasSession::SendSystem(int id, int kind, int value)
{
    if (!IsMember(id)) return;
    GasWireFrame f;
    f.kind = DataFormat::GasFrame::kSystem;
    f.payload.push_back(static_cast<std::uint8_t>(kind));
    PutGasU32(f.payload, static_cast<std::uint32_t>(value));
    m_Deliver(id, f);
}

void GasSession::SetLinkLoss(int id, int percent)
{
    if (id >= 1 && id <= kMaxMembers) m_Members[id].loss = percent;
}

void GasSession::SetLinkDelay(int id, int frames)
{
    if (id >= 1 && id <= kMaxMembers) m_Members[id].delay = frames;
}

bool GasSession::Lose(int from, int to)
{
    // The highest of the three applies, not their sum: 10, 30 and 0 give 30 percent.
    int loss = std::max({m_Loss, m_Members[from].loss, m_Members[to].loss});
    if (loss <= 0) return false;
    // xorshift: the same losses in every run of one seed.
    m_Random ^= m_Random << 13;
    m_Random ^= m_Random >> 17;
    m_Random ^= m_Random << 5;
    return static_cast<int>(m_Random % 100u) < loss;
}

void GasSession::Hand(int from, int to, const std::vector<std::uint8_t>& message, bool forged)
{
    if (!IsMember(to)) return;
    GasWireFrame f;
    f.kind = DataFormat::GasFrame::kData;
    f.peer = static_cast<std::uint8_t>(from);
    f.reliable = 1;
    PutGasU32(f.payload, m_Members[to].sequence++);
    f.payload.insert(f.payload.end(), message.begin(), message.end());
    m_Deliver(to, f);
    if (m_Delivered && !forged) m_Delivered(from, to, message);
}

void GasSession::RouteOne(int from, int to, bool reliable, const std::vector<std::uint8_t>& message)
{
    if (!IsMember(to) || to == from) return;
    // Reliable messages skip the loss draw but can still be delayed.
    if (!reliable && Lose(from, to)) {
        ++m_Members[to].sequence;  // the receiver sees the gap
        return;
    }
    int delay = std::max({m_Delay, m_Members[from].delay, m_Members[to].delay});
    if (delay > 0) {
        // At frame 10 with a delay of 3, the message is due at frame 13.
        m_Held.push_back(Held{m_Frame + static_cast<std::uint32_t>(delay), from, to, message});
        return;
    }
    Hand(from, to, message, false);
}

void GasSession::Route(int from, int to, bool reliable, const std::uint8_t* data, std::size_t size)
{
    if (!IsMember(from)) return;
    std::vector<std::uint8_t> message(data, data + size);
    if (to == kBroadcastId) {
        for (int id = 1; id <= kMaxMembers; ++id) RouteOne(from, id, reliable, message);
    } else {
        RouteOne(from, to, reliable, message);
    }
}

// Skips loss and delay and is not reported to m_Delivered, but uses up a sequence number like a
// real message.
void GasSession::DeliverForged(int from, int to, const std::vector<std::uint8_t>& message)
{
    Hand(from, to, message, true);
}

void GasSession::Advance()
{
    ++m_Frame;
    // Held messages keep their order: each member's are due in sending order.
    std::deque<Held> keep;
    // Due messages are split off before delivery, so a callback that sends or leaves can change
    // m_Held without disturbing the loop.
    std::deque<Held> due;
    for (Held& h : m_Held) (h.due <= m_Frame ? due : keep).push_back(std::move(h));
    m_Held.swap(keep);
    for (const Held& h : due) Hand(h.from, h.to, h.message, false);
}
