/*
 * Keeps cloned delegates in a circular list around the sentinel m_Head and calls them in the order
 * they were added. Add and Remove look for an equal delegate through Find. While m_Walking is
 * above zero, removed nodes stay linked so that Send can step past them.
 */
#include "foundation/HandlerList.h"

#include "foundation/SmallBlockAllocator.h"

#include <new>

HandlerList::~HandlerList() {
    Node* node = m_Head.next;
    while (node != &m_Head) {
        Node* next = node->next;
        delete node->handler;
        SmallBlockAllocator::OutlineFree(node, sizeof(Node));
        node = next;
    }
}

HandlerList::Node* HandlerList::Find(const Delegate* handler) const {
    if (handler == nullptr) return nullptr;
    for (Node* node = m_Head.next; node != &m_Head; node = node->next) {
        if (!node->removed && node->handler != nullptr && node->handler->Equals(*handler)) return node;
    }
    return nullptr;
}

bool HandlerList::Contains(const HandlerList& list, const StorableHandler& holder) {
    return list.Find(holder.Get()) != nullptr;
}

bool HandlerList::Add(HandlerList& list, const StorableHandler& holder) {
    // Find matches nothing for a holder without a delegate, so each such Add appends another empty
    // node.
    if (Contains(list, holder)) return false;
    void* memory = SmallBlockAllocator::Alloc(sizeof(Node));
    if (memory == nullptr) return false;
    Delegate* copy = nullptr;
    if (holder.Get() != nullptr) {
        copy = holder.Get()->Clone();
        if (copy == nullptr) {
            SmallBlockAllocator::OutlineFree(memory, sizeof(Node));
            return false;
        }
    }
    Node* node = new (memory) Node{&list.m_Head, list.m_Head.prev, copy, false};
    list.m_Head.prev->next = node;
    list.m_Head.prev = node;
    ++list.m_Count;
    return true;
}

void HandlerList::Unlink(Node* node) {
    node->prev->next = node->next;
    node->next->prev = node->prev;
    SmallBlockAllocator::OutlineFree(node, sizeof(Node));
}

bool HandlerList::Remove(HandlerList& list, const StorableHandler& holder) {
    Node* node = list.Find(holder.Get());
    if (node == nullptr) return false;
    delete node->handler;
    node->handler = nullptr;
    --list.m_Count;
    if (list.m_Walking > 0) {
        node->removed = true;  // a walk may stand on it: unlinked when the walk ends
    } else {
        Unlink(node);
    }
    return true;
}

void HandlerList::PurgeRemoved() {
    Node* node = m_Head.next;
    while (node != &m_Head) {
        // Read before Unlink, which frees the node.
        Node* next = node->next;
        if (node->removed) Unlink(node);
        node = next;
    }
}

void HandlerList::Send(const void* event) {
    // Fixing the end here leaves out nodes appended by handlers. If this node is removed meanwhile
    // it stays linked, so the loop still reaches it.
    Node* last = m_Head.prev;
    if (last == &m_Head) return;
    ++m_Walking;
    for (Node* node = m_Head.next;; node = node->next) {
        if (!node->removed && node->handler != nullptr) node->handler->Invoke(event);
        if (node == last) break;
    }
    // Only the outermost walk purges: a nested Send lowers the depth from 2 to 1 and leaves the
    // nodes the outer one may stand on.
    if (--m_Walking == 0) PurgeRemoved();
}
