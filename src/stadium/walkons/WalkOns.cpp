/*
 * Places the people beside the pitch (managers, assistants, physios, substitutes and plain
 * figures) and draws them at a detail level that depends on distance. LoadWalkOns turns a file
 * into entries, loads their models, makes one person for each pair of locator points, dresses the
 * staff for their team and joins the scene. Cull then picks each person's level, tests its volume
 * and queues the visible ones. Entries and people are linked by index, and render instances point
 * into the people, so neither array may be reordered or moved after loading. Locators and most
 * textures must already be registered when loading starts.
 */
#include "stadium/walkons/WalkOns.h"

#include "foundation/References.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "gamedata/MatchData.h"
#include "gamedata/MatchManager.h"
#include "people/appearance/GenericHead.h"
#include "people/appearance/Heads.h"
#include "platform/kernel/Kernel.h"
#include "render/Camera.h"
#include "render/PresentationRandom.h"
#include "render/images/TexManager.h"
#include "render/images/Texture.h"
#include "render/mesh/MeshDescription.h"
#include "render/scene/RenderGraph.h"
#include "render/scene/Scene.h"
#include "render/scene/Volume.h"
#include "stadium/scene/SceneReferences.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

// Set by Create after loading has finished, and cleared by the destructor if it still points at
// the object being destroyed.
WalkOns* gWalkOns = nullptr;

namespace {

constexpr std::size_t kNameLimit = 63;
constexpr char kModelFolder[] = "resources/global/walkons/";

// Looks at direct children and returns the first match; nodes without a name are passed over. The
// element must not be null.
const XmlNode* ChildNamed(const XmlNode* e, const char* name) {
    for (const XmlNode* c = e->FirstChild(); c != nullptr; c = c->NextSibling())
        if (c->NodeName() != nullptr && std::strcmp(c->NodeName(), name) == 0) return c;
    return nullptr;
}

// An attribute's text, empty when absent or too long.
std::string Attribute(const XmlNode* e, const char* name) {
    // A null element is accepted, so a caller can pass on the result of a failed ChildNamed and
    // test the text alone.
    const XmlNode* a = e ? e->GetAttribute(name) : nullptr;
    const char* v = a ? a->AttributeValue() : nullptr;
    if (v == nullptr || std::strlen(v) > kNameLimit) return {};
    return v;
}

float FloatAttribute(const XmlNode* e, const char* name) {
    const XmlNode* a = e->GetAttribute(name);
    if (a == nullptr) return 0.0f;
    const float f = a->AttributeFloatValue();
    // An absent or non-finite number becomes 0, which WalkOnDetailLevel takes as a threshold that
    // is not set.
    return std::isfinite(f) ? f : 0.0f;
}

int KindOfType(const std::string& type) {
    // The position in this table plus one is stored as the entry's kind, so the order must agree
    // with the kinds of WalkOnFileEntry. 0 is left for plain people, and an unknown type gives -1.
    static const char* const kTypes[] = {"manager", "assistant", "physio", "sub"};
    for (int k = 0; k < 4; ++k)
        if (strcasecmp(type.c_str(), kTypes[k]) == 0) return k + 1;
    return -1;
}

// Loads model N from its folder, its objects registered under prefix + index
// (or under their labels without a prefix).
bool LoadModel(const char* folderName, const char* prefix) {
    // Labels from the file have at most 63 characters, so the longest path is 25 + 63 + 1 = 89
    // characters and fits.
    char path[128];
    std::snprintf(path, sizeof path, "%s%s/", kModelFolder, folderName);
    const bool ok = LoadMeshDescriptionFile("Resource.xml", path, "InGame", false, prefix);
    if (!ok) kvoPrintf("walkons: the model %sResource.xml did not load\n", path);
    return ok;
}

MeshGroup* FindModel(const char* name) { return static_cast<MeshGroup*>(References::FindReference(name, kMeshObjectMesh)); }

MeshGroup* LoadPrefixed(const char* folderName, const char* prefix) {
    // The object with index 0 stands for the whole model: prefix "SUBA_1" is looked up as
    // "SUBA_10". If it is registered already nothing is loaded, so entries can share a model;
    // after a failed load the second lookup gives null.
    if (FindModel((std::string(prefix) + "0").c_str()) == nullptr) LoadModel(folderName, prefix);
    return FindModel((std::string(prefix) + "0").c_str());
}

MeshGroup* LoadByLabel(const char* label) {
    // Here the label serves as the folder name as well, and the model's objects keep their own
    // labels, so the second lookup works only if the folder holds an object of that label.
    if (MeshGroup* m = FindModel(label)) return m;
    LoadModel(label, nullptr);
    return FindModel(label);
}

struct SlotRow {
    const char* slot;
    const char* texture[2];  // team 0, any other team
};

const char* ManagerModel(int outfit, int side) {
    static const char* const kModels[6][2] = {{"MANGER_SUIT_A", "MANGER_SUIT_B"},
                                              {"MANAGER_LSHIRT_A", "MANAGER_LSHIRT_B"},
                                              {"MANAGER_SSHIRT_A", "MANAGER_SSHIRT_B"},
                                              {"MANAGER_POLO_A", "MANAGER_POLO_B"},
                                              {"MANAGER_TRACKSUIT_A", "MANAGER_TRACKSUIT_B"},
                                              {"MANAGER_PUFFER_A", "MANAGER_PUFFER_B"}};
    // Outfits 0 to 4 pick their own row and anything else, such as -1 or 7, the last one. The side
    // is not checked and must be 0 or 1. The name chosen is used as folder and as prefix, so it
    // has to match the resources letter for letter.
    return kModels[outfit >= 0 && outfit < 5 ? outfit : 5][side];
}

// Indexed by the race number, so the order must follow that enumeration.
const char* const kRaceFaces[RACE_COUNT] = {"SUB_FACE_WHITE",    "SUB_FACE_MED",      "SUB_FACE_BLACK",
                                            "SUB_FACE_DBLACK",   "SUB_FACE_MIDEAST",  "SUB_FACE_ORIENTAL",
                                            "SUB_FACE_JAPANESE", "SUB_FACE_ASIAN",    "SUB_FACE_SAMERICAN"};

// The pictures of the walk-on people's own folder that nothing else in the
// match registers: the substitutes' faces and their bench top.
void RegisterOwnPictures() {
    static const char* const kOwn[] = {"SUB_FACE_WHITE.pim",    "SUB_FACE_MED.pim",     "SUB_FACE_BLACK.pim",
                                       "SUB_FACE_DBLACK.pim",   "SUB_FACE_MIDEAST.pim", "SUB_FACE_ORIENTAL.pim",
                                       "SUB_FACE_JAPANESE.pim", "SUB_FACE_ASIAN.pim",   "SUB_FACE_SAMERICAN.pim",
                                       "SUB_TOP.pim"};
    for (const char* name : kOwn) {
        // A picture that is already registered is kept, so loading the walk-ons again does not
        // load it twice.
        if (TexManager::GetTexId(name) >= 0) continue;
        char file[128];
        std::snprintf(file, sizeof file, "%stextures/%s", kModelFolder, name);
        // Registered under the bare file name, because that is what Dress looks up.
        const int id = TexManager::LoadNamedTexture(file, name, Texture::kStreamed, Texture::kStreamed);
        const Texture* t = id >= 0 ? TexManager::GetTexture(id) : nullptr;
        if (t == nullptr || !t->HasPicture()) kvoPrintf("walkons: the picture %s did not load\n", file);
    }
}

// A texture for a slot: a missing one skips the row.
void Dress(WalkOnPerson& person, const char* slot, const char* texture) {
    // This is a lookup and loads nothing, so a texture has to be registered before the person is
    // dressed.
    Texture* t = texture ? TexManager::GetPotentiallyNullNamedTexture(texture) : nullptr;
    if (t == nullptr) {
        kvoPrintf("walkons: no texture %s for %s; the slot keeps its own\n", texture ? texture : "", slot);
        return;
    }
    person.SetTexture(slot, t);
}

// The race of the next bench player of the side whose substitutes these are.
int SubstituteRace(int team, std::uint8_t& counter) {
    // The squad is taken from the other side: team 0 reads team manager 1. A squad without a
    // bench, a slot out of range, an empty slot or an unknown race all end in race 0, so a
    // substitute still gets a face.
    const TeamManager& squad = gMatchManager.GetTeamManager(team == 0 ? 1 : 0);
    const int slot = WalkOnBenchSlot(squad.GetMatchSquadSize(), counter);
    if (slot < 0 || slot >= TeamManager::kSquadSize) return 0;
    const StaticPlayerData* player = squad.GetSquadEntry(slot).m_pData;
    if (player == nullptr) return 0;
    GenericHeadInfo head;
    FillGenericHeadInfo(*player, head);
    const int race = int(head.m_Race);
    return race >= 0 && race < RACE_COUNT ? race : 0;
}

}  // namespace

// ------------------------------------------------------------ the file

std::vector<WalkOnFileEntry> ReadWalkOnEntries(const XmlNode* root) {
    std::vector<WalkOnFileEntry> out;
    if (root == nullptr) return out;
    int index = 0;
    // The index also counts the entries that are skipped, so the messages give the position in the
    // file and not in the result.
    for (const XmlNode* e = root->FirstChild(); e != nullptr; e = e->NextSibling(), ++index) {
        WalkOnFileEntry fileEntry;
        const XmlNode* locator = ChildNamed(e, "LOCATOR");
        const XmlNode* lod = ChildNamed(e, "LOD_DIST");
        fileEntry.locator = Attribute(locator, "label");
        if (fileEntry.locator.empty() || lod == nullptr) {
            kvoPrintf("walkons: entry %d has no %s; skipped\n", index, fileEntry.locator.empty() ? "LOCATOR" : "LOD_DIST");
            continue;
        }
        // A special entry brings no meshes of its own: its models follow from kind and team, and
        // mesh elements beside it are not read.
        if (const XmlNode* special = ChildNamed(e, "SPECIAL")) {
            const int kind = KindOfType(Attribute(special, "type"));
            if (kind < 0) {
                kvoPrintf("walkons: entry %d is of no known type; skipped\n", index);
                continue;
            }
            fileEntry.kind = kind;
            const XmlNode* team = special->GetAttribute("team");
            // Any number other than 0 becomes team 1, so the value can index two-column tables;
            // without the attribute the team is 0.
            fileEntry.team = team ? (team->AttributeIntValue() != 0 ? 1 : 0) : 0;
        } else {
            // High meshes add up, one of them being picked for each person later, while a repeated
            // low mesh replaces the one before.
            for (const XmlNode* c = e->FirstChild(); c != nullptr; c = c->NextSibling()) {
                if (c->NodeName() == nullptr) continue;
                if (std::strcmp(c->NodeName(), "HIGH_MESH") == 0) {
                    const std::string label = Attribute(c, "label");
                    if (!label.empty()) fileEntry.highMeshes.push_back(label);
                } else if (std::strcmp(c->NodeName(), "LOW_MESH") == 0) {
                    fileEntry.lowMesh = Attribute(c, "label");
                }
            }
        }
        fileEntry.none = FloatAttribute(lod, "none");
        fileEntry.low = FloatAttribute(lod, "low");
        fileEntry.high = FloatAttribute(lod, "high");
        out.push_back(std::move(fileEntry));
    }
    return out;
}

int WalkOnBenchSlot(int squadSize, std::uint8_t& counter) {
    // The first 11 slots are the starting team. A squad of 18 has a bench of 7, so counters 0 to 6
    // give slots 11 to 17, and 7 goes back to 0 and slot 11. The wrap is written to the caller's
    // counter, which the caller advances after use. Without a bench the answer is -1 and the
    // counter is left alone.
    const int bench = squadSize - 11;
    if (bench <= 0) return -1;
    if (counter >= bench) counter = 0;
    return 11 + counter;
}

const char* WalkOnFaceOfRace(int race) { return kRaceFaces[race >= 0 && race < RACE_COUNT ? race : 0]; }

// Levels are 0 not drawn, 1 low and 2 high. The first set threshold that d - f reaches wins, so
// none should be the largest and high the smallest. With none 6000, low 3000, high 1000 and f 500,
// d = 7000 gives 0, 4000 gives 1 and 2000 gives 2. If no threshold is reached, plain d decides:
// 1200 still gives 2, but 900 is nearer than high and gives 0.
int WalkOnDetailLevel(float none, float low, float high, float d, float f) {
    const float e = d - f;
    const float distances[3] = {none, low, high};
    for (int level = 0; level < 3; ++level)
        if (distances[level] != 0.0f && distances[level] <= e) return level;
    return d < high ? 0 : 2;
}

// ------------------------------------------------------------ WalkOnPerson

WalkOnPerson::~WalkOnPerson() {
    // The person owns its instances but not the render nodes they refer to, which belong to the
    // shared models.
    for (RenderInstance* i : m_High.m_Instances) delete i;
    for (RenderInstance* i : m_Low.m_Instances) delete i;
}

void WalkOnPerson::Render() {
    auto* order = static_cast<RenderOrderNode*>(m_pOrderNode);
    if (order == nullptr) return;
    // Levels 0 and -1 (not chosen yet) queue nothing. A level whose model was missing has an empty
    // list and draws nothing either.
    const RenderInstanceList* list = m_DetailLevel == 2 ? &m_High : m_DetailLevel == 1 ? &m_Low : nullptr;
    if (list != nullptr)
        for (RenderInstance* i : list->m_Instances) order->Queue(i);
}

void WalkOnPerson::RefreshRenderInstances() {
    ::RefreshRenderInstances(m_High);
    ::RefreshRenderInstances(m_Low);
}

void WalkOnPerson::Setup(const Vec4& position, const Vec4& facing, int entry, const LightSet* lights, void* orderNode,
                         MeshGroup* high, MeshGroup* low) {
    // No real level is -1, so the first ChooseLevel sees a change and fills in the current world
    // and volume.
    m_DetailLevel = -1;
    m_pOrderNode = orderNode;
    // The placement: side = up x facing, up = facing x side, forward = facing.
    Vec4 f{facing.x, facing.y, facing.z, 0.0f};
    float fl = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
    // Written as a negated comparison so that a NaN length also takes the fallback, which is to
    // face along +z.
    if (!(fl > 1e-6f)) f = {0.0f, 0.0f, 1.0f, 0.0f}, fl = 1.0f;
    f = {f.x / fl, f.y / fl, f.z / fl, 0.0f};
    Vec4 side{f.z, 0.0f, -f.x, 0.0f};  // (0, 1, 0) x f
    float sl = std::sqrt(side.x * side.x + side.z * side.z);
    // Facing straight up or down leaves no sideways part, so +x is used. It is still at right
    // angles to the facing, which keeps the rows perpendicular.
    if (!(sl > 1e-6f)) side = {1.0f, 0.0f, 0.0f, 0.0f}, sl = 1.0f;
    side = {side.x / sl, 0.0f, side.z / sl, 0.0f};
    // Both factors are unit vectors at right angles, so this needs no normalising. Facing (1, 0,
    // 0) gives side (0, 0, -1) and up (0, 1, 0).
    const Vec4 up{f.y * side.z - f.z * side.y, f.z * side.x - f.x * side.z, f.x * side.y - f.y * side.x, 0.0f};
    // Points are row vectors here: the axes fill the first three rows and the position the fourth.
    const Vec4 rows[4] = {side, up, f, {position.x, position.y, position.z, 1.0f}};
    for (int r = 0; r < 4; ++r) {
        m_Placement.m[r][0] = rows[r].x;
        m_Placement.m[r][1] = rows[r].y;
        m_Placement.m[r][2] = rows[r].z;
        m_Placement.m[r][3] = rows[r].w;
    }
    // Adds to the list without emptying it, so Setup is to be called once for a person. The first
    // child that is not null supplies volume, scale and render nodes; without a model the person
    // keeps no instances at that level.
    auto build = [&](MeshGroup* model, Matrix44& world, const Volume*& volume, RenderInstanceList& list) {
        if (model == nullptr) return;
        Mesh* sub = nullptr;
        for (Mesh* child : model->m_Children)
            if (child != nullptr) {
                sub = child;
                break;
            }
        if (sub == nullptr) return;
        volume = sub->m_Volumes.empty() ? nullptr : sub->m_Volumes[0];
        const float inv[4] = {sub->m_InverseScale.x, sub->m_InverseScale.y, sub->m_InverseScale.z, sub->m_InverseScale.w};
        world = m_Placement;
        for (int r = 0; r < 3; ++r) {
            // The mesh stores the inverse of its scale, so the axes are multiplied back: an
            // inverse of 0.5 doubles the row. A zero counts as no scaling, which avoids dividing
            // by zero.
            const float s = inv[r] != 0.0f ? 1.0f / inv[r] : 1.0f;
            for (int c = 0; c < 4; ++c) world.m[r][c] *= s;
        }
        world.m[3][3] = inv[3] != 0.0f ? 1.0f / inv[3] : 1.0f;
        if (auto* rigid = dynamic_cast<RigidMesh*>(sub))
            for (RenderNode* node : rigid->m_Nodes)
                AddRenderInstance(list, new RenderInstance(this, orderNode, node, &m_Lighting.context));
        ::RefreshRenderInstances(list);
    };
    build(high, m_HighWorld, m_pHighVolume, m_High);
    build(low, m_LowWorld, m_pLowVolume, m_Low);
    m_Entry = entry;
    // The instances were given the address of this context, so what is set now, and the world
    // matrix ChooseLevel sets later, reaches them all. It also means a person must not change
    // address after Setup.
    m_Lighting.context.m_pLightSet = lights;
    // The rotation is the placement without the mesh's scale, unlike the two world matrices.
    m_Lighting.context.m_pRotation = &m_Placement;
}

int WalkOnPerson::SetTexture(const char* slot, Texture* texture) {
    int set = 0;
    // Only the high model is dressed, so Setup must have run first. The texture goes onto the
    // render node, which everyone using the same model shares, so the last person dressed decides
    // for all of them. Several nodes may carry the slot's name, and the result counts them.
    for (RenderInstance* i : m_High.m_Instances) {
        RenderNode* node = i->m_pNode;
        if (node == nullptr || node->m_pSubMesh == nullptr || slot == nullptr) continue;
        if (strcasecmp(node->m_pSubMesh->m_TextureName, slot) != 0) continue;
        node->m_pTexture = texture;
        ++set;
    }
    return set;
}

// ------------------------------------------------------------ WalkOns

WalkOns::WalkOns() { m_Flags = kFlagFirst; }

WalkOns::~WalkOns() {
    // Leaves the scene before the people are freed, so that the scene is not left with a pointer
    // to a dead node.
    if (Scene* scene = Scene::Current()) scene->RemoveNode(this);
    m_People.reset();  // delete[]: the people in reverse order
    if (gWalkOns == this) gWalkOns = nullptr;
}

WalkOns* WalkOns::Create(const char* file) {
    auto* w = new WalkOns;
    // If the file does not load, the object is still returned, but it has no people and has not
    // joined the scene.
    w->LoadWalkOns(file);
    gWalkOns = w;
    return w;
}

void WalkOns::LoadWalkOns(const char* file) {
    m_People.reset();
    m_Entries.clear();
    m_PersonCount = m_EntryCount = m_StaffHidden = 0;
    m_PickState = PresentationRandom::GetState();
    XmlFile xml;
    if (!xml.Load(file) || xml.RootNode() == nullptr) {
        kvoPrintf("walkons: %s did not load; no people by the pitch\n", file);
        return;
    }
    const std::vector<WalkOnFileEntry> fileEntries = ReadWalkOnEntries(xml.RootNode());
    m_EntryCount = int(fileEntries.size());
    m_Entries.resize(fileEntries.size());
    // Runs parallel to the entries. An entry without a locator keeps its place with null and no
    // people, so that the index stored in each person stays valid.
    std::vector<const Locator*> locators(fileEntries.size(), nullptr);
    std::vector<int> placements(fileEntries.size(), 0);
    // Filled while the models are loaded and used when the managers are dressed, because the shoes
    // depend on the outfit.
    const char* shoes[2] = {"SMART_SHOES.pim", "SMART_SHOES.pim"};
    for (std::size_t r = 0; r < fileEntries.size(); ++r) {
        const WalkOnFileEntry& s = fileEntries[r];
        Entry& e = m_Entries[r];
        const auto* locator = static_cast<const Locator*>(References::FindReference(s.locator.c_str(), kMeshObjectLocator));
        if (locator == nullptr) {
            kvoPrintf("walkons: no locator %s; its people are not placed\n", s.locator.c_str());
            continue;
        }
        locators[r] = locator;
        // Points come in pairs, position then facing; an odd one at the end is dropped, so 5
        // points place 2 people.
        placements[r] = int(locator->m_Points.size() / 2);
        m_PersonCount += placements[r];
        e.kind = s.kind;
        e.team = s.team;
        const int t = s.team != 0 ? 1 : 0;
        if (s.kind >= WalkOnFileEntry::kManager && s.kind <= WalkOnFileEntry::kPhysio) {
            const char* model = nullptr;
            if (s.kind == WalkOnFileEntry::kManager) {
                const int outfit = (t == 0 ? gMatchData.m_HomeTeam : gMatchData.m_AwayTeam).m_ManagerAppearance[4];
                model = ManagerModel(outfit, t);
                shoes[t] = outfit == 4 ? "BOOT_BLACK.pim" : "SMART_SHOES.pim";
            } else {
                model = s.kind == WalkOnFileEntry::kAssistant ? (t == 0 ? "ASSISTANT_A" : "ASSISTANT_B")
                                                              : (t == 0 ? "PHYSIO_A" : "PHYSIO_B");
            }
            if (MeshGroup* m = LoadPrefixed(model, model)) e.highModels.push_back(m);
        } else if (s.kind == WalkOnFileEntry::kSubstitute) {
            // Both teams load the same three folders, but under different prefixes. That gives
            // each team its own render nodes and lets the two wear different textures.
            for (int i = 1; i <= 3; ++i) {
                char folder[16], prefix[16];
                std::snprintf(folder, sizeof folder, "SUB_%i", i);
                std::snprintf(prefix, sizeof prefix, "SUB%s_%i", t == 0 ? "A" : "B", i);
                if (MeshGroup* m = LoadPrefixed(folder, prefix)) e.highModels.push_back(m);
            }
        } else {
            for (const std::string& label : s.highMeshes)
                if (MeshGroup* m = LoadByLabel(label.c_str())) e.highModels.push_back(m);
            if (!s.lowMesh.empty()) e.lowModel = LoadByLabel(s.lowMesh.c_str());
        }
        e.modelCount = int(e.highModels.size());
        e.none = s.none;
        e.low = s.low;
        e.high = s.high;
    }
    // Has to come before the dressing below.
    RegisterOwnPictures();
    const auto* lights = static_cast<const LightSet*>(References::ResolveReference("DefaultLightSet", 3));
    void* order = References::ResolveReference("EntityNode", kOrderNodeReferenceType);
    // Allocated in one piece and not resized, since the instances keep addresses inside the
    // people.
    m_People.reset(m_PersonCount > 0 ? new WalkOnPerson[std::size_t(m_PersonCount)] : nullptr);
    std::uint8_t subCounter[2] = {0, 0};
    // Runs on across the entries. Both loops leave out the entries without a locator, so it ends
    // exactly at m_PersonCount.
    std::size_t next = 0;
    for (std::size_t r = 0; r < fileEntries.size(); ++r) {
        if (locators[r] == nullptr) continue;
        const Entry& e = m_Entries[r];
        const int t = e.team != 0 ? 1 : 0;
        for (int p = 0; p < placements[r]; ++p) {
            WalkOnPerson& person = m_People[next++];
            // Setup comes before the dressing because SetTexture searches the instances it makes.
            // The high model is drawn anew for each person, so people of one entry can look
            // different.
            person.Setup(locators[r]->m_Points[std::size_t(2 * p)], locators[r]->m_Points[std::size_t(2 * p + 1)], int(r),
                         lights, order, PickHighModel(int(r)), GetLowModel(int(r)));
            switch (e.kind) {
            case WalkOnFileEntry::kManager: {
                // The face already depends on the team and fills both columns, so indexing the
                // rows by team gives the right one either way.
                const char* face = t == 0 ? "RED_MANAGER_FACE_HOME.pim" : "RED_MANAGER_FACE_AWAY.pim";
                const SlotRow rows[] = {{"+MANAGER_TOP", {"_manager_top0.pim", "_manager_top1.pim"}},
                                        {"+MANAGER_BOTTOM", {"_manager_bottom0.pim", "_manager_bottom1.pim"}},
                                        {"+MANAGERSHOES", {shoes[0], shoes[1]}},
                                        {"+MANAGERFACE", {face, face}},
                                        {"+MANAGER_SKIN", {face, face}}};
                for (const SlotRow& row : rows) Dress(person, row.slot, row.texture[t]);
                break;
            }
            case WalkOnFileEntry::kAssistant:
            case WalkOnFileEntry::kPhysio: {
                const bool a = e.kind == WalkOnFileEntry::kAssistant;
                const char* face = t == 0 ? "RED_ASSISTANT_FACE_HOME.pim" : "RED_ASSISTANT_FACE_AWAY.pim";
                const SlotRow rows[] = {{a ? "+ASSISTANT_TOP" : "+PHYSIO_TOP", {"TRACKSUIT_TOP0.pim", "TRACKSUIT_TOP1.pim"}},
                                        {a ? "+ASSISTANT_BOTTOM" : "+PHYSIO_BOTTOM",
                                         {"TRACKSUIT_BOTTOMS0.pim", "TRACKSUIT_BOTTOMS1.pim"}},
                                        {a ? "+ASSISTANTSHOES" : "+PHYSIOSHOES", {"BOOT_BLACK.pim", "BOOT_BLACK.pim"}},
                                        {a ? "+ASSISTANTFACE" : "+PHYSIOFACE", {face, face}},
                                        {a ? "+ASSISTANT_SKIN" : "+PHYSIO_SKIN", {face, face}}};
                for (const SlotRow& row : rows) Dress(person, row.slot, row.texture[t]);
                break;
            }
            case WalkOnFileEntry::kSubstitute: {
                // The columns reversed: the home side's substitutes wear the
                // away kit's textures and faces from the away bench.
                const char* face = WalkOnFaceOfRace(SubstituteRace(t, subCounter[t]));
                // The rows below point into this buffer, so it must live until they have been
                // used. The longest name, "SUB_FACE_SAMERICAN.pim", has 22 characters.
                char faceName[32];
                std::snprintf(faceName, sizeof faceName, "%s.pim", face);
                const SlotRow rows[] = {{"+SUB_TOP", {"SUB_TOP.pim", "SUB_TOP.pim"}},
                                        {"+SUB_SHORTS", {"_kit2_shirt.pim", "_kit0_shirt.pim"}},
                                        {"+SUBSHOES", {"BOOT_BLACK.pim", "BOOT_BLACK.pim"}},
                                        {"+SUBFACE", {faceName, faceName}},
                                        {"+SUB_SKIN", {faceName, faceName}},
                                        {"+SUB_SOCKS", {"_kit2_socks.pim", "_kit0_socks.pim"}}};
                for (const SlotRow& row : rows) Dress(person, row.slot, row.texture[t]);
                // Moves on to the next bench player, even if no player was found. With a bench of
                // 5, the sixth substitute of a side gets the first one's face again.
                ++subCounter[t];
                break;
            }
            default: break;
            }
        }
    }
    // Joins the scene last, when the people are complete.
    if (Scene* scene = Scene::Current()) scene->AddNode(this, 13);
    kvoPrintf("walkons: %d people of %d entries\n", m_PersonCount, m_EntryCount);
}

void WalkOns::StaffInCutscene() {
    // The flag makes repeated calls harmless. Plain people, of kind 0, stay in view; the hidden
    // ones disappear at the next Cull, where ChooseLevel gives them level 0.
    if (m_StaffHidden != 0) return;
    for (WalkOnPerson& p : *this)
        if (m_Entries[std::size_t(p.m_Entry)].kind != 0) p.m_Hidden = 1;
    m_StaffHidden = 1;
}

void WalkOns::CutsceneEnded() {
    if (m_StaffHidden == 0) return;
    for (WalkOnPerson& p : *this)
        if (m_Entries[std::size_t(p.m_Entry)].kind != 0) p.m_Hidden = 0;
    m_StaffHidden = 0;
}

MeshGroup* WalkOns::PickHighModel(int entry) {
    const Entry& e = m_Entries[std::size_t(entry)];
    // Without models no number is drawn, so the choices of the other entries do not depend on this
    // one.
    if (e.highModels.empty()) return nullptr;
    // Drawn on a state of the walk-ons' own, taken from the presentation's
    // generator when the people are made: neither the match's numbers nor
    // the presentation's (the crowd's, the cut-scenes') move.
    return e.highModels[MathUtil::IntFastRand(m_PickState, std::uint32_t(e.highModels.size()))];
}

MeshGroup* WalkOns::GetLowModel(int entry) const { return m_Entries[std::size_t(entry)].lowModel; }

int WalkOns::GetDetailLevel(int entry, float d, float f) const {
    const Entry& e = m_Entries[std::size_t(entry)];
    return WalkOnDetailLevel(e.none, e.low, e.high, d, f);
}

void WalkOns::ChooseLevel(WalkOnPerson& p, const Vec4& c, float focal) const {
    int level = 0;
    // A hidden person gets level 0 without any distance being measured.
    if (p.m_Hidden == 0) {
        const float dx = p.m_Placement.m[3][0] - c.x, dy = p.m_Placement.m[3][1] - c.y, dz = p.m_Placement.m[3][2] - c.z;
        level = GetDetailLevel(p.m_Entry, std::sqrt(dx * dx + dy * dy + dz * dz), focal);
    }
    // The pointers below depend on the level alone, as people do not move once placed, so an
    // unchanged level needs no work.
    if (level == p.m_DetailLevel) return;
    p.m_DetailLevel = level;
    // At level 0 the old pointers stay, which does no harm because Cull passes over such a person
    // before using them.
    if (level == 1 || level == 2) {
        p.m_pCurrentWorld = level == 1 ? &p.m_LowWorld : &p.m_HighWorld;
        p.m_pCurrentVolume = level == 1 ? p.m_pLowVolume : p.m_pHighVolume;
        p.m_Lighting.context.m_pWorld = p.m_pCurrentWorld;
    }
}

// Queues the visible people itself instead of leaving that to a later step. One volume test is
// under way at a time: a person's test is started, the next person's level is chosen meanwhile,
// and then the result is collected. With A and C in range and B at level 0, A's answer is
// collected when C is reached, and C's after the loop.
int WalkOns::Cull(DrawList&, const Camera& camera) {
    m_Drawn = 0;
    if (!m_People || m_PersonCount == 0) return kVolumeVisible;
    const std::uint32_t program = VolumeTestProgram(true);
    const Vec4 c = camera.position;
    const float focal = camera.FocalLengthInPixels();
    WalkOnPerson* candidate = nullptr;  // started on the vector unit
    bool started = false;
    auto finish = [&]() {
        if (candidate == nullptr) return;
        // A test that was not started has no result to collect, so the person is drawn.
        const int answer = started ? CollectVolumeTest() : kVolumeVisible;
        if (answer == kVolumeVisible) {
            candidate->Render();
            ++m_Drawn;
        }
        candidate = nullptr;
    };
    for (WalkOnPerson& p : *this) {
        ChooseLevel(p, c, focal);
        if (p.m_DetailLevel <= 0) continue;
        // The previous test runs while this person's level was chosen.
        finish();
        candidate = &p;
        // A person whose model has no volume counts visible.
        started = p.m_pCurrentVolume != nullptr && StartVolumeTest(program, *p.m_pCurrentVolume, &p.m_Placement);
    }
    // The last person's test is still open here; without this call that person would not be drawn
    // and the result would be left uncollected.
    finish();
    return kVolumeVisible;
}

void WalkOns::RefreshRenderInstances() {
    // Covers both detail lists of everyone, drawn or not, so a later change of level finds its
    // instances up to date.
    for (WalkOnPerson& p : *this) p.RefreshRenderInstances();
}
