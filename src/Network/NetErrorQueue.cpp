/*
 * Keeps network error reports in a circular doubly linked list, oldest first, and counts them by
 * code. Push counts a report, then appends a record if the code's class is queued; Pop and
 * DropOldest take from the front, DropNewest from the back. Removing records leaves the counts as
 * they are.
 */
#include "Network/NetErrorQueue.h"

#include "foundation/SmallBlockAllocator.h"

#include <cstdio>
#include <cstring>
#include <new>

NetErrorQueue::NetErrorQueue()
{
    // The head is a sentinel linked to itself when the queue is empty, so linking and unlinking
    // need no null checks.
    m_Head.next = &m_Head;
    m_Head.prev = &m_Head;
}

NetErrorQueue::~NetErrorQueue() { DropOldest(Count()); }

int NetErrorQueue::ClassOf(int code)
{
    switch (code) {
    case 104: case 107: case 108: case 109: case 110: case 111: return 1;
    case 113: return 2;
    case 114: return 3;
    case 115: return 4;
    case 118: return 5;
    case 119: return 6;
    case 121: return 7;
    case 116: case 117: case 120: return -1;
    default: return 0;
    }
}

void NetErrorQueue::Push(int code, const char* file, int line)
{
    // Counted before the class test and the allocation, so unqueued codes and reports that found
    // no memory still show in the counts.
    if (code >= 0 && code < kCountedCodes) ++m_Reports[code];
    else ++m_OtherReports;
    int errorClass = ClassOf(code);
    if (errorClass < 0) return;
    void* memory = SmallBlockAllocator::Alloc(sizeof(Node));
    if (!memory) return;
    Node* node = new (memory) Node{};
    node->record.m_Class = errorClass;
    node->record.m_Code = code;
    node->record.m_Line = line;
    if (file) {
        std::size_t n = std::strlen(file);
        // At most 259 bytes are copied into the zeroed 260-byte field, so a long path is cut but
        // stays terminated.
        std::memcpy(node->record.m_File, file, n < sizeof node->record.m_File - 1 ? n : sizeof node->record.m_File - 1);
    }
    node->prev = m_Head.prev;
    node->next = &m_Head;
    m_Head.prev->next = node;
    m_Head.prev = node;
}

bool NetErrorQueue::Pop(NetErrorRecord* out)
{
    if (m_Head.next == &m_Head) return false;
    Node* node = m_Head.next;
    if (out) *out = node->record;
    node->prev->next = node->next;
    node->next->prev = node->prev;
    node->~Node();
    SmallBlockAllocator::OutlineFree(node, sizeof(Node));
    return true;
}

void NetErrorQueue::DropOldest(int n)
{
    for (int i = 0; i < n && Pop(nullptr); ++i) {}
}

void NetErrorQueue::DropNewest(int n)
{
    for (int i = 0; i < n && m_Head.prev != &m_Head; ++i) {
        Node* node = m_Head.prev;
        node->prev->next = &m_Head;
        m_Head.prev = node->prev;
        node->~Node();
        SmallBlockAllocator::OutlineFree(node, sizeof(Node));
    }
}

int NetErrorQueue::Count() const
{
    int n = 0;
    for (const Node* node = m_Head.next; node != &m_Head; node = node->next) ++n;
    return n;
}

int NetErrorQueue::ReportsOf(int code) const { return code >= 0 && code < kCountedCodes ? m_Reports[code] : 0; }

void NetErrorQueue::DescribeReports(char* out, int size) const
{
    if (!out || size <= 0) return;
    out[0] = '\0';
    int used = 0;
    for (int code = 0; code < kCountedCodes && used < size; ++code) {
        if (m_Reports[code] == 0) continue;
        int n = std::snprintf(out + used, static_cast<std::size_t>(size - used), "%s%d:%d", used ? "," : "", code,
                              m_Reports[code]);
        // snprintf returns the length it wanted, so used can pass size and end the loop. With size
        // 8, "101:3" makes used 5; ",117:1" then brings it to 11 and the text ends as "101:3,1".
        if (n < 0) break;
        used += n;
    }
    if (used == 0) std::snprintf(out, static_cast<std::size_t>(size), "none");
}
