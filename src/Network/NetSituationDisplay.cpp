/*
 * Keeps a client's picture of the match situation and steps its penalty meter. Apply takes each
 * situation record, sets or clears the game's set-piece latch, and compares the new state byte
 * with the previous one to tell ms_OnSituation where a situation begins or ends. The clock
 * functions pack and unpack a 16-bit word without touching that state. PenaltyControl needs
 * Configure before UpdateMeter, since the speed is 0 until then.
 */
#include "Network/NetSituationDisplay.h"

#include "Network/NetworkGame.h"

void (*NetSituationDisplay::ms_OnSituation)(int kind, int code, int side) = nullptr;

NetSituationDisplay& NetSituationDisplay::Get()
{
    static NetSituationDisplay display;
    return display;
}

namespace {

void Notify(int kind, int code, int side)
{
    if (NetSituationDisplay::ms_OnSituation) NetSituationDisplay::ms_OnSituation(kind, code, side);
}

// The state byte holds the kind in bits 0 to 2 and the side in bit 5: 0x21 is kind 1 of side 1.
int SideOf(std::uint8_t state) { return state >> 5 & 1; }

}  // namespace

void NetSituationDisplay::Apply(const NetSituationRecord& record, int localSide)
{
    m_Record = record;
    if (NetworkGame::Manager* game = NetworkGame::Manager::GetInstance()) {
        if ((record.m_Flags & 1) != 0)
            game->BeginSetPieceLatch();
        else
            game->ClearSetPieceLatch();
    }
    const std::uint8_t state = static_cast<std::uint8_t>(record.m_State);
    const int kind = state & 7;
    const bool changed = kind != (m_PreviousState & 7) || SideOf(state) != SideOf(m_PreviousState);
    // The previous state's side decides here, while the begin below tests the new one's. With
    // localSide 0, going from 0x21 to 0x22 reports the end of kind 1 first, then the begin of kind
    // 2.
    if (changed && SideOf(m_PreviousState) != localSide) {
        m_Notification = -1;
        // The end of the earlier situation, when it was one that begins.
        const int previous = m_PreviousState & 7;
        if (previous == 1 || previous == 2) Notify(previous, 3, SideOf(m_PreviousState));
        m_ChangeTime = m_Time;
    }
    if (kind == 0) m_WipeStarted = 0;
    if ((kind == 1 || kind == 2) && SideOf(state) != localSide) {
        if (changed) Notify(kind, 2, SideOf(state));
        m_Duration = m_Time - m_ChangeTime;
    }
    // Stored last, because the tests above need the earlier state.
    m_PreviousState = state;
}

int NetSituationDisplay::HoldActive()
{
    if (m_HoldCounter == 0) return 0;
    // The count is lowered before it is returned, so a counter of 1 already gives 0 in this call.
    if (m_HoldCounter <= 2) --m_HoldCounter;
    return m_HoldCounter;
}

void NetSituationDisplay::UnpackNetworkMatchTime(std::uint16_t clock, int* minutes, int* seconds, int* flag)
{
    if (minutes) *minutes = clock & 0x7F;
    if (seconds) *seconds = clock >> 7 & 0x3F;
    if (flag) *flag = clock >> 13 & 1;
}

std::uint16_t NetSituationDisplay::PackNetworkMatchTime(std::uint16_t clock, int minutes, int seconds, int flag)
{
    // Minutes are clamped but seconds are masked: 130 minutes become 127, 64 seconds become 0. The
    // word's top two bits are kept. 45 minutes and 30 seconds give 45 + 30 * 128 = 3885.
    minutes = minutes < 0 ? 0 : (minutes >= 128 ? 127 : minutes);
    return static_cast<std::uint16_t>((clock & 0xC000u) | static_cast<unsigned>(minutes) |
                                      (static_cast<unsigned>(seconds & 0x3F) << 7) | ((flag ? 1u : 0u) << 13));
}

namespace NetworkGame {

void PenaltyControl::Configure(float a, float b)
{
    m_MeterRunning = 1;
    m_MeterDirection = 1.0f;
    m_Meter = 0.0f;
    // The speed runs from 5 at b = 0 down to 1 at b = 1, and the zone widens from 45-55 at a = 0
    // to 40-60 at a = 1.
    m_MeterSpeed = (1.0f - b) * 4.0f + 1.0f;
    m_ZoneHigh = 55.0f + 5.0f * a;
    m_ZoneLow = 45.0f - 5.0f * a;
}

float PenaltyControl::UpdateMeter(float frameSeconds, bool taker, bool stopHeld, float received)
{
    const auto step = [&](float from) {
        // At speed 1 a frame of 1/60 second moves the meter by 1, so a full sweep takes about 100
        // frames. Overshoot is cut off at the end, not reflected.
        float meter = from + m_MeterSpeed * 60.0f * frameSeconds * m_MeterDirection;
        if (meter > 100.0f) {
            meter = 100.0f;
            m_MeterDirection = -1.0f;
        } else if (meter < 0.0f) {
            meter = 0.0f;
            m_MeterDirection = 1.0f;
        }
        return meter;
    };
    if (!taker) {
        // Starts from the received value, not from the last m_Meter; only the direction carries
        // over between calls.
        m_Meter = step(received);
        return m_Meter;
    }
    if (m_MeterRunning) {
        if (stopHeld) {
            // Stopping latches: letting go of the button does not restart the meter, Configure
            // does.
            m_MeterRunning = 0;
        } else {
            if (m_MeterDirection == 0.0f) m_MeterDirection = 1.0f;
            m_Meter = step(m_Meter);
        }
    }
    return m_Meter;
}

}  // namespace NetworkGame
