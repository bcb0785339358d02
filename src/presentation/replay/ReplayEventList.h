// What happened in the last 1,200 frames of play, as the automatic replay's
// director wants to know it: the match's event lists turned into small
// records stamped with the replay frame, so that a replay can ask what is
// about to happen a few frames ahead of the frame it shows, or exactly at it.
// Made with the automatic-replay task (it subscribes at once and records from
// the first frame of the match); the recording task purges it after every
// recorded frame. Reached through gReplayEventList.
#pragma once

#include "foundation/StorableHandler.h"

#include <cstdint>
#include <deque>

struct ReplayEvent {
    enum Kind : std::int32_t {
        kGameState = 1,
        kPlay = 2,
        kShot = 3,
        kTackle = 4,
        kPass = 5,
        kSetPiece = 6,
        kGoal = 9,
        kBooking = 27,
    };

    std::int32_t kind = 0;
    // The event's player's team; for kind 1 the new game state's class id.
    std::int32_t team = 0;
    std::int16_t player = 0;
    // Kind 2: x, y, z as 16-bit centimetres; kinds 3 and 9: as 32-bit
    // centimetres; kind 27: the second team and player and the flag.
    std::int16_t small[3] = {0, 0, 0};
    std::int32_t large[3] = {0, 0, 0};
    std::int32_t secondTeam = 0;
    std::int16_t secondPlayer = 0;
    std::uint8_t hasSecond = 0;
    // The replay frame it was recorded at.
    std::int32_t time = 0;
    // Kinds 2-6 and 9: where the event's player stood (centimetres).
    float playerPosition[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

class ReplayEventList {
public:
    static constexpr std::int32_t kKeptFrames = 1200;
    // The director's look-ahead for its targets, choices and game states.
    static constexpr std::int32_t kLookAhead = 300;

    ReplayEventList();
    ~ReplayEventList();
    ReplayEventList(const ReplayEventList&) = delete;
    ReplayEventList& operator=(const ReplayEventList&) = delete;

    // A copy stamped with the current replay frame (the player's position
    // filled in for kinds 2-6 and 9), appended at the end.
    void Add(const ReplayEvent& event);
    // Drops the records more than 1,200 frames older than now.
    void Purge();
    // Forgets every record (the match restarts).
    void Clear() { m_Events.clear(); }
    // The first record of the kind whose time lies 1..window frames after
    // now; *out gets it (null when none).
    bool FindSoon(int kind, int window, const ReplayEvent** out) const;
    bool HasEventNow(int kind) const;
    // Whether the next game-state change within 300 frames is to the class.
    bool IsNextGameState(int classId) const;

    std::size_t Count() const { return m_Events.size(); }
    const std::deque<ReplayEvent>& Events() const { return m_Events; }

    // The replay frame: the replay buffer's cursor time in whole frames (0
    // without a buffer). Tests give a clock of their own.
    static std::int32_t Now();
    using Clock = std::int32_t (*)();
    static void SetClock(Clock clock) { ms_Clock = clock; }

    // The event lists' handlers.
    void OnPlayEvent(const void* record);
    void OnTackle(const void* record);
    void OnPass(const void* record);
    void OnShotOutcome(const void* record);
    void OnGameStateChange(const void* record);
    void OnIncident(const void* record);

private:
    void Subscription(bool add);

    std::deque<ReplayEvent> m_Events;
    static Clock ms_Clock;
};

// The match's list while the automatic-replay task exists; null otherwise.
extern ReplayEventList* gReplayEventList;
