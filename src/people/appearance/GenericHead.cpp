#include "people/appearance/GenericHead.h"

#include "platform/gs/GsMemory.h"
#include "platform/kernel/Kernel.h"
#include "render/ResourceTypes.h"
#include "render/images/ActColourTable.h"
#include "render/images/BitMap.h"
#include "render/images/BmpImage.h"

#include <cstdio>

namespace {

// The decoded picture of a registered image; false when the store does not
// hold it or it is not an 8-bit picture of the wanted size (0: any).
bool LoadLayerImage(const char* path, BitMap& bitmap, int width = 0, int height = 0) {
    BmpResourceType* store = BmpResourceType::m_pInstance;
    BmpImage* image = store != nullptr ? store->FindBmp(path) : nullptr;
    if (image == nullptr) return false;
    BmpImage* plain = image->m_Compression == kBmpPlain ? image : store->LoadBmp(image);
    if (plain == nullptr) return false;
    bitmap.InitFromBmp(*plain, true);
    if (plain != image) store->Unregister(plain);
    if (bitmap.m_pTexels == nullptr || bitmap.m_pClut == nullptr || bitmap.m_PixelFormat != KVO_GS_PSMT8) return false;
    return width == 0 || (bitmap.m_Width == width && bitmap.m_Height == height);
}

ActColourTable* FindTable(const char* path) {
    return ActResourceType::m_pInstance != nullptr ? ActResourceType::m_pInstance->FindAct(path) : nullptr;
}

void FacePath(char* out, const char* name) { std::snprintf(out, 192, "%s/%s", kGenericHeadTextureFolder, name); }

bool Matches(const BitMap& out, const BitMap& composite) {
    return out.m_pTexels != nullptr && out.m_pClut != nullptr && out.m_Width == composite.m_Width &&
           out.m_Height == composite.m_Height && out.m_PixelFormat == composite.m_PixelFormat &&
           out.m_ClutFormat == composite.m_ClutFormat && out.m_ClutSize == composite.m_ClutSize;
}

// A layer laid over the composite with merged colour tables; false when
// its colours do not fit beside the composite's.
bool OverlayMerged(BitMap& composite, BitMap& layer) {
    if (composite.m_ColourCount + layer.m_ColourCount > std::uint32_t(composite.ClutEntries())) return false;
    return composite.Overlay(layer, true) != 0;
}

void WriteOut(const BitMap& composite, BitMap& out) {
    out.ClutInfoOverwrite(composite.m_pClut);
    out.TexelInfoOverwrite(composite.m_pTexels);
}

}  // namespace

bool CreatePlayerFace(GenericHeadInfo& info, BitMap& out) {
    const std::int32_t tone = info.m_Tone;
    if (info.m_Tone == 0 || info.m_Race == RACE_DBLACK) info.m_Tone = 1;
    char image[128], palette[128], tone1[128], tone2[128], path[192], tablePath[192];
    auto names = [&](int layer) {
        if (!GetGenericHeadLayerNames(info, layer, image, palette, tone1, tone2)) return false;
        FacePath(path, image);
        FacePath(tablePath, palette);
        return true;
    };
    BitMap composite(true), layer(true);
    // The template: without it there is no face.
    const ActColourTable* table = names(3) ? FindTable(tablePath) : nullptr;
    const bool loaded = table != nullptr && LoadLayerImage(path, composite);
    if (!loaded || !Matches(out, composite)) {
        if (loaded) kvoPrintf("CreatePlayerFace: the template %s does not fit the face texture\n", path);
        info.m_Tone = tone;
        return false;
    }
    composite.MirrorHalf(1);
    composite.SetClutFromAct(*table);
    bool complete = true;
    // The face: its colours written over the template's, not mirrored.
    if (names(0)) {
        table = FindTable(tablePath);
        if (table != nullptr && LoadLayerImage(path, layer, composite.m_Width, composite.m_Height)) {
            composite.OverlayClutFromAct(*table);
            complete = composite.Overlay(layer, false) != 0 && complete;
        } else {
            complete = false;
        }
    }
    // Facial hair, then hair: mirrored, with colour tables of their own.
    for (int k : {1, 2}) {
        if (!names(k)) continue;
        table = FindTable(tablePath);
        if (table == nullptr || !LoadLayerImage(path, layer, composite.m_Width, composite.m_Height)) {
            complete = false;
            continue;
        }
        layer.MirrorHalf(1);
        layer.SetClutFromAct(*table);
        complete = OverlayMerged(composite, layer) && complete;
    }
    WriteOut(composite, out);
    info.m_Tone = tone;
    return complete;
}

bool GenerateManagerHeadTexture(const ManagerAppearance& appearance, BitMap* out) {
    if (out == nullptr) return false;
    const int n = appearance.m_Values[0] + 1;
    char path[160];
    auto layerPath = [&](const char* part) {
        std::snprintf(path, sizeof path, "%s%s%.2d%c%s.bmp", kManagerHeadTextureFolder, "MANAGER_", n, '_', part);
        return path;
    };
    BitMap composite(true), layer(true);
    if (!LoadLayerImage(layerPath("BALD"), composite) || !Matches(*out, composite)) return false;
    composite.MirrorHalf(1);
    // The face shares the base's colours; hair and facial hair bring theirs.
    std::snprintf(path, sizeof path, "%s%s%.2d%s.bmp", kManagerHeadTextureFolder, "MANAGER_", n, "_FACE");
    if (LoadLayerImage(path, layer, composite.m_Width, composite.m_Height)) composite.Overlay(layer, false);
    const int hair = appearance.m_Values[1], facial = appearance.m_Values[2];
    if (hair > 0 && hair < 3 && LoadLayerImage(layerPath(s_aszHairStyleNames[hair]), layer, composite.m_Width, composite.m_Height))
        OverlayMerged(composite, layer);
    if (facial > 0 && facial < 3 &&
        LoadLayerImage(layerPath(s_aszHairStyleNames[4 + facial]), layer, composite.m_Width, composite.m_Height))
        OverlayMerged(composite, layer);
    WriteOut(composite, *out);
    return true;
}
