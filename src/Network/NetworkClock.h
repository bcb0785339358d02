// The millisecond clock of the network code, read from the processor's
// free-running cycle counter (294,912 cycles a millisecond). Each wrap of
// the 32-bit counter seen between two readings adds 14,563 ms; two wraps
// between readings count as one, so callers read it far more often than
// every 14 seconds. Deadlines are such values compared unsigned: a deadline
// has passed when deadline < now.
#pragma once

#include <cstdint>

class NetworkClock {
public:
    static constexpr std::uint32_t kCyclesPerMs = 294912;
    static constexpr std::uint32_t kMsPerWrap = 14563;

    void Reset();
    std::uint32_t GetMilliseconds();
    // Busy-waits until the clock has moved on by ms.
    void Wait(std::uint32_t ms);

    std::uint32_t m_LastCycles = 0;
    std::uint32_t m_Wraps = 0;
};

extern NetworkClock gNetworkClock;
