// Dynamic mesh buffers: vertex streams in exactly the packet form of a mesh
// file's sub-mesh (a 32-byte sub-mesh record, then batches of three VIF
// UNPACK records: texture coordinates V2-16, colours V4-8, positions V3-16),
// which owners (skid marks, crowd rows) rewrite every frame through writer
// cursors and draw through a render node made over the block.
//
// The render node's chain holds the block's address (the node refers to the
// packets in place), so the block stays where it is for the node's life.
// Writers stay inside the buffer: the index never passes the vertex count.
#pragma once

#include <cstdint>

class DynamicMeshBuffer {
public:
    static constexpr std::uint16_t kExtraFlag = 0x8000;
    static constexpr int kStreams = 3;
    static constexpr int kElementBytes[kStreams] = {4, 4, 6};

    // vertices: bits 0-14 the count, bit 15 an extra word per vertex.
    DynamicMeshBuffer(std::uint16_t vertices, std::uint16_t strips, std::uint16_t stripLength);
    virtual ~DynamicMeshBuffer();
    DynamicMeshBuffer(const DynamicMeshBuffer&) = delete;
    DynamicMeshBuffer& operator=(const DynamicMeshBuffer&) = delete;

    virtual int VerticesPerBatch() const { return 52; }
    // Lays the block out and allocates it (a second call frees the first
    // block), writes the header and the record words, and with fillDefaults
    // the strips' texture coordinates and colours (colour null: 128 grey).
    virtual void Allocate(bool fillDefaults, const std::uint8_t* colour);
    // The layout for the vertex count; forgets the block (it is not freed).
    void Clear();

    int VertexCount() const { return m_nVertices & 0x7FFF; }
    bool HasExtra() const { return (m_nVertices & kExtraFlag) != 0; }
    // The block drawn: the owner's when given, else the buffer's own.
    std::uint8_t* Block() const { return m_pExternal ? m_pExternal : m_pData; }
    std::uint32_t BlockBytes() const { return 16 * m_nTotalQw; }

    std::uint32_t m_nExtraBytes = 0;
    std::uint8_t* m_pData = nullptr;
    std::uint8_t* m_pExtra = nullptr;
    std::uint8_t* m_pExternal = nullptr;
    std::uint16_t m_aBatchQw[kStreams] = {};
    std::uint16_t m_aLastBatchQw[kStreams] = {};
    std::uint16_t m_nStrips = 0, m_nStripLength = 0;
    std::uint16_t m_nVertices = 0;
    std::uint32_t m_nTotalQw = 0;
    std::uint16_t m_nFullBatches = 0;
    std::uint16_t m_nLastBatchVertices = 0;
    std::uint32_t m_nBatchQw = 0;

private:
    std::uint8_t* m_pAllocated = nullptr;
};

// For render nodes in doubled mode: 26 vertices a batch.
class DoubledDynamicMeshBuffer : public DynamicMeshBuffer {
public:
    using DynamicMeshBuffer::DynamicMeshBuffer;
    int VerticesPerBatch() const override { return 26; }
};

class DynamicMeshWriter {
public:
    enum Mode : int { kTexCoords = 0, kColours = 1, kPositions = 2, kExtra = 3 };
    DynamicMeshWriter(int mode, std::uint32_t startVertex, DynamicMeshBuffer* buffer);
    void Seek(std::uint32_t vertex);
    // The next vertex; at the last the cursor stays.
    void NextVertex();
    std::uint8_t* Cursor() const { return m_pCursor; }
    std::uint32_t Index() const { return m_nIndex; }

    // One element at the cursor (4 bytes, or 6 for positions).
    void WriteTexCoords(std::int16_t s, std::int16_t t);
    void WriteColour(const std::uint8_t rgba[4]);
    void WritePosition(std::int16_t x, std::int16_t y, std::int16_t z);
    void WriteExtra(std::uint32_t word);

    std::uint32_t m_nIndex = 0;
    int m_Mode;
    std::uint8_t* m_pCursor = nullptr;
    DynamicMeshBuffer* m_pBuffer;
};
