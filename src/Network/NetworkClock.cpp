/*
 * Turns the cycle counter into milliseconds, remembering the last reading to notice wraps.
 */
#include "Network/NetworkClock.h"

#include "platform/kernel/Kernel.h"

NetworkClock gNetworkClock;

void NetworkClock::Reset()
{
    m_LastCycles = 0;
    m_Wraps = 0;
}

std::uint32_t NetworkClock::GetMilliseconds()
{
    std::uint32_t cycles = kvoGetCycleCount();
    if (cycles < m_LastCycles) ++m_Wraps;
    m_LastCycles = cycles;
    // After one wrap, 589,824 cycles give 2 + 14,563 = 14,565 ms.
    return cycles / kCyclesPerMs + m_Wraps * kMsPerWrap;
}

void NetworkClock::Wait(std::uint32_t ms)
{
    std::uint32_t end = GetMilliseconds() + ms;
    while (GetMilliseconds() < end) kvoDelayThread(200);
}
