/*
 * Turns the button state of a pad into the keys a menu item acts on. The basic control reports new
 * presses only, MenuControl adds a timed repeat for held buttons, and the slider control repeats
 * just its two step keys. The key masks are shared by all controls and tested against the returned
 * bits by the items.
 */
#include "menuframework/MenuItemControl.h"

#include "foundation/PadDevice.h"

#include <initializer_list>

// These are variables because SetKeysForGameVersion reassigns four of them. Several names share a
// bit, so one press can answer to more than one.
std::uint32_t MenuItemControl::MenuKeyUp = 0x1000;
std::uint32_t MenuItemControl::MenuKeyDown = 0x4000;
std::uint32_t MenuItemControl::MenuKeyLeft = 0x8000;
std::uint32_t MenuItemControl::MenuKeyRight = 0x2000;
std::uint32_t MenuItemControl::MenuKeySelect = 0x40;
std::uint32_t MenuItemControl::MenuKeyGotoNextMenu = 0x40;
std::uint32_t MenuItemControl::MenuKeyBack = 0x10;
std::uint32_t MenuItemControl::MenuKeySpecialFunction = 0x20;
std::uint32_t MenuItemControl::MenuKeySpecialFunction2 = 0x80;
std::uint32_t MenuItemControl::MenuKeySliderIncrement = 0x2000;
std::uint32_t MenuItemControl::MenuKeySliderDecrement = 0x8000;
std::uint32_t MenuItemControl::MenuKeyStart = 0x800;
std::uint32_t MenuItemControl::MenuKeyRotateModelLeft = 0x4;
std::uint32_t MenuItemControl::MenuKeyRotateModelRight = 0x8;
std::uint32_t MenuItemControl::MenuKeyCycleAlphabet = 0x4;
std::uint32_t MenuItemControl::MenuKeyCycleName = 0x8;
std::uint32_t MenuItemControl::MenuKeyCursorLeft = 0x1;
std::uint32_t MenuItemControl::MenuKeyCursorRight = 0x2;
std::uint32_t MenuItemControl::MenuKeyPageSearchUp = 0x8;
std::uint32_t MenuItemControl::MenuKeyPageSearchDown = 0x2;
std::uint32_t MenuItemControl::MenuKeyNextPalette = 0x2;
std::uint32_t MenuItemControl::MenuKeyPrevPalette = 0x1;
std::uint32_t MenuItemControl::MenuKeySwitchSubjectMessage = 0x8;
std::uint32_t MenuItemControl::MenuKeyNextValue = 0x2000;
std::uint32_t MenuItemControl::MenuKeyPreviousValue = 0x8000;

std::uint16_t MenuItemControl::ReadKeys(const PadDevice* pad) {
    if (pad == nullptr) return 0;
    // Keeps bits that are down now and were up before: buttons 0x1040 after 0x1000 give 0x0040.
    return static_cast<std::uint16_t>(pad->m_Buttons & ~pad->m_PrevButtons);
}

void MenuItemControl::SetKeysForGameVersion(int version) {
    // Select, back and special function trade places among the same three bits, so they stay
    // distinct in both layouts.
    const bool swapped = version == 9 || version == 10;
    MenuKeySelect = MenuKeyGotoNextMenu = swapped ? 0x20 : 0x40;
    MenuKeyBack = swapped ? 0x40 : 0x10;
    MenuKeySpecialFunction = swapped ? 0x10 : 0x20;
}

void MenuControl::RemoveRepeats(const PadDevice* pad, std::uint16_t& keys, unsigned mask, unsigned delay,
                                unsigned period) {
    if ((keys & mask) == 0 || pad == nullptr) return;
    // Finds the highest bit of the mask, whose hold counter then speaks for the whole mask; 0x1000
    // gives 12.
    int bit = 15;
    while (bit > 0 && (mask & (1u << bit)) == 0) --bit;
    const unsigned held = pad->m_HoldCounters[bit];
    if (held == 1) return;
    // With a delay of 8 and a period of 3 the key passes at counts 1, 9, 12 and 15; with a period
    // of 8, at 1, 16 and 24. A period of 0 means no repeat and is tested before the division.
    if (held > delay && period != 0 && held % period == 0) return;
    keys = static_cast<std::uint16_t>(keys & ~mask);
}

std::uint16_t MenuControl::ReadKeys(const PadDevice* pad) {
    if (pad == nullptr) return 0;
    std::uint16_t keys = pad->m_Buttons;
    RemoveRepeats(pad, keys, 0x1000, 8, 3);
    RemoveRepeats(pad, keys, 0x4000, 8, 3);
    for (unsigned mask : {0x8000u, 0x2000u, 0x40u, 0x80u, 0x20u, 0x10u, 0x800u, 0x100u, 0x8u, 0x2u, 0x4u, 0x1u})
        RemoveRepeats(pad, keys, mask, 8, 8);
    return keys;
}

std::uint16_t MenuSliderControl::ReadKeys(const PadDevice* pad) {
    std::uint16_t keys = MenuItemControl::ReadKeys(pad);
    if (pad == nullptr) return keys;
    const bool up = (pad->m_Buttons & MenuKeySliderIncrement) != 0;
    const bool down = (pad->m_Buttons & MenuKeySliderDecrement) != 0;
    // Neither or both directions held ends the repeat and restarts the counts.
    if (up == down) {
        m_HoldCount = m_StepCount = 0;
        return keys;
    }
    ++m_HoldCount;
    ++m_StepCount;
    // Both counts run from the press. With a hold start of 10 and an interval of 3, repeats come
    // at calls 10, 13 and 16; the first press was already reported by the basic control.
    if (m_HoldCount >= m_HoldStart && m_StepCount >= m_StepInterval) {
        keys = static_cast<std::uint16_t>(keys | (up ? MenuKeySliderIncrement : MenuKeySliderDecrement));
        m_StepCount = 0;
    }
    return keys;
}
