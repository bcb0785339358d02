// A byte buffer of the network message layer: a capacity, the data (from
// the small-block allocator) and a position word the message code keeps.
#pragma once

#include <cstdint>

class ByteBuffer {
public:
    ByteBuffer() = default;
    ~ByteBuffer() { Release(); }
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    // Takes size bytes from the small-block allocator unless the buffer
    // already has its data (which is then kept as it is); the capacity
    // becomes size, never more than the data holds, and the position -1.
    // False when no data could be had.
    bool Init(int size);
    // Gives the data back (with the size it was taken with) and clears it.
    void Release();

    std::uint8_t* GetData() { return m_pData; }
    const std::uint8_t* GetData() const { return m_pData; }
    int GetCapacity() const { return m_Capacity; }
    int GetPosition() const { return m_Position; }
    void SetPosition(int position) { m_Position = position; }

private:
    int m_Capacity = 0;
    std::uint8_t* m_pData = nullptr;
    int m_Position = -1;
    int m_AllocatedSize = 0;  // what the data was taken with
};
