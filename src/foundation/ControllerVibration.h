// The vibration of the pads: one player per pad index plays byte curves on
// the pad's two motors (motor 0 the small one, on or off; motor 1 the large
// one, 0-255), one sample per frame.
//
// A pattern as StartVibrationPattern takes it: a length byte L0, L0 samples
// for motor 0, a length byte L1, L1 samples for motor 1. The caller owns the
// bytes and keeps them while they play.
#pragma once

#include <cstdint>

class VibrationPlayer {
public:
    // Alignment states besides the attempt count (0 and up).
    static constexpr std::int32_t kAligned = -1;
    static constexpr std::int32_t kGivenUp = -2;
    static constexpr std::int32_t kMaxAttempts = 31;

    constexpr VibrationPlayer() = default;

    // Stores the flag; 1 aligns the actuators, anything else stops.
    void SetEnabled(std::int32_t flag);
    // Stops the pattern and tells the pad which data byte drives which
    // motor (only while enabled); gives up after 31 attempts on a pad that
    // is not ready.
    void Align();
    // One frame of the pattern; the outputs go to the pad while the pattern
    // runs and for one frame of zeros after it.
    void Step();
    // Both motors off, at once.
    void Stop();

    std::int32_t m_PadIndex = 0;
    std::int32_t m_Enabled = 0;
    const std::uint8_t* m_pPattern[2] = {nullptr, nullptr};
    std::int32_t m_Length[2] = {0, 0};
    std::uint8_t m_Output[2] = {0, 0};
    float m_Time = 0.0f;
    std::int32_t m_AlignState = 0;
    std::int32_t m_IdleFrames = 0;

private:
    void Send() const;
};

// Pad index i, alignment state 0, then disabled; for the eight players.
void InitVibration();
void SetPadVibrationEnabled(int pad, bool on);
void StartVibrationPattern(VibrationPlayer* player, const std::uint8_t* pattern);
// Once per frame: the alignment of pads that can vibrate, then every
// player's step.
void UpdateVibration();
void StopAllVibration();
// Aligns again every enabled pad that can vibrate. A pad that keeps
// refusing is given up after 31 attempts.
void RealignAllVibration();
