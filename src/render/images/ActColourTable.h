// An ACT colour table in memory: colour count red, green, blue triples.
#pragma once

#include <cstdint>

struct ActColourTable {
    std::uint32_t m_ColourCount = 0;
    const std::uint8_t* m_pData = nullptr;
    std::uint32_t m_OwnsData = 0;
};
