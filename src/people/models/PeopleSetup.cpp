/*
 * Builds and tears down what the people of a match wear. LoadPeopleResources reads the chunk
 * files, then the officials' and players' meshes; LoadPlayerResources goes on to colour the fonts,
 * compose the team kits from four shared layer templates and shrink the finished kits into tiny
 * textures. Results are kept in the s_Variants slots and in the texture manager, where later steps
 * find earlier ones by names such as "_kit2_shirt.pim", so the full kits must be registered before
 * the low ones are made. FinishPeopleSetup drops the generic face data early; FreePeopleResources
 * releases the other chunks, the meshes and the kits.
 */
#include "people/models/PeopleSetup.h"

#include "foundation/ChunkFile.h"
#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "gamedata/MatchData.h"
#include "gamedata/StatsDatabase.h"
#include "people/appearance/Heads.h"
#include "people/appearance/Kit.h"
#include "people/models/Dressing.h"
#include "people/models/PeopleAssetQueue.h"
#include "people/skinned/HardSkinned.h"
#include "people/skinned/SkinnedFrame.h"
#include "people/skinned/SoftSkinned.h"
#include "platform/gs/GsMemory.h"
#include "platform/kernel/Kernel.h"
#include "render/ResourceTypes.h"
#include "render/images/BitMap.h"
#include "render/images/TexManager.h"
#include "render/images/Texture.h"
#include "render/text/FontManager.h"

#include <cstdio>
#include <cstring>
#include <vector>

int gOfficialsKitColour = 0;
bool gLongSleeves = false;

namespace {

// Slots for the four team variants. The officials' variant 4 has textures but no slot, so it must
// not be used as an index here.
KitVariant s_Variants[kTeamKitVariants];

// The chunk files of a match's people, in load order, and their data.
const char* const kChunkFiles[5] = {"genericheadtextures", "official", "player", "playertextures", "sharedheadtextures"};
// Parallel to kChunkFiles. A null entry means not loaded: LoadPeopleResources tests for it before
// reading a file, and FreeChunk restores it.
void* s_ChunkData[5] = {};

const char* const kOfficialColours[5] = {"BLACK", "YELLOW", "RED", "GREEN", "VIOLET"};

// Clearing the pointer after the free lets the next match load the chunk again. A name that is not
// in kChunkFiles does nothing.
void FreeChunk(const char* name) {
    for (int i = 0; i < 5; ++i)
        if (std::strcmp(kChunkFiles[i], name) == 0) {
            Free(s_ChunkData[i]);
            s_ChunkData[i] = nullptr;
        }
}

// A palette index's place in the stored CLUT order.
int StoredClutIndex(int i) {
    // Within each run of 32 entries the second and third groups of eight trade places: 8 goes to
    // 16, 20 to 12 and 40 to 48, while 5 stays. KitImage writes palettes through this mapping and
    // ShrinkToTexture reads them through it, so the two must agree.
    const int k = i & 31;
    return k >= 8 && k < 16 ? i + 8 : k >= 16 && k < 24 ? i - 8 : i;
}

bool IsKeeperVariant(int variant) { return variant == 1 || variant == 3; }

// Any number from 2 up gives the away team, the officials' 4 included, so callers check the range
// first.
const StaticTeamData& TeamOf(int variant) { return variant < 2 ? gMatchData.m_HomeTeam : gMatchData.m_AwayTeam; }

// The variant's first and second kit descriptions.
void KitsOf(int variant, const SingleKitData* (&kits)[2]) {
    // Both descriptions are for the same role, home kit at 0 and away kit at 1. They point into
    // gMatchData and are not owned.
    const StaticTeamData& team = TeamOf(variant);
    const bool keeper = IsKeeperVariant(variant);
    kits[0] = &team.m_Kits[keeper ? TEAM_KIT_KEEPER_HOME : TEAM_KIT_OUTFIELD_HOME];
    kits[1] = &team.m_Kits[keeper ? TEAM_KIT_KEEPER_AWAY : TEAM_KIT_OUTFIELD_AWAY];
}

void RemoveNamedTexture(const char* name) {
    // A negative id means no texture has that name, so this can be called before a first
    // registration as well as before a replacement.
    const int id = TexManager::GetTexId(name);
    if (id >= 0) TexManager::RemoveTex(id);
}

// A 256 x 256 8-bit image from a composed part: its indices and its
// palette in the stored CLUT order, alpha opaque.
BitMap* KitImage(const LayerTexture& part) {
    auto* image = new BitMap(true);
    image->m_Width = std::uint16_t(part.m_Width);
    image->m_Height = std::uint16_t(part.m_Height);
    image->m_PixelFormat = KVO_GS_PSMT8;
    image->m_ClutFormat = KVO_GS_PSMCT32;
    image->AllocateTextureData();
    image->m_TexelSize = MemBytes(image->m_Width, image->m_Height, KVO_GS_PSMT8);
    image->m_ClutSize = ClutMemBytes(KVO_GS_PSMT8, KVO_GS_PSMCT32);
    if (image->m_pTexels == nullptr || image->m_pClut == nullptr) {
        delete image;
        return nullptr;
    }
    // The indices are copied unchanged and just the palette is reordered. The part must therefore
    // hold m_TexelSize bytes of indices and 256 palette entries; BuildKitTexture checks its size
    // and palette before calling.
    std::memcpy(image->m_pTexels, part.m_pOutput, image->m_TexelSize);
    for (int i = 0; i < 256; ++i) {
        const int at = StoredClutIndex(i);
        const Rgba32& c = part.m_pPalette[i];
        std::uint8_t* out = image->m_pClut + at * 4;
        // On the GS an alpha of 128 is full opacity, not 255.
        out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = 128;
    }
    return image;
}

void FreeFont(BitMap*& font) {
    delete font;
    font = nullptr;
}

}  // namespace

KitVariant& GetKitVariant(int variant) { return s_Variants[variant >= 0 && variant < kTeamKitVariants ? variant : 0]; }

const char* OfficialsKitColourName(int colour) { return kOfficialColours[colour >= 0 && colour < 5 ? colour : 0]; }

void LoadOfficialResources() {
    if (SkinnedManagers::Soft(0) == nullptr) return;
    SoftSkinnedManager::LoadMeshes("SoftSkinned.xml", "resources/entity/official/", nullptr, 0);
}

void LoadPeopleResources() {
    // Only a run that draws has the managers that free the meshes again.
    if (SkinnedManagers::Soft(0) == nullptr) return;
    // An entry that is still loaded is kept, so a second call neither reads the file again nor
    // loses the first buffer.
    for (int i = 0; i < 5; ++i)
        if (s_ChunkData[i] == nullptr) s_ChunkData[i] = ChunkFile::Load(kChunkFiles[i]);
    LoadOfficialResources();
    LoadPlayerResources();
}

void LoadPlayerResources() {
    // Opened just to report a missing file; set-up carries on either way.
    if (XmlFile("resources/entity/player/Hands.xml").RootNode() == nullptr)
        kvoPrintf("people: \"resources/entity/player/Hands.cml\" cannot be read: the people have no hands\n");
    SoftSkinnedManager::LoadMeshes("SoftSkinned.xml", "resources/entity/player/", nullptr, 0);
    SoftSkinnedManager::LoadMeshes("Hands.xml", "resources/entity/player/", "PlayerShader", 0);
    // The sleeves, arms and chest numbers the dressing chooses between.
    XmlFile hard("resources/entity/player/HardSkinned.xml");
    if (const XmlNode* list = hard.RootNode()) {
        XmlNodeList meshes;
        list->SelectNodes("HARD_SKINNED_MESH", meshes);
        while (const XmlNode* mesh = meshes.NextNode()) HardSkinnedManager::LoadMesh(mesh, "resources/entity/", "PlayerShader", 0);
    } else {
        kvoPrintf("people: \"resources/entity/player/HardSkinned.cml\" cannot be read: the players wear no sleeves\n");
    }
    MakeArmbandTexture(0, gMatchData.m_HomeTeam);
    MakeArmbandTexture(1, gMatchData.m_AwayTeam);
    for (int variant : {1, 0, 3, 2}) MakeKitFontColours(variant);
    // Outfield templates stand at 0 and 1, keeper templates at 2 and 3, each pair in part order.
    // The away keeper's sleeves and socks (variant 3, part 1) thus use entry 2 + 1 = 3.
    const char* const names[4] = {"resources/global/kits/SHIRT_SHORTS.lyr2", "resources/global/kits/SLEEVE_SOCKS.lyr2",
                                  "resources/global/kits/KEEPER_SHIRT_SHORTS.lyr2",
                                  "resources/global/kits/KEEPER_SLEEVE_SOCKS.lyr2"};
    void* templates[4] = {};
    std::uint32_t sizes[4] = {};
    for (int i = 0; i < 4; ++i) templates[i] = LoadFile_func(nullptr, names[i], &sizes[i]);
    MakeOfficialKitTextures();
    for (int variant = 0; variant < kTeamKitVariants; ++variant) {
        const int first = IsKeeperVariant(variant) ? 2 : 0;
        for (int part = 0; part < 2; ++part)
            BuildKitTexture(variant, templates[first + part], sizes[first + part], part);
    }
    // Comes after the officials' and team kits are registered, because MakeLowKitTexture looks
    // them up by name. The bound is inclusive so that variant 4 gets its texture too.
    for (int variant = 0; variant <= kOfficialsKitVariant; ++variant) MakeLowKitTexture(variant);
    // Home and away variants share the templates, so they are freed once all four variants are
    // composed.
    for (void* t : templates) Free(t);
}

void FinishPeopleSetup() {
    // Both groups are released before the chunk's memory is freed.
    if (BmpResourceType::m_pInstance) BmpResourceType::m_pInstance->ReleaseDependants("GenericHeadBitmaps");
    if (ActResourceType::m_pInstance) ActResourceType::m_pInstance->ReleaseDependants("GenericHeadPalettes");
    FreeChunk("genericheadtextures");
}

void FreePeopleResources() {
    // The queue's requests and its ring (made with the cut-scene people,
    // when a match has them) go with the match.
    FreePeopleRing();
    // So do the meshes its people wore: their shaders and textures go with
    // the match, and the next match loads its own (a mesh still worn stays).
    SkinnedManagers::ClearDrawLists();
    HardSkinnedManager::RemoveMeshesInGroup(0);
    SoftSkinnedManager::RemoveMeshesInGroup(0);
    // "genericheadtextures" is not in this list because FinishPeopleSetup frees it; if that was
    // not called, the chunk stays loaded and the next LoadPeopleResources keeps it.
    for (const char* name : {"sharedheadtextures", "player", "playertextures", "official"}) FreeChunk(name);
    FreePlayerResources();
}

void FreePlayerResources() {
    ReleaseShirtTextures();
    ReleaseArmbandTextures();
    char name[32];
    for (int variant = 0; variant < kTeamKitVariants; ++variant) {
        KitVariant& v = s_Variants[variant];
        // The fonts belong to the slot and are deleted here, whereas the shirt and socks images
        // belong to their textures, so those pointers are merely cleared once the textures are
        // removed.
        FreeFont(v.numberFont);
        FreeFont(v.nameFont);
        FreeFont(v.shortsNumberFont);
        std::snprintf(name, sizeof name, "_kit%d_shirt.pim", variant);
        RemoveNamedTexture(name);
        std::snprintf(name, sizeof name, "_kit%d_socks.pim", variant);
        RemoveNamedTexture(name);
        v.shirt = v.socks = nullptr;
    }
    for (int variant = 0; variant <= kOfficialsKitVariant; ++variant) {
        std::snprintf(name, sizeof name, "_kit%d_low.pim", variant);
        RemoveNamedTexture(name);
    }
    // The officials' full-size textures are removed by name apart from the loop above, which
    // indexes s_Variants and must stop at 3.
    std::snprintf(name, sizeof name, "_kit%d_shirt.pim", kOfficialsKitVariant);
    RemoveNamedTexture(name);
    std::snprintf(name, sizeof name, "_kit%d_socks.pim", kOfficialsKitVariant);
    RemoveNamedTexture(name);
}

BitMap* MakeFontColourBitMap(const char* image, const std::uint8_t* rgb) {
    BitMap* font = NamedImage(image);
    // Only a 4-bit font image is accepted, since the palette made below has 16 colours; a missing
    // image or palette also gives null. The caller owns the returned image.
    if (font == nullptr || font->m_pClut == nullptr || font->m_PixelFormat != KVO_GS_PSMT4) return nullptr;
    auto* variant = new BitMap(true);
    variant->MakeClutVariant(font);
    // Sixteen entries of four bytes make 64, the room MakeFontPalette needs.
    if (variant->m_pClut == nullptr || variant->m_ClutSize < 64) {
        delete variant;
        return nullptr;
    }
    // The colour is packed with red in the lowest byte: red 255, green 128, blue 0 becomes
    // 0x000080FF.
    MakeFontPalette(reinterpret_cast<std::uint32_t*>(variant->m_pClut),
                    std::uint32_t(rgb[0]) | std::uint32_t(rgb[1]) << 8 | std::uint32_t(rgb[2]) << 16);
    return variant;
}

void MakeKitFontColours(int variant) {
    if (variant < 0 || variant >= kTeamKitVariants) return;
    KitVariant& v = s_Variants[variant];
    const StaticTeamData& team = TeamOf(variant);
    v.team = &team;
    const SingleKitData* kits[2];
    KitsOf(variant, kits);
    const int column = IsKeeperVariant(variant) ? 1 : 0;
    // Shirt and shorts are chosen separately, a set flag taking the home description and a clear
    // one the away. A team may therefore wear its home shirt with its away shorts, and the shorts
    // number takes its colour from the latter.
    const SingleKitData& shirt = *kits[team.m_KitFlags[0][column] ? 0 : 1];
    const SingleKitData& shorts = *kits[team.m_KitFlags[1][column] ? 0 : 1];
    // Bytes 160-172 of a description: shorts number colour, ..., shirt
    // number colour (166), name colour (169), collar (172).
    v.collarStyle = shirt.m_Trailing[12];
    // The old fonts are deleted before new ones are made, so the function can be called again when
    // a kit choice changes. A font that cannot be made leaves its pointer null.
    FreeFont(v.nameFont);
    FreeFont(v.numberFont);
    FreeFont(v.shortsNumberFont);
    v.nameFont = MakeFontColourBitMap("NAME.pim", &shirt.m_Trailing[9]);
    v.numberFont = MakeFontColourBitMap("NUMBER.pim", &shirt.m_Trailing[6]);
    v.shortsNumberFont = MakeFontColourBitMap("NUMBER.pim", &shorts.m_Trailing[0]);
    v.frontNumbers = gStatsDatabase.IsInternationalTeam(team.m_TeamId) ? 1 : 0;
}

void BuildKitTexture(int variant, const void* layerTemplate, std::uint32_t templateSize, int part) {
    // The range check has to come first, as TeamOf and s_Variants both rely on it. A null template
    // leaves the variant as it was.
    if (variant < 0 || variant >= kTeamKitVariants || layerTemplate == nullptr) return;
    KitVariant& v = s_Variants[variant];
    const StaticTeamData& team = TeamOf(variant);
    Kit::KitPartParams p;
    p.m_Kind = IsKeeperVariant(variant) ? 0 : 1;
    p.m_pTeam = &team;
    KitsOf(variant, p.m_pKits);
    p.m_pTemplate = static_cast<const char*>(layerTemplate);
    p.m_TemplateSize = templateSize;
    p.m_Part = part;
    // The id also selects the badge below: team 35 gets 3, and an id of -1 gets 15, because adding
    // 16 before the second remainder keeps the result from going negative.
    p.m_TeamId = team.m_TeamId;
    p.m_SponsorFlags = std::uint16_t(team.m_SponsorShown[variant] != 0 ? 1 : 0);
    // The generic badge: our team records carry no badge number, so the
    // team id picks one of the disc's sixteen, in the first place.
    p.m_GenericBadge = std::uint8_t(((team.m_TeamId % 16) + 16) % 16);
    p.m_BadgePosition = 0;
    // The sleeve part is also given the number colour, from the same shirt description that
    // MakeKitFontColours picks for numberFont, so the two match.
    if (part == Kit::kSleeveSock) {
        p.m_NumberFlag = 1;
        const SingleKitData& shirt = *p.m_pKits[team.m_KitFlags[0][IsKeeperVariant(variant) ? 1 : 0] ? 0 : 1];
        std::memcpy(p.m_NumberRgb, &shirt.m_Trailing[6], 3);
    }
    LayerTexture* composed = Kit::CreateKitPart(p);
    BitMap* image = composed != nullptr && !composed->Empty() && composed->m_pPalette != nullptr && composed->m_Width == 256 &&
                            composed->m_Height == 256
                        ? KitImage(*composed)
                        : nullptr;
    // KitImage has copied the indices and palette, so the composed part can go. It is deleted
    // whether or not an image came out of it.
    delete composed;
    if (image == nullptr) return;
    char name[32];
    std::snprintf(name, sizeof name, part == Kit::kShirtShort ? "_kit%d_shirt.pim" : "_kit%d_socks.pim", variant);
    // Done only once the new image exists: a failed composition returns above and leaves the
    // earlier texture and pointer in place.
    RemoveNamedTexture(name);
    TexManager::AddTex(image, name, Texture::kStreamedOnce, Texture::kStreamedOnce, nullptr, true);
    (part == Kit::kShirtShort ? v.shirt : v.socks) = image;
}

void MakeOfficialKitTextures() {
    const char* const parts[2] = {"SHIRT_SHORTS", "SLEEVE_SOCKS"};
    const char* const names[2] = {"_kit%d_shirt.pim", "_kit%d_socks.pim"};
    for (int part = 0; part < 2; ++part) {
        char file[128], name[32];
        // For part 0 and colour 0 this gives "resources/global/Kits/REF_SHIRT_SHORTS_BLACK.pim".
        std::snprintf(file, sizeof file, "%s%s_%s.pim", "resources/global/Kits/REF_", parts[part],
                      OfficialsKitColourName(gOfficialsKitColour));
        auto* image = new BitMap(true);
        if (!image->InitPim(file)) {
            kvoPrintf("people: \"%s\" cannot be read: the officials wear no kit\n", file);
            delete image;
            // One unreadable image does not keep the other from being registered.
            continue;
        }
        std::snprintf(name, sizeof name, names[part], kOfficialsKitVariant);
        RemoveNamedTexture(name);
        TexManager::AddTex(image, name, Texture::kStreamedOnce, Texture::kStreamedOnce, nullptr, true);
    }
}

bool ShrinkToTexture(std::uint8_t* dest, const BitMap& source, int width, int height) {
    // The palette must have 256 entries of four bytes, 1024 in all, so that every 8-bit index
    // finds a colour. Nothing is written to dest when a check fails.
    if (dest == nullptr || width < 1 || height < 1 || source.m_PixelFormat != KVO_GS_PSMT8 || source.m_pTexels == nullptr ||
        source.m_pClut == nullptr || source.m_ClutSize < 1024 || source.m_Width < width || source.m_Height < height)
        return false;
    int w = source.m_Width, h = source.m_Height;
    // Colours are averaged, not indices, since neighbouring palette indices need not be similar
    // colours. The palette's alpha is left out.
    std::vector<std::uint8_t> rgb(std::size_t(w) * std::size_t(h) * 3);
    for (std::size_t i = 0; i < std::size_t(w) * std::size_t(h); ++i)
        std::memcpy(&rgb[i * 3], source.m_pClut + std::size_t(StoredClutIndex(source.m_pTexels[i])) * 4, 3);
    // Halving works in place: each result lands at or before the pair it is made from, so no
    // unread texel is overwritten. Shifting before adding keeps the sum within a byte but drops
    // the low bits, so two texels of 255 give 127 + 127 = 254. From 256 wide to 4 takes six
    // passes.
    while (width < w) {
        const int half = w / 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < half; ++x)
                for (int c = 0; c < 3; ++c)
                    rgb[(std::size_t(y) * half + x) * 3 + c] = std::uint8_t((rgb[(std::size_t(y) * w + 2 * x) * 3 + c] >> 1) +
                                                                            (rgb[(std::size_t(y) * w + 2 * x + 1) * 3 + c] >> 1));
        w = half;
    }
    // The same for pairs of rows, using the width already reduced above.
    while (height < h) {
        const int half = h / 2;
        for (int y = 0; y < half; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    rgb[(std::size_t(y) * w + x) * 3 + c] = std::uint8_t((rgb[(std::size_t(2 * y) * w + x) * 3 + c] >> 1) +
                                                                         (rgb[(std::size_t(2 * y + 1) * w + x) * 3 + c] >> 1));
        h = half;
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* out = dest + (std::size_t(y) * width + x) * 4;
            std::memcpy(out, &rgb[(std::size_t(y) * w + x) * 3], 3);
            out[3] = 128;
        }
    return true;
}

BitMap* NewTrueColourImage(int width, int height) {
    auto* image = new BitMap(true);
    image->m_Width = std::uint16_t(width);
    image->m_Height = std::uint16_t(height);
    image->m_PixelFormat = KVO_GS_PSMCT32;
    image->AllocateTextureData();
    image->m_TexelSize = MemBytes(width, height, KVO_GS_PSMCT32);
    // The caller must fill the texels itself, and owns the image until it hands it to a texture.
    if (image->m_pTexels == nullptr) {
        delete image;
        return nullptr;
    }
    return image;
}

void MakeLowKitTexture(int variant) {
    BitMap* image = NewTrueColourImage(4, 4);
    if (image == nullptr) return;
    // Cleared first: the texels nothing fills stay the same every run.
    std::memset(image->m_pTexels, 0, image->m_TexelSize);
    std::uint8_t* texels = image->m_pTexels;
    auto put = [&](int x, int y, const std::uint8_t* rgba) { std::memcpy(texels + (y * 4 + x) * 4, rgba, 4); };
    char name[32];
    // Room for eight 32-bit texels, the largest request below (4 x 2 for the socks).
    std::uint8_t shrunk[8 * 4];
    std::snprintf(name, sizeof name, "_kit%d_shirt.pim", variant);
    // The shirt fills the top left 2 x 2 block, so its four texels go to columns 0 and 1 of rows 0
    // and 1.
    if (const BitMap* shirt = NamedImage(name); shirt != nullptr && ShrinkToTexture(shrunk, *shirt, 2, 2))
        for (int i = 0; i < 4; ++i) put(i % 2, i / 2, shrunk + i * 4);
    std::snprintf(name, sizeof name, "_kit%d_socks.pim", variant);
    // The socks fill the two lower rows across the full width. A source that is missing or cannot
    // be shrunk leaves its texels at zero instead of stopping the texture.
    if (const BitMap* socks = NamedImage(name); socks != nullptr && ShrinkToTexture(shrunk, *socks, 4, 2)) {
        for (int i = 0; i < 4; ++i) put(i, 2, shrunk + i * 4);
        for (int i = 0; i < 4; ++i) put(i, 3, shrunk + (2 + i) * 4);
    }
    // Skin and boot take one texel each in column 2, at rows 0 and 1. The boot image is already
    // 32-bit, so its first texel is copied as it is, alpha included.
    if (const BitMap* skin = NamedImage("W_M_SKIN.pim"); skin != nullptr && ShrinkToTexture(shrunk, *skin, 1, 1))
        put(2, 0, shrunk);
    if (const BitMap* boot = NamedImage("BOOT_BLACK_VERYLOW.pim");
        boot != nullptr && boot->m_PixelFormat == KVO_GS_PSMCT32 && boot->m_pTexels != nullptr)
        put(2, 1, boot->m_pTexels);
    std::snprintf(name, sizeof name, "_kit%d_low.pim", variant);
    RemoveNamedTexture(name);
    TexManager::AddTex(image, name, Texture::kStreamedOnce, Texture::kStreamedOnce, nullptr, true);
}
