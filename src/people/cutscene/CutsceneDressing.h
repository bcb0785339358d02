// Dressing the cut-scene people: a free pool model becomes a manager, an
// assistant coach, a physio, a paramedic, a supporter or the trophy
// presenter (clothes meshes, their textures, the head on the neck, arms and
// hands in the face's skin tone), and the per-match textures this needs: the
// managers' clothes composed in the team's colour and each team's hat
// colour for its supporters.
#pragma once

#include <cstdint>

class BitMap;
class PlayerModel;

// A supporter's look, drawn when he is requested (supporters 10-15 by
// record 0-5).
struct CrowdPersonRecord {
    std::int32_t topType = -1;  // 0 tracksuit top, 1 jacket, 2 fleece, 3 puffer, 4 hooded top, 5-7 a kit shirt; -1 free
    std::int32_t jeans = -1;    // flag; -1 free
    std::uint8_t kitVariant = 0;  // 0 home kit, 2 away kit
};
constexpr int kCrowdPersonRecords = 6;
CrowdPersonRecord& GetCrowdPersonRecord(int i);

// The 50 hat colours (red, green, blue) the hat textures are numbered by.
extern const std::uint8_t CutsceneHatColours[50][3];
// The integer redmean distance of two colours.
int CutsceneColourDistance(const std::uint8_t* a, const std::uint8_t* b);
// The row nearest the colour (the first on ties).
int NearestHatColour(const std::uint8_t* rgb);
// The team's hat colour index: nearest the first colour of the kit it wears.
void ChooseTeamHatColour(int team);
int TeamHatColour(int team);

// The layered tops (suit jacket, shirt and tie, puffer jacket) come in four
// variations each, 256 x 256 templates that the disc could not hold for
// every variation a team record may name (the flat tracksuits and polo
// shirts come in all 99): a variation wears template variation mod 4, the
// file number that function returns (1-4).
constexpr int kManagerLayeredVariations = 4;
int ManagerLayeredVariation(int variation);

// The managers' clothes textures of the team ("_manager_top%d.pim",
// "_manager_bottom%d.pim", the tracksuit's "TRACKSUIT_TOP%d.pim" and
// "TRACKSUIT_BOTTOMS%d.pim").
void MakeManagerClothesTextures(int team);
// A top (or bottoms) texture "_manager_%s%d.pim" from a file: a ".pim"
// image as it is, or a layered template composed in black or, with the team
// colour, in the team's colour and reduced to 256 colours. False when the
// file cannot be read or composed.
bool MakeManagerClothTexture(const char* file, int team, bool layered, bool teamColour, bool top);
// The colour the layered clothes of the team are composed in: its second
// colour when the first is near white and the second is further from white,
// else the first.
void ManagerClothColour(const std::uint8_t* first, const std::uint8_t* second, std::uint8_t* out);

// Composes the head texture of a manager (prefix "MANAGER") or assistant
// ("ASSISTANT") of the team from the images the queue loaded; registers it
// as "_manager_head_%d.pim" / "_assistant_head_%d.pim". Null without the
// bald image.
BitMap* ComposeManagerHeadTexture(const char* prefix, int team, int hair, int facialHair, bool mirrorFacial);
