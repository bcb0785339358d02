#include "frontend/InGameMenuState.h"

#include "foundation/PadDevice.h"

InGameMenuState& InGameMenuState::Instance() {
    static InGameMenuState s_State;
    return s_State;
}

void InGameMenuState::Open(int pad) {
    m_Pad = pad;
    m_Open = true;
}

void InGameMenuState::Close() { m_Open = false; }

InGameMenuState::Action InGameMenuState::Update(std::uint16_t pressed) {
    if (!m_Open) return kStay;
    if (m_Type == kPause && (pressed & PAD_START) != 0) return kResume;
    return kStay;
}
