/*
 * Hands out equal-sized records by keeping their free addresses in an array used as a stack. Init
 * fills the array from the caller's storage or, through Grow, from a heap block, and Take and Give
 * then move m_Top down and up. Heap blocks form a linked list that Release walks, so records taken
 * from them must not be used afterwards.
 */
#include "match/RecordStack.h"

#include "foundation/MemPool.h"
#include "platform/kernel/Kernel.h"

#include <cstring>

namespace {

// A block the stack made: the link, then the records on a 16-byte boundary.
constexpr std::size_t kBlockHeader = 16;

// Adds 15 and clears the low four bits: 20 becomes 32, while 32 stays 32.
std::size_t RoundUp(std::size_t size) { return (size + 15u) & ~static_cast<std::size_t>(15u); }

}  // namespace

bool RecordStack::Init(int count, std::size_t recordSize, void* storage)
{
    Release();
    if (count <= 0 || recordSize == 0) {
        return false;
    }
    // Records are spaced by the rounded size, so caller storage must allow for it: ten records of
    // 20 bytes need 320 bytes.
    m_RecordSize = RoundUp(recordSize);
    m_GrowBy = count;
    if (storage == nullptr) {
        return Grow();
    }
    m_pAddresses = static_cast<void**>(Malloc(sizeof(void*) * static_cast<std::size_t>(count)));
    if (m_pAddresses == nullptr) {
        return false;
    }
    m_Capacity = count;
    StackRecords(static_cast<unsigned char*>(storage), count);
    return true;
}

void RecordStack::StackRecords(unsigned char* storage, int count)
{
    // The records come off in storage order.
    for (int i = count; i-- > 0;) {
        // Pushes the highest address first: for three records the order is 2, 1, 0, so Take pops
        // 0.
        m_pAddresses[m_Top++] = storage + static_cast<std::size_t>(i) * m_RecordSize;
    }
}

bool RecordStack::Grow()
{
    if (m_GrowBy <= 0) {
        return false;
    }
    const int capacity = m_Capacity + m_GrowBy;
    void** addresses = static_cast<void**>(Malloc(sizeof(void*) * static_cast<std::size_t>(capacity)));
    unsigned char* block =
        static_cast<unsigned char*>(Malloc(kBlockHeader + m_RecordSize * static_cast<std::size_t>(m_GrowBy)));
    // Both allocations are checked before any member changes, so a failed Grow leaves the stack as
    // it was.
    if (addresses == nullptr || block == nullptr) {
        Free(addresses);
        Free(block);
        return false;
    }
    if (m_pAddresses != nullptr) {
        std::memcpy(addresses, m_pAddresses, sizeof(void*) * static_cast<std::size_t>(m_Top));
        Free(m_pAddresses);
    }
    m_pAddresses = addresses;
    m_Capacity = capacity;
    std::memcpy(block, &m_pOwnedBlocks, sizeof(void*));
    m_pOwnedBlocks = block;
    StackRecords(block + kBlockHeader, m_GrowBy);
    return true;
}

void* RecordStack::Take()
{
    if (m_Top == 0 && !Grow()) {
        kvoPrintf("RecordStack::Take: no record left and no room to add %d more\n", m_GrowBy);
        return nullptr;
    }
    return m_pAddresses[--m_Top];
}

void RecordStack::Give(void* record)
{
    if (record == nullptr) {
        return;
    }
    if (m_Top >= m_Capacity) {
        kvoPrintf("RecordStack::Give: a record that the stack never gave out\n");
        return;
    }
    m_pAddresses[m_Top++] = record;
}

void RecordStack::Release()
{
    Free(m_pAddresses);
    m_pAddresses = nullptr;
    while (m_pOwnedBlocks != nullptr) {
        void* next = nullptr;
        // The link lies inside the block, so it must be read before the block is freed.
        std::memcpy(&next, m_pOwnedBlocks, sizeof(void*));
        Free(m_pOwnedBlocks);
        m_pOwnedBlocks = next;
    }
    m_Top = 0;
    m_Capacity = 0;
    m_GrowBy = 0;
    m_RecordSize = 0;
}
