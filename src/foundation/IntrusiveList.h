// Singly linked lists whose link lives inside the listed objects: the heap
// keeps its deferred releases in one. The list knows where in a node the
// next-pointer lies (the link offset) and how many nodes it holds.
#pragma once

#include <cstdint>

struct IntrusiveList {
    void* m_pHead = nullptr;      // first node, null when empty
    std::int16_t m_LinkOffset = 0;  // byte offset of the next-pointer in a node
    std::uint16_t m_Count = 0;
};

// The next-pointer of a node of the list.
inline void*& IntrusiveListNext(const IntrusiveList& list, void* node) {
    return *reinterpret_cast<void**>(static_cast<char*>(node) + list.m_LinkOffset);
}

// Removes `node`, whose predecessor is `previous` (ignored when the node is
// the head): the head, or the predecessor's next-pointer, becomes the node's
// successor, and the count drops by one. Returns the successor.
void* IntrusiveListUnlink(IntrusiveList* list, void* node, void* previous);
