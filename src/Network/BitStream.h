// A bit cursor over a byte buffer: message bodies are written and read as
// little-endian bit sequences (stream bit k is bit k mod 8 of byte k / 8).
// Every write and read stops at the stream's capacity: a write past it
// changes nothing, a read past it yields zero bits, and either sets the
// failed flag, so a message whose read failed can be thrown away.
#pragma once

#include <cstdint>

class BitStream {
public:
    BitStream() = default;
    BitStream(std::uint8_t* data, int capacity) { Reset(data, capacity); }
    void Reset(std::uint8_t* data, int capacity);

    // Appends the n low-order bits of value (nothing for n <= 0; at most
    // 64). With a patch position the bits go there and the cursor stays.
    void WriteBits(std::uint64_t value, int bits);
    void WriteBitsAt(std::uint64_t value, int bits, int patchByte, int patchBit);
    // Reads n bits (at most 64) into the low bits of the result.
    std::uint64_t ReadBits(int bits);
    // Reads at byte + max(bits, 0) bits; the cursor stays.
    std::uint64_t ReadBitsAt(int bits, int seekByte, int seekBits);
    void WriteBytes(const void* data, int n);
    void ReadBytes(void* data, int n);
    // Zero bits up to the next byte boundary (passed over when reading).
    void PadToByte();
    // On by n bytes, at a byte boundary.
    void SkipBytes(int n);

    // Bytes the cursor has moved past, plus one for a partly used byte.
    int GetPosition() const { return m_Bytes + (m_BitOffset != 0 ? 1 : 0); }
    int GetByteCount() const { return m_Bytes; }
    int GetBitOffset() const { return m_BitOffset; }
    int GetCapacity() const { return m_Capacity; }
    const std::uint8_t* GetCurrent() const { return m_pStart ? m_pStart + m_Bytes : nullptr; }
    bool Failed() const { return m_Failed; }

private:
    bool Fits(int startByte, int startBit, int bits) const;
    void PutBits(std::uint64_t value, int bits, int& byte, int& bit);
    std::uint64_t GetBits(int bits, int& byte, int& bit) const;

    std::uint8_t* m_pStart = nullptr;
    int m_Bytes = 0;
    int m_Capacity = 0;
    int m_BitOffset = 0;
    bool m_Failed = false;
};
