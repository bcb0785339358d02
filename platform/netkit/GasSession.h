// One session of the relay: the members (ids 1-15 in the order they came,
// the lowest free id first), and the routing of their messages, with the
// relay's faults for tests: loss of unreliable messages, delay by frames.
// The in-memory hub and the relay server (tools/gasd) both route through
// it; each hands the delivered frames to its members its own way.
#pragma once

#include "platform/netkit/GasFrames.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

class GasSession {
public:
    static constexpr int kMaxMembers = 15;
    static constexpr int kBroadcastId = 127;

    // Receives every frame for a member: data frames (sender in peer, the
    // receiver's sequence number before the message) and system messages.
    using Deliver = std::function<void(int member, const GasWireFrame& frame)>;
    // Told after a message has reached a member (the relay's forgeries
    // follow a real message).
    using Delivered = std::function<void(int from, int to, const std::vector<std::uint8_t>& message)>;

    GasSession(Deliver deliver, std::uint32_t seed);

    // The new member's id, 0 when all 15 are taken.
    int Join();
    void Leave(int id);
    bool IsMember(int id) const;
    int MemberCount() const;
    // Sends the member the system message {kind, value}.
    void SendSystem(int id, int kind, int value);

    // A message from a member to a member or to kBroadcastId (every other
    // member; never back to the sender). Unknown receivers drop it.
    void Route(int from, int to, bool reliable, const std::uint8_t* data, std::size_t size);
    // A message handed to one member as if from another, at once.
    void DeliverForged(int from, int to, const std::vector<std::uint8_t>& message);

    // Loss in percent of the unreliable messages (0-100), delay in frames;
    // for the whole session or for the messages to and from one member.
    void SetLoss(int percent) { m_Loss = percent; }
    void SetDelay(int frames) { m_Delay = frames; }
    void SetLinkLoss(int id, int percent);
    void SetLinkDelay(int id, int frames);
    int GetLoss() const { return m_Loss; }
    int GetDelay() const { return m_Delay; }

    // One frame passes: messages whose delay is over are delivered.
    void Advance();
    std::uint32_t GetFrame() const { return m_Frame; }
    // Messages held back by a delay.
    std::size_t HeldCount() const { return m_Held.size(); }

    void SetDelivered(Delivered delivered) { m_Delivered = std::move(delivered); }

private:
    struct Member {
        bool in = false;
        std::uint32_t sequence = 0;
        int loss = 0;
        int delay = 0;
    };
    struct Held {
        std::uint32_t due;
        int from;
        int to;
        std::vector<std::uint8_t> message;
    };

    bool Lose(int from, int to);
    void Hand(int from, int to, const std::vector<std::uint8_t>& message, bool forged);
    void RouteOne(int from, int to, bool reliable, const std::vector<std::uint8_t>& message);

    Deliver m_Deliver;
    Delivered m_Delivered;
    Member m_Members[kMaxMembers + 1];
    std::deque<Held> m_Held;
    std::uint32_t m_Frame = 0;
    std::uint32_t m_Random;
    int m_Loss = 0;
    int m_Delay = 0;
};
