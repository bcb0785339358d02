// The records the match engine sends on the event lists that the
// controllers' vibration hears (gEventManager).
#pragma once

#include <cstdint>

struct BallControlEvent {
    std::int32_t m_Kind;
    std::int16_t m_PlayerId;
    std::int32_t m_Team;  // 0 or 1
    // The touch's quality: 0-2 by the height of a first touch, 4 or 5 for
    // a follow-up touch, 5 for a slow first touch.
    std::int32_t m_Quality = 0;
};

struct KickEvent {
    std::int32_t m_Kind;  // 0-26
    std::int16_t m_PlayerId;
    std::int32_t m_Team;
    float m_Strength;
};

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
