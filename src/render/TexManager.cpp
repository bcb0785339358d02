/*
 * Keeps textures in a fixed table of 48 named entries, whose index is the handle callers use, and
 * puts name lookups through a second table of 16 aliases first. An entry holds a loaded picture
 * file, a bitmap or both, and owns them until it is freed. AddTex and LoadNamedTexture fill the
 * lowest free entry; SetBitMap can later attach a bitmap to a filled one.
 */
#include "render/TexManager.h"

#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "render/BitMap.h"

#include <cstring>

TexManager::VramRegion TexManager::m_Regions[TexManager::kRegions] = {};

namespace {

struct NamedTexture {
    char m_Name[32];
    void* m_pPicture;
    BitMap* m_pBitMap;
    // An entry is free exactly when both pointers are null; the name does not count.
    bool Used() const { return m_pPicture != nullptr || m_pBitMap != nullptr; }
};
constexpr int kNamedTextures = 48;
NamedTexture s_Textures[kNamedTextures] = {};

struct Alias {
    char m_Alias[32];
    char m_Name[32];
};
constexpr int kAliases = 16;
Alias s_Aliases[kAliases] = {};
int s_AliasCount = 0;

}  // namespace

TexManager::WeatherTint TexManager::m_WeatherTint;
int TexManager::m_TintApplications = 0;

void TexManager::ApplyWeatherTint(int tint) {
    if (tint == 1 && m_WeatherTint.m_Active) ++m_TintApplications;
}

void TexManager::SetVramLayout(int) {
    for (VramRegion& region : m_Regions) region.m_Current = region.m_ResidentMark;
}

namespace {

// At most 31 characters, which leaves room for the terminator that strcpy writes.
bool FitsName(const char* name) { return name != nullptr && std::strlen(name) < sizeof s_Textures[0].m_Name; }

}  // namespace

int TexManager::AddTex(BitMap* bitmap, const char* name) {
    if (bitmap != nullptr && FitsName(name))
        for (int i = 0; i < kNamedTextures; ++i) {
            if (s_Textures[i].Used()) continue;
            std::strcpy(s_Textures[i].m_Name, name);
            s_Textures[i].m_pBitMap = bitmap;
            return i;
        }
    // Reached for a null bitmap, an unusable name or a full table. Ownership passed with the call,
    // so the caller must not touch the bitmap after -1.
    delete bitmap;
    return -1;
}

BitMap* TexManager::GetBitMap(int index) {
    return index >= 0 && index < kNamedTextures ? s_Textures[index].m_pBitMap : nullptr;
}

void TexManager::SetBitMap(int index, BitMap* bitmap) {
    if (index < 0 || index >= kNamedTextures || !s_Textures[index].Used()) {
        delete bitmap;
        return;
    }
    // Giving an entry the bitmap it already has must not free it.
    if (s_Textures[index].m_pBitMap != bitmap) delete s_Textures[index].m_pBitMap;
    s_Textures[index].m_pBitMap = bitmap;
}

int TexManager::LoadNamedTexture(const char* file, const char* name) {
    if (file == nullptr || !FitsName(name)) return -1;
    for (int i = 0; i < kNamedTextures; ++i) {
        if (s_Textures[i].Used()) continue;
        std::uint32_t size = 0;
        void* picture = LoadFile_func(nullptr, file, &size);
        // An empty file counts as a failure too, and the entry stays free.
        if (picture == nullptr || size == 0) {
            Free(picture);
            return -1;
        }
        std::strcpy(s_Textures[i].m_Name, name);
        s_Textures[i].m_pPicture = picture;
        return i;
    }
    return -1;
}

bool TexManager::SetTextureAlias(const char* alias, const char* name) {
    if (alias == nullptr || name == nullptr || std::strlen(alias) >= sizeof s_Aliases[0].m_Alias ||
        std::strlen(name) >= sizeof s_Aliases[0].m_Name)
        return false;
    Alias* entry = nullptr;
    for (int i = 0; i < s_AliasCount && entry == nullptr; ++i)
        if (std::strcmp(s_Aliases[i].m_Alias, alias) == 0) entry = &s_Aliases[i];
    // An alias set before is pointed at the new name, which works even when the table is full.
    if (entry == nullptr) {
        if (s_AliasCount >= kAliases) return false;
        entry = &s_Aliases[s_AliasCount++];
    }
    std::strcpy(entry->m_Alias, alias);
    std::strcpy(entry->m_Name, name);
    return true;
}

const char* TexManager::ResolveAlias(const char* name) {
    if (name == nullptr) return nullptr;
    for (int i = 0; i < s_AliasCount; ++i)
        if (std::strcmp(s_Aliases[i].m_Alias, name) == 0) return s_Aliases[i].m_Name;
    return name;
}

void TexManager::ClearAliases() { s_AliasCount = 0; }

int TexManager::GetNamedTexture(const char* name) {
    // One step only: an alias of an alias is not followed further. When two entries share a name,
    // the lower index wins.
    name = ResolveAlias(name);
    if (name == nullptr) return -1;
    for (int i = 0; i < kNamedTextures; ++i)
        if (s_Textures[i].Used() && std::strcmp(s_Textures[i].m_Name, name) == 0) return i;
    return -1;
}

void TexManager::FreeNamedTexture(int index) {
    if (index < 0 || index >= kNamedTextures) return;
    Free(s_Textures[index].m_pPicture);
    delete s_Textures[index].m_pBitMap;
    s_Textures[index] = NamedTexture{};
}
