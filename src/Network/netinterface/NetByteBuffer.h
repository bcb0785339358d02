// Byte buffers of the transport: a cursor with a bit offset over bytes that
// the buffer owns (allocated and zeroed) or wraps. Bits are written and read
// least significant first. Every write checks the capacity and every read
// the bytes there are: a write that does not fit writes nothing and returns
// false, a read past the end returns false and leaves the cursor.
#pragma once

#include <cstdint>

class NetByteBuffer {
public:
    NetByteBuffer(int capacity, std::uint8_t* data = nullptr);
    virtual ~NetByteBuffer();
    NetByteBuffer(const NetByteBuffer&) = delete;
    NetByteBuffer& operator=(const NetByteBuffer&) = delete;

    virtual void Rewind();

    bool WriteBits(std::uint32_t value, int bits);
    bool ReadBits(std::uint32_t* value, int bits);
    bool WriteByte(std::uint8_t value) { return WriteBits(value, 8); }
    bool ReadByte(std::uint8_t* value);
    bool WriteU16(std::uint16_t value);
    bool ReadU16(std::uint16_t* value);
    bool WriteBytes(const void* data, int n);
    // Null destination: the n bytes are passed over.
    bool ReadBytes(void* destination, int n);

    std::uint8_t* GetData() const { return m_pData; }
    std::uint8_t* GetCursor() const { return m_pCursor; }
    // Bytes up to the cursor, the partly written byte included.
    int GetLength() const;
    int GetCapacity() const { return m_Capacity; }
    // Bytes from the cursor to the end of the capacity (a partly used byte
    // counts as used).
    int GetRemaining() const { return m_Capacity - GetLength(); }

protected:
    std::uint8_t* m_pData;
    std::uint8_t* m_pCursor;
    std::uint8_t m_BitOffset = 0;
    int m_Capacity;
    int m_OwnsData;
};

// A transport buffer: the 6-byte header (2 reserved bytes, the CRC-32 of
// the records) then records. Reset puts the cursor past the header.
class NetPacketBuffer : public NetByteBuffer {
public:
    static constexpr int kHeaderBytes = 6;
    static constexpr int kCapacity = 1300;

    // An outgoing buffer of 1,300 zeroed bytes.
    NetPacketBuffer();
    // Wraps received bytes (size at least the header) from the sender.
    NetPacketBuffer(std::uint8_t* data, int size, int sender);

    void Rewind() override;
    void Reset();

    int GetSender() const { return m_Sender; }
    // Writes the CRC-32 of the records into bytes 2-5.
    void SealHeader();
    // True when bytes 2-5 hold the CRC-32 of the records.
    bool CheckHeader() const;

private:
    int m_Sender = 0;
};
