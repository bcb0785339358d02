/*
 * Builds a scene from its XML tree, keeps the nodes added at run time and draws both into a draw
 * list. FromRoot lets the entity-list reader run before it builds the tree, because the leaves
 * look their entities up by name while they are constructed. The scene owns its tree and its
 * position lists, but its node lists hold plain pointers to nodes owned elsewhere. DrawMatchScene
 * drives a frame: nodes are updated if asked, the tree and the render list are drawn, and then the
 * render graphs.
 */
#include "render/scene/Scene.h"

#include "foundation/References.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "platform/kernel/Kernel.h"
#include "render/frame/DrawList.h"
#include "render/scene/FogSettings.h"
#include "render/scene/RenderGraph.h"
#include "render/scene/Volume.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kEntityReferenceType = 7;

CrowdAtPositionHook s_CrowdHook = nullptr;

// Tests the last four characters: "LEAF_NODE" passes, "VOLUME" does not. A null name counts as
// length 0 and fails, so ReadChildren can compare the name without a null check of its own.
bool IsTreeNodeName(const char* name) {
    const std::size_t n = name ? std::strlen(name) : 0;
    return n >= 4 && std::strcmp(name + n - 4, "NODE") == 0;
}

}  // namespace

Scene* Scene::ms_pCurrent = nullptr;
Scene::EntityListReader Scene::ms_EntityListReader = nullptr;

// -------------------------------------------------------------- tree nodes

SceneTreeNode::SceneTreeNode(const XmlNode* element) {
    for (int i = 0; i < 4; ++i) m_Transform.m[i][i] = 1.0f;
    const XmlNode* volume = element ? element->SelectSingleNode("VOLUME") : nullptr;
    if (volume) m_pVolume = Volume::CreateFromXml(volume);
}

SceneTreeNode::~SceneTreeNode() { delete m_pVolume; }

// Any result but kVolumeOutside counts as visible, so a volume only partly in view is still drawn.
bool SceneTreeNode::IsVisible() const { return m_pVolume == nullptr || m_pVolume->Visible(nullptr) != kVolumeOutside; }

SceneBranchNode::SceneBranchNode(const XmlNode* element) : SceneTreeNode(element) { ReadChildren(element); }

SceneBranchNode::~SceneBranchNode() {
    for (SceneTreeNode* c : m_Children) delete c;
}

void SceneBranchNode::ReadChildren(const XmlNode* element) {
    for (const XmlNode* c = element ? element->FirstChild() : nullptr; c != nullptr; c = c->NextSibling()) {
        const char* name = c->NodeName();
        // Drops the VOLUME child, which the base constructor has already read. Another name ending
        // in NODE passes here but makes no child.
        if (!IsTreeNodeName(name)) continue;
        if (std::strcmp(name, "LEAF_NODE") == 0)
            m_Children.push_back(new SceneLeafNode(c));
        else if (std::strcmp(name, "BRANCH_NODE") == 0)
            m_Children.push_back(new SceneBranchNode(c));
    }
}

void SceneBranchNode::DrawVisible(DrawList& list, const Camera& camera) {
    if (!IsVisible()) return;
    for (SceneTreeNode* c : m_Children) c->DrawVisible(list, camera);
}

void SceneBranchNode::DrawVisibleSecondPass(DrawList& list, const Camera& camera) {
    if (!IsVisible()) return;
    for (SceneTreeNode* c : m_Children) c->DrawVisibleSecondPass(list, camera);
}

// Visits hidden nodes too, since no volume is tested. An entity named by two leaves is visited
// twice.
void SceneBranchNode::ForEachNode(void (*visit)(SceneNode*, void*), void* argument) {
    for (SceneTreeNode* c : m_Children) c->ForEachNode(visit, argument);
}

SceneLeafNode::SceneLeafNode(const XmlNode* element) : SceneTreeNode(element) {
    for (const XmlNode* c = element->FirstChild(); c != nullptr; c = c->NextSibling()) {
        if (c->NodeName() == nullptr || std::strcmp(c->NodeName(), "ENTITY") != 0) continue;
        // The cast is unchecked, so whatever is filed under this type must be a SceneNode.
        auto* node = static_cast<SceneNode*>(References::FindReference(c->NodeValue(), kEntityReferenceType));
        if (node == nullptr || (node->m_Flags & SceneNode::kFlagNotInTree)) continue;
        m_Entities.Insert(node, 0);
    }
}

void SceneLeafNode::DrawVisible(DrawList& list, const Camera& camera) {
    if (IsVisible()) m_Entities.CullRenderOnce(list, camera);
}

void SceneLeafNode::DrawVisibleSecondPass(DrawList& list, const Camera& camera) {
    if (IsVisible()) m_Entities.CullRender(list, camera);
}

void SceneLeafNode::ForEachNode(void (*visit)(SceneNode*, void*), void* argument) {
    for (const SceneNodeEntry& e : m_Entities.Entries())
        if (e.node) visit(e.node, argument);
}

// ------------------------------------------------------------------- Scene

Scene::Scene() { ms_pCurrent = this; }

Scene* Scene::FromRoot(const XmlNode* root) {
    // The constructor makes this the current scene, so the entity-list reader can already reach it
    // through Current. The caller owns the result.
    Scene* scene = new Scene();
    const XmlNode* entities = root ? root->SelectSingleNode("ENTITY_LIST") : nullptr;
    if (entities && ms_EntityListReader) ms_EntityListReader(entities);
    const XmlNode* tree = root ? root->SelectSingleNode("BRANCH_NODE") : nullptr;
    // The top BRANCH_NODE's children become the scene's own; a VOLUME directly under it is not
    // read.
    if (tree) scene->ReadChildren(tree);
    XmlNodeList lists;
    if (root) root->SelectNodes("POSITION_LIST", lists);
    while (XmlNode* list = lists.NextNode()) {
        const XmlNode* label = list->SelectSingleNode("LABEL");
        const char* name = label ? label->NodeValue() : nullptr;
        if (name == nullptr || *name == '\0') continue;
        auto* positions = new PositionList;
        positions->name = name;
        Vec4 direction{0.0f, 1.0f, 0.0f, 0.0f};
        for (XmlNode* e = list->FirstChild(); e; e = e->NextSibling()) {
            const char* what = e->NodeName();
            const char* text = e->NodeValue();
            float v[3] = {0.0f, 0.0f, 0.0f};
            // All three numbers are required: "1, 2" yields 2 and the element is skipped. Blanks
            // around the commas are optional.
            if (what == nullptr || text == nullptr || std::sscanf(text, "%f , %f , %f", &v[0], &v[1], &v[2]) != 3) continue;
            if (std::strcmp(what, "POSITION") == 0) {
                positions->positions.push_back(Vec4{v[0], v[1], v[2], 1.0f});
                positions->directions.push_back(direction);
            } else if (std::strcmp(what, "DIRECTION") == 0 && !positions->directions.empty()) {
                // Each POSITION adds one entry to both vectors, which keeps them the same length;
                // a DIRECTION only replaces the latest. POSITION, DIRECTION "1, 0, 0", POSITION
                // gives the directions (1, 0, 0) and the default (0, 1, 0). A DIRECTION before the
                // first POSITION is ignored.
                positions->directions.back() = Vec4{v[0], v[1], v[2], 0.0f};
            }
        }
        scene->m_PositionLists.push_back(positions);
        References::AddReference(positions->name.c_str(), 2, positions);
    }
    return scene;
}

Scene* Scene::LoadSceneFile(const char* name, const char* path) {
    char file[256];
    // Nothing is put between the two parts, so path must bring its own trailing separator. Results
    // over 255 characters are cut.
    std::snprintf(file, sizeof file, "%s%s", path ? path : "", name ? name : "");
    XmlFile xml(file);
    if (xml.RootNode() == nullptr) kvoPrintf("Scene: \"%s\" cannot be read: an empty scene\n", file);
    return FromRoot(xml.RootNode());
}

Scene::~Scene() {
    m_RenderList.Empty();
    m_TreeUpdateList.Empty();
    m_AddedUpdateList.Empty();
    // A newer scene may have become current meanwhile, and it must stay so.
    if (ms_pCurrent == this) ms_pCurrent = nullptr;
    for (PositionList* list : m_PositionLists) {
        // The name may by now lead to another scene's list, so the reference is removed only if it
        // is still this one.
        if (References::FindReference(list->name.c_str(), 2) == list) References::RemoveReference(list->name.c_str(), 2);
        delete list;
    }
    // The tree's leaves go with the branch's destructor; their lists only
    // hold entries, so nothing checks them once the scene is no longer current.
}

void Scene::AddNode(SceneNode* node, std::uint32_t priority) {
    if (node == nullptr) return;
    // RemoveNode tests the same flag, so it must not change while the node is listed. If it were
    // cleared in between, the update list would keep the pointer.
    if (node->m_Flags & SceneNode::kFlagUpdate) m_AddedUpdateList.Insert(node, priority);
    m_RenderList.Insert(node, priority);
}

void Scene::RemoveNode(SceneNode* node) {
    if (node == nullptr) return;
    if (node->m_Flags & SceneNode::kFlagUpdate) m_AddedUpdateList.Remove(node);
    m_RenderList.Remove(node);
}

void Scene::AddTreeEntity(SceneNode* node, std::uint32_t priority) { m_TreeUpdateList.Insert(node, priority); }

void Scene::UpdateNodes() {
    m_TreeUpdateList.Update();
    m_AddedUpdateList.Update();
}

void Scene::Draw(DrawList& list, const Camera& camera) {
    // Has to come before the walk, because the tree's volumes are tested against the view volume
    // prepared here.
    SetupVolumeCulling(camera);
    LoadVolumeCullingIntoVu0();
    for (SceneTreeNode* c : m_Children) c->DrawVisible(list, camera);
    m_RenderList.CullAnimateRender(list, camera);
}

void Scene::DrawSecondPass(DrawList& list, const Camera& camera) {
    SetupVolumeCulling(camera);
    LoadVolumeCullingIntoVu0();
    for (SceneTreeNode* c : m_Children) c->DrawVisibleSecondPass(list, camera);
    m_RenderList.CullRender(list, camera);
}

void Scene::ForEachNode(void (*visit)(SceneNode*, void*), void* argument) {
    SceneBranchNode::ForEachNode(visit, argument);
    // The update lists are not walked: AddNode puts its nodes in the render list as well, so they
    // would be visited twice.
    for (const SceneNodeEntry& e : m_RenderList.Entries())
        if (e.node) visit(e.node, argument);
}

void Scene::RefreshAll() {
    // Calls the branch's version by name to cover the tree alone. The scene's override would also
    // visit the render list, which refreshes itself below.
    SceneBranchNode::ForEachNode([](SceneNode* n, void*) { n->RefreshRenderInstances(); }, nullptr);
    m_RenderList.RefreshAll();
}

namespace {

// Searches depth first and stops at the first leaf that holds the entity, whether or not that leaf
// is visible.
bool TreeLists(const SceneTreeNode* node, const SceneNode* entity) {
    if (auto* leaf = dynamic_cast<const SceneLeafNode*>(node)) return leaf->m_Entities.Contains(entity);
    if (auto* branch = dynamic_cast<const SceneBranchNode*>(node))
        for (const SceneTreeNode* c : branch->m_Children)
            if (TreeLists(c, entity)) return true;
    return false;
}

}  // namespace

bool Scene::Lists(const SceneNode* node) const {
    if (m_RenderList.Contains(node) || m_TreeUpdateList.Contains(node) || m_AddedUpdateList.Contains(node)) return true;
    for (const SceneTreeNode* c : m_Children)
        if (TreeLists(c, node)) return true;
    return false;
}

void SetCrowdAtPositionHook(CrowdAtPositionHook hook) { s_CrowdHook = hook; }

int IsCrowdAtPosition(const Vec4& position) { return s_CrowdHook ? s_CrowdHook(position) : 0; }

void DrawMatchScene(DrawList& list, Scene& scene, const Camera& camera, RenderGraph* const* graphs, int graphCount,
                    bool full) {
    if (full) scene.UpdateNodes();
    list.AddCameraMatrices(camera);
    list.SetupCamera(camera);
    ApplySceneFog(list);
    if (full)
        scene.Draw(list, camera);
    else
        scene.DrawSecondPass(list, camera);
    // Runs after the scene because drawing it is what queues the instances. Each graph finishes
    // both passes before the next starts, so a later graph's opaque instances follow an earlier
    // one's translucent ones, and the array's order matters.
    for (int i = 0; i < graphCount; ++i) {
        RenderGraph* graph = graphs[i];
        if (graph == nullptr) continue;
        SelectOpaqueDrawState(list, nullptr);
        graph->DrawPass(camera, list, nullptr, 0);
        SelectTranslucentDrawState(list, nullptr);
        graph->DrawPass(camera, list, nullptr, 1);
        SelectOpaqueDrawState(list, nullptr);
        // Without this the next frame would draw these instances again, through pointers whose
        // owners may have deleted them.
        graph->Clear();
    }
}
