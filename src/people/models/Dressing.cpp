/*
 * Chooses the meshes and textures that a footballer's or an official's model wears and sets them
 * on it through patterns such as "*|BOOT". TexManager serves as the shared registry: kit and
 * armband textures have to be registered before a model is dressed, or their lookup yields null.
 * Shirt names and numbers are instead drawn on first request, registered under side and player id,
 * and found again under that name when a keeper swap changes their palette. What is drawn here is
 * also listed by name, so that the release functions can take it out of TexManager later.
 */
#include "people/models/Dressing.h"

#include "foundation/UnicodeString.h"
#include "gamedata/StaticTeamData.h"
#include "people/PlayerModel.h"
#include "people/appearance/Heads.h"
#include "people/models/PeopleSetup.h"
#include "platform/gs/GsMemory.h"
#include "render/images/BitMap.h"
#include "render/images/TexManager.h"
#include "render/images/Texture.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Entry 0 doubles as the fallback of BootTextureName. The length 9 is repeated in that function's
// range check and in the modulo of DressPlayerTextures, so the three change together.
const char* const kBoots[9] = {"BOOT_BLACK.pim",  "BOOT_WHITE.pim", "BOOT_RED.pim",    "BOOT_BLUE.pim",  "BOOT_GREEN.pim",
                               "BOOT_YELLOW.pim", "BOOT_SILVER.pim", "BOOT_GOLD.pim", "BOOT_ORANGE.pim"};

Texture* Named(const char* name) { return TexManager::GetPotentiallyNullNamedTexture(name); }

// The names, numbers and shorts numbers drawn this match, in their kit's
// colours: taken down with the kits.
std::vector<std::string> s_Drawn;

// The format takes one %d: "_kit%d_socks.pim" with variant 2 looks up "_kit2_socks.pim". Nothing
// is loaded here; an unregistered name gives null, which the callers pass on to OverrideTexture.
Texture* KitTexture(const char* format, int variant) {
    char name[32];
    std::snprintf(name, sizeof name, format, variant);
    return Named(name);
}

}  // namespace

// The name alone decides whether anything is drawn: a registered texture comes back as it is, even
// if the font, number or text now differ. New content under an old name therefore needs
// ReleaseShirtTextures first.
Texture* ShirtPrintTexture(const char* name, const BitMap* font, int number, const UnicodeString* text) {
    if (Texture* known = Named(name)) return known;
    if (font == nullptr || font->m_pTexels == nullptr) return nullptr;
    // Texels and palette of its own: the palette changes with a keeper swap.
    // The font's size and formats, but no place in video memory: the font's
    // header would carry its own along.
    auto* image = new BitMap(true);
    // AllocateTextureData takes no arguments, so the size and formats have to be in the header
    // before it runs.
    image->m_Width = font->m_Width;
    image->m_Height = font->m_Height;
    image->m_PixelFormat = font->m_PixelFormat;
    image->m_ClutFormat = font->m_ClutFormat;
    image->m_ColourCount = font->m_ColourCount;
    image->AllocateTextureData();
    image->m_TexelSize = MemBytes(image->m_Width, image->m_Height, image->m_PixelFormat);
    // SwapGoalkeeperKitTextures compares this size with the new font's before it copies a palette
    // over this one.
    image->m_ClutSize = ClutMemBytes(image->m_PixelFormat, image->m_ClutFormat);
    if (image->m_pTexels == nullptr || image->m_pClut == nullptr || font->m_pClut == nullptr) {
        delete image;
        return nullptr;
    }
    image->ClutInfoOverwrite(font->m_pClut);
    if (text != nullptr)
        DrawShirtName(*image, *text);
    else
        DrawShirtNumber(*image, number);
    // Recorded only once the drawing is done, so ReleaseShirtTextures looks up just the prints
    // made here and not the kits or boots.
    s_Drawn.emplace_back(name);
    // Placed when first drawn, which uploads it: one placed now counts as
    // placed from then on, its texels were never sent, and the shirt's
    // print drew nothing.
    return TexManager::GetTexture(TexManager::AddTex(image, name, Texture::kStreamedOnce, Texture::kStreamedOnce, nullptr, false));
}

namespace {

// Measures in sixteenths of a pixel, which is why callers divide by 16 or scale the image's size
// by 16. The optional height is the sum of the extents above and below.
int Width(const UnicodeString& text, unsigned font, int size, int* height = nullptr) {
    int width = 0, above = 0, below = 0;
    text.GetBitmapDimensions(font, size, &width, &above, &below, false, 1.0f, 1.0f);
    if (height != nullptr) *height = above + below;
    return width;
}

// One face texture serves both head and hair. The skin is made after it because it takes the
// face's bitmap; without a face those two overrides are left alone and the skin is made from the
// tone with a null bitmap.
void FaceAndSkin(PlayerModel* model, GenericHeadInfo& head, int skinNumber, int tone) {
    Texture* face = MakeFaceTexture(head);
    if (face != nullptr) {
        model->OverrideTexture("*|PLAYER_HEAD_FACE.pim", face, true);
        model->OverrideTexture("*|A_HAIR.pim", face, true);
    }
    char name[32];
    std::snprintf(name, sizeof name, "_skin%d.pim", skinNumber);
    model->OverrideTexture("*|W_M_SKIN", MakeSkinTexture(name, face != nullptr ? face->GetBitMap() : nullptr, tone), true);
}

}  // namespace

void ReleaseShirtTextures() {
    // The id is looked up afresh for each name, and a name no longer registered is skipped.
    for (const std::string& name : s_Drawn)
        if (const int id = TexManager::GetTexId(name.c_str()); id >= 0) TexManager::RemoveTex(id);
    s_Drawn.clear();
}

bool WearsLongSleeves(int sleeveChoice, bool matchLongSleeves) {
    return sleeveChoice == 1 || (sleeveChoice >= 2 && matchLongSleeves);
}

namespace {

// Indexed by level * 8, plus 4 for long sleeves, 2 for the captain and 1 for a goalkeeper. Level
// 1, long sleeves, captain, outfield gives 8 + 4 + 2 = 14, "LF_LSLEEVE_CAPTAIN_mid". Short sleeves
// have no keeper mesh, so those names stand in pairs to keep the index regular.
const char* const kLeftSleeves[16] = {
    "LF_SSLEEVE_high", "LF_SSLEEVE_high", "LF_SSLEEVE_CAPTAIN_high", "LF_SSLEEVE_CAPTAIN_high",
    "LF_LSLEEVE_high", "LF_KEEPER_LSLEEVE_high", "LF_LSLEEVE_CAPTAIN_high", "LF_KEEPER_CAPTAIN_LSLEEVE_high",
    "LF_SSLEEVE_mid",  "LF_SSLEEVE_mid",  "LF_SSLEEVE_CAPTAIN_mid",  "LF_SSLEEVE_CAPTAIN_mid",
    "LF_LSLEEVE_mid",  "LF_KEEPER_LSLEEVE_mid",  "LF_LSLEEVE_CAPTAIN_mid",  "LF_KEEPER_CAPTAIN_LSLEEVE_mid"};
// Indexed by level * 4, plus 2 for long sleeves and 1 for a goalkeeper; the captain plays no part,
// as the armband is on the left sleeve only.
const char* const kRightSleeves[8] = {"RT_SSLEEVE_high", "RT_SSLEEVE_high", "RT_LSLEEVE_high", "RT_KEEPER_LSLEEVE_high",
                                      "RT_SSLEEVE_mid",  "RT_SSLEEVE_mid",  "RT_LSLEEVE_mid",  "RT_KEEPER_LSLEEVE_mid"};
const char* const kArms[2][2] = {{"LF_ARM_high", "RT_ARM_high"}, {"LF_ARM_mid", "RT_ARM_mid"}};
const char* const kFrontNumbers[2] = {"FT_SHIRT_NUMBER_high", "FT_SHIRT_NUMBER_mid"};

std::vector<std::string> s_Armbands;

void ArmbandAndSleeveTextures(PlayerModel* model, int side, int variant) {
    model->OverrideTexture("*|SLEEVE_SOCKS", KitTexture("_kit%d_socks.pim", variant));
    char name[32];
    std::snprintf(name, sizeof name, "_armband%d.pim", side);
    model->OverrideTexture("*|ARMBAND", Named(name));
}

}  // namespace

const char* LeftSleeveMeshName(int level, const PlayerMeshChoice& c) {
    if (level < 0 || level > 1) return nullptr;
    return kLeftSleeves[level * 8 + (c.longSleeves ? 4 : 0) + (c.captain ? 2 : 0) + (c.goalkeeper ? 1 : 0)];
}

const char* RightSleeveMeshName(int level, const PlayerMeshChoice& c) {
    if (level < 0 || level > 1) return nullptr;
    return kRightSleeves[level * 4 + (c.longSleeves ? 2 : 0) + (c.goalkeeper ? 1 : 0)];
}

// Levels the model lacks are skipped. Meshes are only added, none removed, so a later change of
// sleeves goes through ChangePlayerSleeves.
void DressPlayerMeshes(PlayerModel* model, const PlayerMeshChoice& choice) {
    if (model == nullptr) return;
    for (int level = 0; level < 2; ++level) {
        ModelLod* lod = model->Level(level);
        if (lod == nullptr) continue;
        lod->AddMesh(LeftSleeveMeshName(level, choice), 1);
        lod->AddMesh(RightSleeveMeshName(level, choice), 1);
        if (!choice.longSleeves)
            for (const char* arm : kArms[level]) lod->AddMesh(arm, 0);
        if (choice.frontNumber) lod->AddMesh(kFrontNumbers[level], 2);
    }
    if (ModelLod* far = model->Level(2)) {
        far->AddHardMesh(choice.longSleeves ? "LSLEEVES_LOW" : "SSLEEVES_LOW", 1);
        if (!choice.longSleeves) far->AddHardMesh("ARMS_LOW", 0);
    }
}

// The old choice must be the one the model was dressed with, since its names decide which meshes
// come off. Bare arms, chest number and far level are not touched, so both choices should have the
// same sleeve length.
void ChangePlayerSleeves(PlayerModel* model, const PlayerMeshChoice& was, const PlayerMeshChoice& now, int side,
                         int variant) {
    if (model == nullptr) return;
    for (int level = 0; level < 2; ++level) {
        ModelLod* lod = model->Level(level);
        if (lod == nullptr) continue;
        for (const auto name : {&LeftSleeveMeshName, &RightSleeveMeshName}) {
            const char* old = name(level, was);
            const char* worn = name(level, now);
            // Equal names mean the mesh stays. When a short-sleeved outfield player becomes
            // captain, the left index goes from 0 to 2 and is exchanged, while the right stays at
            // 0.
            if (old == nullptr || worn == nullptr || std::strcmp(old, worn) == 0) continue;
            lod->RemoveMesh(old);
            lod->AddMesh(worn, 1);
        }
    }
    ArmbandAndSleeveTextures(model, side, variant);
}

void MakeArmbandTexture(int side, const StaticTeamData& team) {
    char name[32];
    std::snprintf(name, sizeof name, "_armband%d.pim", side);
    // A band already registered for the side is removed first, so the new colour takes over the
    // name. Should the image then fail, the side has no band and lookups give null.
    if (const int id = TexManager::GetTexId(name); id >= 0) TexManager::RemoveTex(id);
    BitMap* image = NewTrueColourImage(8, 8);
    if (image == nullptr) return;
    for (int i = 0; i < 64; ++i) {
        // Four bytes a texel, three colour channels and a fourth fixed at 128. A channel of 200
        // becomes 200 * 3 / 4 = 150 in rows 0 and 7 and stays 200 between them.
        std::uint8_t* t = image->m_pTexels + i * 4;
        // A darker edge row top and bottom: the band's hems.
        const int shade = (i / 8 == 0 || i / 8 == 7) ? 3 : 4;
        for (int c = 0; c < 3; ++c) t[c] = std::uint8_t(team.m_CaptainColour[c] * shade / 4);
        t[3] = 128;
    }
    TexManager::AddTex(image, name, Texture::kStreamedOnce, Texture::kStreamedOnce, nullptr, true);
    s_Armbands.emplace_back(name);
}

void ReleaseArmbandTextures() {
    // Making a side's band twice lists its name twice; the id check lets the second entry pass if
    // the name is already gone.
    for (const std::string& name : s_Armbands)
        if (const int id = TexManager::GetTexId(name.c_str()); id >= 0) TexManager::RemoveTex(id);
    s_Armbands.clear();
}

const char* BootTextureName(int colour) { return kBoots[colour >= 0 && colour < 9 ? colour : 0]; }

void GloveTextureName(char (&out)[16], int teamId) {
    // The remainder of a negative id is negative in C++, hence the second step: -1 gives -1, then
    // 3, and so "GLOVE03.pim".
    std::snprintf(out, sizeof out, "GLOVE%2.2d.pim", ((teamId % 4) + 4) % 4);
}

int ShirtNumberSize(int number) { return number >= 10 ? 64 : 0; }

void DrawShirtNumber(BitMap& image, int number) {
    image.ClearTexels();
    char digits[4];
    // Negative numbers are drawn as 0 and larger ones keep their last two digits: 107 is drawn as
    // "7", at the one-digit size.
    std::snprintf(digits, sizeof digits, "%d", number < 0 ? 0 : number % 100);
    UnicodeString text;
    text.BuildFromAsciiString(digits);
    const int size = ShirtNumberSize(number % 100);
    int height = 0;
    const int width = Width(text, 5, size, &height);
    // The position is half the text's width left of the middle and half its height below it. A
    // width of 640 is 40 pixels, so on a 64-pixel image x is 12.
    text.DrawIntoBitmap(image, 5, (image.m_Width - width / 16) / 2, (image.m_Height + height / 16) / 2, size);
}

void DrawShirtName(BitMap& image, const UnicodeString& name) {
    image.ClearTexels();
    // An empty name leaves the cleared image, so the print is blank rather than showing old
    // texels.
    if (name.GetLength() == 0) return;
    UnicodeString text;
    const unsigned short* s = name.GetBuffer();
    // A copy, because the fitting below shortens the text and the caller's name is const.
    for (int i = 0; i < name.GetLength(); ++i) text.AppendChar(s[i]);
    // In the units of Width: an image 128 pixels wide allows 1843 sixteenths.
    const int limit = int(0.9f * float(image.m_Width) * 16.0f);
    unsigned font = 6;
    int size = 32;
    if (Width(text, font, size) > limit) {
        font = 7;
        // A double name keeps its initial and its last word.
        const unsigned short* t = text.GetBuffer();
        int space = -1;
        for (int i = 1; i < text.GetLength(); ++i)
            if (t[i] == ' ') space = i;
        // With the space at index 1 the first word is already a single letter, so the cut would
        // only lengthen it. "VAN DEN BERG" has its last space at 7 and becomes "V. BERG". The
        // buffer pointer belongs to the old text and is not used once the text is replaced.
        if (Width(text, font, size) > limit && space > 1) {
            UnicodeString cut;
            cut.AppendChar(t[0]);
            cut.AppendChar('.');
            for (int i = space; i < text.GetLength(); ++i) cut.AppendChar(t[i]);
            text = cut;
        }
        while (text.GetLength() > 1 && Width(text, font, size) > limit) text.Truncate(std::uint16_t(text.GetLength() - 1));
    } else if (Width(text, font, size) * 2 < image.m_Width * 16) {
        // Reached only when the name fills less than half the image at size 32.
        size = 80;
    }
    int height = 0;
    // Measured again, since text, font and size may all have changed since the last measurement.
    const int width = Width(text, font, size, &height);
    text.DrawIntoBitmap(image, font, (image.m_Width * 16 - width) / 32, (image.m_Height * 16 + height) / 32, size);
}

void DressPlayerTextures(PlayerModel* model, int side, int variant, const StaticTeamData& team,
                         const StaticPlayerData& player) {
    if (model == nullptr) return;
    GenericHeadInfo head;
    FillGenericHeadInfo(player, head);
    model->OverrideTexture("*|SHIRT_SHORTS", KitTexture("_kit%d_shirt.pim", variant));
    model->OverrideTexture("*|SLEEVE_SOCKS", KitTexture("_kit%d_socks.pim", variant));
    FaceAndSkin(model, head, player.m_PlayerId, head.m_Tone);
    model->OverrideTexture("*|BOOT", Named(BootTextureName(player.m_Appearance % 9)));
    char glove[16];
    GloveTextureName(glove, team.m_TeamId);
    model->OverrideTexture("*|GLOVE", Named(glove), true);
    const KitVariant& kit = GetKitVariant(variant);
    char name[32];
    std::snprintf(name, sizeof name, "_name%d%d.pim", side, int(player.m_PlayerId));
    // Held in a local so that the pointer given to ShirtPrintTexture stays valid during the call.
    const UnicodeString shirtName = team.GetShirtName(player.m_PlayerId);
    model->OverrideTexture("*|NAME", ShirtPrintTexture(name, kit.nameFont, 0, &shirtName));
    std::snprintf(name, sizeof name, "_number%d%d.pim", side, int(player.m_PlayerId));
    model->OverrideTexture("*|NUMBER", ShirtPrintTexture(name, kit.numberFont, player.m_ShirtNumber, nullptr));
    std::snprintf(name, sizeof name, "_shortsno%d%d.pim", side, int(player.m_PlayerId));
    model->OverrideTexture("*|SHORTS_NUMBER", ShirtPrintTexture(name, kit.shortsNumberFont, player.m_ShirtNumber, nullptr));
    model->OverrideTexture("*|TEETH.pim", Named("TEETH.pim"), true);
    model->OverrideTexture("*|Verylow.pim", KitTexture("_kit%d_low.pim", variant));
    std::snprintf(name, sizeof name, "_armband%d.pim", side);
    model->OverrideTexture("*|ARMBAND", Named(name));
}

void DressOfficialTextures(PlayerModel* model, int headId) {
    if (model == nullptr) return;
    GenericHeadInfo head;
    // The head id also serves as label and skin number, so an official's skin is named
    // "_skin%d.pim" by head id where a player's goes by player id.
    head.m_UniqueHead = headId;
    head.m_Label = std::uint16_t(headId);
    FaceAndSkin(model, head, headId, 0);
    model->OverrideTexture("*|BOOT", Named("BOOT_BLACK.pim"));
    model->OverrideTexture("*|SHIRT_SHORTS", KitTexture("_kit%d_shirt.pim", kOfficialsKitVariant));
    model->OverrideTexture("*|SLEEVE_SOCKS", KitTexture("_kit%d_socks.pim", kOfficialsKitVariant));
    model->OverrideTexture("*|Verylow.pim", KitTexture("_kit%d_low.pim", kOfficialsKitVariant));
    model->OverrideTexture("*|WATCH", Named("WATCH.pim"));
}

void SwapGoalkeeperKitTextures(PlayerModel* model, int side, int newVariant, const StaticTeamData& team, short playerId) {
    if (model == nullptr) return;
    model->OverrideTexture("*|SHIRT_SHORTS", KitTexture("_kit%d_shirt.pim", newVariant));
    model->OverrideTexture("*|SLEEVE_SOCKS", KitTexture("_kit%d_socks.pim", newVariant));
    model->OverrideTexture("*|Verylow.pim", KitTexture("_kit%d_low.pim", newVariant));
    char name[32];
    std::snprintf(name, sizeof name, "_skin%d.pim", int(playerId));
    // Looked up under the name FaceAndSkin used, not made again: the face and tone are the same in
    // either kit.
    model->OverrideTexture("*|W_M_SKIN", Named(name), true);
    if (newVariant == 1 || newVariant == 3) {
        char glove[16];
        GloveTextureName(glove, team.m_TeamId);
        model->OverrideTexture("*|GLOVE", Named(glove), true);
    }
    const KitVariant& kit = GetKitVariant(newVariant);
    // The same names as in DressPlayerTextures; if one side changes, the prints are no longer
    // found here.
    const char* const formats[3] = {"_name%d%d.pim", "_number%d%d.pim", "_shortsno%d%d.pim"};
    const BitMap* fonts[3] = {kit.nameFont, kit.numberFont, kit.shortsNumberFont};
    for (int i = 0; i < 3; ++i) {
        std::snprintf(name, sizeof name, formats[i], side, int(playerId));
        Texture* texture = Named(name);
        BitMap* image = texture != nullptr ? texture->GetBitMap() : nullptr;
        // Only the palette is replaced. The texels keep their drawn letters, so the print changes
        // colour without being redrawn, and the model needs no new override. Unequal palette sizes
        // leave the print as it was.
        if (image != nullptr && fonts[i] != nullptr && fonts[i]->m_ClutSize == image->m_ClutSize)
            image->ClutInfoOverwrite(fonts[i]->m_pClut);
    }
}
