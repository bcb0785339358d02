/*
 * Counts network frames from the vertical blank. Create hooks TickCallback, which steps the one
 * shared clock; Tick spends m_Correction and stamps the blank's cycle count, and BeginFrame
 * samples both for the game frame. Tick runs in the interrupt, so the clock must exist before its
 * callback is hooked and until it is unhooked.
 */
#include "Network/NetworkFrameClock.h"

#include "foundation/VBlank.h"
#include "platform/kernel/Kernel.h"

NetworkFrameClock* gpNetworkFrameClock = nullptr;

namespace {

int TickCallback(int)
{
    if (gpNetworkFrameClock) gpNetworkFrameClock->Tick();
    return 0;
}

}  // namespace

NetworkFrameClock* NetworkFrameClock::Create()
{
    if (!gpNetworkFrameClock) {
        gpNetworkFrameClock = new NetworkFrameClock;
        AddVBlankCallback(1, &TickCallback);
    }
    return gpNetworkFrameClock;
}

void NetworkFrameClock::Destroy()
{
    if (!gpNetworkFrameClock) return;
    RemoveVBlankCallback(1, &TickCallback);
    delete gpNetworkFrameClock;
    gpNetworkFrameClock = nullptr;
}

NetworkFrameClock* NetworkFrameClock::GetInstance() { return gpNetworkFrameClock; }

void NetworkFrameClock::Tick()
{
    m_BlankCycles = kvoGetCycleCount();
    // The blank after a step counts one plain frame, which spaces small corrections out over every
    // other blank.
    if (m_StepTaken) {
        m_StepTaken = 0;
        ++m_Frame;
        m_Holding = 0;
        return;
    }
    int c = m_Correction;
    if (c == 0) {
        ++m_Frame;
        m_Holding = 0;
    } else if (c < 0) {
        // The counter stands still while the debt shrinks by one. From -12 the blanks leave -11,
        // -10 and -9 in a row; only from -9 up does a plain frame follow each hold. Below -100 the
        // counter jumps back at once.
        m_Holding = 1;
        if (c < -100) {
            m_Frame += c;
            m_Correction = 0;
            m_StepTaken = 1;
        } else {
            m_Correction = c + 1;
            if (m_Correction >= -9) m_StepTaken = 1;
        }
    } else {
        m_Holding = 0;
        // The extra 1 is this blank's own frame: a correction of 11 adds 12 at once, while 3 adds
        // 2 and leaves 2 for later blanks.
        if (c > 10) {
            m_Frame += 1 + c;
            m_Correction = 0;
        } else {
            m_Frame += 2;
            m_Correction = c - 1;
        }
        m_StepTaken = 1;
    }
}

void NetworkFrameClock::BeginFrame()
{
    m_FrameAtStart = m_Frame;
    m_CyclesIntoFrame = kvoGetCycleCount() - m_BlankCycles;
}
