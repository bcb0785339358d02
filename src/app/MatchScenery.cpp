/*
 * Builds the textures that vary from match to match around the pitch (sky, stewards, team flags
 * and manager faces) and registers them with TexManager under fixed names. Each picture is either
 * loaded from a file or composed into a BitMap, reduced to a 256-entry palette and added. The
 * flags and faces read the two teams from gMatchData, so that has to be filled in first.
 * LoadMatchSceneryTextures covers sky, stewards and flags, while GenerateManagerFaces is a
 * separate call; FreeMatchSceneryTextures removes the results of both.
 */
#include "app/MatchScenery.h"

#include "foundation/ChunkFile.h"
#include "foundation/FileLoad.h"
#include "foundation/MathUtil.h"
#include "foundation/MemPool.h"
#include "foundation/PackFile.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "gamedata/MatchData.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/X5GameSettings.h"
#include "platform/gs/GsMemory.h"
#include "render/ResourceTypes.h"
#include "render/images/BitMap.h"
#include "render/FastQuantizer.h"
#include "people/appearance/GenericHead.h"
#include "people/appearance/LayerTexture.h"
#include "render/images/TexManager.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// Indexed by the weather number, so the order matters: weather 2 picks the RAIN element of
// sky.xml.
const char* const kWeatherNames[4] = {"CLEAR", "OVERCAST", "RAIN", "SNOW"};
// The names that FreeMatchSceneryTextures removes. Names that are only ever aliases, such as
// _FLAGN1.pim or _FLAGWAVINGN.pim, are left out because they go with their texture. A new texture
// loaded or added here under its own name needs an entry too.
const char* const kSceneryTextures[] = {
    "_override_sky.pim", "_override_steward1.pim", "_override_steward2.pim", "_FLAGH1.pim",
    "_FLAGA1.pim",       "_FLAGH2.pim",            "_FLAGA2.pim",            "_FLAGN.pim",
    "_FLAGWAVINGH.pim",  "_FLAGWAVINGA.pim",       "RED_MANAGER_FACE_HOME.pim", "RED_MANAGER_FACE_AWAY.pim",
    "RED_ASSISTANT_FACE_HOME.pim", "RED_ASSISTANT_FACE_AWAY.pim",
};
const char kFlagTemplate[] = "resources/global/Flag_anim/_FLAG_WAVING.pim";
// The composed flag's size (the waving template's picture is not decoded).
constexpr int kFlagWidth = 64, kFlagHeight = 32;

bool Exists(const std::string& file) { return PackLookup(file.c_str(), PACK_EXISTS) == 1; }

// One of the element's "PIM" children at random, loaded from the folder.
void LoadRandomPim(const XmlNode* element, const char* folder, const char* texture) {
    // Callers pass the result of a node lookup straight in, so a missing file or element ends here
    // with no texture loaded.
    if (element == nullptr) return;
    XmlNodeList pims;
    element->SelectNodes("PIM", pims);
    const int count = pims.Count();
    // An empty list must stop before the random pick, which needs at least one entry to choose
    // from. A list of one still makes the random call.
    if (count == 0) return;
    const XmlNode* pick = pims.Item(int(MathUtil::IntFastRand(std::uint32_t(count))));
    if (pick != nullptr) TexManager::LoadNamedTexture((std::string(folder) + pick->NodeValue()).c_str(), texture);
}

// The team's flag composed from its sheet's layers over the flag template
// (group 0, a variant per layer id), reduced to 255 colours with entry 255
// the flag's see-through colour (the first pixel shows it), into the
// template picture's texture. False, with nothing added, when the template
// is absent or not of the flag's size.
bool ComposeFlag(const void* layerFile, std::uint32_t layerSize, const StaticTeamData& team, const char* texture,
                 const char* templateFile) {
    // The chain of layers lives in this local array and is linked by pointers into it, so it is
    // valid only until the function returns.
    LayerInfoType layers[8];
    int n = 0;
    for (int i = 0; i < 8; ++i) {
        // The first layer is kept even with id 0; later layers with id 0 are unused slots. Ids 5,
        // 0, 7 followed by zeros give a chain of two layers, 5 then 7.
        if (i != 0 && team.m_Flag[i].m_Id == 0) continue;
        layers[n] = {0, team.m_Flag[i].m_Id, team.m_Flag[i].m_Red, team.m_Flag[i].m_Green, team.m_Flag[i].m_Blue,
                     nullptr};
        // n counts the layers kept, not the slots read, so the link skips over the unused slots.
        if (n > 0) layers[n - 1].m_pNext = &layers[n];
        ++n;
    }
    LayerTexture image(static_cast<const char*>(layerFile), layerSize, layers, LayerTexture::kModeRgb);
    // Leaves before the bitmap is allocated, so the caller can go on to the default flag under the
    // same texture name.
    if (image.Empty() || image.m_Width != kFlagWidth || image.m_Height != kFlagHeight) return false;
    auto* bitmap = new BitMap(true);
    InitIndexedImage(*bitmap, kFlagWidth, kFlagHeight);
    // One colour short of the full palette: the flag's pixels use indices 0 to 254 and entry 255
    // stays free for the see-through colour.
    CFastQuantizer quantizer(255, 8);
    quantizer.ProcessImage(image.m_pOutput, kFlagWidth, kFlagHeight);
    quantizer.GetColorTable(reinterpret_cast<std::uint8_t(*)[4]>(bitmap->m_pClut));
    // A flag of fewer colours than the palette holds is mapped to as many.
    quantizer.ReduceColours(image.m_pOutput, kFlagWidth * kFlagHeight, bitmap->m_pTexels, quantizer.GetColorCount());
    const std::uint8_t seeThrough[4] = {78, 62, 34, 128};
    // Has to follow GetColorTable, which writes to the same palette. Entries are 4 bytes each, so
    // entry 255 starts at byte 1020.
    std::memcpy(bitmap->m_pClut + 255 * 4, seeThrough, sizeof seeThrough);
    bitmap->m_pTexels[0] = 255;
    // Comes after the last write to the palette, since the code above addresses its entries in
    // plain index order.
    bitmap->CorrectIdtex8Csm1Cluts();
    // The composed picture takes the template's place (the template's own
    // picture is not shown).
    (void)templateFile;
    // The bitmap is handed over to the texture manager and is not deleted here.
    TexManager::AddTex(bitmap, texture);
    return true;
}

void LoadDefaultFlag(bool home, const char* texture) {
    TexManager::LoadNamedTexture(
        (std::string("resources/global/Flags/Stadium/Stadium_") + (home ? "brelkind" : "fifpro") + ".pim").c_str(),
        texture);
}

// The flag's own picture, else (with a layer file) the team's composed
// flag, else the default picture of its side ("brelkind" at home, "fifpro"
// away).
void MakeFlagTexture(const StaticTeamData& team, bool home, const std::string& fileName, const void* layerFile,
                     std::uint32_t layerSize, const char* texture) {
    const std::string own = "resources/global/Flags/Stadium/Stadium_" + fileName + ".pim";
    // The empty name is tested first, as it would otherwise look for a picture called
    // "Stadium_.pim".
    if (!fileName.empty() && Exists(own)) {
        TexManager::LoadNamedTexture(own.c_str(), texture);
        return;
    }
    if (layerFile != nullptr && ComposeFlag(layerFile, layerSize, team, texture, kFlagTemplate)) return;
    LoadDefaultFlag(home, texture);
}

// The text of the `key` child of the first `element` child of root whose
// `idKey` child holds id; empty when none.
std::string FindText(const XmlNode* root, const char* element, const char* idKey, int id, const char* key) {
    if (root == nullptr) return std::string();
    XmlNodeList items;
    root->SelectNodes(element, items);
    while (const XmlNode* item = items.NextNode()) {
        const XmlNode* itemId = item->SelectSingleNode(idKey);
        const XmlNode* text = item->SelectSingleNode(key);
        // An element that has the right id but lacks the wanted child does not end the search; a
        // later one with the same id can still supply the text.
        if (itemId && text && itemId->NodeIntValue() == id) return text->NodeValue();
    }
    return std::string();
}

}  // namespace

bool CrowdSupportsHome(std::int8_t supporter) {
    // Negative values are read as unsigned bytes, so -1 counts as 255 and falls on the away side.
    // Of the others, 89 is still home and 90 is away.
    const int value = supporter < 0 ? int(std::uint8_t(supporter)) : int(supporter);
    return value < 90;
}

const char* StadiumFlagEdition(int gameVersion) {
    if (gameVersion == 8) return "hok2003";
    if (gameVersion == 9 || gameVersion == 10) return "japkob";
    return "kob2003";
}

void LoadSkyTexture(int weather) {
    // The number indexes kWeatherNames, so anything outside 0 to 3 leaves the sky texture as it
    // is.
    if (weather < 0 || weather > 3) return;
    XmlFile file("resources/global/sky/sky.xml");
    const XmlNode* root = file.RootNode();
    LoadRandomPim(root ? root->SelectSingleNode(kWeatherNames[weather]) : nullptr, "resources/global/sky/",
                  "_override_sky.pim");
}

void LoadStewardTextures() {
    XmlFile file("resources/global/steward/steward.xml");
    const XmlNode* root = file.RootNode();
    // The number ties element to texture: STEWARD1 supplies _override_steward1.pim. The two picks
    // are independent, so both stewards may get pictures from equal entries.
    for (int i = 1; i <= 2; ++i) {
        char element[16], texture[32];
        std::snprintf(element, sizeof element, "STEWARD%i", i);
        std::snprintf(texture, sizeof texture, "_override_steward%i.pim", i);
        LoadRandomPim(root ? root->SelectSingleNode(element) : nullptr, "resources/global/steward/", texture);
    }
}

void LoadFlagTextures(std::int8_t supporter) {
    // Works out from the statistics database which sides are clubs; the other overload takes that
    // answer from its caller and does not ask the database.
    const bool club[2] = {gStatsDatabase.IsClubTeam(gMatchData.m_HomeTeam.m_TeamId),
                          gStatsDatabase.IsClubTeam(gMatchData.m_AwayTeam.m_TeamId)};
    LoadFlagTextures(supporter, club);
}

void LoadFlagTextures(std::int8_t supporter, const bool (&club)[2]) {
    XmlFile names("stats/filenames.xml");
    XmlFile countries("stats/countries.xml");
    const StaticTeamData* teams[2] = {&gMatchData.m_HomeTeam, &gMatchData.m_AwayTeam};
    std::string files[2], areas[2];
    for (int side = 0; side < 2; ++side) {
        files[side] = FindText(names.RootNode(), "TEAM", "TEAMID", teams[side]->m_TeamId, "FILENAME");
        // Only clubs need the country's label, for their second flag. It stays empty when the
        // country is not found, and that flag then becomes the side's default.
        if (club[side])
            areas[side] = FindText(countries.RootNode(), "AREA", "ID", teams[side]->m_CountryId, "LABEL");
    }
    std::uint32_t layerSize = 0;
    void* layerFile = LoadFile_func(nullptr, "resources/global/Flags/flags.lyr2", &layerSize);
    if (layerFile == nullptr) std::fprintf(stderr, "scenery: resources/global/Flags/flags.lyr2 cannot be read\n");
    static const char* const kFirst[2] = {"_FLAGH1.pim", "_FLAGA1.pim"};
    static const char* const kShort[2] = {"_FLAGH.pim", "_FLAGA.pim"};
    static const char* const kSecond[2] = {"_FLAGH2.pim", "_FLAGA2.pim"};
    static const char* const kWaving[2] = {"_FLAGWAVINGH.pim", "_FLAGWAVINGA.pim"};
    for (int side = 0; side < 2; ++side) {
        MakeFlagTexture(*teams[side], side == 0, files[side], layerFile, layerSize, kFirst[side]);
        // The alias is set only after MakeFlagTexture, which falls back to a default picture, has
        // dealt with the name it points to.
        TexManager::SetTextureAlias(kFirst[side], kShort[side]);
        // A club's second flag is its country's; a national team's its own.
        if (club[side])
            MakeFlagTexture(*teams[side], side == 0, areas[side], nullptr, 0, kSecond[side]);
        else
            TexManager::SetTextureAlias(kFirst[side], kSecond[side]);
    }
    // Picks the side whose flags the neutral names follow: supporter 0 points _FLAGN1.pim at
    // _FLAGH1.pim, supporter 90 at _FLAGA1.pim. For a national team the second name is itself an
    // alias of the first flag.
    const int crowd = CrowdSupportsHome(supporter) ? 0 : 1;
    TexManager::SetTextureAlias(kFirst[crowd], "_FLAGN1.pim");
    TexManager::SetTextureAlias(kSecond[crowd], "_FLAGN2.pim");
    TexManager::LoadNamedTexture((std::string("resources/global/flags/Stadium/Stadium_") +
                                  StadiumFlagEdition(X5GameSettings::m_GameVersion) + ".pim")
                                     .c_str(),
                                 "_FLAGN.pim");
    // Same order of choice as the first flag, but the team's own picture comes from the Unique
    // folder. Otherwise the layers are composed again under the waving name, so the layer file
    // must stay loaded until this loop is done.
    for (int side = 0; side < 2; ++side) {
        const std::string unique = "resources/global/flags/Unique/Unique_" + files[side] + ".pim";
        if (!files[side].empty() && Exists(unique))
            TexManager::LoadNamedTexture(unique.c_str(), kWaving[side]);
        else if (!ComposeFlag(layerFile, layerSize, *teams[side], kWaving[side], kFlagTemplate))
            LoadDefaultFlag(side == 0, kWaving[side]);
    }
    TexManager::SetTextureAlias(kWaving[crowd], "_FLAGWAVINGN.pim");
    Free(layerFile);
}

void LoadMatchSceneryTextures(int weather, std::int8_t supporter) {
    LoadSkyTexture(weather);
    LoadStewardTextures();
    LoadFlagTextures(supporter);
}

void FreeMatchSceneryTextures() {
    // Only textures registered under the name itself (not its aliases); a
    // texture's aliases go with it.
    for (const char* name : kSceneryTextures) {
        const int id = TexManager::GetTexId(name);
        const Texture* texture = TexManager::GetTexture(id);
        // An alias resolves to a texture with another name, so the comparison skips it. For a
        // national team _FLAGH2.pim is such an alias, while for a club it is a texture of its own
        // and is removed here.
        if (texture != nullptr && strcasecmp(texture->GetName(), name) == 0) TexManager::RemoveTex(id);
    }
}

void InitIndexedImage(BitMap& image, int width, int height) {
    // Drops whatever the image held, so it can be used on a bitmap that already has data.
    image.FreeDeepData();
    image.m_Width = static_cast<std::uint16_t>(width);
    image.m_Height = static_cast<std::uint16_t>(height);
    image.m_PixelFormat = KVO_GS_PSMT8;
    image.m_ClutFormat = KVO_GS_PSMCT32;
    // Size and both formats are set before this call because the allocation depends on them.
    image.AllocateTextureData();
    image.m_TexelSize = MemBytes(std::uint32_t(width), std::uint32_t(height), KVO_GS_PSMT8);
    image.m_ClutSize = ClutMemBytes(KVO_GS_PSMT8, KVO_GS_PSMCT32);
    image.m_ColourCount = 256;
    // Starts from index 0 everywhere and an all-zero palette, so entries that a quantizer does not
    // fill are not left undefined.
    if (image.m_pTexels != nullptr) std::memset(image.m_pTexels, 0, image.m_TexelSize);
    if (image.m_pClut != nullptr) std::memset(image.m_pClut, 0, image.m_ClutSize);
}

void ReduceFace(const BitMap& face, const char* name) {
    int width = face.m_Width, height = face.m_Height;
    // Expands the indexed picture to three bytes a pixel, dropping the palette's fourth byte,
    // because averaging needs colours and not indices.
    std::vector<std::uint8_t> rgb(std::size_t(width) * std::size_t(height) * 3);
    for (std::size_t i = 0; i < rgb.size() / 3; ++i)
        for (int c = 0; c < 3; ++c) rgb[i * 3 + std::size_t(c)] = face.m_pClut[face.m_pTexels[i] * 4 + c];
    // Each halving keeps the row stride of the full picture's width.
    const int stride = width;
    // Addresses a pixel by the original stride, even after width has shrunk.
    auto at = [&](int x, int y, int c) -> std::uint8_t& {
        return rgb[(std::size_t(y) * std::size_t(stride) + std::size_t(x)) * 3 + std::size_t(c)];
    };
    // Averages pairs of columns in place. The target x is never ahead of its source 2x, so no
    // pixel is overwritten before it is read. Each value is halved before adding, which keeps the
    // sum within a byte but rounds down: 3 and 5 give 1 + 2 = 3. A 256 wide face takes two passes,
    // to 128 and then 64.
    for (; width > 64; width /= 2)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width / 2; ++x)
                for (int c = 0; c < 3; ++c) at(x, y, c) = std::uint8_t((at(2 * x, y, c) >> 1) + (at(2 * x + 1, y, c) >> 1));
    // The same for pairs of rows, over the columns still in use; a height of 128 takes one pass.
    for (; height > 64; height /= 2)
        for (int y = 0; y < height / 2; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c) at(x, y, c) = std::uint8_t((at(x, 2 * y, c) >> 1) + (at(x, 2 * y + 1, c) >> 1));
    // Copies the reduced picture into rows without gaps, since the quantizer is given only a width
    // and height and no stride.
    std::vector<std::uint8_t> small(std::size_t(width) * std::size_t(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) small[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3 + std::size_t(c)] = at(x, y, c);
    // All 256 entries are available here, as a face keeps none back for a see-through colour as
    // the flags do.
    CFastQuantizer quantizer(256, 8);
    quantizer.ProcessImage(small.data(), width, height);
    auto* reduced = new BitMap(true);
    InitIndexedImage(*reduced, width, height);
    quantizer.GetColorTable(reinterpret_cast<std::uint8_t(*)[4]>(reduced->m_pClut));
    quantizer.ReduceColours(small.data(), width * height, reduced->m_pTexels, quantizer.GetColorCount());
    reduced->CorrectIdtex8Csm1Cluts();
    // Streamed once, as the other people pictures are: the resident area
    // is the scene's.
    TexManager::AddTex(reduced, name, Texture::kStreamedOnce, Texture::kStreamedOnce);
}

void GenerateManagerFaces() {
    // The face parts' bitmaps are registered over the chunk file's bytes
    // ("ManagerHeadBitmaps"): the block stays until they are released.
    void* faceParts = ChunkFile::Load("managertextures");
    // Entries 0 and 1 are the home and away managers, 2 and 3 their assistants, in the same order
    // as kFaces.
    ManagerAppearance looks[4];
    const StaticTeamData* teams[2] = {&gMatchData.m_HomeTeam, &gMatchData.m_AwayTeam};
    for (int side = 0; side < 2; ++side) {
        std::memcpy(looks[side].m_Values, teams[side]->m_ManagerAppearance, sizeof looks[side].m_Values);
        looks[side].m_Valid = true;
        // Assistants have no stored look, so one is derived from the team id and is the same in
        // every match. Team 157 gives 157 % 25 = 7, 157 % 3 = 1 and 157 % 2 = 1.
        const int v = teams[side]->m_TeamId;
        looks[2 + side].m_Values[0] = v % 25;
        looks[2 + side].m_Values[1] = v % 3;
        looks[2 + side].m_Values[2] = v % 2;
        looks[2 + side].m_Valid = true;
    }
    static const char* const kFaces[4] = {"RED_MANAGER_FACE_HOME.pim", "RED_MANAGER_FACE_AWAY.pim",
                                          "RED_ASSISTANT_FACE_HOME.pim", "RED_ASSISTANT_FACE_AWAY.pim"};
    // One working bitmap serves all four faces; ReduceFace makes its own smaller copy, so it can
    // be drawn over on the next pass.
    BitMap face(true);
    InitIndexedImage(face, 256, 128);
    for (int i = 0; i < 4; ++i) {
        // Without the disc's layers the face stays blank.
        if (!GenerateManagerHeadTexture(looks[i], &face)) face.ClearTexels();
        ReduceFace(face, kFaces[i]);
    }
    if (BmpResourceType::m_pInstance != nullptr) BmpResourceType::m_pInstance->ReleaseDependants("ManagerHeadBitmaps");
    Free(faceParts);
}
