// The network frame counter: one frame per vertical blank, 50 a second,
// advanced in the vertical-blank interrupt. A client corrects it toward the
// serving console's: small corrections one frame every other blank (two
// frames, or a held blank), large ones in one jump. Each game frame works
// on the counter as sampled at its start.
#pragma once

#include <cstdint>

class NetworkFrameClock {
public:
    // Makes the clock (every field 0) and puts its step on the vertical
    // blank's list 1; nothing when it exists already.
    static NetworkFrameClock* Create();
    static void Destroy();
    static NetworkFrameClock* GetInstance();

    // The vertical blank's step (interrupt context).
    void Tick();
    // The start of a game frame.
    void BeginFrame();
    int GetFrame() const { return m_Frame; }

    int m_Frame = 0;
    int m_FrameAtStart = 0;
    std::uint32_t m_BlankCycles = 0;
    std::uint32_t m_CyclesIntoFrame = 0;
    int m_Correction = 0;
    int m_StepTaken = 0;
    int m_Holding = 0;
};

extern NetworkFrameClock* gpNetworkFrameClock;
