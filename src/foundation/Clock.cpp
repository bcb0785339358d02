#include "foundation/Clock.h"
#include "foundation/MatchPlayTime.h"

int FramesPerSecond = 50;

// Both are constant-initialised: nothing runs before main for them.
Clock Clock::m_Instance;
std::uint64_t Clock::ms_Step = 0;

void Clock::Tick() {
    if (ms_Step == 0) {
        int fps = FramesPerSecond > 0 ? FramesPerSecond : 50;
        ms_Step = 65536u / static_cast<std::uint64_t>(fps);
    }
    ++m_FrameCount;
    m_Time += ms_Step;
}

std::uint32_t gMatchPlayTime = 0;
