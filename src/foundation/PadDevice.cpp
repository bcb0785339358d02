/*
 * Keeps pad state for the current and previous frame and derives new presses and hold times from
 * the two. A frame runs in a fixed order: BeginFrame moves the current state to the previous one,
 * a writer fills in buttons and channels, then UpdateHoldCounters compares the two button words.
 * Local pads also enter themselves in the gController table for as long as they live, while
 * network pads stay out of it.
 */
#include "foundation/PadDevice.h"

#include "foundation/Controller.h"
#include "foundation/SmallBlockAllocator.h"
#include "platform/kernel/Kernel.h"

#include <cstring>

namespace {

// A failed allocation gives null, which ZeroChannels tolerates.
float* AllocChannels(std::uint32_t count) {
    std::size_t bytes = sizeof(float) * count;
    float* p = static_cast<float*>(SmallBlockAllocator::Alloc(bytes));
    if (p != nullptr) std::memset(p, 0, bytes);
    return p;
}

void ZeroChannels(float* p, std::uint32_t count) {
    if (p != nullptr) std::memset(p, 0, sizeof(float) * count);
}

struct ButtonName {
    const char* name;
    std::uint16_t bit;
};

// In the table's order; the empty name ends it, with the value every
// unknown name gets.
const ButtonName s_ButtonNames[] = {
    {"TRIANGLE", PAD_TRIANGLE}, {"CROSS", PAD_CROSS}, {"SQUARE", PAD_SQUARE}, {"CIRCLE", PAD_CIRCLE},
    {"UP", PAD_UP},             {"DOWN", PAD_DOWN},   {"LEFT", PAD_LEFT},     {"RIGHT", PAD_RIGHT},
    {"L1", PAD_L1},             {"L2", PAD_L2},       {"L3", PAD_L3},         {"R1", PAD_R1},
    {"R2", PAD_R2},             {"R3", PAD_R3},       {"START", PAD_START},   {"SELECT", PAD_SELECT},
    {"", 64},
};

}  // namespace

PadDevice::PadDevice(std::uint32_t channelCount)
    : m_ChannelCount(channelCount), m_pChannels(AllocChannels(channelCount)), m_pPrevChannels(AllocChannels(channelCount)) {}

PadDevice::~PadDevice() {
    // The allocator is handed the size again on release, so m_ChannelCount must still hold the
    // value the arrays were allocated with.
    std::size_t bytes = sizeof(float) * m_ChannelCount;
    SmallBlockAllocator::OutlineFree(m_pChannels, bytes);
    SmallBlockAllocator::OutlineFree(m_pPrevChannels, bytes);
}

void PadDevice::Clear() {
    m_Buttons = 0;
    m_PrevButtons = 0;
    ZeroChannels(m_pChannels, m_ChannelCount);
    ZeroChannels(m_pPrevChannels, m_ChannelCount);
}

void PadDevice::BeginFrame() {
    // m_Buttons itself is not cleared here: without new input the buttons stay down, whereas the
    // channels drop to zero.
    m_PrevButtons = m_Buttons;
    float* oldCurrent = m_pChannels;
    m_pChannels = m_pPrevChannels;
    m_pPrevChannels = oldCurrent;
    // After the swap this array still holds values from two frames ago, hence the zeroing.
    ZeroChannels(m_pChannels, m_ChannelCount);
}

void PadDevice::UpdateHoldCounters() {
    // With previous 0x0040 and current 0x0050 this gives 0x0010: only the newly pressed button.
    m_Pressed = static_cast<std::uint16_t>(m_Buttons & ~m_PrevButtons);
    for (int bit = 0; bit < 16; ++bit) {
        if (m_Buttons & (1u << bit)) {
            ++m_HoldCounters[bit];
        } else {
            m_HoldCounters[bit] = 0;
        }
    }
}

void PadDevice::SetType(int type) {
    if (type >= PAD_TYPE_NONE && type <= PAD_TYPE_PRESSURE) m_Type = type;
}

LocalPadDevice::LocalPadDevice() : PadDevice(kChannels) {
    // With the table full the pad still works as an object but has no entry, and the destructor
    // then finds nothing to remove.
    if (gController.m_Count >= ControllerTable::kDevices) {
        kvoPrintf("LocalPadDevice: gController holds %d pads already\n", ControllerTable::kDevices);
        return;
    }
    gController.m_Devices[gController.m_Count++] = this;
}

LocalPadDevice::~LocalPadDevice() {
    for (int i = 0; i < gController.m_Count; ++i) {
        // Only empty entries at the end lower m_Count; a gap in the middle stays null, so the
        // other pads keep their index.
        if (gController.m_Devices[i] == this) gController.m_Devices[i] = nullptr;
    }
    while (gController.m_Count > 0 && gController.m_Devices[gController.m_Count - 1] == nullptr) --gController.m_Count;
}

NetworkPadDevice::NetworkPadDevice() : PadDevice(kChannels) { m_Type = PAD_TYPE_DIGITAL; }

std::uint16_t GetPadButtonFromName(const char* name) {
    if (name == nullptr) return 64;
    for (const ButtonName& b : s_ButtonNames) {
        if (std::strcmp(name, b.name) == 0) return b.bit;
    }
    return 64;
}

int GetPadButtonForChannel(int channel) {
    static const std::uint16_t buttons[12] = {PAD_RIGHT,  PAD_LEFT,  PAD_UP,     PAD_DOWN, PAD_TRIANGLE, PAD_CIRCLE,
                                              PAD_CROSS,  PAD_SQUARE, PAD_L1,    PAD_R1,   PAD_L2,       PAD_R2};
    // Channel 4 reads index 0 (PAD_RIGHT) and channel 15 index 11 (PAD_R2).
    if (channel < 4 || channel > 15) return -1;
    return buttons[channel - 4];
}
