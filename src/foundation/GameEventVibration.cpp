/*
 * Sets one pad's vibration switch and, when turning it on, starts a pattern on that pad's entry in
 * gController.
 */
#include "foundation/GameEventVibration.h"

#include "foundation/Controller.h"
#include "foundation/ControllerVibration.h"

namespace GameEventVibration {

// Eight frames of both motors at full.
const std::uint8_t kSwitchOnPattern[] = {8, 1, 1, 1, 1, 1, 1, 1, 1, 8, 255, 255, 255, 255, 255, 255, 255, 255};

void SetPadVibrationState(int pad, bool on) {
    // Tested first because pad indexes m_Vibration below.
    if (pad < 0 || pad >= ControllerTable::kDevices) return;
    SetPadVibrationEnabled(pad, on);
    if (on) StartVibrationPattern(&gController.m_Vibration[pad], kSwitchOnPattern);
}

}  // namespace GameEventVibration
