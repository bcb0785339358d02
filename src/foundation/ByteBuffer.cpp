/*
 * Takes and gives back the message buffer's bytes, remembering the size first taken because the
 * allocator is handed that same size when they are freed, whatever capacity a later Init has set.
 */
#include "foundation/ByteBuffer.h"

#include "foundation/SmallBlockAllocator.h"

bool ByteBuffer::Init(int size) {
    if (!m_pData && size > 0) {
        m_pData = static_cast<std::uint8_t*>(SmallBlockAllocator::Alloc(std::size_t(size)));
        m_AllocatedSize = m_pData ? size : 0;
    }
    // Data kept from before holds only what it was taken with.
    m_Capacity = m_pData ? (size < m_AllocatedSize ? size : m_AllocatedSize) : 0;
    m_Position = -1;
    return m_pData != nullptr;
}

void ByteBuffer::Release() {
    if (m_pData) SmallBlockAllocator::OutlineFree(m_pData, std::size_t(m_AllocatedSize));
    m_pData = nullptr;
    m_AllocatedSize = 0;
    m_Capacity = 0;
}
