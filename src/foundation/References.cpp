/*
 * Registers objects under names in circular doubly linked lists, each closed by a sentinel head.
 * References keeps one shared list per type, and PrivateReferences keeps its own list with a count
 * and tells entries apart by kind as well. Entries own a copy of their name but not the object, so
 * removing an entry leaves the object alone. Additions go to the tail and searches start at the
 * head, so among duplicates the oldest entry is found first.
 */
#include "foundation/References.h"

#include "foundation/SmallBlockAllocator.h"
#include "platform/kernel/Kernel.h"

#include <cstring>
#include <new>

namespace {

char* CopyName(const char* name) {
    std::size_t size = std::strlen(name) + 1;
    char* copy = static_cast<char*>(SmallBlockAllocator::Alloc(size));
    if (copy != nullptr) std::memcpy(copy, name, size);
    return copy;
}

}  // namespace

// Duplicates are accepted without a check. False means a null name or a failed allocation, and the
// list is then unchanged.
bool ReferenceList::Append(const char* name, void* object, int kind) {
    if (name == nullptr) return false;
    char* copy = CopyName(name);
    if (copy == nullptr) return false;
    void* memory = SmallBlockAllocator::Alloc(sizeof(ReferenceEntry));
    if (memory == nullptr) {
        // The name copy has no entry to own it yet, so it is released here.
        SmallBlockAllocator::OutlineFree(copy, std::strlen(copy) + 1);
        return false;
    }
    // The new entry points at the sentinel and the old tail before either is changed. In an empty
    // list both neighbours are the sentinel itself.
    ReferenceEntry* entry = new (memory) ReferenceEntry{&head, head.prev, copy, object, kind};
    // This must come before head.prev is overwritten, or the old tail would be lost and the entry
    // would link to itself.
    head.prev->next = entry;
    head.prev = entry;
    return true;
}

// The name must not be null, as it goes straight to strcmp; the callers test it first. The
// comparison is case-sensitive.
ReferenceEntry* ReferenceList::FindName(const char* name, int kind) const {
    for (ReferenceEntry* e = head.next; e != &head; e = e->next) {
        if (e->kind == kind && std::strcmp(e->name, name) == 0) return e;
    }
    return nullptr;
}

ReferenceEntry* ReferenceList::FindObject(const void* object) const {
    for (ReferenceEntry* e = head.next; e != &head; e = e->next) {
        if (e->object == object) return e;
    }
    return nullptr;
}

// Needs no list, since the neighbours are enough to unlink. It does not touch any count, so a
// caller that keeps one must adjust it.
void ReferenceList::Free(ReferenceEntry* entry) {
    entry->prev->next = entry->next;
    entry->next->prev = entry->prev;
    // The size is measured from the name again, so a stored name must keep its length while it is
    // in the list.
    SmallBlockAllocator::OutlineFree(entry->name, std::strlen(entry->name) + 1);
    SmallBlockAllocator::OutlineFree(entry, sizeof(ReferenceEntry));
}

void ReferenceList::FreeAll() {
    while (!IsEmpty()) Free(head.next);
}

// Constant-initialised: the sentinels are in place before any registration.
ReferenceList References::ms_Lists[References::kTypeCount];

ReferenceList* References::List(ReferenceType type) {
    if (type < 0 || type >= kTypeCount) return nullptr;
    return &ms_Lists[type];
}

void References::AddReference(const char* name, ReferenceType type, void* object) {
    ReferenceList* list = List(type);
    if (list == nullptr) {
        kvoPrintf("References::AddReference: no reference type %d\n", type);
        return;
    }
    list->Append(name, object);
}

void* References::FindReference(const char* name, ReferenceType type) {
    ReferenceList* list = List(type);
    if (name == nullptr || list == nullptr) return nullptr;
    ReferenceEntry* e = list->FindName(name);
    return e ? e->object : nullptr;
}

void* References::ResolveReference(const char* name, ReferenceType type) { return FindReference(name, type); }

void* References::GetFirstOfType(ReferenceType type) {
    ReferenceList* list = List(type);
    if (list == nullptr || list->IsEmpty()) return nullptr;
    return list->head.next->object;
}

void References::RemoveReference(const char* name, ReferenceType type) {
    ReferenceList* list = List(type);
    if (name == nullptr || list == nullptr) return;
    if (ReferenceEntry* e = list->FindName(name)) ReferenceList::Free(e);
}

// Removes the entry whose object GetFirstOfType returns, so the two can be used in turn to empty a
// type from oldest to newest.
void References::RemoveFirstOfType(ReferenceType type) {
    ReferenceList* list = List(type);
    if (list == nullptr || list->IsEmpty()) return;
    ReferenceList::Free(list->head.next);
}

void References::RemoveAll() {
    for (ReferenceList& list : ms_Lists) list.FreeAll();
}

void PrivateReferences::AddReference(const char* name, void* object, int kind) {
    // Counts only what was really appended, which keeps m_Count equal to the list's length.
    if (m_List.Append(name, object, kind)) ++m_Count;
}

void* PrivateReferences::ResolveReference(const char* name, int kind) const {
    if (name == nullptr) return nullptr;
    ReferenceEntry* e = m_List.FindName(name, kind);
    return e ? e->object : nullptr;
}

void PrivateReferences::RemoveByObject(const void* object) {
    // Takes out one entry per call; an object registered under two names keeps the later one.
    if (ReferenceEntry* e = m_List.FindObject(object)) {
        ReferenceList::Free(e);
        --m_Count;
    }
}

void PrivateReferences::Clear() {
    m_List.FreeAll();
    m_Count = 0;
}
