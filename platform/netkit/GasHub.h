// The kit's in-memory relay for tests: several kit clients of one process
// join its sessions (a port and a password each) as they would join the
// relay server. Time is the test's: Step passes one frame, after which the
// messages held by a delay arrive. Faults per link: loss and delay of one
// member's messages (GasSession), and a cut that ends its connection.
#pragma once

#include "platform/netkit/GasSession.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

class GasHubLink;

class GasHub {
public:
    explicit GasHub(std::uint32_t seed = 1) : m_Seed(seed) {}
    ~GasHub();

    // One frame passes in every session.
    void Step();
    // The session, nullptr before its first member came.
    GasSession* FindSession(std::uint16_t port, const std::string& password);
    // Ends the member's connection: it is out of the session and its kit
    // reports the lost connection.
    void Cut(std::uint16_t port, const std::string& password, int member);
    // What the kit reports as the member's latency: 20 ms per frame of delay.
    int LatencyOf(std::uint16_t port, const std::string& password, int member);

    // The back end's side (GasKit.cpp).
    int Join(std::uint16_t port, const std::string& password, GasHubLink* link);
    void Leave(std::uint16_t port, const std::string& password, int member);

private:
    struct Entry {
        std::unique_ptr<GasSession> session;
        GasHubLink* links[GasSession::kMaxMembers + 1] = {};
    };
    using Key = std::pair<std::uint16_t, std::string>;
    std::map<Key, Entry> m_Sessions;
    std::uint32_t m_Seed;
};
