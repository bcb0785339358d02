// The input controls of the menus: how held keys repeat on menu items and on
// whole menus. This first version holds the settings the menu set-up gives.
#pragma once

#include <cstdint>

class MenuItemControl {
public:
    MenuItemControl(std::uint8_t repeatDelay, std::uint8_t repeatRate) : m_RepeatDelay(repeatDelay), m_RepeatRate(repeatRate) {}

    // Frames a key is held before it repeats, then frames between repeats.
    std::uint8_t m_RepeatDelay;
    std::uint8_t m_RepeatRate;
    std::int32_t m_Value0 = 0;
    std::int32_t m_Value1 = 0;
};

class MenuControl {
public:
    std::uint8_t m_RepeatDelay = 0;
    std::uint8_t m_RepeatRate = 0;
    std::int32_t m_Value0 = 0;
    std::int32_t m_Value1 = 0;
};
