// A client's view of the match situation the serving console's snapshots
// carry: the last applied situation record, the set-piece latch it keeps,
// the begin and end of the button-driven situations, the hold counter of
// the blending, and the clock word's packing. Beside it the client's own
// penalty meter, which moves at once under this console's buttons.
#pragma once

#include "Network/ReplayMessage.h"

#include <cstdint>

class NetSituationDisplay {
public:
    static NetSituationDisplay& Get();

    // Each applied snapshot's situation record.
    void Apply(const NetSituationRecord& record, int localSide);
    // The blending's hold test: 0 stays 0, 1 and 2 count down, 3 and more
    // stay.
    int HoldActive();
    static int MarkerStyle(int kind) { return kind == 1 ? 26 : (kind == 2 ? 27 : 21); }
    static void UnpackNetworkMatchTime(std::uint16_t clock, int* minutes, int* seconds, int* flag);
    static std::uint16_t PackNetworkMatchTime(std::uint16_t clock, int minutes, int seconds, int flag);
    int Kind() const { return m_Record.m_State & 7; }

    // Told of a begin (code 2) or end (3) of situation kind 1 or 2 for a side.
    static void (*ms_OnSituation)(int kind, int code, int side);

    NetSituationRecord m_Record{};
    std::uint8_t m_PreviousState = 0;
    int m_WipeStarted = 0;
    float m_ChangeTime = 0.0f;
    float m_Duration = 0.0f;
    int m_Notification = -1;
    std::uint8_t m_HoldCounter = 0;
    int m_DisplayMode = 0;
    float m_Time = 0.0f;
};

namespace NetworkGame {

// The client's penalty meter: this console's taker moves it with his
// buttons and sends it; another's is carried on between received values.
struct PenaltyControl {
    void Configure(float a, float b);
    // One frame: frameSeconds the frame's length; taker: the taker's slot is
    // played here; stopHeld: the stop button is held; received: the last
    // received meter. The meter to show.
    float UpdateMeter(float frameSeconds, bool taker, bool stopHeld, float received);

    float m_HoldTimeB = 0.0f;
    float m_HoldTimeA = 0.0f;
    float m_Meter = 0.0f;
    float m_MeterDirection = 1.0f;
    float m_MeterSpeed = 0.0f;
    float m_ZoneHigh = 0.0f;
    float m_ZoneLow = 0.0f;
    int m_MeterRunning = 1;
    // The aim (A) and stop (B) buttons of the taker's pad configuration.
    std::uint16_t m_ButtonA = 128;
    std::uint16_t m_ButtonB = 32;
};

void CreatePenaltyControl();
bool DestroyPenaltyControl();
PenaltyControl* GetPenaltyControl();
// A client's frame of the penalty meter.
void UpdatePenaltyControl(float frameSeconds);

}  // namespace NetworkGame
