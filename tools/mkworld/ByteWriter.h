// Little-endian output buffer for the binary tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ByteWriter {
public:
    // Keeps the low eight bits of v.
    void U8(unsigned v) { m_Bytes.push_back(std::uint8_t(v)); }
    void U16(unsigned v) {
        // Low byte first, whatever the host's byte order: 0x1234 is written as 34 12.
        U8(v & 0xff);
        U8((v >> 8) & 0xff);
    }
    // The casts turn a negative value into its two's complement: -2 is written as FE FF.
    void S16(int v) { U16(unsigned(std::uint16_t(std::int16_t(v)))); }
    void Bytes(const std::uint8_t* p, std::size_t n) { m_Bytes.insert(m_Bytes.end(), p, p + n); }
    // A zero-terminated UTF-16LE string padded with zeros to width bytes.
    void Utf16Entry(const std::u16string& s, std::size_t width) {
        std::size_t start = m_Bytes.size();
        for (char16_t c : s) U16(c);
        U16(0);
        while (m_Bytes.size() - start < width) U8(0);
        // Cuts a string that ran past width, so that an entry takes exactly width bytes.
        m_Bytes.resize(start + width);
    }
    void Zeros(std::size_t n) { m_Bytes.insert(m_Bytes.end(), n, 0); }

    std::size_t Size() const { return m_Bytes.size(); }
    const std::vector<std::uint8_t>& Data() const { return m_Bytes; }

private:
    std::vector<std::uint8_t> m_Bytes;
};
