/*
 * Lays out a vertex buffer as a ready VIF packet and lets owners rewrite single vertices inside
 * it. Clear turns the vertex count into quadword sizes, Allocate places the header and UNPACK
 * words by them, and DynamicMeshWriter::Seek uses the same sizes to turn a vertex number into an
 * address. A writer holds a raw pointer, so it has to seek again once the buffer is allocated anew
 * or given an external block. With a null cursor, writes and steps do nothing.
 */
#include "render/mesh/DynamicMesh.h"

#include "foundation/MemPool.h"

#include <cstring>

namespace {

// The UNPACK command bytes of the three streams: V2-16, V4-8, V3-16.
constexpr std::uint32_t kStreamCommand[3] = {0x65, 0x6E, 0x69};
constexpr std::uint32_t kUnpackFlg = 0x8000;

}  // namespace

DynamicMeshBuffer::DynamicMeshBuffer(std::uint16_t vertices, std::uint16_t strips, std::uint16_t stripLength)
    : m_nStrips(strips), m_nStripLength(stripLength), m_nVertices(vertices) {
    Clear();
}

DynamicMeshBuffer::~DynamicMeshBuffer() {
    ::Free(m_pAllocated);
    // An external block is not freed here; it stays its owner's.
    m_pAllocated = m_pData = m_pExtra = nullptr;
}

void DynamicMeshBuffer::Clear() {
    m_pData = m_pExtra = m_pExternal = nullptr;
    m_nExtraBytes = 0;
    // Called from the constructor, this gives the base's 52 even for a derived class; Allocate
    // runs Clear again, and then the override counts.
    const int p = VerticesPerBatch();
    const int count = VertexCount();
    m_nFullBatches = static_cast<std::uint16_t>(count / p);
    m_nLastBatchVertices = static_cast<std::uint16_t>(count % p);
    m_nTotalQw = 2;
    m_nBatchQw = 0;
    for (int s = 0; s < kStreams; ++s) {
        // The 19 is 4 bytes for the UNPACK word plus 15 to round up. 52 vertices take 14 quadwords
        // for 4-byte elements (212 bytes) and 20 for positions (316 bytes), so a full batch is 48.
        m_aBatchQw[s] = static_cast<std::uint16_t>((p * kElementBytes[s] + 19) / 16);
        m_aLastBatchQw[s] =
            m_nLastBatchVertices ? static_cast<std::uint16_t>((m_nLastBatchVertices * kElementBytes[s] + 19) / 16) : 0;
        m_nTotalQw += m_aLastBatchQw[s] + std::uint32_t(m_aBatchQw[s]) * m_nFullBatches;
        m_nBatchQw += m_aBatchQw[s];
    }
    if (HasExtra()) m_nExtraBytes = 4u * static_cast<std::uint32_t>(count);
}

void DynamicMeshBuffer::Allocate(bool fillDefaults, const std::uint8_t* colour) {
    // A buffer allocated again gives its first block back.
    ::Free(m_pAllocated);
    m_pAllocated = nullptr;
    Clear();
    // The extra words follow the packet and are not part of BlockBytes.
    m_pAllocated = static_cast<std::uint8_t*>(MemAlign(16, 16 * m_nTotalQw + m_nExtraBytes));
    m_pData = m_pAllocated;
    if (m_pData == nullptr) return;
    if (m_nExtraBytes) m_pExtra = m_pData + 16 * m_nTotalQw;
    std::uint8_t* block = Block();
    // Padding behind a stream has to be zero, which VIF reads as NOP.
    std::memset(block, 0, 16 * m_nTotalQw);
    std::memcpy(block, "null.pim", 8);
    const std::uint16_t id = 0xFFFF, count = static_cast<std::uint16_t>(VertexCount());
    const std::uint32_t bytes = 16 * m_nTotalQw - 32;
    std::memcpy(block + 24, &id, 2);
    std::memcpy(block + 26, &count, 2);
    std::memcpy(block + 28, &bytes, 4);
    std::uint8_t* at = block + 32;
    const int batches = m_nFullBatches + (m_nLastBatchVertices ? 1 : 0);
    for (int b = 0; b < batches; ++b) {
        const bool full = b < m_nFullBatches;
        const std::uint32_t n = full ? static_cast<std::uint32_t>(VerticesPerBatch()) : m_nLastBatchVertices;
        for (int s = 0; s < kStreams; ++s) {
            // Command, vertex count, FLG bit and the stream number as address: a full batch of 52
            // starts its texture coordinates with 0x65348000 and its positions with 0x69348002.
            const std::uint32_t word = kStreamCommand[s] << 24 | (n & 0xFF) << 16 | kUnpackFlg | std::uint32_t(s);
            std::memcpy(at, &word, 4);
            at += 16 * (full ? m_aBatchQw[s] : m_aLastBatchQw[s]);
        }
    }
    if (!fillDefaults) return;
    static const std::uint8_t kGrey[4] = {128, 128, 128, 128};
    const std::uint8_t* c = colour ? colour : kGrey;
    DynamicMeshWriter st(DynamicMeshWriter::kTexCoords, 0, this), rgba(DynamicMeshWriter::kColours, 0, this);
    for (int strip = 0; strip < m_nStrips; ++strip)
        for (int j = 0; j < m_nStripLength; ++j) {
            st.WriteTexCoords(static_cast<std::int16_t>(j / 2 * 4096), static_cast<std::int16_t>(j % 2 * 4096));
            // Blue's lowest bit sets a strip's first two vertices, which complete no triangle,
            // apart from the rest: grey gives 128, 128, 129, 129.
            std::uint8_t v[4] = {c[0], c[1], static_cast<std::uint8_t>(j >= 2 ? c[2] | 1 : c[2] & ~1), c[3]};
            rgba.WriteColour(v);
            st.NextVertex();
            rgba.NextVertex();
        }
}

DynamicMeshWriter::DynamicMeshWriter(int mode, std::uint32_t startVertex, DynamicMeshBuffer* buffer)
    : m_Mode(mode), m_pBuffer(buffer) {
    Seek(startVertex);
}

void DynamicMeshWriter::Seek(std::uint32_t vertex) {
    const DynamicMeshBuffer& b = *m_pBuffer;
    const std::uint32_t count = static_cast<std::uint32_t>(b.VertexCount());
    m_nIndex = vertex;
    m_pCursor = nullptr;
    if (vertex >= count || b.Block() == nullptr) return;
    if (m_Mode == kExtra) {
        if (b.m_pExtra) m_pCursor = b.m_pExtra + 4 * vertex;
        return;
    }
    const std::uint32_t p = static_cast<std::uint32_t>(b.VerticesPerBatch());
    const std::uint32_t batch = vertex / p, k = vertex % p;
    // The partial batch has shorter streams, so offsets inside it need its own sizes. Only full
    // batches lie before it, so m_nBatchQw still finds its start. Vertex 60 is element 8 of batch
    // 1: start 32 + 16 * 48 = 800, its colour at 800 + 224 + 4 + 32 = 1060.
    const std::uint16_t* q = batch < b.m_nFullBatches ? b.m_aBatchQw : b.m_aLastBatchQw;
    std::uint8_t* start = b.Block() + 32 + 16 * batch * b.m_nBatchQw;
    switch (m_Mode) {
    case kTexCoords: m_pCursor = start + 4 + k * 4; break;
    case kColours: m_pCursor = start + 16 * q[0] + 4 + k * 4; break;
    default: m_pCursor = start + 16 * (q[0] + q[1]) + 4 + k * 6; break;
    }
}

void DynamicMeshWriter::NextVertex() {
    const DynamicMeshBuffer& b = *m_pBuffer;
    if (m_pCursor == nullptr || m_nIndex + 1 >= static_cast<std::uint32_t>(b.VertexCount())) return;
    ++m_nIndex;
    if (m_Mode == kExtra) {
        m_pCursor += 4;
        return;
    }
    const std::uint32_t p = static_cast<std::uint32_t>(b.VerticesPerBatch());
    if (m_nIndex % p != 0) {
        m_pCursor += DynamicMeshBuffer::kElementBytes[m_Mode];
        return;
    }
    // The next batch lies beyond padding, other streams and a new UNPACK word, so the address is
    // worked out afresh.
    Seek(m_nIndex);
}

void DynamicMeshWriter::WriteTexCoords(std::int16_t s, std::int16_t t) {
    if (m_pCursor == nullptr || m_Mode != kTexCoords) return;
    std::memcpy(m_pCursor, &s, 2);
    std::memcpy(m_pCursor + 2, &t, 2);
}

void DynamicMeshWriter::WriteColour(const std::uint8_t rgba[4]) {
    if (m_pCursor && m_Mode == kColours) std::memcpy(m_pCursor, rgba, 4);
}

void DynamicMeshWriter::WritePosition(std::int16_t x, std::int16_t y, std::int16_t z) {
    if (m_pCursor == nullptr || m_Mode != kPositions) return;
    const std::int16_t v[3] = {x, y, z};
    std::memcpy(m_pCursor, v, 6);
}

void DynamicMeshWriter::WriteExtra(std::uint32_t word) {
    if (m_pCursor && m_Mode == kExtra) std::memcpy(m_pCursor, &word, 4);
}
