// Named textures and the texture video memory. For now a texture is its
// picture file, loaded whole and kept under its name; nothing is uploaded,
// and the video memory is two regions of positions that the layouts set.
#pragma once

#include <cstdint>

class TexManager {
public:
    // One region of texture video memory: positions in bytes.
    struct VramRegion {
        std::uint32_t m_Current;
        std::uint32_t m_Base;
        std::uint32_t m_End;
        std::uint32_t m_ResidentMark;  // what lies below stays on a new layout
    };
    static constexpr int kRegions = 2;

    static void ApplyWeatherTint(int tint);

    // Lays the texture video memory out for layout 0 (the front end) or 1 (a
    // match): each region starts again at its resident mark.
    static void SetVramLayout(int layout);
    static VramRegion m_Regions[kRegions];

    // Loads a picture under a name; its index, or -1 when the file is
    // missing or no entry is free.
    static int LoadNamedTexture(const char* file, const char* name);
    // The index of a named texture; -1 when none.
    static int GetNamedTexture(const char* name);
    // Frees a texture and its picture (nothing for -1).
    static void FreeNamedTexture(int index);
};
