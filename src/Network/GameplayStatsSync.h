// The score line as the clients see it: only the serving console's match
// administration counts goals, so it sends what changed of the team figures
// in the statistics update message (type 10), which the clients store into
// their own match administration.
//
// This first version carries the team section's goals and period and the
// match's end; the other team fields, the player figures and the panel
// events are read (so the body is passed over whole) but not stored or sent.
#pragma once

#include "Network/NetMessage.h"

#include <cstdint>

class NetMessageManager;

class GameplayStatsUpdateMessage : public NetMessage {
public:
    static constexpr int kType = 10;
    enum : std::uint32_t {
        kPeriod = 0x10,
        kHomeGoals = 0x2000,
        kAwayGoals = 0x4000,
    };
    // The flags word's bit for the match's end (its value follows in 5 bits).
    static constexpr std::uint8_t kFinalFlag = 8;
    static constexpr int kTeamFields = 17;
    static constexpr int kPlayerRecords = 52;
    static constexpr int kEndOfRecords = 63;
    static constexpr int kEndOfEvents = 27;

    GameplayStatsUpdateMessage() : NetMessage(kType, 2, 1, 0, 0, 0) {}

    static GameplayStatsUpdateMessage* InstallAndRegister(NetMessageManager& manager);

    NetMessage* Clone() override;
    void Update() override {}
    void Write(BitStream& stream) override;
    // Stores the received figures into the match administration; a body cut
    // short changes nothing.
    void Read(BitStream& stream, const NetMessageEntry& entry, NetMessage* registered) override;
    int Size() override;

    // Compares the live figures with what was last sent: true when
    // something changed (the team mask then says what).
    bool BuildChanges();

    // The serving console's step every frame: every 60 frames the changes
    // go out.
    static void UpdateSync();
    // The last-sent copy follows the live figures (the match's start, and
    // a console that starts serving).
    static void ResetCopy();
    // Queues an update at once, whatever changed.
    static void SendNow();
    // The serving console decided the match's end: the next update carries
    // the final flag (once a match), and goes at once.
    static void SendFinal();

    // A client heard of a goal of that side (0 home, 1 away).
    static void (*ms_OnGoal)(int side, int homeGoals, int awayGoals);

    std::uint8_t m_Flags = 0;
    std::uint32_t m_TeamMask = 0;
    int m_BitCount = 0;
};
