// Named-object references: loaders register the objects they build under a
// text name, and other code finds them by that name. Neither registry owns
// the objects; each entry keeps the pointer and its own copy of the name.
// Names need not be unique: look-ups find the first entry registered.
// Entries and name copies come from the small-block allocator. Main thread
// only.
#pragma once

#include <cstddef>

struct ReferenceEntry {
    ReferenceEntry* next;
    ReferenceEntry* prev;
    char* name;    // private copy, length + 1 bytes; null in a sentinel
    void* object;
    int kind;      // what the object is, for an owner that keeps several kinds in one list
};

// A circular doubly linked list of entries behind a sentinel.
struct ReferenceList {
    constexpr ReferenceList() : head{&head, &head, nullptr, nullptr, 0} {}
    ReferenceList(const ReferenceList&) = delete;
    ReferenceList& operator=(const ReferenceList&) = delete;

    bool Append(const char* name, void* object, int kind = 0);  // false when out of memory
    // The first entry of `kind` named `name`.
    ReferenceEntry* FindName(const char* name, int kind = 0) const;
    ReferenceEntry* FindObject(const void* object) const;
    static void Free(ReferenceEntry* entry);  // unlinks and frees entry and name
    void FreeAll();
    bool IsEmpty() const { return head.next == &head; }

    ReferenceEntry head;
};

// The program-wide registry: nine lists, one per reference type.
class References {
public:
    // 0-8. Type 3 holds light sets, 6 scene objects and named render nodes,
    // 8 layer data; the scene loader files its objects under the others.
    using ReferenceType = int;
    static constexpr int kTypeCount = 9;

    // Copies the name and appends an entry at the end of list `type`.
    static void AddReference(const char* name, ReferenceType type, void* object);
    // The object of the first entry of `type` named `name` (exact bytes);
    // null for a null name, an absent name or a type outside 0-8.
    static void* FindReference(const char* name, ReferenceType type);
    static void* ResolveReference(const char* name, ReferenceType type);
    // The object of the first entry of `type`, null when the list is empty.
    static void* GetFirstOfType(ReferenceType type);
    // Removes the first entry of `type` named `name`, if any.
    static void RemoveReference(const char* name, ReferenceType type);
    // Removes the first entry of `type`, if any.
    static void RemoveFirstOfType(ReferenceType type);
    // Empties every list.
    static void RemoveAll();

private:
    static ReferenceList* List(ReferenceType type);
    static ReferenceList ms_Lists[kTypeCount];
};

// The same for one owner (a menu, a trophy set) that keeps its own list. An
// owner that files objects of several kinds in it (the menus' layouts,
// pictures and graphics) gives each entry its kind and looks it up by kind,
// so a name given by data never finds an object of another kind.
class PrivateReferences {
public:
    constexpr PrivateReferences() = default;
    ~PrivateReferences() { Clear(); }
    PrivateReferences(const PrivateReferences&) = delete;
    PrivateReferences& operator=(const PrivateReferences&) = delete;

    void AddReference(const char* name, void* object, int kind = 0);
    // The object of the first entry of `kind` named `name`; null for a null
    // name (the list is not walked) or an absent one.
    void* ResolveReference(const char* name, int kind = 0) const;
    // Removes the first entry that holds `object`, if any.
    void RemoveByObject(const void* object);
    void Clear();
    int GetCount() const { return m_Count; }

private:
    ReferenceList m_List;
    int m_Count = 0;
};
