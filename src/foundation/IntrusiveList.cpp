/*
 * Unlinks one node from a singly linked list, leaving the node's own next-pointer as it was.
 */
#include "foundation/IntrusiveList.h"

void* IntrusiveListUnlink(IntrusiveList* list, void* node, void* previous) {
    void* next = IntrusiveListNext(*list, node);
    if (node == list->m_pHead)
        list->m_pHead = next;
    else
        IntrusiveListNext(*list, previous) = next;
    --list->m_Count;
    return next;
}
