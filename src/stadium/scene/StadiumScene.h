// The stadium's scene objects: the nodes a scene file's entity list makes
// (the stadium's sections and the goals, each drawn from the mesh its
// "RESOURCES" names), the pitch's grass and markings nodes, and the answers
// the renderer asks the stadium for (the crowd at a position).
//
// A mesh-backed node hangs one render instance per render node of its mesh
// on a render-order node found by name (References type 6): "StadiumNode"
// for the stadium's parts (stadium/structure), "GrassNode" and
// "MarkingsNode" for the pitch.
// The nodes live as long as the scene; they are deleted after it.
#pragma once

#include "render/nodes/RenderNode.h"
#include "render/scene/SceneNode.h"

#include <vector>

class LightSet;
class MeshGroup;
class Scene;
class XmlNode;

// The lighting record a lit node hands its instances.
struct NodeLighting {
    DrawContext context;
};

class MeshSceneNode : public SceneNode {
public:
    // The instances of entity's render nodes on the order node; lit ones
    // with "DefaultLightSet" (References type 3).
    MeshSceneNode(const char* orderNodeName, const char* entityName, bool lit);
    ~MeshSceneNode() override;
    // The entity's volume against the view (no volume: always drawn).
    int Cull(DrawList& list, const Camera& camera) override;
    void Render() override;
    void RefreshRenderInstances() override;

    MeshGroup* m_pEntity = nullptr;
    void* m_pOrderNode = nullptr;
    NodeLighting* m_pLighting = nullptr;
    RenderInstanceList m_Instances;
};

// The pitch's grass and the match's mowing-pattern layers over it (on
// "GrassPatternNode", lit by "DefaultLightSet"): always drawn, priority 0.
class GrassNode : public MeshSceneNode {
public:
    GrassNode();
    ~GrassNode() override;
    int Cull(DrawList&, const Camera&) override { return 2; }
    void Render() override;
    void RefreshRenderInstances() override;
    int PatternLayerCount() const;

    struct PatternLayer {
        NodeLighting* lighting = nullptr;
        RenderInstanceList instances;
    };
    PatternLayer m_Patterns[3];
    void* m_pPatternOrderNode = nullptr;
};

class MarkingsNode : public MeshSceneNode {
public:
    MarkingsNode() : MeshSceneNode("MarkingsNode", "PITCH_MARKINGS", false) {}
    int Cull(DrawList&, const Camera&) override { return 2; }
};

// The entity-list reader of the scene files.
class EntityListLoader {
public:
    explicit EntityListLoader(const XmlNode* entityList) : m_pList(entityList) {}
    virtual ~EntityListLoader() = default;
    // Makes every listed object once (a second call does nothing).
    void Load();
    // Adds a node with flag bit 2 to the scene with the type code as priority.
    virtual void AddEntity(SceneNode* node, int typeCode);

    const XmlNode* m_pList;
    bool m_Loaded = false;
};

// The type code of an entity-list element name (exact); 0 for none. The
// code is also the priority the loader adds a node with.
int EntityTypeCode(const char* name);

using EntityFactory = SceneNode* (*)(EntityListLoader& loader, const XmlNode* element);
struct EntityFactoryRow {
    int code;
    int referenceType;      // a labelled object is registered under it (7)
    EntityFactory factory;  // null: the code makes no objects
};
// The row of a type code, or null.
const EntityFactoryRow* FindEntityFactory(int code);

// Installs the entity-list reader into the scene loader and the crowd
// answer into the renderer (start-up, and tools that build the scene).
void InstallStadiumScene();
// The grass (with the match's pattern layers), and unless the stadium is a
// jungle one the wear and the markings, added to the scene with priority 0.
void AddPitchNodes(Scene& scene);
// A node made for the match (the ball, the flags, the props) added to the
// scene with the priority and deleted with the stadium's nodes.
void AddStadiumSceneNode(Scene& scene, SceneNode* node, std::uint32_t priority);
// Deletes every node the entity lists, AddPitchNodes and AddStadiumSceneNode
// made (after the scene).
void DeleteStadiumSceneNodes();
int StadiumSceneNodeCount();
// 1 inside a volume of the stand's mesh ("STAND"), else 0.
int IsCrowdInStand(const Vec4& position);
