// Named textures and the texture video memory. For now a texture is its
// picture file, loaded whole and kept under its name; nothing is uploaded,
// and the video memory is two regions of positions that the layouts set.
#pragma once

#include <cstdint>

class BitMap;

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

    // The stadium's weather tint of the textures: while active, lightness,
    // saturation and whiteness shift the textures' colours.
    struct WeatherTint {
        int m_Active = 0;
        std::uint16_t m_Lightness = 0;
        std::uint16_t m_Saturation = 0;
        std::uint16_t m_Whiteness = 0;
    };
    static WeatherTint m_WeatherTint;
    // With 1 the tint is applied to the loaded textures now (counted: no
    // texture is recoloured yet); the main loop's call with 0 does nothing.
    static void ApplyWeatherTint(int tint);
    static int m_TintApplications;

    // Lays the texture video memory out for layout 0 (the front end) or 1 (a
    // match): each region starts again at its resident mark.
    static void SetVramLayout(int layout);
    static VramRegion m_Regions[kRegions];

    // Loads a picture under a name; its index, or -1 when the file is
    // missing or no entry is free.
    static int LoadNamedTexture(const char* file, const char* name);
    // Adds a bitmap under a name, taking it over; its index, or -1 (the
    // bitmap then freed) when no entry is free.
    static int AddTex(BitMap* bitmap, const char* name);
    // A texture's bitmap: the one added, or one given to a loaded picture
    // (the texture takes it over, freeing any it had); null when none.
    static BitMap* GetBitMap(int index);
    static void SetBitMap(int index, BitMap* bitmap);
    // The index of a named texture; -1 when none.
    static int GetNamedTexture(const char* name);
    // Frees a texture and its picture (nothing for -1).
    static void FreeNamedTexture(int index);
    // A second name for a texture: looking the alias up finds the texture
    // its name has (now or later). False when the alias table is full.
    static bool SetTextureAlias(const char* alias, const char* name);
    // The texture's name an alias stands for; the name itself otherwise.
    static const char* ResolveAlias(const char* name);
    static void ClearAliases();
};
