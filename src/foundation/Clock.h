// The frame clock: logic frames counted since start-up and the elapsed time
// in 16.16 fixed-point seconds, advanced once per main-loop frame.
#pragma once

#include <cstdint>

// The logic frame rate: 50 divided by the display's vertical-blank interval.
// Durations given in seconds are multiplied by it to give frames.
extern int FramesPerSecond;

class Clock {
public:
    constexpr Clock() : m_FrameCount(0), m_Time(0) {}

    // One frame: the frame count grows by one (wrapping at 2^32) and the time
    // by the step. The step, 65536 / FramesPerSecond rounded down, is taken
    // once, at the first tick of any clock, and kept for the rest of the run,
    // so 50 ticks at 50 frames per second give 65500, not 65536.
    void Tick();

    std::uint32_t GetFrameCount() const { return m_FrameCount; }
    std::uint64_t GetTime() const { return m_Time; }

    // The program's clock, ticked by the main loop after the display flip.
    static Clock m_Instance;

    std::uint32_t m_FrameCount;
    std::uint64_t m_Time;  // seconds x 65536

private:
    static std::uint64_t ms_Step;  // 0 until the first tick
};
