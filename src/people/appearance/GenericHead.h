// Generic heads: the description of a head put together from parts (race,
// face, head shape, hair, facial hair, eyes), the constant tables that give
// races, hair styles, colours and eye colours their names and counts, the
// rules that turn a description into model file names and face-layer
// resource names, and the two composers that paint a face texture from
// registered layers: footballers' faces and managers' heads.
//
// The composers never load files: the layers are looked up in the bitmap
// and colour-table stores (BmpResourceType, ActResourceType), where the
// chunk lists "genericheadtextures" and "managertextures" put them for the
// match's set-up, and the people-asset queue later in the match.
#pragma once

#include <cstdint>

class BitMap;

enum Race : std::int32_t {
    RACE_WHITE = 0,
    RACE_MED,
    RACE_BLACK,
    RACE_DBLACK,
    RACE_MIDEAST,
    RACE_ORIENTAL,
    RACE_JAPANESE,
    RACE_ASIAN,
    RACE_SAMERICAN,
    RACE_COUNT
};

enum EyeColour : std::int32_t { EYE_BLUE = 0, EYE_GREEN, EYE_BROWN, EYE_DARKBROWN, EYE_GREY, EYE_COUNT };

struct GenericHeadInfo {
    Race m_Race = RACE_WHITE;
    // 0-2: "L", "M", "D" in layer folders and colour-table names.
    std::int32_t m_Tone = 1;
    std::uint8_t m_HairStyle = 0;
    std::uint8_t m_HairColour = 0;
    // 0 none, 1 beard, 2-3 goatees, 4 moustache, 5 stubble.
    std::int32_t m_FacialHair = 0;
    std::uint8_t m_FacialHairColour = 0;
    std::uint8_t m_Face = 0;
    std::uint8_t m_HeadShape = 0;
    // Above 0: a head of the player's own.
    std::int32_t m_UniqueHead = 0;
    EyeColour m_EyeColour = EYE_BLUE;
    // The player id: names the meshes and textures loaded for the head.
    std::uint16_t m_Label = 0;
};

// The bytes of a manager's look this code reads: model number (0-based),
// hair style (0 bald, 1 receded, 2 full) and facial hair (0 none, 1
// moustache, 2 beard), in m_Values[0..2]; the rest is the team sheet's.
struct ManagerAppearance {
    std::int32_t m_Values[6] = {};
    bool m_Valid = false;
};

// "BALD", "RECEDED", "FULL", "MAX", "NONE", "MOUSTACHE", "BEARD", "MAX":
// managers' hair styles from entry 0, facial hair from entry 4.
extern const char* const s_aszHairStyleNames[8];

// Model files by kind, and the detail level of a head or hair model (the
// menu head uses the middle-detail files).
enum FileType : std::int32_t { FILE_HEAD_MODEL = 0, FILE_HAIR_MODEL, FILE_SKELETON, FILE_FACE_CURVES };
enum HeadType : std::int32_t { HEAD_HIGH = 0, HEAD_MID, HEAD_MENU };
enum HairType : std::int32_t { HAIR_HIGH = 0, HAIR_MID, HAIR_MENU };

// The constant tables, made once when the program starts and read by
// every call below.
class GenericHeadTables {
public:
    struct RaceRow {
        const char* name;
        const char* letters;
        int hairStyleGroup, hairColourGroup, headShapeGroup, faces;
    };
    struct HairStyleRow {
        const char* name;
        const char* texture;  // null: no hair layer
        int alpha;
    };
    struct HairColourRow {
        const char* name;
        const char* image;  // the colour whose greyscale picture is used
    };
    static constexpr int kHairStyleGroups = 3;
    static constexpr int kMaxHairStyles = 14;
    static constexpr int kHairColours = 5;
    static constexpr int kHeadShapeGroups = 4;

    static const GenericHeadTables& Get();

    RaceRow m_Races[RACE_COUNT];
    HairStyleRow m_HairStyles[kHairStyleGroups][kMaxHairStyles];
    int m_HairStyleCounts[kHairStyleGroups];
    HairColourRow m_HairColours[kHairStyleGroups][kHairColours];
    const char* m_HeadShapeGroups[kHeadShapeGroups];
    int m_HeadShapeCounts[kHeadShapeGroups];
    const char* m_FacialHairNames[6];
    const char* m_EyeTextures[EYE_COUNT];
    const char* m_ToneLetters[3];

private:
    GenericHeadTables();
};

// The counts by race; -1 for a race outside the table.
int GetNumHairStyles(Race race);
int GetNumHairColours(Race race);
int GetNumFaces(Race race);
int GetNumHeadShapes(Race race);
// The eye texture's name, or null for a colour outside the table.
const char* GetEyeTextureFilename(EyeColour colour);
// The hair-style group of the description's race (-1 outside the table).
int GetHairStyleGroup(const GenericHeadInfo& info);
// "G1_07": the race's head-shape group and the head shape. False (nothing
// written) for a race outside the table. out holds at least 8 characters.
bool GetGenericHeadShapeName(char* out, const GenericHeadInfo& info);
// Model file names below the generic-head folder; false (nothing written)
// for a head shape, kind or level the tables have no file for. out holds
// at least 96 characters.
bool GetGenericHeadModelFilenames(const GenericHeadInfo& info, FileType type, HeadType variant, char* out,
                                  bool compressed);
bool GetGenericHeadModelFilenames(const GenericHeadInfo& info, FileType type, HairType variant, char* out,
                                  bool compressed);
// The resource names of face-texture layer k (0 face, 1 facial hair, 2 hair,
// 3 template): its image, its colour table and the two tone images. False
// when the description has no such layer. Each output holds at least 128
// characters.
bool GetGenericHeadLayerNames(const GenericHeadInfo& info, int layer, char* imageName, char* paletteName,
                              char* toneImageName, char* toneImageName2);
// "ALPHA1_BLACK.PIM"; false when the style has no alpha-hair texture.
bool GetAlphaHairTexFilename(const GenericHeadInfo& info, char* out);

// Lookups: null (or -1) for a style or colour outside its group, or a race
// outside the table.
const char* GetHairStyleName(Race race, int style);
const char* GetHairTextureName(const GenericHeadInfo& info, int style);
const char* GetHairColourName(const GenericHeadInfo& info, int colour, bool imageColour);
int GetAlphaHairNumber(Race race, int style);

// The folder the face layers are registered under.
constexpr const char* kGenericHeadTextureFolder = "/Resources/Generic_Head_Textures/";
// The same layers as files on the disc, read during a match.
constexpr const char* kGenericHeadLayerFiles = "resources/generic_head_textures/";
constexpr const char* kManagerHeadTextureFolder = "resources/head/managers/textures/";

// A footballer's face from the registered layers (template, face, facial
// hair, hair) into out, which must have the template's size and format
// (256 x 128, 8-bit paletted). False with out untouched when the template
// is missing or out does not match; false with the face composed when a
// later layer is missing.
bool CreatePlayerFace(GenericHeadInfo& info, BitMap& out);
// The layers of a face read through the people-asset queue during a match
// (once the set-up's layers are gone) are registered under these names
// with the person's number: face, facial hair, hair, template; each an
// image and a colour table of the same name.
extern const char* const kQueuedFaceLayers[4];
// As CreatePlayerFace, from the person's queued layers.
bool ComposeQueuedFace(int person, BitMap& out);
// Takes the person's queued layers out of both stores.
void ForgetQueuedFaceLayers(int person);
// A manager's or assistant's head from "MANAGER_nn_*.bmp" layers; false
// with out untouched when the base image is missing or out does not match.
bool GenerateManagerHeadTexture(const ManagerAppearance& appearance, BitMap* out);
