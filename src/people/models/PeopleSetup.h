// The people of a match, set up and taken down: the people's chunk files,
// the officials' and players' entity meshes and hands, and the kits.
//
// Four kit variants are composed at set-up: 0 home outfield, 1 home keeper,
// 2 away outfield, 3 away keeper, each a "SHIRT_SHORT" and a "SLEEVE_SOCK"
// texture ("_kit%d_shirt.pim", "_kit%d_socks.pim") with the fonts the names
// and numbers are drawn in. Variant 4 is the officials', in one of five
// reference colours. Every variant also has the 4 x 4 texture the most
// distant people are drawn with ("_kit%d_low.pim").
#pragma once

#include <cstdint>

class BitMap;
class StaticTeamData;

struct KitVariant {
    const StaticTeamData* team = nullptr;
    BitMap* shirt = nullptr;   // owned by its texture
    BitMap* socks = nullptr;   // owned by its texture
    BitMap* numberFont = nullptr;
    BitMap* nameFont = nullptr;
    BitMap* shortsNumberFont = nullptr;
    std::uint8_t collarStyle = 0;
    std::uint8_t frontNumbers = 0;
};

constexpr int kTeamKitVariants = 4;
constexpr int kOfficialsKitVariant = 4;

// Variant 0-3 (any other number gives variant 0).
KitVariant& GetKitVariant(int variant);

// The officials' colour: 0 "BLACK", 1 "YELLOW", 2 "RED", 3 "GREEN", 4
// "VIOLET" (the match's kit choice sets it).
extern int gOfficialsKitColour;
const char* OfficialsKitColourName(int colour);
// Players whose sleeve choice leaves it to the match wear long sleeves.
extern bool gLongSleeves;

// Match set-up: the chunk files "genericheadtextures", "official", "player",
// "playertextures" and "sharedheadtextures", the officials' and players'
// resources and the kits.
void LoadPeopleResources();
void LoadOfficialResources();
void LoadPlayerResources();
// Once the models are built: the generic face layers go.
void FinishPeopleSetup();
// Match teardown, after the models.
void FreePeopleResources();
void FreePlayerResources();

// The variant's fonts and collar from its team's kit descriptions.
void MakeKitFontColours(int variant);
// Composes part 0 (shirt and shorts) or 1 (sleeves and socks) of a team
// variant from a layered template and registers it.
void BuildKitTexture(int variant, const void* layerTemplate, std::uint32_t templateSize, int part);
// The officials' two textures from the reference images of their colour.
void MakeOfficialKitTextures();
// The variant's 4 x 4 texture (registered; texels cleared, then filled).
void MakeLowKitTexture(int variant);

// An 8-bit paletted image shrunk to width x height texels of 32 bits (red,
// green, blue, alpha 128) into dest, by halving: each new channel (a >> 1)
// + (b >> 1). False when the source is not 8-bit paletted or smaller.
bool ShrinkToTexture(std::uint8_t* dest, const BitMap& source, int width, int height);

// A width x height image of 32-bit texels (not cleared), null when it
// cannot be had.
BitMap* NewTrueColourImage(int width, int height);

// A font image with its palette made from the colour (red, green, blue).
BitMap* MakeFontColourBitMap(const char* image, const std::uint8_t* rgb);
