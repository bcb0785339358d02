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

namespace {

// The registered names of a face's layers: 0 face, 1 facial hair, 2 hair,
// 3 the template, each an image and its colour table; a null image is a
// layer the face does not have.
struct FaceLayerNames {
    const char* image[4] = {};
    const char* table[4] = {};
};

// The face composed from its layers into out (see CreatePlayerFace).
bool ComposeFace(const FaceLayerNames& names, BitMap& out) {
    BitMap composite(true), layer(true);
    // The template: without it there is no face.
    const ActColourTable* table = names.image[3] != nullptr ? FindTable(names.table[3]) : nullptr;
    const bool loaded = table != nullptr && LoadLayerImage(names.image[3], composite);
    if (!loaded || !Matches(out, composite)) {
        if (loaded) kvoPrintf("CreatePlayerFace: the template %s does not fit the face texture\n", names.image[3]);
        return false;
    }
    composite.MirrorHalf(1);
    composite.SetClutFromAct(*table);
    bool complete = true;
    // The face: its colours written over the template's, not mirrored.
    if (names.image[0] != nullptr) {
        table = FindTable(names.table[0]);
        if (table != nullptr && LoadLayerImage(names.image[0], layer, composite.m_Width, composite.m_Height)) {
            composite.OverlayClutFromAct(*table);
            complete = composite.Overlay(layer, false) != 0 && complete;
        } else {
            complete = false;
        }
    }
    // Facial hair, then hair: mirrored, with colour tables of their own.
    for (int k : {1, 2}) {
        if (names.image[k] == nullptr) continue;
        table = FindTable(names.table[k]);
        if (table == nullptr || !LoadLayerImage(names.image[k], layer, composite.m_Width, composite.m_Height)) {
            complete = false;
            continue;
        }
        layer.MirrorHalf(1);
        layer.SetClutFromAct(*table);
        complete = OverlayMerged(composite, layer) && complete;
    }
    WriteOut(composite, out);
    return complete;
}

}  // namespace

bool CreatePlayerFace(GenericHeadInfo& info, BitMap& out) {
    const std::int32_t tone = info.m_Tone;
    if (info.m_Tone == 0 || info.m_Race == RACE_DBLACK) info.m_Tone = 1;
    char image[128], palette[128], tone1[128], tone2[128];
    char paths[4][192], tables[4][192];
    FaceLayerNames names;
    for (int k = 0; k < 4; ++k) {
        if (!GetGenericHeadLayerNames(info, k, image, palette, tone1, tone2)) continue;
        FacePath(paths[k], image);
        FacePath(tables[k], palette);
        names.image[k] = paths[k];
        names.table[k] = tables[k];
    }
    info.m_Tone = tone;
    return ComposeFace(names, out);
}

const char* const kQueuedFaceLayers[4] = {"Face_%d", "Facial_%d", "Hair_%d", "Template_%d"};

bool ComposeQueuedFace(int person, BitMap& out) {
    char labels[4][24];
    FaceLayerNames names;
    BmpResourceType* store = BmpResourceType::m_pInstance;
    for (int k = 0; k < 4; ++k) {
        std::snprintf(labels[k], sizeof labels[k], kQueuedFaceLayers[k], person);
        // Facial hair and hair only when they came; a missing face or
        // template is a face left incomplete.
        if ((k == 1 || k == 2) && (store == nullptr || store->FindBmp(labels[k]) == nullptr)) continue;
        names.image[k] = labels[k];
        names.table[k] = labels[k];
    }
    return ComposeFace(names, out);
}

void ForgetQueuedFaceLayers(int person) {
    char label[24];
    for (const char* format : kQueuedFaceLayers) {
        std::snprintf(label, sizeof label, format, person);
        if (BmpResourceType::m_pInstance != nullptr) BmpResourceType::m_pInstance->ReleaseByName(label);
        if (ActResourceType::m_pInstance != nullptr) ActResourceType::m_pInstance->ReleaseByName(label);
    }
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
