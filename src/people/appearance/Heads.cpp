/*
 * Turns a person's packed head bytes into a GenericHeadInfo and builds the face and skin textures
 * that go with it. The texture manager's name table is the shared state: the makers look a name up
 * first and return what is registered, so later arguments do not alter a texture already made. A
 * face is loaded from its own picture or composed through NewComposedFace. MakeSkinTexture then
 * takes a face's image and shifts a base skin palette towards it, so the face has to exist first.
 */
#include "people/appearance/Heads.h"

#include "foundation/FileLoad.h"
#include "gamedata/StaticTeamData.h"
#include "people/appearance/LayerTexture.h"
#include "platform/gs/GsMemory.h"
#include "render/images/BitMap.h"
#include "render/images/TexManager.h"
#include "render/images/Texture.h"

#include <cstdio>
#include <cstring>

bool HasUniqueHeadFiles(int uniqueHead) {
    if (uniqueHead <= 0) return false;
    char path[128];
    std::snprintf(path, sizeof path, "%s%de.hsm2", kUniqueHeadFolder, uniqueHead);
    return Exists(path) != 0;
}

void FillGenericHeadInfo(const std::uint8_t (&b)[4], int uniqueHead, int playerId, GenericHeadInfo& out) {
    // Starts from defaults, so nothing from an earlier use of out survives in fields the four
    // bytes do not carry.
    out = GenericHeadInfo{};
    // The first byte holds two nibbles: 0x32 gives race 2 and face 3. A race nibble outside the
    // enum is replaced on the next line, so later code can rely on a value below RACE_COUNT.
    out.m_Race = Race(b[0] & 15);
    if (out.m_Race >= RACE_COUNT) out.m_Race = RACE_WHITE;
    out.m_Face = std::uint8_t(b[0] >> 4);
    out.m_HeadShape = std::uint8_t(b[1] & 31);
    out.m_HairColour = std::uint8_t(b[1] >> 5);
    out.m_FacialHair = b[2] & 7;
    out.m_FacialHairColour = std::uint8_t(b[2] >> 3 & 7);
    out.m_HairStyle = std::uint8_t(b[3] & 15);
    // Three bits are read here, so values up to 7 can arrive; those from EYE_COUNT up become blue.
    // The top bit of this byte is ignored.
    out.m_EyeColour = EyeColour(b[3] >> 4 & 7);
    if (out.m_EyeColour >= EYE_COUNT) out.m_EyeColour = EYE_BLUE;
    out.m_UniqueHead = uniqueHead;
    out.m_Tone = 1;
    // The label is 16 bits wide, so an id above 65535 wraps: 70000 becomes 4464, and the face
    // texture is then named by that number.
    out.m_Label = std::uint16_t(playerId);
}

void FillGenericHeadInfo(const StaticPlayerData& player, GenericHeadInfo& out) {
    // The likeness keeps the four head bytes after the nationality's.
    const std::uint8_t bytes[4] = {player.m_Likeness.m_Bytes[3], player.m_Likeness.m_Bytes[4],
                                   player.m_Likeness.m_Bytes[5], player.m_Likeness.m_Bytes[6]};
    FillGenericHeadInfo(bytes, player.m_HeadIndex, player.m_PlayerId, out);
}

BitMap* NamedImage(const char* name) {
    Texture* texture = TexManager::GetPotentiallyNullNamedTexture(name);
    return texture != nullptr ? texture->GetBitMap() : nullptr;
}

namespace {

bool Paletted8(const BitMap* image) {
    // 1024 bytes are 256 palette entries of 4 bytes, so any 8-bit texel can index the palette
    // without a range check.
    return image != nullptr && image->m_PixelFormat == KVO_GS_PSMT8 && image->m_pTexels != nullptr &&
           image->m_pClut != nullptr && image->m_ClutSize >= 1024;
}

}  // namespace

namespace {

// A new 256 x 128 8-bit face picture, cleared, composed by compose and
// registered under name; null (nothing registered) when nothing was
// composed.
template <class Compose>
Texture* NewComposedFace(const char* name, Compose&& compose) {
    auto* face = new BitMap(true);
    face->m_Width = 256;
    face->m_Height = 128;
    face->m_PixelFormat = KVO_GS_PSMT8;
    face->m_ClutFormat = KVO_GS_PSMCT32;
    // Size and both formats are set before the allocation. The two byte sizes set after it bound
    // the clearing and the palette scan below.
    face->AllocateTextureData();
    face->m_TexelSize = MemBytes(256, 128, KVO_GS_PSMT8);
    face->m_ClutSize = ClutMemBytes(KVO_GS_PSMT8, KVO_GS_PSMCT32);
    if (face->m_pTexels == nullptr || face->m_pClut == nullptr) {
        delete face;
        return nullptr;
    }
    std::memset(face->m_pTexels, 0, face->m_TexelSize);
    // The scan further down depends on this clearing: a non-zero palette byte can then only have
    // come from compose.
    std::memset(face->m_pClut, 0, face->m_ClutSize);
    // Without the template nothing is composed; a later missing layer
    // still leaves a face.
    bool composed = compose(*face);
    // When compose reports failure, one non-zero palette byte is still enough to keep the face;
    // the loop stops at the first one found.
    for (std::uint32_t i = 0; i < face->m_ClutSize && !composed; ++i) composed = face->m_pClut[i] != 0;
    if (!composed) {
        delete face;
        return nullptr;
    }
    // Up to here a failure deletes the picture; once handed to AddTex it is no longer deleted
    // here, and the caller gets the registered texture by its id.
    const int id = TexManager::AddTex(face, name, Texture::kStreamedOnce, Texture::kStreamedOnce, nullptr, true);
    return TexManager::GetTexture(id);
}

}  // namespace

Texture* MakeFaceTexture(GenericHeadInfo& info, const char* format) {
    char name[32];
    // The game's own formats, each holding one "%d".
    std::snprintf(name, sizeof name, format != nullptr ? format : "%dg.pim", int(info.m_Label));
    if (Texture* known = TexManager::GetPotentiallyNullNamedTexture(name)) return known;
    // The choice rests on the unique head's mesh file, not on its picture. If the mesh is there
    // but the picture fails to load, the result is null and no generic face is composed instead.
    if (!HasUniqueHeadFiles(info.m_UniqueHead))
        return NewComposedFace(name, [&](BitMap& face) { return CreatePlayerFace(info, face); });
    auto* face = new BitMap(true);
    char path[128];
    // The file is found by the unique-head number while the texture is registered under the label,
    // so two people sharing a unique head get a texture each.
    std::snprintf(path, sizeof path, "%s%dg.pim", kUniqueHeadFolder, info.m_UniqueHead);
    if (!face->InitPim(path)) {
        delete face;
        return nullptr;
    }
    const int id = TexManager::AddTex(face, name, Texture::kStreamedOnce, Texture::kStreamedOnce, nullptr, true);
    return TexManager::GetTexture(id);
}

Texture* BuildGenericHeadTexture(const char* format, int person) {
    char name[32];
    std::snprintf(name, sizeof name, format != nullptr ? format : "%dg.pim", person);
    Texture* face = TexManager::GetPotentiallyNullNamedTexture(name);
    if (face == nullptr) face = NewComposedFace(name, [&](BitMap& out) { return ComposeQueuedFace(person, out); });
    // Runs on every path, whether the face was known, newly composed or failed, so the person's
    // queued layers do not linger. It has to follow the composing, which reads them.
    ForgetQueuedFaceLayers(person);
    return face;
}

Texture* MakeSkinTexture(const char* name, const BitMap* face, int tone) {
    if (Texture* known = TexManager::GetPotentiallyNullNamedTexture(name)) return known;
    const BitMap* base = NamedImage(tone == 2 || tone == 3 ? "D_B_SKIN.pim" : "W_M_SKIN.pim");
    // The sampled block starts at column 22 and is 5 wide, hence the least width of 27. Only
    // heights 128 and 256 have sample rows chosen below.
    if (!Paletted8(base) || base->m_Width < 27 || (base->m_Height != 128 && base->m_Height != 256)) return nullptr;
    const bool tall = base->m_Height == 256;
    // Finds the palette index that stands for skin in the base image. The block's row and height
    // follow the image height: 101 and 5 for 128 rows, 208 and 10 for 256.
    const int baseIndex = ObtainModa(base->m_pTexels, base->m_Width, 0, 22, tall ? 208 : 101, 5, tall ? 10 : 5);
    auto* skin = new BitMap(true);
    skin->MakeClutVariant(base);
    if (skin->m_pClut == nullptr) {
        delete skin;
        return nullptr;
    }
    // A missing face or one of another size is no error: the skin is still registered, without the
    // shift towards a face colour, and later calls with that name get it back.
    if (Paletted8(face) && (face->m_Width == 128 || face->m_Width == 256) &&
        (face->m_Height == 128 || face->m_Height == 256)) {
        // The sample spot follows each dimension separately: a 256 x 128 face is sampled at column
        // 183, row 107, in a block 5 wide and 5 high.
        const int a = face->m_Width == 128 ? 88 : 183;
        const int b = face->m_Height == 128 ? 107 : 214, c = face->m_Height == 128 ? 5 : 10;
        const int faceIndex = ObtainModa(face->m_pTexels, face->m_Width, 0, a, b, 5, c);
        ProcessClut(reinterpret_cast<const Rgba32*>(face->m_pClut), faceIndex, reinterpret_cast<Rgba32*>(skin->m_pClut),
                    baseIndex, false);
    }
    const int id = TexManager::AddTex(skin, name, Texture::kStreamedOnce, Texture::kStreamedOnce, nullptr, true);
    return TexManager::GetTexture(id);
}
