/*
 * Keeps several maps in step so that a resource can be found by canonical name, by pointer, or
 * through the parent it was registered under. Register fills them; both release methods end in
 * Unregister, which takes the object out of the lookups before DestroyResource sees it. Clear
 * instead destroys the objects directly and then empties the containers together.
 */
#include "foundation/ResourceRegistry.h"

#include "foundation/MemPool.h"

#include <vector>

int ResourceRegistry::ReleaseByName(const char* name) {
    void* object = Find(name);
    return object ? Unregister(object) : 0;
}

int ResourceRegistry::ReleaseDependants(const char* parentName) {
    GameString parent = PathString<0>(parentName);
    // The objects are taken first: destroying one may unregister others.
    std::vector<void*> objects;
    auto range = m_Dependants.equal_range(parent);
    for (auto it = range.first; it != range.second; ++it) objects.push_back(it->second);
    int any = 0;
    for (void* object : objects)
        if (Unregister(object)) any = 1;
    return any;
}

int ResourceRegistry::Clear() {
    std::vector<void*> objects;
    // Pointers are copied out so that a DestroyResource override which changes m_Objects cannot
    // invalidate this loop.
    for (const auto& [object, name] : m_Objects) objects.push_back(object);
    for (void* object : objects) DestroyResource(object);
    for (void* block : m_OwnedBlocks) Free(block);
    m_Names.clear();
    m_Objects.clear();
    m_Dependants.clear();
    m_Parents.clear();
    m_Values.clear();
    m_OwnedBlocks.clear();
    m_OwnedCount = 0;
    return 1;
}

void* ResourceRegistry::Find(const char* name) {
    auto it = m_Names.find(PathString<0>(name));
    return it == m_Names.end() ? nullptr : it->second;
}

ResourceRegistry::~ResourceRegistry() {
    for (void* block : m_OwnedBlocks) Free(block);
}

void ResourceRegistry::DestroyResource(void*) {}

int ResourceRegistry::Register(void* object, const char* name, const char* parentName, int value) {
    GameString key = PathString<0>(name);
    // One name per object and one object per name keep m_Names and m_Objects exact inverses, which
    // the paired erase in Unregister relies on.
    if (m_Names.count(key) || m_Objects.count(object)) return 0;
    m_Names.emplace(key, object);
    m_Objects.emplace(object, key);
    // A parent already recorded for the object is kept, so it has a single entry in m_Dependants.
    if (!m_Parents.count(object)) {
        GameString parent = PathString<0>(parentName);
        m_Dependants.emplace(parent, object);
        m_Parents.emplace(object, parent);
    }
    m_Values.emplace(object, value);
    return 1;
}

int ResourceRegistry::Unregister(void* object) {
    if (!object) return 0;
    auto parent = m_Parents.find(object);
    if (parent != m_Parents.end()) {
        // Siblings share the parent key, so the pointer picks the entry; erasing by key would drop
        // them all.
        auto range = m_Dependants.equal_range(parent->second);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == object) {
                m_Dependants.erase(it);
                break;
            }
        m_Parents.erase(parent);
    }
    auto it = m_Objects.find(object);
    if (it == m_Objects.end()) return 0;
    // The name goes first because its string lives in the m_Objects node erased next.
    m_Names.erase(it->second);
    m_Objects.erase(it);
    // The value is read by DestroyResource (how the object is held).
    DestroyResource(object);
    m_Values.erase(object);
    return 1;
}

int ResourceRegistry::AddOwnedBlock(void* block) {
    m_OwnedBlocks.push_back(block);
    ++m_OwnedCount;
    return 1;
}

int ResourceRegistry::RegistrationValue(void* object) const {
    auto it = m_Values.find(object);
    return it == m_Values.end() ? 0 : it->second;
}
