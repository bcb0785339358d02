// Text input from a USB keyboard: the text-entry screens register a
// call-back with the program-wide text input device, and the keyboard
// controller hands it every key event.
#pragma once

#include "foundation/Controller.h"

#include <cstdint>

struct TextInputEvent {
    std::uint16_t modifiers;  // the keyboard's modifier bits (0x02, 0x20 the Shift keys)
    std::uint16_t led;        // the lock LEDs (0x02 Caps Lock)
    std::uint16_t rawCode;    // the key's raw code, 0 when no key
};

using TextInputCallback = void (*)(const TextInputEvent& event);

class TextInputDevice {
public:
    static constexpr int kSlots = 4;
    constexpr TextInputDevice() = default;

    // The slot that already holds `callback`, or the first empty slot it is
    // stored in; -1 when all four are taken.
    static int AddCallback(TextInputDevice& device, TextInputCallback callback);
    // Calls every call-back, in slot order.
    void Dispatch(const TextInputEvent& event) const;

    TextInputCallback m_Callbacks[kSlots] = {};
};

// The program-wide device: the USB keyboard's.
TextInputDevice& GetTextInputDevice();

// The USB keyboard as an input source: registered in the controller list
// after the pads, each frame it hands the keyboard's key events to its
// text input device.
class UsbKeyboardController : public ControllerBase {
public:
    explicit UsbKeyboardController(TextInputDevice& target);
    void Update() override;

private:
    TextInputDevice& m_Target;
};
