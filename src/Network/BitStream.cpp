/*
 * Moves bit fields in and out of a byte buffer through one cursor, a byte index and a bit offset
 * of 0 to 7. Bit reads and writes first ask Fits whether the whole field lies inside the capacity,
 * then PutBits or GetBits copies it piece by piece. Those two advance whatever position they are
 * handed, so the cursor moves only when the members themselves are passed. The failed flag stays
 * set until Reset.
 */
#include "Network/BitStream.h"

// Null data or a capacity below 1 gives capacity 0, so Fits refuses any field of one bit or more
// and the pointer is not touched.
void BitStream::Reset(std::uint8_t* data, int capacity)
{
    m_pStart = data;
    m_Capacity = data && capacity > 0 ? capacity : 0;
    m_Bytes = 0;
    m_BitOffset = 0;
    m_Failed = false;
}

// Summed in 64 bits because a large byte index times 8 overflows an int. With 4 bytes, 3 bits from
// byte 3, bit 5 end at 32 and fit; 4 bits do not.
bool BitStream::Fits(int startByte, int startBit, int bits) const
{
    if (startByte < 0 || startBit < 0 || startBit > 7) return false;
    std::int64_t end = std::int64_t(startByte) * 8 + startBit + bits;
    return end <= std::int64_t(m_Capacity) * 8;
}

// The caller must have checked the range. Five bits starting at bit 6 go in as two (mask 0xC0),
// then three in the next byte (mask 0x07); bits outside the mask are kept.
void BitStream::PutBits(std::uint64_t value, int bits, int& byte, int& bit)
{
    for (int i = 0; i < bits;) {
        int take = 8 - bit < bits - i ? 8 - bit : bits - i;
        std::uint8_t mask = static_cast<std::uint8_t>(((1u << take) - 1) << bit);
        std::uint8_t part = static_cast<std::uint8_t>((value >> i) << bit);
        m_pStart[byte] = static_cast<std::uint8_t>((m_pStart[byte] & ~mask) | (part & mask));
        i += take;
        bit += take;
        if (bit == 8) {
            bit = 0;
            ++byte;
        }
    }
}

std::uint64_t BitStream::GetBits(int bits, int& byte, int& bit) const
{
    std::uint64_t value = 0;
    for (int i = 0; i < bits;) {
        int take = 8 - bit < bits - i ? 8 - bit : bits - i;
        std::uint64_t part = (m_pStart[byte] >> bit) & ((1u << take) - 1);
        value |= part << i;
        i += take;
        bit += take;
        if (bit == 8) {
            bit = 0;
            ++byte;
        }
    }
    return value;
}

void BitStream::WriteBits(std::uint64_t value, int bits)
{
    if (bits <= 0) return;
    if (bits > 64 || !Fits(m_Bytes, m_BitOffset, bits)) {
        m_Failed = true;
        return;
    }
    PutBits(value, bits, m_Bytes, m_BitOffset);
}

void BitStream::WriteBitsAt(std::uint64_t value, int bits, int patchByte, int patchBit)
{
    if (bits <= 0) return;
    if (bits > 64 || !Fits(patchByte, patchBit, bits)) {
        m_Failed = true;
        return;
    }
    PutBits(value, bits, patchByte, patchBit);
}

std::uint64_t BitStream::ReadBits(int bits)
{
    if (bits <= 0) return 0;
    if (bits > 64 || !Fits(m_Bytes, m_BitOffset, bits)) {
        m_Failed = true;
        return 0;
    }
    return GetBits(bits, m_Bytes, m_BitOffset);
}

std::uint64_t BitStream::ReadBitsAt(int bits, int seekByte, int seekBits)
{
    // Whole bytes of the bit seek are carried over: byte 2 plus 11 bits is byte 3, bit 3.
    int byte = seekByte + (seekBits > 0 ? seekBits / 8 : 0);
    int bit = seekBits > 0 ? seekBits % 8 : 0;
    if (bits <= 0) return 0;
    if (bits > 64 || !Fits(byte, bit, bits)) {
        m_Failed = true;
        return 0;
    }
    return GetBits(bits, byte, bit);
}

void BitStream::WriteBytes(const void* data, int n)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (int i = 0; i < n && !m_Failed; ++i) WriteBits(p ? p[i] : 0, 8);
}

// Carries on after a failure, so the target is filled to its end, with zeros for what is missing.
// A null target only moves the cursor.
void BitStream::ReadBytes(void* data, int n)
{
    auto* p = static_cast<std::uint8_t*>(data);
    for (int i = 0; i < n; ++i) {
        std::uint8_t b = static_cast<std::uint8_t>(ReadBits(8));
        if (p) p[i] = b;
    }
}

void BitStream::PadToByte()
{
    if (m_BitOffset == 0) return;
    if (m_Bytes < m_Capacity && m_pStart) {
        int bit = m_BitOffset;
        int byte = m_Bytes;
        PutBits(0, 8 - bit, byte, bit);
    }
    m_BitOffset = 0;
    ++m_Bytes;
}

void BitStream::SkipBytes(int n)
{
    // A refused skip parks the cursor at the end, so later reads fail as well.
    if (n < 0 || std::int64_t(m_Bytes) + n > m_Capacity) {
        m_Failed = true;
        m_Bytes = m_Capacity;
        m_BitOffset = 0;
        return;
    }
    m_Bytes += n;
}
