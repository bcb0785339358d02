/*
 * Drains the USB keyboard's event queue once per frame and hands each event to up to four
 * call-backs held by one shared text input device.
 */
#include "foundation/ControllerTextInput.h"

#include "platform/usb/UsbKb.h"

namespace {

TextInputDevice s_TextInputDevice;

}  // namespace

int TextInputDevice::AddCallback(TextInputDevice& device, TextInputCallback callback) {
    // The whole table is searched before an empty slot is taken, so a call-back registered twice
    // keeps its first slot and still gets each event once.
    for (int i = 0; i < kSlots; ++i)
        if (device.m_Callbacks[i] == callback) return i;
    for (int i = 0; i < kSlots; ++i) {
        if (device.m_Callbacks[i] == nullptr) {
            device.m_Callbacks[i] = callback;
            return i;
        }
    }
    return -1;
}

void TextInputDevice::Dispatch(const TextInputEvent& event) const {
    for (TextInputCallback callback : m_Callbacks)
        if (callback != nullptr) callback(event);
}

TextInputDevice& GetTextInputDevice() { return s_TextInputDevice; }

UsbKeyboardController::UsbKeyboardController(TextInputDevice& target) : m_Target(target) { kvoUsbKbInit(); }

void UsbKeyboardController::Update() {
    KvoUsbKbEvent key;
    while (kvoUsbKbRead(&key) == 1) m_Target.Dispatch(TextInputEvent{key.modifiers, key.led, key.rawCode});
}
