// The base of the renderer's resource managers: resources kept by canonical
// name (PathString), with the parent name each was registered under, a
// value per resource, and heap blocks the registry frees when cleared.
#pragma once

#include "foundation/PathString.h"
#include "foundation/SmallBlockAllocator.h"

#include <functional>
#include <list>
#include <map>

class ResourceRegistry {
public:
    ResourceRegistry() = default;
    ResourceRegistry(const ResourceRegistry&) = delete;
    ResourceRegistry& operator=(const ResourceRegistry&) = delete;

    // Unregisters (and so destroys) the resource of that name; 1 when there
    // was one.
    virtual int ReleaseByName(const char* name);
    // Unregisters every resource registered under the parent name; 1 when
    // there was any.
    virtual int ReleaseDependants(const char* parentName);
    // Destroys every resource, frees every owned block and empties the
    // registry; returns 1.
    virtual int Clear();
    // The resource registered under the name's canonical form, or null.
    virtual void* Find(const char* name);
    // Frees the owned blocks; the managers clear their resources first.
    virtual ~ResourceRegistry();
    // Deletes one resource (nothing in the base); its registration value
    // can still be read.
    virtual void DestroyResource(void* object);
    // 1 when registered; 0 when the name or the object is known already
    // (nothing changes then).
    virtual int Register(void* object, const char* name, const char* parentName, int value);
    // 1 when the object was registered (it is destroyed then), else 0.
    virtual int Unregister(void* object);
    // Hands a heap block to the registry; returns 1.
    virtual int AddOwnedBlock(void* block);

    // The value the object was registered with (0 when not registered).
    int RegistrationValue(void* object) const;
    int Count() const { return int(m_Objects.size()); }

protected:
    template <class K, class V>
    using Map = std::map<K, V, std::less<K>, SmallBlockAllocTemplate<std::pair<const K, V>>>;

    Map<GameString, void*> m_Names;
    Map<void*, GameString> m_Objects;
    std::multimap<GameString, void*, std::less<GameString>, SmallBlockAllocTemplate<std::pair<const GameString, void*>>>
        m_Dependants;
    Map<void*, GameString> m_Parents;
    // Removed with their objects, so that a new object at a reused address
    // does not inherit an old value.
    Map<void*, int> m_Values;
    std::list<void*, SmallBlockAllocTemplate<void*>> m_OwnedBlocks;
    int m_OwnedCount = 0;
};
