// Host stand-in for the console's USB keyboard library. Key presses on the
// host keyboard (through the host window) are queued as key events; the
// program takes them one by one and converts their raw codes to characters.
//
// Raw codes are the keyboard's usage ids (0x04 'a' ... 0x1D 'z', 0x1E '1'
// ... 0x27 '0', 0x28 Enter, 0x29 Escape, 0x2A Backspace, 0x2C space, 0x4C
// Delete, 0x4F right, 0x50 left, ...). Modifier bits: 0x01 left Ctrl, 0x02
// left Shift, 0x04 left Alt, 0x08 left GUI, 0x10-0x80 the same on the
// right. LED bits: 0x01 Num Lock, 0x02 Caps Lock, 0x04 Scroll Lock.
#pragma once

#include <cstdint>

struct KvoUsbKbEvent {
    std::uint16_t modifiers;
    std::uint16_t led;
    std::uint16_t rawCode;
};

enum : std::uint16_t {
    KVO_USBKB_SHIFT = 0x0002 | 0x0020,
    KVO_USBKB_LED_CAPS_LOCK = 0x0002,
    KVO_USBKB_SPECIAL = 0x8000,  // kvoUsbKbCnvRawCode: a key that is not a character
};

int kvoUsbKbInit();
// Takes the oldest queued key event: 1, or 0 when none is waiting.
int kvoUsbKbRead(KvoUsbKbEvent* out);
// The character of a raw code under the modifiers and LEDs (US layout):
// 8 Backspace, 9 Tab, 10 Enter, printable ASCII; a key that is no character
// gives KVO_USBKB_SPECIAL | its raw code (0x8029 Escape, 0x804C Delete,
// 0x804F right, 0x8050 left); 0 for raw code 0.
std::uint16_t kvoUsbKbCnvRawCode(int keymap, std::uint16_t modifiers, std::uint16_t led, std::uint16_t rawCode);

// Host side: a key went down on the host keyboard. At most 64 events wait;
// older ones are kept, newer ones dropped when the queue is full.
void kvoUsbKbHostKeyDown(std::uint16_t modifiers, std::uint16_t led, std::uint16_t rawCode);
