// Dressing a footballer's or an official's model: the kit of his variant,
// boots, gloves, skin matching his face, and his shirt name and numbers
// drawn into textures of their own ("_name%d%d.pim", "_number%d%d.pim",
// "_shortsno%d%d.pim" by side and player id).
#pragma once

class BitMap;
class PlayerModel;
class UnicodeString;
struct StaticPlayerData;
class StaticTeamData;
class Texture;

// What a footballer wears of the meshes the dressing chooses between.
struct PlayerMeshChoice {
    bool longSleeves = false;
    bool captain = false;
    bool goalkeeper = false;
    bool frontNumber = false;  // the variant's team wears numbers on the chest
};
// The choice from his record: sleeve choice 0 short, 1 long, 2 (or more)
// long exactly when the match's long-sleeve flag is set.
bool WearsLongSleeves(int sleeveChoice, bool matchLongSleeves);
// The sleeves' mesh names at level 0 ("_high") or 1 ("_mid"); null for
// another level.
const char* LeftSleeveMeshName(int level, const PlayerMeshChoice& choice);
const char* RightSleeveMeshName(int level, const PlayerMeshChoice& choice);
// The sleeves, bare arms (short sleeves only) and chest number of levels 0
// and 1 and the far level's sleeves and arms, added to the model's levels.
void DressPlayerMeshes(PlayerModel* model, const PlayerMeshChoice& choice);
// Takes the left sleeve of the old choice off and puts the new one's on
// (levels 0 and 1), the kit variant's sleeves and the side's armband
// textures set again. The right sleeve and the far level are the same for
// captain or not; a goalkeeper's long sleeves differ on both arms.
void ChangePlayerSleeves(PlayerModel* model, const PlayerMeshChoice& was, const PlayerMeshChoice& now, int side,
                         int variant);
// The side's armband: the team's captain colour as a small texture of its
// own ("_armband%d.pim"), made with the kits and taken down with them.
void MakeArmbandTexture(int side, const StaticTeamData& team);
void ReleaseArmbandTextures();

// The player's textures; variant 0-3 (home, home keeper, away, away keeper).
void DressPlayerTextures(PlayerModel* model, int side, int variant, const StaticTeamData& team,
                         const StaticPlayerData& player);
// An official's textures from his head id (variant 4, skin tone 0).
void DressOfficialTextures(PlayerModel* model, int headId);
// A player moved between goal and the outfield: the other variant's kit,
// gloves on or off, his name and number fonts' palettes.
void SwapGoalkeeperKitTextures(PlayerModel* model, int side, int newVariant, const StaticTeamData& team, short playerId);

// A shirt print's texture of its own on the font's canvas (its size,
// formats and palette; the text when given, else the number), registered
// under the name and placed when first drawn; the registered one when it
// exists; null without a font.

Texture* ShirtPrintTexture(const char* name, const BitMap* font, int number, const UnicodeString* text);

// Removes the name and number textures drawn since the last call (the
// match's teardown, with the kits whose colours they carry).
void ReleaseShirtTextures();

// The shirt name, fitted into a 4-bit image: font 6 (7 when wider than
// nine tenths of the image), a long first part cut to its initial, then
// letters dropped from the end; centred.
void DrawShirtName(BitMap& image, const UnicodeString& name);
// One or two digits in font 5, centred; the image cleared first.
void DrawShirtNumber(BitMap& image, int number);
// The size a number is drawn at: 64 for two digits, 0 for one.
int ShirtNumberSize(int number);
// "GLOVE%2.2d.pim" of the team id modulo 4.
void GloveTextureName(char (&out)[16], int teamId);
// The boot texture of a boot colour (0-8; others black).
const char* BootTextureName(int colour);
