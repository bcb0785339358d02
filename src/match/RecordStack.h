// A stack of the addresses of equal-sized records: Take pops the address
// given back last, Give pushes one back.
//
// The stack grows: when it runs empty, Take adds another block of as many
// records as Init gave it (from the program's heap) instead of popping an
// empty stack; only when that block cannot be had does Take answer null,
// with a debug line. Blocks the stack added are freed by Release; the
// storage given to Init stays the caller's.
#pragma once

#include <cstddef>

class RecordStack {
public:
    RecordStack() = default;
    ~RecordStack() { Release(); }
    RecordStack(const RecordStack&) = delete;
    RecordStack& operator=(const RecordStack&) = delete;

    // Stacks the address of each of the `count` records of `storage` (null:
    // a block from the heap). False when nothing could be stacked.
    bool Init(int count, std::size_t recordSize, void* storage);
    // A free record; null only when the stack is empty and cannot grow.
    void* Take();
    // A record back on the stack; null is ignored.
    void Give(void* record);
    // Empties the stack and frees its array and the blocks it added.
    void Release();

    bool IsInitialised() const { return m_pAddresses != nullptr; }
    // Records on the stack now, and records the stack holds in all.
    int Available() const { return m_Top; }
    int Capacity() const { return m_Capacity; }

private:
    bool Grow();
    // Adds the `count` records at `storage` to the stack (it has room).
    void StackRecords(unsigned char* storage, int count);

    void** m_pAddresses = nullptr;
    int m_Top = 0;
    int m_Capacity = 0;
    int m_GrowBy = 0;
    std::size_t m_RecordSize = 0;
    // Blocks the stack allocated, linked through their first word.
    void* m_pOwnedBlocks = nullptr;
};
