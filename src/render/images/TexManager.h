// TexManager: the registry of textures (ids, case-insensitive names,
// aliases, groups, variants), the video-memory arenas and streaming areas,
// the pending uploads and the per-frame mip LOD setting.
//
// Video memory above the display buffers: the texture arena (resident
// textures, then the streaming areas) up to the CLUT arena, the top 64 KiB,
// which holds resident textures' CLUTs; the H-format arena lies over the
// depth buffer's upper bytes.
#pragma once

#include "render/images/Texture.h"

#include <cstdint>
#include <vector>

class BitMap;

class TexManager {
public:
    // The stadium's weather tint: an enabled word and lightness, saturation
    // and whiteness.
    struct WeatherTint {
        int m_Active = 0;
        std::uint16_t m_Lightness = 0;
        std::uint16_t m_Saturation = 0;
        std::uint16_t m_Whiteness = 0;
    };
    static WeatherTint m_WeatherTint;
    // While the tint is on and differs from the last one applied (or with
    // force): every registered 256-entry palette is tinted from its untinted
    // copy and uploaded again (counted). The whiteness is the offset added
    // to each channel.
    static void ApplyWeatherTint(int force);
    static int m_TintApplications;

    // Arenas: the texture arena from texArenaStart (raised to a page), the
    // H-format arena over [hStart, hStart + hSize); then an empty registry
    // and the placeholder texture, placed resident.
    static void Init(std::uint32_t texArenaStart, std::uint32_t hStart, std::uint32_t hSize);
    // Mode 0 (front end) or 1 (a match): rewinds the texture and CLUT arenas
    // and lays the streaming areas out. Other modes do nothing.
    static void SetVramLayout(int mode);
    // Resident textures that a layout without room refused (the front end
    // names the match's shader textures too) are placed again once a layout
    // gives room; a slot's variants share the first's place.
    static void PlaceUnplacedResidents();
    static void InitStreamingLayout();
    static void SetStreamingLayout(int mode);
    static void SetStreamingAreas(const int* areas, const std::uint32_t* sizes);
    static void SetStreamingArea(int area, std::uint32_t size);
    static StreamingArea& GetStreamingArea(int area) { return ms_Areas[area & 1]; }

    static int AddTex(BitMap* image, const char* name, Texture::StreamingClassification texels = Texture::kResident,
                      Texture::StreamingClassification clut = Texture::kResident,
                      const ShaderTexEnvAttribs* settings = nullptr, bool placeNow = true);
    static int AddTex(BitMap& image, const char* name, Texture::StreamingClassification texels,
                      Texture::StreamingClassification clut, const ShaderTexEnvAttribs* settings);
    // A decoded block image (the caller's), uploaded by its own chains.
    static int AddTex(IPURGBBlockImage& image, const char* name, Texture::StreamingClassification texels,
                      Texture::StreamingClassification clut, const ShaderTexEnvAttribs* settings);
    // A render target's picture (the caller's); it places itself when drawn
    // (streamed) or now (resident).
    static int AddRenderTargetTex(RenderTarget& target, const char* name, Texture::StreamingClassification texels,
                                  Texture::StreamingClassification clut, const ShaderTexEnvAttribs* settings);
    // A ".pim" file as a texture, placed now; -1 (nothing registered) when
    // the file cannot be read. A file whose contents are unusable registers
    // a texture that draws the placeholder.
    static int LoadNamedTexture(const char* file, const char* name,
                                Texture::StreamingClassification texels = Texture::kResident,
                                Texture::StreamingClassification clut = Texture::kResident,
                                const ShaderTexEnvAttribs* settings = nullptr, unsigned int mipLevels = 0);
    // The listed files as the frames of one strip texture, placed now; -1
    // (nothing registered) when a file cannot be read.
    static int LoadNamedTexture(const char* const* files, int count, const char* name,
                                Texture::StreamingClassification texels = Texture::kResident,
                                Texture::StreamingClassification clut = Texture::kResident,
                                const ShaderTexEnvAttribs* settings = nullptr, unsigned int mipLevels = 0);
    static void RemoveTex(int id);
    static void RemoveTexGroup(Texture::TexGroupId group);
    static void RemoveAllTextures();

    static int GetTexId(const char* name);
    // The placeholder for a name that is not registered.
    static Texture* GetNamedTexture(const char* name);
    static Texture* GetPotentiallyNullNamedTexture(const char* name);
    static Texture* GetTexture(int id);
    static int GetTexIdInArea(const char* name, int area);
    static Texture* GetNamedTextureInArea(const char* name, int area);
    static Texture* GetPlaceholder() { return ms_pPlaceholder; }

    // The alias's id, or -1 when the texture is not registered, the alias
    // name is longer than 23 characters or the table is full.
    static int SetTextureAlias(const char* textureName, const char* aliasName);
    static void RemoveTextureAlias(const char* aliasName);

    static Texture* FindTexVariant(int id, const ShaderTexEnvAttribs* settings);
    static Texture* AddTexVariant(int id, const ShaderTexEnvAttribs* settings);

    static void UploadPendingTextures();
    static void DeallocateStreamedTexture(Texture* texture);
    static void DeallocateAllStreamedTextures();
    static void UpdateLodBias(float viewValue);
    static void CollectMipmappedTextures();
    // VIF1 interrupt handler that starts upload batches, installed and
    // enabled once.
    static void InstallUploadInterrupt();

    // Streaming bookkeeping (the texture's placing code).
    static int& LastHalf(int area) { return ms_LastHalf[area & 1]; }
    static std::vector<Texture*>& HalfList(int area, int half) { return ms_HalfLists[area & 1][half & 1]; }
    static void AddPending(Texture* texture);

    static int m_CurrentTexGroupId;
    static bool ms_LodOverride;
    static int ms_LodOverrideExempt;  // texture id kept out of the override, or -1

    static constexpr int kAliases = 48;
    static constexpr int kAliasNameBytes = 24;

private:
    static int RegisterTexture(Texture* texture);
    static void PlaceResident(Texture* texture);
    static void DestroySlot(int id);

    static StreamingArea ms_Areas[2];
    static int ms_LastHalf[2];
    static std::vector<Texture*> ms_HalfLists[2][2];
    static Texture* ms_pPlaceholder;
};
