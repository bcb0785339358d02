/*
 * Plays byte patterns on the two motors of each pad and settles with the pad which data byte
 * drives which motor. UpdateVibration does a frame's work: it aligns pads whose state is still 0
 * or above, then steps all eight players. Aligning an enabled player clears its pattern, so one
 * started before the alignment settles is lost. InitVibration has to run first, since it gives
 * each player the pad index that port and slot are worked out from.
 */
#include "foundation/ControllerVibration.h"

#include "foundation/Controller.h"
#include "platform/kernel/Kernel.h"
#include "platform/pad/Pad.h"

namespace {

// Motor 0 on data byte 0, motor 1 on data byte 1, the others unused.
const std::uint8_t s_ActuatorAlignment[6] = {0, 1, 255, 255, 255, 255};

int PortOf(int pad) { return pad / 4; }
int SlotOf(int pad) { return pad % 4; }

int DeviceType(int pad) {
    PadDevice* device = gController[pad];
    return device ? device->m_Type : PAD_TYPE_NONE;
}

}  // namespace

void VibrationPlayer::Send() const {
    std::uint8_t data[6] = {m_Output[0], m_Output[1], 0, 0, 0, 0};
    kvoPadSetActDirect(PortOf(m_PadIndex), SlotOf(m_PadIndex), data);
}

void VibrationPlayer::SetEnabled(std::int32_t flag) {
    m_Enabled = flag;
    if (flag == 1) {
        Align();
    } else {
        Stop();
    }
}

void VibrationPlayer::Align() {
    if (!m_Enabled) return;
    m_Output[0] = m_Output[1] = 0;
    m_Length[0] = m_Length[1] = 0;
    if (m_AlignState < 0) m_AlignState = 0;
    int port = PortOf(m_PadIndex), slot = SlotOf(m_PadIndex);
    if (kvoPadGetState(port, slot) == KVO_PAD_STATE_STABLE) {
        if (kvoPadInfoAct(port, slot, -1, 0) >= 1 && kvoPadSetActAlign(port, slot, s_ActuatorAlignment) == 1)
            m_AlignState = kAligned;
        return;
    }
    // Counts an attempt only while entries 0 and 1 of the pad's mode table both read 0; otherwise
    // the count stands and the next frame tries again.
    if (kvoPadInfoMode(port, slot, KVO_PAD_INFO_TABLE, 0) == 0 && kvoPadInfoMode(port, slot, KVO_PAD_INFO_TABLE, 1) == 0)
        ++m_AlignState;
    if (m_AlignState >= kMaxAttempts) m_AlignState = kGivenUp;
}

void VibrationPlayer::Step() {
    ++m_IdleFrames;
    for (int m = 0; m < 2; ++m) {
        float t = m_Time;
        int length = m_Length[m];
        if (t < static_cast<float>(length) && m_pPattern[m] != nullptr) {
            // Blends the two samples either side of t - 0.5. With samples 100 and 200, t = 0
            // clamps to the first and gives 100, t = 1 gives the midpoint 150, and t = 2 has
            // reached the length, so the motor goes to 0.
            int a = static_cast<int>(t - 0.5f);
            if (a < 0) a = 0;
            float f = (t - 0.5f) - static_cast<float>(a);
            if (f < 0.0f) f = 0.0f;
            if (f > 1.0f) f = 1.0f;
            int b = static_cast<int>(t + 0.5f);
            if (b > length - 1) b = length - 1;
            const std::uint8_t* s = m_pPattern[m];
            m_Output[m] = static_cast<std::uint8_t>(static_cast<int>(s[b] * f + s[a] * (1.0f - f)));
            m_IdleFrames = 0;
        } else {
            m_Output[m] = 0;
            m_Length[m] = 0;
        }
    }
    m_Time += 1.0f;
    // Zeros go out for one frame after the pattern, when the count is 1; from 2 on nothing is
    // sent, and the count is held there.
    if (m_IdleFrames < 2) {
        Send();
    } else {
        m_IdleFrames = 2;
    }
}

void VibrationPlayer::Stop() {
    m_Length[0] = m_Length[1] = 0;
    m_Output[0] = m_Output[1] = 0;
    Send();
}

void InitVibration() {
    for (int i = 0; i < ControllerTable::kDevices; ++i) {
        VibrationPlayer& player = gController.m_Vibration[i];
        player.m_PadIndex = i;
        player.m_AlignState = 0;
        player.SetEnabled(0);
    }
}

void SetPadVibrationEnabled(int pad, bool on) {
    if (pad < 0 || pad >= ControllerTable::kDevices) return;
    gController.m_Vibration[pad].SetEnabled(on ? 1 : 0);
}

void StartVibrationPattern(VibrationPlayer* player, const std::uint8_t* pattern) {
    if (player == nullptr || pattern == nullptr) return;
    int l0 = pattern[0];
    player->m_Length[0] = l0;
    player->m_pPattern[0] = pattern + 1;
    // For the bytes 2, 1, 1, 3, 50, 60, 70 the second length is at index 1 + 2 = 3 and its samples
    // start at index 4.
    player->m_Length[1] = pattern[1 + l0];
    player->m_pPattern[1] = pattern + 2 + l0;
    player->m_Time = 0.0f;
}

void UpdateVibration() {
    for (int i = 0; i < ControllerTable::kDevices; ++i) {
        VibrationPlayer& player = gController.m_Vibration[i];
        // Below analogue the state goes back to 0, so an analogue pad that appears later on this
        // index is aligned afresh.
        if (DeviceType(i) < PAD_TYPE_ANALOG) {
            player.m_AlignState = 0;
        } else if (player.m_AlignState >= 0) {
            player.Align();
        }
    }
    for (VibrationPlayer& player : gController.m_Vibration) player.Step();
}

void StopAllVibration() {
    for (VibrationPlayer& player : gController.m_Vibration) player.Stop();
}

void RealignAllVibration() {
    for (int i = 0; i < ControllerTable::kDevices; ++i) {
        VibrationPlayer& player = gController.m_Vibration[i];
        if (DeviceType(i) < PAD_TYPE_ANALOG || !player.m_Enabled) continue;
        if (kvoPadInfoAct(PortOf(i), SlotOf(i), -1, 0) < 1) continue;
        player.m_AlignState = 0;
        // A ready pad that refuses the alignment never raises the attempt
        // count, so the attempts are bounded here as well.
        for (int attempt = 0; attempt < VibrationPlayer::kMaxAttempts && player.m_AlignState >= 0; ++attempt)
            player.Align();
        if (player.m_AlignState >= 0) {
            player.m_AlignState = VibrationPlayer::kGivenUp;
            kvoPrintf("RealignAllVibration: pad %d refuses its actuator alignment\n", i);
        }
    }
}
