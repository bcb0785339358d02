// The key readers of the menus: each frame an item's control turns its
// controller's buttons into the menu keys it reports. The base reports the
// buttons pressed this frame; MenuControl reports held keys with repeats
// (the cursor keys quickly, the others slowly); the slider control repeats
// a held slider key every frame after a pause.
//
// The key masks are the program's: every menu, and the menus module,
// compare the reported keys against them. Two editions swap the accept and
// back buttons (SetKeysForGameVersion).
#pragma once

#include <cstdint>

class PadDevice;

class MenuItemControl {
public:
    MenuItemControl() = default;
    virtual ~MenuItemControl() = default;

    // The menu keys of this frame; 0 without a pad.
    virtual std::uint16_t ReadKeys(const PadDevice* pad);
    // Forgets any repeat state.
    virtual void Reset() {}

    // Sets the accept, next-menu, back and special keys for the game
    // version: versions 9 and 10 swap accept and back.
    static void SetKeysForGameVersion(int version);

    static std::uint32_t MenuKeyUp, MenuKeyDown, MenuKeyLeft, MenuKeyRight, MenuKeySelect, MenuKeyGotoNextMenu,
        MenuKeyBack, MenuKeySpecialFunction, MenuKeySpecialFunction2, MenuKeySliderIncrement, MenuKeySliderDecrement,
        MenuKeyStart, MenuKeyRotateModelLeft, MenuKeyRotateModelRight, MenuKeyCycleAlphabet, MenuKeyCycleName,
        MenuKeyCursorLeft, MenuKeyCursorRight, MenuKeyPageSearchUp, MenuKeyPageSearchDown, MenuKeyNextPalette,
        MenuKeyPrevPalette, MenuKeySwitchSubjectMessage, MenuKeyNextValue, MenuKeyPreviousValue;
    // The font key the menus read alongside the others.
    static constexpr std::uint32_t kFontKey = 0x8;
};

class MenuControl : public MenuItemControl {
public:
    // The held keys, each filtered by its repeat rule.
    std::uint16_t ReadKeys(const PadDevice* pad) override;
    // Keeps the bits of mask in keys on the first frame they are held and,
    // after delay frames, every period-th frame; removes them otherwise. The
    // hold count read is that of the mask's highest bit.
    virtual void RemoveRepeats(const PadDevice* pad, std::uint16_t& keys, unsigned mask, unsigned delay,
                               unsigned period);
};

class MenuSliderControl : public MenuItemControl {
public:
    // The new keys, plus a slider key held alone on its first frame and on
    // every frame from holdStart on.
    std::uint16_t ReadKeys(const PadDevice* pad) override;
    void Reset() override { m_HoldCount = m_StepCount = 0; }

    std::int64_t m_HoldCount = 0;
    std::int64_t m_HoldStart = 30;
    std::int64_t m_StepCount = 0;
    std::int64_t m_StepInterval = 0;
};
