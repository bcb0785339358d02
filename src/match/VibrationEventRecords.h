// The records the match engine sends on the event lists that the
// controllers' vibration hears (gEventManager); the ball-control and play
// lists carry the records of match/MatchEventRecords.h.
#pragma once

#include <cstdint>

struct TackleEvent {
    std::int32_t m_Kind;
    std::int16_t m_PlayerId;       // the first player, of m_Team
    std::int32_t m_Team;
    std::int32_t m_Grade;          // 1-4
    std::int16_t m_OtherPlayerId;  // the second player, of the other team
};

struct PlayerStateEvent {
    std::int16_t m_PlayerId;
    std::int32_t m_Team;
    std::int32_t m_State;
};

struct SideEvent {
    std::int32_t m_Kind;
    std::int32_t m_Team;
};
