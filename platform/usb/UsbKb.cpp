/*
 * Keeps host key presses in a ring of 64 events under a lock, from kvoUsbKbHostKeyDown to
 * kvoUsbKbRead, and turns raw codes into characters without touching that queue.
 */
#include "platform/usb/UsbKb.h"

#include <mutex>

namespace {

constexpr int kQueueSize = 64;

struct Keyboard {
    std::mutex mutex;
    KvoUsbKbEvent queue[kQueueSize];
    int head = 0;
    int count = 0;
};

// Allocated once and never destroyed, so it stays usable while other statics are torn down at
// exit.
Keyboard& K() {
    static Keyboard* s_keyboard = new Keyboard;
    return *s_keyboard;
}

// Characters of the raw codes 0x1E-0x38 without and with Shift.
const char s_Plain[] = "1234567890\n\x1b\b\t -=[]\\#;'`,./";
const char s_Shifted[] = "!@#$%^&*()\n\x1b\b\t _+{}|~:\"~<>?";

}  // namespace

int kvoUsbKbInit() {
    Keyboard& k = K();
    std::lock_guard<std::mutex> lock(k.mutex);
    k.head = k.count = 0;
    return 1;
}

int kvoUsbKbRead(KvoUsbKbEvent* out) {
    Keyboard& k = K();
    std::lock_guard<std::mutex> lock(k.mutex);
    if (k.count == 0 || out == nullptr) return 0;
    *out = k.queue[k.head];
    k.head = (k.head + 1) % kQueueSize;
    --k.count;
    return 1;
}

void kvoUsbKbHostKeyDown(std::uint16_t modifiers, std::uint16_t led, std::uint16_t rawCode) {
    Keyboard& k = K();
    std::lock_guard<std::mutex> lock(k.mutex);
    if (k.count == kQueueSize) return;
    // The free slot follows the newest event and wraps: head 60 with count 10 writes slot 6.
    k.queue[(k.head + k.count) % kQueueSize] = KvoUsbKbEvent{modifiers, led, rawCode};
    ++k.count;
}

std::uint16_t kvoUsbKbCnvRawCode(int, std::uint16_t modifiers, std::uint16_t led, std::uint16_t rawCode) {
    if (rawCode == 0) return 0;
    bool shift = (modifiers & KVO_USBKB_SHIFT) != 0;
    if (rawCode >= 0x04 && rawCode <= 0x1D) {
        // Caps Lock inverts Shift for letters only, so both together give lower case.
        bool upper = shift != ((led & KVO_USBKB_LED_CAPS_LOCK) != 0);
        return static_cast<std::uint16_t>((upper ? 'A' : 'a') + (rawCode - 0x04));
    }
    // 0x29 lies inside the table's range but is kept out, so Escape comes back as a special key,
    // 0x8029.
    if (rawCode >= 0x1E && rawCode <= 0x38 && rawCode != 0x29) {
        char c = (shift ? s_Shifted : s_Plain)[rawCode - 0x1E];
        return static_cast<std::uint16_t>(static_cast<unsigned char>(c));
    }
    return static_cast<std::uint16_t>(KVO_USBKB_SPECIAL | rawCode);
}
