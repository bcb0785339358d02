/*
 * Reads and writes values of 1 to 8 bits, low bits first, through a byte cursor and a bit offset,
 * and builds the longer reads and writes on these. Calls that do not fit return false and leave
 * the position where it was. The packet buffer on top keeps a header free at the start: Reset puts
 * the cursor behind it, the content is written, and SealHeader then stores a checksum that
 * CheckHeader compares on the receiving side.
 */
#include "Network/netinterface/NetByteBuffer.h"

#include "Network/Crc32.h"

#include <cstring>

// Without data the buffer allocates zeroed memory and frees it itself; given data stays the
// caller's and must outlive the buffer. At least one byte is allocated, so the pointer is valid
// even at capacity 0, where every write still fails.
NetByteBuffer::NetByteBuffer(int capacity, std::uint8_t* data)
    : m_pData(data), m_pCursor(data), m_Capacity(capacity < 0 ? 0 : capacity), m_OwnsData(data == nullptr)
{
    if (m_OwnsData) {
        m_pData = new std::uint8_t[m_Capacity > 0 ? m_Capacity : 1]();
        m_pCursor = m_pData;
    }
}

NetByteBuffer::~NetByteBuffer()
{
    if (m_OwnsData) delete[] m_pData;
}

void NetByteBuffer::Rewind()
{
    m_pCursor = m_pData;
    m_BitOffset = 0;
}

// A byte begun but not filled counts as a whole one.
int NetByteBuffer::GetLength() const { return static_cast<int>(m_pCursor - m_pData) + (m_BitOffset ? 1 : 0); }

bool NetByteBuffer::WriteBits(std::uint32_t value, int bits)
{
    if (bits < 1 || bits > 8) return false;
    int b = m_BitOffset;
    // The bytes the write touches must lie inside the buffer.
    int last = static_cast<int>(m_pCursor - m_pData) + (b + bits - 1) / 8;
    if (last >= m_Capacity) return false;
    // Higher bits are cut off, as they would spill into neighbouring values when added to the
    // byte.
    value &= (1u << bits) - 1u;
    int end = b + bits;
    if (end <= 8) {
        // Within the cursor byte: a byte-aligned write stores it whole.
        *m_pCursor = b == 0 ? static_cast<std::uint8_t>(value) : static_cast<std::uint8_t>(*m_pCursor + (value << b));
        if (end == 8) ++m_pCursor;
        m_BitOffset = static_cast<std::uint8_t>(end % 8);
    } else {
        *m_pCursor = static_cast<std::uint8_t>(*m_pCursor + ((value & (0xFFu >> b)) << b));
        ++m_pCursor;
        *m_pCursor = static_cast<std::uint8_t>(value >> (8 - b));
        m_BitOffset = static_cast<std::uint8_t>(end - 8);
    }
    return true;
}

bool NetByteBuffer::ReadBits(std::uint32_t* value, int bits)
{
    if (bits < 1 || bits > 8) return false;
    int b = m_BitOffset;
    int last = static_cast<int>(m_pCursor - m_pData) + (b + bits - 1) / 8;
    if (last >= m_Capacity) return false;
    std::uint32_t v = *m_pCursor >> b;
    // The second byte is touched only when the value reaches into it, and the check above has
    // covered that case.
    if (b + bits > 8) v |= static_cast<std::uint32_t>(m_pCursor[1]) << (8 - b);
    v &= (1u << bits) - 1u;
    int end = b + bits;
    m_pCursor += end / 8;
    m_BitOffset = static_cast<std::uint8_t>(end % 8);
    if (value) *value = v;
    return true;
}

bool NetByteBuffer::ReadByte(std::uint8_t* value)
{
    std::uint32_t v = 0;
    if (!ReadBits(&v, 8)) return false;
    if (value) *value = static_cast<std::uint8_t>(v);
    return true;
}

bool NetByteBuffer::WriteU16(std::uint16_t value)
{
    // Checked for both bytes at once, so a failing call never leaves half a value behind. Off a
    // byte boundary, 16 bits touch three bytes.
    if (GetRemaining() < 2 + (m_BitOffset ? 1 : 0)) return false;
    return WriteByte(static_cast<std::uint8_t>(value & 0xFF)) && WriteByte(static_cast<std::uint8_t>(value >> 8));
}

bool NetByteBuffer::ReadU16(std::uint16_t* value)
{
    std::uint8_t lo = 0, hi = 0;
    // The low byte may be read before the high one fails, so the position is saved and put back.
    std::uint8_t* cursor = m_pCursor;
    std::uint8_t offset = m_BitOffset;
    if (!ReadByte(&lo) || !ReadByte(&hi)) {
        m_pCursor = cursor;
        m_BitOffset = offset;
        return false;
    }
    if (value) *value = static_cast<std::uint16_t>(lo | (hi << 8));
    return true;
}

bool NetByteBuffer::WriteBytes(const void* data, int n)
{
    // Because the room is checked here, the single writes below cannot fail and their results are
    // not looked at.
    if (n < 0 || n > GetRemaining() - (m_BitOffset ? 1 : 0)) return false;
    if (n == 0) return true;
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (m_BitOffset == 0) {
        std::memcpy(m_pCursor, p, static_cast<std::size_t>(n));
        m_pCursor += n;
        return true;
    }
    for (int i = 0; i < n; ++i) WriteBits(p[i], 8);
    return true;
}

// A null destination skips n bytes.
bool NetByteBuffer::ReadBytes(void* destination, int n)
{
    int have = m_Capacity - static_cast<int>(m_pCursor - m_pData) - (m_BitOffset ? 1 : 0);
    if (n < 0 || n > have) return false;
    if (m_BitOffset == 0) {
        if (destination && n > 0) std::memcpy(destination, m_pCursor, static_cast<std::size_t>(n));
        m_pCursor += n;
        return true;
    }
    auto* out = static_cast<std::uint8_t*>(destination);
    for (int i = 0; i < n; ++i) {
        std::uint8_t v = 0;
        ReadByte(&v);
        if (out) out[i] = v;
    }
    return true;
}

NetPacketBuffer::NetPacketBuffer() : NetByteBuffer(kCapacity) { Reset(); }

// Wraps a packet in the caller's memory; size becomes the capacity, which CheckHeader takes as the
// packet's length.
NetPacketBuffer::NetPacketBuffer(std::uint8_t* data, int size, int sender) : NetByteBuffer(size, data), m_Sender(sender)
{
    Reset();
}

void NetPacketBuffer::Rewind() { NetByteBuffer::Rewind(); }

void NetPacketBuffer::Reset()
{
    Rewind();
    // A buffer shorter than the header keeps its cursor at the start.
    if (m_Capacity >= kHeaderBytes) m_pCursor = m_pData + kHeaderBytes;
}

// Must follow the last write, since the checksum covers everything written after the header,
// including a last byte only partly filled. The cursor does not move.
void NetPacketBuffer::SealHeader()
{
    int length = GetLength();
    std::uint32_t crc = length > kHeaderBytes ? CalcCrc32(m_pData + kHeaderBytes, static_cast<std::size_t>(length - kHeaderBytes))
                                              : CalcCrc32(nullptr, 0);
    m_pData[0] = 0;
    m_pData[1] = 0;
    // Stored low byte first, so both sides agree whatever their own byte order.
    for (int i = 0; i < 4; ++i) m_pData[2 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
}

bool NetPacketBuffer::CheckHeader() const
{
    if (m_Capacity < kHeaderBytes) return false;
    std::uint32_t stored = m_pData[2] | (std::uint32_t(m_pData[3]) << 8) | (std::uint32_t(m_pData[4]) << 16) |
                           (std::uint32_t(m_pData[5]) << 24);
    // Runs to the end of the capacity, not to the cursor, so it suits a buffer made around exactly
    // the received bytes.
    std::uint32_t crc = CalcCrc32(m_pData + kHeaderBytes, static_cast<std::size_t>(m_Capacity - kHeaderBytes));
    return stored == crc;
}
