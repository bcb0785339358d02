/*
 * Maps menu class records to names in a fixed table that is searched from the front, one entry per
 * record. Register and Unregister maintain it; Of and IsA start at an object's own record and
 * climb through its parents, using Find at each step.
 */
#include "frontend/MenuClassNames.h"

#include "menuframework/MenuInfo.h"

#include <cstring>

namespace {

struct ClassNameEntry {
    const MenuInfo* m_pInfo;
    const char* m_pName;
};
constexpr int kMaxClassNames = 96;
ClassNameEntry s_ClassNameEntries[kMaxClassNames];
int s_ClassNameCount = 0;

}  // namespace

namespace MenuClassNames {

bool Register(const MenuInfo* info, const char* name) {
    if (info == nullptr || name == nullptr) return false;
    for (int i = 0; i < s_ClassNameCount; ++i)
        if (s_ClassNameEntries[i].m_pInfo == info) {
            // A second registration replaces the name without taking another slot, so it works
            // even with a full table.
            s_ClassNameEntries[i].m_pName = name;
            return true;
        }
    if (s_ClassNameCount == kMaxClassNames) return false;
    // Just the pointers are stored, so the name must outlive its entry.
    s_ClassNameEntries[s_ClassNameCount++] = {info, name};
    return true;
}

void Unregister(const MenuInfo* info) {
    for (int i = 0; i < s_ClassNameCount; ++i)
        if (s_ClassNameEntries[i].m_pInfo == info) {
            // The last entry fills the gap, so the table's order can change.
            s_ClassNameEntries[i] = s_ClassNameEntries[--s_ClassNameCount];
            return;
        }
}

const char* Find(const MenuInfo* info) {
    for (int i = 0; i < s_ClassNameCount; ++i)
        if (s_ClassNameEntries[i].m_pInfo == info) return s_ClassNameEntries[i].m_pName;
    return nullptr;
}

const char* Of(const MenuBase* object) {
    if (object == nullptr) return nullptr;
    for (const MenuInfo* info = object->GetInfo(); info != nullptr; info = info->GetParent())
        if (const char* name = Find(info)) return name;
    return nullptr;
}

bool IsA(const MenuBase* object, const char* name) {
    if (object == nullptr || name == nullptr) return false;
    for (const MenuInfo* info = object->GetInfo(); info != nullptr; info = info->GetParent())
        if (const char* found = Find(info); found != nullptr && std::strcmp(found, name) == 0) return true;
    return false;
}

}  // namespace MenuClassNames
