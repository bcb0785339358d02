/*
 * Dresses the models of cutscene people by person type and makes some of the textures they wear.
 * PlayerModel::DressAsPersonType picks a dressing function by number; that function adds soft
 * meshes to level 0, puts registered textures on them by sub-mesh pattern, and then attaches a
 * head and derives a skin texture from its face. Textures are found by name, so
 * MakeManagerClothesTextures and the loads that fill the registries have to run before dressing,
 * or the meshes keep the textures they came with. The crowd records and team hat colours are
 * file-wide state, filled through the accessors at the end and kept between calls.
 */
#include "people/cutscene/CutsceneDressing.h"

#include "anim/SkeletonFileCache.h"
#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "gamedata/MatchData.h"
#include "people/CutscenePeople.h"
#include "people/PlayerModel.h"
#include "people/appearance/Heads.h"
#include "people/appearance/LayerTexture.h"
#include "people/models/PeopleSetup.h"
#include "people/skinned/HardSkinned.h"
#include "people/skinned/SoftSkinned.h"
#include "platform/gs/GsMemory.h"
#include "platform/kernel/Kernel.h"
#include "render/NeuQuantizer.h"
#include "render/PresentationRandom.h"
#include "render/ResourceTypes.h"
#include "render/images/BitMap.h"
#include "render/images/TexManager.h"
#include "render/images/Texture.h"

#include <cstdio>
#include <cstring>
#include <vector>

// Ten families of five shades, each running from light to dark: greys at 0-4, pinks at 5-9, and so
// on to reds at 45-49. The position matters, because NearestHatColour returns an index into this
// table and s_TeamHatColour stores it.
const std::uint8_t CutsceneHatColours[50][3] = {
    {255, 255, 255}, {204, 204, 204}, {103, 103, 103}, {52, 52, 52},    {1, 1, 1},       {186, 124, 139}, {166, 104, 119},
    {140, 36, 59},   {105, 43, 58},   {85, 23, 38},    {225, 102, 255}, {205, 82, 235},  {204, 0, 255},   {144, 21, 174},
    {123, 0, 153},   {163, 102, 255}, {143, 82, 235},  {102, 1, 255},   {82, 21, 174},   {64, 1, 154},    {101, 194, 255},
    {81, 174, 235},  {0, 153, 255},   {20, 113, 174},  {0, 93, 154},    {102, 101, 254}, {82, 81, 234},   {0, 0, 254},
    {21, 20, 173},   {0, 0, 152},     {132, 255, 102}, {112, 235, 82},  {51, 255, 0},    {51, 174, 21},   {30, 153, 0},
    {255, 255, 103}, {235, 236, 82},  {255, 255, 1},   {174, 175, 21},  {153, 154, 0},   {255, 194, 103}, {234, 173, 82},
    {254, 153, 1},   {174, 113, 22},  {153, 92, 1},    {255, 103, 102}, {235, 83, 82},   {254, 0, 0},     {174, 22, 21},
    {153, 1, 0}};

namespace {

// Filled from outside through the reference GetCrowdPersonRecord returns, and read by
// DressCrowdPerson, so a record must be written before its person is dressed.
CrowdPersonRecord s_CrowdRecords[kCrowdPersonRecords];
// An index into CutsceneHatColours for team 0 and team 1. Until ChooseTeamHatColour has run for a
// team it is 0, which is white.
std::uint8_t s_TeamHatColour[2] = {};

// The eyes of the managers' heads by head number (the assistants' by team
// id mod 25).
const char* const kManagerEyeTextures[25] = {
    "EYE_BLUE.pim",      "EYE_BLUE.pim",      "EYE_BROWN.pim",     "EYE_BLUE.pim",      "EYE_GREEN.pim",
    "EYE_BROWN.pim",     "EYE_BLUE.pim",      "EYE_GREEN.pim",     "EYE_BROWN.pim",     "EYE_BLUE.pim",
    "EYE_DARKBROWN.pim", "EYE_GREEN.pim",     "EYE_BLUE.pim",      "EYE_DARKBROWN.pim", "EYE_BLUE.pim",
    "EYE_GREEN.pim",     "EYE_BROWN.pim",     "EYE_GREEN.pim",     "EYE_DARKBROWN.pim", "EYE_DARKBROWN.pim",
    "EYE_DARKBROWN.pim", "EYE_DARKBROWN.pim", "EYE_BROWN.pim",     "EYE_DARKBROWN.pim", "EYE_DARKBROWN.pim"};

// Indexed by a kit variant's collarStyle modulo 6, so the order here decides which collar a kit
// shows.
const char* const kCollars[6] = {"COLLAR_POLO_A_high", "COLLAR_POLO_B_high", "COLLAR_VNECK_A_high",
                                 "COLLAR_VNECK_B_high", "COLLAR_ROUND_high",  "COLLAR_SPLIT_high"};

// Team 0 is the home side; every other value reads the away side. Callers that take a team from
// outside check its range first.
const StaticTeamData& DressSheetOf(int team) { return team == 0 ? gMatchData.m_HomeTeam : gMatchData.m_AwayTeam; }

// A remainder that is never negative for a positive n, so it can index a table directly: -1 with n
// 25 gives 24, where plain % would give -1.
int DressMod(int value, int n) {
    const int r = value % n;
    return r < 0 ? r + n : r;
}

// Null is an expected answer here: SetLevelTexture and SetPartTexture skip a null texture, so
// callers pass the result straight on without checking it.
Texture* CutsceneNamed(const char* name) { return TexManager::GetPotentiallyNullNamedTexture(name); }

template <class... A>
Texture* CutsceneNamedF(const char* format, A... args) {
    // The formatted name, terminator included, must fit in 64 characters; a longer one is cut and
    // would look up a different name.
    char name[64];
    std::snprintf(name, sizeof name, format, args...);
    return CutsceneNamed(name);
}

void AddSoft(PlayerModel* model, const char* mesh) {
    if (ModelLod* level = model->Level(0)) level->AddSoftMesh(mesh, 0);
}

// Level 0's soft model, sub-meshes matching the pattern.
void SetLevelTexture(PlayerModel* model, const char* pattern, Texture* texture) {
    ModelLod* level = model->Level(0);
    if (level != nullptr && level->m_pSoft != nullptr && texture != nullptr)
        level->m_pSoft->OverrideTextureOnSubMesh(pattern, texture);
}

// The counterpart of SetLevelTexture for an attached part. It reaches only the part's soft model;
// hard meshes such as glasses need their override made on m_pHard.
void SetPartTexture(ModelPart* part, const char* pattern, Texture* texture) {
    if (part != nullptr && part->m_pSoft != nullptr && texture != nullptr)
        part->m_pSoft->OverrideTextureOnSubMesh(pattern, texture);
}

// The picture of a registered ".bmp" (its decompressed copy when packed),
// as a new image; null when the registry does not hold it.
BitMap* ImageFromBmp(const char* name) {
    // The caller owns the returned image and must delete it or hand it on.
    BmpResourceType* bmps = BmpResourceType::m_pInstance;
    BmpImage* bmp = bmps != nullptr ? bmps->FindBmp(name) : nullptr;
    if (bmp == nullptr) return nullptr;
    // LoadBmp's result replaces the registered picture only when it is not null; otherwise the
    // picture found by name is used as it is.
    if (BmpImage* plain = bmps->LoadBmp(bmp)) bmp = plain;
    auto* image = new BitMap(true);
    image->InitFromBmp(*bmp, true);
    if (image->m_pTexels == nullptr) {
        delete image;
        return nullptr;
    }
    return image;
}

// Lays one registered picture over the base. A missing picture leaves the base unchanged, which is
// what makes hair and facial hair optional. Mirroring is done on the temporary copy before the
// overlay, so the base itself is not mirrored.
void OverlayBmp(BitMap& base, const char* name, bool merge, bool mirror) {
    BitMap* over = ImageFromBmp(name);
    if (over == nullptr) return;
    if (mirror) over->MirrorHalf(1);
    base.Overlay(*over, merge);
    delete over;
}

// The skin is named by person type, for example "_cutscene_skin4.pim" for type 4, so two people of
// different types in one scene do not share a skin. The face may be null and is passed on as such.
void MakeCutsceneSkin(PlayerModel* model, int personType, const BitMap* face) {
    char name[40];
    std::snprintf(name, sizeof name, "_cutscene_skin%d.pim", personType);
    if (Texture* skin = MakeSkinTexture(name, face, 0)) model->OverrideTexture("*|W_M_SKIN", skin, true);
}

const BitMap* ImageOf(Texture* texture) { return texture != nullptr ? texture->GetBitMap() : nullptr; }

// Steps 3-6 of a manager's or an assistant's dressing: the head part, its
// texture composed from the images the queue loaded, the eyes and the skin.
void DressManagerHead(PlayerModel* model, const char* prefix, int team, int personType, int hair, int facialHair,
                      bool mirrorFacial, const char* eyes) {
    char name[64];
    std::snprintf(name, sizeof name, "%s_SKEL_%d", prefix, team);
    // Without the cached skeleton no head part is attached, and DressAsPersonType then finds no
    // head and returns false. The clothes added earlier stay on the model.
    if (!SkeletonFileCache::IsCached(name)) return;
    ModelLod* level = model->Level(0);
    if (level == nullptr) return;
    ModelPart* head = level->AttachPart(4, ModelPart::kHead);
    std::snprintf(name, sizeof name, "%s_HEAD_%d", prefix, team);
    head->AddMesh(name, 0);
    std::snprintf(name, sizeof name, "%s_HAIR_%d", prefix, team);
    head->AddMesh(name, 0);
    std::snprintf(name, sizeof name, "%s_GLASSES_%d", prefix, team);
    // Glasses are optional: the mesh is added only if it is registered, while the head and hair
    // meshes are added without a check.
    if (HardSkinnedManager::ReferenceMesh(name) != nullptr) head->AddMesh(name, 0);
    char lower[16] = {};
    // Setting bit 0x20 lowers ASCII letters, so "MANAGER" becomes "manager" and team 0 gives
    // "_manager_head_0.pim". This holds for prefixes made of letters only. The limit of 15 leaves
    // the last byte zero as the terminator.
    for (int i = 0; prefix[i] != '\0' && i < 15; ++i) lower[i] = char(prefix[i] | 0x20);
    char texture[48];
    std::snprintf(texture, sizeof texture, "_%s_head_%d.pim", lower, team);
    Texture* face = CutsceneNamed(texture);
    // The composed face is registered under its name, so a later dressing that still finds it
    // there reuses it and does not compose again. A change to the appearance shows only once the
    // old texture is gone from the manager.
    if (face == nullptr) {
        if (BitMap* composed = ComposeManagerHeadTexture(prefix, team, hair, facialHair, mirrorFacial)) {
            const int id = TexManager::AddTex(composed, texture, Texture::kStreamedOnce, Texture::kStreamedOnce, nullptr, true);
            face = TexManager::GetTexture(id);
        }
    }
    SetPartTexture(head, "*|FACE_LABEL.pim", face);
    SetPartTexture(head, "*|EYE_LABEL.pim", CutsceneNamed(eyes));
    SetPartTexture(head, "*|TEETH.pim", CutsceneNamed("TEETH.pim"));
    // The glasses are a hard mesh, out of reach of SetPartTexture, and m_pHard can be null.
    if (head->m_pHard != nullptr) {
        if (Texture* glasses = CutsceneNamed("GLASSES.pim")) head->m_pHard->OverrideTextureOnSubMesh("*|GLASSES.pim", glasses);
    }
    // Comes last because the skin is derived from the face chosen above. With no face, ImageOf
    // passes null.
    MakeCutsceneSkin(model, personType, ImageOf(face));
}

void DressManager(PlayerModel* model, int personType) {
    // Person type 1 is the away manager; type 0 is the home one. The team number then selects the
    // data sheet and the numbered textures, such as "_manager_top1.pim".
    const int t = personType == 1 ? 1 : 0;
    // Used here as: 0 eye number, 1 hair, 2 facial hair, 4 clothing. MakeManagerClothesTextures
    // reads entry 4 as well, with 5 as the clothing's variation, so both functions must agree on
    // what the clothing numbers mean.
    const std::int32_t* a = DressSheetOf(t).m_ManagerAppearance;
    const int clothing = a[4];
    // One outfit: the top's mesh, the sub-meshes that take the manager's top texture, and whether
    // the sleeves are short enough to need separate arm meshes.
    struct Top {
        const char* mesh;
        const char* pattern;
        bool arms;
    };
    static const Top kTops[6] = {{"SUIT_JACKET_high", "*|SUIT_JACKET", false},
                                 {"LSLEEVE_SHIRT_high", "*|SMART_SHIRT", false},
                                 {"SSLEEVE_SHIRT_high", "*|SMART_SHIRT", true},
                                 {"POLO_SHIRT_high", "*|POLO_SHIRT", true},
                                 {"TRACKSUIT_TOP_high", "*|TRACKSUIT_TOP.pim", false},
                                 {"PUFFER_JACKET_high", "*|MANAGER_PUFFER", false}};
    // Clothing outside 0-5 is clamped to the nearest entry, so -3 wears the suit jacket and 9 the
    // puffer jacket.
    const Top& top = kTops[clothing < 0 ? 0 : clothing > 5 ? 5 : clothing];
    const bool tracksuit = clothing == 4;
    const char* bottoms = tracksuit ? "TRACKSUIT_BOTTOMS_high" : "TROUSERS_high";
    const char* bottomsPattern = tracksuit ? "*|TRACKSUIT_BOTTOMS" : "*|TROUSERS";
    const char* feetPattern = tracksuit ? "*|BOOT" : "*|SHOES";
    AddSoft(model, top.mesh);
    AddSoft(model, bottoms);
    AddSoft(model, tracksuit ? "LF_BOOT_high" : "LF_SHOE_high");
    AddSoft(model, tracksuit ? "RT_BOOT_high" : "RT_SHOE_high");
    AddSoft(model, "WATCH_high");
    if (top.arms) {
        AddSoft(model, "LF_ARM_high");
        AddSoft(model, "RT_ARM_high");
    }
    // Kit textures are numbered two per team here, so the home manager takes "_kit0_shirt.pim" and
    // the away manager "_kit2_shirt.pim".
    SetLevelTexture(model, "*|SHIRT_SHORTS", CutsceneNamedF("_kit%d_shirt.pim", 2 * t));
    SetLevelTexture(model, top.pattern, CutsceneNamedF("_manager_top%d.pim", t));
    SetLevelTexture(model, bottomsPattern, CutsceneNamedF("_manager_bottom%d.pim", t));
    SetLevelTexture(model, feetPattern, CutsceneNamed(tracksuit ? "BOOT_BLACK.pim" : "SMART_SHOES.pim"));
    SetLevelTexture(model, "*|WATCH", CutsceneNamed("WATCH.pim"));
    // The facial hair picture is mirrored only for value 2; other nonzero values lay it on as
    // drawn. The eye number wraps at 25, so 27 picks entry 2, brown.
    DressManagerHead(model, "MANAGER", t, personType, a[1], a[2], a[2] == 2, kManagerEyeTextures[DressMod(a[0], 25)]);
}

// Type 3 is the away assistant and type 2 the home one. The tracksuit textures are the ones
// MakeManagerClothesTextures registers for the team whatever its manager wears, so an assistant
// can be dressed beside a manager in a suit.
void DressAssistant(PlayerModel* model, int personType) {
    const int t = personType == 3 ? 1 : 0;
    for (const char* mesh : {"TRACKSUIT_TOP_high", "TRACKSUIT_BOTTOMS_high", "LF_BOOT_high", "RT_BOOT_high"}) AddSoft(model, mesh);
    SetLevelTexture(model, "*|SHIRT_SHORTS", CutsceneNamedF("_kit%d_shirt.pim", 2 * t));
    SetLevelTexture(model, "*|TRACKSUIT_TOP.pim", CutsceneNamedF("TRACKSUIT_TOP%d.pim", t));
    SetLevelTexture(model, "*|TRACKSUIT_BOTTOMS", CutsceneNamedF("TRACKSUIT_BOTTOMS%d.pim", t));
    SetLevelTexture(model, "*|BOOT", CutsceneNamed("BOOT_BLACK.pim"));
    const int g = DressSheetOf(t).m_TeamId;
    // The assistant's hair and facial hair show whenever their images came.
    DressManagerHead(model, "ASSISTANT", t, personType, 1, 1, false, kManagerEyeTextures[DressMod(g, 25)]);
}

// The head shared by physios, paramedics and crowd people. The number p selects the head, hair,
// face and hat assets, while personType only names the skin; the two differ for crowd people of
// type 16 and above. Hair and face share one texture.
void DressGenericCutsceneHead(PlayerModel* model, int p, int personType) {
    char name[40];
    std::snprintf(name, sizeof name, "Head_%d", p);
    if (!SkeletonFileCache::IsCached(name)) return;
    ModelLod* level = model->Level(0);
    if (level == nullptr) return;
    ModelPart* head = level->AttachPart(4, ModelPart::kHead);
    head->AddMesh(name, 0);
    std::snprintf(name, sizeof name, "Hair_%d", p);
    head->AddMesh(name, 0);
    Texture* face = CutsceneNamedF("_generic%d.pim", p);
    SetPartTexture(head, "*|PLAYER_HEAD_FACE.pim", face);
    SetPartTexture(head, "*|A_HAIR.pim", face);
    SetPartTexture(head, "*|PLAYER_HEAD_EYE.pim", CutsceneNamed("EYE_BLUE.pim"));
    SetPartTexture(head, "*|TEETH.pim", CutsceneNamed("TEETH.pim"));
    SetPartTexture(head, "*|B_ALPHA.pim", CutsceneNamedF("HairAlpha_%d", p));
    SetPartTexture(head, "*|HAT", CutsceneNamedF("Hat_%d", p));
    MakeCutsceneSkin(model, personType, ImageOf(face));
}

// Type 5 belongs to the away side and type 4 to the home side. Only the tracksuit bottoms differ
// by team; the polo shirt texture is common to both.
void DressPhysio(PlayerModel* model, int personType) {
    const int t = personType == 5 ? 1 : 0;
    for (const char* mesh : {"POLO_SHIRT_high", "TRACKSUIT_BOTTOMS_high", "LF_ARM_high", "RT_ARM_high", "LF_BOOT_high", "RT_BOOT_high"})
        AddSoft(model, mesh);
    SetLevelTexture(model, "*|POLO_SHIRT", CutsceneNamed("POLO_SHIRT.pim"));
    SetLevelTexture(model, "*|TRACKSUIT_BOTTOMS", CutsceneNamedF("TRACKSUIT_BOTTOMS%d.pim", t));
    SetLevelTexture(model, "*|BOOT", CutsceneNamed("BOOT_BLACK.pim"));
    DressGenericCutsceneHead(model, personType, personType);
}

void DressParamedic(PlayerModel* model, int personType) {
    for (const char* mesh : {"PARAMEDIC_high", "LF_ARM_high", "RT_ARM_high", "LF_SHOE_high", "RT_SHOE_high"}) AddSoft(model, mesh);
    SetLevelTexture(model, "*|PARAMEDIC_TOP", CutsceneNamed("PARAMEDIC_TOP.pim"));
    SetLevelTexture(model, "*|PARAMEDIC_BOTTOMS", CutsceneNamed("PARAMEDIC_TROUSERS.pim"));
    SetLevelTexture(model, "*|SHOES", CutsceneNamed("SMART_SHOES.pim"));
    DressGenericCutsceneHead(model, personType, personType);
}

void DressCrowdPerson(PlayerModel* model, int personType) {
    // Types 16-21 reuse the assets and records of types 10-15. Type 17, for example, gives p 11
    // and record 1, so it wears Head_11 and "_CROWD_BOTTOM_01.pim" like type 11, but has its own
    // skin, "_cutscene_skin17.pim".
    const int p = personType >= 16 ? personType - 6 : personType;
    const int r = p - 10;
    if (r < 0 || r >= kCrowdPersonRecords) return;
    const CrowdPersonRecord& record = s_CrowdRecords[r];
    // A negative topType marks a record with nobody to show: nothing is added to the model.
    if (record.topType < 0) return;
    const int v = record.kitVariant;
    // Mesh and texture pattern for topType 0-4. A higher topType is a fan in a kit shirt, built
    // from separate torso, collar, sleeve and arm meshes below.
    static const char* const kTopMeshes[5][2] = {{"TRACKSUIT_TOP_high", "*|TRACKSUIT_TOP.pim"},
                                                 {"JACKET_high", "*|JACKET"},
                                                 {"FLEECE_high", "*|FLEECE"},
                                                 {"CROWD_PUFFER_high", "*|CROWD_PUFFER"},
                                                 {"HOODED_TOP_high", "*|SUB.pim"}};
    const char* topMesh = "CROWD_SHIRT_IN_high";
    const char* topPattern = "*|SLEEVE_SOCKS";
    if (record.topType <= 4) {
        topMesh = kTopMeshes[record.topType][0];
        topPattern = kTopMeshes[record.topType][1];
    } else {
        AddSoft(model, "SHIRT_TORSO_high");
        AddSoft(model, kCollars[GetKitVariant(v).collarStyle % 6]);
        for (const char* mesh : {"LF_SSLEEVE_high", "RT_SSLEEVE_high", "LF_ARM_high", "RT_ARM_high"}) AddSoft(model, mesh);
        // About one shirt wearer in four gets a watch. The random number is drawn only for kit
        // shirts, so the other tops do not advance the presentation's random sequence.
        if (PresentationRandom::IntFastRand(4) == 0) AddSoft(model, "WATCH_high");
    }
    AddSoft(model, topMesh);
    AddSoft(model, record.jeans != 0 ? "JEANS_high" : "TROUSERS_high");
    AddSoft(model, "LF_SHOE_high");
    AddSoft(model, "RT_SHOE_high");
    SetLevelTexture(model, "*|SHIRT_SHORTS", CutsceneNamedF("_kit%d_shirt.pim", v));
    // Record 3 with topType 1 looks up "_CROWD_TOP_03.pim"; with topType 5 and kit variant 2 it
    // looks up "_kit2_socks.pim", which goes on the sleeve and sock pattern.
    Texture* top = record.topType <= 4 ? CutsceneNamedF("_CROWD_TOP_%2.2d.pim", r) : CutsceneNamedF("_kit%d_socks.pim", v);
    // Stopping here leaves the meshes in place but attaches no head, so for a model without one
    // DressAsPersonType returns false and the caller can tell.
    if (top == nullptr) return;  // not available
    SetLevelTexture(model, topPattern, top);
    SetLevelTexture(model, record.jeans != 0 ? "*|JEANS" : "*|TROUSERS", CutsceneNamedF("_CROWD_BOTTOM_%2.2d.pim", r));
    SetLevelTexture(model, "*|SHOES", CutsceneNamed("SMART_SHOES.pim"));
    SetLevelTexture(model, "*|WATCH", CutsceneNamed("WATCH.pim"));
    DressGenericCutsceneHead(model, p, personType);
    ModelLod* level = model->Level(0);
    // The head is looked up again because DressGenericCutsceneHead returns nothing and may have
    // attached none. Kit variant 0 takes the home team's badge, and other variants take the away
    // team's.
    if (ModelPart* head = level != nullptr ? FindPlayerModelPart(level, ModelPart::kHead) : nullptr)
        SetPartTexture(head, "*|BADGE", CutsceneNamedF("badge%d.pim", int(DressSheetOf(v != 0 ? 1 : 0).m_TeamId)));
}

// The number n names the head files, so 60000 looks for "60000c.hir" in the unique head folder and
// "60000g.pim" for the face. The jacket texture carries suffix 2, beyond the two teams' 0 and 1.
void DressTrophyPresenter(PlayerModel* model, int n) {
    for (const char* mesh : {"SUIT_JACKET_high", "TROUSERS_high", "LF_SHOE_high", "RT_SHOE_high", "WATCH_high"}) AddSoft(model, mesh);
    SetLevelTexture(model, "*|SUIT_JACKET", CutsceneNamed("_manager_top2.pim"));
    SetLevelTexture(model, "*|TROUSERS", CutsceneNamed("SUIT_TROUSERS.pim"));
    SetLevelTexture(model, "*|SHOES", CutsceneNamed("SMART_SHOES.pim"));
    SetLevelTexture(model, "*|WATCH", CutsceneNamed("WATCH.pim"));
    char name[96];
    std::snprintf(name, sizeof name, "%s%dc.hir", kUniqueHeadFolder, n);
    ModelLod* level = model->Level(0);
    if (level == nullptr || !SkeletonFileCache::IsCached(name)) return;
    ModelPart* head = level->AttachPart(4, ModelPart::kHead);
    std::snprintf(name, sizeof name, "UNIQUE_%d", n);
    head->AddMesh(name, 0);
    std::snprintf(name, sizeof name, "UNIQUE_HAIR_%d", n);
    // Hair is added only when its mesh is registered, so a presenter without hair is still
    // dressed.
    if (SoftSkinnedManager::ReferenceMesh(name) != nullptr) head->AddMesh(name, 0);
    Texture* face = CutsceneNamedF("%dg.pim", n);
    SetPartTexture(head, "*|PLAYER_HEAD_FACE.pim", face);
    SetPartTexture(head, "*|TEETH.pim", CutsceneNamed("TEETH.pim"));
    SetPartTexture(head, "*|A_HAIR.pim", face);
    // 22 is the presenter's person type in DressAsPersonType and keeps the skin's name apart from
    // the others.
    MakeCutsceneSkin(model, 22, ImageOf(face));
}

// A ".pim" read whole into a registered image.
bool RegisterPimFile(const char* file, const char* name) {
    const std::uint32_t size = GetFileSize(file);
    if (size == 0) return false;
    void* data = MemAlign(64, size);
    if (data == nullptr) return false;
    if (LoadFile_func(nullptr, file, data) != size) {
        Free(data);
        return false;
    }
    auto* image = new BitMap(true);
    if (!image->InitFromPimData(data, size)) {
        delete image;
        return false;
    }
    // The old texture is removed only once the new image has been read in full, so a failed read
    // leaves the earlier one registered.
    if (const int old = TexManager::GetTexId(name); old >= 0) TexManager::RemoveTex(old);
    TexManager::AddTex(image, name, Texture::kStreamedOnce, Texture::kStreamedOnce, nullptr, true);
    return true;
}

}  // namespace

CrowdPersonRecord& GetCrowdPersonRecord(int i) {
    static CrowdPersonRecord none;
    // A bad index gets a spare record, reset at each such call. Writes to it never reach
    // s_CrowdRecords, and callers need no null check.
    if (i < 0 || i >= kCrowdPersonRecords) return none = CrowdPersonRecord{};
    return s_CrowdRecords[i];
}

// A squared colour distance that weights red and blue by the mean red and green by a fixed 4.
// White against black gives 162308 + 260100 + 162562 = 584970. It is meant for comparing, so no
// root is taken, and byte inputs keep the products well within int.
int CutsceneColourDistance(const std::uint8_t* a, const std::uint8_t* b) {
    const int m = (a[0] + b[0]) >> 1;
    const int dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
    return (((512 + m) * dr * dr) >> 8) + 4 * dg * dg + (((767 - m) * db * db) >> 8);
}

// Ties keep the lower index because only a strictly smaller distance replaces the best. Pure red
// (255, 0, 0) finds entry 47, (254, 0, 0), at distance 2.
int NearestHatColour(const std::uint8_t* rgb) {
    int best = 0, bestDistance = CutsceneColourDistance(CutsceneHatColours[0], rgb);
    for (int i = 1; i < 50; ++i) {
        const int d = CutsceneColourDistance(CutsceneHatColours[i], rgb);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

void ChooseTeamHatColour(int team) {
    if (team < 0 || team > 1) return;
    const StaticTeamData& sheet = DressSheetOf(team);
    // The colour comes from the first layer of the home or the away outfield kit, chosen by the
    // sheet's first kit flag.
    const SingleKitData& kit = sheet.m_Kits[sheet.m_KitFlags[0][0] != 0 ? TEAM_KIT_OUTFIELD_HOME : TEAM_KIT_OUTFIELD_AWAY];
    const LayerData& layer = kit.m_Layers[0][0];
    const std::uint8_t rgb[3] = {layer.m_Red, layer.m_Green, layer.m_Blue};
    s_TeamHatColour[team] = std::uint8_t(NearestHatColour(rgb));
}

// A team outside 0-1 gets 0, which cannot be told apart from a team whose colour really is white.
int TeamHatColour(int team) { return team >= 0 && team <= 1 ? s_TeamHatColour[team] : 0; }

void ManagerClothColour(const std::uint8_t* first, const std::uint8_t* second, std::uint8_t* out) {
    static const std::uint8_t kWhite[3] = {255, 255, 255};
    const int dA = CutsceneColourDistance(first, kWhite), dB = CutsceneColourDistance(second, kWhite);
    // The first colour is kept unless it is close to white and the second is farther from it.
    // Light grey (204, 204, 204) lies at 23398, so a red second colour at 390150 replaces it. When
    // both are white the first stays.
    const std::uint8_t* c = dA <= 49999 && dA < dB ? second : first;
    std::memcpy(out, c, 3);
}

// Registers "_manager_topN.pim" or "_manager_bottomN.pim", the names DressManager looks up. A file
// that is not layered is registered as it is; a layered one is composed, reduced to 256 colours
// and stored as an indexed image. False means nothing new was registered.
bool MakeManagerClothTexture(const char* file, int team, bool layered, bool teamColour, bool top) {
    char name[40];
    std::snprintf(name, sizeof name, "_manager_%s%d.pim", top ? "top" : "bottom", team);
    if (!layered) return RegisterPimFile(file, name);
    const std::uint32_t size = GetFileSize(file);
    if (size == 0) return false;
    std::vector<char> templ(size);
    if (LoadFile_func(nullptr, file, templ.data()) != size) return false;
    LayerInfoType layer;
    // The team check also keeps numbers other than 0 and 1, as in the presenter's
    // "_manager_top2.pim", from reading a team's sheet; the layer then keeps its default colours.
    if (teamColour && team >= 0 && team <= 1) {
        std::uint8_t rgb[3];
        const StaticTeamData& sheet = DressSheetOf(team);
        ManagerClothColour(sheet.m_PrintColours[0], sheet.m_PrintColours[1], rgb);
        layer.m_Red = rgb[0];
        layer.m_Green = rgb[1];
        layer.m_Blue = rgb[2];
    }
    LayerTexture composed(templ.data(), templ.size(), &layer, LayerTexture::kModePalette);
    const int width = top ? 256 : 128, height = 256;
    // The size must match exactly, since the quantizer and the copy below both work on width *
    // height pixels: 65536 for a top and 32768 for a bottom.
    if (composed.Empty() || composed.m_Width != width || composed.m_Height != height) {
        kvoPrintf("cutscene people: \"%s\" does not compose a %d x %d picture\n", file, width, height);
        return false;
    }
    const int count = width * height;
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(count));
    std::uint8_t palette[256][4] = {};
    NeuQuantizer quantizer(256, 8);
    quantizer.Quantize(composed.m_pOutput, count, 5, nullptr);
    quantizer.GetPalette(palette);
    quantizer.MapPixels(composed.m_pOutput, indices.data(), count);
    auto* image = new BitMap(true);
    // Size and formats have to be set before AllocateTextureData, which takes no arguments and can
    // learn them only from the image.
    image->m_Width = std::uint16_t(width);
    image->m_Height = std::uint16_t(height);
    image->m_PixelFormat = KVO_GS_PSMT8;
    image->m_ClutFormat = KVO_GS_PSMCT32;
    image->AllocateTextureData();
    image->m_TexelSize = MemBytes(width, height, KVO_GS_PSMT8);
    image->m_ClutSize = ClutMemBytes(KVO_GS_PSMT8, KVO_GS_PSMCT32);
    if (image->m_pTexels == nullptr || image->m_pClut == nullptr) {
        delete image;
        return false;
    }
    // PSMT8 holds one byte per pixel, so the number of indices is also the number of bytes to
    // copy.
    std::memcpy(image->m_pTexels, indices.data(), std::size_t(count));
    image->ClutInfoOverwrite(&palette[0][0]);
    // The GS's CSM1 layout stores an 8-bit texture's palette with some blocks of eight entries
    // swapped. The quantizer's palette is linear, so the reordering has to follow the write above
    // and be done once.
    image->CorrectIdtex8Csm1Cluts();
    if (const int old = TexManager::GetTexId(name); old >= 0) TexManager::RemoveTex(old);
    TexManager::AddTex(image, name, Texture::kStreamedOnce, Texture::kStreamedOnce, nullptr, true);
    return true;
}

// Wraps a variation into 1 to kManagerLayeredVariations, matching file numbers that start at 1: 0
// gives 1, and -1 gives the last.
int ManagerLayeredVariation(int variation) { return DressMod(variation, kManagerLayeredVariations) + 1; }

void MakeManagerClothesTextures(int team) {
    if (team < 0 || team > 1) return;
    const std::int32_t* a = DressSheetOf(team).m_ManagerAppearance;
    // The tracksuit and polo files are numbered 1-99, so variation 0 gives "01", 98 gives "99" and
    // 99 starts again at "01".
    const int c = a[4], k = DressMod(a[5], 99) + 1;
    char file[96], name[40];
    std::snprintf(file, sizeof file, "resources/entity/manager/TRACKSUIT_TOP_%2.2d.pim", k);
    std::snprintf(name, sizeof name, "TRACKSUIT_TOP%d.pim", team);
    // Both tracksuit pieces are registered whatever the manager wears, because the team's
    // assistant wears them and its physio wears the bottoms.
    RegisterPimFile(file, name);
    std::snprintf(file, sizeof file, "resources/entity/manager/TRACKSUIT_BOTTOMS_%2.2d.pim", k);
    std::snprintf(name, sizeof name, "TRACKSUIT_BOTTOMS%d.pim", team);
    RegisterPimFile(file, name);
    char alias[40];
    if (c == 4) {
        std::snprintf(alias, sizeof alias, "_manager_top%d.pim", team);
        std::snprintf(name, sizeof name, "TRACKSUIT_TOP%d.pim", team);
        // The manager's top becomes a second name for the tracksuit already registered, so no
        // other copy is made.
        TexManager::SetTextureAlias(name, alias);
    } else if (c == 3) {
        std::snprintf(file, sizeof file, "resources/entity/manager/POLO_SHIRT_%2.2d.pim", k);
        MakeManagerClothTexture(file, team, false, false, true);
    } else {
        // Clothing 1 and 2, the long and the short sleeved shirt, share one template; DressManager
        // tells them apart by mesh.
        const char* templ = c == 0 ? "SUIT_JACKET" : c == 1 || c == 2 ? "SMART_SHIRT_TIE" : "PUFFER_JACKET";
        std::snprintf(file, sizeof file, "resources/entity/manager/%s_%2.2d.lyr2", templ,
                      ManagerLayeredVariation(a[5]));
        MakeManagerClothTexture(file, team, true, true, true);
    }
    std::snprintf(alias, sizeof alias, "_manager_bottom%d.pim", team);
    if (c == 4) {
        std::snprintf(name, sizeof name, "TRACKSUIT_BOTTOMS%d.pim", team);
        TexManager::SetTextureAlias(name, alias);
    } else {
        TexManager::SetTextureAlias("SUIT_TROUSERS.pim", alias);
    }
}

BitMap* ComposeManagerHeadTexture(const char* prefix, int team, int hair, int facialHair, bool mirrorFacial) {
    char name[48];
    std::snprintf(name, sizeof name, "%s_BALD_%d.bmp", prefix, team);
    BitMap* base = ImageFromBmp(name);
    if (base == nullptr) return nullptr;
    // Mirrored before the overlays go on, so the face and hair keep any asymmetry they were drawn
    // with.
    base->MirrorHalf(1);
    std::snprintf(name, sizeof name, "%s_FACE_%d.bmp", prefix, team);
    // The layers go on from the bottom up: bald head, face, hair, facial hair. The face is laid on
    // without merging and the hair layers with it. Only a missing bald picture makes the whole
    // composition fail.
    OverlayBmp(*base, name, false, false);
    if (hair != 0) {
        std::snprintf(name, sizeof name, "%s_HAIR_%d.bmp", prefix, team);
        OverlayBmp(*base, name, true, false);
    }
    if (facialHair != 0) {
        std::snprintf(name, sizeof name, "%s_FACIAL_%d.bmp", prefix, team);
        OverlayBmp(*base, name, true, mirrorFacial);
    }
    return base;
}

bool PlayerModel::DressAsPersonType(PlayerModel* model, int personType) {
    if (model == nullptr || personType < 0 || personType >= 23) return false;
    // The type is recorded before dressing, so it is set even when the result is false. Models of
    // other classes are dressed too, but keep no record of the type.
    if (auto* person = dynamic_cast<CutscenePersonModel*>(model)) person->m_PersonType = personType;
    switch (personType) {
        case 0:
        case 1: DressManager(model, personType); break;
        case 2:
        case 3: DressAssistant(model, personType); break;
        case 4:
        case 5: DressPhysio(model, personType); break;
        case 6:
        case 7:
        case 8:
        case 9: DressParamedic(model, personType); break;
        case 22: DressTrophyPresenter(model, 60000); break;
        // What remains here is 10-21, the crowd people.
        default: DressCrowdPerson(model, personType); break;
    }
    ModelLod* level = model->Level(0);
    // Success means that level 0 has a head part. Missing textures do not make the result false.
    return level != nullptr && FindPlayerModelPart(level, ModelPart::kHead) != nullptr;
}
