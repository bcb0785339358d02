/*
 * Turns a scene file's entity list into scene nodes and keeps them until the stadium goes. For
 * each element the loader finds a type code by name and a factory by code, then adds the node made
 * to the current scene if its flags ask for that. Nodes from the lists and from the two Add
 * functions gather in s_Made and their labels in s_Labels; DeleteStadiumSceneNodes empties both
 * and must run after the scene is gone. The mesh-backed nodes hang render instances on
 * render-order nodes found by name and queue them when rendered.
 */
#include "stadium/scene/StadiumScene.h"

#include "render/effects/ParticleEffect.h"
#include "stadium/effects/AtmosphereEffects.h"
#include "stadium/effects/CloudShadow.h"
#include "stadium/scene/SceneReferences.h"

#include "foundation/References.h"
#include "foundation/XmlNode.h"
#include "platform/kernel/Kernel.h"
#include "render/LightSet.h"
#include "gamedata/Stadiums.h"
#include "render/mesh/MeshDescription.h"
#include "stadium/ball/BallNode.h"
#include "stadium/nets/GoalNet.h"
#include "stadium/boards/AdBoards.h"
#include "stadium/scoreboard/Scoreboard.h"
#include "stadium/crowd/CameraFlashes.h"
#include "stadium/crowd/CrowdDrawing.h"
#include "stadium/crowd/CrowdSections.h"
#include "stadium/pitch/PitchSurface.h"
#include "stadium/props/PitchsideProps.h"
#include "stadium/shadow/StadiumShadow.h"
#include "stadium/structure/StadiumStructure.h"
#include "render/scene/RenderGraph.h"
#include "render/scene/Scene.h"
#include "render/scene/Volume.h"

#include <cstring>
#include <string>

namespace {

constexpr int kEntityReferenceType = 7;
constexpr int kLightSetReferenceType = 3;
constexpr int kLightSetCode = 25;

// Every node made here, deleted after the scene.
std::vector<SceneNode*> s_Made;
// Labels registered with References, kept so that DeleteStadiumSceneNodes can take them out again.
std::vector<std::string> s_Labels;

struct EntityType {
    const char* name;
    int code;
};
// STADIUM_SECTION and GOAL share code 11, so both go through the same factory. LIGHT_SET's 25 has
// no factory row, because the loader passes over it before looking one up.
const EntityType kEntityTypeNames[] = {
    {"STADIUM_SECTION", 11}, {"GFXTEST", 3},       {"PITCH", 4},         {"MARKINGS", 5},     {"PITCH_WEAR", 6},
    {"STADIUM_GROUND", 10},  {"GOAL", 11},         {"STADIUM_SHADOW", 12}, {"FLASH", 15},     {"CROWD_SECTION", 17},
    {"GOAL_NET", 18},        {"ANIM_TEST", 19},    {"BALL", 20},         {"BALL_SHADOW", 21}, {"HELD_MODEL", 22},
    {"BREATH", 24},          {"LIGHT_SET", 25},    {"PARTICLE_SYSTEM", 26}, {"VERT_ANIM", 27}, {"TOILET_ROLL", 28},
    {"THROWN_OBJECT", 29},   {"ENTITY_RESOURCE", 32}, {"ADVERTS", 33},  {"FOG", 34},         {"STADIUM_SCREEN", 35},
    {"CLOUD_SHADOW", 36},
};

SceneNode* MakeStadiumPart(EntityListLoader&, const XmlNode* element) { return new StadiumNode(element); }
SceneNode* MakeGround(EntityListLoader&, const XmlNode* element) { return new StadiumGround(element); }
SceneNode* MakeShadow(EntityListLoader&, const XmlNode* element) { return MakeStadiumShadowNode(element); }
SceneNode* MakeBall(EntityListLoader&, const XmlNode*) { return new BallNode; }
SceneNode* MakeGoalNet(EntityListLoader&, const XmlNode* element) { return new GoalNet(element); }
// A flag standing by itself, of the element's RESOURCES mesh.
SceneNode* MakeHeldModel(EntityListLoader&, const XmlNode* element) {
    const char* name = ResourcesOf(element);
    return new LinesmanFlag(name != nullptr ? name : "linesman_flag_1");
}

// The crowd's rows join the sections and are drawn showing the crowd's
// pictures; the flashes twinkle among the points the rows scattered.
SceneNode* MakeCrowdSection(EntityListLoader&, const XmlNode* element) { return MakeCrowdSectionNode(element); }
SceneNode* MakeFlashes(EntityListLoader&, const XmlNode*) { return MakeCameraFlashes(); }

// The atmosphere: placed particle effects, the players' breath, objects
// with their own vertex animation.
SceneNode* MakeParticleSystem(EntityListLoader&, const XmlNode* element) { return MakeSceneParticleEffect(element); }
SceneNode* MakeBreath(EntityListLoader&, const XmlNode*) { return new BreathNode; }
SceneNode* MakeVertAnim(EntityListLoader&, const XmlNode* element) { return new VertexAnimObject(element); }
SceneNode* MakeFog(EntityListLoader&, const XmlNode*) { return new FogNode; }
SceneNode* MakeCloudShadow(EntityListLoader&, const XmlNode* element) {
    const char* name = ResourcesOf(element);
    // Null is a valid answer from a factory: the loader then goes on to the next element.
    return name != nullptr ? new CloudShadowNode(name) : nullptr;
}

// The boards and the scoreboard: the match makes its own before its scene,
// as does a tool that shows them; a scene read without them (another
// tool's) makes neither, so that their targets take no video memory from
// the textures it draws. A tool with boards gets its screen from here.
SceneNode* MakeScreen(EntityListLoader&, const XmlNode*) {
    return Scoreboard::Instance() == nullptr && AdBoards::Instance() != nullptr ? new Scoreboard : nullptr;
}

// The pitch's layers (made with the match) and plain resources.
SceneNode* MakeNothing(EntityListLoader&, const XmlNode*) { return nullptr; }

// Says once per element name that the objects of a kind are not made yet.
std::vector<std::string> s_Told;
// A null name is kept as an empty string, so nameless elements share one message. The list of
// names is not cleared with the stadium, so a name is reported once per run and not once per
// scene.
void TellOnce(const char* name, const char* what) {
    const std::string key = name != nullptr ? name : "";
    for (const std::string& t : s_Told)
        if (t == key) return;
    s_Told.push_back(key);
    kvoPrintf("entity list: \"%s\" %s\n", key.c_str(), what);
}

// Per type code: the reference type of a labelled object and its factory
// (null where no object of the code exists), up to the row with code 0.
const EntityFactoryRow kEntityFactoryTable[] = {
    {11, kEntityReferenceType, &MakeStadiumPart},  // stadium sections and goals
    {3, kEntityReferenceType, nullptr},
    {4, kEntityReferenceType, &MakeNothing},  // pitch, markings, wear
    {5, kEntityReferenceType, &MakeNothing},
    {6, kEntityReferenceType, &MakeNothing},
    {10, kEntityReferenceType, &MakeGround},   // stadium ground
    {12, kEntityReferenceType, &MakeShadow},   // stadium shadow
    {15, kEntityReferenceType, &MakeFlashes},        // camera flashes
    {17, kEntityReferenceType, &MakeCrowdSection},  // crowd section
    {18, kEntityReferenceType, &MakeGoalNet},
    {20, kEntityReferenceType, &MakeBall},
    {21, kEntityReferenceType, nullptr},
    {22, kEntityReferenceType, &MakeHeldModel},
    {23, kEntityReferenceType, nullptr},
    {24, kEntityReferenceType, &MakeBreath},          // breath
    {26, kEntityReferenceType, &MakeParticleSystem},  // particle system
    {27, kEntityReferenceType, &MakeVertAnim},        // vertex-animated object
    {28, kEntityReferenceType, nullptr},
    {29, kEntityReferenceType, nullptr},
    {32, kEntityReferenceType, &MakeNothing},  // a resource only
    {33, kEntityReferenceType, &MakeNothing},  // advertising boards (made before the scene)
    {34, kEntityReferenceType, &MakeFog},     // fog
    {35, kEntityReferenceType, &MakeScreen},  // scoreboard
    {36, kEntityReferenceType, &MakeCloudShadow},  // cloud shadow
    {41, kEntityReferenceType, nullptr},
    {0, 0, nullptr},
};

// The loader lives only for this call; the nodes it makes live on in s_Made.
void ReadEntityList(const XmlNode* list) {
    EntityListLoader loader(list);
    loader.Load();
}

}  // namespace

// The search stops at the row with code 0, so looking up 0, the code of an unknown name, gives
// null and not that end row.
const EntityFactoryRow* FindEntityFactory(int code) {
    for (const EntityFactoryRow* row = kEntityFactoryTable; row->code != 0; ++row)
        if (row->code == code) return row;
    return nullptr;
}

int EntityTypeCode(const char* name) {
    for (const EntityType& t : kEntityTypeNames)
        if (name != nullptr && std::strcmp(t.name, name) == 0) return t.code;
    return 0;
}

// ------------------------------------------------------------ MeshSceneNode

MeshSceneNode::MeshSceneNode(const char* orderNodeName, const char* entityName, bool lit) {
    m_pOrderNode = References::ResolveReference(orderNodeName, kOrderNodeReferenceType);
    m_pEntity = static_cast<MeshGroup*>(References::FindReference(entityName, kMeshObjectMesh));
    // Made before the instances, which are handed the address of its context. The destructor goes
    // the other way round: instances first, then the lighting.
    if (lit) {
        m_pLighting = new NodeLighting;
        m_pLighting->context.m_pLightSet =
            static_cast<const LightSet*>(References::ResolveReference("DefaultLightSet", kLightSetReferenceType));
    }
    // Either one missing leaves m_Instances empty, so Render has nothing to queue. When both are
    // missing the message names the entity only.
    if (m_pEntity == nullptr || m_pOrderNode == nullptr) {
        kvoPrintf("scene node: no %s \"%s\"; the node draws nothing\n", m_pEntity ? "render-order node" : "entity",
                  m_pEntity ? orderNodeName : (entityName ? entityName : ""));
        return;
    }
    // Only rigid meshes give instances; a child of another kind, or a null one, fails the cast and
    // is skipped.
    for (Mesh* child : m_pEntity->m_Children)
        if (auto* rigid = dynamic_cast<RigidMesh*>(child))
            for (RenderNode* node : rigid->m_Nodes)
                AddRenderInstance(m_Instances, new RenderInstance(this, m_pOrderNode, node,
                                                                  m_pLighting ? &m_pLighting->context : nullptr));
    // During construction this call reaches MeshSceneNode's own version even when a GrassNode is
    // being made, which is why GrassNode refreshes again once its pattern layers exist.
    RefreshRenderInstances();
}

// The entity and the order node were only looked up by name and are not owned, so they are left
// alone.
MeshSceneNode::~MeshSceneNode() {
    for (RenderInstance* i : m_Instances.m_Instances) delete i;
    delete m_pLighting;
}

// Only the first volume of the first child that has one is tested; further volumes and children do
// not count. A missing entity gives 0.
int MeshSceneNode::Cull(DrawList&, const Camera&) {
    if (m_pEntity == nullptr) return 0;
    for (Mesh* child : m_pEntity->m_Children)
        if (child && !child->m_Volumes.empty()) return child->m_Volumes[0]->Visible(nullptr);
    return 2;
}

void MeshSceneNode::Render() {
    auto* order = static_cast<RenderOrderNode*>(m_pOrderNode);
    if (order == nullptr) return;
    for (RenderInstance* i : m_Instances.m_Instances) order->Queue(i);
}

void MeshSceneNode::RefreshRenderInstances() { ::RefreshRenderInstances(m_Instances); }

// Builds the grass through the base class, then up to three pattern layers from the names in
// gPitchSelection. The names are read once, here, so the selection must be set before
// AddPitchNodes runs.
GrassNode::GrassNode() : MeshSceneNode("GrassNode", "PITCH_GRASS", false) {
    m_pPatternOrderNode = References::ResolveReference("GrassPatternNode", kOrderNodeReferenceType);
    for (int k = 0; k < 3; ++k) {
        const char* name = gPitchSelection.m_Patterns[k];
        auto* entity = name ? static_cast<MeshGroup*>(References::FindReference(name, kMeshObjectMesh)) : nullptr;
        // A skipped layer keeps its slot. With meshes for names 0 and 2 only, m_Patterns[1] stays
        // empty and PatternLayerCount gives 2, provided both meshes have rigid render nodes.
        if (entity == nullptr || m_pPatternOrderNode == nullptr) continue;
        PatternLayer& layer = m_Patterns[k];
        layer.lighting = new NodeLighting;
        layer.lighting->context.m_pLightSet =
            static_cast<const LightSet*>(References::ResolveReference("DefaultLightSet", kLightSetReferenceType));
        for (Mesh* child : entity->m_Children)
            if (auto* rigid = dynamic_cast<RigidMesh*>(child))
                for (RenderNode* node : rigid->m_Nodes)
                    AddRenderInstance(layer.instances,
                                      new RenderInstance(this, m_pPatternOrderNode, node, &layer.lighting->context));
    }
    RefreshRenderInstances();
}

// Frees what the layers own; the base destructor then frees the grass's own instances.
GrassNode::~GrassNode() {
    for (PatternLayer& layer : m_Patterns) {
        for (RenderInstance* i : layer.instances.m_Instances) delete i;
        delete layer.lighting;
    }
}

// The grass goes on the base class's order node and the patterns on the second one. Without that
// second node the constructor made no layers, and the grass alone is queued.
void GrassNode::Render() {
    MeshSceneNode::Render();
    auto* order = static_cast<RenderOrderNode*>(m_pPatternOrderNode);
    if (order == nullptr) return;
    for (PatternLayer& layer : m_Patterns)
        for (RenderInstance* i : layer.instances.m_Instances) order->Queue(i);
}

// The base version knows only m_Instances, so the layers' lists must be refreshed here.
void GrassNode::RefreshRenderInstances() {
    MeshSceneNode::RefreshRenderInstances();
    for (PatternLayer& layer : m_Patterns) ::RefreshRenderInstances(layer.instances);
}

// A layer counts only if it has an instance, so a pattern mesh found without rigid render nodes is
// not counted.
int GrassNode::PatternLayerCount() const {
    int n = 0;
    for (const PatternLayer& layer : m_Patterns) n += layer.instances.m_Instances.empty() ? 0 : 1;
    return n;
}

// --------------------------------------------------------- EntityListLoader

void EntityListLoader::Load() {
    if (m_Loaded || m_pList == nullptr) return;
    m_Loaded = true;
    for (const XmlNode* e = m_pList->FirstChild(); e != nullptr; e = e->NextSibling()) {
        const int code = EntityTypeCode(e->NodeName());
        // Light sets are passed over silently; without this line they would be reported as making
        // no objects.
        if (code == kLightSetCode) continue;
        const EntityFactoryRow* row = FindEntityFactory(code);
        // A known name can still make nothing: ANIM_TEST's 19 has no row, and BALL_SHADOW's 21 has
        // a row with a null factory.
        if (row == nullptr || row->factory == nullptr) {
            TellOnce(e->NodeName(), code == 0 ? "is no kind of entity; skipped" : "makes no objects; skipped");
            continue;
        }
        SceneNode* node = row->factory(*this, e);
        if (node == nullptr) continue;
        // Recorded before it is added, so that a node AddEntity leaves out of the scene is still
        // deleted.
        s_Made.push_back(node);
        if (const XmlNode* label = e->SelectSingleNode("LABEL"))
            if (label->NodeValue() != nullptr) {
                // Rows that make objects must keep reference type 7, since DeleteStadiumSceneNodes
                // removes every label under that type.
                References::AddReference(label->NodeValue(), row->referenceType, node);
                s_Labels.emplace_back(label->NodeValue());
            }
        AddEntity(node, code);
    }
}

// Without kFlagNotInTree, or while no scene is current, the node is not added here. It stays in
// s_Made in either case.
void EntityListLoader::AddEntity(SceneNode* node, int typeCode) {
    if (node && (node->m_Flags & SceneNode::kFlagNotInTree) && Scene::Current())
        Scene::Current()->AddNode(node, static_cast<std::uint32_t>(typeCode));
}

// ------------------------------------------------------------------ set-up

void InstallStadiumScene() {
    Scene::SetEntityListReader(&ReadEntityList);
    // The answer looks the stand's mesh up at each call, so the hook can be set before a stadium
    // is loaded.
    SetCrowdAtPositionHook(&IsCrowdInStand);
}

void AddPitchNodes(Scene& scene) {
    std::vector<SceneNode*> nodes{new GrassNode};
    if (Stadiums::m_PickedStadium.m_Class != Stadium::CLASS_JUNGLE) {
        nodes.push_back(new MarkingsNode);
        nodes.push_back(new PitchWearNode);
    }
    for (SceneNode* node : nodes) {
        s_Made.push_back(node);
        scene.AddNode(node, 0);
    }
}

// Takes ownership of the node: the caller must not delete it, and must not pass it twice, or it
// would stand twice in s_Made and be deleted twice. A null node is ignored.
void AddStadiumSceneNode(Scene& scene, SceneNode* node, std::uint32_t priority) {
    if (node == nullptr) return;
    s_Made.push_back(node);
    scene.AddNode(node, priority);
}

void DeleteStadiumSceneNodes() {
    ForgetStadiumEffectNodes();
    // Their labels go first: the entries must not outlive the nodes.
    for (const std::string& label : s_Labels) References::RemoveReference(label.c_str(), kEntityReferenceType);
    s_Labels.clear();
    // Nodes go in the order they were made, so a node's destructor must not use a node made before
    // it.
    for (SceneNode* node : s_Made) delete node;
    s_Made.clear();
}

int StadiumSceneNodeCount() { return static_cast<int>(s_Made.size()); }

// Each volume counts as the box between its lowest and highest corners, whatever its shape, and
// the faces belong to it: in a box from -10 to 10 along x, a point at x = 10 is still inside.
// Without a STAND mesh the answer is 0, and a null child counts as one without volumes.
int IsCrowdInStand(const Vec4& p) {
    const auto* stand = static_cast<const MeshGroup*>(References::FindReference("STAND", kMeshObjectMesh));
    if (stand == nullptr) return 0;
    for (const Mesh* child : stand->m_Children)
        for (const Volume* v : child ? child->m_Volumes : std::vector<Volume*>{}) {
            Vec4 lo{}, hi{};
            v->GetMinMaxPoints(lo, hi);
            if (p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z) return 1;
        }
    return 0;
}
