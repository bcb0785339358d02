/*
 * Turns a head description into the names of its meshes, face layers and hair textures. Everything
 * starts from the race: its row picks a hair-style, a hair-colour and a head-shape group, and the
 * description's other fields index the tables within those groups. The lookups answer null or -1
 * for an index outside its table, and the name builders finish their tests before they write, so a
 * false return leaves the caller's buffers as they were. No file is opened and no store is
 * searched here.
 */
#include "people/appearance/GenericHead.h"

#include <cstdio>
#include <cstring>

// The strings go straight into the managers' layer file names, so spelling and order both count:
// hair 2 reads entry 2, "FULL", and facial hair 1 reads entry 4 + 1, "MOUSTACHE".
const char* const s_aszHairStyleNames[8] = {"BALD", "RECEDED", "FULL", "MAX", "NONE", "MOUSTACHE", "BEARD", "MAX"};

namespace {

// The tables are made before main runs, once.
[[maybe_unused]] const GenericHeadTables& gTables = GenericHeadTables::Get();

// Indexed by the layer number, in the order the switch in GetGenericHeadLayerNames uses.
const char* const kLayerFolders[4] = {"Faces", "Facial_Hair", "Hair", "Templates"};
// Indexed by HeadType, as the next table is by HairType; the extensions serve both, so the two
// enums must keep the same order of levels. The middle and menu levels have equal entries and so
// give the same file.
const char* const kHeadFolders[3] = {"SoftSkin_Heads", "HardSkin_Heads", "HardSkin_Heads"};
const char* const kHairFolders[3] = {"SoftSkin_Hair", "HardSkin_Hair", "HardSkin_Hair"};
const char* const kModelExtensions[3] = {"ssm", "hsm2", "hsm2"};
constexpr const char* kSkeletonFolder = "Face_Skeletons";
// Layer pictures exist for the middle tone only.
constexpr int kImageTone = 1;

// The gate to the race table: the enum can hold any 32-bit value, so the range is tested before
// indexing. A result that is not null also means that the row's group numbers are valid indices.
const GenericHeadTables::RaceRow* RaceOf(Race race) {
    return race >= 0 && race < RACE_COUNT ? &GenericHeadTables::Get().m_Races[race] : nullptr;
}

// An unknown race gives a count of -1 and fails the first test. The count depends on the race's
// group: shape 20 passes for RACE_WHITE (30 shapes) but not for RACE_BLACK (15). The limit of 100
// keeps the number to the two digits of the file names.
bool ShapeInRange(const GenericHeadInfo& info) {
    const int shapes = GetNumHeadShapes(info.m_Race);
    return shapes > 0 && info.m_HeadShape < shapes && info.m_HeadShape < 100;
}

}  // namespace

// The local static is built on the first call, so a caller that runs during another file's static
// initialisation still gets complete tables.
const GenericHeadTables& GenericHeadTables::Get() {
    static const GenericHeadTables tables;
    return tables;
}

// Race rows follow the Race enum; their numbers are the style, colour and head-shape groups, then
// the count of faces. MIDEAST shares WHITE's hair groups but takes its heads from group 3, "G4". A
// style's number is its row, so inserting one renumbers those after it. Names may repeat: style 9
// of group 0 has the same "BALD" mesh name as style 0, but adds the HAIR04 layer. Group 0 ends in
// a null filler row, which its count of 13 keeps out of reach.
GenericHeadTables::GenericHeadTables()
    : m_Races{{"WHITE", "W", 0, 0, 0, 12},     {"MED", "M", 0, 0, 0, 11},       {"BLACK", "B", 1, 1, 1, 12},
              {"DBLACK", "DB", 1, 1, 1, 9},    {"MIDEAST", "ME", 0, 0, 3, 12},  {"ORIENTAL", "O", 2, 2, 2, 12},
              {"JAPANESE", "J", 2, 2, 2, 12},  {"ASIAN", "A", 0, 0, 3, 12},     {"SAMERICAN", "SA", 0, 0, 0, 12}},
      m_HairStyles{
          {{"BALD", nullptr, 0},
           {"MIDCURLY", "HAIR00", 0},
           {"MIDBRUSHBACK", "HAIR01", 0},
           {"LONGBRUSHBACK", "HAIR01", 1},
           {"SPIKEY", "HAIR01", 0},
           {"PONYTAIL", "HAIR02", 0},
           {"LONGCURTAINS", "HAIR02", 1},
           {"SIDEPARTING", "HAIR02", 1},
           {"MIDDLEPARTING", "HAIR02", 1},
           {"BALD", "HAIR04", 0},
           {"MULLET", "HAIR01", 1},
           {"MOHICAN", "HAIR02", 1},
           {"OLDDORRANT", nullptr, 1},
           {nullptr, nullptr, 0}},
          {{"BALD", nullptr, 0},
           {"BALD", "HAIR00", 0},
           {"SHORTAFRO", "HAIR00", 0},
           {"BIGAFRO", "HAIR00", 0},
           {"FLATTOP", "HAIR00", 0},
           {"LONGBANDEDDREAD", "HAIR01", 2},
           {"CURTAINDREAD", "HAIR01", 2},
           {"BRUSHBACKDREAD", "HAIR01", 2},
           {"SHORTBRUSHBACKDREAD", "HAIR01", 2},
           {"BALD", "HAIR02", 0},
           {"FLATTOP", "HAIR02", 0},
           {"BALD", "HAIR03", 0},
           {"PONYTAILDREAD", "HAIR01", 0},
           {"OLDDORRANT", "HAIR04", 0}},
          {{"BALD", nullptr, 0},
           {"LONGBOWL", "HAIR02", 1},
           {"MIDDLEPARTING", "HAIR02", 1},
           {"SIDEPARTING", "HAIR02", 1},
           {"PONYTAIL", "HAIR02", 0},
           {"LONGCURTAINS", "HAIR02", 1},
           {"MIDBRUSHBACK", "HAIR03", 0},
           {"LONGBRUSHBACK", "HAIR03", 1},
           {"SPIKEY", "HAIR03", 0},
           {"BALD", "HAIR04", 0},
           {"SHORTBOWL", "HAIR02", 1},
           {"MULLET", "HAIR03", 1},
           {"MOHICAN", "HAIR06", 3},
           {"OLDDORRANT", nullptr, 1}}},
      m_HairStyleCounts{13, 14, 14},
      m_HairColours{{{"BLACK", "BLACK"}, {"BROWN", "BLACK"}, {"GINGER", "BLACK"}, {"GREY", "BLACK"}, {"BLONDE", "BLONDE"}},
                    {{"BLACK", "BLACK"}, {"BROWN", "BLACK"}, {"GINGER", "BLACK"}, {"BLEACH", "BLEACH"}, {"LBROWN", "BLEACH"}},
                    {{"BLACK", "BLACK"}, {"BROWN", "BLACK"}, {"GINGER", "BLACK"}, {"GREY", "GREY"}, {"BLONDE", "BLONDE"}}},
      m_HeadShapeGroups{"G1", "G2", "G3", "G4"},
      m_HeadShapeCounts{30, 15, 18, 15},
      m_FacialHairNames{"NONE", "BEARD", "GOATIE1", "GOATIE2", "MOUSTACHE", "STUBBLE"},
      m_EyeTextures{"EYE_BLUE.pim", "EYE_GREEN.pim", "EYE_BROWN.pim", "EYE_DARKBROWN.pim", "EYE_GREY.pim"},
      m_ToneLetters{"L", "M", "D"} {}

int GetNumHairStyles(Race race) {
    const auto* r = RaceOf(race);
    return r ? GenericHeadTables::Get().m_HairStyleCounts[r->hairStyleGroup] : -1;
}

// No group is consulted, because every colour group has the same five rows.
int GetNumHairColours(Race race) { return RaceOf(race) ? GenericHeadTables::kHairColours : -1; }

int GetNumFaces(Race race) {
    const auto* r = RaceOf(race);
    return r ? r->faces : -1;
}

int GetNumHeadShapes(Race race) {
    const auto* r = RaceOf(race);
    return r ? GenericHeadTables::Get().m_HeadShapeCounts[r->headShapeGroup] : -1;
}

const char* GetEyeTextureFilename(EyeColour colour) {
    return colour >= 0 && colour < EYE_COUNT ? GenericHeadTables::Get().m_EyeTextures[colour] : nullptr;
}

int GetHairStyleGroup(const GenericHeadInfo& info) {
    const auto* r = RaceOf(info.m_Race);
    return r ? r->hairStyleGroup : -1;
}

// Tests the race and the two-digit limit only, not the group's count of shapes; the model file
// names add that test through ShapeInRange.
bool GetGenericHeadShapeName(char* out, const GenericHeadInfo& info) {
    const auto* r = RaceOf(info.m_Race);
    if (r == nullptr || info.m_HeadShape >= 100) return false;
    std::snprintf(out, 8, "%s_%02d", GenericHeadTables::Get().m_HeadShapeGroups[r->headShapeGroup], info.m_HeadShape);
    return true;
}

bool GetGenericHeadModelFilenames(const GenericHeadInfo& info, FileType type, HeadType variant, char* out,
                                  bool compressed) {
    // Passing this test means the race and shape are valid, so the next call cannot fail and shape
    // is filled before it is used.
    if (!ShapeInRange(info)) return false;
    char shape[8];
    GetGenericHeadShapeName(shape, info);
    switch (type) {
    case FILE_HEAD_MODEL: {
        if (variant < HEAD_HIGH || variant > HEAD_MENU) return false;
        char name[48];
        // The compressed flag has no effect at high detail. Shape 7 of group "G1" gives
        // "SoftSkin_Heads/G1_07_HIGH4n.ssm", and compressed at middle detail
        // "HardSkin_Heads/COMP_G1_07_MID.hsm2".
        if (variant == HEAD_HIGH)
            std::snprintf(name, sizeof name, "%s_HIGH4n.%s", shape, kModelExtensions[variant]);
        else
            std::snprintf(name, sizeof name, compressed ? "COMP_%s_MID.%s" : "%s_MID.%s", shape, kModelExtensions[variant]);
        std::snprintf(out, 96, "%s/%s", kHeadFolders[variant], name);
        return true;
    }
    case FILE_SKELETON:
    case FILE_FACE_CURVES:
        // Skeleton and curves are named by shape alone, as in "Face_Skeletons/G1_07.hir", and are
        // given for the high level only.
        if (variant != HEAD_HIGH) return false;
        std::snprintf(out, 96, "%s/%s.%s", kSkeletonFolder, shape, type == FILE_SKELETON ? "hir" : "fcv3");
        return true;
    default: return false;
    }
}

// The type of the level argument, HairType or HeadType, selects the overload, and each refuses the
// other's file kinds. Unlike heads, hair takes the "COMP_" prefix at high detail too. A white head
// of shape 7 with style 1 gives "SoftSkin_Hair/G1_07_MIDCURLY_HIGH4n.ssm".
bool GetGenericHeadModelFilenames(const GenericHeadInfo& info, FileType type, HairType variant, char* out,
                                  bool compressed) {
    if (type != FILE_HAIR_MODEL || variant < HAIR_HIGH || variant > HAIR_MENU || !ShapeInRange(info)) return false;
    const char* style = GetHairStyleName(info.m_Race, info.m_HairStyle);
    if (style == nullptr) return false;
    const auto* r = RaceOf(info.m_Race);
    std::snprintf(out, 96, compressed ? "%s/COMP_%s_%02d_%s_%s.%s" : "%s/%s_%02d_%s_%s.%s", kHairFolders[variant],
                  GenericHeadTables::Get().m_HeadShapeGroups[r->headShapeGroup], info.m_HeadShape, style,
                  variant == HAIR_HIGH ? "HIGH4n" : "MID", kModelExtensions[variant]);
    return true;
}

const char* GetHairStyleName(Race race, int style) {
    const auto* r = RaceOf(race);
    if (r == nullptr || style < 0 || style >= GenericHeadTables::Get().m_HairStyleCounts[r->hairStyleGroup]) return nullptr;
    return GenericHeadTables::Get().m_HairStyles[r->hairStyleGroup][style].name;
}

// Null has two meanings here: a style outside the group, or a valid one without a hair layer, such
// as style 0. The race row can be used unchecked because a style name is found only for a valid
// race.
const char* GetHairTextureName(const GenericHeadInfo& info, int style) {
    return GetHairStyleName(info.m_Race, style) != nullptr
               ? GenericHeadTables::Get().m_HairStyles[RaceOf(info.m_Race)->hairStyleGroup][style].texture
               : nullptr;
}

// Several colours share one picture and differ in their colour table: BROWN has the image colour
// BLACK, so its picture is found under BLACK and its table under BROWN.
const char* GetHairColourName(const GenericHeadInfo& info, int colour, bool imageColour) {
    const auto* r = RaceOf(info.m_Race);
    if (r == nullptr || colour < 0 || colour >= GenericHeadTables::kHairColours) return nullptr;
    const auto& row = GenericHeadTables::Get().m_HairColours[r->hairColourGroup][colour];
    return imageColour ? row.image : row.name;
}

// Returns 0 for a valid style without an alpha texture and -1 for an invalid style or race.
int GetAlphaHairNumber(Race race, int style) {
    return GetHairStyleName(race, style) != nullptr
               ? GenericHeadTables::Get().m_HairStyles[RaceOf(race)->hairStyleGroup][style].alpha
               : -1;
}

bool GetGenericHeadLayerNames(const GenericHeadInfo& info, int layer, char* imageName, char* paletteName,
                              char* toneImageName, char* toneImageName2) {
    const auto* r = RaceOf(info.m_Race);
    // The tone indexes a table of three letters, so it is tested before the lookup.
    if (r == nullptr || layer < 0 || layer > 3 || info.m_Tone < 0 || info.m_Tone > 2) return false;
    const GenericHeadTables& t = GenericHeadTables::Get();
    const char* tone = t.m_ToneLetters[info.m_Tone];
    const char* imageTone = t.m_ToneLetters[kImageTone];
    char folder[48];
    std::snprintf(folder, sizeof folder, "%s/%s", r->letters, kLayerFolders[layer]);
    char name[24];
    // Stays -1 for the face and the template, whose names carry no hair colour; this chooses
    // between the two name patterns at the end.
    int colour = -1;
    switch (layer) {
    case 0:
        // Keeps the number to two digits; the race's own count from GetNumFaces is not tested
        // here.
        if (info.m_Face >= 100) return false;
        std::snprintf(name, sizeof name, "FACE%02d", info.m_Face);
        break;
    case 1:
        // 0 means no facial hair, and false then tells CreatePlayerFace to leave the layer out; 5
        // is the last entry of the name table.
        if (info.m_FacialHair <= 0 || info.m_FacialHair > 5) return false;
        colour = info.m_FacialHairColour;
        if (GetHairColourName(info, colour, false) == nullptr) return false;
        std::snprintf(name, sizeof name, "%s", t.m_FacialHairNames[info.m_FacialHair]);
        break;
    case 2: {
        const char* texture = GetHairTextureName(info, info.m_HairStyle);
        colour = info.m_HairColour;
        if (texture == nullptr || GetHairColourName(info, colour, false) == nullptr) return false;
        std::snprintf(name, sizeof name, "%s", texture);
        break;
    }
    default: std::snprintf(name, sizeof name, "TEMPLATE"); break;
    }
    constexpr std::size_t kOut = 128;
    if (colour < 0) {
        // The main image has no tone in its name, while the colour table has: face 3 of RACE_WHITE
        // in tone 2 gives "W/Faces/W_FACE03.BMP" and "W/Faces/D/W_D_FACE03.ACT".
        std::snprintf(imageName, kOut, "%s/%s_%s.BMP", folder, r->letters, name);
        std::snprintf(toneImageName, kOut, "%s/%s/%s_%s_%s.BMP", folder, imageTone, r->letters, imageTone, name);
        std::snprintf(toneImageName2, kOut, "%s/%s/%s_%s_%s.BMP", folder, tone, r->letters, tone, name);
        std::snprintf(paletteName, kOut, "%s/%s/%s_%s_%s.ACT", folder, tone, r->letters, tone, name);
    } else {
        const char* image = GetHairColourName(info, colour, true);
        const char* own = GetHairColourName(info, colour, false);
        // White hair style 1 in colour 1 (BROWN) and tone 2 gives the picture
        // "W/Hair/W_HAIR00_BLACK.BMP" with the table "W/Hair/D/W_D_HAIR00_BROWN.ACT". Only the
        // second tone image and the table use the colour's own name.
        std::snprintf(imageName, kOut, "%s/%s_%s_%s.BMP", folder, r->letters, name, image);
        std::snprintf(toneImageName, kOut, "%s/%s/%s_%s_%s_%s.BMP", folder, imageTone, r->letters, imageTone, name, image);
        std::snprintf(toneImageName2, kOut, "%s/%s/%s_%s_%s_%s.BMP", folder, tone, r->letters, tone, name, own);
        std::snprintf(paletteName, kOut, "%s/%s/%s_%s_%s_%s.ACT", folder, tone, r->letters, tone, name, own);
    }
    return true;
}

bool GetAlphaHairTexFilename(const GenericHeadInfo& info, char* out) {
    const int alpha = GetAlphaHairNumber(info.m_Race, info.m_HairStyle);
    const char* colour = GetHairColourName(info, info.m_HairColour, false);
    // One test covers both an invalid style (-1) and a style without alpha hair (0).
    if (alpha <= 0 || colour == nullptr) return false;
    // The buffer must hold 32 characters. Style 12 of RACE_ORIENTAL in colour 4 gives
    // "ALPHA3_BLONDE.PIM".
    std::snprintf(out, 32, "ALPHA%01d_%s.PIM", alpha, colour);
    return true;
}

