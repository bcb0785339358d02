#include "render/TexManager.h"

#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"

#include <cstring>

TexManager::VramRegion TexManager::m_Regions[TexManager::kRegions] = {};

namespace {

struct NamedTexture {
    char m_Name[32];
    void* m_pPicture;  // null: the entry is free
};
constexpr int kNamedTextures = 16;
NamedTexture s_Textures[kNamedTextures] = {};

}  // namespace

TexManager::WeatherTint TexManager::m_WeatherTint;
int TexManager::m_TintApplications = 0;

void TexManager::ApplyWeatherTint(int tint) {
    if (tint == 1 && m_WeatherTint.m_Active) ++m_TintApplications;
}

void TexManager::SetVramLayout(int) {
    for (VramRegion& region : m_Regions) region.m_Current = region.m_ResidentMark;
}

int TexManager::LoadNamedTexture(const char* file, const char* name) {
    if (file == nullptr || name == nullptr || std::strlen(name) >= sizeof s_Textures[0].m_Name) return -1;
    for (int i = 0; i < kNamedTextures; ++i) {
        if (s_Textures[i].m_pPicture != nullptr) continue;
        std::uint32_t size = 0;
        void* picture = LoadFile_func(nullptr, file, &size);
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

int TexManager::GetNamedTexture(const char* name) {
    if (name == nullptr) return -1;
    for (int i = 0; i < kNamedTextures; ++i)
        if (s_Textures[i].m_pPicture != nullptr && std::strcmp(s_Textures[i].m_Name, name) == 0) return i;
    return -1;
}

void TexManager::FreeNamedTexture(int index) {
    if (index < 0 || index >= kNamedTextures) return;
    Free(s_Textures[index].m_pPicture);
    s_Textures[index] = NamedTexture{};
}
