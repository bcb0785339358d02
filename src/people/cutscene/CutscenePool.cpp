/*
 * Keeps a pool of cut-scene figures and the files that dress them. A request picks a look for a
 * slot, notes where the slot starts in the shared people ring and queues its files;
 * GetCutscenePerson later gives a free pool model that person type and has it dressed. Queueing
 * and releasing meet through names built from a prefix and a team or slot number, so both sides
 * must spell them alike. When the ring takes a slot's memory back, the models wearing it are
 * undressed. The entity file must be loaded before the pool models are constructed and can go once
 * they exist.
 */
#include "people/CutscenePeople.h"

#include "anim/SkeletonFileCache.h"
#include "foundation/ChunkFile.h"
#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "gamedata/Stadiums.h"
#include "people/Hands.h"
#include "people/appearance/GenericHead.h"
#include "people/appearance/Heads.h"
#include "people/cutscene/CutsceneDressing.h"
#include "people/models/PeopleAssetQueue.h"
#include "people/skinned/HardSkinned.h"
#include "people/skinned/SoftSkinned.h"
#include "platform/kernel/Kernel.h"
#include "render/PresentationRandom.h"
#include "render/ResourceTypes.h"
#include "render/images/TexManager.h"
#include "render/scene/Scene.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kSlots = kPersonSlots;  // 0-22
constexpr int kFirstSupporter = 10;
constexpr int kFirstCopy = 16;
constexpr int kTrophyPresenter = 22;
constexpr int kFirstSubstitute = 23;
constexpr int kPresenterHead = 60000;

// The vector is created on first use and is not deleted, so a model destroyed late in shutdown can
// still take itself out of it.
std::vector<CutscenePersonModel*>& People() {
    static auto* list = new std::vector<CutscenePersonModel*>;
    return *list;
}

// Indexed by the slot after copies are folded onto 10-15. It is cleared when the resources are
// loaded, reset or freed, so a repeated request in between does nothing.
bool s_Requested[kSlots] = {};
// The slot whose record still has an open end; the next request closes it at the ring's cursor. It
// is -1 before the first request.
int s_LastSlot = -1;
// Needed only while pool models are constructed, since each constructor reads its entity node;
// CreateCutscenePeople deletes it afterwards.
XmlFile* s_pEntityFile = nullptr;
void* s_pEntityChunk = nullptr;
CrowdRaceSource s_RaceSource;
void (*s_ReleaseReplayMemory)() = nullptr;

const char* const kManagerFolder = "resources/head/managers/models/MANAGER_";
const char* const kManagerTextures = "resources/head/managers/textures/MANAGER_";
const char* const kCutsceneFolder = "resources/entity/cutscene/";
const char* const kGenericFolder = "resources/head/generic/";

const StaticTeamData& TeamSheet(int team) { return team == 0 ? gMatchData.m_HomeTeam : gMatchData.m_AwayTeam; }

// In the calls here soft meshes go to scratch and the other kinds to the ring, never both. Only
// the trophy presenter's files set mayWrap, and only the managers' glasses name a shader.
void QueueFile(const char* path, const char* label, int kind, bool ring, bool scratch, bool mayWrap = false,
           const char* shader = nullptr) {
    QueuePeopleAssetRequest(new PeopleAssetRequest(path, label, kind, mayWrap, ring, scratch, shader));
}

// The non-negative remainder: team ids are signed.
int PoolMod(int value, int n) {
    // The sign of % follows the dividend: -7 % 4 is -3, which becomes 1 here. The divisor must be
    // above zero, so callers with a counted divisor raise it to at least 1.
    const int r = value % n;
    return r < 0 ? r + n : r;
}

struct ManagerLook {
    int head, hair, facialHair, glasses, clothing, variation;
};

ManagerLook TeamManagerLook(int team) {
    const std::int32_t* a = TeamSheet(team).m_ManagerAppearance;
    return ManagerLook{a[0], a[1], a[2], a[3], a[4], a[5]};
}

// Queues one manager's or assistant's head under labels made of the prefix, a suffix and the team,
// such as MANAGER_SKEL_1. ReleaseManagerHead rebuilds the same labels, so a suffix changed here
// must change there too.
void QueueManagerHead(const ManagerLook& look, const char* prefix, int team) {
    using R = PeopleAssetRequest;
    // File numbers run from 01 to 99 while the look counts from 0: head 0 uses 01, and both 98 and
    // 120 use 99.
    const int n = std::clamp(look.head, 0, 98) + 1;
    const char* hair = look.hair == 0 ? "BALD" : look.hair == 1 ? "RECEDED" : "FULL";
    char path[R::kPathChars], label[R::kLabelChars];
    // The suffix doubles as the format string and must hold exactly one %d for the team. Each call
    // overwrites the shared label buffer, so a result is good only until the next call.
    auto lab = [&](const char* suffix) {
        std::snprintf(label, sizeof label, "%s", prefix);
        std::snprintf(label + std::strlen(label), sizeof label - std::strlen(label), suffix, team);
        return label;
    };
    std::snprintf(path, sizeof path, "%s%2.2d.hir", kManagerFolder, n);
    QueueFile(path, lab("_SKEL_%d"), R::kSkeleton, true, false);
    std::snprintf(path, sizeof path, "%s%2.2d.fcv3", kManagerFolder, n);
    QueueFile(path, lab("_FCV_%d"), R::kFaceCurves, true, false);
    std::snprintf(path, sizeof path, "%s%2.2d_HIGH4n.ssm", kManagerFolder, n);
    QueueFile(path, lab("_HEAD_%d"), R::kSoftMesh, false, true);
    std::snprintf(path, sizeof path, "%s%2.2d_%s_HIGH4n.ssm", kManagerFolder, n, hair);
    QueueFile(path, lab("_HAIR_%d"), R::kSoftMesh, false, true);
    if (look.glasses != 0) {
        std::snprintf(path, sizeof path, "%s%2.2d_GLASSES_MID.hsm2", kManagerFolder, n);
        QueueFile(path, lab("_GLASSES_%d"), R::kHardMesh, true, false, false, "PlayerHair");
    }
    // The bald image is queued whatever the hair, because ComposeManagerHeadTexture gives null
    // without it. The hair and facial hair images are added only when the look has them.
    std::snprintf(path, sizeof path, "%s%2.2d_BALD.bmp", kManagerTextures, n);
    QueueFile(path, lab("_BALD_%d.bmp"), R::kImage, true, false);
    std::snprintf(path, sizeof path, "%s%2.2d_FACE.bmp", kManagerTextures, n);
    QueueFile(path, lab("_FACE_%d.bmp"), R::kImage, true, false);
    if (look.hair != 0) {
        std::snprintf(path, sizeof path, "%s%2.2d_%s.bmp", kManagerTextures, n, look.hair == 1 ? "RECEDED" : "FULL");
        QueueFile(path, lab("_HAIR_%d.bmp"), R::kImage, true, false);
    }
    if (look.facialHair != 0) {
        std::snprintf(path, sizeof path, "%s%2.2d_%s.bmp", kManagerTextures, n,
                      look.facialHair == 1 ? "MOUSTACHE" : "BEARD");
        QueueFile(path, lab("_FACIAL_%d.bmp"), R::kImage, true, false);
    }
}

// The head is passed by value because a hat changes its hair style, and the later hair, skeleton
// and texture lookups must see that change without touching the caller's copy.
void QueueGenericCutsceneHead(GenericHeadInfo head, int p, bool hats, int variant) {
    using R = PeopleAssetRequest;
    char file[128], path[R::kPathChars], label[R::kLabelChars];
    auto inFolder = [&](const char* folder, const char* name) {
        // A path longer than the request's field is refused by the request.
        if (std::snprintf(path, sizeof path, "%s%s", folder, name) >= int(sizeof path)) path[0] = '\0';
        return path;
    };
    auto numbered = [&](const char* format) {
        std::snprintf(label, sizeof label, format, p);
        return label;
    };
    if (GetGenericHeadModelFilenames(head, FILE_HEAD_MODEL, HEAD_HIGH, file, false))
        QueueFile(inFolder(kGenericFolder, file), numbered("Head_%d"), R::kSoftMesh, false, true);
    bool hatWorn = false;
    if (hats) {
        static const int kColours[8] = {1, 2, 3, 4, 9, 24, 4, 49};
        // Draws 0-7 pick from the fixed colours, where 4 stands twice, and 8-13 take the team's
        // own, so 6 in 14 wear the team colour.
        const int r = int(PresentationRandom::IntFastRand(14));
        const int k = r < 8 ? kColours[r] : TeamHatColour(variant != 0 ? 1 : 0);
        // Of ten draws, 0 gives a top hat, 1 and 2 a beanie, 3 and 4 a cap, and 5-9 no hat. With r
        // = 5 and h = 1 the files are BEANIE_high.ssm and BEANIE_24.pim.
        const int h = int(PresentationRandom::IntFastRand(10));
        char mesh[96] = {}, texture[96] = {};
        if (h == 0 || h == 1 || h == 2) {
            const char* name = h == 0 ? "TOPHAT" : "BEANIE";
            // Style 0 goes with both the top hat and the beanie; the cap below picks its style
            // from the race's head shape group instead.
            head.m_HairStyle = 0;
            std::snprintf(mesh, sizeof mesh, "%s_high.ssm", name);
            std::snprintf(texture, sizeof texture, "%s_%2.2d.pim", name, k);
        } else if (h == 3 || h == 4) {
            // A race outside the table falls back to row 0 rather than reading past its end.
            const int capClass = GenericHeadTables::Get().m_Races[head.m_Race < RACE_COUNT ? head.m_Race : 0].headShapeGroup;
            head.m_HairStyle = std::uint8_t(capClass <= 1 ? 2 : capClass == 2 ? 6 : 0);
            char shape[16] = {};
            if (GetGenericHeadShapeName(shape, head)) std::snprintf(mesh, sizeof mesh, "CAP_%s_HIGH.ssm", shape);
            std::snprintf(texture, sizeof texture, "CAP_%2.2d.pim", k);
        }
        if (mesh[0] != '\0') {
            hatWorn = true;
            // The hat mesh takes the label the hair mesh would have had, so a person has one or
            // the other and ReleaseGenericCutsceneHead removes either by the same name.
            QueueFile(inFolder(kCutsceneFolder, mesh), numbered("Hair_%d"), R::kSoftMesh, false, true);
            QueueFile(inFolder(kCutsceneFolder, texture), numbered("Hat_%d"), R::kTexture, true, false);
        }
    }
    if (!hatWorn && GetGenericHeadModelFilenames(head, FILE_HAIR_MODEL, HAIR_HIGH, file, false))
        QueueFile(inFolder(kGenericFolder, file), numbered("Hair_%d"), R::kSoftMesh, false, true);
    if (GetGenericHeadModelFilenames(head, FILE_SKELETON, HEAD_HIGH, file, false)) {
        QueueFile(inFolder(kGenericFolder, file), numbered("Head_%d"), R::kSkeleton, true, false);
        // path still holds the skeleton's file name from the line above, so the face curves are
        // found by swapping its extension for .fcv3. An inFolder call in between would break this.
        std::string curves = path;
        const std::size_t dot = curves.rfind('.');
        if (dot != std::string::npos) curves.resize(dot);
        curves += ".fcv3";
        QueueFile(curves.c_str(), numbered("Head_%d"), R::kFaceCurves, true, false);
    }
    // The face, composed from its layers once they are in.
    QueueGenericHeadTextures(head, "_generic%d.pim", p, false);
    // The alpha hair texture is reached through an alias per person, so releasing one person drops
    // only his alias and leaves the texture itself alone.
    char alpha[64];
    if (GetAlphaHairTexFilename(head, alpha)) TexManager::SetTextureAlias(alpha, numbered("HairAlpha_%d"));
}

// Queues a head from files named by number and a letter, such as 60000a.ssm for the head mesh and
// 60000g.pim for the texture. The two hair meshes are optional and are queued only when their
// files have a size.
void QueueUniqueCutsceneHead(int n) {
    using R = PeopleAssetRequest;
    const char* dir = kUniqueHeadFolder;
    char path[R::kPathChars], label[R::kLabelChars];
    std::snprintf(path, sizeof path, "%s%dc.hir", dir, n);
    QueueFile(path, nullptr, R::kSkeleton, true, false, true);
    std::snprintf(path, sizeof path, "%s%dd.fcv3", dir, n);
    QueueFile(path, nullptr, R::kFaceCurves, true, false, true);
    std::snprintf(path, sizeof path, "%s%da.ssm", dir, n);
    std::snprintf(label, sizeof label, "UNIQUE_%d", n);
    QueueFile(path, label, R::kSoftMesh, false, true, true);
    std::snprintf(path, sizeof path, "%s%db_hair.ssm", dir, n);
    std::snprintf(label, sizeof label, "UNIQUE_HAIR_%d", n);
    if (GetFileSize(path) != 0) QueueFile(path, label, R::kSoftMesh, false, true, true);
    std::snprintf(path, sizeof path, "%s%de.hsm2", dir, n);
    std::snprintf(label, sizeof label, "%de.hsm2", n);
    QueueFile(path, label, R::kHardMesh, true, false, true);
    std::snprintf(path, sizeof path, "%s%df_hair.hsm2", dir, n);
    std::snprintf(label, sizeof label, "%df_hair.hsm2", n);
    if (GetFileSize(path) != 0) QueueFile(path, label, R::kHardMesh, true, false, true);
    std::snprintf(path, sizeof path, "%s%dg.pim", dir, n);
    std::snprintf(label, sizeof label, "%dg.pim", n);
    QueueFile(path, label, R::kTexture, true, false, true);
}

// Takes the first free record instead of one worked out from the slot, so records 0-5 line up with
// slots 10-15 when supporters are requested in that order from a reset. With all six in use
// nothing is queued.
void QueueCrowdPerson(int variant) {
    int i = 0;
    while (i < kCrowdPersonRecords && GetCrowdPersonRecord(i).topType != -1) ++i;
    if (i == kCrowdPersonRecords) return;
    CrowdPersonRecord& record = GetCrowdPersonRecord(i);
    record.topType = int(PresentationRandom::IntFastRand(8));
    record.jeans = int(PresentationRandom::IntFastRand(2));
    record.kitVariant = std::uint8_t(variant != 0 ? 2 : 0);
    char path[PeopleAssetRequest::kPathChars], label[PeopleAssetRequest::kLabelChars];
    // Tops 0-4 have a texture of their own in one of six numbered versions. Types 5-7 are kit
    // shirts, so no file is queued for them.
    if (record.topType <= 4) {
        static const char* const kTops[5] = {"TRACKSUIT_TOP_", "JACKET_", "FLEECE_", "CROWDPUFFER_", "SUB_TOP_"};
        std::snprintf(path, sizeof path, "%s%s%2.2d.pim", kCutsceneFolder, kTops[record.topType],
                      int(PresentationRandom::IntFastRand(6)));
        std::snprintf(label, sizeof label, "_CROWD_TOP_%2.2d.pim", i);
        QueueFile(path, label, PeopleAssetRequest::kTexture, true, false);
    }
    std::snprintf(label, sizeof label, "_CROWD_BOTTOM_%2.2d.pim", i);
    // The trousers are aliases of shared textures, not loads, which is why ReleaseCrowdClothes
    // removes an alias for the bottoms but a texture for the top.
    if (record.jeans != 0)
        TexManager::SetTextureAlias(PresentationRandom::IntFastRand(2) != 0 ? "JEANS_DARK.pim" : "JEANS_LIGHT.pim", label);
    else
        TexManager::SetTextureAlias("SUIT_TROUSERS.pim", label);
    GenericHeadInfo head;
    head.m_Race = Race(std::clamp(CrowdFigureRace(record.kitVariant != 0 ? 1 : 0, i), 0, int(RACE_COUNT) - 1));
    head.m_Tone = 1;
    int c = int(PresentationRandom::IntFastRand(3));
    // Hair colour is one of 0, 1 and 4, so a draw of 2 is moved to 4.
    if (c == 2) c = 4;
    head.m_HairColour = head.m_FacialHairColour = std::uint8_t(c);
    const int facial = int(PresentationRandom::IntFastRand(6));
    // The style is drawn first and then kept on a coin toss. As 0 is also one of the six styles,
    // facial hair shows in 5 of 12 cases.
    head.m_FacialHair = PresentationRandom::IntFastRand(2) == 0 ? facial : 0;
    // A negative count is raised to 0 before the cast, since -1 would otherwise become 4294967295
    // as the draw's limit. The face count below is treated the same way.
    head.m_HairStyle = std::uint8_t(PresentationRandom::IntFastRand(std::uint32_t(std::max(GetNumHairStyles(head.m_Race), 0))));
    head.m_Face = std::uint8_t(PresentationRandom::IntFastRand(std::uint32_t(std::max(GetNumFaces(head.m_Race), 0))));
    head.m_HeadShape = std::uint8_t(PresentationRandom::IntFastRand(4));
    QueueGenericCutsceneHead(head, i + kFirstSupporter, true, variant);
}

// The race of the paramedics by competition.
int ParamedicRace(int competition) {
    struct Band {
        int from, to, race;
    };
    static const Band kBands[] = {{38, 45, 1},  {51, 55, 1},  {60, 60, 2},   {102, 102, 2}, {143, 145, 4}, {64, 65, 5},
                                  {86, 86, 5},  {6, 6, 6},    {8, 8, 6},     {63, 63, 6},   {81, 81, 6},   {91, 92, 6},
                                  {59, 59, 7},  {79, 80, 7},  {104, 104, 7}, {111, 111, 7}, {58, 58, 8},   {61, 61, 8},
                                  {66, 66, 8},  {68, 70, 8},  {83, 85, 8},   {87, 90, 8},   {101, 101, 8}, {103, 103, 8}};
    for (const Band& b : kBands)
        if (competition >= b.from && competition <= b.to) return b.race;
    return 0;
}

// Apart from the race, the look comes from the team id and the head counts with no random draw, so
// a team keeps its physio. Id 14 gives hair style 2 (14 mod 4) and m = 2, hence hair colour 4 and
// no facial hair.
GenericHeadInfo PhysioHead(int team) {
    const int g = TeamSheet(team).m_TeamId;
    GenericHeadInfo head;
    head.m_Race = Race(CrowdMainRace(team));
    head.m_Tone = 1;
    head.m_HairStyle = std::uint8_t(PoolMod(g, 4));
    static const int kColour[3] = {0, 1, 4}, kFacial[3] = {5, 1, 0};
    const int m = PoolMod(g, 3);
    head.m_HairColour = head.m_FacialHairColour = std::uint8_t(kColour[m]);
    head.m_FacialHair = kFacial[m];
    head.m_Face = std::uint8_t(PoolMod(g, std::max(GetNumFaces(head.m_Race), 1)));
    head.m_HeadShape = std::uint8_t(PoolMod(g, std::max(GetNumHeadShapes(head.m_Race), 1)));
    return head;
}

// Adding the slot to the stadium and team ids gives the four paramedics consecutive sums, so their
// hair styles all differ. If the ids add up to 100, slot 6 gets 106: style 2, colour 1, facial
// hair 0; slot 7 gets 107: style 3, colour 4, facial hair 5.
GenericHeadInfo ParamedicHead(int slot) {
    const int s = Stadiums::m_PickedStadium.m_Id + gMatchData.m_HomeTeam.m_TeamId + gMatchData.m_AwayTeam.m_TeamId + slot;
    GenericHeadInfo head;
    head.m_Race = Race(ParamedicRace(gMatchAdmin.m_CompetitionId));
    head.m_Tone = 1;
    head.m_HairStyle = std::uint8_t(PoolMod(s, 4));
    int c = PoolMod(s, 3);
    if (c == 2) c = 4;
    head.m_HairColour = head.m_FacialHairColour = std::uint8_t(c);
    head.m_FacialHair = PoolMod(s, 2) == 1 ? 5 : 0;
    head.m_Face = std::uint8_t(PoolMod(s, std::max(GetNumFaces(head.m_Race), 1)));
    head.m_HeadShape = std::uint8_t(PoolMod(s, std::max(GetNumHeadShapes(head.m_Race), 1)));
    return head;
}

// A negative id means no texture has that name, so names that were never registered can be passed.
void PoolRemoveTexture(const char* name) {
    const int id = TexManager::GetTexId(name);
    if (id >= 0) TexManager::RemoveTex(id);
}

void PoolRemoveImage(const char* name) {
    if (BmpResourceType::m_pInstance != nullptr) BmpResourceType::m_pInstance->ReleaseByName(name);
}

// The prefix and team name the head's files, while personType is used only for the skin texture,
// which belongs to the person type and not to the team.
void ReleaseManagerHead(const char* prefix, int team, int personType) {
    char name[64];
    auto n = [&](const char* suffix) {
        std::snprintf(name, sizeof name, "%s", prefix);
        std::snprintf(name + std::strlen(name), sizeof name - std::strlen(name), suffix, team);
        return name;
    };
    SkeletonFileCache::Release(n("_SKEL_%d"));
    FcvFileCache::Release(n("_FCV_%d"));
    SoftSkinnedManager::RemoveMesh(n("_HEAD_%d"));
    SoftSkinnedManager::RemoveMesh(n("_HAIR_%d"));
    // RemoveMesh hands the hard mesh back to the caller, who must delete it; the soft meshes above
    // need no such step.
    delete HardSkinnedManager::RemoveMesh(n("_GLASSES_%d"));
    for (const char* suffix : {"_BALD_%d.bmp", "_FACE_%d.bmp", "_HAIR_%d.bmp", "_FACIAL_%d.bmp"}) PoolRemoveImage(n(suffix));
    char lower[16] = {};
    // Setting bit 0x20 turns ASCII capitals into small letters, so MANAGER gives
    // _manager_head_0.pim, the name ComposeManagerHeadTexture registers. It suits only prefixes
    // made of letters.
    for (int i = 0; prefix[i] != '\0' && i < 15; ++i) lower[i] = char(prefix[i] | 0x20);
    std::snprintf(name, sizeof name, "_%s_head_%d.pim", lower, team);
    PoolRemoveTexture(name);
    std::snprintf(name, sizeof name, "_cutscene_skin%d.pim", personType);
    PoolRemoveTexture(name);
}

// The skeleton, face curves and head mesh share the name Head_%d without clashing because each is
// kept by a different cache or manager.
void ReleaseGenericCutsceneHead(int p, int personType) {
    char name[64];
    std::snprintf(name, sizeof name, "Head_%d", p);
    SkeletonFileCache::Release(name);
    FcvFileCache::Release(name);
    SoftSkinnedManager::RemoveMesh(name);
    std::snprintf(name, sizeof name, "Hair_%d", p);
    SoftSkinnedManager::RemoveMesh(name);
    std::snprintf(name, sizeof name, "_generic%d.pim", p);
    PoolRemoveTexture(name);
    std::snprintf(name, sizeof name, "Hat_%d", p);
    PoolRemoveTexture(name);
    std::snprintf(name, sizeof name, "_cutscene_skin%d.pim", personType);
    PoolRemoveTexture(name);
    std::snprintf(name, sizeof name, "HairAlpha_%d", p);
    TexManager::RemoveTextureAlias(name);
}

void ReleaseCrowdClothes(int p, int personType) {
    for (int i = 0; i < kCrowdPersonRecords; ++i) {
        CrowdPersonRecord& record = GetCrowdPersonRecord(i);
        if (record.topType == -1) continue;
        char name[40];
        std::snprintf(name, sizeof name, "_CROWD_TOP_%2.2d.pim", i);
        PoolRemoveTexture(name);
        std::snprintf(name, sizeof name, "_CROWD_BOTTOM_%2.2d.pim", i);
        TexManager::RemoveTextureAlias(name);
        record = CrowdPersonRecord{};
        break;
    }
    ReleaseGenericCutsceneHead(p, personType);
}

// A wrap took the slot's files: its people (a supporter's second copy
// too, since both share what was freed) are undressed.
void OnSlotEvicted(int slot) {
    // If slot 12 is evicted, the models of types 12 and 18 are both undressed. Undressing leaves
    // the list itself unchanged, so it can be done inside this loop.
    for (CutscenePersonModel* model : People()) {
        const int type = model->m_PersonType;
        if (type == slot || (slot >= kFirstSupporter && slot < kFirstCopy && type == slot + 6)) UndressCutscenePerson(model);
    }
}

}  // namespace

CutscenePersonModel::CutscenePersonModel()
    : PlayerModel(CharacterModel::MakeBodySkeleton(),
                  [] {
                      // Accepts a file whose root is the ANIM_ENTITY node or one that holds it
                      // further down. Without a loaded file the base class gets a null node.
                      const XmlNode* root = s_pEntityFile != nullptr ? s_pEntityFile->RootNode() : nullptr;
                      if (root != nullptr && root->NodeName() != nullptr && std::strcmp(root->NodeName(), "ANIM_ENTITY") != 0)
                          root = root->SelectSingleNode("ANIM_ENTITY");
                      return root;
                  }(),
                  kEntityPath) {
    m_Kind = kOther;
    AttachCutsceneHands(this, false);
    m_Hidden = true;
    People().push_back(this);
}

CutscenePersonModel::~CutscenePersonModel() {
    // This must happen here and not in a base destructor: UndressCutscenePerson finds the pool
    // model by dynamic_cast, which fails once this part of the object is gone.
    if (m_PersonType != -1) UndressCutscenePerson(this);
    std::vector<CutscenePersonModel*>& people = People();
    people.erase(std::remove(people.begin(), people.end(), this), people.end());
}

int SubstitutePersonType(int team, int slot, bool secondVariant) {
    // Types follow the trophy presenter's 22: team 0 has 23-28 and team 1 has 29-34, provided slot
    // is 0-2. Team 1, slot 2, second variant gives 23 + 6 + 4 + 1 = 34.
    return 23 + 6 * team + 2 * slot + (secondVariant ? 1 : 0);
}

void LoadCutscenePeopleResources() {
    if (s_pEntityChunk == nullptr) s_pEntityChunk = ChunkFile::Load("cutsceneentity");
    // The meshes go to their managers as the file is read.
    Free(ChunkFile::Load("cutsceneentitymeshes"));
    MakeManagerClothesTextures(0);
    MakeManagerClothesTextures(1);
    // The trophy presenter's jacket.
    MakeManagerClothTexture("resources/entity/manager/SUIT_JACKET_03.lyr2", 2, true, false, true);
    // Both hat colours must be chosen before any supporter is requested, because
    // QueueGenericCutsceneHead reads them while it names the hat texture.
    ChooseTeamHatColour(0);
    ChooseTeamHatColour(1);
    if (s_pEntityFile == nullptr) {
        s_pEntityFile = new XmlFile;
        if (!s_pEntityFile->Load("resources/entity/cutscene.xml"))
            kvoPrintf("cutscene people: \"resources/entity/cutscene.cml\" cannot be read: the people are not drawn\n");
    }
    for (int slot = 0; slot < kSlots; ++slot) GetPersonSlotRecord(slot) = PersonSlotRecord{};
    for (int i = 0; i < kCrowdPersonRecords; ++i) GetCrowdPersonRecord(i) = CrowdPersonRecord{};
    std::fill(std::begin(s_Requested), std::end(s_Requested), false);
    s_LastSlot = -1;
    // The ring and the 51,200-byte scratch area.
    AllocatePeopleRing(kPeopleRingBytes);
    SetPersonSlotEvictedHandler(&OnSlotEvicted);
}

// The order matters: the models read the entity file as they are constructed, and prepare runs
// once the whole pool exists. A given prepare replaces the reset.
void CreateCutscenePeople(void (*prepare)()) {
    LoadCutscenePeopleResources();
    for (int i = 0; i < CutscenePersonModel::kPoolSize; ++i) {
        auto* model = new CutscenePersonModel;
        if (Scene* scene = Scene::Current()) scene->AddNode(model, 38);
    }
    // The cut-scenes prepare their people.
    if (prepare != nullptr) prepare();
    else ResetCutscenePeople();
    FreeCutsceneEntityFile();
}

void FreeCutsceneEntityFile() {
    delete s_pEntityFile;
    s_pEntityFile = nullptr;
}

void FreeCutscenePeopleResources() {
    // The handler is detached before the ring is freed, so OnSlotEvicted cannot be called while
    // the pool is being taken down.
    SetPersonSlotEvictedHandler(nullptr);
    FreePeopleRing();
    Free(s_pEntityChunk);
    s_pEntityChunk = nullptr;
    FreeCutsceneEntityFile();
    // The pool's models go with the match (each leaves the list as it goes).
    const std::vector<CutscenePersonModel*> people = People();
    // Loops over a copy because each destructor erases its model from People(), which would
    // invalidate an iterator into the live list.
    for (CutscenePersonModel* model : people) {
        if (Scene* scene = Scene::Current()) scene->RemoveNode(model);
        model->ReleaseSkeleton();
        delete model;
    }
    People().clear();
    ResetPeopleAssetQueue();
    std::fill(std::begin(s_Requested), std::end(s_Requested), false);
    for (int i = 0; i < kCrowdPersonRecords; ++i) GetCrowdPersonRecord(i) = CrowdPersonRecord{};
    s_LastSlot = -1;
}

void ResetCutscenePeople() {
    // Undressing comes before the queue reset, which rewinds the memory behind the files the
    // dressed models use.
    for (CutscenePersonModel* model : People())
        if (model->m_PersonType != -1) UndressCutscenePerson(model);
    // Ring, scratch and slot records rewound; requests deleted.
    ResetPeopleAssetQueue();
    std::fill(std::begin(s_Requested), std::end(s_Requested), false);
    for (int i = 0; i < kCrowdPersonRecords; ++i) GetCrowdPersonRecord(i) = CrowdPersonRecord{};
    s_LastSlot = -1;
}

void RequestCutscenePerson(int slot, int variant) {
    if (slot < 0 || slot >= kSlots) return;
    // Only supporters, slots 10-21, keep a variant; for the other slots it is forced to 0, which
    // is then the value IsCutscenePersonReady compares with.
    if (slot < kFirstSupporter || slot >= kTrophyPresenter) variant = 0;
    // A supporter's copy shares the files of its original, so 18 becomes 12 here, ahead of the
    // check for an earlier request.
    if (slot >= kFirstCopy && slot < kTrophyPresenter) slot -= 6;
    if (s_Requested[slot]) return;
    const PeopleMemory& ring = GetPeopleRing();
    // The previous slot's files end where this slot's begin, so its end is known only now. The new
    // record is given the ring's end until the next request closes it in turn.
    if (s_LastSlot >= 0) GetPersonSlotRecord(s_LastSlot).end = ring.cursor;
    GetPersonSlotRecord(slot) = PersonSlotRecord{ring.cursor, ring.end, std::uint8_t(variant)};
    s_LastSlot = slot;
    switch (slot) {
        case 0:
        case 1: QueueManagerHead(TeamManagerLook(slot), "MANAGER", slot); break;
        case 2:
        case 3: {
            const int g = TeamSheet(slot - 2).m_TeamId;
            // The assistant has no look in the team sheet, so one is derived from the team id. Id
            // 57 gives head 7 (file 08), bald (57 mod 3 is 0), a moustache (57 mod 2 is 1) and
            // glasses, which assistants always have.
            QueueManagerHead(ManagerLook{PoolMod(g, 25), PoolMod(g, 3), PoolMod(g, 2), 1, 0, 0}, "ASSISTANT", slot - 2);
            break;
        }
        case 4:
        case 5: QueueGenericCutsceneHead(PhysioHead(slot - 4), slot, false, 0); break;
        case 6:
        case 7:
        case 8:
        case 9: QueueGenericCutsceneHead(ParamedicHead(slot), slot, false, 0); break;
        case kTrophyPresenter:
            // Replay memory is given up before the presenter's files are queued; with no callback
            // set this step is skipped.
            if (s_ReleaseReplayMemory != nullptr) s_ReleaseReplayMemory();
            QueueUniqueCutsceneHead(kPresenterHead);
            break;
        default: QueueCrowdPerson(variant); break;
    }
    s_Requested[slot] = true;
}

bool IsCutscenePersonReady(int slot, int variant) {
    if (slot < 0 || slot >= kSlots) return false;
    const PersonSlotRecord& record = GetPersonSlotRecord(slot);
    const PeopleMemory& ring = GetPeopleRing();
    // A slot fails when it has no start or when its start lies below the ring's wrapCursor.
    // Variant 255 accepts whichever variant was requested.
    return record.start != nullptr && record.start >= ring.wrapCursor && (variant == 255 || variant == record.variant);
}

// People already built elsewhere come first, and they are the only source for substitutes, types
// 23 and up. For other types a model already dressed as that type is returned again before a free
// one is used.
PlayerModel* GetCutscenePerson(int personType, bool take) {
    if (PlayerModel* built = FindBuiltPerson(personType, take)) return built;
    if (personType >= kFirstSubstitute || personType < 0) return nullptr;
    for (CutscenePersonModel* model : People())
        if (model->m_PersonType == personType) return model;
    for (CutscenePersonModel* model : People())
        if (model->m_PersonType == -1) {
            model->m_PersonType = personType;
            return PlayerModel::DressAsPersonType(model, personType) ? model : nullptr;
        }
    return nullptr;
}

void UndressCutscenePerson(PlayerModel* model) {
    auto* person = dynamic_cast<CutscenePersonModel*>(model);
    if (person == nullptr) return;
    if (ModelLod* level = model->Level(0)) RemovePlayerModelPart(level, ModelPart::kHead);
    // The skin goes back to the shared texture first, because the release calls below remove the
    // person's own _cutscene_skin texture.
    model->OverrideTexture("*|W_M_SKIN", TexManager::GetPotentiallyNullNamedTexture("W_M_SKIN.pim"), true);
    int type = person->m_PersonType;
    const int own = type;
    // Files are released under the original's number but the skin under the person's own: type 18
    // frees the files of 12 and the texture _cutscene_skin18.pim.
    if (type >= kFirstCopy && type < kTrophyPresenter) type -= 6;
    if (type == 0 || type == 1) ReleaseManagerHead("MANAGER", type, own);
    else if (type == 2 || type == 3) ReleaseManagerHead("ASSISTANT", type - 2, own);
    else if (type >= kFirstSupporter && type < kFirstCopy) ReleaseCrowdClothes(type, own);
    else if (type >= 4 && type <= 9) ReleaseGenericCutsceneHead(type, own);
    person->m_PersonType = -1;
    person->m_Hidden = true;
    for (ModelLod* level : person->m_Levels) level->ReleaseMeshes();
}

int CutscenePersonCount() { return static_cast<int>(People().size()); }
CutscenePersonModel* CutscenePersonAt(int i) {
    return i >= 0 && i < CutscenePersonCount() ? People()[std::size_t(i)] : nullptr;
}

void SetCrowdRaceSource(const CrowdRaceSource& source) { s_RaceSource = source; }

int CrowdFigureRace(int side, int index) {
    return s_RaceSource.figureRace != nullptr ? s_RaceSource.figureRace(side, index) : 0;
}

// Finds the race with the largest share of the side's crowd. Ties go to the lower number because
// only a strictly larger share replaces the best: shares 10, 40, 40 give 1. No source or no shares
// give 0.
int CrowdMainRace(int side) {
    if (s_RaceSource.ethnicMix == nullptr) return 0;
    std::uint8_t shares[9] = {};
    s_RaceSource.ethnicMix(side, shares);
    int best = 0;
    for (int r = 1; r < 9; ++r)
        if (shares[r] > shares[best]) best = r;
    return shares[best] == 0 ? 0 : best;
}

void SetReplayMemoryRelease(void (*release)()) { s_ReleaseReplayMemory = release; }
