// An ACT colour table in memory: colour count red, green, blue triples, the
// count being the file's size / 3 (a 768-byte file holds 256 colours, a
// 772-byte one 257, which an 8-bit picture's palette cannot take).
#pragma once

#include <cstdint>

struct ActColourTable {
    ActColourTable() = default;
    // Loads the file (a missing file gives no colours).
    explicit ActColourTable(const char* path);
    // Over data whose length is the named file's size.
    ActColourTable(const std::uint8_t* data, const char* fileName, bool ownsData);
    // Over size bytes of data.
    ActColourTable(const std::uint8_t* data, std::uint32_t size, bool ownsData);
    ~ActColourTable();
    ActColourTable(const ActColourTable&) = delete;
    ActColourTable& operator=(const ActColourTable&) = delete;

    std::uint32_t m_ColourCount = 0;
    const std::uint8_t* m_pData = nullptr;
    std::uint32_t m_OwnsData = 0;
};
