// The scene: the match's world of drawable things, read from a scene file.
//
// A scene file ("Entity.xml" of a stadium) holds an ENTITY_LIST, handed to
// the stadium's entity-list reader (installed at start-up), which makes the
// stadium's objects and registers each by name (References type 7), and a
// BRANCH_NODE, the tree of bounding volumes: BRANCH_NODEs and LEAF_NODEs,
// each with a VOLUME, the leaves naming the entities they hold (ENTITY).
//
// Each frame the scene updates its nodes and draws them: the tree is walked
// against the view volume (a branch whose volume is outside is skipped
// whole) and every visible leaf draws its entities, at most once per frame
// each; then the nodes added at run time are drawn by priority.
//
// Nodes added with Scene::AddNode must be removed (Scene::RemoveNode) before
// they are deleted: the lists keep plain pointers. Debug builds report a node
// deleted while the scene still lists it.
#pragma once

#include "foundation/MathUtil.h"

#include <string>
#include <vector>

#include "render/scene/SceneNode.h"

#include "foundation/MathUtil.h"

#include <vector>

class Camera;
class DrawList;
class Volume;
class XmlNode;

// A node of the bounding-volume tree: its volume (from the element's VOLUME
// child, none when it has none: always visible) and an identity transform.
class SceneTreeNode {
public:
    explicit SceneTreeNode(const XmlNode* element);
    virtual ~SceneTreeNode();
    SceneTreeNode(const SceneTreeNode&) = delete;
    SceneTreeNode& operator=(const SceneTreeNode&) = delete;

    virtual void DrawVisible(DrawList& list, const Camera& camera) = 0;
    virtual void DrawVisibleSecondPass(DrawList& list, const Camera& camera) = 0;
    virtual void ForEachNode(void (*visit)(SceneNode*, void*), void* argument) = 0;

    bool IsVisible() const;

    Volume* m_pVolume = nullptr;
    Matrix44 m_Transform{};
};

class SceneBranchNode : public SceneTreeNode {
public:
    // Reads the element's "*NODE" children (LEAF_NODE, BRANCH_NODE) in order.
    explicit SceneBranchNode(const XmlNode* element);
    ~SceneBranchNode() override;
    void DrawVisible(DrawList& list, const Camera& camera) override;
    void DrawVisibleSecondPass(DrawList& list, const Camera& camera) override;
    void ForEachNode(void (*visit)(SceneNode*, void*), void* argument) override;

    std::vector<SceneTreeNode*> m_Children;

protected:
    SceneBranchNode() : SceneTreeNode(nullptr) {}
    void ReadChildren(const XmlNode* element);
};

class SceneLeafNode : public SceneTreeNode {
public:
    // Its ENTITY values, found under References type 7: an entity whose
    // flag bit 2 is clear is listed (names not found are skipped).
    explicit SceneLeafNode(const XmlNode* element);
    void DrawVisible(DrawList& list, const Camera& camera) override;
    void DrawVisibleSecondPass(DrawList& list, const Camera& camera) override;
    void ForEachNode(void (*visit)(SceneNode*, void*), void* argument) override;

    SceneUpdateNodeList m_Entities;
};

class Scene : public SceneBranchNode {
public:
    // What makes a scene file's entities: the stadium's entity-list reader.
    using EntityListReader = void (*)(const XmlNode* entityList);
    static void SetEntityListReader(EntityListReader reader) { ms_EntityListReader = reader; }

    // Builds the scene of path + name and makes it the current scene; a file
    // without ENTITY_LIST or BRANCH_NODE (or none at all) gives an empty
    // tree. The root may be given instead of a file (null: empty).
    static Scene* LoadSceneFile(const char* name, const char* path);
    static Scene* FromRoot(const XmlNode* root);
    // Empties the three lists (the nodes stay their owners'), clears the
    // current scene and deletes the tree.
    ~Scene() override;

    static Scene* Current() { return ms_pCurrent; }

    // Flag bit 0: also into the added update list; always into the render
    // list with the priority.
    void AddNode(SceneNode* node, std::uint32_t priority);
    void RemoveNode(SceneNode* node);
    // A leaf's entity with flag bit 0, into the tree update list.
    void AddTreeEntity(SceneNode* node, std::uint32_t priority);
    void UpdateNodes();
    // The view volume set up and loaded, the visible tree drawn, then the
    // render list (Cull, Animate, Render).
    void Draw(DrawList& list, const Camera& camera);
    void DrawSecondPass(DrawList& list, const Camera& camera);
    void ForEachNode(void (*visit)(SceneNode*, void*), void* argument) override;
    // Every node's render instances refreshed (after the shaders are sorted).
    void RefreshAll();
    // Whether any of the scene's lists or leaves holds the node.
    bool Lists(const SceneNode* node) const;

    SceneNodeList m_TreeUpdateList;
    SceneNodeList m_AddedUpdateList;
    SceneDrawNodeList m_RenderList;

    // The scene's named position lists (POSITION_LIST: a LABEL, then
    // POSITION and DIRECTION records), filed under reference type 2 by their
    // labels; the scene owns them.
    struct PositionList {
        std::string name;
        std::vector<Vec4> positions, directions;
    };
    std::vector<PositionList*> m_PositionLists;

private:
    Scene();
    static Scene* ms_pCurrent;
    static EntityListReader ms_EntityListReader;
};

class RenderGraph;

// One frame of the match scene into the list through the camera: the
// camera's matrices and constants, the scene fog, the scene (updated and
// animated when full, else only drawn), then each graph opaque, translucent
// and opaque again, cleared after.
void DrawMatchScene(DrawList& list, Scene& scene, const Camera& camera, RenderGraph* const* graphs, int graphCount,
                    bool full);

// Whether the crowd stands at a world position (the stadium answers; 0
// until it installs its answer).
using CrowdAtPositionHook = int (*)(const Vec4& position);
void SetCrowdAtPositionHook(CrowdAtPositionHook hook);
int IsCrowdAtPosition(const Vec4& position);
