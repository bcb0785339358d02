// A list of event delegates: the subscribers of one kind of event. Senders
// walk it from head to tail and call every delegate with their event record.
//
// Subscribing keeps a copy of the subscriber's delegate unless an equal one
// is already there; unsubscribing builds an equal delegate and removes the
// first match. Nodes come from the small-block allocator. Main thread only.
#pragma once

#include "foundation/StorableHandler.h"
#include "foundation/StorableHandlerMaker.h"

#include <cstddef>

class HandlerList {
public:
    constexpr HandlerList() : m_Head{&m_Head, &m_Head, nullptr, false}, m_Count(0) {}
    ~HandlerList();

    HandlerList(const HandlerList&) = delete;
    HandlerList& operator=(const HandlerList&) = delete;

    // False, adding nothing, when an equal delegate is in the list (or no
    // node can be had); otherwise appends a Clone of the holder's delegate
    // (a holder without one appends an empty node) and returns true.
    static bool Add(HandlerList& list, const StorableHandler& holder);
    // Destroys and removes the first delegate equal to the holder's; false
    // when none matched.
    static bool Remove(HandlerList& list, const StorableHandler& holder);
    // Whether a delegate equal to the holder's is in the list (never for a
    // holder without one).
    static bool Contains(const HandlerList& list, const StorableHandler& holder);

    // Calls every delegate with `event`, head to tail. Delegates added during
    // the walk are called only by later walks; one removed during it is not
    // called once removed.
    void Send(const void* event);

    int GetCount() const { return m_Count; }

private:
    struct Node {
        Node* next;
        Node* prev;
        Delegate* handler;  // owned; null in the sentinel and for empty holders
        bool removed;       // removed during a walk, unlinked when it ends
    };

    Node* Find(const Delegate* handler) const;
    static void Unlink(Node* node);
    void PurgeRemoved();

    Node m_Head;  // sentinel of the circular list
    int m_Count;
    int m_Walking = 0;  // nesting depth of Send
};

// One list a subscriber joins and the member function it is called on.
template <class T>
struct MemberSubscription {
    HandlerList* list;
    void (T::*handler)(const void*);
};

// The object's member delegates added to (or, without add, removed from)
// each entry's list.
template <class T, std::size_t N>
void SubscribeMembers(T* object, const MemberSubscription<T> (&entries)[N], bool add) {
    for (const MemberSubscription<T>& entry : entries) {
        StorableHandler holder;
        StorableHandlerMaker::ConstructHandlerImpl(holder, object, entry.handler);
        if (add)
            HandlerList::Add(*entry.list, holder);
        else
            HandlerList::Remove(*entry.list, holder);
    }
}
